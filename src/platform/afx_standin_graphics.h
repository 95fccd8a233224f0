// The main loop's graphics until the graphics device is wired in: it keeps the display settings
// it is given and paces the present, but has no command arenas and draws nothing.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/afx_frame_graphics.h"

namespace Prelk::Afx {

class StandInFrameGraphics : public IFrameGraphics {
public:
    int32_t InitDevice(const AppSettings&) override { return 0; }
    DisplaySettings ApplyDisplaySettings(const DisplaySettings& requested) override;
    DisplaySettings GetDisplaySettings() const override { return current_; }
    void SetWindow(void* window) override { window_ = window; }
    int32_t CreateDevice() override { return 0; }
    void TermDevice() override {}
    int32_t GetDesktopWidth() const override { return kDesktopWidth; }
    int32_t GetDesktopHeight() const override { return kDesktopHeight; }
    int32_t InitOwnCommands(uint32_t, uint32_t) override { return 0; }
    void FreeOwnCommands() override {}
    CommandArena* GetOwnArena() override { return nullptr; }
    CommandBuffer* GetOwnBuffer() override { return nullptr; }
    void RecordFrameClear(const FrameClear&) override {}
    bool MergeArenas(const std::vector<CommandArena*>& arenas) override { return !arenas.empty(); }
    void FreeMergedArena() override {}
    void ExecuteFrame(bool) override {}
    void Present(float updateSeconds) override;

    uint64_t GetPresentCount() const { return presents_; }

    static constexpr int32_t kDesktopWidth = 1920;
    static constexpr int32_t kDesktopHeight = 1080;

private:
    DisplaySettings current_;
    void* window_ = nullptr;
    uint64_t presents_ = 0;
    std::chrono::steady_clock::time_point nextFrame_{};
};

}  // namespace Prelk::Afx
