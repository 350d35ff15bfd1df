// The reference the SDK's own JSON text is held to: jsoncpp's stream writer with
// the settings every SDK document uses.
#pragma once

#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>

inline std::string StreamWriterText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    builder["indentation"] = "";
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    std::ostringstream text;
    writer->write(value, &text);
    return text.str();
}
