// The SDK loader on directory trees made here, with stand-in SDK libraries.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "LibCR80SDK.h"
#include "ScratchDir.h"

using kqtest::readFile;
using kqtest::ScratchDir;

namespace {

using Files = std::map<std::string, std::string>;
using Libs = std::map<void*, std::string>;

// Each test notes the libraries the loader opened in its own file.
class Cr80Loader : public ::testing::Test {
  protected:
    void SetUp() override {
        // Stops the test at once if the scratch tree could not be made, because every path the
        // test builds starts from it.
        ASSERT_FALSE(tree.path().empty());
        opened = tree.path() + "/opened.txt";
        // Names this test's record file through CR80STUB_OPENED, overwriting any earlier value.
        // The tests read the file back and expect one full library path per line, in opening
        // order, or an empty string when nothing was opened.
        setenv("CR80STUB_OPENED", opened.c_str(), 1);
    }
    // The libraries loaded stay open, as in the program.
    void TearDown() override { unsetenv("CR80STUB_OPENED"); }

    // Walks and loads like the program does, with this test's maps; the trace.
    std::string searchAndLoad(const std::string& dir) {
        // The loader reports each step on standard output, and the tests search these lines for
        // paths and their order. So both calls run inside one capture.
        testing::internal::CaptureStdout();
        // Fills files with each accepted file name and its directory. The directory ends in a
        // slash: "/t/one/" for "/t/one/KQCR80Printer.so".
        findSOFiles(files, dir.c_str());
        // Loads from the name-to-directory map. Only objects that loaded fully go into libs, keyed
        // by the object's pointer, with the file name as the value.
        AsyncLibLoad(libs, files);
        return testing::internal::GetCapturedStdout();
    }

    // Each test gets a new fixture, so the tree, the record path and both maps start empty every
    // time.
    ScratchDir tree;
    std::string opened;
    Files files;
    Libs libs;
};

TEST_F(Cr80Loader, TreeWithoutAcceptedNamesLoadsNothing) {
    // Names with ".so" in them, but none of the four accepted ones: never opened.
    tree.copy(STUB_FULL, "a/libother.so");
    // A suffix after ".so", a lower-case name and an upper-case "SO" each differ from an accepted
    // name, so only an exact match counts.
    tree.copy(STUB_FULL, "a/b/KQCR80Printer.so.1");
    tree.copy(STUB_FULL, "kqcr80printer.so");
    tree.copy(STUB_FULL, "c/KQCR80Printer.SO");
    tree.write("c/notes.txt", "x");
    const std::string trace = searchAndLoad(tree.path());
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(libs.empty());
    // A "mapFileLst" line is printed only when a name is added, so its absence shows that nothing
    // was inserted.
    EXPECT_EQ(std::string::npos, trace.find("mapFileLst"));
    EXPECT_EQ("", readFile(opened));
    // The walk went down into every directory.
    EXPECT_NE(std::string::npos, trace.find("in findSOFiles1:" + tree.path() + "/a/b\n"));
}

TEST_F(Cr80Loader, FirstFileOfANameMetInTheWalkWins) {
    const std::string first = tree.copy(STUB_FULL, "one/KQCR80Printer.so");
    const std::string second = tree.copy(STUB_FULL, "two/KQCR80Printer.so");
    tree.copy(STUB_FULL, "two/MX2280Printer.so");
    // The walk takes entries in the order the directory lists them.
    std::string firstDir;
    DIR* d = opendir(tree.path().c_str());
    ASSERT_NE(nullptr, d);
    // readdir gives no sorted order, so the test finds out whether "one" or "two" is listed first
    // and expects that copy to win.
    while (const dirent* e = readdir(d)) {
        if (firstDir.empty() && (!std::strcmp(e->d_name, "one") || !std::strcmp(e->d_name, "two")))
            firstDir = e->d_name;
    }
    closedir(d);
    // copy returns the full path of the copied file, which is what the record file holds for the
    // opened library.
    const std::string winner = firstDir == "one" ? first : second;

    const std::string trace = searchAndLoad(tree.path());
    ASSERT_EQ(2u, files.size());
    // The map keeps the directory of the first file with this name, with a trailing slash.
    EXPECT_EQ(tree.path() + "/" + firstDir + "/", files["KQCR80Printer.so"]);
    EXPECT_EQ(tree.path() + "/two/", files["MX2280Printer.so"]);
    EXPECT_NE(std::string::npos, trace.find("mapFileLst 增加KQCR80Printer.so : " + tree.path() +
                                            "/" + firstDir + "/\n"));
    ASSERT_EQ(2u, libs.size());
    // std::map sorts its keys and "K" comes before "M", so KQCR80Printer.so is opened before
    // MX2280Printer.so. The losing duplicate is never opened.
    EXPECT_EQ(winner + "\n" + tree.path() + "/two/MX2280Printer.so\n", readFile(opened));
    // Each kept object has every entry point.
    for (auto& [object, name] : libs) {
        // The keys of libs are the loaded SDK objects, so they can be cast back to inspect their
        // handle and entry points.
        auto* sdk = static_cast<LibCR80SDK*>(object);
        EXPECT_NE(nullptr, sdk->libHandle);
        EXPECT_NE(nullptr, sdk->libCR80LibInit);
        // libCR80SetEraseRect is the entry point looked up last, so if it is set, the lookup ran
        // to its end.
        EXPECT_NE(nullptr, sdk->libCR80SetEraseRect);
    }
}

TEST_F(Cr80Loader, LibraryWithoutTheLastEntryPointIsOpenedReportedAndLeftOut) {
    // STUB_NO_ERASE lacks libCR80SetEraseRect. The record still shows the file was opened, but
    // libs stays empty.
    const std::string path = tree.copy(STUB_NO_ERASE, "x/T415RWPrinter.so");
    const std::string trace = searchAndLoad(tree.path());
    ASSERT_EQ(1u, files.size());
    EXPECT_TRUE(libs.empty());
    EXPECT_EQ(path + "\n", readFile(opened));
    // Steps 1, 4 and 5 appear in order, and step 5 names the missing symbol and the full path.
    EXPECT_NE(std::string::npos, trace.find("AsyncLibLoadT415RWPrinter.so:" + tree.path() +
                                            "/x/\n"
                                            "in LoadLibCR80SDK1\nin LoadLibCR80SDK4\n"
                                            "in LoadLibCR80SDK5无法加载函数libCR80SetEraseRect" +
                                            path + "\n"))
        << trace;
    // Step 6 appears when loading succeeds (see the last test), so its absence shows that loading
    // stopped at the missing symbol.
    EXPECT_EQ(std::string::npos, trace.find("in LoadLibCR80SDK6"));
}

TEST_F(Cr80Loader, SymbolicLinkToADirectoryIsNotFollowed) {
    // A second tree, so that the link's target lies outside the directory being searched.
    ScratchDir outside;
    outside.copy(STUB_FULL, "lib/QuillonPrinter.so");
    ASSERT_EQ(0, symlink((outside.path() + "/lib").c_str(), (tree.path() + "/link").c_str()));
    const std::string trace = searchAndLoad(tree.path());
    EXPECT_TRUE(files.empty());
    // The link is reported by step 3 of the walk, but the walk does not enter it.
    EXPECT_NE(std::string::npos, trace.find("in findSOFiles3" + tree.path() + "/link\n"));
    EXPECT_EQ(std::string::npos, trace.find("in findSOFiles1:" + tree.path() + "/link"));
}

TEST_F(Cr80Loader, DirectoryThatCannotBeOpenedContributesNothing) {
    const std::string missing = tree.path() + "/missing";
    const std::string trace = searchAndLoad(missing);
    // Exact equality: for a directory that cannot be opened, only steps 1 and 2 are printed and
    // nothing follows.
    EXPECT_EQ("in findSOFiles1:" + missing + "\nin findSOFiles2:" + missing + "\n", trace);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(libs.empty());
}

TEST_F(Cr80Loader, FilesThatCannotBeLoaded) {
    struct Case {
        const char* subdir;
        const char* content;  // null: no file at all
        const char* expected;
    };
    const Case cases[] = {
        {"missing", nullptr, "in LoadLibCR80SDK2无法加载"},
        {"text", "not a library", "in LoadLibCR80SDK3无法加载函数DLL "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subdir);
        // tree.dir makes the subdirectory. The slash is added because the loader joins the
        // directory and file name as they are, as the expected trace shows.
        const std::string dir = tree.dir(c.subdir) + "/";
        if (c.content) tree.write(std::string(c.subdir) + "/KQCR80Printer.so", c.content);
        LibCR80SDK sdk;
        testing::internal::CaptureStdout();
        EXPECT_EQ(-1, sdk.LoadLibCR80SDK("KQCR80Printer.so", dir.c_str()));
        const std::string trace = testing::internal::GetCapturedStdout();
        // loadFinished is set even when loading fails.
        EXPECT_TRUE(sdk.loadFinished);
        EXPECT_EQ(nullptr, sdk.libHandle);
        // A find result of 0 means the trace begins with this text.
        EXPECT_EQ(0u, trace.find(std::string("in LoadLibCR80SDK1\n") + c.expected + dir +
                                 "KQCR80Printer.so"))
            << trace;
    }
}

TEST_F(Cr80Loader, NullNamesOpenNothing) {
    struct Case {
        const char* name;
        const char* dir;
    };
    // Kept in a named string so that the c_str pointer in the cases stays valid through the loop.
    const std::string dir = tree.path() + "/";
    const Case cases[] = {
        {nullptr, dir.c_str()}, {"KQCR80Printer.so", nullptr}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        LibCR80SDK sdk;
        testing::internal::CaptureStdout();
        EXPECT_EQ(-1, sdk.LoadLibCR80SDK(c.name, c.dir));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(sdk.loadFinished);
        EXPECT_EQ(nullptr, sdk.libHandle);
    }
    testing::internal::CaptureStdout();
    // A null start directory prints nothing and adds nothing.
    findSOFiles(files, nullptr);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(files.empty());
}

TEST_F(Cr80Loader, StartDirectoryTooLongForItsBufferIsNotSearched) {
    std::string dir = tree.path();
    while (dir.size() < 300) dir = tree.dir(dir.substr(tree.path().size()) + "/deeper");
    // The extra 1 drops the leading slash, giving copy a path relative to the tree.
    tree.copy(STUB_FULL, dir.substr(tree.path().size() + 1) + "/KQCR80Printer.so");
    testing::internal::CaptureStdout();
    SearchLibrary(files, dir.data());
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(files.empty());
    // SearchLibrary prints its steps 3 and 4 with no findSOFiles line between them, so the walk
    // never started and the library placed there is not found.
    EXPECT_EQ("in SearchLibrary\nin SearchLibrary3\nin SearchLibrary4\n", trace);
}

// The process-wide maps: searched once, loaded once.
TEST_F(Cr80Loader, SecondCallAfterASuccessfulSearchDoesNothing) {
    tree.copy(STUB_FULL, "sdk/KQCR80Printer.so");
    const std::string sdkDir = tree.path() + "/sdk/";
    std::string start = tree.path();
    testing::internal::CaptureStdout();
    // libC80_loadLibrary takes a non-const char*, hence data() on a local string.
    libC80_loadLibrary(start.data());
    const std::string trace = testing::internal::GetCapturedStdout();
    const char* const inOrder[] = {"in libC80_loadLibrary2\nin SearchLibrary\nin SearchLibrary3\n",
                                   "in findSOFiles1:",
                                   "mapFileLst 增加KQCR80Printer.so : ",
                                   "in SearchLibrary4\nin libC80_loadLibrary3[]1\n",
                                   "AsyncLibLoadKQCR80Printer.so:",
                                   "in LoadLibCR80SDK1\nin LoadLibCR80SDK4\nin LoadLibCR80SDK6\n"
                                   "in libC80_loadLibrary4\n"};
    // Each search starts where the previous part was found, so the parts must appear in this
    // order; other output may lie between them.
    size_t at = 0;
    for (const char* part : inOrder) {
        at = trace.find(part, at);
        ASSERT_NE(std::string::npos, at) << part << "\n" << trace;
    }
    // mapLibs and mapFileLst are static members shared by the whole process. The other tests pass
    // their own maps, so these are filled here.
    ASSERT_EQ(1u, LibCR80SDK::mapLibs.size());
    EXPECT_EQ(sdkDir, LibCR80SDK::mapFileLst["KQCR80Printer.so"]);
    EXPECT_EQ("KQCR80Printer.so", LibCR80SDK::mapLibs.begin()->second);

    testing::internal::CaptureStdout();
    // A repeat call with the same start, and a call with a null start, both print nothing and load
    // nothing more.
    libC80_loadLibrary(start.data());
    libC80_loadLibrary(nullptr);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1u, LibCR80SDK::mapLibs.size());
    // The record holds a single line, so the library was opened only once across all three calls.
    EXPECT_EQ(sdkDir + "KQCR80Printer.so\n", readFile(opened));
}

}  // namespace
