/*
 * Signal, Reset and both waits take mMutex; each wait records mCounter on entry and ends once the
 * event is signalled or the counter has moved.
 */
#include "XManualResetEvent.h"

#include <chrono>

void XManualResetEvent::Signal() {
    kqbase::MutexLock lock(mMutex);
    mSignaled = true;
    ++mCounter;
    mCondition.notify_all();
}

void XManualResetEvent::Reset() {
    kqbase::MutexLock lock(mMutex);
    mSignaled = false;
}

void XManualResetEvent::Wait() {
    kqbase::MutexLock lock(mMutex);
    const uint64_t counter = mCounter;
    while (!mSignaled && mCounter == counter) mCondition.wait(mMutex);
}

bool XManualResetEvent::Wait(uint32_t msec) {
    kqbase::MutexLock lock(mMutex);
    const uint64_t counter = mCounter;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msec);
    while (!mSignaled && mCounter == counter) {
        // At the deadline the loop ends, and the result still says whether a signal came in the
        // meantime.
        if (mCondition.wait_until(mMutex, deadline) == std::cv_status::timeout) break;
    }
    return mSignaled || mCounter != counter;
}

bool XManualResetEvent::IsSignaled() {
    kqbase::MutexLock lock(mMutex);
    return mSignaled;
}
