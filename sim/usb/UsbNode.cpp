/*
 * Serves the usbfs ioctls that umockdev's preload forwards for one device node, keeping the
 * device's side of each transfer in memory. The ioctl thread enters through onIoctl and handle,
 * which take mutex_ and dispatch. submit completes OUT and control transfers at once, while IN
 * transfers wait until deliverLocked pairs them with packets queued by sendToHost. reap returns
 * finished URBs to the client that submitted them, and discard and disconnect finish URBs early.
 * Each of these ends with updateReadinessLocked, so the FIFO byte tracks whether anything can be
 * reaped. driverBound_ records which interfaces a kernel driver holds; claims and USBDEVFS_IOCTL
 * change it, and strict submissions check it.
 */
#include "usb/UsbNode.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "usb/Descriptors.h"
#include "usb/TransferRules.h"

namespace ksim::usb {

// One submitted URB. It holds a reference on the submitting client plus the resolved urb struct
// and data buffer, all released by the destructor; done means its status is written and it is
// waiting to be reaped.
struct UsbNode::Urb {
    UMockdevIoctlClient* client = nullptr;
    UMockdevIoctlData* urb = nullptr;
    UMockdevIoctlData* buffer = nullptr;
    uint8_t endpoint = 0;
    uint8_t type = 0;
    bool done = false;

    Urb(UMockdevIoctlClient* c, UMockdevIoctlData* u, UMockdevIoctlData* b)
        : client(static_cast<UMockdevIoctlClient*>(g_object_ref(c))), urb(u), buffer(b) {
        auto* raw = view();
        endpoint = raw->endpoint;
        type = raw->type;
    }
    ~Urb() {
        if (buffer) g_object_unref(buffer);
        g_object_unref(urb);
        g_object_unref(client);
    }
    Urb(const Urb&) = delete;
    Urb& operator=(const Urb&) = delete;

    usbdevfs_urb* view() const { return reinterpret_cast<usbdevfs_urb*>(urb->data); }
    uint8_t* data() const { return buffer ? buffer->data : nullptr; }
    int length() const { return buffer ? buffer->data_len : 0; }
    // Control URBs never count as IN, because answerControl completes them; for the others, bit 7
    // of the endpoint address marks device-to-host.
    bool isIn() const { return type != USBDEVFS_URB_TYPE_CONTROL && (endpoint & 0x80); }
    void finish(int status, int actual) {
        // The result goes into the resolved urb struct that reap later hands back. The FIFO is not
        // touched here, so callers follow up with updateReadinessLocked.
        view()->status = status;
        view()->actual_length = actual;
        done = true;
    }
};

UsbNode::UsbNode(std::string devnode, UsbIdentity identity, Callbacks callbacks, bool strict)
    : devnode_(std::move(devnode)),
      identity_(std::move(identity)),
      callbacks_(std::move(callbacks)),
      strict_(strict) {
    // An interface counts as held from the start whenever its identity names a kernel driver;
    // claims and USBDEVFS_DISCONNECT clear the flag.
    for (const auto& itf : identity_.interfaces) driverBound_.push_back(!itf.kernelDriver.empty());
}

UsbNode::~UsbNode() {
    if (handler_) {
        // testbed_ is set only when attach succeeded, so a handler that was never attached is not
        // detached; the signal handlers are dropped before the final unref.
        if (testbed_) umockdev_testbed_detach_ioctl(testbed_, devnode_.c_str(), nullptr);
        g_signal_handlers_disconnect_by_data(handler_, this);
        g_object_unref(handler_);
    }
    // Clearing urbs_ drops the client and data references that each Urb holds.
    urbs_.clear();
}

bool UsbNode::attach(UMockdevTestbed* testbed, std::string* error) {
    // handler_ is kept even if attaching fails, so the destructor still disconnects and unrefs it.
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&UsbNode::onIoctl), this);
    GError* err = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed, devnode_.c_str(), handler_, &err)) {
        *error = std::string("cannot attach ioctl handler to ") + devnode_ + ": " +
                 (err ? err->message : "unknown error");
        if (err) g_error_free(err);
        return false;
    }
    testbed_ = testbed;
    return true;
}

bool UsbNode::installFifo(const std::string& rootDir, std::string* error) {
    std::string path = rootDir + devnode_;
    // Removes the node file the testbed created so the FIFO can take its name; an unlink error,
    // such as a missing file, is ignored.
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0666) != 0) {
        *error = path + ": mkfifo: " + strerror(errno);
        return false;
    }
    // O_RDWR lets the open succeed without a separate reader or writer, and O_NONBLOCK keeps the
    // one-byte reads and writes in updateReadinessLocked from blocking.
    kqbase::UniqueFd fd(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    // One page: a single byte then fills the pipe, so it is not writable.
    if (fcntl(fd.get(), F_SETPIPE_SZ, 4096) < 0) {
        *error = path + ": cannot shrink the FIFO: " + strerror(errno);
        return false;
    }
    kqbase::MutexLock lock(mutex_);
    fifoFd_ = std::move(fd);
    // When no URB is done yet, the update writes the byte, so the driver's first poll sleeps.
    fifoHoldsByte_ = false;
    updateReadinessLocked();
    return true;
}

void UsbNode::updateReadinessLocked() {
    if (!fifoFd_.valid()) return;
    // A byte in the FIFO means nothing can be reaped. Once some URB is done the byte is read out,
    // making the FIFO writable for POLLOUT; once none is, the byte is written back. A failed read
    // or write leaves fifoHoldsByte_ unchanged, so the next call tries again.
    bool ready = std::any_of(urbs_.begin(), urbs_.end(), [](const auto& u) { return u->done; });
    if (ready && fifoHoldsByte_) {
        char c;
        if (read(fifoFd_.get(), &c, 1) == 1) fifoHoldsByte_ = false;
    } else if (!ready && !fifoHoldsByte_) {
        char c = 0;
        if (write(fifoFd_.get(), &c, 1) == 1) fifoHoldsByte_ = true;
    }
}

gboolean UsbNode::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    // Recovers the node from the user data given to g_signal_connect in attach.
    return static_cast<UsbNode*>(self)->handle(client) ? TRUE : FALSE;
}

bool UsbNode::handle(UMockdevIoctlClient* client) {
    gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // The request and argument are read before the lock is taken, and the lock is held for the
    // whole dispatch, which the REQUIRES handlers depend on.
    kqbase::MutexLock lock(mutex_);
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
            // This is the only path that returns false, leaving the request unanswered by this
            // handler.
            if (!caps) return false;
            *reinterpret_cast<guint32*>(caps->data) =
                USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            // REAP_AFTER_DISCONNECT matches disconnect, which finishes pending URBs with -ENODEV
            // while reap still returns them afterwards.
            umockdev_ioctl_client_complete(client, 0, 0);
            g_object_unref(caps);
            return true;
        }
        case USBDEVFS_SUBMITURB:
            submit(client, arg);
            return true;
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            reap(client, arg);
            return true;
        case USBDEVFS_DISCARDURB:
            discard(client, arg);
            return true;
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM: {
            const int number = claim(client, arg, request == USBDEVFS_DISCONNECT_CLAIM);
            if (number < 0) return true;
            // The claim callback runs without mutex_ held, after claim has already answered the
            // client.
            lock.unlock();
            if (callbacks_.claim) callbacks_.claim(number);
            return true;
        }
        case USBDEVFS_GETDRIVER:
            getDriver(client, arg);
            return true;
        case USBDEVFS_IOCTL:
            driverIoctl(client, arg);
            return true;
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESETEP:
        case USBDEVFS_RESET:
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
            // These requests have no effect; they succeed while connected and fail with ENODEV
            // after disconnect.
            if (connected_) {
                umockdev_ioctl_client_complete(client, 0, 0);
            } else {
                umockdev_ioctl_client_complete(client, -1, ENODEV);
            }
            return true;
        default:
            // Unknown requests get ENOTTY, or ENODEV once the node is disconnected.
            umockdev_ioctl_client_complete(client, -1, connected_ ? ENOTTY : ENODEV);
            return true;
    }
}

void UsbNode::submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    if (!connected_) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    // On success this reference passes to the Urb; each early return before that point unrefs it.
    UMockdevIoctlData* urbData =
        umockdev_ioctl_data_resolve(arg, 0, sizeof(struct usbdevfs_urb), nullptr);
    if (!urbData) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    auto* raw = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    if (strict_) {
        const auto refuse = [&](int error, const std::string& why) {
            g_object_unref(urbData);
            if (callbacks_.note) callbacks_.note("protocol_error", "usbfs: " + why);
            umockdev_ioctl_client_complete(client, -1, error);
        };
        const TransferCheck check = checkTransfer(identity_, raw->endpoint, raw->type);
        if (check.error != 0) {
            refuse(check.error, check.why);
            return;
        }
        // insert(...).second is true only the first time for an endpoint, so each converted
        // endpoint is journaled once for the life of this node.
        if (check.converted && convertedNoted_.insert(raw->endpoint).second && callbacks_.note) {
            callbacks_.note("notice", "usbfs: " + check.why);
        }
        // usbfs claims the endpoint's interface for a driver that did not: refused
        // while the system's driver holds it.
        const int held = interfaceHeldFor(raw->endpoint);
        if (held >= 0) {
            refuse(EBUSY, "transfer on interface " + heldBy(static_cast<size_t>(held)));
            return;
        }
    }
    UMockdevIoctlData* buffer = nullptr;
    // The urb's buffer field is a pointer into the client's memory, and resolving it at that
    // offset maps buffer_length bytes. A zero-length URB has no buffer, so data() and length()
    // give null and 0.
    if (raw->buffer_length > 0) {
        buffer = umockdev_ioctl_data_resolve(urbData, offsetof(struct usbdevfs_urb, buffer),
                                             raw->buffer_length, nullptr);
        if (!buffer) {
            g_object_unref(urbData);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
    }
    auto urb = std::make_unique<Urb>(client, urbData, buffer);
    Urb& u = *urb;
    urbs_.push_back(std::move(urb));
    // The SUBMITURB ioctl itself succeeds at once; the transfer's own result arrives later through
    // reap.
    umockdev_ioctl_client_complete(client, 0, 0);

    if (u.type == USBDEVFS_URB_TYPE_CONTROL) {
        answerControl(u);
    } else if (!u.isIn()) {
        // OUT transfers complete at once with their full length, and a copy of the data goes to
        // hostData, which runs with mutex_ held.
        std::vector<uint8_t> data(u.data(), u.data() + u.length());
        u.finish(0, u.length());
        if (callbacks_.hostData) callbacks_.hostData(u.endpoint, std::move(data));
    } else {
        // An IN URB takes a queued packet now if one is waiting for its endpoint; otherwise it
        // stays pending until sendToHost queues one.
        deliverLocked();
    }
    updateReadinessLocked();
}

int UsbNode::interfaceHeldFor(uint8_t endpoint) const {
    // Endpoint 0, in either direction, belongs to no interface.
    if ((endpoint & 0x7F) == 0) return -1;
    for (size_t i = 0; i < identity_.interfaces.size(); ++i) {
        for (const auto& ep : identity_.interfaces[i].endpoints) {
            // The first interface that lists this exact address decides; an endpoint listed
            // nowhere is never held.
            if (ep.address == endpoint) return driverBound_[i] ? static_cast<int>(i) : -1;
        }
    }
    return -1;
}

std::string UsbNode::heldBy(size_t number) const {
    return std::to_string(number) + " refused: " + identity_.interfaces[number].kernelDriver +
           " is bound to it (detach it first)";
}

int UsbNode::claim(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool disconnect) {
    if (!connected_) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return -1;
    }
    // CLAIMINTERFACE passes the interface number, DISCONNECT_CLAIM a structure that
    // starts with it.
    usbdevfs_disconnect_claim dc{};
    // For CLAIMINTERFACE only the leading interface field is read, so dc keeps zero flags and an
    // empty driver name.
    const size_t size = disconnect ? sizeof dc : sizeof dc.interface;
    UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
    if (!d) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return -1;
    }
    memcpy(&dc, d->data, size);
    g_object_unref(d);
    // Forces the last byte to zero, so the name compares as a terminated string even if the client
    // filled the whole array.
    dc.driver[sizeof dc.driver - 1] = '\0';
    const unsigned number = dc.interface;
    if (number >= identity_.interfaces.size()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return -1;
    }
    const std::string& driver = identity_.interfaces[number].kernelDriver;
    if (disconnect && driverBound_[number]) {
        // The flags name the one driver to detach, or the one driver to leave bound.
        const bool named = driver == dc.driver;
        // Example: with IF_DRIVER, the bound driver is detached only if its name was given; with
        // EXCEPT_DRIVER, only if another name was given; with neither flag, it is always detached.
        const bool detach = (dc.flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER)       ? named
                            : (dc.flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) ? !named
                                                                                   : true;
        if (detach) {
            driverBound_[number] = false;
            if (callbacks_.note)
                callbacks_.note("session", "kernel driver " + driver + " detached from interface " +
                                               std::to_string(number));
        }
    }
    // Without strict, a claim succeeds even while the driver stays bound.
    if (strict_ && driverBound_[number]) {
        if (callbacks_.note) {
            callbacks_.note("protocol_error", "usbfs: claim of interface " + heldBy(number));
        }
        umockdev_ioctl_client_complete(client, -1, EBUSY);
        return -1;
    }
    // A new session: replies meant for an earlier driver are not handed to this one.
    toHost_.clear();
    umockdev_ioctl_client_complete(client, 0, 0);
    // The number is returned so handle can call the claim callback after releasing the lock.
    return static_cast<int>(number);
}

void UsbNode::getDriver(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    if (!connected_) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
    if (!d) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    auto* gd = reinterpret_cast<usbdevfs_getdriver*>(d->data);
    const unsigned number = gd->interface;
    if (number >= identity_.interfaces.size()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
    } else if (!driverBound_[number]) {
        // An interface whose driver was detached, or that never had one, answers ENODATA.
        umockdev_ioctl_client_complete(client, -1, ENODATA);
    } else {
        const std::string& driver = identity_.interfaces[number].kernelDriver;
        memset(gd->driver, 0, sizeof gd->driver);
        // The name is truncated to fit and always ends in a zero byte, which the memset placed.
        memcpy(gd->driver, driver.data(), std::min(driver.size(), sizeof gd->driver - 1));
        umockdev_ioctl_client_complete(client, 0, 0);
    }
    g_object_unref(d);
}

void UsbNode::driverIoctl(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    if (!connected_) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
    if (!d) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    usbdevfs_ioctl command{};
    memcpy(&command, d->data, sizeof command);
    g_object_unref(d);
    // ifno is signed, so negative numbers are rejected along with those past the last interface.
    if (command.ifno < 0 || static_cast<size_t>(command.ifno) >= identity_.interfaces.size()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    const auto number = static_cast<size_t>(command.ifno);
    const std::string& driver = identity_.interfaces[number].kernelDriver;
    if (command.ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
        // Re-attaching the kernel driver on release: only where there is one.
        if (driver.empty()) {
            umockdev_ioctl_client_complete(client, -1, ENODATA);
        } else if (driverBound_[number]) {
            umockdev_ioctl_client_complete(client, -1, EBUSY);
        } else {
            driverBound_[number] = true;
            umockdev_ioctl_client_complete(client, 0, 0);
        }
    } else if (command.ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
        if (!driverBound_[number]) {
            umockdev_ioctl_client_complete(client, -1, ENODATA);
        } else {
            driverBound_[number] = false;
            umockdev_ioctl_client_complete(client, 0, 0);
        }
    } else {
        // Other driver ioctl codes are not emulated and fail with ENOTTY.
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
    }
}

void UsbNode::answerControl(Urb& urb) {
    // Setup packet: bmRequestType, bRequest, wValue, wIndex, wLength; data follows it.
    if (urb.length() < 8) {
        // A buffer shorter than a setup packet completes the URB stalled, with -EPIPE and no data.
        urb.finish(-EPIPE, 0);
        return;
    }
    const uint8_t* setup = urb.data();
    uint16_t wValue = static_cast<uint16_t>(setup[2] | setup[3] << 8);
    uint16_t wLength = static_cast<uint16_t>(setup[6] | setup[7] << 8);
    // Only a standard device-to-host GET_DESCRIPTOR for a string descriptor is answered, using
    // wValue's low byte as the index. Any other request, or an index stringDescriptor has no
    // answer for, stalls.
    bool getString = setup[0] == 0x80 && setup[1] == 6 && (wValue >> 8) == 3;
    auto answer = getString ? stringDescriptor(identity_, wValue & 0xFF) : std::nullopt;
    if (!answer) {
        urb.finish(-EPIPE, 0);
        return;
    }
    // The reply is cut to both wLength and the buffer space after the setup packet. Example:
    // wLength 255, a 72-byte buffer and a 20-byte descriptor give room 64 and copy 20 bytes.
    size_t room = std::min<size_t>(wLength, static_cast<size_t>(urb.length() - 8));
    size_t n = std::min(room, answer->size());
    memcpy(urb.data() + 8, answer->data(), n);
    urb.finish(0, static_cast<int>(n));
}

void UsbNode::deliverLocked() {
    // A driver that exited leaves its URBs behind; they must not swallow later packets.
    urbs_.remove_if([](const auto& u) { return !umockdev_ioctl_client_get_connected(u->client); });
    // URBs are filled in submission order, each taking at most one packet; done URBs and OUT URBs
    // are skipped.
    for (auto& u : urbs_) {
        if (u->done || !u->isIn()) continue;
        auto q = toHost_.find(u->endpoint);
        if (q == toHost_.end() || q->second.empty()) continue;
        auto& packet = q->second.front();
        // A packet larger than the URB is split. With a 100-byte packet and a 64-byte URB, the URB
        // gets 64 bytes and the remaining 36 stay at the front of the queue for the next URB. A
        // zero-length packet completes a URB with actual length 0.
        size_t n = std::min(packet.size(), static_cast<size_t>(u->length()));
        if (n) memcpy(u->data(), packet.data(), n);
        u->finish(0, static_cast<int>(n));
        if (n < packet.size()) {
            packet.erase(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(n));
        } else {
            q->second.pop_front();
        }
    }
}

void UsbNode::reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // Only the calling client's URBs are considered, and the earliest finished one comes first;
    // REAPURB gets the same non-waiting answer as REAPURBNDELAY.
    auto it = std::find_if(urbs_.begin(), urbs_.end(),
                           [&](const auto& u) { return u->done && u->client == client; });
    if (it == urbs_.end()) {
        // After disconnect, finished URBs are still returned first, and ENODEV comes only once
        // none remain.
        umockdev_ioctl_client_complete(client, -1, connected_ ? EAGAIN : ENODEV);
        return;
    }
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
    if (!slot) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    // Writes the URB's address, as the client knows it, into the client's result slot.
    umockdev_ioctl_data_set_ptr(slot, 0, (*it)->urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(slot);
    // Erasing drops the Urb and its references; the FIFO byte is then written back if no other URB
    // is done.
    urbs_.erase(it);
    updateReadinessLocked();
}

void UsbNode::discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    gulong address = 0;
    // The argument holds the client's address of the URB, which is compared with client_addr; a
    // short argument leaves the address at 0.
    if (arg->data_len >= static_cast<gint>(sizeof(gulong)))
        memcpy(&address, arg->data, sizeof address);
    auto it = std::find_if(urbs_.begin(), urbs_.end(), [&](const auto& u) {
        return u->client == client && u->urb->client_addr == address;
    });
    // An unknown URB, or one already finished and waiting to be reaped, cannot be discarded and
    // gives EINVAL.
    if (it == urbs_.end() || (*it)->done) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    (*it)->finish(-ENOENT, 0);
    // The discarded URB is finished with -ENOENT and stays in urbs_ until the client reaps it.
    umockdev_ioctl_client_complete(client, 0, 0);
    updateReadinessLocked();
}

void UsbNode::sendToHost(uint8_t endpoint, std::vector<uint8_t> packet) {
    kqbase::MutexLock lock(mutex_);
    // Packets sent to a disconnected node are dropped. A packet with no waiting URB stays queued
    // until an IN URB for its endpoint arrives or a claim clears the queues.
    if (!connected_) return;
    toHost_[endpoint].push_back(std::move(packet));
    deliverLocked();
    updateReadinessLocked();
}

void UsbNode::clearToHost(uint8_t endpoint) {
    kqbase::MutexLock lock(mutex_);
    // Only queued packets are dropped; URBs already waiting on the endpoint stay pending.
    toHost_.erase(endpoint);
}

void UsbNode::disconnect() {
    kqbase::MutexLock lock(mutex_);
    // After this, submits and claims fail with ENODEV while finished URBs can still be reaped; the
    // readiness update drains the byte if any URB was pending.
    connected_ = false;
    toHost_.clear();
    for (auto& u : urbs_) {
        if (!u->done) u->finish(-ENODEV, 0);
    }
    updateReadinessLocked();
}

}  // namespace ksim::usb
