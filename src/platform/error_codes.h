// Result codes of the platform layer: 0 success, negative on failure.
#pragma once

#include <cstdint>

namespace Prelk::Afx {

constexpr int32_t kOk = 0;
constexpr int32_t kErrGeneral = -1;      // e.g. a thread or the graphics object not created
constexpr int32_t kErrInvalidCall = -3;  // invalid argument or a failed system call
constexpr int32_t kErrOutOfMemory = -6;
constexpr int32_t kErrCannotOpenFile = -7;
constexpr int32_t kErrOutOfVideoMemory = -0x10000;
constexpr int32_t kErrCreateDevice = -0x10001;
constexpr int32_t kErrResetDevice = -0x10002;
constexpr int32_t kErrDeviceLost = -0x10003;  // try again later; not an error for the main loop
constexpr int32_t kErrDevice = -0x10004;
constexpr int32_t kErrAlreadyRunning = -0x20000;  // another copy of the program runs: quiet exit
constexpr int32_t kErrSilentExit = -0x20001;

}  // namespace Prelk::Afx
