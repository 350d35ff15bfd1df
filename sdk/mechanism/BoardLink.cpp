/*
 * Switches the link between a borrowed and an owned port, each setter clearing the other so port()
 * sees only one. Reopening closes the port, selects the ids through boardAccess() and adopts
 * whatever device openBoard returns.
 */
#include "mechanism/BoardLink.h"

#include "mechanism/BoardAccess.h"

void BoardLink::borrow(Device* port) {
    mOwned.reset();
    mBorrowed = port;
}

void BoardLink::adopt(std::unique_ptr<Device> port) {
    mBorrowed = nullptr;
    mOwned = std::move(port);
}

void BoardLink::close() {
    mOwned.reset();
    mBorrowed = nullptr;
}

bool BoardLink::closeAndSelect(uint16_t vid, uint16_t pid) {
    close();
    // A selection count of 1 or more means the board was found.
    return boardAccess().selectBoard(vid, pid) >= 1;
}

int BoardLink::openSelected() {
    Device* opened = nullptr;
    const int rc = boardAccess().openBoard(&opened);
    if (rc != 0) return rc;
    adopt(std::unique_ptr<Device>(opened));
    return 0;
}

int BoardLink::reopen(uint16_t vid, uint16_t pid) {
    if (!closeAndSelect(vid, pid)) return kBoardNotFound;
    return openSelected();
}
