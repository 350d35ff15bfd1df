/*
 * Runs one WebSocket client on the engine's network thread. After Start finishes the upgrade, one
 * read is outstanding at a time: each message goes through mCall to the "/ws" handler, and Deliver
 * queues the reply's frames, then closes, waits on the handler's timer or reads again. Frames from
 * the handler or from QueueText share one bounded queue that WriteNext writes one at a time. Every
 * completion handler holds a pointer from Self() and returns at once when mClosed is set.
 */
#include "WebSocketSession.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/stream_base.hpp>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using error_code = boost::system::error_code;

namespace {

// Buffer a client may keep between messages.
constexpr size_t kKeptBuffer = 4096;

}  // namespace

WebSocketSession::WebSocketSession(WebEngine& engine, beast::tcp_stream&& stream)
    : mEngine(engine), mSocket(std::move(stream)), mTimer(engine.Io()) {}

WebSocketSession::~WebSocketSession() {
    // Close has already removed the session from the engine, whose lists hold raw pointers; a
    // session never closed is removed here instead.
    if (!mClosed) mEngine.Forget(this);
}

void WebSocketSession::Start(http::request<http::string_body> request) {
    mEngine.Track(this);
    const WebLimits& limits = mEngine.Limits();
    websocket::stream_base::timeout timeouts;
    timeouts.handshake_timeout = limits.headerTime;
    timeouts.idle_timeout = limits.webSocketIdleTime;
    timeouts.keep_alive_pings = true;
    mSocket.set_option(timeouts);
    mSocket.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.erase(http::field::server); }));
    mSocket.read_message_max(limits.bodyBytes);
    error_code ignored;
    beast::get_lowest_layer(mSocket).socket().set_option(
        net::socket_base::send_buffer_size(limits.webSocketSendBufferBytes), ignored);
    // The upgrade request was already read as HTTP, so it is handed to the accept rather than read
    // again.
    mSocket.async_accept(request, [self = Self()](error_code ec) {
        if (self->mClosed) return;
        if (ec) {
            self->Close();
            return;
        }
        self->mOpen = true;
        self->Read();
        // Frames queued by QueueText before the handshake were held back because mOpen was false;
        // this call sends them.
        self->WriteNext();
    });
}

void WebSocketSession::Close() {
    if (mClosed) return;
    // Set first, so handlers that complete with an error after the socket is closed see it and do
    // nothing.
    mClosed = true;
    mEngine.Forget(this);
    mTimer.cancel();
    error_code ec;
    beast::get_lowest_layer(mSocket).socket().close(ec);
}

void WebSocketSession::Read() {
    // The session counts as idle only while it waits for a client message; OnMessage marks it
    // busy, so it stays busy through a handler call and any handler timer.
    mEngine.MarkIdle(this);
    mSocket.async_read(mBuffer, [self = Self()](error_code ec, size_t) {
        if (self->mClosed) return;
        if (ec) {
            self->Close();
            return;
        }
        self->OnMessage();
    });
}

void WebSocketSession::OnMessage() {
    mEngine.MarkBusy(this);
    const EngineConfig& config = mEngine.Config();
    config.access->Touch();
    WebSocketRequestAdapter request(beast::buffers_to_string(mBuffer.data()));
    mBuffer.consume(mBuffer.size());
    // A large message leaves no large buffer behind on a client that waits.
    if (mBuffer.capacity() > kKeptBuffer) mBuffer.shrink_to_fit();
    const RequestHandlerData* entry = config.handlers.Find("/ws");
    if (entry == nullptr) {
        if (config.documentRoot.empty()) {
            Close();
        } else {
            Read();
        }
        return;
    }
    mCall.Request(entry, std::move(request), mOutBytes);
}

void WebSocketSession::Deliver(WebSocketResponseAdapter& response) {
    for (WebSocketFrame& frame : response.TakeFrames()) {
        Enqueue({frame.text, std::make_shared<const std::string>(std::move(frame.data))});
        if (mClosed) return;
    }
    if (response.CloseRequested()) {
        mCloseAfter = true;
        // With a write in flight, WriteNext closes once the queue is empty; mCloseAfter also makes
        // Enqueue refuse anything more.
        if (!mWriting) Close();
        return;
    }
    if (response.TimerArmed()) {
        mTimer.expires_after(std::chrono::milliseconds(response.TimerMsec()));
        // No read is started while the timer runs; Close cancels it, and the error code then keeps
        // the handler from calling mCall.
        mTimer.async_wait([self = Self()](error_code ec) {
            if (!ec && !self->mClosed) self->mCall.Timer(self->mOutBytes);
        });
        return;
    }
    Read();
}

void WebSocketSession::QueueText(const std::shared_ptr<const std::string>& text) {
    Enqueue({true, text});
}

void WebSocketSession::Enqueue(OutFrame frame) {
    if (mClosed || mCloseAfter) return;
    const WebLimits& limits = mEngine.Limits();
    // For example, with a byte limit of 1000 and 900 bytes queued, a 200-byte frame closes the
    // session.
    if (mOutBytes + frame.data->size() > limits.webSocketQueueBytes ||
        mOut.size() >= limits.webSocketQueueFrames) {
        // A client that does not keep up is dropped rather than buffered without end.
        Close();
        return;
    }
    mOutBytes += frame.data->size();
    mOut.push_back(std::move(frame));
    if (!mWriting) WriteNext();
}

void WebSocketSession::WriteNext() {
    if (!mOpen || mWriting || mClosed) return;
    if (mOut.empty()) {
        if (mCloseAfter) Close();
        return;
    }
    mWriting = true;
    const OutFrame& frame = mOut.front();
    mSocket.text(frame.text);
    // The frame stays at the front of mOut until this write completes, because the buffer points
    // into its data.
    mSocket.async_write(net::buffer(*frame.data), [self = Self()](error_code ec, size_t) {
        self->mWriting = false;
        if (self->mClosed) return;
        if (ec) {
            self->Close();
            return;
        }
        self->mOutBytes -= self->mOut.front().data->size();
        self->mOut.pop_front();
        self->WriteNext();
    });
}
