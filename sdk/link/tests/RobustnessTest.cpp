// The exported raw device and DES functions called the way a careless caller
// would: null pointers, zero, negative and odd lengths, small output buffers,
// unknown selectors and handles used from two threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FakeBoard.h"
#include "link/include/devlink.h"

namespace {

using kqtest::answerWith;
using kqtest::FakeBoard;

// Each exported call gets a null device handle and must report failure instead of touching memory.
// close_device(nullptr) passes only if it returns without crashing. After that, a live fake board
// holds the handle, so that only the buffer or length pointers are null.
TEST(RawDeviceRobustness, NullHandlesAndArguments) {
    char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    char reply[3499];
    int replyLen = 0;
    unsigned char buffer[3499];
    int len = 0;
    char script[] = "R=SEND(0104)\n";
    char out[64];
    // With no device, the exchange is expected to fail at the write stage and report
    // DEVLINK_WRITE_FAILED, not some other error code.
    EXPECT_EQ(send_command_wait_ack(nullptr, 1, 0x0104, 0, data, 8, nullptr, reply, &replyLen, 10),
              DEVLINK_WRITE_FAILED);
    EXPECT_NE(raw_write(nullptr, reinterpret_cast<unsigned char*>(data), 8), 0);
    EXPECT_NE(raw_read(nullptr, buffer, &len, 10), 0);
    EXPECT_EQ(run_script(nullptr, script, out, sizeof(out), 0), DEVLINK_SCRIPT_ERROR);
    close_device(nullptr);

    // The board answers with the single byte 0x01, so the handle is valid and each check below
    // differs from a good call by one null pointer.
    FakeBoard board(answerWith({0x01}));
    EXPECT_NE(raw_write(&board, nullptr, 4), 0);
    EXPECT_NE(raw_read(&board, nullptr, &len, 10), 0);
    EXPECT_NE(raw_read(&board, buffer, nullptr, 10), 0);
}

// Every selector must be refused with -1, whether it is null, empty, out of range, negative, a
// format string, too long or names no device file.
TEST(RawDeviceRobustness, OpenWithBadSelectors) {
    struct Case {
        const char* what;
        const char* selector;
    } cases[] = {
        {"null selector", nullptr},
        {"empty selector", ""},
        {"number out of every range", "400"},
        {"number 300", "300"},
        {"huge number", "99999999999999999999999"},
        {"negative number", "-5"},
        {"percent signs", "%s%s%s%n"},
        {"long name", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789"},
        {"missing device file", "no-such-tty-for-tests"},
    };
    for (const Case& c : cases) {
        // The handle is preset to the sentinel 0x1, so any store into it, even a null one, is seen
        // by the next check.
        Device* handle = reinterpret_cast<Device*>(0x1);
        EXPECT_EQ(open_device_by_path(c.selector, &handle), -1) << c.what;
        EXPECT_EQ(handle, reinterpret_cast<Device*>(0x1)) << c.what;
        // The baud-rate variant gets a null out pointer, so it has to reject the selector before
        // it stores anything.
        EXPECT_EQ(open_device_by_path_by_baud_rate(c.selector, nullptr, -1), -1) << c.what;
    }
    // The largest positive 32-bit index, with no place for a handle, must also fail.
    EXPECT_EQ(open_device(0x7fffffffU, nullptr), -1);
}

// One exchange per case, each with one bad argument; the result must be either
// DEVLINK_WRITE_FAILED or 0, never a crash.
TEST(RawDeviceRobustness, ExchangeWithOddLengthsAndBuffers) {
    struct Case {
        const char* what;
        bool nullData;
        int len;
        bool nullReply;
        bool nullReplyLen;
    } cases[] = {
        {"null data with a length", true, 16, false, false},
        {"negative length", false, -1, false, false},
        {"very negative length", false, -2147483647 - 1, false, false},
        {"length far beyond a frame", false, 100000, false, false},
        {"no reply buffers", false, 2, true, true},
        {"zero length", false, 0, false, false},
    };
    for (const Case& c : cases) {
        FakeBoard board(answerWith({0x01}));
        // The vector has c.len bytes only when c.len is between 1 and 100000, and otherwise 8. For
        // example, -1 and 0 each get 8 bytes and 100000 gets 100000, so there is always a real
        // buffer behind data.data().
        std::vector<char> data(c.len > 0 && c.len <= 100000 ? c.len : 8, 0x11);
        char reply[3499];
        // replyLen starts at -1, so it is clear the value was not zero-filled beforehand.
        int replyLen = -1;
        const int rc = send_command_wait_ack(
            &board, 1, 0x0104, 0, c.nullData ? nullptr : data.data(), c.len, nullptr,
            c.nullReply ? nullptr : reply, c.nullReplyLen ? nullptr : &replyLen, 100);
        // Null data, a negative length or more than 3489 bytes must fail. The zero-length and
        // null-reply cases must succeed. Tracing "zero length": data is not null, 0 is not below 0
        // and not above 3489, so 0 is expected.
        if (c.nullData || c.len < 0 || c.len > 3489) {
            EXPECT_EQ(rc, DEVLINK_WRITE_FAILED) << c.what;
        } else {
            EXPECT_EQ(rc, 0) << c.what;
        }
    }
}

// The script sends one command and then outputs its reply eight times, which gives a transcript
// far longer than any room tested here, so it is always cut. A null output buffer is not an error.
TEST(RawDeviceRobustness, ScriptOutputBuffers) {
    struct Case {
        const char* what;
        int outSize;
        bool nullOut;
        bool nullScript;
        int want;
    } cases[] = {
        {"null script", 64, false, true, DEVLINK_SCRIPT_ERROR},
        {"null output", 64, true, false, 0},
        {"zero room", 0, false, false, 0},
        {"negative room", -5, false, false, 0},
        {"one byte", 1, false, false, 0},
        {"three bytes", 3, false, false, 0},
    };
    for (const Case& c : cases) {
        FakeBoard board(answerWith({0x01, 0x02}));
        char script[] = "R=SEND(0104 00)\n=OUTPUT([R][R][R][R][R][R][R][R])\n";
        char out[80];
        // Filling with 'Z' shows any byte the engine writes, including a missing terminator.
        std::memset(out, 'Z', sizeof(out));
        const int room = c.outSize;
        EXPECT_EQ(
            run_script(&board, c.nullScript ? nullptr : script, c.nullOut ? nullptr : out, room, 0),
            c.want)
            << c.what;
        // A positive room must hold the text and its NUL. With room 1 only the terminator fits, so
        // strlen is 0.
        if (!c.nullOut && room > 0) {
            EXPECT_LT(std::strlen(out), static_cast<size_t>(room)) << c.what;
        }
        // Zero or negative room must leave even out[0] untouched.
        if (!c.nullOut && room <= 0) {
            EXPECT_EQ(out[0], 'Z') << c.what;
        }
        // Every byte from room onward must still be 'Z'. For room -5 the loop starts at 0 and
        // checks all 80 bytes.
        for (int i = room > 0 ? room : 0; i < static_cast<int>(sizeof(out)); ++i) {
            ASSERT_EQ(out[i], 'Z') << c.what << " wrote at " << i;
        }
    }
}

// Two boards, each run 20 times from its own thread. The test passes only if every concurrent run
// on its own handle returns 0.
TEST(RawDeviceRobustness, ScriptsFromTwoThreadsOnTwoHandles) {
    FakeBoard a(answerWith({0x01}));
    FakeBoard b(answerWith({0x02}));
    auto work = [](Device* d) {
        for (int i = 0; i < 20; ++i) {
            char script[] = "R=SEND(0104)\n";
            char out[128];
            EXPECT_EQ(run_script(d, script, out, sizeof(out), 0), 0);
        }
    };
    std::thread t1(work, &a);
    std::thread t2(work, &b);
    t1.join();
    t2.join();
}

// Hostile script texts: each ends with a clear result, within the output buffer.
constexpr int kAnyResult = -0x7fffffff;

TEST(RawDeviceRobustness, HostileScripts) {
    const std::string longData(3000, 'A');
    // The temp file includes itself, so it can only end if the engine stops the nesting. That case
    // expects DEVLINK_SCRIPT_ERROR.
    const std::string selfInclude = ::testing::TempDir() + "robust_self.txt";
    {
        std::FILE* f = std::fopen(selfInclude.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "=INCLUDE(%s)\n", selfInclude.c_str());
        std::fclose(f);
    }
    struct Case {
        const char* what;
        std::string script;
        int want;
    } cases[] = {
        {"request data beyond a frame", "R=SEND(0104" + longData + ")\n", DEVLINK_WRITE_FAILED},
        {"reference far past the value", "V=SET(AB)\n=OUTPUT([V,99999,99999])\n",
         DEVLINK_SCRIPT_ERROR},
        {"reference with huge length", "V=SET(AB)\n=OUTPUT([V,0,99999])\n", 0},
        {"unterminated statement", "=IF(\n", DEVLINK_SCRIPT_ERROR},
        {"short IF", "=IF(0)\n", DEVLINK_SCRIPT_ERROR},
        {"short TEST_RESULT", "=TEST_RESULT(01)\n", DEVLINK_SCRIPT_ERROR},
        {"short CREATESUBDEV", "=CREATESUBDEV(00)\n", DEVLINK_SCRIPT_ERROR},
        {"sub-device that cannot open", "=CREATESUBDEV(00FF000000C2000001)\n",
         DEVLINK_SCRIPT_ERROR},
        {"SUBDEV without a device", "=SUBDEV(01,nofile)\n", DEVLINK_SCRIPT_ERROR},
        {"SUBDEV with short args", "=SUBDEV(0)\n", DEVLINK_SCRIPT_ERROR},
        {"a file that includes itself", "=INCLUDE(" + selfInclude + ")\n", DEVLINK_SCRIPT_ERROR},
        {"bytes above 0x7F", "V=SET(\xff\xfe\x80)\n=OUTPUT([V][\xff])\n", 0},
        {"ENDIF and ELSE without IF", "=ELSE()\n=ENDIF()\n=ENDIF()\n", 0},
        {"EXIST out of int range", "=EXIST(99999999999999)\n", kAnyResult},
        {"negative DELAY", "=DELAY(-100)\n", 0},
        {"odd hex in IF", "=IF(0001A01040)\n", DEVLINK_SCRIPT_ERROR},
        {"many references",
         "V=SET(ABCDEFGH)\n=OUTPUT(" + std::string() +
             "[V][V][V][V][V][V][V][V][V][V][V][V][V][V][V][V][V][V][V][V])\n",
         0},
    };
    // Each script runs with room 32 inside a 48-byte buffer. The last 16 'Z' bytes catch any write
    // past the room given.
    for (const Case& c : cases) {
        FakeBoard board(answerWith({0x01}));
        // A fresh copy of the case text is passed on each run, so the case table is never the
        // buffer the engine gets.
        std::string text = c.script;
        char out[48];
        std::memset(out, 'Z', sizeof(out));
        const int rc = run_script(&board, &text[0], out, 32, 0);
        // Cases marked kAnyResult accept any return code; only the buffer limits are checked for
        // them.
        if (c.want != kAnyResult) {
            EXPECT_EQ(rc, c.want) << c.what;
        }
        EXPECT_LT(std::strlen(out), 32U) << c.what;
        for (size_t i = 32; i < sizeof(out); ++i) ASSERT_EQ(out[i], 'Z') << c.what;
    }
    // The self-including file is removed only after every case has run, because one case names it.
    std::remove(selfInclude.c_str());
}

// Every test here uses this 24-byte key, with key lengths of 16, 24 or ones that are out of range.
const unsigned char kKey24[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// The key lengths tried are never 8, 16 or 24, and 0xFFFFFFFF is far past the 24 bytes present, so
// each must be refused before the key is read. A refused encrypt returns 0 and a refused decrypt
// returns 1.
TEST(DesRobustness, BadKeysAndNullBuffers) {
    unsigned char in[16] = {};
    unsigned char out[16];
    unsigned char iv[8] = {};
    for (unsigned int keyLen : {0U, 1U, 7U, 9U, 15U, 17U, 23U, 25U, 32U, 4096U, 0xFFFFFFFFU}) {
        std::memset(out, 0xAB, sizeof(out));
        EXPECT_EQ(des3_ecb_encrypt(out, in, 16, kKey24, keyLen), 0U) << keyLen;
        EXPECT_EQ(des3_ecb_decrypt(out, in, 16, kKey24, keyLen), 1U) << keyLen;
        EXPECT_EQ(des3_cbc_encrypt(out, in, 16, kKey24, keyLen, iv), 0U) << keyLen;
        EXPECT_EQ(des3_cbc_decrypt(out, in, 16, kKey24, keyLen, iv), 1U) << keyLen;
        EXPECT_EQ(des3_ecb_encrypt2(1, out, in, 16, kKey24, keyLen), 0U) << keyLen;
        EXPECT_EQ(des3_ecb_decrypt2(1, out, in, 16, kKey24, keyLen), 1U) << keyLen;
        for (unsigned char b : out) EXPECT_EQ(b, 0xAB) << keyLen;
    }
    // Null key, input or output with a length: an error, nothing written.
    EXPECT_EQ(des_ecb_encrypt(out, in, 16, nullptr), 0U);
    EXPECT_EQ(des_ecb_encrypt(out, nullptr, 16, kKey24), 0U);
    EXPECT_EQ(des_ecb_encrypt(nullptr, in, 16, kKey24), 0U);
    EXPECT_EQ(des_ecb_decrypt(nullptr, in, 16, kKey24), 1U);
    EXPECT_EQ(des_ecb_decrypt(out, nullptr, 16, kKey24), 1U);
    EXPECT_EQ(des_cbc_decrypt(nullptr, in, 16, kKey24, iv), 0U);
    // These triple-DES calls use the valid 16-byte key length, so the null pointer is the only
    // fault in each.
    EXPECT_EQ(des3_ecb_encrypt(nullptr, in, 16, kKey24, 16), 0U);
    EXPECT_EQ(des3_ecb_decrypt(out, nullptr, 16, kKey24, 16), 1U);
    EXPECT_EQ(des3_cbc_encrypt(out, nullptr, 16, kKey24, 16, iv), 0U);
    EXPECT_EQ(des3_cbc_decrypt(nullptr, in, 16, kKey24, 16, iv), 1U);
    EXPECT_EQ(des3_ecb_encrypt2(1, nullptr, in, 16, kKey24, 16), 0U);
    EXPECT_EQ(des3_ecb_decrypt2(1, out, nullptr, 16, kKey24, 16), 1U);
    // A length of 0 writes nothing anywhere.
    EXPECT_EQ(des_ecb_encrypt(nullptr, nullptr, 0, kKey24), 0U);
    EXPECT_EQ(des3_ecb_encrypt(nullptr, nullptr, 0, kKey24, 16), 0U);
    EXPECT_EQ(des3_ecb_decrypt(nullptr, nullptr, 0, kKey24, 16), 0U);
    EXPECT_EQ(des3_cbc_encrypt(nullptr, nullptr, 0, kKey24, 16, nullptr), 0U);
    EXPECT_EQ(des3_ecb_decrypt2(1, nullptr, nullptr, 0, kKey24, 16), 0U);
}

TEST(DesRobustness, LongInputsThroughTheChainedMembers) {
    // Longer than any fixed work area: the whole input is still processed.
    std::vector<unsigned char> in(4096), out(4096), back(4096);
    // i * 7 is cut to one byte, so the pattern does not simply repeat the index. For example, i =
    // 37 gives 259, which is stored as 3.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 7);
    EXPECT_EQ(des3_ecb_encrypt2(1, out.data(), in.data(), 4096, kKey24, 16), 4096U);
    EXPECT_EQ(des3_ecb_decrypt2(1, back.data(), out.data(), 4096, kKey24, 16), 4096U);
    // Decrypting with the same key and the same first argument must give back all 4096 bytes
    // unchanged.
    EXPECT_EQ(back, in);
}

}  // namespace
