/*
 * Builds and sends command requests for printer ports, and keeps the USB context, device list and
 * opened ports behind them. OpenWithPid creates the context, lists the devices that carry the
 * wanted ids and opens a UsbPort for each. The command methods hand one of those ports to
 * SendCommond, SendCommond60 or SendCommond59, which all go through send. send lays out the
 * request, retries it, re-opens the port when a write fails, and decodes the reply into a copied
 * data block, the shared mLastReplyWord and a status check. The destructor drops the ports before
 * freeing the list and ending the context they came from.
 */
#include "kq_ecp_001.h"

#include <algorithm>
#include <cstring>

#include "BcdTime.h"
#include "LinkCodes.h"

namespace {
constexpr int kCopyLen = 10;
constexpr int kReplyBufferSize = 1024;

// Reads `bytes` bytes as a little-endian number, walking from the last byte down: {0x03, 0x02,
// 0x01} with bytes 3 gives 0x010203.
unsigned le(const unsigned char* at, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}
}  // namespace

kq_ecp_001::kq_ecp_001() {
    // -1 marks a match slot that holds no device index.
    for (int& i : mMatchIndex) i = -1;
}

kq_ecp_001::~kq_ecp_001() {
    // Ports go first because each was opened from an entry of mDeviceList and borrows mContext, so
    // both must outlive them.
    mPorts.clear();
    if (mListTaken) libusb_free_device_list(mDeviceList, 1);
    if (mContextOk) libusb_exit(mContext);
}

int kq_ecp_001::send(Form form, UsbPort* port, short cmd, char* data, int len, char* out,
                     int* outLen, int copyLen, int timeout, int retries) {
    // A negative length, or a nonzero one without data, is refused before anything is built or
    // sent.
    if (len < 0 || (len > 0 && !data)) return ecp::kBadArgument;
    const std::size_t n = static_cast<std::size_t>(len);
    // The request buffer is at least 2048 bytes, and larger inputs get len + 255, so the request
    // of at most len + 18 bytes always fits: len 100 gives 2048 and len 2000 gives 2255. Unused
    // bytes stay zero.
    std::vector<char> request(n < 1793 ? 2048 : n + 255, 0);
    request[0] = static_cast<char>(cmd & 0xFF);
    // Byte 0 is the low byte of the command, the BCD time is written from byte 1, and the data
    // starts at byte 8.
    GetSysTime_BCD(reinterpret_cast<unsigned char*>(&request[1]));
    if (n) std::memcpy(&request[8], data, n);
    // Image requests carry only the 8 header bytes beyond the data. The other forms also send the
    // 10 zero bytes after it, so 4 data bytes make a 22-byte request.
    const int requestLen = len + (form == Form::Image ? 8 : 18);
    // IAP replies leave mLastReplyWord alone and skip the status-byte check.
    const bool keepsWord = form != Form::Iap;
    const int copy = std::max(copyLen, 0);

    // With no attempts allowed, nothing is sent and 0 is returned. The reply word (except for IAP)
    // and the first copyLen bytes of out are zeroed, outLen is left alone, and a null port goes
    // unnoticed.
    if (retries <= 0) {
        if (keepsWord) mLastReplyWord = 0;
        if (out && copy) std::memset(out, 0, static_cast<std::size_t>(copy));
        return 0;
    }
    if (!port) return ecp::kWriteFailed;

    char reply[kReplyBufferSize] = {0};
    int replyLen = 0;
    int r = 0;
    // Each attempt sends once. When that write fails, the port is closed, opened again and the
    // same request sent a second time within the attempt, so up to 2 * retries sends can happen.
    // Any other error moves on to the next attempt, and the first 0 ends the loop.
    for (int attempt = 0; attempt < retries; ++attempt) {
        r = port->SendCommandAndWaitRec(0, cmd, 0, request.data(), requestLen, nullptr, nullptr,
                                        reply, &replyLen, timeout);
        if (r == ecp::kWriteFailed) {
            port->Close();
            port->reOpen();
            r = port->SendCommandAndWaitRec(0, cmd, 0, request.data(), requestLen, nullptr, nullptr,
                                            reply, &replyLen, timeout);
        }
        if (r == 0) break;
    }
    // The last attempt's error is returned with out, outLen and the reply word untouched.
    if (r != 0) return r;

    // Only the bytes this reply really carried count; anything past its end reads as zero.
    replyLen = std::max(0, std::min(replyLen, kReplyBufferSize));
    auto byteAt = [&](int i) -> unsigned char {
        return i < replyLen ? static_cast<unsigned char>(reply[i]) : 0;
    };
    int result = 0;
    if (keepsWord) {
        unsigned word = 0;
        // Reply bytes 1 to 4 form the reply word, little-endian: 11 22 33 44 gives 0x44332211.
        for (int i = 4; i >= 1; --i) word = (word << 8) | byteAt(i);
        mLastReplyWord = static_cast<int>(word);
        // A nonzero byte 5 makes the result kPrinterFailed, yet the data bytes are still copied
        // and outLen is still set.
        if (byteAt(5) != 0) result = ecp::kPrinterFailed;
    }
    // Data starts at reply byte 8, or at byte 7 for IAP, so an IAP reply's first copied byte is
    // reply byte 7.
    const int from = form == Form::Iap ? 7 : 8;
    if (out) {
        for (int i = 0; i < copy; ++i) out[i] = static_cast<char>(byteAt(from + i));
    }
    // outLen gets the number of bytes copied, not the reply length.
    if (outLen) *outLen = copy;
    return result;
}

int kq_ecp_001::SendCommond(UsbPort* port, short cmd, char* data, int len, char* out, int* outLen,
                            int copyLen, int timeout, int retries) {
    return send(Form::Standard, port, cmd, data, len, out, outLen, copyLen, timeout, retries);
}

int kq_ecp_001::SendCommond60(UsbPort* port, short cmd, char* data, int len, char* out, int* outLen,
                              int copyLen, int timeout, int retries) {
    return send(Form::Iap, port, cmd, data, len, out, outLen, copyLen, timeout, retries);
}

int kq_ecp_001::SendCommond59(UsbPort* port, short cmd, char* data, int len, char* out, int* outLen,
                              int copyLen, int timeout, int retries) {
    return send(Form::Image, port, cmd, data, len, out, outLen, copyLen, timeout, retries);
}

int kq_ecp_001::GetDllVer() {
    return 0;
}
int kq_ecp_001::SetLogLevel(unsigned char) {
    return 0;
}
int kq_ecp_001::Open(unsigned char, int, int) {
    return 0;
}
int kq_ecp_001::OpenSpecified(int, char*, char*) {
    return 0;
}

// Starts a fresh search. The context is made once and kept, the match table and any earlier device
// list are reset, and devices whose descriptor carries both ids are recorded, at most kMaxMatches
// of them. Returns -1 when the context or list cannot be had or nothing matches, and 0 otherwise,
// even when no port opened. Ports from an earlier call stay in mPorts.
int kq_ecp_001::OpenWithPid(unsigned short vid, unsigned short pid) {
    mOpenClock = std::clock();
    mVid = vid;
    mPid = pid;
    if (!mContextOk) {
        if (libusb_init(&mContext) < 0) return -1;
        mContextOk = true;
    }
    mMatchCount = 0;
    for (int& i : mMatchIndex) i = -1;
    // mListTaken records whether mDeviceList is held, so a held list is freed here or in the
    // destructor but not in both.
    if (mListTaken) libusb_free_device_list(mDeviceList, 1);
    mListTaken = false;
    const ssize_t count = libusb_get_device_list(mContext, &mDeviceList);
    if (count < 0) return -1;
    mListTaken = true;
    for (ssize_t i = 0; i < count && mMatchCount < kMaxMatches; ++i) {
        libusb_device_descriptor desc{};
        // A device whose descriptor cannot be read is skipped rather than ending the search.
        if (libusb_get_device_descriptor(mDeviceList[i], &desc) != 0) continue;
        if (desc.idVendor == vid && desc.idProduct == pid) {
            mMatchIndex[mMatchCount++] = static_cast<int>(i);
        }
    }
    if (mMatchCount == 0) return -1;
    for (int m = 0; m < mMatchCount; ++m) {
        auto port = std::make_unique<UsbPort>();
        // The borrowed context lets the port look for its printer again in reOpen. Only ports
        // whose Open returned 0 are kept.
        port->setContext(mContext);
        if (port->Open(mDeviceList[mMatchIndex[m]]) == 0) addPort(std::move(port));
    }
    return 0;
}

// The returned pointer stays valid while the port is in mPorts, that is, until dropPort, Close or
// destruction.
UsbPort* kq_ecp_001::addPort(std::unique_ptr<UsbPort> port) {
    mPorts.push_back(std::move(port));
    return mPorts.back().get();
}

void kq_ecp_001::dropPort(UsbPort* port) {
    auto it = std::find_if(mPorts.begin(), mPorts.end(),
                           [port](const std::unique_ptr<UsbPort>& p) { return p.get() == port; });
    // A pointer that is not in the list is ignored.
    if (it == mPorts.end()) return;
    (*it)->Close();
    mPorts.erase(it);
}

// Closes and deletes every port, while the context and device list stay for the next OpenWithPid.
// Pointers taken from ports() are invalid afterwards.
int kq_ecp_001::Close() {
    for (auto& port : mPorts) port->Close();
    mPorts.clear();
    return 0;
}

int kq_ecp_001::SetPrintPid(UsbPort* port, unsigned short vid, unsigned short pid, unsigned char*,
                            unsigned char*, unsigned short*) {
    // Command 0x5E data is vid then pid, each low byte first: vid 0x1234 and pid 0xABCD give 34 12
    // CD AB. The reply is discarded.
    char data[4] = {static_cast<char>(vid & 0xFF), static_cast<char>(vid >> 8),
                    static_cast<char>(pid & 0xFF), static_cast<char>(pid >> 8)};
    char reply[kCopyLen];
    int replyLen = 0;
    return SendCommond(port, 0x5E, data, 4, reply, &replyLen, kCopyLen, ecp::kTimeoutMs,
                       ecp::kRetries);
}

int kq_ecp_001::GetFwVer(UsbPort* port, unsigned char*, unsigned char*, unsigned short*,
                         char* version) {
    char reply[kCopyLen];
    int replyLen = 0;
    const int r = SendCommond(port, 0x80, nullptr, 0, reply, &replyLen, kCopyLen, ecp::kTimeoutMs,
                              ecp::kRetries);
    // The 10 version bytes are copied only on success and are not terminated.
    if (r == 0 && version) std::memcpy(version, reply, kCopyLen);
    return r;
}

int kq_ecp_001::GetID(UsbPort* port, unsigned char*, unsigned char*, unsigned short*, char* id,
                      char* extra) {
    char reply[28];
    int replyLen = 0;
    const int r =
        SendCommond(port, 0x5A, nullptr, 0, reply, &replyLen, 28, ecp::kTimeoutMs, ecp::kRetries);
    if (r != 0) return r;
    // Reply data bytes 0-11 go to id and bytes 12-27 to extra, neither of them terminated.
    if (id) std::memcpy(id, reply, 12);
    if (extra) std::memcpy(extra, reply + 12, 16);
    return 0;
}

int kq_ecp_001::SelfChecking(UsbPort* port, unsigned char mode, unsigned char* o1,
                             unsigned char* o2, unsigned char* o3, unsigned short* o4,
                             unsigned int* o5, unsigned int* o6, unsigned int* o7, unsigned int* o8,
                             unsigned char*, unsigned char*, unsigned short*) {
    // The mode must be 0 or 1 but is not sent; command 0x57 goes out with no data.
    if (mode > 1) return ecp::kBadArgument;
    unsigned char reply[15];
    int replyLen = 0;
    const int r = SendCommond(port, 0x57, nullptr, 0, reinterpret_cast<char*>(reply), &replyLen, 15,
                              ecp::kTimeoutMs, ecp::kRetries);
    if (r != 0) return r;
    // The 15 data bytes decode as three single bytes, then little-endian fields of 2, 3, 2, 3 and
    // 2 bytes at offsets 3, 5, 8, 10 and 13: 34 12 at offset 3 gives o4 = 0x1234. A failed reply
    // returns before any output is written.
    if (o1) *o1 = reply[0];
    if (o2) *o2 = reply[1];
    if (o3) *o3 = reply[2];
    if (o4) *o4 = static_cast<unsigned short>(le(reply + 3, 2));
    if (o5) *o5 = le(reply + 5, 3);
    if (o6) *o6 = le(reply + 8, 2);
    if (o7) *o7 = le(reply + 10, 3);
    if (o8) *o8 = le(reply + 13, 2);
    return 0;
}
