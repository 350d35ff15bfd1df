/*
 * Default bodies for the mechanism base: errcode2value, _PowerOff, open and close always answer
 * kNotImplemented, while each device operation answers the code fixed at construction. The base
 * also keeps the part table, the map of parts holding a card and the device JSON. get_part_list
 * turns the table into the result JSON, and recordCard and addCard update the card map, then
 * report the part to the listener as a state event.
 */
#include "mechanism/kqDev.h"

#include <cstdio>

#include "core/ResultCodes.h"
#include "core/ResultJson.h"

namespace {
// What an operation a model does not have answers.
constexpr int kNotImplemented = kqcode::kIncorrectFunction;
// Event kind passed to _OnEvent on each card-position change.
constexpr int kStateEvent = 4;
}  // namespace

// Delegating with kNotImplemented makes the device operations answer the same code as open and
// close.
kqDev::kqDev() : kqDev(kNotImplemented) {}

kqDev::kqDev(int unsupported) : mInfo(std::make_unique<DeviceInfo>()), mUnsupported(unsupported) {}

kqDev::~kqDev() = default;

// Every code maps to an empty string here.
std::string kqDev::errcode2value(int) {
    return "";
}
int kqDev::_PowerOff(int) {
    return kNotImplemented;
}
int kqDev::open() {
    return kNotImplemented;
}
int kqDev::close() {
    return kNotImplemented;
}
int kqDev::analyzeFlash(void*, int) {
    return mUnsupported;
}
int kqDev::analyzeFlash(const char*) {
    return mUnsupported;
}
int kqDev::toGetStateJson(Json::Value&) {
    return mUnsupported;
}
int kqDev::send_to_parts(const char*, char*) {
    return mUnsupported;
}
int kqDev::toGetDevJsonOld(Json::Value&) {
    return mUnsupported;
}
int kqDev::analyzeOptions(int, int, int, int, char*) {
    return mUnsupported;
}
int kqDev::readConfigData(unsigned char*, int*) {
    return mUnsupported;
}
int kqDev::_AcceptCard(unsigned char, int) {
    return mUnsupported;
}
int kqDev::_EjectCard(unsigned char, int) {
    return mUnsupported;
}
int kqDev::_toReaderPos(unsigned char) {
    return mUnsupported;
}
int kqDev::_MotoRun(unsigned char, int) {
    return mUnsupported;
}
int kqDev::_ReadFlash(unsigned char*, int, unsigned char*, int&) {
    return mUnsupported;
}
int kqDev::_WriteFlash(unsigned char*, int, unsigned char*, int&) {
    return mUnsupported;
}
int kqDev::_toGetSensors(unsigned char*) {
    return mUnsupported;
}
int kqDev::_toGetSensorsRelative(unsigned char*) {
    return mUnsupported;
}
int kqDev::_toSetPowerOff(int) {
    return mUnsupported;
}
int kqDev::_toPrinterReady(unsigned char) {
    return mUnsupported;
}
int kqDev::_toOCRPosition(unsigned char) {
    return mUnsupported;
}
int kqDev::_toPrinterPos(unsigned char) {
    return mUnsupported;
}
int kqDev::_toReaderBadPos(unsigned char) {
    return mUnsupported;
}
int kqDev::_toOCRBadPos(unsigned char) {
    return mUnsupported;
}
int kqDev::_toRollBackPrinter(unsigned char) {
    return mUnsupported;
}
int kqDev::_toQRCodeBadPos(unsigned char) {
    return mUnsupported;
}
int kqDev::_toQRCodeGoodPos(unsigned char) {
    return mUnsupported;
}
int kqDev::_toDetainPos(unsigned char) {
    return mUnsupported;
}
int kqDev::_toMotoRunStep(unsigned char, unsigned char) {
    return mUnsupported;
}
int kqDev::_MotoStop(int) {
    return mUnsupported;
}
int kqDev::_toTranfer(unsigned char) {
    return mUnsupported;
}
int kqDev::_EncryptByHardware(unsigned char, unsigned char, unsigned char, unsigned char*,
                              unsigned char, unsigned char*, unsigned char*) {
    return mUnsupported;
}

// mDevJson stays a null value unless a model fills it, and in that case the null value is what
// gets copied.
int kqDev::toGetDevJson(Json::Value& info) {
    info = mDevJson;
    return 0;
}

// Prints the part count to stdout, then lists the parts in ascending id order, as std::map keeps
// them; an empty table gives an empty array with result 0.
int kqDev::get_part_list(const char*, char* out) {
    std::printf("part_list:%zu\n", mParts.size());
    std::fflush(stdout);
    Json::Value list(Json::arrayValue);
    for (const auto& [id, name] : mParts) {
        Json::Value part;
        part["part_id"] = id;
        part["part_name"] = name;
        list.append(part);
    }
    return result_json_code(0, out, list, "");
}

// find keeps unknown ids out of the table and gives them an empty name.
std::string kqDev::partName(int id) const {
    auto it = mParts.find(id);
    return it == mParts.end() ? std::string() : it->second;
}

// part_has is always true; callers append only stations where a card is seen.
void kqDev::appendPart(Json::Value& parts, int id) const {
    Json::Value part;
    part["part_id"] = id;
    part["part_name"] = partName(id);
    part["part_has"] = true;
    parts.append(part);
}

// Clearing first leaves part as the only entry, and one event is raised.
void kqDev::recordCard(int part) {
    mCardAt.clear();
    addCard(part);
}

void kqDev::addCard(int part) {
    // Adding a part that is already marked leaves the map unchanged but still raises the event.
    mCardAt[part] = true;
    Json::Value data;
    data["part_id"] = part;
    data["part_name"] = partName(part);
    data["part_has"] = true;
    _OnEvent(mListener, kStateEvent, "状态变更事件", data);
}
