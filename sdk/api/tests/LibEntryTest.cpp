/*
 * Exercises the C entry points of devsdk.h and the class registry behind them. lib_init_sdk builds
 * the object whose class name is in lib_dev::lib_name, so tests that need another class swap that
 * name through LibNameScope and register CountingSdk, which counts its initialisations. Other
 * tests check the failure codes 1411 and 1900, the registration order of methods, null buffers and
 * arguments, use after release, an object the caller owns, and concurrent calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SdkHost.h"
#include "api/LibDev.h"
#include "api/VXDevice.h"
#include "devsdk.h"

namespace {

// An SDK class that counts its initialisations.
class CountingSdk : public lib_dev {
  public:
    // Static so it counts across instances; the test that reads it resets it first.
    static int inits;
    int init_sdk() override { return ++inits, 0; }
    int call_method(const char*, char*, bool) override { return 0; }
    static std::unique_ptr<lib_dev> _CreateObjectByName() {
        return std::make_unique<CountingSdk>();
    }
};
int CountingSdk::inits = 0;
ClassRegistration<lib_dev, CountingSdk> registerCounting("CountingSdk");

// Runs a test body with another class name claimed, restoring "VXDevice".
class LibNameScope {
  public:
    // strcpy needs the name, including its NUL, to fit kLibNameCapacity; the destructor restores
    // the saved name so later tests build VXDevice again.
    explicit LibNameScope(const char* name) {
        std::strcpy(saved_, lib_dev::lib_name);
        std::strcpy(lib_dev::lib_name, name);
    }
    ~LibNameScope() { std::strcpy(lib_dev::lib_name, saved_); }

  private:
    char saved_[lib_dev::kLibNameCapacity];
};

// A second init hands back the first object without building another; after release the next init
// builds and initialises a new one, so inits goes from 1 to 2.
TEST(LibEntryTest, InitTwiceGivesOneObjectAndReleaseAllowsANewOne) {
    LibNameScope scope("CountingSdk");
    CountingSdk::inits = 0;
    lib_dev* first = nullptr;
    lib_dev* second = nullptr;
    ASSERT_EQ(lib_init_sdk(&first), 0);
    ASSERT_EQ(lib_init_sdk(&second), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(CountingSdk::inits, 1);

    EXPECT_EQ(lib_release_sdk(first), 0);
    lib_dev* third = nullptr;
    ASSERT_EQ(lib_init_sdk(&third), 0);
    EXPECT_EQ(CountingSdk::inits, 2) << "a new object was built and initialised";
    EXPECT_EQ(lib_release_sdk(third), 0);
}

TEST(LibEntryTest, MissingClassGives1411AndLeavesOutAlone) {
    for (const char* name : {"", "NoSuchSdkClass"}) {
        LibNameScope scope(name);
        // Preset to 0x1 so any write to out on failure would show; the empty name fails the same
        // way as an unknown one.
        lib_dev* out = reinterpret_cast<lib_dev*>(0x1);
        EXPECT_EQ(lib_init_sdk(&out), 1411) << name;
        EXPECT_EQ(out, reinterpret_cast<lib_dev*>(0x1));
    }
}

TEST(LibEntryTest, RegistryKeepsTheFirstFactoryAndCreateOfUnknownIsNull) {
    auto before = Registry<lib_dev>::class_set().at("CountingSdk");
    // Registering again under an existing name leaves the first factory in place, and create
    // returns null for a name never registered.
    Registry<lib_dev>::_register("CountingSdk", [] { return std::unique_ptr<lib_dev>(); });
    EXPECT_EQ(Registry<lib_dev>::class_set().at("CountingSdk"), before);
    EXPECT_EQ(Registry<lib_dev>::create("NoSuchSdkClass"), nullptr);
}

TEST(LibEntryTest, SdkMethodsAreRegisteredInOrder) {
    const std::vector<std::string> expected = {
        "open_dev",      "close_dev",    "clean_dev",     "get_dev_state",  "poweroff_dev",
        "send_to_parts", "get_dev_info", "get_part_list", "add_filter_dev", "heart_beat"};
    EXPECT_EQ(lib_dev::vector_funcs(), expected);
    EXPECT_EQ(lib_dev::url_port, 12531);
    EXPECT_STREQ(lib_dev::lib_name, "VXDevice");

    std::vector<char> out(1024);
    // Unlike vector_funcs, this listing comes out in sorted name order, not in registration order.
    Registry<VXDevice>::_get_func_set("", out.data());
    EXPECT_STREQ(out.data(),
                 R"({"data":["add_filter_dev","clean_dev","close_dev","get_dev_info",)"
                 R"("get_dev_state","get_part_list","heart_beat","open_dev","poweroff_dev",)"
                 R"("send_to_parts"],"msg":"成功","result":0})");
}

// The host's own documents read as the SDK's: same key order, raw UTF-8, the
// table message alone, and no "msg" for a code the table lacks.
// Without a result buffer the calls still answer their codes and write nothing.
TEST(LibEntryTest, CallsWithoutAResultBufferGiveTheirCode) {
    lib_dev* sdk = nullptr;
    ASSERT_EQ(0, lib_init_sdk(&sdk));
    // A null result buffer still gives each call's code: 0 for heart_beat, 1 for no funccode, 13
    // for unreadable text, 1900 for a null object.
    EXPECT_EQ(0, lib_call_method(sdk, false, R"({"funccode":"heart_beat"})", nullptr));
    EXPECT_EQ(1, lib_call_method(sdk, false, "{}", nullptr));
    EXPECT_EQ(13, lib_call_method(sdk, false, "not json", nullptr));
    EXPECT_EQ(1900, lib_call_method(nullptr, false, "{}", nullptr));
    EXPECT_EQ(0, get_object_list(sdk, nullptr));
    lib_release_sdk(sdk);
}

TEST(LibEntryTest, HostResultDocumentsFollowTheCodeTable) {
    const struct {
        int code;
        const char* document;
    } cases[] = {
        {0, R"({"msg":"成功","result":0})"},
        {4336, R"({"msg":"超出了最大值","result":4336})"},
        {-7, R"({"result":-7})"},
    };
    for (const auto& c : cases) EXPECT_EQ(devsdk::resultDocument(c.code), c.document) << c.code;
}

// Careless callers: null and odd argument texts, a null out pointer for the
// object, an object used after release, and calls from two threads at once.
TEST(LibEntryTest, EntryPointsSurviveCarelessCallers) {
    // A null place to store the object is not a failure to build it, so the answer is 0.
    EXPECT_EQ(0, lib_init_sdk(nullptr))
        << "no place to store the object is not a failure to build it";
    lib_dev* sdk = nullptr;
    ASSERT_EQ(0, lib_init_sdk(&sdk));
    const struct {
        const char* what;
        const char* args;
        int want;
    } cases[] = {
        {"null argument text", nullptr, 13},
        {"empty argument text", "", 13},
        {"array instead of object", "[1,2]", 1},
        {"number funccode", R"({"funccode":5})", 1},
        {"null funccode", R"({"funccode":null})", 1},
        {"unknown funccode", R"({"funccode":"no_such_method"})", 1},
        {"funccode with a NUL escape", R"({"funccode":"heart_beat\u0000x"})", 1},
        {"deep nesting", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", 13},
    };
    for (const auto& c : cases) {
        // Filled with 'Z' so each case must leave a document that names its own code.
        std::vector<char> out(4096, 'Z');
        EXPECT_EQ(c.want, lib_call_method(sdk, false, c.args, out.data())) << c.what;
        const std::string doc(out.data());
        EXPECT_NE(doc.find("\"result\":" + std::to_string(c.want)), std::string::npos)
            << c.what << ": " << doc;
    }
    EXPECT_EQ(0, lib_release_sdk(sdk));
    // Releasing again, or releasing null, answers 0; afterwards the released pointer is rejected
    // with 1900 and the "invalid object" document.
    EXPECT_EQ(0, lib_release_sdk(sdk)) << "a second release is harmless";
    EXPECT_EQ(0, lib_release_sdk(nullptr));
    char out[256];
    EXPECT_EQ(1900, lib_call_method(sdk, false, R"({"funccode":"heart_beat"})", out))
        << "a released object is no longer valid";
    EXPECT_STREQ(out, R"({"msg":"无效对象","result":1900})");
    EXPECT_EQ(1900, add_event_listener(nullptr));
    EXPECT_EQ(0, remove_event_listener());
    EXPECT_EQ(0, get_method_list());
}

// A caller's own SDK object, answering every call with its own code.
class OwnSdk : public lib_dev {
  public:
    // Writes its own text and code, so the test can see that lib_call_method passed the call
    // straight to this object.
    int call_method(const char*, char* out, bool) override {
        std::strcpy(out, "own");
        return 42;
    }
};

TEST(LibEntryTest, CallerOwnObjectIsCalled) {
    OwnSdk own;
    char out[64] = {};
    EXPECT_EQ(42, lib_call_method(&own, false, R"({"funccode":"heart_beat"})", out));
    EXPECT_STREQ(out, "own");
    // The SDK does not destroy an object it did not make, so own answers again after release.
    EXPECT_EQ(0, lib_release_sdk(&own)) << "an object the SDK did not make is not destroyed";
    EXPECT_EQ(42, lib_call_method(&own, false, "{}", out));
}

// Two threads share one SDK object and each runs 50 rounds of heart_beat and get_object_list,
// checking every answer.
TEST(LibEntryTest, CallsFromTwoThreads) {
    lib_dev* sdk = nullptr;
    ASSERT_EQ(0, lib_init_sdk(&sdk));
    auto work = [sdk] {
        for (int i = 0; i < 50; ++i) {
            char out[512];
            EXPECT_EQ(0, lib_call_method(sdk, false, R"({"funccode":"heart_beat"})", out));
            EXPECT_EQ(0, get_object_list(sdk, out));
            EXPECT_STREQ(out, R"({"data":null,"msg":"成功","result":0})");
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    lib_release_sdk(sdk);
}

}  // namespace
