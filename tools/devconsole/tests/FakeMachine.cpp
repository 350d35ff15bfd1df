/*
 * Plays a card machine for the tests from the single scenario() object, which the fake SDK classes
 * read and write. A test fills the scenario, and each request then reaches
 * FakeConnection::findObject. findObject records the request and rebuilds one FakeModel per device
 * id before the selection runs. The models read the scenario on every call: they build the state
 * from occupied and the station list from partList or stations. send_to_parts appends each move
 * with a result taken from refusals. Because the scenario is a static shared by every test,
 * anything a test leaves in it stays for the next test until it is reset.
 */
#include "FakeMachine.h"

#include <cstdio>
#include <memory>

#include "connection/BaseDevice.h"
#include "connection/KQUSBDevice.h"
#include "core/Process.h"
#include "core/Registry.h"
#include "core/ResultJson.h"
#include "mechanism/kqDev.h"

namespace devconsole_test {

std::vector<std::pair<int, int>> MachineScenario::legs() const {
    std::vector<std::pair<int, int>> pairs;
    for (const Move& move : moves) {
        const Json::Value& c = move.conditions;
        // A move without "part_id" gives -1. A missing "target_id" reads as null, which JsonCpp's
        // asInt turns into 0.
        pairs.emplace_back(c.isMember("part_id") ? c["part_id"].asInt() : -1,
                           c["target_id"].asInt());
    }
    return pairs;
}

MachineScenario& scenario() {
    // A function-local static, built on first use and kept to the end of the program, so every
    // model and connection sees the same object.
    static MachineScenario current;
    return current;
}

std::map<int, std::string> highSpeedStations() {
    std::map<int, std::string> stations = {{0, "制证机0"}, {1, "热敏机"},    {2, "制证机2"},
                                           {3, "制证机3"}, {100, "Magic卡"}, {200, "小车"}};
    // Adds the exit slots 20 to 27, named "排卡口0" to "排卡口7".
    for (int n = 0; n < 8; ++n) stations[20 + n] = "排卡口" + std::to_string(n);
    return stations;
}

std::map<int, std::string> standardStations(int n) {
    std::map<int, std::string> stations;
    for (int id = 0; id < n; ++id) stations[id] = "工位" + std::to_string(id);
    return stations;
}

namespace {

class FakeModel : public kqDev {
  public:
    explicit FakeModel(const std::string& devId) { setInfoText(info().DevID, devId); }

    // Copies the scenario's device type into the model's info and device JSON, with the hex text:
    // the default 128 gives "80". Sixteen bytes hold the widest unsigned value. mDevJson is
    // rebuilt from scratch so no member from an earlier scenario stays.
    void refresh() {
        info().deviceType = scenario().deviceType;
        char hex[16];
        std::snprintf(hex, sizeof(hex), "%02X", scenario().deviceType);
        setInfoText(info().deviceType_hex, hex);
        setInfoText(info().deviceType_c, "高速");
        mDevJson = Json::Value(Json::objectValue);
        mDevJson["DevID"] = info().DevID;
        mDevJson["deviceType_hex"] = hex;
        mDevJson["deviceType_c"] = "高速";
    }

    // Appends one object per occupied station, in ascending id order. An occupied id missing from
    // stations gets an empty name, and operator[] also adds that empty entry to stations, so it
    // then shows up in get_part_list.
    int toGetStateJson(Json::Value& parts) override {
        for (int id : scenario().occupied) {
            Json::Value part;
            part["part_id"] = id;
            part["part_name"] = scenario().stations[id];
            part["part_has"] = true;
            parts.append(part);
        }
        return 0;
    }

    int get_part_list(const char*, char* out) override {
        // A non-null partList is returned unchanged as the data, so tests can give malformed
        // lists.
        if (!scenario().partList.isNull()) return result_json_code(0, out, scenario().partList, "");
        Json::Value list(Json::arrayValue);
        for (const auto& [id, name] : scenario().stations) {
            Json::Value part;
            part["part_id"] = id;
            part["part_name"] = name;
            list.append(part);
        }
        return result_json_code(0, out, list, "");
    }

    int send_to_parts(const char* argsJson, char* out) override {
        Json::Value args;
        convertString2json(argsJson, args);
        Move move{args["conditions"], 0};
        // The key looked up is the number of moves before this one, i.e. this move's index from 0.
        // With refusals {1: 5}, the second move is recorded with result 5, and the call returns 5
        // with the message "拒绝".
        const auto refusal = scenario().refusals.find(scenario().moves.size());
        if (refusal != scenario().refusals.end()) move.result = refusal->second;
        scenario().moves.push_back(move);
        return result_json_code(move.result, out, move.result == 0 ? "" : "拒绝");
    }

    int _PowerOff(int) override {
        ++scenario().powerOffs;
        return 0;
    }
};

class FakeConnection : public BaseDevice {
  public:
    int open_dev(const char*, char* out) override { return result_json_code(0, out, ""); }

    // The SDK's own selection over the models of the scenario, made anew for
    // each request since the scenario changes from test to test.
    int findObject(const char* argsJson, std::vector<kqDev*>& found) override {
        Json::Value args;
        convertString2json(argsJson, args);
        scenario().requests.push_back(args);
        // The models of group 0 are dropped and built again, so device ids or a device type from
        // an earlier scenario never reach the selection.
        DeviceGroup& group = mDevices[0];
        group.models.clear();
        for (const std::string& id : scenario().devIds) {
            auto model = std::make_unique<FakeModel>(id);
            model->refresh();
            group.models[id] = std::move(model);
        }
        return selectModels(argsJson, mDevices, found);
    }

    static int checkconnects(const char*, char* out) { return result_json_code(0, out, ""); }
    static std::unique_ptr<BaseDevice> _CreateObjectByName() {
        return std::make_unique<FakeConnection>();
    }

  private:
    DeviceList mDevices;
};

// Objects at namespace scope, constructed during static initialisation before any test runs. They
// bind FakeConnection and its checkconnects to the connection name.
ClassRegistration<BaseDevice, FakeConnection> registerClass("DSPrinterAsDevice");
StaticRegistration<BaseDevice> registerCheck("DSPrinterAsDevice", "checkconnects",
                                             &FakeConnection::checkconnects);

}  // namespace
}  // namespace devconsole_test
