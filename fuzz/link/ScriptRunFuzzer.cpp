// Device scripts of any content run against a board whose replies come from the
// input: statement parsing, variables, IF blocks, SEND and TEST exchanges and the
// transcript must stay within their buffers, the transcript within its room and
// terminated, and every run must end.
//
// Input: the script, a NUL, then the replies. Each exchange takes an outcome byte
// (odd: the exchange fails with that byte as its code), a state byte, a length byte
// and that many reply data bytes; past the end of the input every exchange times out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/Device.h"
#include "link/ScriptPause.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// A run whose pauses add up to more than this is cut short (a DELAY of years).
constexpr long kMaxPausedMs = 100000000;
long gPausedMs = 0;

struct TooLong : std::runtime_error {
    TooLong() : std::runtime_error("paused too long") {}
};

void countPause(int ms) {
    gPausedMs += ms;
    if (gPausedMs > kMaxPausedMs) throw TooLong();
}

class ScriptedBoard : public Device {
  public:
    ScriptedBoard(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    int SendCommandAndWaitRec(short, short, short, char* data, int len, short*,
                              signed char* replyState, char* replyData, int* replyLen,
                              int) override {
        check(len >= 0 && len <= 1024 && (len == 0 || data != nullptr));
        // Every request byte is read, so a length beyond the request buffer is caught.
        unsigned char sum = 0;
        for (int i = 0; i < len; ++i) sum ^= static_cast<unsigned char>(data[i]);
        asm volatile("" : : "r"(sum));
        if (mPos + 3 > mSize) return 1;
        const uint8_t outcome = mData[mPos++];
        const auto state = static_cast<signed char>(mData[mPos++]);
        size_t n = mData[mPos++];
        if (outcome & 1) return outcome;
        n = std::min(n, mSize - mPos);
        // The longest reply data a port delivers, so a caller's buffer below it shows.
        std::memcpy(replyData, mData + mPos, n);
        std::memset(replyData + n, 0xA5, 3499 - n);
        mPos += n;
        *replyLen = static_cast<int>(n);
        if (replyState != nullptr) *replyState = state;
        return 0;
    }

  private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

const bool kPausesCounted = [] {
    devlink::setScriptPause(&countPause);
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t scriptSize = nul != nullptr ? static_cast<size_t>(nul - data) : size;
    std::string script(reinterpret_cast<const char*>(data), scriptSize);
    const size_t repliesAt = nul != nullptr ? scriptSize + 1 : size;
    ScriptedBoard board(data + repliesAt, size - repliesAt);

    // A small transcript room with guard bytes after it.
    constexpr int kRoom = 256;
    constexpr int kGuard = 64;
    std::vector<char> out(kRoom + kGuard, '\x7F');
    gPausedMs = 0;
    try {
        board.RunScript(0x10, &script[0], out.data(), kRoom, 0);
    } catch (const TooLong&) {
        return 0;
    }
    check(std::memchr(out.data(), '\0', kRoom) != nullptr);
    for (int i = kRoom; i < kRoom + kGuard; ++i) check(out[i] == '\x7F');
    return 0;
}
