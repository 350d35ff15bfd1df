/*
 * Drives Console through whole runs with scripted keys against a shared fake machine, scenario().
 * Each test checks the printed text, the state left behind, and the requests and moves the fake
 * recorded. Every run builds a fresh Console; an optional prepare step places its state at a
 * chosen menu first, and the final state is copied out afterwards. SetUp resets the scenario so
 * that nothing recorded carries over between tests.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Console.h"
#include "FakeMachine.h"
#include "TestDoubles.h"

namespace devconsole_test {
namespace {

using devconsole::Console;
using devconsole::ConsoleState;

// The start screen exactly as drawn. The title shows AUTO because no connection or model has been
// chosen.
const char* const kFirstScreen =
    "\n*-------------------------------------------------------*\n"
    "*            机构 Demo(AUTO )                                *\n"
    "*                                                       *\n"
    "*    1:打开连接的所有机构(自动) (无论什么机构)                                *\n"
    "*    2:打开连接的首个COM口机构(自动)               \t\t\t*\n"
    "*    3:打开连接的KQUSB的机构(自动) （长短模块、批签机、高速制证机等）                     "
    "           *\n"
    "*    4:打开连接的DS打印机做机构(自动) ()                                *\n"
    "*    0:退出程序                                           *\n"
    "*-------------------------------------------------------*\n"
    "     请输入(0-9):";

// Printed once per screen, so counting it counts screens.
const char* const kPrompt = "     请输入(0-9):";

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one byte after each match, so overlapping matches count: "aa" in "aaa"
    // gives 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ConsoleMenus : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scenario is shared, so each test starts from a default one.
        scenario() = MachineScenario{};
        // The same device_type that opening the printer model sends in
        // OpeningKeysChooseTheirModel.
        scenario().deviceType = 61442;
        // Ten stations, so the station screens have a second page.
        scenario().stations = standardStations(10);
    }

    // In these tests the result is 1 after an exit key and 0 when the keys run out.
    int run(const std::string& keys, const std::function<void(ConsoleState&)>& prepare = {}) {
        TextKeys source(keys);
        // Cleared for each run, so every check sees the text of one run only.
        out.str("");
        Console console(channel, source, out, timing, log);
        if (prepare) prepare(console.state());
        const int rc = console.run();
        // Copied before the Console is destroyed, so tests can read the state the run left.
        state = console.state();
        return rc;
    }

    static std::function<void(ConsoleState&)> at(int menu, int model, std::string devId = "") {
        return [=](ConsoleState& s) {
            // Connection 3 is the one whose opening lines read "open DSPrinterAsDevice", whichever
            // menu the run starts at.
            s.connIndex = 3;
            s.modelIndex = model;
            s.menu = menu;
            s.devId = devId;
        };
    }

    devconsole::SdkChannel channel{sharedSdk()};
    std::ostringstream out;
    FakeTiming timing;
    RecordingLog log;
    ConsoleState state;
};

TEST_F(ConsoleMenus, FirstScreenThenKeyZeroExits) {
    // Key 0 exits with 1 and prints "Exit" after the first screen.
    EXPECT_EQ(run("0"), 1);
    EXPECT_EQ(out.str(), std::string(kFirstScreen) + "Exit\n");
}

TEST_F(ConsoleMenus, EndOfInputEndsTheRunCleanly) {
    // With no keys, only the first screen is printed and the result is 0.
    EXPECT_EQ(run(""), 0);
    EXPECT_EQ(out.str(), kFirstScreen);
}

TEST_F(ConsoleMenus, UnknownKeyKeepsTheMenuAndALineEndShowsNoScreen) {
    // "x" prints a notice and redraws the menu, while the line end prints a notice only. That
    // gives two notices and two prompts, counting the first screen's prompt.
    EXPECT_EQ(run("x\n"), 0);
    EXPECT_EQ(count(out.str(), "请选择\n"), 2u);
    EXPECT_EQ(count(out.str(), kPrompt), 2u);
    EXPECT_EQ(state.menu, 0);
}

TEST_F(ConsoleMenus, OpeningThePrinterConnectionListsItsDevice) {
    // "4" opens the printer connection and "1" its only model, which leads to the device list.
    EXPECT_EQ(run("41"), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("open DSPrinterAsDevice [ B] [ DS打印机款F002 ] Return:0\n"),
              std::string::npos);
    EXPECT_NE(text.find("*            机构 Demo(DSPrinterAsDevice DS打印机款F002  )"),
              std::string::npos);
    EXPECT_NE(text.find("*    1:全部进行                *\n"
                        "*    2:尝试[F002][高速][FAKE0000000001]机构进行操作"
                        "                                       *\n"
                        "*    9:上一页                                    *\n"),
              std::string::npos);
    EXPECT_EQ(state.menu, 4);
    // Model 11 appears as "[ B]" on the opening line, because the line shows the model index in
    // hex, as "[ A]" for 10 in the table below.
    EXPECT_EQ(state.modelIndex, 11);
    ASSERT_FALSE(scenario().requests.empty());
    const Json::Value& info = scenario().requests.back();
    EXPECT_EQ(info["funccode"].asString(), "get_dev_info");
    EXPECT_EQ(info["object_name"].asString(), "DSPrinterAsDevice");
    EXPECT_EQ(info["device_type"].asInt(), 61442);
    EXPECT_FALSE(info["async"].asBool());
}

// Every opening key of the serial, USB and printer menus: the model it opens
// with, the "device_type" the following requests carry and the name the title
// shows. Key 1 tries every model and leaves the model unnamed.
TEST_F(ConsoleMenus, OpeningKeysChooseTheirModel) {
    struct Case {
        int menu;
        const char* key;
        const char* opened;  // "[index] [name]" of the opening line
        int modelIndex;
        int deviceType;
        const char* title;
    };
    // Index -1 and device_type -1 stand for the "try every model" key, which prints "[ 0] [AUTO]".
    const Case cases[] = {
        {1, "1", "[ 0] [AUTO]", -1, -1, ""},
        {1, "2", "[ 9] [批签机FF款]", 9, 255, "批签机FF款"},
        {1, "3", "[ A] [ F001 ]", 10, 61441, " F001 "},
        {1, "4", "[ C] [大型制证机F003]", 12, 61443, "大型制证机F003"},
        {2, "1", "[ 0] [AUTO]", -1, -1, ""},
        {2, "2", "[ 1] [短模块(单签机)00款]", 1, 0, "短模块(单签机)00款"},
        {2, "3", "[ 2] [短模块(单签机)01款]", 2, 1, "短模块(单签机)01款"},
        {2, "4", "[ 3] [长模块02款]", 3, 2, "长模块02款"},
        {2, "5", "[ 4] [翻转模块(360)09款]", 4, 9, "翻转模块(360)09款"},
        {2, "6", "[ 5] [翻转模块(固定翻转) 19款 ]", 5, 25, "翻转模块(固定翻转) 19款 "},
        {2, "7", "[ 6] [直角翻转模块70款]", 6, 112, "直角翻转模块70款"},
        {2, "8", "[ 7] [高速制证机80款]", 7, 128, "高速制证机80款"},
        {2, "9", "[ 8] [长模块88款]", 8, 136, "长模块88款"},
        {3, "1", "[ B] [ DS打印机款F002 ]", 11, 61442, " DS打印机款F002 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.menu) + " " + c.key);
        scenario().requests.clear();
        // Each case starts on its menu with no model chosen.
        EXPECT_EQ(run(c.key, at(c.menu, -1)), 0);
        const std::string text = out.str();
        const std::string opened =
            std::string("open DSPrinterAsDevice ") + c.opened + " Return:0\n";
        // The title is searched after the opening line, so the AUTO title drawn before it cannot
        // match.
        const size_t at = text.find(opened);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_NE(text.find(std::string("*            机构 Demo(DSPrinterAsDevice") + c.title +
                                " )                                *\n",
                            at),
                  std::string::npos)
            << text;
        EXPECT_EQ(state.modelIndex, c.modelIndex);
        EXPECT_EQ(state.menu, 4);
        // The device list asks with the model now chosen.
        ASSERT_FALSE(scenario().requests.empty());
        const Json::Value& info = scenario().requests.back();
        EXPECT_EQ(info["funccode"].asString(), "get_dev_info");
        // The device list request carries the model just chosen, or -1 for AUTO.
        EXPECT_EQ(info["device_type"], c.deviceType);
    }
}

TEST_F(ConsoleMenus, AllDevicesSelectionReachesTheDevice) {
    // "1" selects all devices: an empty "DevID", which selects by model.
    scenario().occupied = {2};
    // "41" opens the printer and reaches the device list, "1" selects all devices, and "5" is the
    // last action key. Its reply shows occupied station 2.
    EXPECT_EQ(run("4115"), 0);
    EXPECT_EQ(scenario().requests.back()["conditions"]["DevID"].asString(), "");
    EXPECT_NE(out.str().find("read_reader Return:0\n{\"data\":[[{\"part_has\":true,\"part_id\":2"),
              std::string::npos);
}

TEST_F(ConsoleMenus, FailedOpeningKeepsTheMenu) {
    // No serial mechanism class offers a check, so the serial connection never opens.
    EXPECT_EQ(run("22"), 0);
    // The opening line shows the error code the open returned.
    EXPECT_NE(out.str().find("open COMDevice [ 9] [批签机FF款] Return:1167\n"), std::string::npos);
    // The run stays on the serial menu with no model chosen.
    EXPECT_EQ(state.menu, 1);
    EXPECT_EQ(state.modelIndex, -1);
}

TEST_F(ConsoleMenus, FailedDeviceListingEndsTheScreenWithoutPrompt) {
    // "AUTO" names no connection class, so nothing is found.
    EXPECT_EQ(run("1"), 0);
    const std::string text = out.str();
    const std::string failed =
        "read_reader Return:1167\n{\"msg\":\"设备未连接\",\"result\":1167}\n";
    ASSERT_GE(text.size(), failed.size());
    // The output ends with the failed reply itself, so no border or prompt follows it.
    EXPECT_EQ(text.substr(text.size() - failed.size()), failed);
    EXPECT_EQ(state.menu, 4);
}

TEST_F(ConsoleMenus, DeviceListSelection) {
    // With three devices, keys 2 to 4 pick them in the listed order.
    scenario().devIds = {"A0000000000001", "B0000000000002", "C0000000000003"};
    struct Case {
        const char* key;
        int rc;
        const char* devId;
    };
    const Case cases[] = {
        {"1", 0, ""},
        {"2", 0, "A0000000000001"},
        {"3", 0, "B0000000000002"},
        {"4", 0, "C0000000000003"},
        {"9", 0, "KEPT"},
        {"5", 1, "KEPT"},
    };
    for (const Case& c : cases) {
        // Each case starts on the device list with devId "KEPT", so keys that pick no device leave
        // it visible.
        EXPECT_EQ(run(c.key, at(4, -1, "KEPT")), c.rc) << c.key;
        EXPECT_EQ(state.devId, c.devId) << c.key;
        // Key 5, beyond the three devices, ends the run with 1 and leaves the menu and devId as
        // they were.
        EXPECT_EQ(state.menu, c.rc == 0 ? 5 : 4) << c.key;
    }
    // The last run's screen numbers the third device as key 4.
    EXPECT_NE(out.str().find("*    4:尝试[F002][高速][C0000000000003]"), std::string::npos);
}

TEST_F(ConsoleMenus, StationPages) {
    // Menu 6 with no keys draws page one of the target stations and stops.
    EXPECT_EQ(run("", at(6, 11)), 0);
    // Page one holds the first eight stations, ids 0 to 7.
    EXPECT_EQ(state.stations, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_NE(
        out.str().find("*    0:退出程序                                           *\n"
                       "*    1:尝试到达工位[0] [工位0]                                      *\n"),
        std::string::npos);
    EXPECT_NE(
        out.str().find("*    8:尝试到达工位[7] [工位7]                                      *\n"
                       "*    9:下 一页                                       *\n"),
        std::string::npos);

    // Page 2 goes on with the tenth station, as number 1.
    EXPECT_EQ(run("9", at(6, 11)), 0);
    // With ten stations, page two holds only id 9.
    EXPECT_EQ(state.stations, (std::vector<int>{9}));
    EXPECT_NE(
        out.str().find("*    0:上一页                                           *\n"
                       "*    1:尝试到达工位[9] [工位9]                                      *\n"
                       "*    9:下 一页"),
        std::string::npos);
    // Key 2 on page two has no station behind it and ends the run with 1.
    EXPECT_EQ(run("92", at(6, 11)), 1);
    // A second 9 on page two leads back to page one, still menu 6, without moving any card.
    EXPECT_EQ(run("99", at(6, 11)), 0);
    EXPECT_EQ(state.menu, 6);
    EXPECT_TRUE(scenario().moves.empty());
}

TEST_F(ConsoleMenus, StationEntriesThatAreNotObjectsShowAsEmpty) {
    // The first four entries each fail the object, string or int checks in a different way.
    Json::Reader().parse(
        R"([7,"x",[1],{"part_id":"3","part_name":5},{"part_id":4,"part_name":"四"}])",
        scenario().partList);
    EXPECT_EQ(run("", at(6, 11)), 0);
    // 7, "x" and [1] are not objects, and "3" is not an int, so each gives id 0; only the last
    // entry gives 4.
    EXPECT_EQ(state.stations, (std::vector<int>{0, 0, 0, 0, 4}));
    EXPECT_NE(out.str().find("*    3:尝试到达工位[0] []                                      *\n"
                             "*    4:尝试到达工位[0] []                                      *\n"
                             "*    5:尝试到达工位[4] [四]                                      *\n"
                             "*    9:下 一页"),
              std::string::npos)
        << out.str();
}

TEST_F(ConsoleMenus, TargetPageMovesAtOnce) {
    scenario().devIds = {"A0000000000001", "B0000000000002"};
    // Key 3 on page one is the third entry, station id 2, so the move carries target_id 2 and the
    // chosen DevID.
    EXPECT_EQ(run("3", at(6, 11, "A0000000000001")), 0);
    ASSERT_EQ(scenario().moves.size(), 1u);
    Json::Value expected;
    expected["DevID"] = "A0000000000001";
    expected["target_id"] = 2;
    EXPECT_EQ(scenario().moves[0].conditions, expected);
    EXPECT_EQ(state.menu, 6);
}

TEST_F(ConsoleMenus, HighSpeedMachineAsksForTheStartStation) {
    // 128 is the device_type the cases table pairs with model index 7; this model asks for a start
    // station before it moves.
    scenario().deviceType = 128;
    EXPECT_EQ(run("3", at(6, 7)), 0);
    EXPECT_EQ(state.menu, 8);
    EXPECT_TRUE(scenario().moves.empty());
    // On the start page, key 2 is station id 1.
    EXPECT_NE(out.str().find("*    2:尝试由工位发出[1] [工位1]"), std::string::npos);

    EXPECT_EQ(run("32", at(6, 7)), 0);
    ASSERT_EQ(scenario().moves.size(), 1u);
    // Each leg is (start, target): key 3 picks target 2 and then key 2 picks start 1.
    EXPECT_EQ(scenario().legs()[0], std::make_pair(1, 2));

    // Start page 2 and back: 9 to page 2, 9 to page 1, then 9 and 0 to the target page.
    EXPECT_EQ(run("391", at(6, 7)), 0);
    // "391" keeps target 2, goes to start page two, and picks its only station, id 9.
    EXPECT_EQ(scenario().legs()[1], std::make_pair(9, 2));
    // On start page one, key 0 exits, so the run returns 1.
    EXPECT_EQ(run("3990", at(6, 7)), 1);
    EXPECT_EQ(run("390", at(6, 7)), 0);
    EXPECT_EQ(state.menu, 6);
}

TEST_F(ConsoleMenus, RequestThatDoesNotFitItsBufferIsNotSent) {
    // A devId of 2000 bytes makes the request too long to send. Nothing reaches the fake, and the
    // call returns 13 with an empty reply.
    EXPECT_EQ(run("5", at(5, 11, std::string(2000, 'A'))), 0);
    EXPECT_TRUE(scenario().requests.empty());
    EXPECT_NE(out.str().find("read_reader Return:13\n\n"), std::string::npos);
}

TEST_F(ConsoleMenus, PowerOffAndState) {
    scenario().occupied = {4};
    // From the actions menu, "4" powers off and "5" reads the state, which shows occupied station
    // 4.
    EXPECT_EQ(run("45", at(5, 11)), 0);
    EXPECT_EQ(scenario().powerOffs, 1);
    EXPECT_NE(out.str().find("read_reader Return:0\n{\"msg\":\"成功\",\"result\":0}\n"),
              std::string::npos);
    EXPECT_NE(out.str().find("\"part_id\":4"), std::string::npos);
}

}  // namespace
}  // namespace devconsole_test
