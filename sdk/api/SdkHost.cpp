/*
 * Thin wrappers in devsdk give the host the SDK's process start, its registered port and method
 * names, funccode parsing from plain arguments, and result documents. resultDocument sets result
 * to the code and adds msg only when BaseCode's table holds that code.
 */
#include "SdkHost.h"

#include <json/json.h>

#include "api/LibDev.h"
#include "core/PlainFunccode.h"
#include "core/Process.h"
#include "core/ResultJson.h"

namespace devsdk {

void startProcess() {
    initialization();
}

int defaultPort() {
    return lib_dev::url_port;
}

const std::vector<std::string>& methodNames() {
    return lib_dev::vector_funcs();
}

std::string resultDocument(int code) {
    Json::Value document(Json::objectValue);
    document["result"] = code;
    const auto& table = BaseCode();
    const auto message = table.find(code);
    if (message != table.end()) document["msg"] = message->second;
    return json2string(document);
}

bool plainMethodName(const char* argsJson, std::string& name) {
    return plainFunccode(argsJson, name);
}

const std::vector<std::string>& methodsWithoutDevice() {
    static const std::vector<std::string> names{"heart_beat", "add_filter_dev"};
    return names;
}

}  // namespace devsdk
