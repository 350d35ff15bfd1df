/*
 * Keeps one asio timer per session behind a moving deadline. Set only stores mAt unless the armed
 * wait would fire too late. A firing wait closes the session, arms again for a later deadline, or
 * does nothing when the deadline is cleared or the wait is stale.
 */
#include "SessionDeadline.h"

#include "WebEngine.h"

void SessionDeadline::Set(Session& session, Clock::duration after) {
    mAt = Clock::now() + after;
    // A wait that fires no later than the new deadline finds mAt and arms again itself.
    if (mArmed && mArmedAt <= mAt) return;
    Arm(session);
}

void SessionDeadline::Cancel() {
    mAt = Clock::time_point::max();
    ++mGeneration;
    mArmed = false;
    mTimer.cancel();
}

void SessionDeadline::Arm(Session& session) {
    mArmed = true;
    mArmedAt = mAt;
    const uint64_t generation = ++mGeneration;
    mTimer.expires_at(mAt);
    // Weakly held: a closed session goes away without waiting for its timer.
    mTimer.async_wait(
        [this, weak = session.weak_from_this(), generation](const boost::system::error_code&) {
            const auto owner = weak.lock();
            // A stale generation means Cancel ran or a sooner Arm replaced this wait.
            if (!owner || generation != mGeneration) return;
            mArmed = false;
            if (mAt == Clock::time_point::max()) return;
            if (Clock::now() >= mAt) {
                owner->Close();
            } else {
                Arm(*owner);
            }
        });
}
