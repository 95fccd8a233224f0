// The storage notice.
#include "scenes/offline/boot/storage_notice.h"

#include <cstdio>

#include "data/menu/menu_portraits.h"
#include "data/menu/sound_player_manager.h"
#include "data/save/save_data_controller.h"
#include "scene/scene_announce.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/boot/screen_marks.h"
#include "services/cs_sys.h"
#include "ui/message_box_util.h"
#include "ui/user_resource.h"

namespace Prelk::GameEvents {
namespace {

// Shows the storage notice as a chain of steps on one update task: wait for the save, open the
// dialog, wait for its answer, leave. Each step replaces the task's functor with the next, and
// Leave clears it so that the exit is asked for once. The root services are looked up again in
// each step, because the root or its overlay dialogs may be gone by then. The post-update and
// render tasks are registered but do nothing.
constexpr uint32_t kTaskPriority = 0x1000000;
StorageNoticeEvent::SaveBusyQuery saveBusy = nullptr;

bool SaveBusy() {
    return saveBusy != nullptr ? saveBusy() : Game::SaveDataController::GetInstance().IsBusy();
}

// Null both without a root and when the root has no overlay dialogs; callers treat the two alike.
MessageBoxUtil* Dialogs() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetOverlayMessageBox() : nullptr;
}

void Install(Eva::EmTaskHandle* handle, StorageNoticeEvent* scene,
             void (StorageNoticeEvent::*step)(Eva::EmTaskHandle*)) {
    // A handle that is still null has no task to carry the step, so no functor is allocated for
    // it.
    if (!handle->IsNull())
        handle->SetFunctor(new Eva::EmTaskFunctor<StorageNoticeEvent>(scene, step));
}

}  // namespace

void StorageNoticeEvent::SetSaveBusyQuery(SaveBusyQuery query) {
    saveBusy = query;
}

void StorageNoticeEvent::Start() {
    Event::AnnounceSceneStart(GetName());
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr) return;
    owner->AddUpdateTask(&updateTask_, kTaskPriority, 0, 0, "UPDATE");
    Install(&updateTask_, this, &StorageNoticeEvent::WaitForSave);
    owner->AddPostUpdateTask(&postUpdateTask_, kTaskPriority, 0, 0, "POSTUPDATE");
    Install(&postUpdateTask_, this, &StorageNoticeEvent::Nothing);
    owner->AddRenderTask(&renderTask_, kTaskPriority, 0, 0, "RENDER");
    Install(&renderTask_, this, &StorageNoticeEvent::Nothing);
}

// The tasks go first, so no step can run on a stopped scene; the status flag is cleared whether or
// not the notice was answered.
void StorageNoticeEvent::Stop() {
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
    CsSys::ClearSystemStatus(kStorageStatus);
}

// A running save must end before its textures and the logo go.
void StorageNoticeEvent::WaitForSave(Eva::EmTaskHandle* handle) {
    if (SaveBusy()) return;
    IRootServices* root = GetRootServices();
    if (root != nullptr) {
        if (Game::UserResource* users = root->GetUserResource()) users->ClearTextureCaches();
        if (Game::Menu::Character* portraits = root->GetMenuPortraits()) portraits->ReleaseAll();
        if (EditionMark* mark = root->GetEditionMark()) mark->Unload();
    }
    MessageBoxUtil* dialogs = Dialogs();
    if (dialogs == nullptr) {
        // Nobody could answer: the notice leaves at once.
        Leave(handle);
        return;
    }
    dialog_ = dialogs->Open(MessageBoxFlags::Ok, kNoticeTextId, 0, 0, 1);
    Install(handle, this, &StorageNoticeEvent::WaitForAnswer);
}

void StorageNoticeEvent::WaitForAnswer(Eva::EmTaskHandle* handle) {
    MessageBoxUtil* dialogs = Dialogs();
    // Answered, or the dialog went without an answer (replaced or reset): to the title.
    const bool open = dialogs != nullptr && (dialogs->GetRequestHandle() == dialog_ ||
                                             dialogs->GetCurrentHandle() == dialog_);
    // The handle must still be requested or current before its result counts, and -1 means no
    // answer yet. If dialog_ is 5 and the service now shows 6 with nothing requested, open is
    // false and the scene leaves without asking for a result.
    if (open && dialogs->GetResult(dialog_) == -1) return;
    Leave(handle);
}

void StorageNoticeEvent::Leave(Eva::EmTaskHandle* handle) {
    // The exit needs a parent controller, but the step is cleared and the sounds are released even
    // without one.
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 1);
    handle->SetFunctor(nullptr);
    IRootServices* root = GetRootServices();
    if (Game::Menu::SoundPlayerManager* sounds = root != nullptr ? root->GetMenuSounds() : nullptr)
        sounds->ReleaseAll();
}

}  // namespace Prelk::GameEvents
