#include "mechanism/kqDevMidCOM.h"

#include "core/ServiceLog.h"

namespace {
ClassRegistration<kqDevMidCOM, kqDevMidCOM> registerClass("kqDevMidCOM");
}  // namespace

int kqDevMidCOM::open() {
    return kPlaceholder;
}
int kqDevMidCOM::close() {
    return kPlaceholder;
}

int kqDevMidCOM::toGetStateJson(Json::Value& parts) {
    writeLog("kqDevMidCOM toGetStateJson");
    for (const auto& [id, held] : mCardAt) {
        if (held) appendPart(parts, id);
    }
    unsigned char sensors[kSensorBytes] = {};
    return _toGetSensors(sensors);
}
