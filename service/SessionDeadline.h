// The deadline of a connection's current phase (idle, headers, body, write,
// linger). Moving it is a plain store: its timer is armed again only when it
// fires before the deadline or the deadline comes sooner than it is set for,
// so a request in the usual order costs no timer operation.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>

class Session;

class SessionDeadline {
  public:
    using Clock = std::chrono::steady_clock;

    explicit SessionDeadline(boost::asio::io_context& io) : mTimer(io) {}

    // The session is closed once it has spent after in the phase just begun.
    void Set(Session& session, Clock::duration after);
    // No deadline for now (a handler is running).
    void Clear() { mAt = Clock::time_point::max(); }
    // For a closing session: nothing fires any more.
    void Cancel();

  private:
    void Arm(Session& session);

    boost::asio::steady_timer mTimer;
    Clock::time_point mAt = Clock::time_point::max();
    Clock::time_point mArmedAt = Clock::time_point::max();
    bool mArmed = false;
    // Tells a wait that was overtaken by a sooner one or cancelled from the current one.
    uint64_t mGeneration = 0;
};
