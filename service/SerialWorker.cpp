/*
 * Runs posted jobs one at a time, in order, on a single pthread started with a fixed stack size.
 * Post appends to mJobs under mMutex and wakes the thread. Run takes jobs from the front and calls
 * each one with the lock released. Stop sets mStopping, wakes and joins the thread, then hands
 * back the jobs that never started. Start may be called again after a Stop.
 */
#include "SerialWorker.h"

bool StartThreadWithStack(pthread_t& thread, size_t stackBytes, void* (*fn)(void*), void* arg) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // The && skips pthread_create when the stack size is refused; the attributes are destroyed in
    // either case.
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                         pthread_create(&thread, &attributes, fn, arg) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

SerialWorker::~SerialWorker() {
    Stop();
}

bool SerialWorker::Start() {
    kqbase::MutexLock guard(mMutex);
    if (mStarted) return true;
    mStopping = false;
    mStarted = StartThreadWithStack(mThread, kStackBytes, &SerialWorker::Main, this);
    return mStarted;
}

std::deque<SerialWorker::Job> SerialWorker::Stop() {
    {
        kqbase::MutexLock guard(mMutex);
        // Never started: there is no thread to join, so only the queued jobs are handed back.
        if (!mStarted) return TakeJobs();
        mStopping = true;
    }
    mWake.notify_one();
    pthread_join(mThread, nullptr);
    kqbase::MutexLock guard(mMutex);
    mStarted = false;
    return TakeJobs();
}

std::deque<SerialWorker::Job> SerialWorker::TakeJobs() {
    std::deque<Job> jobs;
    jobs.swap(mJobs);
    return jobs;
}

void SerialWorker::Post(Job job) {
    {
        kqbase::MutexLock guard(mMutex);
        mJobs.push_back(std::move(job));
    }
    mWake.notify_one();
}

void* SerialWorker::Main(void* self) {
    static_cast<SerialWorker*>(self)->Run();
    return nullptr;
}

void SerialWorker::Run() {
    kqbase::MutexLock guard(mMutex);
    for (;;) {
        while (!mStopping && mJobs.empty()) mWake.wait(mMutex);
        // Stopping wins over queued jobs, which stay in mJobs for Stop to return.
        if (mStopping) return;
        Job job = std::move(mJobs.front());
        mJobs.pop_front();
        // The lock is released while the job runs, so Post and Stop are not blocked by it.
        guard.unlock();
        job();
        // Destroys the job's captures before the lock is taken again.
        job = nullptr;
        guard.lock();
    }
}
