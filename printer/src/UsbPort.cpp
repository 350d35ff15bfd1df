/*
 * Carries the printer's framed exchanges over libusb. A port opens a device it is given, or one
 * from its own list of devices matching a vendor and product, and claims it; openAgain can find
 * the printer again at the same bus and port path. WriteBuffer wraps a payload with its length,
 * the current 24-bit sequence number and a CRC, and sends it in 64-byte packets that start with
 * the host marker. ReadBuffer reads one packet per reply and answers an ACK with an enquiry. It
 * passes over replies that carry another sequence number and advances the sequence only on a reply
 * with the current one.
 */
#include "UsbPort.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Crc16.h"
#include "LinkCodes.h"

namespace {
// The wait for the interrupt writes, both the enquiry and the 64-byte packet.
constexpr unsigned kEnquiryTimeoutMs = 500;
// Replies with another sequence number one read passes over before it gives up.
constexpr int kMaxPassedOver = 8;

// Only the low 24 bits go on the wire, low byte first; ReadBuffer compares replies against the
// same 24 bits.
void putSequence(unsigned char* at, unsigned int sequence) {
    at[0] = static_cast<unsigned char>(sequence & 0xFF);
    at[1] = static_cast<unsigned char>((sequence >> 8) & 0xFF);
    at[2] = static_cast<unsigned char>((sequence >> 16) & 0xFF);
}
}  // namespace

// Without a device list of its own, Open(int) refuses every index, so such a port is opened by
// device, as ensurePort does through openAgain.
UsbPort::UsbPort() = default;

// Builds its own libusb context and device list, and keeps the list indexes of up to kMaxMatches
// devices with this vendor and product.
UsbPort::UsbPort(unsigned short vid, unsigned short pid)
    : mOwnContext(kqbase::makeUsbContext()),
      mOwnList(std::make_unique<kqbase::UsbDeviceList>(mOwnContext.get())),
      mMatches(mOwnList->matching(vid, pid, kMaxMatches)) {}

UsbPort::~UsbPort() {
    Close();
}

int UsbPort::Open(libusb_device* device) {
    if (!device) return -1;
    // Any earlier claim is released first, so a failure below leaves the port closed.
    Close();
    kqbase::UsbConfig config = kqbase::firstConfig(device);
    if (!config || mClaim.open(device, false) != 0) return -1;
    // The device stays held after Close, so reOpen can use it.
    if (device != mDevice.get()) mDevice.reset(device);
    mConfig = std::move(config);
    // A device with fewer interfaces or endpoints leaves those references empty.
    for (int itf = 0; itf < 2; ++itf) {
        for (int ep = 0; ep < 2; ++ep) {
            const libusb_endpoint_descriptor* found = nullptr;
            if (itf < mConfig->bNumInterfaces && mConfig->interface[itf].num_altsetting > 0) {
                const libusb_interface_descriptor& alt = mConfig->interface[itf].altsetting[0];
                if (ep < alt.bNumEndpoints) found = &alt.endpoint[ep];
            }
            // Slot itf*2+ep: slot 0 is the first endpoint of interface 0, which WriteBuffer64Bytes
            // writes to.
            mEndpoints[itf * 2 + ep] = found;
        }
    }
    return 0;
}

int UsbPort::Open(int index) {
    // index counts matches, not the whole device list: index 1 is the second matching device.
    if (!mOwnList || index < 0 || index >= matchCount()) return -1;
    return Open((*mOwnList)[mMatches[index]]);
}

int UsbPort::reOpen() {
    return openAgain(mDevice.get());
}

int UsbPort::openAgain(libusb_device* device) {
    // The device held before is tried first. If it cannot be opened, a fresh list from the shared
    // context, or the port's own, is searched for a device in the same place.
    if (Open(device) == 0) return 0;
    if (!device) return -1;
    libusb_context* context = mContext ? mContext : mOwnContext.get();
    if (!context) return -1;
    // The list holds its devices while the one found is opened; Open keeps its own reference.
    const kqbase::UsbDeviceList list(context);
    if (!list.valid()) return -1;
    libusb_device* found = sameSeat(device, list);
    return found ? Open(found) : -1;
}

libusb_device* UsbPort::sameSeat(libusb_device* gone, const kqbase::UsbDeviceList& list) {
    libusb_device_descriptor goneIds{};
    // A match needs the same vendor and product, the same bus and the same port path. The old
    // device object itself is skipped, since it has already failed to open.
    if (libusb_get_device_descriptor(gone, &goneIds) != 0) return nullptr;
    std::uint8_t gonePath[8];
    const int goneDepth = libusb_get_port_numbers(gone, gonePath, sizeof gonePath);
    // No path, whether from an error or a depth of zero, means no match.
    if (goneDepth <= 0) return nullptr;
    for (int i = 0; i < list.size(); ++i) {
        libusb_device* candidate = list[i];
        if (candidate == gone) continue;
        if (libusb_get_bus_number(candidate) != libusb_get_bus_number(gone)) continue;
        std::uint8_t path[8];
        const int depth = libusb_get_port_numbers(candidate, path, sizeof path);
        // Paths of another depth or with any other port number are passed over; 8 bytes cover the
        // deepest path libusb reports.
        if (depth != goneDepth ||
            std::memcmp(path, gonePath, static_cast<std::size_t>(depth)) != 0) {
            continue;
        }
        libusb_device_descriptor ids{};
        if (libusb_get_device_descriptor(candidate, &ids) != 0) continue;
        if (ids.idVendor == goneIds.idVendor && ids.idProduct == goneIds.idProduct)
            return candidate;
    }
    return nullptr;
}

int UsbPort::Close() {
    // A port with no claim returns 0 at once.
    if (!mClaim.handle()) return 0;
    mClaim.close();
    mConfig.reset();
    for (auto& ep : mEndpoints) ep = nullptr;
    return 0;
}

int UsbPort::bulkOut(unsigned char* packet, int len, unsigned timeoutMs) {
    if (!mClaim.handle()) return LIBUSB_ERROR_NO_DEVICE;
    int sent = 0;
    // A timeout of 0 makes libusb wait without limit. Errors are libusb codes, not the ecp codes.
    return libusb_bulk_transfer(mClaim.handle(), ecp::kEndpointOut, packet, len, &sent, timeoutMs);
}

int UsbPort::interruptOut(unsigned char endpoint, unsigned char* packet, int len,
                          unsigned timeoutMs) {
    if (!mClaim.handle()) return LIBUSB_ERROR_NO_DEVICE;
    int sent = 0;
    return libusb_interrupt_transfer(mClaim.handle(), endpoint, packet, len, &sent, timeoutMs);
}

// received is zeroed first, so it reads 0 on the no-claim path as well.
int UsbPort::bulkIn(unsigned char* packet, int len, int* received, unsigned timeoutMs) {
    *received = 0;
    if (!mClaim.handle()) return LIBUSB_ERROR_NO_DEVICE;
    return libusb_bulk_transfer(mClaim.handle(), ecp::kEndpointIn, packet, len, received,
                                timeoutMs);
}

int UsbPort::WriteBuffer(unsigned char* payload, int len) {
    // Payload must be 0 to 79424 bytes, else 36 before anything is sent. Frame: DLE STX, a 4-byte
    // length, the payload, a 3-byte sequence, DLE ETX and the CRC, 13 bytes around the payload.
    if (len < 0 || len > ecp::kMaxRequestPayload) return ecp::kFrameTooLong;
    const std::size_t n = static_cast<std::size_t>(len);
    std::vector<unsigned char> frame(n + ecp::kFrameOverhead);
    frame[0] = ecp::DLE;
    frame[1] = ecp::STX;
    const std::uint32_t n32 = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i) frame[2 + i] = static_cast<unsigned char>(n32 >> (8 * i));
    if (n) std::memcpy(&frame[6], payload, n);
    putSequence(&frame[6 + n], mSequence);
    frame[9 + n] = ecp::DLE;
    frame[10 + n] = ecp::ETX;
    // The CRC covers the first n+11 bytes, DLE STX through DLE ETX, and is stored low byte first.
    const unsigned short crc = Cal_CRC16(frame.data(), static_cast<unsigned>(n + 11));
    frame[11 + n] = static_cast<unsigned char>(crc & 0xFF);
    frame[12 + n] = static_cast<unsigned char>(crc >> 8);

    // One look at the trace folder per frame, not per packet (an image is 1260 packets).
    const bool trace = tracing();
    unsigned char packet[ecp::kPacketSize];
    // Each packet carries up to 63 frame bytes after the marker. A 100-byte payload gives 113
    // frame bytes, sent as 63 and 50, with the last packet zero-padded to 64.
    for (std::size_t at = 0; at < frame.size(); at += ecp::kPacketFrameBytes) {
        const std::size_t piece = std::min<std::size_t>(ecp::kPacketFrameBytes, frame.size() - at);
        std::memset(packet, 0, sizeof packet);
        packet[0] = ecp::kHostMarker;
        std::memcpy(packet + 1, &frame[at], piece);
        if (trace) Debug("\r\n[S RAW]", nullptr, packet, static_cast<int>(piece + 1));
        const int r = bulkOut(packet, ecp::kPacketSize, 0);
        // The first failing packet ends the write with its libusb code; later packets are not
        // sent, and the sequence number stays as it is.
        if (r != 0) return r;
    }
    return 0;
}

int UsbPort::WriteBufferENQ() {
    // The enquiry is DLE ENQ and the current sequence, sent in one marked packet by interrupt
    // transfer and logged whether tracing is on or not.
    unsigned char enquiry[5] = {ecp::DLE, ecp::ENQ, 0, 0, 0};
    putSequence(enquiry + 2, mSequence);
    Debug("\r\n[S RAW]", nullptr, enquiry, 5);
    unsigned char packet[ecp::kPacketSize] = {0};
    packet[0] = ecp::kHostMarker;
    std::memcpy(packet + 1, enquiry, 5);
    const int r = interruptOut(ecp::kEndpointOut, packet, ecp::kPacketSize, kEnquiryTimeoutMs);
    if (r != 0) {
        char text[48];
        std::snprintf(text, sizeof text, "R=%d(0x%X)", r, static_cast<unsigned>(r));
        Debug("[OriWriteBuffer Error ]", text, nullptr, 0);
    }
    return r;
}

int UsbPort::WriteBuffer64Bytes(char* data, int len) {
    // If interface 0 has no first endpoint, nothing is sent.
    if (!mEndpoints[0]) return LIBUSB_ERROR_NOT_FOUND;
    unsigned char packet[ecp::kPacketSize] = {0};
    // Data is sent as given, with no marker: at most 64 bytes, with the rest zero. A negative len
    // sends 64 zeros.
    const int n = len < 0 ? 0 : std::min(len, ecp::kPacketSize);
    if (n) std::memcpy(packet, data, static_cast<std::size_t>(n));
    const int r =
        interruptOut(mEndpoints[0]->bEndpointAddress, packet, ecp::kPacketSize, kEnquiryTimeoutMs);
    if (r != 0) {
        char text[48];
        std::snprintf(text, sizeof text, "发送出错了 0x%X,%d", static_cast<unsigned>(r), r);
        Debug("", text, nullptr, 0);
    }
    return r;
}

int UsbPort::ReadBuffer(unsigned char* out, int* len, int timeout) {
    // Replies that carried another sequence number and were passed over.
    int passedOver = 0;
    for (;;) {
        Debug("[ wait R  ]", nullptr, nullptr, 0);
        unsigned char packet[ecp::kPacketSize] = {0};
        int got = 0;
        // A negative timeout becomes 0, which libusb takes as no limit.
        const int r = bulkIn(packet, ecp::kPacketSize, &got,
                             static_cast<unsigned>(timeout < 0 ? 0 : timeout));
        if (r != 0) {
            char text[64];
            std::snprintf(text, sizeof text, "出错 libusb 返回ret = %d", r);
            Debug("[  R  ]", text, nullptr, 0);
            // Only replies to other requests came within the wait: that is what is reported.
            if (passedOver > 0 && r == LIBUSB_ERROR_TIMEOUT) return ecp::kBadSequence;
            return ecp::kReadFailed;
        }
        // Kept within 0 to 64, so the checks below never index past the packet.
        got = std::max(0, std::min(got, ecp::kPacketSize));
        Debug("[  R  ]", nullptr, packet, got);
        if (got < 1 || packet[0] != ecp::kPrinterMarker) {
            Debug("[  R errr ]", nullptr, nullptr, 0);
            return ecp::kMalformed;
        }
        Debug("[  R errr2 ]", nullptr, nullptr, 0);
        const unsigned char* frame = packet + 1;
        const std::size_t frameBytes = static_cast<std::size_t>(got - 1);
        if (got < 5 || frame[0] != ecp::DLE) return ecp::kMalformed;
        // On ACK the printer is answered with an enquiry and the next packet is read; the count of
        // passed-over replies carries on across this.
        if (frame[1] == ecp::ACK) {
            const int e = WriteBufferENQ();
            if (e != 0) return e;
            continue;
        }
        if (frame[1] == ecp::NAK) return ecp::kRejected;
        if (frame[1] != ecp::STX) return ecp::kMalformed;
        // Five bytes hold only the marker, DLE, STX and part of the length.
        if (got == 5) return ecp::kMalformed;
        // The length field itself must lie inside the packet before it is read.
        if (frameBytes < 6) {
            *len = 0;
            return ecp::kFrameTooLong;
        }
        // Read as 64 bits, so a length near 4 GiB cannot wrap when the 13 bytes are added.
        const std::uint64_t n =
            static_cast<std::uint64_t>(frame[2]) | static_cast<std::uint64_t>(frame[3]) << 8 |
            static_cast<std::uint64_t>(frame[4]) << 16 | static_cast<std::uint64_t>(frame[5]) << 24;
        // The whole frame must lie in this one packet, which holds at most 63 frame bytes. So n is
        // at most 50, and out needs room for 50 bytes.
        if (n + ecp::kFrameOverhead > frameBytes) {
            *len = 0;
            return ecp::kFrameTooLong;
        }
        const unsigned int seq = frame[6 + n] | frame[7 + n] << 8 | frame[8 + n] << 16;
        if (seq != (mSequence & 0xFFFFFF)) {
            // The answer to an earlier request, one sent again after a time-out say, whose
            // reply came late: it is passed over and the reply to this request is waited
            // for. Failing here would make the caller send this request again, and the
            // second reply to it would be left for the next command in turn: from then
            // on every command would reach the printer twice.
            if (++passedOver > kMaxPassedOver) return ecp::kBadSequence;
            continue;
        }
        *len = static_cast<int>(n);
        // The sequence advances before the trailer and CRC are checked, so a matching reply that
        // fails them still moves the numbering on.
        ++mSequence;
        const unsigned crc = frame[11 + n] | frame[12 + n] << 8;
        if (frame[9 + n] != ecp::DLE || frame[10 + n] != ecp::ETX ||
            Check_CRC16(crc, frame, static_cast<unsigned>(n + 11)) != 0) {
            return ecp::kMalformed;
        }
        // Only the payload is copied; its length already went to *len.
        std::memcpy(out, frame + 6, static_cast<std::size_t>(n));
        return 0;
    }
}
