/*
 * Turns an uncompressed or bitfield BMP into a grid of dark and light pixels, then samples that
 * grid into the printer's fixed one-bit raster. decodeBmp checks the headers and classifies each
 * palette entry or direct-colour pixel by brightness through isDark. It stores the result row by
 * row from the top. toRaster then reads that Picture at the centre of each output cell, with
 * picture columns becoming raster rows.
 */
#include "PrintRaster.h"

namespace kqcr80 {

namespace {

// Little-endian read of 1 to 4 bytes: bytes 0x34 0x12 give 0x1234.
uint32_t le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

bool isDark(uint32_t r, uint32_t g, uint32_t b) {
    // Weighted brightness, in thousandths, below 128: grey 127 is dark, while grey 128 (128000) is
    // not.
    return r * 299 + g * 587 + b * 114 < 128 * 1000;
}

// Position of a channel's lowest mask bit and the mask's width, for BI_BITFIELDS.
struct Channel {
    int shift = 0;
    uint32_t max = 255;
    uint32_t mask = 0;
    // Scales the field to 0–255. For mask 0xF800, shift is 11 and max is 31, so a field of 31
    // gives 255 and a field of 16 gives 131.
    uint32_t value(uint32_t pixel) const {
        if (mask == 0) return 0;
        // In 64 bits: a mask of up to 32 bits times 255 does not fit 32.
        return static_cast<uint32_t>(uint64_t{(pixel & mask) >> shift} * 255 / max);
    }
};

// A zero mask keeps max at 255 and makes value() return 0 for that channel.
Channel channel(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++c.shift;
    }
    c.max = mask;
    return c;
}

}  // namespace

bool decodeBmp(const uint8_t* data, size_t size, Picture* picture) {
    // 54 bytes is the 14-byte file header plus a 40-byte info header.
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t pixelsAt = le(data + 10, 4);
    const uint32_t headerSize = le(data + 14, 4);
    if (headerSize < 40 || 14 + static_cast<size_t>(headerSize) > size) return false;
    const int32_t width = static_cast<int32_t>(le(data + 18, 4));
    const int32_t rawHeight = static_cast<int32_t>(le(data + 22, 4));
    // Bits per pixel are 2 bytes at offset 28. Compression 0 is plain RGB and 3 is bitfields.
    const uint32_t bits = le(data + 28, 2);
    const uint32_t compression = le(data + 30, 4);
    uint32_t colours = le(data + 46, 4);
    if (width <= 0 || rawHeight == 0 || width > 20000 || rawHeight > 20000 || rawHeight < -20000)
        return false;
    // A negative height marks rows stored top first.
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    const bool bitfields = compression == 3 && (bits == 16 || bits == 32);
    if (compression != 0 && !bitfields) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (bits == 16 && !bitfields) return false;

    Channel red = channel(0x00FF0000), green = channel(0x0000FF00), blue = channel(0x000000FF);
    if (bitfields) {
        // The three masks follow the 40-byte header at bytes 54 to 65.
        if (size < 66) return false;
        red = channel(le(data + 54, 4));
        green = channel(le(data + 58, 4));
        blue = channel(le(data + 62, 4));
    }
    std::vector<bool> paletteDark;
    if (bits <= 8) {
        // A count of 0, or more than the bit depth can index, means the full table: 8 bits give
        // 256 entries of 4 bytes each, blue first.
        if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
        const size_t paletteAt = 14 + static_cast<size_t>(headerSize);
        if (paletteAt + colours * 4 > size) return false;
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* c = data + paletteAt + i * 4;
            paletteDark.push_back(isDark(c[2], c[1], c[0]));
        }
    }
    // Rows pad to 4 bytes: 10 pixels at 24 bits are 240 bits, and (240+31)/32*4 = 32 bytes.
    const size_t stride = (static_cast<size_t>(bits) * width + 31) / 32 * 4;
    if (pixelsAt > size || stride * height > size - pixelsAt) return false;

    picture->width = width;
    picture->height = height;
    picture->dark.assign(static_cast<size_t>(width) * height, false);
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the top row last.
        const uint8_t* row = data + pixelsAt + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            bool dark = false;
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                // Indices pack from the high bits. At 4 bits, x 3 starts at bit 12, which is byte
                // 1 with shift 0, the low nibble.
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past the palette counts as light.
                dark = index < paletteDark.size() && paletteDark[index];
            } else if (bits == 24) {
                const uint8_t* p = row + x * 3;
                dark = isDark(p[2], p[1], p[0]);
            } else {
                // 16- and 32-bit pixels are read little-endian and split by the channel masks;
                // plain 32-bit files use the default masks.
                const uint32_t pixel = le(row + x * (bits / 8), static_cast<int>(bits / 8));
                dark = isDark(red.value(pixel), green.value(pixel), blue.value(pixel));
            }
            picture->dark[static_cast<size_t>(y) * width + x] = dark;
        }
    }
    return true;
}

std::vector<uint8_t> toRaster(const Picture& picture) {
    // The result is always kRasterBytes long; an empty picture gives a blank raster.
    std::vector<uint8_t> raster(kRasterBytes, 0);
    if (picture.width <= 0 || picture.height <= 0) return raster;
    for (int r = 0; r < kRasterRows; ++r) {
        // Samples the centre of row r's share of the width: with a width twice kRasterRows, row r
        // samples column 2r+1.
        const long x = (2L * r + 1) * picture.width / (2L * kRasterRows);
        for (int d = 0; d < kRasterDots; ++d) {
            const long y = (2L * d + 1) * picture.height / (2L * kRasterDots);
            if (picture.dark[static_cast<size_t>(y * picture.width + x)])
                raster[static_cast<size_t>(r) * kRasterRowBytes + d / 8] |=
                    static_cast<uint8_t>(0x80 >> (d % 8));
        }
    }
    return raster;
}

}  // namespace kqcr80
