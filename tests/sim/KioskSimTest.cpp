// kiosk-sim seen from a driver: board_client runs under it through the system libusb
// and real pseudo-terminals.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "SimRun.h"

namespace ksimtest {
namespace {

using Args = std::vector<std::string>;

// Substring test used on the client's output and the simulator's log; an empty `what` always
// matches, because find of an empty string returns 0.
bool contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// The client's steps, one group per step.
Args steps(std::initializer_list<Args> groups) {
    // Concatenates the groups in the order given, so each client step can be written as its own
    // braced list and still reach runSim as one flat argument list; an empty group adds nothing.
    Args all;
    for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
    return all;
}

// Appends `byte` n times, so repeat("5A", 3) gives "5A5A5A", three hex bytes as the client reads
// them; an n of zero or less gives an empty string.
std::string repeat(const std::string& byte, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += byte;
    return s;
}

// The list must show the boards in command-line order on bus 001 with device numbers 002, 003 and
// 004. The pid option shows up as product 5741 on the third board. Each xfer to index 0, 1 and 2
// answers with that board's addr (05 and 07), and the board given without addr answers 01.
TEST(KioskSimUsb, BoardsEnumerateInTheOrderGiven) {
    SimRun r = runSim({"--board", "09", "--board", "09,addr=5", "--board", "02,addr=7,pid=0x5741"},
                      {"list", "xfer", "0", "0001", "0601", "FF01", "500", "xfer", "1", "0002",
                       "0601", "FF01", "500", "xfer", "2", "0003", "0601", "FF01", "500"});
    // ASSERT ends the test at once, streaming the client output and the simulator log so a failed
    // run shows why.
    ASSERT_EQ(r.status, 0) << r.out << r.log;
    EXPECT_EQ(r.lines("device"),
              (std::vector<std::string>{"device 0483:5740 001/002", "device 0483:5740 001/003",
                                        "device 0483:5741 001/004"}));
    EXPECT_EQ(r.lines("reply"),
              (std::vector<std::string>{"reply pkg=0001 cmd=0601 state=00 check=ok data=01",
                                        "reply pkg=0002 cmd=0601 state=00 check=ok data=05",
                                        "reply pkg=0003 cmd=0601 state=00 check=ok data=07"}));
}

TEST(KioskSimUsb, LongFramesAndStuffingBothWays) {
    // 291 data bytes make a 300-byte request: a long block in five reports. The canned
    // reply of 2000 is long too; both directions carry 0xAA bytes that must be stuffed.
    std::string reply = "AA" + repeat("11", 299);
    // `reply` holds 300 data bytes: "AA" followed by 299 "11". The --reply option cans it for
    // command 2000 with state 00, so the second xfer's answer is long and carries an 0xAA byte of
    // its own.
    SimRun r = runSim({"--board", "09", "--reply", "2000=00:" + reply},
                      {"xfer", "0", "0001", "3000", repeat("5A", 291), "500", "xfer", "0", "00AA",
                       "2000", "AA", "500"});
    ASSERT_EQ(r.status, 0) << r.out << r.log;
    ASSERT_EQ(r.lines("reply").size(), 2u) << r.out;
    std::string expect = "reply pkg=00AA cmd=2000 state=00 check=ok data=AA";
    // Builds the expected text from the canned data in 56: "AA", then 299 copies of " 11".
    for (int i = 0; i < 299; ++i) expect += " 11";
    EXPECT_EQ(r.lines("reply")[1], expect);
    // The first request's frame is logged at 300 bytes, and its report split is matched verbatim.
    EXPECT_TRUE(contains(r.log, "host->dev frame [300]")) << r.log;
    EXPECT_TRUE(contains(r.log, "long block, report counts 62,62,62,62,56")) << r.log;
    // The second request carries 0xAA in both its package number and its data, so stuffing is
    // exercised on the short path too.
    EXPECT_TRUE(contains(r.log, "package 00AA command 2000 data AA; short block")) << r.log;
    EXPECT_TRUE(contains(r.log, "reply; 6 report(s)")) << r.log;
}

// The raw step sends its hex bytes exactly as given, bypassing the client's own framing, so the
// simulator sees the broken frames unchanged.
TEST(KioskSimUsb, BrokenRequestsAreLoggedAndUnanswered) {
    // A check byte off by one, and a 0xAA without its stuffing byte.
    SimRun r = runSim({"--board", "09"}, {"raw", "0", "AABB05000100013031", "300", "raw", "0",
                                          "AABB0500AA0101309A", "300"});
    EXPECT_EQ(r.status, 2) << r.out;
    // Neither broken frame is answered, so each of the two raw steps ends in a read time-out on
    // the client side.
    EXPECT_EQ(r.lines("error read LIBUSB_ERROR_TIMEOUT").size(), 2u) << r.out;
    EXPECT_TRUE(contains(r.log, "protocol_error: check byte 31, expected 30")) << r.log;
    EXPECT_TRUE(contains(r.log, "is not followed by 00")) << r.log;
}

TEST(KioskSimUsb, FaultsFromTheCommandLineAndTheControlSocket) {
    // The command-line faults fire once: 4001 gets state 85, and the first 1002 gets no reply
    // while the second 1002 is fine again. The faults sent on the control socket then hit the next
    // exchange. bad_check gives check=bad. wrong_package first delivers a reply numbered 0006 for
    // request 0005, and the extra read then picks up the real 0005. card_status makes the 0211
    // reply carry the given 6A 82.
    SimRun r = runSim({"--board", "09", "--control", "{scratch}/ctl.sock", "--fault",
                       "0:state,cmd=0x4001", "--fault", "0:no_reply,cmd=0x1002"},
                      {"xfer",    "0",
                       "0001",    "4001",
                       "00",      "300",  // state 85
                       "xfer",    "0",
                       "0002",    "1002",
                       "00",      "300",  // no reply
                       "xfer",    "0",
                       "0003",    "1002",
                       "00",      "300",  // fine again
                       "control", R"({"action":"fault","kind":"bad_check"})",
                       "xfer",    "0",
                       "0004",    "1002",
                       "00",      "300",
                       "control", R"({"action":"fault","kind":"wrong_package","id":7})",
                       "xfer",    "0",
                       "0005",    "1002",
                       "00",      "300",  // the wrong one first
                       "read",    "0",
                       "300",  // then the right one
                       "control", R"({"action":"fault","kind":"card_status","sw":"6A82"})",
                       "xfer",    "0",
                       "0006",    "0211",
                       "00",      "300"});
    EXPECT_EQ(r.status, 1) << r.out << r.log;
    auto replies = r.lines("reply");
    // There are six replies for seven requests: package 0002 fell to no_reply, and the extra read
    // adds one.
    ASSERT_EQ(replies.size(), 6u) << r.out;
    EXPECT_EQ(replies[0], "reply pkg=0001 cmd=4001 state=85 check=ok data=");
    EXPECT_EQ(replies[1], "reply pkg=0003 cmd=1002 state=00 check=ok data=01 01 01");
    EXPECT_EQ(replies[2], "reply pkg=0004 cmd=1002 state=00 check=bad data=01 01 01");
    EXPECT_EQ(replies[3], "reply pkg=0006 cmd=1002 state=00 check=ok data=01 01 01");
    EXPECT_EQ(replies[4], "reply pkg=0005 cmd=1002 state=00 check=ok data=01 01 01");
    EXPECT_EQ(replies[5], "reply pkg=0006 cmd=0211 state=00 check=ok data=6A 82");
    // The only time-out is the no_reply exchange; the bad_check and wrong_package replies still
    // arrive in time.
    EXPECT_EQ(r.lines("error read LIBUSB_ERROR_TIMEOUT").size(), 1u);
    // The control result for the wrong_package action contains the "id":7 passed in.
    EXPECT_TRUE(contains(r.out, R"("id":7)")) << r.out;
}

TEST(KioskSimUsb, ControlSocketActionsAndErrors) {
    // The first three control actions change the board in turn. A canned 4001 reply with state 05
    // and data 0102 is set, the sensor bytes are set to 00 01 01 and then show up as the 1002
    // data, and the 4001 reply is cleared back to state 00 with no data. After that come a status
    // query and four requests the simulator must reject.
    SimRun r =
        runSim({"--board", "09", "--control", "{scratch}/ctl.sock"},
               {"control", R"({"action":"reply","cmd":"0x4001","state":"0x05","hex":"0102"})",
                "xfer",    "0",
                "0001",    "4001",
                "00",      "300",
                "control", R"({"action":"sensors","hex":"000101"})",
                "xfer",    "0",
                "0002",    "1002",
                "00",      "300",
                "control", R"({"action":"reply","cmd":"0x4001","clear":true})",
                "xfer",    "0",
                "0003",    "4001",
                "00",      "300",
                "control", R"({"action":"status"})",
                "control", R"({"action":"melt"})",
                "control", R"({"action":"fault","board":3,"kind":"no_reply"})",
                "control", R"({"action":"fault","kind":"explode"})",
                "control", "not json"});
    EXPECT_EQ(r.status, 4) << r.out;
    auto replies = r.lines("reply");
    ASSERT_EQ(replies.size(), 3u) << r.out;
    EXPECT_EQ(replies[0], "reply pkg=0001 cmd=4001 state=05 check=ok data=01 02");
    EXPECT_EQ(replies[1], "reply pkg=0002 cmd=1002 state=00 check=ok data=00 01 01");
    EXPECT_EQ(replies[2], "reply pkg=0003 cmd=4001 state=00 check=ok data=");
    auto results = r.lines("control");
    // There is one control line per control step: three actions, the status, and four errors, so
    // results[3] is the status answer.
    ASSERT_EQ(results.size(), 8u) << r.out;
    EXPECT_TRUE(contains(results[3], R"("sensors":"00 01 01")")) << results[3];
    EXPECT_TRUE(contains(results[4], "unknown action 'melt'"));
    EXPECT_TRUE(contains(results[5], "no board 3"));
    EXPECT_TRUE(contains(results[6], "unknown fault kind 'explode'"));
    EXPECT_TRUE(contains(results[7], "not a JSON object"));
    // The log records the sensor change from the board's default 01 01 01.
    EXPECT_TRUE(contains(r.log, "board0 change: sensors 01 01 01 -> 00 01 01")) << r.log;
}

TEST(KioskSimUsb, EventsReachControlClientsAndStringsAnswer) {
    // The subscribe step comes before the exchange so its events reach the client. The devid
    // option becomes the third of the three string descriptors that the strings step reads.
    SimRun r =
        runSim({"--board", "09,devid=00112233445566", "--control", "{scratch}/ctl.sock"},
               {"subscribe", "xfer", "0", "0001", "0601", "FF01", "500", "strings", "0", "events"});
    ASSERT_EQ(r.status, 0) << r.out << r.log;
    EXPECT_EQ(r.lines("strings"),
              std::vector<std::string>{"strings [Simulated kiosk] [Mechanism board SIM-BOARD] "
                                       "[00112233445566]"});
    std::string in, out;
    // The loop keeps the last matching event of each kind: the last inbound frame-layer event, and
    // the last outbound event of any layer.
    for (const auto& e : r.lines("event")) {
        if (contains(e, R"("dir":"in")") && contains(e, R"("layer":"frame")")) in = e;
        if (contains(e, R"("dir":"out")")) out = e;
    }
    // The inbound event carries the request's FF 01 data and the outbound one the reply's 00 01,
    // each as a whole frame, check byte included.
    EXPECT_TRUE(contains(in, R"("hex":"AA BB 07 00 01 00 01 06 FF 01 F8")")) << r.out;
    EXPECT_TRUE(contains(out, R"("hex":"AA BB 07 00 01 00 01 06 00 01 07")")) << r.out;
    EXPECT_TRUE(contains(in, R"("device":"board0")")) << in;
}

TEST(KioskSimUsb, CablePullAndReplace) {
    // Board 1 is unplugged for 300 ms, so the xfer that follows fails with NO_DEVICE.
    // await-devices then waits up to 10000 ms for two devices before the list and the last xfer.
    // The last reply's data 02 is the addr of the board that came back.
    SimRun r = runSim({"--board", "09", "--board", "09,addr=2", "--control", "{scratch}/ctl.sock"},
                      steps({{"xfer", "1", "0001", "1002", "00", "300"},
                             {"control", R"({"action":"unplug","board":1,"ms":300})"},
                             {"xfer", "1", "0002", "1002", "00", "300"},
                             {"await-devices", "2", "10000"},
                             {"list"},
                             {"xfer", "1", "0003", "0601", "FF01", "300"}}));
    EXPECT_EQ(r.status, 1) << r.out << r.log;
    // Only the xfer made while the cable was out fails; both other exchanges are answered.
    EXPECT_EQ(r.lines("error").size(), 1u) << r.out;
    EXPECT_TRUE(contains(r.lines("error")[0], "NO_DEVICE")) << r.out;
    // The board comes back under a new device number, still second on the bus.
    EXPECT_EQ(r.lines("device"),
              (std::vector<std::string>{"device 0483:5740 001/002", "device 0483:5740 001/004"}));
    ASSERT_EQ(r.lines("reply").size(), 2u) << r.out;
    EXPECT_EQ(r.lines("reply")[1], "reply pkg=0003 cmd=0601 state=00 check=ok data=02");
    EXPECT_TRUE(contains(r.log, "board1 change: cable pulled"));
    EXPECT_TRUE(contains(r.log, "board1 change: cable plugged in"));
}

TEST(KioskSimUsb, UnplugFaultTakesTheBoardAwayMidExchange) {
    // The unplug fault on 4001 takes the board away for 200 ms. await-devices waits for it to
    // return before the second 4001 is sent.
    SimRun r = runSim({"--board", "09", "--fault", "0:unplug,cmd=0x4001,ms=200"},
                      {"xfer", "0", "0001", "4001", "00", "300", "await-devices", "1", "10000",
                       "xfer", "0", "0002", "4001", "00", "300"});
    EXPECT_EQ(r.status, 1) << r.out << r.log;
    EXPECT_TRUE(contains(r.lines("error")[0], "NO_DEVICE")) << r.out;
    // One of the two 4001 exchanges ends in NO_DEVICE and the other is answered, so the fault does
    // not repeat after the board comes back.
    EXPECT_EQ(r.lines("reply").size(), 1u) << r.out;
}

TEST(KioskSimUsb, ADriverKilledMidReadDoesNotSwallowTheNextReply) {
    // The script creates a FIFO in $TMPDIR and starts an idle read of the client ($0) in the
    // background, with its output into the FIFO. `read` blocks until that client writes its first
    // line, so the read is under way before kill -9 ends it. A fresh client must then still get
    // the reply to its own request.
    std::string script =
        "f=\"$TMPDIR/reading\"; mkfifo \"$f\"; \"$0\" idle 0 5000 > \"$f\" & p=$!; "
        "read started < \"$f\"; kill -9 $p; wait $p; "
        "\"$0\" xfer 0 0001 0601 FF01 1000";
    // The fourth argument replaces the client with the given command, and 20000 is the run's
    // time-out. The client path is passed as the shell's $0.
    SimRun r = runSim({"--board", "09"}, {}, 20000, {"/bin/sh", "-c", script, boardClient()});
    EXPECT_EQ(r.status, 0) << r.out << r.log;
    EXPECT_EQ(r.lines("reply"),
              std::vector<std::string>{"reply pkg=0001 cmd=0601 state=00 check=ok data=01"});
}

// What such a wait costs the CPU is a figure of bench/sim (BM_BlockedUsbRead).
TEST(KioskSimUsb, BlockedReadWaitsItsTimeout) {
    // Nothing is sent, so the idle read can only end by its 2000 ms time-out.
    SimRun r = runSim({"--board", "09"}, {"idle", "0", "2000"});
    ASSERT_EQ(r.status, 0) << r.out;
    auto idle = r.lines("idle");
    ASSERT_EQ(idle.size(), 1u) << r.out;
    // wall starts at -1 so that a line that fails to parse can never pass the bound below.
    long wall = -1;
    ASSERT_EQ(sscanf(idle[0].c_str(), "idle LIBUSB_ERROR_TIMEOUT wall_ms=%ld", &wall), 1)
        << idle[0];
    // 1900 rather than 2000 leaves 100 ms of slack for timer rounding; an early return would fall
    // well short of it.
    EXPECT_GE(wall, 1900);
}

// The reply waits its canned delay scaled by --speed. Only the lower bounds
// are timed: the board's own tests check the scaled delays exactly, and a
// loaded machine may take any time longer.
TEST(KioskSimUsb, DelaysScaleWithSpeed) {
    // How long the exchange itself took, as the driver saw it.
    auto exchangeMs = [](const char* speed) {
        // `4001=00@1500` cans a 4001 reply with state 00 and a delay of 1500. The two clock steps
        // bracket the exchange.
        SimRun r = runSim({"--board", "09", "--speed", speed, "--reply", "4001=00@1500"},
                          {"clock", "xfer", "0", "0001", "4001", "00", "3000", "clock"});
        EXPECT_EQ(r.status, 0) << r.out;
        auto clocks = r.lines("clock");
        // The lambda returns -1L so both returns have type long; a missing clock line then fails
        // every bound below.
        if (clocks.size() != 2) return -1L;
        // substr(6) skips the "clock " prefix. With speed 0.5 the 1500 delay scales to 750, which
        // the second bound checks.
        return std::stol(clocks[1].substr(6)) - std::stol(clocks[0].substr(6));
    };
    EXPECT_GE(exchangeMs("1"), 1500);
    EXPECT_GE(exchangeMs("0.5"), 750);
    // At speed 0 only the exchange's completion is checked, since any duration is at least zero.
    EXPECT_GE(exchangeMs("0"), 0);
}

std::string serialName() {
    // The process id keeps concurrent test runs from choosing the same device name.
    return "ksimtest" + std::to_string(getpid());
}

TEST(KioskSimSerial, ExchangeJunkAndCleanUp) {
    std::string name = serialName();
    std::string path = "/dev/" + name;
    // The serial board at addr 4 answers 0601 with data 04, as raw[0] shows. The junk fault
    // applies to 0104 and the bad_stuffing fault to 0105.
    SimRun r = runSim({"--serial", name + ":09,addr=4", "--fault", "0:junk,cmd=0x0104", "--fault",
                       "0:bad_stuffing,cmd=0x0105"},
                      {"serial", path, "0001", "0601", "FF01", "500", "serial", path, "00AA",
                       "0104", "AA", "500", "serial", path, "0003", "0105", "00", "500"});
    ASSERT_EQ(r.status, 0) << r.out << r.log;
    auto raw = r.lines("serial-raw");
    ASSERT_EQ(raw.size(), 3u) << r.out;
    EXPECT_EQ(raw[0], "serial-raw AA BB 07 00 01 00 01 06 00 04 02");
    // Junk first; the package low byte 0xAA comes stuffed.
    EXPECT_EQ(raw[1].rfind("serial-raw 11 22 AA BB 0F 00 AA 00 00 04 01 00", 0), 0u) << raw[1];
    // The reply has no 0xAA of its own: a badly stuffed AA 55 sits before the check byte.
    EXPECT_TRUE(contains(raw[2], "AA 55")) << raw[2];
    EXPECT_TRUE(contains(r.log, "change: line " + path + " set to 115200 8N1")) << r.log;
    EXPECT_TRUE(contains(r.log, "package 00AA command 0104 data AA")) << r.log;
    // The simulator must remove the serial device path it created once it exits.
    EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " must be removed on exit";
}

TEST(KioskSimSetup, RefusesToReplaceFilesItDidNotMake) {
    // This path is created by the test itself, so the simulator finds a file that it did not make,
    // under both options.
    std::string path = "/tmp/ksimtest-file-" + std::to_string(getpid());
    for (Args args : {Args{"--serial", path + ":09"}, Args{"--control", path}}) {
        { std::ofstream(path) << "keep"; }
        SimRun r = runSim(args, {"list"});
        // The two options fail with different exit statuses, but in both cases the file keeps its
        // content.
        EXPECT_EQ(r.status, args[0] == "--serial" ? 2 : 125) << args[0];
        std::ifstream in(path);
        std::string kept;
        in >> kept;
        EXPECT_EQ(kept, "keep") << args[0];
        // The file is removed after each case so the next option starts from a fresh file.
        unlink(path.c_str());
    }
}

TEST(KioskSimChild, ExitStatusAndLeftovers) {
    // Each case pairs a command with the exit status the simulator must pass on: the command's own
    // code, 128 plus the signal for a killed command, and 127 for a program that cannot be run.
    struct Case {
        Args command;
        int status;
    } cases[] = {
        {{"/bin/sh", "-c", "exit 7"}, 7},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
        {{"/nonexistent/program"}, 127},
    };
    for (const auto& c : cases) {
        SimRun r = runSim({"--board", "09"}, {}, 20000, c.command);
        EXPECT_EQ(r.status, c.status) << c.command.back();
    }
    // A process the command leaves behind is ended with it. The orphan would
    // sleep far beyond the run's time-out, so the command's own status (not the
    // time-out's -1) shows that kiosk-sim ended it rather than waited for it.
    SimRun r = runSim({"--board", "09"}, {}, 20000,
                      {"/bin/sh", "-c", "sleep 100000 & echo $! > \"$TMPDIR/orphan\"; exit 3"});
    EXPECT_EQ(r.status, 3) << r.out;
    // The shell wrote the background sleep's pid into the run's scratch directory through $TMPDIR.
    std::ifstream in(r.scratch + "/orphan");
    pid_t orphan = 0;
    in >> orphan;
    ASSERT_GT(orphan, 0);
    EXPECT_NE(kill(orphan, 0), 0) << "the orphaned sleep must be gone";
    // If the check above failed, the stray sleep is killed here so it does not outlive the test.
    if (kill(orphan, 0) == 0) kill(orphan, SIGKILL);
}

TEST(KioskSimChild, UsageErrors) {
    // Each option or value is malformed, and each must end the run with status 2; bad[0] and
    // bad[1] name the failing case.
    for (Args bad : {Args{"--board", "zz"}, Args{"--bogus", "1"}, Args{"--speed", "fast"},
                     Args{"--fault", "5:no_reply"}, Args{"--reply", "4001"}}) {
        SimRun r = runSim(bad, {"list"});
        EXPECT_EQ(r.status, 2) << bad[0] << " " << bad[1];
    }
}

// Lines of the client's output that start with one of `prefixes`, in order.
std::vector<std::string> linesOf(const SimRun& r, std::initializer_list<const char*> prefixes) {
    // Unlike r.lines with its single prefix, this keeps lines matching any of several prefixes in
    // their original interleaved order.
    std::vector<std::string> found;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* p : prefixes) {
            // rfind(p, 0) == 0 is a prefix test; the break adds a line only once even when several
            // prefixes match it.
            if (line.rfind(p, 0) == 0) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

TEST(KioskSimStrict, BoardRefusesWhatItsFirmwareRefuses) {
    // Each case is a package, a command and data ("-" for none), with the reply tail expected in
    // strict and in lenient mode. Lenient answers every case with state 00 and no data. Strict
    // refuses 7E7E with 01 and 4003 without data with 02, and answers the two card requests with
    // the status words 90 00 and 67 00.
    struct Case {
        Args step;
        std::string strict, lenient;
    } cases[] = {
        {{"0001", "7E7E", "-"}, "state=01 check=ok data=", "state=00 check=ok data="},
        {{"0002", "4003", "-"}, "state=02 check=ok data=", "state=00 check=ok data="},
        {{"0003", "4003", "01"}, "state=00 check=ok data=", "state=00 check=ok data="},
        {{"0004", "4009", "01"}, "state=01 check=ok data=", "state=00 check=ok data="},
        {{"0005", "0211", "00A40400"}, "state=00 check=ok data=90 00", "state=00 check=ok data="},
        {{"0006", "0311", "00A4"}, "state=00 check=ok data=67 00", "state=00 check=ok data="},
    };
    for (bool strict : {true, false}) {
        Args client;
        for (const auto& c : cases) {
            // All cases run as one client session, each with a 300 ms time-out, so replies[i]
            // belongs to cases[i].
            client.insert(client.end(), {"xfer", "0", c.step[0], c.step[1], c.step[2], "300"});
        }
        SimRun r = runSim({"--board", "00,card=2", strict ? "--strict" : "--lenient"}, client);
        ASSERT_EQ(r.status, 0) << r.out << r.log;
        auto replies = r.lines("reply");
        ASSERT_EQ(replies.size(), std::size(cases)) << r.out;
        for (size_t i = 0; i < replies.size(); ++i) {
            const auto& c = cases[i];
            EXPECT_EQ(replies[i], "reply pkg=" + c.step[0] + " cmd=" + c.step[1] + " " +
                                      (strict ? c.strict : c.lenient))
                << (strict ? "strict" : "lenient");
        }
        // Lenient mode announces itself in the log, and strict mode logs each refusal with its
        // reason.
        EXPECT_EQ(contains(r.log, "sim notice: lenient:"), !strict) << r.log;
        EXPECT_EQ(
            contains(r.log, "board0 refused: command 7E7E is not in this board's command set"),
            strict)
            << r.log;
        EXPECT_EQ(contains(r.log, "command 4003 takes 1 byte of data, not 0: state 02"), strict);
        EXPECT_EQ(contains(r.log, "APDU 00 A4 is malformed: status word 67 00"), strict);
    }
    // /bin/true stands in for the client since only the help text matters; that text must document
    // the strict state codes.
    SimRun help = runSim({"--help"}, {}, 20000, {"/bin/true"});
    EXPECT_TRUE(contains(help.out, "state 01 for a command outside its command set")) << help.out;
    EXPECT_TRUE(contains(help.out, "02 malformed request")) << help.out;
}

TEST(KioskSimStrict, UsbTransferTypesFollowUsbfs) {
    // The printer's 02 is an interrupt OUT endpoint and 82 a bulk IN one; the board's 01
    // is an interrupt OUT endpoint. An enquiry makes the printer queue a NAK.
    const std::string enquiry = "D1 10 05 00 00 00";
    const std::string report = "01 0A 09 AA BB 05 00 01 00 01 30 30";
    struct Case {
        Args step;
        std::string strict, lenient;
    } cases[] = {
        {{"0483:5760", "interrupt", "02", enquiry}, "ok", "ok"},
        {{"0483:5760", "interrupt", "82", "-"}, "LIBUSB_ERROR_IO", "ok D7 10 15"},
        {{"0483:5760", "bulk", "82", "-"}, "ok D7 10 15", "LIBUSB_ERROR_TIMEOUT"},
        {{"0483:5760", "bulk", "02", enquiry}, "ok", "ok"},
        {{"0483:5760", "bulk", "82", "-"}, "ok D7 10 15", "ok D7 10 15"},
        {{"0483:5760", "bulk", "05", "00"}, "LIBUSB_ERROR_IO", "ok"},
        {{"0483:5740", "bulk", "01", report}, "ok", "ok"},
    };
    for (bool strict : {true, false}) {
        Args client;
        for (const auto& c : cases) {
            client.insert(client.end(), {"usb", c.step[0], c.step[1], c.step[2], c.step[3], "300"});
        }
        SimRun r = runSim(
            {"--printer", "SIM000000001", "--board", "09", strict ? "--strict" : "--lenient"},
            client);
        // The trailing space keeps other output lines that start with "usb" from being counted.
        auto lines = r.lines("usb ");
        ASSERT_EQ(lines.size(), std::size(cases)) << r.out << r.log;
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto& c = cases[i];
            const std::string want =
                "usb " + c.step[1] + " " + c.step[2] + " " + (strict ? c.strict : c.lenient);
            // Only the start of the line is compared, since a line may go on after the expected
            // result.
            EXPECT_EQ(lines[i].substr(0, want.size()), want) << (strict ? "strict" : "lenient");
        }
        // In strict mode each usbfs rule is both enforced and logged; in lenient mode none of
        // these lines may appear.
        for (const char* text :
             {"usbfs: interrupt transfer on bulk endpoint 82 refused",
              "usbfs: bulk transfer on interrupt endpoint 02 carried out as an "
              "interrupt transfer",
              "usbfs: bulk transfer to endpoint 05, which the device does not"}) {
            EXPECT_EQ(contains(r.log, text), strict) << text << "\n" << r.log;
        }
    }
}

// The board's interface is HID, which the system's own driver holds when the board
// appears: a driver claims it, or sends on it, only after detaching that driver, as
// on the kiosk. The detached driver comes back when the claim is released, so every
// session detaches.
TEST(KioskSimStrict, BoundKernelDriverRefusesTheClaim) {
    // The board is claimed four times, with the modes keep, none, detach and keep, and the printer
    // once with keep. After the detach session ends, the driver is bound again, so the fourth
    // claim fails in strict mode just as the first did.
    const Args client = {"claim",     "0483:5740", "keep",      "claim",     "0483:5740",
                         "none",      "claim",     "0483:5740", "detach",    "claim",
                         "0483:5740", "keep",      "claim",     "0483:5760", "keep"};
    for (bool strict : {true, false}) {
        SimRun r = runSim(
            {"--printer", "SIM000000001", "--board", "09", strict ? "--strict" : "--lenient"},
            client);
        // In strict mode the keep mode is refused with BUSY and the none mode with IO, while
        // detach succeeds in both modes. The printer's "-" shows that no driver is bound to it.
        const std::vector<std::string> want = {
            strict ? "claim keep bound LIBUSB_ERROR_BUSY" : "claim keep bound ok",
            strict ? "claim none bound LIBUSB_ERROR_IO" : "claim none bound ok",
            "claim detach bound ok",
            strict ? "claim keep bound LIBUSB_ERROR_BUSY" : "claim keep bound ok",
            "claim keep - ok",
        };
        EXPECT_EQ(r.lines("claim "), want) << (strict ? "strict" : "lenient") << r.out << r.log;
        for (const char* text : {"usbfs: claim of interface 0 refused: usbhid is bound to it",
                                 "usbfs: transfer on interface 0 refused: usbhid is bound to it"}) {
            EXPECT_EQ(contains(r.log, text), strict) << text << "\n" << r.log;
        }
    }
}

TEST(KioskSimSerial, LineSettingsMustMatchTheBoards) {
    const std::string base = "/dev/" + serialName();
    const std::string plain = base + "a", slow = base + "b", even = base + "c";
    struct Case {
        // send and read are the line settings used for the request and for reading the reply.
        // answered is whether a valid frame must come back in strict mode.
        std::string send, read, path, command;
        bool answered;  // else nothing readable comes back
    } cases[] = {
        {"115200,8N1", "115200,8N1", plain, "0104", true},
        {"9600,8N1", "9600,8N1", slow, "0104", true},
        {"115200,8E1", "115200,8E1", even, "0104", true},
        {"9600,8N1", "9600,8N1", plain, "0104", false},
        {"115200,7E1", "115200,7E1", plain, "0104", false},
        {"115200,8N1", "115200,8N1", slow, "0104", false},
        {"115200,8N1", "115200,8N1", even, "0104", false},
        {"115200,8O1", "115200,8O1", even, "0104", false},
        {"115200,8N2", "115200,8N2", plain, "0104", false},
        // The request gets through; the reply comes after the host changed its line.
        {"115200,8N1", "9600,8N1", plain, "4001", false},
    };
    for (bool strict : {true, false}) {
        Args client;
        for (const auto& c : cases) {
            client.insert(client.end(),
                          {"serial-at", c.send, c.read, c.path, "0001", c.command, "-", "600"});
        }
        SimRun r =
            runSim({"--serial", plain.substr(5) + ":09", "--serial",
                    slow.substr(5) + ":09,baud=9600", "--serial", even.substr(5) + ":09,frame=8E1",
                    "--reply", "4001=00@400", strict ? "--strict" : "--lenient"},
                   client);
        // Each case ends in either a serial-raw line or a timeout line, so one result per case
        // lines up with cases[i].
        auto results = linesOf(r, {"serial-raw", "timeout"});
        ASSERT_EQ(results.size(), std::size(cases)) << r.out << r.log;
        for (size_t i = 0; i < results.size(); ++i) {
            const auto& c = cases[i];
            // A result is valid when its raw bytes open with AA BB, as every good frame in this
            // file does; lenient mode passes bytes unchanged, so every case is then valid.
            const bool valid = results[i].rfind("serial-raw AA BB", 0) == 0;
            EXPECT_EQ(valid, c.answered || !strict)
                << c.path << " " << c.send << "/" << c.read << ": " << results[i];
            if (strict && !c.answered) {
                // In strict mode a mismatched line must garble the bytes so completely that no AA
                // survives in the output.
                EXPECT_FALSE(contains(results[i], "AA")) << results[i];
            }
        }
        EXPECT_EQ(contains(r.log, "line " + plain +
                                      " set to 9600 8N1; the board runs it at 115200 8N1, so the "
                                      "bytes both ways arrive garbled"),
                  strict)
            << r.log;
        EXPECT_EQ(contains(r.log, "(sent at 115200 8E1, heard at 115200 8N1)"), strict);
        EXPECT_EQ(contains(r.log, "(as the host reads it at 9600 8N1)"), strict);
        EXPECT_EQ(contains(r.log, "(lenient: the bytes pass unchanged)"), !strict);
    }
}

// One host packet carrying the printer data frame of `payload` (sequence 0).
std::string printerPacket(const std::vector<unsigned char>& payload) {
    // The frame is laid out as 10 02 (DLE STX), a length byte, three zeros, the payload, three
    // zeros, and 10 03. The length is cast to one byte, so payloads over 255 bytes wrap.
    std::vector<unsigned char> f = {0x10, 0x02, static_cast<unsigned char>(payload.size()),
                                    0,    0,    0};
    f.insert(f.end(), payload.begin(), payload.end());
    f.insert(f.end(), {0, 0, 0, 0x10, 0x03});
    // A CRC-16 with polynomial 0x1021 and initial value 0, taken MSB first over every frame byte.
    // crc is wider than 16 bits, so shifted-out bits pile up above bit 15, but they never feed
    // back into bits 0 to 15. That is why masking at output is enough.
    unsigned crc = 0;
    for (unsigned char b : f) {
        crc ^= static_cast<unsigned>(b) << 8;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    }
    // The CRC is appended low byte first.
    f.push_back(static_cast<unsigned char>(crc & 0xFF));
    f.push_back(static_cast<unsigned char>((crc >> 8) & 0xFF));
    // The packet text starts with D1, followed by each frame byte as " %02X"; byte[4] holds the
    // space, two digits and the terminating NUL.
    std::string text = "D1";
    char byte[4];
    for (unsigned char b : f) {
        snprintf(byte, sizeof byte, " %02X", b);
        text += byte;
    }
    return text;
}

TEST(KioskSimStrict, PrinterAnswersMalformedRequestsWithItsErrorStatus) {
    using P = std::vector<unsigned char>;
    // Builds a request payload: the one-byte code, the time stamp, then the rest.
    auto request = [](unsigned char code, P stamp, P rest) {
        P p = {code};
        p.insert(p.end(), stamp.begin(), stamp.end());
        p.insert(p.end(), rest.begin(), rest.end());
        return p;
    };
    const P now = {0x20, 0x26, 0x12, 0x11, 0x15, 0x37, 0x25};
    const P zeros(10, 0);
    // stray is the ten zero bytes with its last byte set to 01, which strict mode refuses. P(9, 0)
    // is one zero byte short of the required ten.
    P stray = zeros;
    stray[9] = 0x01;
    struct Case {
        P payload;
        const char* strict;  // reply status byte
        const char* why;     // journal text of the refusal
    } cases[] = {
        {request(0x57, now, zeros), "00", nullptr},
        {request(0x57, {0x20, 0x26, 0x13, 0x11, 0x15, 0x37, 0x25}, zeros), "02",
         "request refused: time stamp month 13 out of range"},
        {request(0x7E, now, zeros), "03", "request refused: command 7E is not in the printer's"},
        {request(0x57, now, stray), "02", "the 10 bytes after the command data are not all zero"},
        {request(0x57, now, P(9, 0)), "02", "takes 0 data bytes and 10 zero bytes, got 9"},
    };
    for (bool strict : {true, false}) {
        Args client;
        for (const auto& c : cases) {
            // Each case writes its packet to bulk OUT 02 and then reads bulk IN 82, each with a
            // 500 ms time-out.
            client.insert(client.end(), {"usb", "0483:5760", "bulk", "02", printerPacket(c.payload),
                                         "500", "usb", "0483:5760", "bulk", "82", "-", "500"});
        }
        SimRun r = runSim({"--printer", "SIM000000001", strict ? "--strict" : "--lenient"}, client);
        // Only reads whose reply opens with D7 10 02 are counted, one per case.
        auto replies = r.lines("usb bulk 82 ok D7 10 02");
        ASSERT_EQ(replies.size(), std::size(cases)) << r.out << r.log;
        for (size_t i = 0; i < replies.size(); ++i) {
            // Packet: D7, DLE STX, length (4), code, word (4), status.
            std::istringstream in(replies[i].substr(std::string("usb bulk 82 ok ").size()));
            std::vector<std::string> bytes{std::istream_iterator<std::string>(in), {}};
            ASSERT_GT(bytes.size(), 12u);
            // Lenient mode always answers 00; strict mode answers with the case's status byte.
            EXPECT_EQ(bytes[12], strict ? cases[i].strict : "00") << i;
            if (cases[i].why) {
                // A refusal reason is journaled only in strict mode, and the accepted first case
                // has no reason to check.
                EXPECT_EQ(contains(r.log, cases[i].why), strict) << cases[i].why;
            }
        }
    }
}

}  // namespace
}  // namespace ksimtest
