/*
 * Starts and stops the engine behind XWebServer. Start copies the configuration under dataLock
 * into an EngineConfig and runs a new WebEngine on it. Users stay live through the FindUser
 * callback, and access stamps through a pointer into this record. mStartStopLock keeps a start and
 * a stop from overlapping, while mEngineLock guards only the pointer.
 */
#include "XWebServerData.h"

#include "WebEngine.h"

XWebServerData::XWebServerData(const std::string& root, uint16_t listenPort)
    : documentRoot(root), port(listenPort) {}

XWebServerData::~XWebServerData() {
    Stop();
}

bool XWebServerData::FindUser(const std::string& name, WebUser& user) const {
    kqbase::MutexLock guard(dataLock);
    auto it = users.find(name);
    if (it == users.end()) return false;
    user = it->second;
    return true;
}

bool XWebServerData::Start() {
    kqbase::MutexLock startStop(mStartStopLock);
    {
        kqbase::MutexLock guard(mEngineLock);
        // When already running, this returns true and the new configuration is not applied.
        if (mEngine) return true;
    }
    EngineConfig config;
    uint16_t listening = 0;
    {
        kqbase::MutexLock guard(dataLock);
        config.documentRoot = documentRoot;
        config.domain = authDomain;
        config.method = authMethod;
        config.handlers = handlers;
        config.limits = limits;
        config.bindAddress = bindAddress;
        config.policy = policy;
        config.metrics = metrics;
        listening = port;
    }
    config.users = [this](const std::string& name, WebUser& user) { return FindUser(name, user); };
    config.access = &access;
    // The stamp is cleared before the engine starts, so LastAccessTime reports only this run.
    access.Clear();
    auto engine = std::make_unique<WebEngine>(std::move(config));
    // A failed start discards the engine, so mEngine stays null and BoundPort stays 0.
    if (!engine->Start(listening)) return false;
    kqbase::MutexLock guard(mEngineLock);
    mEngine = std::move(engine);
    return true;
}

void XWebServerData::Stop() {
    kqbase::MutexLock startStop(mStartStopLock);
    std::unique_ptr<WebEngine> engine;
    {
        kqbase::MutexLock guard(mEngineLock);
        // The pointer is taken under the lock but stopped outside it. Senders see null at once and
        // do not wait through the shutdown.
        engine = std::move(mEngine);
    }
    if (engine) engine->Stop();
}

void XWebServerData::SendWebSocketText(std::string text) {
    kqbase::MutexLock guard(mEngineLock);
    if (mEngine) mEngine->SendWebSocketText(std::move(text));
}

uint16_t XWebServerData::BoundPort() {
    kqbase::MutexLock guard(mEngineLock);
    return mEngine ? mEngine->BoundPort() : 0;
}
