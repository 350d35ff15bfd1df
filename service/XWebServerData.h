// The private record of XWebServer: the configuration, and the engine that
// runs on copies of it while the server is started.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "AccessStamp.h"
#include "HandlerTables.h"
#include "RequestMetrics.h"
#include "RequestPolicy.h"
#include "WebAuthentication.h"
#include "WebLimits.h"
#include "base/Mutex.h"

class WebEngine;

class XWebServerData {
  public:
    XWebServerData(const std::string& root, uint16_t listenPort);
    ~XWebServerData();

    bool Start() EXCLUDES(dataLock);
    void Stop();
    bool FindUser(const std::string& name, WebUser& user) const EXCLUDES(dataLock);
    void SendWebSocketText(std::string text);
    // The engine's listening port; 0 while stopped.
    uint16_t BoundPort();

    // The configuration, set from any thread; the engine takes a copy when it starts.
    mutable kqbase::Mutex dataLock;
    std::string documentRoot GUARDED_BY(dataLock);
    std::string authDomain GUARDED_BY(dataLock) = "lumorax";
    Authentication authMethod GUARDED_BY(dataLock) = Authentication::Digest;
    uint16_t port GUARDED_BY(dataLock);
    WebLimits limits GUARDED_BY(dataLock);
    std::string bindAddress GUARDED_BY(dataLock);
    RequestPolicy policy GUARDED_BY(dataLock);
    RequestMetrics* metrics GUARDED_BY(dataLock) = nullptr;
    AccessStamp access;
    HandlerTables handlers GUARDED_BY(dataLock);
    std::map<std::string, WebUser> users GUARDED_BY(dataLock);

  private:
    // Held through a whole start or stop, so the two never overlap.
    kqbase::Mutex mStartStopLock;
    // Guards the pointer, so frames may be queued from any thread.
    kqbase::Mutex mEngineLock;
    std::unique_ptr<WebEngine> mEngine GUARDED_BY(mEngineLock);
};
