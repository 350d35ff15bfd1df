#include <gtest/gtest.h>

#include <functional>

#include "ServerFixture.h"

namespace {

// Runs one function on each request and another on each timer call.
class ScriptedHandler : public IWebRequestHandler {
  public:
    using Step = std::function<void(IWebResponse&)>;
    ScriptedHandler(const std::string& path, Step onRequest, Step onTimer = nullptr)
        : IWebRequestHandler(path, false),
          mOnRequest(std::move(onRequest)),
          mOnTimer(std::move(onTimer)) {}
    void HandleHttpRequest(IWebRequest&, IWebResponse& response) override { mOnRequest(response); }
    void HandleTimer(IWebResponse& response) override {
        if (mOnTimer) mOnTimer(response);
    }

  private:
    Step mOnRequest, mOnTimer;
};

const char kChunkedHead[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

using ResponseWire = ServerFixture;

// What a handler sends reaches the client byte for byte: chunks carry their
// length in hexadecimal, an empty chunk ends the body, and a timer armed by a
// request calls the handler again on the same connection.
TEST_F(ResponseWire, BytesOnTheWire) {
    server.AddHandler(std::make_shared<ScriptedHandler>("/chunks", [](IWebResponse& r) {
        r.Printf("%s", kChunkedHead);
        r.SendChunk(reinterpret_cast<const uint8_t*>("hello"), 5);
        // Longer than the first formatting buffer.
        r.PrintfChunk("%d-%s%s%s%s", 42, std::string(40, 'a').c_str(), std::string(40, 'b').c_str(),
                      std::string(40, 'c').c_str(), "end");
        r.PrintfChunk("%s", "");
    }));
    int ticks = 0;
    server.AddHandler(std::make_shared<ScriptedHandler>(
        "/timer",
        [](IWebResponse& r) {
            r.Printf("%s", kChunkedHead);
            r.SetTimer(20);
        },
        [&ticks](IWebResponse& r) {
            ++ticks;
            r.PrintfChunk("t%d", ticks);
            if (ticks < 3) {
                r.SetTimer(20);
            } else {
                r.SendChunk(nullptr, 0);
            }
        }));
    server.AddHandler(std::make_shared<ScriptedHandler>("/close", [](IWebResponse& r) {
        r.Printf("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        r.CloseConnection();
    }));
    Start();
    struct Case {
        const char* uri;
        std::string wire;
    } cases[] = {
        {"/chunks", std::string(kChunkedHead) + "5\r\nhello\r\n7e\r\n42-" + std::string(40, 'a') +
                        std::string(40, 'b') + std::string(40, 'c') + "end\r\n0\r\n\r\n"},
        {"/timer", std::string(kChunkedHead) + "2\r\nt1\r\n2\r\nt2\r\n2\r\nt3\r\n0\r\n\r\n"},
        {"/close", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
    };
    for (const Case& c : cases) {
        TestConnection connection(port);
        ASSERT_TRUE(connection.Send(Get(c.uri)));
        EXPECT_TRUE(connection.WaitFor(c.wire)) << c.uri;
    }
    EXPECT_EQ(ticks, 3);
    // CloseConnection ends the connection although the request kept it alive.
    TestConnection connection(port);
    ASSERT_TRUE(connection.Send(Get("/close")));
    std::string data;
    ASSERT_TRUE(connection.ReadUntilClose(data));
    EXPECT_EQ(data, cases[2].wire);
}

TEST_F(ResponseWire, SendErrorAnswersTheCodeAndClosesTheConnection) {
    server.AddHandler(std::make_shared<ScriptedHandler>(
        "/error", [](IWebResponse& r) { r.SendError(403, "nope %d", 7); }));
    server.AddHandler(
        std::make_shared<ScriptedHandler>("/plain", [](IWebResponse& r) { r.SendError(500); }));
    Start();
    struct Case {
        const char* uri;
        const char* statusLine;
        const char* text;
    } cases[] = {
        {"/error", "HTTP/1.1 403 Forbidden\r\n", "nope 7"},
        {"/plain", "HTTP/1.1 500 Internal Server Error\r\n", "Internal Server Error"},
    };
    for (const Case& c : cases) {
        TestConnection connection(port);
        ASSERT_TRUE(connection.Send(Get(c.uri)));
        std::string data;
        ASSERT_TRUE(connection.ReadUntilClose(data)) << c.uri;
        EXPECT_EQ(data.rfind(c.statusLine, 0), 0u) << data;
        EXPECT_NE(data.find(c.text), std::string::npos) << data;
    }
}

// The first 40 header names reach the handler, each with its first value;
// names are kept as the client spelled them.
TEST_F(ResponseWire, HeadersFirstFortyFirstValueWins) {
    server.AddHandler(std::make_shared<EchoHandler>("/headers", [](IWebRequest& request) {
        std::string text;
        for (const auto& header : request.Headers())
            text += header.first + "=" + header.second + ";";
        return text;
    }));
    Start();
    std::string extra = "X-Dup: 1\r\nX-Dup: 2\r\nx-low: a\r\n";
    for (int i = 0; i < 45; ++i) extra += "H" + std::to_string(100 + i) + ": v\r\n";
    const HttpReply reply = Exchange(port, Get("/headers", extra));
    std::string expected;
    // Host, X-Dup, x-low and H100 to H136: 40 names.
    for (int i = 0; i < 37; ++i) expected += "H" + std::to_string(100 + i) + "=v;";
    expected += "Host=localhost;X-Dup=1;x-low=a;";
    EXPECT_EQ(reply.body, expected);
}

// A reply to HEAD is its head alone, whatever the handler or the server
// adds after it, so the next reply on the connection is read as what it is.
TEST_F(ResponseWire, HeadRequestsGetTheHeadWithoutTheBody) {
    int ticks = 0;
    server.AddHandler(std::make_shared<NamedHandler>("/named", "named"));
    server.AddHandler(std::make_shared<ScriptedHandler>(
        "/stream",
        [](IWebResponse& r) {
            r.Printf("%s", kChunkedHead);
            r.PrintfChunk("first");
            r.SetTimer(10);
        },
        [&ticks](IWebResponse& r) {
            ++ticks;
            r.SendChunk(nullptr, 0);
        }));
    server.AddHandler(std::make_shared<ScriptedHandler>(
        "/error", [](IWebResponse& r) { r.SendError(500, "x"); }));
    Start();
    const std::string last = "GET /named HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
    const std::string named = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nnamed";
    struct Case {
        const char* uri;
        const char* statusLine;
        bool closes;  // the reply ends the connection, so the GET goes unanswered
    } cases[] = {
        {"/named", "HTTP/1.1 200 OK\r\n", false},
        {"/stream", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", false},
        {"/nothing", "HTTP/1.1 404 Not Found\r\n", false},
        {"/error", "HTTP/1.1 500 Internal Server Error\r\n", true},
    };
    for (const Case& c : cases) {
        TestConnection connection(port);
        ASSERT_TRUE(
            connection.Send("HEAD " + std::string(c.uri) + " HTTP/1.1\r\nHost: h\r\n\r\n" + last));
        std::string data;
        ASSERT_TRUE(connection.ReadUntilClose(data)) << c.uri;
        EXPECT_EQ(data.rfind(c.statusLine, 0), 0u) << c.uri << "\n" << data;
        const size_t headEnd = data.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos) << c.uri;
        EXPECT_EQ(data.substr(headEnd + 4), c.closes ? "" : named) << c.uri;
    }
    EXPECT_EQ(ticks, 0);
}

}  // namespace
