// The character select scene the offline flows share.
#include "scenes/offline/chara_select_scene.h"

#include "data/menu/menu_resources.h"
#include "data/records/progress_data.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/mode_helpers.h"
#include "ui/message_box_util.h"
#include "ui/update_info.h"

namespace Prelk::GameEvents {

namespace {
// Runs a character select for whichever flow derives from it: the derived scene fills the settings
// and creates the control, and this base drives it through four tasks. The update task steps the
// control, while a separate check task watches its state and turns finished or left into an exit
// or a signal. The render and post-update tasks serve the control and the optional dialogs. The
// shown scene is kept in one static pointer, set at start and cleared at stop or destruction.
CharaSelectScene* g_shown = nullptr;
}  // namespace

CharaSelectScene::CharaSelectScene(const Event::EventCreateParam* param) : EventBase(param) {}

CharaSelectScene::~CharaSelectScene() {
    // Compared with this because another select may have started meanwhile, and its pointer must
    // not be wiped by an older scene going away.
    if (g_shown == this) g_shown = nullptr;
    ReleaseControl();
}

CharaSelectScene* CharaSelectScene::GetShown() {
    return g_shown;
}

void CharaSelectScene::CreateControl(bool versionChoice) {
    // The control gets the address of info_, not of a copy the scene makes, so the settings must
    // be filled before this call.
    control_ = CharaSelect::CreateControl(&info_, MenuSoundPlayer(0), MenuPortraits());
    if (control_ != nullptr) control_->Initialize(versionChoice);
}

void CharaSelectScene::CreateDialogs() {
    IRootServices* root = GetRootServices();
    if (MessageBoxResource* resource = root != nullptr ? root->GetMessageBoxResource() : nullptr)
        dialogs_ = std::make_unique<MessageBoxUtil>(resource, 0, 255);
}

int CharaSelectScene::IsInitialized() {
    // A scene without a control counts as ready, so it does not hold up the controller.
    return control_ == nullptr || control_->IsReady() ? 1 : 0;
}

void CharaSelectScene::Start() {
    AnnounceScene(GetName());
    g_shown = this;
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kSceneTaskPriority, kCharaSelectGroup, 0, "UPDATE");
        InstallStep(&updateTask_, this, &CharaSelectScene::UpdateTask);
        owner->AddUpdateTask(&checkTask_, kCheckTaskPriority, kCharaSelectGroup, 0,
                             "CHECKSTATE");
        InstallStep(&checkTask_, this, &CharaSelectScene::CheckStateTask);
        owner->AddRenderTask(&renderTask_, kSelectRenderPriority, kCharaSelectGroup, 0, "RENDER");
        InstallStep(&renderTask_, this, &CharaSelectScene::RenderTask);
        owner->AddPostUpdateTask(&postUpdateTask_, kSceneTaskPriority, kCharaSelectGroup, 0,
                                 "POSTUPDATE");
        InstallStep(&postUpdateTask_, this, &CharaSelectScene::PostUpdateTask);
    }
    if (control_ != nullptr) control_->Start();
    // The flow's next scene loads while the fighters are chosen.
    if (PreparesNextAtStart())
        if (Event::IEventController* owner = GetParentController())
            owner->ChangeEventByFlow(GetName(), 0, 0, 0);
    AfterStart();
}

void CharaSelectScene::UpdateTask(Eva::EmTaskHandle*) {
    IRootServices* root = GetRootServices();
    const UpdateInfo::UpdateInfo* info = root != nullptr ? root->GetUpdateInfo() : nullptr;
    // An open update-info window halts the flow's hook and the control together; rendering and
    // post-update go on.
    if (info != nullptr && info->GetWindowState() != 0) return;
    BeforeControlUpdate();
    if (control_ != nullptr) control_->Update();
}

void CharaSelectScene::StoreRemembered() {
    Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr) return;
    // Both sides are stored for each fighter, not just the one chosen, so changes made while
    // browsing are kept as well.
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t f = 0; f < Game::CharaCustomDataList::kFighters; ++f)
            progress->SetCharaCustomData(side, f, info_.player[side].custom[f]);
}

void CharaSelectScene::CheckStateTask(Eva::EmTaskHandle* handle) {
    if (control_ == nullptr) return;
    const int32_t state = control_->GetState();
    Event::IEventController* owner = GetParentController();
    if (state == CharaSelect::kStateFinished) {
        // The selections are written before ChooseExit, so a flow can decide its exit from the
        // mode it has just filled.
        WriteSelections();
        StoreRemembered();
        int32_t code = 0;
        intptr_t value = 0;
        bool keepNext = true;
        ChooseExit(&code, &value, &keepNext);
        if (owner != nullptr) owner->ExitCurrent(code, value, 0, keepNext ? 1 : 0, 1);
        // With the functor gone the check does not run again, so a control that stays finished
        // cannot ask for a second exit.
        handle->SetFunctor(nullptr);
    } else if (state == CharaSelect::kStateLeft) {
        // Leaving keeps the remembered customisation but writes no selections to the mode. The
        // next scene, perhaps already prepared at start, is cancelled before the signal goes out.
        StoreRemembered();
        if (owner != nullptr) {
            owner->CancelNext();
            owner->Signal(1, 0);
        }
        handle->SetFunctor(nullptr);
    }
}

void CharaSelectScene::RenderTask(Eva::EmTaskHandle*) {
    if (control_ != nullptr) control_->Render();
    if (dialogs_ != nullptr) dialogs_->Render();
}

void CharaSelectScene::PostUpdateTask(Eva::EmTaskHandle*) {
    if (control_ != nullptr) control_->PostUpdate();
    if (dialogs_ != nullptr) dialogs_->Update();
}

void CharaSelectScene::Stop() {
    if (g_shown == this) g_shown = nullptr;
    updateTask_.Kill();
    checkTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    if (control_ != nullptr) control_->Stop();
}

void CharaSelectScene::Finalize() {
    ReleaseControl();
}

// Runs from Finalize and again from the destructor, so both pointers are emptied after use and a
// second call does nothing. The control is raw and goes through its own Delete.
void CharaSelectScene::ReleaseControl() {
    if (dialogs_ != nullptr) {
        dialogs_->Reset();
        dialogs_.reset();
    }
    if (control_ != nullptr) {
        control_->Delete();
        control_ = nullptr;
    }
}

}  // namespace Prelk::GameEvents
