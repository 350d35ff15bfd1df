#include "Devhttpd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace kqtest {

namespace {

using Clock = std::chrono::steady_clock;

const char* const kLogPrefix = "\\home\\kqlogs\\kq_server_logs\\";
const char* const kPortFile = "port";
const char* const kOutputFile = "output.txt";
// These bounds only end a run that hangs; the sanitized service starts and
// stops within a second or two.
constexpr std::chrono::seconds kStartGuard(60);
constexpr int kStopGuardMs = 60000;
// The end of the output a failure shows (a sanitizer report is at the end).
constexpr size_t kOutputTail = 8000;

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "signal " + std::to_string(WTERMSIG(status));
}

// The port of a port file's text: decimal digits and a newline; 0 otherwise.
uint16_t parsePort(const std::string& text) {
    if (text.size() < 2 || text.size() > 6 || text.back() != '\n' ||
        text.find_first_not_of("0123456789") != text.size() - 1) {
        return 0;
    }
    const unsigned long port = std::stoul(text);
    return port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

// Polls until one of the descriptors is readable, retrying after a signal.
int pollFor(pollfd* fds, nfds_t count, int timeoutMs) {
    int ready = 0;
    do {
        ready = poll(fds, count, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

}  // namespace

Devhttpd::Devhttpd() {
    mDir.write(kLogPrefix, "");
}

Devhttpd::~Devhttpd() {
    if (mPid <= 0) return;
    const int status = stop(SIGTERM);
    if (status != 0) {
        ADD_FAILURE() << "devhttpd ended with status " << status << "; its output ends:\n"
                      << outputTail();
    }
}

::testing::AssertionResult Devhttpd::start(const std::vector<std::string>& args,
                                           PortChoice choice) {
    if (mPid > 0) return ::testing::AssertionFailure() << "devhttpd is running already";
    const std::string portFile = mDir.path() + "/" + kPortFile;
    std::remove(portFile.c_str());
    // The port file first, so that a last "http_port" of the arguments stays last.
    std::vector<std::string> command = {DEVHTTPD_PATH, "port_file", portFile};
    command.insert(command.end(), args.begin(), args.end());
    if (choice == PortChoice::Free) command.insert(command.end(), {"http_port", "0"});

    // Watching before the start, so that the file's arrival cannot be missed.
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 ||
        inotify_add_watch(watch, mDir.path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        if (watch >= 0) close(watch);
        return ::testing::AssertionFailure() << "cannot watch " << mDir.path();
    }
    const std::string outPath = mDir.path() + "/" + kOutputFile;
    // Made before the fork: the child of a process with threads (a test's
    // control-socket reader) may not allocate.
    std::vector<char*> argv;
    for (std::string& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    mPid = fork();
    if (mPid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0) _exit(126);
        if (chdir(mDir.path().c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (mPid < 0) {
        close(watch);
        return ::testing::AssertionFailure() << "fork failed";
    }
    mPidFd = static_cast<int>(syscall(SYS_pidfd_open, mPid, 0));
    ::testing::AssertionResult found =
        mPidFd < 0 ? failure("pidfd_open failed") : awaitPortFile(watch);
    close(watch);
    if (!found) return found;
    // The port file proves the port is devhttpd's; /version, open on every
    // setting, proves it serves there.
    const HttpReply reply = Exchange(mPort, "GET /version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    if (reply.status != 200 || reply.body.find("\"product\":\"lumorax\"") == std::string::npos) {
        return failure("devhttpd's port " + std::to_string(mPort) + " answered /version with \"" +
                       reply.raw + "\"");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Devhttpd::awaitPortFile(int watch) {
    const std::string path = mDir.path() + "/" + kPortFile;
    const Clock::time_point deadline = Clock::now() + kStartGuard;
    for (;;) {
        const std::string text = readFile(path);
        if (!text.empty()) {
            mPort = parsePort(text);
            if (mPort == 0) return failure("the port file holds \"" + text + "\"");
            return ::testing::AssertionSuccess();
        }
        pollfd events[2] = {{watch, POLLIN, 0}, {mPidFd, POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || pollFor(events, 2, static_cast<int>(left)) <= 0) {
            return failure("no port file after " + std::to_string(kStartGuard.count()) + " s");
        }
        if ((events[1].revents & POLLIN) != 0) {
            return failure("devhttpd ended (" + describe(reap()) +
                           ") before it wrote its port file");
        }
        char buffer[4096];
        if (read(watch, buffer, sizeof(buffer)) < 0 && errno != EINTR) {
            return failure("reading the folder's events failed");
        }
    }
}

int Devhttpd::stop(int signal) {
    if (mPid <= 0) return -1;
    kill(mPid, signal);
    pollfd ended{mPidFd, POLLIN, 0};
    if (pollFor(&ended, 1, kStopGuardMs) <= 0) {
        ADD_FAILURE() << "devhttpd did not end within " << kStopGuardMs / 1000 << " s of signal "
                      << signal << "; killed";
        kill(mPid, SIGKILL);
    }
    const int status = reap();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

::testing::AssertionResult Devhttpd::failure(const std::string& what) {
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        reap();
    }
    return ::testing::AssertionFailure() << what << "; devhttpd's output ends:\n" << outputTail();
}

int Devhttpd::reap() {
    int status = 0;
    waitpid(mPid, &status, 0);
    if (mPidFd >= 0) close(mPidFd);
    mPidFd = -1;
    mPid = -1;
    return status;
}

std::string Devhttpd::outputTail() const {
    const std::string out = output();
    return out.substr(out.size() > kOutputTail ? out.size() - kOutputTail : 0);
}

std::string Devhttpd::output() const {
    return readFile(mDir.path() + "/" + kOutputFile);
}

std::string Devhttpd::serviceLog() const {
    return readFile(mDir.path() + "/" + kLogPrefix + "VXDevice.log");
}

}  // namespace kqtest
