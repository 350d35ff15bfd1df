/*
 * Maps printer fault kinds to request names and help lines through one table. It parses a
 * control-socket request into a Fault and describes a Fault back as JSON. parsePrinterFault checks
 * the kind first, then the optional count, cmd and status, each with its own bound. Finally it
 * fills in a default delay for late faults.
 */
#include "printer/PrinterFault.h"

#include "core/JsonNumber.h"

namespace ksim::printer {

namespace {

// One row per fault kind: its enum value, its name in requests, and its help line.
struct KindName {
    FaultKind kind;
    const char* name;
    const char* help;
};

const KindName kKinds[] = {
    {FaultKind::Nak, "nak", "nak: DLE NAK instead of the reply; the command is not carried out"},
    {FaultKind::BadCrc, "bad_crc", "bad_crc: the reply's CRC is wrong"},
    {FaultKind::BadSequence, "bad_seq", "bad_seq: the reply's sequence number is one lower"},
    {FaultKind::WrongCommand, "wrong_cmd", "wrong_cmd: the reply answers another command code"},
    {FaultKind::Late, "late", "late: the reply comes ms later (default 6000)"},
    {FaultKind::Status, "status",
     "status: the reply's status byte is status (default 1), its data as usual"},
    {FaultKind::NoReply, "no_reply", "no_reply: the request is swallowed"},
    {FaultKind::Unplug, "unplug",
     "unplug: the cable is pulled as the request starts; back after ms if given"},
};

}  // namespace

std::string faultKindName(FaultKind kind) {
    for (const auto& k : kKinds) {
        if (k.kind == kind) return k.name;
    }
    // Reached only for a value that has no row in kKinds.
    return "?";
}

std::optional<Fault> parsePrinterFault(const Json::Value& request, std::string* error) {
    Fault f;
    const std::string kind = request["kind"].asString();
    bool known = false;
    // The loop does not stop at a match, but every name is distinct, so at most one row sets the
    // kind.
    for (const auto& k : kKinds) {
        if (kind == k.name) {
            f.kind = k.kind;
            known = true;
        }
    }
    if (!known) {
        *error = "unknown printer fault kind '" + kind + "'";
        return std::nullopt;
    }
    if (!request["count"].isNull()) {
        // count is capped at 100000, so the cast to int cannot overflow. The error text gives 0 as
        // "until cleared".
        auto n = jsonNumber(request["count"], 100000);
        if (!n) {
            *error = "\"count\" must be a number (0: until cleared)";
            return std::nullopt;
        }
        f.count = static_cast<int>(*n);
    }
    if (!request["cmd"].isNull()) {
        auto c = jsonNumber(request["cmd"], 0xFF);
        if (!c) {
            *error = "\"cmd\" must be a command byte";
            return std::nullopt;
        }
        f.command = static_cast<uint8_t>(*c);
    }
    if (!request["status"].isNull()) {
        auto s = jsonNumber(request["status"], 0xFF);
        if (!s) {
            *error = "\"status\" must be a byte";
            return std::nullopt;
        }
        f.status = static_cast<uint8_t>(*s);
    }
    // ms is taken only from a JSON number; a string is ignored, and ms keeps its default.
    if (request["ms"].isNumeric()) f.ms = request["ms"].asDouble();
    // For a late fault, a negative ms, whether the default or requested, becomes 6000; an explicit
    // 0 is kept.
    if (f.kind == FaultKind::Late && f.ms < 0) f.ms = 6000;
    return f;
}

Json::Value describe(const Fault& f) {
    Json::Value v;
    v["kind"] = faultKindName(f.kind);
    v["count"] = f.count;
    // cmd is written only when the fault has a command set.
    if (f.command) v["cmd"] = *f.command;
    if (f.ms >= 0) v["ms"] = f.ms;
    // status is written only for the status kind, the one kind whose help line uses it.
    if (f.kind == FaultKind::Status) v["status"] = f.status;
    return v;
}

std::vector<std::string> printerFaultHelp() {
    std::vector<std::string> lines;
    for (const auto& k : kKinds) lines.push_back(k.help);
    return lines;
}

}  // namespace ksim::printer
