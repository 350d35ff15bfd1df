// Exchanges through Device over an in-memory board: reply matching, result
// codes and the card status word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FakeBoard.h"
#include "core/DebugLog.h"
#include "link/include/devlink.h"

namespace {

using kqtest::answerWith;
using kqtest::Bytes;
using kqtest::FakeBoard;
using kqtest::replyFrame;
using kqtest::Request;

// Runs one exchange through the C entry point with default package 0x11 and timeout 300. Data is
// copied because the call takes a writable buffer, and replyLen starts at -1 so an untouched
// length yields an empty reply.
int exchange(FakeBoard& board, uint16_t cmd, const Bytes& data, Bytes* reply = nullptr,
             short package = 0x11, int timeout = 300) {
    char replyData[3499];
    int replyLen = -1;
    Bytes copy = data;
    const int rc = send_command_wait_ack(
        &board, package, static_cast<short>(cmd), 0, reinterpret_cast<char*>(copy.data()),
        static_cast<int>(copy.size()), nullptr, replyData, &replyLen, timeout);
    if (reply != nullptr) reply->assign(replyData, replyData + (replyLen > 0 ? replyLen : 0));
    return rc;
}

// A successful exchange returns the reply's state read signed, so 0x85 gives -123 and 0x05 gives
// 5. No reply and a frame of four bytes give 230, while a bad check byte or a length field beyond
// the bytes received give 236.
TEST(Exchange, ResultCodes) {
    struct Case {
        const char* what;
        FakeBoard::Responder responder;
        int want;
    } cases[] = {
        {"state 0 reply", answerWith({0x01}), 0},
        {"state 0x85 comes back as a signed state", answerWith({}, 0x85), -123},
        {"state 0x05", answerWith({}, 0x05), 5},
        {"no reply", nullptr, 230},
        {"wrong check byte",
         [](const Request& r) {
             return std::vector<Bytes>{replyFrame(r.packageNum, r.cmdCode, 0, {0x01}, 0x20)};
         },
         236},
        {"reply of four bytes",
         [](const Request&) {
             return std::vector<Bytes>{{0xAA, 0xBB, 0x06, 0x00}};
         },
         230},
        {"length field beyond the bytes received",
         [](const Request& r) {
             Bytes f = replyFrame(r.packageNum, r.cmdCode, 0, {0x01});
             // Overwrites the length field so it claims more bytes than the frame holds.
             f[2] = 0x30;
             return std::vector<Bytes>{f};
         },
         236},
    };
    for (const Case& c : cases) {
        // A fresh board per case, so no case sees another's queued frames.
        FakeBoard board(c.responder);
        EXPECT_EQ(exchange(board, 0x0104, {0x01}), c.want) << c.what;
    }
}

TEST(Exchange, MismatchedRepliesAreSkippedEachWithAFreshTimeout) {
    // Two non-matching replies come ahead of the real one: first a package number one off, then
    // the right package with another command.
    FakeBoard board([](const Request& r) {
        return std::vector<Bytes>{
            replyFrame(r.packageNum + 1, r.cmdCode, 0, {0xEE}),  // stale package number
            replyFrame(r.packageNum, r.cmdCode + 1, 0, {0xDD}),  // another command
            replyFrame(r.packageNum, r.cmdCode, 0, {0x42, 0x43}),
        };
    });
    Bytes reply;
    EXPECT_EQ(exchange(board, 0x0104, {}, &reply, 0x11, 700), 0);
    EXPECT_EQ(reply, (Bytes{0x42, 0x43}));
    // Each of the three reads got the full 700 ms.
    EXPECT_EQ(board.readTimeouts, (std::vector<int>{700, 700, 700}));
}

TEST(Exchange, SkippingEndsAtTheFirstFailedRead) {
    FakeBoard board([](const Request& r) {
        // After the one mismatched frame nothing more arrives, so the second read times out and
        // the exchange ends with 230.
        return std::vector<Bytes>{replyFrame(r.packageNum + 1, r.cmdCode, 0, {})};
    });
    EXPECT_EQ(exchange(board, 0x0104, {}), 230);
    EXPECT_EQ(board.readTimeouts.size(), 2u);
}

TEST(Exchange, PackageNumberCarriesTheAddressByteAndTheLowByteOfTheCaller) {
    FakeBoard board(answerWith({}));
    board.mDevAddress = 0x05;
    ASSERT_EQ(exchange(board, 0x0104, {}, nullptr, 0x1234), 0);
    // Address 0x05 fills the high byte, and only 0x34 of 0x1234 is kept.
    EXPECT_EQ(board.requests.at(0).packageNum, 0x0534);
}

TEST(Exchange, ReplyPackageNumberIsReportedWhenAsked) {
    FakeBoard board(answerWith({}));
    char replyData[64];
    int replyLen = 0;
    short replyPackage = 0;
    ASSERT_EQ(send_command_wait_ack(&board, 7, 0x0104, 0, nullptr, 0, &replyPackage, replyData,
                                    &replyLen, 100),
              0);
    // With address 0 the request package is 7, and the board answers with that number.
    EXPECT_EQ(replyPackage, 7);
}

TEST(Exchange, OversizedRequestIsRefusedWithoutWriting) {
    FakeBoard board(answerWith({}));
    // 266 data bytes overflow the request frame, so WriteCommand returns -1 and the exchange gives
    // 232; 263 bytes still fit.
    EXPECT_EQ(exchange(board, 0x0104, Bytes(266, 0xAA)), 232);
    EXPECT_TRUE(board.writes.empty());
    EXPECT_EQ(exchange(board, 0x0104, Bytes(263, 0xAA)), 0);
}

TEST(Exchange, WriteFailureGives232) {
    // The responder makes the write itself fail, which the exchange reports as 232.
    FakeBoard board([](const Request&) { return kqtest::Response{{}, -1}; });
    EXPECT_EQ(exchange(board, 0x0104, {}), 232);
}

// Only 0x0211 and 0x0311 look at the last two reply bytes. 9000 and a first byte of 0x61 print
// nothing, and fewer than two bytes are not read. 6A82 prints as 27266.
TEST(Exchange, CardStatusWordIsPrintedOnlyWhenItIsAnError) {
    struct Case {
        uint16_t cmd;
        Bytes data;
        const char* printed;  // null: no card text
    } cases[] = {
        {0x0211, {0x00, 0x6A, 0x82}, "卡返回:27266(0x6A82)"},
        {0x0311, {0x6A, 0x82}, "卡返回:27266(0x6A82)"},
        {0x0211, {0x61, 0x10}, nullptr},
        {0x0211, {0x90, 0x00}, nullptr},
        {0x0211, {0x6A}, nullptr},  // too short for a status word: no read before the data
        {0x0211, {}, nullptr},
        {0x0104, {0x6A, 0x82}, nullptr},
    };
    for (const Case& c : cases) {
        FakeBoard board(answerWith(c.data));
        testing::internal::CaptureStdout();
        // The board answers with c.data, so the status word is the tail of the reply data.
        const int rc = exchange(board, c.cmd, {});
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 0);
        if (c.printed != nullptr) {
            EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("卡返回"), std::string::npos) << out;
        }
    }
}

// A reply refused for its check byte still hands back the state byte it carried.
TEST(Exchange, ReplyWithABadCheckStillGivesItsState) {
    FakeBoard board([](const Request& r) {
        return std::vector<Bytes>{replyFrame(r.packageNum, r.cmdCode, 0x05, {0x01}, 0x20)};
    });
    char replyData[64];
    int replyLen = -1;
    signed char state = 0;
    // State 0x05 is stored before the bad check byte is found, so it reaches the caller along with
    // 236 and a length of 0.
    EXPECT_EQ(board.SendCommandAndWaitRec(1, 0x0104, 0, nullptr, 0, nullptr, &state, replyData,
                                          &replyLen, 100),
              236);
    EXPECT_EQ(state, 5);
    EXPECT_EQ(replyLen, 0);
}

// Without reply buffers an exchange still runs, also a card command that looks
// for the status word at the end of the reply data.
TEST(Exchange, NoReplyBuffersOnTheDeviceItself) {
    FakeBoard board(answerWith({0x6A, 0x82}));
    // With every reply pointer null, the device uses its own scratch buffer and length, and the
    // card check on 0x0211 reads from that buffer.
    EXPECT_EQ(board.SendCommandAndWaitRec(1, 0x0211, 0, nullptr, 0, nullptr, nullptr, nullptr,
                                          nullptr, 100),
              0);
    EXPECT_EQ(board.requests.size(), 1u);
}

// A state byte other than 0 is no failure of the exchange: result 0, with the
// state, the package number and the data of the reply handed back.
TEST(Exchange, NonZeroStateIsHandedBackWithResult0) {
    FakeBoard board(answerWith({0x0A, 0x0B}, 0x05));
    char reply[64];
    int replyLen = -1;
    short replyPackage = 0;
    signed char state = 0;
    // With address 0, only the low byte of 0x0107 is kept, so the reply's package number is 0x07.
    EXPECT_EQ(board.SendCommandAndWaitRec(0x0107, 0x0104, 0, nullptr, 0, &replyPackage, &state,
                                          reply, &replyLen, 100),
              0);
    EXPECT_EQ(state, 5);
    EXPECT_EQ(replyPackage, 0x07);
    EXPECT_EQ(Bytes(reply, reply + replyLen), (Bytes{0x0A, 0x0B}));
}

TEST(Exchange, FirmwareStateTextShowsTheSignExtendedByte) {
    FakeBoard board(answerWith({}, 0x85));
    testing::internal::CaptureStdout();
    exchange(board, 0x0104, {});
    const std::string out = testing::internal::GetCapturedStdout();
    // 0x85 prints as 65413, its sign-extended 16-bit value 0xFF85.
    EXPECT_NE(out.find("固件返回:65413(0xFF85)"), std::string::npos) << out;
}

// What one exchange prints on standard output, line by line: the request, the
// skipped reply of another command, the firmware's state text and the state
// byte as a raw character.
TEST(Exchange, StandardOutputTranscript) {
    // A reply to command 0x0105 with state 0x85 comes first and is skipped; the matching reply
    // carries state 5.
    FakeBoard board([](const Request& r) {
        return std::vector<Bytes>{replyFrame(r.packageNum, 0x0105, 0x85, {0x01}),
                                  replyFrame(r.packageNum, r.cmdCode, 0x05, {})};
    });
    board.mDevAddress = 0x05;
    char data[] = {0x10, static_cast<char>(0xAA)};
    char reply[64];
    int replyLen = 0;
    testing::internal::CaptureStdout();
    const int rc =
        send_command_wait_ack(&board, 0x11, 0x0104, 3, data, 2, nullptr, reply, &replyLen, 100);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 5);
    // 1297 is 0x0511, from address 5 and package 0x11, and 260 is 0x0104; state 3 is printed but
    // not sent. The skipped reply prints its command and sign-extended state, the accepted one its
    // firmware text. The entry point then prints the state byte as the raw character 0x05.
    EXPECT_EQ(out,
              "WriteCommand packageNum: 1297\n"
              "WriteCommand cmdCode:260\n"
              "WriteCommand state:3\n"
              "WriteCommand pdata:10 AA\n"
              "WriteBuffer buffer:AA BB 07 00 11 05 04 01 10 AA 00 AB\n"
              "WriteCommand:0\n"
              "ReadCommand:0\n"
              "命令不符:0105 FF85\n"
              "ReadCommand:0\n"
              "固件返回:5(0x5)\n"
              "rstate r:\x05\n");
}

TEST(RawFunctions, NullHandlesAreRefused) {
    char buffer[16];
    int len = 0;
    unsigned char byte = 0;
    // Each entry point refuses a null handle with its own result: 232 for exchanges, -1 for
    // writes, 1 for reads and DEVLINK_SCRIPT_ERROR for scripts. Opening refuses a null handle
    // pointer with -1 and close_device does nothing.
    EXPECT_EQ(send_command_wait_ack(nullptr, 1, 0x0104, 0, nullptr, 0, nullptr, buffer, &len, 10),
              232);
    EXPECT_EQ(raw_write(nullptr, &byte, 1), -1);
    EXPECT_EQ(raw_read(nullptr, &byte, &len, 10), 1);
    EXPECT_EQ(run_script(nullptr, buffer, buffer, sizeof(buffer), 0), 974850);
    EXPECT_EQ(open_device_by_path("100", nullptr), -1);
    close_device(nullptr);
}

// Request bytes announced without a buffer holding them are refused before
// anything reaches the line.
TEST(RawFunctions, MissingRequestBytesAreRefused) {
    FakeBoard board(answerWith({}));
    char reply[16];
    int len = 0;
    // Four request bytes announced with no buffer give 232 here, and raw_write refuses the same
    // with -1.
    EXPECT_EQ(send_command_wait_ack(&board, 1, 0x0104, 0, nullptr, 4, nullptr, reply, &len, 10),
              232);
    EXPECT_EQ(raw_write(&board, nullptr, 4), -1);
    // Neither refusal reached the board.
    EXPECT_TRUE(board.writes.empty());
}

TEST(RawFunctions, ExchangeWithoutReplyBuffersStillRuns) {
    FakeBoard board(answerWith({0x01, 0x02}));
    EXPECT_EQ(
        send_command_wait_ack(&board, 1, 0x0104, 0, nullptr, 0, nullptr, nullptr, nullptr, 50), 0);
    EXPECT_EQ(board.requests.size(), 1u);
}

TEST(RawFunctions, RawWriteAndReadPassWholeFrames) {
    FakeBoard board;
    unsigned char frame[] = {0xAA, 0xBB, 0x05, 0x00, 0x01, 0x00, 0x04, 0x01, 0x04};
    // raw_write hands the frame to WriteBuffer unchanged.
    EXPECT_EQ(raw_write(&board, frame, sizeof(frame)), 0);
    EXPECT_EQ(board.writes.at(0), Bytes(frame, frame + sizeof(frame)));
    board.pending.push_back(replyFrame(1, 0x0104, 0, {0x09}));
    unsigned char in[3499];
    int len = 0;
    EXPECT_EQ(raw_read(&board, in, &len, 50), 0);
    // raw_read gives the whole reply frame: 11 bytes for a frame carrying one data byte.
    EXPECT_EQ(len, 11);
}

// change_device_pid notes its call in the debug log before it asks the bus,
// so the line is there whether or not USB can start here.
TEST(RawFunctions, ChangeDevicePidWritesItsEntryToTheDebugLog) {
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("kq-dll-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The debug log is reset and pointed at a temporary folder so that the entry line lands there.
    kqlog::resetDebugLog();
    kqlog::setDebugDirectory(dir.string() + "/");
    change_device_pid(0x0483, 0x5741);
    kqlog::resetDebugLog();
    // Restores the default folder and the ids the other tests rely on before the file is read.
    kqlog::setDebugDirectory("/var/log/kqrfid/");
    change_device_pid(0x0483, 0x5750);  // the ids the other tests expect
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(dir);
    // A log line starts with the DLL tag and the entry ends with CR LF.
    EXPECT_EQ(text.rfind("DLL:(", 0), 0u) << text;
    EXPECT_NE(text.find(",进入了change_device_pid 函数 vid:0x0483, pid:0x5741\r\n"),
              std::string::npos)
        << text;
}

TEST(RawFunctions, SelectorsThatNameNoPortFail) {
    // 300 and 400 fall outside every numeric range, and the 20-digit number overflows strtol. The
    // names have no device under /dev, and 3 names COM3, which is absent here. The handle must
    // stay null each time.
    for (const char* selector : {"300", "400", "99999999999999999999", "ttyNoSuchLine", "", "3"}) {
        Device* handle = nullptr;
        EXPECT_EQ(open_device_by_path(selector, &handle), -1) << selector;
        EXPECT_EQ(handle, nullptr);
    }
}

}  // namespace
