/*
 * Replaces the held descriptor, closing the old one unless both are the same.
 */
#include "base/UniqueFd.h"

#include <unistd.h>

namespace kqbase {

void UniqueFd::reset(int fd) noexcept {
    if (mFd >= 0 && mFd != fd) ::close(mFd);
    mFd = fd;
}

}  // namespace kqbase
