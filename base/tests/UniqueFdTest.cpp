/*
 * Tests UniqueFd on the real ends of a pipe. fcntl checks whether each end is still open after
 * destruction, release, reset and moves.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "base/UniqueFd.h"

namespace {

using kqbase::UniqueFd;

bool isOpen(int fd) {
    // F_GETFD returns -1 for a descriptor number that is not open, so only the open state is
    // tested, not the flags.
    return fcntl(fd, F_GETFD) != -1;
}

// Both ends of a fresh pipe; the test owns whatever the descriptor under test does not.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(ends), 0); }
    ~Pipe() {
        // Only ends still open are closed, because the UniqueFd under test may already have closed
        // one of them.
        for (int fd : ends)
            if (isOpen(fd)) close(fd);
    }
};

TEST(UniqueFd, ClosesWhenDestroyed) {
    Pipe p;
    { UniqueFd fd(p.ends[0]); }
    EXPECT_FALSE(isOpen(p.ends[0]));
    EXPECT_TRUE(isOpen(p.ends[1]));
}

TEST(UniqueFd, ReleaseHandsTheDescriptorBackOpen) {
    Pipe p;
    {
        UniqueFd fd(p.ends[0]);
        // After release the object holds -1, so its destructor at the end of the scope closes
        // nothing.
        EXPECT_EQ(fd.release(), p.ends[0]);
        EXPECT_FALSE(fd.valid());
        EXPECT_EQ(fd.get(), -1);
    }
    EXPECT_TRUE(isOpen(p.ends[0]));
}

TEST(UniqueFd, ResetClosesTheOldOneButNotTheSameOne) {
    Pipe p;
    UniqueFd fd(p.ends[0]);
    fd.reset(p.ends[0]);
    EXPECT_TRUE(isOpen(p.ends[0])) << "resetting to the held descriptor keeps it";
    fd.reset(p.ends[1]);
    EXPECT_FALSE(isOpen(p.ends[0]));
    EXPECT_EQ(fd.get(), p.ends[1]);
    fd.reset();
    EXPECT_FALSE(isOpen(p.ends[1]));
    EXPECT_FALSE(fd.valid());
}

TEST(UniqueFd, MovesHandOverOwnership) {
    Pipe p;
    UniqueFd first(p.ends[0]);
    // Move construction takes the number and leaves the source at -1.
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), p.ends[0]);

    UniqueFd third(p.ends[1]);
    // Move assignment closes end 1, the target's own descriptor, before it takes end 0 from
    // second.
    third = std::move(second);
    EXPECT_FALSE(isOpen(p.ends[1])) << "the target's own descriptor is closed";
    EXPECT_TRUE(isOpen(p.ends[0]));
    EXPECT_EQ(third.get(), p.ends[0]);
    EXPECT_FALSE(second.valid());
}

}  // namespace
