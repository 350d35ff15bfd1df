// An owning file descriptor: closes it when destroyed or given another one, so that
// every exit path gives it back. Move-only; -1 means none.
#pragma once

namespace kqbase {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : mFd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : mFd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return mFd; }
    bool valid() const noexcept { return mFd >= 0; }
    // The descriptor, now the caller's to close; this one holds none.
    int release() noexcept {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }
    // Closes the held descriptor unless it is fd, and holds fd.
    void reset(int fd = -1) noexcept;

  private:
    int mFd = -1;
};

}  // namespace kqbase
