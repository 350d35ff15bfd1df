#include "core/PlainFunccode.h"

#include <cstring>

bool plainFunccode(const char* text, std::string& funccode) {
    static const char kStart[] = "{\"funccode\":\"";
    constexpr size_t kStartLength = sizeof(kStart) - 1;
    if (text == nullptr || std::strncmp(text, kStart, kStartLength) != 0) return false;
    const char* name = text + kStartLength;
    const char* end = name;
    // Letters, digits and "_" only: no escape, no quote, no byte the reader would change.
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    };
    while (plain(*end)) ++end;
    if (end == name || std::strcmp(end, "\"}") != 0) return false;
    funccode.assign(name, end);
    return true;
}
