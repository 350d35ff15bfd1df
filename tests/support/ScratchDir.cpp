/*
 * The constructor makes a unique folder with mkdtemp and the destructor removes it recursively.
 * dir, write and copy build paths below it and create any parent folders on the way.
 */
#include "ScratchDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kqtest {

ScratchDir::ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kqtest-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so on success pattern is the new folder's path; on
    // failure mPath stays empty.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch folder from " << pattern;
        return;
    }
    mPath = pattern;
}

ScratchDir::~ScratchDir() {
    // An empty path means the constructor failed, so there is nothing to remove.
    if (mPath.empty()) return;
    // Errors are dropped so that the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::string ScratchDir::dir(const std::string& relative) const {
    std::string path = mPath;
    std::stringstream parts(relative);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty()) continue;
        path += "/" + part;
        // mkdir failures are ignored, including a folder that already exists; "a//b" makes mPath/a
        // and then mPath/a/b.
        mkdir(path.c_str(), 0755);
    }
    return path;
}

std::string ScratchDir::write(const std::string& relative, const std::string& content) const {
    const size_t slash = relative.rfind('/');
    // For "x/y/f.txt" this creates x/y first; a name without a slash is written straight into the
    // folder.
    if (slash != std::string::npos) dir(relative.substr(0, slash));
    const std::string path = file(relative);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string ScratchDir::copy(const std::string& from, const std::string& relative) const {
    return write(relative, readFile(from));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace kqtest
