// The terminal scene.
#include "scenes/offline/game_modes.h"

#include "scenes/offline/mode_helpers.h"

namespace Prelk::GameEvents {
namespace {
// Ends the surrounding flow: Start queues an update task on the parent controller, and its first
// run sends that controller one signal.
constexpr uint32_t kTerminalPriority = 0x1000000;
}  // namespace

void TerminalEvent::Start() {
    AnnounceScene(GetName());
    Event::IEventController* owner = GetParentController();
    // With no controller no task is queued, so Update never runs.
    if (owner == nullptr) return;
    owner->AddUpdateTask(&updateTask_, kTerminalPriority, 0, 0, "UPDATE");
    InstallStep(&updateTask_, this, &TerminalEvent::Update);
}

void TerminalEvent::Update(Eva::EmTaskHandle* handle) {
    // Dropping the functor makes this one-shot, so the signal isn't repeated next frame.
    handle->SetFunctor(nullptr);
    if (Event::IEventController* owner = GetParentController()) owner->Signal(0, 0);
}

}  // namespace Prelk::GameEvents
