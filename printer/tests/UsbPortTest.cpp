// Frames, packets and the reply checks of the printer's USB transport.
#include <gtest/gtest.h>

#include "FakePort.h"
#include "LinkCodes.h"

using ecptest::Bytes;
using ecptest::FakePort;

// A one-byte payload goes out as one 64-byte packet. Only its first 15 bytes, the frame, are
// compared; the rest of the packet is not checked.
TEST(EcpUsbPortWrite, OneBytePayloadFrameByteForByte) {
    FakePort port;
    unsigned char payload[] = {0x55};
    ASSERT_EQ(0, port.WriteBuffer(payload, 1));
    ASSERT_EQ(1u, port.bulkPackets.size());
    const Bytes& p = port.bulkPackets[0];
    ASSERT_EQ(64u, p.size());
    const Bytes want = {0xD1, 0x10, 0x02, 0x01, 0x00, 0x00, 0x00, 0x55,
                        0x00, 0x00, 0x00, 0x10, 0x03, 0x23, 0xF8};
    EXPECT_EQ(want, Bytes(p.begin(), p.begin() + 15));
    EXPECT_EQ(0u, port.sequence()) << "writing does not advance the sequence";
}

TEST(EcpUsbPortWrite, PacketCountsAndLimit) {
    struct Case {
        int payload;
        size_t packets;
    } cases[] = {{0, 1}, {50, 1}, {51, 2}, {113, 2}, {114, 3}, {79354, 1260}, {79424, 1261}};
    for (const auto& c : cases) {
        FakePort port;
        Bytes payload(static_cast<size_t>(c.payload), 0xA5);
        ASSERT_EQ(0, port.WriteBuffer(payload.data(), c.payload)) << c.payload;
        EXPECT_EQ(c.packets, port.bulkPackets.size()) << c.payload;
        // However many packets a payload needs, the fake records one request carrying the whole
        // payload.
        ASSERT_EQ(1u, port.requests.size()) << c.payload;
        EXPECT_EQ(payload, port.requests[0].payload);
        for (const auto& p : port.bulkPackets) EXPECT_EQ(0xD1, p[0]);
    }
    FakePort port;
    // One byte past the largest accepted payload is refused with kFrameTooLong before any packet
    // is sent.
    Bytes tooLong(79425, 0);
    EXPECT_EQ(ecp::kFrameTooLong, port.WriteBuffer(tooLong.data(), 79425));
    EXPECT_TRUE(port.bulkPackets.empty());
}

TEST(EcpUsbPortWrite, StopsAtFirstFailedTransfer) {
    FakePort port;
    // The first transfer fails. Its libusb code comes back unchanged, and no packet of the
    // 100-byte payload is recorded.
    port.writeFailures = 1;
    Bytes payload(100, 1);
    EXPECT_EQ(LIBUSB_ERROR_NO_DEVICE, port.WriteBuffer(payload.data(), 100));
    EXPECT_TRUE(port.bulkPackets.empty());
}

TEST(EcpUsbPortWrite, SequenceUsesLow24Bits) {
    FakePort port;
    // Bit 24 is set; only the low 24 bits, 0xABCDEF, reach the request.
    port.setSequence(0x01ABCDEF);
    unsigned char payload[] = {0x00};
    ASSERT_EQ(0, port.WriteBuffer(payload, 1));
    EXPECT_EQ(0xABCDEFu, port.requests[0].seq);
}

namespace {
// A printer packet holding one frame with the given sequence. The default payload is the four
// bytes 0x57 1 2 3.
Bytes goodReply(unsigned seq, Bytes payload = {0x57, 1, 2, 3}) {
    return ecptest::printerPacket(ecptest::frame(payload, seq));
}
}  // namespace

TEST(EcpUsbPortRead, GoodReplyCopiesPayloadAndAdvancesSequence) {
    FakePort port;
    port.setSequence(41);
    port.queue(goodReply(41));
    unsigned char out[64] = {};
    int len = 0;
    ASSERT_EQ(0, port.ReadBuffer(out, &len, 100));
    EXPECT_EQ(4, len);
    EXPECT_EQ(0x57, out[0]);
    EXPECT_EQ(3, out[3]);
    // A reply whose sequence matches, 41, advances the sequence by one.
    EXPECT_EQ(42u, port.sequence());
}

TEST(EcpUsbPortRead, AcknowledgesAreFollowedByEnquiries) {
    FakePort port;
    port.setSequence(0x030201);
    port.queue(ecptest::ackPacket());
    port.queue(ecptest::ackPacket());
    port.queue(goodReply(0x030201));
    unsigned char out[64];
    int len = 0;
    ASSERT_EQ(0, port.ReadBuffer(out, &len, 100));
    ASSERT_EQ(2u, port.enquiries.size());
    for (const auto& e : port.enquiries) {
        ASSERT_EQ(64u, e.size());
        // Each acknowledge is answered by one 64-byte enquiry carrying the current sequence low
        // byte first. Here 0x030201 gives 01 02 03 after the three leading bytes.
        EXPECT_EQ((Bytes{0xD1, 0x10, 0x05, 0x01, 0x02, 0x03}), Bytes(e.begin(), e.begin() + 6));
    }
}

TEST(EcpUsbPortRead, MalformedRepliesAndTheirCodes) {
    auto withFrame = [](Bytes f, int size = 64) { return ecptest::printerPacket(f, size); };
    Bytes good = ecptest::frame({0x57, 1, 2}, 0);
    Bytes badCrc = good;
    // Flipping every bit of the last byte spoils the CRC.
    badCrc.back() ^= 0xFF;
    Bytes badTrailer = good;
    // The byte three from the end is overwritten to break the trailer.
    badTrailer[good.size() - 3] = 0x04;
    Bytes hugeLength = good;
    // Bytes 2 to 5 are overwritten with large values for the length-wraps case.
    hugeLength[2] = 0xF5, hugeLength[3] = 0xFF, hugeLength[4] = 0xFF, hugeLength[5] = 0xFF;
    Bytes wrongMarker = withFrame(good);
    // The packet's first byte becomes 0xD1, the byte every written packet starts with, and the
    // reply is then rejected as malformed.
    wrongMarker[0] = 0xD1;

    struct Case {
        const char* name;
        Bytes packet;
        int code;
        // Only the wrong-trailer and wrong-CRC cases end with the sequence advanced to 1. Every
        // other rejection leaves it at 0.
        unsigned sequenceAfter;
    } cases[] = {
        {"wrong marker", wrongMarker, ecp::kMalformed, 0},
        {"no DLE", withFrame({0x11, 0x02, 3, 0, 0, 0}), ecp::kMalformed, 0},
        {"packet under 5 bytes", withFrame({0x10, 0x06}, 4), ecp::kMalformed, 0},
        {"unknown control", withFrame({0x10, 0x07}), ecp::kMalformed, 0},
        {"data frame in 5 bytes", withFrame({0x10, 0x02, 0, 0}, 5), ecp::kMalformed, 0},
        {"length cut off", withFrame({0x10, 0x02, 0, 0, 0}, 6), ecp::kFrameTooLong, 0},
        {"51-byte payload", withFrame(ecptest::frame(Bytes(51, 0x57), 0)), ecp::kFrameTooLong, 0},
        {"length wraps", withFrame(hugeLength), ecp::kFrameTooLong, 0},
        {"frame past packet end", withFrame(good, static_cast<int>(good.size())),
         ecp::kFrameTooLong, 0},
        {"sequence one lower", withFrame(ecptest::frame({0x57}, 0xFFFFFF)), ecp::kBadSequence, 0},
        {"wrong trailer", withFrame(badTrailer), ecp::kMalformed, 1},
        {"wrong CRC", withFrame(badCrc), ecp::kMalformed, 1},
        {"NAK", ecptest::nakPacket(), ecp::kRejected, 0},
    };
    for (const auto& c : cases) {
        FakePort port;
        port.queue(c.packet);
        unsigned char out[64];
        // Starting at -1 shows that kFrameTooLong sets the length to zero rather than leaving it
        // alone.
        int len = -1;
        EXPECT_EQ(c.code, port.ReadBuffer(out, &len, 100)) << c.name;
        EXPECT_EQ(c.sequenceAfter, port.sequence()) << c.name;
        if (c.code == ecp::kFrameTooLong) {
            EXPECT_EQ(0, len) << c.name;
        }
    }
}

// Replies with other numbers answer earlier requests: they are read past while this
// request's reply is waited for; 227 when it does not come, also after a flood of them.
TEST(EcpUsbPortRead, RepliesToEarlierRequestsArePassedOver) {
    // Our reply carries 10. Success leaves the sequence at 11, and giving up leaves it at 10. Nine
    // stale replies are more than are passed over, so the result is kBadSequence even though ours
    // is queued after them.
    struct Case {
        const char* name;
        std::vector<unsigned> before;  // sequence numbers of the replies ahead of ours
        bool ours;
        int code;
        unsigned sequenceAfter;
    } cases[] = {
        {"one stale reply, then ours", {9}, true, 0, 11},
        {"older and newer numbers, then ours", {8, 9, 0xFFFFFF, 12}, true, 0, 11},
        {"a stale reply, ours never comes", {9}, false, ecp::kBadSequence, 10},
        {"more stale replies than are passed over", std::vector<unsigned>(9, 9), true,
         ecp::kBadSequence, 10},
    };
    for (const auto& c : cases) {
        FakePort port;
        port.setSequence(10);
        for (unsigned seq : c.before) port.queue(goodReply(seq, {0x57, 0xEE}));
        if (c.ours) port.queue(goodReply(10));
        unsigned char out[64] = {};
        int len = 0;
        EXPECT_EQ(c.code, port.ReadBuffer(out, &len, 100)) << c.name;
        EXPECT_EQ(c.sequenceAfter, port.sequence()) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(4, len) << c.name;
            // Stale replies carry 0xEE at index 1 and ours carries 1, so this shows which reply
            // was copied.
            EXPECT_EQ(1, out[1]) << c.name << ": the payload of our reply";
        }
    }
}

// Fifty bytes is the largest payload one reply packet carries; the 51-byte case above fails with
// kFrameTooLong.
TEST(EcpUsbPortRead, FiftyBytePayloadFillsOnePacket) {
    FakePort port;
    Bytes payload(50, 0x33);
    port.queue(ecptest::printerPacket(ecptest::frame(payload, 0)));
    unsigned char out[64];
    int len = 0;
    ASSERT_EQ(0, port.ReadBuffer(out, &len, 100));
    EXPECT_EQ(50, len);
}

TEST(EcpUsbPortRead, ReadFailureIs230) {
    FakePort port;
    unsigned char out[64];
    int len = 0;
    // Nothing is queued, so the read itself fails.
    EXPECT_EQ(ecp::kReadFailed, port.ReadBuffer(out, &len, 10));
}
