/*
 * Drives VXDevice's dispatcher through call_method and its direct methods, using fake connections
 * and mechanisms that are registered by class name before any test runs. Each fake writes what it
 * saw into the one global Observed record, and SetUp resets that record, so every test starts with
 * no opens and with all failure switches off. FakeConnection is a template over its registered
 * name, so several distinct classes share one body; each owns one FakeMechanism, which its
 * findObject returns. The tests compare exact result documents, so key order and message text both
 * matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/VXDevice.h"
#include "mechanism/kqDev.h"

namespace {

// What the test connections and mechanisms saw.
struct Observed {
    int opens = 0;
    int destroyed = 0;
    // -1 means no power-off has reached a mechanism yet; PowerOffWaitTime reads the wait the
    // dispatcher derived.
    int lastPowerWait = -1;
    // Switches the tests flip to make the check refuse, the open fail or the close fail.
    bool refuseCheck = false;
    bool failOpen = false;
    bool failClose = false;
    int stateRead = 0;  // what the mechanism's state read returns
    Json::Value state = Json::Value(Json::objectValue);
    std::vector<std::string> asked;
    // The listener the connection held when open_dev ran, which shows what the dispatcher passed
    // in before opening.
    EventListener listenerAtOpen = nullptr;
    EventListener connectionListener = nullptr;  // when the connection was last asked for models
    EventListener mechanismListener = nullptr;   // when the mechanism last gave its state
};
// Global because registered factories build the fakes with no arguments, so shared state is the
// only way for them to report back.
Observed seen;

class FakeMechanism : public kqDev {
  public:
    // Stores the wait the dispatcher computed from conditions.waittime, so the default and the
    // truncation of fractional waits can be checked.
    int _PowerOff(int waitMs) override {
        seen.lastPowerWait = waitMs;
        return 0;
    }
    // Captures the mechanism's own listener, the one given through addEventLister at open, so
    // listener tests can tell the mechanism's copy from the connection's. A nonzero stateRead
    // simulates a failed sensor read while state is still filled in.
    int toGetStateJson(Json::Value& state) override {
        seen.mechanismListener = mListener;
        state = seen.state;
        return seen.stateRead;
    }
    int toGetDevJson(Json::Value& info) override {
        info = seen.state;
        return 0;
    }
    // Fixed answers: the text "parts" shows up appended to the success message, and code 22 shows
    // that a mechanism's own code passes through send_to_parts unchanged.
    int get_part_list(const char*, char* out) override { return result_json_code(0, out, "parts"); }
    int send_to_parts(const char*, char* out) override { return result_json_code(22, out, ""); }
};

// The name parameter makes each instantiation a distinct class with its own registry entry, and
// findObject records which of them was asked.
template <const char* Name>
class FakeConnection : public BaseDevice {
  public:
    ~FakeConnection() override { ++seen.destroyed; }
    // Counts the open and records the listener before anything else; on failOpen it returns 1167
    // without handing the listener to its mechanism.
    int open_dev(const char*, char* out) override {
        ++seen.opens;
        seen.listenerAtOpen = mListener;
        if (seen.failOpen) return result_json_code(1167, out, "");
        mechanism_.addEventLister(mListener);  // as a connection does for each model it creates
        return result_json_code(0, out, "");
    }
    // On success it returns 0 without writing, so the success document seen by the test must come
    // from the dispatcher.
    int close_dev(const char*, char* out) override {
        return seen.failClose ? result_json_code(21, out, "") : 0;
    }
    // Appends Name to seen.asked so a test can check the order in which connections were queried.
    int findObject(const char*, std::vector<kqDev*>& found) override {
        seen.asked.push_back(Name);
        seen.connectionListener = mListener;
        found.push_back(&mechanism_);
        return 0;
    }
    // The static connection check registered as "checkconnects"; open_dev runs it before building
    // a connection, so a refusal leaves seen.opens at 0.
    static int checkconnects(const char*, char* out) {
        return seen.refuseCheck ? result_json_code(1167, out, "") : 0;
    }
    static std::unique_ptr<BaseDevice> _CreateObjectByName() {
        return std::make_unique<FakeConnection>();
    }

  private:
    FakeMechanism mechanism_;
};

constexpr char kTest[] = "TestConn";
// The leading "A" sorts this name before "TestConn" ('A' is 0x41, 'T' is 0x54), so a test that
// opens TestConn first can show that connections are asked in key order and not in opening order.
constexpr char kOther[] = "ATestConn";
// Registered without a checkconnects function, which open_dev reports with its own message.
constexpr char kNoCheck[] = "NoCheckConn";
using TestConn = FakeConnection<kTest>;
using OtherConn = FakeConnection<kOther>;
using NoCheckConn = FakeConnection<kNoCheck>;

// Global registration objects, so the classes are in the registry before main and before any test
// body.
ClassRegistration<BaseDevice, TestConn> registerTest(kTest);
StaticRegistration<BaseDevice> registerTestCheck(kTest, "checkconnects", &TestConn::checkconnects);
ClassRegistration<BaseDevice, OtherConn> registerOther(kOther);
StaticRegistration<BaseDevice> registerOtherCheck(kOther, "checkconnects",
                                                  &OtherConn::checkconnects);
ClassRegistration<BaseDevice, NoCheckConn> registerNoCheck(kNoCheck);

// A check that refuses without writing a document, as the base class's does.
constexpr char kSilentCheck[] = "SilentCheckConn";
using SilentCheckConn = FakeConnection<kSilentCheck>;
// Returns -1 and writes nothing; since the code table has no -1, the dispatcher's document for it
// carries only "result".
int silentRefusal(const char*, char*) {
    return -1;
}
ClassRegistration<BaseDevice, SilentCheckConn> registerSilentCheck(kSilentCheck);
StaticRegistration<BaseDevice> registerSilentCheckCheck(kSilentCheck, "checkconnects",
                                                        &silentRefusal);

// Two listeners with distinct addresses, so tests can tell which one a connection or mechanism
// holds; their bodies never run here.
int someListener(char*) {
    return 0;
}

int otherListener(char*) {
    return 1;
}

class DispatcherTest : public ::testing::Test {
  protected:
    // Clears every record and switch left by the previous test.
    void SetUp() override { seen = Observed(); }

    // The zeroed 64 KiB buffer makes the returned text end at the first NUL even when a method
    // writes nothing; code is filled only when a pointer is given.
    std::string call(const std::string& args, int* code = nullptr) {
        std::vector<char> out(65536, 0);
        int r = device_.call_method(args.c_str(), out.data(), false);
        if (code) *code = r;
        return out.data();
    }

    // gtest builds a new fixture per test, so each test starts with a fresh VXDevice and no open
    // connections.
    VXDevice device_;
};

TEST_F(DispatcherTest, CallRouting) {
    struct Case {
        const char* args;
        int code;
        const char* doc;
    };
    const Case cases[] = {
        {R"({"funccode":"heart_beat"})", 0, R"({"msg":"成功","result":0})"},
        {R"({"funccode":"heart_beat","async":true})", 0, R"({"msg":"成功","result":0})"},
        {"{}", 1, R"({"msg":"函数不正确","result":1})"},
        {R"({"funccode":"no_such"})", 1, R"({"msg":"函数不正确","result":1})"},
        {R"({"funccode":["heart_beat"]})", 1, R"({"msg":"函数不正确","result":1})"},
        {"abc", 13, R"({"msg":"无效数据","result":13})"},
        {"", 13, R"({"msg":"无效数据","result":13})"},
        // Texts close to the plain polling form read as the reader reads them.
        {R"({"funccode":"heart_beat"} )", 0, R"({"msg":"成功","result":0})"},
        {R"({"funccode":"heart\u005fbeat"})", 0, R"({"msg":"成功","result":0})"},
        {R"({"funccode":"heart_beat","funccode":"no_such"})", 1,
         R"({"msg":"函数不正确","result":1})"},
        {R"({"funccode":""})", 1, R"({"msg":"函数不正确","result":1})"},
        {R"({"funccode":"heart_beat")", 13, R"({"msg":"无效数据","result":13})"},
    };
    for (const Case& c : cases) {
        // -99 makes a call that never set the code visible.
        int code = -99;
        EXPECT_EQ(call(c.args, &code), c.doc) << c.args;
        EXPECT_EQ(code, c.code) << c.args;
    }
}

// Each malformed open gives 13 with its own message: no name, unknown class, no check function, or
// a name that is not text.
TEST_F(DispatcherTest, OpenFailures) {
    struct Case {
        const char* args;
        const char* doc;
    };
    const Case cases[] = {
        {R"({"funccode":"open_dev"})",
         R"({"msg":"无效数据传入Json数据无效，不存在指定对象类型传参","result":13})"},
        {R"({"funccode":"open_dev","object_name":"KQNoSuchDevice"})",
         R"({"msg":"无效数据传入Json数据无效，对象列表种不存在指定对象类型","result":13})"},
        {R"({"funccode":"open_dev","object_name":"NoCheckConn"})",
         R"({"msg":"无效数据传入Json数据无效，不存在连接检测函数","result":13})"},
        // A null name is present and reads as the empty text, which names no class.
        {R"({"funccode":"open_dev","object_name":null})",
         R"({"msg":"无效数据传入Json数据无效，对象列表种不存在指定对象类型","result":13})"},
        {R"({"funccode":"open_dev","object_name":["TestConn"]})",
         R"({"msg":"无效数据传入Json数据无效，不存在指定对象类型传参","result":13})"},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.args), c.doc) << c.args;
    std::vector<char> out(256);
    // Called directly, because call_method answers unreadable text with a plain 13 before open_dev
    // can give its own parse message.
    EXPECT_EQ(device_.open_dev("{", out.data()), 13);
    EXPECT_STREQ(out.data(), R"({"msg":"无效数据传入Json数据无效，无法转换","result":13})");
    // None of these cases reached a connection's open.
    EXPECT_EQ(seen.opens, 0);
}

// The second open finds the name already in mConnections and answers with the "already exists"
// success without opening again.
TEST_F(DispatcherTest, OpenTwiceSaysItExists) {
    const std::string open = R"({"funccode":"open_dev","object_name":"TestConn"})";
    EXPECT_EQ(call(open), R"({"msg":"成功","result":0})");
    EXPECT_EQ(call(open), R"({"msg":"成功已存在","result":0})");
    EXPECT_EQ(seen.opens, 1);
}

// A refusing check opens nothing. A connection whose open fails is built and then destroyed, not
// kept, so a later open with the switch off succeeds.
TEST_F(DispatcherTest, RefusedCheckOrFailedOpenLeavesNothingOpen) {
    const std::string open = R"({"funccode":"open_dev","object_name":"TestConn"})";
    seen.refuseCheck = true;
    int code = 0;
    EXPECT_EQ(call(open, &code), R"({"msg":"设备未连接","result":1167})");
    EXPECT_EQ(code, 1167);
    EXPECT_EQ(seen.opens, 0);

    seen.refuseCheck = false;
    seen.failOpen = true;
    call(open, &code);
    EXPECT_EQ(code, 1167);
    EXPECT_EQ(seen.destroyed, 1) << "the failed connection is discarded";

    seen.failOpen = false;
    EXPECT_EQ(call(open), R"({"msg":"成功","result":0})") << "a later open starts afresh";
}

// The dispatcher still writes a document for the check's code, here {"result":-1}, and no open
// runs.
TEST_F(DispatcherTest, ACheckThatWritesNothingStillLeavesADocumentOfItsCode) {
    int code = 0;
    EXPECT_EQ(call(R"({"funccode":"open_dev","object_name":"SilentCheckConn"})", &code),
              R"({"result":-1})");
    EXPECT_EQ(code, -1);
    EXPECT_EQ(seen.opens, 0);
}

TEST_F(DispatcherTest, StateReadsThatAllFailAnswerNotConnectedNotAnEmptySuccess) {
    const std::string state = R"({"funccode":"get_dev_state","object_name":"TestConn"})";
    for (int failure : {1348, 230, -1}) {  // board gone, link lost, open failed
        seen.stateRead = failure;
        int code = 0;
        EXPECT_EQ(call(state, &code), R"({"msg":"设备未连接","result":1167})") << failure;
        EXPECT_EQ(code, 1167);
    }
    int code = 0;

    // A mechanism that still tells what it knows keeps its state in the answer.
    seen.state["pos"] = "front";
    // stateRead is still -1 from the loop, but the mechanism reported a state, so the answer is
    // success with that state as data.
    EXPECT_EQ(call(state, &code), R"({"data":[{"pos":"front"}],"msg":"成功","result":0})");
    EXPECT_EQ(code, 0);
    // A read that works and finds no card is an empty success.
    seen.stateRead = 0;
    seen.state = Json::Value(Json::objectValue);
    EXPECT_EQ(call(state, &code), R"({"msg":"成功","result":0})");
    EXPECT_EQ(code, 0);
}

TEST_F(DispatcherTest, CloseCases) {
    EXPECT_EQ(call(R"({"funccode":"close_dev","object_name":"TestConn"})"),
              R"({"msg":"成功","result":0})")
        << "a name that is not open closes successfully";
    // A missing object_name is invalid data (13), while a name that is not open closes with
    // success.
    EXPECT_EQ(call(R"({"funccode":"close_dev"})"),
              R"({"msg":"无效数据没有传入对象名称object_name","result":13})");
    EXPECT_EQ(call(R"({"funccode":"close_dev","object_name":null})"),
              R"({"msg":"成功","result":0})")
        << "a null name is the empty text, which is not open";

    call(R"({"funccode":"open_dev","object_name":"TestConn"})");
    // The fake close returns 21 without destroying anything, and the dispatcher keeps the
    // connection in its map.
    seen.failClose = true;
    int code = 0;
    call(R"({"funccode":"close_dev","object_name":"TestConn"})", &code);
    EXPECT_EQ(code, 21);
    EXPECT_EQ(seen.destroyed, 0) << "a failed close keeps the connection";

    seen.failClose = false;
    // A successful close removes and destroys the connection, so the next open builds and opens a
    // new one.
    EXPECT_EQ(call(R"({"funccode":"close_dev","object_name":"TestConn"})"),
              R"({"msg":"成功","result":0})");
    EXPECT_EQ(seen.destroyed, 1);
    call(R"({"funccode":"open_dev","object_name":"TestConn"})");
    EXPECT_EQ(seen.opens, 2) << "after closing, open opens again";
}

// No conditions, an empty object and a string waittime all give 1000; 300 passes through, and
// 250.7 is truncated to 250.
TEST_F(DispatcherTest, PowerOffWaitTime) {
    struct Case {
        const char* args;
        int wait;
    };
    const Case cases[] = {
        {R"({"funccode":"poweroff_dev","object_name":"TestConn"})", 1000},
        {R"({"funccode":"poweroff_dev","object_name":"TestConn","conditions":{}})", 1000},
        {R"({"funccode":"poweroff_dev","object_name":"TestConn","conditions":{"waittime":300}})",
         300},
        {R"({"funccode":"poweroff_dev","object_name":"TestConn","conditions":{"waittime":250.7}})",
         250},
        {R"({"funccode":"poweroff_dev","object_name":"TestConn","conditions":{"waittime":"5"}})",
         1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.args), R"({"msg":"成功","result":0})");
        EXPECT_EQ(seen.lastPowerWait, c.wait) << c.args;
    }
}

// For an unknown class, the state and info reads answer "not connected" (1167) while the other
// methods answer invalid data (13).
TEST_F(DispatcherTest, NothingFound) {
    struct Case {
        const char* funccode;
        const char* doc;
    };
    const Case cases[] = {
        {"get_dev_state", R"({"msg":"设备未连接","result":1167})"},
        {"get_dev_info", R"({"msg":"设备未连接","result":1167})"},
        {"poweroff_dev", R"({"msg":"无效数据","result":13})"},
        {"send_to_parts", R"({"msg":"无效数据","result":13})"},
        {"get_part_list", R"({"msg":"无效数据","result":13})"},
    };
    for (const Case& c : cases) {
        // object_name is put before funccode to show that key order in the argument document does
        // not matter.
        std::string args =
            std::string(R"({"object_name":"KQNoSuchDevice","funccode":")") + c.funccode + "\"}";
        EXPECT_EQ(call(args), c.doc) << c.funccode;
    }
}

TEST_F(DispatcherTest, StateDocumentsAndAutomaticOpen) {
    const std::string state = R"({"funccode":"get_dev_state","object_name":"TestConn"})";
    EXPECT_EQ(call(state), R"({"msg":"成功","result":0})") << "empty states give no data";
    EXPECT_EQ(seen.opens, 1) << "the first request opened the connection it names";
    EXPECT_EQ(call(R"({"funccode":"get_dev_info","object_name":"TestConn"})"),
              R"({"data":null,"msg":"成功","result":0})");

    seen.state["pos"] = "front";
    EXPECT_EQ(call(state), R"({"data":[{"pos":"front"}],"msg":"成功","result":0})");
    EXPECT_EQ(call(R"({"funccode":"get_part_list","object_name":"TestConn"})"),
              R"({"msg":"成功parts","result":0})");
    int code = 0;
    call(R"({"funccode":"send_to_parts","object_name":"TestConn"})", &code);
    EXPECT_EQ(code, 22);
}

// A sensor read that fails (board unplugged) is reported, not taken for "no card".
TEST_F(DispatcherTest, WithoutObjectNameEveryConnectionIsAskedInKeyOrder) {
    call(R"({"funccode":"open_dev","object_name":"TestConn"})");
    call(R"({"funccode":"open_dev","object_name":"ATestConn"})");
    seen.state["x"] = 1;
    // With no object_name every open connection is asked, and each fake returns the same state, so
    // the data holds two entries.
    EXPECT_EQ(call(R"({"funccode":"get_dev_state"})"),
              R"({"data":[{"x":1},{"x":1}],"msg":"成功","result":0})");
    EXPECT_EQ(seen.asked, (std::vector<std::string>{"ATestConn", "TestConn"}));
}

TEST_F(DispatcherTest, CleanAndFilterWriteNoDocument) {
    // Prefilled with 'k' so any write by clean_dev or add_filter_dev would show in out[0].
    std::vector<char> out(64, 'k');
    out.back() = '\0';
    EXPECT_EQ(device_.clean_dev("{}", out.data()), 3);
    // The number 7 is kept as "7" and null as the empty text, while the object element is skipped.
    EXPECT_EQ(device_.add_filter_dev(R"({"FilterLst":["a",7,{"o":1},null]})", out.data()), 0);
    EXPECT_EQ(out[0], 'k');
    EXPECT_EQ(device_.filters(), (std::vector<std::string>{"a", "7", ""}));
    // Unreadable text is ignored with 0, and nothing is written.
    EXPECT_EQ(device_.add_filter_dev("not json", out.data()), 0);
}

// Every client may add names: each is kept once, and the list stops growing.
TEST_F(DispatcherTest, FilterListStaysBounded) {
    std::vector<char> out(64, '\0');
    // "a" appears twice, followed by n0 to n2999, and the list is sent twice.
    std::string names = R"({"FilterLst":["a","a")";
    for (int i = 0; i < 3000; ++i) names += ",\"n" + std::to_string(i) + "\"";
    names += "]}";
    EXPECT_EQ(device_.add_filter_dev(names.c_str(), out.data()), 0);
    EXPECT_EQ(device_.add_filter_dev(names.c_str(), out.data()), 0);
    // The cap is 1024 names: "a" once plus n0 to n1022 is 1 + 1023 = 1024. The second call adds
    // nothing because everything it sends is already kept or past the cap.
    ASSERT_EQ(device_.filters().size(), 1024u);
    EXPECT_EQ(device_.filters().front(), "a");
    EXPECT_EQ(device_.filters().back(), "n1022");
}

TEST_F(DispatcherTest, FilterNamesStopAtTheirByteBudget) {
    std::vector<char> out(64, '\0');
    const std::string big(40 * 1024, 'x');
    // A 40 KiB name is kept, the next one (40 KiB plus one byte) would exceed the budget and is
    // refused, and the five-byte "small" after it still fits.
    for (const std::string& name : {big, big + "y", std::string("small")}) {
        const std::string args = "{\"FilterLst\":[\"" + name + "\"]}";
        EXPECT_EQ(device_.add_filter_dev(args.c_str(), out.data()), 0);
    }
    EXPECT_EQ(device_.filters(), (std::vector<std::string>{big, "small"}));
}

TEST_F(DispatcherTest, ListenerReachesConnections) {
    // A listener set before the open is the one the connection holds when its open_dev runs.
    device_._add_event_listener(someListener);
    call(R"({"funccode":"open_dev","object_name":"TestConn"})");
    EXPECT_EQ(seen.listenerAtOpen, &someListener);
}

// Setting or clearing the listener acts on the dispatcher and the open
// connections; a mechanism keeps the listener it was created with.
TEST_F(DispatcherTest, ListenerChangesReachOpenConnectionsNotTheirMechanisms) {
    const std::string state = R"({"funccode":"get_dev_state","object_name":"TestConn"})";
    device_._add_event_listener(someListener);
    call(R"({"funccode":"open_dev","object_name":"TestConn"})");
    call(state);
    EXPECT_EQ(seen.connectionListener, &someListener);
    EXPECT_EQ(seen.mechanismListener, &someListener);

    // Changing the listener reaches the open connection, which reports the new one on its next
    // findObject; the mechanism keeps the listener it was given at open.
    EXPECT_EQ(device_._add_event_listener(otherListener), 0);
    call(state);
    EXPECT_EQ(seen.connectionListener, &otherListener);
    EXPECT_EQ(seen.mechanismListener, &someListener);

    EXPECT_EQ(device_._remove_event_listener(), 0);
    call(state);
    EXPECT_EQ(seen.connectionListener, nullptr);
    EXPECT_EQ(seen.mechanismListener, &someListener);
}

}  // namespace
