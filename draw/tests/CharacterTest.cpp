// The text helpers shipped with cardpaint.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cardpaint_character.h"

namespace {

using Pieces = std::vector<std::string>;

// Pieces are cut at every occurrence of the delimiter, and the empty ones are dropped. For
// example, "a,,b," gives "a" and "b", with nothing for the gap or the trailing comma. The
// delimiter may be longer than one character, as with "--". An empty text gives no pieces, and an
// empty delimiter gives the whole text back as one piece.
TEST(Character, SplitKeepsOnlyNonEmptyPieces) {
    struct Case {
        const char* text;
        const char* delimiter;
        Pieces pieces;
    };
    for (const Case& c :
         {Case{"a,,b,", ",", {"a", "b"}}, Case{",a", ",", {"a"}}, Case{"a--b--", "--", {"a", "b"}},
          Case{"", ",", {}}, Case{"abc", ",", {"abc"}}, Case{"abc", "", {"abc"}}}) {
        // The text is streamed into the failure message so a failing case can be told apart from
        // the others.
        EXPECT_EQ(_character::split(c.text, c.delimiter), c.pieces) << c.text;
    }
}

// Each case starts from "aaa". With "a" to "aa", the search resumes after the inserted "aa", so
// the result is six a's rather than an endless loop. A count of -1 and a count of 0 both mean no
// limit. A count of 2 gives "aa"+"aa"+"a", which is five a's. "aa" to "b" matches once and leaves
// "ba". An empty search text changes nothing.
TEST(Character, ReplaceCountsAndResumesAfterTheInsertedText) {
    struct Case {
        const char* from;
        const char* to;
        int count;
        const char* result;
    };
    for (const Case& c :
         {Case{"a", "aa", -1, "aaaaaa"}, Case{"a", "aa", 0, "aaaaaa"}, Case{"a", "aa", 2, "aaaaa"},
          Case{"aa", "b", -1, "ba"}, Case{"", "x", -1, "aaa"}}) {
        // The text is rebuilt for every case because CSreplace edits it in place.
        std::string text = "aaa";
        std::string from = c.from;
        std::string to = c.to;
        _character::CSreplace(text, from, to, c.count);
        EXPECT_EQ(text, c.result) << c.from << "->" << c.to << " " << c.count;
    }
}

TEST(Character, HexTextToBytes) {
    // The length starts at -1 so that the test shows the call really writes it.
    char out[8] = {};
    int length = -1;
    // The space between the digit pairs is skipped, so "A1 B2" yields two bytes.
    _character::ConvertStringToHex("A1 B2", out, &length);
    ASSERT_EQ(length, 2);
    // The byte is cast to unsigned char so that 0xA1 compares as 161 even where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xA1);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0xB2);

    // The buffer is filled with 9s so that any write by the refused call would show.
    char untouched[4] = {9, 9, 9, 9};
    // "A1B" with 10 as the second argument is refused: the length becomes 0 and the buffer keeps
    // its 9s.
    _character::ConvertStringToByte("A1B", 10, untouched, &length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(untouched[0], 9);
}

// 3000 hex digits would make 1500 bytes, but only 1024 are produced. The buffer holds all 1500, so
// an overrun would land inside the vector, and the zero at index 1024 proves nothing was written
// past the cap.
TEST(Character, HexTextIsBoundedTo1024Bytes) {
    const std::string digits(3000, 'F');
    std::vector<char> out(1500, 0);
    int length = 0;
    _character::ConvertStringToHex(digits.c_str(), out.data(), &length);
    EXPECT_EQ(length, 1024);
    EXPECT_EQ(out[1024], 0);
}

// With the separator " ", the text has no trailing separator. With "x", the separator follows
// every byte, including the last, and comes out upper case. For ConvertByteToString, bytes 7, 8
// and 9 in base 10 are printed with two digits each, and "-" follows each full group of 2. A group
// size of 0 gives no separator, so 9 and 200 become "09200".
TEST(Character, BytesToText) {
    unsigned char bytes[] = {0x0A, 0xFF, 7, 8, 9, 200};
    char out[64];
    _character::ConvertHexToString(bytes, 0, 2, " ", out);
    EXPECT_STREQ(out, "0A FF");
    _character::ConvertHexToString(bytes, 0, 2, "x", out);
    EXPECT_STREQ(out, "0AXFFX");
    _character::ConvertByteToString(bytes, 2, 3, 10, "-", 2, out);
    EXPECT_STREQ(out, "0708-09");
    _character::ConvertByteToString(bytes, 4, 2, 10, ",", 0, out);
    EXPECT_STREQ(out, "09200");
}

// Uncapped, 6000 bytes times 3 characters ("AB:") would come to 18000. The result stops at 10239
// characters plus its terminator. Because the buffer is pre-filled with 'z', strlen only stops at
// a terminator the call wrote.
TEST(Character, ByteTextIsBounded) {
    std::vector<unsigned char> bytes(6000, 0xAB);
    std::vector<char> out(20000, 'z');
    _character::ConvertHexToString(bytes.data(), 0, static_cast<int>(bytes.size()), ":",
                                   out.data());
    EXPECT_EQ(std::strlen(out.data()), 10239u);
}

// One copy of the pad text is added for each missing character: width 3 minus length 1 gives two
// copies. That makes "005", and "ababx" when the pad is "ab". A text already at least as long as
// the width comes back unchanged, and a width of 1000 is cut to 255 characters.
TEST(Character, PaddingAndNumbers) {
    char out[300];
    _character::padleft("5", "0", 3, out);
    EXPECT_STREQ(out, "005");
    _character::padleft("12345", "0", 3, out);
    EXPECT_STREQ(out, "12345");
    _character::padleft("x", "ab", 3, out);
    EXPECT_STREQ(out, "ababx");
    _character::padleft("x", "0", 1000, out);
    EXPECT_EQ(std::strlen(out), 255u);

    // The byte comes back as two upper-case hex digits, with the leading zero kept.
    _character::ByteToHex(0x0B, out);
    EXPECT_STREQ(out, "0B");

    // Four bytes hold three digits and the terminator, so 12345 keeps its leading digits, "123". A
    // null buffer or a zero size still returns a readable empty string, not a null pointer.
    char number[4];
    EXPECT_STREQ(_character::my_itoa_buf(number, sizeof number, 12345), "123");
    EXPECT_STREQ(_character::my_itoa_buf(number, sizeof number, -7), "-7");
    EXPECT_STREQ(_character::my_itoa_buf(nullptr, 10, 5), "");
    EXPECT_STREQ(_character::my_itoa_buf(number, 0, 5), "");
}

TEST(Character, Trimming) {
    // trim strips spaces only: the leading tab in the next case stays, while the trailing space
    // goes.
    EXPECT_EQ(_character::trim("  a b  "), "a b");
    EXPECT_EQ(_character::trim("\ta "), "\ta");
    EXPECT_EQ(_character::trim_left("xxaxx", "x"), "axx");
    EXPECT_EQ(_character::trim_right("xxaxx", "x"), "xxa");
    // Every character listed in the set is stripped, so "xy" removes all of "xyx".
    EXPECT_EQ(_character::trim_right("xyx", "xy"), "");
}

TEST(Character, CaseMappingLeavesUtf8Alone) {
    // Under a UTF-8 locale the wide-character mapping would change single bytes of these
    // sequences.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // setlocale returns a pointer that a later call may overwrite, which is why the previous name
    // is copied into a std::string first. If "C.UTF-8" is not installed, the call fails and the
    // cases run under the current locale.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    char out[32];
    // ASCII letters change case, while the bytes at 0x80 and above pass through unchanged.
    _character::upperCase(out, "abc-Z\xc3\xa4");
    EXPECT_STREQ(out, "ABC-Z\xc3\xa4");
    _character::lowerCase(out, "ABC-a\xc3\x84");
    EXPECT_STREQ(out, "abc-a\xc3\x84");
    // The saved locale is put back so that later tests do not run under C.UTF-8.
    std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace

namespace {

// Null pointers and counts before the data: nothing is read or written through them,
// and a length output says there is nothing.
TEST(Character, NullAndNegativeArgumentsWriteNothing) {
    // The length starts at 7 so that a call resetting it to 0 can be seen.
    char out[32] = "unchanged";
    int length = 7;
    const unsigned char bytes[] = {0x12, 0x34};
    // Each call is wrapped in a lambda so the whole list runs in order, and a single check
    // afterwards covers them all.
    const std::function<void()> calls[] = {
        [&] { _character::lowerCase(nullptr, "AB"); },
        [&] { _character::lowerCase(out, nullptr); },
        [&] { _character::upperCase(nullptr, "ab"); },
        [&] { _character::upperCase(out, nullptr); },
        [&] { _character::ConvertStringToHex("A1B2", nullptr, &length); },
        [&] { _character::ConvertStringToHex("A1B2", out, nullptr); },
        [&] { _character::ConvertStringToByte(nullptr, 16, out, &length); },
        [&] { _character::padleft("5", "0", 3, nullptr); },
        [&] { _character::ByteToHex(0x0B, nullptr); },
        [&] { _character::ConvertHexToString(nullptr, 0, 2, " ", nullptr); },
        [&] {
            _character::ConvertHexToString(const_cast<unsigned char*>(bytes), 0, 2, " ", nullptr);
        },
    };
    for (const auto& call : calls) {
        call();
    }
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(length, 0);
    // Even with a null buffer, the returned pointer can be read and holds an empty string.
    EXPECT_EQ(_character::my_itoa_buf(nullptr, 8, 5)[0], '\0');
}

struct ByteTextCase {
    const unsigned char* data;
    int start, count;
    const char* separator;
    const char* text;
};

// A null data pointer, a negative start or a negative count each give an empty string, overwriting
// the "x". A null separator just leaves the separators out. Start 1, count 1 with group 1 gives
// "CD" followed by its separator.
TEST(Character, ByteTextWithoutUsableBytes) {
    static const unsigned char bytes[] = {0xAB, 0xCD};
    const ByteTextCase cases[] = {
        {nullptr, 0, 2, " ", ""},       {bytes, -1, 2, " ", ""},   {bytes, 0, -5, " ", ""},
        {bytes, 0, 2, nullptr, "ABCD"}, {bytes, 1, 1, ":", "CD:"},
    };
    for (const ByteTextCase& c : cases) {
        // The buffer is reset to "x" for each case, to show that the call writes the empty result
        // itself.
        char out[16] = "x";
        _character::ConvertByteToString(const_cast<unsigned char*>(c.data), c.start, c.count, 16,
                                        c.separator, 1, out);
        EXPECT_STREQ(out, c.text) << c.start << "," << c.count;
    }
    char padded[16] = "x";
    // A null text pads like an empty one, giving three copies of "0". A null pad leaves the text
    // as it is.
    _character::padleft(nullptr, "0", 3, padded);
    EXPECT_STREQ(padded, "000");
    _character::padleft("7", nullptr, 3, padded);
    EXPECT_STREQ(padded, "7");
}

}  // namespace
