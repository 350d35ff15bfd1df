// Text conversion between UTF-8, UTF-16LE and GB18030.
#include <gtest/gtest.h>

#include <vector>

#include "cardpaint.h"

namespace {

using Bytes = std::vector<unsigned char>;

const char kTwoChinese[] = "\xe4\xb8\xad\xe6\x96\x87";  // 中文

TEST(TextCodec, ConvertsBetweenTheThreeEncodings) {
    unsigned char out[16];
    // The result counts output bytes without a terminator: 3 characters give 6 bytes, followed by
    // a two-byte zero.
    ASSERT_EQ(utf8_to_utf16("abc", 3, out, sizeof out), 6);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0x61, 0, 0x62, 0, 0x63, 0, 0, 0}));

    const unsigned char utf16[] = {0x2D, 0x4E, 0x87, 0x65};
    // The four UTF-16LE bytes become the six UTF-8 bytes of kTwoChinese.
    ASSERT_EQ(utf16_to_utf8(utf16, sizeof utf16, out, sizeof out), 6);
    EXPECT_EQ(Bytes(out, out + 6), Bytes(kTwoChinese, kTwoChinese + 6));

    // utf8ToAscii takes the output first and the input second, the reverse of the other two
    // functions. Its 4 output bytes are followed by a zero.
    ASSERT_EQ(utf8ToAscii(out, sizeof out, kTwoChinese, 6), 4);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{0xD6, 0xD0, 0xCE, 0xC4, 0}));
}

TEST(TextCodec, TooSmallOutputKeepsWhatFitAndZeroesTheRest) {
    unsigned char out[3] = {0xAA, 0xAA, 0xAA};
    // 'a' takes two of the three bytes. 'b' does not fit, so the last byte is zeroed and the call
    // gives -1.
    EXPECT_EQ(utf8_to_utf16("abc", 3, out, 3), -1);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x61, 0x00, 0x00}));
}

TEST(TextCodec, FailuresGiveMinusOne) {
    unsigned char out[16];
    const char truncated[] = "\xe4\xb8";
    const char invalid[] = "\xff\xfe";
    EXPECT_EQ(utf8_to_utf16(truncated, 2, out, sizeof out), -1);
    EXPECT_EQ(utf8_to_utf16(invalid, 2, out, sizeof out), -1);
    // An unknown encoding name and a character the target cannot hold both fail.
    EXPECT_EQ(convert_char_code("NO-SUCH-CODE", "UTF-8", out, sizeof out, "a", 1), -1);
    EXPECT_EQ(convert_char_code("ASCII", "UTF-8", out, sizeof out, kTwoChinese, 6), -1);
    // A negative input length and a null output both give -1.
    EXPECT_EQ(utf8_to_utf16("abc", -1, out, sizeof out), -1);
    EXPECT_EQ(utf8_to_utf16("abc", 3, nullptr, 8), -1);
}

TEST(TextCodec, EmptyInputGivesNothing) {
    unsigned char out[4] = {1, 1, 1, 1};
    // Empty input returns 0 and zeroes the whole output buffer.
    EXPECT_EQ(utf8_to_utf16("", 0, out, sizeof out), 0);
    EXPECT_EQ(Bytes(out, out + 4), Bytes(4, 0));
}

}  // namespace

namespace {

// One call of convert_char_code: target and source encodings, output capacity, input and its
// length, and the expected result.
struct CodecCase {
    const char* name;
    const char* to;
    const char* from;
    int outLength;
    const void* in;
    int inLength;
    int result;
};

// Arguments a careless host may pass: the result is a code, and the output buffer
// (a guard byte after the claimed capacity included) is never written past its end.
TEST(TextCodec, HostileArgumentsGiveACode) {
    static const char oddUtf16[] = {'a', 0, 'b'};
    // 0x00, 0xD8 is the UTF-16LE unit 0xD800, a high surrogate, followed by 'a' instead of a low
    // surrogate.
    static const char loneSurrogate[] = {0x00, static_cast<char>(0xD8), 'a', 0};
    // Null input with length 0 converts nothing and gives 0. A zero byte inside the input is
    // converted like any other character, so "a\0b" gives 6.
    const CodecCase cases[] = {
        {"null target encoding", nullptr, "UTF-8", 8, "a", 1, -1},
        {"null source encoding", "UTF-16LE", nullptr, 8, "a", 1, -1},
        {"zero capacity", "UTF-16LE", "UTF-8", 0, "a", 1, -1},
        {"negative capacity", "UTF-16LE", "UTF-8", -4, "a", 1, -1},
        {"null input, no length", "UTF-16LE", "UTF-8", 8, nullptr, 0, 0},
        {"null input with a length", "UTF-16LE", "UTF-8", 8, nullptr, 4, -1},
        {"negative input length", "UTF-16LE", "UTF-8", 8, "abc", -1, -1},
        {"odd UTF-16 byte count", "UTF-8", "UTF-16LE", 8, oddUtf16, 3, -1},
        {"lone surrogate", "UTF-8", "UTF-16LE", 8, loneSurrogate, 4, -1},
        {"zero byte inside the input", "UTF-16LE", "UTF-8", 8, "a\0b", 3, 6},
    };
    for (const CodecCase& c : cases) {
        // The capacity, clamped at zero for the negative case, plus one guard byte filled with
        // 0xEE.
        std::vector<unsigned char> out(static_cast<size_t>(c.outLength > 0 ? c.outLength : 0) + 1,
                                       0xEE);
        EXPECT_EQ(convert_char_code(c.to, c.from, out.data(), c.outLength, c.in, c.inLength),
                  c.result)
            << c.name;
        // The guard byte is checked for every case, the successful ones included.
        EXPECT_EQ(out.back(), 0xEE) << c.name;
    }
}

}  // namespace
