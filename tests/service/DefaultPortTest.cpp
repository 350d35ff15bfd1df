// devhttpd on fixed ports: its default port and ports named on the command
// line. Each CTest entry holds its port's lock (CMakeLists.txt), so no other
// test of the suite takes the port meanwhile; another program holding it
// fails the test with devhttpd's own message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Devhttpd.h"
#include "StartupReplies.h"

namespace {

using kqtest::PortChoice;

// Both runs need the default port, so they share one test.
TEST(FixedPort, DefaultPortWithoutArgumentsOrWithAMissingValue) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"http_port"}}) {
        kqtest::Devhttpd service;
        ASSERT_TRUE(service.start(args, PortChoice::AsGiven)) << "port 12531 must be free";
        EXPECT_EQ(service.port(), 12531);
        EXPECT_TRUE(HeartBeats(12531));
        EXPECT_EQ(service.stop(SIGTERM), 0);
        const std::string output = service.output();
        EXPECT_NE(output.find(WebapiLines("12531")), std::string::npos) << output;
    }
}

TEST(FixedPort, HttpPortMovesTheService) {
    kqtest::Devhttpd service;
    ASSERT_TRUE(service.start({"http_port", "9000"}, PortChoice::AsGiven))
        << "port 9000 must be free";
    EXPECT_EQ(service.port(), 9000);
    EXPECT_TRUE(HeartBeats(9000));
    EXPECT_EQ(service.stop(SIGTERM), 0);
    EXPECT_NE(service.output().find(WebapiLines("9000")), std::string::npos);
}

TEST(FixedPort, PortsAboveSixteenBitsListenOnTheLowBits) {
    kqtest::Devhttpd service;
    ASSERT_TRUE(service.start({"http_port", "70000"}, PortChoice::AsGiven))
        << "port 4464 must be free";
    EXPECT_EQ(service.port(), 4464);
    EXPECT_TRUE(HeartBeats(4464));
    EXPECT_EQ(service.stop(SIGTERM), 0);
    EXPECT_NE(service.output().find(WebapiLines("70000")), std::string::npos);
}

}  // namespace
