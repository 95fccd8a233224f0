// The trial mode, its fighter select, its trial list and its versus screen.
#include "scenes/offline/trial_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/hud/pause/command_list.h"
#include "data/menu/sound_player_manager.h"
#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "input/pad_system.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/scene_tasks.h"
#include "services/cs_sys.h"
#include "ui/movie_functions.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents {

// A row reads: scene, exit code, next scene, then the fades. TrialMenu leaves with 0 for a chosen
// trial and 1 for going back, as its Leave calls do. The scene names have to match the names
// registered in TrialMode::Initialize.
const char kTrialModeFlowTable[] =
    "TrialCharaSel, 0, TrialMenu, BLACK, 30.0f, BLACK, 30.0f\n"
    "TrialMenu, 0, Versus, BLACK, 30.0f, BLACK, 30.0f\n"
    "TrialMenu, 1, TrialCharaSel, BLACK, 30.0f, BLACK, 30.0f\n"
    "Versus, 0, Battle, BLACK, 30.0f, BLACK, 30.0f\n"
    "Battle, 0, TrialMenu, BLACK, 30.0f, BLACK, 30.0f\n";

namespace {

// These point at the running scenes and own nothing. A scene clears its pointer only while it
// still names that scene, so the late end of an old one cannot wipe out its successor's.
TrialMode* g_activeMode = nullptr;
TrialCharaSel* g_activeSelect = nullptr;
TrialMenu* g_activeMenu = nullptr;
// Last percentage sent to the fighter select's movie. It outlives that scene and stays empty until
// the movie has been set up once.
std::string g_shownPercentage;

constexpr const char* kSelectTexts = "trial_chara_sel.m4s";
constexpr const char* kSelectMovie = "trial_chara_sel.gfx";
constexpr const char* kListMovie = "trial_menu.gfx";
constexpr const char* kSelectTextFolder = "ui\\trial_mode\\localize";
constexpr const char* kLatestSelectTextFolder = "ui\\zenth_trial_mode\\localize";
constexpr const char* kListTextFolder = "ui\\command_list\\localize";
constexpr int32_t kMovieSlot = 0;
constexpr uint32_t kMovieLayer = 16;
constexpr uint32_t kGuideLayer = 255;
constexpr int32_t kVersusGroup = 1;
constexpr int32_t kDummyFighter = kTrialDummyFighter;
constexpr const char* kPortraitImage = "chara_graphic";
// The portrait is read as it lies or unpacked, whichever the file is.
constexpr uint32_t kPortraitLoadFlags = Eva::kEmFileDetectCompression;

// Null when the root services, the menu sounds or the music are not there, so callers test the
// result before use.
Game::Menu::MenuBgm* Music() {
    IRootServices* root = GetRootServices();
    Game::Menu::SoundPlayerManager* sounds = root != nullptr ? root->GetMenuSounds() : nullptr;
    return sounds != nullptr ? sounds->GetMenuBgm() : nullptr;
}

// Flag value 1 alone selects the latest set; without progress data the base set is used.
bool LatestSet() {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr && progress->GetTrialSetFlag() == 1;
}

NavigationResource* GuideResource() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetNavigationResource() : nullptr;
}

// Clear comes first, so showing the guide again does not add the same icons a second time.
void ShowGuide(Navigation* guide) {
    guide->Clear();
    guide->AddIcon(Navigation::kDecide);
    guide->AddText("ID_NAV_0000");
    guide->AddIcon(Navigation::kCancel);
    guide->AddText("ID_NAV_0001");
    guide->Apply();
    guide->Fade(0);
}

void SendLanguage(GFx::MovieHandle* movie) {
    const char* language = Game::GetUiLanguageCode();
    movie->Invoke("SetLanguage", GFx::ValueArray{GFx::Value(language != nullptr ? language : "")},
                  nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

int32_t TrialMovieNumber(const GFx::ValueArray& args, size_t index) {
    // A missing argument or one that is not a number gives -1, which the trial list's callbacks
    // reject as a level.
    if (index >= args.size() || args[index].GetType() != GFx::Value::kNumber) return -1;
    const double v = args[index].GetNumber();
    // NaN and numbers outside the trials' range count as none.
    if (!(v >= -1.0 && v <= 1000.0)) return -1;
    // Rounding goes down, not toward zero: 3.7 gives 3, and -0.5 gives -1 rather than passing for
    // trial 0. The range test above has to come first, since converting a double that does not fit
    // in the integer is undefined.
    return static_cast<int32_t>(std::floor(v));
}

const std::string& ShownTrialPercentage() {
    return g_shownPercentage;
}

// The set changes the folder as well as the archive's name, so both are chosen together here and
// in TrialListArchive.
const char* TrialSelectArchive(bool latestSet) {
    return latestSet ? "ui\\zenth_trial_mode\\zenth_trial_chara_sel.emz"
                     : "ui\\trial_mode\\trial_chara_sel.emz";
}

const char* TrialListArchive(bool latestSet) {
    return latestSet ? "ui\\zenth_trial_mode\\zenth_trial_menu.emz"
                     : "ui\\trial_mode\\trial_menu.emz";
}

std::string TrialPortraitPath(int32_t fighter, bool latestSet) {
    const char* code = Game::GetFighterCode(fighter);
    // A fighter without a code gets an empty path, and TrialMenu::Initialize then requests no
    // portrait. With the code ZEB and the base set the path ends in trial_menu_chara\ZEB.emz.
    if (code == nullptr || *code == '\0') return std::string();
    return std::string(latestSet ? "ui\\zenth_trial_mode\\trial_menu_chara\\"
                                 : "ui\\trial_mode\\trial_menu_chara\\") +
           code + ".emz";
}

std::string TrialPercentageText(int32_t cleared, int32_t total) {
    // A total of 0 gives 0 instead of a division by zero, and the clamp keeps a count above the
    // total at full. So 1 of 3 reads "33.33 %", 5 of 4 reads "100.00 %" and 0 of 0 reads "0.00 %".
    const double share =
        total > 0 ? std::clamp(static_cast<double>(cleared) / total, 0.0, 1.0) : 0.0;
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f %%", share * 100.0);
    return text;
}

int32_t CountClearedTrials(const Game::ProgressData* progress, bool latestSet) {
    if (progress == nullptr) return 0;
    // The set decides how many fighters are counted. The cleared flag itself is asked by fighter
    // and level, without the set.
    const int32_t fighters = latestSet ? kLatestTrialFighters : kBaseTrialFighters;
    int32_t cleared = 0;
    for (int32_t fighter = 0; fighter < fighters; ++fighter)
        for (int32_t level = 0; level < kTrialLevels; ++level)
            cleared += progress->IsTrialCleared(fighter, level) ? 1 : 0;
    return cleared;
}

// All three must hold: the previous edition is on, the base set is played and the notice has not
// been shown yet.
bool ShowsTrialNotice(bool previousEditionOn, bool latestSet, int32_t noticeShown) {
    return previousEditionOn && !latestSet && noticeShown == 0;
}

// Fills both player slots for the match. It expects ChooseTrialFighter to have put the fighter in
// the first slot and the trial file to be loaded, because the player setting is read from it.
void DecideTrialSlots(TrialModeData* data, int32_t level) {
    data->level = level;
    PlayerSelection& first = data->slots[0];
    const int8_t firstBytes[6] = {first.bytes[0], 0, 0, 1, 0, 0};
    // The loop starts at 1 because byte 0 already holds the chosen fighter.
    for (int i = 1; i < 6; ++i) first.bytes[i] = firstBytes[i];
    // The low eight bits are kept and stored as a signed byte: a setting of 5 stays 5, while 200
    // is stored as -56.
    first.bytes[6] = static_cast<int8_t>(data->file.GetPlayerSetting(level) & 0xFF);
    first.valid = 1;
    PlayerSelection& second = data->slots[1];
    // The second side is always the dummy fighter. It is written whole, so nothing from an earlier
    // match stays in these seven bytes.
    const int8_t secondBytes[7] = {kDummyFighter, 1, 0, 1, 0, 0, 0};
    for (int i = 0; i < 7; ++i) second.bytes[i] = secondBytes[i];
    second.cursorFighter = kDummyFighter;
    second.valid = 1;
}

// The old file goes before the new one is asked for, and the level returns to 0 so that the list
// opens on the new fighter's first trial.
void ChooseTrialFighter(TrialModeData* data, int32_t fighter) {
    data->file.Release();
    data->level = 0;
    // A fresh selection replaces the slot, so the settings of a trial decided earlier do not carry
    // over to the new fighter. The slot's valid flag is the one thing kept.
    PlayerSelection chosen;
    // Numbers outside 0 to 43 are stored as -1 and load nothing. The trial list then finds no
    // requested file and shows its notice.
    const bool roster = fighter >= 0 && fighter < Game::TrialFile::kFighterCount;
    chosen.bytes[0] = static_cast<int8_t>(roster ? fighter : -1);
    chosen.cursorFighter = roster ? fighter : -1;
    chosen.valid = data->slots[0].valid;
    data->slots[0] = chosen;
    if (roster) data->file.Load(fighter, data->latestSet);
}

// ---------------------------------------------------------------------------------------------
// TrialMode

TrialMode::TrialMode(const Event::EventCreateParam* param) : ModeScene(param, "TrialCharaSel") {}

TrialMode::~TrialMode() {
    if (g_activeMode == this) g_activeMode = nullptr;
}

TrialMode* TrialMode::GetActive() {
    return g_activeMode;
}

void TrialMode::Initialize() {
    EventBaseWithEC::Initialize();
    g_activeMode = this;
    // The set is read once here. The fighter select, the list and the match all take it from
    // data_, so they agree even if the progress flag changes while the mode runs.
    data_.latestSet = LatestSet();
    Event::IEventController* child = GetChildController();
    // Without a child controller no scenes are registered and no flow is prepared.
    if (child == nullptr) return;
    child->RegisterCreator("TrialCharaSel", &Event::CreateScene<TrialCharaSel>);
    child->RegisterCreator("TrialMenu", &Event::CreateScene<TrialMenu>);
    child->RegisterCreator("Versus", &Event::CreateScene<TrialVersus>);
    child->RegisterCreator("Battle", &Event::CreateScene<TrialBattle>);
    // The flow is prepared after the creators are registered, since its rows refer to the scenes
    // by those names.
    PrepareModeController(child, kTrialModeFlowTable);
}

void TrialMode::AfterStart() {
    CsSys::SetPresenceState(0, kTrialPresence);
}

// Handles two notifications of the versus screen itself and returns 0 for them. Everything else
// goes on to ModeScene. The name may be null, so it is tested before it is compared.
int TrialMode::OnNotify(int32_t code, const char* eventName, const char* controllerName,
                        intptr_t word1, intptr_t word2) {
    // The versus screen's end leads to the battle inside the mode; any other scene's signal
    // (the fighter select's cancel) leaves it.
    const bool versus = eventName != nullptr && std::string(eventName) == "Versus";
    if (code == Event::kEventNotifySignal && versus) {
        // The battle was prepared while the screen ran: it is the next scene.
        if (Event::IEventController* child = GetChildController())
            child->ExitCurrent(0, 0, 0, 1, 1);
        return 0;
    }
    // The menu music gives way to the battle's.
    if (code == Event::kEventNotifyStopped && versus) {
        if (Game::Menu::MenuBgm* music = Music()) music->FadeOut(kTrialMusicFadeFrames);
        return 0;
    }
    return ModeScene::OnNotify(code, eventName, controllerName, word1, word2);
}

// The trial file belongs to the mode, not to its scenes, and is let go here at the latest. The
// music crosses over to the track for leaving with the same fade length as before a battle.
void TrialMode::Finalize() {
    ModeScene::Finalize();
    data_.file.Release();
    if (Game::Menu::MenuBgm* music = Music())
        music->CrossFadeTo(kTrialMusicLeaveTrack, kTrialMusicFadeFrames);
    if (g_activeMode == this) g_activeMode = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TrialCharaSel

TrialCharaSel::TrialCharaSel(const Event::EventCreateParam* param) : EventBase(param) {}

// Finalize does nothing when it has already run, so the destructor can call it without knowing how
// the scene ended.
TrialCharaSel::~TrialCharaSel() {
    Finalize();
    if (g_activeSelect == this) g_activeSelect = nullptr;
}

TrialCharaSel* TrialCharaSel::GetActive() {
    return g_activeSelect;
}

void TrialCharaSel::Initialize() {
    // Without the mode's data the scene still loads, with the base set's archive, but OnSelect
    // then accepts no fighter.
    data_ = FindTrialData(this, 1);
    latest_ = data_ != nullptr && data_->latestSet;
    resource_.Load(TrialSelectArchive(latest_),
                   latest_ ? kLatestSelectTextFolder : kSelectTextFolder, kSelectTexts, nullptr);
    // The file of the last fighter goes: choosing again asks for the new one's.
    if (data_ != nullptr) data_->file.Release();
    guide_.Load(GuideResource());
    // From here on there is something to give back; Finalize does its work only while this is set.
    loaded_ = true;
}

// Returns 0 while the archive is loading and 1 when the scene may start. A failed archive also
// counts as ready: Start then runs without a movie and reports it instead of waiting for ever.
int TrialCharaSel::IsInitialized() {
    if (resource_.HasFailed()) return 1;
    if (!resource_.IsLoaded()) return 0;
    if (!movie_.IsValid()) {
        movie_ = Game::MakeResourceMovie(resource_, kSelectMovie, kMovieSlot);
        if (movie_.IsValid()) SetUpMovie();
    }
    return 1;
}

// Runs once, right after the movie is made. The callbacks are added before the movie first
// advances, and the values are sent after that.
void TrialCharaSel::SetUpMovie() {
    movie_.AddCallback("onSelectCharacter", [this](const GFx::ValueArray& args) {
        return GFx::Value(OnSelect(TrialMovieNumber(args, 0)));
    });
    movie_.AddCallback("onCancel",
                       [this](const GFx::ValueArray&) { return GFx::Value(OnCancel()); });
    movie_.Advance(0.0f);
    SendLanguage(&movie_);
    // The movie knows fighters by sort key, not by number. A slot holding -1, as before the first
    // choice, puts the cursor on fighter 0.
    const int32_t last = data_ != nullptr ? data_->slots[0].bytes[0] : -1;
    movie_.Invoke(
        "SetCharacterId",
        GFx::ValueArray{GFx::Value::Number(Game::GetFighterSortKey(last >= 0 ? last : 0))},
        nullptr);
    const Game::ProgressData* progress = Game::GetRootProgressData();
    const int32_t fighters = latest_ ? kLatestTrialFighters : kBaseTrialFighters;
    for (int32_t fighter = 0; progress != nullptr && fighter < fighters; ++fighter) {
        // A fighter gets the clear icon when no level is missing; the inner loop stops at the
        // first uncleared one. Without progress data the outer loop does not run and the
        // percentage reads "0.00 %".
        bool all = true;
        for (int32_t level = 0; level < kTrialLevels && all; ++level)
            all = progress->IsTrialCleared(fighter, level);
        if (all)
            movie_.Invoke("SetClearIcon",
                          GFx::ValueArray{GFx::Value::Number(Game::GetFighterSortKey(fighter)),
                                          GFx::Value::Boolean(true)},
                          nullptr);
    }
    const std::string percentage =
        TrialPercentageText(CountClearedTrials(progress, latest_), TrialTotal(latest_));
    movie_.Invoke("SetPercentage", GFx::ValueArray{GFx::Value(percentage)}, nullptr);
    g_shownPercentage = percentage;
    ShowGuide(&guide_);
}

void TrialCharaSel::Start() {
    AnnounceScene(GetName());
    g_activeSelect = this;
    // Cleared at the start and set by the first choice or cancel. From then on both callbacks do
    // nothing and no more input is sent, so the scene ends once.
    decided_ = false;
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kSceneTaskPriority, 0, 0, "TRIAL_MENU_UPDATE");
        owner->AddRenderTask(&renderTask_, kSceneTaskPriority, 0, 0, "TRIAL_MENU_RENDER");
        owner->AddPostUpdateTask(&postUpdateTask_, kSceneTaskPriority, 0, 0,
                                 "TRIAL_MENU_POST_UPDATE");
    }
    InstallStep(&updateTask_, this, &TrialCharaSel::UpdateTask);
    InstallStep(&renderTask_, this, &TrialCharaSel::RenderTask);
    InstallStep(&postUpdateTask_, this, &TrialCharaSel::PostUpdateTask);
    const Game::OptionData* options = Game::GetRootOptionData();
    Game::ProgressData* progress = Game::GetRootProgressData();
    // Missing option data counts as the previous edition being on. The notice still needs progress
    // data, because its flag is kept there.
    const bool previous = options == nullptr || options->IsPreviousEditionEnabled() != 0;
    if (progress != nullptr &&
        ShowsTrialNotice(previous, latest_, progress->GetTrialNoticeFlag())) {
        Result::RootResultDialogs()->Open(kTrialNoticeDialog, kTrialNoticeFlags, 0, 0);
        // Marked as shown as soon as the dialog is opened, so the next visit does not open it
        // again.
        progress->SetTrialNoticeFlag(1);
    }
    if (!movie_.IsValid()) {
        std::printf("scene: %s: its movie did not load\n", GetName());
        std::fflush(stdout);
    }
}

void TrialCharaSel::UpdateTask(Eva::EmTaskHandle*) {}

void TrialCharaSel::RenderTask(Eva::EmTaskHandle*) {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, kMovieLayer);
    guide_.Render(kGuideLayer);
}

// Input stops after the decision, but the movie and the guide keep moving while the scene fades
// out. Input is sent before the movie advances, so the same frame can act on it.
void TrialCharaSel::PostUpdateTask(Eva::EmTaskHandle*) {
    if (!decided_ && movie_.IsValid())
        Game::SendUiInput(&movie_, kTrialInputMask, 0, Pad::kInputLayerFree);
    Game::AdvanceMovie(&movie_);
    guide_.Update();
}

// Takes the movie's sort key and turns it back into a fighter number. A refused choice leaves
// decided_ unset, so the player can choose again.
const char* TrialCharaSel::OnSelect(int32_t sortKey) {
    if (decided_ || data_ == nullptr) return "select_chara";
    const int32_t fighter = Game::FindFighterBySortKey(sortKey);
    // Fighters 0..43 only: any other choice is no choice.
    if (fighter < 0 || fighter >= Game::TrialFile::kFighterCount) return "select_chara";
    decided_ = true;
    ChooseTrialFighter(data_, fighter);
    std::printf("scene: %s: fighter %d chosen\n", GetName(), fighter);
    std::fflush(stdout);
    // Exit code 0 follows the flow's row to TrialMenu, which reads the slot and the file prepared
    // just above.
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 1);
    return "select_chara";
}

const char* TrialCharaSel::OnCancel() {
    if (decided_) return "cancel";
    decided_ = true;
    // The mode's flow ends: back to the main menu.
    if (Event::IEventController* owner = GetParentController()) owner->Signal(0, 0);
    return "cancel";
}

// The tasks end first, so nothing draws or advances the movie any more. The callbacks hold this
// scene's pointer and are removed here; the movie itself stays until Finalize.
void TrialCharaSel::Stop() {
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    if (g_activeSelect == this) g_activeSelect = nullptr;
}

void TrialCharaSel::Finalize() {
    if (!loaded_) return;
    loaded_ = false;
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    // The movie was made from the resource, so it goes before the resource is unloaded.
    movie_.Reset();
    resource_.Unload();
    guide_.Unload();
}

// ---------------------------------------------------------------------------------------------
// TrialMenu

TrialMenu::TrialMenu(const Event::EventCreateParam* param) : EventBase(param) {}

TrialMenu::~TrialMenu() {
    Finalize();
    if (g_activeMenu == this) g_activeMenu = nullptr;
}

TrialMenu* TrialMenu::GetActive() {
    return g_activeMenu;
}

void TrialMenu::Initialize() {
    data_ = FindTrialData(this, 1);
    const bool latest = data_ != nullptr && data_->latestSet;
    // Byte 0 is the fighter that ChooseTrialFighter stored, or -1 when there is none.
    const int32_t fighter = data_ != nullptr ? data_->slots[0].bytes[0] : -1;
    if (latest)
        resource_.AddLocalizedTextTable(kListTextFolder, Game::Pause::kCommandListCommonTexts);
    // The fighter's command list texts are loaded with the archive, as the step texts of a trial
    // are ids from them. An empty name loads the archive without such a file.
    const std::string texts = Game::Pause::CommandList::CommandListFileName(fighter);
    resource_.Load(TrialListArchive(latest), kListTextFolder,
                   texts.empty() ? nullptr : texts.c_str(), nullptr);
    // Loading starts here and IsInitialized waits for it, so that Start can play the track at
    // once.
    if (Game::Menu::MenuBgm* music = Music()) music->Load();
    const std::string portrait = TrialPortraitPath(fighter, latest);
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    // If there is no path or the loader is not running, portraitFile_ stays null, which
    // IsPortraitSettled takes as settled.
    if (!portrait.empty() && loader != nullptr && loader->IsInitialized() != 0)
        portraitFile_ =
            loader->RequestRead(portrait.c_str(), kPortraitLoadFlags, nullptr, 0, nullptr);
    icons_.LoadCommandIcons();
    guide_.Load(GuideResource());
    loaded_ = true;
}

// Settled means that there is nothing left to wait for, not that there is a picture: a finished
// read, a failed one and one never requested all count.
bool TrialMenu::IsPortraitSettled() const {
    // A portrait that cannot be read leaves the list's own picture: it holds nothing up.
    return portraitFile_ == nullptr || portraitFile_->GetError() != 0 ||
           portraitFile_->GetState() == Eva::kEmFileStateComplete ||
           portraitFile_->GetState() == Eva::kEmFileStateFailed;
}

// Needs both the finished file and a valid movie, and does nothing once the portrait exists.
// IsInitialized calls it as soon as the movie is made.
void TrialMenu::MakePortrait() {
    if (portrait_ != nullptr || portraitFile_ == nullptr || !movie_.IsValid()) return;
    if (portraitFile_->GetState() != Eva::kEmFileStateComplete || portraitFile_->GetError() != 0)
        return;
    const void* data = portraitFile_->GetData();
    const int size = portraitFile_->GetSize();
    if (data == nullptr || size <= 0) return;
    portrait_ = Eva::EmTextureList::CreateFromEmb(data, static_cast<size_t>(size), 0, nullptr);
    const Eva::EmTexture* first = portrait_ != nullptr ? portrait_->GetTexture(0) : nullptr;
    // The first texture replaces the image of that name in the movie. If the file gives no usable
    // texture, the movie keeps its own picture.
    if (first != nullptr && first->GetDeviceTexture() != nullptr)
        movie_.ReplaceImageTexture(kPortraitImage, first->GetDeviceTexture());
    else
        std::printf("scene: %s: the portrait holds no picture\n", GetName());
    std::fflush(stdout);
}

void TrialMenu::ReleasePortrait() {
    // The textures go before the file whose bytes they were made from. Both pointers are set to
    // null, so a second call finds nothing to release.
    if (portrait_ != nullptr) portrait_->Destroy();
    portrait_ = nullptr;
    if (portraitFile_ != nullptr) portraitFile_->Release();
    portraitFile_ = nullptr;
}

// Returns 1 to start and 0 to be asked again. The trial file is looked at first: when it is
// missing, the scene starts at once for the notice, whatever else is still loading.
int TrialMenu::IsInitialized() {
    // No file asked for, or one that failed: the notice, then back to the fighter select.
    if (data_ == nullptr || !data_->file.IsRequested() || data_->file.HasFailed()) {
        fileMissing_ = true;
        return 1;
    }
    if (!data_->file.IsLoaded()) return 0;
    // Without the archive there can be no movie; the scene starts all the same and Start reports
    // it.
    if (resource_.HasFailed()) return 1;
    // Each part is asked every time, so that all of them go on loading meanwhile.
    const bool icons = icons_.RegisterCommandIcons();
    Game::Menu::MenuBgm* music = Music();
    // Music that fails does not hold the list: it then runs silently.
    const bool musicReady = music == nullptr || music->IsLoaded() || music->HasFailed();
    if (!resource_.IsLoaded() || !icons || !IsPortraitSettled() || !musicReady) return 0;
    if (!movie_.IsValid()) {
        // The icons' load options go into the movie, so it is made only after the icons are
        // registered.
        movie_ =
            Game::MakeResourceMovie(resource_, kListMovie, kMovieSlot, &icons_.GetLoadOptions());
        if (movie_.IsValid()) {
            SendLanguage(&movie_);
            MakePortrait();
        }
    }
    return 1;
}

void TrialMenu::Start() {
    AnnounceScene(GetName());
    g_activeMenu = this;
    decided_ = false;
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kSceneTaskPriority, 0, 0, "TRIAL_MENU_UPDATE");
        owner->AddRenderTask(&renderTask_, kSceneTaskPriority, 0, 0, "TRIAL_MENU_RENDER");
        owner->AddPostUpdateTask(&postUpdateTask_, kSceneTaskPriority, 0, 0,
                                 "TRIAL_MENU_POST_UPDATE");
    }
    InstallStep(&renderTask_, this, &TrialMenu::RenderTask);
    InstallStep(&postUpdateTask_, this, &TrialMenu::PostUpdateTask);
    // This branch returns before the callbacks, the save and the music. Setting decided_ keeps
    // input from the movie while the notice is open, and NoticeTask then leads back to the fighter
    // select.
    if (fileMissing_) {
        std::printf("scene: %s: the fighter's trials cannot be read\n", GetName());
        std::fflush(stdout);
        notice_ = Result::RootResultDialogs()->Open(kTrialFileMissingDialog, kTrialNoticeFlags, 0, 0);
        decided_ = true;
        InstallStep(&updateTask_, this, &TrialMenu::NoticeTask);
        return;
    }
    // The list is filled on the first update rather than here; FirstUpdate then puts the empty
    // UpdateTask in its place.
    InstallStep(&updateTask_, this, &TrialMenu::FirstUpdate);
    if (!movie_.IsValid()) {
        std::printf("scene: %s: its movie did not load\n", GetName());
        std::fflush(stdout);
    }
    if (movie_.IsValid()) {
        movie_.AddCallback("onDecide", [this](const GFx::ValueArray& args) {
            const int32_t level = TrialMovieNumber(args, 0);
            // Levels outside 0 to kTrialLevels - 1 are ignored, which covers the -1 that
            // TrialMovieNumber gives for a bad argument.
            if (!decided_ && data_ != nullptr && level >= 0 && level < kTrialLevels) {
                decided_ = true;
                // The slots have to be filled before leaving: TrialVersus builds its match from
                // them.
                DecideTrialSlots(data_, level);
                std::printf("scene: %s: trial %d chosen\n", GetName(), level);
                std::fflush(stdout);
                Leave(0);
            }
            return GFx::Value::Number(1.0);
        });
        movie_.AddCallback("onCancel", [this](const GFx::ValueArray&) {
            if (!decided_) {
                decided_ = true;
                Leave(1);
            }
            return GFx::Value::Number(1.0);
        });
        movie_.AddCallback("onCursorMove", [this](const GFx::ValueArray& args) {
            const int32_t level = TrialMovieNumber(args, 0);
            // Moving the cursor only changes the steps shown. data_->level keeps its value until a
            // trial is decided.
            if (level >= 0 && level < kTrialLevels) ListLevel(level);
            return GFx::Value::Number(1.0);
        });
        movie_.Advance(0.0f);
    }
    ShowGuide(&guide_);
    // Input is held in PostUpdateTask until this save is finished.
    Game::SaveDataController::GetInstance().RequestSave(0);
    if (Game::Menu::MenuBgm* music = Music()) music->Play(kTrialMusicTrack);
    if (Pad::System* pads = Pad::System::GetInstance())
        pads->SetAssignmentRecord(kTrialListAssignMode);
}

// Shows the steps of one trial. The old rows are cleared first, or a trial with two steps shown
// after one with five would keep three of the old ones.
void TrialMenu::ListLevel(int32_t level) {
    if (!movie_.IsValid() || data_ == nullptr) return;
    movie_.InvokeNoArgs("ClearAllTask", nullptr);
    const int32_t count = data_->file.GetStepCount(level);
    for (int32_t step = 0; step < count; ++step) {
        GFx::ValueArray args{GFx::Value::Number(step)};
        // The list takes the first three of a step's four texts, resolved to table ids. A text
        // that is not there is sent as "", so a row always has four arguments: the step number and
        // three texts.
        for (int32_t text = 0; text < 3; ++text) {
            const char* t = data_->file.GetStepText(0, text, level, step);
            args.push_back(GFx::Value(t != nullptr ? t : ""));
        }
        movie_.Invoke("SetTask", args, nullptr);
    }
}

void TrialMenu::FirstUpdate(Eva::EmTaskHandle*) {
    // Replacing itself before anything else makes this run once, even when the movie or the data
    // is missing and it returns early.
    InstallStep(&updateTask_, this, &TrialMenu::UpdateTask);
    if (!movie_.IsValid() || data_ == nullptr) return;
    const Game::ProgressData* progress = Game::GetRootProgressData();
    const int32_t fighter = data_->slots[0].bytes[0];
    // All levels' flags are sent first and then applied together by ApplyClearFlag.
    for (int32_t level = 0; level < kTrialLevels; ++level) {
        const bool cleared = progress != nullptr && progress->IsTrialCleared(fighter, level);
        movie_.Invoke("SetClearFlag",
                      GFx::ValueArray{GFx::Value::Number(level), GFx::Value::Boolean(cleared)},
                      nullptr);
    }
    movie_.InvokeNoArgs("ApplyClearFlag", nullptr);
    // After a battle this is the trial just played, because DecideTrialSlots stored it; after a
    // new choice of fighter it is 0.
    movie_.Invoke("SetCursorPos", GFx::ValueArray{GFx::Value::Number(data_->level)}, nullptr);
    ListLevel(data_->level);
}

void TrialMenu::UpdateTask(Eva::EmTaskHandle*) {}

// Waits until the notice is closed. If no dialog was opened, notice_ is 0 and the scene leaves on
// the first update. The task is replaced before leaving, so Leave is not called again on the next
// frame.
void TrialMenu::NoticeTask(Eva::EmTaskHandle*) {
    if (notice_ != 0 && Result::RootResultDialogs()->IsOpen(notice_)) return;
    InstallStep(&updateTask_, this, &TrialMenu::UpdateTask);
    Leave(1);
}

void TrialMenu::RenderTask(Eva::EmTaskHandle*) {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, kMovieLayer);
    guide_.Render(kGuideLayer);
}

void TrialMenu::PostUpdateTask(Eva::EmTaskHandle*) {
    // Input waits while the save data is written.
    if (!decided_ && movie_.IsValid() && !Game::SaveDataController::GetInstance().IsBusy())
        Game::SendUiInput(&movie_, kTrialInputMask, 0, Pad::kInputLayerFree);
    Game::AdvanceMovie(&movie_);
    guide_.Update();
}

// The code picks the row of the flow table: 0 goes on to Versus, 1 returns to TrialCharaSel.
void TrialMenu::Leave(int32_t code) {
    if (Event::IEventController* owner = GetParentController())
        owner->ExitCurrent(code, 0, 0, 0, 1);
}

// As in the fighter select, the tasks and callbacks end here, while the loaded parts stay until
// Finalize.
void TrialMenu::Stop() {
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    if (g_activeMenu == this) g_activeMenu = nullptr;
}

void TrialMenu::Finalize() {
    if (!loaded_) return;
    loaded_ = false;
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    // The order matters: the movie may show the portrait and the icons, so it goes before both of
    // them and before its archive.
    movie_.Reset();
    ReleasePortrait();
    resource_.Unload();
    icons_.Release();
    guide_.Unload();
}

// ---------------------------------------------------------------------------------------------
// TrialVersus

TrialVersus::TrialVersus(const Event::EventCreateParam* param) : VersusScene(param, kVersusGroup) {}

// Asks the flow for the row "Versus, 0, Battle" as soon as the screen has started, so the battle
// is prepared while the screen runs. The change itself waits for the screen's signal, which
// TrialMode::OnNotify answers.
void TrialVersus::AfterStart() {
    if (Event::IEventController* owner = GetParentController())
        owner->ChangeEventByFlow(GetName(), 0, 0, 0);
}

bool TrialVersus::MakeMatchInfo(int, int, Versus::MatchInfo* out) {
    const TrialModeData* data = FindTrialData(this, 1);
    // Without the mode's data there is no match, and the caller's record is left as it was.
    if (data == nullptr) return false;
    Versus::MatchInfo info;
    // The order sets the sides: the chosen fighter first, the dummy second, as DecideTrialSlots
    // filled them. The stage is always stage 0.
    const PlayerSelection* selections[2] = {&data->slots[0], &data->slots[1]};
    FillMatchPlayers(&info, selections, Game::GetStageCode(0));
    // The latest set is marked by one bit in the match's extra flags; the base set leaves them at
    // 0.
    info.extraFlags = data->latestSet ? 8192u : 0u;
    *out = info;
    return true;
}

}  // namespace Prelk::GameEvents
