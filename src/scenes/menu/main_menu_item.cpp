// The main menu's item movie and the mode settings it writes.
#include "scenes/menu/main_menu_item.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "data/menu/menu_resources.h"
#include "data/records/fight_request.h"
#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"
#include "input/pad_types.h"
#include "platform/afx_system.h"
#include "platform/app_settings.h"
#include "scene/event_controller.h"
#include "scenes/menu/menu_root_queries.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"

namespace Prelk::Game {

namespace {

// Runs the movie behind the main menu's lists and settings pages, and turns what the player picks
// there into progress records and observer calls. Load requests the files, IsReady is polled until
// the movie has reported its own load complete, and Start then hands it to three event tasks.
// Control runs both ways: OpenList, CloseList and StoreCursor leave flags that PostUpdate turns
// into movie calls, while the movie's callbacks arrive in Dispatch. The progress data is looked up
// afresh at each use and may be null, in which case nothing is read or stored.
constexpr const char* kItemMovie = "menu_item.gfx";
constexpr const char* kItemTextFile = "menu_item.m4s";
constexpr const char* kItemPatchTextFile = "menu_item_tu3.m4s";
constexpr int32_t kOpenListSe = 2;
constexpr int32_t kCloseListSe = 1;
constexpr int32_t kNoTimeLimitIndex = 3;
// Seconds in the upper 16 bits: 30 << 16 is 1966080. 0xFFFE0000 as a signed int is -131072, that
// is -2 in the same scale, and stands for no limit.
constexpr int32_t kTimeTable[4] = {30 << 16, 60 << 16, 99 << 16, static_cast<int32_t>(0xFFFE0000)};
constexpr int32_t kRoundsTable[4] = {1, 3, 5, 7};
constexpr int32_t kMiddleRow = 3;     // difficulty and rounds
constexpr int32_t kMiddleTimeRow = 2;  // 99 seconds
constexpr int kSeenBonus1 = 0;
constexpr int kSeenBonus2 = 1;
constexpr int kSeenBonusSwitch = 2;

ProgressData* Progress() {
    return GetRootProgressData();
}

// A numeric argument of a callback; anything missing or not a number is out of range.
int32_t Arg(const GFx::ValueArray& args, size_t i) {
    // The lowest int stands for no usable argument. It fails the index >= 0 checks of the tables,
    // so a missing row falls back to the default without a separate test.
    if (i >= args.size() || args[i].GetType() != GFx::Value::kNumber)
        return std::numeric_limits<int32_t>::min();
    return MenuNumberToInt(args[i].GetNumber());
}

// Takes a boolean or a number. Numbers are truncated first, so 0.5 counts as off and 1e300,
// saturated to the highest int, as on; a string, a missing argument or NaN is off.
bool ArgOn(const GFx::ValueArray& args, size_t i) {
    if (i < args.size() && args[i].GetType() == GFx::Value::kBoolean) return args[i].GetBool();
    const int32_t v = Arg(args, i);
    return v != 0 && v != std::numeric_limits<int32_t>::min();
}

GFx::Value Num(int32_t v) {
    return GFx::Value::Number(v);
}

// Saving on and the frame-rate mode not SMOOTH: only then does a battle record its replay.
bool RecordReplayAllowed() {
    const Afx::System* platform = Afx::System::GetInstance();
    return SaveDataController::GetInstance().IsSaveEnabled() &&
           (platform == nullptr || platform->GetFrameRateMode() != Afx::kFrameRateSmooth);
}

bool MainDialogActive() {
    GameEvents::IRootServices* root = GameEvents::GetRootServices();
    GameEvents::MessageBoxUtil* dialogs = root != nullptr ? root->GetMessageBox() : nullptr;
    return dialogs != nullptr && dialogs->IsActive(0);
}

}  // namespace

int32_t MenuNumberToInt(double number) {
    // NaN fails both comparisons below and would reach the cast, and casting a double outside the
    // int range is undefined in C++. What gets past the tests is cut towards zero, so -2.9 gives
    // -2.
    if (std::isnan(number)) return std::numeric_limits<int32_t>::min();
    if (number >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (number <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

int32_t DifficultyFromIndex(int32_t index) {
    return index >= 0 && index <= 7 ? index : kMiddleRow;
}
int32_t DifficultyToIndex(int32_t value) {
    return value >= 0 && value <= 7 ? value : kMiddleRow;
}
// Rows 0 to 3 give 1, 3, 5 and 7 rounds. In the fallback the 3 is a number of rounds, not a row.
int32_t RoundsFromIndex(int32_t index) {
    return index >= 0 && index < 4 ? kRoundsTable[index] : kMiddleRow;
}
int32_t RoundsToIndex(int32_t value) {
    for (int32_t i = 0; i < 4; ++i)
        if (kRoundsTable[i] == value) return i;
    return kMiddleRow;
}
int32_t TimeFromIndex(int32_t index) {
    return index >= 0 && index < 4 ? kTimeTable[index] : kTimeTable[kMiddleTimeRow];
}
// Compares exact values: a stored 45 << 16 is not rounded to a neighbour but shows as row 2, 99
// seconds.
int32_t TimeToIndex(int32_t value) {
    for (int32_t i = 0; i < 4; ++i)
        if (kTimeTable[i] == value) return i;
    return kMiddleTimeRow;
}

BonusUnlockItems GetBonusUnlockItems(bool stage1Unlocked, bool stage2Unlocked,
                                     bool switchUnlocked) {
    BonusUnlockItems items;
    // n packs the names from the front. With both stages unlocked no stage name is added, so a
    // locked switch then lands in names[0].
    int n = 0;
    if (!stage1Unlocked && stage2Unlocked)
        items.names[n++] = "BONUS_B";
    else if (!stage1Unlocked && !stage2Unlocked)
        items.names[n++] = "BONUS_NONE";
    else if (stage1Unlocked && !stage2Unlocked)
        items.names[n++] = "BONUS_A";
    if (!switchUnlocked) items.names[n++] = "BONUS_STAGE_NONE";
    return items;
}

MainMenuItem::~MainMenuItem() {
    // The tasks and the movie's callbacks hold a raw pointer to this object, so they are removed
    // before the movie and its data are let go.
    RemoveTasks();
    Unload();
}

void MainMenuItem::Load(MainMenuItemObserver* observer, int32_t layer) {
    mark_.Request(kRegistrationMarkArchive);
    resource_.AddLocalizedTextTable(kMainMenuLocalizeFolder, kItemPatchTextFile);
    resource_.Load(kMainMenuItemArchive, kMainMenuLocalizeFolder, kItemTextFile, nullptr);
    // Kept as a plain pointer, so the observer must stay alive while callbacks can arrive. Null is
    // accepted; Dispatch then answers 0 to the callbacks that need one.
    observer_ = observer;
    layer_ = layer;
}

bool MainMenuItem::IsReady() {
    if (loadComplete_ != 0) return true;
    // A movie whose files fail is not waited for: the menu runs without it, and its lists
    // never report a choice.
    if (!movie_.IsValid() && (resource_.HasFailed() || resource_.GetUtil() == nullptr)) {
        if (!failureLogged_)
            std::printf("main menu: the item movie %s did not load\n", kMainMenuItemArchive);
        failureLogged_ = true;
        return true;
    }
    if (movie_.IsValid()) {
        // No task advances the movie before Start, so the poll does it; the movie's script has to
        // run before it can report its load complete.
        AdvanceMovie(&movie_);
        return loadComplete_ != 0;
    }
    if (!mark_.Poll() || !resource_.IsLoaded()) return false;
    if (!CreateMovie()) return false;
    return loadComplete_ != 0;
}

bool MainMenuItem::CreateMovie() {
    // The mark's picture under its img:// name, in a table of the item's own that keeps the
    // bytes it points into. Without the mark (its request said why) the movie goes without it.
    GFx::FileTable::Create(&markTable_);
    markBytes_ = mark_.GetBytes();
    const uint8_t* picture = nullptr;
    uint32_t size = 0;
    if (markBytes_ != nullptr &&
        GetFirstMenuImage(markBytes_->data(), markBytes_->size(), &picture, &size))
        markTable_->AddFile(kRegistrationMarkName, picture, size);
    GFx::LoadOptions::Create(&loadOptions_);
    GFx::LoadOptions::SetFileTable(loadOptions_, &markTable_);
    GFx::FileTableHandle files;
    resource_.GetFileTable(&files);
    GFx::TranslationHandle texts;
    resource_.GetTranslation(&texts);
    GFx::MovieCreateParams params;
    params.translation = &texts;
    params.loadOptions = &loadOptions_;
    GFx::Manager::GetInstance()->CreateMovie(&movie_, kItemMovie, files, &params,
                                             kMainMenuItemLoaderSlot);
    if (!movie_.IsValid()) return false;
    SetMovieTranslation(&movie_, &texts);
    // Registered before the first advance, so that a callback made by the movie's first frame
    // already reaches Dispatch.
    RegisterCallbacks();
    movie_.Advance(0.0f);
    return true;
}

void MainMenuItem::Start(Event::IEventController* controller) {
    // The movie keeps what it loaded.
    resource_.Unload();
    firstUpdate_ = true;
    if (controller == nullptr) return;
    controller->AddUpdateTask(&updateTask_, kMainMenuItemPriority, 0, 0, "MENU_ITEM_UPDATE");
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(
            new Eva::EmTaskFunctor<MainMenuItem>(this, &MainMenuItem::Update));
    controller->AddRenderTask(&renderTask_, kMainMenuItemPriority, 0, 0, "MENU_ITEM_RENDER");
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(
            new Eva::EmTaskFunctor<MainMenuItem>(this, &MainMenuItem::Render));
    controller->AddPostUpdateTask(&postUpdateTask_, kMainMenuItemPriority, 0, 0,
                                  "MENU_ITEM_POSTUPDATE");
    if (!postUpdateTask_.IsNull())
        postUpdateTask_.SetFunctor(
            new Eva::EmTaskFunctor<MainMenuItem>(this, &MainMenuItem::PostUpdate));
}

void MainMenuItem::RemoveTasks() {
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
}

void MainMenuItem::Unload() {
    // The movie goes first because it uses the picture table, and the table is cleared before the
    // bytes it points into are released. With loadComplete_ back at 0, IsReady starts over.
    movie_.Reset();
    mark_.Release();
    if (markTable_) GFx::FileTable::Clear(markTable_);
    markBytes_.reset();
    resource_.Unload();
    loadComplete_ = 0;
}

// The list becomes current at once, but the movie hears of it in PostUpdate. A second call before
// then replaces the first, as there is one flag and one list.
void MainMenuItem::OpenList(int32_t list, bool withSound) {
    openPending_ = true;
    currentList_ = list;
    if (withSound) PlayMenuSe(kOpenListSe);
}

void MainMenuItem::CloseList(bool withSound) {
    closePending_ = true;
    // Noted now because Dispatch opens the next list straight after: with list 2 current,
    // CloseList and then OpenList(3) leave 2 to close and 3 to open. In the other order the new
    // list would be the one closed.
    listToClose_ = currentList_;
    if (withSound) PlayMenuSe(kCloseListSe);
}

void MainMenuItem::StoreCursor(int32_t list) {
    cursorPending_ = true;
    cursorList_ = list;
}

void MainMenuItem::Call(const char* name, const GFx::ValueArray& args, GFx::Value* result) {
    // Without a movie the call is dropped and result stays as the caller made it.
    if (movie_.IsValid()) movie_.Invoke(name, args, result);
}

void MainMenuItem::Update(Eva::EmTaskHandle*) {
    // Gives the movie one extra step in the first frame after Start; from then on PostUpdate does
    // the advancing.
    if (!firstUpdate_) return;
    firstUpdate_ = false;
    AdvanceMovie(&movie_);
}

void MainMenuItem::Render(Eva::EmTaskHandle*) {
    DrawMovie(&movie_, static_cast<uint32_t>(layer_));
}

void MainMenuItem::PostUpdate(Eva::EmTaskHandle*) {
    // Once an arcade, versus or challenge choice is confirmed, the movie still plays but gets no
    // more signals or input. Nothing sets forwarding_ back to true, so this lasts as long as the
    // object.
    if (!forwarding_) {
        AdvanceMovie(&movie_);
        return;
    }
    ProgressData* progress = Progress();
    // At most one request is served per frame: close before open, open before storing a cursor. On
    // a page change the old list backs out in one frame and the new one backs in during the next.
    if (closePending_) {
        Call("SetSignal", {Num(listToClose_), GFx::Value("BACKOUT")});
        Call("SetSignal", {Num(listToClose_), GFx::Value("HELP_BACKOUT")});
        closePending_ = false;
    } else if (openPending_) {
        Call("SetSignal", {Num(currentList_), GFx::Value("BACKIN")});
        Call("SetSignal", {Num(currentList_), GFx::Value("HELP_BACKIN")});
        openPending_ = false;
        int32_t cursor = 0;
        // Opening the top list resets the versus menu's cursor, opening the versus menu restores
        // it, and other lists start at row 0. After versus page 1 is cancelled, the versus menu
        // therefore returns with its cursor on 1.
        if (progress != nullptr) {
            ProgressData::MenuCursors& cursors = progress->GetMenuCursors();
            if (currentList_ == kListTop) {
                cursors.further.fill(0);
                cursors.versusMenu = 0;
                cursor = cursors.topList;
            } else if (currentList_ == kListVersus) {
                cursors.further.fill(0);
                cursor = cursors.versusMenu;
            }
        }
        Call("SetCursorPos", {Num(currentList_), Num(cursor)});
        Call("SetRecordReplayEnable", {Num(0), GFx::Value::Boolean(RecordReplayAllowed())});
    } else if (cursorPending_) {
        GFx::Value answer;
        Call("GetCursorindex", {Num(cursorList_)}, &answer);
        const int32_t cursor =
            answer.GetType() == GFx::Value::kNumber ? MenuNumberToInt(answer.GetNumber()) : -1;
        if (cursor != -1 && progress != nullptr) {
            ProgressData::MenuCursors& cursors = progress->GetMenuCursors();
            if (cursorList_ == kListTop) {
                cursors.topList = cursor;
                cursors.versusMenu = 0;
            } else {
                cursors.versusMenu = cursor;
            }
            cursors.further.fill(0);
        }
        cursorPending_ = false;
    }
    // Pad input is held back while a dialog is active or the save controller is busy, so a press
    // meant for a dialog does not also pick a row.
    if (!MainDialogActive() && !SaveDataController::GetInstance().IsBusy() &&
        observer_ != nullptr && observer_->GetMenuState() == 2) {
        // Called every frame, with an empty name when nothing was pressed.
        std::string name;
        GetUiInputName(&name, kMainMenuItemInputs, 0, Pad::kInputLayerFree);
        Call("Input", {Num(currentList_), GFx::Value(name)});
    }
    GFx::Value wait;
    Call("IsWait", {Num(currentList_)}, &wait);
    waiting_ = wait.GetBool() ? 1 : 0;
    AdvanceMovie(&movie_);
}

void MainMenuItem::RegisterCallbacks() {
    for (const char* name : kMainMenuItemCallbacks)
        movie_.AddCallback(name, [this, name](const GFx::ValueArray& args) {
            return Dispatch(name, args);
        });
}

// Falls into three parts: callbacks that work without an observer, a gate that answers 0 when
// there is none, then the choices and cancels that need it. Past the gate even an unknown name
// answers 1.
GFx::Value MainMenuItem::Dispatch(const char* name, const GFx::ValueArray& args) {
    const auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
    const GFx::Value done = GFx::Value::Number(1.0);
    ProgressData* progress = Progress();
    if (is("EILoadComplete")) {
        // The stored settings are sent before the flag is raised, so IsReady cannot report a
        // complete load while they are still to be sent.
        SendSettings();
        loadComplete_ = 1;
        return done;
    }
    if (is("onEndAction")) {
        if (!args.empty() && args[0].GetString() == "backin") SetNewMarks();
        return done;
    }
    if (is("MainMenuSoundPlay")) {
        const int32_t cue = Arg(args, 0);
        if (cue != std::numeric_limits<int32_t>::min()) PlayMenuSe(cue);
        return done;
    }
    if (is("EIVSMenu")) {
        const int32_t page = Arg(args, 0);
        CloseList(false);
        // Relies on the enum order: pages 0 to 2 are lists 3 to 5. Another value, say 5, just
        // closes the versus list and leaves the stored cursor as it was.
        if (page >= 0 && page <= 2) {
            OpenList(kListVersusPvP + page, true);
            if (progress != nullptr) {
                progress->GetMenuCursors().versusMenu = page;
                progress->GetMenuCursors().further.fill(0);
            }
        }
        return done;
    }
    if (is("EICancelVSPvPSettings") || is("EICancelVSPvCSettings") ||
        is("EICancelVSCvCSettings")) {
        CloseList(true);
        OpenList(kListVersus, false);
        return done;
    }
    if (is("EIFightRequestSettings")) {
        WriteFightRequest(args);
        if (observer_ != nullptr) observer_->OnFightRequestDecided();
        return done;
    }
    // The rest answer the observer; without one they do nothing.
    if (observer_ == nullptr) return GFx::Value::Number(0.0);
    if (is("EIMainMenuMode")) {
        const int32_t kind = Arg(args, 0);
        if (progress != nullptr) {
            progress->GetMenuCursors().topList = kind;
            progress->GetMenuCursors().versusMenu = 0;
            progress->GetMenuCursors().further.fill(0);
        }
        observer_->OnModeSelected(kind);
    } else if (is("EIArcadeSettings")) {
        forwarding_ = false;
        WriteArcade(args);
    } else if (is("EIVSPvPSettings") || is("EIVSPvCSettings") || is("EIVSCvCSettings")) {
        forwarding_ = false;
        // The same numbers index the versus records: 0 for PvP, 1 for PvC, 2 for CvC. The record
        // is written before StartVersus, so the observer finds the new settings in place.
        WriteVersus(is("EIVSPvPSettings") ? 0 : is("EIVSPvCSettings") ? 1 : 2, args);
        observer_->StartVersus();
    } else if (is("EIChallenge")) {
        forwarding_ = false;
        const int32_t kind = Arg(args, 0);
        // Kinds 1 and 2 become stages 0 and 1 and count as seen, which ends their new mark. Other
        // kinds are passed to the observer and change nothing in the progress data.
        if (progress != nullptr && (kind == 1 || kind == 2)) {
            progress->SetBonusSeen(kind == 1 ? kSeenBonus1 : kSeenBonus2);
            progress->SetLastBonusStage(kind - 1);
        }
        observer_->OnChallengeSelected(kind);
    } else if (is("EICancelMainMenuMode")) {
        // Cancels share the observer call with the choices: 12 when the top list is left, 11 when
        // one of the lists below it is.
        observer_->OnModeSelected(12);
    } else if (is("EICancelArcadeSettings") || is("EICancelTrainingSettings") ||
               is("EICancelChallenge")) {
        Call("SetNewIcon", {GFx::Value("DELETE")});
        observer_->OnModeSelected(11);
    } else if (is("EICancelVSMenu")) {
        observer_->OnModeSelected(11);
    }
    return done;
}

void MainMenuItem::SendSettings() {
    ProgressData* progress = Progress();
    if (progress == nullptr) return;
    const auto flag = [](int32_t v) { return GFx::Value::Number(v != 0 ? 1.0 : 0.0); };
    Call("SetArcadeSettings",
         {Num(DifficultyToIndex(progress->GetArcadeWord(0))),
          Num(RoundsToIndex(progress->GetArcadeWord(1))), Num(TimeToIndex(progress->GetArcadeWord(2))),
          flag(progress->GetArcadeWord(3)),
          flag(progress->GetArcadeWord(ProgressData::kArcadeReplayWord))});
    static constexpr const char* kVersusCalls[3] = {"SetPvPSettings", "SetPvCSettings",
                                                    "SetCvCSettings"};
    for (int32_t kind = 0; kind < 3; ++kind) {
        // Word 4 goes out before word 3, the order in which WriteVersus reads them. Word 3 is the
        // replay flag; the page for two computers has none, so its call carries four values
        // instead of five.
        GFx::ValueArray args{Num(DifficultyToIndex(progress->GetVersusWord(kind, 0))),
                             Num(RoundsToIndex(progress->GetVersusWord(kind, 1))),
                             Num(TimeToIndex(progress->GetVersusWord(kind, 2))),
                             flag(progress->GetVersusWord(kind, 4))};
        if (kind != 2) args.push_back(flag(progress->GetVersusWord(kind, 3)));
        Call(kVersusCalls[kind], args);
    }
    const FightRequest& request = progress->GetFightRequest();
    Call("SetFightRequestSettings",
         {Num(request.GetDisplaySetting0()), Num(request.Setting1), Num(request.Setting2),
          Num(request.Setting3), Num(request.Setting4), Num(request.Setting5),
          Num(request.Setting6)});
    const BonusUnlockItems items =
        GetBonusUnlockItems(progress->IsBonusStageUnlocked(0), progress->IsBonusStageUnlocked(1),
                            progress->IsBonusSwitchUnlocked());
    for (const char* name : items.names)
        if (name != nullptr) Call("UnlockItem", {GFx::Value(name)});
}

void MainMenuItem::SetNewMarks() {
    ProgressData* progress = Progress();
    if (progress == nullptr) return;
    if (currentList_ == kListChallenge) {
        // A stage counts as new from its unlocking until it is chosen through EIChallenge; showing
        // the mark does not use it up. The switch mark below is used up as soon as it is shown.
        const bool a = progress->IsBonusStageUnlocked(0) && !progress->IsBonusSeen(kSeenBonus1);
        const bool b = progress->IsBonusStageUnlocked(1) && !progress->IsBonusSeen(kSeenBonus2);
        if (a && b)
            Call("SetNewIcon", {GFx::Value("BONUS_AB")});
        else if (a)
            Call("SetNewIcon", {GFx::Value("BONUS_A")});
        else if (b)
            // With bonus stage 1 locked, stage 2 stands in the menu's first place.
            Call("SetNewIcon",
                 {GFx::Value(progress->IsBonusStageUnlocked(0) ? "BONUS_B" : "BONUS_A")});
    } else if (currentList_ == kListArcade && progress->IsBonusSwitchUnlocked() &&
               !progress->IsBonusSeen(kSeenBonusSwitch)) {
        Call("SetNewIcon", {GFx::Value("BONUS_STAGE")});
        progress->SetBonusSeen(kSeenBonusSwitch);
    }
}

void MainMenuItem::WriteArcade(const GFx::ValueArray& args) {
    ProgressData* progress = Progress();
    if (progress == nullptr) return;
    const int32_t timeIndex = Arg(args, 2);
    // words[4] carries the replay flag. It is read back under kArcadeReplayWord, not as arcade
    // word 4, which holds something else.
    std::array<int32_t, 5> words{};
    words[0] = DifficultyFromIndex(Arg(args, 0));
    words[1] = RoundsFromIndex(Arg(args, 1));
    words[2] = TimeFromIndex(timeIndex);
    // Until the switch is unlocked the bonus stages stay on.
    words[3] = !progress->IsBonusSwitchUnlocked() || ArgOn(args, 3) ? 1 : 0;
    // The test is on the movie's row, not on the stored time: row 3 turns the replay off, while a
    // row outside the table is stored as 99 seconds and may keep it.
    words[4] = RecordReplayAllowed() && ArgOn(args, 4) && timeIndex != kNoTimeLimitIndex ? 1 : 0;
    progress->SetArcadeSettings(words);
}

void MainMenuItem::WriteVersus(int32_t kind, const GFx::ValueArray& args) {
    ProgressData* progress = Progress();
    if (progress == nullptr) return;
    // The record of the page used last is the base (its difficulty stays for two players).
    std::array<int32_t, ProgressData::kVersusWords> words{};
    // Has to run before SetVersusKind below, which changes the record that counts as used last.
    for (int w = 0; w < ProgressData::kVersusWords; ++w)
        words[w] = progress->GetVersusWord(progress->GetVersusKind(), w);
    // Player against player has no difficulty: its values start one place earlier.
    const size_t first = kind == 0 ? 0 : 1;
    if (kind != 0) words[0] = DifficultyFromIndex(Arg(args, 0));
    // For two players {3, 1, 0, 1} reads as rounds row 3 (7 rounds), time row 1 (60 seconds), word
    // 4 off and a replay asked for. For the other kinds these values follow the difficulty.
    const int32_t timeIndex = Arg(args, first + 1);
    words[1] = RoundsFromIndex(Arg(args, first));
    words[2] = TimeFromIndex(timeIndex);
    words[4] = ArgOn(args, first + 2) ? 1 : 0;
    words[3] = kind != 2 && RecordReplayAllowed() && ArgOn(args, first + 3) &&
                       timeIndex != kNoTimeLimitIndex
                   ? 1
                   : 0;
    progress->SetVersusKind(kind);
    progress->SetVersusRecord(kind, words);
}

void MainMenuItem::WriteFightRequest(const GFx::ValueArray& args) {
    ProgressData* progress = Progress();
    if (progress == nullptr) return;
    // Starts from the stored request, so a field not set below keeps its value.
    FightRequest request = progress->GetFightRequest();
    const auto value = [&args](size_t i) {
        const int32_t v = Arg(args, i);
        return v == std::numeric_limits<int32_t>::min() ? 0 : v;
    };
    // Derived from the first argument, which Setting0 keeps in full: 5 gives Reserved 1 and
    // Setting0 5. A missing number counts as 0.
    request.Reserved = value(0) != 0 ? 1 : 0;
    request.Accepting = ArgOn(args, 7) ? 1 : 0;
    request.Setting0 = value(0);
    request.Setting1 = value(1);
    request.Setting2 = value(2);
    request.Setting3 = value(3);
    request.Setting4 = value(4);
    request.Setting5 = value(5);
    request.Setting6 = value(6);
    progress->SetFightRequest(request, true);
}

}  // namespace Prelk::Game
