/*
 * Turns fault descriptions into Fault values and back. One table of kinds drives name lookup,
 * parsing, description and help text. parseFaultText splits text such as
 * "state,count=2,cmd=0x0104" into JSON settings. parseFault validates those settings against the
 * kind's single value parameter and the shared count, cmd and ms keys. describe writes a Fault
 * back as JSON, using the same parameter names.
 */
#include "board/Fault.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/JsonNumber.h"

namespace ksim::board {

namespace {

struct KindInfo {
    FaultKind kind;
    const char* name;
    // An empty param means the kind takes no value key.
    const char* param;  // the member that fills Fault::value, or ""
    const char* help;
};

// The order of this table sets the order of the help lines.
const KindInfo kKinds[] = {
    {FaultKind::NoReply, "no_reply", "", "swallow the request, no reply"},
    {FaultKind::BadCheck, "bad_check", "", "reply with a wrong check byte"},
    {FaultKind::WrongPackage, "wrong_package", "package",
     "first a reply with package number PACKAGE (default: low byte + 1), then the right one (MS "
     "later)"},
    {FaultKind::WrongCommand, "wrong_command", "command",
     "first a reply with command code COMMAND (default: code + 1), then the right one (MS later)"},
    {FaultKind::Stale, "stale", "",
     "first the board's previous reply again, then the right one (MS later)"},
    {FaultKind::State, "state", "state", "reply with state byte STATE (default 0x85)"},
    {FaultKind::CardStatus, "card_status", "sw",
     "append status word SW (hex, default 6A82) to the reply data; default cmd 0x0211/0x0311"},
    {FaultKind::Unplug, "unplug", "",
     "pull the cable instead of replying; plug back after MS (0: at once, a glitch "
     "a driver that reopens the board recovers from)"},
    {FaultKind::Delay, "delay", "", "send the reply MS milliseconds later"},
    {FaultKind::Junk, "junk", "", "send bytes HEX (default 11 22) before the reply (serial)"},
    {FaultKind::BadStuffing, "bad_stuffing", "value",
     "send VALUE (default 0x55) instead of the 00 after the first 0xAA of the reply"},
    {FaultKind::BadLength, "bad_length", "length", "write LENGTH into the reply's length field"},
    {FaultKind::Truncate, "truncate", "bytes", "send only the first BYTES bytes of the reply"},
};

const KindInfo* findKind(const std::string& name) {
    for (const auto& k : kKinds) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

const KindInfo& info(FaultKind kind) {
    for (const auto& k : kKinds) {
        if (k.kind == kind) return k;
    }
    // An unlisted kind falls back to the first entry, no_reply.
    return kKinds[0];
}

}  // namespace

std::string faultKindName(FaultKind kind) {
    return info(kind).name;
}

// Every key except the four ignored ones must be count, cmd, ms, the kind's own hex or sw, or the
// kind's param. Any other key is refused. The first bad key ends parsing with an error.
std::optional<Fault> parseFault(const Json::Value& settings, std::string* error) {
    if (!settings.isObject() || !settings["kind"].isString()) {
        *error = "a fault needs a \"kind\"";
        return std::nullopt;
    }
    const KindInfo* k = findKind(settings["kind"].asString());
    if (!k) {
        *error = "unknown fault kind '" + settings["kind"].asString() + "'";
        return std::nullopt;
    }
    Fault f;
    f.kind = k->kind;
    for (const auto& key : settings.getMemberNames()) {
        const Json::Value& v = settings[key];
        if (key == "kind" || key == "action" || key == "board" || key == "id") continue;
        if (key == "count") {
            auto n = jsonNumber(v, 1000000);
            if (!n) {
                *error = "count must be a number";
                return std::nullopt;
            }
            f.count = static_cast<int>(*n);
        } else if (key == "cmd") {
            auto n = jsonNumber(v, 0xFFFF);
            if (!n) {
                *error = "cmd must be a 16-bit number";
                return std::nullopt;
            }
            f.command = static_cast<uint16_t>(*n);
        } else if (key == "ms") {
            // Negative ms is refused here, so f.ms < 0 after the loop can only mean that ms was
            // not given.
            if (!v.isNumeric() || v.asDouble() < 0) {
                *error = "ms must be a number of milliseconds";
                return std::nullopt;
            }
            f.ms = v.asDouble();
        } else if (key == "hex" && k->kind == FaultKind::Junk) {
            auto b = v.isString() ? parseHex(v.asString()) : std::nullopt;
            if (!b || b->empty()) {
                *error = "hex must be hex bytes";
                return std::nullopt;
            }
            f.bytes = *b;
        } else if (key == "sw" && k->kind == FaultKind::CardStatus) {
            auto b = v.isString() ? parseHex(v.asString()) : std::nullopt;
            if (!b || b->size() != 2) {
                *error = "sw must be two hex bytes, e.g. 6A82";
                return std::nullopt;
            }
            // The two bytes are read big-endian: "6A82" gives 0x6A82.
            f.value = static_cast<uint16_t>((*b)[0] << 8 | (*b)[1]);
        } else if (key == k->param) {
            // State and stuffing values are single bytes; other values may take 16 bits. So
            // "state=0x100" is refused.
            unsigned long max =
                k->kind == FaultKind::State || k->kind == FaultKind::BadStuffing ? 0xFF : 0xFFFF;
            auto n = jsonNumber(v, max);
            if (!n) {
                *error = key + " is out of range";
                return std::nullopt;
            }
            f.value = static_cast<uint16_t>(*n);
        } else {
            *error = "fault " + std::string(k->name) + " takes no '" + key + "'";
            return std::nullopt;
        }
    }
    if (f.kind == FaultKind::Delay && f.ms < 0) {
        *error = "delay needs ms";
        return std::nullopt;
    }
    if (f.kind == FaultKind::Junk && f.bytes.empty()) f.bytes = {0x11, 0x22};
    return f;
}

// The first comma item is the kind; every other item must be key=value. Only a fully numeric ms is
// stored as a number. Every other value stays a string for parseFault to check, so "ms=abc" is
// refused there. Empty text yields no kind and is refused.
std::optional<Fault> parseFaultText(const std::string& text, std::string* error) {
    Json::Value settings(Json::objectValue);
    std::stringstream in(text);
    std::string item;
    bool first = true;
    while (std::getline(in, item, ',')) {
        if (first) {
            settings["kind"] = item;
            first = false;
            continue;
        }
        auto eq = item.find('=');
        if (eq == std::string::npos) {
            *error = "fault setting '" + item + "' is not key=value";
            return std::nullopt;
        }
        std::string key = item.substr(0, eq);
        std::string value = item.substr(eq + 1);
        char* end = nullptr;
        double ms = std::strtod(value.c_str(), &end);
        // The value must parse to its end, so "40ms" stays a string.
        if (key == "ms" && !value.empty() && *end == '\0') {
            settings[key] = ms;
        } else {
            settings[key] = value;
        }
    }
    return parseFault(settings, error);
}

Json::Value describe(const Fault& f) {
    auto hex = [](unsigned v) {
        char buf[8];
        snprintf(buf, sizeof buf, "0x%04X", v);
        return std::string(buf);
    };
    Json::Value v;
    v["kind"] = faultKindName(f.kind);
    v["count"] = f.count;
    if (f.command) v["cmd"] = hex(*f.command);
    // The value goes under the kind's param name, or under "value" when the kind has none,
    // formatted as 0x%04X: state 5 gives "state":"0x0005".
    if (f.value) v[*info(f.kind).param ? info(f.kind).param : "value"] = hex(*f.value);
    // ms appears only when it was set, since a negative ms means unset.
    if (f.ms >= 0) v["ms"] = f.ms;
    if (!f.bytes.empty()) v["hex"] = toHex(f.bytes);
    return v;
}

std::vector<std::string> faultHelp() {
    std::vector<std::string> lines;
    for (const auto& k : kKinds) lines.push_back(std::string(k.name) + ": " + k.help);
    return lines;
}

}  // namespace ksim::board
