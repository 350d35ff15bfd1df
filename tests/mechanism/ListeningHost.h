// A host program with the SDK inside and its event listener installed: the
// documents its calls answer, and the events the SDK raised, in order.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "devsdk.h"

namespace mechtest {

// The events received since the last host was made (or the list cleared).
std::vector<Json::Value>& events();

class ListeningHost {
  public:
    ListeningHost();
    ~ListeningHost();
    ListeningHost(const ListeningHost&) = delete;
    ListeningHost& operator=(const ListeningHost&) = delete;

    // Calls the SDK with body; rc, when given, receives the call's code.
    Json::Value Call(const std::string& body, int* rc = nullptr);

  private:
    lib_dev* mSdk = nullptr;
};

}  // namespace mechtest
