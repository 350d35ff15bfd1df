/*
 * A Device on a serial line: Open hands the name to OpenSerial and keeps the descriptor in mLine.
 * WriteBuffer sends a frame with one write, and ReadBuffer runs a SerialReceiver fed by
 * ReadBufferFromSerial.
 */
#include "link/SerialPort.h"

#include <cstdio>

#include "link/SerialLine.h"
#include "link/SerialReceiver.h"

int SerialPort::Open(char* name, int baud) {
    // Closing first lets Open switch lines on a port that is already open.
    Close();
    const int fd = OpenSerial(name, baud);
    if (fd == 0) return -1;
    mLine.reset(fd);
    return 0;
}

int SerialPort::Close() {
    mLine.reset();
    return 0;
}

int SerialPort::WriteBuffer(unsigned char* frame, int len) {
    // Traced before the open check, so a write to a closed port still shows in the trace.
    Debug("[S    ]", nullptr, frame, len);
    if (!mLine.valid()) return -1;
    return WriteBuffer2Serial(mLine.get(), frame, len);
}

int SerialPort::ReadBuffer(unsigned char* out, int* len, int timeout) {
    *len = 0;
    if (!mLine.valid()) return 1;
    // A fresh receiver on each call, so no receive state carries from one ReadBuffer to the next.
    devlink::SerialReceiver receiver(
        [this](unsigned char* buf, int n, int wait) {
            return ReadBufferFromSerial(mLine.get(), buf, n, wait);
        },
        [this](const char* msg, const char* text, const unsigned char* data, int count) {
            Debug(msg, text, data, count);
        });
    return receiver.receive(out, len, timeout);
}

std::unique_ptr<SerialPort> Device::CreateUsartPortInstance(int number, int baud) {
    char name[32];
    std::snprintf(name, sizeof(name), "COM%d", number);
    auto port = std::make_unique<SerialPort>();
    if (port->Open(name, baud) != 0) return nullptr;
    return port;
}
