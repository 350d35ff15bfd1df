// The helpers as a C++ program declares them, without extern "C": the library answers
// under those names with the same functions.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <vector>

// These are declared with C++ linkage, so the calls bind to the C++ mangled names, and the link
// fails if the library does not export them.
int PicToBins(Magick::Image& picture, char* out, int* outLength);
int mat_to_binary(Magick::Image picture, int rowLength, char* out);
int RGB2WB(Magick::Image& picture, char* out, int* outLength);
int convert_char_code(const char* to, const char* from, void* out, int outLength, const void* in,
                      int inLength);
int utf8_to_utf16(const void* in, int inLength, void* out, int outLength);
int utf16_to_utf8(const void* in, int inLength, void* out, int outLength);
int utf8ToAscii(void* out, int outLength, const void* in, int inLength);

namespace {

using Bytes = std::vector<unsigned char>;

// The pixel at (0,0) is black and the rest are white, so the first byte is 0x7F: the black pixel
// is the clear top bit and seven white bits are set. Width 12 needs 2 bytes per row, padded to 4,
// and two rows make 8 bytes. Width 33 needs 5 bytes, padded to 8.
TEST(CxxNames, ImageRows) {
    struct Case {
        size_t width, height;
        int length;
    } cases[] = {{12, 2, 8}, {33, 1, 8}};
    for (const auto& c : cases) {
        Magick::Image picture(Magick::Geometry(c.width, c.height), Magick::Color("white"));
        picture.pixelColor(0, 0, Magick::Color("black"));
        std::vector<char> out(static_cast<size_t>(c.length), 0);
        int length = 0;
        ASSERT_EQ(PicToBins(picture, out.data(), &length), 0) << c.width;
        EXPECT_EQ(length, c.length) << c.width;
        EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x7F) << c.width;
        // A row length of 1 byte cannot hold 12 or 33 pixels, so the call returns -1.
        EXPECT_EQ(mat_to_binary(picture, 1, out.data()), -1) << "row shorter than the pixels";
    }
    Magick::Image picture(Magick::Geometry(2, 1), Magick::Color("white"));
    picture.pixelColor(1, 0, Magick::Color("black"));
    char bytes[2] = {};
    int length = 0;
    // RGB2WB writes one byte per pixel: 0xFF for the white pixel 0 and 0 for the black pixel 1.
    ASSERT_EQ(RGB2WB(picture, bytes, &length), 0);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(bytes[1], 0);
}

TEST(CxxNames, TextConversions) {
    unsigned char out[8];
    // "abc" becomes 6 little-endian UTF-16 bytes, and a zero byte follows them in out[6].
    EXPECT_EQ(utf8_to_utf16("abc", 3, out, sizeof out), 6);
    EXPECT_EQ(Bytes(out, out + 7), (Bytes{0x61, 0, 0x62, 0, 0x63, 0, 0}));
    // With room for only 3 bytes, the call returns -1, yet the first unit and a zero byte are
    // written.
    EXPECT_EQ(utf8_to_utf16("abc", 3, out, 3), -1);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x61, 0, 0}));
    const unsigned char utf16[] = {0x2D, 0x4E};
    // The two bytes form one little-endian UTF-16 unit, which takes 3 bytes in UTF-8.
    EXPECT_EQ(utf16_to_utf8(utf16, 2, out, sizeof out), 3);
    // The six input bytes, two characters of three UTF-8 bytes each, come out as four bytes: two
    // per character.
    EXPECT_EQ(utf8ToAscii(out, sizeof out, "\xe4\xb8\xad\xe6\x96\x87", 6), 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xD6, 0xD0, 0xCE, 0xC4}));
    // An unknown target encoding name makes the conversion return -1.
    EXPECT_EQ(convert_char_code("NO-SUCH-CODE", "UTF-8", out, sizeof out, "a", 1), -1);
}

}  // namespace
