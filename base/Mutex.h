// A mutex and its scoped lock that clang's thread-safety analysis understands
// (libstdc++'s std::mutex carries no annotations). Mutex is BasicLockable, so a
// std::condition_variable_any waits on it directly.
#pragma once

#include <mutex>

#include "base/ThreadAnnotations.h"

namespace kqbase {

class CAPABILITY("mutex") Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { mMutex.lock(); }
    void unlock() RELEASE() { mMutex.unlock(); }

  private:
    std::mutex mMutex;
};

// Holds the mutex for its lifetime; unlock() and lock() let a caller step out of
// the critical section in the middle (the destructor releases only when held).
class SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mMutex(mutex) { mMutex.lock(); }
    ~MutexLock() RELEASE() {
        if (mLocked) mMutex.unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void unlock() RELEASE() {
        mMutex.unlock();
        mLocked = false;
    }
    void lock() ACQUIRE() {
        mMutex.lock();
        mLocked = true;
    }

  private:
    Mutex& mMutex;
    bool mLocked = true;
};

}  // namespace kqbase
