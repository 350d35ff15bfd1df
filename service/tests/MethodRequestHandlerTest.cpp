/*
 * Tests the method handlers against a real SDK instance, and against subclasses that override Call
 * or AllocateResultBuffer to script results. Replies are compared with ReplyHead plus the expected
 * document. It also checks the WebSocket twin, which sends bare documents and refuses plain HTTP.
 * The free functions NamesHeartBeat and MethodWithoutDevice are tested against tables of bodies
 * they must accept or reject.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FakeWeb.h"
#include "MethodRequestHandler.h"
#include "WebAdapters.h"
#include "devsdk.h"
#include "support/TestHttp.h"

namespace {

using testhttp::ReplyHead;

class MethodHandler : public ::testing::Test {
  protected:
    // Every test gets a fresh SDK handle, released in TearDown. A failed init stops the test
    // before the handle is used.
    void SetUp() override { ASSERT_EQ(lib_init_sdk(&device), 0); }
    void TearDown() override { lib_release_sdk(device); }

    lib_dev* device = nullptr;
};

// The reply is always 200 with the SDK's document; GET and OPTIONS with an empty body get the same
// document as text that is not JSON.
TEST_F(MethodHandler, AnswersTheResultDocumentWhateverTheMethod) {
    MethodRequestHandler handler("/api/call_method/open_dev", device);
    struct Case {
        const char* method;
        const char* body;
        std::string document;
    } cases[] = {
        {"POST", "{\"funccode\":\"heart_beat\"}", "{\"msg\":\"成功\",\"result\":0}"},
        {"POST", "{}", "{\"msg\":\"函数不正确\",\"result\":1}"},
        {"POST", "not json", "{\"msg\":\"无效数据\",\"result\":13}"},
        {"GET", "", "{\"msg\":\"无效数据\",\"result\":13}"},
        {"OPTIONS", "", "{\"msg\":\"无效数据\",\"result\":13}"},
    };
    for (const Case& c : cases) {
        FakeRequest request;
        request.method = c.method;
        request.body = c.body;
        FakeResponse response;
        handler.HandleHttpRequest(request, response);
        EXPECT_EQ(response.sent, ReplyHead(c.document.size()) + c.document) << c.body;
    }
}

// The twin sends the document with no HTTP head.
TEST_F(MethodHandler, WebSocketTwinSendsOnlyTheDocument) {
    MethodWSRequestHandler handler("/ws", device);
    FakeRequest request;
    request.body = "{\"funccode\":\"heart_beat\"}";
    FakeResponse response;
    handler.HandleHttpRequest(request, response);
    EXPECT_EQ(response.sent, "{\"msg\":\"成功\",\"result\":0}");
    // The document is Printf's text itself, which a WebSocket response sends unformatted.
    EXPECT_EQ(response.printfFormats, std::vector<std::string>{response.sent});
}

// Counts the SDK calls its route makes.
class CountingWSHandler : public MethodWSRequestHandler {
  public:
    using MethodWSRequestHandler::MethodWSRequestHandler;
    int calls = 0;

  protected:
    // The SDK call still runs after counting, so replies stay those of the SDK.
    int Call(const char* argsJson, char* out, bool flag) override {
        ++calls;
        return MethodWSRequestHandler::Call(argsJson, out, flag);
    }
};

// A request that carries a method is plain HTTP, and it is refused with 426 and no keep-alive.
// Both entry points give byte-identical refusals for every body, and neither calls the SDK.
TEST_F(MethodHandler, WebSocketTwinRefusesPlainHttpAndRunsNoMethod) {
    CountingWSHandler handler("/ws", device);
    const std::string refusal = "HTTP/1.1 426 Upgrade Required\r\nUpgrade: websocket\r\n";
    for (const char* body :
         {"{\"funccode\":\"heart_beat\"}", "{\"funccode\":\"add_filter_dev\"}",
          "{\"funccode\":\"send_to_parts\",\"conditions\":{\"target_id\":0}}", ""}) {
        // Where the server asks first, on its network thread, and on the worker.
        HttpResponseAdapter early(0);
        // The refusal needs no device, so true comes back even for methods that do device I/O.
        EXPECT_TRUE(handler.AnswerWithoutDevice(body, early, true)) << body;
        const std::string earlyReply = early.TakeOutput();
        EXPECT_EQ(earlyReply.compare(0, refusal.size(), refusal), 0) << earlyReply;
        EXPECT_EQ(early.Status(), 426);
        EXPECT_FALSE(early.KeepAlive());

        FakeRequest request;
        request.method = "POST";
        request.body = body;
        HttpResponseAdapter late(0);
        handler.HandleHttpRequest(request, late);
        EXPECT_EQ(late.TakeOutput(), earlyReply);
    }
    EXPECT_EQ(handler.calls, 0);

    // Frames still get their document.
    FakeRequest frame;
    // An empty method marks a WebSocket frame, which does reach the SDK, so calls becomes 1.
    frame.method.clear();
    frame.body = "{\"funccode\":\"heart_beat\"}";
    FakeResponse frames;
    handler.HandleHttpRequest(frame, frames);
    EXPECT_EQ(frames.sent, "{\"msg\":\"成功\",\"result\":0}");
    EXPECT_EQ(handler.calls, 1);
}

// When the result buffer cannot be had the client still gets a document.
class NoMemoryHandler : public MethodRequestHandler {
  public:
    using MethodRequestHandler::MethodRequestHandler;

  protected:
    // A null buffer stands for a failed allocation.
    ResultBuffer AllocateResultBuffer() override { return nullptr; }
};

TEST_F(MethodHandler, MissingResultBufferAnswersAnErrorDocument) {
    NoMemoryHandler handler("/api/call_method/heart_beat", device);
    FakeRequest request;
    request.body = "{\"funccode\":\"heart_beat\"}";
    FakeResponse response;
    handler.HandleHttpRequest(request, response);
    // The client gets a fixed error document rather than an empty reply.
    const std::string document = "{\"msg\":\"超出了最大值\",\"result\":4336}";
    EXPECT_EQ(response.sent, ReplyHead(document.size()) + document);
}

}  // namespace

namespace {

// Writes documents of chosen sizes, or nothing, in place of the SDK.
class ScriptedHandler : public MethodRequestHandler {
  public:
    // The device is null; the overridden Call never uses it.
    ScriptedHandler() : MethodRequestHandler("/api/call_method/x", nullptr) {}
    size_t nextLength = 0;

  protected:
    // nextLength bytes of 'd' are written, and a terminator only when something was written. A
    // zero-length call therefore relies on the buffer already reading as zero. The terminator at
    // out[nextLength] needs nextLength to be at most kResultBufferSize - 1.
    int Call(const char*, char* out, bool) override {
        std::memset(out, 'd', nextLength);
        if (nextLength > 0) out[nextLength] = '\0';
        return 0;
    }
};

// The buffer is reused between calls: after any document it must read as
// zero again, or a method that writes nothing would answer the old text.
TEST(MethodHandlerBuffer, EveryCallStartsFromAZeroFilledBuffer) {
    ScriptedHandler handler;
    // Each long document is followed by a zero-length call, so leftover bytes from the earlier
    // call would show up as extra text. The sizes reach the largest one the buffer can end with a
    // terminator.
    for (size_t length : {size_t{27}, size_t{0}, size_t{300000}, size_t{0}, size_t{70000},
                          size_t{65535}, size_t{0}, kResultBufferSize - 1, size_t{0}}) {
        handler.nextLength = length;
        FakeRequest request;
        FakeResponse response;
        handler.HandleHttpRequest(request, response);
        const std::string head = ReplyHead(length);
        // The exact length and an all-'d' body together rule out both stale bytes and truncation.
        ASSERT_EQ(response.sent.size(), head.size() + length) << length;
        EXPECT_EQ(response.sent.compare(0, head.size(), head), 0) << length;
        EXPECT_EQ(response.sent.find_first_not_of('d', head.size()), std::string::npos) << length;
    }
}

// Only texts the SDK itself reads as heart_beat are answered beside device calls.
TEST(HeartBeatRecognition, AgreesWithTheDispatcher) {
    const struct {
        std::string body;
        bool heartBeat;
    } cases[] = {
        {"{\"funccode\":\"heart_beat\"}", true},
        {" { \"funccode\" : \"heart_beat\", \"object_name\": \"KQUSBDevice\" } ", true},
        {"{\"funccode\":\"heart_beat\",\"funccode\":\"send_to_parts\"}", false},
        {"{\"funccode\":\"send_to_parts\",\"note\":\"heart_beat\"}", false},
        {"{\"funccode\":[\"heart_beat\"]}", false},
        {"{\"funccode\":\"heart_beat\"", false},
        {"[\"heart_beat\"]", false},
        {std::string("{\"funccode\":\"open_dev\"}\0{\"funccode\":\"heart_beat\"}", 49), false},
        {std::string("{\"funccode\":\"heart_beat\"}\0garbage", 33), true},
        {"{\"funccode\":\"\\u0068eart_beat\"}", false},
        {std::string(5000, '[') + "\"heart_beat\"" + std::string(5000, ']'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesHeartBeat(c.body), c.heartBeat) << c.body.substr(0, 80);
}

// The methods that may skip the worker are exactly those the SDK itself reads
// as a method without device I/O.
TEST(MethodWithoutDeviceRecognition, AgreesWithTheDispatcher) {
    // The result is the method's name, or empty when the body must go to the worker. A second
    // funccode, a malformed body, another method, or a very long body all give empty.
    const struct {
        std::string body;
        std::string method;
    } cases[] = {
        {"{\"funccode\":\"add_filter_dev\"}", "add_filter_dev"},
        {"{\"funccode\":\"add_filter_dev\",\"FilterLst\":[\"KQUSBDevice\"]}", "add_filter_dev"},
        {"{\"funccode\":\"heart_beat\"}", "heart_beat"},
        {"{\"funccode\":\"open_dev\"}", ""},
        {"{\"funccode\":\"open_dev\",\"object_name\":\"add_filter_dev\"}", ""},
        {"{\"funccode\":\"add_filter_dev\",\"funccode\":\"send_to_parts\"}", ""},
        {"{\"funccode\":\"add_filter_dev\",", ""},
        {"not json", ""},
        {"", ""},
        // Long texts are left to the worker.
        {"{\"funccode\":\"add_filter_dev\"," + std::string(5000, ' ') + "\"FilterLst\":[]}", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MethodWithoutDevice(c.body), c.method) << c.body;
}

TEST_F(MethodHandler, HeartBeatBesideDeviceCallsAnswersLikeTheSdk) {
    MethodRequestHandler handler("/api/call_method/send_to_parts", device);
    FakeRequest request;
    request.body = "{\"funccode\":\"heart_beat\",\"object_name\":\"KQUSBDevice\"}";
    FakeResponse quick, queued;
    // The early answer, given while the worker is busy, must match byte for byte the one the SDK
    // gives through HandleHttpRequest.
    ASSERT_TRUE(handler.AnswerWithoutDevice(request.body, quick, false));
    handler.HandleHttpRequest(request, queued);
    EXPECT_EQ(quick.sent, queued.sent);
    request.body = "{\"funccode\":\"get_dev_state\"}";
    FakeResponse none;
    // A device method is declined, and nothing is written to the response.
    EXPECT_FALSE(handler.AnswerWithoutDevice(request.body, none, false));
    EXPECT_EQ(none.sent, "");
}

}  // namespace
