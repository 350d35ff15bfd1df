/*
 * Pins down the edge cases of the text helpers: hex and decimal formatting, bytes to hex and back
 * under output limits, repeated replacement, trimming and splitting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LoggerText.h"

namespace {

TEST(LoggerTextTest, IntToHexAndStr) {
    EXPECT_EQ(inttohex(255, 4), "00FF");
    // The width is a minimum: -1 prints all eight hex digits of its 32-bit form, and 0xABC
    // overflows a width of 1.
    EXPECT_EQ(inttohex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(inttohex(0xABC, 1), "ABC");
    EXPECT_EQ(inttostr(-42), "-42");
}

TEST(LoggerTextTest, BytesToHexTextStaysWithinOutChars) {
    const char data[] = {0x01, static_cast<char>(0xAB), 0x7F};
    // Each buffer is one slot larger than the limit passed, leaving room for the terminator after
    // the hex text.
    char out[8];
    convert_bytes_2_hexstr(data, 3, out, 7);
    EXPECT_STREQ(out, "01AB7F");
    char small[5];
    convert_bytes_2_hexstr(data, 3, small, 4);
    EXPECT_STREQ(small, "01AB");
}

TEST(LoggerTextTest, HexTextToBytes) {
    char out[4] = {};
    // Digits of either case are accepted, and the return is the number of bytes written.
    EXPECT_EQ(convert_hexstr_bytes(std::string("01aBff"), out, 4), 3);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0xAB);
    EXPECT_EQ(convert_hexstr_bytes(std::string("0102"), out, 1), 1);
    EXPECT_EQ(convert_hexstr_bytes(std::string(""), out, 4), 0);
    EXPECT_EQ(convert_hexstr_bytes("01", out, 0), 0);
    // A lone last digit: the text form makes it the high half of a final byte;
    // the string form converts the complete pairs only and writes nothing more.
    EXPECT_EQ(convert_hexstr_bytes("ABC", out, 4), 2);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0xC0);
    out[1] = 0x55;
    EXPECT_EQ(convert_hexstr_bytes(std::string("ABC"), out, 4), 1);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xAB);
    EXPECT_EQ(out[1], 0x55);
    EXPECT_EQ(convert_hexstr_bytes(std::string("A"), out, 4), 0);
}

TEST(LoggerTextTest, ReplaceAllEnds) {
    EXPECT_EQ(replace_all("aXbXc", "X", "--"), "a--b--c");
    // A shrinking replacement is searched again until one copy is left, a growing one that
    // contains the pattern still ends, and an empty pattern changes nothing.
    EXPECT_EQ(replace_all("aaaa", "aa", "a"), "a");
    EXPECT_EQ(replace_all("aa", "a", "ab"), "abab");
    EXPECT_EQ(replace_all("abc", "", "z"), "abc");
}

TEST(LoggerTextTest, TrimSpacesOnly) {
    std::string s = "  a b  ";
    EXPECT_EQ(trim(s), "a b");
    EXPECT_EQ(s, "  a b  ");
    std::string spaces = "   ";
    EXPECT_EQ(trim(spaces), "");
    std::string tabs = "\ta\t";
    EXPECT_EQ(trim(tabs), "\ta\t");
}

TEST(LoggerTextTest, SplitKeepsEveryPiece) {
    using V = std::vector<std::string>;
    // Empty pieces are kept, a trailing one included, and an empty separator returns the text as
    // one piece.
    EXPECT_EQ(split("a,,b,", ","), (V{"a", "", "b", ""}));
    EXPECT_EQ(split("", ","), V{""});
    EXPECT_EQ(split("ab", ","), V{"ab"});
    EXPECT_EQ(split("ab", ""), V{"ab"});
}

}  // namespace
