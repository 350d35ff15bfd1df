// The mechanism board behind a FakeBoard: records every command it is sent and
// answers from a small, settable board state, with per-command answers queued
// on top. Its answers travel as real frames through the SDK's exchange.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeBoard.h"

using Bytes = std::vector<uint8_t>;

struct Sent {
    short package = 0;  // as on the wire: the port's address byte above the caller's low byte
    short command = 0;
    Bytes data;
};

// rc, when non-zero, is the link code the exchange gives instead of the reply:
// 230 the board stays silent, 232 the write fails, 236 the reply's check byte is wrong.
struct Answer {
    int rc = 0;
    signed char state = 0;  // the reply frame's state byte
    Bytes data;
};

// The state every port to the board shares; it outlives reconnects.
struct BoardState {
    uint8_t deviceType = 0x00;
    std::string name = "KQ2018AB";
    std::string firmware = "20200101";
    Bytes firmware32 = {0x01, 0x02, 0x0A};
    Bytes block;    // the 0x1008 reply; a valid plain block by default
    Bytes sensors;  // relative and plain sensor reads: card bits already set to 1
    std::vector<Sent> sent;
    int livePorts = 0;                           // FakeBoards open on this state
    std::map<short, std::deque<Answer>> queued;  // answered before the defaults
    // Called after each reply has been chosen, to let a test change sensors.
    std::function<void(const Sent&)> afterCommand;

    BoardState();
    // Commands sent, in order.
    std::vector<short> commands() const;
    int count(short command) const;
    void queue(short command, Answer answer) { queued[command].push_back(std::move(answer)); }
    // The board as one port sees it; the port counts in livePorts while it lives.
    std::unique_ptr<kqtest::FakeBoard::Behaviour> responder();
};
