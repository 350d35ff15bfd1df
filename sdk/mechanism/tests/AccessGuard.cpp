/*
 * Swaps the process's board access for test doubles that record into the guard's public fields,
 * and the destructor restores the saved access. Sleeps are only recorded, and the USB listing
 * copies bus and always succeeds.
 */
#include "AccessGuard.h"

AccessGuard::AccessGuard(BoardState* board) : mSaved(boardAccess()) {
    BoardAccess& access = boardAccess();
    access.sleepMs = [this](int ms) { sleeps.push_back(ms); };
    access.selectBoard = [this](uint16_t, uint16_t pid) {
        selectedPid = pid;
        return attached;
    };
    access.openBoard = [this, board](Device** port) {
        ++opens;
        auto it = boardsByPid.find(selectedPid);
        // A pid in boardsByPid picks that board; otherwise the constructor's board is used, and
        // with neither the open gives -1.
        BoardState* target = it != boardsByPid.end() ? it->second : board;
        if (target == nullptr) return -1;
        // The caller owns the port it is handed.
        *port = new kqtest::FakeBoard(target->responder());
        lastOpened = *port;
        return 0;
    };
    access.listUsb = [this](std::vector<UsbId>& ids) {
        ids = bus;
        return true;
    };
}

AccessGuard::~AccessGuard() {
    boardAccess() = mSaved;
}
