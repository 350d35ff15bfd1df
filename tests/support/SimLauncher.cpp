/*
 * runSim makes a scratch folder and forks kiosk-sim with its output sent into that folder. It
 * waits up to a deadline through reap, then reads the output and log back into a SimRun, whose
 * destructor removes the folder. runScenario adds the control socket and cards folder and, on
 * failure, the log's tail; expectScenarioPasses checks the result. Moving a SimRun clears the
 * source's scratch, so only one SimRun removes the folder.
 */
#include "SimLauncher.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScratchDir.h"

namespace kqtest {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child until the deadline, woken by its end through a pidfd.
bool reap(pid_t pid, Clock::time_point deadline, int* status) {
    // The pidfd becomes readable when the child ends, so poll can sleep until then or until the
    // deadline.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // Without a pidfd (a kernel before 5.3) only CTest's time-out bounds the wait.
    if (ended < 0) return waitpid(pid, status, 0) == pid;
    bool reaped = false;
    for (;;) {
        // waitpid is tried before every poll, so an exit before the pidfd opened, or between
        // polls, is still collected.
        reaped = waitpid(pid, status, WNOHANG) == pid;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A deadline that has passed ends the loop without reaping; the caller then signals the
        // child.
        if (reaped || left <= 0) break;
        pollfd event{ended, POLLIN, 0};
        poll(&event, 1, static_cast<int>(left));
    }
    close(ended);
    return reaped;
}

}  // namespace

SimRun::SimRun(SimRun&& other) noexcept
    : status(other.status),
      out(std::move(other.out)),
      log(std::move(other.log)),
      scratch(std::move(other.scratch)) {
    // The moved-from run must not remove the folder that the new one now owns.
    other.scratch.clear();
}

SimRun::~SimRun() {
    if (scratch.empty()) return;
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

std::vector<std::string> SimRun::lines(const std::string& prefix) const {
    std::vector<std::string> found;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // rfind starting at 0 can only match at the start of the line.
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

SimRun runSim(const std::vector<std::string>& simArgs, const std::vector<std::string>& command,
              const SimOptions& options) {
    SimRun run;
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ksim-run.XXXXXX";
    // On failure the run has an empty scratch and status -1.
    if (!mkdtemp(pattern.data())) return run;
    run.scratch = pattern;
    for (const std::string& folder : options.folders) {
        std::error_code ec;
        fs::create_directories(run.scratch + "/" + folder, ec);
    }
    const std::string logPath = run.scratch + "/sim.log";
    const std::string outPath = run.scratch + "/out.txt";

    auto inScratch = [&run](std::string a) {
        for (size_t at; (at = a.find("{scratch}")) != std::string::npos;) {
            // 9 is the length of "{scratch}", and every occurrence is replaced: "{scratch}/c.sock"
            // becomes the folder's path followed by "/c.sock".
            a.replace(at, 9, run.scratch);
        }
        return a;
    };
    std::vector<std::string> args = {KSIM_BIN};
    for (const auto& a : simArgs) args.push_back(inScratch(a));
    // "--" separates kiosk-sim's own options from the command it runs.
    args.insert(args.end(), {"--log", logPath, "--"});
    for (const auto& a : command) args.push_back(inScratch(a));

    const pid_t pid = fork();
    if (pid == 0) {
        // Only the child runs this. 126 marks a setup step that failed and 127 an execv that
        // failed; the parent sees both as exit statuses.
        setenv("TMPDIR", run.scratch.c_str(), 1);
        if (options.workInScratch && chdir(run.scratch.c_str()) != 0) _exit(126);
        if (!freopen(outPath.c_str(), "w", stdout)) _exit(126);
        // stderr is pointed at the stdout that was already redirected to out.txt.
        if (options.mergeStderr && dup2(STDOUT_FILENO, STDERR_FILENO) < 0) _exit(126);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (reap(pid, Clock::now() + std::chrono::milliseconds(options.timeoutMs), &status)) {
        // A child killed by signal 9, for example, gives 137.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        // Give kiosk-sim the chance to end its command and write its log.
        kill(pid, SIGTERM);
        // After SIGTERM the child gets 2 s more; after SIGKILL the blocking waitpid collects it.
        if (!reap(pid, Clock::now() + std::chrono::seconds(2), &status)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // A time-out always gives -1, however the child ended afterwards.
        run.status = -1;
    }
    run.out = readFile(outPath);
    if (run.status == -1)
        run.out += "\n[stopped after " + std::to_string(options.timeoutMs) + " ms]";
    run.log = readFile(logPath);
    return run;
}

SimRun runScenario(const std::vector<std::string>& simArgs, const std::string& client,
                   const std::string& filter, int timeoutMs) {
    std::vector<std::string> args = {"--control", "{scratch}/c.sock", "--cards", "{scratch}/cards"};
    args.insert(args.end(), simArgs.begin(), simArgs.end());
    SimOptions options;
    options.timeoutMs = timeoutMs;
    options.mergeStderr = true;
    options.workInScratch = true;
    options.folders = {"cards"};
    SimRun run = runSim(args, {client, "--gtest_filter=" + filter}, options);
    if (run.status != 0) {
        // Only the last 6000 bytes of the log are kept, so failure messages stay bounded.
        const size_t keep = 6000;
        run.out += "\n--- simulator log (last part) ---\n";
        run.out += run.log.size() > keep ? run.log.substr(run.log.size() - keep) : run.log;
    }
    return run;
}

void expectScenarioPasses(const SimScenario& scenario, const std::string& client, int timeoutMs) {
    const SimRun r = runScenario(scenario.sim, client, scenario.filter, timeoutMs);
    EXPECT_EQ(0, r.status) << r.out;
    // A filter that matched no test would otherwise pass with status 0.
    EXPECT_EQ(std::string::npos, r.out.find("Running 0 tests")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("[  PASSED  ]")) << r.out;
}

}  // namespace kqtest
