/*
 * Registers kqDev88 for creation by name and for a connection check that lists the attached
 * mechanism boards. Its eject may first roll the card back, then prepares, feeds out, and polls
 * until sensors 1 and 2 both read 0.
 */
#include "mechanism/kqDev88.h"

#include "core/ResultJson.h"
#include "link/LinkCodes.h"
#include "mechanism/BoardCommands.h"

namespace {
ClassRegistration<kqDevMid00, kqDev88> registerClass("kqDev88");
StaticRegistration<kqDevMid00> registerCheck("kqDev88", "checkconnects", &kqDev88::checkconnects);
using namespace boardcmd;
constexpr int kPauseMs = 20;
}  // namespace

int kqDev88::checkconnects(const char*, char* out) {
    return listMechanismBoards(out);
}

int kqDev88::_EjectCard(unsigned char mode, int timeoutMs) {
    unsigned char sensors[kSensorBytes] = {};
    int rc = _toGetSensors(sensors);
    if (rc != 0) return rc;
    // A card on the printer side is brought back to the track before it goes out.
    if (sensors[2] == 1) {
        // A roll-back that fails is tried a second time, and only a second failure ends the eject
        // with its code. With sensors 0 and 1 both clear, one roll-back is tried and its result is
        // not checked.
        if (_toRollBackPrinter(1) != 0 && (rc = _toRollBackPrinter(1)) != 0) return rc;
    } else if (sensors[0] == 0 && sensors[1] == 0) {
        _toRollBackPrinter(1);
    }
    if ((rc = command(kPrepare, {mode}, kFeedTimeoutMs)) != 0) return rc;
    sleepMs(kPauseMs);
    rc = command(kFeedOut, nullptr, 0, kFeedTimeoutMs);
    // Only a bad reply resends the feed-out, and only once.
    if (rc == devlink::kBadReply) rc = command(kFeedOut, nullptr, 0, kFeedTimeoutMs);
    if (rc != 0) return rc;
    for (int poll = 0; poll < kFeedPolls; ++poll) {
        sleepMs(kFeedPollMs);
        unsigned char now[kSensorBytes] = {};
        if (_toGetSensors(now) == 0 && now[1] == 0 && now[2] == 0) return 0;
    }
    // After 300 polls of 50 ms (about 15 s), a stop is sent with its result ignored.
    command(kFeedOutStop, nullptr, 0, timeoutMs);
    return kFeedTimeout;
}
