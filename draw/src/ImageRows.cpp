// Raw rows of a picture: packed bits or one byte per pixel.
#include <Magick++.h>

#include "ExceptionBoundary.h"
#include "cardpaint_image.h"

namespace {

// Bytes needed to hold width pixels at one bit each, rounded up to a whole byte: a width of 10
// gives 2.
size_t packedRowLength(size_t width) {
    return (width + 7) / 8;
}

}  // namespace

extern "C" {

int PicToBins(Magick::Image& picture, char* out, int* outLength) {
    return cardpaint::guarded(__func__, [&] {
        // The packed row is padded up to a multiple of 4 bytes: a width of 100 packs into 13 bytes
        // and gives a row of 16.
        const size_t rowLength = (packedRowLength(picture.columns()) + 3) / 4 * 4;
        const int result = mat_to_binary(picture, static_cast<int>(rowLength), out);
        // The length is reported only on success, as row length times rows: 16 x 50 rows gives 800
        // bytes.
        if (result == CARDPAINT_OK && outLength != nullptr) {
            *outLength = static_cast<int>(rowLength * picture.rows());
        }
        return result;
    });
}

int mat_to_binary(Magick::Image picture, int rowLength, char* out) {
    return cardpaint::guarded(__func__, [&] {
        const size_t width = picture.columns();
        const size_t height = picture.rows();
        // A shorter row would make the last row run past rowLength x height bytes.
        if (rowLength < 0 || static_cast<size_t>(rowLength) < packedRowLength(width) ||
            out == nullptr) {
            return CARDPAINT_FAILED;
        }
        // The picture here is a by-value copy, so setting its depth leaves the caller's picture
        // unchanged.
        picture.depth(8);
        const Magick::PixelPacket* pixels = picture.getConstPixels(0, 0, width, height);
        for (size_t y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<unsigned char*>(out) + y * rowLength;
            for (size_t x = 0; x < width; ++x) {
                // Pixels fill each byte from its most significant bit: x = 0 gives 0x80 in byte 0,
                // and x = 9 gives 0x40 in byte 1.
                const unsigned char bit = static_cast<unsigned char>(0x80u >> (x % 8));
                // Only the red channel is read; any red above zero sets the bit.
                if (pixels[y * width + x].red > 0) {
                    row[x / 8] |= bit;
                } else {
                    // Bits are cleared as well as set, so out need not be zeroed first; padding
                    // bytes past the packed width are never written.
                    row[x / 8] &= static_cast<unsigned char>(~bit);
                }
            }
        }
        return CARDPAINT_OK;
    });
}

int RGB2WB(Magick::Image& picture, char* out, int* outLength) {
    return cardpaint::guarded(__func__, [&] {
        if (out == nullptr) {
            return CARDPAINT_FAILED;
        }
        const size_t width = picture.columns();
        const size_t height = picture.rows();
        const Magick::PixelPacket* pixels = picture.getConstPixels(0, 0, width, height);
        for (size_t i = 0; i < width * height; ++i) {
            // One byte per pixel with no row padding, 0xFF or 0x00 by the red channel, so out must
            // hold width x height bytes.
            out[i] = static_cast<char>(pixels[i].red > 0 ? 0xFF : 0x00);
        }
        if (outLength != nullptr) {
            *outLength = static_cast<int>(width * height);
        }
        return CARDPAINT_OK;
    });
}

}  // extern "C"

// The helpers take imaging-library pictures, so C++ programs often declare them without
// extern "C"; the same functions answer under their C++ names too.
int picToBinsCxx(Magick::Image& picture, char* out,
                 int* outLength) __asm__("_Z9PicToBinsRN6Magick5ImageEPcPi")
    __attribute__((alias("PicToBins")));
int matToBinaryCxx(Magick::Image picture, int rowLength,
                   char* out) __asm__("_Z13mat_to_binaryN6Magick5ImageEiPc")
    __attribute__((alias("mat_to_binary")));
int rgb2wbCxx(Magick::Image& picture, char* out,
              int* outLength) __asm__("_Z6RGB2WBRN6Magick5ImageEPcPi")
    __attribute__((alias("RGB2WB")));
