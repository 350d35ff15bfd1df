/*
 * C entry points that open a board from a selector string or number, and run exchanges, raw frame
 * writes and reads, and scripts on the returned Device. They also count USB devices by vendor and
 * product id. Opening picks a SerialPort or a UsbPort from the selector's form and hands the
 * caller a heap object, owned until close_device deletes it. Process-wide globals hold the USB ids
 * used both for opening and for counting, and the package counters for address probes and scripts.
 * Each entry point that calls into a Device catches every exception and turns it into an error
 * result.
 */
#include "link/RawDevice.h"

#include <libusb-1.0/libusb.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "link/SerialPort.h"
#include "link/UsbPort.h"
#include "link/include/devlink.h"

// Ids that every UsbPort here is built with and that get_usb_device_count counts;
// change_device_pid replaces both.
uint16_t current_vid = 0x0483;
uint16_t current_pid = 0x5750;
// Package numbers for address probes and run_script calls; each use takes the value and increments
// it, wrapping after 255.
uint8_t open_package_idx = 1;
uint8_t run_script_packageNum = 1;

namespace {

// A non-numeric selector is cut to its first 29 characters before /dev/ is put in front.
constexpr int kSelectorNameLimit = 29;
constexpr int kDefaultBaud = 115200;
constexpr int kSerialScanCount = 30;
constexpr short kAddressProbeCommand = 0x0601;
constexpr int kAddressProbeTimeoutMs = 200;

std::unique_ptr<Device> openSerial(const std::string& name, int baud) {
    auto port = std::make_unique<SerialPort>();
    // Open takes a writable char*, so it gets a copy of the name.
    std::string copy = name;
    if (port->Open(&copy[0], baud) != 0) return nullptr;
    return port;
}

std::unique_ptr<Device> openUsbAt(int index) {
    auto port = std::make_unique<UsbPort>(current_vid, current_pid);
    if (port->Open(index) != 0) return nullptr;
    return port;
}

// The board whose answer to the address probe is address.
std::unique_ptr<Device> openUsbByAddress(uint8_t address) {
    auto port = std::make_unique<UsbPort>(current_vid, current_pid);
    // One UsbPort is opened at each index in turn; a failed open ends the scan rather than moving
    // to the next index.
    for (int i = 0; i < port->DeviceCount(); ++i) {
        if (port->Open(i) != 0) break;
        // The address becomes the high byte of the probe's package number.
        port->mDevAddress = address;
        const short package = open_package_idx++;
        char request[2] = {static_cast<char>(0xFF), 0x01};
        char reply[3499];
        int replyLen = 0;
        signed char state = 0;
        const int rc =
            port->SendCommandAndWaitRec(package, kAddressProbeCommand, 0, request, 2, nullptr,
                                        &state, reply, &replyLen, kAddressProbeTimeoutMs);
        // Accepted only on result 0 and a one-byte reply equal to the address; a nonzero state
        // byte still gives result 0, so the reply byte decides.
        if (rc == 0 && replyLen == 1 && static_cast<uint8_t>(reply[0]) == address) return port;
    }
    return nullptr;
}

std::unique_ptr<Device> openBySelector(const char* selector, int baud) {
    if (selector == nullptr) return nullptr;
    // A selector starting with a non-digit, the empty one included, is a device name under /dev.
    if (!std::isdigit(static_cast<unsigned char>(selector[0]))) {
        return openSerial(std::string(selector).substr(0, kSelectorNameLimit), baud);
    }
    errno = 0;
    // strtol stops at the first non-digit, so "12x" reads as 12 and opens COM12.
    const long value = std::strtol(selector, nullptr, 10);
    if (errno == ERANGE) return nullptr;
    // Numbers map as follows: below 100 gives COM<n>; 100 gives USB index 0, else the first of
    // COM0 to COM29 that opens; 200 to 299 gives USB index n-200; 101 to 199 and 301 to 399 give
    // the USB board answering address n%100, so 305 asks for address 5; anything else, like 300 or
    // 400, opens nothing.
    if (value < 100) return openSerial("COM" + std::to_string(value), baud);
    if (value >= 200 && value <= 299) return openUsbAt(static_cast<int>(value - 200));
    if (value == 100) {
        if (auto usb = openUsbAt(0)) return usb;
        for (int n = 0; n < kSerialScanCount; ++n) {
            if (auto serial = openSerial("COM" + std::to_string(n), baud)) return serial;
        }
        return nullptr;
    }
    if ((value >= 101 && value <= 199) || (value >= 301 && value <= 399)) {
        return openUsbByAddress(static_cast<uint8_t>(value % 100));
    }
    return nullptr;
}

// Counts the attached devices with the given ids; writes debug lines when asked.
int countDevices(libusb_context* context, uint16_t vid, uint16_t pid, bool log) {
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context, &list);
    // A negative libusb error is returned as the count.
    if (n < 0) return static_cast<int>(n);
    int count = 0;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor desc;
        // Devices whose descriptor can't be read are neither counted nor logged.
        if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
        const bool match = desc.idVendor == vid && desc.idProduct == pid;
        if (match) ++count;
        if (log) {
            char line[128];
            std::snprintf(line, sizeof(line), "%s vid:0x%04x, pid:0x%04x (bus:%d, addr:%d)",
                          match ? "      * " : "        ", desc.idVendor, desc.idProduct,
                          libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]));
            global_debug("DLL", line, nullptr, 0);
        }
    }
    // Frees the list and unreferences its devices.
    libusb_free_device_list(list, 1);
    return count;
}

}  // namespace

extern "C" {

int change_device_pid(unsigned short vid, unsigned short pid) {
    char line[128];
    std::snprintf(line, sizeof(line), "进入了change_device_pid 函数 vid:0x%04x, pid:0x%04x", vid,
                  pid);
    // The entry is logged before libusb starts, so the line is written even when USB can't start.
    global_debug("DLL", line, nullptr, 0);
    libusb_context* context = nullptr;
    // When libusb can't start, the ids stay unchanged and the result is -1.
    if (libusb_init(&context) != 0) return -1;
    current_vid = vid;
    current_pid = pid;
    const int count = countDevices(context, vid, pid, true);
    libusb_exit(context);
    return count;
}

int get_usb_device_count(void) {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) return -1;
    const int count = countDevices(context, current_vid, current_pid, false);
    libusb_exit(context);
    return count;
}

int open_device_by_path_by_baud_rate(const char* selector, Device** handle, int baud) {
    if (handle == nullptr) return -1;
    try {
        std::unique_ptr<Device> port = openBySelector(selector, baud);
        if (!port) return -1;
        *handle = port.release();
        return 0;
    } catch (...) {
        return -1;
    }
}

int open_device_by_path(const char* selector, Device** handle) {
    return open_device_by_path_by_baud_rate(selector, handle, kDefaultBaud);
}

int open_device(unsigned int number, Device** handle) {
    // Only number % 256 is used, so 456 selects 200, USB index 0, and 305 selects 49, COM49.
    const std::string selector = std::to_string(number % 256);
    return open_device_by_path(selector.c_str(), handle);
}

void close_device(Device* handle) {
    // Deleting a null handle does nothing.
    delete handle;
}

int send_command_wait_ack(Device* handle, short packageNum, short cmdCode, signed char state,
                          char* data, int len, short* replyPackageNum, char* replyData,
                          int* replyLen, int timeout) {
    if (handle == nullptr) return DEVLINK_WRITE_FAILED;
    try {
        // A caller that wants no reply data still gets a whole exchange.
        std::vector<char> scratch;
        if (replyData == nullptr) {
            // Sized to the largest de-stuffed frame a port's ReadBuffer delivers.
            scratch.resize(3499);
            replyData = scratch.data();
        }
        int scratchLen = 0;
        if (replyLen == nullptr) replyLen = &scratchLen;
        signed char replyState = 0;
        const int rc =
            handle->SendCommandAndWaitRec(packageNum, cmdCode, state, data, len, replyPackageNum,
                                          &replyState, replyData, replyLen, timeout);
        if (rc != 0) return rc;
        std::cout << "rstate r:" << static_cast<char>(replyState) << std::endl;
        // After a successful exchange the reply's state byte is the result, read signed: 0x05
        // gives 5 and 0x85 gives -123.
        return replyState;
    } catch (...) {
        return DEVLINK_WRITE_FAILED;
    }
}

int raw_write(Device* handle, unsigned char* data, unsigned short len) {
    // The frame is written as given, with no framing added.
    if (handle == nullptr || (data == nullptr && len > 0)) return -1;
    try {
        return handle->WriteBuffer(data, len);
    } catch (...) {
        return -1;
    }
}

int raw_read(Device* handle, unsigned char* buffer, int* len, int timeout) {
    // Null arguments give 1 without reading; an exception gives DEVLINK_NO_REPLY.
    if (handle == nullptr || buffer == nullptr || len == nullptr) return 1;
    try {
        return handle->ReadBuffer(buffer, len, timeout);
    } catch (...) {
        return DEVLINK_NO_REPLY;
    }
}

int run_script(Device* handle, char* script, char* out, int outSize, int reserved) {
    if (handle == nullptr) return DEVLINK_SCRIPT_ERROR;
    try {
        // Every call takes a new package number from the shared counter.
        const short package = run_script_packageNum++;
        return handle->RunScript(package, script, out, outSize, reserved);
    } catch (...) {
        return DEVLINK_SCRIPT_ERROR;
    }
}

}  // extern "C"
