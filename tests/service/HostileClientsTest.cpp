// devhttpd facing clients that send what no browser would: deep documents,
// bodies too large or cut short, contradictory framing, many idle and slow
// connections, links out of the document root.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Devhttpd.h"

namespace {

// The exact heart_beat reply body, used to check that the service still answers normally after
// each hostile exchange.
const std::string kHeartBeatReply = "{\"msg\":\"成功\",\"result\":0}";

// A loopback connection with a receive time-out, for exchanges TestConnection
// does not offer: half-closing, reading whatever comes until the peer closes.
class RawClient {
  public:
    // If socket() or connect() fails, mFd stays -1, so Connected and Send report failure instead
    // of throwing. For example, 1500 ms becomes a timeval of {1, 500000}.
    explicit RawClient(uint16_t port, int timeoutMs = 5000) {
        mFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (mFd < 0) return;
        timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // With SO_RCVTIMEO set, a recv in ReadAll that waits too long returns -1 with EAGAIN,
        // which ReadAll reports as false rather than blocking the test.
        setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(mFd);
            mFd = -1;
        }
    }
    ~RawClient() {
        if (mFd >= 0) close(mFd);
    }
    // Copying is deleted because the destructor closes mFd, and two copies would close the same
    // descriptor twice.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return mFd >= 0; }
    bool Send(const std::string& bytes) {
        // MSG_NOSIGNAL makes writing to a connection the service has closed return an error
        // instead of raising SIGPIPE in the test. A partial send counts as failure.
        return mFd >= 0 && send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                               static_cast<ssize_t>(bytes.size());
    }
    // Half-closing tells the service that no more bytes will come, which is what the cut-short
    // framing cases need, while the client can still read a reply.
    void EndSending() { shutdown(mFd, SHUT_WR); }
    // Everything until the server closes; false on time-out.
    bool ReadAll(std::string& data) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(mFd, buffer, sizeof(buffer), 0);
            if (n == 0) return true;
            // A reset counts as the peer closing, since a server can reset a connection it drops
            // while request bytes are still unread.
            if (n < 0) return errno == ECONNRESET;
            data.append(buffer, static_cast<size_t>(n));
        }
    }

  private:
    int mFd = -1;
};

// extraHeaders goes in before Content-Length, so each header in it must end with CRLF.
std::string Post(const std::string& uri, const std::string& body,
                 const std::string& extraHeaders = "") {
    return "POST " + uri + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string HeartBeatRequest() {
    return Post("/api/call_method/heart_beat", "{\"funccode\":\"heart_beat\"}");
}

class HostileClients : public ::testing::Test {
  protected:
    // Each test gets a fresh service whose document root holds hello.txt. TearDown requires a
    // clean exit after SIGTERM and prints the service output if the exit is not clean.
    void SetUp() override {
        service.dir().write("web/hello.txt", "hello from the document root");
        ASSERT_TRUE(service.start());
    }
    void TearDown() override { EXPECT_EQ(service.stop(SIGTERM), 0) << service.output(); }

    bool HeartBeats() {
        const HttpReply reply = Exchange(service.port(), HeartBeatRequest());
        return reply.status == 200 && reply.body == kHeartBeatReply;
    }

    kqtest::Devhttpd service;
};

TEST_F(HostileClients, DeeplyNestedBodiesGetTheirResultDocument) {
    const struct {
        size_t depth;
        std::string document;
    } cases[] = {
        {211, "{\"msg\":\"函数不正确\",\"result\":1}"},
        {1000, "{\"msg\":\"函数不正确\",\"result\":1}"},
        {1001, "{\"msg\":\"无效数据\",\"result\":13}"},
        {100000, "{\"msg\":\"无效数据\",\"result\":13}"},
    };
    for (const auto& c : cases) {
        // A body of depth opening brackets followed by as many closing ones; depth 3 gives
        // "[[[]]]". The cases place the refusal boundary between 1000 and 1001.
        const std::string body = std::string(c.depth, '[') + std::string(c.depth, ']');
        const HttpReply reply = Exchange(service.port(), Post("/api/call_method/heart_beat", body));
        EXPECT_EQ(reply.status, 200) << c.depth;
        EXPECT_EQ(reply.body, c.document) << c.depth;
        EXPECT_TRUE(HeartBeats()) << "after depth " << c.depth;
    }
}

TEST_F(HostileClients, OversizedBodyIsRefusedBeforeItIsSent) {
    TestConnection connection(service.port());
    ASSERT_TRUE(
        connection.Send("POST /api/call_method/heart_beat HTTP/1.1\r\nHost: h\r\nContent-Length: "
                        "16777216\r\n\r\n"));
    HttpReply reply;
    ASSERT_TRUE(connection.Read(reply));
    EXPECT_EQ(reply.status, 413);
    EXPECT_TRUE(connection.ClosedByPeer(3000));
    EXPECT_TRUE(HeartBeats());
}

// Requests whose framing cannot be trusted: answered 400 and closed, or, when
// they end early, dropped without a reply; none reaches the SDK.
TEST_F(HostileClients, BrokenFramingNeverReachesTheSdk) {
    const std::string call = "{\"funccode\":\"heart_beat\",\"x\":\"framing-case\"}";
    const std::string head = "POST /api/call_method/heart_beat HTTP/1.1\r\nHost: h\r\n";
    // The call is 44 bytes long, and the chunk size 2c is 44 in hex. Each framing is therefore
    // well formed on its own, and only the contradictory headers make the request invalid.
    const struct {
        const char* name;
        std::string request;
        const char* reply;  // status line start, or "" for no reply at all
    } cases[] = {
        {"two lengths", head + "Content-Length: 44\r\nContent-Length: 40\r\n\r\n" + call,
         "HTTP/1.1 400 "},
        {"length and chunked",
         head + "Content-Length: 44\r\nTransfer-Encoding: chunked\r\n\r\n2c\r\n" + call +
             "\r\n0\r\n\r\n",
         "HTTP/1.1 400 "},
        {"body cut short", head + "Content-Length: 100\r\n\r\n" + call.substr(0, 25), ""},
        {"headers cut short", head + "Content-Le", ""},
    };
    for (const auto& c : cases) {
        RawClient client(service.port());
        ASSERT_TRUE(client.Send(c.request)) << c.name;
        // Half-closing makes the cut-short requests end for good, so the service must drop them
        // instead of waiting for the rest.
        client.EndSending();
        std::string reply;
        ASSERT_TRUE(client.ReadAll(reply)) << c.name;
        // An empty expected reply marks the cases where nothing at all may be sent back before the
        // close.
        if (*c.reply == '\0') {
            EXPECT_EQ(reply, "") << c.name;
        } else {
            EXPECT_EQ(reply.compare(0, std::strlen(c.reply), c.reply), 0) << c.name << reply;
        }
    }
    EXPECT_TRUE(HeartBeats());
    // The marker in the call body appears in the service log only if a request reached the SDK, so
    // its absence covers all four cases.
    EXPECT_EQ(service.serviceLog().find("framing-case"), std::string::npos);
}

TEST_F(HostileClients, AbsoluteFormTargetsAreServedLikeTheirPath) {
    const std::string authority = "http://127.0.0.1:" + std::to_string(service.port());
    HttpReply reply = Exchange(service.port(), Post(authority + "/api/call_method/heart_beat",
                                                    "{\"funccode\":\"heart_beat\"}"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, kHeartBeatReply);
    reply = Exchange(service.port(), "GET " + authority + "/hello.txt HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(reply.body, "hello from the document root");
}

TEST_F(HostileClients, LinksOutOfTheDocumentRootAreNotFollowed) {
    const std::string web = service.dir().path() + "/web";
    // Three links: to the filesystem root, to a file outside the root, and a relative one that
    // stays inside. Only the last may be served.
    ASSERT_EQ(symlink("/", (web + "/everything").c_str()), 0);
    ASSERT_EQ(symlink("/etc/hostname", (web + "/host").c_str()), 0);
    ASSERT_EQ(symlink("hello.txt", (web + "/alias.txt").c_str()), 0);
    std::ifstream hostnameFile("/etc/hostname");
    std::string hostname;
    std::getline(hostnameFile, hostname);
    for (const char* uri : {"/everything/etc/hostname", "/host", "/everything/"}) {
        const HttpReply reply =
            Exchange(service.port(), std::string("GET ") + uri + " HTTP/1.1\r\nHost: h\r\n\r\n");
        EXPECT_NE(reply.status, 200) << uri;
        EXPECT_NE(reply.status, 0) << uri;
        // If /etc/hostname is missing or empty, the body check is skipped, because find("") would
        // match at position 0 in any body.
        if (!hostname.empty()) {
            EXPECT_EQ(reply.body.find(hostname), std::string::npos) << uri;
        }
    }
    const HttpReply inside = Exchange(service.port(), "GET /alias.txt HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(inside.body, "hello from the document root");
}

// Idle sockets and sockets that send a header byte a second cost the service
// nothing but a socket: another client is served as usual.
TEST_F(HostileClients, IdleAndSlowConnectionsDoNotLockOthersOut) {
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    // The soft limit is raised to the hard one so the 1200 client sockets plus the service's own
    // fit. The check after it skips the test on small hard limits.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 1400) GTEST_SKIP() << "too few file descriptors: " << files.rlim_cur;

    std::vector<std::unique_ptr<RawClient>> idle, slow;
    for (int i = 0; i < 1000; ++i) idle.push_back(std::make_unique<RawClient>(service.port()));
    for (int i = 0; i < 200; ++i) slow.push_back(std::make_unique<RawClient>(service.port()));
    std::atomic<bool> stop{false};
    std::promise<void> secondByteSent;
    std::future<void> trickling = secondByteSent.get_future();
    // One byte a second on every slow connection: the pace is what is tested.
    std::thread trickle([&] {
        const std::string request = "POST /api/call_method/heart_beat HTTP/1.1\r\nHost: h\r\n";
        // Each step sends one byte to every slow client and then waits about a second in 100 ms
        // slices, so that setting stop ends the thread quickly.
        for (size_t at = 0; at < request.size() && !stop; ++at) {
            for (auto& client : slow) client->Send(request.substr(at, 1));
            // at equals 1 only once, so the promise is set exactly once, after every slow
            // connection holds two bytes of an unfinished header.
            if (at == 1) secondByteSent.set_value();
            for (int i = 0; i < 10 && !stop; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    });

    // Served while every slow connection is in the middle of its header.
    trickling.wait();
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(HeartBeats()) << i;
    stop = true;
    // The thread captures slow by reference, so it must be joined before the clients are destroyed
    // at the end of the test. A joinable std::thread being destroyed would also terminate the
    // program.
    trickle.join();
}

}  // namespace
