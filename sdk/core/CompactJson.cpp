/*
 * Writes a Json::Value as compact JSON text with no whitespace, appending it to a caller's string.
 * writeCompact walks the value recursively through append. A comment attached anywhere, or any
 * real number, makes the whole write fail, and the string is then cut back to its length before
 * the call, so no partial text remains. Strings and keys are escaped by appendEscaped, which is
 * also exported.
 */
#include "core/CompactJson.h"

#include <charconv>

namespace kqjson {
namespace {

bool hasComment(const Json::Value& value) {
    // A comment in any of the three places counts.
    return value.hasComment(Json::commentBefore) ||
           value.hasComment(Json::commentAfterOnSameLine) || value.hasComment(Json::commentAfter);
}

void appendQuoted(const char* text, size_t length, std::string& out) {
    out.push_back('"');
    appendEscaped(text, length, out);
    out.push_back('"');
}

template <typename Integer>
void appendInteger(Integer number, std::string& out) {
    char digits[24];
    // Twenty-four characters hold any 64-bit integer with its sign, so to_chars always has room.
    const auto result = std::to_chars(digits, digits + sizeof(digits), number);
    out.append(digits, result.ptr);
}

bool append(const Json::Value& value, std::string& out) {
    if (hasComment(value)) return false;
    // The cases cover every value type; the final return is reached only for a type outside them.
    switch (value.type()) {
        case Json::nullValue:
            out += "null";
            return true;
        case Json::intValue:
            appendInteger(value.asLargestInt(), out);
            return true;
        case Json::uintValue:
            appendInteger(value.asLargestUInt(), out);
            return true;
        case Json::realValue:
            // Real numbers are refused here rather than formatted, which fails the whole write.
            return false;
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            if (value.getString(&begin, &end)) appendQuoted(begin, end - begin, out);
            return true;
        }
        case Json::booleanValue:
            out += value.asBool() ? "true" : "false";
            return true;
        case Json::arrayValue: {
            out.push_back('[');
            const Json::ArrayIndex size = value.size();
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                if (i > 0) out.push_back(',');
                // A failure deep inside an element returns at once; writeCompact then drops the
                // partial text.
                if (!append(value[i], out)) return false;
            }
            out.push_back(']');
            return true;
        }
        case Json::objectValue: {
            out.push_back('{');
            bool first = true;
            // Members come in the document's key order, which is byte order.
            for (auto member = value.begin(); member != value.end(); ++member) {
                if (!first) out.push_back(',');
                first = false;
                const char* keyEnd = nullptr;
                const char* key = member.memberName(&keyEnd);
                // Keys are escaped like string values and passed with their explicit length, so
                // embedded NUL bytes are kept.
                appendQuoted(key, keyEnd - key, out);
                out.push_back(':');
                if (!append(*member, out)) return false;
            }
            out.push_back('}');
            return true;
        }
    }
    return false;
}

}  // namespace

// Escapes as the writer does in UTF-8 mode: the two JSON specials, the five
// named controls, other controls as \u00xx, every other byte (UTF-8
// sequences included) as it is.
void appendEscaped(const char* text, size_t length, std::string& out) {
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0x0F]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
}

bool writeCompact(const Json::Value& value, std::string& out) {
    const size_t start = out.size();
    // The start length is kept so a failed write can be rolled back to it.
    out.reserve(start + 64);
    if (append(value, out)) return true;
    out.resize(start);
    return false;
}

}  // namespace kqjson
