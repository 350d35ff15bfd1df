// Exported functions that need no printer: calling order, WB2Bin and the JSON helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kqCR80Printer.h"
#include "kqCR80PrinterJson.h"

// Without a successful kq_ecp_enum there is no driver, so open and erase report KQ_ECP_NO_DRIVER
// while close still returns 0.
TEST(EcpExportedApi, BeforeEnumerationAndWithoutPrinters) {
    kqCR80_Pram* printer = nullptr;
    EXPECT_EQ(KQ_ECP_NO_DRIVER, kq_ecp_open("A1", &printer));
    EXPECT_EQ(KQ_ECP_NO_DRIVER, kq_ecp_erase(printer));
    EXPECT_EQ(0, kq_ecp_close());
    // No simulated or real printer is attached to the test machine.
    char list[64] = "untouched";
    unsigned length = sizeof list;
    int count = -5;
    // A failed enumeration leaves the list text and the count as they were.
    EXPECT_EQ(-1, kq_ecp_enum(list, &length, &count));
    EXPECT_STREQ("untouched", list);
    EXPECT_EQ(-5, count);
    EXPECT_EQ(KQ_ECP_NO_DRIVER, kq_ecp_open("A1", &printer)) << "a failed enum keeps no driver";
}

// Even columns are set and odd ones clear, so every full pixel byte packs to 0xAA. Width 12 leaves
// bits for columns 8 and 10 only (0xA0), width 8 has only padding in byte 1, and width 33 needs 5
// bytes, rounded up to 8.
TEST(EcpWB2Bin, PacksRowsPaddedToFourBytes) {
    struct Case {
        int width, height, rowBytes;
        unsigned char first, second;
    } cases[] = {{16, 2, 4, 0xAA, 0xAA},
                 {12, 1, 4, 0xAA, 0xA0},
                 {8, 3, 4, 0xAA, 0x00},
                 {33, 1, 8, 0xAA, 0xAA}};
    for (const auto& c : cases) {
        std::vector<char> pixels(static_cast<size_t>(c.width * c.height));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % c.width) % 2 == 0 ? 7 : 0;
        // Four spare bytes of 0x55 past the rows show whether anything was written beyond the
        // reported length.
        std::vector<char> out(static_cast<size_t>(c.rowBytes * c.height) + 4, 0x55);
        int length = 0;
        ASSERT_EQ(0, WB2Bin(pixels.data(), 0, c.width, c.height, out.data(), &length));
        EXPECT_EQ(c.rowBytes * c.height, length) << c.width;
        for (int row = 0; row < c.height; ++row) {
            const auto* r = reinterpret_cast<unsigned char*>(out.data()) + row * c.rowBytes;
            EXPECT_EQ(c.first, r[0]) << c.width;
            EXPECT_EQ(c.second, r[1]) << c.width;
            // Every byte after the pixels' bytes is a zero padding byte.
            for (int i = (c.width + 7) / 8; i < c.rowBytes; ++i) {
                EXPECT_EQ(0, r[i]) << c.width << " byte " << i;
            }
        }
        EXPECT_EQ(0x55, out[static_cast<size_t>(length)]) << "nothing past the rows";
    }
}

TEST(EcpJsonText, ParseAndWrite) {
    Json::Value v;
    // parseJson returns 0 for a whole document and -1 for a cut-off or invalid one.
    EXPECT_EQ(0, parseJson("{\"b\":1,\"a\":\"\xE6\x88\x90\"}", v));
    EXPECT_EQ(1, v["b"].asInt());
    Json::Value bad;
    EXPECT_EQ(-1, parseJson("{\"b\":", bad));
    EXPECT_EQ(-1, parseJson("nonsense", bad));

    char out[256];
    ASSERT_EQ(0, parseJson2str(out, v, false));
    // The compact form writes keys in sorted order and keeps the non-ASCII value as raw UTF-8
    // bytes.
    EXPECT_STREQ("{\"a\":\"\xE6\x88\x90\",\"b\":1}", out);
    ASSERT_EQ(0, parseJson2str(out, v, true));
    EXPECT_NE(nullptr, std::strchr(out, '\n')) << "indented form keeps the default indentation";
}

// Careless callers of the functions that need no printer: null pointers, zero,
// negative and huge sizes, handles that are no records, calls in the wrong order.
TEST(EcpExportedApi, CarelessCallersGetErrorsNotCrashes) {
    // bogus points at an int, not at a record; every call below must return nonzero both for it
    // and for null.
    int notARecord = 0;
    auto* bogus = reinterpret_cast<kqCR80_Pram*>(&notARecord);
    char json[64] = "untouched";
    char image[16] = {};
    for (kqCR80_Pram* p : {static_cast<kqCR80_Pram*>(nullptr), bogus}) {
        EXPECT_NE(0, kq_ecp_info(p, json));
        EXPECT_NE(0, kq_ecp_info(p, nullptr));
        EXPECT_NE(0, kq_ecp_accept(p, 0));
        EXPECT_NE(0, kq_ecp_accept(p, -1));
        EXPECT_NE(0, kq_ecp_eject(p));
        EXPECT_NE(0, kq_ecp_erase(p));
        EXPECT_NE(0, kq_ecp_print(p, image, -1, 0, 0));
        EXPECT_NE(0, kq_ecp_print(p, nullptr, 0, 0, 0));
        // Huge, NaN and infinite millimetre values.
        EXPECT_NE(0, kq_ecp_set_eraserect(p, 1e300, -1e300, 0.0 / 0.0, 1.0 / 0.0));
    }
    // Failed info calls leave the text buffer untouched.
    EXPECT_STREQ("untouched", json);
    kqCR80_Pram* printer = nullptr;
    EXPECT_NE(0, kq_ecp_open(nullptr, &printer));
    EXPECT_NE(0, kq_ecp_open("A1", nullptr));
    // A failed open leaves the handle null.
    EXPECT_EQ(nullptr, printer);
    unsigned length = 16;
    int count = -5;
    EXPECT_NE(0, kq_ecp_enum(nullptr, &length, &count));
    EXPECT_NE(0, kq_ecp_enum(json, nullptr, &count));
    EXPECT_NE(0, kq_ecp_enum(json, &length, nullptr));
    EXPECT_EQ(-5, count);
    EXPECT_EQ(0, kq_ecp_close());
    EXPECT_EQ(0, kq_ecp_close()) << "closing twice is harmless";
}

// Each refused size still returns 0 but sets length to 0 and leaves the output bytes alone. Width
// 2147483647 gives 268435456 bytes a row, and 8 rows make 2147483648, just past INT_MAX. Width
// 4096 gives 512 bytes a row, and 4194304 rows again make 2147483648.
TEST(EcpWB2Bin, OddSizesWriteNothing) {
    struct Case {
        const char* what;
        int width, height;
        bool nullPixels, nullOut;
    } cases[] = {
        {"zero width", 0, 4, false, false},
        {"negative height", 8, -1, false, false},
        {"negative width", -8, 1, false, false},
        {"null pixels", 8, 1, true, false},
        {"null output", 8, 1, false, true},
        {"width near the int limit", 2147483647, 8, false, false},
        {"rows that overflow the length", 4096, 2147483647 / 512 + 1, false, false},
    };
    for (const auto& c : cases) {
        std::vector<char> pixels(64, 1);
        std::vector<char> out(64, 0x55);
        int length = -1;
        EXPECT_EQ(0, WB2Bin(c.nullPixels ? nullptr : pixels.data(), 0, c.width, c.height,
                            c.nullOut ? nullptr : out.data(), &length))
            << c.what;
        EXPECT_EQ(0, length) << c.what;
        for (char b : out) ASSERT_EQ(0x55, b) << c.what;
    }
    // Sixteen set pixels fill the first byte with 0xFF, and a null length pointer is allowed.
    std::vector<char> pixels(16, 1), out(8, 0);
    EXPECT_EQ(0, WB2Bin(pixels.data(), 0, 16, 1, out.data(), nullptr)) << "no length wanted";
    EXPECT_EQ(static_cast<char>(0xFF), out[0]);
}

// Null, empty and deeply nested input are rejected with -1, as is a null output buffer; a default
// Json::Value writes null.
TEST(EcpJsonText, CarelessCallers) {
    Json::Value v;
    EXPECT_EQ(-1, parseJson(nullptr, v));
    EXPECT_EQ(-1, parseJson("", v));
    EXPECT_EQ(-1, parseJson(std::string(100000, '[').c_str(), v)) << "deep nesting";
    EXPECT_EQ(-1, parseJson2str(nullptr, v, false));
    Json::Value empty;
    char out[16];
    EXPECT_EQ(0, parseJson2str(out, empty, false));
    EXPECT_STREQ("null", out);
}
