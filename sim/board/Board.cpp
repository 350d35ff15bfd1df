/*
 * Simulates one mechanism board that answers decoded host requests. answer() checks a canned reply
 * for the command first, then the installed handler; in strict mode it also refuses unknown
 * commands and wrong data lengths. onRequest then applies every armed fault that matches, in
 * arming order, and builds a Response. That Response is either an unplug, nothing at all, or a
 * list of timed emissions: extra frames first, the real reply last. scheduleEmissions hands these
 * emissions to a send callback, either at once or through the event loop. Fault counts and
 * lastReply_ persist between requests, so faults expire and a stale fault can repeat an earlier
 * reply.
 */
#include "board/Board.h"

#include <algorithm>
#include <cstdio>

#include "board/CommandSet.h"
#include "board/InfoBlock.h"
#include "core/EventLoop.h"

namespace ksim::board {

namespace {

// These are the two card commands that a card_status fault without a cmd waits for.
bool isCardCommand(uint16_t command) {
    return command == 0x0211 || command == 0x0311;
}

// A fault with cmd matches only that command. A card_status fault without cmd matches only card
// commands. Any other fault matches every request.
bool matches(const Fault& f, const Request& r) {
    if (f.command) return *f.command == r.command;
    if (f.kind == FaultKind::CardStatus) return isCardCommand(r.command);
    return true;
}

}  // namespace

// Parses CODE=STATE[:HEX][@MS]. For example, "1002=05:0A0B@300" gives code 0x1002, state 5, data
// 0A 0B and a delay of 300 ms. The delay is capped at 3600000 ms. On failure it writes *error, so
// error must not be null.
std::optional<std::pair<uint16_t, Answer>> parseCannedReply(const std::string& text,
                                                            std::string* error) {
    auto eq = text.find('=');
    if (eq == std::string::npos) {
        *error = "reply '" + text + "' is not CODE=STATE[:HEX][@MS]";
        return std::nullopt;
    }
    auto code = parseHexNumber(text.substr(0, eq), 0xFFFF);
    if (!code) {
        *error = "command code '" + text.substr(0, eq) + "' is not 16-bit hex";
        return std::nullopt;
    }
    std::string rest = text.substr(eq + 1);
    Answer a;
    // The '@' part is cut off first, so the colon search and hex parsing below see only
    // STATE[:HEX].
    auto at = rest.find('@');
    if (at != std::string::npos) {
        auto ms = parseNumber(rest.substr(at + 1), 3600000);
        if (!ms) {
            *error = "delay '" + rest.substr(at + 1) + "' is not milliseconds";
            return std::nullopt;
        }
        a.ms = static_cast<double>(*ms);
        rest = rest.substr(0, at);
    }
    auto colon = rest.find(':');
    // When there is no colon, substr(0, npos) takes the whole rest as the state.
    auto state = parseHexNumber(rest.substr(0, colon), 0xFF);
    if (!state) {
        *error = "state '" + rest.substr(0, colon) + "' is not a hex byte";
        return std::nullopt;
    }
    a.state = static_cast<uint8_t>(*state);
    if (colon != std::string::npos) {
        auto data = parseHex(rest.substr(colon + 1));
        if (!data) {
            *error = "reply data '" + rest.substr(colon + 1) + "' is not hex";
            return std::nullopt;
        }
        a.data = *data;
    }
    return std::make_pair(static_cast<uint16_t>(*code), a);
}

Board::Board(int index, BoardConfig config, double speed, Journal& journal)
    : index_(index), config_(std::move(config)), speed_(speed), journal_(journal) {
    installIdentification();
}

void Board::installIdentification() {
    // plain wraps fixed data in a handler that always answers state 0 with a copy of that data.
    auto plain = [](Bytes data) {
        return [data](Board&, const Request&) { return Answer{0, data, 0}; };
    };
    setHandler(0x3001, plain({}));
    // The clear a bench script sends after a failed test: nothing to report.
    setHandler(0x0302, plain({}));
    // The device type sits in the last of eight bytes, so type 0x88 answers 00 00 00 00 00 00 00
    // 88.
    Bytes type(8, 0);
    type[7] = config_.deviceType;
    setHandler(0x100B, plain(type));
    setHandler(0x0104, plain(Bytes(config_.name.begin(), config_.name.end())));
    setHandler(0x0106, plain(config_.firmware32));
    setHandler(0x0105, plain(Bytes(config_.firmware.begin(), config_.firmware.end())));
    setHandler(0x1008, [](Board& b, const Request& r) {
        // Flash read: address 0 (or none) is the information block; the rest is blank.
        bool block = r.data.empty() || r.data[0] == 0x00;
        return Answer{0, block ? infoBlock(b.config_) : Bytes(64, 0xFF), 0};
    });
    setHandler(0x0601, [](Board& b, const Request& r) {
        // Any other data still gets the address; it is only noted in the journal.
        if (r.data != Bytes{0xFF, 0x01}) {
            b.journal_.note(b.name(), "notice", "address probe with data " + toHex(r.data));
        }
        return Answer{0, {b.config_.address}, 0};
    });
    setHandler(0x1002, [](Board& b, const Request& r) {
        // Three parameter bytes (00, a, b) make it a motor step; otherwise a sensor read.
        if (r.data.size() == 3) return Answer{};
        return Answer{0, b.sensors_, 0};
    });
}

void Board::setHandler(uint16_t command, Handler handler) {
    // Replaces any earlier handler for the same command.
    handlers_[command] = std::move(handler);
}

void Board::setCanned(uint16_t command, Answer answer) {
    journal_.note(name(), "canned",
                  "command " + hex4(command) + " answers state " + toHex(&answer.state, 1) +
                      (answer.data.empty() ? "" : " data " + toHex(answer.data)));
    // A later canned answer for the same command replaces the earlier one.
    canned_[command] = std::move(answer);
}

void Board::clearCanned(uint16_t command) {
    canned_.erase(command);
}

void Board::addFault(Fault fault) {
    journal_.note(name(), "fault_armed", compactJson(describe(fault)));
    // Faults are kept in arming order, and onRequest applies them in that order.
    faults_.push_back(std::move(fault));
}

void Board::clearFaults() {
    faults_.clear();
}

void Board::setSensors(Bytes sensors) {
    journal_.change(name(), "sensors " + toHex(sensors_) + " -> " + toHex(sensors));
    sensors_ = std::move(sensors);
}

Answer Board::refuse(const Request& request, uint8_t state, const std::string& why) {
    journal_.note(name(), "refused",
                  "command " + hex4(request.command) + " " + why + ": state " + toHex(&state, 1));
    // A refusal always carries empty data.
    return Answer{state, {}, 0};
}

Answer Board::unknownCommand(const Request& request) {
    // In lenient mode an unknown command gets an empty Answer instead of a refusal.
    if (!strict_) return Answer{};
    return refuse(request, kStateUnknownCommand, "is not in this board's command set");
}

Answer Board::answer(const Request& request) {
    // A canned answer stands for firmware that has the command, whatever its data.
    auto canned = canned_.find(request.command);
    if (canned != canned_.end()) return canned->second;
    auto handler = handlers_.find(request.command);
    // The unknown-command check comes before the length check. A command without a length rule is
    // never refused for its length.
    if (handler == handlers_.end()) return unknownCommand(request);
    const LengthRule* rule = lengthRule(request.command);
    if (strict_ && rule && !rule->accepts(request.data.size())) {
        return refuse(
            request, kStateBadLength,
            "takes " + rule->text() + " of data, not " + std::to_string(request.data.size()));
    }
    return handler->second(*this, request);
}

// Builds the reply from answer(), then lets each matching fault change it. Fields set by faults
// are overwritten by later faults of the same kind; for example, with two state faults the last
// one wins. Delays from faults add up.
Response Board::onRequest(const Request& request) {
    Answer a = answer(request);
    Reply reply{request.package, request.command, a.state, a.data};
    Response response;
    ReplyDamage damage;
    std::optional<size_t> truncateTo;
    double extraMs = 0;
    // Time between the extra frames (wrong package, wrong command, stale) and the reply.
    double afterExtraMs = 0;
    bool swallow = false;
    std::vector<Emission> before;

    for (auto it = faults_.begin(); it != faults_.end();) {
        Fault& f = *it;
        if (!matches(f, request)) {
            ++it;
            continue;
        }
        journal_.note(name(), "fault",
                      faultKindName(f.kind) + " on command " + hex4(request.command));
        switch (f.kind) {
            case FaultKind::NoReply:
                swallow = true;
                break;
            case FaultKind::Unplug:
                response.unplug = true;
                response.replugMs = f.ms;
                break;
            case FaultKind::State:
                reply.state = static_cast<uint8_t>(f.value.value_or(0x85));
                break;
            case FaultKind::CardStatus: {
                // Replaces the card's own status word; without one (lenient) it is added.
                uint16_t sw = f.value.value_or(0x6A82);
                // When the answer marks its last two bytes as the card's status word, they are
                // replaced. Otherwise the word is appended: data 01 02 with the default becomes 01
                // 02 6A 82.
                if (a.statusWord && reply.data.size() >= 2)
                    reply.data.resize(reply.data.size() - 2);
                reply.data.push_back(static_cast<uint8_t>(sw >> 8));
                reply.data.push_back(static_cast<uint8_t>(sw & 0xFF));
                break;
            }
            case FaultKind::Delay:
                extraMs += f.ms;
                break;
            case FaultKind::BadCheck:
                damage.wrongCheck = true;
                break;
            case FaultKind::BadStuffing:
                damage.stuffingByte = static_cast<uint8_t>(f.value.value_or(0x55));
                break;
            case FaultKind::BadLength:
                damage.lengthField = f.value.value_or(0);
                break;
            case FaultKind::Truncate:
                truncateTo = f.value.value_or(4);
                break;
            case FaultKind::WrongPackage: {
                Reply other = reply;
                // The high byte is kept and the low byte wraps: 0x0510 becomes 0x0511, and 0x05FF
                // becomes 0x0500.
                uint16_t next = static_cast<uint16_t>((request.package & 0xFF00) |
                                                      ((request.package + 1) & 0xFF));
                other.package = f.value.value_or(next);
                before.push_back(
                    {encodeReply(other), 0, "reply with package " + hex4(other.package)});
                afterExtraMs = std::max(afterExtraMs, f.ms);
                break;
            }
            case FaultKind::WrongCommand: {
                Reply other = reply;
                other.command = f.value.value_or(static_cast<uint16_t>(request.command + 1));
                before.push_back(
                    {encodeReply(other), 0, "reply with command " + hex4(other.command)});
                afterExtraMs = std::max(afterExtraMs, f.ms);
                break;
            }
            case FaultKind::Stale: {
                // With no earlier reply, the current reply is copied with its low package byte
                // decreased: 0x0510 becomes 0x050F, and 0x0500 becomes 0x05FF.
                Reply old = lastReply_.value_or(reply);
                if (!lastReply_) {
                    old.package = static_cast<uint16_t>((request.package & 0xFF00) |
                                                        ((request.package - 1) & 0xFF));
                }
                before.push_back(
                    {encodeReply(old), 0, "stale reply, package " + hex4(old.package)});
                afterExtraMs = std::max(afterExtraMs, f.ms);
                break;
            }
            case FaultKind::Junk:
                // Junk is inserted at the front, so it goes out before any wrong, stale or real
                // frame.
                before.insert(before.begin(), Emission{f.bytes, 0, "junk"});
                break;
        }
        // A positive count is decremented, and the fault is erased when it reaches zero. A count
        // of 0 keeps the fault armed until clearFaults.
        if (f.count > 0 && --f.count == 0) {
            it = faults_.erase(it);
        } else {
            ++it;
        }
    }
    // A swallowed or unplugged request sends nothing and leaves lastReply_ unchanged.
    if (swallow || response.unplug) return response;

    // lastReply_ stores the reply before wire damage and truncation, so a later stale fault
    // repeats a well-formed frame.
    lastReply_ = reply;
    // Only the canned delay is scaled by speed; fault delays are not. For example, 300 ms at speed
    // 0.5 plus a 40 ms delay fault gives 190 ms.
    double delay = a.ms * speed_ + extraMs;
    Bytes wire = encodeReply(reply, damage);
    // Truncation cuts the already damaged frame. A length at or above the frame size changes
    // nothing.
    if (truncateTo && *truncateTo < wire.size()) wire.resize(*truncateTo);
    // Extra frames go out at the base delay, and the real reply follows afterExtraMs later. For
    // example, wrong_package with ms=300 gives delays of 0 and 300.
    for (auto& e : before) {
        e.delayMs = delay;
        response.emissions.push_back(std::move(e));
    }
    response.emissions.push_back({std::move(wire), delay + afterExtraMs, "reply"});
    return response;
}

Json::Value Board::status() const {
    Json::Value v;
    v["board"] = index_;
    v["name"] = name();
    v["strict"] = strict_;
    v["settings"] = describe(config_);
    v["sensors"] = toHex(sensors_);
    Json::Value faults(Json::arrayValue);
    for (const auto& f : faults_) faults.append(describe(f));
    v["faults"] = faults;
    Json::Value canned(Json::objectValue);
    for (const auto& c : canned_) {
        // Each canned reply is shown as STATE or STATE:HEX under its four-digit command code.
        canned[hex4(c.first)] =
            toHex(&c.second.state, 1) + (c.second.data.empty() ? "" : ":" + toHex(c.second.data));
    }
    v["replies"] = canned;
    return v;
}

// Emissions with a delay of zero or less are sent at once, in order. Emissions with a positive
// delay are posted to the loop with copies of the callback and the emission.
void scheduleEmissions(EventLoop& loop, const Response& response,
                       const std::function<void(const Emission&)>& send) {
    for (const auto& e : response.emissions) {
        if (e.delayMs <= 0) {
            send(e);
        } else {
            loop.postAfter(e.delayMs, [send, e] { send(e); });
        }
    }
}

}  // namespace ksim::board
