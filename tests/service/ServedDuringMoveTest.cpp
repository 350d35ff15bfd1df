// devhttpd under kiosk-sim at real speed: while a card travels, which takes
// the mechanism most of a second, the service answers everything that needs
// no device.
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <thread>

#include "ControlClient.h"
#include "Devhttpd.h"

namespace {

// Builds a raw HTTP/1.1 request for one method route. Content-Length is the body's byte count, so
// a 26-byte body gives "Content-Length: 26".
std::string Post(const std::string& method, const std::string& body) {
    return "POST /api/call_method/" + method +
           " HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// The reply body is parsed as JSON. The tests only read its "result" member and compare it with
// Json::Value(0).
Json::Value Document(const HttpReply& reply) {
    Json::Value document;
    Json::Reader().parse(reply.body, document);
    return document;
}

TEST(ServedDuringMove, HeartBeatVersionAndFilesWhileACardMoves) {
    kqtest::ControlClient sim;
    ASSERT_TRUE(sim.connected()) << "run under kiosk-sim --control";
    kqtest::Devhttpd service;
    service.dir().write("web/hello.txt", "hello from the document root");
    ASSERT_TRUE(service.start());
    const uint16_t port = service.port();
    // The open_dev and send_to_parts calls share this fragment, so both address the same device
    // object and type.
    const std::string select = R"("object_name":"KQUSBDevice","device_type":0)";
    ASSERT_EQ(Document(Exchange(
                  port, Post("open_dev", R"({"funccode":"open_dev",)" + select + "}")))["result"],
              Json::Value(0));
    Json::Value insert;
    insert["action"] = "insert_card";
    // The simulated mechanism needs a card in it, or send_to_parts has nothing to move.
    ASSERT_TRUE(sim.request(insert)["ok"].asBool());

    std::atomic<bool> moved{false};
    HttpReply moveReply;
    // The move runs on its own thread because Exchange blocks until the mechanism has finished.
    // moved turns true only after the move's reply has arrived.
    std::thread move([&] {
        moveReply =
            Exchange(port, Post("send_to_parts", R"({"funccode":"send_to_parts",)" + select +
                                                     R"(,"conditions":{"target_id":2}})"));
        moved = true;
    });
    // Wait until the board sees the move's sensor polls.
    sim.clearRequests();
    EXPECT_TRUE(sim.awaitRequest()) << "the board received nothing of the move";
    // If the move has already ended here, the next three requests could prove nothing about being
    // served meanwhile. So the thread is joined and the test fails at once.
    if (moved) {
        move.join();
        FAIL() << "the move ended before the other requests were sent: " << moveReply.raw;
    }

    const HttpReply heartBeat = Exchange(port, Post("heart_beat", R"({"funccode":"heart_beat"})"));
    const HttpReply version = Exchange(port, "GET /version HTTP/1.1\r\nHost: h\r\n\r\n");
    const HttpReply file = Exchange(port, "GET /hello.txt HTTP/1.1\r\nHost: h\r\n\r\n");
    // Read right after the third reply: false means all three answers came back while
    // send_to_parts was still waiting for its own.
    const bool answeredDuringTheMove = !moved;

    EXPECT_EQ(heartBeat.body, "{\"msg\":\"成功\",\"result\":0}");
    EXPECT_EQ(version.status, 200);
    EXPECT_NE(version.body.find("\"version\":\"1.1.0\""), std::string::npos);
    EXPECT_EQ(file.body, "hello from the document root");
    EXPECT_TRUE(answeredDuringTheMove);

    // The thread is joined before moveReply is read, so its write to that variable is finished.
    move.join();
    EXPECT_EQ(Document(moveReply)["result"], Json::Value(0)) << moveReply.raw;
    // The card should rest at the target_id given in the move's conditions.
    EXPECT_EQ(sim.mechanism()["card"].asInt(), 2);
    EXPECT_EQ(service.stop(SIGTERM), 0);
}

}  // namespace
