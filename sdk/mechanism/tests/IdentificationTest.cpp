/*
 * Tests analyzeFlashNormal, the identification sequence that fills a DeviceInfo from a board, and
 * the model calls built on it. Each identify call opens a FakeBoard over the given BoardState for
 * that call only, runs the sequence at the given index, and returns the code and the record. Block
 * replies come from InfoBlocks in plain or enciphered form. Damaged or oversized replies show
 * which fields stay empty and which are cut.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BoardState.h"
#include "InfoBlocks.h"
#include "mechanism/DeviceInfo.h"
#include "mechanism/Identification.h"
#include "mechanism/InfoBlock.h"
#include "mechanism/kqDevMid00.h"

namespace {

struct Identified {
    int rc;
    DeviceInfo info;
};

// The port is destroyed on return, so livePorts drops back; info keeps whatever the sequence
// filled before it stopped.
Identified identify(BoardState& board, int index = 0) {
    kqtest::FakeBoard port(board.responder());
    Identified result{0, DeviceInfo()};
    result.rc = analyzeFlashNormal(&port, index, &result.info);
    return result;
}

TEST(Identification, SequenceFillsTheRecord) {
    BoardState board;
    board.deviceType = 0x09;
    board.name = "  ABC  ";
    // Index 3 appears as the package of every frame, and the name's spaces are trimmed to ABC.
    const Identified id = identify(board, 3);
    ASSERT_EQ(id.rc, 0);
    EXPECT_EQ(board.commands(),
              (std::vector<short>{0x3001, 0x100B, 0x0104, 0x0106, 0x0105, 0x1008}));
    for (const Sent& s : board.sent) EXPECT_EQ(s.package, 3);
    EXPECT_TRUE(board.sent[0].data.empty());
    EXPECT_EQ(board.sent[2].data, Bytes{0x00});
    EXPECT_TRUE(id.info.newFirmware);
    EXPECT_STREQ(id.info.device, "VXKM300");
    EXPECT_EQ(id.info.deviceType, 9u);
    EXPECT_STREQ(id.info.deviceType_hex, "09");
    EXPECT_STREQ(id.info.deviceType_c, "翻转");
    EXPECT_EQ(id.info.SER_CNT, 3);
    EXPECT_STREQ(id.info.deviceName, "ABC");
    // The version bytes are rendered as spaced upper-case hex.
    EXPECT_STREQ(id.info.firmware32, "01 02 0A");
    EXPECT_STREQ(id.info.firmware, "20200101");
    EXPECT_STREQ(id.info.DevID, "234567789ABCDE");
    EXPECT_STREQ(id.info.SerialNumber, "234567789ABCDE");
    EXPECT_STREQ(id.info.PrinterID, "PRN00000001");
    EXPECT_STREQ(id.info.QRCodeGun, "QRC000000001");
    // pici is block bytes 40 to 42 in hex; MarkValue is byte 1, which holds the default mark 0x07.
    EXPECT_STREQ(id.info.pici, "A1B2C3");
    EXPECT_EQ(id.info.MarkValue, 0x07);
    EXPECT_STREQ(id.info.Board, "18");
}

TEST(Identification, TypeCodesAndModelNames) {
    struct Case {
        uint8_t code;
        const char* hex;
        const char* name;
        int count;
    };
    // Hex is lower-case, so 0x0A gives 0a; an unknown code gives SER_CNT 0.
    const Case cases[] = {{0x00, "00", "短款(旧)_连体传感", 2},
                          {0x05, "05", "未知", 0},
                          {0x0A, "0a", "未知", 0},
                          {0x19, "19", "新翻转(新)_水平翻转", 3},
                          {0x88, "88", "长款(新)_增加打印机传感", 3}};
    for (const Case& c : cases) {
        BoardState board;
        board.deviceType = c.code;
        const Identified id = identify(board);
        ASSERT_EQ(id.rc, 0) << int(c.code);
        EXPECT_STREQ(id.info.deviceType_hex, c.hex);
        EXPECT_STREQ(id.info.deviceType_c, c.name);
        EXPECT_EQ(id.info.SER_CNT, c.count);
    }
    // DevDM2MC writes count only for a code it knows; for 0x1234 the 42 stays.
    int count = 42;
    EXPECT_STREQ(DevDM2MC(0xF002, &count), "DS短模块式");
    EXPECT_EQ(count, 1);
    count = 42;
    EXPECT_STREQ(DevDM2MC(0x1234, &count), "未知");
    EXPECT_EQ(count, 42);
}

TEST(Identification, EncipheredBlockIsDeciphered) {
    BoardState board;
    // The plain block is kept so byte 60 and the decoded fields can be compared against it.
    Bytes plain = board.block;
    board.block = encipheredBlock(plain);
    // Bytes 57 to 62 travel plain and are never deciphered.
    ASSERT_EQ(board.block[60], plain[60]);
    const Identified id = identify(board);
    ASSERT_EQ(id.rc, 0);
    EXPECT_STREQ(id.info.DevID, "234567789ABCDE");
    EXPECT_STREQ(id.info.PrinterID, "PRN00000001");
    EXPECT_STREQ(id.info.pici, "A1B2C3");
}

TEST(Identification, BadBlocksKeepTheBlockFieldsEmpty) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        int rc;
    };
    // Flipping byte 0 breaks the checksum; all-zero bytes and a 40-byte reply lack the marker at
    // byte 63; marker 0xFD on a plain block has it deciphered, which gives a wrong sum. The type
    // survives and the block fields stay empty.
    const Case cases[] = {
        {"checksum", [](Bytes& b) { b[0] ^= 0xFF; }, kBadInfoChecksum},
        {"zeros", [](Bytes& b) { b.assign(64, 0); }, kBadInfoMarker},
        {"short reply", [](Bytes& b) { b.resize(40); }, kBadInfoMarker},
        {"enciphered with a wrong sum", [](Bytes& b) { b[63] = 0xFD; }, kBadInfoChecksum},
    };
    for (const Case& c : cases) {
        BoardState board;
        board.deviceType = 0x09;
        c.damage(board.block);
        const Identified id = identify(board);
        EXPECT_EQ(id.rc, c.rc) << c.what;
        EXPECT_STREQ(id.info.deviceType_hex, "09") << c.what;
        EXPECT_STREQ(id.info.DevID, "") << c.what;
        EXPECT_STREQ(id.info.PrinterID, "") << c.what;
        EXPECT_STREQ(id.info.Board, "") << c.what;
    }
}

TEST(Identification, FailingStepEndsTheSequence) {
    BoardState board;
    // A silent first reply stops the sequence after one frame, with newFirmware still false.
    board.queue(0x3001, Answer{230, 0, {}});
    Identified id = identify(board);
    EXPECT_EQ(id.rc, 230);
    EXPECT_FALSE(id.info.newFirmware);
    EXPECT_EQ(board.sent.size(), 1u);

    BoardState refused;
    // State byte 0x85 reads as -123; the name read before the refused step is kept, while firmware
    // stays empty.
    refused.queue(0x0106, Answer{0, static_cast<signed char>(0x85), {}});
    id = identify(refused);
    EXPECT_EQ(id.rc, -123);
    EXPECT_STREQ(id.info.deviceName, "KQ2018AB");
    EXPECT_STREQ(id.info.firmware, "");
}

TEST(Identification, OversizedRepliesAreCutToTheFields) {
    BoardState board;
    // Replies far longer than the fields are cut to 254 characters, and a 300-byte block still
    // decodes.
    board.name = std::string(600, 'N');
    board.firmware = std::string(400, '7');
    board.firmware32 = Bytes(200, 0xAB);
    Bytes longBlock = board.block;
    longBlock.resize(300, 0xEE);
    board.block = longBlock;
    const Identified id = identify(board);
    ASSERT_EQ(id.rc, 0);
    EXPECT_EQ(std::strlen(id.info.deviceName), 254u);
    EXPECT_EQ(std::strlen(id.info.firmware), 254u);
    EXPECT_EQ(std::strlen(id.info.firmware32), 254u);
    EXPECT_STREQ(id.info.DevID, "234567789ABCDE");
}

TEST(Identification, ShortTypeReplyReadsZeroNotAnEarlierReply) {
    BoardState board;
    // The type byte lies past the end of the two-byte 0x100B reply, so it must read 0 rather than
    // the 0x09 left by the ten-byte 0x3001 reply.
    board.queue(0x3001, Answer{0, 0, Bytes(10, 0x09)});
    board.queue(0x100B, Answer{0, 0, Bytes{0x01, 0x02}});
    const Identified id = identify(board);
    ASSERT_EQ(id.rc, 0);
    EXPECT_EQ(id.info.deviceType, 0u);
}

TEST(Identification, ModelDocument) {
    BoardState board;
    board.deviceType = 0x09;
    kqtest::FakeBoard port(board.responder());
    kqDevMid00 model;
    // Index 2 reappears as the document's index and as packageNum.
    ASSERT_EQ(model.analyzeFlash(&port, 2), 0);
    Json::Value doc;
    model.toGetDevJson(doc);
    // The document has 21 members, and path is not among them; the old-style document is
    // identical.
    EXPECT_EQ(doc.size(), 21u);
    EXPECT_EQ(doc["vid"].asInt(), 0);
    EXPECT_EQ(doc["pid"].asInt(), 0);
    EXPECT_EQ(doc["index"].asInt(), 2);
    EXPECT_TRUE(doc["handle"].asBool());
    EXPECT_TRUE(doc["connected"].asBool());
    EXPECT_EQ(doc["deviceType"].asInt(), 9);
    EXPECT_EQ(doc["MarkValue"].asInt(), 7);
    EXPECT_FALSE(doc.isMember("path"));
    Json::Value old;
    EXPECT_EQ(model.toGetDevJsonOld(old), 0);
    EXPECT_EQ(old, doc);
    EXPECT_EQ(model.packageNum(), 2);

    // A failed analysis leaves the document empty.
    board.block[0] ^= 1;
    EXPECT_EQ(model.analyzeFlash(&port, 2), kBadInfoChecksum);
    model.toGetDevJson(doc);
    EXPECT_TRUE(doc.isNull());

    // A 400-character path gives -1 but is still stored, cut to 254 characters.
    EXPECT_EQ(model.analyzeFlash(std::string(400, 'p').c_str()), -1);
    EXPECT_EQ(std::strlen(model.info().path), 254u);
}

TEST(Identification, ReadConfigDataIsBoundedByTheCallersBuffer) {
    BoardState board;
    kqtest::FakeBoard port(board.responder());
    kqDevMid00 model;
    ASSERT_EQ(model.analyzeFlash(&port, 0), 0);
    // Cleared after analysis, so the single config read is sent[0].
    board.sent.clear();
    unsigned char out[16];
    int outLen = sizeof(out);
    // Only 16 bytes fit: outLen reports 16, and one 0x1008 request with no data is sent.
    EXPECT_EQ(model.readConfigData(out, &outLen), 0);
    EXPECT_EQ(outLen, 16);
    EXPECT_EQ(out[4], 0x12);
    ASSERT_EQ(board.sent.size(), 1u);
    EXPECT_EQ(board.sent[0].command, 0x1008);
    EXPECT_TRUE(board.sent[0].data.empty());
}

}  // namespace
