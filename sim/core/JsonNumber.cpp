/*
 * Accepts a JSON unsigned integer up to max, or a string that parseNumber reads; anything else
 * gives nothing.
 */
#include "core/JsonNumber.h"

#include "core/Hex.h"

namespace ksim {

std::optional<unsigned long> jsonNumber(const Json::Value& v, unsigned long max) {
    if (v.isUInt64() && v.asUInt64() <= max) return v.asUInt64();
    if (v.isString()) return parseNumber(v.asString(), max);
    return std::nullopt;
}

}  // namespace ksim
