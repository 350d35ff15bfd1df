/*
 * Builds the result documents returned to callers, {"result": code, "msg": text}. The text is the
 * table message for the code, or "失败：" for an unknown code, followed by the caller's message. Each
 * part is cut to 254 bytes at a character boundary. Alongside are a JSON parser that accepts only
 * error-free input and a writer that emits UTF-8.
 */
#include "DemoResult.h"

#include <cstring>
#include <memory>

namespace {

constexpr size_t kMessageLimit = 254;

// Cut at a UTF-8 character boundary so the message stays valid text.
std::string cut(const std::string& text, size_t limit) {
    // Example: a 300-byte text is cut at byte 254, or earlier when that byte continues a multibyte
    // character.
    if (text.size() <= limit) return text;
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

}  // namespace

std::string resultDocument(int code, const char* msg) {
    const std::string caller = cut(msg ? msg : "", kMessageLimit);
    const auto& table = BaseCode();
    const auto it = table.find(code);
    Json::Value doc(Json::objectValue);
    doc["result"] = code;
    doc["msg"] =
        (it != table.end() ? cut(it->second, kMessageLimit) : std::string("失败：")) + caller;
    return parseJson2str(doc, false);
}

int result_json_code(int code, char* out, const char* msg) {
    const std::string text = resultDocument(code, msg);
    // out must hold the whole document and its NUL; a null out skips the copy, and the code is
    // returned either way.
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return code;
}

int parseJson(const char* text, Json::Value& value) {
    if (!text) return -1;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    const bool ok = reader->parse(text, text + std::strlen(text), &value, &errors);
    // Succeeds only when parsing reports success and no error text.
    return ok && errors.empty() ? 0 : -1;
}

std::string parseJson2str(const Json::Value& value, bool styled) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    // Empty indentation gives compact one-line output.
    if (!styled) builder["indentation"] = "";
    return Json::writeString(builder, value);
}
