/*
 * Tests the named and service logs and the start-up routine that records where the program lives.
 * A named log opens once, in the first directory it is given, and writes every record at DEBUG. A
 * missing default directory is not tried again, and without that directory a working-folder entry
 * named with the backslashed folder text takes its place. initialization sets the name and path
 * globals to the running executable's once until finalization re-arms it, and on the service log
 * it writes its two start records once per finalization.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/Process.h"
#include "core/ServiceLog.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class NamedLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The path globals such as _DllDir are read by the tests below, so initialization runs
        // first.
        initialization();
        base_ = fs::temp_directory_path() / ("kqlogs-" + std::to_string(getpid()));
        fs::create_directories(base_ / "a");
        fs::create_directories(base_ / "b");
    }
    void TearDown() override { fs::remove_all(base_); }
    fs::path base_;
};

TEST_F(NamedLogTest, NamedLogOpensOnceInTheFirstDirectory) {
    std::string first = (base_ / "a").string() + "/";
    std::string second = (base_ / "b").string() + "/";
    writeLog("first record", "DEBUG", "cam", first);
    // The second directory and the ERROR level are both ignored: the log opened under a/ keeps
    // receiving records.
    writeLog("second record", "ERROR", "cam", second);

    std::string content = readAll(base_ / "a" / "cam.log");
    EXPECT_NE(content.find("DEBUG cam"), std::string::npos) << content;
    EXPECT_NE(content.find("first record"), std::string::npos);
    EXPECT_NE(content.find("second record"), std::string::npos) << "any level is written at DEBUG";
    EXPECT_FALSE(fs::exists(base_ / "b" / "cam.log"));
}

TEST_F(NamedLogTest, MissingDefaultDirectoryIsNotRetried) {
    fs::path defaultDir = fs::path(_DllDir) / "kqlogs" / "kq_server_logs";
    ASSERT_FALSE(fs::exists(defaultDir));
    writeLog("lost", "DEBUG", "retrytest", "");
    // Creating the directory after the first write does not help, because the second record is not
    // written either.
    fs::create_directories(defaultDir);
    writeLog("still lost", "DEBUG", "retrytest", "");
    EXPECT_FALSE(fs::exists(defaultDir / "retrytest.log"));
    fs::remove_all(fs::path(_DllDir) / "kqlogs");
}

// Without the default folder, an entry of the working folder named with the
// backslashed folder text is the prefix: the file is that text + name + ".log".
TEST_F(NamedLogTest, WorkingFolderEntryStandsInForTheDefaultFolder) {
    ASSERT_FALSE(fs::exists(fs::path(_DllDir) / "kqlogs" / "kq_server_logs"));
    // On Linux the backslashes are ordinary name characters, so this is a single entry of the
    // working folder.
    const std::string entry = "\\home\\kqlogs\\kq_server_logs\\";
    fs::create_directories(base_ / entry);
    const fs::path previous = fs::current_path();
    fs::current_path(base_);
    // A name is opened once per process: each run of the test takes a new one.
    static int round = 0;
    // The counter lives across repeated runs of the test in one process, such as with
    // --gtest_repeat.
    const std::string name = "wdtest" + std::to_string(round++);
    testing::internal::CaptureStdout();
    writeLog("in the working folder", "DEBUG", name, "");
    const std::string printed = testing::internal::GetCapturedStdout();
    fs::current_path(previous);
    EXPECT_EQ(printed, entry + name + ".log\n");
    const std::string content = readAll(base_ / (entry + name + ".log"));
    EXPECT_NE(content.find("DEBUG " + name + " : in the working folder"), std::string::npos)
        << content;
}

// initialization learns where the program lives once; finalization re-arms it.
TEST_F(NamedLogTest, InitializationActsOncePerFinalization) {
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(std::string(_FileName), exe.filename().string());
    for (const char* dir : {_cAppPath, _cDllPath, _AppDir, _DllDir}) {
        EXPECT_EQ(std::string(dir), exe.parent_path().string());
    }

    // Clearing the first character shows whether a second initialization rewrites _FileName.
    _FileName[0] = '\0';
    initialization();
    EXPECT_STREQ(_FileName, "") << "a second call does nothing";
    finalization();
    initialization();
    EXPECT_EQ(std::string(_FileName), exe.filename().string()) << "runs again after finalization";
}

size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    // The search resumes one byte after each match, so overlapping matches are counted.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The service log: its path is announced on standard output, every record is
// written at DEBUG whatever level the caller names, and initialization writes
// its two records once per finalization.
TEST_F(NamedLogTest, ServiceLogRecordsAtDebugAndStartRecordsOncePerFinalization) {
    fs::create_directories(base_ / "svc");
    const std::string dir = (base_ / "svc").string() + "/";
    testing::internal::CaptureStdout();
    initLogs("svctest", dir.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), dir + "svctest.log\n");

    writeLog("an error record", "ERROR", "", "");
    initialization();  // already ran: writes nothing
    finalization();
    // The first call after finalization writes the two start records and the next call writes
    // nothing, so each record appears once below.
    initialization();
    initialization();

    const std::string content = readAll(base_ / "svc" / "svctest.log");
    EXPECT_EQ(countOf(content, ": DEBUG RollingFile : an error record\n"), 1u) << content;
    EXPECT_EQ(countOf(content, ": DEBUG RollingFile : initialization\n"), 1u) << content;
    const std::string where = fs::read_symlink("/proc/self/exe").parent_path().string();
    // The second start record lists the four paths, each after \r\n and a label, and ends in a
    // single \n.
    const std::string report = "\r\n DLL:" + where + "\r\n EXE:" + where + "\r\n ExeDic:" + where +
                               "\r\n DllDic:" + where + "\n";
    EXPECT_EQ(countOf(content, ": DEBUG RollingFile : " + report), 1u) << content;
    // The plain initialization record precedes the path report.
    EXPECT_LT(content.find("initialization\n"), content.find(report)) << content;
}

TEST_F(NamedLogTest, ServiceRecordWithoutAnyFileIsHarmless) {
    writeLog("to nowhere", "ERROR", "", "");
    SUCCEED();
}

}  // namespace
