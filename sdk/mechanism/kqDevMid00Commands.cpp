// Feeding, motor, flash, sensor and power commands of the standard driver, and
// the state document built from the sensors.
#include <algorithm>
#include <cstring>

#include "core/ServiceLog.h"
#include "mechanism/BoardCommands.h"
#include "mechanism/StationTable.h"
#include "mechanism/kqDevMid00.h"

namespace {

using namespace boardcmd;
constexpr int kMotorTimeoutMs = 20000;
constexpr int kFlashTimeoutMs = 15000;
constexpr int kEncryptDataMax = 252;

// Copies at most capacity reply bytes to out; count becomes the number copied.
void copyReply(const CommandReply& reply, unsigned char* out, int& count) {
    // A null out copies nothing, and a negative capacity counts as 0. For example, count 4 with a
    // 10-byte reply copies 4 bytes, while count 16 with a 10-byte reply copies 10 and sets count
    // to 10.
    const int n = out == nullptr ? 0 : std::min(std::max(count, 0), reply.len);
    if (n > 0) std::memcpy(out, reply.data, static_cast<size_t>(n));
    count = n;
}

}  // namespace

int kqDevMid00::_AcceptCard(unsigned char mode, int timeoutMs) {
    // The prepare and the feed-in must both succeed. Then sensor 1 of the relative read must show
    // 1 within kFeedPolls polls of kFeedPollMs (300 × 50 ms, about 15 s). A failed sensor read
    // just counts as another poll.
    int rc = command(kPrepare, {mode}, timeoutMs);
    if (rc != 0) return rc;
    if ((rc = command(kFeedIn, {mode}, timeoutMs)) != 0) return rc;
    for (int poll = 0; poll < kFeedPolls; ++poll) {
        sleepMs(kFeedPollMs);
        unsigned char sensors[kSensorBytes] = {};
        if (_toGetSensorsRelative(sensors) == 0 && sensors[1] == 1) return 0;
    }
    // On timeout the feed-in is sent once more with its result ignored, and kFeedTimeout is
    // returned.
    command(kFeedIn, {mode}, timeoutMs);
    return kFeedTimeout;
}

int kqDevMid00::_EjectCard(unsigned char mode, int timeoutMs) {
    int rc = command(kPrepare, {mode}, timeoutMs);
    if (rc != 0) return rc;
    if ((rc = command(kFeedOut, {mode}, timeoutMs)) != 0) return rc;
    for (int poll = 0; poll < kFeedPolls; ++poll) {
        sleepMs(kFeedPollMs);
        unsigned char sensors[kSensorBytes] = {};
        // This mirrors accepting: it waits for sensor 1 to read 0, and on timeout it sends
        // kFeedOutStop instead.
        if (_toGetSensorsRelative(sensors) == 0 && sensors[1] == 0) return 0;
    }
    command(kFeedOutStop, {mode}, timeoutMs);
    return kFeedTimeout;
}

int kqDevMid00::_MotoRun(unsigned char mode, int timeoutMs) {
    const int rc = command(kPrepare, {mode}, timeoutMs);
    if (rc != 0) return rc;
    return command(kMotorRun, {0x00}, timeoutMs);
}

int kqDevMid00::_toMotoRunStep(unsigned char a, unsigned char b) {
    return command(kSensorRead, {0x00, a, b}, kMotorTimeoutMs);
}

int kqDevMid00::_MotoStop(int) {
    return command(kMotorStop, {0x00}, kMotorTimeoutMs);
}

// A null param sends no parameter bytes, whatever paramLen says. outLen holds the capacity of out
// on entry and the count copied on return, and it is set even when the command fails.
int kqDevMid00::_ReadFlash(unsigned char* param, int paramLen, unsigned char* out, int& outLen) {
    CommandReply reply;
    const int rc =
        command(kFlashRead, param, param != nullptr ? paramLen : 0, kFlashTimeoutMs, &reply);
    copyReply(reply, out, outLen);
    return rc;
}

int kqDevMid00::_WriteFlash(unsigned char* param, int paramLen, unsigned char* out, int& outLen) {
    CommandReply reply;
    const int rc =
        command(kFlashWrite, param, param != nullptr ? paramLen : 0, kFlashTimeoutMs, &reply);
    copyReply(reply, out, outLen);
    return rc;
}

int kqDevMid00::_toGetSensors(unsigned char* out) {
    CommandReply reply;
    // Sensors past the reply length stay 0. Each received byte has its lowest bit flipped, so wire
    // 0x00 gives 1 and 0x01 gives 0. On failure, out is left untouched.
    const int rc = command(kSensorRead, {0x00}, kMotorTimeoutMs, &reply);
    if (rc != 0) return rc;
    std::memset(out, 0, kSensorBytes);
    const int n = std::min(reply.len, kSensorBytes);
    for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(reply.data[i] ^ 0x01);
    return 0;
}

int kqDevMid00::_toGetSensorsRelative(unsigned char* out) {
    // The qualified call keeps this class's read even where a derived class overrides
    // _toGetSensors.
    return kqDevMid00::_toGetSensors(out);
}

int kqDevMid00::_EncryptByHardware(unsigned char, unsigned char b, unsigned char c,
                                   unsigned char* data, unsigned char len, unsigned char* out,
                                   unsigned char* outLen) {
    // The parameter is a 0x00 byte, then b and c, then at most 252 data bytes. The first argument
    // is never sent, and a null data sends only the three leading bytes.
    unsigned char param[3 + kEncryptDataMax] = {0x00, b, c};
    const int n = data == nullptr ? 0 : std::min<int>(len, kEncryptDataMax);
    if (n > 0) std::memcpy(param + 3, data, static_cast<size_t>(n));
    CommandReply reply;
    const int rc = command(kEncrypt, param, 3 + n, kMotorTimeoutMs, &reply);
    // *outLen is the capacity on entry and the copied count on return, as in copyReply.
    if (outLen != nullptr) {
        int count = *outLen;
        copyReply(reply, out, count);
        *outLen = static_cast<unsigned char>(count);
    }
    return rc;
}

int kqDevMid00::_PowerOff(int waitMs) {
    writeLog("机构断电");
    // The wait is sent in units of 100 ms, with at least one unit, keeping only the low byte. So
    // 2500 ms gives 25, 50 ms gives 1, and 30000 ms gives 300 & 0xFF = 44.
    const auto tenths = static_cast<unsigned char>((std::max(waitMs, 100) / 100) & 0xFF);
    return command(kPowerOff, {0x01, tenths}, kFlashTimeoutMs);
}

int kqDevMid00::_toSetPowerOff(int waitMs) {
    return _PowerOff(waitMs);
}

int kqDevMid00::toGetStateJson(Json::Value& parts) {
    unsigned char sensors[kSensorBytes] = {};
    const int rc = _toGetSensors(sensors);
    if (rc != 0) return rc;
    // Sensor 0 adds the entry slot, sensor 1 adds three stations and sensor 2 adds two, in this
    // order. Several sensors may add parts in one call.
    auto add = [&](int id) { appendPart(parts, id); };
    if (sensors[0] != 0) add(station::kEntrySlot);
    if (sensors[1] != 0) {
        add(station::kDirection);
        add(station::kReader);
        add(station::kQRCode);
    }
    if (sensors[2] != 0) {
        add(station::kPrePrint);
        add(station::kReadyToPrint);
    }
    return 0;
}
