/*
 * Tests Board, its fault and canned-reply parsing, and its command length rules. Each test builds
 * boards from settings text and sends Request values straight to onRequest. Wire frames are
 * decoded back into Reply values by a small helper, so the checks compare packages, commands,
 * states and data. Cases cover identification answers, strict and lenient refusals, reply delays
 * scaled by speed, every fault kind once, fault counts and command filters, and the rejection of
 * bad settings text.
 */
#include <gtest/gtest.h>

#include <utility>

#include "board/Board.h"
#include "board/CommandSet.h"
#include "board/InfoBlock.h"

namespace ksim::board {
namespace {

// Dereferences without a check, so it is only for literal hex that parses. The cases with empty
// data rely on "" giving empty Bytes.
Bytes hex(const char* text) {
    return *parseHex(text);
}

struct Fixture : ::testing::Test {
    Journal journal;

    // A settings parse failure is recorded by EXPECT_TRUE, but the config is still dereferenced.
    Board make(const char* settings, double speed = 1) {
        std::string error;
        auto config = parseBoardSettings(settings, &error);
        EXPECT_TRUE(config) << error;
        return Board(0, *config, speed, journal);
    }
};

// The reply frames a response puts on the wire, decoded for the checks.
std::vector<Reply> replies(const Response& r) {
    std::vector<Reply> out;
    for (const auto& e : r.emissions) {
        Reply rep;
        const Bytes& f = e.bytes;
        // Frames under ten bytes are skipped, such as junk or truncated frames. Indices into the
        // result count only full replies.
        if (f.size() < 10) continue;
        Bytes body;
        // The body runs from byte 4 up to the byte before the last. After each 0xAA the next byte
        // is skipped, which undoes stuffing. Package and command are little-endian.
        for (size_t i = 4; i + 1 < f.size(); ++i) {
            body.push_back(f[i]);
            if (f[i] == 0xAA) ++i;
        }
        rep.package = static_cast<uint16_t>(body[0] | body[1] << 8);
        rep.command = static_cast<uint16_t>(body[2] | body[3] << 8);
        rep.state = body[4];
        rep.data.assign(body.begin() + 5, body.end());
        out.push_back(rep);
    }
    return out;
}

using BoardAnswers = Fixture;

TEST_F(BoardAnswers, IdentificationCommandsAnswer) {
    Board b = make("88,addr=7,fw=20181231,name=LONG,devid=0123456789ABCD");
    auto ask = [&](uint16_t cmd, Bytes data) {
        auto r = replies(b.onRequest({0x0703, cmd, std::move(data)}));
        EXPECT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].package, 0x0703);
        EXPECT_EQ(r[0].command, cmd);
        EXPECT_EQ(r[0].state, 0);
        return r[0].data;
    };
    EXPECT_EQ(ask(0x3001, {}), Bytes());
    EXPECT_EQ(ask(0x100B, {}), hex("00 00 00 00 00 00 00 88"));
    EXPECT_EQ(ask(0x0104, {0}), Bytes({'L', 'O', 'N', 'G'}));
    EXPECT_EQ(ask(0x0105, {0}), Bytes({'2', '0', '1', '8', '1', '2', '3', '1'}));
    EXPECT_EQ(ask(0x0601, {0xFF, 0x01}), Bytes{7});
    Bytes block = ask(0x1008, {0});
    ASSERT_EQ(block.size(), 64u);
    // The plain information block ends in 0xFE and has the device id at bytes 4 to 10. Byte 0 is
    // the XOR of bytes 1 to 42.
    EXPECT_EQ(block[63], 0xFE);
    EXPECT_EQ(Bytes(block.begin() + 4, block.begin() + 11), hex("01 23 45 67 89 AB CD"));
    uint8_t sum = 0;
    for (int i = 1; i <= 42; ++i) sum ^= block[i];
    EXPECT_EQ(sum, block[0]);
    // One parameter byte reads the sensors, which default to 01 01 01. Three bytes make a motor
    // step that answers no data.
    EXPECT_EQ(ask(0x1002, {0}), hex("01 01 01"));
    EXPECT_EQ(ask(0x1002, {0, 1, 2}), Bytes());
}

TEST_F(BoardAnswers, StrictBoardRefusesUnknownCommandsAndWrongLengths) {
    struct Case {
        uint16_t command;
        const char* data;
        uint8_t strictState;  // lenient: always 00
    } cases[] = {
        {0x7E7E, "", kStateUnknownCommand},
        {0x0000, "01", kStateUnknownCommand},
        {0x3001, "", 0},
        {0x3001, "00", kStateBadLength},
        {0x100B, "", 0},
        {0x0104, "", 0},
        {0x0104, "00", 0},
        {0x0104, "00 00", kStateBadLength},
        {0x0601, "FF 01", 0},
        {0x0601, "FF", kStateBadLength},
        {0x1002, "", 0},
        {0x1002, "00", 0},
        {0x1002, "00 01 02", 0},
        {0x1002, "00 01", kStateBadLength},
        {0x1008, "00", 0},
        {0x1008, "00 00 00 00 00 00 00 00 00", kStateBadLength},
    };
    // The same cases run in both modes; lenient mode must answer every case with state 0.
    for (bool strict : {true, false}) {
        Board b = make("09");
        b.setStrict(strict);
        for (const auto& c : cases) {
            auto r = replies(b.onRequest({1, c.command, hex(c.data)}));
            ASSERT_EQ(r.size(), 1u);
            const uint8_t want = strict ? c.strictState : 0;
            EXPECT_EQ(r[0].state, want) << std::hex << c.command << " [" << c.data << "] "
                                        << (strict ? "strict" : "lenient");
            if (want != 0) {
                EXPECT_TRUE(r[0].data.empty());
            }
        }
    }
    // A canned answer stands for a command the firmware has, whatever its data.
    Board b = make("09");
    // Canned answers bypass both the unknown-command refusal and the length check, even in strict
    // mode.
    b.setCanned(0x7E7E, Answer{0, hex("01"), 0});
    b.setCanned(0x0601, Answer{0, hex("02"), 0});
    EXPECT_EQ(replies(b.onRequest({1, 0x7E7E, hex("01 02 03")}))[0].state, 0);
    EXPECT_EQ(replies(b.onRequest({1, 0x0601, {}}))[0].data, hex("02"));
}

TEST(CommandSet, LengthRulesReadAsDocumented) {
    EXPECT_EQ(lengthRule(0x1002)->text(), "0 to 1 bytes or 3 bytes");
    EXPECT_EQ(lengthRule(0x0009)->text(), "2 bytes");
    EXPECT_EQ(lengthRule(0x4003)->text(), "1 byte");
    EXPECT_EQ(lengthRule(0x7E7E), nullptr);
    EXPECT_NE(commandSetHelp().find("0211 0 to 255 bytes"), std::string::npos);
}

TEST_F(BoardAnswers, EncipheredBlockDeciphersToThePlainOne) {
    Board plain = make("09");
    Board enc = make("09,enc");
    Bytes p = replies(plain.onRequest({1, 0x1008, {0}}))[0].data;
    Bytes e = replies(enc.onRequest({1, 0x1008, {0}}))[0].data;
    // The enciphered block ends in 0xFD. It keeps byte 0 and bytes 57 to 62, and changes bytes 1
    // to 56.
    EXPECT_EQ(e[63], 0xFD);
    EXPECT_EQ(e[0], p[0]);
    EXPECT_NE(Bytes(e.begin() + 1, e.begin() + 57), Bytes(p.begin() + 1, p.begin() + 57));
    EXPECT_EQ(Bytes(e.begin() + 57, e.begin() + 63), Bytes(p.begin() + 57, p.begin() + 63));
    ASSERT_TRUE(decipherInfoBlock(e));
    // Deciphering restores the contents. Only the end marker still differs, so it is reset before
    // the blocks are compared.
    e[63] = 0xFE;
    EXPECT_EQ(e, p);
}

TEST_F(BoardAnswers, CannedRepliesWinAndCarryScaledDelays) {
    std::string error;
    auto canned = parseCannedReply("1002=05:0A0B@300", &error);
    ASSERT_TRUE(canned) << error;
    // --speed scales the delay; 0 sends the reply at once.
    for (auto [speed, delay] : {std::pair{1.0, 300.0}, {0.5, 150.0}, {0.0, 0.0}}) {
        Board scaled = make("09", speed);
        scaled.setCanned(canned->first, canned->second);
        const Response r = scaled.onRequest({1, 0x1002, {0}});
        ASSERT_EQ(r.emissions.size(), 1u) << speed;
        EXPECT_DOUBLE_EQ(r.emissions[0].delayMs, delay) << speed;
    }
    Board b = make("09", 0.5);
    b.setCanned(canned->first, canned->second);
    Response r = b.onRequest({1, 0x1002, {0}});
    ASSERT_EQ(r.emissions.size(), 1u);
    EXPECT_EQ(replies(r)[0].state, 0x05);
    EXPECT_EQ(replies(r)[0].data, hex("0A 0B"));
    b.clearCanned(0x1002);
    EXPECT_EQ(replies(b.onRequest({1, 0x1002, {0}}))[0].data, hex("01 01 01"));
}

TEST(CannedReply, ParsesAndRejects) {
    std::string error;
    auto r = parseCannedReply("0x0211=00:9000", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->first, 0x0211);
    EXPECT_EQ(r->second.data, hex("90 00"));
    // The bad inputs, in order: no '=', a non-hex code, a state over a byte, an odd number of hex
    // digits, and a non-numeric delay.
    for (const char* bad : {"4001", "zz=00", "4001=100", "4001=00:ABC", "4001=00@soon"}) {
        EXPECT_FALSE(parseCannedReply(bad, &error)) << bad;
    }
}

using BoardFaults = Fixture;

TEST_F(BoardFaults, EachKindChangesTheReplyAsDocumented) {
    struct Case {
        const char* fault;
        size_t frames;
        std::function<void(const Response&)> check;
    } cases[] = {
        {"no_reply", 0, [](const Response& r) { EXPECT_FALSE(r.unplug); }},
        {"unplug,ms=250", 0,
         [](const Response& r) {
             EXPECT_TRUE(r.unplug);
             EXPECT_EQ(r.replugMs, 250);
         }},
        {"state", 1, [](const Response& r) { EXPECT_EQ(replies(r)[0].state, 0x85); }},
        {"state,state=5", 1, [](const Response& r) { EXPECT_EQ(replies(r)[0].state, 0x05); }},
        {"bad_check", 1,
         [](const Response& r) {
             uint8_t x = 0;
             for (size_t i = 4; i < r.emissions[0].bytes.size(); ++i) x ^= r.emissions[0].bytes[i];
             EXPECT_NE(x, 0);
         }},
        {"wrong_package", 2,
         [](const Response& r) {
             // The wrong frame carries the next package; the right one follows.
             EXPECT_EQ(replies(r)[0].package, 0x0511);
             EXPECT_EQ(replies(r)[1].package, 0x0510);
         }},
        {"wrong_package,package=0x0610", 2,
         [](const Response& r) { EXPECT_EQ(replies(r)[0].package, 0x0610); }},
        {"wrong_package,ms=300", 2,
         [](const Response& r) {
             // The wrong frame goes out at the base delay of 0, and the right one 300 ms later.
             EXPECT_EQ(r.emissions[0].delayMs, 0);
             EXPECT_EQ(r.emissions[1].delayMs, 300);
         }},
        {"wrong_command", 2,
         [](const Response& r) {
             // By default the wrong command is the code plus one: 0x1002 gives 0x1003.
             EXPECT_EQ(replies(r)[0].command, 0x1003);
             EXPECT_EQ(replies(r)[1].command, 0x1002);
         }},
        {"stale", 2,
         [](const Response& r) {
             EXPECT_EQ(replies(r)[0].package, 0x050F);  // nothing sent before: the one before
             EXPECT_EQ(replies(r)[1].package, 0x0510);
         }},
        {"delay,ms=40", 1, [](const Response& r) { EXPECT_EQ(r.emissions[0].delayMs, 40); }},
        {"junk,hex=0102", 2,
         [](const Response& r) {
             EXPECT_EQ(r.emissions[0].bytes, hex("01 02"));
             EXPECT_EQ(r.emissions[0].note, "junk");
         }},
        {"bad_length,length=3", 1,
         [](const Response& r) { EXPECT_EQ(r.emissions[0].bytes[2], 3); }},
        {"truncate,bytes=4", 1,
         [](const Response& r) { EXPECT_EQ(r.emissions[0].bytes, hex("AA BB 09 00")); }},
    };
    // Each case gets a fresh board and request 0x1002 with package 0x0510. The check runs only
    // when the frame count matches, so it never indexes past the end.
    for (const auto& c : cases) {
        Board b = make("09");
        std::string error;
        auto fault = parseFaultText(c.fault, &error);
        ASSERT_TRUE(fault) << c.fault << ": " << error;
        b.addFault(*fault);
        Response r = b.onRequest({0x0510, 0x1002, {0}});
        EXPECT_EQ(r.emissions.size(), c.frames) << c.fault;
        if (r.emissions.size() == c.frames) c.check(r);
        // A fault with the default count is used up by one request.
        Response next = b.onRequest({0x0511, 0x1002, {0}});
        ASSERT_EQ(next.emissions.size(), 1u) << c.fault;
        EXPECT_EQ(replies(next)[0].state, 0) << c.fault;
    }
}

TEST_F(BoardFaults, StaleRepeatsThePreviousReply) {
    Board b = make("09");
    // This request gives the stale fault a previous reply to repeat.
    b.onRequest({0x0001, 0x0601, {0xFF, 0x01}});
    std::string error;
    b.addFault(*parseFaultText("stale", &error));
    auto r = replies(b.onRequest({0x0002, 0x1002, {0}}));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].package, 0x0001);
    EXPECT_EQ(r[0].command, 0x0601);
}

TEST_F(BoardFaults, CountAndCommandFilter) {
    Board b = make("09");
    std::string error;
    // The state fault hits only two 0x0104 requests. The card_status fault leaves every non-card
    // command alone.
    b.addFault(*parseFaultText("state,count=2,cmd=0x0104", &error));
    b.addFault(*parseFaultText("card_status", &error));
    auto state = [&](uint16_t cmd) { return replies(b.onRequest({1, cmd, {}}))[0].state; };
    EXPECT_EQ(state(0x1002), 0);
    EXPECT_EQ(state(0x0104), 0x85);
    EXPECT_EQ(state(0x0104), 0x85);
    EXPECT_EQ(state(0x0104), 0);
    // card_status without cmd waits for a card command.
    b.setCanned(0x0211, Answer{0, hex("01 02"), 0});
    // The canned answer does not mark a status word, so 6A 82 is appended instead of replacing its
    // last two bytes.
    EXPECT_EQ(replies(b.onRequest({1, 0x0211, {}}))[0].data, hex("01 02 6A 82"));
    EXPECT_EQ(replies(b.onRequest({1, 0x0211, {}}))[0].data, hex("01 02"));

    // A count of 0 swallows every request until clearFaults.
    b.addFault(*parseFaultText("no_reply,count=0", &error));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.onRequest({1, 0x1002, {}}).emissions.empty());
    b.clearFaults();
    EXPECT_EQ(b.onRequest({1, 0x1002, {}}).emissions.size(), 1u);
}

TEST(FaultText, RejectsWhatItCannotDo) {
    std::string error;
    // The refused inputs, in order: empty text, an unknown kind, a state over a byte, a delay
    // without ms, a value on a kind without a param, a one-byte sw, non-hex junk, a non-numeric
    // count, and a negative ms.
    for (const char* bad : {"", "melt", "state,state=0x100", "delay", "no_reply,value=1",
                            "card_status,sw=6A", "junk,hex=XY", "state,count=x", "unplug,ms=-1"}) {
        EXPECT_FALSE(parseFaultText(bad, &error)) << bad;
    }
    Json::Value settings;
    settings["kind"] = "card_status";
    settings["sw"] = "6A82";
    settings["cmd"] = 0x0311;
    auto f = parseFault(settings, &error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(*f->value, 0x6A82);
    EXPECT_EQ(*f->command, 0x0311);
}

TEST(BoardSettings, ParsesSettingsAndRejectsNonsense) {
    std::string error;
    auto c = parseBoardSettings(
        "19,pid=0x5704,addr=42,fw=20240131,name=Front,devid=00112233445566,enc", &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->deviceType, 0x19);
    EXPECT_EQ(c->productId, 0x5704);
    EXPECT_EQ(c->address, 42);
    EXPECT_EQ(c->firmware, "20240131");
    EXPECT_EQ(c->name, "Front");
    EXPECT_EQ(c->deviceId, hex("00 11 22 33 44 55 66"));
    EXPECT_TRUE(c->enciphered);
    // The settings text that describe produces parses back to the same address.
    EXPECT_EQ(parseBoardSettings(describe(*c), &error)->address, 42);

    for (const char* bad : {"", "100", "09,pid=0x1234", "09,addr=100", "09,fw=2024", "09,devid=12",
                            "09,color=red", "09,enc=1"}) {
        EXPECT_FALSE(parseBoardSettings(bad, &error)) << bad;
    }
}

}  // namespace
}  // namespace ksim::board
