// Pictures and QR codes fitted into their boxes and placed at their corners.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "cardpaint.h"

namespace cardpaint_test {
namespace {

// A picture size, the box it is drawn into, and the size of the dark area it must produce.
struct FitCase {
    size_t width, height;  // the picture
    double x, y, w, h;     // the box
    long outWidth, outHeight;
};

class PictureFit : public ::testing::TestWithParam<FitCase> {};

// The picture is scaled by the smaller of w / width and h / height and drawn at the box's top-left
// corner. A fractional origin is truncated, which the static_cast below matches.
TEST_P(PictureFit, KeepsTheAspectRatioAtTheBoxCorner) {
    const FitCase& c = GetParam();
    ScratchDir dir;
    const std::string path = writeSolid(dir, "p.png", c.width, c.height, "black");
    Canvas canvas(1, 0, 200, 150);
    ASSERT_EQ(DrawDrawImage(canvas.get(), path.c_str(), c.x, c.y, c.w, c.h), CARDPAINT_OK);
    const Box box = darkBox(decode(commit(canvas.get())));
    EXPECT_EQ(box.left, static_cast<long>(c.x));
    EXPECT_EQ(box.top, static_cast<long>(c.y));
    EXPECT_EQ(box.right - box.left + 1, c.outWidth);
    EXPECT_EQ(box.bottom - box.top + 1, c.outHeight);
}

// Worked: 100 x 50 into 40 x 40 scales by 0.4 to 40 x 20. 50 x 100 into 40 x 40 gives 20 x 40 at
// (10, 5) from 10.9, 5.2. 20 x 10 into 80 x 80 scales up by 4 to 80 x 40.
INSTANTIATE_TEST_SUITE_P(Cases, PictureFit,
                         ::testing::Values(FitCase{100, 50, 30, 20, 40, 40, 40, 20},
                                           FitCase{50, 100, 10.9, 5.2, 40, 40, 20, 40},
                                           FitCase{20, 10, 0, 0, 80, 80, 80, 40}),
                         [](const auto& testInfo) {
                             // Test names must be unique identifiers, so each is built from the
                             // picture size and the box's x, for example Picture100x50InBoxAt30.
                             const FitCase& c = testInfo.param;
                             return "Picture" + std::to_string(c.width) + "x" +
                                    std::to_string(c.height) + "InBoxAt" +
                                    std::to_string(static_cast<int>(c.x));
                         });

// Encoded bytes in memory give the same placement as the file case: 40 x 20 at (30, 20), ending at
// column 69 and row 39.
TEST(Picture, FromMemoryLikeFromAFile) {
    ScratchDir dir;
    const std::vector<unsigned char> png = readFile(writeSolid(dir, "p.png", 100, 50, "black"));
    Canvas canvas(1, 0, 200, 150);
    ASSERT_EQ(
        DrawDrawImageBlob(canvas.get(), png.data(), static_cast<int>(png.size()), 30, 20, 40, 40),
        CARDPAINT_OK);
    const Box box = darkBox(decode(commit(canvas.get())));
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 69);
    EXPECT_EQ(box.bottom, 39);
}

// Five bad inputs: a missing file, text under a .png name, a null path, four bytes that are no
// picture, and a null blob with a nonzero length. Each gives IMAGE_ERROR, and the committed output
// stays identical.
TEST(Picture, UnreadablePicturesAreReportedNotThrown) {
    ScratchDir dir;
    const std::string junk = dir.file("junk.png");
    std::FILE* file = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture", file);
    std::fclose(file);
    const unsigned char bytes[] = {'n', 'o', 'p', 'e'};

    Canvas canvas(1, 0, 100, 100);
    const std::vector<unsigned char> before = commit(canvas.get());
    EXPECT_EQ(DrawDrawImage(canvas.get(), dir.file("missing.png").c_str(), 0, 0, 10, 10),
              CARDPAINT_IMAGE_ERROR);
    EXPECT_EQ(DrawDrawImage(canvas.get(), junk.c_str(), 0, 0, 10, 10), CARDPAINT_IMAGE_ERROR);
    EXPECT_EQ(DrawDrawImage(canvas.get(), nullptr, 0, 0, 10, 10), CARDPAINT_IMAGE_ERROR);
    EXPECT_EQ(DrawDrawImageBlob(canvas.get(), bytes, sizeof bytes, 0, 0, 10, 10),
              CARDPAINT_IMAGE_ERROR);
    EXPECT_EQ(DrawDrawImageBlob(canvas.get(), nullptr, 10, 0, 0, 10, 10), CARDPAINT_IMAGE_ERROR);
    EXPECT_EQ(commit(canvas.get()), before) << "a failed call leaves the canvas as it was";
}

// Photographs come in other colour spaces than RGB; each is drawn in its own colours.
TEST(Picture, ColourSpacesOfTheFileAreDrawnInTheirColours) {
    struct Case {
        const char* name;
        MagickCore::ColorspaceType space;
    };
    ScratchDir dir;
    for (const Case& c :
         {Case{"rgb.jpg", MagickCore::sRGBColorspace}, Case{"cmyk.jpg", MagickCore::CMYKColorspace},
          Case{"cmyk.tif", MagickCore::CMYKColorspace},
          Case{"grey.png", MagickCore::GRAYColorspace}}) {
        SCOPED_TRACE(c.name);
        // A solid photograph in one colour, converted to the case's colour space before it is
        // written.
        Magick::Image photo(Magick::Geometry(40, 20), Magick::Color("#c02010"));
        photo.colorSpace(c.space);
        const std::string path = dir.file(c.name);
        photo.write(path);
        Magick::Image expected(Magick::Geometry(1, 1), Magick::Color("#c02010"));
        // A grey file can only hold the grey of the colour, so the reference goes to grey and back
        // to sRGB. The other spaces keep the original colour.
        if (c.space == MagickCore::GRAYColorspace) {
            expected.colorSpace(MagickCore::GRAYColorspace);
            expected.colorSpace(MagickCore::sRGBColorspace);
        }
        const Magick::ColorRGB want = colorAt(expected, 0, 0);

        Canvas canvas(1, 0, 60, 40);
        ASSERT_EQ(DrawDrawImage(canvas.get(), path.c_str(), 10, 10, 40, 20), CARDPAINT_OK);
        // (30, 20) is the middle of the 40 x 20 area drawn at (10, 10). The 0.06 tolerance leaves
        // room for JPEG loss and colour-space conversion.
        const Magick::ColorRGB got = colorAt(decode(commit(canvas.get())), 30, 20);
        EXPECT_NEAR(got.red(), want.red(), 0.06);
        EXPECT_NEAR(got.green(), want.green(), 0.06);
        EXPECT_NEAR(got.blue(), want.blue(), 0.06);
    }
}

// A photograph stored turned, with the orientation tag that says so, is drawn upright:
// 60 x 20 stored with its dark left edge meant to be the top ("right top") stands 20 x 60
// and fits a 30 x 30 box as 10 x 30, its dark band along the top.
TEST(Picture, OrientationTagIsFollowed) {
    ScratchDir dir;
    Magick::Image photo(Magick::Geometry(60, 20), Magick::Color("white"));
    photo.fillColor("black");
    // The dark band is columns 0..11, 12 of the 60. Upright it becomes rows 0..11 of 60, about 6
    // rows at the 0.5 scale into the box, so its bottom lies at most at row 16.
    photo.draw(Magick::DrawableRectangle(0, 0, 11, 19));
    photo.orientation(MagickCore::RightTopOrientation);
    const std::string path = dir.file("turned.tif");
    photo.write(path);

    Canvas canvas(1, 0, 100, 100);
    ASSERT_EQ(DrawDrawImage(canvas.get(), path.c_str(), 20, 10, 30, 30), CARDPAINT_OK);
    const Box box = darkBox(decode(commit(canvas.get())));
    EXPECT_EQ(box.left, 20);
    // 20 + 10 - 1: the upright 20 x 60 picture fits the 30 x 30 box as 10 x 30.
    EXPECT_EQ(box.right, 29);
    EXPECT_EQ(box.top, 10);
    EXPECT_LE(box.bottom, 16);
}

// A picture path names a file, whatever characters it holds; what the imaging library
// would read as a coder request, a pattern or a frame number is no file and is refused,
// leaving the canvas as it was. A Targa file, which has no signature, is read by its name.
TEST(Picture, FileNamesAreTakenLiterally) {
    ScratchDir dir;
    Magick::Image black(Magick::Geometry(20, 10), Magick::Color("black"));
    // The library encodes to memory and a plain stream writes the bytes, so the odd leaf names
    // reach the disk exactly as spelt.
    const auto saveAs = [&](const std::string& leaf, const std::string& format) {
        Magick::Blob blob;
        black.write(&blob, format);
        const std::string path = dir.file(leaf);
        std::ofstream(path, std::ios::binary)
            .write(static_cast<const char*>(blob.data()),
                   static_cast<std::streamsize>(blob.length()));
        return path;
    };
    for (const char* leaf : {"card[0].png", "a:b.png", "100%d.png", "photo.tga"}) {
        SCOPED_TRACE(leaf);
        // The .tga leaf is saved as TGA and the others as PNG. Each 20 x 10 picture fills its 20 x
        // 10 box at (5, 5) and ends at row 14.
        const std::string path = saveAs(leaf, std::strstr(leaf, ".tga") ? "TGA" : "PNG");
        Canvas canvas(1, 0, 60, 40);
        ASSERT_EQ(DrawDrawImage(canvas.get(), path.c_str(), 5, 5, 20, 10), CARDPAINT_OK);
        const Box box = darkBox(decode(commit(canvas.get())));
        EXPECT_EQ(box.left, 5);
        EXPECT_EQ(box.bottom, 14);
    }
    const std::string real = saveAs("real.png", "PNG");
    const std::string text = dir.write("notes.txt", "card text\n");
    // Coder prefixes, a frame suffix on a real file, a pattern and a folder: each must be refused,
    // and the committed output must stay identical.
    const std::vector<std::string> notFiles = {"xc:black", "text:" + text, real + "[0]",
                                               "gradient:black-white", dir.path()};
    for (const std::string& name : notFiles) {
        SCOPED_TRACE(name);
        Canvas canvas(1, 0, 60, 40);
        const std::vector<unsigned char> before = commit(canvas.get());
        EXPECT_EQ(DrawDrawImage(canvas.get(), name.c_str(), 0, 0, 60, 40), CARDPAINT_IMAGE_ERROR);
        EXPECT_EQ(commit(canvas.get()), before);
    }
}

// Decodes a picture file with the QR reader of zbar-tools; empty when it finds nothing.
std::string readQr(const std::string& path) {
    // The path is quoted for the shell and error output is discarded, so a scan that finds nothing
    // yields an empty string.
    const std::string command = "zbarimg --quiet --raw '" + path + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string text;
    char buffer[256];
    // Output is gathered in 256-byte pieces, and the trailing newlines that --raw leaves are
    // stripped below.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    pclose(pipe);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

struct QrCase {
    const char* name;
    int monochrome;
    const char* text;
};

class QrCode : public ::testing::TestWithParam<QrCase> {};

TEST_P(QrCode, DecodesBackToItsText) {
    // The case is skipped, not failed, where the decoder is not installed.
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "zbarimg missing";
    }
    const QrCase& c = GetParam();
    ScratchDir dir;
    Canvas canvas(1, c.monochrome, 300, 300);
    ASSERT_EQ(DrawDrawQRCode(canvas.get(), c.text, 30, 30, 240, 240), CARDPAINT_OK);
    const std::string path = dir.file("qr.bmp");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    // The symbol is written as a BMP file and scanned from disk, so the monochrome cases check
    // that the 1-bit output still reads back.
    ASSERT_EQ(DrawGetPreviewImg(canvas.get(), 0, 0, name.data()), CARDPAINT_OK);
    EXPECT_EQ(readQr(path), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QrCode,
    ::testing::Values(QrCase{"Colour", 0, "abc"}, QrCase{"Monochrome", 1, "abc"},
                      QrCase{"LongerThanVersion3", 1,
                             "https://example.org/card?id=0123456789&name=ABCDEFGHIJKLMNOP"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(QrCode, SymbolIsPlacedWithinItsBox) {
    Canvas canvas(1, 0, 300, 300);
    // "abc" is 29 x 29 modules, 232 x 232 pixels, shrunk to 116 x 116.
    ASSERT_EQ(DrawDrawQRCode(canvas.get(), "abc", 40, 50, 116, 200), CARDPAINT_OK);
    // The 116 x 200 box is not square. The symbol stays square at the box's top-left corner, so
    // its bottom is 50 + 115, not 50 + 199.
    const Box box = darkBox(decode(commit(canvas.get())));
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right, 40 + 115);
    EXPECT_EQ(box.bottom, 50 + 115);
}

TEST(QrCode, TracesOnStandardOutputAndFailsForTextNoSymbolHolds) {
    Canvas canvas(1, 0, 100, 100);
    // 8000 characters is more than any symbol holds. The string outlives the cases array, which
    // keeps only its c_str pointer.
    const std::string tooLong(8000, 'x');
    struct Case {
        const char* what;
        const char* text;
        int result;
        const char* output;
    };
    const Case cases[] = {
        {"encoded", "abc", CARDPAINT_OK, "qrencode test\n"},
        {"too long", tooLong.c_str(), CARDPAINT_FAILED, "qrencode test\nNULL returned\n"},
        {"null", nullptr, CARDPAINT_FAILED, "qrencode test\nNULL returned\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each call's standard output is captured; every expected trace begins with the same line,
        // and only the failing calls add NULL returned.
        testing::internal::CaptureStdout();
        EXPECT_EQ(DrawDrawQRCode(canvas.get(), c.text, 0, 0, 100, 100), c.result);
        EXPECT_EQ(c.output, testing::internal::GetCapturedStdout());
    }
}

}  // namespace
}  // namespace cardpaint_test
