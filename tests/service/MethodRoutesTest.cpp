/*
 * Checks exact result documents on the call_method routes, the HTTP refusal at the WebSocket
 * route, and two keep-alive clients served side by side. Request builds each raw request,
 * ReplyHead supplies the expected headers for a given body length, and Exchange sends one request
 * and parses the reply. Each test starts and stops its own service.
 */
#include <gtest/gtest.h>

#include <utility>

#include "Devhttpd.h"

namespace {

using testhttp::ReplyHead;

std::string Request(const std::string& method, const std::string& uri, const std::string& body) {
    std::string request = method + " " + uri + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // With no body, no Content-Type or Content-Length header is sent. This is how the GET, OPTIONS
    // and empty POST cases are built.
    if (!body.empty()) {
        request +=
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n";
    }
    return request + "\r\n" + body;
}

class MethodRoutes : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(service.start()); }
    void TearDown() override { EXPECT_EQ(service.stop(SIGTERM), 0); }

    kqtest::Devhttpd service;
};

TEST_F(MethodRoutes, ResultDocumentsWithCrossOriginHeaders) {
    const std::string heartBeat = "{\"funccode\":\"heart_beat\"}";
    const std::string success = "{\"msg\":\"成功\",\"result\":0}";
    const std::string invalid = "{\"msg\":\"无效数据\",\"result\":13}";
    struct Case {
        std::string method, uri, body, document;
        // The expected length is kept in bytes, not characters, because the msg values are UTF-8.
        // The assert below checks the table itself before any request is made.
        size_t length;
    } cases[] = {
        {"POST", "/api/call_method/heart_beat", heartBeat, success, 27},
        {"POST", "/api/call_method/open_dev", heartBeat, success, 27},
        {"POST", "/api/call_method/heart_beat", "{}", "{\"msg\":\"函数不正确\",\"result\":1}", 36},
        {"POST", "/api/call_method/heart_beat", "", invalid, 34},
        {"POST", "/api/call_method/heart_beat", "not json", invalid, 34},
        {"GET", "/api/call_method/heart_beat", "", invalid, 34},
        {"OPTIONS", "/api/call_method/get_dev_info", "", invalid, 34},
        // The base connection class refuses its check without a document of its own.
        {"POST", "/api/call_method/open_dev",
         "{\"funccode\":\"open_dev\",\"object_name\":\"BaseDevice\"}", "{\"result\":-1}", 13},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.document.size(), c.length);
        const HttpReply reply = Exchange(service.port(), Request(c.method, c.uri, c.body));
        // ReplyHead(length) is the fixed header block for a body of that many bytes, so both the
        // headers and the document must match exactly.
        EXPECT_EQ(reply.raw, ReplyHead(c.length) + c.document) << c.method << " " << c.body;
    }
}

TEST_F(MethodRoutes, PlainHttpAtTheWebSocketRouteGetsAnHttpRefusal) {
    for (const auto& [method, body] :
         {std::pair<std::string, std::string>{"GET", ""},
          {"POST", "{\"funccode\":\"heart_beat\"}"},
          {"POST", "{\"funccode\":\"close_dev\",\"object_name\":\"KQUSBDevice\"}"}}) {
        // A plain request at /ws, even one naming a device method, is refused with 426 and an
        // Upgrade: websocket header instead of being run.
        const HttpReply reply = Exchange(service.port(), Request(method, "/ws", body));
        EXPECT_EQ(reply.status, 426) << method << " " << body << "\n" << reply.raw;
        EXPECT_NE(reply.head.find("\r\nUpgrade: websocket"), std::string::npos) << reply.head;
    }
    // The service goes on answering.
    const HttpReply beat = Exchange(service.port(), Request("POST", "/api/call_method/heart_beat",
                                                            "{\"funccode\":\"heart_beat\"}"));
    EXPECT_EQ(beat.body, "{\"msg\":\"成功\",\"result\":0}");
}

TEST_F(MethodRoutes, KeepAliveClientsAtTheSameTimeAreBothAnswered) {
    const std::string request =
        Request("POST", "/api/call_method/heart_beat", "{\"funccode\":\"heart_beat\"}");
    TestConnection first(service.port());
    TestConnection second(service.port());
    for (int round = 0; round < 20; ++round) {
        // Both requests go out before either reply is read, so the service must answer the second
        // connection while the first one's reply is still unread. Each round reuses the same two
        // connections.
        ASSERT_TRUE(first.Send(request));
        ASSERT_TRUE(second.Send(request));
        HttpReply a, b;
        ASSERT_TRUE(first.Read(a)) << round;
        ASSERT_TRUE(second.Read(b)) << round;
        EXPECT_EQ(a.body, "{\"msg\":\"成功\",\"result\":0}");
        EXPECT_EQ(b.body, a.body);
    }
}

}  // namespace
