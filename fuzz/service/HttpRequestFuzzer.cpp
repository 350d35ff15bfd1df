// Bytes of any content read from a client, parsed as the engine does (HTTP/1.1
// request parser with the default header and body limits, a first read and then
// the rest), then passed through what sees a request before its handler: Host
// and Origin admission, the echo of an admitted origin into the reply, the
// request target, the route, credentials and form variables.
#include <algorithm>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FormVariable.h"
#include "IWebRequestHandler.h"
#include "RequestPolicy.h"
#include "RequestTarget.h"
#include "WebAuthentication.h"
#include "WebLimits.h"

namespace http = boost::beast::http;
using Parser = http::request_parser<http::string_body>;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The engine's first read of a request on an empty buffer.
constexpr size_t kFirstRead = 1024;
const WebLimits kLimits;
const RequestPolicy kLoopback{true, {}};
const RequestPolicy kListed{true, {"http://kiosk.local", "https://app.example:8443"}};
const std::string kRealm = "lumorax";
const std::string kReply =
    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nAccess-Control-Allow-Origin: *\r\n\r\n{}";

bool HasControl(std::string_view text) {
    for (const char c : text) {
        if ((c >= 0 && c < ' ' && c != '\t') || c == 0x7f) return true;
    }
    return false;
}

std::string_view Field(const http::request<http::string_body>& request, http::field name) {
    const auto found = request.find(name);
    if (found == request.end()) return {};
    return std::string_view(found->value().data(), found->value().size());
}

// Feeds buffered bytes to the parser until it wants more, as the engine does with
// what a read brought; false on a parse error.
bool Put(Parser& parser, std::string& buffered, bool headerOnly) {
    while (!buffered.empty() && (headerOnly ? !parser.is_header_done() : !parser.is_done())) {
        boost::system::error_code ec;
        const size_t used = parser.put(boost::asio::buffer(buffered), ec);
        buffered.erase(0, used);
        if (ec == http::error::need_more) return true;
        if (ec) return false;
        if (used == 0) return true;
    }
    return true;
}

// Admission under each policy, and what the reply head becomes when an
// admitted origin is echoed in it.
void CheckAdmission(std::string_view host, std::string_view origin) {
    check(!HasControl(host) && !HasControl(origin));
    check(Admits(kLoopback, host, origin) == (host.empty() || IsLoopbackHost(host)));
    if (!Admits(kListed, host, origin)) return;
    std::string reply = kReply;
    RewriteAllowOrigin(reply, origin);
    const size_t headEnd = reply.find("\r\n\r\n");
    check(headEnd != std::string::npos && reply.substr(headEnd) == "\r\n\r\n{}");
    const std::string expected =
        origin.empty() ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"
                       : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nAccess-Control-Allow-Origin: " +
                             std::string(origin) + "\r\nVary: Origin\r\n\r\n{}";
    check(reply == expected);
}

// What the engine does with a whole request before its handler runs.
void CheckDispatch(http::request<http::string_body>& request) {
    RequestTarget target;
    if (!ParseRequestTarget(std::string(request.target()), target)) return;
    check(!target.path.empty() && target.path[0] == '/');
    const std::string route = StripTrailingSlashes(target.path);
    check(route.find("/../") == std::string::npos && route.find("/./") == std::string::npos);

    AuthorizationRequest credentials{std::string(Field(request, http::field::authorization)),
                                     std::string(request.method_string()), target.rawPath,
                                     target.query};
    bool known = false;
    const WebUserLookup lookup = [&known](const std::string& name, WebUser& user) {
        if (name != "alice") return false;
        known = true;
        user.ha1 = Md5Hex("alice:" + kRealm + ":secret");
        user.group = UserGroup::Power;
        return true;
    };
    const UserGroup level = CheckAuthorization(credentials, kRealm, lookup, 1700000000);
    if (level != UserGroup::Anyone) check(known && level == UserGroup::Power);
    if (credentials.header.empty()) check(level == UserGroup::Anyone);

    const std::string& source = target.query.empty() ? request.body() : target.query;
    for (const char* name : {"funccode", "object_name", "device_type"}) {
        std::string value;
        if (FindFormVariable(source, name, value)) check(value.size() <= source.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Parser parser;
    parser.header_limit(static_cast<uint32_t>(kLimits.headerBytes));
    parser.body_limit(kLimits.bodyBytes);

    const size_t first = std::min(kFirstRead, size);
    std::string buffered = input.substr(0, first);
    if (!Put(parser, buffered, true)) return 0;
    if (!parser.is_header_done()) {
        buffered += input.substr(first);
        if (!Put(parser, buffered, true) || !parser.is_header_done()) return 0;
    } else {
        buffered += input.substr(first);
    }

    auto& request = parser.get();
    check(request.target().size() > 0);
    const std::string_view host = Field(request, http::field::host);
    const std::string_view origin = Field(request, http::field::origin);
    CheckAdmission(host, origin);
    if (const auto length = parser.content_length()) {
        if (*length > kLimits.bodyBytes) return 0;
    }

    if (!Put(parser, buffered, false) || !parser.is_done()) return 0;
    check(request.body().size() <= kLimits.bodyBytes);
    if (const auto length = parser.content_length()) check(request.body().size() == *length);
    CheckDispatch(request);
    return 0;
}
