// Host-side frames of the simulated boards, for the test and benchmark clients that
// drive kiosk-sim without the SDK.
#pragma once

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kqtest {

// A request frame as the host builds it: AA BB, the length, then package, command,
// data and the XOR check, with stuffing (a 0 after every 0xAA) from the package on.
inline std::vector<unsigned char> requestFrame(unsigned package, unsigned command,
                                               const std::vector<unsigned char>& data) {
    std::vector<unsigned char> body = {
        static_cast<unsigned char>(package), static_cast<unsigned char>(package >> 8),
        static_cast<unsigned char>(command), static_cast<unsigned char>(command >> 8)};
    body.insert(body.end(), data.begin(), data.end());
    const size_t len = data.size() + 5;
    std::vector<unsigned char> frame = {0xAA, 0xBB, static_cast<unsigned char>(len),
                                        static_cast<unsigned char>(len >> 8)};
    unsigned char check = 0;
    for (unsigned char b : body) {
        frame.push_back(b);
        if (b == 0xAA) frame.push_back(0);
        check ^= b;
    }
    frame.push_back(check);
    return frame;
}

// Sends frame over USB, a short block (its length byte) up to 253 frame bytes, a long
// one (0 and a 16-bit length) above, 62 payload bytes per report with the last report's
// count saying payload + 1.
// Reports go to endpoint 0x01; returns 0, or the failing libusb result.
inline int sendUsbFrame(libusb_device_handle* handle, const std::vector<unsigned char>& frame) {
    std::vector<unsigned char> block;
    if (frame.size() <= 253) {
        block.push_back(static_cast<unsigned char>(frame.size() + 1));
    } else {
        const size_t len = frame.size() + 3;
        block = {0, static_cast<unsigned char>(len), static_cast<unsigned char>(len >> 8)};
    }
    block.insert(block.end(), frame.begin(), frame.end());
    for (size_t pos = 0; pos < block.size(); pos += 62) {
        const size_t n = std::min<size_t>(62, block.size() - pos);
        unsigned char report[64] = {
            0x01, static_cast<unsigned char>(pos + 62 < block.size() ? 62 : n + 1)};
        std::memcpy(report + 2, block.data() + pos, n);
        int done = 0;
        const int r = libusb_interrupt_transfer(handle, 0x01, report, 64, &done, 500);
        if (r != 0) return r;
    }
    return 0;
}

}  // namespace kqtest
