// Printer link: owns the USB context and the open printer ports, and sends command
// packets with the retry and re-open rule.
#pragma once

#include <libusb.h>

#include <ctime>
#include <memory>
#include <vector>

#include "UsbPort.h"

// Owns the libusb context, the device list and the opened ports. Copying is deleted because the
// destructor frees the list and ends the context, which two copies would each do.
class kq_ecp_001 {
  public:
    // Cap on recorded matching devices; it also sizes mMatchIndex.
    static constexpr int kMaxMatches = 50;

    kq_ecp_001();
    kq_ecp_001(const kq_ecp_001&) = delete;
    kq_ecp_001& operator=(const kq_ecp_001&) = delete;
    virtual ~kq_ecp_001();

    // Standard form: the request is the data plus 18 bytes, and reply data is copied from byte 8.
    // Returns 0, kBadArgument, kWriteFailed, kPrinterFailed when reply byte 5 is nonzero, or the
    // port's own error.
    virtual int SendCommond(UsbPort* port, short cmd, char* data, int len, char* out, int* outLen,
                            int copyLen, int timeout, int retries);
    // IAP form: reply data is copied from byte 7, with no reply word and no status check.
    virtual int SendCommond60(UsbPort* port, short cmd, char* data, int len, char* out, int* outLen,
                              int copyLen, int timeout, int retries);
    // Image form: only the 8 header bytes are sent beyond the data.
    virtual int SendCommond59(UsbPort* port, short cmd, char* data, int len, char* out, int* outLen,
                              int copyLen, int timeout, int retries);
    // This and the next three methods return 0 and do nothing else.
    virtual int GetDllVer();
    virtual int SetLogLevel(unsigned char level);
    virtual int Open(unsigned char kind, int a, int b);
    virtual int OpenSpecified(int index, char* a, char* b);
    // Returns 0 once at least one device matched, even if none of them opened, and -1 otherwise.
    virtual int OpenWithPid(unsigned short vid, unsigned short pid);
    // In this and the commands below, the s1, s2 and s3 pointers are accepted but never written.
    virtual int SetPrintPid(UsbPort* port, unsigned short vid, unsigned short pid,
                            unsigned char* s1, unsigned char* s2, unsigned short* s3);
    virtual int Close();
    virtual int GetFwVer(UsbPort* port, unsigned char* s1, unsigned char* s2, unsigned short* s3,
                         char* version);
    virtual int GetID(UsbPort* port, unsigned char* s1, unsigned char* s2, unsigned short* s3,
                      char* id, char* extra);
    // Sends IAP sub-command 0x61; unlike the other IAP calls, its echo is not checked.
    virtual int Reset(UsbPort* port, unsigned char mode, unsigned char* s1, unsigned char* s2,
                      unsigned short* s3);
    virtual int IAP_GetBootloaderVer(UsbPort* port, unsigned char* s1, unsigned char* s2,
                                     unsigned short* s3, char* version);
    virtual int IAP_GetFlashProtectStatus(UsbPort* port, unsigned char* s1, unsigned char* s2,
                                          unsigned short* s3, bool* isProtected);
    virtual int IAP_SetFlashProtectStatus(UsbPort* port, bool protect, unsigned char* s1,
                                          unsigned char* s2, unsigned short* s3);
    virtual int IAP_GetBufferSize(UsbPort* port, unsigned char* s1, unsigned char* s2,
                                  unsigned short* s3, unsigned int* size);
    virtual int IAP_DownloadOnePackage(UsbPort* port, unsigned char kind, unsigned char sequence,
                                       unsigned char* package, unsigned int length,
                                       unsigned char* s1, unsigned char* s2, unsigned short* s3);
    virtual int IAP_EraseFlash(UsbPort* port, unsigned int first, unsigned int second,
                               unsigned char* s1, unsigned char* s2, unsigned short* s3);
    virtual int IAP_StartProgram(UsbPort* port, unsigned char* s1, unsigned char* s2,
                                 unsigned short* s3);
    virtual int SelfChecking(UsbPort* port, unsigned char mode, unsigned char* o1,
                             unsigned char* o2, unsigned char* o3, unsigned short* o4,
                             unsigned int* o5, unsigned int* o6, unsigned int* o7, unsigned int* o8,
                             unsigned char* s1, unsigned char* s2, unsigned short* s3);

    // Reply bytes 1 to 4 of the last Standard or Image exchange that got a reply; zeroed by a call
    // made with no retries.
    int lastReplyWord() const { return mLastReplyWord; }
    const std::vector<std::unique_ptr<UsbPort>>& ports() const { return mPorts; }
    // Devices that matched the ids in the last OpenWithPid, whether or not they opened.
    int matchCount() const { return mMatchCount; }

  protected:
    // The USB context of the opened printers; null before OpenWithPid made one.
    libusb_context* usbContext() const { return mContextOk ? mContext : nullptr; }
    // Takes over an opened port (the printer opening, and test transports).
    UsbPort* addPort(std::unique_ptr<UsbPort> port);
    // Closes and deletes one port of the list.
    void dropPort(UsbPort* port);
    // Sends one IAP sub-command (command 0x60) and checks the echo of the reply.
    int iapExchange(UsbPort* port, unsigned char* data, int dataLen, unsigned char* reply);

    int mLastReplyWord = 0;

  private:
    // Chooses the request length and where reply data starts; see send.
    enum class Form { Standard, Image, Iap };
    int send(Form form, UsbPort* port, short cmd, char* data, int len, char* out, int* outLen,
             int copyLen, int timeout, int retries);

    // std::clock value taken when OpenWithPid starts.
    std::clock_t mOpenClock = 0;
    libusb_context* mContext = nullptr;
    // True once libusb_init succeeded; the context is then kept until destruction.
    bool mContextOk = false;
    unsigned short mVid = 0;
    unsigned short mPid = 0;
    int mMatchCount = 0;
    // Indexes into mDeviceList of the first mMatchCount matches; other slots hold -1.
    int mMatchIndex[kMaxMatches];
    libusb_device** mDeviceList = nullptr;
    // Whether mDeviceList is held and must be freed.
    bool mListTaken = false;
    // Holds only ports whose Open succeeded, or ports that addPort took over.
    std::vector<std::unique_ptr<UsbPort>> mPorts;
};
