/*
 * Tests CheckAuthorization, which reads a Digest or Basic Authorization header and finds the user
 * through a WebUserLookup callback. It returns that user's group, or Anyone when the credentials
 * fail. The current time is passed in, so nonce ages are fixed numbers, and a nonce is its issue
 * time in hexadecimal. DigestHeader builds what a client would send, and Check wraps the call with
 * the realm and lookup. Md5Hex, DigestParameter and AuthenticationChallenge are checked alone.
 */
#include <gtest/gtest.h>

#include <map>

#include "WebAuthentication.h"

namespace {

// Passed as the current time, so nonce ages do not depend on the clock.
const std::time_t kNow = 1700000000;
const std::string kRealm = "lumorax";

// The lookup lambda captures this, so the Accounts object must outlive every call of the returned
// function; Check uses it only within its own call.
struct Accounts {
    std::map<std::string, WebUser> users;
    WebUserLookup Lookup() const {
        return [this](const std::string& name, WebUser& user) {
            auto it = users.find(name);
            if (it == users.end()) return false;
            user = it->second;
            return true;
        };
    }
};

Accounts Alice() {
    Accounts accounts;
    // alice's stored hash is the MD5 of user, realm and password joined by colons, at level Power.
    accounts.users["alice"] = {Md5Hex("alice:" + kRealm + ":secret"), UserGroup::Power};
    return accounts;
}

// Writes seconds in lowercase hex with no prefix, the form the Digest challenge uses for its
// nonce.
std::string Hex(std::time_t seconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%lx", static_cast<unsigned long>(seconds));
    return text;
}

// The header a client computes for a request to target (path and query).
std::string DigestHeader(const std::string& user, const std::string& password,
                         const std::string& method, const std::string& target,
                         const std::string& nonce) {
    const std::string ha1 = Md5Hex(user + ":" + kRealm + ":" + password);
    const std::string ha2 = Md5Hex(method + ":" + target);
    // With qop=auth the response is the MD5 of ha1, nonce, nc, cnonce, qop and ha2 joined by
    // colons; nc and cnonce are fixed values here.
    const std::string response = Md5Hex(ha1 + ":" + nonce + ":00000001:0a4f113b:auth:" + ha2);
    return "Digest username=\"" + user + "\", realm=\"" + kRealm + "\", nonce=\"" + nonce +
           "\", uri=\"" + target + "\", qop=auth, nc=00000001, cnonce=\"0a4f113b\", response=\"" +
           response + "\"";
}

UserGroup Check(const Accounts& accounts, const std::string& header,
                const std::string& uri = "/api/x", const std::string& query = "") {
    // The path and query are passed apart, which lets the server accept a client uri with or
    // without the query.
    AuthorizationRequest request{header, "GET", uri, query};
    return CheckAuthorization(request, kRealm, accounts.Lookup(), kNow);
}

TEST(Md5Hex, KnownDigests) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

// A nonce counts from its issue second up to 3599 seconds later. At 3600 seconds, or when issued
// one second in the future, it is refused and the result is Anyone.
TEST(DigestAuthorization, NonceAgeLimit) {
    const Accounts accounts = Alice();
    struct Case {
        std::time_t issued;
        UserGroup expected;
    } cases[] = {
        {kNow, UserGroup::Power},
        {kNow - 3599, UserGroup::Power},
        {kNow - 3600, UserGroup::Anyone},
        {kNow + 1, UserGroup::Anyone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check(accounts, DigestHeader("alice", "secret", "GET", "/api/x", Hex(c.issued))),
                  c.expected)
            << "issued " << kNow - c.issued << " s ago";
    }
}

// When the request has query a=1, the header uri may be the path with that query or the path
// alone. A different query, a=2, is refused.
TEST(DigestAuthorization, QueryMayBeLeftOutOfTheHash) {
    const Accounts accounts = Alice();
    const std::string nonce = Hex(kNow);
    EXPECT_EQ(Check(accounts, DigestHeader("alice", "secret", "GET", "/api/x?a=1", nonce), "/api/x",
                    "a=1"),
              UserGroup::Power);
    EXPECT_EQ(
        Check(accounts, DigestHeader("alice", "secret", "GET", "/api/x", nonce), "/api/x", "a=1"),
        UserGroup::Power);
    EXPECT_EQ(Check(accounts, DigestHeader("alice", "secret", "GET", "/api/x?a=2", nonce), "/api/x",
                    "a=1"),
              UserGroup::Anyone);
}

// Each case spoils one input: the password, an unknown user, the method, the uri, or a nonce that
// is not plain hex. Others use a 50-character user name, omit nc, or use a scheme that is neither
// Digest nor Basic. The good header is asserted first so that each refusal is known to come from
// that change.
TEST(DigestAuthorization, RefusedCredentials) {
    const Accounts accounts = Alice();
    const std::string nonce = Hex(kNow);
    const std::string good = DigestHeader("alice", "secret", "GET", "/api/x", nonce);
    const std::string missingNc = "Digest username=\"alice\", nonce=\"" + nonce +
                                  "\", uri=\"/api/x\", qop=auth, cnonce=\"c\", response=\"r\"";
    const std::string cases[] = {
        DigestHeader("alice", "wrong", "GET", "/api/x", nonce),
        DigestHeader("mallory", "secret", "GET", "/api/x", nonce),
        DigestHeader("alice", "secret", "POST", "/api/x", nonce),
        DigestHeader("alice", "secret", "GET", "/api/y", nonce),
        DigestHeader("alice", "secret", "GET", "/api/x", "zz" + nonce),
        DigestHeader(std::string(50, 'u'), "secret", "GET", "/api/x", nonce),
        missingNc,
        "Bearer abc",
    };
    ASSERT_EQ(Check(accounts, good), UserGroup::Power);
    for (const std::string& header : cases) {
        EXPECT_EQ(Check(accounts, header), UserGroup::Anyone) << header;
    }
    // An empty value counts as missing, even where it would hash right.
    Accounts nameless = Alice();
    nameless.users[""] = {Md5Hex(":" + kRealm + ":secret"), UserGroup::Admin};
    EXPECT_EQ(Check(nameless, DigestHeader("", "secret", "GET", "/api/x", nonce)),
              UserGroup::Anyone);
}

// Names match exactly, so "nonce" is not found inside "cnonce". Values may be bare or quoted, and
// a quoted value keeps its comma. The bound must exceed the length: "/a,b" has 4 characters and a
// bound of 4 refuses it, while a name not present returns false.
TEST(DigestParameter, ExactNamesAndBounds) {
    const std::string header = "Digest cnonce=\"abc\", nonce=5f, uri=\"/a,b\", nc=00000001";
    std::string value;
    ASSERT_TRUE(DigestParameter(header, "nonce", 30, value));
    EXPECT_EQ(value, "5f");
    ASSERT_TRUE(DigestParameter(header, "cnonce", 45, value));
    EXPECT_EQ(value, "abc");
    ASSERT_TRUE(DigestParameter(header, "uri", 200, value));
    EXPECT_EQ(value, "/a,b");
    EXPECT_FALSE(DigestParameter(header, "uri", 4, value));
    EXPECT_FALSE(DigestParameter(header, "qop", 20, value));
}

// Only user:password with the right password passes. A missing password or colon, text that is not
// base64, a bare scheme or an empty header all give Anyone.
TEST(BasicAuthorization, Credentials) {
    const Accounts accounts = Alice();
    struct Case {
        const char* header;
        UserGroup expected;
    } cases[] = {
        {"Basic YWxpY2U6c2VjcmV0", UserGroup::Power},   // alice:secret
        {"Basic YWxpY2U6d3Jvbmc=", UserGroup::Anyone},  // alice:wrong
        {"Basic YWxpY2U6", UserGroup::Anyone},          // alice:
        {"Basic YWxpY2U=", UserGroup::Anyone},          // alice
        {"Basic !!!", UserGroup::Anyone},
        {"Basic", UserGroup::Anyone},
        {"", UserGroup::Anyone},
    };
    for (const Case& c : cases) EXPECT_EQ(Check(accounts, c.header), c.expected) << c.header;
}

// The Basic challenge carries only the realm. The Digest one adds qop and a nonce that is the
// given time in lowercase hex, 0x6553f100 written as "6553f100". Both end with Content-Length 0.
TEST(AuthenticationChallenge, BothKinds) {
    EXPECT_EQ(AuthenticationChallenge(Authentication::Basic, "lumorax", kNow),
              "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic "
              "realm=\"lumorax\"\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(AuthenticationChallenge(Authentication::Digest, "lumorax", 0x6553f100),
              "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest qop=\"auth\", "
              "realm=\"lumorax\", nonce=\"6553f100\"\r\nContent-Length: 0\r\n\r\n");
}

}  // namespace
