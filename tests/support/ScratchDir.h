// A fresh folder under $TMPDIR (or /tmp) for one test, removed with everything in it
// by the destructor. A folder that cannot be made fails the test.
#pragma once

#include <string>

namespace kqtest {

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return mPath; }
    // The path of name below the folder.
    std::string file(const std::string& name) const { return mPath + "/" + name; }
    // Creates the folders of relative (empty parts skipped) below the folder; returns
    // the full path.
    std::string dir(const std::string& relative) const;
    // Writes content to relative below the folder, creating its parent folders;
    // returns the full path.
    std::string write(const std::string& relative, const std::string& content) const;
    // Copies the file from to relative below the folder; returns the full path.
    std::string copy(const std::string& from, const std::string& relative) const;

  private:
    std::string mPath;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace kqtest
