/*
 * Load-time objects register the SDK port, the class name with its logs and factory entry, and a
 * table of callable methods. call_method takes a funccode from plain arguments or a JSON member
 * and dispatches it through Registry<VXDevice>. open_dev runs a class's static connection check,
 * creates a BaseDevice by that name and keeps it in mConnections under its object_name; close_dev
 * closes it and drops it. The query and command methods go through findObject, which opens a
 * connection when none exists and gathers kqDev mechanisms from one connection or all of them.
 */
#include "api/VXDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/PlainFunccode.h"
#include "core/Process.h"
#include "core/ResultCodes.h"
#include "core/ResultJson.h"
#include "core/ServiceLog.h"
#include "mechanism/kqDev.h"

namespace {

using kqcode::kIncorrectFunction;
// Returned by clean_dev, which does nothing else.
constexpr int kNotDone = 3;
using kqcode::kInvalidData;
using kqcode::kNotConnected;
constexpr int kDefaultPowerOffWaitMs = 1000;
constexpr int kSdkPort = 12531;
constexpr size_t kFilterNamesMax = 1024;
constexpr size_t kFilterBytesMax = 64 * 1024;
// Scratch room for the document of the automatic open in findObject; the
// connection writes an unbounded document there, so it gets ample space.
constexpr size_t kScratchDocument = 1 << 20;

// Registration objects, in the order the SDK class registers itself.
struct PortRegistration {
    // Objects in one file are constructed in definition order at load, so the port is set first.
    PortRegistration() {
        lib_dev::url_port = kSdkPort;
        std::printf("Register:%d\n", kSdkPort);
        std::fflush(stdout);
    }
} portRegistration;

struct NameRegistration {
    NameRegistration() {
        const char name[] = "VXDevice";
        static_assert(sizeof(name) <= lib_dev::kLibNameCapacity, "class name fits");
        // The copy includes the terminating null; the static_assert keeps it within lib_name.
        std::memcpy(lib_dev::lib_name, name, sizeof(name));
        std::printf("Register:%s%s\n", "VXDevice", lib_dev::lib_name);
        std::fflush(stdout);
        // Logging starts only once lib_name holds the class name it is given.
        initLogs(lib_dev::lib_name, "");
    }
} nameRegistration;

// Lets lib_init_sdk create a VXDevice from the name it finds in lib_name.
ClassRegistration<lib_dev, VXDevice> classRegistration("VXDevice");

struct MethodRegistration {
    MethodRegistration(const char* name, Registry<VXDevice>::Member member) {
        Registry<VXDevice>::_register(name, member);
        lib_dev::vector_funcs().push_back(name);
        std::printf("Register funcs:%s\n", name);
        std::fflush(stdout);
    }
};

// Each entry adds the member to the dispatch table and its name to vector_funcs, so the name list
// follows this order.
MethodRegistration methods[] = {
    {"open_dev", &VXDevice::open_dev},
    {"close_dev", &VXDevice::close_dev},
    {"clean_dev", &VXDevice::clean_dev},
    {"get_dev_state", &VXDevice::get_dev_state},
    {"poweroff_dev", &VXDevice::poweroff_dev},
    {"send_to_parts", &VXDevice::send_to_parts},
    {"get_dev_info", &VXDevice::get_dev_info},
    {"get_part_list", &VXDevice::get_part_list},
    {"add_filter_dev", &VXDevice::add_filter_dev},
    {"heart_beat", &VXDevice::heart_beat},
};

// Reads a member that is text, or a scalar the reader converts to text (null
// reads as the empty text); false when absent or an array or object.
bool textMember(const Json::Value& doc, const char* key, std::string& text) {
    if (!doc.isObject() || !doc.isMember(key)) return false;
    const Json::Value& v = doc[key];
    if (!v.isConvertibleTo(Json::stringValue)) return false;
    text = v.asString();
    return true;
}

}  // namespace

VXDevice::VXDevice() {
    // A failed init leaves mUsb null, which the destructor checks.
    if (libusb_init(&mUsb) != 0) mUsb = nullptr;
}

VXDevice::~VXDevice() {
    // Connections are destroyed first, while the libusb context still exists.
    mConnections.clear();
    if (mUsb) libusb_exit(mUsb);
}

int VXDevice::call_method(const char* argsJson, char* out, bool /*flag*/) {
    if (serviceLogWanted()) {
        writeLog(std::string("call_method") + " argsJson" + (argsJson ? argsJson : ""));
    }
    std::string funccode;
    // A plain funccode is tried first, and only otherwise is the text parsed. Bad JSON gives
    // kInvalidData, and a missing or non-text funccode gives kIncorrectFunction.
    if (!plainFunccode(argsJson, funccode)) {
        Json::Value args;
        if (convertString2json(argsJson, args) != 0) {
            return result_json_code(kInvalidData, out, "");
        }
        if (!textMember(args, "funccode", funccode)) {
            return result_json_code(kIncorrectFunction, out, "");
        }
    }
    // The whole argument text goes to the registered member, which parses what it needs.
    return Registry<VXDevice>::_call_method(*this, funccode, argsJson, out);
}

// With no connection yet, an open is tried with the same arguments and its document is discarded;
// if it fails, the map stays empty and nothing is found. A readable object_name limits the search
// to that connection, and an unopened name finds nothing. Without one, all connections are asked.
// Results are appended to found, and their count is returned.
int VXDevice::findObject(const char* argsJson, std::vector<kqDev*>& found) {
    if (mConnections.empty()) {
        std::vector<char> scratch(kScratchDocument, 0);
        open_dev(argsJson, scratch.data());
    }
    Json::Value args;
    std::string name;
    if (convertString2json(argsJson, args) == 0) textMember(args, "object_name", name);

    if (!name.empty()) {
        auto it = mConnections.find(name);
        if (it != mConnections.end()) it->second->findObject(argsJson, found);
    } else {
        for (auto& [key, connection] : mConnections) {
            writeLog("findObject VXDevice " + key);
            connection->findObject(argsJson, found);
        }
    }
    return static_cast<int>(found.size());
}

int VXDevice::open_dev(const char* argsJson, char* out) {
    writeLog("VXDevice::open_dev");
    Json::Value args;
    if (convertString2json(argsJson, args) != 0) {
        return result_json_code(kInvalidData, out, "传入Json数据无效，无法转换");
    }
    std::string name;
    if (!textMember(args, "object_name", name)) {
        return result_json_code(kInvalidData, out, "传入Json数据无效，不存在指定对象类型传参");
    }
    // An already open name succeeds without a second check or connection.
    if (mConnections.count(name)) return result_json_code(0, out, "已存在");
    if (!Registry<BaseDevice>::class_set().count(name)) {
        return result_json_code(kInvalidData, out,
                                "传入Json数据无效，对象列表种不存在指定对象类型");
    }
    // The check is a static function registered under the name plus checkconnects; for example,
    // printer gives printercheckconnects.
    auto check = Registry<BaseDevice>::findStatic(name + "checkconnects");
    if (check == nullptr) {
        return result_json_code(kInvalidData, out, "传入Json数据无效，不存在连接检测函数");
    }
    // A check that refuses without a document of its own (the base class
    // check) still leaves the caller a document of its code.
    if (out != nullptr) out[0] = '\0';
    int code = check(argsJson, out);
    if (code != 0) {
        if (out != nullptr && out[0] == '\0') result_json_code(code, out, "");
        return code;
    }

    std::unique_ptr<BaseDevice> connection = Registry<BaseDevice>::create(name);
    if (!connection) {
        return result_json_code(kInvalidData, out,
                                "传入Json数据无效，对象列表种不存在指定对象类型");
    }
    // The listener is attached before opening, so events during the open reach it too.
    connection->addEventLister(mListener);
    code = connection->open_dev(argsJson, out);
    // On failure the new connection is destroyed here and never enters the map.
    if (code != 0) return code;
    mConnections[name] = std::move(connection);
    return 0;
}

int VXDevice::close_dev(const char* argsJson, char* out) {
    Json::Value args;
    if (convertString2json(argsJson, args) != 0) {
        return result_json_code(kInvalidData, out, "传入JSON参数格式有误，无法转换");
    }
    std::string name;
    if (!textMember(args, "object_name", name)) {
        return result_json_code(kInvalidData, out, "没有传入对象名称object_name");
    }
    auto it = mConnections.find(name);
    if (it != mConnections.end()) {
        // If closing fails, the connection stays in the map. An unknown name still succeeds.
        int code = it->second->close_dev(argsJson, out);
        if (code != 0) return code;
        mConnections.erase(it);
    }
    return result_json_code(0, out, "");
}

int VXDevice::clean_dev(const char*, char*) {
    return kNotDone;
}

// With two mechanisms, one failing with an empty state and one read, the code is 0 with one state.
// Both failing with empty states gives kNotConnected. A failed read that still fills its state is
// listed and gives 0.
int VXDevice::get_dev_state(const char* argsJson, char* out) {
    writeLog("VXDevice get_dev_state");
    std::vector<kqDev*> found;
    if (findObject(argsJson, found) == 0) return result_json_code(kNotConnected, out, "");

    Json::Value states(Json::arrayValue);
    // The first failed state read, and whether any read succeeded.
    int readFailure = 0;
    bool anyRead = false;
    for (kqDev* device : found) {
        writeLog("VXDevice get_dev_state 遍历");
        Json::Value state;
        const int rc = device->toGetStateJson(state);
        if (rc == 0) {
            anyRead = true;
        } else if (readFailure == 0) {
            readFailure = rc;
        }
        if (state.size() > 0) states.append(state);
    }
    // Not one mechanism could be read (a board unplugged or not answering):
    // the device is not reachable, which is no empty mechanism. The read's
    // own code goes to the log.
    const int code = states.empty() && !anyRead ? kNotConnected : 0;
    if (code != 0) writeLog("VXDevice get_dev_state " + std::to_string(readFailure));
    // When reads succeeded but gave only empty states, the code is 0 and the document has no data.
    if (states.empty()) {
        result_json_code(code, out, "");
    } else {
        result_json_code(0, out, states, "");
    }
    writeLog(out);
    return code;
}

int VXDevice::get_dev_info(const char* argsJson, char* out) {
    std::vector<kqDev*> found;
    if (findObject(argsJson, found) == 0) return result_json_code(kNotConnected, out, "");

    Json::Value infos(Json::arrayValue);
    for (kqDev* device : found) {
        Json::Value info;
        // Its return value is not checked; any non-empty info is listed.
        device->toGetDevJson(info);
        if (info.size() > 0) infos.append(info);
    }
    // No info at all gives a null data value instead of an empty array.
    return result_json_code(0, out, infos.empty() ? Json::Value() : infos, "");
}

int VXDevice::poweroff_dev(const char* argsJson, char* out) {
    std::vector<kqDev*> found;
    // Unlike the state and info queries, finding nothing here gives kInvalidData.
    if (findObject(argsJson, found) == 0) return result_json_code(kInvalidData, out, "");

    int waitMs = kDefaultPowerOffWaitMs;
    Json::Value args;
    if (convertString2json(argsJson, args) == 0 && args.isObject()) {
        const Json::Value& conditions = args["conditions"];
        if (conditions.isObject()) {
            // Any number in int range counts; a fraction is cut off, as the reader converts it.
            const Json::Value& wait = conditions["waittime"];
            // For example, 2500.7 gives 2500. The text "2500" is not numeric, so the 1000 ms
            // default stays.
            if (wait.isNumeric() && wait.isConvertibleTo(Json::intValue)) waitMs = wait.asInt();
        }
    }
    // Only the first mechanism found is powered off.
    return result_json_code(found.front()->_PowerOff(waitMs), out, "");
}

int VXDevice::send_to_parts(const char* argsJson, char* out) {
    std::vector<kqDev*> found;
    if (findObject(argsJson, found) == 0) return result_json_code(kInvalidData, out, "");
    // Only the first mechanism found gets the request.
    return found.front()->send_to_parts(argsJson, out);
}

int VXDevice::get_part_list(const char* argsJson, char* out) {
    std::vector<kqDev*> found;
    if (findObject(argsJson, found) == 0) return result_json_code(kInvalidData, out, "");
    return found.front()->get_part_list(argsJson, out);
}

int VXDevice::add_filter_dev(const char* argsJson, char*) {
    Json::Value args;
    // Always returns 0 and writes nothing to out, even for bad input.
    if (convertString2json(argsJson, args) != 0 || !args.isObject()) return 0;
    // Read through a const view: a missing member is not added to the document.
    const Json::Value& names = std::as_const(args)["FilterLst"];
    if (!names.isArray()) return 0;
    for (const Json::Value& name : names) {
        // Arrays and objects in the list are skipped. Numbers and booleans are added as their
        // text, and null adds an empty name.
        if (name.isConvertibleTo(Json::stringValue)) add_filter(name.asString().c_str());
    }
    return 0;
}

int VXDevice::heart_beat(const char*, char* out) {
    return result_json_code(0, out, "");
}

void VXDevice::add_filter(const char* name) {
    // Any client may add names, so the list keeps each name once and stops
    // growing at a fixed size: no run of calls can exhaust the memory.
    const std::string text(name);
    if (std::find(mFilters.begin(), mFilters.end(), text) != mFilters.end()) return;
    // For example, 1000 names totalling 65,530 bytes refuse a new 10-byte name, since 65,540
    // exceeds 65,536.
    if (mFilters.size() >= kFilterNamesMax || mFilterBytes + text.size() > kFilterBytesMax) return;
    mFilterBytes += text.size();
    mFilters.push_back(text);
}

int VXDevice::_add_event_listener(EventListener listener) {
    // Stored so that open_dev can attach it to connections opened later.
    mListener = listener;
    for (auto& entry : mConnections) entry.second->addEventLister(listener);
    return 0;
}

int VXDevice::_remove_event_listener() {
    // Connections opened after this get a null listener from open_dev.
    mListener = nullptr;
    for (auto& entry : mConnections) entry.second->removeEventLister();
    return 0;
}
