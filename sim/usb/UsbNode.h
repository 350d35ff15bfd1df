#pragma once
// One usbfs device node of the testbed (/dev/bus/usb/BBB/DDD) served in the simulator:
// the ioctl handler that libusb's usbfs calls reach through umockdev's preload, the
// submitted transfers (URBs) waiting per endpoint, and the readiness FIFO.
//
// libusb polls the node for POLLOUT to learn that a URB can be reaped. The testbed's
// node is replaced by a FIFO of one page that holds exactly one byte (so it is not
// writable) while nothing is ready to reap, and is drained while something is: the
// driver sleeps in poll() instead of spinning on REAPURBNDELAY.
#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Mutex.h"
#include "base/UniqueFd.h"
#include "usb/UsbPersonality.h"

namespace ksim::usb {

class UsbNode {
  public:
    struct Callbacks {
        // Called on the ioctl thread; the receiver must hand the work to its own thread.
        std::function<void(uint8_t endpoint, std::vector<uint8_t> data)> hostData;
        std::function<void(int interfaceNumber)> claim;
        // A journal line (kind, text) about a refused or converted transfer; ioctl thread.
        std::function<void(const std::string& kind, const std::string& text)> note;
    };

    // `strict`: submissions usbfs would refuse on an endpoint are refused alike.
    UsbNode(std::string devnode, UsbIdentity identity, Callbacks callbacks, bool strict = true);
    ~UsbNode();
    UsbNode(const UsbNode&) = delete;
    UsbNode& operator=(const UsbNode&) = delete;

    // Attaches the ioctl handler to the devnode; call before the node file is created.
    bool attach(UMockdevTestbed* testbed, std::string* error);
    // Replaces the node file under `rootDir` with the readiness FIFO.
    bool installFifo(const std::string& rootDir, std::string* error);

    void sendToHost(uint8_t endpoint, std::vector<uint8_t> packet);
    void clearToHost(uint8_t endpoint);
    // Cable pulled: pending URBs complete with -ENODEV, later ioctls fail with ENODEV.
    void disconnect();

    const std::string& devnode() const { return devnode_; }

  private:
    struct Urb;
    static gboolean onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    bool handle(UMockdevIoctlClient* client);
    void submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) REQUIRES(mutex_);
    void reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) REQUIRES(mutex_);
    void discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) REQUIRES(mutex_);
    void answerControl(Urb& urb);
    // CLAIMINTERFACE and DISCONNECT_CLAIM, GETDRIVER, and USBDEVFS_IOCTL's CONNECT and
    // DISCONNECT: the kernel drivers bound to the interfaces.
    // The claim answers the client; the interface claimed, or -1.
    int claim(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool disconnect)
        REQUIRES(mutex_);
    void getDriver(UMockdevIoctlClient* client, UMockdevIoctlData* arg) REQUIRES(mutex_);
    // The interface of `endpoint` while a kernel driver holds it, else -1.
    int interfaceHeldFor(uint8_t endpoint) const REQUIRES(mutex_);
    // The end of the journal line of a request refused because a kernel driver holds
    // interface `number`.
    std::string heldBy(size_t number) const;
    void driverIoctl(UMockdevIoctlClient* client, UMockdevIoctlData* arg) REQUIRES(mutex_);
    // Fills waiting IN URBs from the queued packets.
    void deliverLocked() REQUIRES(mutex_);
    // Keeps the FIFO byte in line with "something can be reaped".
    void updateReadinessLocked() REQUIRES(mutex_);

    const std::string devnode_;
    const UsbIdentity identity_;
    const Callbacks callbacks_;
    const bool strict_;
    UMockdevIoctlBase* handler_ = nullptr;
    UMockdevTestbed* testbed_ = nullptr;

    kqbase::Mutex mutex_;
    // Endpoints whose bulk-to-interrupt conversion has been journaled.
    std::set<uint8_t> convertedNoted_ GUARDED_BY(mutex_);
    bool connected_ GUARDED_BY(mutex_) = true;
    // Per interface: its kernel driver is bound (it is until a claim detaches it).
    std::vector<bool> driverBound_ GUARDED_BY(mutex_);
    kqbase::UniqueFd fifoFd_ GUARDED_BY(mutex_);
    bool fifoHoldsByte_ GUARDED_BY(mutex_) = false;
    std::list<std::unique_ptr<Urb>> urbs_ GUARDED_BY(mutex_);
    std::map<uint8_t, std::deque<std::vector<uint8_t>>> toHost_ GUARDED_BY(mutex_);
};

}  // namespace ksim::usb
