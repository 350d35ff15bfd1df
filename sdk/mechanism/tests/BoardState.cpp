/*
 * Backs the fake board of the mechanism tests. Every request is logged in sent. The answer is the
 * first queued one for its command, or else a default built from the board's fields, and onWire
 * turns it into what the link receives for its link code. livePorts counts the responders
 * currently alive.
 */
#include "BoardState.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "InfoBlocks.h"
#include "link/LinkCodes.h"

BoardState::BoardState()
    : block(plainBlock({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}, "PRN00000001", "QRC000000001")),
      sensors(8, 0) {}

// Returns the command codes in sending order, duplicates kept.
std::vector<short> BoardState::commands() const {
    std::vector<short> codes;
    for (const Sent& s : sent) codes.push_back(s.command);
    return codes;
}

int BoardState::count(short command) const {
    return static_cast<int>(std::count_if(sent.begin(), sent.end(),
                                          [&](const Sent& s) { return s.command == command; }));
}

namespace {

// Commands not handled here get an Answer with no data.
Answer defaultAnswer(const BoardState& board, const Sent& request) {
    Answer answer;
    switch (static_cast<uint16_t>(request.command)) {
        case 0x100B:
            // Returns eight zero bytes with deviceType in the last.
            answer.data = Bytes(8, 0);
            answer.data[7] = board.deviceType;
            break;
        case 0x0104:
            answer.data.assign(board.name.begin(), board.name.end());
            break;
        case 0x0106:
            answer.data = board.firmware32;
            break;
        case 0x0105:
            answer.data.assign(board.firmware.begin(), board.firmware.end());
            break;
        case 0x1008:
            answer.data = board.block;
            break;
        case 0x1002:
            // Only requests with at most one data byte get the sensors; longer ones get empty
            // data.
            if (request.data.size() <= 1) {
                // The wire carries each sensor with its lowest bit inverted.
                for (uint8_t s : board.sensors) answer.data.push_back(s ^ 0x01);
            }
            break;
        default:
            break;
    }
    return answer;
}

// What the board puts on the wire for an answer.
kqtest::Response onWire(const kqtest::Request& request, const Answer& answer) {
    const auto frame = [&](uint8_t checkError) {
        return kqtest::replyFrame(request.packageNum, request.cmdCode,
                                  static_cast<uint8_t>(answer.state), answer.data, checkError);
    };
    switch (answer.rc) {
        case 0:
            return {{frame(0)}};
        case devlink::kNoReply:
            return {};
        case devlink::kWriteFailed:
            // A write failure yields no frames and -1 as the second member.
            return {{}, -1};
        case devlink::kBadReply:
            // A bad reply is a normal frame with checkError 0x01.
            return {{frame(0x01)}};
        default:
            // Any other link code fails the test and yields no frames.
            ADD_FAILURE() << "no board behaviour gives link code " << answer.rc;
            return {};
    }
}

class BoardResponder : public kqtest::FakeBoard::Behaviour {
  public:
    explicit BoardResponder(BoardState& state) : mState(state) { ++mState.livePorts; }
    ~BoardResponder() override { --mState.livePorts; }

    kqtest::Response respond(const kqtest::Request& request) override {
        const Sent sent{static_cast<short>(request.packageNum), static_cast<short>(request.cmdCode),
                        request.data};
        mState.sent.push_back(sent);
        Answer answer;
        // Queued answers are used front first for each command, and an empty or missing queue
        // falls back to the default.
        auto queued = mState.queued.find(sent.command);
        if (queued != mState.queued.end() && !queued->second.empty()) {
            answer = queued->second.front();
            queued->second.pop_front();
        } else {
            answer = defaultAnswer(mState, sent);
        }
        // The hook runs after the answer is chosen, so state changes it makes show only from the
        // next command on.
        if (mState.afterCommand) mState.afterCommand(sent);
        return onWire(request, answer);
    }

  private:
    BoardState& mState;
};

}  // namespace

std::unique_ptr<kqtest::FakeBoard::Behaviour> BoardState::responder() {
    return std::make_unique<BoardResponder>(*this);
}
