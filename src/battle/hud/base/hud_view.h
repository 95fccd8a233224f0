// What every HUD view offers its sub-unit: start, stop, a frame's update and render, and the
// four display masks. A control is drawn only while its layer bit is set in all four masks:
// mask 0 belongs to the battle flow and the pause, mask 1 to the view's own choice for the
// battle, mask 2 to the HUD's visibility switch; nothing writes mask 3.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Hud {

inline constexpr int32_t kDisplayMaskCount = 4;
inline constexpr int32_t kMaskFlow = 0;
inline constexpr int32_t kMaskLayout = 1;
inline constexpr int32_t kMaskVisible = 2;

struct DisplayMasks {
    uint32_t masks[kDisplayMaskCount] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

    // Sets (on) or clears the bits of one mask; an index outside 0..3 names no mask.
    void Set(int32_t index, bool on, uint32_t bits) {
        if (index < 0 || index >= kDisplayMaskCount) return;
        if (on)
            masks[index] |= bits;
        else
            masks[index] &= ~bits;
    }
    uint32_t Get(int32_t index) const {
        return index >= 0 && index < kDisplayMaskCount ? masks[index] : 0u;
    }
    uint32_t Combined() const { return masks[0] & masks[1] & masks[2] & masks[3]; }
};

class IHudView {
public:
    virtual ~IHudView() = default;
    // True when the view and every control in it started.
    virtual bool StartView() = 0;
    virtual void StopView() = 0;
    virtual void UpdateView() = 0;
    virtual void RenderView() = 0;
    virtual DisplayMasks& GetDisplayMasks() = 0;
};

// A view with no controls yet: it keeps its masks and draws nothing. The sub-units whose
// displays come later hold one, so that their tasks, masks and messages already run.
class EmptyView final : public IHudView {
public:
    bool StartView() override {
        started_ = true;
        return true;
    }
    void StopView() override { started_ = false; }
    void UpdateView() override {}
    void RenderView() override {}
    DisplayMasks& GetDisplayMasks() override { return masks_; }
    bool IsStarted() const { return started_; }

private:
    DisplayMasks masks_;
    bool started_ = false;
};

}  // namespace Prelk::Game::Battle::Hud
