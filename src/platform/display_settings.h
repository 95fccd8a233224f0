// The 13-word display block: what the platform asks of the graphics device and what it got.
#pragma once

#include <cstdint>

namespace Prelk::Afx {

struct DisplaySettings {
    float frameRate = 60.0f;        // target frames per second
    int32_t droppedFrameLimit = 4;  // kept in FIXED frame-rate mode, 0 otherwise
    int32_t presentInterval = 1;    // 1: every vertical blank, 0: immediately
    int32_t width = 800;            // back buffer
    int32_t height = 600;
    float refreshRate = 0.0f;  // Hz; 0 lets the device choose
    int32_t carried = 0;       // carried unchanged
    int32_t multisampleCount = 1;
    int32_t coverageSamples = 0;
    float displayAdjustment = 1.0f;
    int32_t displayLevel = 0;
    int32_t displayOption = 1;
    int32_t fullScreen = 0;
};

bool operator==(const DisplaySettings& a, const DisplaySettings& b);

}  // namespace Prelk::Afx
