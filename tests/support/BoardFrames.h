// The board's side of the command frames: a host request read back from the
// wire, and a reply frame as the board sends it (already de-stuffed).
#pragma once

#include <cstdint>
#include <vector>

namespace kqtest {

using Bytes = std::vector<unsigned char>;

struct Request {
    uint16_t packageNum = 0;
    uint16_t cmdCode = 0;
    Bytes data;
};

// A de-stuffed reply frame; checkError is XORed into the correct check byte.
inline Bytes replyFrame(uint16_t package, uint16_t cmd, uint8_t state, const Bytes& data,
                        uint8_t checkError = 0) {
    const int length = static_cast<int>(data.size()) + 6;
    Bytes f = {0xAA,
               0xBB,
               static_cast<unsigned char>(length & 0xFF),
               static_cast<unsigned char>(length >> 8),
               static_cast<unsigned char>(package & 0xFF),
               static_cast<unsigned char>(package >> 8),
               static_cast<unsigned char>(cmd & 0xFF),
               static_cast<unsigned char>(cmd >> 8),
               state};
    f.insert(f.end(), data.begin(), data.end());
    unsigned char check = 0;
    for (size_t i = 4; i < f.size(); ++i) check ^= f[i];
    f.push_back(check ^ checkError);
    return f;
}

// Undoes the request stuffing (0x00 after each 0xAA from offset 4 on).
inline Request decodeRequest(const Bytes& wire) {
    Bytes plain(wire.begin(), wire.begin() + 4);
    for (size_t i = 4; i < wire.size(); ++i) {
        plain.push_back(wire[i]);
        if (wire[i] == 0xAA && i + 1 < wire.size() - 1) ++i;
    }
    Request r;
    r.packageNum = static_cast<uint16_t>(plain[4] | (plain[5] << 8));
    r.cmdCode = static_cast<uint16_t>(plain[6] | (plain[7] << 8));
    r.data.assign(plain.begin() + 8, plain.end() - 1);
    return r;
}

}  // namespace kqtest
