// The raw byte transport under a device object, the part the SDK's and the printer
// driver's Device classes share. The ports (USB, serial) and the tests' fakes override
// it; the defaults do nothing and succeed.
#pragma once

namespace kqbase {

class ByteTransport {
  public:
    ByteTransport() = default;
    ByteTransport(const ByteTransport&) = delete;
    ByteTransport& operator=(const ByteTransport&) = delete;
    virtual ~ByteTransport();

    // Sends len raw bytes; 0 on success.
    virtual int WriteBuffer(unsigned char* data, int len);
    // Receives into out (*len bytes on return) within timeout ms; 0 on success.
    virtual int ReadBuffer(unsigned char* out, int* len, int timeout);
    virtual int Close();
};

}  // namespace kqbase
