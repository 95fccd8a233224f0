// The sign-out notice.
#include "scenes/offline/boot/signout_event.h"

#include <cstdio>

#include "data/menu/sound_player_manager.h"
#include "data/save/save_data_controller.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/message_box_queue.h"

namespace Prelk::GameEvents {
namespace {

// Shows a notice in a message box once no save is running, then leaves the scene when the box is
// answered or gone. Start adds three tasks to the parent controller; the update task does the work
// by replacing its own functor, first waiting for the save, then for the answer.
constexpr uint32_t kTaskPriority = 0x1000000;
SignoutEvent::SaveBusyQuery gSaveBusy = nullptr;

bool SaveBusy() {
    // The installed query, if there is one, fully replaces the save controller's answer.
    return gSaveBusy != nullptr ? gSaveBusy() : Game::SaveDataController::GetInstance().IsBusy();
}

MessageBoxQueueWrapper* DialogQueue() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetMessageBoxQueueWrapper() : nullptr;
}

// A step of the scene as the task's work (nothing on a null task).
void Install(Eva::EmTaskHandle* handle, SignoutEvent* scene,
             void (SignoutEvent::*step)(Eva::EmTaskHandle*)) {
    if (!handle->IsNull()) handle->SetFunctor(new Eva::EmTaskFunctor<SignoutEvent>(scene, step));
}

}  // namespace

void SignoutEvent::SetSaveBusyQuery(SaveBusyQuery query) {
    gSaveBusy = query;
}

void SignoutEvent::Start() {
    std::printf("scene: %s\n", GetName());
    std::fflush(stdout);
    Event::IEventController* owner = GetParentController();
    // Without a parent controller no task is added, so the scene does nothing.
    if (owner == nullptr) return;
    owner->AddUpdateTask(&updateTask_, kTaskPriority, 0, 0, "UPDATE");
    Install(&updateTask_, this, &SignoutEvent::WaitForSave);
    owner->AddPostUpdateTask(&postUpdateTask_, kTaskPriority, 0, 0, "POSTUPDATE");
    Install(&postUpdateTask_, this, &SignoutEvent::Nothing);
    owner->AddRenderTask(&renderTask_, kTaskPriority, 0, 0, "RENDER");
    Install(&renderTask_, this, &SignoutEvent::Nothing);
}

void SignoutEvent::Finalize() {
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
}

// The notice waits for a running save, which the sign-out must not cut short.
void SignoutEvent::WaitForSave(Eva::EmTaskHandle* handle) {
    if (SaveBusy()) return;
    // Without a queue no notice appears, and the next step leaves at once if there is still none.
    if (MessageBoxQueueWrapper* queue = DialogQueue())
        dialogId_ = queue->Show(MessageBoxFlags::Ok, kNoticeTextId, 0, 0, 1, nullptr);
    Install(handle, this, &SignoutEvent::WaitForAnswer);
}

void SignoutEvent::WaitForAnswer(Eva::EmTaskHandle* handle) {
    MessageBoxQueueWrapper* queue = DialogQueue();
    // Keeps waiting only while there is no result (-1) and the dialog is still pending; -1 alone
    // could also mean that the queue was cleared.
    if (queue != nullptr && dialogId_ != 0 && queue->TakeResult(dialogId_) == -1 &&
        queue->IsPending(dialogId_))
        return;
    // Answered, or the dialog went without an answer (the queue was cleared): to the title.
    if (queue != nullptr && dialogId_ != 0) queue->Forget(dialogId_);
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 0);
    // Takes the work off the task so that the exit is not requested again on a later frame.
    handle->SetFunctor(nullptr);
    IRootServices* root = GetRootServices();
    if (Game::Menu::SoundPlayerManager* sounds = root != nullptr ? root->GetMenuSounds() : nullptr)
        sounds->ReleaseAll();
}

}  // namespace Prelk::GameEvents
