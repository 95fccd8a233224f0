// What the main loop needs of the graphics device and the render-command arenas, behind one
// small interface: device start and end, display settings, the platform's own clear and viewport
// list, merging the frame's submitted arenas, drawing them, and the present with frame pacing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/afx_device.h"
#include "platform/app_settings.h"

namespace Prelk::Afx {

class CommandArena;
class CommandBuffer;

// The platform's own list of a frame: the back buffer as target, the whole back buffer cleared
// black when the viewport is smaller, then the viewport cleared with the clear colour.
struct FrameClear {
    int32_t backBufferWidth = 0;
    int32_t backBufferHeight = 0;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    uint32_t clearColor = 0xFF000000;
};

class IFrameGraphics {
public:
    virtual ~IFrameGraphics() = default;

    virtual int32_t InitDevice(const AppSettings& settings) = 0;
    // Hands the requested settings to the device and returns what it made of them.
    virtual DisplaySettings ApplyDisplaySettings(const DisplaySettings& requested) = 0;
    virtual DisplaySettings GetDisplaySettings() const = 0;
    virtual void SetWindow(void* window) = 0;
    virtual int32_t CreateDevice() = 0;
    virtual void TermDevice() = 0;
    virtual int32_t GetDesktopWidth() const = 0;
    virtual int32_t GetDesktopHeight() const = 0;

    // Loss and reset of the device; graphics without a device are never lost.
    virtual bool NeedsReset() const { return false; }
    virtual bool IsDeviceLost() const { return false; }
    virtual void LockDevice() {}
    virtual void UnlockDevice() {}
    virtual int32_t ResetDevice() { return 0; }
    // True when the GPU resources (which live on the platform's one device) can be made for the
    // frames these graphics draw: only then does the display-adjustment pass exist.
    virtual bool HasResourceDevice() const { return false; }

    // The platform's own arena and writer: 0, or -6 when they cannot be made.
    virtual int32_t InitOwnCommands(uint32_t words, uint32_t lists) = 0;
    virtual void FreeOwnCommands() = 0;
    virtual CommandArena* GetOwnArena() = 0;
    virtual CommandBuffer* GetOwnBuffer() = 0;
    virtual void RecordFrameClear(const FrameClear& clear) = 0;

    // Lets the previous merged arena's lists go (its memory is kept for the next frame), merges
    // the arenas in the order given and resets each of them. False when nothing was merged (nothing submitted, or no memory): the frame then draws
    // nothing.
    virtual bool MergeArenas(const std::vector<CommandArena*>& arenas) = 0;
    // Lets the merged lists go and frees the merged arena's memory.
    virtual void FreeMergedArena() = 0;
    // Sorts the merged lists and plays them; with draw false they are only discarded.
    virtual void ExecuteFrame(bool draw) = 0;
    // Shows the frame and keeps the frame rate; updateSeconds is the time the update took.
    virtual void Present(float updateSeconds) = 0;
};

// Frame pacing of the present: on by default; headless runs and benchmarks switch it off.
void SetFramePacingEnabled(bool enabled);
bool IsFramePacingEnabled();

}  // namespace Prelk::Afx
