// A host with the SDK inside driving station moves while the simulated board
// gets a reply wrong or loses its cable: which code the move answers, how often
// the failing command went out (a lost board is reopened and asked once more,
// a damaged reply is not), and that a failed move records no card position.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ControlClient.h"
#include "ListeningHost.h"

namespace {

using mechtest::events;
using Host = mechtest::ListeningHost;

struct FaultCase {
    const char* what;
    int board;         // 0: model 00 on 0483:5740, 1: model 88 on 0483:5741
    int station;       // where the card lies before the move
    int target;        // target_id of the move
    const char* kind;  // fault armed on the board
    const char* cmd;
    int count;
    std::vector<int> codes;   // acceptable results of the move
    int sent;                 // how often cmd reached the board
    std::vector<int> events;  // parts of the state change events
};

// Boards: 00 on 0483:5740, 88 on 0483:5741.
TEST(FaultRouting, FailedMovesAnswerTheirCodeAndRecordNothing) {
    kqtest::ControlClient sim;
    ASSERT_TRUE(sim.connected()) << "run under kiosk-sim --control";
    Host host;
    int rc = -1;
    const Json::Value opened =
        host.Call(R"({"funccode":"open_dev","object_name":"KQUSBDevice","device_type":0})", &rc);
    ASSERT_EQ(rc, 0) << opened;

    // clang-format off
    const std::vector<FaultCase> cases = {
        {"wrong check byte on the detain command",
         0, 2, 8, "bad_check", "0x4006", 1, {236}, 1, {}},
        {"refusing state before the detain command",
         0, 2, 8, "state", "0x4003", 1, {-123}, 1, {}},
        {"a reply for another package is skipped",
         0, 2, 8, "wrong_package", "0x4006", 1, {0}, 1, {8}},
        {"a reply for another command is skipped",
         0, 0, 1, "wrong_command", "0x4001", 1, {0}, 1, {1}},
        {"a broken sensor reply ends the feeding before it starts",
         0, 0, 2, "bad_check", "0x1002", 1, {236}, 1, {}},
        {"cable glitch on the detain command: reopened and sent again",
         0, 2, 8, "unplug", "0x4006", 1, {0}, 2, {8}},
        {"cable glitch twice: the repetition's failure is answered",
         0, 2, 8, "unplug", "0x4006", 2, {230, 232}, 2, {}},
        {"model 88 sends a feeding out with a wrong check byte once more",
         1, 2, 0, "bad_check", "0x4002", 1, {0}, 2, {}},
        {"model 88 answers a second wrong check byte",
         1, 2, 0, "bad_check", "0x4002", 2, {236}, 2, {}},
    };
    // clang-format on
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        Json::Value action;
        action["action"] = "place_card";
        action["board"] = c.board;
        action["station"] = c.station;
        ASSERT_TRUE(sim.request(action)["ok"].asBool());
        Json::Value fault;
        fault["action"] = "fault";
        fault["board"] = c.board;
        fault["kind"] = c.kind;
        fault["cmd"] = c.cmd;
        fault["count"] = c.count;
        if (std::string(c.kind) == "unplug") fault["ms"] = 0;
        ASSERT_TRUE(sim.request(fault)["ok"].asBool());
        sim.clearRequests();
        events().clear();

        const std::string select = c.board == 0 ? "0" : "136";
        const Json::Value reply = host.Call(
            R"({"funccode":"send_to_parts","object_name":"KQUSBDevice","device_type":)" + select +
                R"(,"conditions":{"target_id":)" + std::to_string(c.target) + "}}",
            &rc);
        EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), rc), c.codes.end()) << reply;
        EXPECT_EQ(reply["result"].asInt(), rc);
        // The link codes and state bytes are not in the error table: no message.
        if (rc == 0) {
            EXPECT_EQ(reply["msg"].asString().rfind("的工位操作成功"),
                      reply["msg"].asString().size() - std::string("的工位操作成功").size())
                << reply;
        } else {
            EXPECT_FALSE(reply.isMember("msg")) << reply;
        }

        const std::vector<uint16_t> commands = sim.commands();
        const auto code = static_cast<uint16_t>(std::stoi(c.cmd, nullptr, 16));
        EXPECT_EQ(std::count(commands.begin(), commands.end(), code), c.sent);
        std::vector<int> seen;
        for (const Json::Value& e : events())
            seen.push_back(e["data"]["event_data"]["part_id"].asInt());
        EXPECT_EQ(seen, c.events);

        // Whatever the move gave, the board is still served afterwards.
        Json::Value clear;
        clear["action"] = "clear_faults";
        clear["board"] = c.board;
        ASSERT_TRUE(sim.request(clear)["ok"].asBool());
        host.Call(R"({"funccode":"get_dev_state","object_name":"KQUSBDevice","device_type":)" +
                      select + "}",
                  &rc);
        EXPECT_EQ(rc, 0);
    }
    host.Call(R"({"funccode":"close_dev","object_name":"KQUSBDevice"})", &rc);
    EXPECT_EQ(rc, 0);
}

// Board: 09 with firmware 20180815 (module commands and the reset after an accept).
// A reset that fails on the accept's thread does not fail the accept; the module
// is then not ready, and every transfer move resets it first until an accept's
// reset succeeds. A lost board during that reset is reopened on the same thread.
TEST(FaultRouting, FailedModuleResetIsMadeUpByTheTransfer) {
    kqtest::ControlClient sim;
    ASSERT_TRUE(sim.connected()) << "run under kiosk-sim --control";
    Host host;
    int rc = -1;
    const std::string select = R"("object_name":"KQUSBDevice","device_type":9)";
    ASSERT_EQ(host.Call(R"({"funccode":"open_dev",)" + select + "}", &rc)["result"].asInt(), 0);
    auto place = [&sim](int station) {
        Json::Value action;
        action["action"] = "place_card";
        action["station"] = station;
        return sim.request(action)["ok"].asBool();
    };
    // Runs a move and answers how many resets it sent.
    auto move = [&](int target) {
        sim.clearRequests();
        const Json::Value reply =
            host.Call(R"({"funccode":"send_to_parts",)" + select +
                          R"(,"conditions":{"target_id":)" + std::to_string(target) + "}}",
                      &rc);
        EXPECT_EQ(rc, 0) << "target " << target << ": " << reply;
        const std::vector<uint16_t> commands = sim.commands();
        return std::count(commands.begin(), commands.end(), uint16_t{0x400A});
    };

    ASSERT_TRUE(place(0));
    Json::Value fault;
    fault["action"] = "fault";
    fault["kind"] = "state";
    fault["cmd"] = "0x400A";
    ASSERT_TRUE(sim.request(fault)["ok"].asBool());
    EXPECT_EQ(move(2), 1) << "the accept's reset, refused";
    EXPECT_EQ(move(11), 1) << "the transfer resets the module first";
    EXPECT_EQ(sim.mechanism()["card"].asInt(), 11);

    ASSERT_TRUE(place(2));
    EXPECT_EQ(move(11), 1) << "a reset inside a transfer leaves the module not ready";

    ASSERT_TRUE(place(0));
    EXPECT_EQ(move(2), 1) << "the accept's reset, done";
    EXPECT_EQ(move(11), 0) << "ready after the accept: no reset";
    EXPECT_EQ(sim.mechanism()["card"].asInt(), 11);

    // A cable glitch during the reset: the accept's thread reopens the board and
    // resets once more; the module is then ready.
    ASSERT_TRUE(place(0));
    Json::Value glitch;
    glitch["action"] = "fault";
    glitch["kind"] = "unplug";
    glitch["cmd"] = "0x400A";
    glitch["ms"] = 0;
    ASSERT_TRUE(sim.request(glitch)["ok"].asBool());
    EXPECT_EQ(move(2), 2) << "the reset, then its repetition on the reopened board";
    EXPECT_EQ(move(11), 0) << "ready after the repeated reset";
    EXPECT_EQ(sim.mechanism()["card"].asInt(), 11);
}

// Board: 00. A cable pulled during a move and put back only later: the move and
// every request until then fail, and the first request after it opens the board
// again by itself.
TEST(FaultRouting, BoardPluggedBackIsServedAgain) {
    kqtest::ControlClient sim;
    ASSERT_TRUE(sim.connected()) << "run under kiosk-sim --control";
    Host host;
    int rc = -1;
    const std::string select = R"("object_name":"KQUSBDevice","device_type":0)";
    ASSERT_EQ(host.Call(R"({"funccode":"open_dev",)" + select + "}", &rc)["result"].asInt(), 0);
    Json::Value action;
    action["action"] = "place_card";
    action["station"] = 2;
    ASSERT_TRUE(sim.request(action)["ok"].asBool());
    Json::Value pull;
    pull["action"] = "fault";
    pull["kind"] = "unplug";
    pull["cmd"] = "0x4006";
    ASSERT_TRUE(sim.request(pull)["ok"].asBool());

    const std::string detain =
        R"({"funccode":"send_to_parts",)" + select + R"(,"conditions":{"target_id":8}})";
    // Power-off sends one command and answers its code (the state document does not).
    const std::string powerOff = R"({"funccode":"poweroff_dev",)" + select + "}";
    host.Call(detain, &rc);
    // No board to reopen (1348), or one still listed while it goes that fails to open (-1).
    EXPECT_TRUE(rc == 1348 || rc == -1) << rc;
    host.Call(powerOff, &rc);
    EXPECT_TRUE(rc == 1348 || rc == -1) << rc;

    Json::Value plug;
    plug["action"] = "plug";
    ASSERT_TRUE(sim.request(plug)["ok"].asBool());
    ASSERT_TRUE(sim.awaitState([&host, &powerOff, &rc] {
        host.Call(powerOff, &rc);
        return rc == 0;
    })) << "the board is not served again: "
        << rc;
    host.Call(detain, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(sim.card().asInt(), 8);
    host.Call(R"({"funccode":"close_dev","object_name":"KQUSBDevice"})", &rc);
    EXPECT_EQ(rc, 0);
}

}  // namespace
