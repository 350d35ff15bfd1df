// The finished picture: sizing, 1-bit form, inversion, mirroring, rotation, grey and
// colour, and preview files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "cardpaint.h"

namespace cardpaint_test {
namespace {

// A 100 x 50 canvas with a black 20 x 10 block at (10, 5): every mirror and turn moves it.
class MarkedCanvas {
  public:
    // The block covers columns 10..29 and rows 5..14, inclusive, which is the box every test below
    // starts from. A failed draw is only recorded, and the canvas is still built.
    MarkedCanvas(int colorOutput, int monochrome) : canvas_(colorOutput, monochrome, 100, 50) {
        const std::string path = writeSolid(dir_, "block.png", 20, 10, "black");
        EXPECT_EQ(DrawDrawImage(canvas_.get(), path.c_str(), 10, 5, 20, 10), CARDPAINT_OK);
    }
    DrawContext* get() const { return canvas_.get(); }
    const ScratchDir& dir() const { return dir_; }

  private:
    // Declared before canvas_, so it is constructed first and destroyed last: the folder exists
    // when the constructor body writes block.png, and it outlives the canvas.
    ScratchDir dir_;
    Canvas canvas_;
};

// A host first asks for the size with a null buffer, then passes a buffer of that size. The length
// pointer carries the capacity in and the needed or written length out.
TEST(Commit, SizingCallThenFillingCall) {
    Canvas canvas(0, 1, 100, 50);
    int length = 0;
    ASSERT_EQ(DrawCommitCanvas(canvas.get(), nullptr, &length), CARDPAINT_NO_ROOM);
    // 1 bit per pixel: 100 pixels take 13 bytes, padded to 16; 50 rows; headers and palette.
    EXPECT_EQ(length, 14 + 40 + 8 + 16 * 50);
    std::vector<unsigned char> out(static_cast<size_t>(length));
    // One byte short still gives NO_ROOM, rewrites the length with the full need and copies
    // nothing, so a host can retry with the new length.
    int shorter = length - 1;
    EXPECT_EQ(DrawCommitCanvas(canvas.get(), out.data(), &shorter), CARDPAINT_NO_ROOM);
    EXPECT_EQ(shorter, length);
    EXPECT_EQ(out, std::vector<unsigned char>(out.size(), 0)) << "nothing copied when short";
    int exact = length;
    EXPECT_EQ(DrawCommitCanvas(canvas.get(), out.data(), &exact), CARDPAINT_OK);
    EXPECT_EQ(exact, length);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    // Without a length pointer there is no capacity to check, and the call fails even though the
    // buffer is big enough.
    EXPECT_EQ(DrawCommitCanvas(canvas.get(), out.data(), nullptr), CARDPAINT_FAILED);
}

TEST(Commit, MonochromeIsOneBitWithABlackAndWhitePalette) {
    MarkedCanvas canvas(0, 1);
    const std::vector<unsigned char> bmp = commit(canvas.get());
    EXPECT_EQ(bmpBitsPerPixel(bmp), 1);
    EXPECT_EQ(bmpWidth(bmp), 100);
    EXPECT_EQ(bmpHeight(bmp), 50);
    // Pixel data begins after the 14-byte file header, the 40-byte info header and two 4-byte
    // palette entries: 14 + 40 + 8 = 62. Entry 0 at offset 54 is black and entry 1 at 58 is white.
    EXPECT_EQ(le32(bmp, 10), 62u);
    EXPECT_EQ(le32(bmp, 54), 0x000000u);
    EXPECT_EQ(le32(bmp, 58), 0xFFFFFFu);
    // The box is inclusive, so the 20 x 10 block at (10, 5) ends at 10 + 20 - 1 = 29 and 5 + 10 -
    // 1 = 14.
    const Box box = darkBox(decode(bmp));
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 29);
    EXPECT_EQ(box.bottom, 14);
}

// One output setting and where the block must land. width and height are the expected output size,
// swapped for a quarter turn.
struct TransformCase {
    const char* name;
    int degrees, flip, negate;
    long width, height;
    Box block;  // where the black block ends up (before any inversion)
};

class Transform : public ::testing::TestWithParam<TransformCase> {};

TEST_P(Transform, MovesTheBlockAndKeepsOneBit) {
    const TransformCase& c = GetParam();
    MarkedCanvas canvas(0, 1);
    // Only the degrees, flip and negate arguments vary between cases; the commit output follows
    // these settings.
    ASSERT_EQ(DrawSetPreviewImg(canvas.get(), 0, c.degrees, c.flip, c.negate, 1.0f), CARDPAINT_OK);
    const std::vector<unsigned char> bmp = commit(canvas.get());
    EXPECT_EQ(bmpBitsPerPixel(bmp), 1);
    const Magick::Image picture = decode(bmp);
    ASSERT_EQ(static_cast<long>(picture.columns()), c.width);
    ASSERT_EQ(static_cast<long>(picture.rows()), c.height);
    // Every pixel is checked, not only the bounding box, so a stray dark pixel anywhere fails the
    // case.
    for (long y = 0; y < c.height; ++y) {
        for (long x = 0; x < c.width; ++x) {
            const bool inBlock =
                x >= c.block.left && x <= c.block.right && y >= c.block.top && y <= c.block.bottom;
            // The != acts as exclusive or: without negate only block pixels are dark, and with
            // negate every pixel except the block is dark.
            ASSERT_EQ(dark(picture, x, y), inBlock != (c.negate != 0)) << x << "," << y;
        }
    }
}

// Worked positions for the block at columns 10..29, rows 5..14 on 100 x 50. A flip maps row y to
// 49 - y, giving rows 35..44. A quarter turn gives 50 x 100 with new x = 49 - y (35..44) and new y
// = x (10..29). A half turn gives columns 99 - x (70..89) and rows 35..44. With both, the flip
// comes first, and rows 35..44 turn into columns 5..14.
INSTANTIATE_TEST_SUITE_P(
    Cases, Transform,
    ::testing::Values(TransformCase{"Plain", 0, 0, 0, 100, 50, {10, 5, 29, 14}},
                      TransformCase{"Negate", 0, 0, 1, 100, 50, {10, 5, 29, 14}},
                      TransformCase{"Flip", 0, 1, 0, 100, 50, {10, 35, 29, 44}},
                      TransformCase{"Rotate90", 90, 0, 0, 50, 100, {35, 10, 44, 29}},
                      TransformCase{"Rotate180", 180, 0, 0, 100, 50, {70, 35, 89, 44}},
                      TransformCase{"FlipThenRotate90", 90, 1, 1, 50, 100, {5, 10, 14, 29}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Commit, CutsTheOutputRectangle) {
    MarkedCanvas canvas(0, 1);
    // The origin 5.9, 2.5 acts as 5, 2: block columns 10..29 become 5..24 and rows 5..14 become
    // 3..12 inside the 40 x 20 output.
    ASSERT_EQ(DrawSetCommitCanvasRect(canvas.get(), 5.9, 2.5, 40, 20), CARDPAINT_OK);
    const std::vector<unsigned char> bmp = commit(canvas.get());
    EXPECT_EQ(bmpWidth(bmp), 40);
    EXPECT_EQ(bmpHeight(bmp), 20);
    const Box box = darkBox(decode(bmp));
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 24);
    EXPECT_EQ(box.bottom, 12);
}

TEST(Commit, RectangleOutsideTheCanvasIsReported) {
    Canvas canvas(0, 1, 100, 50);
    // The rectangle lies wholly past the 100 x 50 canvas, and the sizing commit call is where this
    // is reported.
    DrawSetCommitCanvasRect(canvas.get(), 500, 500, 10, 10);
    int length = 0;
    EXPECT_EQ(DrawCommitCanvas(canvas.get(), nullptr, &length), CARDPAINT_IMAGE_ERROR);
}

// The rectangle is cut first and the result turned: 100 x 50 out of a larger canvas
// comes out 50 wide and 100 high, in memory and as a file, whatever the colour form.
TEST(Commit, BarCodeSetterSetsTheOutputRotation) {
    for (const int monochrome : {1, 0}) {
        SCOPED_TRACE(monochrome);
        Canvas canvas(0, monochrome, 200, 120);
        ASSERT_EQ(DrawSetCommitCanvasRect(canvas.get(), 0, 0, 100, 50), CARDPAINT_OK);
        // The last argument, 90, is the turn the output takes, so the 100 x 50 cut comes out 50 x
        // 100.
        ASSERT_EQ(DrawSetBarCodePara(canvas.get(), 1, 2, 90), CARDPAINT_OK);
        const std::vector<unsigned char> bmp = commit(canvas.get());
        EXPECT_EQ(bmpWidth(bmp), 50);
        // A negative BMP height marks rows stored top-down, so only the size is compared,
        // whichever row order each colour form uses.
        EXPECT_EQ(std::abs(bmpHeight(bmp)), 100);

        ScratchDir dir;
        std::string path = dir.file("turned.bmp");
        // The preview call takes a writable, null-terminated char buffer, so the path is copied
        // into one.
        std::vector<char> buffer(path.begin(), path.end());
        buffer.push_back('\0');
        // The preview file gets the same turn as the in-memory commit.
        ASSERT_EQ(DrawGetPreviewImg(canvas.get(), 0, 0, buffer.data()), CARDPAINT_OK);
        const Magick::Image picture = decode(readFile(path));
        EXPECT_EQ(picture.columns(), 50u);
        EXPECT_EQ(picture.rows(), 100u);
    }
}

TEST(Commit, GreyAndColourCanvases) {
    ScratchDir dir;
    const std::string red = writeSolid(dir, "red.png", 20, 20, "red");
    for (const int colorOutput : {0, 1}) {
        SCOPED_TRACE(colorOutput);
        // colorOutput 0 with monochrome 0 gives grey output and colorOutput 1 gives colour; both
        // forms use more than one bit per pixel.
        Canvas canvas(colorOutput, 0, 60, 40);
        ASSERT_EQ(DrawDrawImage(canvas.get(), red.c_str(), 0, 0, 20, 20), CARDPAINT_OK);
        const std::vector<unsigned char> bmp = commit(canvas.get());
        EXPECT_GT(bmpBitsPerPixel(bmp), 1);
        const Magick::ColorRGB pixel = colorAt(decode(bmp), 10, 10);
        if (colorOutput) {
            EXPECT_GT(pixel.red(), 0.9);
            EXPECT_LT(pixel.green(), 0.1);
        } else {
            // Red turned to grey has equal channels at a middle level, neither black nor white.
            EXPECT_NEAR(pixel.red(), pixel.green(), 0.01);
            EXPECT_NEAR(pixel.green(), pixel.blue(), 0.01);
            EXPECT_GT(pixel.red(), 0.1);
            EXPECT_LT(pixel.red(), 0.9);
        }
    }
}

// Committing with a turn, a mirror and an inversion must not alter the stored picture: once the
// settings are back to neutral, the output matches the first one byte for byte.
TEST(Commit, LeavesTheCanvasUnchanged) {
    MarkedCanvas canvas(0, 1);
    const std::vector<unsigned char> first = commit(canvas.get());
    DrawSetPreviewImg(canvas.get(), 0, 90, 1, 1, 1.0f);
    commit(canvas.get());
    DrawSetPreviewImg(canvas.get(), 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(commit(canvas.get()), first);
}

// "<hex>_base64_<8 digits>_<6 digits>.BMP"
bool generatedName(const std::string& name) {
    // The prefix before _base64_ holds 1 to 8 characters, and it fixes the length: mark + 8 for
    // _base64_, 8 digits, 1 underscore, 6 digits and 4 for .BMP. A 2-character prefix therefore
    // gives 29 characters.
    const size_t mark = name.find("_base64_");
    if (mark == std::string::npos || mark == 0 || mark > 8 ||
        name.size() != mark + 8 + 8 + 1 + 6 + 4) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The prefix must be digits or uppercase A..F. Indexes mark..mark+7 are the _base64_ found
        // above and pass. mark+8..mark+15 and mark+17..mark+22 must be digits, with the underscore
        // at mark+16. The last four characters are checked after the loop.
        const bool ok = i < mark         ? (std::isdigit(c) || (c >= 'A' && c <= 'F'))
                        : i < mark + 8   ? true
                        : i == mark + 16 ? c == '_'
                        : i < mark + 23  ? std::isdigit(c) != 0
                                         : true;
        if (!ok) {
            return false;
        }
    }
    return name.compare(name.size() - 4, 4, ".BMP") == 0;
}

TEST(Preview, GeneratedNameInTheWorkingDirectory) {
    ScratchDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The generated file lands in the working directory. The test therefore moves into the scratch
    // folder and moves back before any assertion on the result, so later tests keep their own
    // directory.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    MarkedCanvas canvas(0, 1);
    // An empty path asks the library to choose a name, which it writes back into this buffer.
    char path[64] = "";
    const int result = DrawGetPreviewImg(canvas.get(), 0, 0, path);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_EQ(result, CARDPAINT_OK);
    EXPECT_TRUE(generatedName(path)) << path;
    const std::vector<unsigned char> bmp = readFile(dir.file(path));
    // The file must be larger than the 62 bytes of headers and palette of a 1-bit BMP, so pixel
    // rows are present.
    ASSERT_GT(bmp.size(), 62u);
    EXPECT_EQ(bmpBitsPerPixel(bmp), 1);
}

TEST(Preview, MonochromeFormatsFollowTheName) {
    MarkedCanvas canvas(0, 1);
    DrawSetPreviewImg(canvas.get(), 0, 90, 0, 0, 1.0f);
    struct Case {
        const char* name;
        const char* magic;
    };
    // The format follows the extension regardless of case, and an unknown extension falls back to
    // BMP. The magic bytes are the binary PBM, BMP and PNG signatures.
    for (const Case& c : {Case{"card.pbm", "P4"}, Case{"card.PBM", "P4"}, Case{"card.bmp", "BM"},
                          Case{"card.png", "\x89PNG"}, Case{"card.unknown", "BM"}}) {
        SCOPED_TRACE(c.name);
        std::string path = canvas.dir().file(c.name);
        std::vector<char> buffer(path.begin(), path.end());
        buffer.push_back('\0');
        ASSERT_EQ(DrawGetPreviewImg(canvas.get(), 0, 0, buffer.data()), CARDPAINT_OK);
        // A given name is left in the buffer unchanged.
        EXPECT_STREQ(buffer.data(), path.c_str());
        const std::vector<unsigned char> bytes = readFile(path);
        ASSERT_GE(bytes.size(), std::strlen(c.magic));
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::strlen(c.magic)), c.magic);
        const Magick::Image picture = decode(bytes);
        EXPECT_EQ(picture.columns(), 50u);
        EXPECT_EQ(picture.rows(), 100u);
        const Box box = darkBox(picture);
        // Each format holds the quarter-turned picture, with the block at column 35, row 10 as in
        // the Rotate90 case.
        EXPECT_EQ(box.left, 35);
        EXPECT_EQ(box.top, 10);
    }
}

TEST(Preview, MirrorComesBeforeTheCut) {
    MarkedCanvas canvas(0, 1);
    DrawSetPreviewImg(canvas.get(), 0, 0, 1, 0, 1.0f);
    // The rectangle takes rows 25..49. If the cut came before the mirror, this half would hold no
    // block, since the unmirrored block sits in rows 5..14.
    DrawSetCommitCanvasRect(canvas.get(), 0, 25, 100, 25);
    std::string path = canvas.dir().file("half.bmp");
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    ASSERT_EQ(DrawGetPreviewImg(canvas.get(), 0, 0, buffer.data()), CARDPAINT_OK);
    // Mirrored, the block sits at rows 35..44; the lower half keeps it at rows 10..19.
    const Box box = darkBox(decode(readFile(path)));
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.bottom, 19);
}

TEST(Preview, GreyCanvasWritesAGreyPicture) {
    MarkedCanvas canvas(0, 0);
    std::string path = canvas.dir().file("grey.bmp");
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    ASSERT_EQ(DrawGetPreviewImg(canvas.get(), 0, 0, buffer.data()), CARDPAINT_OK);
    const Magick::Image picture = decode(readFile(path));
    EXPECT_EQ(picture.columns(), 100u);
    // (15, 8) lies inside the block at columns 10..29, rows 5..14.
    EXPECT_TRUE(dark(picture, 15, 8));
}

TEST(Preview, UnwritablePathIsReportedNotThrown) {
    for (const int monochrome : {0, 1}) {
        Canvas canvas(1, monochrome, 40, 40);
        // Both the BMP and the PNG writers, in both colour forms, must turn a failed open into
        // IMAGE_ERROR instead of letting an exception leave the call.
        for (const char* name : {"/nonexistent-dir/x.bmp", "/nonexistent-dir/x.png"}) {
            char path[64];
            std::strcpy(path, name);
            EXPECT_EQ(DrawGetPreviewImg(canvas.get(), 0, 0, path), CARDPAINT_IMAGE_ERROR)
                << name << " monochrome " << monochrome;
        }
    }
}

// The names in folder, sorted.
std::vector<std::string> entries(const std::string& folder) {
    // A folder that cannot be opened gives an empty list. Sorting makes the result comparable with
    // a literal list.
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A write cut short (a full disk, here a file size limit) is reported, leaves no
// half-written file behind and keeps the picture that was there; the canvas then writes
// normally once there is room again.
TEST(Preview, FailedWriteLeavesNoPartialFile) {
    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // The test raises the limit back to the old hard maximum afterwards and writes up to 360 kB,
    // so it is skipped when that maximum is finite and below 1 MiB.
    if (previous.rlim_max != RLIM_INFINITY && previous.rlim_max < (1u << 20)) {
        GTEST_SKIP() << "file size limit too low";
    }
    for (const int monochrome : {1, 0}) {
        SCOPED_TRACE(monochrome);
        ScratchDir dir;
        Canvas canvas(0, monochrome, 400, 300);  // 15 kB as 1 bit, 360 kB as 24 bits
        const std::string kept = dir.file("kept.bmp");
        const std::string fresh = dir.file("fresh.bmp");
        { std::ofstream(kept) << "the earlier picture"; }
        const auto preview = [&](const std::string& name) {
            std::vector<char> path(name.begin(), name.end());
            path.push_back('\0');
            return DrawGetPreviewImg(canvas.get(), 0, 0, path.data());
        };
        struct rlimit small = previous;
        // 4096 bytes is below both outputs: 52-byte rows times 300 make 15600 bytes as 1 bit, and
        // 1200 times 300 make 360000 as 24 bits, so each write is cut short.
        small.rlim_cur = 4096;
        // A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With
        // the signal ignored, the write fails with EFBIG instead, and the library must report
        // that.
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int overKept = preview(kept);
        const int overFresh = preview(fresh);
        // The limit and the handler are restored before any expectation is checked, so later
        // writes and tests run under the original settings.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
        signal(SIGXFSZ, handler);

        EXPECT_EQ(overKept, CARDPAINT_IMAGE_ERROR);
        EXPECT_EQ(overFresh, CARDPAINT_IMAGE_ERROR);
        const std::vector<unsigned char> earlier = readFile(kept);
        EXPECT_EQ(std::string(earlier.begin(), earlier.end()), "the earlier picture");
        EXPECT_NE(access(fresh.c_str(), F_OK), 0) << "partial file left";
        // Only kept.bmp remains: neither failed write left a temporary or partial file in the
        // folder.
        EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"kept.bmp"}));

        ASSERT_EQ(preview(kept), CARDPAINT_OK);
        // With room again, the file holds exactly the bytes of an in-memory commit.
        EXPECT_EQ(readFile(kept), commit(canvas.get()));
    }
}

}  // namespace
}  // namespace cardpaint_test
