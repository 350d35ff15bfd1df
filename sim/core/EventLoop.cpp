/*
 * Runs one poll-based worker thread that executes posted tasks, delayed timers and read callbacks
 * for watched descriptors. Other threads change timers_ or watchers_ under mutex_ and then write
 * to the eventfd, so a blocked poll returns and rebuilds its descriptor list and timeout. stop
 * sets stopping_, wakes and joins the thread, and only then clears whatever is left.
 */
#include "core/EventLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <stdexcept>

namespace ksim {

// The eventfd is nonblocking, so the drain read in run never blocks, even when another thread has
// already consumed the count.
EventLoop::EventLoop() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!wakeFd_.valid()) throw std::runtime_error("eventfd failed");
}

EventLoop::~EventLoop() {
    stop();
}

void EventLoop::start() {
    thread_ = std::thread([this] { run(); });
}

void EventLoop::stop() {
    {
        kqbase::MutexLock lock(mutex_);
        stopping_ = true;
    }
    wake();
    // Joining before clearing means no handler is running while timers_ and watchers_ are cleared.
    // The joinable check also lets stop run when start never did.
    if (thread_.joinable()) thread_.join();
    kqbase::MutexLock lock(mutex_);
    timers_.clear();
    watchers_.clear();
}

void EventLoop::wake() {
    uint64_t one = 1;
    ssize_t n = write(wakeFd_.get(), &one, sizeof one);
    (void)n;  // a full counter already means "wake up"
}

void EventLoop::post(Task task) {
    postAfter(0, std::move(task));
}

void EventLoop::postAfter(double delayMs, Task task) {
    // Parts of a microsecond are truncated: a delay of 2.5 ms becomes 2500 µs.
    auto due = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(delayMs * 1000));
    {
        kqbase::MutexLock lock(mutex_);
        if (stopping_) return;
        // nextSeq_ breaks ties between equal due times, so tasks due at the same instant run in
        // the order they were posted.
        timers_.emplace(std::make_pair(due, nextSeq_++), std::move(task));
    }
    wake();
}

void EventLoop::watch(int fd, Task onReadable) {
    {
        kqbase::MutexLock lock(mutex_);
        watchers_[fd] = std::move(onReadable);
    }
    wake();
}

void EventLoop::unwatch(int fd) {
    {
        kqbase::MutexLock lock(mutex_);
        watchers_.erase(fd);
    }
    wake();
}

void EventLoop::runSync(const Task& task) {
    // The task runs inline on the loop thread, where waiting on itself would never end. It also
    // runs inline before start, when no thread exists to take it.
    if (onLoopThread() || !thread_.joinable()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing by reference is sound because this call blocks until set_value runs.
    post([&] {
        task();
        done.set_value();
    });
    finished.wait();
}

void EventLoop::run() {
    std::vector<pollfd> fds;
    for (;;) {
        int timeoutMs = -1;
        fds.clear();
        fds.push_back({wakeFd_.get(), POLLIN, 0});
        {
            kqbase::MutexLock lock(mutex_);
            if (stopping_) return;
            for (auto& w : watchers_) fds.push_back({w.first, POLLIN, 0});
            if (!timers_.empty()) {
                auto wait = timers_.begin()->first.first - Clock::now();
                // Rounding up keeps poll from waking just before the timer is due: 1.2 ms left
                // becomes a 2 ms timeout.
                auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
                timeoutMs = ms < 0 ? 0 : static_cast<int>(ms);
            }
        }
        int n = poll(fds.data(), fds.size(), timeoutMs);
        // On EINTR, n is negative, so the handler loop is skipped and only due timers run.
        if (n < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            ssize_t r = read(wakeFd_.get(), &count, sizeof count);
            (void)r;
        }
        for (size_t i = 1; n > 0 && i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Task handler;
            {
                kqbase::MutexLock lock(mutex_);
                auto it = watchers_.find(fds[i].fd);
                // A watcher removed by an earlier handler in the same pass is skipped.
                if (it == watchers_.end()) continue;
                // The handler is copied and then called outside the lock, so it can itself call
                // post, watch or unwatch.
                handler = it->second;
            }
            handler();
        }
        for (;;) {
            Task due;
            {
                kqbase::MutexLock lock(mutex_);
                // Due timers are taken out one at a time under the lock. A task that posts another
                // task already due sees it run in this same pass.
                if (stopping_ || timers_.empty() || timers_.begin()->first.first > Clock::now()) {
                    break;
                }
                due = std::move(timers_.begin()->second);
                timers_.erase(timers_.begin());
            }
            due();
        }
    }
}

}  // namespace ksim
