/*
 * Model 19 registers like model 09 but also chooses the transfer feed by a build year read from
 * the device name, pauses 100 ms between steps and prints its progress to stdout. Its relative
 * sensors merge pairs of bytes. Its state checks run independently, so several stations, even the
 * same one twice, can be appended.
 */
#include "mechanism/kqDev19.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/ResultJson.h"
#include "core/ServiceLog.h"
#include "mechanism/BoardCommands.h"
#include "mechanism/StationTable.h"

namespace {
ClassRegistration<kqDevMid00, kqDev19> registerClass("kqDev19");
StaticRegistration<kqDevMid00> registerCheck("kqDev19", "checkconnects", &kqDev19::checkconnects);
using namespace boardcmd;
constexpr int kLastYearWithModuleFeed = 2018;
constexpr int kPauseMs = 100;
}  // namespace

int kqDev19::checkconnects(const char*, char* out) {
    writeLog("kqDev19::checkconnects");
    return result_json_code(1167, out, "");
}

// Reads the digits at name positions 2 to 5, stopping at the first non-digit: "xx2018" gives 2018,
// "xx17a" gives 17, and no digits give 0.
int kqDev19::buildYear() const {
    const char* name = mInfo->deviceName;
    const size_t length = strnlen(name, kInfoTextCapacity);
    int year = 0;
    for (size_t i = 2; i < length && i < 6 && std::isdigit(static_cast<unsigned char>(name[i]));
         ++i) {
        year = year * 10 + (name[i] - '0');
    }
    return year;
}

int kqDev19::_AcceptCard(unsigned char mode, int) {
    try {
        int rc = command(kPrepare, {mode}, kCommandTimeoutMs);
        if (rc != 0) return rc;
        sleepMs(kPauseMs);
        // The prepare command has already gone out when a name under two characters ends the call
        // with kError.
        if (strnlen(mInfo->deviceName, kInfoTextCapacity) < 2) return kError;
        const bool withModule =
            mode == 0 && buildYear() <= kLastYearWithModuleFeed && hasTransferCommands();
        if (withModule) std::printf("_FEED_CARD_SIMPLE\n");
        std::printf("_FEED_CARD _send_command_wait_ack\n");
        std::fflush(stdout);
        rc = command(withModule ? kFeedInTransfer : kFeedIn, nullptr, 0, kCommandTimeoutMs);
        std::printf("_FEED_CARD _send_command_wait_ack r%d\n", rc);
        std::fflush(stdout);
        if (rc != 0) return rc;
        sleepMs(kPauseMs);
        return withModule ? runResetTask() : 0;
    } catch (...) {
        return kError;
    }
}

int kqDev19::_toGetSensorsRelative(unsigned char* out) {
    unsigned char r[kSensorBytes] = {};
    const int rc = readRelativeRaw(r);
    if (rc != 0) return rc;
    const unsigned char front = r[1];
    // Bytes are OR-ed, not tested: r[2]=0x01 and r[3]=0x02 give track 0x03. Bytes 3 to 5 keep
    // their raw values.
    const unsigned char track = r[2] | r[3];
    const unsigned char printer = r[4] | r[5];
    r[0] = front;
    r[1] = track;
    r[2] = printer;
    for (int i = 0; i < kSensorBytes; ++i) out[i] = r[i];
    return 0;
}

int kqDev19::toGetStateJson(Json::Value& parts) {
    unsigned char s[kSensorBytes] = {};
    const int rc = _toGetSensors(s);
    if (rc != 0) return rc;
    auto add = [&](int id) { appendPart(parts, id); };
    if (s[0] != 0 || s[1] != 0) {
        if (s[2] != 0) {
            add(station::kDirection);
            add(station::kReader);
            add(station::kQRCode);
        } else {
            add(station::kEntrySlot);
        }
    }
    // For example, with s[0], s[2] and s[3] set, the checks append kDirection, kReader and
    // kQRCode, then kReader and kQRCode again.
    if (s[3] != 0) {
        if (s[2] != 0) {
            add(station::kReader);
            add(station::kQRCode);
        } else {
            add(station::kBeforeTransfer);
        }
    }
    // Byte 5 takes precedence over the transfer check.
    if (s[5] != 0) {
        add(station::kPrePrint);
    } else if (s[4] != 0 && s[3] == 0) {
        add(station::kTransfer);
    }
    return 0;
}
