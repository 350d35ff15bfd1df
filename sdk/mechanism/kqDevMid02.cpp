#include "mechanism/kqDevMid02.h"

namespace {
ClassRegistration<kqDevMid02, kqDevMid02> registerClass("kqDevMid02");
StaticRegistration<kqDevMid02> registerCheck("kqDevMid02", "checkconnects",
                                             &kqDevMid02::checkconnects);
}  // namespace

int kqDevMid02::checkconnects(const char*, char*) {
    return kPlaceholder;
}
