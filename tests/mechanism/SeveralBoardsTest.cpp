// A host with the SDK inside and its listener installed, opening the USB
// connection over boards of different id pairs: which boards open, in what
// order their device-open events come, and what a board that cannot be
// identified or a selection that misses does to the open.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "ListeningHost.h"

namespace {

using mechtest::events;
using Host = mechtest::ListeningHost;

Json::Value openUsb(Host& host, int deviceType, int* rc) {
    return host.Call(R"({"funccode":"open_dev","object_name":"KQUSBDevice","device_type":)" +
                         std::to_string(deviceType) + "}",
                     rc);
}

// The model codes of the device-open events seen, in order; every event must
// be a well-formed device-open document.
std::vector<int> openedModels() {
    std::vector<int> models;
    for (const Json::Value& e : events()) {
        EXPECT_EQ(e["result"].asInt(), 0);
        EXPECT_EQ(e["msg"].asString(), "打开事件");
        EXPECT_EQ(e["data"]["event_id"].asInt(), 1);
        EXPECT_EQ(e["data"]["event_name"].asString(), "打开事件");
        EXPECT_EQ(e["data"]["event_msg"].asString(), "设备打开事件");
        models.push_back(e["data"]["event_data"]["deviceType"].asInt());
    }
    return models;
}

std::vector<std::string> keys(const Json::Value& object) {
    return object.isObject() ? object.getMemberNames() : std::vector<std::string>{};
}

// Boards: 09 on 0483:5740 with a card at the slot, then 19 on 0483:5741.
TEST(SeveralBoards, EveryIdPairOpensInBusOrder) {
    Host host;
    int rc = -1;
    const Json::Value opened = openUsb(host, 9, &rc);
    ASSERT_EQ(rc, 0) << opened;
    EXPECT_EQ(openedModels(), (std::vector<int>{0x09, 0x19}));
    EXPECT_EQ(keys(opened["data"]),
              (std::vector<std::string>{"KQUSBDev_0x0483_0x5740", "KQUSBDev_0x0483_0x5741"}));
    // Each id pair lists what the request selects over the whole connection.
    for (const std::string& pair : keys(opened["data"])) {
        const Json::Value& found = opened["data"][pair]["DevExt"];
        ASSERT_EQ(found.size(), 1u) << pair;
        EXPECT_EQ(found[0]["deviceType"].asInt(), 0x09) << pair;
    }

    const Json::Value all =
        host.Call(R"({"funccode":"get_dev_info","object_name":"KQUSBDevice"})", &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(all["data"].size(), 2u) << all;
    EXPECT_EQ(all["data"][0]["deviceType"].asInt(), 0x09);
    EXPECT_EQ(all["data"][1]["deviceType"].asInt(), 0x19);

    // The state event comes from the board that moved the card.
    events().clear();
    host.Call(
        R"({"funccode":"send_to_parts","object_name":"KQUSBDevice","device_type":9,"conditions":{"target_id":2}})",
        &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0]["data"]["event_id"].asInt(), 4);
    EXPECT_EQ(events()[0]["data"]["event_data"]["part_id"].asInt(), 2);

    // Closing lets both boards go; the next request opens both again.
    host.Call(R"({"funccode":"close_dev","object_name":"KQUSBDevice"})", &rc);
    EXPECT_EQ(rc, 0);
    events().clear();
    openUsb(host, 9, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(openedModels(), (std::vector<int>{0x09, 0x19}));
}

// Boards: 09 on 0483:5740 whose information block comes back with a wrong
// check byte, then 19 on 0483:5741.
TEST(SeveralBoards, ABoardThatFailsIdentificationLeavesTheOthers) {
    Host host;
    int rc = -1;
    const Json::Value opened = openUsb(host, 0x19, &rc);
    ASSERT_EQ(rc, 0) << opened;
    EXPECT_EQ(openedModels(), std::vector<int>{0x19});
    EXPECT_EQ(keys(opened["data"]), std::vector<std::string>{"KQUSBDev_0x0483_0x5741"});
    const Json::Value all =
        host.Call(R"({"funccode":"get_dev_info","object_name":"KQUSBDevice"})", &rc);
    ASSERT_EQ(all["data"].size(), 1u) << all;
    EXPECT_EQ(all["data"][0]["deviceType"].asInt(), 0x19);
}

// Boards: 19 on 0483:5741 first on the bus, then 09 on 0483:5740.
TEST(SeveralBoards, ASelectionMissOnTheFirstIdPairEndsTheOpen) {
    Host host;
    int rc = -1;
    const Json::Value missed = openUsb(host, 9, &rc);
    EXPECT_EQ(rc, 1167);
    EXPECT_EQ(missed["msg"].asString(), "设备未连接");
    // The 19 was opened and announced before the selection missed; the 09 never was.
    EXPECT_EQ(openedModels(), std::vector<int>{0x19});

    // Nothing stays open or claimed: a request that selects the first board opens both.
    events().clear();
    const Json::Value opened = openUsb(host, 0x19, &rc);
    ASSERT_EQ(rc, 0) << opened;
    EXPECT_EQ(openedModels(), (std::vector<int>{0x19, 0x09}));
    EXPECT_EQ(keys(opened["data"]),
              (std::vector<std::string>{"KQUSBDev_0x0483_0x5740", "KQUSBDev_0x0483_0x5741"}));
}

}  // namespace
