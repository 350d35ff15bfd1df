// The real devconsole on a pseudo-terminal, under kiosk-sim where it needs a
// mechanism: keys typed, the screen read back, the simulator asked where the
// card is.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ControlClient.h"
#include "PtyProgram.h"

namespace {

const char* const kPrompt = "请输入(0-9):";
const char* const kDeviceId = "1234566789ABCD";  // what the board's id bytes read as

// Builds a per-test path under TMPDIR, or /tmp when it is unset, from the name and the process id,
// so separate test processes get separate sockets; for example, name "X" and pid 42 give
// /tmp/devconsole-X-42.sock.
std::string scratch(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/devconsole-" + name + "-" +
           std::to_string(getpid()) + ".sock";
}

// Waits until the board's card is at station, looking after each change the
// simulator reports.
bool cardReaches(kqtest::ControlClient& sim, int station) {
    // The predicate is checked again after each change the simulator reports; a card value that is
    // not an integer counts as not there yet.
    return sim.awaitState([&sim, station] {
        const Json::Value at = sim.card();
        return at.isInt() && at.asInt() == station;
    });
}

// The positions of texts in output, each searched after the previous one.
bool inOrder(const std::string& output, size_t from, const std::vector<std::string>& texts) {
    // Each search starts just past the end of the previous match, so the texts must appear in this
    // order without overlapping; for example, {"a","b"} is not found in "ba". An empty list
    // returns true.
    for (const std::string& t : texts) {
        from = output.find(t, from);
        if (from == std::string::npos) return false;
        from += t.size();
    }
    return true;
}

// Each test starts devconsole under the simulator with one board on a pseudo-terminal; subclasses
// change only the terminal options, through terminal().
class ConsoleUnderSim : public ::testing::Test {
  protected:
    virtual kqtest::PtyOptions terminal() const { return {}; }

    void SetUp() override {
        socketPath = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The path is removed before the simulator starts, so it begins on a path that no earlier
        // file holds.
        unlink(socketPath.c_str());
        // Runs at speed 0 with one board of model 09 that holds a card at station 0 and has the
        // given devid; everything after "--" is the program the simulator starts.
        console = std::make_unique<kqtest::PtyProgram>(
            std::vector<std::string>{KSIM_BIN, "--control", socketPath, "--speed", "0", "--board",
                                     "09,card=0,devid=0123456789ABCD", "--", DEVCONSOLE_BIN},
            terminal());
        ASSERT_TRUE(console->started());
        // The control client connects only after the program has started, because it needs the
        // simulator's socket at socketPath.
        sim = std::make_unique<kqtest::ControlClient>(socketPath);
        ASSERT_TRUE(sim->connected());
    }
    void TearDown() override {
        // The client is closed before the program is stopped, and the socket file is removed last.
        sim.reset();
        console.reset();
        unlink(socketPath.c_str());
    }

    // Types key and waits for the next screen's prompt.
    void press(const std::string& key) {
        console->type(key);
        // Typing alone is not enough: the next key is safe to send only once the new screen's
        // prompt has arrived.
        ASSERT_TRUE(console->expect(kPrompt)) << console->output();
    }

    // Opens the flipping board from the USB menu, ending on the device list.
    void openFlippingBoard() {
        ASSERT_TRUE(console->expect(kPrompt));
        // Key 3 opens the KQUSB menu and key 5 picks model 09. The 5 is typed without press
        // because the open line and the device list must be matched in order before the prompt.
        press("3");
        console->type("5");
        ASSERT_TRUE(console->expect("open KQUSBDevice [ 4] [翻转模块(360)09款] Return:0"));
        ASSERT_TRUE(console->expect("*            机构 Demo(KQUSBDevice翻转模块(360)09款 )"));
        ASSERT_TRUE(console->expect(std::string("][") + kDeviceId + "]机构进行操作"));
        ASSERT_TRUE(console->expect(kPrompt));
    }

    void exitConsole() {
        console->type("0");
        EXPECT_TRUE(console->expect("Exit"));
        // Key 0 prints "Exit" and the program ends with status 1, not 0.
        EXPECT_EQ(console->wait(), 1);
    }

    std::string socketPath;
    std::unique_ptr<kqtest::PtyProgram> console;
    std::unique_ptr<kqtest::ControlClient> sim;
};

// Walks the menus to the station page, then moves the card from the front slot to the reader and
// checks the move both on screen and in the simulator.
TEST_F(ConsoleUnderSim, MenusOpenTheBoardAndMoveTheCardToTheReader) {
    ASSERT_TRUE(console->expect("*            机构 Demo(AUTO )                                *"));
    openFlippingBoard();
    press("2");
    EXPECT_NE(console->output().find(std::string("类型[翻转模块(360)09款]    [") + kDeviceId + "]"),
              std::string::npos);
    console->type("1");
    ASSERT_TRUE(console->expect("尝试到达工位[2] [读卡器工位]"));
    ASSERT_TRUE(console->expect(kPrompt));
    // The number shown in front of the reader station.
    const std::string screen = console->output();
    // The key for the reader station is the single character just before this text, read off the
    // screen rather than fixed in the test; entry > 0 makes sure such a character exists.
    const size_t entry = screen.find(":尝试到达工位[2] [");
    ASSERT_TRUE(entry != std::string::npos && entry > 0);
    const std::string number(1, screen[entry - 1]);
    // Before the move, the simulator still has the card at station 0.
    EXPECT_EQ(sim->card().asInt(), 0);

    console->type(number);
    ASSERT_TRUE(console->expect("read_reader Return:0"));
    EXPECT_TRUE(console->expect("--->[读卡器工位]的工位操作成功"));
    // The screen line alone does not prove the move, so the simulator is also asked whether the
    // card reached station 2.
    EXPECT_TRUE(cardReaches(*sim, 2));
    ASSERT_TRUE(console->expect(kPrompt));
    exitConsole();
}

// Two single cycles run one after the other. They share the same first five legs; the first ends
// at the reject station and the second at the finished station, and each time the card ends at
// station 0.
TEST_F(ConsoleUnderSim, TwoStationCyclesEndAtTheRejectAndTheFinishedStation) {
    openFlippingBoard();
    press("1");  // all devices: an empty "DevID"
    const std::vector<std::string> legs = {
        "由[前入卡口工位]--->[方向识别工位]的工位操作成功",
        "由[方向识别工位]--->[读卡器工位]的工位操作成功",
        "由[读卡器工位]--->[准备打印位置]的工位操作成功",
        "由[准备打印位置]--->[打印机工位]的工位操作成功",
        "由[打印前工位]--->[二维码识别工位]的工位操作成功",
    };
    for (const char* last : {"由[二维码识别工位]--->[废品卡工位]的工位操作成功",
                             "由[二维码识别工位]--->[成品卡工位]的工位操作成功"}) {
        // Only the output written after this point is searched, so one cycle's legs are never
        // mistaken for an earlier cycle's.
        const size_t from = console->output().size();
        console->type("3");
        ASSERT_TRUE(console->expect("操作第[1]次 成功1次 失败0次", 60000)) << console->output();
        std::vector<std::string> expected = legs;
        expected.push_back(last);
        EXPECT_TRUE(inOrder(console->output(), from, expected)) << console->output().substr(from);
        ASSERT_TRUE(console->expect(kPrompt));
        // Out at the front slot either way.
        EXPECT_TRUE(cardReaches(*sim, 0));
    }
    exitConsole();
}

TEST_F(ConsoleUnderSim, CycleSendsACardFoundElsewhereToTheRejectStationFirst) {
    openFlippingBoard();
    press("1");
    Json::Value place;
    place["action"] = "place_card";
    place["board"] = 0;
    place["station"] = 2;
    // Puts the card at station 2 while the console waits, so the next cycle finds it away from the
    // front slot.
    ASSERT_TRUE(sim->request(place)["ok"].asBool());
    size_t from = console->output().size();
    console->type("3");
    ASSERT_TRUE(console->expect("操作第[1]次 成功1次 失败0次 ", 60000)) << console->output();
    // The first leg has an empty source name, and it sends the card found elsewhere to the reject
    // station before the normal legs begin.
    EXPECT_TRUE(inOrder(
        console->output(), from,
        {"由[]--->[废品卡工位]的工位操作成功", "由[前入卡口工位]--->[方向识别工位]的工位操作成功",
         "由[二维码识别工位]--->[废品卡工位]的工位操作成功"}))
        << console->output().substr(from);
    ASSERT_TRUE(console->expect(kPrompt));

    // Feeding out refused by the board: the cycle stops there and counts a failure.
    Json::Value fault;
    fault["action"] = "fault";
    fault["board"] = 0;
    fault["kind"] = "state";
    fault["count"] = 0;
    fault["cmd"] = "0x4002";
    ASSERT_TRUE(sim->request(fault)["ok"].asBool());
    from = console->output().size();
    console->type("3");
    ASSERT_TRUE(console->expect("操作第[1]次 成功0次 失败1次 ", 60000)) << console->output();
    const std::string cycle = console->output().substr(from);
    EXPECT_TRUE(inOrder(cycle, 0,
                        {"由[读卡器工位]--->[准备打印位置]的工位操作成功",
                         "read_reader Return:-123", "操作第[1]次 成功0次 失败1次 "}))
        << cycle;
    // No leg reached the printer station after the refusal.
    EXPECT_EQ(cycle.find("--->[打印机工位]的工位操作成功"), std::string::npos) << cycle;
    ASSERT_TRUE(console->expect(kPrompt));
    exitConsole();
}

// On a raw terminal: the screens' bytes exactly as the program writes them.
class ConsoleScreens : public ConsoleUnderSim {
  protected:
    kqtest::PtyOptions terminal() const override {
        kqtest::PtyOptions options;
        // The terminal is set to raw so that the output compares byte for byte, with no line-end
        // translation by the pseudo-terminal.
        options.raw = true;
        return options;
    }

    // What a key brings up, up to and including the next prompt.
    std::string screenAfter(const std::string& key) {
        // Returns everything printed from the key up to and including the prompt; on a timeout it
        // still returns what did arrive.
        const size_t from = console->output().size();
        console->type(key);
        EXPECT_TRUE(console->expect(kPrompt)) << console->output().substr(from);
        return console->output().substr(from);
    }

    // A key that ends the console: its status, and all it still prints.
    void lastKey(const std::string& key, int status, const std::string& last) {
        // The whole remaining output is compared, so an empty last asserts that nothing more was
        // printed before the exit.
        const size_t from = console->output().size();
        console->type(key);
        EXPECT_EQ(console->wait(), status);
        EXPECT_EQ(console->output().substr(from), last);
    }

    // A screen is a newline, a border, the title line, the body lines, a border and then the
    // prompt.
    static std::string frame(const std::string& title, const std::string& lines) {
        return "\n" + kBorder + "*            机构 Demo(" + title +
               " )                                *\n" + lines + kBorder + "     请输入(0-9):";
    }

    static bool endsWith(const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() &&
               text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    static const std::string kBorder;
    static const std::string kExit;
    static const std::string kFlipping;
};

const std::string ConsoleScreens::kBorder =
    "*-------------------------------------------------------*\n";
const std::string ConsoleScreens::kExit =
    "*    0:退出程序                                           *\n";
const std::string ConsoleScreens::kFlipping = "KQUSBDevice翻转模块(360)09款";

TEST_F(ConsoleScreens, UnknownKeysAndLineEnds) {
    ASSERT_TRUE(console->expect(kPrompt));
    const std::string start =
        frame("AUTO",
              "*                                                       *\n"
              "*    1:打开连接的所有机构(自动) (无论什么机构)                                *\n"
              "*    2:打开连接的首个COM口机构(自动)               \t\t\t*\n"
              "*    3:打开连接的KQUSB的机构(自动) （长短模块、批签机、高速制证机等）       "
              "                         *\n"
              "*    4:打开连接的DS打印机做机构(自动) ()                                *\n" +
                  kExit);
    // Unknown keys such as "x" or "7" print "请选择" and then the same start screen again.
    EXPECT_EQ(screenAfter("x"), "请选择\n" + start);
    EXPECT_EQ(screenAfter("7"), "请选择\n" + start);
    // A line end is answered without a new screen: the next key's screen follows.
    EXPECT_EQ(screenAfter("\n3"),
              "请选择\n" + frame("KQUSBDevice",
                                 "*    1:自动尝试机构类型                  *\n"
                                 "*    2短模块(单签机)00款                  *\n"
                                 "*    3短模块(单签机)01款                  *\n"
                                 "*    4长模块02款                  *\n"
                                 "*    5翻转模块(360)09款                  *\n"
                                 "*    6翻转模块(固定翻转) 19款                   *\n"
                                 "*    7直角翻转模块70款                  *\n"
                                 "*    8高速制证机80款                  *\n"
                                 "*    9长模块88款                  *\n" +
                                     kExit));
    // Key 0 on the start screen prints only "Exit" and gives status 1.
    lastKey("0", 1, "Exit\n");
}

TEST_F(ConsoleScreens, DeviceListActionsStateAndPowerOff) {
    ASSERT_TRUE(console->expect(kPrompt));
    press("3");
    // Key 5 opens model 09 and lists the devices: entry 1 runs all of them, entry 2 runs the one
    // board found, and 9 goes back a page.
    const std::string list = screenAfter("5");
    EXPECT_TRUE(endsWith(list, std::string("*    1:全部进行                *\n"
                                           "*    2:尝试[09][翻转][") +
                                   kDeviceId +
                                   "]机构进行操作                                       *\n"
                                   "*    9:上一页                                    *\n" +
                                   kExit + kBorder + "     请输入(0-9):"))
        << list;

    std::string actions;
    for (const char* head :
         {"*    1:操作1次，使用[", "*   2:循环1000次，使用[", "*   3:循环1次，使用[",
          "*   4:断电，使用[", "*   5:获取状态，使用["}) {
        actions += std::string(head) + "KQUSBDevice]   类型[翻转模块(360)09款]    [" + kDeviceId +
                   "]           *\n";
    }
    const std::string menu = frame(kFlipping, actions + kExit);
    // Choosing entry 2 shows the five actions for that board, each naming its type and id.
    EXPECT_EQ(screenAfter("2"), menu);
    // Key 5 reads the board's state: a card at station 0, followed by the same menu.
    const std::string state = screenAfter("5");
    EXPECT_TRUE(endsWith(state,
                         "read_reader Return:0\n{\"data\":[[{\"part_has\":true,\"part_id\":0,"
                         "\"part_name\":\"前入卡口工位\"}]],\"msg\":\"成功\",\"result\":0}\n" +
                             menu))
        << state;
    // Key 4 powers the board off; it returns success with no data and shows the menu again.
    const std::string off = screenAfter("4");
    EXPECT_TRUE(endsWith(off, "read_reader Return:0\n{\"msg\":\"成功\",\"result\":0}\n" + menu))
        << off;
    // Key 8 is not an action on this menu, so the console answers "请选择" and shows the menu again.
    EXPECT_EQ(screenAfter("8"), "请选择\n" + menu);
    lastKey("0", 1, "Exit\n");
}

TEST_F(ConsoleScreens, DeviceNumberBeyondTheListEndsTheConsole) {
    openFlippingBoard();
    // The list has only entries 1 and 2, so key 3 ends the console with status 1 and prints
    // nothing more.
    lastKey("3", 1, "");
}

TEST_F(ConsoleScreens, StationPagesOfTheFlippingBoard) {
    openFlippingBoard();
    press("1");
    // A station page: a leading line, the entries numbered from 1 and showing their station
    // numbers, the next-page line, a border and the prompt.
    auto page = [](const std::string& first, const std::vector<std::string>& entries) {
        std::string lines = first;
        for (size_t n = 0; n < entries.size(); ++n) {
            lines += "*    " + std::to_string(n + 1) + ":尝试到达工位" + entries[n] +
                     "]                                      *\n";
        }
        return lines + "*    9:下 一页                                       *\n" + kBorder +
               "     请输入(0-9):";
    };
    const std::string one = page(
        kExit, {"[0] [前入卡口工位", "[1] [方向识别工位", "[2] [读卡器工位", "[3] [二维码识别工位",
                "[4] [打印前工位", "[5] [打印机工位", "[6] [成品卡工位", "[7] [废品卡工位"});
    // Page 2 goes on after the ninth station (the detain position is on neither).
    const std::string two =
        page("*    0:上一页                                           *\n",
             {"[9] [读卡位置和中转之间", "[10] [准备打印位置", "[11] [中转位置"});
    const std::string title = "\n" + kBorder + "*            机构 Demo(" + kFlipping +
                              " )                                *\n";
    // Keys 1, 9, 0, 9 open page one, move forward, move back and forward again; every screen must
    // start with the title and end with its page.
    for (const auto& [key, expected] : std::vector<std::pair<std::string, std::string>>{
             {"1", one}, {"9", two}, {"0", one}, {"9", two}}) {
        const std::string screen = screenAfter(key);
        EXPECT_EQ(screen.substr(0, title.size()), title) << key;
        EXPECT_TRUE(endsWith(screen, expected)) << key << "\n" << screen;
    }
    // Page two offers only entries 1 to 3, so key 4 ends the console with status 1 and prints
    // nothing.
    lastKey("4", 1, "");
}

// The terminal's settings after each way out, with no mechanism needed.
TEST(ConsoleTerminal, SettingsComeBackHoweverTheConsoleEnds) {
    struct Case {
        const char* name;
        const char* keys;  // typed after reaching the USB menu
        int signal;        // sent instead when not 0
        int status;
    };
    // Key 0 exits with 1, while byte 0x03 and SIGTERM end it with 128 plus the signal number.
    const Case cases[] = {
        {"key 0", "0", 0, 1},
        {"Ctrl-C", "\x03", 0, 128 + SIGINT},
        {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        kqtest::PtyProgram console({DEVCONSOLE_BIN});
        ASSERT_TRUE(console.started());
        ASSERT_TRUE(console.expect(kPrompt)) << c.name;
        // While the menus run, canonical input and echo are both off; at the start, at least one
        // of them was on.
        const termios keys = console.settings();
        EXPECT_EQ(keys.c_lflag & (ICANON | ECHO), 0u) << c.name;
        EXPECT_NE(console.initialSettings().c_lflag & (ICANON | ECHO), 0u) << c.name;
        console.type("3");
        ASSERT_TRUE(console.expect("*            机构 Demo(KQUSBDevice )")) << c.name;
        ASSERT_TRUE(console.expect(kPrompt)) << c.name;
        if (c.signal != 0) {
            kill(console.pid(), c.signal);
        } else {
            console.type(c.keys);
        }
        EXPECT_EQ(console.wait(), c.status) << c.name;
        // After each way out, the flags and the control characters must match the settings from
        // before the program started.
        const termios after = console.settings();
        const termios& before = console.initialSettings();
        EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
        EXPECT_EQ(after.c_iflag, before.c_iflag) << c.name;
        EXPECT_EQ(after.c_oflag, before.c_oflag) << c.name;
        EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof(before.c_cc)), 0) << c.name;
    }
}

// Here stdin is a pipe, not a terminal: at the end of input the program exits with 0 after
// printing a prompt, and only key 0 ("30") gives "Exit" with status 1.
TEST(ConsoleTerminal, PipedKeysEndCleanlyAtTheEndOfInput) {
    struct Case {
        const char* keys;
        int status;
        const char* last;
    };
    const Case cases[] = {{"", 0, kPrompt}, {"x9", 0, kPrompt}, {"30", 1, "Exit\n"}};
    const std::string file = scratch("piped") + ".out";
    for (const Case& c : cases) {
        // The keys reach stdin through printf in a shell, stdout goes to the file and stderr is
        // dropped.
        const std::string command =
            std::string("printf '") + c.keys + "' | " DEVCONSOLE_BIN " > " + file + " 2>/dev/null";
        const int status = std::system(command.c_str());
        // An exit by signal would fail here, before the status is read.
        ASSERT_TRUE(WIFEXITED(status)) << c.keys;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.keys;
        FILE* f = std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string text;
        char buf[4096];
        // The whole file is read in 4096-byte chunks until fread returns 0.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        const std::string last = c.last;
        ASSERT_GE(text.size(), last.size()) << c.keys;
        EXPECT_EQ(text.substr(text.size() - last.size()), last) << c.keys;
    }
    unlink(file.c_str());
}

}  // namespace
