// The main loop's graphics on the graphics device: the device's start, display settings and
// present, the platform's own clear-and-viewport arena, and the frame's merged arena that the
// device sorts and plays.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_frame_graphics.h"

namespace Prelk::Afx {

class DeviceFrameGraphics : public IFrameGraphics {
public:
    explicit DeviceFrameGraphics(Device& device) : device_(device) {}
    ~DeviceFrameGraphics() override;

    int32_t InitDevice(const AppSettings& settings) override;
    DisplaySettings ApplyDisplaySettings(const DisplaySettings& requested) override;
    DisplaySettings GetDisplaySettings() const override;
    void SetWindow(void* window) override;
    int32_t CreateDevice() override { return device_.CreateDevice(); }
    void TermDevice() override { device_.Term(); }
    int32_t GetDesktopWidth() const override;
    int32_t GetDesktopHeight() const override;
    bool NeedsReset() const override { return device_.NeedsReset(); }
    bool IsDeviceLost() const override { return device_.IsDeviceLost(); }
    void LockDevice() override { device_.Lock(); }
    void UnlockDevice() override { device_.Unlock(); }
    int32_t ResetDevice() override { return device_.Reset(); }
    bool HasResourceDevice() const override { return &device_ == &Device::GetInstance(); }

    int32_t InitOwnCommands(uint32_t words, uint32_t lists) override;
    void FreeOwnCommands() override;
    CommandArena* GetOwnArena() override { return ownReady_ ? &ownArena_ : nullptr; }
    CommandBuffer* GetOwnBuffer() override { return ownReady_ ? &ownBuffer_ : nullptr; }
    void RecordFrameClear(const FrameClear& clear) override;

    bool MergeArenas(const std::vector<CommandArena*>& arenas) override;
    void FreeMergedArena() override;
    void ExecuteFrame(bool draw) override;
    void Present(float updateSeconds) override { device_.Present(updateSeconds); }

    Device& GetDevice() { return device_; }
    CommandArena* GetMergedArena() { return merged_ ? &mergedArena_ : nullptr; }

private:
    Device& device_;
    CommandArena ownArena_;
    CommandBuffer ownBuffer_;
    bool ownReady_ = false;
    CommandArena mergedArena_;
    bool merged_ = false;
    // The frame rate the game asked for; the device gets 0 (no pacing) while pacing is off.
    float requestedFrameRate_ = 60.0f;
};

}  // namespace Prelk::Afx
