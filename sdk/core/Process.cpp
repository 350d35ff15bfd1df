#include "core/Process.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "core/PlainFunccode.h"
#include "core/ServiceLog.h"

namespace {

bool ApplicationTerminated = true;

}  // namespace

void ReleaseLibrary() {}

void finalization() {
    if (!ApplicationTerminated) {
        ApplicationTerminated = true;
        ReleaseLibrary();
    }
}

void initialization() {
    if (!ApplicationTerminated) return;
    ApplicationTerminated = false;

    kqbase::findProgramLocation();

    std::string report = std::string("\r\n DLL:") + _cDllPath + "\r\n EXE:" + _cAppPath +
                         "\r\n ExeDic:" + _AppDir + "\r\n DllDic:" + _DllDir;
    writeLog("initialization", "DEBUG", "", "");
    writeLog(report, "DEBUG", "", "");
}

int convertString2json(const char* text, Json::Value& value) {
    if (text == nullptr) return -1;
    std::string funccode;
    if (plainFunccode(text, funccode)) {
        value = Json::Value(Json::objectValue);
        value["funccode"] = std::move(funccode);
        return 0;
    }
    // One reader of default settings per thread: building one costs more
    // than parsing a typical argument document.
    thread_local std::unique_ptr<Json::CharReader> reader(
        Json::CharReaderBuilder().newCharReader());
    std::string errors;
    size_t length = std::strlen(text);
    // The reader throws on a document nested deeper than its limit: that is
    // a text it cannot parse like any other.
    try {
        bool ok = reader->parse(text, text + length, &value, &errors);
        return ok && errors.empty() ? 0 : -1;
    } catch (const std::exception&) {
        value = Json::Value();
        return -1;
    }
}
