/*
 * Opens a pseudo-terminal pair, keeps both ends open, makes the slave raw at 115200 and publishes
 * it under a symbolic link. The destructor removes the link only if it still points at this slave.
 * hostSetting and settings read the slave's current attributes, which reflect what the driver last
 * applied.
 */
#include "serial/PtyLine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace ksim::serial {

namespace {

std::string readLink(const std::string& path) {
    char buf[PATH_MAX];
    // One byte is reserved for the terminator, which readlink does not add. A failure gives an
    // empty string, which callers treat as no link.
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return {};
    buf[n] = '\0';
    return buf;
}

}  // namespace

std::unique_ptr<PtyLine> PtyLine::open(const std::string& linkPath, std::string* error) {
    std::unique_ptr<PtyLine> line(new PtyLine);
    line->master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    const int master = line->master_.get();
    // errno comes from whichever of the three calls failed first. On return the unique_ptr closes
    // any master that was opened.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        *error = std::string("cannot open a pseudo-terminal: ") + strerror(errno);
        return nullptr;
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        *error = std::string("ptsname: ") + strerror(errno);
        return nullptr;
    }
    line->slavePath_ = name;
    // Holding the slave open keeps the line alive while the driver closes and reopens it.
    line->slave_.reset(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!line->slave_.valid()) {
        *error = line->slavePath_ + ": " + strerror(errno);
        return nullptr;
    }
    termios t{};
    // If the attributes cannot be read, the line keeps its default settings and open still
    // succeeds.
    if (tcgetattr(line->slave_.get(), &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B115200);
        cfsetospeed(&t, B115200);
        tcsetattr(line->slave_.get(), TCSANOW, &t);
    }

    std::string existing = readLink(linkPath);
    // Only a link into /dev/pts is removed. A regular file or any other link makes symlink fail
    // with EEXIST.
    if (!existing.empty() && existing.rfind("/dev/pts/", 0) == 0) {
        unlink(linkPath.c_str());
    }
    if (symlink(line->slavePath_.c_str(), linkPath.c_str()) != 0) {
        *error =
            linkPath + ": " + strerror(errno) +
            (errno == EEXIST ? " (a file of that name exists and is not a simulator link)" : "");
        return nullptr;
    }
    line->linkPath_ = linkPath;
    return line;
}

PtyLine::~PtyLine() {
    // The check avoids removing a link that another process has since pointed elsewhere.
    if (!linkPath_.empty() && readLink(linkPath_) == slavePath_) unlink(linkPath_.c_str());
}

std::optional<LineSetting> PtyLine::hostSetting() const {
    termios t{};
    if (tcgetattr(slave_.get(), &t) != 0) return std::nullopt;
    return lineSettingOf(t);
}

std::string PtyLine::settings() const {
    termios t{};
    if (tcgetattr(slave_.get(), &t) != 0) return "unknown";
    std::string text = describe(lineSettingOf(t));
    // Canonical or echo mode still set means the driver has not made the line raw.
    if (t.c_lflag & (ICANON | ECHO)) text += " cooked";
    return text;
}

}  // namespace ksim::serial
