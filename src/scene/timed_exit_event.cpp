// Least-form scenes.
#include "scene/timed_exit_event.h"

#include "scene/scene_announce.h"

namespace Prelk::Event {

namespace {
constexpr uint32_t kScenePriority = 0x1000000;
}

TimedExitEvent::TimedExitEvent(const EventCreateParam* param, int32_t frames)
    : EventBase(param), framesLeft_(frames) {}

void TimedExitEvent::Start() {
    AnnounceSceneStart(GetName());
    IEventController* owner = GetParentController();
    // Without a controller or with a negative count no update task is added, so the scene never
    // leaves by itself.
    if (owner == nullptr || framesLeft_ < 0) return;
    owner->AddUpdateTask(&updateTask_, kScenePriority, 0, 0, "UPDATE");
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(
            new Eva::EmTaskFunctor<TimedExitEvent>(this, &TimedExitEvent::Update));
}

void TimedExitEvent::Stop() {
    updateTask_.Kill();
}

void TimedExitEvent::Update(Eva::EmTaskHandle* handle) {
    // A count of 3 returns twice and leaves on the third update; a count of 0 leaves on the first.
    if (framesLeft_ > 0 && --framesLeft_ > 0) return;
    // Cleared before the exit request so that later updates cannot ask again.
    handle->SetFunctor(nullptr);
    if (IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 0);
}

}  // namespace Prelk::Event
