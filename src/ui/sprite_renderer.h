// The 2D sprite renderer singleton and the screen layout, as far as the application layers use
// them so far: start-up, shut-down, the frame step, the filter registration and the layout.
#pragma once

#include <cstdint>

namespace Prelk {

namespace Eva {

class EmSpriteRenderer {
public:
    static EmSpriteRenderer* GetInstance();

    virtual ~EmSpriteRenderer() = default;
    virtual void Initialize(int32_t flags) {
        (void)flags;
        initialized_ = true;
    }
    virtual void Shutdown() { initialized_ = false; }
    // Animation step of this frame in 60 Hz frames.
    virtual void SetFrameStep(float step) { frameStep_ = step; }

    bool IsInitialized() const { return initialized_; }
    float GetFrameStep() const { return frameStep_; }
    bool AreFiltersRegistered() const { return filtersRegistered_; }
    void MarkFiltersRegistered() { filtersRegistered_ = true; }

private:
    bool initialized_ = false;
    bool filtersRegistered_ = false;
    float frameStep_ = 1.0f;
};

}  // namespace Eva

// Registers the sprite filter callbacks in the sprite renderer's filter slots.
void EmSpriteRegisterFilters();
// Recomputes the 2D screen layout from the platform's aspect setting.
void EmUpdateScreenLayout(int32_t flags);

}  // namespace Prelk
