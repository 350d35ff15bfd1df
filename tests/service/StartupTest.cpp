/*
 * Starts devhttpd processes and checks how they start and end: on a port the system picks, on a
 * port another instance already holds, and under each termination signal. Most cases go through
 * the Devhttpd helper. The case where the process must keep waiting is forked by hand, with its
 * output sent to a file that the parent polls. HeartBeats tells whether a port still answers as
 * devhttpd does.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "Devhttpd.h"
#include "StartupReplies.h"

namespace {

TEST(Startup, PortZeroListensOnThePortTheSystemPicksAndShowsIt) {
    kqtest::Devhttpd service;
    ASSERT_TRUE(service.start({"http_port", "0"}, kqtest::PortChoice::AsGiven));
    ASSERT_NE(service.port(), 0);
    EXPECT_TRUE(HeartBeats(service.port()));
    EXPECT_EQ(service.stop(SIGTERM), 0);
    // Checked after stop, so all output is in. The Webapi lines must carry the port the system
    // chose.
    EXPECT_NE(service.output().find(WebapiLines(std::to_string(service.port()))), std::string::npos)
        << service.output();
}

// Without a port file the service waits for its signal as it always has, and
// says on standard error why it serves nothing.
TEST(Startup, APortInUseWithoutAPortFileIsReportedAndWaitsForTheSignal) {
    kqtest::Devhttpd first;
    ASSERT_TRUE(first.start());
    const std::string port = std::to_string(first.port());
    ScratchDir dir;
    const std::string output = dir.path() + "/output.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Standard output goes to the file, and standard error is duplicated onto it, so both
        // streams land in one file. 126 marks a failed setup and 127 a failed exec.
        if (chdir(dir.path().c_str()) != 0 || freopen(output.c_str(), "w", stdout) == nullptr ||
            dup2(fileno(stdout), STDERR_FILENO) < 0) {
            _exit(126);
        }
        execl(DEVHTTPD_PATH, DEVHTTPD_PATH, "http_port", port.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Its last words before the wait are the routes, after the message.
    const std::string lastRoute = "/api/call_method/heart_beat\n";
    std::string text;
    // Up to 6000 rounds of 10 ms, about a minute. The child must not exit, since without a port
    // file it waits for its signal.
    for (int i = 0; i < 6000 && text.find(lastRoute) == std::string::npos; ++i) {
        ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "devhttpd ended: " << text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream file(output);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find("devhttpd: cannot listen on port " + port + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(WebapiLines(port)), std::string::npos) << text;
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Even a service that never listened exits 0 on SIGTERM.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The first instance is untouched by the failed second one.
    EXPECT_TRUE(HeartBeats(first.port()));
}

TEST(Startup, APortInUseEndsItWithStatusOneAndAMessage) {
    kqtest::Devhttpd first;
    ASSERT_TRUE(first.start());
    const std::string port = std::to_string(first.port());
    kqtest::Devhttpd second;
    const ::testing::AssertionResult started =
        second.start({"http_port", port}, kqtest::PortChoice::AsGiven);
    // Unlike the forked run, this start fails with exit status 1, and no route is printed.
    EXPECT_FALSE(started);
    EXPECT_NE(std::string(started.message()).find("(exit status 1)"), std::string::npos)
        << started.message();
    EXPECT_NE(second.output().find("devhttpd: cannot listen on port " + port + "\n"),
              std::string::npos)
        << second.output();
    EXPECT_EQ(second.output().find("Webapi:"), std::string::npos) << second.output();
    EXPECT_TRUE(HeartBeats(first.port()));
}

// Under the sanitizers a shutdown that freed something twice or touched a
// released SDK object would also end with a report and a non-zero status.
TEST(Startup, TerminationSignalsReleaseTheSdkAndExitZero) {
    for (int signal : {SIGTERM, SIGINT, SIGQUIT, SIGABRT}) {
        kqtest::Devhttpd service;
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(HeartBeats(service.port()));
        // releaseSDK is absent while the service runs, so the later match shows the release came
        // with the stop.
        EXPECT_EQ(service.serviceLog().find("releaseSDK"), std::string::npos);
        EXPECT_EQ(service.stop(signal), 0) << signal << "\n" << service.output();
        const std::string log = service.serviceLog();
        // The release is searched for after initSDK, so it must follow initialization in the log.
        const size_t init = log.find("initSDK");
        ASSERT_NE(init, std::string::npos) << log;
        EXPECT_NE(log.find("releaseSDK", init), std::string::npos) << log;
        // After the stop, nothing answers on the port.
        EXPECT_FALSE(HeartBeats(service.port()));
    }
}

}  // namespace
