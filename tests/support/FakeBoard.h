// A Device whose transport is in memory: each request frame written is decoded
// and handed to the board behind it, whose reply frames ReadBuffer returns in
// order. The whole exchange (framing, checks, reply matching) is Device's own.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "BoardFrames.h"
#include "link/Device.h"

namespace kqtest {

// What the board does with one request.
struct Response {
    // Lets a responder give its reply frames alone.
    Response(std::vector<Bytes> replyFrames = {}, int write = 0)
        : frames(std::move(replyFrames)), writeResult(write) {}
    std::vector<Bytes> frames;  // in order; none = the board stays silent
    int writeResult = 0;        // WriteBuffer's result; non-zero = the write failed
};

class FakeBoard : public Device {
  public:
    // A board without state of its own.
    using Responder = std::function<Response(const Request&)>;
    // A board with state of its own; its port owns it, so it lives while the port is open.
    class Behaviour {
      public:
        virtual ~Behaviour() = default;
        virtual Response respond(const Request& request) = 0;
    };

    explicit FakeBoard(Responder responder = nullptr);
    explicit FakeBoard(std::unique_ptr<Behaviour> behaviour);

    int WriteBuffer(unsigned char* data, int len) override;
    // Returns the next pending frame, or devlink::kPortTimeout when there is none.
    int ReadBuffer(unsigned char* out, int* len, int timeout) override;

    std::vector<Bytes> writes;
    std::vector<Request> requests;
    std::deque<Bytes> pending;
    std::vector<int> readTimeouts;

  private:
    std::unique_ptr<Behaviour> mBehaviour;
};

// A responder that answers every request with the given state and data.
inline FakeBoard::Responder answerWith(const Bytes& data, uint8_t state = 0) {
    return [data, state](const Request& r) {
        return std::vector<Bytes>{replyFrame(r.packageNum, r.cmdCode, state, data)};
    };
}

}  // namespace kqtest
