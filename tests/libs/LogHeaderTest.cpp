// The printer driver's installed header for its debug log and text helpers: it agrees with
// the logger unit's own declarations (a differing one would not compile beside them) and
// its functions are reached in the shared library.
#include <gtest/gtest.h>

#include <cstring>

#include "core/DebugLog.h"
#include "core/LoggerText.h"
#include "kqCR80PrinterLog.h"

// The two helpers with C types, as a C program declares them.
namespace plain {
extern "C" {
void global_debug(const char* tag, const char* text, unsigned char* data, int length);
void convert_bytes_2_hexstr(const char* data, int count, char* out, int outChars);
}
}  // namespace plain

namespace {

TEST(PrinterLogHeader, HelpersAnswerFromTheLibrary) {
    EXPECT_EQ(inttohex(255, 4), "00FF");
    EXPECT_EQ(inttohex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(inttostr(-12), "-12");
    EXPECT_EQ(split("a,,b,", ","), (std::vector<std::string>{"a", "", "b", ""}));
    std::string padded = "  a b  ";
    EXPECT_EQ(trim(padded), "a b");
    EXPECT_EQ(replace_all("aXbX", "X", "-"), "a-b-");
    char hex[8];
    convert_bytes_2_hexstr("\x01\xab", 2, hex, 6);
    EXPECT_STREQ(hex, "01AB");
    char bytes[4] = {};
    EXPECT_EQ(convert_hexstr_bytes("A1b", bytes, 4), 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xB0);
    global_debug("DLL", "no folder, no line", nullptr, 0);
}

TEST(PrinterLogHeader, CHelpersUnderPlainNames) {
    struct Case {
        const char* data;
        int count, outChars;
        const char* text;
    };
    const Case cases[] = {
        {"\x01\xab", 2, 6, "01AB"},
        {"\x01\xab\xff", 3, 4, "01AB"},
        {"\x7f", 1, 1, ""},
        {"", 0, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (auto hex : {&convert_bytes_2_hexstr, &plain::convert_bytes_2_hexstr}) {
            char out[16];
            std::memset(out, 'z', sizeof out);
            hex(c.data, c.count, out, c.outChars);
            EXPECT_STREQ(out, c.text);
        }
    }
    unsigned char bytes[] = {0x01, 0xAB};
    plain::global_debug("DLL", "abc", bytes, 2);
}

}  // namespace
