// The versus screen the offline flows share.
#include "scenes/offline/versus_scene.h"

#include "data/menu/menu_resources.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/scene_tasks.h"

namespace Prelk::GameEvents {

namespace {
// Set by Start and cleared by Finalize, so it still names a screen that has stopped but is not
// finalized.
VersusScene* g_shownVersus = nullptr;
}  // namespace

VersusScene::VersusScene(const Event::EventCreateParam* param, uint32_t group, uint32_t layout)
    : EventBase(param), group_(group), layout_(layout) {}

VersusScene::~VersusScene() {
    Finalize();
    if (g_shownVersus == this) g_shownVersus = nullptr;
}

VersusScene* VersusScene::GetShown() {
    return g_shownVersus;
}

void VersusScene::Initialize() {
    control_ = std::make_unique<Versus::Control>(MenuSoundPlayer(1), MenuPortraits());
    // With the load held, loaded_ stays false and IsInitialized issues the load later.
    if (HoldsLoad()) {
        control_->Preload();
        return;
    }
    control_->Load(layout_);
    loaded_ = true;
}

// Polled until it gives 1. A held load is issued in the first poll where GetLoadFlags succeeds,
// and loaded_ keeps it from being issued twice. Without a control there is nothing to wait for, so
// the answer is 1.
int VersusScene::IsInitialized() {
    if (control_ == nullptr) return 1;
    if (!loaded_) {
        uint32_t flags = 0;
        if (!GetLoadFlags(&flags)) return 0;
        control_->Load(flags);
        loaded_ = true;
    }
    return control_->IsReady() ? 1 : 0;
}

void VersusScene::Start() {
    AnnounceScene(GetName());
    g_shownVersus = this;
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kSceneTaskPriority, group_, 0, "UPDATE");
        InstallStep(&updateTask_, this, &VersusScene::UpdateTask);
        owner->AddUpdateTask(&checkTask_, kCheckTaskPriority, group_, 0, "CHECKSTATE");
        InstallStep(&checkTask_, this, &VersusScene::CheckStateTask);
        owner->AddRenderTask(&renderTask_, kSelectRenderPriority, group_, 0, "RENDER");
        InstallStep(&renderTask_, this, &VersusScene::RenderTask);
        owner->AddPostUpdateTask(&postUpdateTask_, kSceneTaskPriority, group_, 0,
                                 "POSTUPDATE");
        InstallStep(&postUpdateTask_, this, &VersusScene::PostUpdateTask);
    }
    // The tasks are added even without a control; each step tests for it.
    if (control_ == nullptr) return;
    int previousEdition = 1;
    int latestEdition = 1;
    int32_t regulation = 0;
    CurrentEditionOptions(&previousEdition, &latestEdition, &regulation);
    Versus::MatchInfo info;
    // Without match info the players are not set up, but AfterStart still runs.
    if (MakeMatchInfo(previousEdition, latestEdition, &info)) control_->SetupPlayers(info);
    AfterStart();
}

void VersusScene::UpdateTask(Eva::EmTaskHandle*) {
    if (control_ != nullptr) control_->Update();
}

void VersusScene::CheckStateTask(Eva::EmTaskHandle* handle) {
    if (control_ == nullptr || control_->GetProgress() != Versus::kProgressFinished) return;
    // Asked only once the screen has finished, then again at each run of the task until it agrees.
    if (!MayEnd()) return;
    // The step removes itself before signalling, so the parent is signalled once.
    handle->SetFunctor(nullptr);
    if (Event::IEventController* owner = GetParentController()) owner->Signal(0, 0);
}

void VersusScene::RenderTask(Eva::EmTaskHandle*) {
    if (control_ != nullptr) control_->Render();
}

void VersusScene::PostUpdateTask(Eva::EmTaskHandle*) {
    if (control_ != nullptr) control_->PostUpdate();
}

// The tasks go before the control is stopped, as their steps call into it. The control itself
// lives until Finalize.
void VersusScene::Stop() {
    updateTask_.Kill();
    checkTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    if (control_ != nullptr) control_->Stop();
}

void VersusScene::Finalize() {
    // Another versus screen may have started since, so the pointer is cleared only when it still
    // names this one.
    if (g_shownVersus == this) g_shownVersus = nullptr;
    // The destructor calls this again after a normal finalize; the missing control ends that
    // second pass.
    if (control_ == nullptr) return;
    control_->Unload();
    control_.reset();
}

}  // namespace Prelk::GameEvents
