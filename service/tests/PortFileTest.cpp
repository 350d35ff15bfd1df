/*
 * Checks WritePortFile: the file ends up holding just the port number and a newline, and no other
 * entry is left beside it. A missing folder makes the call fail with an error that quotes the
 * path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PortFile.h"
#include "support/TestHttp.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(PortFile, ReplacesTheFileWithTheNumberAndLeavesNothingBeside) {
    ScratchDir dir;
    const std::string path = dir.path() + "/port";
    // The stale text is longer than any port, so a write that did not truncate would leave its
    // tail behind.
    dir.write("port", "stale text that is longer than a port\n");
    std::string error;
    ASSERT_TRUE(WritePortFile(path, 65535, error)) << error;
    EXPECT_EQ(ReadAll(path), "65535\n");
    ASSERT_TRUE(WritePortFile(path, 80, error)) << error;
    EXPECT_EQ(ReadAll(path), "80\n");
    size_t entries = 0;
    // Exactly one entry must remain, so no temporary file is left next to the port file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "port");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(PortFile, AFolderThatIsMissingIsAnErrorNamingTheFile) {
    ScratchDir dir;
    const std::string path = dir.path() + "/missing/port";
    std::string error;
    EXPECT_FALSE(WritePortFile(path, 12531, error));
    // The error must contain the path in double quotes.
    EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
}

}  // namespace
