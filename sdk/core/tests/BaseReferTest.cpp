/*
 * Table-driven gtest checks of the _baseRefer helpers and convertString2json: base64, XOR, hex
 * text, padding, numbers, trim, split, replace, case mapping and thread start. Each test sets out
 * exact results at the edges: how far the base64 decoder reads, the fixed sizes of the output work
 * areas, and what the helpers give for null, negative or empty arguments.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/BaseRefer.h"
#include "core/Process.h"

using namespace _baseRefer;

namespace {

TEST(Base64Test, EncodesWithPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {"abcd", "YWJjZA=="}};
    for (const auto& [plain, encoded] : cases) {
        char out[32];
        kq_base64_encode(reinterpret_cast<const unsigned char*>(plain.data()),
                         static_cast<int>(plain.size()), out);
        EXPECT_EQ(out, encoded) << plain;
    }
}

TEST(Base64Test, DecodeStopsAtInvalidGroupsAndShortInput) {
    struct Case {
        const char* text;
        int consumed;
        int written;
        const char* bytes;
    };
    // consumed counts only whole, valid 4-character groups. "YWJ" is too short and "YW*j" holds a
    // bad character, so both give 0. "YWJj*AAA" stops after its first group (4 consumed, "abc").
    // "YWJjYW" ignores its trailing half group. "==AA" consumes 4 and writes 0 bytes.
    const Case cases[] = {
        {"YWI=", 4, 2, "ab"}, {"YWJj", 4, 3, "abc"},      {"YW*j", 0, 0, ""},
        {"YWJ", 0, 0, ""},    {"YWJjYQ==", 8, 4, "abca"}, {"YWJj*AAA", 4, 3, "abc"},
        {"==AA", 4, 0, ""},   {"YWJjYW", 4, 3, "abc"},
    };
    for (const Case& c : cases) {
        char out[32];
        // The 'x' fill shows whether a NUL really lands right after the written bytes.
        std::memset(out, 'x', sizeof(out));
        int written = -1;
        int consumed = kq_base64_decode(reinterpret_cast<const unsigned char*>(c.text),
                                        static_cast<int>(std::strlen(c.text)), out, &written);
        EXPECT_EQ(consumed, c.consumed) << c.text;
        EXPECT_EQ(written, c.written) << c.text;
        EXPECT_EQ(std::string(out, written), c.bytes) << c.text;
        EXPECT_EQ(out[written], '\0') << c.text;
    }
}

// Three bytes give 1^2^4 = 7. A length of 1 or 0 still XORs the first two bytes, giving 1^2 = 3.
TEST(XorTest, LengthBelowTwoStillCoversTwoBytes) {
    unsigned char data[] = {0x01, 0x02, 0x04};
    EXPECT_EQ(getXOR(data, 3), 0x07);
    EXPECT_EQ(getXOR(data, 1), 0x03);
    EXPECT_EQ(getXOR(data, 0), 0x03);
}

TEST(HexTextTest, StringToHex) {
    char out[8] = {};
    int n = -1;
    // The space between pairs is skipped: "A1 B2" gives 2 bytes.
    ConvertStringToHex("A1 B2", out, &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xA1);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0xB2);

    char untouched[2] = {'q', 'q'};
    // An odd number of digits gives n = 0 and leaves the buffer untouched.
    ConvertStringToHex("A1B", untouched, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(untouched[0], 'q');
}

// 3000 digits would make 1500 bytes. Output stops at 1024, and the zeroed byte after them shows
// that nothing more was written.
TEST(HexTextTest, StringToHexIsBoundedToItsWorkArea) {
    std::string text(3000, 'F');
    std::vector<char> out(1100, 0);
    int n = 0;
    ConvertStringToHex(text.c_str(), out.data(), &n);
    EXPECT_EQ(n, 1024);
    EXPECT_EQ(out[1024], 0);
}

TEST(HexTextTest, ByteRunsToText) {
    struct Case {
        std::vector<unsigned char> bytes;
        int base;
        const char* separator;
        int group;
        const char* expected;
    };
    // "x" comes out as "X" after every byte, the last one included. Base 10 pads to two digits (7
    // becomes "07") but keeps "200" whole. Group 2 puts the separator after every second byte, and
    // group 0 puts none.
    const Case cases[] = {
        {{0x0A, 0xFF}, 16, " ", 1, "0A FF"}, {{0x0A, 0xFF}, 16, "x", 1, "0AXFFX"},
        {{7, 8, 9}, 10, "-", 2, "0708-09"},  {{200, 5}, 10, ",", 0, "20005"},
        {{0xAB}, 16, "", 1, "AB"},
    };
    for (const Case& c : cases) {
        char out[64];
        std::vector<unsigned char> data = c.bytes;
        ConvertByteToString(data.data(), 0, static_cast<int>(data.size()), c.base, c.separator,
                            c.group, out);
        EXPECT_STREQ(out, c.expected);
    }
    unsigned char two[] = {0x0A, 0xFF};
    char out[16];
    ConvertHexToString(two, 0, 2, " ", out);
    EXPECT_STREQ(out, "0A FF");
    // Start 1 with count 1 converts only the second byte.
    ConvertHexToString(two, 1, 1, "", out);
    EXPECT_STREQ(out, "FF");
}

// Three characters per byte would be 24000; the text must stay within 10239 characters.
TEST(HexTextTest, LongByteRunIsCutToTheTextArea) {
    std::vector<unsigned char> data(8000, 0x11);
    std::vector<char> out(20000, 'z');
    ConvertByteToString(data.data(), 0, static_cast<int>(data.size()), 16, " ", 1, out.data());
    EXPECT_LE(std::strlen(out.data()), 10239u);
}

// The pad string is repeated whole, so "ab" twice before "x" gives 5 characters. A text already
// longer than the count is left as it is.
TEST(PadTest, PadLeftAndNumbers) {
    char out[300];
    padleft("5", "0", 3, out);
    EXPECT_STREQ(out, "005");
    padleft("12345", "0", 3, out);
    EXPECT_STREQ(out, "12345");
    padleft("x", "ab", 3, out);
    EXPECT_STREQ(out, "ababx");
    padleft("1", "0", 100000, out);
    EXPECT_EQ(std::strlen(out), 255u) << "bounded to the 256-byte area";

    char hex[3];
    ByteToHex(0x0B, hex);
    EXPECT_STREQ(hex, "0B");

    char num[4];
    // A 4-byte buffer keeps the first three digits of 12345. A null buffer or a zero size gives
    // "".
    EXPECT_STREQ(my_itoa_buf(num, sizeof(num), 12345), "123");
    EXPECT_STREQ(my_itoa_buf(nullptr, 10, 5), "");
    EXPECT_STREQ(my_itoa_buf(num, 0, 5), "");
}

TEST(TrimSplitTest, TrimAndSplit) {
    // trim removes spaces only, so tabs stay. trim_left and trim_right remove any character of the
    // set they are given.
    EXPECT_EQ(trim("  a b  "), "a b");
    EXPECT_EQ(trim("    "), "");
    EXPECT_EQ(trim("\ta\t"), "\ta\t");
    EXPECT_EQ(trim_right("abxx", "x"), "ab");
    EXPECT_EQ(trim_left("xxab", "xy"), "ab");
    EXPECT_EQ(trim_left("xyx", "xy"), "");

    using V = std::vector<std::string>;
    // Inner and leading empty pieces are kept, a trailing one is dropped, and empty text gives no
    // pieces.
    EXPECT_EQ(split("a,,b,", ","), (V{"a", "", "b"}));
    EXPECT_EQ(split(",a", ","), (V{"", "a"}));
    EXPECT_EQ(split("", ","), V{});
    EXPECT_EQ(split("a--b", "--"), (V{"a", "b"}));
}

TEST(ReplaceTest, CountLimitsReplacementsAndScanResumesAfterInsert) {
    struct Case {
        std::string text, from, to;
        int count;
        std::string expected;
    };
    // A count of -1 or 0 replaces every match, and 2 replaces the first two. The scan resumes
    // after the inserted text, so "a" to "aa" ends with six letters.
    const Case cases[] = {
        {"aaa", "a", "aa", -1, "aaaaaa"}, {"aaa", "a", "aa", 2, "aaaaa"},
        {"aaa", "a", "aa", 0, "aaaaaa"},  {"x[V]y[V]", "[V]", "1", 1, "x1y[V]"},
        {"abc", "", "z", -1, "abc"},
    };
    for (Case c : cases) {
        CSreplace(c.text, c.from, c.to, c.count);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(CaseTest, UpperAndLower) {
    char out[16];
    upperCase(out, "abC1");
    EXPECT_STREQ(out, "ABC1");
    lowerCase(out, "AbC1");
    EXPECT_STREQ(out, "abc1");
}

TEST(CaseTest, Utf8BytesStayAsTheyAreUnderAUtf8Locale) {
    // The wide-character mapping would turn the lead byte C3 into E3 here.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // LC_CTYPE is changed for the whole process and put back after the checks.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    char out[32];
    upperCase(out, "abc-\xc3\xa4");
    EXPECT_STREQ(out, "ABC-\xc3\xa4");
    lowerCase(out, "ABC-\xc3\x84");
    EXPECT_STREQ(out, "abc-\xc3\x84");
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(ParseTest, ConvertString2json) {
    Json::Value v;
    EXPECT_EQ(convertString2json(R"({"a":1})", v), 0);
    EXPECT_EQ(v["a"].asInt(), 1);
    EXPECT_EQ(convertString2json("abc", v), -1);
    EXPECT_EQ(convertString2json("{", v), -1);
    EXPECT_EQ(convertString2json(nullptr, v), -1);
}

// Lets the test thread wait for setFlag without polling.
struct Flag {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
};

void* setFlag(void* arg) {
    auto* flag = static_cast<Flag*>(arg);
    std::lock_guard<std::mutex> lock(flag->mutex);
    flag->set = true;
    flag->changed.notify_all();
    return nullptr;
}

TEST(ThreadTest, StartsADetachedThread) {
    // Static: a thread that starts after a failed wait still finds it.
    static Flag ran;
    kq_start_thread(setFlag, &ran);
    std::unique_lock<std::mutex> lock(ran.mutex);
    EXPECT_TRUE(ran.changed.wait_for(lock, std::chrono::seconds(30), [] { return ran.set; }));
}

// Careless callers: null pointers, negative lengths and counts, empty patterns.
// Each helper gives an empty or unchanged result and stays inside its buffers.
TEST(CarelessCallerTest, HelpersRefuseOddArguments) {
    char out[64];
    std::memset(out, 'z', sizeof(out));
    kq_base64_encode(reinterpret_cast<const unsigned char*>("abc"), -3, out);
    EXPECT_STREQ(out, "");
    kq_base64_encode(nullptr, 5, out);
    EXPECT_STREQ(out, "");

    int written = -1;
    EXPECT_EQ(kq_base64_decode(reinterpret_cast<const unsigned char*>("YWJj"), -4, out, &written),
              0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(kq_base64_decode(nullptr, 8, out, &written), 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(kq_base64_decode(reinterpret_cast<const unsigned char*>("YWJj"), 4, out, nullptr), 4);
    // All four bytes are taken as one group, so the decoder reports 4 consumed.
    const unsigned char high[] = {0xD9, 0xE1, 0xC9, 0xEA};  // high bits set: looked up by low seven
    EXPECT_EQ(kq_base64_decode(high, 4, out, &written), 4);

    unsigned char two[] = {0x01, 0x02};
    EXPECT_EQ(getXOR(two, -100), 0x03);
    EXPECT_EQ(getXOR(nullptr, 4), 0);

    int n = -1;
    ConvertStringToHex(nullptr, out, &n);
    EXPECT_EQ(n, 0);
    ConvertStringToHex("", out, &n);
    EXPECT_EQ(n, 0);
    ConvertStringToHex("A1", out, nullptr);
    ConvertStringToHex("zz-1", out, &n);
    // The non-hex text still yields 2 bytes.
    EXPECT_EQ(n, 2);

    unsigned char bytes[] = {1, 2, 3};
    const struct {
        const char* what;
        int start, count, group;
        const char* separator;
        const char* expected;
    } runs[] = {
        {"negative count", 0, -5, 1, " ", ""},
        {"zero count", 0, 0, 1, " ", ""},
        {"null separator", 0, 3, 1, nullptr, "010203"},
        {"negative group", 0, 3, -1, " ", "010203"},
    };
    for (const auto& r : runs) {
        std::memset(out, 'z', sizeof(out));
        ConvertByteToString(bytes, r.start, r.count, 16, r.separator, r.group, out);
        EXPECT_STREQ(out, r.expected) << r.what;
    }
    ConvertHexToString(bytes, 0, -1, nullptr, out);
    EXPECT_STREQ(out, "");

    // Null text is padded to "000". A null or empty pad, or a negative count, leaves the text as
    // it is.
    padleft(nullptr, "0", 3, out);
    EXPECT_STREQ(out, "000");
    padleft("7", nullptr, 3, out);
    EXPECT_STREQ(out, "7");
    padleft("7", "", 3, out);
    EXPECT_STREQ(out, "7");
    padleft("7", "0", -3, out);
    EXPECT_STREQ(out, "7");

    lowerCase(out, nullptr);
    EXPECT_STREQ(out, "");
    // A null destination must return without writing.
    upperCase(nullptr, "abc");

    std::string text = "aaa";
    std::string empty;
    std::string to = "b";
    CSreplace(text, empty, to, -1);
    EXPECT_EQ(text, "aaa") << "an empty pattern replaces nothing";
    EXPECT_EQ(split("a,b", "").size(), 1u) << "an empty delimiter gives the whole text";
    EXPECT_TRUE(split("", ",").empty());
}

}  // namespace
