// Replaces the process's board access for one test: no sleeping, and the
// board opened by a reconnect is a new FakeBoard on the same state.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "BoardState.h"
#include "mechanism/BoardAccess.h"

class AccessGuard {
  public:
    explicit AccessGuard(BoardState* board = nullptr);
    ~AccessGuard();
    int opens = 0;
    Device* lastOpened = nullptr;  // the port the last open made
    int attached = 1;              // boards a selection finds
    std::vector<int> sleeps;
    std::vector<UsbId> bus;
    std::map<uint16_t, BoardState*> boardsByPid;  // else the guard's board
    uint16_t selectedPid = 0;

  private:
    BoardAccess mSaved;
};
