/*
 * Checks requests against a RequestPolicy. Admits turns away a present Host that is not loopback
 * when loopbackHostsOnly is set, and an Origin missing from allowedOrigins. ParseOriginList builds
 * that list, lowercased, from configuration text; a lone "*" leaves it empty, which admits every
 * origin. RewriteAllowOrigin puts the admitted origin into a reply's Access-Control-Allow-Origin
 * header. Both sides of the origin comparison are lowercased, so matching ignores case.
 */
#include "RequestPolicy.h"

#include <strings.h>

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>

namespace {

const char kAllowOrigin[] = "\r\nAccess-Control-Allow-Origin:";

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// One to five decimal digits; the numeric value is not bounded, so "99999" passes.
bool IsPort(std::string_view text) {
    return !text.empty() && text.size() <= 5 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

// scheme "://" host [":" port], nothing after it.
bool IsOrigin(const std::string& origin) {
    const size_t scheme = origin.find("://");
    if (scheme == std::string::npos || scheme == 0) return false;
    const std::string rest = origin.substr(scheme + 3);
    if (rest.empty() || rest.find_first_of("/?#@ \t") != std::string::npos) return false;
    return std::all_of(
        origin.begin(), origin.begin() + static_cast<long>(scheme),
        [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
    std::string_view name = host;
    // A bracketed IPv6 literal: "[::1]:8080" checks ":8080" as a port and leaves "::1" to judge.
    if (!name.empty() && name.front() == '[') {
        const size_t close = name.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view after = name.substr(close + 1);
        if (!after.empty() && (after.front() != ':' || !IsPort(after.substr(1)))) return false;
        name = name.substr(1, close - 1);
    } else {
        // Otherwise the last colon starts the port: "localhost:8080" leaves "localhost".
        const size_t colon = name.rfind(':');
        if (colon != std::string_view::npos) {
            if (!IsPort(name.substr(colon + 1))) return false;
            name = name.substr(0, colon);
        }
    }
    // A fully qualified name's trailing dot is dropped, so "localhost." and "LOCALHOST" both
    // match.
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (name.size() == 9 && strncasecmp(name.data(), "localhost", 9) == 0) return true;
    // The address parser reads a C string: it would stop at a NUL and judge only
    // the part before it.
    if (name.find('\0') != std::string_view::npos) return false;
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(std::string(name), ec);
    return !ec && address.is_loopback();
}

bool Admits(const RequestPolicy& policy, std::string_view host, std::string_view origin) {
    // A request without Host skips the loopback test.
    if (policy.loopbackHostsOnly && !host.empty() && !IsLoopbackHost(host)) return false;
    // An empty list puts no limit on origins, and a request without Origin always passes.
    if (policy.allowedOrigins.empty() || origin.empty()) return true;
    const std::string lower = Lower(origin);
    return std::find(policy.allowedOrigins.begin(), policy.allowedOrigins.end(), lower) !=
           policy.allowedOrigins.end();
}

bool ParseOriginList(const std::string& text, std::vector<std::string>& origins,
                     std::string& error) {
    origins.clear();
    size_t start = 0;
    while (start < text.size()) {
        const size_t stop = std::min(text.find_first_of(", \t", start), text.size());
        if (stop > start) {
            const std::string origin = Lower(std::string_view(text).substr(start, stop - start));
            if (origin == "*" && origins.empty() && stop == text.size()) return true;
            if (!IsOrigin(origin)) {
                error = "\"" + origin + "\" is not an origin (scheme://host[:port])";
                return false;
            }
            origins.push_back(origin);
        }
        // Comma, space and tab all separate entries; runs of them give empty tokens, which stop >
        // start skips.
        start = stop + 1;
    }
    if (origins.empty()) {
        error = "an empty list (\"*\" admits every origin)";
        return false;
    }
    return true;
}

void RewriteAllowOrigin(std::string& reply, std::string_view origin) {
    // Only header lines of the head are searched; a body that mentions the header is left alone.
    const size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) return;
    // Each candidate starts at a line break, so the match takes in the "\r\n" before the name and
    // the status line can never match.
    for (size_t at = reply.find("\r\n"); at < headEnd; at = reply.find("\r\n", at + 2)) {
        if (strncasecmp(reply.c_str() + at, kAllowOrigin, sizeof(kAllowOrigin) - 1) != 0) continue;
        std::string replacement;
        if (!origin.empty()) {
            replacement =
                "\r\nAccess-Control-Allow-Origin: " + std::string(origin) + "\r\nVary: Origin";
        }
        // Replaces the whole header line, from its "\r\n" up to the next one, and only the first
        // such line; an empty origin deletes it, otherwise Vary: Origin is added after it.
        reply.replace(at, reply.find("\r\n", at + 2) - at, replacement);
        return;
    }
}
