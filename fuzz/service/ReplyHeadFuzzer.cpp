// Replies of any content, sent by a handler in pieces of any size, as the engine
// reads their heads for the status code and for keep-alive: the pieces reach the
// client unchanged, the cut does not change what is read from the head, a
// well-formed status line gives its code and any other none, and a reply kept
// alive has a head that delimits its body and does not ask to close.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "WebAdapters.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The head the adapter reads: at most this long, ended by an empty line.
constexpr size_t kInspectedHead = 8192;
constexpr size_t kBacklog = 17;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool HasLine(const std::string& head, const char* name) {
    const std::string prefix = std::string("\r\n") + name + ":";
    for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
        if (strncasecmp(head.c_str() + at, prefix.c_str(), prefix.size()) == 0) return true;
    }
    return false;
}

struct Outcome {
    std::string out;
    int status;
    bool keepAlive;
};

Outcome Deliver(const std::string& reply, size_t piece) {
    HttpResponseAdapter response(kBacklog);
    for (size_t at = 0; at < reply.size(); at += piece) {
        const std::string part = reply.substr(at, piece);
        response.Send(reinterpret_cast<const uint8_t*>(part.data()), part.size());
        check(response.ToSendDataLength() == kBacklog + std::min(reply.size(), at + piece));
    }
    Outcome outcome{response.TakeOutput(), response.Status(), response.KeepAlive()};
    check(response.TakeOutput().empty());
    return outcome;
}

}  // namespace

// Input: a first byte gives the size of the pieces, the rest is the reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = static_cast<size_t>(data[0]) + 1;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);

    const Outcome whole = Deliver(reply, std::max<size_t>(reply.size(), 1));
    const Outcome pieces = Deliver(reply, piece);
    check(whole.out == reply && pieces.out == reply);
    check(whole.status == pieces.status && whole.keepAlive == pieces.keepAlive);

    const size_t headEnd = reply.find("\r\n\r\n");
    const bool headRead = headEnd != std::string::npos && headEnd + 4 <= kInspectedHead;
    if (!headRead || reply.compare(0, 5, "HTTP/") != 0) check(whole.status == 0);
    // A status line is "HTTP/1.x NNN", alone or followed by a space and a reason.
    const std::string statusLine = reply.substr(0, reply.find("\r\n"));
    const bool wellFormed = statusLine.size() >= 12 && statusLine.compare(0, 7, "HTTP/1.") == 0 &&
                            IsDigit(statusLine[7]) && statusLine[8] == ' ' &&
                            IsDigit(statusLine[9]) && IsDigit(statusLine[10]) &&
                            IsDigit(statusLine[11]) &&
                            (statusLine.size() == 12 || statusLine[12] == ' ');
    if (headRead) check(whole.status == (wellFormed ? std::stoi(statusLine.substr(9, 3)) : 0));

    if (whole.keepAlive) {
        check(whole.status != 0);
        const std::string head = reply.substr(0, headEnd + 2);
        check(HasLine(head, "Content-Length") || HasLine(head, "Transfer-Encoding"));
    }
    if (!headRead) check(!whole.keepAlive);

    // An error sent after the reply ends the connection and sets the status.
    HttpResponseAdapter response(0);
    response.Send(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    response.SendError(503);
    check(!response.KeepAlive() && response.Status() == 503);
    check(response.TakeOutput().compare(0, reply.size(), reply) == 0);
    return 0;
}
