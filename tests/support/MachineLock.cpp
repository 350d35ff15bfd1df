// Some tests use what every checkout on this machine shares: the root log
// folder, a fixed port. CTest keeps such tests of one run apart; this keeps
// two runs side by side apart too. Before the first test of the program runs,
// it takes an exclusive lock on a file of the machine for each name in
// KQ_MACHINE_LOCKS (comma-separated), waiting for a run that holds it, and
// keeps it until the program ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

namespace {

class MachineLocks : public testing::Environment {
  public:
    void SetUp() override {
        std::istringstream names(KQ_MACHINE_LOCKS);
        for (std::string name; std::getline(names, name, ',');) {
            const std::string path = "/tmp/kiosk-tests-" + name + ".lock";
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
            int taken;
            while ((taken = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            ASSERT_EQ(taken, 0) << path << ": " << std::strerror(errno);
            // Held until the process ends; the descriptor closes with it.
        }
    }
};

[[maybe_unused]] testing::Environment* const kLocks =
    testing::AddGlobalTestEnvironment(new MachineLocks);

}  // namespace
