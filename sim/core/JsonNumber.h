#pragma once
// Number settings of the control socket's JSON requests.
#include <json/json.h>

#include <optional>

namespace ksim {

// An unsigned JSON number, or text that parseNumber reads (decimal, or hex with a
// 0x prefix), within [0, max].
std::optional<unsigned long> jsonNumber(const Json::Value& v, unsigned long max);

}  // namespace ksim
