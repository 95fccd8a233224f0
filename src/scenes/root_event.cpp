// The root scene.
#include "scenes/root_event.h"

#include <cstdio>
#include <cstring>

#include "data/option_data.h"
#include "online/replay/battle_log.h"
#include "online/replay/replay_channel.h"
#include "online/scenes/invitation_flow.h"
#include "online/scenes/network_mode.h"
#include "scenes/menu/game_option.h"
#include "scenes/menu/main_menu.h"
#include "scenes/menu/marketplace_event.h"
#include "scenes/menu/player_data.h"
#include "scenes/menu/player_setting.h"
#include "scenes/offline/game_boot.h"
#include "scenes/offline/game_logos.h"
#include "scenes/offline/game_modes.h"
#include "scenes/offline/game_title.h"
#include "scenes/root_transitions.h"
#include "services/cs_sys.h"
#include "ui/message_box_util.h"
#include "ui/update_info.h"

namespace Prelk::GameEvents {

using Event::CreateScene;

// Sets up the root scene that runs the whole game's scene flow: scene creators, a flow table and
// fade transitions go into its child controller, which then starts at "Boot". Three tasks on the
// parent controller drive it each frame: update watches for a sign-out, post-update runs the
// dialogs, their queues and the update notice, and render applies the dialogs' depth and draws the
// notice. Other code reaches the live root through a pointer to the application's controller. The
// names in this table are the ones the flow table uses, and the fixed size of 29 must grow with a
// new entry.
const RootSceneEntry kRootScenes[29] = {
    {"LogoTarsil", &CreateScene<GameLogoTarsil>},
    {"LogoDolby", &CreateScene<GameLogoDolby>},
    {"LogoCRI", &CreateScene<GameLogoCRI>},
    {"LogoScaleform", &CreateScene<GameLogoScaleform>},
    {"DemoBattle", &CreateScene<GameDemo>},
    {"Opening", &CreateScene<Opening>},
    {"MainMenu", &CreateScene<MainMenu>},
    {"ArcadeMode", &CreateScene<ArcadeMode>},
    {"VSMode", &CreateScene<VsMode>},
    {"TrainingMode", &CreateScene<TrainingMode>},
    {"Option", &CreateScene<GameOption>},
    {"PlayerData", &CreateScene<PlayerData>},
    {"TrialMode", &CreateScene<TrialMode>},
    {"BonusStageMode1", &CreateScene<BonusMode>},
    {"BonusStageMode2", &CreateScene<BonusMode>},
    {"PlayerTitleSetting", &CreateScene<PlayerSetting::TitleSetting>},
    {"PlayerIconSetting", &CreateScene<PlayerSetting::IconSetting>},
    {"Benchmark", &CreateScene<GameBenchmark>},
    {"LogoNvidia", &CreateScene<GameLogoNvidia>},
    {"Manual", &CreateScene<GameManual>},
    {"Boot", &CreateScene<GameBoot>},
    {"Title", &CreateScene<GameTitleWin32>},
    {"NetworkMode", &CreateScene<Network::NetworkMode>},
    {"ReplayChannel", &CreateScene<Network::ReplayChannel::ModeEvent>},
    {"LocalBattleLog", &CreateScene<Network::ReplayChannel::BattleLog::ModeEvent>},
    {"Marketplace", &CreateScene<MarketplaceEvent>},
    {"Signout", &CreateScene<SignoutEvent>},
    {"Invitation", &CreateScene<InvitationFlow>},
    {"StorageNotice", &CreateScene<StorageNoticeEvent>},
};

// Each row reads: scene, exit code, next scene, then optionally the fade-out and its frames and
// the fade-in and its frames. So "MainMenu" leaving with 11 fades out over 30 frames of BLACK and
// brings in "PlayerTitleSetting" over 30 frames of WHITE, while "Boot" with 0 changes without a
// named fade. The literals join into one string, so every row needs its own "\n". Fade names must
// match the transitions registered in Initialize.
const char kRootFlowTable[] =
    "Boot, 0, LogoTarsil\n"
    "LogoTarsil, 0, LogoNvidia, BLACK, 30.0f, BLACK, 30.0f\n"
    "LogoTarsil, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoNvidia, 0, LogoDolby, BLACK, 30.0f, BLACK, 30.0f\n"
    "LogoNvidia, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoDolby, 0, LogoCRI, BLACK, 30.0f, BLACK, 30.0f\n"
    "LogoDolby, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoCRI, 0, LogoScaleform, BLACK, 30.0f, BLACK, 30.0f\n"
    "LogoCRI, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoScaleform, 0, Opening, BLACK, 30.0f, BLACK, 30.0f\n"
    "LogoScaleform, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
    "Title, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "Title, 1, DemoBattle, BLACK, 30.0f, BLACK, 30.0f\n"
    "DemoBattle, 0, LogoTarsil, BLACK, 30.0f, BLACK, 30.0f\n"
    "DemoBattle, 1, Title, BLACK, 30.0f, BLACK, 30.0f\n"
    "Opening, 0, Title, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 0, Title, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 1, ArcadeMode, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 2, VSMode, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 3, NetworkMode, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 4, TrainingMode, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 5, Option, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 6, Marketplace, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 7, PlayerData, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 8, TrialMode, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 9, BonusStageMode1, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 10, BonusStageMode2, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 11, PlayerTitleSetting, BLACK, 30.0f, WHITE, 30.0f\n"
    "MainMenu, 12, PlayerIconSetting, BLACK, 30.0f, WHITE, 30.0f\n"
    "MainMenu, 14, Benchmark, BLACK, 30.0f, BLACK, 30.0f\n"
    "MainMenu, 13, Manual, BLACK, 30.0f, BLACK, 30.0f\n"
    "Benchmark, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "Manual, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerTitleSetting, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerTitleSetting, 1, Option, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerTitleSetting, 2, PlayerData, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerTitleSetting, 3, NetworkMode, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerTitleSetting, 4, PlayerIconSetting, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerIconSetting, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerIconSetting, 1, Option, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerIconSetting, 2, PlayerData, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerIconSetting, 3, NetworkMode, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerIconSetting, 4, PlayerTitleSetting, BLACK, 30.0f, BLACK, 30.0f\n"
    "ArcadeMode, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "VSMode, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "NetworkMode, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "TrainingMode, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "Option, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "Option, 1, PlayerTitleSetting, BLACK, 30.0f, BLACK, 30.0f\n"
    "Option, 2, PlayerIconSetting, BLACK, 30.0f, BLACK, 30.0f\n"
    "Marketplace, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerData, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerData, 1, ReplayChannel, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerData, 2, PlayerTitleSetting, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerData, 3, PlayerIconSetting, BLACK, 30.0f, BLACK, 30.0f\n"
    "PlayerData, 4, LocalBattleLog, BLACK, 30.0f, BLACK, 30.0f\n"
    "LocalBattleLog, 0, PlayerData, BLACK, 30.0f, BLACK, 30.0f\n"
    "LocalBattleLog, 1, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "ReplayChannel, 0, PlayerData, BLACK, 30.0f, BLACK, 30.0f\n"
    "ReplayChannel, 1, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "TrialMode, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "BonusStageMode1, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "BonusStageMode2, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "Signout, 0, Title, BLACK, 30.0f, BLACK, 30.0f\n"
    "StorageNotice, 0, Title, BLACK, 30.0f, BLACK, 30.0f\n";

namespace {

// Shared by the root's update, post-update and render tasks.
constexpr uint32_t kRootTaskPriority = 0x1000000;
// Frames the loading scene waits before it shows.
constexpr uint8_t kIdleSceneDelay = 60;

// Null until SetApplicationController is called; until then GetInstance finds no root.
Event::IEventController* applicationController = nullptr;

// The child controller is given the addresses of these three, so they have static storage and
// outlive any one root scene.
Transition_Nop transitionNop;
Transition_Black transitionBlack;
Transition_White transitionWhite;

}  // namespace

// Rearms the full delay on every start, so a second loading wait does not begin with a countdown
// already run out.
void EventIdleScene_Gfx::Start() {
    countdown_ = kIdleSceneDelay;
    started_ = true;
}

// The delay is counted in Render calls: from 60 it reaches zero on the 60th call. The test stops
// it there, since a further decrement would leave zero again.
void EventIdleScene_Gfx::Render(int32_t) {
    if (countdown_ != 0) --countdown_;
}

void EventIdleScene_Gfx::Update() {}

Event::EventBase* RootEvent::Create(const char*, int, Event::EventCreateParam* param) {
    return new RootEvent(param);
}

void RootEvent::SetApplicationController(Event::IEventController* controller) {
    applicationController = controller;
}

// Gives null when no controller is set, when it has no current scene, or when that scene is not
// named "Game". The name test is what justifies the static cast, so no other scene type on that
// controller may use this name.
RootEvent* RootEvent::GetInstance() {
    if (applicationController == nullptr) return nullptr;
    Event::EventBase* current = applicationController->GetCurrentEvent();
    if (current == nullptr || std::strcmp(current->GetName(), "Game") != 0) return nullptr;
    return static_cast<RootEvent*>(current);
}

void RootEvent::RecordBattleResult(int32_t, int32_t) {
    // The progress data takes battle records once it exists; nothing keeps them yet.
}

// The pointer stays owned by the root and dies in ReleaseResources, so callers should ask again
// rather than keep it. It is also null before Initialize has built the dialog.
MessageBoxUtil* RootEvent::GetMessageBox() {
    RootEvent* root = GetInstance();
    return root != nullptr ? root->dialog_.get() : nullptr;
}

RootEvent::RootEvent(const Event::EventCreateParam* param) : EventBaseWithEC(param) {}

// Covers a root destroyed without Finalize; after Finalize the members are already null and this
// does nothing more.
RootEvent::~RootEvent() {
    ReleaseResources();
}

// Creators, flow rows and transitions are registered before the first scene change, because scenes
// and fades are looked up by these names.
void RootEvent::Initialize() {
    EventBaseWithEC::Initialize();
    Event::IEventController* child = GetChildController();
    // Without a child controller none of the members below are created, which is one reason the
    // other methods test them for null.
    if (child == nullptr) return;
    for (const RootSceneEntry& scene : kRootScenes)
        child->RegisterCreator(scene.name, scene.creator);
    if (Event::IEventFlow* flow = child->GetEventFlow()) flow->Load(kRootFlowTable);
    child->RegisterTransition("NOP", &transitionNop);
    child->RegisterTransition("BLACK", &transitionBlack);
    child->RegisterTransition("WHITE", &transitionWhite);
    idleScene_.reset(new EventIdleScene_Gfx);
    // The controller gets a raw pointer; idleScene_ keeps the ownership.
    child->SetIdleScene(0, idleScene_.get());
    optionData_.reset(new Game::OptionData);
    optionData_->CreateSettings();
    dialog_.reset(new MessageBoxUtil(-16, 256));
    // The queue holds a raw pointer to its dialog, so the dialog is built first and must be
    // released last.
    dialogQueue_.reset(new MessageBoxQueue(dialog_.get()));
    topDialog_.reset(new MessageBoxUtil(0, 4096));
    topDialogQueue_.reset(new MessageBoxQueue(topDialog_.get()));
    updateInfo_.reset(new UpdateInfo::UpdateInfo);
    child->ChangeEvent("Boot", 0, 0, 0);
    child->ActivateNext();
}

int RootEvent::IsInitialized() {
    return 1;
}

// Hooks the root into its parent's frame with three tasks. A handle that is still null after the
// add gets no functor.
void RootEvent::Start() {
    EventBaseWithEC::Start();
    std::printf("scene: Game\n");
    std::fflush(stdout);
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr) return;
    owner->AddUpdateTask(&updateTask_, kRootTaskPriority, 0, 0, "UPDATE");
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::UpdateFirst));
    owner->AddPostUpdateTask(&postUpdateTask_, kRootTaskPriority, 0, 0, "POSTUPDATE");
    if (!postUpdateTask_.IsNull())
        postUpdateTask_.SetFunctor(
            new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::PostUpdateFirst));
    owner->AddRenderTask(&renderTask_, kRootTaskPriority, 0, 0, "RENDER");
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::RenderFrame));
}

// The first run does no work and only swaps in UpdateFrame, so the sign-out check starts with a
// later run of the task.
void RootEvent::UpdateFirst(Eva::EmTaskHandle* handle) {
    handle->SetFunctor(new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::UpdateFrame));
}

void RootEvent::UpdateFrame(Eva::EmTaskHandle*) {
    if (CsSys::TestSystemStatus(CsSys::kStatusSignedOut) != 0) HandleSignOut();
}

// Drops whatever the child controller is doing and enters "Signout" directly by name, not through
// a flow row. The table then leads from its exit 0 to "Title".
void RootEvent::HandleSignOut() {
    // Cleared first, so the next UpdateFrame does not see the same sign-out and restart the scene.
    CsSys::ClearSystemStatus(CsSys::kStatusSignedOut);
    if (updateInfo_) updateInfo_->Reset();
    if (dialog_) dialog_->CloseCurrent();
    Event::IEventController* child = GetChildController();
    if (child == nullptr) return;
    Event::EventBase* current = child->GetCurrentEvent();
    // The top dialog is closed only when the main menu is the current scene; under other scenes it
    // stays as it is.
    if (topDialog_ && current != nullptr && std::strcmp(current->GetName(), "MainMenu") == 0)
        topDialog_->CloseCurrent();
    // A change already waiting is cancelled and the running scenes are stopped before the new
    // request, so the old destination cannot compete with "Signout".
    child->CancelNext();
    child->StopAll();
    child->ChangeEvent("Signout", 0, 0, 0);
    child->ActivateNext();
}

// Same handover as UpdateFirst: the dialogs get their first update on a later run.
void RootEvent::PostUpdateFirst(Eva::EmTaskHandle* handle) {
    handle->SetFunctor(new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::PostUpdateFrame));
}

// Each queue runs before its own dialog, so what the queue does to the dialog is taken up by the
// dialog's update in the same frame.
void RootEvent::PostUpdateFrame(Eva::EmTaskHandle*) {
    if (topDialogQueue_) topDialogQueue_->Update();
    if (topDialog_) topDialog_->Update();
    if (dialogQueue_) dialogQueue_->Update();
    if (dialog_) dialog_->Update();
    if (updateInfo_) updateInfo_->Update();
}

void RootEvent::RenderFrame(Eva::EmTaskHandle*) {
    if (dialog_) dialog_->ApplyDepth();
    if (topDialog_) topDialog_->ApplyDepth();
    if (updateInfo_) updateInfo_->Render();
}

// A stop resets the update notice, and a signal makes the parent controller exit its current
// scene. The code is returned unchanged in every case.
int RootEvent::OnNotify(int32_t code, const char*, const char*, intptr_t, intptr_t) {
    if (code == Event::kEventNotifyStopped) {
        if (updateInfo_) updateInfo_->Reset();
    } else if (code == Event::kEventNotifySignal) {
        if (Event::IEventController* owner = GetParentController())
            owner->ExitCurrent(0, 0, 0, 0, 1);
    }
    return code;
}

// The tasks' functors call back into this object, so they are killed before the members they use
// are released.
void RootEvent::Finalize() {
    EventBaseWithEC::Finalize();
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
    ReleaseResources();
}

// Safe to repeat, since each member is null after its reset. Each queue goes before the dialog it
// points to, and each dialog is Reset before it is destroyed.
void RootEvent::ReleaseResources() {
    updateInfo_.reset();
    dialogQueue_.reset();
    if (dialog_) dialog_->Reset();
    dialog_.reset();
    topDialogQueue_.reset();
    if (topDialog_) topDialog_->Reset();
    topDialog_.reset();
    idleScene_.reset();
    optionData_.reset();
}

}  // namespace Prelk::GameEvents
