/*
 * Finds the accepted printer driver libraries under a start directory, loads each one and keeps
 * the ones whose entry points all resolve. libC80_loadLibrary drives the process: SearchLibrary
 * fills mapFileLst through a recursive findSOFiles. AsyncLibLoad then makes one LibCR80SDK per
 * file, loads it on a worker thread, records each loaded object in mapLibs and hands its ownership
 * to keptSdks. firstSdk picks one of them. The two static maps are the shared state, and search
 * and loading run only while mapFileLst is empty.
 */
#include "LibCR80SDK.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

// Maps a file name to its directory. Because it is keyed by file name, the first directory that
// yields a name keeps it. The value ends in '/', so directory and name join directly.
std::map<std::string, std::string> LibCR80SDK::mapFileLst;
// Only objects with an open handle are entered. Keys are object addresses, so map order follows
// the addresses, not the names.
std::map<void*, std::string> LibCR80SDK::mapLibs;

namespace {

// Start paths of up to 260 bytes plus their NUL. A longer path leaves the buffer empty.
constexpr size_t kStartDirCapacity = 261;
constexpr size_t kWorkingDirCapacity = 4096;
const char* const kAcceptedNames[] = {"KQCR80Printer.so", "QuillonPrinter.so", "T415RWPrinter.so",
                                      "MX2280Printer.so"};

// Trace lines are built as strings, so long paths are printed whole.
void trace(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A loaded library stays open until the process ends: its object is owned here and
// never destroyed, so no library is closed while its threads or exit handlers run.
std::vector<std::unique_ptr<LibCR80SDK>>& keptSdks() {
    static auto* kept = new std::vector<std::unique_ptr<LibCR80SDK>>();
    return *kept;
}

bool accepted(const char* name) {
    for (const char* a : kAcceptedNames)
        if (std::strcmp(a, name) == 0) return true;
    return false;
}

}  // namespace

// Objects left in AsyncLibLoad's local map without a handle reach here with a null libHandle, so
// nothing is closed.
LibCR80SDK::~LibCR80SDK() {
    if (libHandle) dlclose(libHandle);
}

void LibCR80SDK::clearEntryPoints() {
#define CR80_CLEAR(fn) fn = nullptr;
    CR80_ENTRY_POINTS(CR80_CLEAR)
#undef CR80_CLEAR
}

int LibCR80SDK::LoadLibCR80SDK(const char* name, const char* dir) {
    // Set before any early return, so every path, failures included, counts as finished for
    // AsyncLibLoad's wait. A second call on a loaded object returns 0 without reloading.
    loadFinished = true;
    if (libHandle) return 0;
    trace("in LoadLibCR80SDK1");
    if (!name || !dir) return -1;  // no file to open
    // No separator is added, so dir must end in '/', as findSOFiles stores it: "/opt/drv/" and
    // "KQCR80Printer.so" give "/opt/drv/KQCR80Printer.so".
    const std::string path = std::string(dir) + name;
    struct stat st;
    // Checked first, so a missing file is reported as such instead of through dlerror.
    if (::stat(path.c_str(), &st) != 0) {
        trace("in LoadLibCR80SDK2无法加载" + path);
        return -1;
    }
    libHandle = dlopen(path.c_str(), RTLD_LAZY);
    if (!libHandle) {
        const char* error = dlerror();
        trace("in LoadLibCR80SDK3无法加载函数DLL " + path + (error ? error : ""));
        return -1;
    }
    trace("in LoadLibCR80SDK4");
    // Stops at the first name that does not resolve; later names are not looked up.
#define CR80_RESOLVE(fn)                                                   \
    fn = reinterpret_cast<decltype(fn)>(dlsym(libHandle, #fn));            \
    if (!fn) {                                                             \
        trace("in LoadLibCR80SDK5无法加载函数" + std::string(#fn) + path); \
        dlclose(libHandle);                                                \
        libHandle = nullptr;                                               \
        clearEntryPoints();                                                \
        return -1;                                                         \
    }
    // On the first unresolved name the handle is closed and every entry point cleared, so a
    // half-resolved object never looks loaded.
    CR80_ENTRY_POINTS(CR80_RESOLVE)
#undef CR80_RESOLVE
    trace("in LoadLibCR80SDK6");
    return 0;
}

// Writes the current working directory, not the executable's directory, into out; the executable's
// path is only traced. A working directory that does not fit in capacity yields an empty string,
// which makes SearchLibrary skip the search.
void vGetModuleFileName(char* out, size_t capacity) {
    char exe[kWorkingDirCapacity] = {0};
    // readlink adds no NUL, so one byte is kept for it. On failure exe stays all zeros and both
    // parts come out empty.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) exe[n] = 0;
    const char* slash = std::strrchr(exe, '/');
    const std::string programDir =
        slash ? std::string(exe, static_cast<size_t>(slash - exe)) : std::string();
    const std::string programName = slash ? std::string(slash + 1) : std::string(exe);
    char cwd[kWorkingDirCapacity] = {0};
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    trace(cwd);
    trace(programName);
    trace(cwd);
    for (int i = 0; i < 3; ++i) trace(programDir);
    const size_t length = std::strlen(cwd);
    if (length < capacity) {
        std::memcpy(out, cwd, length + 1);
    } else if (capacity > 0) {
        out[0] = 0;
    }
}

// Walks dir depth-first in readdir order and records each accepted driver file name with its
// directory. A name already recorded keeps its first directory.
void findSOFiles(std::map<std::string, std::string>& files, const char* dir) {
    if (!dir) return;  // no directory: nothing to walk
    trace(std::string("in findSOFiles1:") + dir);
    DIR* d = opendir(dir);
    trace(std::string("in findSOFiles2:") + dir);
    if (!d) return;  // a directory that cannot be opened contributes nothing
    while (const dirent* entry = readdir(d)) {
        trace("in findSOFiles3");
        const std::string full = std::string(dir) + "/" + entry->d_name;
        trace("in findSOFiles3" + full);
        // The substring test only pre-filters; accepted() then demands an exact name from
        // kAcceptedNames.
        if (std::strstr(entry->d_name, ".so")) {
            if (files.count(entry->d_name)) continue;
            if (accepted(entry->d_name)) {
                const std::string where = std::string(dir) + "/";
                files[entry->d_name] = where;
                trace(std::string("mapFileLst 增加") + entry->d_name + " : " + where);
            }
        }
        // The type the listing reports: links and unknown types are not walked.
        if (entry->d_type == DT_DIR && std::strcmp(entry->d_name, ".") != 0 &&
            std::strcmp(entry->d_name, "..") != 0)
            findSOFiles(files, full.c_str());
    }
    closedir(d);
}

// Searches from dir when given, otherwise from the working directory.
void SearchLibrary(std::map<std::string, std::string>& files, char* dir) {
    trace("in SearchLibrary");
    char start[kStartDirCapacity] = {0};
    if (dir) {
        // strnlen stops at the capacity, so a longer dir gives length 261 and start stays empty.
        const size_t length = strnlen(dir, kStartDirCapacity);
        if (length < kStartDirCapacity) std::memcpy(start, dir, length + 1);
    } else {
        trace("in SearchLibrary1");
        vGetModuleFileName(start, sizeof start);
        trace(std::string("in SearchLibrary2:") + start);
    }
    trace("in SearchLibrary3");
    // A start directory too long for the buffer is not searched rather than cut.
    if (start[0]) findSOFiles(files, start);
    trace("in SearchLibrary4");
}

void SingleLibLoad(const char* name, const char* dir, LibCR80SDK* sdk) {
    sdk->LoadLibCR80SDK(name, dir);
}

// Each worker is joined before the next one is made, so libraries load one at a time and
// loadFinished is already set when the wait loop checks it.
void AsyncLibLoad(std::map<void*, std::string>& libs, std::map<std::string, std::string>& files) {
    std::map<std::string, std::unique_ptr<LibCR80SDK>> loaded;
    for (const auto& [name, dir] : files) {
        trace("AsyncLibLoad" + name + ":" + dir);
        auto sdk = std::make_unique<LibCR80SDK>();
        // The strings passed are owned by files and outlive the joined thread.
        std::thread worker(SingleLibLoad, name.c_str(), dir.c_str(), sdk.get());
        worker.join();
        loaded[name] = std::move(sdk);
    }
    // Objects without a handle are freed when loaded goes out of scope; loaded ones move to
    // keptSdks.
    for (auto& [name, sdk] : loaded) {
        while (!sdk->loadFinished) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (sdk->libHandle) {
            libs[sdk.get()] = name;
            keptSdks().push_back(std::move(sdk));
        }
    }
}

// A search that found nothing leaves mapFileLst empty, so a later call searches again. Once any
// file has been found, calls return at once, even if none of the files loaded.
void libC80_loadLibrary(char* dir) {
    if (!LibCR80SDK::mapFileLst.empty()) return;
    trace("in libC80_loadLibrary2");
    SearchLibrary(LibCR80SDK::mapFileLst, dir);
    trace("in libC80_loadLibrary3[]" + std::to_string(LibCR80SDK::mapFileLst.size()));
    AsyncLibLoad(LibCR80SDK::mapLibs, LibCR80SDK::mapFileLst);
    trace("in libC80_loadLibrary4");
}

// Returns the loaded object with the lowest address, or null when none loaded.
LibCR80SDK* firstSdk() {
    if (LibCR80SDK::mapLibs.empty()) return nullptr;
    return static_cast<LibCR80SDK*>(LibCR80SDK::mapLibs.begin()->first);
}
