#include <gtest/gtest.h>

#include "Devhttpd.h"
#include "StartupReplies.h"

namespace {

TEST(Startup, PortZeroListensOnThePortTheSystemPicksAndShowsIt) {
    kqtest::Devhttpd service;
    ASSERT_TRUE(service.start({"http_port", "0"}, kqtest::PortChoice::AsGiven));
    ASSERT_NE(service.port(), 0);
    EXPECT_TRUE(HeartBeats(service.port()));
    EXPECT_EQ(service.stop(SIGTERM), 0);
    EXPECT_NE(service.output().find(WebapiLines(std::to_string(service.port()))), std::string::npos)
        << service.output();
}

TEST(Startup, APortInUseEndsItWithStatusOneAndAMessage) {
    kqtest::Devhttpd first;
    ASSERT_TRUE(first.start());
    const std::string port = std::to_string(first.port());
    kqtest::Devhttpd second;
    const ::testing::AssertionResult started =
        second.start({"http_port", port}, kqtest::PortChoice::AsGiven);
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
    for (int signal : {SIGTERM, SIGINT, SIGQUIT}) {
        kqtest::Devhttpd service;
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(HeartBeats(service.port()));
        EXPECT_EQ(service.serviceLog().find("releaseSDK"), std::string::npos);
        EXPECT_EQ(service.stop(signal), 0) << signal << "\n" << service.output();
        const std::string log = service.serviceLog();
        const size_t init = log.find("initSDK");
        ASSERT_NE(init, std::string::npos) << log;
        EXPECT_NE(log.find("releaseSDK", init), std::string::npos) << log;
        EXPECT_FALSE(HeartBeats(service.port()));
    }
}

}  // namespace
