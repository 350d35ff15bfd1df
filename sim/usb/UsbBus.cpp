/*
 * Builds the simulated USB bus on a umockdev testbed. UsbBus::add gives each new device a port
 * counting down from 98, and UsbDevice then plugs it in, unplugs it or re-plugs it. A plug-in
 * allocates a device number and creates a UsbNode to serve the usbfs ioctls. It then adds the
 * umockdev device record and its descriptors, swaps the node file for the readiness FIFO, raises
 * an "add" uevent, and only then publishes the node under the device's mutex. Every testbed call
 * runs under the bus's testbedMutex_, while node_ is read under the device's own mutex_. Removed
 * nodes are disconnected and kept in retired_ instead of being destroyed.
 */
#include "usb/UsbBus.h"

#include <cstdio>

#include "core/Hex.h"
#include "usb/Descriptors.h"
#include "usb/UsbNode.h"

namespace ksim::usb {

namespace {

// Zero-pads to three digits, as in the devnode paths: 1 becomes "001" and 42 becomes "042".
std::string dec3(int v) {
    char buf[8];
    snprintf(buf, sizeof buf, "%03d", v);
    return buf;
}

// umockdev-record text of a device; attribute values end with an escaped newline.
std::string deviceRecord(const std::string& syspath, int busnum, int devnum,
                         const UsbIdentity& id) {
    std::string node = "bus/usb/" + dec3(busnum) + "/" + dec3(devnum);
    std::string r;
    r += "P: " + syspath + "\n";
    r += "N: " + node + "\n";
    r += "E: DEVNAME=/dev/" + node + "\n";
    r += "E: DEVTYPE=usb_device\n";
    r += "E: DRIVER=usb\n";
    r += "E: SUBSYSTEM=usb\n";
    r += "E: BUSNUM=" + dec3(busnum) + "\n";
    r += "E: DEVNUM=" + dec3(devnum) + "\n";
    r += "E: PRODUCT=" + hex4(id.vendorId, true) + "/" + hex4(id.productId, true) + "/" +
         hex4(id.bcdDevice, true) + "\n";
    auto attr = [&r](const std::string& name, const std::string& value) {
        r += "A: " + name + "=" + value + "\\n\n";
    };
    // The second number is (busnum - 1) * 128 + devnum - 1, so bus 1 with device 2 gives "189:1"
    // and device 127 gives "189:126".
    attr("dev", "189:" + std::to_string((busnum - 1) * 128 + devnum - 1));
    attr("busnum", std::to_string(busnum));
    attr("devnum", std::to_string(devnum));
    attr("speed", "12");
    attr("bConfigurationValue", "1");
    attr("bNumConfigurations", "1");
    attr("bNumInterfaces", std::to_string(id.interfaces.size()));
    attr("idVendor", hex4(id.vendorId, true));
    attr("idProduct", hex4(id.productId, true));
    attr("bcdDevice", hex4(id.bcdDevice, true));
    if (!id.manufacturer.empty()) attr("manufacturer", id.manufacturer);
    if (!id.product.empty()) attr("product", id.product);
    if (!id.serial.empty()) attr("serial", id.serial);
    return r;
}

constexpr int kBusnum = 1;
constexpr size_t kPorts = 89;  // ports 98 down to 10: two digits each, so paths sort as numbers

}  // namespace

UsbDevice::UsbDevice(UsbBus& bus, std::unique_ptr<UsbPersonality> personality, int port)
    : bus_(bus), personality_(std::move(personality)), port_(port) {
    // The port is the last path element, so port 96 gives ".../usb1/1-96"; syspath_ never changes,
    // so every plug-in of this device reuses the same sysfs directory.
    syspath_ = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(port_);
}

UsbDevice::~UsbDevice() = default;

std::string UsbDevice::address() const {
    kqbase::MutexLock lock(mutex_);
    if (!node_) return {};
    // Strips the "/dev/bus/usb/" prefix, turning "/dev/bus/usb/001/002" into "001/002".
    return node_->devnode().substr(std::string("/dev/bus/usb/").size());
}

bool UsbDevice::plugged() const {
    kqbase::MutexLock lock(mutex_);
    return node_ != nullptr;
}

void UsbDevice::sendToHost(uint8_t endpoint, std::vector<uint8_t> packet) {
    kqbase::MutexLock lock(mutex_);
    // Packets sent while unplugged are dropped, and the lock keeps a bounce from swapping node_
    // out during the call.
    if (node_) node_->sendToHost(endpoint, std::move(packet));
}

void UsbDevice::clearToHost(uint8_t endpoint) {
    kqbase::MutexLock lock(mutex_);
    if (node_) node_->clearToHost(endpoint);
}

bool UsbDevice::attachToBus(std::string* error) {
    // Takes the bus lock that plugIn requires; later plug-ins go through replug or bounce, which
    // take it themselves.
    kqbase::MutexLock tb(bus_.testbedMutex_);
    return plugIn(error);
}

bool UsbDevice::plugIn(std::string* error) {
    UsbIdentity id = personality_->identity();
    int devnum = bus_.allocateDevnum();
    std::string devnode = "/dev/bus/usb/" + dec3(kBusnum) + "/" + dec3(devnum);
    UsbPersonality* p = personality_.get();
    EventLoop& loop = bus_.loop_;
    UsbNode::Callbacks callbacks;
    // The callbacks capture the personality and the loop, not the node, and post to the event
    // loop, so the personality runs on the loop's thread rather than the ioctl thread.
    callbacks.hostData = [p, &loop](uint8_t ep, std::vector<uint8_t> data) {
        loop.post([p, ep, d = std::move(data)]() mutable { p->onHostData(ep, std::move(d)); });
    };
    callbacks.claim = [p, &loop](int number) { loop.post([p, number] { p->onClaim(number); }); };
    Journal& journal = bus_.journal_;
    callbacks.note = [p, &loop, &journal](const std::string& kind, const std::string& text) {
        loop.post([p, &journal, kind, text] { journal.note(p->name(), kind, text); });
    };
    auto node = std::make_unique<UsbNode>(devnode, id, std::move(callbacks), bus_.strict_);
    // The ioctl handler is attached before the device record below creates the node file.
    if (!node->attach(bus_.testbed_, error)) return false;

    GError* err = nullptr;
    std::string record = deviceRecord(syspath_, kBusnum, devnum, id);
    if (!umockdev_testbed_add_from_string(bus_.testbed_, record.c_str(), &err)) {
        *error = std::string("cannot add ") + personality_->name() + ": " +
                 (err ? err->message : "unknown error");
        if (err) g_error_free(err);
        return false;
    }
    std::string sysdir = "/sys" + syspath_;
    auto descriptors = sysfsDescriptors(id);
    // The descriptors are stored as a binary sysfs attribute of the device directory, alongside
    // the record's text attributes.
    umockdev_testbed_set_attribute_binary(bus_.testbed_, sysdir.c_str(), "descriptors",
                                          descriptors.data(),
                                          static_cast<gssize>(descriptors.size()));
    // The node file must exist before it can be replaced by the FIFO, and the add uevent is raised
    // only after that.
    if (!node->installFifo(bus_.rootDir_, error)) return false;
    umockdev_testbed_uevent(bus_.testbed_, sysdir.c_str(), "add");
    {
        kqbase::MutexLock lock(mutex_);
        // node_ is set only after every earlier step has succeeded; on an earlier failure the
        // local node is destroyed instead, which detaches its handler.
        node_ = std::move(node);
    }
    Json::Value ev;
    // address() takes mutex_ itself, which is why it is called after the block above releases it.
    ev["address"] = address();
    ev["vid"] = id.vendorId;
    ev["pid"] = id.productId;
    bus_.journal_.event(personality_->name(), "plugged", ev);
    return true;
}

std::unique_ptr<UsbNode> UsbDevice::removeFromBus() {
    std::unique_ptr<UsbNode> node;
    {
        kqbase::MutexLock lock(mutex_);
        // node_ is cleared first, so sends racing with the removal find no node and are dropped.
        node = std::move(node_);
    }
    if (!node) return nullptr;
    std::string sysdir = "/sys" + syspath_;
    umockdev_testbed_uevent(bus_.testbed_, sysdir.c_str(), "remove");
    umockdev_testbed_remove_device(bus_.testbed_, sysdir.c_str());
    bus_.journal_.event(personality_->name(), "unplugged", Json::Value(Json::objectValue));
    // The node is returned rather than destroyed, because its URBs still belong to the driver;
    // callers disconnect it and keep it in retired_.
    return node;
}

void UsbDevice::bounce() {
    kqbase::MutexLock tb(bus_.testbedMutex_);
    std::unique_ptr<UsbNode> old = removeFromBus();
    // An already unplugged device is left alone, and no plug change is reported.
    if (!old) return;
    personality_->onPlugChange(false);
    std::string error;
    // If the plug-in fails, the error is journaled and the old node is still retired;
    // onPlugChange(true) below is skipped because plugged() is then false.
    if (!plugIn(&error)) bus_.journal_.note(personality_->name(), "error", error);
    // Only now do the old node's transfers fail: the driver, woken by that,
    // already finds the device back on the bus.
    old->disconnect();
    retired_.push_back(std::move(old));
    bus_.journal_.change(personality_->name(), "cable pulled and plugged back at once");
    if (plugged()) personality_->onPlugChange(true);
}

void UsbDevice::unplug() {
    {
        kqbase::MutexLock tb(bus_.testbedMutex_);
        std::unique_ptr<UsbNode> node = removeFromBus();
        if (!node) return;
        // Unlike bounce, the old node is disconnected at once, so pending transfers fail while the
        // device is off the bus; the journal line and onPlugChange run after the bus lock is
        // released.
        node->disconnect();
        retired_.push_back(std::move(node));
    }
    bus_.journal_.change(personality_->name(), "cable pulled");
    personality_->onPlugChange(false);
}

void UsbDevice::replug() {
    std::string error;
    bool pluggedIn = false;
    {
        // Checked under the lock, so two plug-ins cannot both find the device off the bus.
        kqbase::MutexLock tb(bus_.testbedMutex_);
        if (plugged()) return;
        pluggedIn = plugIn(&error);
    }
    if (!pluggedIn) {
        bus_.journal_.note(personality_->name(), "error", error);
        return;
    }
    bus_.journal_.change(personality_->name(), "cable plugged in");
    personality_->onPlugChange(true);
}

UsbBus::UsbBus(EventLoop& loop, Journal& journal) : loop_(loop), journal_(journal) {}

UsbBus::~UsbBus() {
    // Devices and their nodes go first, because a node's destructor detaches its ioctl handler
    // from the testbed, which must still exist.
    devices_.clear();
    if (testbed_) g_object_unref(testbed_);
}

bool UsbBus::init(std::string* error) {
    kqbase::MutexLock tb(testbedMutex_);
    testbed_ = umockdev_testbed_new();
    if (!testbed_) {
        *error = "cannot create the umockdev testbed";
        return false;
    }
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    // umockdev allocates the root directory string; it is copied here and then freed with g_free.
    rootDir_ = root;
    g_free(root);
    return true;
}

int UsbBus::allocateDevnum() {
    // Device numbers wrap within 2..127 as on one real bus; number 1 is the root hub's.
    int n = nextDevnum_;
    // Example: 126 returns 126 and sets the next number to 127; 127 returns 127 and the next
    // number wraps to 2.
    nextDevnum_ = nextDevnum_ >= 127 ? 2 : nextDevnum_ + 1;
    return n;
}

UsbDevice* UsbBus::add(std::unique_ptr<UsbPersonality> personality, std::string* error) {
    // libusb lists the devices it finds at start-up in the reverse of udev's order,
    // which follows the sysfs path: later devices get lower port numbers so that
    // the driver sees them in the order they were added.
    if (devices_.size() >= kPorts) {
        *error = "no more than " + std::to_string(kPorts) + " simulated USB devices";
        return nullptr;
    }
    // Example: with two devices already added, the third gets port 96.
    int port = static_cast<int>(98 - devices_.size());
    auto dev = std::make_unique<UsbDevice>(*this, std::move(personality), port);
    // The personality is linked before attachToBus. If that fails, the device and its personality
    // are destroyed and devices_ is unchanged, so the next add reuses the same port.
    dev->personality().attach(dev.get());
    if (!dev->attachToBus(error)) return nullptr;
    devices_.push_back(std::move(dev));
    return devices_.back().get();
}

}  // namespace ksim::usb
