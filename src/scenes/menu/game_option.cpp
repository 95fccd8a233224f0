// The option scene.
#include "scenes/menu/game_option.h"

#include "data/menu/menu_bgm.h"
#include "data/menu/sound_player_manager.h"
#include "data/records/option_data.h"
#include "data/save/save_data_controller.h"
#include "scene/event_controller.h"
#include "scene/scene_announce.h"
#include "scenes/menu/option_events.h"
#include "scenes/menu/option_menu.h"
#include "scenes/menu/option_youtube.h"
#include "scenes/offline/boot/root_services.h"
#include "services/cs_sys.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents {

// Runs the option scene as a set of sub-screens: a child controller moves between them by the
// table below, while this scene draws and advances one background movie behind them. Initialize
// takes a working copy of the game's options, which the sub-screens reach through
// OptionWorkingCopy. A signal arriving in OnNotify writes that copy back and may also leave the
// scene. Stop kills the three tasks before Finalize releases the movie, its file and the copy, so
// neither Render nor PostUpdate runs on released data.
const char* const kOptionFlow =
    "MENU, 0, CONTROLLER, NOP, 1.0f, NOP, 1.0f\n"
    "MENU, 1, SOUND, NOP, 1.0f\n"
    "MENU, 2, DISPLAY, NOP, 1.0f\n"
    "MENU, 3, DATA, NOP, 1.0f\n"
    "MENU, 4, YOUTUBE, NOP, 1.0f\n"
    "MENU, 5, GFX, NOP, 1.0f\n"
    "CONTROLLER, 0, MENU, NOP, 1.0f, NOP, 1.0f\n"
    "SOUND, 0, VOICE, NOP, 1.0f, NOP, 1.0f\n"
    "SOUND, 1, MENU, NOP, 1.0f\n"
    "DISPLAY, 0, HUD, BLACK, 30.0f, NOP, 1.0f\n"
    "DISPLAY, 1, MENU, NOP, 1.0f\n"
    "DISPLAY_FROM_HUD, 0, HUD, BLACK, 30.0f, BLACK, 30.0f\n"
    "DISPLAY_FROM_HUD, 1, MENU, NOP, 1.0f\n"
    "GFX, 0, MENU, NOP, 1.0f, NOP, 1.0f\n"
    "DATA, 0, MENU, NOP, 1.0f, NOP, 1.0f\n"
    "YOUTUBE, 0, MENU, NOP, 1.0f, NOP, 1.0f\n"
    "VOICE, 0, SOUND, NOP, 1.0f, NOP, 1.0f\n"
    "HUD, 0, DISPLAY_FROM_HUD, BLACK, 30.0f, BLACK, 30.0f\n";

namespace {

constexpr uint32_t kTaskPriority = 0x1000000;
constexpr uint32_t kInvitationPending = 32;
constexpr int32_t kMenuTrack = 0;
constexpr float kMusicFrames = 30.0f;

// Gives each sub-screen class a plain function of the one signature RegisterCreator takes; the
// name and number passed in are ignored.
template <class T>
Event::EventBase* Create(const char*, int, Event::EventCreateParam* param) {
    return new T(param);
}

// A handle left without a task is skipped, so Start can call this straight after each Add call
// without checking the result.
template <class T>
void Install(Eva::EmTaskHandle* handle, T* owner, void (T::*step)(Eva::EmTaskHandle*)) {
    if (!handle->IsNull()) handle->SetFunctor(new Eva::EmTaskFunctor<T>(owner, step));
}

}  // namespace

GameOption::GameOption(const Event::EventCreateParam* param)
    : EventBaseWithEC(param),
      backgroundFile_("ui\\option\\option_bg.emz", nullptr, nullptr) {}

// Releases in the same order as Finalize, the movie before the file it was made from, and so also
// covers a scene destroyed without Finalize.
GameOption::~GameOption() {
    background_.Reset();
    backgroundFile_.Unload();
}

// The copy is built once, then refreshed on each call, which discards edits not yet committed.
// When the game has no options, the copy keeps what CreateSettings gave it.
void GameOption::TakeGameOptions() {
    if (workingCopy_ == nullptr) {
        workingCopy_ = std::make_unique<Game::OptionData>();
        workingCopy_->CreateSettings();
    }
    if (const Game::OptionData* game = Game::GetRootOptionData()) workingCopy_->CopyFrom(*game);
}

void GameOption::PrepareController(Event::IEventController* child) {
    if (child == nullptr) return;
    child->RegisterCreator("MENU", &Create<OptionMenuEvent>);
    child->RegisterCreator("SOUND", &Create<OptionSoundEvent>);
    child->RegisterCreator("DISPLAY", &Create<OptionDisplayEvent>);
    // Same class as DISPLAY under a second name, so the table can tell a return from the HUD page
    // apart: its row 0 fades through BLACK for 30.0f on both sides, where DISPLAY's second fade is
    // NOP.
    child->RegisterCreator("DISPLAY_FROM_HUD", &Create<OptionDisplayEvent>);
    child->RegisterCreator("VOICE", &Create<OptionVoiceEvent>);
    child->RegisterCreator("HUD", &Create<OptionHUDEvent>);
    child->RegisterCreator("CONTROLLER", &Create<OptionControllerEvent>);
    child->RegisterCreator("GFX", &Create<OptionGfxEvent>);
    child->RegisterCreator("YOUTUBE", &Create<OptionYoutubeEvent>);
    child->RegisterCreator("DATA", &Create<OptionDataEvent>);
    if (Event::IEventFlow* flow = child->GetEventFlow()) flow->Load(kOptionFlow);
    // The table gives each way between the screens its own fade-in (the HUD page arrives from
    // the display page without one, and from its return screen through black).
    child->SetFadeInByRowTaken(1);
    IRootServices* root = GetRootServices();
    if (root == nullptr) return;
    for (const char* name : {"NOP", "BLACK", "WHITE"})
        if (Event::ITransition* fade = root->GetTransition(name))
            child->RegisterTransition(name, fade);
}

void GameOption::Initialize() {
    TakeGameOptions();
    EventBaseWithEC::Initialize();
    PrepareController(GetChildController());
    backgroundFile_.Load();
}

// Meant to be polled: it answers 0 until the file has loaded, then makes the movie on the first
// call after that. If the movie cannot be made, the answer stays 0 and the next call tries again.
int GameOption::IsInitialized() {
    if (!backgroundFile_.IsLoaded()) return 0;
    if (!background_.IsValid()) {
        GFx::FileTableHandle files;
        backgroundFile_.GetFileTable(&files);
        GFx::Manager::GetInstance()->CreateMovie(&background_, "option_bg.gfx", files, nullptr, 0);
    }
    return background_.IsValid() ? 1 : 0;
}

void GameOption::Start() {
    EventBaseWithEC::Start();
    Event::AnnounceSceneStart(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kTaskPriority, 0, 0, "UPDATE");
        Install(&updateTask_, this, &GameOption::Nothing);
        owner->AddRenderTask(&renderTask_, kTaskPriority, 0, 0, "RENDER");
        Install(&renderTask_, this, &GameOption::Render);
        owner->AddPostUpdateTask(&postUpdateTask_, kTaskPriority, 0, 0, "POST UPDATA");
        Install(&postUpdateTask_, this, &GameOption::PostUpdate);
    }
    if (Event::IEventController* child = GetChildController()) {
        child->ChangeEvent("MENU", 0, 0, 0);
        child->ActivateNext();
    }
    // Kept for Stop, which compares it with the value at the end; without game options it stays 0.
    const Game::OptionData* game = Game::GetRootOptionData();
    editionAtStart_ = game != nullptr ? game->IsPreviousEditionEnabled() : 0;
}

// The scene has no update work, so the first run clears the task's own functor and the task stays
// on with nothing to call.
void GameOption::Nothing(Eva::EmTaskHandle* handle) {
    handle->SetFunctor(nullptr);
}

void GameOption::Render(Eva::EmTaskHandle*) {
    Game::DrawMovie(&background_, 16);
}

void GameOption::PostUpdate(Eva::EmTaskHandle*) {
    Game::AdvanceMovie(&background_);
}

// True only when something was written. Equal options return early, so leaving a screen without a
// change does not mark the save data dirty.
bool GameOption::CommitWorkingCopy() {
    Game::OptionData* game = Game::GetRootOptionData();
    if (game == nullptr || workingCopy_ == nullptr || workingCopy_->Equals(*game)) return false;
    game->CopyFrom(*workingCopy_);
    Game::SaveDataController::GetInstance().MarkDirty();
    return true;
}

// The commit comes before the checks on word2 and the owner, so every signal saves the edits even
// if the scene stays. For example, word1 2 with word2 0 commits and exits with code 2 and user
// word 1, while word1 3 or a nonzero word2 only commits.
int GameOption::OnNotify(int32_t code, const char*, const char*, intptr_t word1, intptr_t word2) {
    if (code != Event::kEventNotifySignal) return 0;
    CommitWorkingCopy();
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr || word2 != 0) return 0;
    if (word1 == 0)
        owner->ExitCurrent(0, 0, 0, 0, 1);
    else if (word1 == 1 || word1 == 2)
        // The player title or icon setting starts with user word 1: it came from the options.
        owner->ExitCurrent(static_cast<int32_t>(word1), 1, 0, 0, 1);
    return 0;
}

void GameOption::Stop() {
    Game::OptionData* game = Game::GetRootOptionData();
    // The menu's edition switch writes the game's options directly.
    if (game != nullptr && game->IsPreviousEditionEnabled() != editionAtStart_)
        Game::SaveDataController::GetInstance().MarkDirty();
    // Applies the game's own options, not the working copy, so edits that were never committed
    // have no part in it.
    if (game != nullptr && CsSys::TestSystemStatus(kInvitationPending) != 0) game->ApplySettings();
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
}

void GameOption::Finalize() {
    EventBaseWithEC::Finalize();
    background_.Reset();
    backgroundFile_.Unload();
    // From here on OptionWorkingCopy has no copy to hand out, and pointers it returned earlier are
    // dangling.
    workingCopy_.reset();
    IRootServices* root = GetRootServices();
    Game::Menu::SoundPlayerManager* sounds = root != nullptr ? root->GetMenuSounds() : nullptr;
    if (Game::Menu::MenuBgm* music = sounds != nullptr ? sounds->GetMenuBgm() : nullptr)
        music->CrossFadeTo(kMenuTrack, kMusicFrames);
}

// Climbs from a sub-screen to its controller and on to that controller's owner. The cast yields
// null under any other owner, so callers must handle null; the option scene keeps ownership of the
// result.
Game::OptionData* OptionWorkingCopy(const Event::EventBase* subScene) {
    Event::IEventController* controller =
        subScene != nullptr ? subScene->GetParentController() : nullptr;
    auto* option = controller != nullptr ? dynamic_cast<GameOption*>(controller->GetOwner())
                                         : nullptr;
    return option != nullptr ? option->GetWorkingCopy() : nullptr;
}

}  // namespace Prelk::GameEvents
