// Request targets of any content, taken apart as the engine does before routing.
// An accepted target keeps its raw path and query as sent, its path is decoded,
// rooted, free of "." and ".." segments and of NUL, and the same path comes back
// when it is parsed again, whether re-encoded or as the origin-form target.
// Arbitrary bytes also survive an encode and decode round, and trailing slashes
// are stripped down to the root only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "IWebRequestHandler.h"
#include "RequestTarget.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool IsAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Every byte but letters, digits and keepSlash's "/" as %XX.
std::string Encode(const std::string& text, bool keepSlash) {
    std::string encoded;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (IsAlnum(byte) || (keepSlash && c == '/')) {
            encoded.push_back(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof(escape), "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

// Rooted and made of segments none of which is "." or "..".
bool IsCleanPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

bool SameParse(const RequestTarget& a, const RequestTarget& b) {
    return a.rawPath == b.rawPath && a.path == b.path && a.query == b.query;
}

void CheckStrip(const std::string& uri) {
    const std::string stripped = StripTrailingSlashes(uri);
    check(uri.compare(0, stripped.size(), stripped) == 0);
    check(uri.find_first_not_of('/', stripped.size()) == std::string::npos);
    check(stripped.size() <= 1 || stripped.back() != '/');
    check(stripped.empty() == uri.empty());
    check(StripTrailingSlashes(stripped) == stripped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string target(reinterpret_cast<const char*>(data), size);

    check(PercentDecode(Encode(target, false), false) == target);
    check(PercentDecode(Encode(target, false), true) == target);
    check(PercentDecode(target, true).size() <= target.size());
    CheckStrip(target);

    RequestTarget parsed;
    if (!ParseRequestTarget(target, parsed)) {
        // An origin-form target is refused only for a NUL in its decoded path.
        if (!target.empty() && target[0] == '/') {
            const std::string path = target.substr(0, target.find('?'));
            check(PercentDecode(path, false).find('\0') != std::string::npos);
        }
        return 0;
    }

    check(!parsed.rawPath.empty() && parsed.rawPath[0] == '/');
    check(parsed.rawPath.find('?') == std::string::npos);
    const std::string origin = parsed.rawPath + "?" + parsed.query;
    if (target[0] == '/') {
        check(target == parsed.rawPath || target == origin);
    } else {
        check(target.find("://") != std::string::npos);
    }

    check(IsCleanPath(parsed.path));
    check(parsed.path.find('\0') == std::string::npos);
    check(parsed.path.size() <= parsed.rawPath.size() + 1);
    check(RemoveDotSegments(parsed.path) == parsed.path);
    check(parsed.path == RemoveDotSegments(PercentDecode(parsed.rawPath, false)));

    RequestTarget again;
    check(ParseRequestTarget(origin, again) && SameParse(again, parsed));

    RequestTarget encoded;
    check(ParseRequestTarget(Encode(parsed.path, true), encoded) && encoded.path == parsed.path);

    const std::string route = StripTrailingSlashes(parsed.path);
    CheckStrip(parsed.path);
    check(IsCleanPath(route));
    return 0;
}
