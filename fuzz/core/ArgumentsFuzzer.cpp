// Argument documents of any content. The SDK's reader takes the plain
// {"funccode":"name"} form without the JSON reader: it must read exactly what the
// reader would. What the reader accepts, the compact writer must write byte for
// byte as the stream writer does, and that text must read back to the same
// document. The web layer's flat-object checker must end on any text, and what it
// accepts must start with an object.
#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "XSimpleJsonParser.h"
#include "core/CompactJson.h"
#include "core/PlainFunccode.h"
#include "core/Process.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string StreamText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The SDK sees a C string: its text ends at the first NUL.
    const char* text = input.c_str();

    Json::Value parsed;
    const int rc = convertString2json(text, parsed);
    std::string name;
    if (plainFunccode(text, name)) {
        check(rc == 0 && parsed.isObject() && parsed.size() == 1);
        check(parsed["funccode"].isString() && parsed["funccode"].asString() == name);
        // The same text through the reader itself.
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value read;
        std::string errors;
        const char* end = text + std::char_traits<char>::length(text);
        check(reader->parse(text, end, &read, &errors) && errors.empty() && read == parsed);
    }
    if (rc == 0) {
        std::string compact = "prefix";
        if (kqjson::writeCompact(parsed, compact)) {
            check(compact.compare(0, 6, "prefix") == 0);
            const std::string written = compact.substr(6);
            check(written == StreamText(parsed));
            Json::Value again;
            check(convertString2json(written.c_str(), again) == 0 ||
                  written.find('\0') != std::string::npos);
            if (written.find('\0') == std::string::npos) check(again == parsed);
        } else {
            check(compact == "prefix");
        }
    }

    std::map<std::string, std::string> members;
    if (XSimpleJsonParser(input, members)) {
        check(input.find('{') != std::string::npos);
    } else {
        check(members.size() <= input.size());
    }
    return 0;
}
