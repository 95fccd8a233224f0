// The mode scene the offline flows share.
#include "scenes/offline/mode_scene.h"

#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/scene_tasks.h"

namespace Prelk::GameEvents {

// Only the pointer to the phase's name is kept, so the string must live as long as the scene, as a
// literal does.
ModeScene::ModeScene(const Event::EventCreateParam* param, const char* firstPhase)
    : EventBaseWithEC(param), firstPhase_(firstPhase) {}

void ModeScene::Start() {
    EventBaseWithEC::Start();
    AnnounceScene(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kModeTaskPriority, 0, 0, "UPDATE");
        // InstallStep passes over a null handle, so the task must be added first.
        InstallStep(&updateTask_, this, &ModeScene::FirstUpdate);
        owner->AddRenderTask(&renderTask_, kModeTaskPriority, 0, 0, "RENDER");
        InstallStep(&renderTask_, this, &ModeScene::RenderTask);
        AddModeTasks(owner);
    }
    if (Event::IEventController* child = GetChildController()) {
        child->ChangeEvent(firstPhase_, 0, 0, 0);
        child->ActivateNext();
    }
    AfterStart();
}

void ModeScene::FirstUpdate(Eva::EmTaskHandle* handle) {
    // The task stays in the owner's list without work until a mode gives it some through
    // GetUpdateTask.
    handle->SetFunctor(nullptr);
}

void ModeScene::RenderTask(Eva::EmTaskHandle*) {
    Render();
}

void ModeScene::Finalize() {
    EventBaseWithEC::Finalize();
    // Both tasks call into this scene through a raw pointer, so they must not outlive it.
    updateTask_.Kill();
    renderTask_.Kill();
}

int ModeScene::OnNotify(int32_t code, const char*, const char*, intptr_t word1, intptr_t word2) {
    // Signal (1, 0) leaves with exit code 1; (2, 0) and (0, 1) are ignored.
    if (code != Event::kEventNotifySignal || word2 != 0) return 0;
    // An exit code the root flow has no row for leaves the mode running.
    if (word1 != 0 && word1 != 1) return 0;
    if (Event::IEventController* owner = GetParentController())
        owner->ExitCurrent(static_cast<int32_t>(word1), 0, 0, 0, 1);
    return 0;
}

}  // namespace Prelk::GameEvents
