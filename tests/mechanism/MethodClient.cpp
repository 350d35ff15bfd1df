/*
 * Sends SDK method calls to a devhttpd over HTTP. Call takes the route from the body's funccode,
 * builds a POST that asks the server to close the connection, and opens a fresh connection to the
 * service's current port. It then parses the reply body. Method builds a KQUSBDevice body and
 * hands it to Call.
 */
#include "MethodClient.h"

namespace {

constexpr int kReplyTimeoutMs = 60000;

}  // namespace

Json::Value MethodClient::Call(const std::string& body, int* status) {
    Json::Value request;
    std::string funccode = "none";
    if (Json::Reader().parse(body, request) && request.isObject() &&
        request["funccode"].isString()) {
        funccode = request["funccode"].asString();
    } else {
        // A body that is not JSON still goes to the route its text names.
        const std::string key = "\"funccode\":\"";
        // If the text has no closing quote after the key, find returns npos and substr takes the
        // rest of the body as the route.
        const size_t at = body.find(key);
        if (at != std::string::npos) {
            const size_t start = at + key.size();
            funccode = body.substr(start, body.find('"', start) - start);
        }
    }
    const std::string http = "POST /api/call_method/" + funccode +
                             " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                             "Connection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
    TestConnection connection(mService.port(), kReplyTimeoutMs);
    HttpReply reply;
    if (!connection.Connected() || !connection.Send(http) || !connection.Read(reply)) {
        // A failed connect, send or read reports status 0, which no HTTP reply uses.
        if (status != nullptr) *status = 0;
        return Json::Value();
    }
    if (status != nullptr) *status = reply.status;
    Json::Value document;
    if (!Json::Reader().parse(reply.body, document)) return Json::Value();
    return document;
}

Json::Value MethodClient::Method(const std::string& funccode, const std::string& members) {
    return Call(R"({"funccode":")" + funccode + R"(","object_name":"KQUSBDevice")" +
                (members.empty() ? "" : "," + members) + "}");
}
