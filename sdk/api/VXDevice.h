// The SDK object: turns argument documents into calls of its registered
// methods and owns the open connections.
#pragma once

#include <libusb.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/LibDev.h"
#include "connection/BaseDevice.h"
#include "core/Events.h"

// Dispatches argument documents to the SDK methods named by their funccode, and keeps one
// connection per opened object name in mConnections. The map's key order is the order in which
// methods given no object_name ask each connection through findObject. A connection is built by
// name from the BaseDevice registry, either on open_dev or on the first request that names it. The
// listener in mListener is handed to connections, and mFilters with mFilterBytes hold the names
// add_filter_dev collects, bounded in count and in bytes.
class kqDev;

class VXDevice : public lib_dev {
  public:
    VXDevice();
    ~VXDevice() override;
    VXDevice(const VXDevice&) = delete;
    VXDevice& operator=(const VXDevice&) = delete;

    int call_method(const char* argsJson, char* out, bool flag) override;

    int open_dev(const char* argsJson, char* out);
    int close_dev(const char* argsJson, char* out);
    int clean_dev(const char* argsJson, char* out);
    int get_dev_state(const char* argsJson, char* out);
    int poweroff_dev(const char* argsJson, char* out);
    int send_to_parts(const char* argsJson, char* out);
    int get_dev_info(const char* argsJson, char* out);
    int get_part_list(const char* argsJson, char* out);
    int add_filter_dev(const char* argsJson, char* out);
    int heart_beat(const char* argsJson, char* out);

    int findObject(const char* argsJson, std::vector<kqDev*>& found);
    void add_filter(const char* name);
    int _add_event_listener(EventListener listener);
    int _remove_event_listener();

    const std::vector<std::string>& filters() const { return mFilters; }

    static std::unique_ptr<lib_dev> _CreateObjectByName() { return std::make_unique<VXDevice>(); }

  private:
    libusb_context* mUsb = nullptr;
    std::vector<std::string> mFilters;
    size_t mFilterBytes = 0;
    EventListener mListener = nullptr;
    std::map<std::string, std::unique_ptr<BaseDevice>> mConnections;
};
