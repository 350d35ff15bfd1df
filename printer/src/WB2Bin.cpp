#include <climits>
#include <cstring>

#include "kqCR80Printer.h"

extern "C" int WB2Bin(const char* pixels, int, int width, int height, char* out, int* outLength) {
    // Bytes for `width` bits, rounded up to a multiple of four; sizes whose output
    // length an int cannot hold are refused before any pixel is read.
    const long long rowBytes = ((static_cast<long long>(width) + 7) / 8 + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || !pixels || !out || rowBytes * height > INT_MAX) {
        if (outLength) *outLength = 0;
        return 0;
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* row = reinterpret_cast<unsigned char*>(out) + y * rowBytes;
        std::memset(row, 0, static_cast<size_t>(rowBytes));
        const char* src = pixels + static_cast<long long>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (src[x]) row[x / 8] = static_cast<unsigned char>(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    if (outLength) *outLength = static_cast<int>(rowBytes * height);
    return 0;
}

// C++ programs often declare WB2Bin themselves without extern "C"; the same function answers
// under its C++ name too.
int wb2BinCxx(const char* pixels, int unused, int width, int height, char* out,
              int* outLength) __asm__("_Z6WB2BinPKciiiPcPi") __attribute__((alias("WB2Bin")));
