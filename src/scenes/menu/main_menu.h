// The main menu scene.
#pragma once

#include "scene/timed_exit_event.h"
#include "ui/navigation.h"

namespace Prelk::GameEvents {

inline constexpr uint32_t kMainMenuPriority = 0x1000000;
// The depth its guide bar is drawn at.
inline constexpr uint32_t kMainMenuGuideDepth = 2;

// Least form: stays until the scene changes, showing only its button guide (decide, back).
class MainMenu final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = -1;
    explicit MainMenu(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}

    void Start() override;
    void Stop() override;

    Navigation* GetGuide() { return &guide_; }

private:
    void UpdateGuide(Eva::EmTaskHandle* handle);
    void RenderGuide(Eva::EmTaskHandle* handle);

    Navigation guide_;
    Eva::EmTaskHandle guideUpdateTask_;
    Eva::EmTaskHandle guideRenderTask_;
};

}  // namespace Prelk::GameEvents
