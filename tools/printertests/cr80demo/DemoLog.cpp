/*
 * Tracks the program's location and the log4cpp setup. initSys and finalSys toggle a flag so that
 * each acts once per arm. writeLog echoes every message to standard output, makes sure the service
 * log is attached, and writes the message at DEBUG. A named log gets its own category and file the
 * first time its name is used. openLog chooses the directory in this order: the one given, then
 * the default subdirectory of _DllDir, then a fixed entry relative to the working directory. When
 * none exists it attaches nothing.
 */
#include "DemoLog.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <log4cpp/Category.hh>
#include <log4cpp/PatternLayout.hh>
#include <log4cpp/RollingFileAppender.hh>
#include <map>

namespace {

// Starts true, so the first initSys runs.
bool ApplicationTerminated = true;
bool initLoged = false;
// Log names writeLog has already tried to open; emplace reports a repeat, so each name is opened
// at most once even if its file could not be attached.
std::map<std::string, std::string> Logs_defualt;

const char* const kServiceCategory = "RollingFile";
const char* const kDefaultSubdir = "/kqlogs/kq_server_logs/";
const char* const kWorkingDirEntry = "\\home\\kqlogs\\kq_server_logs\\";

bool exists(const std::string& path, bool directory) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (!directory || S_ISDIR(st.st_mode));
}

// Attaches a rolling file to `category`; false when no log directory exists.
bool openLog(const char* name, const char* directory, const std::string& category) {
    // A null or empty directory starts the search.
    std::string prefix = directory ? directory : "";
    if (prefix.empty()) {
        const std::string defaultDir = std::string(_DllDir) + kDefaultSubdir;
        if (exists(defaultDir, true)) {
            prefix = defaultDir;
        } else if (exists(kWorkingDirEntry, false)) {
            prefix = kWorkingDirEntry;
        } else {
            return false;
        }
    }
    const std::string appenderName = name ? name : "";
    const std::string path =
        prefix + (appenderName.empty() ? std::string(_FileName) : appenderName) + ".log";
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    // Rolls at 1 MiB, keeps 20 backups, appends to an existing file, and creates files with mode
    // 0644.
    auto* appender = new log4cpp::RollingFileAppender(appenderName, path, 1048576, 20, true, 0644);
    auto* layout = new log4cpp::PatternLayout();
    layout->setConversionPattern("%d: %p %c %x: %m%n");
    appender->setLayout(layout);  // the appender owns its layout
    log4cpp::Category& c = log4cpp::Category::getInstance(category);
    c.addAppender(appender);  // and the category its appender
    c.setPriority(log4cpp::Priority::DEBUG);
    return true;
}

}  // namespace

void initSys() {
    if (!ApplicationTerminated) return;
    ApplicationTerminated = false;
    kqbase::findProgramLocation();
}

void finalSys() {
    if (ApplicationTerminated) return;
    ApplicationTerminated = true;
    ReleaseLibrary();
}

void ReleaseLibrary() {}

void initLogs(const char* name, const char* directory) {
    if (initLoged) return;
    // The default directory is built from _DllDir, so the location must be known first.
    if (_DllDir[0] == 0) initSys();
    initLoged = openLog(name, directory, kServiceCategory);
}

void initLogs2(const char* name, const char* directory) {
    // No once-guard here; writeLog's name set keeps a named log from getting a second appender.
    openLog(name, directory, name ? name : "");
}

void writeLog(std::string message, std::string, std::string logName, std::string directory) {
    std::printf("%s\n", message.c_str());
    std::fflush(stdout);
    initSys();
    initLogs("", "");
    std::string category = kServiceCategory;
    if (!logName.empty()) {
        category = logName;
        // The directory argument counts only on a name's first use.
        if (Logs_defualt.emplace(logName, logName).second)
            initLogs2(logName.c_str(), directory.c_str());
    }
    log4cpp::Category::getInstance(category).debug(message);
}
