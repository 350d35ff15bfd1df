/*
 * Serves files under a document root. Open resolves both the root and the requested path with
 * realpath and refuses any result that is not under the resolved root. It opens only regular files
 * for reading and picks a content type from the extension. ReadChunk then returns the file in
 * pieces until mLeft reaches zero. On an early empty or failed read, it closes the file and sets
 * mFailed.
 */
#include "StaticFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// realpath with a null buffer returns memory from malloc, which is released with free.
struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

// The path with every symbolic link resolved; empty when it does not exist.
std::string Resolve(const std::string& path) {
    std::unique_ptr<char, FreeDeleter> resolved(realpath(path.c_str(), nullptr));
    return resolved ? std::string(resolved.get()) : std::string();
}

bool Inside(const std::string& root, const std::string& path) {
    // A prefix test plus a boundary check: root "/srv/web" accepts "/srv/web" and "/srv/web/a" but
    // not "/srv/website". A root of "/" accepts every path.
    if (path.compare(0, root.size(), root) != 0) return false;
    return path.size() == root.size() || root == "/" || path[root.size()] == '/';
}

const char* TypeOf(const std::string& path) {
    static const struct {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {".html", "text/html"},        {".htm", "text/html"},
        {".css", "text/css"},          {".js", "application/javascript"},
        {".json", "application/json"}, {".txt", "text/plain"},
        {".png", "image/png"},         {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
        {".svg", "image/svg+xml"},     {".ico", "image/x-icon"},
        {".woff", "font/woff"},        {".woff2", "font/woff2"},
        {".wasm", "application/wasm"}, {".map", "application/json"},
    };
    const size_t dot = path.rfind('.');
    // The dot must be in the last path component, so "/a.d/file" has no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
        return "application/octet-stream";
    }
    for (const auto& entry : kTypes) {
        // The comparison ignores case, so ".PNG" gives image/png.
        if (strcasecmp(path.c_str() + dot, entry.extension) == 0) return entry.type;
    }
    return "application/octet-stream";
}

}  // namespace

void StaticFile::Close() {
    mFile.reset();
    mLeft = 0;
}

int StaticFile::OpenResolved(const std::string& root, const std::string& candidate) {
    const std::string resolved = Resolve(candidate);
    if (resolved.empty()) return 404;
    if (!Inside(root, resolved)) return 403;
    // The resolved path holds no links; one swapped in since is not followed.
    kqbase::UniqueFd fd(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) return 404;
    struct stat info;
    const bool known = fstat(fd.get(), &info) == 0;
    // A directory gives 403. Anything else that is not a regular file, or that fstat cannot
    // describe, gives 404.
    if (!known || !S_ISREG(info.st_mode)) return known && S_ISDIR(info.st_mode) ? 403 : 404;
    mFile = std::move(fd);
    // The size comes from the open descriptor, and no more than that is sent.
    mSize = mLeft = static_cast<uint64_t>(info.st_size);
    mContentType = TypeOf(resolved);
    return 200;
}

int StaticFile::Open(const std::string& documentRoot, const std::string& path) {
    // Closes first, so a failed Open leaves no file from an earlier call.
    Close();
    mFailed = false;
    const std::string root = Resolve(documentRoot);
    if (root.empty()) return 404;
    const std::string candidate = root + path;
    const std::string resolved = Resolve(candidate);
    if (resolved.empty()) return 404;
    if (!Inside(root, resolved)) return 403;
    struct stat info;
    // stat is called on the already resolved path.
    if (stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        // No listing: a folder is served only through its index page.
        const int status = OpenResolved(root, resolved + "/index.html");
        // A missing or unopenable index.html gives 403, not 404.
        return status == 200 ? 200 : 403;
    }
    // candidate is passed, not resolved, so OpenResolved resolves it again just before opening.
    return OpenResolved(root, candidate);
}

std::string StaticFile::ReadChunk(size_t capacity) {
    if (!mFile.valid() || mLeft == 0) return {};
    // For example, with 10 bytes left and a capacity of 4096, at most 10 bytes are read.
    std::string chunk(static_cast<size_t>(std::min<uint64_t>(capacity, mLeft)), '\0');
    const ssize_t got = ::read(mFile.get(), &chunk[0], chunk.size());
    // Returning 0 while mLeft is still positive means the file ended early. Either that or an
    // error marks the transfer as failed.
    if (got <= 0) {
        mFailed = true;
        Close();
        return {};
    }
    chunk.resize(static_cast<size_t>(got));
    mLeft -= static_cast<uint64_t>(got);
    return chunk;
}
