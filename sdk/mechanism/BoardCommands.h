// Command codes of the mechanism boards, one list for every model that sends them.
#pragma once

namespace boardcmd {

constexpr short kPowerOff = 0x0009;
constexpr short kSensorRead = 0x1002;
constexpr short kMotorRun = 0x1003;
constexpr short kMotorStop = 0x1004;
constexpr short kFlashRead = 0x1008;
constexpr short kFlashWrite = 0x1009;
constexpr short kEncrypt = 0x100F;
constexpr short kFeedIn = 0x4001;
constexpr short kFeedOut = 0x4002;
constexpr short kPrepare = 0x4003;
constexpr short kFeedOutStop = 0x4004;
constexpr short kDetain = 0x4006;
// Transfer-module commands (models 09 and 19).
constexpr short kModuleMove = 0x4008;
constexpr short kModulePosition = 0x4009;
constexpr short kModuleReset = 0x400A;
constexpr short kFeedInTransfer = 0x400D;

}  // namespace boardcmd
