// The abstract SDK object that lib_init_sdk creates by name.
#pragma once

#include <string>
#include <vector>

#include "core/Registry.h"

class lib_dev {
  public:
    // Host programs reach these three through the object lib_init_sdk hands out, by
    // their virtual-table slots in this order: the destructor comes after them so
    // that it takes no slot in front. init_sdk is defined in the library, which so
    // holds the class's type information for hosts that declare the class themselves.
    virtual int init_sdk();
    virtual int release_sdk();
    virtual int call_method(const char* argsJson, char* out, bool flag) = 0;
    virtual ~lib_dev() = default;

    static constexpr int kLibNameCapacity = 255;
    static char lib_name[kLibNameCapacity];
    static int url_port;
    static std::map<std::string, Registry<lib_dev>::Factory>& class_set() {
        return Registry<lib_dev>::class_set();
    }
    // Names of the SDK object's callable methods, in registration order.
    static std::vector<std::string>& vector_funcs();
};
