/*
 * Reads the running executable's path from the /proc/self/exe link, splits it at the last slash
 * and copies the file name and the folder into the global fixed-size arrays. Each copy is cut to
 * fit its array and ends with a NUL.
 */
#include "base/ProgramLocation.h"

#include <unistd.h>

#include <cstring>
#include <string>

char _cAppPath[kPathCapacity] = {};
char _cDllPath[kPathCapacity] = {};
char _AppDir[kPathCapacity] = {};
char _DllDir[kPathCapacity] = {};
char _FileName[kFileNameCapacity] = {};

namespace kqbase {

namespace {

void copyBounded(char* out, size_t capacity, const std::string& text) {
    // One byte is kept for the terminator: with capacity 100 and a 150-character name, 99 bytes
    // are copied and out[99] is the NUL.
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

void findProgramLocation() {
    char link[kPathCapacity] = {};
    // readlink adds no NUL and silently cuts a longer link, so the length comes from n and one
    // byte of the buffer is held back.
    const ssize_t n = readlink("/proc/self/exe", link, sizeof(link) - 1);
    // On a failed or empty read, the arrays keep whatever they held before.
    if (n <= 0) return;
    const std::string path(link, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    const std::string dir = path.substr(0, slash);
    copyBounded(_FileName, kFileNameCapacity, path.substr(slash + 1));
    for (char* target : {_cAppPath, _cDllPath, _AppDir, _DllDir}) {
        copyBounded(target, kPathCapacity, dir);
    }
}

}  // namespace kqbase
