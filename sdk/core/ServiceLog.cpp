/*
 * Picks a file for the service log or a named log, and attaches log4cpp rolling appenders to those
 * files only when the first record needs them. initLogs and initLogs2 go through chooseLogFile,
 * which works out the path and queues a PendingLog. writeLog and serviceLogWanted take logMutex
 * and empty the queue through attachPending before they look up a category. A category gets DEBUG
 * priority only when a file is attached here, so until then its debug records are skipped without
 * being formatted.
 */
#include "core/ServiceLog.h"

#include <sys/stat.h>

#include <cstdio>
#include <log4cpp/Category.hh>
#include <log4cpp/PatternLayout.hh>
#include <log4cpp/RollingFileAppender.hh>
#include <map>
#include <mutex>
#include <vector>

#include "core/Process.h"

namespace {

// Each file rolls over at 1 MiB and keeps 20 backups, so one log holds at most about 21 MiB on
// disk.
constexpr size_t kMaxFileSize = 1048576;
constexpr unsigned int kBackups = 20;
constexpr mode_t kFileMode = 0644;
// log4cpp pattern: date, priority, category, nested diagnostic context, message, newline.
const char* const kPattern = "%d: %p %c %x: %m%n";
// Used by initLogs, and by writeLog when logName is empty.
const char* const kServiceCategory = "RollingFile";
const char* const kDefaultSubdir = "kqlogs/kq_server_logs/";
const char* const kWorkingDirEntry = "\\home\\kqlogs\\kq_server_logs\\";

// An appender whose file has been chosen but not yet attached. The service
// log is chosen during static registration, possibly before the logging
// library's own statics exist, so appenders are attached on the first record.
struct PendingLog {
    std::string appenderName;
    std::string category;
    std::string path;
};

// Function-local statics, so the mutex and the queue exist on first use, even when that use comes
// from another static initialiser.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

std::vector<PendingLog>& pendingLogs() {
    static std::vector<PendingLog> pending;
    return pending;
}

// Names whose file writeLog has already asked for; only grows.
std::map<std::string, std::string>& Logs_defualt() {
    static std::map<std::string, std::string> names;
    return names;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The caller must hold logMutex. Each queued entry gets a new appender and layout, which are
// handed to log4cpp by pointer. The queue is then cleared, so each entry is attached only once.
void attachPending() {
    for (const PendingLog& log : pendingLogs()) {
        auto* appender = new log4cpp::RollingFileAppender(log.appenderName, log.path, kMaxFileSize,
                                                          kBackups, true, kFileMode);
        auto* layout = new log4cpp::PatternLayout();
        layout->setConversionPattern(kPattern);
        appender->setLayout(layout);
        log4cpp::Category& category = log4cpp::Category::getInstance(log.category);
        category.addAppender(appender);
        category.setPriority(log4cpp::Priority::DEBUG);
    }
    pendingLogs().clear();
}

// An empty directory falls back first to the default subdirectory of _DllDir, if it is a
// directory, and then to kWorkingDirEntry, if it exists. Example: with _DllDir "/opt/kq" and name
// "audit", the path is "/opt/kq/kqlogs/kq_server_logs/audit.log". A null name uses _FileName
// instead. When neither fallback exists, nothing is queued and the category gets no file.
void chooseLogFile(const char* name, const char* directory, const std::string& category) {
    std::string prefix = directory ? directory : "";
    if (prefix.empty()) {
        std::string defaultDir = std::string(_DllDir) + "/" + kDefaultSubdir;
        if (isDirectory(defaultDir)) {
            prefix = defaultDir;
        } else if (exists(kWorkingDirEntry)) {
            prefix = kWorkingDirEntry;
        } else {
            return;
        }
    }
    std::string appenderName = name ? name : "";
    std::string path =
        prefix + (appenderName.empty() ? std::string(_FileName) : appenderName) + ".log";
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    // Only the push is locked; the stat calls and the print stay outside the lock.
    std::lock_guard<std::mutex> lock(logMutex());
    pendingLogs().push_back({appenderName, category, path});
}

}  // namespace

void initLogs(const char* name, const char* directory) {
    chooseLogFile(name, directory, kServiceCategory);
}

void initLogs2(const char* name, const char* directory) {
    chooseLogFile(name, directory, name ? name : "");
}

namespace {

// Looked up once; records below its priority (no file attached) cost no formatting.
log4cpp::Category& serviceCategory() {
    static log4cpp::Category& service = log4cpp::Category::getInstance(kServiceCategory);
    return service;
}

}  // namespace

bool serviceLogWanted() {
    std::lock_guard<std::mutex> lock(logMutex());
    attachPending();
    return serviceCategory().isDebugEnabled();
}

void writeLog(std::string message, std::string /*level*/, std::string logName,
              std::string directory) {
    std::string category = logName.empty() ? kServiceCategory : logName;
    if (!logName.empty()) {
        bool first;
        {
            std::lock_guard<std::mutex> lock(logMutex());
            // emplace returns true only the first time a name is seen. So a named log is queued
            // once, and the directory given in later calls is ignored.
            first = Logs_defualt().emplace(logName, logName).second;
        }
        // Called after the lock is released, because chooseLogFile takes logMutex itself and
        // std::mutex is not recursive.
        if (first) initLogs2(logName.c_str(), directory.c_str());
    }
    std::lock_guard<std::mutex> lock(logMutex());
    // Attaching before the lookup means the record that opened a named log already goes into its
    // file.
    attachPending();
    // The service category is looked up once; records below its priority
    // (no file attached) cost no formatting.
    log4cpp::Category& target =
        logName.empty() ? serviceCategory() : log4cpp::Category::getInstance(category);
    if (target.isDebugEnabled()) target.debug(message);
}
