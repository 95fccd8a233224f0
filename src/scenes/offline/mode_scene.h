// The mode scene the offline flows share: a mode over its own controller of phases, which it
// starts on "PreBattle" (or the first phase it names); its update task empties itself on its first run, its render task draws
// what the mode shows over its phases, and a phase's signal (0, 0) or (1, 0) leaves the mode by
// the root flow with that exit code.
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scene/event_controller.h"

namespace Prelk::GameEvents {

class ModeScene : public Event::EventBaseWithEC {
public:
    void Start() override;
    void Finalize() override;
    int OnNotify(int32_t code, const char* eventName, const char* controllerName, intptr_t word1,
                 intptr_t word2) override;

protected:
    explicit ModeScene(const Event::EventCreateParam* param, const char* firstPhase = "PreBattle");

    // The mode's update task, which a mode may give other work after its first run.
    Eva::EmTaskHandle* GetUpdateTask() { return &updateTask_; }
    // After the update and render tasks, before the first phase is asked for: the mode's own
    // further tasks in the owner's lists.
    virtual void AddModeTasks(Event::IEventController*) {}
    // Once the first phase has been asked for.
    virtual void AfterStart() {}
    // Each frame in the render task.
    virtual void Render() {}

private:
    void FirstUpdate(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    const char* firstPhase_;
};

}  // namespace Prelk::GameEvents
