#include "WebAdapters.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ErrorReply.h"
#include "FormVariable.h"

namespace {

// Longest reply head inspected for keep-alive; a longer one closes the connection.
constexpr size_t kMaxInspectedHead = 8192;
// Room kept beside a reply's first piece for what usually follows it.
constexpr size_t kFirstReserve = 512;
// Largest written reply whose buffer is kept for the next reply.
constexpr size_t kKeptReplyBuffer = 4096;

// A written reply's buffer, taken by the next reply on the same thread.
thread_local std::string spareReply;

bool HeaderLineIs(std::string_view line, std::string_view name) {
    return line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0 &&
           line[name.size()] == ':';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The value of a header line, without the blanks around it.
std::string_view HeaderValue(std::string_view line) {
    size_t start = line.find(':') + 1;
    size_t end = line.size();
    while (start < end && IsBlank(line[start])) ++start;
    while (end > start && IsBlank(line[end - 1])) --end;
    return line.substr(start, end - start);
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The status code of a status line "HTTP/1.x NNN …"; 0 for any other line.
int StatusCode(std::string_view line) {
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[7] < '0' || line[7] > '9' ||
        line[8] != ' ') {
        return 0;
    }
    if (line.size() > 12 && line[12] != ' ') return 0;
    const std::string_view code = line.substr(9, 3);
    return AllDigits(code) ? (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0') : 0;
}

// Whether a Connection value lists the token "close".
bool ListsClose(std::string_view value) {
    while (!value.empty()) {
        const size_t comma = value.find(',');
        std::string_view token = value.substr(0, comma);
        while (!token.empty() && IsBlank(token.front())) token.remove_prefix(1);
        while (!token.empty() && IsBlank(token.back())) token.remove_suffix(1);
        if (token.size() == 5 && strncasecmp(token.data(), "close", 5) == 0) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// Where the line starting at start ends ("\r\n"), or npos.
size_t LineEnd(std::string_view text, size_t start) {
    while (start < text.size()) {
        const void* found = std::memchr(text.data() + start, '\r', text.size() - start);
        if (found == nullptr) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
        if (at + 1 < text.size() && text[at + 1] == '\n') return at;
        start = at + 1;
    }
    return std::string_view::npos;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

}  // namespace

std::string FormatText(const char* fmt, va_list args) {
    if (fmt == nullptr) return {};
    va_list copy;
    va_copy(copy, args);
    char small[1024];
    const int length = std::vsnprintf(small, sizeof(small), fmt, copy);
    va_end(copy);
    if (length < 0) return {};
    if (static_cast<size_t>(length) < sizeof(small)) return std::string(small, length);
    std::vector<char> large(static_cast<size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), fmt, args);
    return std::string(large.data(), static_cast<size_t>(length));
}

void RecycleReply(std::string bytes) {
    if (bytes.capacity() > kKeptReplyBuffer || bytes.capacity() <= spareReply.capacity()) return;
    bytes.clear();
    spareReply.swap(bytes);
}

std::string HttpRequestAdapter::GetVariable(const std::string& name) const {
    const std::string& source = mParts.query.empty() ? mParts.body : mParts.query;
    std::string value;
    return FindFormVariable(source, name, value) ? value : std::string();
}

// The last complete head inspected on this thread and what it said: most
// replies repeat the head of the one before, byte for byte.
struct InspectedHead {
    std::string head;
    int status = 0;
    bool keepsAlive = false;
};

void HttpResponseAdapter::InspectHead(const char* data, size_t length) {
    thread_local InspectedHead last;
    if (mHead.empty() && !last.head.empty() && length >= last.head.size() &&
        std::memcmp(data, last.head.data(), last.head.size()) == 0) {
        mHeadDone = true;
        mStatus = last.status;
        mHeadKeepsAlive = last.keepsAlive;
        return;
    }
    std::string_view piece(data, std::min(length, kMaxInspectedHead - mHead.size()));
    // A head that comes whole in one piece is read where it is; a head sent
    // in pieces is collected first.
    const bool collected = !mHead.empty();
    if (collected) {
        mHead.append(piece);
        piece = mHead;
    }
    // Taken only once the head is complete: an unfinished head has no status yet.
    int status = 0;
    bool chunked = false;
    bool close = false;
    // A body length is a delimiter only when every Content-Length line gives
    // the same number.
    std::string_view bodyLength;
    bool lengthConflict = false;
    size_t start = 0;
    for (;;) {
        const size_t stop = LineEnd(piece, start);
        if (stop == std::string_view::npos) {
            // Not yet the whole head: keep it for the next piece, or give up
            // on a head too long to inspect.
            if (!collected) mHead.assign(piece);
            if (mHead.size() >= kMaxInspectedHead) mHeadDone = true;
            return;
        }
        const std::string_view line = piece.substr(start, stop - start);
        if (line.empty() && start > 0) break;
        if (start == 0) {
            status = StatusCode(line);
        } else if (line[0] == 'C' || line[0] == 'c' || line[0] == 'T' || line[0] == 't') {
            if (HeaderLineIs(line, "Content-Length")) {
                const std::string_view value = HeaderValue(line);
                lengthConflict = lengthConflict || !AllDigits(value) ||
                                 (!bodyLength.empty() && value != bodyLength);
                bodyLength = value;
            } else if (HeaderLineIs(line, "Transfer-Encoding")) {
                chunked = chunked || EqualsIgnoringCase(HeaderValue(line), "chunked");
            } else if (HeaderLineIs(line, "Connection")) {
                close = close || ListsClose(HeaderValue(line));
            }
        }
        start = stop + 2;
    }
    mHeadDone = true;
    mStatus = status;
    const bool delimited = chunked || (!bodyLength.empty() && !lengthConflict);
    mHeadKeepsAlive = mStatus != 0 && delimited && !close;
    // The head with its closing blank line.
    last.head.assign(piece.data(), start + 2);
    last.status = mStatus;
    last.keepsAlive = mHeadKeepsAlive;
    mHead.clear();
}

void HttpResponseAdapter::Append(const char* data, size_t length) {
    if (length == 0) return;
    if (!mHeadDone) InspectHead(data, length);
    // A reply is usually a head and then a body: room for both at once.
    if (mOut.empty()) {
        if (mOut.capacity() < spareReply.capacity()) mOut.swap(spareReply);
        mOut.reserve(length + kFirstReserve);
    }
    mOut.append(data, length);
}

void HttpResponseAdapter::Send(const uint8_t* buffer, size_t length) {
    if (buffer != nullptr) Append(reinterpret_cast<const char*>(buffer), length);
}

void HttpResponseAdapter::Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = FormatText(fmt, args);
    va_end(args);
    Append(text.data(), text.size());
}

void HttpResponseAdapter::SendChunk(const uint8_t* buffer, size_t length) {
    char size[24];
    const int sizeLength = std::snprintf(size, sizeof(size), "%zx\r\n", length);
    Append(size, static_cast<size_t>(sizeLength));
    if (buffer != nullptr) Append(reinterpret_cast<const char*>(buffer), length);
    Append("\r\n", 2);
}

void HttpResponseAdapter::PrintfChunk(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = FormatText(fmt, args);
    va_end(args);
    SendChunk(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void HttpResponseAdapter::SendError(int errorCode, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = FormatText(fmt, args);
    va_end(args);
    mOut += ErrorReply(errorCode, text, true);
    mHeadDone = true;
    mHeadKeepsAlive = false;
    mStatus = errorCode;
}

void WebSocketResponseAdapter::Frame(bool text, const char* data, size_t length) {
    mFrames.push_back(
        {text, std::string(data != nullptr ? data : "", data != nullptr ? length : 0)});
    mQueued += length;
}

void WebSocketResponseAdapter::Send(const uint8_t* buffer, size_t length) {
    Frame(false, reinterpret_cast<const char*>(buffer), length);
}

void WebSocketResponseAdapter::Printf(const char* fmt, ...) {
    if (fmt != nullptr) Frame(true, fmt, std::strlen(fmt));
}

void WebSocketResponseAdapter::SendChunk(const uint8_t* buffer, size_t length) {
    Send(buffer, length);
}

void WebSocketResponseAdapter::PrintfChunk(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = FormatText(fmt, args);
    va_end(args);
    Frame(true, text.data(), text.size());
}

void WebSocketResponseAdapter::SendError(int errorCode, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = "Error " + std::to_string(errorCode) + ": " + FormatText(fmt, args);
    va_end(args);
    Frame(true, text.data(), text.size());
    mClose = true;
}
