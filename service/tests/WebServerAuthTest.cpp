/*
 * Runs an XWebServer with handlers that demand a user level and checks the replies end to end.
 * curl computes the Digest and Basic credentials. The fixture writes a users file from which the
 * server takes two accounts, alice and admin, and registers /private for User, /admin for Admin
 * and /public for anyone. SetUp does not start the server, so each test calls Start after any
 * setting such as the authentication method.
 */
#include <gtest/gtest.h>

#include "ServerFixture.h"

namespace {

const std::string kRealm = "lumorax";

// A handler needing level 1, and a users file with good and bad lines.
class Authenticated : public ServerFixture {
  protected:
    void SetUp() override {
        // Lines without a level give alice User and admin Admin. bob's realm differs and carol's
        // hash is one character short, so both are dropped, which the count of 2 checks.
        const std::string hash = XWebServer::CalculateDigestAuthHa1("alice", kRealm, "secret");
        users.write("users",
                    "alice:" + kRealm + ":" + hash + "\n" + "bob:otherrealm:" +
                        XWebServer::CalculateDigestAuthHa1("bob", "otherrealm", "pw") + "\n" +
                        "carol:" + kRealm + ":" +
                        XWebServer::CalculateDigestAuthHa1("carol", kRealm, "pw").substr(1) + "\n" +
                        "admin:" + kRealm + ":" +
                        XWebServer::CalculateDigestAuthHa1("admin", kRealm, "root") + "\n");
        ASSERT_EQ(server.LoadUsersFromFile(users.path() + "/users"), 2);
        server.AddHandler(std::make_shared<NamedHandler>("/private", "private"), UserGroup::User);
        server.AddHandler(std::make_shared<NamedHandler>("/admin", "admin"), UserGroup::Admin);
        server.AddHandler(std::make_shared<NamedHandler>("/public", "public"));
    }

    // curl's status code for the URI with the given authentication options.
    int Curl(const std::string& uri, const std::vector<std::string>& options) {
        // -o /dev/null drops the body and -w prints only the status code, so the output parses as
        // an integer. --max-time 5 bounds each call, and a failed run returns -1, which matches no
        // expected status.
        std::vector<std::string> args = {"curl", "-s",           "-o",         "/dev/null",
                                         "-w",   "%{http_code}", "--max-time", "5"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("http://127.0.0.1:" + std::to_string(port) + uri);
        std::string output;
        if (RunProgram(args, output) != 0) return -1;
        return std::atoi(output.c_str());
    }

    ScratchDir users;
};

// Digest is used when no method is set. The nonce is cut from the challenge, parsed as hex seconds
// and must lie within 5 seconds of the clock. /public still answers 200 without credentials.
TEST_F(Authenticated, MissingCredentialsGetTheDigestChallenge) {
    Start();
    const HttpReply reply = Exchange(port, Get("/private"));
    EXPECT_EQ(reply.status, 401);
    const std::string prefix =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest "
        "qop=\"auth\", realm=\"lumorax\", nonce=\"";
    ASSERT_EQ(reply.head.compare(0, prefix.size(), prefix), 0) << reply.head;
    const std::string nonce =
        reply.head.substr(prefix.size(), reply.head.find('"', prefix.size()) - prefix.size());
    const long issued = std::strtol(nonce.c_str(), nullptr, 16);
    EXPECT_LE(std::labs(issued - static_cast<long>(std::time(nullptr))), 5);
    EXPECT_NE(reply.head.find("\r\nContent-Length: 0"), std::string::npos);
    EXPECT_EQ(Exchange(port, Get("/public")).status, 200);
}

TEST_F(Authenticated, BasicMethodSendsTheBasicChallenge) {
    server.SetAuthenticationMethod(Authentication::Basic);
    Start();
    // Exchange's head stops before the blank line, so the expected text has no trailing CRLF.
    EXPECT_EQ(Exchange(port, Get("/private")).head,
              "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"lumorax\"\r\n"
              "Content-Length: 0");
}

// curl answers the Digest challenge itself. A query in the URI still passes, and Basic credentials
// are accepted although the server challenges with Digest. bob and carol, dropped at load, are
// refused, and alice at level User gets 401 for /admin.
TEST_F(Authenticated, Credentials) {
    Start();
    struct Case {
        const char* uri;
        std::vector<std::string> options;
        int status;
    } cases[] = {
        {"/private", {"--digest", "-u", "alice:secret"}, 200},
        {"/private?x=1&y=2", {"--digest", "-u", "alice:secret"}, 200},
        {"/private", {"--basic", "-u", "alice:secret"}, 200},
        {"/private", {"--digest", "-u", "alice:wrong"}, 401},
        {"/private", {"--basic", "-u", "alice:wrong"}, 401},
        {"/private", {"--digest", "-u", "bob:pw"}, 401},
        {"/private", {"--basic", "-u", "carol:pw"}, 401},
        {"/admin", {"--digest", "-u", "alice:secret"}, 401},
        {"/admin", {"--digest", "-u", "admin:root"}, 200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Curl(c.uri, c.options), c.status)
            << c.uri << " " << c.options[0] << " " << c.options[2];
    }
}

// Accounts are looked up at each request: changes count at once, without a restart.
TEST_F(Authenticated, AccountChangesCountWhileRunning) {
    // Adding alice again raises her to Admin. Removing her refuses even /private. ClearUsers also
    // drops the accounts read from the file, while /public still answers 200 to credentials that
    // no longer exist.
    Start();
    const auto basic = [this](const std::string& uri, const std::string& credentials) {
        return Curl(uri, {"--basic", "-u", credentials});
    };
    ASSERT_EQ(basic("/admin", "dave:pw"), 401);
    server.AddUser("dave", XWebServer::CalculateDigestAuthHa1("dave", kRealm, "pw"),
                   UserGroup::Admin);
    EXPECT_EQ(basic("/admin", "dave:pw"), 200);
    ASSERT_EQ(basic("/admin", "alice:secret"), 401);
    server.AddUser("alice", XWebServer::CalculateDigestAuthHa1("alice", kRealm, "secret"),
                   UserGroup::Admin);
    EXPECT_EQ(basic("/admin", "alice:secret"), 200);
    server.RemoveUser("alice");
    EXPECT_EQ(basic("/private", "alice:secret"), 401);
    EXPECT_EQ(basic("/admin", "admin:root"), 200);
    server.ClearUsers();
    EXPECT_EQ(basic("/admin", "admin:root"), 401);
    EXPECT_EQ(basic("/admin", "dave:pw"), 401);
    EXPECT_EQ(basic("/public", "dave:pw"), 200);
}

}  // namespace
