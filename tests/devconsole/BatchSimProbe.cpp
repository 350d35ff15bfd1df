// Runs under kiosk-sim with a flipping board holding a card at the front slot:
// the printer batch against a real mechanism model, whose station table has
// no exit slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "Console.h"
#include "ControlClient.h"
#include "DeviceRequests.h"
#include "LogSink.h"
#include "MockPrinter.h"
#include "PrinterBatch.h"
#include "SdkChannel.h"
#include "Timing.h"

namespace {

class Records : public devconsole::LogSink {
  public:
    void write(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Keys handed over a few at a time; the console's run ends where they end.
class QueuedKeys : public devconsole::KeySource {
  public:
    int next() override {
        if (mAt >= mKeys.size()) return kEnd;
        return static_cast<unsigned char>(mKeys[mAt++]);
    }
    void add(const std::string& keys) { mKeys += keys; }

  private:
    std::string mKeys;
    size_t mAt = 0;
};

// Waits pass at once and move the clock on by their length.
class VirtualTiming : public devconsole::Timing {
  public:
    int64_t nowMs() override { return mNow; }
    void sleepMs(int ms) override { mNow += ms; }

  private:
    int64_t mNow = 1000000;
};

TEST(BatchOnRealModel, MoveToAnExitSlotIsRefusedAndEndsTheCycle) {
    const char* control = std::getenv("KIOSK_SIM_CONTROL");
    ASSERT_NE(control, nullptr);
    kqtest::ControlClient sim(control);
    ASSERT_TRUE(sim.connected());

    lib_dev* sdk = nullptr;
    ASSERT_EQ(lib_init_sdk(&sdk), 0);
    devconsole::SdkChannel channel(sdk);
    std::ostringstream out;
    devconsole::DeviceRequests requests(channel, out);
    devconsole::SystemTiming timing;
    Records log;
    int acceptSide = 0;
    devconsole::PrinterBatch batch(requests, out, log, acceptSide);
    const devconsole::DeviceTarget flipping{2, 4, ""};
    ASSERT_EQ(requests.open(flipping.connIndex, flipping.modelIndex), 0) << out.str();

    // The card at the slot counts as a finished magic card of printer 0: it
    // goes to station 1, the thermal printer of the batch.
    std::vector<devconsole::MockPrinter> first = devconsole::makeRunPrinters(timing, log);
    ASSERT_EQ(batch.cycle(flipping, first), 0) << out.str();
    EXPECT_NE(out.str().find("--->[方向识别工位]的工位操作成功"), std::string::npos) << out.str();
    const Json::Value card = sim.card();
    ASSERT_TRUE(card.isInt());

    // A new run finds the thermal printer idle and sends the card to exit
    // slot 20, which this model does not have.
    out.str("");
    std::vector<devconsole::MockPrinter> second = devconsole::makeRunPrinters(timing, log);
    EXPECT_EQ(batch.cycle(flipping, second), 13);
    const std::string refused =
        "read_reader Return:13\n{\"msg\":\"无效数据传入的目标工位信息未查到\",\"result\":13}\n";
    const std::string text = out.str();
    ASSERT_GE(text.size(), refused.size()) << text;
    EXPECT_EQ(text.substr(text.size() - refused.size()), refused) << text;
    EXPECT_EQ(log.lines.back(), "热敏机送出排卡口");
    EXPECT_EQ(acceptSide, 0);
    EXPECT_EQ(sim.card(), card);
}

// The console driven by keys: the board opened and chosen by its DevID from the
// menus, then the high-speed machine's batch run on it. No model class serves
// that machine's code, so its model is set once the board is chosen.
TEST(BatchOnRealModel, KeysRunTheBatchOnTheChosenBoard) {
    const char* control = std::getenv("KIOSK_SIM_CONTROL");
    ASSERT_NE(control, nullptr);
    kqtest::ControlClient sim(control);
    ASSERT_TRUE(sim.connected());
    // The card at the front slot, wherever an earlier test left it.
    Json::Value place;
    place["action"] = "place_card";
    place["board"] = 0;
    place["station"] = 0;
    ASSERT_TRUE(sim.request(place)["ok"].asBool());

    lib_dev* sdk = nullptr;
    ASSERT_EQ(lib_init_sdk(&sdk), 0);
    devconsole::SdkChannel channel(sdk);
    QueuedKeys keys;
    std::ostringstream out;
    VirtualTiming timing;
    Records log;
    devconsole::Console console(channel, keys, out, timing, log);
    keys.add("352");  // USB menu, the flipping board, the board by its DevID
    ASSERT_EQ(console.run(), 0) << out.str();
    ASSERT_EQ(console.state().menu, 5) << out.str();
    const std::string devId = console.state().devId;
    ASSERT_FALSE(devId.empty());
    console.state().modelIndex = 7;

    const std::string border = "*-------------------------------------------------------*\n";
    std::string menu = "\n" + border +
                       "*            机构 Demo(KQUSBDevice高速制证机80款 )                     "
                       "           *\n";
    for (const char* head :
         {"*    1:操作1次，使用[", "*   2:循环1000次，使用[", "*   3:循环1次，使用[",
          "*   4:断电，使用[", "*   5:获取状态，使用["}) {
        menu += std::string(head) + "KQUSBDevice]   类型[高速制证机80款]    [" + devId +
                "]           *\n";
    }
    menu += "*    0:退出程序                                           *\n" + border +
            "     请输入(0-9):";
    const std::string begin = "=============================Begin=============================";
    const std::string cardAtSlot =
        "read_reader Return:0\n{\"data\":[[{\"part_has\":true,\"part_id\":0,\"part_name\":"
        "\"前入卡口工位\"}]],\"msg\":\"成功\",\"result\":0}\n";

    // Once: the card at the slot is a finished magic card of printer 0 and goes
    // on to station 1, the thermal printer of the batch.
    out.str("");
    log.lines.clear();
    keys.add("3");
    EXPECT_EQ(console.run(), 0);
    EXPECT_EQ(out.str(),
              menu + "====================================\r" + begin + "\n" + cardAtSlot +
                  cardAtSlot +
                  "read_reader Return:0\n{\"msg\":\"成功由[前入卡口工位]--->[方向识别工位]"
                  "的工位操作成功\",\"result\":0}\n"
                  "操作第[1]次 成功1次 失败0次 \n" +
                  menu);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             begin,
                             "热敏机检查状态",
                             "没卡，检查Magic卡到热敏机",
                             "计算最近当前出卡口的制证机顺序来传递到热敏机",
                             "检查magiccard卡0",
                             "============找到一个做完的magiccard卡0",
                             "推进热敏机最近的magiccard卡0",
                             "假装推卡了开始计时",
                         }));

    // Repeated, from the slot again: the thermal printer stays busy for five
    // cycles of 3 s; then its card is sent to exit slot 20, which this model
    // refuses, and the series ends without a sixth line.
    ASSERT_TRUE(sim.request(place)["ok"].asBool());
    out.str("");
    log.lines.clear();
    keys.add("2");
    EXPECT_EQ(console.run(), 0);
    const std::string text = out.str();
    size_t at = 0;
    for (int n = 1; n <= 5; ++n) {
        const std::string line =
            "操作第[" + std::to_string(n) + "]次 成功" + std::to_string(n) + "次 失败0次 \n";
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << n << "\n" << text;
    }
    EXPECT_EQ(text.find("操作第[6]次"), std::string::npos) << text;
    const std::string done = "正在制证时间到完毕";
    EXPECT_TRUE(std::find(log.lines.begin(), log.lines.end(), done) != log.lines.end());
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "制证中，检查Magic卡补卡"), 4);
    EXPECT_EQ(log.lines.back(), "热敏机送出排卡口");
    const std::string end =
        "read_reader Return:13\n{\"msg\":\"无效数据传入的目标工位信息未查到\","
        "\"result\":13}\n" +
        menu;
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    EXPECT_EQ(console.state().acceptSide, 0);
}

}  // namespace
