#include "core/ResultJson.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>

#include "core/CompactJson.h"

namespace {

// The message work area of the writers: 255 bytes, the last one kept for the
// NUL. The table message passes through it, and so does the caller message of
// the writer that takes a data value without uuid.
constexpr size_t kMessageArea = 255;

// Longest prefix of text, at most limit bytes, that does not end inside a
// UTF-8 sequence (a cut character would make the document invalid UTF-8).
std::string cutUtf8(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string safeText(const char* text) {
    return text ? std::string(text) : std::string();
}

Json::Value textOrNull(const char* data) {
    return data ? Json::Value(data) : Json::Value();
}

// Sets "msg" to the table message followed by msg when the code is in the
// table; with boundedArea the caller message is cut to the work area first.
void setTableMessage(Json::Value& doc, int code, const char* msg, bool boundedArea) {
    const auto& table = BaseCode();
    auto it = table.find(code);
    if (it == table.end()) return;
    const std::string caller = safeText(msg);
    doc["msg"] = cutUtf8(it->second, kMessageArea - 1) +
                 (boundedArea ? cutUtf8(caller, kMessageArea - 1) : caller);
}

int writeDocument(int code, char* out, const Json::Value& doc) {
    json2string(out, doc, false);
    return code;
}

Json::Value baseDocument(int code) {
    Json::Value doc(Json::objectValue);
    doc["result"] = code;
    return doc;
}

Json::Value uuidDocument(int code, int uuid, const char* suuid) {
    Json::Value doc = baseDocument(code);
    doc["uuid"] = uuid;
    doc["suuid"] = safeText(suuid);
    return doc;
}

}  // namespace

std::string json2string(const Json::Value& value) {
    std::string text;
    if (kqjson::writeCompact(value, text)) return text;
    // Building a writer means building its settings document: keep one per
    // thread for the documents the compact writer leaves to it.
    thread_local std::unique_ptr<Json::StreamWriter> writer = [] {
        Json::StreamWriterBuilder builder;
        builder["emitUTF8"] = true;
        builder["indentation"] = "";
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    std::ostringstream stream;
    writer->write(value, &stream);
    return stream.str();
}

void json2string(char* out, const Json::Value& value, bool styled) {
    std::string text;
    if (styled) {
        Json::StreamWriterBuilder builder;
        builder["emitUTF8"] = true;
        text = Json::writeString(builder, value);
    } else {
        text = json2string(value);
    }
    // A caller without a result buffer still gets the result code.
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
}

int result_json_code(int code, char* out, const char* msg) {
    // The most frequent document, written without building a document value:
    // {"msg":"…","result":code}, "msg" only for a code in the table.
    thread_local std::string text;
    text.assign("{");
    const auto& table = BaseCode();
    const auto it = table.find(code);
    if (it != table.end()) {
        text += "\"msg\":\"";
        kqjson::appendEscaped(it->second.data(), it->second.size(), text);
        if (msg != nullptr) kqjson::appendEscaped(msg, std::strlen(msg), text);
        text += "\",";
    }
    text += "\"result\":";
    char digits[16];
    text.append(digits, std::to_chars(digits, digits + sizeof(digits), code).ptr);
    text += '}';
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return code;
}

int result_json_code(int code, char* out, char* data, const char* msg) {
    Json::Value doc = baseDocument(code);
    setTableMessage(doc, code, msg, false);
    doc["data"] = textOrNull(data);
    return writeDocument(code, out, doc);
}

int result_json_code(int code, char* out, Json::Value data, const char* msg) {
    Json::Value doc = baseDocument(code);
    setTableMessage(doc, code, msg, true);
    doc["data"] = std::move(data);
    return writeDocument(code, out, doc);
}

int result_json_code(int code, char* out, int uuid, const char* suuid, const char* msg) {
    Json::Value doc = uuidDocument(code, uuid, suuid);
    setTableMessage(doc, code, msg, false);
    return writeDocument(code, out, doc);
}

int result_json_code(int code, char* out, int uuid, const char* suuid, char* data,
                     const char* msg) {
    Json::Value doc = uuidDocument(code, uuid, suuid);
    setTableMessage(doc, code, msg, false);
    doc["data"] = textOrNull(data);
    return writeDocument(code, out, doc);
}

int result_json_code(int code, char* out, int uuid, const char* suuid, Json::Value data,
                     const char* msg) {
    Json::Value doc = uuidDocument(code, uuid, suuid);
    setTableMessage(doc, code, msg, false);
    doc["data"] = std::move(data);
    return writeDocument(code, out, doc);
}

int result_json(int code, char* out, const char* msg) {
    Json::Value doc = baseDocument(code);
    doc["msg"] = safeText(msg);
    return writeDocument(code, out, doc);
}

int result_json(int code, char* out, const char* msg, char* data) {
    Json::Value doc = baseDocument(code);
    doc["msg"] = safeText(msg);
    doc["data"] = textOrNull(data);
    return writeDocument(code, out, doc);
}

int result_json(int code, char* out, const char* msg, Json::Value data) {
    Json::Value doc = baseDocument(code);
    doc["msg"] = safeText(msg);
    doc["data"] = std::move(data);
    return writeDocument(code, out, doc);
}
