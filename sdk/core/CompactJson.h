// Compact JSON text of a document, byte for byte what jsoncpp's stream writer
// writes with "emitUTF8" and no indentation, without the stream and settings
// machinery that costs more than the SDK call itself for small documents.
#pragma once

#include <json/value.h>

#include <string>

namespace kqjson {

// Appends the text of value to out. False, with out unchanged, for a document
// the writer must handle itself: one holding a real number (its formatting
// rules are the writer's own) or a comment kept from a parsed text.
bool writeCompact(const Json::Value& value, std::string& out);

// Appends text escaped as the writer escapes a string's contents (no quotes).
void appendEscaped(const char* text, size_t length, std::string& out);

}  // namespace kqjson
