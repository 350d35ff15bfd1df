// Text lands at its baseline position, in the canvas's font.
#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cardpaint.h"

namespace cardpaint_test {
namespace {

// One case of the baseline test: the text is drawn with its pen at (x, y), y is treated as the
// baseline, and descends picks which bottom bound the test applies.
struct TextCase {
    const char* name;
    const char* text;
    double x, y;
    bool descends;  // a letter below the baseline
};

class TextPosition : public ::testing::TestWithParam<TextCase> {};

// Draws at point size 30, commits, decodes and takes the box around the dark pixels, then checks
// it against the pen. For "Latin" at (20, 60) the left edge must fall in 18..26, the top in
// 26..45, the bottom at or above 63, and the right edge below 180.
TEST_P(TextPosition, DarkPixelsOnlyAroundTheBaseline) {
    if (!fontAvailable()) {
        GTEST_SKIP() << "font missing: " << CARDPAINT_TEST_FONT;
    }
    const TextCase& c = GetParam();
    // 400 by 200 leaves room for every case; "Mixed" at (40, 170) may reach down to 180 and still
    // stay on the canvas.
    Canvas canvas(1, 0, 400, 200);
    ASSERT_EQ(DrawDrawSetFont(canvas.get(), CARDPAINT_TEST_FONT, 30), CARDPAINT_OK);
    ASSERT_EQ(DrawDrawText(canvas.get(), c.text, c.x, c.y), CARDPAINT_OK);
    const Box box = darkBox(decode(commit(canvas.get())));
    // Stops the test before any bound is compared when the box is inverted, which the message
    // reports as nothing drawn.
    ASSERT_GE(box.right, box.left) << "nothing was drawn";
    // Point size 30 gives glyphs about 28 pixels tall above the baseline.
    EXPECT_GE(box.left, c.x - 2);
    EXPECT_LE(box.left, c.x + 6);
    EXPECT_GE(box.top, c.y - 34);
    EXPECT_LE(box.top, c.y - 15);
    // Text with descenders must reach below the baseline, but by at most 10 pixels; other text
    // gets only a 3-pixel allowance under it.
    if (c.descends) {
        EXPECT_GT(box.bottom, c.y);
        EXPECT_LE(box.bottom, c.y + 10);
    } else {
        EXPECT_LE(box.bottom, c.y + 3);
    }
    EXPECT_LT(box.right, c.x + 160);
}

// The generator turns each case's name into the test suffix, so the names must be unique and made
// of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextPosition,
    ::testing::Values(TextCase{"Latin", "HELLO", 20, 60, false},
                      TextCase{"LatinDescender", "Hgjp", 150, 150, true},
                      TextCase{"Chinese", "\xe5\xa7\x93\xe5\x90\x8d", 200, 80, true},
                      TextCase{"Mixed", "ID \xe5\xbc\xa0\xe4\xb8\x89", 40, 170, true}),
    [](const auto& param) { return std::string(param.param.name); });

// One box spans both letters only if the second call kept the first letter. "A" at (10, 40) gives
// left < 20 and top < 40; "B" at (200, 180) gives right > 200 and bottom >= 170.
TEST(Text, LaterCallsPaintOntoTheSameCanvas) {
    if (!fontAvailable()) {
        GTEST_SKIP() << "font missing";
    }
    Canvas canvas(1, 0, 300, 200);
    DrawDrawSetFont(canvas.get(), CARDPAINT_TEST_FONT, 30);
    ASSERT_EQ(DrawDrawText(canvas.get(), "A", 10, 40), CARDPAINT_OK);
    ASSERT_EQ(DrawDrawText(canvas.get(), "B", 200, 180), CARDPAINT_OK);
    const Box box = darkBox(decode(commit(canvas.get())));
    EXPECT_LT(box.left, 20);
    EXPECT_LT(box.top, 40);
    EXPECT_GT(box.right, 200);
    EXPECT_GE(box.bottom, 170);
}

// Height counts rows inclusively (bottom - top + 1). 48 points is four times 12, so requiring more
// than three times the height leaves slack for rounding.
TEST(Text, LargerPointSizeDrawsTallerGlyphs) {
    if (!fontAvailable()) {
        GTEST_SKIP() << "font missing";
    }
    long heights[2];
    const float sizes[2] = {12, 48};
    for (int i = 0; i < 2; ++i) {
        // Baseline 100 on a 120-row canvas: going by the 28-pixel figure at size 30, a 48-point
        // "H" stands about 45 pixels tall and still fits.
        Canvas canvas(1, 0, 300, 120);
        DrawDrawSetFont(canvas.get(), CARDPAINT_TEST_FONT, sizes[i]);
        ASSERT_EQ(DrawDrawText(canvas.get(), "H", 10, 100), CARDPAINT_OK);
        const Box box = darkBox(decode(commit(canvas.get())));
        heights[i] = box.bottom - box.top + 1;
    }
    EXPECT_GT(heights[1], 3 * heights[0]);
}

// There is no skip here, because only the trace is checked: two lines, the font exactly as set and
// the text exactly as passed. The draw's return value is ignored.
TEST(Text, TracesTheFontAndTheTextOnStandardOutput) {
    Canvas canvas(1, 0, 200, 80);
    DrawDrawSetFont(canvas.get(), CARDPAINT_TEST_FONT, 20);
    // Capture must begin before the draw; GetCapturedStdout ends it and returns everything printed
    // in between.
    testing::internal::CaptureStdout();
    DrawDrawText(canvas.get(), "居住证 abc", 10, 40);
    EXPECT_EQ(std::string("DrawDrawText Font:") + CARDPAINT_TEST_FONT +
                  "\nDrawDrawText sWchar:居住证 abc\n",
              testing::internal::GetCapturedStdout());
}

// No font set: the text is drawn all the same, and the trace names the empty font.
TEST(Text, WithoutAFontTheSystemDefaultIsUsed) {
    // DrawDrawSetFont is never called, so the expected trace has nothing after "Font:".
    Canvas canvas(1, 0, 300, 100);
    testing::internal::CaptureStdout();
    ASSERT_EQ(DrawDrawText(canvas.get(), "HELLO \xe5\xa7\x93", 20, 60), CARDPAINT_OK);
    EXPECT_EQ("DrawDrawText Font:\nDrawDrawText sWchar:HELLO \xe5\xa7\x93\n",
              testing::internal::GetCapturedStdout());
    const Box box = darkBox(decode(commit(canvas.get())));
    ASSERT_GE(box.right, box.left) << "nothing was drawn";
    EXPECT_LE(box.bottom, 60 + 3);
}

// Family names draw whether or not they hold blanks; the trace shows the name as set.
TEST(Text, FontFamilyNamesDraw) {
    // The same family appears with a blank and with a hyphen. Each pass gets a fresh canvas, and
    // SCOPED_TRACE adds the family to any failure message.
    for (const char* family : {"DejaVu Sans", "WenQuanYi Micro Hei", "DejaVu-Sans"}) {
        SCOPED_TRACE(family);
        Canvas canvas(1, 0, 300, 100);
        ASSERT_EQ(DrawDrawSetFont(canvas.get(), family, 30), CARDPAINT_OK);
        testing::internal::CaptureStdout();
        ASSERT_EQ(DrawDrawText(canvas.get(), "ABC", 20, 60), CARDPAINT_OK);
        EXPECT_EQ(std::string("DrawDrawText Font:") + family + "\nDrawDrawText sWchar:ABC\n",
                  testing::internal::GetCapturedStdout());
        const Box box = darkBox(decode(commit(canvas.get())));
        EXPECT_GE(box.right, box.left) << "nothing was drawn";
    }
}

// A family name with bold, weight and italic settings draws the family's matching face;
// the settings apply in order, a later style replacing an earlier one.
struct FaceCase {
    // Passed to the four setters in this order by drawnWith, so the order of the fields is the
    // order in which the styles apply.
    const char* name;
    int strong, weight, italic, underline;
    const char* file;  // the face the text must look like
};

class FamilyFace : public ::testing::TestWithParam<FaceCase> {};

// Uses EXPECT rather than ASSERT because ASSERT needs a void function. With null settings no
// setter runs, so the face is drawn exactly as loaded.
std::vector<unsigned char> drawnWith(const char* font, const FaceCase* settings) {
    Canvas canvas(1, 0, 300, 60);
    EXPECT_EQ(DrawDrawSetFont(canvas.get(), font, 30), CARDPAINT_OK);
    if (settings != nullptr) {
        // Order matters: StrongThenItalic expects the oblique file, not the bold oblique one, and
        // a set underline expects the plain file.
        DrawSetTextIsStrong(canvas.get(), settings->strong);
        DrawSetTextFontWeight(canvas.get(), settings->weight);
        DrawSetTextIsItalic(canvas.get(), settings->italic);
        DrawSetTextIsUnderline(canvas.get(), settings->underline);
    }
    EXPECT_EQ(DrawDrawText(canvas.get(), "Name 42", 10, 40), CARDPAINT_OK);
    return commit(canvas.get());
}

// The committed bytes must match exactly, so any one pixel that differs between the
// family-plus-styles draw and the direct file draw fails the case.
TEST_P(FamilyFace, DrawsTheFamilysMatchingFile) {
    const FaceCase& c = GetParam();
    const std::string file = std::string("/usr/share/fonts/truetype/dejavu/") + c.file;
    if (access(file.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "font missing: " << file;
    }
    EXPECT_EQ(drawnWith("DejaVu Sans", &c), drawnWith(file.c_str(), nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FamilyFace,
    ::testing::Values(FaceCase{"Plain", 0, 0, 0, 0, "DejaVuSans.ttf"},
                      FaceCase{"Strong", 1, 0, 0, 0, "DejaVuSans-Bold.ttf"},
                      FaceCase{"Weight700", 0, 700, 0, 0, "DejaVuSans-Bold.ttf"},
                      FaceCase{"Italic", 0, 0, 1, 0, "DejaVuSans-Oblique.ttf"},
                      FaceCase{"Weight700Italic", 0, 700, 1, 0, "DejaVuSans-BoldOblique.ttf"},
                      FaceCase{"StrongThenItalic", 1, 0, 1, 0, "DejaVuSans-Oblique.ttf"},
                      FaceCase{"UnderlineClearsTheStyle", 1, 0, 1, 1, "DejaVuSans.ttf"}),
    [](const auto& param) { return std::string(param.param.name); });

// Counts every dark pixel over all rows and columns, giving a measure of ink for comparing plain
// and bold.
size_t darkPixels(const std::vector<unsigned char>& bmp) {
    const Magick::Image picture = decode(bmp);
    size_t count = 0;
    for (size_t y = 0; y < picture.rows(); ++y) {
        for (size_t x = 0; x < picture.columns(); ++x) {
            count += dark(picture, x, y) ? 1 : 0;
        }
    }
    return count;
}

// A font file with a regular face only (as most Chinese fonts are) is drawn thickened
// for bold or a bold weight; a file that is itself bold, and lighter weights, are drawn
// as they are.
TEST(Text, BoldThickensAFontFileWithoutABoldFace) {
    const char* const boldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!fontAvailable() || access(boldFile, R_OK) != 0) {
        GTEST_SKIP() << "fonts missing";
    }
    const FaceCase plain{"", 0, 0, 0, 0, ""};
    const FaceCase strong{"", 1, 0, 0, 0, ""};
    const FaceCase heavy{"", 0, 800, 0, 0, ""};
    const FaceCase light{"", 0, 300, 0, 0, ""};
    const size_t regular = darkPixels(drawnWith(CARDPAINT_TEST_FONT, &plain));
    // Over 100 dark pixels keeps the ratio meaningful. With regular = 400, bold must exceed 400 *
    // 5 / 4 = 500 (integer division).
    ASSERT_GT(regular, 100u);
    EXPECT_GT(darkPixels(drawnWith(CARDPAINT_TEST_FONT, &strong)), regular * 5 / 4);
    EXPECT_GT(darkPixels(drawnWith(CARDPAINT_TEST_FONT, &heavy)), regular * 5 / 4);
    // Weight 300 must match plain byte for byte. For a file that is already bold, the strong
    // setting must add no thickening.
    EXPECT_EQ(drawnWith(CARDPAINT_TEST_FONT, &light), drawnWith(CARDPAINT_TEST_FONT, &plain));
    EXPECT_EQ(drawnWith(boldFile, &strong), drawnWith(boldFile, &plain));
}

// Bold adds no failure of its own: any point size draws bold exactly when it draws plain.
TEST(Text, BoldDrawsWhereverPlainDraws) {
    if (!fontAvailable()) {
        GTEST_SKIP() << "font missing: " << CARDPAINT_TEST_FONT;
    }
    testing::internal::CaptureStdout();
    // Zero, negative, tiny, NaN and infinite sizes. Only plain and bold giving the same result is
    // required, not success.
    for (const float size : {0.0f, -12.0f, 0.1f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()}) {
        int results[2];
        for (const int strong : {0, 1}) {
            Canvas canvas(1, 0, 60, 40);
            DrawDrawSetFont(canvas.get(), CARDPAINT_TEST_FONT, size);
            DrawSetTextIsStrong(canvas.get(), strong);
            results[strong] = DrawDrawText(canvas.get(), "Ab", 10, 30);
        }
        EXPECT_EQ(results[1], results[0]) << "size " << size;
    }
    testing::internal::GetCapturedStdout();
}

// The generic family names draw, in a font that has Chinese where the system has one.
TEST(Text, GenericFamilyNamesDrawChinese) {
    if (!fontAvailable()) {
        GTEST_SKIP() << "no Chinese font: " << CARDPAINT_TEST_FONT;
    }
    // Two glyphs at 30 points must span at least 40 pixels; a narrower box is taken to mean the
    // Chinese glyphs were not drawn.
    for (const char* family : {"sans-serif", "Sans", "serif", "monospace"}) {
        SCOPED_TRACE(family);
        Canvas canvas(1, 0, 200, 60);
        EXPECT_EQ(DrawDrawSetFont(canvas.get(), family, 30), CARDPAINT_OK);
        testing::internal::CaptureStdout();
        const int drawn = DrawDrawText(canvas.get(), "\xe5\xa7\x93\xe5\x90\x8d", 10, 40);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(drawn, CARDPAINT_OK);
        const Box box = darkBox(decode(commit(canvas.get())));
        EXPECT_GE(box.right - box.left, 40) << "no Chinese glyphs drawn";
    }
}

// DrawDrawSetFont's result is not checked, because the missing file is reported by DrawDrawText.
// An escaping exception would fail the test instead.
TEST(Text, UnknownFontIsReportedNotThrown) {
    Canvas canvas(1, 0, 200, 80);
    DrawDrawSetFont(canvas.get(), "/nonexistent/font-file.ttf", 20);
    EXPECT_EQ(DrawDrawText(canvas.get(), "abc", 10, 40), CARDPAINT_IMAGE_ERROR);
}

// Setting a 400-character name still returns CARDPAINT_OK; the failure shows up only when drawing.
TEST(Text, OverlongFontNameIsCut) {
    Canvas canvas(1, 0, 200, 80);
    const std::string longName(400, 'f');
    EXPECT_EQ(DrawDrawSetFont(canvas.get(), longName.c_str(), 20), CARDPAINT_OK);
    // The cut name is still an unknown font: the call fails cleanly.
    EXPECT_EQ(DrawDrawText(canvas.get(), "abc", 10, 40), CARDPAINT_IMAGE_ERROR);
}

}  // namespace
}  // namespace cardpaint_test
