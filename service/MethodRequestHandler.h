// Hands a request body to the SDK unchanged and answers its result document.
// The method that runs is the one the body's "funccode" names, whatever the route.
#pragma once

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "IDeviceRequestHandler.h"
#include "IWebRequestHandler.h"

class CallMetrics;
class lib_dev;

// Size of the result buffer each call gets; it bounds any result document.
constexpr size_t kResultBufferSize = 104857600;

struct FreeDeleter {
    void operator()(char* buffer) const { std::free(buffer); }
};
using ResultBuffer = std::unique_ptr<char, FreeDeleter>;

// The method the SDK's dispatcher reads from this argument text when it is one
// of the SDK's methods without device I/O, else empty: the same reader, the
// same settings and the same text (up to its first NUL) as the dispatcher, so
// the answer cannot differ from the SDK's own.
std::string MethodWithoutDevice(const std::string& argsJson);
// Whether the SDK reads funccode "heart_beat" from this argument text.
bool NamesHeartBeat(const std::string& argsJson);

class MethodCallBase : public IWebRequestHandler, public IDeviceRequestHandler {
  public:
    // metrics, when given, counts every SDK call; borrowed, it outlives the handler.
    MethodCallBase(const std::string& path, lib_dev* device, CallMetrics* metrics = nullptr)
        : IWebRequestHandler(path, false), mDevice(device), mMetrics(metrics) {}

    void HandleHttpRequest(IWebRequest& request, IWebResponse& response) override;
    // heart_beat touches no device and no state of the SDK object: the
    // dispatcher logs (under the log's lock), parses with a reader of its own
    // thread, looks the name up in a table that is read-only once main runs,
    // and writes a fixed document into the buffer it is given. So it may run
    // on the network thread while a device call runs on the worker, with a
    // result buffer of its own. The other methods without device I/O change
    // only the SDK object's own state; with the worker idle they cannot race
    // a call, so they too are answered on the network thread then.
    bool AnswerWithoutDevice(const std::string& body, IWebResponse& response,
                             bool workerIdle) override;

  protected:
    // A zero-filled buffer whose pages stay untouched until written; null when
    // the memory is not there.
    virtual ResultBuffer AllocateResultBuffer();
    // The SDK call; out is the result buffer.
    virtual int Call(const char* argsJson, char* out, bool flag);
    // The flag the SDK call gets, and how the document goes to the client.
    virtual bool CallFlag() const = 0;
    virtual void Answer(IWebResponse& response, std::string_view document) = 0;

  private:
    // A result buffer and the lock of the calls that use it. Kept between
    // calls: mapping and unmapping 100 MiB for each request costs more than
    // the call itself. Only the pages a document touched are resident.
    struct ResultSlot {
        std::mutex lock;
        ResultBuffer buffer;
    };

    // Runs the body through the SDK and answers its result document, or when
    // no result buffer can be had, a document saying so.
    void CallMethod(ResultSlot& slot, const std::string& body, bool flag, IWebResponse& response);
    // Makes the buffer zero-filled again after a document of length bytes,
    // handing the pages of a large one back to the system.
    static void ClearResultBuffer(char* buffer, size_t length);

    lib_dev* mDevice;  // borrowed from the service, which outlives the server
    CallMetrics* mMetrics;
    ResultSlot mDeviceCalls;
    ResultSlot mHeartBeats;
};

class MethodRequestHandler : public MethodCallBase {
  public:
    using MethodCallBase::MethodCallBase;

  protected:
    bool CallFlag() const override { return true; }
    void Answer(IWebResponse& response, std::string_view document) override;
};

// The WebSocket twin: the result document as one text frame, no headers.
// Its route takes WebSocket connections only: a plain HTTP request there is
// refused with 426 and runs no method, since a bare document is no HTTP reply.
class MethodWSRequestHandler : public MethodCallBase {
  public:
    using MethodCallBase::MethodCallBase;

    void HandleHttpRequest(IWebRequest& request, IWebResponse& response) override;
    bool AnswerWithoutDevice(const std::string& body, IWebResponse& response,
                             bool workerIdle) override;

  protected:
    bool CallFlag() const override { return false; }
    void Answer(IWebResponse& response, std::string_view document) override;
};
