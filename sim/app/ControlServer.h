#pragma once
// The --control Unix socket: accepts any number of clients, runs each request line
// through the control actions on the event loop, and sends every journal event to
// every client. A client that does not keep up loses events rather than stalling the
// simulated devices.
#include <map>
#include <memory>
#include <string>

#include "app/ControlActions.h"
#include "base/Mutex.h"
#include "base/UniqueFd.h"
#include "core/EventLoop.h"

namespace ksim::app {

class ControlServer {
  public:
    static std::unique_ptr<ControlServer> listen(const std::string& path, EventLoop& loop,
                                                 const ControlActions& actions, std::string* error);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Safe from any thread.
    void broadcast(const std::string& line);
    // The socket's absolute path.
    const std::string& path() const { return path_; }

  private:
    ControlServer(std::string path, kqbase::UniqueFd fd, EventLoop& loop,
                  const ControlActions& actions);
    void onAccept();
    void onClientReadable(int fd);
    // Under mutex_, so lines from several threads never interleave.
    void sendTo(int fd, const std::string& line) REQUIRES(mutex_);
    void drop(int fd);

    const std::string path_;
    const kqbase::UniqueFd listenFd_;
    EventLoop& loop_;
    const ControlActions& actions_;
    kqbase::Mutex mutex_;
    struct Client {
        kqbase::UniqueFd socket;
        std::string pending;  // bytes of an unfinished line
    };
    std::map<int, Client> clients_ GUARDED_BY(mutex_);  // by descriptor
};

}  // namespace ksim::app
