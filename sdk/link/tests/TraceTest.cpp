// The per-object trace file, in a trace folder of this process's own (the
// default is the system's /var/log/kqlogs/); a fixed clock names the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FakeBoard.h"
#include "link/TraceClock.h"

namespace {

namespace fs = std::filesystem;

// The folder is named per process id, so test processes running at once never share trace files.
const fs::path kTraceDir = fs::temp_directory_path() / ("kq-trace-" + std::to_string(getpid()));

// This is the fake clock: tests move time only by changing gNowMs, which fakeNow returns.
int64_t gNowMs = 0;
int64_t fakeNow() {
    return gNowMs;
}

// 2001-02-03 04:05:06.007 UTC, which reads 12:05:06 in UTC+8.
constexpr int64_t kBaseMs = 981173106007LL;

// Each test starts with the trace folder set, the clock fixed at kBaseMs and no leftover file, so
// the name file() computes is the one the trace writes.
class TraceFile : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(kTraceDir);
        Device::setTraceDirectory(kTraceDir.string() + "/");
        gNowMs = kBaseMs;
        // The clock is installed before any board exists, so the file name and the first line take
        // kBaseMs.
        devlink::setTraceClock(&fakeNow);
        fs::remove(file());
    }
    void TearDown() override {
        // Passing nullptr takes the fake clock out again before the folder is removed.
        devlink::setTraceClock(nullptr);
        fs::remove(file());
        fs::remove_all(kTraceDir);
    }
    // The name carries kBaseMs as the local date and time in UTC+8, 20010203_120506.
    static fs::path file() { return kTraceDir / "1_kqdev_20010203_120506.log"; }
    // The file is read in binary so the \r\n line ends reach the comparisons unchanged.
    static std::string content() {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(TraceFile, LinesCarryTimeIntervalLengthTextAndBytes) {
    {
        kqtest::FakeBoard board;
        const unsigned char bytes[] = {0xAA, 0x0B};
        board.Debug("[Raw R]", nullptr, bytes, 2);
        gNowMs += 500;
        // Only the first of the two bytes is logged, as the length 1 says.
        board.Debug("  [R ERROR_COMMAND]:", "命令不符", bytes, 1);
        gNowMs += 60001;
        board.Debug("       [R_STATE ERROR]", "固件返回:5(0x5)", nullptr, 0);
    }
    EXPECT_EQ(content(),
              "[Raw R]:(2001-02-03 12:05:06 007)((间隔????? MS):数据长度  2, AA 0B \r\n"
              "  [R ERROR_COMMAND]::(2001-02-03 12:05:06 507)(间隔00500 MS):数据长度  1, "
              "命令不符, AA \r\n"
              "       [R_STATE ERROR]:(2001-02-03 12:06:06 508)((间隔????? MS):固件返回:5(0x5), "
              "\r\n");
}

// 300 characters go in; the file keeps exactly 256 of them, followed by ", " and the line end, and
// the caller's string stays 300 long.
TEST_F(TraceFile, StringLogIsCutTo256Characters) {
    {
        kqtest::FakeBoard board;
        std::string text(300, 'x');
        board.DeviceStringLog(&text[0]);
        EXPECT_EQ(text.size(), 300u);
    }
    const std::string line = content();
    EXPECT_NE(line.find(std::string(256, 'x') + ", \r\n"), std::string::npos);
    EXPECT_EQ(line.find(std::string(257, 'x')), std::string::npos);
}

// The board first answers with a frame whose package number is one too high, then with the right
// frame carrying a check byte of 0x01. The first is traced as a package mismatch and skipped, and
// the second ends the exchange with 236 and a CRC line.
TEST_F(TraceFile, AnExchangeTracesTheReplyAndItsMismatches) {
    {
        kqtest::FakeBoard board([](const kqtest::Request& r) {
            return std::vector<kqtest::Bytes>{
                kqtest::replyFrame(r.packageNum + 1, r.cmdCode, 0, {}),
                kqtest::replyFrame(r.packageNum, r.cmdCode, 0, {}, 0x01)};
        });
        char reply[64];
        int len = 0;
        signed char state = 0;
        EXPECT_EQ(board.SendCommandAndWaitRec(1, 0x0104, 0, nullptr, 0, nullptr, &state, reply,
                                              &len, 100),
                  236);
    }
    const std::string text = content();
    EXPECT_NE(text.find("[R ERROR_PACKAGE]:"), std::string::npos) << text;
    EXPECT_NE(text.find("包号不符, 02 00 00 00"), std::string::npos) << text;
    EXPECT_NE(text.find("[ERROR PACKAGE CRC]"), std::string::npos) << text;
}

// The trace text with each line's time and interval (":(2001-… MS):") cut
// down to "|"; the fixed clock stamps every line in 2001.
std::string withoutStamps(const std::string& text) {
    std::string out;
    size_t pos = 0;
    for (;;) {
        // For example, "A:(2001-02-03 12:05:06 007)(间隔00500 MS):B" becomes "A|B"; the colon before
        // the stamp and the closing "MS):" are dropped with it.
        const size_t start = text.find(":(2001-", pos);
        const size_t end = start == std::string::npos ? start : text.find("MS):", start);
        // A stamp with no closing "MS):", or no stamp left at all, ends the scan, and the rest is
        // copied as it is.
        if (end == std::string::npos) break;
        out += text.substr(pos, start - pos) + "|";
        // The 4 skips the "MS):" marker itself.
        pos = end + 4;
    }
    return out + text.substr(pos);
}

// The lines one exchange leaves in the trace, with each line's time and
// interval cut out ("|" stands in for them).
TEST_F(TraceFile, ExchangeFailuresAndStatesTraceTheirLines) {
    using kqtest::Bytes;
    using kqtest::replyFrame;
    using kqtest::Request;
    using kqtest::Response;
    // Each case gives the command, what the board answers, the code expected and one trace line as
    // withoutStamps leaves it.
    struct Case {
        const char* what;
        uint16_t cmd;
        kqtest::FakeBoard::Responder responder;
        int want;
        const char* line;
    } cases[] = {
        {"no reply", 0x0104, nullptr, 230,
         "       [ERROR 逻辑错误，接收超时]:|数据长度  4, 00 00 00 00 "},
        {"reply of four bytes", 0x0104,
         [](const Request&) {
             // Four bytes are fewer than the five the receiver needs, so no frame is taken and the
             // call gives 230.
             return std::vector<Bytes>{{0xAA, 0xBB, 0x06, 0x00}};
         },
         230, "       [ERROR 逻辑错误，R=0,数据包长度小于5]:|数据长度  4, AA BB 06 00 "},
        {"wrong check byte shows the check the host computed", 0x0104,
         [](const Request& r) {
             // The trace shows the check the host computed, not the 0x01 on the wire.
             return std::vector<Bytes>{replyFrame(r.packageNum, r.cmdCode, 0, {0x30}, 0x01)};
         },
         236, "       [ERROR PACKAGE CRC]|数据长度  1, 34 "},
        {"reply of another command", 0x0104,
         [](const Request& r) {
             // The reply names command 0x0105 with state 0x85, and the trace prints that state as
             // FF85, the byte widened with its sign.
             return std::vector<Bytes>{replyFrame(r.packageNum, 0x0105, 0x85, {0x01})};
         },
         230, "  [R ERROR_COMMAND]:|数据长度  1, 命令不符:0105 FF85, 01 "},
        {"firmware state", 0x0104,
         [](const Request& r) {
             // A firmware state alone still returns 0, and the state 0x85 is traced as 65413.
             return std::vector<Bytes>{replyFrame(r.packageNum, r.cmdCode, 0x85, {})};
         },
         0, "       [R_STATE ERROR]|固件返回:65413(0xFF85), "},
        {"card status word", 0x0211,
         [](const Request& r) {
             // For 0x0211 the data bytes 6A 82 are traced as a card status word, 0x6A82 = 27266,
             // and the call still returns 0.
             return std::vector<Bytes>{replyFrame(r.packageNum, r.cmdCode, 0, {0x6A, 0x82})};
         },
         0, "       [R_STATE ERROR]|卡返回:27266(0x6A82), "},
        {"write failure", 0x0104,
         [](const Request&) {
             // A failed write (-1) gives 232 and traces four FF bytes.
             return Response{{}, -1};
         },
         232, "[S ERROR_SendCommandAndWaitRec]:|数据长度  4, FF FF FF FF "},
    };
    for (const Case& c : cases) {
        // Each case starts without a trace file, so its line check sees only its own exchange.
        fs::remove(file());
        {
            kqtest::FakeBoard board(c.responder);
            char reply[64];
            int len = 0;
            signed char state = 0;
            // The 10 ms timeout keeps the silent-board case short.
            EXPECT_EQ(board.SendCommandAndWaitRec(1, static_cast<short>(c.cmd), 0, nullptr, 0,
                                                  nullptr, &state, reply, &len, 10),
                      c.want)
                << c.what;
        }
        const std::string lines = withoutStamps(content());
        EXPECT_NE(lines.find(std::string(c.line) + "\r\n"), std::string::npos) << c.what << "\n"
                                                                               << lines;
    }
}

// With the folder gone the trace must neither write a file nor create the folder; the folder is
// put back afterwards for the fixture's teardown.
TEST_F(TraceFile, NothingIsWrittenWhileTheFolderIsMissing) {
    fs::remove_all(kTraceDir);
    {
        kqtest::FakeBoard board;
        board.Debug("[Raw R]", nullptr, nullptr, 0);
    }
    EXPECT_FALSE(fs::exists(kTraceDir));
    fs::create_directories(kTraceDir);
}

}  // namespace
