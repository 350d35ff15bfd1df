// devhttpd under kiosk-sim: /metrics counts the cards moved and the moves'
// durations and result codes as the calls report them.
#include <gtest/gtest.h>
#include <json/json.h>

#include "ControlClient.h"
#include "Devhttpd.h"

namespace {

// Builds a raw HTTP/1.1 POST to the call_method route. Content-Length is the body's byte count, so
// the service reads exactly the JSON after the blank line.
std::string Post(const std::string& method, const std::string& body) {
    return "POST /api/call_method/" + method +
           " HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

int Result(const HttpReply& reply) {
    Json::Value document;
    // The parse result is not checked, so a reply that is not JSON is not reported as a separate
    // failure here.
    Json::Reader().parse(reply.body, document);
    return document["result"].asInt();
}

// The value of one sample line of /metrics; -1 when there is none.
double Sample(uint16_t port, const std::string& series) {
    const std::string text = Exchange(port, "GET /metrics HTTP/1.1\r\nHost: h\r\n\r\n").body;
    // Searching for a newline, the series, then a space matches a whole sample line and not a
    // longer series that starts with the same text. For example, "a_total" in "...\na_total 3\n"
    // puts at on the newline, and at + 7 + 2 skips the newline, the name and the space.
    const size_t at = text.find("\n" + series + " ");
    // std::stod stops at the first character that is not part of the number, so the line's
    // trailing newline does no harm.
    return at == std::string::npos ? -1 : std::stod(text.substr(at + series.size() + 2));
}

TEST(CardsMovedMetric, CountsSuccessfulMovesAndTheirErrors) {
    kqtest::ControlClient sim;
    ASSERT_TRUE(sim.connected()) << "run under kiosk-sim --control";
    kqtest::Devhttpd service;
    ASSERT_TRUE(service.start());
    const uint16_t port = service.port();
    const std::string select = R"("object_name":"KQUSBDevice","device_type":0)";
    // The device has to be opened successfully before a card is inserted and moved, or every move
    // would fail.
    ASSERT_EQ(Result(Exchange(port, Post("open_dev", R"({"funccode":"open_dev",)" + select + "}"))),
              0);
    Json::Value insert;
    insert["action"] = "insert_card";
    // The card is inserted through the simulator's control channel, not through devhttpd, so only
    // the moves below show up in devhttpd's metrics.
    sim.request(insert);

    int successes = 0, failures = 0;
    // The test does not assume which target succeeds. It counts the outcomes and requires the
    // metrics to match whatever the calls reported.
    for (int target : {2, 0}) {
        const int result =
            Result(Exchange(port, Post("send_to_parts", R"({"funccode":"send_to_parts",)" + select +
                                                            R"(,"conditions":{"target_id":)" +
                                                            std::to_string(target) + "}}")));
        (result == 0 ? successes : failures) += 1;
    }
    EXPECT_GE(successes, 1);
    // Only successful moves count as cards moved. The duration count and the 200-coded request
    // counter count every call, because a failed move still comes back as HTTP 200 with a nonzero
    // result.
    EXPECT_EQ(Sample(port, "devhttpd_cards_moved_total"), successes);
    EXPECT_EQ(Sample(port, "devhttpd_sdk_call_duration_seconds_count{method=\"send_to_parts\"}"),
              successes + failures);
    EXPECT_EQ(Sample(port,
                     "devhttpd_http_requests_total{route=\"/api/call_method/send_to_parts\","
                     "code=\"200\"}"),
              successes + failures);
    EXPECT_EQ(service.stop(SIGTERM), 0);
}

}  // namespace
