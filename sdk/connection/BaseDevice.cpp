/*
 * Supplies the default connection behaviour that subclasses override: open, close and clean answer
 * with result code 1, findObject selects nothing, and the static connection check reports -1. The
 * class and its check are registered under the name "BaseDevice", so both can be created and
 * looked up by name.
 */
#include "connection/BaseDevice.h"

#include "core/ResultJson.h"
#include "mechanism/kqDev.h"

namespace {
constexpr int kOpenEvent = 1;

ClassRegistration<BaseDevice, BaseDevice> registerClass("BaseDevice");
StaticRegistration<BaseDevice> registerCheck("BaseDevice", "checkconnects",
                                             &BaseDevice::checkconnects);
}  // namespace

int BaseDevice::open_dev(const char*, char* out) {
    return result_json_code(1, out, "");
}

int BaseDevice::close_dev(const char*, char* out) {
    return result_json_code(1, out, "");
}

int BaseDevice::clean_dev(const char*, char* out) {
    return result_json_code(1, out, "");
}

int BaseDevice::findObject(const char*, std::vector<kqDev*>&) {
    return 0;
}

int BaseDevice::checkconnects(const char*, char*) {
    return -1;
}

Json::Value BaseDevice::announceOpened(kqDev& model) {
    model.addEventLister(mListener);
    Json::Value document;
    model.toGetDevJson(document);
    _OnEvent(mListener, kOpenEvent, "设备打开事件", document);
    return document;
}
