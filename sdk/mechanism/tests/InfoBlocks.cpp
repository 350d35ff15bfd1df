/*
 * Builds 64-byte information blocks in the layout the identification code reads. plainBlock places
 * fixed fields and adds an XOR checksum and the marker 0xFE. encipheredBlock turns such a block
 * into the 0xFD form by enciphering bytes 1 to 56 with triple DES.
 */
#include "InfoBlocks.h"

#include <algorithm>

#include "devlink.h"
#include "mechanism/InfoBlock.h"

std::vector<uint8_t> plainBlock(const std::vector<uint8_t>& deviceId, const std::string& printerId,
                                const std::string& qrId, uint8_t mark, uint8_t boardHigh,
                                uint8_t boardLow) {
    std::vector<uint8_t> block(kInfoBlockSize, 0);
    block[1] = mark;
    block[2] = boardHigh;
    block[3] = boardLow;
    std::copy_n(deviceId.begin(), std::min<size_t>(7, deviceId.size()), block.begin() + 4);
    std::copy_n(printerId.begin(), std::min<size_t>(11, printerId.size()), block.begin() + 11);
    std::copy_n(qrId.begin(), std::min<size_t>(12, qrId.size()), block.begin() + 22);
    block[40] = 0xA1;
    block[41] = 0xB2;
    block[42] = 0xC3;
    // The filler bytes 43 to 62 lie outside the checksum; byte 0 is the XOR of bytes 1 to 42.
    for (int i = 43; i < 63; ++i) block[i] = static_cast<uint8_t>(0x60 + i);
    uint8_t sum = 0;
    for (int i = 1; i <= 42; ++i) sum ^= block[i];
    block[0] = sum;
    block[63] = 0xFE;
    return block;
}

std::vector<uint8_t> encipheredBlock(std::vector<uint8_t> plain) {
    unsigned char cipher[56];
    des3_ecb_encrypt(cipher, plain.data() + 1, 56, kInfoBlockKey, sizeof(kInfoBlockKey));
    std::copy_n(cipher, 56, plain.begin() + 1);
    plain[63] = 0xFD;
    return plain;
}
