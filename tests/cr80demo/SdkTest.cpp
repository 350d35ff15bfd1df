// KQCR80Printer.so without a printer: argument checks, the functions without meaning
// for a rewritable printer, and the canvas up to the print data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LibCR80SDK.h"
#include "PrintRaster.h"
#include "ScratchDir.h"

namespace {

// Every test shares one LibCR80SDK object, loaded once from KQCR80_SDK_DIR and never freed.
class Cr80Sdk : public ::testing::Test {
  protected:
    // gtest runs this once, before the suite's first test. The loader's trace is captured only so
    // it can be thrown away.
    static void SetUpTestSuite() {
        sdk = new LibCR80SDK();
        testing::internal::CaptureStdout();
        // String-literal joining adds the trailing slash, because the loader joins the directory
        // and file name directly.
        const int rc = sdk->LoadLibCR80SDK("KQCR80Printer.so", KQCR80_SDK_DIR "/");
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(0, rc);
    }
    void SetUp() override { ASSERT_NE(nullptr, sdk); }
    // Clears printer T1's canvas so the next test starts without one. In tests that made no
    // canvas, this returns KQCR80_NO_CANVAS, which is ignored.
    void TearDown() override { sdk->libCR80ClearCanvas("T1"); }

    // The committed print data of printer T1's canvas.
    std::vector<uint8_t> commit() {
        int size = 0;
        EXPECT_EQ(KQCR80_OK, sdk->libCR80CommitCanvas("T1", nullptr, &size));
        std::vector<uint8_t> data(static_cast<size_t>(size > 0 ? size : 1), 0);
        EXPECT_EQ(KQCR80_OK, sdk->libCR80CommitCanvas("T1", data.data(), &size));
        return data;
    }

    // Loaded for the whole process, as the program keeps its SDK.
    static LibCR80SDK* sdk;
};
LibCR80SDK* Cr80Sdk::sdk = nullptr;

TEST_F(Cr80Sdk, NullAndShortArgumentsAreRefused) {
    char text[8] = {0};
    int n = 0;
    // All calls run while the array is being built, in the order written. Each call breaks one
    // rule: a null pointer, an empty serial number, a zero length, size or width, or a value off
    // the card. 1017 is one more than the 1016-dot width of committed pictures.
    const int refused[] = {
        sdk->libCR80EnumUsbPrt(nullptr, &n, &n),
        sdk->libCR80EnumUsbPrt(text, nullptr, &n),
        sdk->libCR80SelectPrt(nullptr),
        sdk->libCR80SelectPrt(""),
        sdk->libCR80IsFeederNoEmpty("T1", nullptr),
        sdk->libCR80GetCardPos(nullptr, &n),
        sdk->libCR80GetPrtInfo("T1", text, 0),
        sdk->libCR80GetRbnAndFilmRemaining("T1", nullptr),
        sdk->libCR80TranslateSDKErrCode(0, nullptr, 10),
        sdk->libCR80CardInject(nullptr, 0),
        sdk->libCR80CardEject(nullptr, 4),
        sdk->libCR80PrepareCanvas(nullptr, 0, 0),
        sdk->libCR80SetFont("T1", nullptr, 30),
        sdk->libCR80SetFont("T1", "font.ttc", 0),
        sdk->libCR80DrawText("T1", nullptr, 0, 1, 1, 0, 0),
        sdk->libCR80DrawImage("T1", nullptr, 0, 0, 10, 10),
        sdk->libCR80DrawQRCode("T1", "abc", 0, 0, 0, 10),
        sdk->libCR80CommitCanvas("T1", nullptr, nullptr),
        sdk->libCR80GetPreviewImg("T1", nullptr, text, &n),
        sdk->libCR80PrintDraw("T1", nullptr, 100, 0, 0),
        sdk->libCR80PrintDraw("T1", text, 0, 0, 0),
        sdk->libCR80SetPreviewImg("T1", 0, 90, 0, 0, 0),
        sdk->libCR80SetEraseRect("T1", 0, 0, 1017, 10),
        sdk->libCR80SetEraseRect("T1", -1, 0, 10, 10),
    };
    // The index in the message shows which entry of the array failed.
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i)
        EXPECT_EQ(KQCR80_BAD_ARGUMENT, refused[i]) << "call " << i;

    // Canvas functions before any canvas.
    EXPECT_EQ(KQCR80_NO_CANVAS, sdk->libCR80DrawText("T1", "x", 0, 1, 1, 0, 0));
    // The canvas functions check that T1 has a canvas and answer KQCR80_NO_CANVAS when it does
    // not.
    EXPECT_EQ(KQCR80_NO_CANVAS, sdk->libCR80CommitCanvas("T1", nullptr, &n));
    EXPECT_EQ(KQCR80_NO_CANVAS, sdk->libCR80ClearCanvas("T1"));
    EXPECT_EQ(KQCR80_NO_CANVAS, sdk->libCR80GetPreviewImg("T1", text, text, &n));
    // Data that are no picture.
    EXPECT_EQ(KQCR80_BAD_LENGTH, sdk->libCR80PrintDraw("T1", "BM not a bitmap", 15, 0, 0));
}

TEST_F(Cr80Sdk, FunctionsWithoutMeaningSayNotSupported) {
    // Every call gets null or zero arguments, yet the answer is KQCR80_NOT_SUPPORTED rather than
    // KQCR80_BAD_ARGUMENT. So these functions answer before looking at any argument.
    const int answers[] = {
        sdk->libCR80UsbSetTimeout(nullptr, 0),
        sdk->libCR80EnumTcpPrt(nullptr, nullptr, nullptr),
        sdk->libCR80TcpSetTimeout(nullptr, 0),
        sdk->libCR80PrtReset(nullptr),
        sdk->libCR80PrtRestart(nullptr),
        sdk->libCR80GetPrtManufInfo(nullptr, nullptr, 0),
        sdk->libCR80QueryPrtStatus(nullptr, nullptr),
        sdk->libCR80QueryPrtStatusEx(nullptr, nullptr, 0),
        sdk->libCR80TranslatePrtCode(nullptr, 0, nullptr, 0),
        sdk->libCR80GetSN(nullptr, nullptr, 0),
        sdk->libCR80RibbonSettingsRW(nullptr, 1, nullptr, 0),
        sdk->libCR80CardSettingsRW(nullptr, 1, nullptr, 0),
        sdk->libCR80EthernetSetup(nullptr, nullptr),
        sdk->libCR80SetCanvasPortrait(nullptr, 1),
        sdk->libCR80SetImgSharpness(nullptr, 0),
        sdk->libCR80SetCoatRgn(nullptr, 0, 0, 0, 0),
        sdk->libCR80SetYmcRgn(nullptr, 0, 0, 0, 0),
        sdk->libCR80SetKRgn(nullptr, 0, 0, 0, 0),
        sdk->libCR80SetHalfRibbonOffset(nullptr, 0),
        sdk->libCR80SetCodeColor(nullptr, 0, 0, 0),
        sdk->libCR80SetBarCodePara(nullptr, 0, 0, 0),
        sdk->libCR80SetTextRotation(nullptr, 90),
        sdk->libCR80SetImagePara(nullptr, 0, 0, 0),
        sdk->libCR80SetWaterMarkParam(nullptr, 0, 0),
        sdk->libCR80SetWaterMarkHalftone(nullptr, 0),
        sdk->libCR80SetHalftoneMethod(nullptr, 0),
        sdk->libCR80DrawBarCode(nullptr, nullptr, 0, 0, 0, 0),
        sdk->libCR80DrawWaterMark(nullptr, nullptr, 0, 0, 0, 0),
        sdk->libCR80CardMove(nullptr, 0),
        sdk->libCR80GetCardType(nullptr, nullptr),
        sdk->libCR80M1CardGetSN(nullptr, nullptr, 0),
        sdk->libCR80M1CardPwdAuth(nullptr, 0, 0, nullptr),
        sdk->libCR80M1CardRead(nullptr, 0, nullptr, 0),
        sdk->libCR80M1CardWrite(nullptr, 0, nullptr, 0),
        sdk->libCR80CardRecycling(nullptr),
        sdk->libCR80CardInjectStop(nullptr),
        sdk->libCR80CardInjectPlus(nullptr, 0, 0),
        sdk->libCR80CardEjectHoldingSettingsRW(nullptr, 0, nullptr),
        sdk->libCR80PreCardInject(nullptr, 0),
        sdk->libCR80PrePrintDraw(nullptr, nullptr, 0),
    };
    for (size_t i = 0; i < sizeof answers / sizeof answers[0]; ++i)
        EXPECT_EQ(KQCR80_NOT_SUPPORTED, answers[i]) << "call " << i;
}

TEST_F(Cr80Sdk, ErrorTextsAreCutAtCharacterBoundaries) {
    char text[64];
    ASSERT_EQ(0, sdk->libCR80TranslateSDKErrCode(KQCR80_NOT_SUPPORTED, text, sizeof text));
    EXPECT_STREQ("功能不支持", text);
    // Each character of this text takes 3 bytes in UTF-8. A 5-byte buffer holds one character and
    // the terminator, while two characters would need 7, so the text ends after the first
    // character instead of splitting the second.
    ASSERT_EQ(0, sdk->libCR80TranslateSDKErrCode(KQCR80_NOT_SUPPORTED, text, 5));
    EXPECT_STREQ("功", text);
    // Code 601 has its own text, separate from the SDK's own error constants.
    ASSERT_EQ(0, sdk->libCR80TranslateSDKErrCode(601, text, sizeof text));
    EXPECT_STREQ("没有该序列号的打印机", text);
    // A code with no text of its own still returns 0, with a fixed fallback text.
    ASSERT_EQ(0, sdk->libCR80TranslateSDKErrCode(12345, text, sizeof text));
    EXPECT_STREQ("未知错误代码", text);
}

// Font names may hold blanks, as family names usually do; a family fontconfig does
// not know stays a name for the drawing library.
TEST_F(Cr80Sdk, FontFamilyNamesDraw) {
    // Two names with blanks and one with a hyphen. Each must reach the drawing step and give
    // visible ink.
    const char* const names[] = {"DejaVu Sans", "WenQuanYi Micro Hei", "DejaVu-Sans"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // A new canvas for each name, so the dark count below covers only that name's text.
        ASSERT_EQ(KQCR80_OK, sdk->libCR80PrepareCanvas("T1", 0, 0));
        ASSERT_EQ(KQCR80_OK, sdk->libCR80SetFont("T1", name, 30));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int rc = sdk->libCR80DrawText("T1", "ABC", 0, 100, 200, 0, 0);
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(KQCR80_OK, rc);
        const std::vector<uint8_t> data = commit();
        kqcr80::Picture picture;
        ASSERT_TRUE(kqcr80::decodeBmp(data.data(), data.size(), &picture));
        int dark = 0;
        // Each bool adds 0 or 1, so dark counts the dark pixels.
        for (bool d : picture.dark) dark += d;
        EXPECT_GT(dark, 100);
    }
}

TEST_F(Cr80Sdk, CanvasGivesPrintDataOfTheCard) {
    ASSERT_EQ(KQCR80_OK, sdk->libCR80PrepareCanvas("T1", 0, 0));
    // A missing font file falls back to a CJK font and still draws.
    testing::internal::CaptureStderr();
    ASSERT_EQ(KQCR80_OK, sdk->libCR80SetFont("T1", "./fonts/missing.ttc", 30));
    // The missing path is named on standard error, yet SetFont still returns KQCR80_OK.
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("\"./fonts/missing.ttc\" not found"));
    testing::internal::CaptureStdout();
    ASSERT_EQ(KQCR80_OK, sdk->libCR80DrawText("T1", "样本 ABC", 0, 100, 200, 0, 0));
    testing::internal::GetCapturedStdout();

    int size = 0;
    ASSERT_EQ(KQCR80_OK, sdk->libCR80CommitCanvas("T1", nullptr, &size));
    // More than 54 bytes: the 14-byte file header plus the 40-byte info header that smallBmp also
    // writes, followed by pixel data.
    ASSERT_GT(size, 54);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    int small = size - 1;
    // A buffer one byte short is refused, and size is overwritten with the size needed.
    EXPECT_EQ(KQCR80_BAD_LENGTH, sdk->libCR80CommitCanvas("T1", data.data(), &small));
    EXPECT_EQ(size, small) << "the size needed";
    const std::vector<uint8_t> upright = commit();

    kqcr80::Picture picture;
    ASSERT_TRUE(kqcr80::decodeBmp(upright.data(), upright.size(), &picture));
    ASSERT_EQ(1016, picture.width);
    ASSERT_EQ(648, picture.height);
    int inside = 0, outside = 0;
    // Dark pixels are counted inside the box x 100 to 259 and y 166 to 209, 160 by 44 dots around
    // the (100, 200) drawing point. None may lie outside it.
    for (int y = 0; y < 648; ++y)
        for (int x = 0; x < 1016; ++x)
            if (picture.dark[static_cast<size_t>(y) * 1016 + x])
                (x >= 100 && x < 260 && y > 165 && y < 210 ? inside : outside)++;
    EXPECT_GT(inside, 200);
    EXPECT_EQ(0, outside);
    // A truncated picture is refused.
    EXPECT_FALSE(kqcr80::decodeBmp(upright.data(), upright.size() - 1, &picture));

    // Sets a 180-degree turn, which the next commit applies to the print data.
    ASSERT_EQ(KQCR80_OK, sdk->libCR80SetPreviewImg("T1", 0, 180, 0, 0, 0));
    const std::vector<uint8_t> turned = commit();
    kqcr80::Picture a, b;
    ASSERT_TRUE(kqcr80::decodeBmp(upright.data(), upright.size(), &a));
    ASSERT_TRUE(kqcr80::decodeBmp(turned.data(), turned.size(), &b));
    // toRaster packs each picture into rows of kRasterRowBytes bytes. As the bit lambda reads it,
    // dot d of a row is bit 7 - d % 8 of byte d / 8, so the first dot is the high bit.
    const std::vector<uint8_t> ra = kqcr80::toRaster(a), rb = kqcr80::toRaster(b);
    int differing = 0;
    for (int r = 0; r < kqcr80::kRasterRows; ++r)
        for (int d = 0; d < kqcr80::kRasterDots; ++d) {
            const auto bit = [](const std::vector<uint8_t>& v, int row, int dot) {
                return (v[static_cast<size_t>(row) * kqcr80::kRasterRowBytes + dot / 8] >>
                        (7 - dot % 8)) &
                       1;
            };
            // A half turn should send row r, dot d of the upright raster to row 943 - r, dot 671 -
            // d of the turned one. For example, row 0, dot 0 is compared with row 943, dot 671.
            differing += bit(ra, r, d) != bit(rb, 943 - r, 671 - d);
        }
    EXPECT_EQ(0, differing);

    kqtest::ScratchDir tree;
    std::vector<char> path(KQCR80_PATH_CAPACITY, 0);
    const std::string name = tree.path() + "/preview.bmp";
    // The copy includes the terminator (size + 1), and the rest of the KQCR80_PATH_CAPACITY buffer
    // stays zero.
    std::memcpy(path.data(), name.c_str(), name.size() + 1);
    int length = 0;
    // Writes the given print data to the named file. The path is left as it was, and length is set
    // to the path's length in bytes.
    ASSERT_EQ(KQCR80_OK, sdk->libCR80GetPreviewImg("T1", turned.data(), path.data(), &length));
    EXPECT_EQ(name, path.data());
    EXPECT_EQ(static_cast<int>(name.size()), length);
    EXPECT_TRUE(kqtest::readFile(name) == std::string(turned.begin(), turned.end()));
}

// A small 24-bit BMP, bottom-up, for the malformed-data table below.
std::vector<uint8_t> smallBmp(int width, int height) {
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + static_cast<size_t>(stride) * height, 0xFF);
    const auto put = [&b](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<uint32_t>(b.size()), 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    std::fill(b.begin() + 34, b.begin() + 54, 0);
    return b;
}

// One header field to overwrite: its offset, its new value, and how many little-endian bytes it
// spans.
struct BmpField {
    const char* name;
    size_t at;
    uint32_t value;
    int bytes;
};

// Print data whose header claims more than the bytes hold, or a form no BMP has, is
// refused before any printer is asked; nothing past the data is read.
TEST_F(Cr80Sdk, MalformedPrintDataIsRefused) {
    // With a 4×4 picture, only 48 pixel bytes follow the header. A width of 4000 would need 12000
    // bytes in one row, and a height of 4000 would need 48000 bytes. 0x80000000 read as a signed
    // 32-bit height is INT_MIN, which has no positive counterpart. 8 bits per pixel with no colour
    // count calls for a 256-entry palette of 1024 bytes.
    const BmpField fields[] = {
        {"pixel data beyond the end", 10, 0xFFFFFFF0u, 4},
        {"header larger than the data", 14, 0x7FFFFFFFu, 4},
        {"header smaller than an info header", 14, 12, 4},
        {"zero width", 18, 0, 4},
        {"negative width", 18, 0xFFFFFFFFu, 4},
        {"width the rows cannot hold", 18, 4000, 4},
        {"zero height", 22, 0, 4},
        {"height the data cannot hold", 22, 4000, 4},
        {"most negative height", 22, 0x80000000u, 4},
        {"2 bits per pixel", 28, 2, 2},
        {"16 bits without masks", 28, 16, 2},
        {"run-length compression", 30, 1, 4},
        {"masks for 24 bits", 30, 3, 4},
        {"palette beyond the end", 28, 8, 2},
    };
    for (const BmpField& f : fields) {
        std::vector<uint8_t> bmp = smallBmp(4, 4);
        // Each case starts from a valid picture, so only the named field is wrong.
        for (int i = 0; i < f.bytes; ++i) bmp[f.at + i] = static_cast<uint8_t>(f.value >> (8 * i));
        // Copied to a buffer of exactly its size, so ASan sees any read past it.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bmp.size()]);
        std::memcpy(exact.get(), bmp.data(), bmp.size());
        EXPECT_EQ(KQCR80_BAD_LENGTH,
                  sdk->libCR80PrintDraw("T1", exact.get(), static_cast<int>(bmp.size()), 0, 0))
            << f.name;
    }
    const std::vector<uint8_t> good = smallBmp(4, 4);
    // 1 and 2 bytes cut the signature, 53 cuts the headers, and 101 is one byte short of the
    // 102-byte picture.
    const int shortSizes[] = {1, 2, 53, static_cast<int>(good.size()) - 1};
    for (int size : shortSizes) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[static_cast<size_t>(size)]);
        std::memcpy(exact.get(), good.data(), static_cast<size_t>(size));
        EXPECT_EQ(KQCR80_BAD_LENGTH, sdk->libCR80PrintDraw("T1", exact.get(), size, 0, 0)) << size;
    }
    // A negative length is an argument error, not a length error.
    EXPECT_EQ(KQCR80_BAD_ARGUMENT, sdk->libCR80PrintDraw("T1", good.data(), -1, 0, 0));
    // Masks of 32 bits do not overflow the colour scaling.
    std::vector<uint8_t> masks = smallBmp(1, 1);
    masks.resize(66 + 4, 0);
    masks[10] = 66;
    masks[28] = 32;
    masks[30] = 3;
    for (size_t i = 54; i < 66; ++i) masks[i] = 0xFF;
    std::memset(masks.data() + 66, 0xC0, 4);
    kqcr80::Picture picture;
    ASSERT_TRUE(kqcr80::decodeBmp(masks.data(), masks.size(), &picture));
    EXPECT_FALSE(picture.dark[0]) << "0xC0C0C0C0 of 0xFFFFFFFF is a light grey";
}

// A named serial number held as raw bytes, so it can be made without a terminator.
struct SnCase {
    const char* name;
    std::vector<char> sn;
};

// Serial numbers that are no text the library takes, and values no canvas has.
TEST_F(Cr80Sdk, HostileSerialNumbersAndValues) {
    // 256 bytes with no terminator anywhere, so a reader that stops within 256 bytes finds no end
    // to the string.
    std::vector<char> unterminated(256, 'A');
    std::vector<char> empty(1, '\0');
    const SnCase sns[] = {{"unterminated within 256 bytes", unterminated}, {"empty", empty}};
    for (const SnCase& c : sns) {
        const char* sn = c.sn.data();
        int n = 0;
        char text[KQCR80_TEXT_CAPACITY];
        // All calls that take a serial number refuse both kinds, including the empty one.
        const int answers[] = {
            sdk->libCR80SelectPrt(sn),
            sdk->libCR80PrepareCanvas(sn, 0, 0),
            sdk->libCR80ClearCanvas(sn),
            sdk->libCR80SetTextColor(sn, 0, 0, 0),
            sdk->libCR80DrawText(sn, "x", 0, 0, 0, 0, 0),
            sdk->libCR80CommitCanvas(sn, nullptr, &n),
            sdk->libCR80GetRbnAndFilmRemaining(sn, text),
            sdk->libCR80IsFeederNoEmpty(sn, &n),
            sdk->libCR80CardInject(sn, 0),
            sdk->libCR80SetEraseRect(sn, 0, 0, 10, 10),
        };
        for (size_t i = 0; i < sizeof answers / sizeof answers[0]; ++i)
            EXPECT_EQ(KQCR80_BAD_ARGUMENT, answers[i]) << c.name << ", call " << i;
    }

    char list[8] = "x";
    int length = -1, count = 5;
    // A negative length is refused, and the list and length are left as they were.
    EXPECT_EQ(KQCR80_BAD_ARGUMENT, sdk->libCR80EnumUsbPrt(list, &length, &count));
    EXPECT_EQ(-1, length);
    EXPECT_STREQ("x", list);
    length = std::numeric_limits<int>::min();
    EXPECT_EQ(KQCR80_BAD_ARGUMENT, sdk->libCR80EnumUsbPrt(list, &length, &count));
    char one[1];
    EXPECT_EQ(KQCR80_BAD_ARGUMENT, sdk->libCR80TranslateSDKErrCode(0, one, -3));
    // INT_MIN as a code, with a one-byte buffer: the call succeeds and writes only the terminator,
    // as no character fits.
    EXPECT_EQ(KQCR80_OK, sdk->libCR80TranslateSDKErrCode(std::numeric_limits<int>::min(), one, 1));
    EXPECT_STREQ("", one);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Odd values throughout: a canvas made with 7 and -7, then NaN, infinite and negative values
    // for positions, sizes, spacing and angles, and an empty font name. Each call may draw, report
    // a failed drawing or refuse, but it must return one of those three answers.
    ASSERT_EQ(KQCR80_OK, sdk->libCR80PrepareCanvas("T1", 7, -7));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int drawn[] = {
        sdk->libCR80DrawQRCode("T1", "abc", nan, inf, 40, 40),
        sdk->libCR80DrawQRCode("T1", "abc", 0, 0, inf, inf),
        sdk->libCR80DrawQRCode("T1", "abc", 0, 0, nan, 40),
        sdk->libCR80DrawImage("T1", "", -inf, 0, 40, 40),
        sdk->libCR80SetTextSpacing("T1", nan, -inf),
        sdk->libCR80SetFont("T1", "", 12),
        sdk->libCR80SetFont("T1", "x", std::numeric_limits<float>::infinity()),
        sdk->libCR80DrawText("T1", "Ab", 0, nan, -inf, nan, nan),
        sdk->libCR80SetEraseRect("T1", nan, 0, 10, 10),
        sdk->libCR80SetEraseRect("T1", 0, 0, inf, 10),
        sdk->libCR80SetPreviewImg("T1", -1, -180, -1, 1000, -1),
    };
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    for (size_t i = 0; i < sizeof drawn / sizeof drawn[0]; ++i) {
        const int rc = drawn[i];
        EXPECT_TRUE(rc == KQCR80_OK || rc == KQCR80_DRAW_FAILED || rc == KQCR80_BAD_ARGUMENT)
            << "call " << i << ": " << rc;
    }
    const std::vector<uint8_t> data = commit();
    kqcr80::Picture picture;
    // After all that, the canvas still commits a full 1016×648 picture.
    ASSERT_TRUE(kqcr80::decodeBmp(data.data(), data.size(), &picture));
    EXPECT_EQ(1016, picture.width);
    EXPECT_EQ(648, picture.height);
}

// After the library is cleared, a canvas is gone and calls say so; the library can be
// used again.
TEST_F(Cr80Sdk, CallsAfterClearAndInTheWrongOrder) {
    char path[KQCR80_PATH_CAPACITY] = "";
    int n = 0;
    // T9 has never had a canvas.
    EXPECT_EQ(KQCR80_NO_CANVAS, sdk->libCR80GetPreviewImg("T9", path, path, &n));
    ASSERT_EQ(KQCR80_OK, sdk->libCR80PrepareCanvas("T1", 0, 1));
    ASSERT_EQ(KQCR80_OK, sdk->libCR80ClearCanvas("T1"));
    // The second clear finds no canvas, and the same holds for other canvas calls such as
    // SetTextIsStrong.
    EXPECT_EQ(KQCR80_NO_CANVAS, sdk->libCR80ClearCanvas("T1"));
    EXPECT_EQ(KQCR80_NO_CANVAS, sdk->libCR80SetTextIsStrong("T1", 1));
    ASSERT_EQ(KQCR80_OK, sdk->libCR80PrepareCanvas("T1", 0, 1));
    // Calling LibClear twice in a row is accepted. Afterwards, T1's canvas made just before is
    // gone.
    sdk->libCR80LibClear();
    sdk->libCR80LibClear();
    EXPECT_EQ(KQCR80_NO_CANVAS, sdk->libCR80DrawText("T1", "x", 0, 1, 1, 0, 0));
    EXPECT_EQ(KQCR80_NO_CANVAS, sdk->libCR80CommitCanvas("T1", nullptr, &n));
    // LibInit returns the library to use, and a new canvas commits data again.
    EXPECT_EQ(KQCR80_OK, sdk->libCR80LibInit());
    ASSERT_EQ(KQCR80_OK, sdk->libCR80PrepareCanvas("T1", 0, 1));
    EXPECT_FALSE(commit().empty());
}

// A kiosk application may lay out cards for two printers on two threads while a
// third asks for error texts and clears canvases.
TEST_F(Cr80Sdk, TwoPrintersDrawnFromTwoThreads) {
    testing::internal::CaptureStdout();
    // Each printer's last successful commit goes into its own slot, so the two drawing threads
    // never write the same element.
    std::vector<std::vector<uint8_t>> results(2);
    const char* const sns[] = {"T1", "T2"};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 2; ++i) {
        // Five rounds of prepare, draw and commit for one printer. Any failure to prepare ends the
        // thread early, which leaves its result empty.
        threads.emplace_back([this, &results, &sns, i] {
            for (int round = 0; round < 5; ++round) {
                if (sdk->libCR80PrepareCanvas(sns[i], 0, 1) != KQCR80_OK) return;
                sdk->libCR80DrawQRCode(sns[i], "abc", 10, 10, 100, 100);
                sdk->libCR80DrawText(sns[i], "Ab", 0, 200, 100, 0, 0);
                int size = 0;
                // The first commit only asks for the size. Its answer is not checked, because a
                // failure there makes the second commit fail and that round's result is not kept.
                sdk->libCR80CommitCanvas(sns[i], nullptr, &size);
                std::vector<uint8_t> data(static_cast<size_t>(size > 0 ? size : 1));
                if (sdk->libCR80CommitCanvas(sns[i], data.data(), &size) == KQCR80_OK)
                    results[i] = data;
            }
        });
    }
    // A third thread asks for error text and clears T3, which never had a canvas, so each clear
    // only touches shared state.
    threads.emplace_back([this] {
        char text[64];
        for (int round = 0; round < 50; ++round) {
            sdk->libCR80TranslateSDKErrCode(601, text, sizeof text);
            sdk->libCR80ClearCanvas("T3");
        }
    });
    for (std::thread& t : threads) t.join();
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(results[0].empty());
    // The same drawing on both printers must give byte-identical data. This shows neither canvas
    // took anything from the other while both threads ran.
    EXPECT_EQ(results[0], results[1]);
    // TearDown clears only T1, so T2's canvas is cleared here.
    sdk->libCR80ClearCanvas("T2");
}

}  // namespace
