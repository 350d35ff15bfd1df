// A manual-reset event: once signalled it stays signalled until Reset. A
// counter bumped by every Signal releases waiters even when Reset follows at
// once, so no waiter can miss a short pulse.
#pragma once

#include <condition_variable>
#include <cstdint>

#include "base/Mutex.h"

class XManualResetEvent {
  public:
    XManualResetEvent() = default;
    XManualResetEvent(const XManualResetEvent&) = delete;
    XManualResetEvent& operator=(const XManualResetEvent&) = delete;

    void Signal();
    void Reset();
    void Wait();
    // True when the event was or became signalled within the time.
    bool Wait(uint32_t msec);
    bool IsSignaled();

  private:
    kqbase::Mutex mMutex;
    std::condition_variable_any mCondition;
    bool mSignaled GUARDED_BY(mMutex) = false;
    uint64_t mCounter GUARDED_BY(mMutex) = 0;
};
