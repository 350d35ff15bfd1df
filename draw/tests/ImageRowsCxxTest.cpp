// The raw-row helpers as a C++ program declares them, without extern "C": the library
// answers under those names with the same functions.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <vector>

// These are declared with C++ linkage, so a missing C++ mangled export shows up as a link failure,
// not a test failure.
int PicToBins(Magick::Image& picture, char* out, int* outLength);
int mat_to_binary(Magick::Image picture, int rowLength, char* out);
int RGB2WB(Magick::Image& picture, char* out, int* outLength);

namespace {

// Width 12 takes 2 bytes per row, padded to 4, and two rows give 8 bytes. Width 33 takes 5 bytes,
// padded to 8. The black first pixel clears the top bit, which gives 0x7F.
TEST(ImageRowsCxxNames, RowsAndBytesLikeTheCNames) {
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
        // One byte per row is too short for these widths, so the answer is -1.
        EXPECT_EQ(mat_to_binary(picture, 1, out.data()), -1) << "row shorter than the pixels";
    }
    Magick::Image picture(Magick::Geometry(2, 1), Magick::Color("white"));
    picture.pixelColor(1, 0, Magick::Color("black"));
    char bytes[2] = {};
    int length = 0;
    // One byte per pixel comes back: 0xFF for white, 0 for the black second pixel.
    ASSERT_EQ(RGB2WB(picture, bytes, &length), 0);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(bytes[1], 0);
}

}  // namespace
