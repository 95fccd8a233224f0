// The battle system singleton, as far as the application layers use it so far: start-up and
// shut-down of its loaders and of the hatching texture, the result-record callback and the
// per-frame frame step.
#pragma once

#include <cstdint>

namespace Prelk {

// Set while a battle (or a logo movie) frames the picture itself; the application then draws
// no letterbox.
extern uint8_t SceneFramingFlag;

namespace Game::Battle {

using RecordCallback = void (*)(int32_t, int32_t);

class System {
public:
    static System* GetInstance();

    virtual ~System() = default;
    // Starts the loaders and loads the hatching texture.
    virtual void Initialize();
    // Releases what Initialize started (the hatching texture first); harmless when nothing was
    // started.
    virtual void Shutdown();
    void SetRecordCallback(RecordCallback callback) { recordCallback_ = callback; }
    RecordCallback GetRecordCallback() const { return recordCallback_; }

    // The frame step of the whole battle, 16.16 fixed point (1.0 = one 60 Hz frame).
    void SetFrameStep(int32_t step) { frameStep_ = step; }
    int32_t GetFrameStep() const { return frameStep_; }
    bool IsInitialized() const { return initialized_; }

private:
    bool initialized_ = false;
    int32_t frameStep_ = 0x10000;
    RecordCallback recordCallback_ = nullptr;
};

}  // namespace Game::Battle
}  // namespace Prelk
