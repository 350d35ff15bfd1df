/*
 * Runs an Asio acceptor and io_context on one network thread beside a SerialWorker for jobs. Start
 * sizes the connection limit from the descriptor limit, binds and listens, then starts the worker
 * and the thread. Each accepted socket becomes an HttpSession, and when the limit is reached the
 * oldest idle session is closed to make room. Sessions are kept in an all-sessions list and an
 * idle list through list nodes they carry themselves. Stop joins the network thread, so it cannot
 * be called from that thread.
 */
#include "WebEngine.h"

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>

#include "HttpSession.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// File descriptors kept free for files being served, logs and the devices.
constexpr rlim_t kReservedDescriptors = 64;
// Wait before accepting again when the process is out of descriptors.
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

// The descriptors the process may open, raised to the hard limit.
size_t DescriptorLimit() {
    rlimit limit{};
    // When the limit cannot be read, 1024 is assumed.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<size_t>(limit.rlim_cur);
}

}  // namespace

WebEngine::WebEngine(EngineConfig config) : mConfig(std::move(config)) {}

WebEngine::~WebEngine() {
    Stop();
}

bool WebEngine::Start(uint16_t port) {
    if (mRunning) return true;
    const size_t descriptors = DescriptorLimit();
    // Descriptors are held back for other files: with 1024 the limit is at most 960; with 100 it
    // is 50. It is never below 1.
    mConnectionLimit = std::max<size_t>(
        1, std::min(mConfig.limits.connections, descriptors > kReservedDescriptors * 2
                                                    ? descriptors - kReservedDescriptors
                                                    : descriptors / 2));
    mIo = std::make_unique<net::io_context>(1);
    boost::system::error_code ec;
    mAcceptor = std::make_unique<tcp::acceptor>(*mIo);
    tcp::endpoint endpoint(tcp::v4(), port);
    // A bad bind address sets ec, which skips every later step.
    if (!mConfig.bindAddress.empty()) {
        endpoint = tcp::endpoint(net::ip::make_address(mConfig.bindAddress, ec), port);
    }
    if (!ec) mAcceptor->open(endpoint.protocol(), ec);
    if (!ec) mAcceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) mAcceptor->bind(endpoint, ec);
    if (!ec) mAcceptor->listen(net::socket_base::max_listen_connections, ec);
    // The real port, which differs from the argument when port 0 asks the system to pick one.
    if (!ec) mBoundPort = mAcceptor->local_endpoint(ec).port();
    if (ec || !mWorker.Start()) {
        mAcceptor.reset();
        mIo.reset();
        return false;
    }
    mAcceptRetry = std::make_unique<net::steady_timer>(*mIo);
    // Queued before the thread starts; the handler runs on the network thread once run begins.
    Accept();
    if (!StartThreadWithStack(mNetworkThread, SerialWorker::kStackBytes, &WebEngine::NetworkMain,
                              this)) {
        mWorker.Stop();
        mAcceptRetry.reset();
        mAcceptor.reset();
        mIo.reset();
        return false;
    }
    mRunning = true;
    return true;
}

void WebEngine::Stop() {
    if (!mRunning) return;
    // The worker stops first so no job starts; unstarted jobs are kept alive until the network
    // thread has been joined.
    std::deque<SerialWorker::Job> unstarted = mWorker.Stop();
    mIo->stop();
    pthread_join(mNetworkThread, nullptr);
    mRunning = false;
    mBoundPort = 0;
    // Jobs the network thread queued while the worker stopped.
    for (auto& job : mWorker.Stop()) unstarted.push_back(std::move(job));
    // Only this thread runs now: sessions held by the jobs and by pending
    // handlers are destroyed here, their sockets closed.
    unstarted.clear();
    mAcceptRetry.reset();
    mAcceptor.reset();
    mIo.reset();
    mSessions.clear();
    mIdleSessions.clear();
    mBodyBytes = 0;
    // Replies of the dropped jobs never come back.
    mDeviceCalls = 0;
}

void* WebEngine::NetworkMain(void* self) {
    auto& engine = *static_cast<WebEngine*>(self);
    // Keeps run from returning for lack of work until mIo->stop.
    auto work = net::make_work_guard(*engine.mIo);
    engine.mIo->run();
    return nullptr;
}

void WebEngine::Accept() {
    mAcceptor->async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        // The acceptor closed in Stop cancels the wait; nothing is re-armed then.
        if (ec == net::error::operation_aborted || !mAcceptor->is_open()) return;
        if (ec) {
            // Out of descriptors or memory: try again shortly rather than spin.
            mAcceptRetry->expires_after(kAcceptRetry);
            mAcceptRetry->async_wait([this](boost::system::error_code waited) {
                if (!waited) Accept();
            });
            return;
        }
        // At the limit an idle session is closed to make room; with none idle the new socket is
        // refused.
        if (mSessions.size() >= mConnectionLimit && !EvictOldestIdle()) {
            socket.close(ec);
        } else {
            std::make_shared<HttpSession>(*this, std::move(socket))->Start();
        }
        // Re-armed after every connection, accepted or refused.
        Accept();
    });
}

void WebEngine::SendWebSocketText(std::string text) {
    if (!mRunning) return;
    // One shared copy of the text serves every session.
    auto shared = std::make_shared<const std::string>(std::move(text));
    net::post(*mIo, [this, shared] {
        // Copied: a client over its bound closes and leaves the list.
        const std::list<Session*> sessions = mSessions;
        for (Session* session : sessions) session->QueueText(shared);
    });
}

void WebEngine::Track(Session* session) {
    if (session->mTracked) return;
    // The stored iterator lets Forget erase the entry without a search.
    session->mAll = mSessions.insert(mSessions.end(), session);
    session->mTracked = true;
    if (mConfig.metrics != nullptr) mConfig.metrics->ConnectionOpened();
}

void WebEngine::Forget(Session* session) {
    // Leaving the idle list first means it never holds an untracked session.
    MarkBusy(session);
    if (!session->mTracked) return;
    mSessions.erase(session->mAll);
    session->mTracked = false;
    if (mConfig.metrics != nullptr) mConfig.metrics->ConnectionClosed();
}

void WebEngine::MarkIdle(Session* session) {
    if (!session->mTracked) return;
    // Moving the node to the back, even when already idle, keeps the front as the session idle
    // longest, the one EvictOldestIdle closes.
    std::list<Session*>& from = session->mIdle ? mIdleSessions : session->mIdleNode;
    mIdleSessions.splice(mIdleSessions.end(), from, session->mIdleAt);
    session->mIdle = true;
}

void WebEngine::MarkBusy(Session* session) {
    if (!session->mIdle) return;
    session->mIdleNode.splice(session->mIdleNode.end(), mIdleSessions, session->mIdleAt);
    session->mIdle = false;
}

bool WebEngine::EvictOldestIdle() {
    if (mIdleSessions.empty()) return false;
    mIdleSessions.front()->Close();
    return true;
}

bool WebEngine::ReserveBody(size_t bytes) {
    // Room left is the budget minus what is used, clamped at zero: with a budget of 1000 and 700
    // used, 300 bytes fit and 400 do not.
    if (bytes >
        mConfig.limits.bodyBudgetBytes - std::min(mBodyBytes, mConfig.limits.bodyBudgetBytes)) {
        return false;
    }
    mBodyBytes += bytes;
    return true;
}

void WebEngine::ReleaseBody(size_t bytes) {
    // Clamped so a release larger than what is reserved leaves zero rather than wrapping.
    mBodyBytes -= std::min(bytes, mBodyBytes);
}
