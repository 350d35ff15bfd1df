// The exported functions called as a careless host might: sizes and positions that are
// no number or far off the canvas, short or odd buffers, handles in the wrong state and
// canvases drawn on from several threads. Each call must answer with a code, not crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "cardpaint.h"

namespace cardpaint_test {
namespace {

// These are the not-a-number and infinite values shared by the cases below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct SizeCase {
    double width, height;
    int result;
};

// NaN, negative infinity and sizes below one pixel are refused, while 1.9 by 1.9 is accepted. So
// 0.9 fails where 1.9 passes.
TEST(HostileCanvas, PrepareWithSizesThatAreNoPicture) {
    const SizeCase cases[] = {
        {kNaN, 10, CARDPAINT_IMAGE_ERROR},       {10, kNaN, CARDPAINT_IMAGE_ERROR},
        {-kInf, 10, CARDPAINT_IMAGE_ERROR},      {0.9, 10, CARDPAINT_IMAGE_ERROR},
        {-1e300, -1e300, CARDPAINT_IMAGE_ERROR}, {1.9, 1.9, CARDPAINT_OK},
    };
    for (const SizeCase& c : cases) {
        DrawContext* canvas = nullptr;
        EXPECT_EQ(DrawPrepareCanvas(&canvas, 0, 1, c.width, c.height), c.result)
            << c.width << " x " << c.height;
        // The handle is written only when the call succeeds, and stays null after a refusal.
        EXPECT_EQ(canvas != nullptr, c.result == CARDPAINT_OK);
        if (canvas != nullptr) {
            // A canvas that was created is released at once, so no case leaks one.
            EXPECT_EQ(DrawClearCanvas(canvas), CARDPAINT_OK);
        }
    }
}

// Positions and boxes a drawing call may get: every one is drawn or refused with a code.
struct PlaceCase {
    double x, y, w, h;
};

// The places cover NaN everywhere, infinite and far-off positions, and zero and negative boxes.
// They also include a box far larger than the canvas, boxes hanging off the top-left and off the
// bottom-right of the 60 by 40 canvas, and a box of half a pixel.
const PlaceCase kPlaces[] = {
    {kNaN, kNaN, kNaN, kNaN}, {kInf, -kInf, 40, 40}, {-1e300, 1e300, 40, 40}, {0, 0, 0, 0},
    {0, 0, -5, -5},           {0, 0, 1e300, 1e300},  {-30, -30, 40, 40},      {55, 35, 40, 40},
    {0, 0, 0.5, 0.5},
};

TEST(HostileDrawing, PicturesQrCodesAndTextAnywhere) {
    Canvas canvas(1, 0, 60, 40);
    ASSERT_EQ(canvas.prepared(), CARDPAINT_OK);
    // A second canvas is committed to BMP bytes to serve as the picture that is drawn.
    Canvas source(1, 0, 10, 10);
    const std::vector<unsigned char> bmp = commit(source.get());
    for (const PlaceCase& p : kPlaces) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.w << "x" << p.h);
        const int picture = DrawDrawImageBlob(canvas.get(), bmp.data(),
                                              static_cast<int>(bmp.size()), p.x, p.y, p.w, p.h);
        EXPECT_TRUE(picture == CARDPAINT_OK || picture == CARDPAINT_IMAGE_ERROR) << picture;
        // The QR and text calls write to stdout, which is captured and thrown away to keep the
        // test log short.
        testing::internal::CaptureStdout();
        const int qr = DrawDrawQRCode(canvas.get(), "abc", p.x, p.y, p.w, p.h);
        const int text = DrawDrawText(canvas.get(), "abc", p.x, p.y);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(qr == CARDPAINT_OK || qr == CARDPAINT_IMAGE_ERROR) << qr;
        EXPECT_TRUE(text == CARDPAINT_OK || text == CARDPAINT_IMAGE_ERROR) << text;
        // DrawGetTextPosition takes no canvas and answers OK for every box in the list.
        EXPECT_EQ(DrawGetTextPosition(0, 0, p.w, p.h), CARDPAINT_OK);
    }
    // The canvas is still whole and of its size.
    const Magick::Image out = decode(commit(canvas.get()));
    // The committed picture still decodes at 60 by 40 after all the odd draws.
    EXPECT_EQ(out.columns(), 60u);
    EXPECT_EQ(out.rows(), 40u);
}

TEST(HostileDrawing, PictureBytesThatAreNoPicture) {
    Canvas canvas(1, 0, 60, 40);
    Canvas source(1, 0, 10, 10);
    std::vector<unsigned char> bmp = commit(source.get());
    // The first 20 bytes of the BMP alone form a header with no pixel data behind it.
    std::vector<unsigned char> headerOnly(bmp.begin(), bmp.begin() + 20);
    std::vector<unsigned char> liar = bmp;
    liar[18] = 0xFF;  // width far larger than the pixel data
    liar[19] = 0xFF;
    liar[20] = 0xFF;
    const std::vector<unsigned char> junk(64, 0xA5);
    // A single zero byte is too short to be any picture.
    const std::vector<unsigned char> zeros(1, 0);
    const std::vector<unsigned char>* cases[] = {&headerOnly, &liar, &junk, &zeros};
    for (const auto* bytes : cases) {
        EXPECT_EQ(DrawDrawImageBlob(canvas.get(), bytes->data(), static_cast<int>(bytes->size()), 0,
                                    0, 10, 10),
                  CARDPAINT_IMAGE_ERROR)
            << bytes->size() << " bytes";
    }
    // A negative or zero length, or null data, is refused without any bytes being read.
    EXPECT_EQ(DrawDrawImageBlob(canvas.get(), bmp.data(), -1, 0, 0, 10, 10), CARDPAINT_IMAGE_ERROR);
    EXPECT_EQ(DrawDrawImageBlob(canvas.get(), bmp.data(), 0, 0, 0, 10, 10), CARDPAINT_IMAGE_ERROR);
    EXPECT_EQ(DrawDrawImageBlob(canvas.get(), nullptr, 10, 0, 0, 10, 10), CARDPAINT_IMAGE_ERROR);
    // An empty file name is refused as a picture error.
    EXPECT_EQ(DrawDrawImage(canvas.get(), "", 0, 0, 10, 10), CARDPAINT_IMAGE_ERROR);
    testing::internal::CaptureStdout();
    // The QR calls answer CARDPAINT_FAILED for null or empty text, not CARDPAINT_IMAGE_ERROR.
    EXPECT_EQ(DrawDrawQRCode(canvas.get(), nullptr, 0, 0, 10, 10), CARDPAINT_FAILED);
    EXPECT_EQ(DrawDrawQRCode(canvas.get(), "", 0, 0, 10, 10), CARDPAINT_FAILED);
    // Null text draws nothing and still returns CARDPAINT_OK.
    EXPECT_EQ(DrawDrawText(canvas.get(), nullptr, 5, 5), CARDPAINT_OK);
    testing::internal::GetCapturedStdout();
}

struct RectCase {
    double x, y, w, h;
    int rotation;
    int result;
};

// Setting the commit rectangle always succeeds, and the refusal comes at commit time. NaN, zero,
// negative and wholly off-canvas rectangles fail there. (-30,-30) with a huge size is cut back to
// the canvas and passes, as does a rectangle hanging off the bottom-right. Rotations of the
// smallest and largest int are accepted.
TEST(HostileOutput, RectanglesAndRotationsOfAnyValue) {
    const RectCase cases[] = {
        {kNaN, kNaN, kNaN, kNaN, 0, CARDPAINT_IMAGE_ERROR},
        {0, 0, 0, 0, 0, CARDPAINT_IMAGE_ERROR},
        {0, 0, -10, -10, 0, CARDPAINT_IMAGE_ERROR},
        {1000, 1000, 10, 10, 0, CARDPAINT_IMAGE_ERROR},
        {-1e300, -1e300, 1e300, 1e300, 0, CARDPAINT_IMAGE_ERROR},
        {-30, -30, 1e300, 1e300, 0, CARDPAINT_OK},
        {0, 0, 60, 40, std::numeric_limits<int>::min(), CARDPAINT_OK},
        {0, 0, 60, 40, std::numeric_limits<int>::max(), CARDPAINT_OK},
        {50, 30, 100, 100, -90, CARDPAINT_OK},
    };
    for (int monochrome = 0; monochrome <= 1; ++monochrome) {
        for (const RectCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "mono " << monochrome << " " << c.x << "," << c.y
                                            << " " << c.w << "x" << c.h << " @" << c.rotation);
            // A fresh canvas is used for each case, so one rectangle does not carry over into the
            // next.
            Canvas canvas(0, monochrome, 60, 40);
            ASSERT_EQ(DrawSetCommitCanvasRect(canvas.get(), c.x, c.y, c.w, c.h), CARDPAINT_OK);
            // Odd preview values, including NaN as the last argument, are stored without
            // complaint.
            ASSERT_EQ(DrawSetPreviewImg(canvas.get(), 0, c.rotation, 7, -3, kNaN), CARDPAINT_OK);
            int length = 0;
            // A null buffer asks only for the size: the call answers CARDPAINT_NO_ROOM and sets
            // the length it needs.
            const int sized = DrawCommitCanvas(canvas.get(), nullptr, &length);
            if (c.result != CARDPAINT_OK) {
                EXPECT_EQ(sized, c.result);
                continue;
            }
            ASSERT_EQ(sized, CARDPAINT_NO_ROOM);
            // The picture must be larger than the 54 bytes of BMP file and info headers, so some
            // pixel data is present.
            ASSERT_GT(length, 54);
            std::vector<unsigned char> out(static_cast<size_t>(length));
            EXPECT_EQ(DrawCommitCanvas(canvas.get(), out.data(), &length), CARDPAINT_OK);
            EXPECT_EQ(static_cast<size_t>(length), out.size());
        }
    }
}

TEST(HostileOutput, CapacitiesThatDoNotHoldThePicture) {
    Canvas canvas(1, 1, 60, 40);
    int needed = 0;
    ASSERT_EQ(DrawCommitCanvas(canvas.get(), nullptr, &needed), CARDPAINT_NO_ROOM);
    // Each capacity, from the smallest int up to one byte short of the need, must be refused in
    // the same way.
    const int capacities[] = {std::numeric_limits<int>::min(), -1, 0, 1, needed - 1};
    for (int capacity : capacities) {
        // One guard byte after the claimed capacity shows any write past it.
        std::vector<unsigned char> out(static_cast<size_t>(capacity > 0 ? capacity : 0) + 1, 0xEE);
        int length = capacity;
        EXPECT_EQ(DrawCommitCanvas(canvas.get(), out.data(), &length), CARDPAINT_NO_ROOM)
            << capacity;
        // After each refusal, the needed size is reported back through the length.
        EXPECT_EQ(length, needed);
        EXPECT_EQ(out, std::vector<unsigned char>(out.size(), 0xEE)) << capacity;
    }
    // Without a length pointer there is no capacity to check, so the call answers
    // CARDPAINT_FAILED.
    EXPECT_EQ(DrawCommitCanvas(canvas.get(), nullptr, nullptr), CARDPAINT_FAILED);
}

TEST(HostileOutput, PreviewPathFillingItsWholeBuffer) {
    ScratchDir dir;
    Canvas canvas(1, 1, 20, 10);
    // 255 characters and the terminating zero: the longest name taken.
    std::string name = dir.path() + "/";
    // The prefix and ".bmp" are counted, and 'p' characters fill the rest, so the name is exactly
    // 255 characters.
    name += std::string(255 - name.size() - 4, 'p') + ".bmp";
    ASSERT_EQ(name.size(), 255u);
    // The buffer is exactly 256 bytes, so any write beyond the terminator would fall outside it.
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    EXPECT_EQ(DrawGetPreviewImg(canvas.get(), -1, -1, path.data()), CARDPAINT_OK);
    // The path buffer still reads as the same name after the call.
    EXPECT_EQ(std::string(path.data()), name);
    EXPECT_FALSE(readFile(name).empty());
    // A null path is refused with CARDPAINT_FAILED.
    EXPECT_EQ(DrawGetPreviewImg(canvas.get(), 0, 0, nullptr), CARDPAINT_FAILED);
}

// The file written is the one named, whatever characters the name holds, for every
// colour form and format.
TEST(HostileOutput, PreviewNamesAreTakenLiterally) {
    ScratchDir dir;
    const char* const names[] = {"card%03d.bmp", "card%d.png", "[0].bmp",
                                 "|x.bmp",       "a:b.pbm",    "a%%.jpg"};
    for (int monochrome = 0; monochrome <= 1; ++monochrome) {
        for (const char* leaf : names) {
            Canvas canvas(0, monochrome, 20, 10);
            // The value of monochrome prefixes each name, so the two passes write separate files.
            const std::string name = dir.path() + "/" + std::to_string(monochrome) + leaf;
            std::vector<char> path(name.begin(), name.end());
            // The path is padded with zeros to 256 bytes, the buffer size used by the previous
            // test.
            path.resize(256, '\0');
            EXPECT_EQ(DrawGetPreviewImg(canvas.get(), 0, 0, path.data()), CARDPAINT_OK) << name;
            EXPECT_EQ(std::string(path.data()), name);
            EXPECT_FALSE(readFile(name).empty()) << name << " not written";
        }
    }
}

TEST(HostileSettings, ExtremeValuesAreStoredAndDrawnOrRefused) {
    Canvas canvas(1, 0, 60, 40);
    const float sizes[] = {0.0f, -12.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f};
    const double spacings[] = {kNaN, -kInf, 1e300};
    testing::internal::CaptureStdout();
    for (float size : sizes) {
        // Zero, negative, NaN and huge sizes are all stored, and so is an empty font name. Drawing
        // may then refuse with CARDPAINT_IMAGE_ERROR.
        EXPECT_EQ(DrawDrawSetFont(canvas.get(), "", size), CARDPAINT_OK);
        for (double spacing : spacings) {
            EXPECT_EQ(DrawSetTextSpacing(canvas.get(), spacing, spacing), CARDPAINT_OK);
            EXPECT_EQ(DrawSetTextFontWeight(canvas.get(), -1), CARDPAINT_OK);
            EXPECT_EQ(DrawSetTextIsItalic(canvas.get(), -1), CARDPAINT_OK);
            const int rc = DrawDrawText(canvas.get(), "Ab", 10, 30);
            EXPECT_TRUE(rc == CARDPAINT_OK || rc == CARDPAINT_IMAGE_ERROR) << rc;
        }
    }
    // Texts that are no valid UTF-8: cut sequences, stray continuation bytes, overlong forms.
    const char* const texts[] = {"\xe4\xb8",
                                 "\x80\x80"
                                 "abc",
                                 "\xc0\xaf", "\xff\xfe", ""};
    // The font and spacing are reset to plain values, so any refusal of the bad texts comes from
    // the text alone.
    EXPECT_EQ(DrawDrawSetFont(canvas.get(), "", 12), CARDPAINT_OK);
    EXPECT_EQ(DrawSetTextSpacing(canvas.get(), 0, 0), CARDPAINT_OK);
    // The second text is two stray continuation bytes followed by "abc". The literal is split so
    // that "abc" is not read as more hex digits of the "\x80" escape.
    for (const char* text : texts) {
        const int rc = DrawDrawText(canvas.get(), text, 10, 30);
        EXPECT_TRUE(rc == CARDPAINT_OK || rc == CARDPAINT_IMAGE_ERROR) << rc;
    }
    testing::internal::GetCapturedStdout();
    // A null font name is accepted like an empty one.
    EXPECT_EQ(DrawDrawSetFont(canvas.get(), nullptr, 12), CARDPAINT_OK);
    const int portraits[] = {-1, 2, std::numeric_limits<int>::min()};
    for (int portrait : portraits) {
        // -1, 2 and the smallest int are refused with CARDPAINT_FAILED, while the canvas stays
        // live.
        EXPECT_EQ(DrawSetCanvasPortrait(canvas.get(), portrait), CARDPAINT_FAILED);
    }
}

// Every call that takes a canvas, with the code it gives for a handle that is not live.
struct HandleCall {
    const char* name;
    std::function<int(DrawContext*)> call;
    int result;
};

// The list is rebuilt on each call. DrawSetBarCodePara is the one entry expecting
// CARDPAINT_NO_ROOM rather than CARDPAINT_NO_CANVAS.
std::vector<HandleCall> handleCalls() {
    return {
        {"SetCanvasPortrait", [](DrawContext* c) { return DrawSetCanvasPortrait(c, 1); },
         CARDPAINT_NO_CANVAS},
        {"DrawSetFont", [](DrawContext* c) { return DrawDrawSetFont(c, "x", 12); },
         CARDPAINT_NO_CANVAS},
        {"SetTextColor", [](DrawContext* c) { return DrawSetTextColor(c, 1, 2, 3); },
         CARDPAINT_NO_CANVAS},
        {"SetTextDecorate", [](DrawContext* c) { return DrawSetTextDecorate(c, 1, 2, 3, 4); },
         CARDPAINT_NO_CANVAS},
        {"SetQRCodePara", [](DrawContext* c) { return DrawSetQRCodePara(c, 2); },
         CARDPAINT_NO_CANVAS},
        {"SetTextIsStrong", [](DrawContext* c) { return DrawSetTextIsStrong(c, 1); },
         CARDPAINT_NO_CANVAS},
        {"SetTextFontWeight", [](DrawContext* c) { return DrawSetTextFontWeight(c, 700); },
         CARDPAINT_NO_CANVAS},
        {"SetTextIsItalic", [](DrawContext* c) { return DrawSetTextIsItalic(c, 1); },
         CARDPAINT_NO_CANVAS},
        {"SetTextIsUnderline", [](DrawContext* c) { return DrawSetTextIsUnderline(c, 1); },
         CARDPAINT_NO_CANVAS},
        {"SetTextSpacing", [](DrawContext* c) { return DrawSetTextSpacing(c, 1, 1); },
         CARDPAINT_NO_CANVAS},
        {"SetTextRotation", [](DrawContext* c) { return DrawSetTextRotation(c, 90); },
         CARDPAINT_NO_CANVAS},
        {"SetImagePara", [](DrawContext* c) { return DrawSetImagePara(c, 1, 90, 2); },
         CARDPAINT_NO_CANVAS},
        {"SetBarCodePara", [](DrawContext* c) { return DrawSetBarCodePara(c, 1, 2, 90); },
         CARDPAINT_NO_ROOM},
        {"DrawText", [](DrawContext* c) { return DrawDrawText(c, "a", 1, 1); },
         CARDPAINT_NO_CANVAS},
        {"DrawImage", [](DrawContext* c) { return DrawDrawImage(c, "a.png", 0, 0, 1, 1); },
         CARDPAINT_NO_CANVAS},
        {"DrawImageBlob", [](DrawContext* c) { return DrawDrawImageBlob(c, "BM", 2, 0, 0, 1, 1); },
         CARDPAINT_NO_CANVAS},
        {"DrawQRCode", [](DrawContext* c) { return DrawDrawQRCode(c, "a", 0, 0, 9, 9); },
         CARDPAINT_NO_CANVAS},
        {"SetCommitCanvasRect",
         [](DrawContext* c) { return DrawSetCommitCanvasRect(c, 0, 0, 5, 5); },
         CARDPAINT_NO_CANVAS},
        {"SetPreviewImg", [](DrawContext* c) { return DrawSetPreviewImg(c, 0, 90, 1, 1, 1); },
         CARDPAINT_NO_CANVAS},
        {"CommitCanvas",
         [](DrawContext* c) {
             // The length only receives the size, because the buffer is null.
             int length = 0;
             return DrawCommitCanvas(c, nullptr, &length);
         },
         CARDPAINT_NO_CANVAS},
        {"GetPreviewImg",
         [](DrawContext* c) {
             // The empty path buffer is never filled, since the handle is refused first.
             char path[64] = "";
             return DrawGetPreviewImg(c, 0, 0, path);
         },
         CARDPAINT_NO_CANVAS},
        {"ClearCanvas", [](DrawContext* c) { return DrawClearCanvas(c); }, CARDPAINT_NO_CANVAS},
    };
}

// A handle used after DrawClearCanvas, or one never handed out, is refused with the code
// a missing canvas gives; nothing is read or freed through it.
TEST(HostileHandles, ReleasedOrForeignHandlesAreRefused) {
    DrawContext* released = nullptr;
    ASSERT_EQ(DrawPrepareCanvas(&released, 0, 1, 20, 10), CARDPAINT_OK);
    ASSERT_EQ(DrawClearCanvas(released), CARDPAINT_OK);
    // The buffer is static, zeroed and aligned like a real object, but it was never handed out by
    // DrawPrepareCanvas.
    alignas(64) static unsigned char foreign[4096];
    DrawContext* const handles[] = {released, reinterpret_cast<DrawContext*>(foreign), nullptr};
    testing::internal::CaptureStdout();
    for (DrawContext* handle : handles) {
        for (const HandleCall& c : handleCalls()) {
            // The handle's address goes into the message so the failing handle can be named.
            EXPECT_EQ(c.call(handle), c.result) << c.name << " on " << handle;
        }
    }
    testing::internal::GetCapturedStdout();
    // A live canvas next to them still works, and is released once only.
    DrawContext* live = nullptr;
    // The live canvas is prepared after the refusals, to show they left the library usable.
    ASSERT_EQ(DrawPrepareCanvas(&live, 0, 1, 20, 10), CARDPAINT_OK);
    EXPECT_EQ(DrawSetCommitCanvasRect(live, 0, 0, 5, 5), CARDPAINT_OK);
    EXPECT_EQ(DrawClearCanvas(live), CARDPAINT_OK);
    // A second release of the same handle is refused like any handle that is not live.
    EXPECT_EQ(DrawClearCanvas(live), CARDPAINT_NO_CANVAS);
}

// A kiosk application may lay out two cards at once, one canvas per thread.
TEST(HostileThreads, SeparateCanvasesDrawnAtOnce) {
    testing::internal::CaptureStdout();
    // Each thread writes only its own slot, so the results need no lock.
    std::vector<std::vector<unsigned char>> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] {
            for (int round = 0; round < 3; ++round) {
                DrawContext* canvas = nullptr;
                // A thread that cannot prepare its canvas leaves its slot empty, and the later
                // check fails on it.
                if (DrawPrepareCanvas(&canvas, 0, 1, 80, 60) != CARDPAINT_OK) {
                    return;
                }
                DrawDrawText(canvas, "Ab", 5, 30);
                DrawDrawQRCode(canvas, "abc", 40, 10, 30, 30);
                int length = 0;
                // The first commit only sizes the buffer, and the second fills it.
                DrawCommitCanvas(canvas, nullptr, &length);
                // At least one byte is allocated even when no length came back.
                std::vector<unsigned char> out(static_cast<size_t>(length > 0 ? length : 1));
                if (DrawCommitCanvas(canvas, out.data(), &length) == CARDPAINT_OK) {
                    // Only a successful commit is kept, and later rounds overwrite earlier ones.
                    results[i] = out;
                }
                DrawClearCanvas(canvas);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    testing::internal::GetCapturedStdout();
    // Every slot must be filled and equal to the first thread's picture.
    for (const auto& r : results) {
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r, results[0]) << "the same layout gives the same picture on every thread";
    }
}

}  // namespace
}  // namespace cardpaint_test
