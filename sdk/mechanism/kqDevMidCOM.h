// A serially attached mechanism: every device operation answers -1; its state
// document lists the recorded card position.
#pragma once

#include <memory>

#include "core/Registry.h"
#include "mechanism/kqDev.h"

class kqDevMidCOM : public kqDev {
  public:
    kqDevMidCOM() : kqDev(kPlaceholder) {}

    int open() override;
    int close() override;
    int toGetStateJson(Json::Value& parts) override;

    static std::unique_ptr<kqDevMidCOM> _CreateObjectByName() {
        return std::make_unique<kqDevMidCOM>();
    }

  private:
    static constexpr int kPlaceholder = -1;
};
