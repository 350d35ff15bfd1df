/*
 * Wraps one SDK instance for mechanism tests. Constructing a host clears the shared event list,
 * initialises the SDK and installs a listener that parses each raised event into that list. Call
 * sends a request body and parses the reply buffer.
 */
#include "ListeningHost.h"

#include <gtest/gtest.h>

namespace mechtest {

namespace {

int listener(char* document) {
    Json::Value event;
    Json::Reader().parse(document, event);
    events().push_back(event);
    return 0;
}

}  // namespace

std::vector<Json::Value>& events() {
    static std::vector<Json::Value> list;
    return list;
}

ListeningHost::ListeningHost() {
    events().clear();
    EXPECT_EQ(lib_init_sdk(&mSdk), 0);
    EXPECT_EQ(add_event_listener(listener), 0);
}

ListeningHost::~ListeningHost() {
    lib_release_sdk(mSdk);
}

Json::Value ListeningHost::Call(const std::string& body, int* rc) {
    // The SDK writes its reply into this zero-filled 1 MiB buffer and is given no size, so a reply
    // must fit in it.
    std::vector<char> out(1 << 20, 0);
    const int code = lib_call_method(mSdk, false, body.c_str(), out.data());
    if (rc != nullptr) *rc = code;
    Json::Value doc;
    Json::Reader().parse(out.data(), doc);
    return doc;
}

}  // namespace mechtest
