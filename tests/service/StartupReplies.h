// What a started devhttpd shows: its Webapi lines and its heart_beat reply.
#pragma once

#include <cstdint>
#include <string>

#include "support/TestHttp.h"

// The Webapi lines of every method, for the port as devhttpd prints it.
inline std::string WebapiLines(const std::string& portText) {
    static const char* const kMethods[] = {
        "open_dev",      "close_dev",    "clean_dev",     "get_dev_state",  "poweroff_dev",
        "send_to_parts", "get_dev_info", "get_part_list", "add_filter_dev", "heart_beat"};
    std::string lines;
    for (const char* method : kMethods) {
        lines += "Webapi:http://localhost:" + portText + "/api/call_method/" + method + "\n";
    }
    return lines;
}

// Whether devhttpd's heart_beat answers on the port: our service, not just
// anything listening.
inline bool HeartBeats(uint16_t port) {
    const std::string body = "{\"funccode\":\"heart_beat\"}";
    const HttpReply reply =
        Exchange(port,
                 "POST /api/call_method/heart_beat HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Content-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body);
    return reply.body == "{\"msg\":\"成功\",\"result\":0}";
}
