/*
 * Implements the Device request/reply exchange on top of the byte transport, plus trace logging.
 * WriteCommand and ReadCommand pass raw payload bytes through WriteBuffer and ReadBuffer.
 * SendCommandAndWaitRec calls them in that order and accepts a reply only when its first byte
 * equals the low byte of the command code. Every Device shares one trace folder, but each object
 * writes through its own mTrace. Debug writes a line only while that folder exists.
 */
#include "Device.h"

#include <cstring>

#include "LinkCodes.h"

namespace {
// As a function-local static the folder object is constructed on the first call, so the static
// setters work no matter when they are first used.
kqbase::TraceFolder& traceFolder() {
    static kqbase::TraceFolder folder("/var/log/kqlogs/");
    return folder;
}
}  // namespace

void Device::setTraceDirectory(const std::string& dir) {
    traceFolder().set(dir);
}

bool Device::tracing() {
    return traceFolder().exists();
}

std::string Device::traceDirectory() {
    return traceFolder().get();
}

Device::~Device() = default;

// The package number, command code and state are not framed into the output, so data must already
// hold the complete command bytes.
int Device::WriteCommand(short, short, signed char, char* data, int len) {
    return WriteBuffer(reinterpret_cast<unsigned char*>(data), len);
}

// The reply code is the payload's first byte taken through unsigned char, so a byte 0xC1 gives 193
// rather than a negative short.
int Device::ReadCommand(short*, short* cmdCode, signed char*, char* data, int* len, int timeout) {
    *len = 0;
    const int r = ReadBuffer(reinterpret_cast<unsigned char*>(data), len, timeout);
    if (r != 0) return r;
    // An empty payload has no command byte; -1 never matches a request's code.
    *cmdCode = *len > 0 ? static_cast<short>(static_cast<unsigned char>(data[0])) : -1;
    return 0;
}

// A write failure is traced and mapped to kWriteFailed, while a read failure returns the read's
// own code. A reply matches when its first byte equals cmdCode & 0xFF: cmdCode 0x1A3 expects the
// byte 0xA3, and any other byte gives kRejected.
int Device::SendCommandAndWaitRec(short packageNum, short cmdCode, short state, char* data, int len,
                                  short* replyPackageNum, signed char* replyState, char* replyData,
                                  int* replyLen, int timeout) {
    *replyLen = 0;
    int r = WriteCommand(packageNum, cmdCode, static_cast<signed char>(state), data, len);
    if (r != 0) {
        // Traces the four bytes of the failure code in host byte order.
        unsigned char code[4];
        std::memcpy(code, &r, 4);
        Debug("[S ERROR_SendCommandAndWaitRec]:", nullptr, code, 4);
        return ecp::kWriteFailed;
    }
    short replyCode = 0;
    r = ReadCommand(replyPackageNum, &replyCode, replyState, replyData, replyLen, timeout);
    if (r != 0) {
        unsigned char code[4];
        std::memcpy(code, &r, 4);
        Debug("[S ERROR_SendCommandAndWaitRe2c2]:", nullptr, code, 4);
        return r;
    }
    if (replyPackageNum) *replyPackageNum = 0;
    if (replyCode != static_cast<short>(cmdCode & 0xFF)) return ecp::kRejected;
    unsigned char zero[4] = {0, 0, 0, 0};
    Debug("[S ERROR_SendCommandAndWaitRe2c2]:", nullptr, zero, 4);
    return 0;
}

// Folder existence is checked on every call, so creating or removing the folder turns tracing on
// or off while the process runs. The hex part is added only when both len > 0 and data is
// non-null.
void Device::Debug(const char* msg, const char* text, unsigned char* data, int len) {
    const kqbase::TraceFolder& folder = traceFolder();
    if (!folder.exists()) return;
    const std::int64_t now = kqbase::wallClockMs();
    const kqbase::Utc8Stamp stamp = kqbase::utc8StampMs(now);
    if (!mTrace.ready(folder.get(), stamp)) return;
    std::string line = mTrace.head(msg, stamp, now);
    char part[32];
    if (len > 0 && data) {
        std::snprintf(part, sizeof part, "数据长度%3d: ", len);
        line += part;
        kqbase::TraceFile::appendHex(line, data, len);
    }
    if (text) line += text;
    mTrace.write(line, now);
}

void Device::DeviceStringLog(char* text) {
    if (!text || !tracing()) return;
    // At most 256 bytes are read from text, so longer text is cut and a buffer without a NUL is
    // not scanned past that limit.
    const std::string cut(text, strnlen(text, 256));
    Debug("", cut.c_str(), nullptr, 0);
}
