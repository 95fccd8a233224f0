// The settings record the game hands to the platform application at start-up: the layer chain,
// device and display requests, window and configuration file. A typed record (the pointers do
// not fit 32-bit words on this target); the defaults are those of a bare platform application.
#pragma once

#include <cstdint>

#include "platform/afx_device.h"

namespace Prelk::Afx {

class IEvent;

// Frame-rate modes, aspect modes and viewport fits.
constexpr int32_t kFrameRateVariable = 0;
constexpr int32_t kFrameRateFixed = 1;
constexpr int32_t kFrameRateSmooth = 2;
constexpr int32_t kViewportCentre = 0;
constexpr int32_t kViewportFill = 1;
constexpr int32_t kViewportFillAspect = 2;

// The display block of a bare application: 60 frames a second, up to 4 dropped frames, every
// vertical blank, 800 x 600 windowed.
inline DisplaySettings DefaultAppDisplay() {
    DisplaySettings d;
    d.targetFrameRate = 60.0f;
    d.droppedFrameLimit = 4;
    d.presentInterval = 1;
    d.width = 800;
    d.height = 600;
    d.refreshRate = 0.0f;
    d.carried = 0;
    d.multiSampleCount = 1;
    d.coverageSamples = 0;
    d.adjustment = 1.0f;
    d.level = 0;
    d.option = 1;
    d.fullScreen = 0;
    return d;
}

struct AppSettings {
    IEvent* application = nullptr;  // null makes Initialize fail with -3
    int32_t extraCommandWords = 0;  // added to 256 for the platform's own command arena
    int32_t extraCommandLists = 0;  // added to 16

    // The device block.
    int32_t adapter = 0;
    int32_t deviceKind = 0;   // 0 hardware, 1 reference
    int32_t deviceFlags = 1;  // bit 0 multithreaded device; bit 1 tolerate a COM mode conflict
    int32_t requiredShaderMajor = 1;
    int32_t requiredShaderMinor = 1;

    DisplaySettings display = DefaultAppDisplay();

    int32_t frameRateMode = kFrameRateFixed;
    int32_t aspect = 0;  // 0 AUTO, 1 4:3, 2 16:9, 3 16:10
    int32_t viewportFit = kViewportFill;
    int32_t renderingThread = 0;
    const char* baseFolder = nullptr;
    int32_t debugPrintChannels = 0;
    int32_t channelSize = 80;
    const char16_t* windowTitle = nullptr;
    const char16_t* windowClass = nullptr;
    int32_t icon = -1;
    int32_t singleInstance = 1;
    int32_t resizableWindow = 0;
    int32_t ignoreClose = 0;
    const char* configPath = nullptr;  // under the documents folder when relative
};

}  // namespace Prelk::Afx
