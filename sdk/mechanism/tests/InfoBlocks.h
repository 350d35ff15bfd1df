// Information blocks as a board's 0x1008 reply carries them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 64-byte information block with a correct checksum.
std::vector<uint8_t> plainBlock(const std::vector<uint8_t>& deviceId, const std::string& printerId,
                                const std::string& qrId, uint8_t mark = 0x07,
                                uint8_t boardHigh = 0x01, uint8_t boardLow = 0x02);
// The same block with bytes 1 to 56 enciphered and marker 0xFD.
std::vector<uint8_t> encipheredBlock(std::vector<uint8_t> plain);
