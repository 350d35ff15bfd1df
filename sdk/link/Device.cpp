/*
 * Builds request frames, sends them through the port's WriteBuffer, reads replies through its
 * ReadBuffer and checks them. SendCommandAndWaitRec keeps reading until a reply carries both the
 * request's command code and its package number. Each Device writes trace lines into its own
 * mTrace file, but the folder those files go to is one process-wide value kept by traceFolder.
 * Debug writes nothing while that folder is missing. The exchange also prints the request, each
 * read result and any firmware or card error text to standard output.
 */
#include "link/Device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/BaseRefer.h"
#include "link/FrameCodec.h"
#include "link/LinkCodes.h"
#include "link/TraceClock.h"

namespace {

// Longest text DeviceStringLog traces; strnlen stops there, so a caller's text need not be
// terminated within its first 256 bytes.
constexpr int kStringLogLimit = 256;

// One folder shared by every Device, built on first use; setTraceDirectory and traceDirectory
// change and read it.
kqbase::TraceFolder& traceFolder() {
    static kqbase::TraceFolder folder("/var/log/kqlogs/");
    return folder;
}

std::string hexText(const unsigned char* data, int len) {
    // Empty or null input gives an empty string without calling the converter.
    if (len <= 0 || data == nullptr) return std::string();
    // ConvertHexToString bounds its text to 10240 characters.
    std::string out(10241, '\0');
    _baseRefer::ConvertHexToString(const_cast<unsigned char*>(data), 0, len, " ", &out[0]);
    // Trims the buffer back to the text the converter wrote, which ends at its first NUL.
    out.resize(std::strlen(out.c_str()));
    return out;
}

__attribute__((format(printf, 1, 2))) std::string formatText(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    // vsnprintf stops at 63 characters plus the terminator, so a longer text is cut short rather
    // than overrunning the buffer.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// A state byte sign-extended to 16 bits and read unsigned, as the board's
// firmware error texts show it (0x85 becomes 0xFF85).
unsigned int stateWord(unsigned char state) {
    // Bytes below 0x80 pass unchanged, so 0x05 gives 5.
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(state)));
}

}  // namespace

Device::~Device() = default;

void Device::setTraceDirectory(const std::string& dir) {
    traceFolder().set(dir);
}

std::string Device::traceDirectory() {
    return traceFolder().get();
}

void Device::Debug(const char* msg, const char* text, const unsigned char* data, int len) {
    const kqbase::TraceFolder& folder = traceFolder();
    // Without a folder nothing is traced, and the clock is not even read.
    if (!folder.exists()) return;
    const int64_t now = devlink::traceNowMs();
    const kqbase::Utc8Stamp stamp = kqbase::utc8StampMs(now);
    // mTrace decides from the folder and the stamp whether its file can take a line; when it
    // can't, the line is dropped.
    if (!mTrace.ready(folder.get(), stamp)) return;
    std::string line = mTrace.head(msg, stamp, now);
    char part[32];
    // With data, the line reads head, byte count, optional text, then the bytes in hex; without
    // data, only the text follows the head.
    if (len > 0 && data != nullptr) {
        std::snprintf(part, sizeof(part), "数据长度%3d, ", len);
        line += part;
        if (text != nullptr) line += std::string(text) + ", ";
        kqbase::TraceFile::appendHex(line, data, len);
    } else if (text != nullptr) {
        line += std::string(text) + ", ";
    }
    mTrace.write(line, now);
}

void Device::DeviceStringLog(char* text) {
    if (text == nullptr) {
        // A null text still writes a line holding only the head.
        Debug("", nullptr, nullptr, 0);
        return;
    }
    Debug("", std::string(text, strnlen(text, kStringLogLimit)).c_str(), nullptr, 0);
}

int Device::WriteCommand(short packageNum, short cmdCode, unsigned char, char* data, int len) {
    unsigned char frame[devlink::kRequestCapacity];
    const int size = devlink::buildRequestFrame(
        static_cast<uint16_t>(packageNum), static_cast<uint16_t>(cmdCode),
        reinterpret_cast<const unsigned char*>(data), len, frame, sizeof(frame));
    // buildRequestFrame reports a frame that would not fit kRequestCapacity with a negative size;
    // nothing is written then and the caller gets -1. In the tests 266 data bytes fail and 263
    // fit.
    if (size < 0) {
        Debug("[S ERROR 请求帧超出540字节]", nullptr, nullptr, 0);
        return -1;
    }
    std::cout << "WriteBuffer buffer:" << hexText(frame, size) << std::endl;
    // The result is the port's own WriteBuffer result, 0 on success.
    return WriteBuffer(frame, size);
}

// Sets *len to 0 before reading, so every failing path below reports no data.
int Device::ReadCommand(short* packageNum, short* cmdCode, unsigned char* state, char* data,
                        int* len, int timeout) {
    *len = 0;
    unsigned char buffer[devlink::kReplyCapacity];
    int count = 0;
    const int result = ReadBuffer(buffer, &count, timeout);
    // A port timeout and a frame of at most four bytes both map to kNoReply; any other nonzero
    // port code passes through as it is.
    if (result == devlink::kPortTimeout) {
        Debug("       [ERROR 逻辑错误，接收超时]:", nullptr,
              reinterpret_cast<unsigned char*>(&count), sizeof(count));
        return devlink::kNoReply;
    }
    if (result != 0) return result;
    // Clamped so a count larger than the buffer can't make the tracing and parsing below run past
    // it.
    if (count > devlink::kReplyCapacity) count = devlink::kReplyCapacity;
    if (count <= 4) {
        Debug("       [ERROR 逻辑错误，R=0,数据包长度小于5]:", nullptr, buffer, count);
        return devlink::kNoReply;
    }
    Debug("[Raw R]", nullptr, buffer, count);
    devlink::ReplyView reply;
    const devlink::ReplyStatus status = devlink::parseReply(buffer, count, reply);
    // A length field that disagrees with the bytes received rejects the frame before any output is
    // touched; in the tests a length field of 0x30 on a short frame gives 236.
    if (status == devlink::ReplyStatus::BadLength) {
        Debug("       [ERROR PACKAGE LENGTH]", nullptr, buffer, count);
        return devlink::kBadReply;
    }
    *packageNum = static_cast<short>(reply.packageNum);
    *cmdCode = static_cast<short>(reply.cmdCode);
    *state = reply.state;
    // Package number, command and state were already stored above, so a reply refused for its
    // check byte still hands them to the caller while *len stays 0; the trace shows the expected
    // check byte.
    if (status == devlink::ReplyStatus::BadCheck) {
        Debug("       [ERROR PACKAGE CRC]", nullptr, &reply.expectedCheck, 1);
        return devlink::kBadReply;
    }
    // Data is copied only when the caller gave a buffer, which must hold reply.dataLen bytes.
    if (reply.dataLen > 0 && data != nullptr) std::memcpy(data, reply.data, reply.dataLen);
    *len = reply.dataLen;
    return 0;
}

// Each read in the loop gets the full timeout again, so three mismatched replies with timeout 700
// can cost three 700 ms waits. Only a write failure, a failed read or a reply matching both
// command and package ends the call.
int Device::SendCommandAndWaitRec(short packageNum, short cmdCode, short state, char* data, int len,
                                  short* replyPackageNum, signed char* replyState, char* replyData,
                                  int* replyLen, int timeout) {
    // A caller that wants no reply data still gets a whole exchange.
    char scratch[devlink::kReplyCapacity];
    if (replyData == nullptr) replyData = scratch;
    int scratchLen = 0;
    if (replyLen == nullptr) replyLen = &scratchLen;
    *replyLen = 0;
    // The high byte is the device address and only the low byte of packageNum is kept: address
    // 0x05 with 0x1234 gives 0x0534, and with 0x11 gives 0x0511 (1297).
    const short package = static_cast<short>((mDevAddress << 8) | (packageNum & 0xFF));
    std::cout << "WriteCommand packageNum: " << package << "\n"
              << "WriteCommand cmdCode:" << cmdCode << "\n"
              << "WriteCommand state:" << state << "\n"
              << "WriteCommand pdata:" << hexText(reinterpret_cast<unsigned char*>(data), len)
              << std::endl;
    int result = WriteCommand(package, cmdCode, static_cast<unsigned char>(state), data, len);
    std::cout << "WriteCommand:" << result << std::endl;
    // Any nonzero write result, including the -1 for an oversized frame, becomes kWriteFailed.
    if (result != 0) {
        Debug("[S ERROR_SendCommandAndWaitRec]:", nullptr,
              reinterpret_cast<unsigned char*>(&result), sizeof(result));
        return devlink::kWriteFailed;
    }
    // The caller's state byte is filled as soon as a frame is parsed, so that a
    // reply refused for its check byte still shows the state it carried.
    unsigned char localState = 0;
    unsigned char* statePtr =
        replyState != nullptr ? reinterpret_cast<unsigned char*>(replyState) : &localState;
    for (;;) {
        short gotPackage = 0;
        short gotCommand = 0;
        result = ReadCommand(&gotPackage, &gotCommand, statePtr, replyData, replyLen, timeout);
        std::cout << "ReadCommand:" << result << std::endl;
        if (result != 0) return result;
        const unsigned char gotState = *statePtr;
        // Set before the command check, so it holds the package number of the last reply read,
        // even one that is then skipped.
        if (replyPackageNum != nullptr) *replyPackageNum = gotPackage;
        // A reply to another command is traced with its command and sign-extended state, then
        // skipped; replyData and *replyLen keep its data until the next read clears the length.
        if (static_cast<uint16_t>(gotCommand) != static_cast<uint16_t>(cmdCode)) {
            const std::string text = formatText(
                "命令不符:%.4X %.2X", static_cast<uint16_t>(gotCommand), stateWord(gotState));
            Debug("  [R ERROR_COMMAND]:", text.c_str(), reinterpret_cast<unsigned char*>(replyData),
                  *replyLen);
            std::cout << text << std::endl;
            continue;
        }
        // The trace bytes give the received package number low byte first, padded to four.
        if (gotPackage != package) {
            const unsigned char bytes[4] = {static_cast<unsigned char>(gotPackage & 0xFF),
                                            static_cast<unsigned char>((gotPackage >> 8) & 0xFF), 0,
                                            0};
            Debug("[R ERROR_PACKAGE]:", "包号不符", bytes, 4);
            continue;
        }
        // A nonzero state is printed and traced but is not a failure of the exchange: the result
        // is 0 and the state reaches the caller through replyState.
        if (gotState != 0) {
            const unsigned int word = stateWord(gotState);
            const std::string text = formatText("固件返回:%d(0x%X)", word, word);
            Debug("       [R_STATE ERROR]", text.c_str(), nullptr, 0);
            std::cout << text << std::endl;
            return 0;
        }
        const uint16_t command = static_cast<uint16_t>(cmdCode);
        // The last two data bytes of a card command's reply are the card's status word.
        if ((command == 0x0211 || command == 0x0311) && *replyLen >= 2) {
            const unsigned char sw1 = static_cast<unsigned char>(replyData[*replyLen - 2]);
            const unsigned char sw2 = static_cast<unsigned char>(replyData[*replyLen - 1]);
            const unsigned int word = (sw1 << 8) | sw2;
            // 9000 and any word whose first byte is 0x61 count as success; for example data 00 6A
            // 82 on 0x0211 gives the word 0x6A82 and prints 卡返回:27266(0x6A82). The result stays 0
            // either way.
            if (word != 0x9000 && sw1 != 0x61) {
                const std::string text = formatText("卡返回:%d(0x%04X)", word, word);
                Debug("       [R_STATE ERROR]", text.c_str(), nullptr, 0);
                std::cout << text << std::endl;
            }
        }
        return 0;
    }
}
