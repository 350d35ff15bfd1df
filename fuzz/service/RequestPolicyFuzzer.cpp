// Host and Origin headers, origin lists and reply heads of any content, as the
// server admits requests and rewrites the reply's Access-Control-Allow-Origin:
// a loopback host holds no NUL and, but for an IPv6 zone, is a plain printable
// name; a listed policy admits exactly the listed origins in any case, and the
// rewrite touches one head line only.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFields.h"
#include "RequestPolicy.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const char kAllowLine[] = "\r\nAccess-Control-Allow-Origin:";

std::string Upper(std::string text) {
    for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

bool Printable(const std::string& text) {
    for (const char c : text) {
        if (c <= ' ' || c >= 0x7f) return false;
    }
    return true;
}

// Allow-Origin lines in the head of reply, and where its body starts (npos without a head).
size_t AllowLines(const std::string& reply, size_t& bodyStart) {
    const size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        bodyStart = headEnd;
        return 0;
    }
    bodyStart = headEnd + 4;
    size_t count = 0;
    for (size_t at = reply.find("\r\n"); at < headEnd; at = reply.find("\r\n", at + 2)) {
        if (strncasecmp(reply.c_str() + at, kAllowLine, sizeof(kAllowLine) - 1) == 0) ++count;
    }
    return count;
}

void CheckHost(const std::string& host) {
    if (!IsLoopbackHost(host)) return;
    check(host.find('\0') == std::string::npos);
    // An IPv6 zone after "%" is not judged; everything else is a plain name.
    if (host.find('%') != std::string::npos) return;
    check(Printable(host));
    check(host.find('@') == std::string::npos && host.find('/') == std::string::npos);
}

void CheckOriginList(const std::string& text, const std::string& origin, const std::string& host) {
    std::vector<std::string> origins;
    std::string error;
    if (!ParseOriginList(text, origins, error)) {
        check(!error.empty());
        return;
    }
    const RequestPolicy listed{false, origins};
    for (const std::string& entry : origins) {
        check(entry.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos);
        const size_t scheme = entry.find("://");
        check(scheme != std::string::npos && scheme > 0 && entry.size() > scheme + 3);
        check(entry.find_first_of(", \t") == std::string::npos);
        check(Admits(listed, host, entry) && Admits(listed, host, Upper(entry)));
    }
    bool listedOrigin = origins.empty() || origin.empty();
    for (const std::string& entry : origins) {
        listedOrigin = listedOrigin || Upper(entry) == Upper(origin);
    }
    check(Admits(listed, host, origin) == listedOrigin);
}

void CheckRewrite(const std::string& reply, const std::string& origin) {
    size_t bodyStart = 0;
    const size_t before = AllowLines(reply, bodyStart);
    std::string rewritten = reply;
    RewriteAllowOrigin(rewritten, origin);
    if (before == 0) {
        check(rewritten == reply);
        return;
    }
    size_t newBodyStart = 0;
    const size_t after = AllowLines(rewritten, newBodyStart);
    check(newBodyStart != std::string::npos);
    check(rewritten.compare(newBodyStart, std::string::npos, reply, bodyStart) == 0);
    if (origin.empty()) {
        check(after == before - 1);
        check(rewritten.size() < reply.size());
    } else {
        check(after == before);
        const std::string echo =
            "\r\nAccess-Control-Allow-Origin: " + origin + "\r\nVary: Origin\r\n";
        check(rewritten.find(echo) < newBodyStart);
    }
}

}  // namespace

// Input: the Host value, the Origin value and the origin list, one a line, then
// the reply the rest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> parts = SplitFields(text, 4);
    const std::string& host = parts[0];
    const std::string& origin = parts[1];

    CheckHost(host);
    const RequestPolicy loopback{true, {}};
    check(Admits(loopback, host, origin) == (host.empty() || IsLoopbackHost(host)));
    check(Admits(RequestPolicy{}, host, origin));
    CheckOriginList(parts[2], origin, host);
    CheckRewrite(parts[3], origin);
    return 0;
}
