// Where the running program lives: its folder and file name, read from /proc/self/exe,
// in the fixed arrays the SDK and the demo programs log and search from.
#pragma once

constexpr int kPathCapacity = 1024;
constexpr int kFileNameCapacity = 100;

extern char _cAppPath[kPathCapacity];
extern char _cDllPath[kPathCapacity];
extern char _AppDir[kPathCapacity];
extern char _DllDir[kPathCapacity];
extern char _FileName[kFileNameCapacity];

namespace kqbase {

// Fills the file name and the four folder arrays (all the program's folder), each cut
// to fit with its NUL; leaves them as they are when the link cannot be read.
void findProgramLocation();

}  // namespace kqbase
