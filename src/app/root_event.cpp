// The root scene.
#include "app/root_event.h"

#include <cstdio>
#include <cstring>

#include "app/game_speed.h"
#include "app/root_transitions.h"
#include "app/system_settings.h"
#include "battle/system/mode_rule.h"
#include "data/menu/menu_resources.h"
#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "data/records/root_record_source.h"
#include "data/save/save_data_controller.h"
#include "data/save/save_dialogs.h"
#include "data/save/unlock_message.h"
#include "data/tables/fighter_table.h"
#include "engine/em_random.h"
#include "online/replay/battle_log.h"
#include "online/replay/replay_channel.h"
#include "online/replay/replay_result_port.h"
#include "online/scenes/invitation_flow.h"
#include "online/scenes/network_mode.h"
#include "online/session/match_validator.h"
#include "online/session/session_holder.h"
#include "scene/scene_announce.h"
#include "scenes/menu/game_manual.h"
#include "scenes/menu/game_option.h"
#include "scenes/menu/main_menu.h"
#include "scenes/menu/marketplace_event.h"
#include "scenes/menu/player_data.h"
#include "scenes/menu/player_setting.h"
#include "scenes/offline/arcade_mode.h"
#include "scenes/offline/bonus_mode.h"
#include "scenes/offline/boot/game_boot.h"
#include "scenes/offline/boot/storage_notice.h"
#include "scenes/offline/boot/game_logos.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/boot/signout_event.h"
#include "scenes/offline/game_benchmark.h"
#include "scenes/offline/game_modes.h"
#include "scenes/offline/movie_scenes.h"
#include "scenes/offline/trial_mode.h"
#include "scenes/offline/result_screens.h"
#include "scenes/offline/training_mode.h"
#include "scenes/offline/vs_mode.h"
#include "scenes/offline/game_title.h"
#include "scenes/offline/boot/screen_marks.h"
#include "services/cs_sys.h"
#include "services/software_keyboard.h"
#include "ui/flash_resource.h"
#include "ui/font_file_util.h"
#include "ui/gfx_manager.h"
#include "ui/loaded_resource.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"
#include "ui/shared_ui_resources.h"
#include "ui/update_info.h"
#include "ui/user_resource.h"
#include "video/video_controllers.h"

namespace Prelk::GameEvents {

using Event::CreateScene;

// Initialize registers each pair with the child controller, and the names must match those in
// kRootFlowTable and in the ChangeEvent calls byte for byte. The size is written out: a thirtieth
// entry needs it raised, while a removed entry without a smaller size would leave a null name to
// be registered. Both BonusStageMode names create the same class.
const RootSceneEntry kRootScenes[29] = {
    {"LogoTarsil", &CreateScene<GameLogoTarsil>},
    {"LogoSound", &CreateScene<GameLogoSound>},
    {"LogoMiddleware", &CreateScene<GameLogoMiddleware>},
    {"LogoInterface", &CreateScene<GameLogoInterface>},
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
    {"LogoVideo", &CreateScene<GameLogoVideo>},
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

// A row holds a scene, its exit code, the scene that follows and, except for Boot, two pairs of
// transition name and number. With code 0, for example, Title leads to MainMenu, with code 1 to
// DemoBattle. No row leads to Signout, Invitation or StorageNotice, so they have to be entered by
// a direct ChangeEvent, as HandleSignOut does. The literals join into one text, so a row that
// lacks its "\n" would run into the next.
const char kRootFlowTable[] =
    "Boot, 0, LogoTarsil\n"
    "LogoTarsil, 0, LogoVideo, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoTarsil, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoVideo, 0, LogoSound, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoVideo, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoSound, 0, LogoMiddleware, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoSound, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoMiddleware, 0, LogoInterface, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoMiddleware, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoInterface, 0, Opening, BLACK, 10.0f, BLACK, 10.0f\n"
    "LogoInterface, 1, Title, BLACK, 10.0f, BLACK, 10.0f\n"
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

// Shared by the update, post-update and render tasks that Start adds.
constexpr uint32_t kRootTaskPriority = 0x1000000;
// Frames the loading scene waits before it shows.
constexpr uint8_t kIdleSceneDelay = 60;
constexpr uint32_t kIdleSceneUiLayer = 0x400;
constexpr const char* kIdleSceneResource = "ui\\now_loading\\now_loading.emz";

// Borrowed, not owned. While it is null GetInstance returns null, and the root lookups built on it
// give null, zero or false.
Event::IEventController* applicationController = nullptr;

// One static object per transition, given out by address both to the child controller and through
// GetTransition. They therefore outlive any root scene, and their users share whatever state they
// hold.
Transition_Nop transitionNop;
Transition_Black transitionBlack;
Transition_White transitionWhite;

// Null means no trace. The vector belongs to the caller, who must set this back to null before
// destroying it.
std::vector<std::string>* resourceTrace = nullptr;
const char* (*languageCodeSource)() = nullptr;

// Creates a shared resource, noting it in the trace.
template <class T, class U>
void Make(dtl::shared_ptr<T>& holder, U* object, const char* name) {
    // The object is already constructed when Make is called, so anything its constructor traces
    // comes before this line. An object the holder had before is let go without a "-" line.
    holder.reset(object);
    if (resourceTrace != nullptr) resourceTrace->push_back(std::string("+") + name);
}

// Releases a shared resource (when held), noting it in the trace.
template <class T>
void Drop(dtl::shared_ptr<T>& holder, const char* name) {
    // The early return makes a second release harmless: ReleaseResources runs in Finalize and
    // again in the destructor, yet each "-" line is written once. Only this holder's reference is
    // dropped, so an object shared elsewhere lives on.
    if (!holder) return;
    holder.reset();
    if (resourceTrace != nullptr) resourceTrace->push_back(std::string("-") + name);
}

// The game-data layer below reaches the running root scene's options and progress through
// these.
Game::OptionData* RootOptionData() {
    // Looked up anew on each call, so callers must accept null whenever the root scene is not the
    // current event.
    RootEvent* root = RootEvent::GetInstance();
    return root != nullptr ? root->GetOptionData() : nullptr;
}

Game::ProgressData* RootProgressData() {
    RootEvent* root = RootEvent::GetInstance();
    return root != nullptr ? root->GetProgressData() : nullptr;
}

// Without progress data an item counts as locked.
bool IsRootItemUnlocked(int32_t item) {
    const Game::ProgressData* progress = RootProgressData();
    return progress != nullptr && progress->IsItemUnlocked(item);
}

}  // namespace

EventIdleScene_Gfx::EventIdleScene_Gfx() = default;
EventIdleScene_Gfx::~EventIdleScene_Gfx() = default;

// Called again, it keeps the resource object and only repeats the load request.
void EventIdleScene_Gfx::LoadResource() {
    if (!resource_) resource_.reset(new Game::FlashResource);
    resource_->Load(kIdleSceneResource, nullptr, nullptr, nullptr);
}

// A failed load counts as settled, so a missing loading movie cannot keep RootEvent::IsInitialized
// waiting. Before LoadResource there is no resource, and the answer is false.
bool EventIdleScene_Gfx::IsResourceSettled() const {
    return resource_ && (resource_->IsLoaded() || resource_->HasFailed());
}

// After a failed load no movie is created, and the invalid handle is what Start tests for.
// RootEvent::Start calls this once IsInitialized has seen the resource settled.
void EventIdleScene_Gfx::CreateMovie() {
    if (!resource_ || !resource_->IsLoaded()) return;
    GFx::FileTableHandle table;
    resource_->GetFileTable(&table);
    GFx::Manager::GetInstance()->CreateMovie(&movie_, "now_loading.gfx", table, nullptr, 0);
}

// Rewinds the movie and arms the delay again, so each wait starts from the same state and a short
// one shows nothing.
void EventIdleScene_Gfx::Start() {
    if (movie_.IsValid()) movie_.InvokeNoArgs("Reset", nullptr);
    countdown_ = kIdleSceneDelay;
}

// The delay is counted in Render calls, not in updates. With 60 set, calls 1 to 60 only count down
// and call 61 is the first to draw.
void EventIdleScene_Gfx::Render(int32_t) {
    if (countdown_ != 0) {
        --countdown_;
        return;
    }
    Game::DrawMovie(&movie_, kIdleSceneUiLayer);
}

// The movie stands still during the delay, so that its animation has not already run on unseen
// when it first appears.
void EventIdleScene_Gfx::Update() {
    if (countdown_ == 0) Game::AdvanceMovie(&movie_);
}

// The caller receives a new object; the event name and the number are not used.
Event::EventBase* RootEvent::Create(const char*, int, Event::EventCreateParam* param) {
    return new RootEvent(param);
}

void RootEvent::SetApplicationController(Event::IEventController* controller) {
    applicationController = controller;
}

// The cast is unchecked and rests on the name alone, so no other event class may run under the
// name "Game" in the application controller. Null is returned while a different event, or none, is
// current.
RootEvent* RootEvent::GetInstance() {
    if (applicationController == nullptr) return nullptr;
    Event::EventBase* current = applicationController->GetCurrentEvent();
    if (current == nullptr || std::strcmp(current->GetName(), "Game") != 0) return nullptr;
    return static_cast<RootEvent*>(current);
}

// Copies the points and grades from the progress data into the validator's record, replacing that
// record as a whole. UpdateOnlinePoints is the way back. Without either object nothing happens.
void RootEvent::SyncMatchValidator() {
    if (!matchValidator_ || !progressData_) return;
    NetUtil::MatchRecord record;
    for (int kind = 0; kind < NetUtil::MatchRecord::kKinds; ++kind) {
        record.kinds[kind].word = static_cast<int32_t>(progressData_->GetPoints(kind));
        for (int f = 0; f < NetUtil::MatchRecord::kFighters; ++f) {
            // Packs two top grades into one 16-bit value, the first in the low byte and the second
            // in the high byte. Grades 3 and 5 give 3 | 5 << 8 = 0x0503. Each must fit in 8 bits,
            // or the first would spill into the second.
            const uint32_t counters =
                static_cast<uint32_t>(progressData_->GetFighterTopGrade(kind, f, 0)) |
                static_cast<uint32_t>(progressData_->GetFighterTopGrade(kind, f, 1)) << 8;
            record.kinds[kind].fighters[f] = {progressData_->GetFighterGrade(kind, f),
                                              progressData_->GetFighterPoints(kind, f),
                                              static_cast<int16_t>(counters)};
        }
    }
    matchValidator_->SetRecord(record);
}

// Carries the validator's record and its pending state for each kind to the progress data, using
// the field layout that SyncMatchValidator writes.
void RootEvent::UpdateOnlinePoints() {
    if (!matchValidator_ || !progressData_) return;
    const NetUtil::MatchRecord& record = matchValidator_->GetRecord();
    Game::ValidatedPoints validated;
    for (int kind = 0; kind < Game::ValidatedPoints::kKinds; ++kind) {
        Game::ValidatedPoints::Kind& to = validated.kinds[kind];
        matchValidator_->GetPending(kind, &to.state, &to.fighter);
        to.points = static_cast<uint32_t>(record.kinds[kind].word);
        // Only the slots in use for this kind are filled below, whereas SyncMatchValidator writes
        // kFighters entries for every kind.
        to.count = NetUtil::MatchRecord::FighterSlots(kind);
        for (int f = 0; f < to.count; ++f) {
            const NetUtil::MatchFighterEntry& entry = record.kinds[kind].fighters[f];
            // Going through an unsigned type keeps the right shift free of sign bits. Grades 3 and
            // 128 are stored as 0x8003, a negative int16_t, and come back here as 3 and 128.
            const uint16_t counters = static_cast<uint16_t>(entry.c);
            to.entries[f] = {entry.a, entry.b, {counters & 0xFF, counters >> 8}};
        }
    }
    progressData_->UpdateOnlinePoints(validated);
}

void RootEvent::GetBattleDisplayOptions(BattleDisplayOptions* out) const {
    if (out == nullptr) return;
    *out = BattleDisplayOptions{};
    // The output already holds its defaults here, so a missing settings group leaves its own
    // fields at their defaults without affecting the others.
    if (!optionData_) return;
    if (const Game::OptionDisplaySetting* display = optionData_->GetDisplaySetting())
        out->DisplaySetting = display->GetParam4();
    if (const Game::OptionHUDPositionSetting* hud = optionData_->GetHUDPositionSetting()) {
        out->HudX = hud->GetX();
        out->HudY = hud->GetY();
        out->HudZ = hud->GetZ();
        // Kept next to HudZ with the opposite sign: a HudZ of 12 gives -12.
        out->HudNegatedZ = -out->HudZ;
    }
    if (const Game::OptionDLC2Setting* flags = optionData_->GetEditionFlags()) {
        out->DisplayFlag0 = flags->IsDisplayFlag0On() ? 1 : 0;
        out->DisplayFlag1 = flags->IsDisplayFlag1On() ? 1 : 0;
    }
}

// Gives 0 when there is no option data, the same answer RootServicesView gives when there is no
// root scene.
int32_t RootEvent::GetFighterVoiceFlag(int32_t fighter) const {
    return optionData_ ? optionData_->GetFighterVoiceFlag(fighter) : 0;
}

// Reloads within the same resource object, because both dialog services were built with a raw
// pointer to it. The load is only started here; PollLoads carries it on from UpdateFrame.
void RootEvent::ReloadMessageBox() {
    if (!dialogResource_) return;
    if (dialogResource_->IsLoaded()) dialogResource_->Unload();
    dialogResource_->Load();
}

// Does for the button guide what ReloadMessageBox does for the dialogs, with the load again
// followed up by PollLoads.
void RootEvent::ReloadOpenAvi() {
    if (!navigation_) return;
    if (navigation_->IsLoaded()) navigation_->Release();
    navigation_->Load();
}

// Has to be set before Initialize, which reads the code once to build the font folder. The
// function must not return null, since its result is appended to a std::string.
void RootEvent::SetLanguageCodeSource(const char* (*source)()) {
    languageCodeSource = source;
}

void RootEvent::SetResourceTrace(std::vector<std::string>* trace) {
    resourceTrace = trace;
}

// Static, so battle code needs no pointer to the scene. Without a running root scene or its
// progress data the result is dropped silently.
void RootEvent::RecordBattleResult(int32_t id, int32_t amount) {
    RootEvent* root = GetInstance();
    if (root != nullptr && root->progressData_) root->progressData_->AddModeCount(id, amount);
}

bool RootEvent::IsNavigationLoaded() const {
    // Missing guide files do not hold the boot: the bars then show nothing.
    return navigation_ && navigation_->IsSettled();
}

// Static because its address serves as the service source of the save dialogs. The root is looked
// up on each call, so the result can be null.
MessageBoxUtil* RootEvent::GetMessageBox() {
    RootEvent* root = GetInstance();
    return root != nullptr ? root->dialog_.get() : nullptr;
}

namespace {
// A shared service of the running root scene, null while none runs.
template <class T>
T* FromRoot(T* (RootEvent::*get)() const) {
    // The getter is passed as a member pointer and is called only on a root that exists. Nothing
    // is cached, so a caller that asks again after a scene change gets the present object or null.
    RootEvent* root = RootEvent::GetInstance();
    return root != nullptr ? (root->*get)() : nullptr;
}

// The user resources as a battle's UI object: every battle frame lets the user-text movie
// draw (the players' names and banners the HUD typesets with it).
class UserResourceLayer final : public Game::Battle::IUiLayer {
public:
    void Draw() override {
        RootEvent* root = RootEvent::GetInstance();
        if (Game::UserResource* users = root != nullptr ? root->GetUserResource() : nullptr)
            users->EnableUserTextDrawing();
    }
};
// Holds no data and finds the user resources on each Draw, so a battle that keeps this pointer
// after the root scene has ended simply draws nothing.
UserResourceLayer userResourceLayer;

// The scenes' view of the running root scene.
class RootServicesView final : public IRootServices {
public:
    MessageBoxUtil* GetMessageBox() override { return FromRoot(&RootEvent::GetDialogService); }
    MessageBoxUtil* GetOverlayMessageBox() override {
        return FromRoot(&RootEvent::GetTopDialogService);
    }
    MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() override {
        return FromRoot(&RootEvent::GetDialogQueueFrontEnd);
    }
    MessageBoxResource* GetMessageBoxResource() override {
        return FromRoot(&RootEvent::GetDialogResource);
    }
    NavigationResource* GetNavigationResource() override {
        return FromRoot(&RootEvent::GetNavigationResource);
    }
    Event::IEventIdleScene* GetIdleScene() override {
        return FromRoot<EventIdleScene_Gfx>(&RootEvent::GetIdleScene);
    }
    Game::UserResource* GetUserResource() override {
        return FromRoot(&RootEvent::GetUserResource);
    }
    Game::Battle::IUiLayer* GetBattleUiLayer() override {
        // The layer is offered only while there are user resources for it to draw.
        return GetUserResource() != nullptr ? &userResourceLayer : nullptr;
    }
    Game::Menu::SoundPlayerManager* GetMenuSounds() override {
        return FromRoot(&RootEvent::GetMenuSounds);
    }
    Game::Menu::Character* GetMenuPortraits() override {
        return FromRoot(&RootEvent::GetMenuPortraits);
    }
    UpdateInfo::UpdateInfo* GetUpdateInfo() override { return FromRoot(&RootEvent::GetUpdateInfo); }
    NetUtil::MatchValidator* GetMatchValidator() override {
        return FromRoot(&RootEvent::GetMatchValidator);
    }
    void SyncMatchValidator() override {
        if (RootEvent* root = RootEvent::GetInstance()) root->SyncMatchValidator();
    }
    void UpdateOnlinePoints() override {
        if (RootEvent* root = RootEvent::GetInstance()) root->UpdateOnlinePoints();
    }
    NetUtil::TitleStorageConf* GetTitleStorage() override {
        return FromRoot(&RootEvent::GetTitleStorage);
    }
    EditionMark* GetEditionMark() override { return FromRoot(&RootEvent::GetEditionMark); }
    NetIcon* GetNetIcon() override { return FromRoot(&RootEvent::GetNetIcon); }
    void ReloadMessageBox() override {
        if (RootEvent* root = RootEvent::GetInstance()) root->ReloadMessageBox();
    }
    void ReloadOpenAvi() override {
        if (RootEvent* root = RootEvent::GetInstance()) root->ReloadOpenAvi();
    }
    void GetBattleDisplayOptions(BattleDisplayOptions* out) override {
        if (out == nullptr) return;
        *out = BattleDisplayOptions{};
        // The defaults are written before this call, so the caller's structure is filled in even
        // when no root scene runs.
        if (RootEvent* root = RootEvent::GetInstance()) root->GetBattleDisplayOptions(out);
    }
    int32_t GetFighterVoiceFlag(int32_t fighter) override {
        RootEvent* root = RootEvent::GetInstance();
        return root != nullptr ? root->GetFighterVoiceFlag(fighter) : 0;
    }
    void SetSystemSpeed(float speed) override {
        // The settings keep it for the configuration; frame pacing follows it as well.
        ISystemSpeed& kept = SystemSettings::GetInstance().GetSpeedControl();
        kept.SetSystemSpeed(speed);
        // The settings may use the game speed control itself as their keeper. The addresses are
        // compared so that the speed is not applied twice in that case.
        if (&kept != &GetGameSpeedControl()) Prelk::SetSystemSpeed(speed);
    }
    void SetGameSpeed(float speed) override { Prelk::SetGameSpeed(speed); }
    // Knows the three names that Initialize registers with the child controller, compared with
    // case. A null or unknown name gives null, and a new transition has to be added in both
    // places.
    Event::ITransition* GetTransition(const char* name) override {
        if (name == nullptr) return nullptr;
        if (std::strcmp(name, "NOP") == 0) return &transitionNop;
        if (std::strcmp(name, "BLACK") == 0) return &transitionBlack;
        if (std::strcmp(name, "WHITE") == 0) return &transitionWhite;
        return nullptr;
    }
};
RootServicesView rootServicesView;

// The update information's view of the root scene: the seen mask of the progress data's
// extension record, the ordinary dialog service and the user content.
class RootUpdateInfoHost final : public UpdateInfo::UpdateInfoHost {
public:
    uint32_t GetSeenMask() override {
        const Game::ProgressData* progress = Progress();
        // With no progress data the mask reads 0, meaning that no bit is marked as seen.
        return progress != nullptr ? progress->GetExtensionInfo().GetUpdateInfoMask() : 0;
    }
    void SetSeenMask(uint32_t mask) override {
        Game::ProgressData* progress = Progress();
        if (progress == nullptr) return;
        progress->GetExtensionInfo().SetUpdateInfoMask(mask);
        // The mask is part of the progress record, so the save data is marked only after the
        // record has really changed. Without progress data the method returns earlier and leaves
        // the mark alone.
        Game::SaveDataController::GetInstance().MarkDirty();
    }
    MessageBoxUtil* GetDialogService() override {
        RootEvent* root = RootEvent::GetInstance();
        return root != nullptr ? root->GetDialogService() : nullptr;
    }
    Game::UserResource* GetUserResource() override {
        RootEvent* root = RootEvent::GetInstance();
        return root != nullptr ? root->GetUserResource() : nullptr;
    }

private:
    static Game::ProgressData* Progress() {
        RootEvent* root = RootEvent::GetInstance();
        return root != nullptr ? root->GetProgressData() : nullptr;
    }
};
RootUpdateInfoHost rootUpdateInfoHost;
}  // namespace

// The hooks are plain functions that look up the root scene on each call. They can therefore be
// installed before this object becomes the current event, and they answer null or false when no
// root scene is current.
RootEvent::RootEvent(const Event::EventCreateParam* param) : EventBaseWithEC(param) {
    Game::SetRootOptionDataSource(&RootOptionData);
    Game::SetRootProgressDataSource(&RootProgressData);
    // The unlock notices (below the records and the tables) ask the progress data whether a
    // kind's items are all unlocked, and name a colour's or an appeal's fighter by sort key.
    Game::UnlockMessage::SetUnlockTest(&IsRootItemUnlocked);
    Game::UnlockMessage::SetSortKeyFighter(&Game::FindFighterBySortKey);
    // A replay played back from the channel ends on the offline result screens' menu.
    Network::ReplayChannel::SetResultMenuMaker(&Result::MakeReplayResultMenu);
}

RootEvent::~RootEvent() {
    // The services are cleared only if this view is still the installed one, so a replacement set
    // by someone else stays. The release that follows covers a scene destroyed without Finalize;
    // after Finalize its holders are already empty.
    if (GetRootServices() == &rootServicesView) SetRootServices(nullptr);
    ReleaseResources();
}

// Builds everything the child scenes rely on and enters Boot as the last step. Without a child
// controller it stops early and creates nothing, and IsInitialized then keeps answering 0 because
// there is no idle scene.
void RootEvent::Initialize() {
    EventBaseWithEC::Initialize();
    Event::IEventController* child = GetChildController();
    if (child == nullptr) return;
    // The creators are registered before the flow table is loaded, so each scene name in the table
    // is already known to the controller.
    for (const RootSceneEntry& scene : kRootScenes)
        child->RegisterCreator(scene.name, scene.creator);
    if (Event::IEventFlow* flow = child->GetEventFlow()) flow->Load(kRootFlowTable);
    child->RegisterTransition("NOP", &transitionNop);
    child->RegisterTransition("BLACK", &transitionBlack);
    child->RegisterTransition("WHITE", &transitionWhite);
    Make(idleScene_, new EventIdleScene_Gfx, "idle scene");
    // The controller receives a bare pointer while this scene keeps the ownership. The idle scene
    // must thus stay alive until the base class has finalized the child controller.
    child->SetIdleScene(0, idleScene_.get());
    idleScene_->LoadResource();
    Make(optionData_, new Game::OptionData, "option data");
    optionData_->CreateSettings();
    Make(progressData_, new Game::ProgressData, "progress data");
    // Mounts the user archives and starts loading the user-text movie.
    Make(userResource_, new Game::UserResource, "user resource");
    Make(menuSounds_, new Game::Menu::SoundPlayerManager, "menu sounds");
    const std::string fontFolder = std::string("ui\\fonts\\") +
                                 (languageCodeSource != nullptr ? languageCodeSource() : "") + "\\";
    Game::FontFileUtil4GFx* fonts = Game::FontFileUtil4GFx::GetInstance();
    fonts->AddFontFiles(fontFolder + "fonts.gfx", fontFolder + "fonts.f4s");
    fonts->LoadFonts();
    if (resourceTrace != nullptr) resourceTrace->push_back("+fonts");
    Make(netIcon_, new NetIcon, "network icon");
    netIcon_->Load();
    Make(matchValidator_, new NetUtil::MatchValidator, "match validator");
    Make(titleStorage_, new NetUtil::TitleStorageConf, "title storage");
    // The dialog objects are built from the bottom up: the resource, then the services that point
    // to it, then the queues that point to the services. ReleaseResources takes them down in the
    // opposite direction.
    Make(dialogResource_, new MessageBoxResource, "dialog resource");
    dialogResource_->Load();
    Make(dialog_, new MessageBoxUtil(dialogResource_.get(), -16, 256), "dialog service");
    Make(dialogQueue_, new MessageBoxQueue(dialog_.get()), "dialog queue");
    // Uses the same movies as the ordinary service and differs from it only in the two numbers, so
    // the two can be open independently.
    Make(topDialog_, new MessageBoxUtil(dialogResource_.get(), 0, 4096), "top dialog service");
    Make(topDialogQueue_, new MessageBoxQueue(topDialog_.get()), "top dialog queue");
    // Takes the shared pointer itself and not a bare one, which matters for the order of release.
    Make(queueFrontEnd_, new MessageBoxQueueWrapper(topDialogQueue_), "queue front end");
    Make(navigation_, new NavigationResource, "button guide");
    navigation_->Load();
    // The view answers through GetInstance, so it hands out these objects only while this scene is
    // the application controller's current event.
    SetRootServices(&rootServicesView);
    Make(menuPortraits_, new Game::Menu::Character, "menu portraits");
    // Sessions and search results left from an earlier root scene are dropped.
    Ssnsys::GetSessionHolder()->LeaveAllSessions();
    Ssnsys::GetSessionFinder()->ClearResults();
    Make(editionMark_, new EditionMark, "edition mark");
    Make(updateInfo_, new UpdateInfo::UpdateInfo, "update info");
    UpdateInfo::SetUpdateInfoHost(&rootUpdateInfoHost);
    // Comes last, since from here on child scenes may ask for any of the objects made above.
    child->ChangeEvent("Boot", 0, 0, 0);
    child->ActivateNext();
}

// The results of the two IsLoaded calls are thrown away on purpose: asking is what completes the
// load. It runs on each readiness check and again in every UpdateFrame, so it also serves the
// later reloads.
void RootEvent::PollLoads() {
    Game::FontFileUtil4GFx::GetInstance()->Poll();
    // The message boxes register their movies on the main thread once the files are in.
    if (dialogResource_) dialogResource_->IsLoaded();
    if (navigation_) navigation_->IsLoaded();
}

// Asked repeatedly until it returns 1, so each early 0 means "ask again" and not failure. The
// steps before a return are repeated on the next call and have to allow that.
int RootEvent::IsInitialized() {
    CsSys::NotifyRootScene(1);
    PollLoads();
    // The loading scene only has to be settled, whether loaded or failed, while the fonts must
    // report that they are loaded.
    const bool idleLoaded = idleScene_ && idleScene_->IsResourceSettled();
    if (!idleLoaded || !Game::FontFileUtil4GFx::GetInstance()->IsLoaded()) return 0;
    // A missing icon archive does not hold the boot: the icon then draws nothing.
    if (!netIcon_ || !netIcon_->CreateMovie()) return 0;
    // Missing message-box movies do not hold the boot: the dialogs then draw nothing.
    if (!dialogResource_ || !dialogResource_->IsSettled()) return 0;
    // A user-text movie that failed to load does not hold the boot: its texts stay undrawn.
    if (!userResource_ || (!userResource_->IsUserTextReady() &&
                           !userResource_->GetTextRenderer()->HasFailed()))
        return 0;
    if (!IsNavigationLoaded()) return 0;
    // A session still closing would answer a later scene's network calls.
    if (Ssnsys::GetSessionHolder()->IsAnySessionActive()) return 0;
    return 1;
}

// Finalize clears the font files, so it must not begin while they are still loading.
int RootEvent::IsReadyToFinalize() {
    return Game::FontFileUtil4GFx::GetInstance()->IsLoaded() ? 1 : 0;
}

// Runs after IsInitialized has returned 1, so the fonts are loaded and their translation can be
// handed to the movie manager. The tasks go to the parent controller and not to the child, so they
// keep running when the child's scenes are stopped or changed. Without a parent there are neither
// tasks nor a loading movie.
void RootEvent::Start() {
    EventBaseWithEC::Start();
    Event::AnnounceSceneStart("Game");
    GFx::FontConfigHandle fontConfig;
    Game::FontFileUtil4GFx::GetInstance()->GetTranslation(&fontConfig);
    GFx::Manager::GetInstance()->SetupFonts(&fontConfig, 0, 0);
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr) return;
    owner->AddUpdateTask(&updateTask_, kRootTaskPriority, 0, 0, "UPDATE");
    // Adding a task can leave the handle null, so the functor is set only on a task that exists.
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::UpdateFirst));
    owner->AddPostUpdateTask(&postUpdateTask_, kRootTaskPriority, 0, 0, "POSTUPDATE");
    if (!postUpdateTask_.IsNull())
        postUpdateTask_.SetFunctor(
            new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::PostUpdateFirst));
    owner->AddRenderTask(&renderTask_, kRootTaskPriority, 0, 0, "RENDER");
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::RenderFrame));
    if (idleScene_) idleScene_->CreateMovie();
}

// Runs for one frame only: it starts the saving and video services and then puts UpdateFrame in
// its own place. The record source and the dialog source must both be set before the save
// controller's Initialize, which may already need them.
void RootEvent::UpdateFirst(Eva::EmTaskHandle* handle) {
    // The save images register the records the source hands in when the controller starts.
    Make(saveRecords_, new Game::RootRecordSource(optionData_.get(), progressData_.get()),
         "save records");
    Game::SetSaveRecordSource(saveRecords_.get());
    Make(saveData_, new Game::SaveDataController, "save data");
    // The save data's dialogs go to the main dialog service.
    Game::SaveDialogs::SetServiceSource(&RootEvent::GetMessageBox);
    saveData_->Initialize();
    Make(recordToFile_, new Game::RecordToFileController, "record to file");
    recordToFile_->Initialize();
    // Made the shared instance only after its Initialize. The pointer is a bare one, so
    // ReleaseResources has to take it back before the object goes.
    Game::RecordToFileController::SetInstance(recordToFile_.get());
    Make(videoUpload_, new Game::YoutubeUploadController, "video upload");
    videoUpload_->Initialize();
    Game::YoutubeUploadController::SetInstance(videoUpload_.get());
    handle->SetFunctor(new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::UpdateFrame));
}

// Advances the services by one frame, skipping any that are not held. The sign-out test comes
// last, so the services have finished their step before HandleSignOut stops the child scenes.
void RootEvent::UpdateFrame(Eva::EmTaskHandle*) {
    Eva::EmRandom::GetInstance().FrameStep();
    CsSys::Update();
    if (saveData_) saveData_->Update();
    if (recordToFile_) recordToFile_->Update();
    if (videoUpload_) videoUpload_->Update();
    if (matchValidator_) matchValidator_->Update();
    if (titleStorage_) titleStorage_->Update();
    if (menuSounds_) menuSounds_->Update();
    if (menuPortraits_) menuPortraits_->Update();
    // Reloads started by a scene complete as the file loader serves them.
    PollLoads();
    if (CsSys::TestSystemStatus(CsSys::kStatusSignedOut) != 0) HandleSignOut();
}

// Clears the status first, so one sign-out is handled once even if there is no child controller
// and the method returns early. It then closes what is open, stops the scenes and enters Signout,
// from which the flow table leads to Title.
void RootEvent::HandleSignOut() {
    CsSys::ClearSystemStatus(CsSys::kStatusSignedOut);
    if (updateInfo_) updateInfo_->RequestClose();
    if (dialog_) dialog_->CloseCurrent();
    Event::IEventController* child = GetChildController();
    if (child == nullptr) return;
    // The current event can be null between scenes. The top dialog is closed only over MainMenu;
    // over any other scene it is left open.
    Event::EventBase* current = child->GetCurrentEvent();
    if (topDialog_ && current != nullptr && std::strcmp(current->GetName(), "MainMenu") == 0)
        topDialog_->CloseCurrent();
    if (saveData_) saveData_->RequestDiscard();
    // A scene change that is already waiting has to be cancelled first, or it could compete with
    // the change to Signout below.
    child->CancelNext();
    child->StopAll();
    child->ChangeEvent("Signout", 0, 0, 0);
    child->ActivateNext();
}

// Does nothing but swap the functor, so PostUpdateFrame begins with the second post-update.
void RootEvent::PostUpdateFirst(Eva::EmTaskHandle* handle) {
    handle->SetFunctor(new Eva::EmTaskFunctor<RootEvent>(this, &RootEvent::PostUpdateFrame));
}

void RootEvent::PostUpdateFrame(Eva::EmTaskHandle*) {
    if (netIcon_) netIcon_->Update();
    // Each queue is updated before the service it was built on, so a dialog the queue hands over
    // can be taken up in the same frame.
    if (topDialogQueue_) topDialogQueue_->Update();
    if (topDialog_) topDialog_->Update();
    if (dialogQueue_) dialogQueue_->Update();
    if (dialog_) dialog_->Update();
    if (editionMark_) editionMark_->Update();
    if (updateInfo_) updateInfo_->Update();
    // The platform's text entry runs over whatever scene asked for it.
    if (CsSys::SoftwareKeyboard* keyboard = CsSys::GetSoftwareKeyboard()) keyboard->Update();
}

// Calls the ordinary dialogs before the top ones and the text entry last. The keyboard belongs to
// the platform layer and may be null, so it is fetched anew each frame.
void RootEvent::RenderFrame(Eva::EmTaskHandle*) {
    if (netIcon_) netIcon_->Render();
    if (dialog_) dialog_->Render();
    if (topDialog_) topDialog_->Render();
    if (editionMark_) editionMark_->Draw();
    if (updateInfo_) updateInfo_->Draw();
    if (CsSys::SoftwareKeyboard* keyboard = CsSys::GetSoftwareKeyboard()) keyboard->Draw();
}

// A stop closes the update information only. A signal goes to the parent controller and so ends
// the root scene itself, not one of its children. The code is returned unchanged in both cases.
int RootEvent::OnNotify(int32_t code, const char*, const char*, intptr_t, intptr_t) {
    if (code == Event::kEventNotifyStopped) {
        if (updateInfo_) updateInfo_->RequestClose();
    } else if (code == Event::kEventNotifySignal) {
        if (Event::IEventController* owner = GetParentController())
            owner->ExitCurrent(0, 0, 0, 0, 1);
    }
    return code;
}

// The save data is finalized first, while its records and the dialog service still exist, and only
// then are the two sources cleared.
void RootEvent::Finalize() {
    if (saveData_) saveData_->Finalize();
    Game::SaveDialogs::SetServiceSource(nullptr);
    Game::SetSaveRecordSource(nullptr);
    if (recordToFile_) recordToFile_->Finalize();
    if (videoUpload_) videoUpload_->Finalize();
    Game::FontFileUtil4GFx::GetInstance()->Clear();
    // Written by hand, as the fonts belong to a shared utility and do not pass through Drop.
    if (resourceTrace != nullptr) resourceTrace->push_back("-fonts");
    // The child controller still has bare pointers to the idle scene and the flow's scenes may use
    // the services, so the base class is finalized before anything is released.
    EventBaseWithEC::Finalize();
    // The functors call back into this object, so the tasks are ended before the members they use
    // are dropped.
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
    ReleaseResources();
}

// Users are released before what they use. Every step allows for an empty holder, so the method
// also works after a partial Initialize or as a second call.
void RootEvent::ReleaseResources() {
    Drop(editionMark_, "edition mark");
    Drop(updateInfo_, "update info");
    if (&UpdateInfo::GetUpdateInfoHost() == &rootUpdateInfoHost) UpdateInfo::SetUpdateInfoHost(nullptr);
    // The queue has a bare pointer to the dialog service and must therefore go first.
    Drop(dialogQueue_, "dialog queue");
    if (dialog_) dialog_->Reset();
    Drop(dialog_, "dialog service");
    // The front end shares ownership of the top dialog queue. If it went later, the next line
    // would leave the queue alive with a pointer to a service that is about to be dropped.
    Drop(queueFrontEnd_, "queue front end");
    Drop(topDialogQueue_, "top dialog queue");
    if (topDialog_) topDialog_->Reset();
    Drop(topDialog_, "top dialog service");
    // Unloaded only now that both services built on it have been reset and dropped.
    if (dialogResource_) dialogResource_->Unload();
    Drop(dialogResource_, "dialog resource");
    if (netIcon_) netIcon_->Unload();
    Drop(netIcon_, "network icon");
    if (navigation_) navigation_->Release();
    Drop(navigation_, "button guide");
    Drop(idleScene_, "idle scene");
    Drop(optionData_, "option data");
    Drop(progressData_, "progress data");
    Drop(userResource_, "user resource");
    Drop(matchValidator_, "match validator");
    Drop(titleStorage_, "title storage");
    if (menuSounds_) menuSounds_->ReleaseAll();
    Drop(menuSounds_, "menu sounds");
    if (menuPortraits_) menuPortraits_->ReleaseAll();
    Drop(menuPortraits_, "menu portraits");
    Drop(saveData_, "save data");
    // The comparison has to come before the Drop, which empties the holder. A source that someone
    // else has installed does not match and stays in place.
    if (Game::GetSaveRecordSource() == saveRecords_.get()) Game::SetSaveRecordSource(nullptr);
    Drop(saveRecords_, "save records");
    // The same rule holds for the two video controllers: the shared instance is cleared only if it
    // is the one held here, and before the object is dropped.
    if (Game::RecordToFileController::GetInstance() == recordToFile_.get())
        Game::RecordToFileController::SetInstance(nullptr);
    Drop(recordToFile_, "record to file");
    if (Game::YoutubeUploadController::GetInstance() == videoUpload_.get())
        Game::YoutubeUploadController::SetInstance(nullptr);
    Drop(videoUpload_, "video upload");
}

}  // namespace Prelk::GameEvents
