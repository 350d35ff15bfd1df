/*
 * Feeds handler reply heads to HttpResponseAdapter, whole and in pieces, and checks the status and
 * keep-alive it derives. The bytes must go out unchanged. Keep-alive is false when the length is
 * missing, not a number or given twice with different values, or when Connection lists close in
 * any case. An unparsable status line or an unfinished head gives status 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "WebAdapters.h"

namespace {

// What the server learns from a handler's reply head: its status, and whether
// the connection may carry another request after it.
struct HeadCase {
    const char* name;
    std::string head;
    int status;
    bool keepAlive;
};

// Each name becomes a test name suffix, so names must be unique and use only letters, digits and
// underscores.
const HeadCase kHeads[] = {
    {"length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, true},
    {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 200, true},
    {"no_reason", "HTTP/1.1 204\r\nContent-Length: 0\r\n\r\n", 204, true},
    {"connection_close", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", 200,
     false},
    {"close_in_a_list",
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive, Close \r\n\r\nok", 200,
     false},
    {"no_delimiter", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nok", 200, false},
    {"length_not_a_number", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nok", 200, false},
    {"lengths_that_disagree", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok",
     200, false},
    {"lengths_that_agree", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length:2\r\n\r\nok",
     200, true},
    {"negative_status", "HTTP/1.1 -7 X\r\nContent-Length: 0\r\n\r\n", 0, false},
    {"overlong_status", "HTTP/1.1 99999999999 X\r\nContent-Length: 0\r\n\r\n", 0, false},
    {"other_protocol", "HTTP/2 200 OK\r\nContent-Length: 0\r\n\r\n", 0, false},
    {"no_minor_version", "HTTP/1. 1200 OK\r\nContent-Length: 0\r\n\r\n", 0, false},
    {"unfinished_head", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", 0, false},
    {"not_a_status_line", "hello\r\nContent-Length: 0\r\n\r\n", 0, false},
};

class ReplyHead : public testing::TestWithParam<HeadCase> {};

TEST_P(ReplyHead, StatusAndKeepAliveWholeOrInPieces) {
    const HeadCase& c = GetParam();
    // Each head is sent whole, then byte by byte, then in 7-byte pieces, and all three must give
    // the same result.
    for (size_t piece : {c.head.size(), size_t{1}, size_t{7}}) {
        HttpResponseAdapter response(0);
        for (size_t at = 0; at < c.head.size(); at += piece) {
            // substr clamps the final piece, so a head whose length is not a multiple of 7 still
            // arrives whole.
            const std::string part = c.head.substr(at, piece);
            response.Send(reinterpret_cast<const uint8_t*>(part.data()), part.size());
        }
        EXPECT_EQ(response.Status(), c.status) << "pieces of " << piece;
        EXPECT_EQ(response.KeepAlive(), c.keepAlive) << "pieces of " << piece;
        EXPECT_EQ(response.TakeOutput(), c.head) << "the bytes go out as sent";
    }
}

// A head like the one before is answered from memory: every head, sent
// whole after each of the others, still gets its own answer.
TEST(ReplyHeads, OneAfterAnotherOnOneThread) {
    for (const HeadCase& before : kHeads) {
        for (const HeadCase& c : kHeads) {
            // Each pair is sent as before, c, then c again, each on a new adapter. This covers
            // both a head that differs from the previous one and a repeat of the same head.
            for (const HeadCase* sent : {&before, &c, &c}) {
                HttpResponseAdapter response(0);
                response.Send(reinterpret_cast<const uint8_t*>(sent->head.data()),
                              sent->head.size());
                EXPECT_EQ(response.Status(), sent->status) << before.name << " then " << c.name;
                EXPECT_EQ(response.KeepAlive(), sent->keepAlive)
                    << before.name << " then " << c.name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Heads, ReplyHead, testing::ValuesIn(kHeads),
                         [](const testing::TestParamInfo<HeadCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
