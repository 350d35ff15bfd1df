// SDK method calls to a devhttpd the test started, one connection a call.
#pragma once

#include <json/json.h>

#include <string>

#include "Devhttpd.h"

class MethodClient {
  public:
    // Calls go to the service's port as it is at each call.
    explicit MethodClient(const kqtest::Devhttpd& service) : mService(service) {}

    // POSTs the document to /api/call_method/<funccode>; the reply document
    // (null when the body is not JSON) and the HTTP status.
    Json::Value Call(const std::string& body, int* status = nullptr);
    // Call with {"funccode":funccode,"object_name":"KQUSBDevice"} and more members.
    Json::Value Method(const std::string& funccode, const std::string& members = "");

  private:
    const kqtest::Devhttpd& mService;
};
