// Test support: the graphics device on the stand-in the way device tests start it — a fresh
// test machine (keeping its call log when the test reads device calls back), then the device
// initialised and created windowed, without frame pacing.
#pragma once

#include <cstdint>

#include "platform/afx_device.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Afx::Testing {

// Windowed and unpaced; a size of 0 leaves the device's own back-buffer default.
inline DisplaySettings WindowedSettings(uint32_t width = 0, uint32_t height = 0) {
    DisplaySettings settings;
    settings.fullScreen = 0;
    settings.width = width;
    settings.height = height;
    settings.targetFrameRate = 0.0f;
    return settings;
}

// 0 when the device was initialised and created; the first failing call's answer otherwise.
inline int StartStandInDevice(Device& device, bool callLog, uint32_t width = 0,
                              uint32_t height = 0) {
    D3D9::ResetTestMachine();
    if (callLog) D3D9::TestMachine().callLog = true;
    if (const int result = device.Init(DeviceDesc{}); result != 0) return result;
    device.SetDisplaySettings(WindowedSettings(width, height));
    return device.CreateDevice();
}

}  // namespace Prelk::Afx::Testing
