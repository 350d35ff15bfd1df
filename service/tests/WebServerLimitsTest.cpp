/*
 * Exercises the request-target parser on its own, then a server held to tight WebLimits so that
 * size caps, the shared body budget, the time limits, the connection cap and pipelining can each
 * be reached within a short test. Each Limits test calls its own Start, which sets the limits and
 * the /echo handler before starting the server. /echo replies with the request body, which lets a
 * test tie each reply to its request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "RequestTarget.h"
#include "ServerFixture.h"

namespace {

// rawPath keeps the path as sent, while path is percent-decoded with dot segments resolved:
// /a/%2e%2e/%2e%2e/b decodes to /a/../../b, and steps above the root stop there, giving /b. An
// absolute-form target loses its scheme and host. A bad escape is kept as it is, while an encoded
// NUL, an asterisk or a relative path makes parsing fail.
TEST(RequestTarget, FormsAndPaths) {
    const struct {
        const char* target;
        bool ok;
        const char* rawPath;
        const char* path;
        const char* query;
    } cases[] = {
        {"/a/b?x=1", true, "/a/b", "/a/b", "x=1"},
        {"http://host:8080/api/x?q", true, "/api/x", "/api/x", "q"},
        {"http://host", true, "/", "/", ""},
        {"http://host?q=1", true, "/", "/", "q=1"},
        {"/a/%2e%2e/%2e%2e/b", true, "/a/%2e%2e/%2e%2e/b", "/b", ""},
        {"/a/./b/../c/", true, "/a/./b/../c/", "/a/c/", ""},
        {"/x%20y", true, "/x%20y", "/x y", ""},
        {"/bad%zz", true, "/bad%zz", "/bad%zz", ""},
        {"/nul%00", false, "", "", ""},
        {"*", false, "", "", ""},
        {"relative/path", false, "", "", ""},
    };
    for (const auto& c : cases) {
        RequestTarget parsed;
        ASSERT_EQ(ParseRequestTarget(c.target, parsed), c.ok) << c.target;
        // For failed targets the empty strings in the table are never compared.
        if (!c.ok) continue;
        EXPECT_EQ(parsed.rawPath, c.rawPath) << c.target;
        EXPECT_EQ(parsed.path, c.path) << c.target;
        EXPECT_EQ(parsed.query, c.query) << c.target;
    }
}

// A server with tight limits, so each can be reached quickly.
class Limits : public ServerFixture {
  protected:
    // connections defaults to 64, so only the connection-limit test needs to pass a count.
    void Start(size_t connections = 64) {
        WebLimits limits;
        limits.headerBytes = 1024;
        limits.bodyBytes = 4096;
        limits.bodyBudgetBytes = 8192;
        limits.headerTime = std::chrono::milliseconds(500);
        limits.bodyTime = std::chrono::milliseconds(500);
        limits.idleTime = std::chrono::milliseconds(500);
        limits.connections = connections;
        server.SetLimits(limits);
        server.AddHandler(
            std::make_shared<EchoHandler>("/echo", [](IWebRequest& r) { return r.Body(); }));
        ServerFixture::Start();
    }
};

TEST_F(Limits, OversizedRequestsAreRefused) {
    Start();
    // Each size sits just past its limit or exactly on it. A 2000-byte header over headerBytes of
    // 1024 gives 431. A Content-Length of 4097, or a chunk of hex 1001 (4097 bytes), over
    // bodyBytes of 4096 gives 413. A body of exactly 4096 bytes is accepted, so the bound is
    // inclusive.
    const struct {
        std::string request;
        int status;
    } cases[] = {
        {Get("/echo", "X-Long: " + std::string(2000, 'x') + "\r\n"), 431},
        {"POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 4097\r\n\r\n", 413},
        {"POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n1001\r\n" +
             std::string(4097, 'c') + "\r\n0\r\n\r\n",
         413},
        {Post("/echo", std::string(4096, 'b')), 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Exchange(port, c.request).status, c.status) << c.request.substr(0, 60);
    }
}

// A chunk line that never ends cannot hold the connection's buffer, nor the server.
TEST_F(Limits, AnEndlessChunkLineIsRefused) {
    Start();
    // The chunk-size line runs for 40000 bytes with no line end, far past both size limits; either
    // refusal is accepted, and the echo afterwards shows the server is still serving.
    const std::string request =
        "POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n1;" +
        std::string(40000, 'x');
    const int status = Exchange(port, request).status;
    EXPECT_TRUE(status == 400 || status == 413) << status;
    EXPECT_EQ(Exchange(port, Post("/echo", "still here")).body, "still here");
}

TEST_F(Limits, BodiesHeldAtOnceStayWithinTheBudget) {
    Start();
    // Two connections announce 4 KiB each and send nothing more: the budget is spent.
    TestConnection first(port), second(port);
    // The two announced bodies of 4096 bytes together equal bodyBudgetBytes of 8192, so nothing is
    // left for a third.
    for (TestConnection* connection : {&first, &second}) {
        ASSERT_TRUE(
            connection->Send("POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 4096\r\n\r\n"));
    }
    // The pause lets the server read both heads and reserve their bodies before the third request
    // arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Exchange(port, Post("/echo", "small")).status, 503);
    // Their time runs out, and the budget is there again.
    EXPECT_TRUE(first.ClosedByPeer(2000));
    EXPECT_TRUE(second.ClosedByPeer(2000));
    EXPECT_EQ(Exchange(port, Post("/echo", "small")).body, "small");
}

TEST_F(Limits, ClientsThatTakeTooLongAreClosed) {
    Start();
    TestConnection silent(port);
    TestConnection slowHeader(port);
    ASSERT_TRUE(slowHeader.Send("GET /echo HTTP/1.1\r\n"));
    TestConnection slowBody(port);
    ASSERT_TRUE(slowBody.Send("POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\nabc"));
    TestConnection kept(port);
    ASSERT_TRUE(kept.Send(Get("/echo")));
    HttpReply reply;
    ASSERT_TRUE(kept.Read(reply));
    // The four connections stall at different points: before any request, inside a head, inside a
    // body, and after a finished reply. All the time limits are 500 ms, so 2000 ms leaves room for
    // scheduling.
    for (TestConnection* connection : {&silent, &slowHeader, &slowBody, &kept}) {
        EXPECT_TRUE(connection->ClosedByPeer(2000));
    }
}

TEST_F(Limits, AtTheConnectionLimitTheLongestIdleMakesRoom) {
    Start(3);
    std::vector<std::unique_ptr<TestConnection>> idle;
    // Three connections fill the cap of three. The 20 ms gaps give them different idle ages, so
    // the first is the longest idle when the fourth connection is served, and it alone must be
    // closed.
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<TestConnection>(port));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Exchange(port, Post("/echo", "served")).body, "served");
    EXPECT_TRUE(idle[0]->ClosedByPeer(300));
    EXPECT_FALSE(idle[2]->ClosedByPeer(100));
}

TEST_F(Limits, PipelinedRequestsAreAnsweredInOrder) {
    Start();
    TestConnection connection(port);
    // All three requests go out in one write, so the server must split them itself and answer them
    // in order; the third reply is the 404 for the unknown path.
    ASSERT_TRUE(connection.Send(Post("/echo", "one") + Post("/echo", "two") + Get("/none")));
    HttpReply reply;
    ASSERT_TRUE(connection.Read(reply));
    EXPECT_EQ(reply.body, "one");
    ASSERT_TRUE(connection.Read(reply));
    EXPECT_EQ(reply.body, "two");
    ASSERT_TRUE(connection.Read(reply));
    EXPECT_EQ(reply.status, 404);
}

TEST_F(Limits, ALongPipelineIsAnsweredWhole) {
    Start();
    TestConnection connection(port);
    constexpr int kRequests = 250;
    std::string requests;
    // Each reply's body must equal its index, so a dropped, repeated or reordered reply fails at
    // its own position.
    for (int i = 0; i < kRequests; ++i) requests += Post("/echo", std::to_string(i));
    ASSERT_LT(requests.size(), 16u * 1024u);
    ASSERT_TRUE(connection.Send(requests));
    for (int i = 0; i < kRequests; ++i) {
        HttpReply reply;
        ASSERT_TRUE(connection.Read(reply)) << "reply " << i;
        ASSERT_EQ(reply.body, std::to_string(i));
    }
}

// The idle time counts from the end of the last reply, not from the first
// request of the connection.
TEST_F(Limits, AConnectionInSteadyUseOutlivesItsIdleTime) {
    // The loop runs for 1500 ms against an idleTime of 500 ms. If idle time were counted from the
    // connection's first request, the connection would close after about three polls. Five or more
    // replies, one per 200 ms plus round trip, show that the clock restarts after each reply.
    Start();
    TestConnection connection(port);
    const auto start = std::chrono::steady_clock::now();
    int served = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
        ASSERT_TRUE(connection.Send(Post("/echo", "beat")));
        HttpReply reply;
        ASSERT_TRUE(connection.Read(reply)) << "after " << served << " replies";
        ASSERT_EQ(reply.body, "beat");
        ++served;
        // A client that polls a few times within each idle time.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_GE(served, 5);
}

}  // namespace
