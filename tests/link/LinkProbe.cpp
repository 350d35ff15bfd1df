// Drives the link layer's exported functions against the boards of kiosk-sim.
// Usage: link_probe SCENARIO [ARG...]; exit status 0 when every check held.
// Each scenario expects the boards its CTest entry gives kiosk-sim.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "devlink.h"

namespace {

// Counted by check and turned into the exit status by main: a scenario passes only when it stays
// 0.
int gFailures = 0;

// Every check is printed to stderr, passing or not, so the log shows each step of a scenario.
void check(bool ok, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++gFailures;
}

template <class A, class B>
void checkEq(const A& got, const B& want, const std::string& what) {
    std::ostringstream s;
    s << what << " (got " << got << ", want " << want << ")";
    // want is cast to got's type before comparing, so checkEq(skipped.package, 9, ...) compares
    // two shorts; both values are printed through ostream, where char-sized types would print as
    // characters.
    check(got == static_cast<A>(want), s.str());
}

// Runs fn with standard output sent to a scratch file; returns what it printed.
std::string captureStdout(const std::function<void()>& fn) {
    // Flushed before the swap so output buffered earlier goes to the real stdout instead of the
    // capture.
    std::fflush(stdout);
    char path[] = "/tmp/link_probe_out_XXXXXX";
    const int fd = mkstemp(path);
    // Keeps a copy of descriptor 1 so the original stdout can be restored after fn.
    const int saved = dup(1);
    dup2(fd, 1);
    fn();
    // Flushed again before restoring, or text fn left in the stdio buffer would reach the real
    // stdout later.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fd);
    // Read back by path after both descriptors are closed, then the scratch file is removed.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    return text.str();
}

// rc is send_command_wait_ack's return, package the package number the reply came back with, data
// the reply bytes.
struct Reply {
    int rc = 0;
    short package = 0;
    std::vector<unsigned char> data;
};

Reply send(Device* handle, short cmd, std::vector<unsigned char> data = {}, int timeout = 1000,
           short package = 1) {
    Reply r;
    // 3499 bytes, the same size idleRead gives raw_read; len reports how much of it the reply
    // filled.
    std::vector<char> reply(3499);
    int len = 0;
    // The request goes out with the given package number and a 0 in the fourth position; an empty
    // data vector passes size 0.
    r.rc = send_command_wait_ack(handle, package, cmd, 0, reinterpret_cast<char*>(data.data()),
                                 static_cast<int>(data.size()), &r.package, reply.data(), &len,
                                 timeout);
    // A zero or negative len leaves data empty instead of building a vector from a reversed range.
    r.data.assign(reply.begin(), reply.begin() + (len > 0 ? len : 0));
    return r;
}

std::string text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Boards: 09 (name=FIRST), 09 (name=SECOND).
void openSelectors() {
    Device* h = nullptr;
    // Before change_device_pid the library looks for 0483:5750, which neither simulated board
    // uses.
    checkEq(open_device(100, &h), -1, "default ids 0483:5750 find no board");
    checkEq(change_device_pid(0x0483, 0x5740), 2, "change_device_pid counts both boards");
    checkEq(get_usb_device_count(), 2, "get_usb_device_count agrees");
    // By these expectations 200 and 201 reach the first and second board and 202 is past them,
    // while 100 and 356 both reach the first; each handle is checked by asking the board its name.
    for (auto [number, name] : std::vector<std::pair<unsigned, const char*>>{
             {100, "FIRST"}, {356, "FIRST"}, {200, "FIRST"}, {201, "SECOND"}}) {
        h = nullptr;
        const int rc = open_device(number, &h);
        checkEq(rc, 0, "open_device(" + std::to_string(number) + ")");
        if (rc != 0) continue;
        // 0x0104 returns the board's name, which shows which board the handle reached.
        const Reply r = send(h, 0x0104);
        checkEq(r.rc, 0, "name query");
        check(text(r.data).find(name) != std::string::npos,
              "open_device(" + std::to_string(number) + ") reached " + name + ": " + text(r.data));
        close_device(h);
    }
    for (const char* selector : {"202", "300", "400"}) {
        h = nullptr;
        checkEq(open_device_by_path(selector, &h), -1, std::string("selector ") + selector);
    }
    checkEq(change_device_pid(0x0483, 0x5741), 0, "no board with 0483:5741");
}

// Boards: 09,addr=7 and 09,addr=5.
void addressProbe() {
    // Return ignored: this scenario only needs the ids set before opening by selector.
    change_device_pid(0x0483, 0x5740);
    Device* h = nullptr;
    checkEq(open_device_by_path("105", &h), 0, "selector 105 finds the board answering 5");
    if (h != nullptr) {
        for (short seq : {1, 2, 0x7F}) {
            const Reply r = send(h, 0x0104, {}, 1000, seq);
            checkEq(r.rc, 0, "exchange through the probed handle");
            // The high byte of the reply's package number is the board address and the low byte
            // the sequence, so seq 0x7F expects 0x057F; casting through unsigned short keeps a
            // negative short from sign-extending.
            checkEq(static_cast<unsigned>(static_cast<unsigned short>(r.package)),
                    0x0500u | static_cast<unsigned>(seq), "package number carries address 5");
        }
        close_device(h);
    }
    h = nullptr;
    checkEq(open_device_by_path("307", &h), 0, "selector 307 finds the board answering 7");
    close_device(h);
    h = nullptr;
    checkEq(open_device_by_path("106", &h), -1, "no board answers 6");
}

// Boards: 09,addr=7 that does not answer the probe, and 09,addr=5 that answers it
// with a refusing state byte: the silent board is passed over after the probe's
// timeout, and the state byte does not matter.
void addressProbeFaults() {
    change_device_pid(0x0483, 0x5740);
    Device* h = nullptr;
    // The timer covers only the open, which must include the silent board's probe timeout: at
    // least 190 ms, and under 3000 ms so a stuck probe fails too.
    const auto start = std::chrono::steady_clock::now();
    checkEq(open_device_by_path("105", &h), 0, "selector 105 passes the silent board");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    check(waited.count() >= 190 && waited.count() < 3000,
          "the silent board cost the probe's 200 ms (" + std::to_string(waited.count()) + " ms)");
    if (h != nullptr) {
        const Reply r = send(h, 0x0104);
        checkEq(r.rc, 0, "exchange through the probed handle");
        // send's default package number 1 combined with address 5 gives 0x0501.
        checkEq(static_cast<unsigned>(static_cast<unsigned short>(r.package)), 0x0501u,
                "package number carries address 5");
        close_device(h);
    }
}

// No boards, no /dev/COMn.
void nothing() {
    Device* h = nullptr;
    checkEq(change_device_pid(0x0483, 0x5740), 0, "no board attached");
    checkEq(open_device(100, &h), -1, "open_device(100) with nothing attached");
    // A number like 3 selects the serial line /dev/COM3 rather than a USB board.
    checkEq(open_device(3, &h), -1, "open_device(3) without /dev/COM3");
}

// Board 09 with faults on commands 4001..4004 and 0211 (see the CTest entry).
void exchangeFaults() {
    change_device_pid(0x0483, 0x5740);
    Device* h = nullptr;
    if (open_device(100, &h) != 0) {
        check(false, "open_device(100)");
        return;
    }
    // Each command 4001..4004 is armed with one fault on the simulated board, and each maps to its
    // own return code.
    checkEq(send(h, 0x4001).rc, -123, "state 0x85 gives -123");
    const auto start = std::chrono::steady_clock::now();
    // A 300 ms timeout; the check below bounds the wait only from below, at 290 ms.
    checkEq(send(h, 0x4002, {}, 300).rc, 230, "no reply gives 230");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    check(waited.count() >= 290,
          "230 after the timeout (" + std::to_string(waited.count()) + " ms)");
    checkEq(send(h, 0x4003).rc, 236, "wrong check byte gives 236");
    // Sent with package number 9: a reply carrying another number must be skipped and the one
    // carrying 9 taken.
    const Reply skipped = send(h, 0x4004, {}, 1000, 9);
    checkEq(skipped.rc, 0, "a reply with the wrong package number is skipped");
    checkEq(skipped.package, 9, "the right reply is taken");
    std::string printed;
    int rc = -1;
    // The library prints the card status for a 6A 82 reply to stdout, so the call runs under
    // captureStdout; 27266 is 0x6A82 in decimal.
    printed = captureStdout([&] { rc = send(h, 0x0211, {0x00, 0xA4}).rc; });
    checkEq(rc, 0, "0x0211 answered with 6A 82 returns 0");
    check(printed.find("卡返回:27266(0x6A82)") != std::string::npos,
          "the card status text is printed");
    // Confirms none of the faults left the link in a state that breaks the next exchange.
    checkEq(send(h, 0x0104).rc, 0, "the board answers normally afterwards");
    close_device(h);
}

// Board 09 answering 4005 with AA-rich data; a serial board on /dev/COM5 likewise.
// argv: the simulator's log file, which notes how each USB block was cut.
void frames(const char* simLog) {
    change_device_pid(0x0483, 0x5740);
    const std::vector<unsigned char> want = {0xAA, 0x00, 0xAA, 0xAA, 0x55};
    // The same stuffing checks run on the USB board, chosen by 200, and on the serial line COM5.
    for (const char* selector : {"200", "COM5"}) {
        Device* h = nullptr;
        if (open_device_by_path(selector, &h) != 0) {
            check(false, std::string("open ") + selector);
            continue;
        }
        const Reply r = send(h, 0x4005, {0xAA, 0x01, 0xAA});
        checkEq(r.rc, 0, std::string(selector) + ": stuffed request and reply");
        check(r.data == want, std::string(selector) + ": reply stuffing removed");
        // 291 data bytes make a 300-byte frame: the long USB block.
        const Reply big = send(h, 0x4006, std::vector<unsigned char>(291, 0x11));
        checkEq(big.rc, 0, std::string(selector) + ": 300-byte request answered");
        close_device(h);
    }
    // Without an argument simLog is an empty path: nothing is read and both log checks fail.
    std::ifstream in(simLog, std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    check(log.str().find("AA BB 08 00 01 00 05 40 AA 00 01 AA 00 45") != std::string::npos,
          "the board saw the request stuffed");
    check(log.str().find("long block, report counts 62,62,62,62,56") != std::string::npos,
          "the 300-byte frame went out as a long block in five reports");
}

// Serial boards COM5 (junk before each reply) and COM6 (bad stuffing in the reply).
void serialFaults() {
    const std::string traceDir = "/var/log/kqlogs";
    struct stat st;
    // True only when this run made the directory; then the traces and the directory are deleted
    // afterwards, and an existing folder is left as it was.
    const bool created = stat(traceDir.c_str(), &st) != 0 && mkdir(traceDir.c_str(), 0755) == 0;
    // Traces from before this run are no evidence: only what is written from here on counts.
    std::map<std::string, std::streamoff> before;
    if (DIR* d = opendir(traceDir.c_str())) {
        while (dirent* e = readdir(d)) {
            // Only files whose names start with the 8 characters 1_kqdev_ are treated as traces.
            if (std::strncmp(e->d_name, "1_kqdev_", 8) != 0) continue;
            // Opened at the end, so tellg gives each existing trace file's size at this point.
            std::ifstream in(traceDir + "/" + e->d_name, std::ios::binary | std::ios::ate);
            before[e->d_name] = in.tellg();
        }
        closedir(d);
    }
    Device* h = nullptr;
    if (open_device(5, &h) == 0) {
        checkEq(send(h, 0x4007).rc, 0, "a reply after junk bytes is received");
        close_device(h);
    } else {
        check(false, "open COM5");
    }
    h = nullptr;
    if (open_device_by_path("COM6", &h) == 0) {
        // 500 ms timeout; bad stuffing in the reply is expected to give 9.
        checkEq(send(h, 0x4007, {}, 500).rc, 9, "AA followed by 55 gives 9");
        close_device(h);
    } else {
        check(false, "open COM6");
    }
    std::string traces;
    if (DIR* d = opendir(traceDir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strncmp(e->d_name, "1_kqdev_", 8) != 0) continue;
            std::ifstream in(traceDir + "/" + e->d_name, std::ios::binary);
            const auto old = before.find(e->d_name);
            // Files present before the run are read from their old end; files absent from before
            // are read from the start, and the > 0 test also sends a failed tellg of -1 to the
            // start.
            if (old != before.end() && old->second > 0) in.seekg(old->second);
            std::stringstream s;
            s << in.rdbuf();
            traces += s.str();
            if (created) unlink((traceDir + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
    if (created) rmdir(traceDir.c_str());
    // The two finds are independent: 11 22 may appear anywhere in the new trace text.
    check(traces.find("[DIRTY DATA]:loggerPackage:") != std::string::npos &&
              traces.find("11 22") != std::string::npos,
          "the trace shows the junk as dirty data");
    check(traces.find("[ERROR PACKAGE]:") != std::string::npos, "the trace shows the bad stuffing");
}

// The replies a board can get wrong, each armed on its own command (see the
// CTest entries): what the exchange returns, and that the board still answers
// afterwards. `selector` picks the USB board or the serial line.
struct ReplyFaultCase {
    short cmd;
    int timeout;
    int want;
    const char* what;
};

// The same fault gives different codes per link: 230 and 236 on USB, 2, 3, 8 and 236 on the serial
// line.
void replyFaults(const char* selector, const std::vector<ReplyFaultCase>& cases) {
    change_device_pid(0x0483, 0x5740);
    Device* h = nullptr;
    if (open_device_by_path(selector, &h) != 0) {
        check(false, std::string("open ") + selector);
        return;
    }
    for (const ReplyFaultCase& c : cases) {
        const std::string what = std::string(selector) + ": " + c.what;
        const Reply r = send(h, c.cmd, {}, c.timeout);
        checkEq(r.rc, c.want, what);
        // Whatever came late or broken must not be taken as the next answer.
        const Reply name = send(h, 0x0104, {}, 1000);
        checkEq(name.rc, 0, what + ", then the board answers");
        check(text(name.data).find("SIM-BOARD") != std::string::npos,
              what + ", then the name query gets its own reply: " + text(name.data));
    }
    close_device(h);
}

// On USB a reply cut to four bytes counts as no reply, 230, while one cut after the state byte,
// like a length field that does not fit, gives 236.
const std::vector<ReplyFaultCase> kUsbReplyFaults = {
    {0x0105, 1000, 0, "a reply with another command code first is skipped"},
    {0x0106, 1000, 0, "the previous reply repeated first is skipped"},
    {0x100B, 300, 230, "a reply later than the timeout is no reply"},
    {0x3001, 1000, 236, "a length field longer than the reply"},
    {0x1008, 1000, 236, "a length field shorter than a state byte"},
    {0x4004, 1000, 230, "a reply cut to four bytes"},
    {0x4006, 1000, 236, "a reply cut after the state byte"},
};

// On the serial line the codes differ: 2 when nothing arrives in time, 8 when the reply stops
// short of its length field or state byte; only the too-short length field shares 236 with USB.
const std::vector<ReplyFaultCase> kSerialReplyFaults = {
    {0x0105, 1000, 0, "a reply with another command code first is skipped"},
    {0x0106, 1000, 0, "the previous reply repeated first is skipped"},
    {0x100B, 300, 2, "a reply later than the timeout is no reply"},
    {0x3001, 300, 8, "a length field longer than the reply"},
    {0x1008, 1000, 236, "a length field shorter than a state byte"},
    {0x4004, 300, 8, "a reply cut after its length field"},
    {0x4006, 300, 8, "a reply cut after the state byte"},
    {0x0009, 300, 2, "no reply at all"},
    {0x0302, 1000, 3, "1100 junk bytes before the reply fill the receive log"},
};

// A serial board on /dev/COM4 (name=SERIAL) and, with the argument "usb", a USB
// board 09 (name=USB): open_device(100) takes the USB board when there is one,
// else the first serial line COM0..COM29 that opens.
void serialFallback(bool withUsb) {
    // Expects one USB board when withUsb is set and none otherwise, before open_device(100)
    // chooses between USB and serial.
    checkEq(change_device_pid(0x0483, 0x5740), withUsb ? 1 : 0, "USB boards attached");
    Device* h = nullptr;
    if (open_device(100, &h) != 0) {
        check(false, "open_device(100)");
        return;
    }
    const Reply r = send(h, 0x0104);
    checkEq(r.rc, 0, "name query");
    const std::string want = withUsb ? "USB" : "SERIAL";
    check(text(r.data).find(want) != std::string::npos,
          "open_device(100) reached the " + want + " board: " + text(r.data));
    close_device(h);
}

// Board 09; one raw read that waits 2 seconds for nothing. What the wait costs
// the CPU is a figure of bench/link.
void idleRead() {
    change_device_pid(0x0483, 0x5740);
    Device* h = nullptr;
    if (open_device(100, &h) != 0) {
        check(false, "open_device(100)");
        return;
    }
    unsigned char buffer[3499];
    int len = 0;
    const auto start = std::chrono::steady_clock::now();
    // 230 is also the code a USB exchange returns in exchangeFaults when no reply comes.
    checkEq(raw_read(h, buffer, &len, 2000), 230, "nothing to read");
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 1.9 s leaves 100 ms of slack below the 2000 ms timeout.
    check(wall >= 1.9, "the read waited its 2 s (" + std::to_string(wall) + " s)");
    close_device(h);
}

// Board 09 with canned replies; a serial board on /dev/COM7. argv: script folder.
void script(const char* folder) {
    change_device_pid(0x0483, 0x5740);
    Device* h = nullptr;
    if (open_device(100, &h) != 0) {
        check(false, "open_device(100)");
        return;
    }
    const std::string dir = folder;
    // Each ofstream is a temporary closed at the end of its statement, so the files are complete
    // on disk before run_script includes them.
    std::ofstream(dir + "/inner.txt") << "I = S(4008)\n=OUTPUT(inner [I])\n";
    std::ofstream(dir + "/sub.txt") << "Q = SEND(0104)\n";
    std::ostringstream body;
    body << "# bench script\n"
            "R = SEND(4008 0102)\n"
            "V = SET(ABCDEF)\n"
            "=OUTPUT([V,2] [V,2,3] [V,4,9] [R])\n"
            "=IF(00 04 0A0B 4008)\n=OUTPUT(then)\n=ELSE()\n=OUTPUT(else)\n=ENDIF()\n"
            "=IF(00 02 FF 4008)\n=OUTPUT(then2)\n=ELSE()\n=OUTPUT(else2)\n=ENDIF()\n"
            "T = TEST(01 00 02 0A 4008)\n"
            "=TEST_RESULT(01 05 4009 00)\n"
            "=TEST_CLEAR_CONTINUE(01 00 02 FF 4008)\n"
            "=DELAY(100)\n"
            "=INCLUDE("
         << dir
         << "/inner.txt)\n"
            "=CREATESUBDEV(00 07 000000 C200 0001)\n"
            "=SUBDEV(07,"
         << dir
         << "/sub.txt)\n"
            "=EXIST(0)\n"
            "=OUTPUT(never)\n";
    // run_script takes a non-const char*, so the script is copied into a string and passed as
    // &text[0].
    std::string text = body.str();
    std::vector<char> out(8192);
    // The transcript is written into out, whose size goes with it, and read back as a C string.
    const int rc = run_script(h, &text[0], out.data(), static_cast<int>(out.size()), 0);
    const std::string transcript = out.data();
    std::fprintf(stderr, "%s", transcript.c_str());
    checkEq(rc, 0, "the script ran to EXIST(0)");
    // Each fragment is searched for on its own, so their order in the transcript is not checked.
    for (const char* line :
         {">>SEND(40080102)\n<<0A0B0C\n", ">>OUTPUT(ABCDEEF0A0B0C)\n",
          "<<0A0B0C, CMP:0A0B=0A0B\n>>OUTPUT(then)\n>>ELSE()\n>>ENDIF()",
          "<<0A0B0C, CMP:0A=FF\n>>ELSE()\n>>OUTPUT(else2)\n>>ENDIF()", "<<0A0B0C, CMP:0A=0A\n",
          ">>TEST_RESULT(0105400900)\n", "CMP:0A=FF\n<<0A0B0C, CMP:0A=FF\n",
          ">>OUTPUT(inner0A0B0C)\n", ">>SUBDEV(07,"}) {
        check(transcript.find(line) != std::string::npos, std::string("transcript has ") + line);
    }
    check(transcript.find("never") == std::string::npos, "EXIST ends the run");
    std::string bad = "=TEST(01 00 02 FF 4008)\n=OUTPUT(after)\n";
    // out is reused; 974850 is expected both from a failing TEST and from an INCLUDE whose file is
    // absent.
    checkEq(run_script(h, &bad[0], out.data(), static_cast<int>(out.size()), 0), 974850,
            "a failing TEST ends the run with 974850");
    std::string missing = "=INCLUDE(" + dir + "/missing.txt)\n";
    checkEq(run_script(h, &missing[0], out.data(), static_cast<int>(out.size()), 0), 974850,
            "a missing INCLUDE file gives 974850");
    close_device(h);
}

// A serial board on /dev/COM8 whose line runs at 9600 8N1. The host's line
// setting decides whether a frame gets through: speeds the port does not know
// fall back to 9600, a speed the board does not run garbles every byte.
void serialLine() {
    struct Case {
        int baud;
        int want;
        const char* what;
    };
    // COM8 runs at 9600; the cases expect 57600 and 19200 still to reach it and 115200, 2400 and
    // 4800 to return 2.
    for (const Case& c : std::vector<Case>{
             {9600, 0, "9600 matches the board"},
             {57600, 0, "57600 is not offered and falls back to 9600"},
             {19200, 0, "19200 is not offered and falls back to 9600"},
             {115200, 2, "115200 garbles the line: nothing is received"},
             {2400, 2, "2400 garbles the line: nothing is received"},
             {4800, 2, "4800 garbles the line: nothing is received"},
         }) {
        Device* h = nullptr;
        if (open_device_by_path_by_baud_rate("COM8", &h, c.baud) != 0) {
            check(false, "open COM8 at " + std::to_string(c.baud));
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        // 400 ms timeout, matched by the 390..3000 ms window for the cases that get nothing.
        const Reply r = send(h, 0x0104, {}, 400);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        checkEq(r.rc, c.want, std::to_string(c.baud) + ": " + c.what);
        if (c.want == 0) {
            check(text(r.data).find("SIM-BOARD") != std::string::npos,
                  std::to_string(c.baud) + ": the board's name came back: " + text(r.data));
        } else {
            check(waited.count() >= 390 && waited.count() < 3000,
                  std::to_string(c.baud) + ": gave up after the timeout (" +
                      std::to_string(waited.count()) + " ms)");
        }
        close_device(h);
    }
    // open_device(8) opens /dev/COM8 at 115200: the line stays garbled.
    Device* h = nullptr;
    // Opened by number with no baud rate given, so the library chooses it; the expected 2 shows
    // the line is not at 9600.
    if (open_device(8, &h) == 0) {
        checkEq(send(h, 0x0104, {}, 300).rc, 2, "open_device(8) runs the line at 115200");
        close_device(h);
    } else {
        check(false, "open_device(8)");
    }
}

// Board 09 whose cable is pulled on 4010 and put back after 300 ms.
void unplug() {
    change_device_pid(0x0483, 0x5740);
    Device* h = nullptr;
    if (open_device(100, &h) != 0) {
        check(false, "open_device(100)");
        return;
    }
    // The board drops off the bus during the exchange; either 230 or 232 is accepted.
    const int rc = send(h, 0x4010, {}, 300).rc;
    check(rc == 230 || rc == 232,
          "a pulled cable ends the exchange with 230 or 232 (" + std::to_string(rc) + ")");
    close_device(h);
    h = nullptr;
    // Wait for the board on the bus, then open it by position: open_device(100)
    // would also try COM0..COM29, and under umockdev's preload every failed open
    // below /dev costs a descriptor.
    int count = 0;
    // Polls every 100 ms up to 50 times, about 5 s, until exactly one board is listed again.
    for (int i = 0; i < 50 && count != 1; ++i) {
        usleep(100000);
        count = get_usb_device_count();
    }
    checkEq(count, 1, "the board is back on the bus");
    const int reopened = open_device(200, &h);
    checkEq(reopened, 0, "the board opens again once plugged back");
    if (reopened == 0) {
        checkEq(send(h, 0x0104).rc, 0, "and answers");
        close_device(h);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Scenario names map to their functions; frames and script capture argc and argv by reference
    // for their optional argument, script defaulting to /tmp and frames to an empty path.
    const std::map<std::string, std::function<void()>> scenarios = {
        {"open_selectors", openSelectors},
        {"address_probe", addressProbe},
        {"nothing", nothing},
        {"address_probe_faults", addressProbeFaults},
        {"exchange_faults", exchangeFaults},
        {"frames", [&] { frames(argc > 2 ? argv[2] : ""); }},
        {"serial_faults", serialFaults},
        {"serial_line", serialLine},
        {"idle_read", idleRead},
        {"unplug", unplug},
        {"serial_fallback", [] { serialFallback(false); }},
        {"usb_first", [] { serialFallback(true); }},
        {"usb_reply_faults", [] { replyFaults("200", kUsbReplyFaults); }},
        {"serial_reply_faults", [] { replyFaults("COM5", kSerialReplyFaults); }},
        {"script", [&] { script(argc > 2 ? argv[2] : "/tmp"); }},
    };
    // argc is checked before argv[1] is read, so running with no arguments prints usage and exits
    // 2 like an unknown name.
    auto it = argc > 1 ? scenarios.find(argv[1]) : scenarios.end();
    if (it == scenarios.end()) {
        std::fprintf(stderr, "usage: link_probe SCENARIO\n");
        return 2;
    }
    it->second();
    std::fprintf(stderr, "%s: %d failed check(s)\n", argv[1], gFailures);
    // Exit 1 when any check failed, 0 otherwise; 2 is kept for usage errors.
    return gFailures == 0 ? 0 : 1;
}
