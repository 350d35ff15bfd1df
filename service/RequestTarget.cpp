/*
 * Turns a request-line target into a RequestTarget. An absolute-form target is first cut to
 * origin-form, the query is split off at the first "?", and the path is percent-decoded ("+" stays
 * as it is) before its dot segments are removed. Because decoding comes first, "%2E%2E" is removed
 * like "..". A target whose path, raw or decoded, holds a NUL is refused.
 */
#include "RequestTarget.h"

#include <cctype>

namespace {

// -1 for a character that is not a hex digit, which makes PercentDecode keep the escape as it
// stands.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "scheme://authority/path?query" → "/path?query"; false when the target has
// no "://" after a scheme.
bool CutAbsoluteForm(std::string_view target, std::string& origin) {
    const size_t colon = target.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(target[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    const size_t authority = colon + 3;
    const size_t end = target.find_first_of("/?", authority);
    if (end == std::string_view::npos) {
        origin = "/";
    } else if (target[end] == '?') {
        origin = "/";
        origin += target.substr(end);
    } else {
        origin = target.substr(end);
    }
    return true;
}

}  // namespace

std::string PercentDecode(const std::string& text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape needs two characters after the "%": "%41" decodes to "A", while a trailing
        // "%4" is copied unchanged.
        if (c == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return decoded;
}

std::string RemoveDotSegments(const std::string& path) {
    // Without "/." no segment is "." or "..": the usual path stays as it is.
    if (!path.empty() && path[0] == '/' && path.find("/.") == std::string::npos) return path;
    std::string output;
    size_t pos = 0;
    while (pos < path.size()) {
        // Each round takes one segment, with the "/" in front of it.
        size_t next = path.find('/', pos + 1);
        if (next == std::string::npos) next = path.size();
        const std::string segment = path.substr(pos, next - pos);
        // ".." drops the last output segment, and at the root it empties the output: "/a/b/.."
        // gives "/a/", while "/../x" gives "/x".
        if (segment == "/.." || segment == "..") {
            const size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
            if (next == path.size()) output.push_back('/');
        } else if (segment == "/." || segment == ".") {
            if (next == path.size()) output.push_back('/');
        } else {
            output += segment;
        }
        pos = next;
    }
    // A path whose segments all cancel, such as "/..", becomes "/".
    return output.empty() ? "/" : output;
}

bool ParseRequestTarget(std::string_view target, RequestTarget& parsed) {
    std::string cut;
    std::string_view origin;
    if (!target.empty() && target[0] == '/') {
        origin = target;
    } else if (CutAbsoluteForm(target, cut)) {
        origin = cut;
    } else {
        return false;
    }
    const size_t question = origin.find('?');
    parsed.rawPath.assign(origin.substr(0, question));
    if (question == std::string_view::npos) {
        parsed.query.clear();
    } else {
        parsed.query.assign(origin.substr(question + 1));
    }
    // Without "%" there is no decoding, but the raw path may still carry a NUL byte, so it is
    // checked here too.
    if (parsed.rawPath.find('%') == std::string::npos) {
        if (parsed.rawPath.find('\0') != std::string::npos) return false;
        parsed.path = RemoveDotSegments(parsed.rawPath);
        return true;
    }
    const std::string decoded = PercentDecode(parsed.rawPath, false);
    if (decoded.find('\0') != std::string::npos) return false;
    parsed.path = RemoveDotSegments(decoded);
    return true;
}
