// The real devhttpd for one test. It runs in a scratch folder of its own (its
// working folder, so ./web is the folder's own) with its output in a file, on
// a port the system picks unless the test asks for the port its arguments
// name. It is ready once it has written its port file and answered /version
// there; it must end with status 0, since a sanitizer report shows only there.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/TestHttp.h"

namespace kqtest {

enum class PortChoice {
    Free,     // "http_port 0" after the arguments: the system picks the port
    AsGiven,  // the port the arguments name, or the default one
};

class Devhttpd {
  public:
    // Makes the scratch folder, with the entry the SDK's log needs (see serviceLog).
    Devhttpd();
    // Stops a service still running with SIGTERM; fails the test unless it exits with 0.
    ~Devhttpd();
    Devhttpd(const Devhttpd&) = delete;
    Devhttpd& operator=(const Devhttpd&) = delete;

    // Runs devhttpd port_file FILE ARGS [http_port 0] and waits until FILE names
    // the port and devhttpd answers there. A failure says why and shows devhttpd's
    // output: it ended first, its port file is wrong, or something else answered.
    ::testing::AssertionResult start(const std::vector<std::string>& args = {},
                                     PortChoice choice = PortChoice::Free);
    // Sends the signal and collects the exit: the exit status, 128 + the signal
    // that ended it, or -1 when nothing was running.
    int stop(int signal = SIGTERM);

    bool running() const { return mPid > 0; }
    uint16_t port() const { return mPort; }
    std::string output() const;
    // The SDK's service log. Before the program knows its own folder the SDK
    // looks for the entry "\home\kqlogs\kq_server_logs\" in the working folder
    // and writes its log beside it under that prefix.
    std::string serviceLog() const;
    const ScratchDir& dir() const { return mDir; }

  private:
    // Waits for the port file or the end of the process.
    ::testing::AssertionResult awaitPortFile(int watch);
    // Kills a process still running; the failure with the end of the output.
    ::testing::AssertionResult failure(const std::string& what);
    // Waits for the process to end and forgets it; its wait status.
    int reap();
    std::string outputTail() const;

    ScratchDir mDir;
    pid_t mPid = -1;
    int mPidFd = -1;
    uint16_t mPort = 0;
};

}  // namespace kqtest
