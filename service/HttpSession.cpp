#include "HttpSession.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <ctime>

#include "ErrorReply.h"
#include "RequestMetrics.h"
#include "WebSocketSession.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// Room for one read beyond the header limit in the connection's buffer.
constexpr size_t kReadRoom = 16 * 1024;
// First read of a request on an empty buffer.
constexpr size_t kFirstRead = 1024;
// Buffer an idle connection may keep between requests.
constexpr size_t kKeptBuffer = 4096;
// Size of the pieces a file is sent in.
constexpr size_t kFileChunk = 64 * 1024;
// After a refusal: how long and how much the client's rest is read and dropped.
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr size_t kLingerBytes = 256 * 1024;
// Headers a request adapter hands out; later ones are dropped.
constexpr size_t kMaxRequestHeaders = 40;

const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

bool IsParseError(const error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_method).category() &&
           ec != http::error::partial_message && ec != http::error::end_of_stream;
}

class BeastHeaders : public HeaderSource {
  public:
    explicit BeastHeaders(http::fields fields) : mFields(std::move(fields)) {}
    std::map<std::string, std::string> Headers() const override {
        std::map<std::string, std::string> headers;
        for (const auto& field : mFields) {
            if (headers.size() >= kMaxRequestHeaders) break;
            headers.emplace(std::string(field.name_string()), std::string(field.value()));
        }
        return headers;
    }

  private:
    http::fields mFields;
};

// The request's parts for its handler; the request and target are used up.
HttpRequestParts PartsOf(http::request<http::string_body>& request, RequestTarget& target) {
    HttpRequestParts parts;
    parts.uri = std::move(target.path);
    parts.method = std::string(request.method_string());
    parts.proto = request.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
    parts.query = std::move(target.query);
    parts.body = std::move(request.body());
    parts.headers = std::make_unique<BeastHeaders>(std::move(request.base()));
    return parts;
}

bool Authorized(const EngineConfig& config, const http::request<http::string_body>& request,
                const RequestTarget& target, UserGroup needed) {
    AuthorizationRequest credentials;
    const auto header = request.find(http::field::authorization);
    if (header != request.end()) credentials.header = std::string(header->value());
    credentials.method = std::string(request.method_string());
    credentials.uri = target.rawPath;
    credentials.query = target.query;
    const UserGroup level =
        CheckAuthorization(credentials, config.domain, config.users, std::time(nullptr));
    return static_cast<int>(level) >= static_cast<int>(needed);
}

}  // namespace

HttpSession::HttpSession(WebEngine& engine, tcp::socket socket)
    : mEngine(engine),
      mSocket(std::move(socket)),
      mBuffer(engine.Limits().headerBytes + kReadRoom),
      mDeadline(engine.Io()),
      mTimer(engine.Io()) {}

HttpSession::~HttpSession() {
    if (!mClosed) mEngine.Forget(this);
    mEngine.ReleaseBody(mReservedBody);
}

void HttpSession::Start() {
    mEngine.Track(this);
    error_code ec;
    mSocket.set_option(tcp::no_delay(true), ec);
    // Replies are first written straight away; only what does not fit the
    // socket's buffer waits for an asynchronous write.
    mSocket.non_blocking(true, ec);
    WaitForRequest();
}

void HttpSession::Close() {
    if (mClosed) return;
    mClosed = true;
    mEngine.Forget(this);
    mEngine.ReleaseBody(mReservedBody);
    mReservedBody = 0;
    mDeadline.Cancel();
    mTimer.cancel();
    mFile.Close();
    error_code ec;
    mSocket.close(ec);
}

void HttpSession::Receive(size_t most, void (HttpSession::*next)()) {
    mSocket.async_read_some(mBuffer.prepare(most),
                            [self = Self(), next](error_code ec, size_t got) {
                                if (self->mClosed) return;
                                // End of input, a reset or a deadline: an
                                // unfinished request goes nowhere.
                                if (ec) {
                                    self->Close();
                                    return;
                                }
                                self->mBuffer.commit(got);
                                ((*self).*next)();
                            });
}

void HttpSession::WaitForRequest() {
    mEngine.MarkIdle(this);
    if (mBuffer.size() > 0) {
        // A pipelined request: taken in its own turn of the event loop, so a
        // long pipeline never deepens the stack.
        net::post(mEngine.Io(), [self = Self()] {
            if (!self->mClosed) self->ReadHeader();
        });
        return;
    }
    // An idle connection keeps no more than a small buffer.
    if (mBuffer.capacity() > kKeptBuffer) mBuffer.shrink_to_fit();
    mDeadline.Set(*this, mEngine.Limits().idleTime);
    // A client sends its next request only once it has read the reply, so a
    // read right now would find nothing: the read waits for the work already
    // queued on the loop, other connections' requests among it.
    net::post(mEngine.Io(), [self = Self()] {
        if (!self->mClosed) self->Receive(kFirstRead, &HttpSession::ReadHeader);
    });
}

void HttpSession::ReadHeader() {
    const bool first = !mParser;
    if (first) {
        mParser.emplace();
        mParser->header_limit(static_cast<uint32_t>(mEngine.Limits().headerBytes));
        mParser->body_limit(mEngine.Limits().bodyBytes);
    }
    // A request usually arrives whole in one read and is parsed at once.
    error_code ec;
    if (!ParseBuffered(ec)) {
        OnHeader(ec);
        return;
    }
    if (mParser->is_header_done()) {
        OnHeader({});
        return;
    }
    // The header time runs from the request's first bytes.
    if (first) mDeadline.Set(*this, mEngine.Limits().headerTime);
    const size_t room = mBuffer.max_size() - mBuffer.size();
    if (room == 0) {
        OnHeader(http::error::buffer_overflow);
        return;
    }
    Receive(std::min(room, kReadRoom), &HttpSession::ReadHeader);
}

void HttpSession::OnHeader(error_code ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        Refuse(431);
        return;
    }
    if (ec == http::error::body_limit) {
        Refuse(413);
        return;
    }
    if (ec) {
        if (IsParseError(ec)) {
            Refuse(400);
        } else {
            Close();
        }
        return;
    }
    auto& request = mParser->get();
    if (!Admitted(request)) {
        Refuse(403);
        return;
    }
    if (beast::websocket::is_upgrade(request)) {
        if (!WebSocketAllowed()) return;
        UpgradeToWebSocket();
        return;
    }
    size_t body = 0;
    if (const auto length = mParser->content_length()) {
        if (*length > mEngine.Limits().bodyBytes) {
            Refuse(413);
            return;
        }
        body = static_cast<size_t>(*length);
    } else if (mParser->chunked()) {
        body = mEngine.Limits().bodyBytes;
    }
    if (body > 0) {
        if (!mEngine.ReserveBody(body)) {
            Refuse(503);
            return;
        }
        mReservedBody = body;
        const auto expect = request.find(http::field::expect);
        if (expect != request.end() && beast::iequals(expect->value(), "100-continue")) {
            mDeadline.Set(*this, mEngine.Limits().writeTime);
            net::async_write(mSocket, net::buffer(kContinue),
                             [self = Self()](error_code writeError, size_t) {
                                 if (self->mClosed) return;
                                 if (writeError) {
                                     self->Close();
                                     return;
                                 }
                                 self->BeginBody();
                             });
            return;
        }
    }
    BeginBody();
}

bool HttpSession::ParseBuffered(error_code& ec) {
    const bool header = !mParser->is_header_done();
    while (mBuffer.size() > 0 && (header ? !mParser->is_header_done() : !mParser->is_done())) {
        const size_t used = mParser->put(mBuffer.data(), ec);
        mBuffer.consume(used);
        if (ec == http::error::need_more) {
            ec = {};
            return true;
        }
        if (ec) return false;
        if (used == 0) return true;
    }
    return true;
}

void HttpSession::BeginBody() {
    if (!mParser->is_done()) mDeadline.Set(*this, mEngine.Limits().bodyTime);
    ReadBody();
}

void HttpSession::ReadBody() {
    error_code ec;
    if (!ParseBuffered(ec)) {
        Refuse(ec == http::error::body_limit ? 413 : 400);
        return;
    }
    if (mParser->is_done()) {
        Dispatch();
        return;
    }
    // Bytes the parser keeps without taking them (a chunk line that never
    // ends) must not fill the buffer for good.
    const size_t room = mBuffer.max_size() - mBuffer.size();
    if (room == 0) {
        Refuse(400);
        return;
    }
    Receive(std::min(room, kReadRoom), &HttpSession::ReadBody);
}

void HttpSession::Dispatch() {
    mEngine.MarkBusy(this);
    mDeadline.Clear();
    auto& request = mParser->get();
    mRequestKeepsAlive = request.keep_alive();
    mHeadOnly = request.method() == http::verb::head;
    RequestTarget target;
    if (!ParseRequestTarget(std::string_view(request.target().data(), request.target().size()),
                            target)) {
        Refuse(400);
        return;
    }
    const EngineConfig& config = mEngine.Config();
    config.access->Touch();
    std::string_view route = target.path;
    while (route.size() > 1 && route.back() == '/') route.remove_suffix(1);
    const RequestHandlerData* entry = config.handlers.Find(route);
    if (entry == nullptr) {
        if (!config.documentRoot.empty()) {
            ServeFile(target);
        } else {
            mCloseAfter = !mRequestKeepsAlive;
            Count(RequestMetrics::kNoRoute, 404);
            Write(ErrorReply(404, "", mCloseAfter));
            Finish();
        }
        return;
    }
    if (entry->group != UserGroup::Anyone && !Authorized(config, request, target, entry->group)) {
        mCloseAfter = !mRequestKeepsAlive;
        Count(entry->handler->Uri(), 401);
        Write(AuthenticationChallenge(config.method, config.domain, std::time(nullptr)));
        Finish();
        return;
    }
    mHeadSeen = false;
    mCall.Request(entry, HttpRequestAdapter(PartsOf(request, target)), mOutBytes);
}

void HttpSession::ServeFile(const RequestTarget& target) {
    const auto method = mParser->get().method();
    mCloseAfter = !mRequestKeepsAlive;
    int status = mFile.Open(mEngine.Config().documentRoot, target.path);
    // Files are only read: a file that is there refuses other methods, while
    // a missing one is not found, whatever the method (an unknown route too).
    if (status == 200 && method != http::verb::get && method != http::verb::head) {
        mFile.Close();
        status = 405;
    }
    Count(RequestMetrics::kFiles, status);
    if (status != 200) {
        // A 405 names the methods that are taken, as a client expects of it.
        Write(ErrorReply(status, "", mCloseAfter, status == 405 ? "Allow: GET, HEAD\r\n" : ""));
        Finish();
        return;
    }
    Write("HTTP/1.1 200 OK\r\nContent-Type: " + std::string(mFile.ContentType()) +
          "\r\nContent-Length: " + std::to_string(mFile.Size()) + "\r\n" +
          (mCloseAfter ? "Connection: close\r\n" : "") + "\r\n");
    mFileActive = !mHeadOnly;
    if (mHeadOnly) mFile.Close();
    Finish();
}

bool HttpSession::WebSocketAllowed() {
    // Frames carry no credentials, so the handler's level is asked of the upgrade.
    const EngineConfig& config = mEngine.Config();
    const RequestHandlerData* entry = config.handlers.Find("/ws");
    if (entry == nullptr || entry->group == UserGroup::Anyone) return true;
    const auto& request = mParser->get();
    RequestTarget target;
    if (!ParseRequestTarget(std::string_view(request.target().data(), request.target().size()),
                            target)) {
        Refuse(400);
        return false;
    }
    if (Authorized(config, request, target, entry->group)) return true;
    mEngine.MarkBusy(this);
    mDeadline.Clear();
    mCloseAfter = true;
    Write(AuthenticationChallenge(config.method, config.domain, std::time(nullptr)));
    Finish();
    return false;
}

void HttpSession::UpgradeToWebSocket() {
    mEngine.MarkBusy(this);
    mDeadline.Cancel();
    auto request = mParser->release();
    mParser.reset();
    // The WebSocket session takes the connection over; this one ends quietly.
    mClosed = true;
    mEngine.Forget(this);
    error_code ec;
    mSocket.non_blocking(false, ec);
    std::make_shared<WebSocketSession>(mEngine, beast::tcp_stream(std::move(mSocket)))
        ->Start(std::move(request));
}

void HttpSession::Deliver(HttpResponseAdapter& response) {
    std::string out = response.TakeOutput();
    const RequestHandlerData* entry = mCall.Entry();
    if (!mHeadSeen) {
        mHeadSeen = true;
        mReplyKeepsAlive = response.KeepAlive();
        Count(entry->handler->Uri(), response.Status());
        if (!mEngine.Config().policy.allowedOrigins.empty()) RewriteAllowOrigin(out, mOrigin);
    }
    if (!out.empty()) Write(std::move(out));
    if (mClosed) return;
    // Once a HEAD request has its head, nothing a stream adds would be sent.
    const bool headDone = mHeadOnly && HeadWritten();
    if (!response.CloseRequested() && response.TimerArmed() && !headDone) {
        mStreaming = true;
        mTimer.expires_after(std::chrono::milliseconds(response.TimerMsec()));
        mTimer.async_wait([self = Self()](error_code ec) {
            if (!ec && !self->mClosed) self->mCall.Timer(self->mOutBytes);
        });
        return;
    }
    mStreaming = false;
    mCloseAfter = response.CloseRequested() || !mReplyKeepsAlive || !mRequestKeepsAlive;
    Finish();
}

void HttpSession::Finish() {
    mReplyDone = true;
    if (!mWriting) Drained();
}

bool HttpSession::Admitted(const Request& request) {
    const RequestPolicy& policy = mEngine.Config().policy;
    if (!policy.loopbackHostsOnly && policy.allowedOrigins.empty()) return true;
    const auto text = [&request](http::field field) {
        const auto found = request.find(field);
        if (found == request.end()) return std::string_view();
        return std::string_view(found->value().data(), found->value().size());
    };
    const std::string_view origin = text(http::field::origin);
    mOrigin.assign(origin.data(), origin.size());
    return Admits(policy, text(http::field::host), origin);
}

void HttpSession::Count(const std::string& route, int status) {
    if (RequestMetrics* metrics = mEngine.Config().metrics) metrics->CountRequest(route, status);
}

void HttpSession::Refuse(int status) {
    const RequestHandlerData* entry = mCall.Entry();
    Count(entry != nullptr ? entry->handler->Uri() : RequestMetrics::kNoRoute, status);
    mEngine.MarkBusy(this);
    mDeadline.Clear();
    mCloseAfter = true;
    Write(ErrorReply(status, "", true));
    Finish();
}

bool HttpSession::KeepHeadOnly(std::string& bytes) {
    if (HeadWritten()) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == kBlankLine[mBlankLineMatched]) {
            ++mBlankLineMatched;
        } else {
            mBlankLineMatched = bytes[i] == '\r' ? 1 : 0;
        }
        if (HeadWritten()) {
            bytes.resize(i + 1);
            break;
        }
    }
    return true;
}

void HttpSession::Write(std::string bytes) {
    if (bytes.empty() || mClosed) return;
    // A reply to HEAD carries no body: a client would read it as the next reply.
    if (mHeadOnly && !KeepHeadOnly(bytes)) return;
    if (!mWriting) {
        // Most replies fit the socket's buffer and are written right here.
        error_code ec;
        const size_t sent = mSocket.write_some(net::buffer(bytes), ec);
        if (ec && ec != net::error::would_block && ec != net::error::try_again) {
            Close();
            return;
        }
        if (!ec && sent == bytes.size()) {
            RecycleReply(std::move(bytes));
            return;
        }
        if (!ec) bytes.erase(0, sent);
    }
    mOutBytes += bytes.size();
    mOut.push_back(std::move(bytes));
    if (!mWriting) WriteNext();
}

void HttpSession::WriteNext() {
    if (mOut.empty()) {
        mWriting = false;
        mDeadline.Clear();
        Drained();
        return;
    }
    mWriting = true;
    mDeadline.Set(*this, mEngine.Limits().writeTime);
    net::async_write(mSocket, net::buffer(mOut.front()), [self = Self()](error_code ec, size_t) {
        if (self->mClosed) return;
        if (ec) {
            self->Close();
            return;
        }
        self->mOutBytes -= self->mOut.front().size();
        self->mOut.pop_front();
        self->WriteNext();
    });
}

void HttpSession::Drained() {
    if (mClosed || mStreaming || mCall.Running()) return;
    if (mFileActive) {
        std::string chunk = mFile.ReadChunk(kFileChunk);
        if (!chunk.empty()) {
            Write(std::move(chunk));
            // Written at once: the next chunk comes in the next turn, so a
            // large file never deepens the stack nor holds the loop.
            if (!mWriting && !mClosed) {
                net::post(mEngine.Io(), [self = Self()] { self->Drained(); });
            }
            return;
        }
        mFileActive = false;
        // A file cut short leaves the client waiting for the promised length.
        if (mFile.Failed()) mCloseAfter = true;
        mFile.Close();
    }
    if (!mReplyDone) return;
    if (mCloseAfter) {
        LingeringClose();
    } else {
        EndRequest();
    }
}

void HttpSession::EndRequest() {
    mEngine.ReleaseBody(mReservedBody);
    mReservedBody = 0;
    mParser.reset();
    mCall.Reset();
    mReplyDone = false;
    mCloseAfter = false;
    mStreaming = false;
    mHeadOnly = false;
    mBlankLineMatched = 0;
    WaitForRequest();
}

void HttpSession::LingeringClose() {
    mEngine.ReleaseBody(mReservedBody);
    mReservedBody = 0;
    mParser.reset();
    mEngine.MarkIdle(this);
    error_code ec;
    mSocket.shutdown(tcp::socket::shutdown_send, ec);
    mDeadline.Set(*this, kLingerTime);
    DrainLinger();
}

void HttpSession::DrainLinger() {
    mBuffer.clear();
    mSocket.async_read_some(mBuffer.prepare(kFirstRead),
                            [self = Self()](error_code ec, size_t got) {
                                if (self->mClosed) return;
                                self->mLingered += got;
                                if (ec || self->mLingered > kLingerBytes) {
                                    self->Close();
                                    return;
                                }
                                self->DrainLinger();
                            });
}
