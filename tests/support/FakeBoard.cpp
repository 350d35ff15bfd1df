/*
 * Implements the in-memory board. WriteBuffer keeps each raw write and its decoded Request, then
 * asks the behaviour for a reply and queues the reply frames. ReadBuffer returns those frames one
 * per call, oldest first. A plain Responder is wrapped in FunctionBehaviour, so both constructors
 * end up holding one Behaviour or none.
 */
#include "FakeBoard.h"

#include <algorithm>
#include <utility>

#include "link/LinkCodes.h"

namespace kqtest {

namespace {

class FunctionBehaviour : public FakeBoard::Behaviour {
  public:
    explicit FunctionBehaviour(FakeBoard::Responder responder) : mResponder(std::move(responder)) {}
    Response respond(const Request& request) override { return mResponder(request); }

  private:
    FakeBoard::Responder mResponder;
};

}  // namespace

FakeBoard::FakeBoard(Responder responder)
    : mBehaviour(responder ? std::make_unique<FunctionBehaviour>(std::move(responder)) : nullptr) {}

FakeBoard::FakeBoard(std::unique_ptr<Behaviour> behaviour) : mBehaviour(std::move(behaviour)) {}

int FakeBoard::WriteBuffer(unsigned char* data, int len) {
    writes.emplace_back(data, data + len);
    requests.push_back(decodeRequest(writes.back()));
    if (!mBehaviour) return 0;
    Response response = mBehaviour->respond(requests.back());
    // New frames go behind any still unread, so the replies of several writes come back in write
    // order.
    for (Bytes& f : response.frames) pending.push_back(std::move(f));
    return response.writeResult;
}

int FakeBoard::ReadBuffer(unsigned char* out, int* len, int timeout) {
    readTimeouts.push_back(timeout);
    *len = 0;
    if (pending.empty()) return devlink::kPortTimeout;
    const Bytes f = std::move(pending.front());
    pending.pop_front();
    // The copy is not bounded by *len, so out must have room for the whole frame.
    std::copy(f.begin(), f.end(), out);
    *len = static_cast<int>(f.size());
    return 0;
}

}  // namespace kqtest
