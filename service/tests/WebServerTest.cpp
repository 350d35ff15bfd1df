/*
 * Covers the server's handler table: how handler URIs are normalised and matched either exactly or
 * as a prefix, how handlers are removed, which parts of a request reach a handler, starting on
 * fixed or system-chosen ports, access times, and when keep-alive connections end. Handlers are
 * added before Start, and a changed table takes effect at the next Start, so tests stop the server
 * and start it again after changing it. Requests are raw HTTP text sent through Exchange or a
 * TestConnection.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "ServerFixture.h"
#include "XWebServer.h"

namespace {

using WebServer = ServerFixture;

TEST_F(WebServer, HandlerUrisAreNormalised) {
    struct Form {
        const char* given;
        const char* uri;
    } forms[] = {{"api/x/", "/api/x"}, {"", "/"}, {"///", "/"}, {"/a//", "/a"}, {"a/b", "/a/b"}};
    for (const Form& f : forms) {
        EXPECT_EQ(NamedHandler(f.given, "").uri, f.uri) << f.given;
    }
    server.AddHandler(std::make_shared<NamedHandler>("api/x/", "x"));
    // Both handlers normalise to /api/x; the replies below show that the first one added is the
    // one that answers.
    server.AddHandler(std::make_shared<NamedHandler>("/api/x", "second"));
    server.AddHandler(std::make_shared<NamedHandler>("/files", "files", true));
    Start();
    struct Case {
        const char* uri;
        int status;
        const char* body;
    } cases[] = {
        {"/api/x", 200, "x"},         {"/api/x/", 200, "x"},         {"/api/x//", 200, "x"},
        {"/api/x?q=1", 200, "x"},     {"/api/x/y", 404, nullptr},    {"/files", 200, "files"},
        {"/files/a/b", 200, "files"}, {"/filesystem", 200, "files"}, {"/other", 404, nullptr},
    };
    for (const Case& c : cases) {
        const HttpReply reply = Exchange(port, Get(c.uri));
        EXPECT_EQ(reply.status, c.status) << c.uri;
        if (c.body != nullptr) {
            EXPECT_EQ(reply.body, c.body) << c.uri;
        }
    }
}

TEST_F(WebServer, UnservedUrisGetTheLibrary404) {
    Start();
    const HttpReply reply = Exchange(port, Get("/nothing"));
    EXPECT_EQ(reply.status, 404);
    // With no handler matched, the body is the server's own error page rather than one written by
    // a handler.
    EXPECT_NE(reply.body.find("Error 404: Not Found"), std::string::npos);
}

TEST_F(WebServer, RemovedAndClearedHandlersStopServingAtNextStart) {
    auto a = std::make_shared<NamedHandler>("/a", "a");
    auto b = std::make_shared<NamedHandler>("/b", "b", true);
    // AddHandler returns the server, which allows the chain; b is removed before the first Start,
    // so it never serves.
    server.AddHandler(a).AddHandler(b);
    server.RemoveHandler(b);
    Start();
    EXPECT_EQ(Exchange(port, Get("/a")).status, 200);
    EXPECT_EQ(Exchange(port, Get("/b")).status, 404);
    server.Stop();
    server.ClearHandlers();
    Start();
    EXPECT_EQ(Exchange(port, Get("/a")).status, 404);
}

// RemoveHandler drops whatever the exact table holds under the handler's URI,
// and only the first sub-content entry of that handler.
TEST_F(WebServer, RemoveHandlerTakesTheUriAndOneSubContentEntry) {
    auto exact = std::make_shared<NamedHandler>("/a", "exact");
    auto below = std::make_shared<NamedHandler>("/a", "below", true);
    auto twice = std::make_shared<NamedHandler>("/t", "twice", true);
    // twice is added twice, so the sub-content list holds it twice; the one RemoveHandler leaves a
    // copy, which still answers /t/x.
    server.AddHandler(exact).AddHandler(below).AddHandler(twice).AddHandler(twice);
    server.RemoveHandler(twice);
    Start();
    EXPECT_EQ(Exchange(port, Get("/a")).body, "exact");
    EXPECT_EQ(Exchange(port, Get("/a/x")).body, "below");
    EXPECT_EQ(Exchange(port, Get("/t/x")).body, "twice");
    server.Stop();
    server.RemoveHandler(exact);
    Start();
    // With the exact entry gone, /a falls through to the sub-content handler registered under the
    // same URI.
    EXPECT_EQ(Exchange(port, Get("/a")).body, "below");
    server.Stop();
    server.AddHandler(exact);
    server.RemoveHandler(below);
    server.RemoveHandler(twice);
    Start();
    // Removing below by its URI also dropped the re-added exact one under /a, and the second
    // removal of twice took its remaining copy.
    EXPECT_EQ(Exchange(port, Get("/a")).status, 404);
    EXPECT_EQ(Exchange(port, Get("/a/x")).status, 404);
    EXPECT_EQ(Exchange(port, Get("/t/x")).status, 404);
}

TEST_F(WebServer, RequestPartsReachTheHandler) {
    const std::string longValue(300, 'v');
    server.AddHandler(std::make_shared<EchoHandler>(
        "/var", [](IWebRequest& r) { return r.GetVariable("name"); }));
    server.AddHandler(std::make_shared<EchoHandler>("/parts", [](IWebRequest& r) {
        return r.Method() + "|" + r.Uri() + "|" + r.Proto() + "|" + r.Query() + "|" + r.Body() +
               "|" + r.Headers()["X-Test"];
    }));
    Start();
    // GetVariable reads the query before a form body, so the query wins when both name it. A + and
    // %20 both decode to spaces, a missing name gives an empty string, and a 300-byte value
    // arrives whole. Headers() keeps the first of two X-Test lines, and chunked pieces arrive
    // joined as one body.
    struct Case {
        std::string request, body;
    } cases[] = {
        {Get("/var?name=a%20b&x=1"), "a b"},
        {Get("/var?other=1"), ""},
        {Post("/var", "name=from+body"), "from body"},
        {Get("/var?name=" + longValue), longValue},
        {Post("/var?name=query", "name=body"), "query"},
        {"POST /parts?k=v HTTP/1.1\r\nHost: h\r\nX-Test: one\r\nX-Test: two\r\n"
         "Content-Length: 4\r\n\r\nbody",
         "POST|/parts|HTTP/1.1|k=v|body|one"},
        {"POST /parts HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
         "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
         "POST|/parts|HTTP/1.1||abcde|"},
    };
    for (const Case& c : cases) {
        const HttpReply reply = Exchange(port, c.request);
        EXPECT_EQ(reply.status, 200) << c.request;
        EXPECT_EQ(reply.body, c.body) << c.request;
    }
}

TEST_F(WebServer, OversizedBodiesAreRefusedBeforeTheyAreRead) {
    server.AddHandler(std::make_shared<NamedHandler>("/upload", "upload"));
    Start();
    // Only five of the 16777217 announced bytes are ever sent, so the 413 must come from the
    // Content-Length alone.
    const HttpReply reply =
        Exchange(port, "POST /upload HTTP/1.1\r\nHost: h\r\nContent-Length: 16777217\r\n\r\nstart");
    EXPECT_EQ(reply.status, 413);
}

TEST_F(WebServer, PortZeroListensOnThePortTheSystemPicks) {
    server.AddHandler(std::make_shared<NamedHandler>("/a", "a"));
    EXPECT_EQ(server.BoundPort(), 0);
    Start();
    EXPECT_NE(port, 0);
    // Port() keeps the configured 0, while BoundPort() reports the port actually bound and returns
    // to 0 after Stop.
    EXPECT_EQ(server.Port(), 0);
    EXPECT_EQ(Exchange(port, Get("/a")).body, "a");
    server.Stop();
    EXPECT_EQ(server.BoundPort(), 0);
}

TEST_F(WebServer, StartFailsOnAPortInUse) {
    Start();
    XWebServer second("", port);
    // The second server cannot bind the same port; the first still answers, as its 404 for an
    // unknown path shows.
    EXPECT_FALSE(second.Start());
    EXPECT_EQ(Exchange(port, Get("/x")).status, 404);
}

TEST_F(WebServer, LastAccessTimes) {
    server.AddHandler(std::make_shared<NamedHandler>("/a", "a"));
    server.AddHandler(std::make_shared<NamedHandler>("/b", "b"));
    Start();
    bool accessed = true;
    // Without a URI the time covers the whole server, and accessed reports whether any request
    // arrived. With a URI it covers one handler, found after normalising, so /a/ finds /a. An
    // unknown URI gives a default TimePoint.
    server.LastAccessTime(&accessed);
    EXPECT_FALSE(accessed);

    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(Exchange(port, Get("/a")).status, 200);
    EXPECT_GE(server.LastAccessTime(&accessed), before);
    EXPECT_TRUE(accessed);
    EXPECT_GE(server.LastAccessTime("/a/", &accessed), before);
    EXPECT_TRUE(accessed);
    server.LastAccessTime("/b", &accessed);
    EXPECT_FALSE(accessed);
    EXPECT_EQ(server.LastAccessTime("/none", &accessed), XWebServer::TimePoint());
    EXPECT_FALSE(accessed);
}

// Replies without a length, or asking to close, must end the connection at
// once rather than leave the client waiting for the keep-alive timeout.
TEST_F(WebServer, ConnectionEndsWhenTheReplyHasNoLength) {
    server.AddHandler(std::make_shared<EchoHandler>("/len", [](IWebRequest&) { return "ok"; }));
    class Raw : public IWebRequestHandler {
      public:
        Raw(const char* path, const char* reply) : IWebRequestHandler(path, false), mReply(reply) {}
        void HandleHttpRequest(IWebRequest&, IWebResponse& response) override {
            response.Printf("%s", mReply);
        }
        const char* mReply;
    };
    // Without Content-Length or chunking, this reply can only end when the connection closes.
    server.AddHandler(std::make_shared<Raw>("/nolen", "HTTP/1.1 200 OK\r\n\r\nstream"));
    server.AddHandler(std::make_shared<Raw>(
        "/close", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"));
    Start();

    TestConnection kept(port);
    ASSERT_TRUE(kept.Send(Get("/len")));
    HttpReply reply;
    ASSERT_TRUE(kept.Read(reply));
    // The reply with a length keeps its connection open for 300 ms, which is the contrast for the
    // two cases below.
    EXPECT_FALSE(kept.ClosedByPeer(300));

    for (const char* uri : {"/nolen", "/close"}) {
        TestConnection connection(port);
        ASSERT_TRUE(connection.Send(Get(uri)));
        std::string data;
        EXPECT_TRUE(connection.ClosedByPeer(1000)) << uri;
    }
}

}  // namespace
