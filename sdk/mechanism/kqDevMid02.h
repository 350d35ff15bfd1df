// A driver that answers every device operation with -1.
#pragma once

#include <memory>

#include "core/Registry.h"
#include "mechanism/kqDev.h"

class kqDevMid02 : public kqDev {
  public:
    kqDevMid02() : kqDev(kPlaceholder) {}

    static int checkconnects(const char* argsJson, char* out);
    static std::unique_ptr<kqDevMid02> _CreateObjectByName() {
        return std::make_unique<kqDevMid02>();
    }

  private:
    static constexpr int kPlaceholder = -1;
};
