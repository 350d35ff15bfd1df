#include "MethodRequestHandler.h"

#include <json/json.h>
#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "CallMetrics.h"
#include "ErrorReply.h"
#include "SdkHost.h"
#include "WebAdapters.h"
#include "devsdk.h"

namespace {

// Code of the document answered when the result buffer cannot be allocated.
constexpr int kNoResultBuffer = 4336;
// Documents up to this size are wiped with memset; larger ones give their pages back.
constexpr size_t kClearedInPlace = 64 * 1024;
constexpr uintptr_t kPageSize = 4096;

// The reply head, split around its Content-Length value.
const char kReplyHeadStart[] =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ";
const char kReplyHeadEnd[] =
    "\r\nAccess-Control-Allow-Headers:X-CSRF-Token,X-Requested-With,Accept,Authorization,X-"
    "PINGOTHER,Content-Type\r\nAccess-Control-Allow-Origin:  *\r\nAccess-Control-Allow-Methods: "
    "GET,PUT,POST,DELETE,PATCH,OPTIONS\r\nCache-Control: no-store, must-revalidate\r\nPragma: "
    "no-cache\r\nExpires: 0\r\n\r\n";

const char kHeartBeat[] = "heart_beat";
// Larger argument texts are read by the worker, in their turn, so that no
// client holds up the network thread with a long parse.
constexpr size_t kParsedOnNetworkBytes = 4096;

}  // namespace

std::string MethodWithoutDevice(const std::string& argsJson) {
    const auto& names = devsdk::methodsWithoutDevice();
    const auto known = [&names](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end() ? name : std::string();
    };
    // The document clients send, recognised without a parse.
    std::string name;
    if (devsdk::plainMethodName(argsJson.c_str(), name)) return known(name);
    const std::string_view text(argsJson.c_str(), strnlen(argsJson.c_str(), argsJson.size()));
    // Only a text that spells a name can name it without escapes; one that
    // escapes it still reaches the SDK, in its turn.
    const bool spelled = std::any_of(names.begin(), names.end(), [text](const std::string& n) {
        return text.find(n) != std::string_view::npos;
    });
    if (!spelled || text.size() > kParsedOnNetworkBytes) return {};
    thread_local std::unique_ptr<Json::CharReader> reader(
        Json::CharReaderBuilder().newCharReader());
    Json::Value args;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &args, &errors) ||
            !errors.empty()) {
            return {};
        }
    } catch (const std::exception&) {
        return {};
    }
    if (!args.isObject() || !args.isMember("funccode")) return {};
    const Json::Value& funccode = args["funccode"];
    if (funccode.isNull() || !funccode.isConvertibleTo(Json::stringValue)) return {};
    return known(funccode.asString());
}

bool NamesHeartBeat(const std::string& argsJson) {
    return MethodWithoutDevice(argsJson) == kHeartBeat;
}

ResultBuffer MethodCallBase::AllocateResultBuffer() {
    return ResultBuffer(static_cast<char*>(std::calloc(kResultBufferSize, 1)));
}

int MethodCallBase::Call(const char* argsJson, char* out, bool flag) {
    return lib_call_method(mDevice, flag, argsJson, out);
}

void MethodCallBase::ClearResultBuffer(char* buffer, size_t length) {
    const size_t used = length < kResultBufferSize ? length + 1 : kResultBufferSize;
    if (used <= kClearedInPlace) {
        std::memset(buffer, 0, used);
        return;
    }
    // Dropped pages read as zero afterwards and no longer hold memory.
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t firstPage = (start + kPageSize - 1) & ~(kPageSize - 1);
    const uintptr_t lastPage = (start + used) & ~(kPageSize - 1);
    if (lastPage <= firstPage ||
        madvise(reinterpret_cast<void*>(firstPage), lastPage - firstPage, MADV_DONTNEED) != 0) {
        std::memset(buffer, 0, used);
        return;
    }
    std::memset(buffer, 0, firstPage - start);
    std::memset(buffer + (lastPage - start), 0, start + used - lastPage);
}

void MethodCallBase::CallMethod(ResultSlot& slot, const std::string& body, bool flag,
                                IWebResponse& response) {
    std::lock_guard<std::mutex> guard(slot.lock);
    if (!slot.buffer) slot.buffer = AllocateResultBuffer();
    if (!slot.buffer) {
        Answer(response, devsdk::resultDocument(kNoResultBuffer));
        return;
    }
    char* const buffer = slot.buffer.get();
    const auto start = std::chrono::steady_clock::now();
    const int code = Call(body.c_str(), buffer, flag);
    if (mMetrics != nullptr) {
        const auto took = std::chrono::steady_clock::now() - start;
        mMetrics->Record(&slot == &mHeartBeats ? kHeartBeat : mMetrics->MethodOf(body), took, code);
    }
    // Bounded by the buffer, in case a document filled it without its NUL.
    const size_t length = strnlen(buffer, kResultBufferSize);
    Answer(response, std::string_view(buffer, length));
    ClearResultBuffer(buffer, length);
}

void MethodCallBase::HandleHttpRequest(IWebRequest& request, IWebResponse& response) {
    CallMethod(mDeviceCalls, request.Body(), CallFlag(), response);
}

bool MethodCallBase::AnswerWithoutDevice(const std::string& body, IWebResponse& response,
                                         bool workerIdle) {
    const std::string method = MethodWithoutDevice(body);
    if (method == kHeartBeat) {
        CallMethod(mHeartBeats, body, CallFlag(), response);
        return true;
    }
    if (method.empty() || !workerIdle) return false;
    CallMethod(mDeviceCalls, body, CallFlag(), response);
    return true;
}

void MethodRequestHandler::Answer(IWebResponse& response, std::string_view document) {
    // The head is put together here rather than through Printf: formatting
    // a 370-byte format for one number costs more than the rest of the reply.
    char head[sizeof(kReplyHeadStart) + sizeof(kReplyHeadEnd) + 10];
    char* end = std::copy(kReplyHeadStart, kReplyHeadStart + sizeof(kReplyHeadStart) - 1, head);
    end = std::to_chars(end, end + 10, static_cast<unsigned>(document.size())).ptr;
    end = std::copy(kReplyHeadEnd, kReplyHeadEnd + sizeof(kReplyHeadEnd) - 1, end);
    response.Send(reinterpret_cast<const uint8_t*>(head), static_cast<size_t>(end - head));
    response.Send(reinterpret_cast<const uint8_t*>(document.data()), document.size());
}

namespace {

// Whether the response goes back as an HTTP reply rather than as frames.
bool PlainHttp(IWebResponse& response) {
    return dynamic_cast<HttpResponseAdapter*>(&response) != nullptr;
}

void RefusePlainHttp(IWebResponse& response) {
    const std::string reply = ErrorReply(426, "This route takes WebSocket connections only.", true,
                                         "Upgrade: websocket\r\n");
    response.Send(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
}

}  // namespace

void MethodWSRequestHandler::HandleHttpRequest(IWebRequest& request, IWebResponse& response) {
    if (PlainHttp(response)) {
        RefusePlainHttp(response);
        return;
    }
    MethodCallBase::HandleHttpRequest(request, response);
}

bool MethodWSRequestHandler::AnswerWithoutDevice(const std::string& body, IWebResponse& response,
                                                 bool workerIdle) {
    if (PlainHttp(response)) {
        RefusePlainHttp(response);
        return true;
    }
    return MethodCallBase::AnswerWithoutDevice(body, response, workerIdle);
}

void MethodWSRequestHandler::Answer(IWebResponse& response, std::string_view document) {
    // One text frame carrying the document as it is: a WebSocket response sends
    // Printf's text unformatted. A document holding "%" goes through
    // PrintfChunk, which gives the same frame, so that a response that does
    // format (any other response this handler is given) never reads it as a format.
    if (document.find('%') == std::string_view::npos) {
        const std::string text(document);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
        response.Printf(text.c_str());
#pragma GCC diagnostic pop
        return;
    }
    response.PrintfChunk("%.*s", static_cast<int>(document.size()), document.data());
}
