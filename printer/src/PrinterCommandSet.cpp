/*
 * Drives a rewritable card printer through the command layer it inherits from kq_ecp_001. After
 * OpenWithPid the opened ports become records keyed by the identity each printer reports. Close
 * detaches the records and keeps each port's sequence number and device, so ensurePort can later
 * open a fresh port and carry on. Each printer command packs its data bytes and goes through
 * command, which makes one request-and-reply exchange on the record's port. The erase rectangle is
 * set on the record in millimetres or dots and is packed into each partial erase;
 * ImageTransmission erases the card and then sends the prepared image.
 */
#include "PrinterCommandSet.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "ImagePacket.h"
#include "LinkCodes.h"

namespace {
// The image exchange waits 20 s for its reply and is tried twice; every other command waits 5 s
// and is tried 3 times.
constexpr int kImageTimeoutMs = 20000;
constexpr int kImageRetries = 2;
// Room for the prepared image packet; ecp::kImagePacketBytes of it are sent.
constexpr int kPrintBufferBytes = 102400;
// Erase data holds a mode byte, a flag byte, the rectangle in bytes 2 to 9, and zeros to the end.
constexpr int kEraseDataLen = 33;
// 80 mm gives 944 dots and 57 mm about 672. kLastX and kLastY are the last dot index on each axis,
// one less than those counts.
constexpr double kDotsPerMm = 11.8;
constexpr unsigned short kLastX = 943;
constexpr unsigned short kLastY = 671;
const char kResetAccessText[] = "mv_clear_usage_counter_zz";

// Stores v low byte first, as are all multi-byte fields packed in this file.
void put16(unsigned char* at, unsigned short v) {
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>(v >> 8);
}

// Millimetres to dots, truncated; past the edge the full count. Negative or NaN
// positions would make the truncation undefined, so they count as the edge at 0.
unsigned short toDots(double mm, double limitMm, unsigned short full) {
    if (!(mm > 0)) return 0;
    if (mm > limitMm) return full;
    // 7.2 mm gives 84 dots (84.96 truncated).
    return static_cast<unsigned short>(mm * kDotsPerMm);
}

// Packs the rectangle as Y0, Y1, X0, X1, two bytes each; callers pass the data two bytes in, so it
// fills bytes 2 to 9.
void putRect(unsigned char* at, const kqCR80_Pram& p) {
    put16(at, p.eraseY0);
    put16(at + 2, p.eraseY1);
    put16(at + 4, p.eraseX0);
    put16(at + 6, p.eraseX1);
}
}  // namespace

kqCR80Printer::~kqCR80Printer() {
    // Close runs first, so the ports are released through the link while the records still exist.
    Close();
    mPrinters.clear();
}

// ensurePort gets each new port from here, so a derived class can hand out another UsbPort.
std::unique_ptr<UsbPort> kqCR80Printer::makePort() {
    return std::make_unique<UsbPort>();
}

int kqCR80Printer::OpenWithPid(unsigned short vid, unsigned short pid) {
    // The base result is returned as it is, but records are built in either case from whatever
    // ports the link holds.
    const int r = kq_ecp_001::OpenWithPid(vid, pid);
    buildRecords();
    return r;
}

void kqCR80Printer::buildRecords() {
    // The loop walks a copy of the pointers, so dropPort, called inside it, does not act on the
    // sequence being walked.
    std::vector<UsbPort*> opened;
    for (const auto& port : ports()) opened.push_back(port.get());
    int position = 0;
    for (UsbPort* port : opened) {
        auto record = std::make_unique<kqCR80_Pram>();
        record->port = port;
        // position counts every port, named or not: if the second port gives no identity, the
        // third is still CXBPrinter_2.
        std::snprintf(record->printerName, sizeof record->printerName, "CXBPrinter_%d", position++);
        // A printer that does not tell its identity gets no record; its port stays in the
        // link's list and is released with the others by Close.
        if (GetID(port, nullptr, nullptr, nullptr, record->id, record->idExtra) != 0) continue;
        record->device.reset(port->device());
        const std::string key = record->id;
        auto existing = mPrinters.find(key);
        // When two ports report the same identity, the later one wins. The earlier record's port
        // is handed to dropPort before that record is replaced.
        if (existing != mPrinters.end()) {
            if (existing->second->port) dropPort(existing->second->port);
            existing->second = std::move(record);
        } else {
            mPrinters.emplace(key, std::move(record));
        }
    }
}

int kqCR80Printer::Close() {
    for (auto& entry : mPrinters) {
        kqCR80_Pram& record = *entry.second;
        if (record.port) {
            // The sequence number and device are kept on the record. ensurePort then reopens the
            // same printer and goes on numbering where this port stopped.
            record.savedSequence = record.port->sequence();
            if (record.port->device()) record.device.reset(record.port->device());
        }
        // ensurePort treats a null port as closed and opens a new one.
        record.port = nullptr;
    }
    return kq_ecp_001::Close();
}

kqCR80_Pram* kqCR80Printer::findPrinter(const std::string& id) const {
    const auto it = mPrinters.find(id);
    return it == mPrinters.end() ? nullptr : it->second.get();
}

std::string kqCR80Printer::identityList() const {
    std::string list;
    for (auto it = mPrinters.begin(); it != mPrinters.end(); ++it) {
        if (it != mPrinters.begin()) list += '\n';
        list += it->first;
    }
    return list;
}

bool kqCR80Printer::owns(const kqCR80_Pram* printer) const {
    for (const auto& entry : mPrinters) {
        if (entry.second.get() == printer) return true;
    }
    return false;
}

int kqCR80Printer::ensurePort(kqCR80_Pram* printer) {
    // A record that still has a port keeps it; nothing about that port is checked.
    if (printer->port) return 0;
    auto port = makePort();
    // Continues the numbering the closed port had reached, as saved by Close.
    port->setSequence(printer->savedSequence);
    port->setContext(usbContext());
    // On failure the record stays without a port, and the new UsbPort is destroyed on return.
    if (port->openAgain(printer->device.get()) != 0) return ecp::kWriteFailed;
    if (port->device()) printer->device.reset(port->device());
    // addPort takes ownership of the port; the record keeps only the raw pointer, which Close
    // clears.
    printer->port = addPort(std::move(port));
    return 0;
}

int kqCR80Printer::command(kqCR80_Pram* printer, short cmd, const unsigned char* data, int len,
                           unsigned char* reply, int replyLen) {
    // The request is copied because SendCommond takes non-const char data; a len of 0 sends a null
    // request.
    std::vector<char> request(data, data + len);
    std::vector<char> scratch(static_cast<std::size_t>(replyLen));
    // Without a reply buffer, the reply still needs room, so replyLen bytes of scratch take it.
    // The reply length the exchange reports is not passed back.
    char* out = reply ? reinterpret_cast<char*>(reply) : scratch.data();
    int outLen = 0;
    return SendCommond(printer->port, cmd, len ? request.data() : nullptr, len, out, &outLen,
                       replyLen, ecp::kTimeoutMs, ecp::kRetries);
}

int kqCR80Printer::SelfChecking(kqCR80_Pram* printer, unsigned char mode, unsigned char* o1,
                                unsigned char* o2, unsigned char* o3, unsigned short* o4,
                                unsigned int* o5, unsigned int* o6, unsigned int* o7,
                                unsigned int* o8, unsigned char* s1, unsigned char* s2,
                                unsigned short* s3) {
    return kq_ecp_001::SelfChecking(printer->port, mode, o1, o2, o3, o4, o5, o6, o7, o8, s1, s2,
                                    s3);
}

int kqCR80Printer::GetSensorStatus(kqCR80_Pram* printer, unsigned char* status, unsigned char*,
                                   unsigned char*, unsigned short*) {
    unsigned char reply[10];
    const int r = command(printer, 0x81, nullptr, 0, reply);
    // The status word is the first four data bytes of the sensor reply.
    if (r == 0 && status) std::memcpy(status, reply, 4);
    return r;
}

int kqCR80Printer::GetPrintPara(kqCR80_Pram* printer, unsigned char*, unsigned char*,
                                unsigned short*) {
    // Reply layout: para0 in byte 0, the packed pair in byte 1, then bytes 2 to 21, 22, 23 and 24,
    // the 32-bit value in 25 to 28, byte 29, and fastMode in byte 30.
    unsigned char b[31];
    const int r = command(printer, 0x53, nullptr, 0, b, 31);
    if (r != 0) return r;
    printer->para0 = b[0];
    // Byte 1 is split into two bits only for values 0 to 3: 2 gives para1Hi 1 and para1Lo 0, and 3
    // gives both 1. Any value above 3 clears both.
    printer->para1Hi = b[1] <= 3 ? static_cast<unsigned char>(b[1] >> 1) : 0;
    printer->para1Lo = b[1] <= 3 ? static_cast<unsigned char>(b[1] & 1) : 0;
    std::memcpy(printer->para2to21, b + 2, 20);
    printer->para22 = b[22];
    printer->para23 = b[23];
    printer->para24 = b[24];
    // The value is little-endian. Byte 28 is widened to unsigned first, so shifting it by 24
    // cannot reach the sign bit of int.
    printer->para25to28 = b[25] | b[26] << 8 | b[27] << 16 | static_cast<unsigned>(b[28]) << 24;
    printer->para29 = b[29];
    // ImageTransmission reads this value to choose the reverse packing.
    printer->fastMode = b[30];
    return 0;
}

int kqCR80Printer::SetPrintPara(kqCR80_Pram* printer, unsigned char*, unsigned char*,
                                unsigned short*) {
    kqCR80_Pram& p = *printer;
    // Any out-of-range field refuses the whole request before anything is sent.
    if (p.para0 > 2 || p.para1Hi > 1 || p.para22 > 1 || p.para1Lo > 1 || p.para23 > 1 ||
        p.para24 > 2 || p.para29 > 1) {
        return ecp::kBadArgument;
    }
    unsigned char data[29];
    data[0] = p.para0;
    // When para1Hi is set, byte 1 is 1 and para1Lo is not sent. Otherwise para1Lo is sent and
    // copied into para1Hi, so Hi 0 and Lo 1 sends 1 and leaves both at 1.
    if (p.para1Hi) {
        data[1] = 1;
    } else {
        data[1] = p.para1Lo;
        p.para1Hi = p.para1Lo;
    }
    std::memcpy(data + 2, p.para2to21, 20);
    data[22] = p.para22;
    data[23] = p.para23;
    data[24] = p.para24;
    // The 29 bytes end with para25to28, low byte first; para29 and fastMode are not part of this
    // request.
    for (int i = 0; i < 4; ++i) data[25 + i] = static_cast<unsigned char>(p.para25to28 >> (8 * i));
    return command(printer, 0x51, data, 29);
}

int kqCR80Printer::SetPrintHeadSrn(kqCR80_Pram* printer, char* serial, unsigned char*,
                                   unsigned char*, unsigned short*) {
    // The serial needs exactly 15 characters before the terminator. strnlen stops at 16, so longer
    // text counts as 16 and is refused.
    if (!serial || strnlen(serial, 16) != 15) return ecp::kBadArgument;
    // Byte 15 stays zero.
    unsigned char data[16] = {};
    std::memcpy(data, serial, 15);
    return command(printer, 0x5D, data, 16);
}

int kqCR80Printer::EraseWholeCard(kqCR80_Pram* printer, unsigned char*, unsigned char*,
                                  unsigned short*) {
    // All three erase commands share command 0x54 and the 33-byte layout; this whole-card form
    // leaves the rectangle bytes zero.
    unsigned char data[kEraseDataLen] = {0x00, 0x01};
    return command(printer, 0x54, data, kEraseDataLen);
}

int kqCR80Printer::EraseCard(kqCR80_Pram* printer, unsigned char*, unsigned char*,
                             unsigned short*) {
    unsigned char data[kEraseDataLen] = {0x01, 0x01};
    // The rectangle comes from the record, as set by SetEraseRect or SetEraseRectPixel and
    // possibly mirrored by EraseRectRotation.
    putRect(data + 2, *printer);
    return command(printer, 0x54, data, kEraseDataLen);
}

int kqCR80Printer::EraseBeforePrint(kqCR80_Pram* printer, unsigned char mode, unsigned char*,
                                    unsigned char*, unsigned short*) {
    if (mode > 1) return ecp::kBadArgument;
    // Byte 1 is 0 here, where EraseCard sends 1.
    unsigned char data[kEraseDataLen] = {mode, 0x00};
    putRect(data + 2, *printer);
    return command(printer, 0x54, data, kEraseDataLen);
}

int kqCR80Printer::InCard(kqCR80_Pram* printer, unsigned char mode, unsigned char*, unsigned char*,
                          unsigned short*) {
    if (mode > 1) return ecp::kBadArgument;
    unsigned char data[10] = {mode};
    return command(printer, 0x55, data, 10);
}

int kqCR80Printer::OutCard(kqCR80_Pram* printer, unsigned char*, unsigned char*, unsigned short*) {
    // Byte 0 set to 1 is the only difference from OutCardNotWait, which sends the same command
    // with all zeros.
    unsigned char data[10] = {0x01};
    return command(printer, 0x56, data, 10);
}

int kqCR80Printer::OutCardNotWait(kqCR80_Pram* printer, unsigned char*, unsigned char*,
                                  unsigned short*) {
    unsigned char data[10] = {};
    return command(printer, 0x56, data, 10);
}

int kqCR80Printer::Clean(kqCR80_Pram* printer, unsigned char*, unsigned char*, unsigned short*) {
    return command(printer, 0x5B, nullptr, 0);
}

int kqCR80Printer::ResetPrintStatistics(kqCR80_Pram* printer, char* accessText, unsigned char*,
                                        unsigned char*, unsigned short*) {
    // A wrong text is refused here with 0x100000d, and the printer is not asked.
    if (!accessText || std::strncmp(accessText, kResetAccessText, 25) != 0) {
        return ecp::kWrongAccessText;
    }
    return command(printer, 0x5C, nullptr, 0);
}

int kqCR80Printer::CtrlStepperMotor(kqCR80_Pram* printer, unsigned char motor, unsigned char action,
                                    unsigned short p1, unsigned short p2, unsigned char p3,
                                    unsigned char p4, unsigned char*, unsigned char*,
                                    unsigned short*) {
    // Data layout: motor, action, p1 and p2 low byte first, then p3 and p4.
    if (motor > 1 || action > 2) return ecp::kBadArgument;
    unsigned char data[8] = {motor, action};
    put16(data + 2, p1);
    put16(data + 4, p2);
    data[6] = p3;
    data[7] = p4;
    return command(printer, 0xA0, data, 8);
}

int kqCR80Printer::CtrlDCMotor(kqCR80_Pram* printer, unsigned char motor, unsigned char action,
                               unsigned char*, unsigned char*, unsigned short*) {
    if (motor > 3) return ecp::kBadArgument;
    // Motors 0 and 1 take actions 0 to 2; motors 2 and 3 take only 0 and 1.
    if (action > (motor <= 1 ? 2 : 1)) return ecp::kBadArgument;
    unsigned char data[2] = {motor, action};
    return command(printer, 0xA2, data, 2);
}

int kqCR80Printer::LedTest(kqCR80_Pram* printer, unsigned char on, unsigned char*, unsigned char*,
                           unsigned short*) {
    if (on > 1) return ecp::kBadArgument;
    unsigned char data[10] = {on};
    return command(printer, 0xA4, data, 10);
}

int kqCR80Printer::ImageTransmission(kqCR80_Pram* printer, char* image, unsigned char,
                                     unsigned char*, unsigned char*, unsigned short*) {
    if (!image) return ecp::kBadArgument;
    // nothrow new turns a failed allocation into the 0x3000001 code instead of an exception.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPrintBufferBytes]);
    if (!buffer) return ecp::kNoMemory;
    // Reverse packing is used only when fastMode is 1 and para0 is 0 or 1, as last read by
    // GetPrintPara or set on the record.
    const bool reverse = printer->fastMode == 1 && printer->para0 <= 1;
    const auto* src = reinterpret_cast<const unsigned char*>(image);
    unsigned char* dst = buffer.get();
    // The lambda holds only pointers and the flag, so it can run on the worker or inline. buffer
    // is declared before the joiner, so it outlives any join.
    auto prepare = [src, reverse, dst] { ecp::prepareImagePacket(src, reverse, dst); };

    // The packet is prepared while the card is erased; without a thread it is made afterwards.
    std::thread worker;
    try {
        // If the thread cannot start, worker stays empty and the packet is made inline below.
        worker = std::thread(prepare);
    } catch (const std::exception&) {
    }
    // Whatever leaves this function, an error thrown by the erase among it, the thread is
    // joined first: it writes into the buffer, and a joinable thread must not be destroyed.
    struct Joiner {
        std::thread& thread;
        ~Joiner() {
            if (thread.joinable()) thread.join();
        }
    } joiner{worker};
    // Erases the record's rectangle with mode 1 while the worker fills the buffer.
    const int erased = EraseBeforePrint(printer, 1);
    if (worker.joinable()) {
        worker.join();
    } else if (erased == 0) {
        prepare();
    }
    if (erased != 0) return erased;
    char reply[10];
    int replyLen = 0;
    return SendCommond59(printer->port, 0x59, reinterpret_cast<char*>(dst), ecp::kImagePacketBytes,
                         reply, &replyLen, 10, kImageTimeoutMs, kImageRetries);
}

int kqCR80Printer::CleanByRoller(kqCR80_Pram* printer, unsigned char*, unsigned char*,
                                 unsigned short*) {
    // The 30 moves alternate action 1 and action 2, starting with 1, so each is made 15 times.
    // With the default pause the loop sleeps 66 s in all, including after the last move.
    for (int move = 0; move < 30; ++move) {
        const unsigned char action = move % 2 == 0 ? 1 : 2;
        const int r = CtrlStepperMotor(printer, 0, action, 1367, 2000, 0, 0);
        // The first failing move ends the cleaning with its code, and the later moves are not
        // made.
        if (r != 0) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(mRollerPauseMs));
    }
    return 0;
}

int kqCR80Printer::SetEraseRectPixel(kqCR80_Pram* printer, unsigned short x, unsigned short y,
                                     unsigned short w, unsigned short h) {
    // Ends are inclusive: x 10 and w 100 give columns 10 to 109.
    printer->eraseX0 = x;
    printer->eraseX1 = static_cast<unsigned short>(x + w - 1);
    printer->eraseY0 = y;
    printer->eraseY1 = static_cast<unsigned short>(y + h - 1);
    return 0;
}

int kqCR80Printer::SetEraseRect(kqCR80_Pram* printer, double x, double y, double w, double h) {
    printer->eraseMm[0] = x;
    printer->eraseMm[1] = y;
    printer->eraseMm[2] = w;
    printer->eraseMm[3] = h;
    // The left edge moves 2.8 mm left and the top 0.8 mm down. For example, x 10, w 20, y 5 and h
    // 10 give X 7.2 to 27.2 mm (84 to 320 dots) and Y 5.8 to 15.8 mm (68 to 186 dots). Below 2.8
    // mm, x is dropped and the rectangle runs from 0 to w.
    const double xStart = x < 2.8 ? 0 : x - 2.8;
    const double xEnd = x < 2.8 ? w : w + (x - 2.8);
    const double yStart = y + 0.8;
    const double yEnd = h + y + 0.8;
    // Each end is clamped to the last dot index, so an edge value of 944 or 672 becomes 943 or
    // 671.
    printer->eraseX0 = std::min(toDots(xStart, 80, 944), kLastX);
    printer->eraseX1 = std::min(toDots(xEnd, 80, 944), kLastX);
    printer->eraseY0 = std::min(toDots(yStart, 57, 672), kLastY);
    printer->eraseY1 = std::min(toDots(yEnd, 57, 672), kLastY);
    return 0;
}

int kqCR80Printer::EraseRectRotation(kqCR80_Pram* printer, int rotation) {
    // Only rotation 2 changes the rectangle; it mirrors both axes.
    if (rotation != 2) return 0;
    kqCR80_Pram& p = *printer;
    const unsigned short x0 = p.eraseX0, x1 = p.eraseX1, y0 = p.eraseY0, y1 = p.eraseY1;
    // Ends swap as they are mirrored, so X 84 to 320 becomes 623 to 859; a second call restores
    // the first rectangle.
    p.eraseX0 = static_cast<unsigned short>(kLastX - x1);
    p.eraseX1 = static_cast<unsigned short>(kLastX - x0);
    p.eraseY0 = static_cast<unsigned short>(kLastY - y1);
    p.eraseY1 = static_cast<unsigned short>(kLastY - y0);
    return 0;
}
