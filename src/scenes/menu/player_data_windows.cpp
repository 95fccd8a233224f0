// The player data scene's windows.
#include "scenes/menu/player_data_windows.h"

#include "battle/hud/pause/offline_menus.h"
#include "data/menu/simple_chara_select_window.h"
#include "data/records/player_data.h"
#include "data/records/progress_data.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"
#include "input/pad_types.h"
#include "scenes/menu/player_data_pages.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents {

namespace {

// Runs the small movies of the player data screens and turns their callbacks into result codes.
// Create makes a movie and, once it is valid, gives it its first data through the virtual
// SendInitial. Each later Update advances the movie and returns TakeResult, which also clears the
// code. Callbacks record a result and may change the page parameters or the stored menu cursor,
// but the change of page is left to the reader of the result. The menu's position lives in the
// root progress data, so it outlasts the window.
PlayerDataMovieMaker movieMaker = nullptr;

// Callbacks name their window in the first argument. An empty list or a non-string id is rejected
// before its text is read.
bool IsWindowId(const GFx::ValueArray& args, const char* id) {
    return !args.empty() && args[0].GetType() == GFx::Value::kString && args[0].GetString() == id;
}

// A missing or non-string argument becomes an empty string, which matches none of the commands it
// is compared with.
std::string Argument(const GFx::ValueArray& args, size_t index) {
    return index < args.size() && args[index].GetType() == GFx::Value::kString
               ? args[index].GetString()
               : std::string();
}

// The eight words after the item index: the versus menu's and seven further ones.
void ClearFurtherCursors(Game::ProgressData::MenuCursors* cursors) {
    // topList is deliberately left out: one caller has just written it and the other reads it
    // right afterwards.
    cursors->versusMenu = 0;
    for (int i = 0; i < 7; ++i) cursors->further[i] = 0;
}

}  // namespace

void SetPlayerDataMovieMaker(PlayerDataMovieMaker maker) {
    movieMaker = maker;
}

int32_t GetPlayerDataMenuCursor() {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    // Without progress data the menu starts on item 0.
    return progress != nullptr ? progress->GetMenuCursors().topList : 0;
}

void StorePlayerDataMenuCursor(int32_t index) {
    Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr) return;
    progress->GetMenuCursors().topList = index;
    // Runs even when the index is unchanged, so each store also forgets the positions kept below
    // the item.
    ClearFurtherCursors(&progress->GetMenuCursors());
}

// ---- windows on one movie ----

void PlayerDataMovieWindow::Create(const PlayerDataPageParam* param) {
    // An installed maker comes first and needs no owner. The owner is checked only on the default
    // path, which dereferences it.
    if (movieMaker != nullptr) {
        movie_ = movieMaker(movieName_);
    } else {
        if (owner_ == nullptr) return;
        movie_ = Game::MakeResourceMovie(*owner_, movieName_, 0);
    }
    // Without a valid movie no first data is sent, and Update answers kPdNoMovie.
    if (movie_.IsValid()) SendInitial(param);
}

void PlayerDataMovieWindow::Draw() {
    Game::DrawMovie(&movie_, kPdLayer);
}

int32_t PlayerDataMovieWindow::Update() {
    if (!movie_.IsValid()) return kPdNoMovie;
    // Advancing comes before TakeResult, so a result recorded during the advance is returned in
    // this frame, not the next.
    Game::AdvanceMovie(&movie_);
    return TakeResult();
}

void PlayerDataMovieWindow::Release() {
    // The registered lambdas capture this window, so callbacks are removed while the handle is
    // still valid, before Reset lets go of it.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
}

void PlayerDataMovieWindow::Call(const char* function, const GFx::ValueArray& args) {
    if (movie_.IsValid()) movie_.Invoke(function, args, nullptr);
}

void PlayerDataMovieWindow::SendInitialAction(int32_t direction) {
    // Every direction other than 1 gives "BACK_IN". A step to the next window sets 1 and so gets
    // the reverse.
    Call("SetInitialAction", {GFx::Value(direction == 1 ? "BACK_IN_REVERSE" : "BACK_IN")});
}

// ---- the menu ----

void PlayerDataUIMenu::SendInitial(const PlayerDataPageParam*) {
    // Registered before the first call, so a callback raised while the movie takes its initial
    // index is already heard.
    RegisterCallbacks();
    Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress != nullptr) ClearFurtherCursors(&progress->GetMenuCursors());
    Call("SetInitialIndex", {GFx::Value::Number(GetPlayerDataMenuCursor())});
}

void PlayerDataUIMenu::RegisterCallbacks() {
    movie_.AddCallback("EI_CALL_BACK", [this](const GFx::ValueArray& args) { return OnCallback(args); });
}

int32_t PlayerDataUIMenu::Update() {
    if (!movie_.IsValid()) return kPdNoMovie;
    // The pad is sent before the advance so the movie has this frame's input when it runs. Unlike
    // the record windows, the menu has no input flag to hold it back.
    Game::SendUiInput(&movie_, kPdMenuInputs, 0, Pad::kInputLayerFree);
    Game::AdvanceMovie(&movie_);
    return TakeResult();
}

// The signal's kind is ignored: any signal saves the item the movie stands on. This serves ways
// out that do not start from a movie command, since the commands store a cursor themselves.
void PlayerDataUIMenu::Signal(const PlayerDataSignal&) {
    if (!movie_.IsValid()) return;
    GFx::Value index;
    // If the movie cannot answer, the cursor stored earlier stays.
    if (!movie_.InvokeNoArgs("GetIndex", &index)) return;
    // Items 0..3; a movie's stray number must not leave a cursor no menu has.
    int32_t item = Game::Pause::ClampMovieNumber(index.GetNumber());
    // For example 7 becomes 3 and -2 becomes 0.
    item = item < 0 ? 0 : item > 3 ? 3 : item;
    StorePlayerDataMenuCursor(item);
}

GFx::Value PlayerDataUIMenu::OnCallback(const GFx::ValueArray& args) {
    if (!IsWindowId(args, kPdMenuId)) return GFx::Value("");
    const std::string command = Argument(args, 1);
    // Each command carries the cursor to remember and the result to report. Exiting stores 0, so
    // the menu next opens on its first item whatever was selected.
    static const struct {
        const char* command;
        int32_t cursor;
        int32_t result;
    } kCommands[] = {{"EXIT_PLAYER_DATA", 0, kPdExit},
                     {"GOTO_PLAYER_RECORD", 0, kPdPlayerRecord},
                     {"GOTO_CHARACTER_SELECT", 1, kPdCharacterSelect},
                     {"GOTO_REPLAY_CHANNEL", 2, kPdReplayChannel},
                     {"GOTO_LOCAL_BATTLE_LOG", 3, kPdBattleLog}};
    for (const auto& c : kCommands) {
        if (command != c.command) continue;
        // "GOTO_LOCAL_BATTLE_LOG", for instance, stores item 3, clears the further cursors and
        // leaves result 10 for the next Update.
        StorePlayerDataMenuCursor(c.cursor);
        result_ = c.result;
        return GFx::Value("");
    }
    // The end of the closing leaves the cursor alone. An unknown command changes neither cursor
    // nor result.
    if (command == "MSG_FINISHED") result_ = kPdFinished;
    return GFx::Value("");
}

// ---- captions, pictures, icons, the dimming layer ----

void PlayerDataUIPageTitle::SendInitial(const PlayerDataPageParam* param) {
    const int32_t kind = param != nullptr ? param->kind : -1;
    // -1 stands for missing parameters. Without a known kind the caption gets neither a title nor
    // a fade-in.
    if (kind != 0 && kind != 1) return;
    Call("Communicate", {GFx::Value("SET_TITLE"), GFx::Value(kind == 0 ? "ID_MEN_2224" : "ID_MEN_2225")});
    Call("Communicate", {GFx::Value("FADEIN"), GFx::Value("")});
}

void PlayerDataUIPageTitle::Signal(const PlayerDataSignal& signal) {
    // Only the empty signal fades the caption out; texts and numbers are ignored.
    if (signal.kind == PlayerDataSignal::kNone) Call("Communicate", {GFx::Value("FADEOUT"), GFx::Value("")});
}

void PlayerDataFinalActionWindow::Signal(const PlayerDataSignal& signal) {
    if (signal.kind == PlayerDataSignal::kText && signal.text != nullptr)
        Call("DoFinalAction", {GFx::Value(signal.text)});
}

const char* PlayerDataUIWndTitle::TitleId(int32_t kind, int32_t window) {
    // Rows are record kinds and columns are windows. The ids do not run in sequence (kind 0,
    // window 1 is "ID_PDT_1009"), so they cannot be computed from the window number.
    static const char* const kIds[2][3] = {{"ID_PDT_1000", "ID_PDT_1009", "ID_PDT_1001"},
                                           {"ID_PDT_2000", "ID_PDT_2001", "ID_PDT_2002"}};
    if (kind < 0 || kind > 1 || window < 0 || window > 2) return nullptr;
    return kIds[kind][window];
}

void PlayerDataUIWndTitle::SendInitial(const PlayerDataPageParam* param) {
    if (param == nullptr) return;
    const char* id = TitleId(param->kind, param->window);
    // A page outside the table gets no opening animation either.
    if (id == nullptr) return;
    Call("SetTitleName", {GFx::Value(id)});
    SendInitialAction(param->direction);
}

void PlayerDataUICharaImage::SendInitial(const PlayerDataPageParam* param) {
    if (param == nullptr) return;
    // The movie is given the display position, not the fighter's roster index.
    Call("SetCharacterId", {GFx::Value::Number(param->sortKey)});
    SendInitialAction(param->direction);
}

int32_t PlayerDataUIReplayIcon::IconValue(int32_t sortKey) {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr) return 0;
    // The record is kept by fighter, so the display position is translated first.
    const int32_t value = progress->GetPlayerRecord().GetFighterWord(
        Game::FindFighterBySortKey(sortKey), Game::PlayerRecord::kOnlineState);
    return value >= 0 && value <= 3 ? value : 0;
}

void PlayerDataUIReplayIcon::SendInitial(const PlayerDataPageParam* param) {
    if (param == nullptr) return;
    // Despite the function's name, the number sent here is the icon value 0..3, not a fighter.
    Call("SetCharacterId", {GFx::Value::Number(IconValue(param->sortKey))});
    SendInitialAction(param->direction);
}

void PlayerDataUITransparentBG::Draw() {
    // Drawn on layer 1, apart from the layer 16 the other windows use.
    Game::DrawMovie(&movie_, kPdBackgroundLayer);
}

void PlayerDataUITransparentBG::Signal(const PlayerDataSignal& signal) {
    if (signal.kind == PlayerDataSignal::kText && signal.text != nullptr)
        Call("SetAction", {GFx::Value(signal.text)});
}

// ---- the fighter select ----

void PlayerDataUISimpleCharacterSelect::Create(const PlayerDataPageParam* param) {
    if (window_ == nullptr) return;
    if (param == nullptr) {
        window_->Open(nullptr);
        return;
    }
    // The values are matched by position, so their order must follow the fields of
    // SimpleCharaSelectParam. The scroll position is not passed on.
    const SimpleCharaSelectParam open{param->kind, param->window, param->sortKey, param->direction};
    window_->Open(&open);
}

void PlayerDataUISimpleCharacterSelect::Draw() {
    if (window_ != nullptr) window_->Render(kPdLayer);
}

// Events not listed here count as nothing happening in the frame.
int32_t PlayerDataUISimpleCharacterSelect::MapEvent(int32_t event) {
    switch (event) {
    case SimpleCharaSelectWindow::kDecided: return kPdFighterChosen;
    case SimpleCharaSelectWindow::kBack: return kPdBack;
    case SimpleCharaSelectWindow::kFinished: return kPdFinished;
    default: return kPdNothing;
    }
}

int32_t PlayerDataUISimpleCharacterSelect::Update() {
    if (window_ == nullptr) return kPdNoMovie;
    // Overwritten on each call, so a result is never carried over from an earlier frame.
    result_ = MapEvent(window_->Update());
    return TakeResult();
}

void PlayerDataUISimpleCharacterSelect::Release() {
    // The window is closed but not deleted, because this wrapper does not own it.
    if (window_ != nullptr) window_->Close();
}

int32_t PlayerDataUISimpleCharacterSelect::GetSelection() const {
    return window_ != nullptr ? window_->GetSelectedIndex() : -1;
}

bool PlayerDataUISimpleCharacterSelect::HasMovie() const {
    return window_ != nullptr && window_->IsOpen();
}

// ---- record windows ----

void PlayerDataRecordWindow::Create(const PlayerDataPageParam* param) {
    // Must precede the base Create: that call reaches SendInitial, and the record windows read
    // param_ there, not the argument. A null argument leaves param_ as it was.
    if (param != nullptr) param_ = *param;
    PlayerDataMovieWindow::Create(param);
}

void PlayerDataRecordWindow::Signal(const PlayerDataSignal& signal) {
    // input_ starts at 0, so a record window leaves the pad alone until it is signalled a non-zero
    // number.
    if (signal.kind == PlayerDataSignal::kValue) input_ = signal.value;
}

void PlayerDataRecordWindow::RegisterCallbacks() {
    movie_.AddCallback("EI_CALL_BACK", [this](const GFx::ValueArray& args) { return OnCallback(args); });
}

void PlayerDataRecordWindow::SendPage(const char* group, const char* page, bool withSortKey) {
    // The page is sent in steps: scroll position, group and page name, the text itself, then the
    // opening animation.
    Call("SetInitialPosition", {GFx::Value::Number(param_.scrollX), GFx::Value::Number(param_.scrollY)});
    if (withSortKey)
        Call("CreateData", {GFx::Value(group), GFx::Value(page), GFx::Value::Number(param_.sortKey)});
    else
        Call("CreateData", {GFx::Value(group), GFx::Value(page)});
    // BuildText is the derived window's, and its text is kept so GetPageText returns exactly what
    // was sent.
    pageText_ = BuildText();
    Call("SetData", {GFx::Value(pageText_)});
    SendInitialAction(param_.direction);
}

GFx::Value PlayerDataRecordWindow::OnCallback(const GFx::ValueArray& args) {
    if (!IsWindowId(args, kPdRecordId)) return GFx::Value("");
    const int32_t result = Command(Argument(args, 1));
    // -1 means the command was not known, and an earlier result still waiting is kept.
    if (result >= 0) result_ = result;
    return GFx::Value("");
}

// Steps param_ at once, so GetPageParam already describes the page to open when the result is
// read. A window step returns a neutral 0, which the derived windows replace with their own code.
int32_t PlayerDataRecordWindow::Command(const std::string& command) {
    if (command == "GOTO_MENU") return kPdBack;
    if (command == "MSG_FINISHED") return kPdFinished;
    if (command == "GOTO_NEXT_WND") {
        // With windows 0..2, 2 wraps round to 0.
        param_.window = (param_.window + 1) % PlayerDataPages::kWindows;
        // The remainder keeps its sign in C++: from -5 the step gives -4 % 3 = -1, which is set to
        // 0.
        if (param_.window < 0) param_.window = 0;
        param_.direction = 1;
        return 0;
    }
    if (command == "GOTO_PREV_WND") {
        // Going back from window 0 leads to the last one.
        param_.window = param_.window - 1 < 0 ? PlayerDataPages::kWindows - 1 : param_.window - 1;
        // A stray number above the range, such as 7, would only drop to 6, so it is held to the
        // last window.
        if (param_.window >= PlayerDataPages::kWindows) param_.window = PlayerDataPages::kWindows - 1;
        param_.direction = 0;
        return 0;
    }
    return -1;
}

// ---- the player record ----

std::string PlayerDataUIPlayerRecord::BuildText() {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr) return std::string();
    std::string playTime;
    std::string text = PlayerDataPages::BuildPlayerRecordText(*progress, param_.window, &playTime);
    // The general page's time becomes the baseline RefreshPlayTime compares with; the other
    // windows leave it untouched.
    if (param_.window == 0) playTime_ = playTime;
    return text;
}

void PlayerDataUIPlayerRecord::SendInitial(const PlayerDataPageParam*) {
    Call("UnlockTitleUpdateContents", {GFx::Value::Number(1)});
    if (param_.kind == 0) {
        const char* page = PlayerDataPages::PlayerRecordPageName(param_.window);
        if (page != nullptr) SendPage("GRP_PLAYER_RECORD", page, false);
    }
    // Registered even when no page was sent, so the movie can still ask to go back or report its
    // closing.
    RegisterCallbacks();
}

int32_t PlayerDataUIPlayerRecord::Command(const std::string& command) {
    const int32_t result = PlayerDataRecordWindow::Command(command);
    // The base's neutral 0 becomes the player record's own window step, result 4.
    return result == 0 ? kPdNextPlayerWnd : result;
}

void PlayerDataUIPlayerRecord::RefreshPlayTime() {
    if (param_.kind != 0 || param_.window != 0) return;
    const Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr) return;
    const std::string text = PlayerDataPages::FormatPlayTime(progress->GetPlayerRecord().GetPlayTime());
    // The formatted texts are compared, so the movie is called only when the visible time changes.
    // The baseline moves on only after the new text was sent.
    if (movie_.IsValid() && text != playTime_) {
        Call("SetPlayTime", {GFx::Value(text)});
        playTime_ = text;
    }
}

int32_t PlayerDataUIPlayerRecord::Update() {
    if (!movie_.IsValid()) return kPdNoMovie;
    RefreshPlayTime();
    // Without the input flag the pad is held back, but the movie still advances and its animations
    // go on.
    if (input_ != 0) Game::SendUiInput(&movie_, kPdPlayerRecordInputs, 0, Pad::kInputLayerFree);
    Game::AdvanceMovie(&movie_);
    return TakeResult();
}

// ---- the character record ----

std::string PlayerDataUICharacterRecord::BuildText() {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr) return std::string();
    return PlayerDataPages::BuildCharacterRecordText(*progress, param_.window,
                                                     Game::FindFighterBySortKey(param_.sortKey));
}

void PlayerDataUICharacterRecord::SendInitial(const PlayerDataPageParam*) {
    if (param_.kind == 1) {
        const char* page = PlayerDataPages::CharacterRecordPageName(param_.window);
        if (page != nullptr) SendPage("GRP_CHARACTER_RECORD", page, true);
    }
    RegisterCallbacks();
}

void PlayerDataUICharacterRecord::RegisterCallbacks() {
    // The base keeps handling commands; the scroll report arrives under a second callback name.
    PlayerDataRecordWindow::RegisterCallbacks();
    movie_.AddCallback("EI_CALL_BACK_PARAMS", [this](const GFx::ValueArray& args) { return OnParams(args); });
}

int32_t PlayerDataUICharacterRecord::Command(const std::string& command) {
    const int32_t count = Game::GetSelectableFighterCount();
    if (command == "GOTO_NEXT_CHARA" || command == "GOTO_PREV_CHARA") {
        // An empty roster has no fighter to step to, and the remainder below would divide by zero.
        if (count <= 0) return -1;
        int32_t key = param_.sortKey;
        // A key outside the roster (a stray page) steps from the nearest end.
        key = key < 0 ? 0 : key >= count ? count - 1 : key;
        if (command == "GOTO_NEXT_CHARA") {
            // With ten fighters, key 9 goes to 0, and a stray 12 is first held to 9 and then also
            // goes to 0.
            param_.sortKey = (key + 1) % count;
            param_.direction = 1;
        } else {
            // Stepping back from key 0 gives the last fighter, 9 of ten.
            param_.sortKey = key - 1 < 0 ? count - 1 : key - 1;
            param_.direction = 0;
        }
        // param_.window is not changed, so the next fighter is shown on the same window.
        return kPdNextChara;
    }
    const int32_t result = PlayerDataRecordWindow::Command(command);
    return result == 0 ? kPdNextCharaWnd : result;
}

GFx::Value PlayerDataUICharacterRecord::OnParams(const GFx::ValueArray& args) {
    // Only the record movie's own report of where it is scrolled.
    if (!IsWindowId(args, kPdRecordId) || Argument(args, 1) != "MSG_SEND_PARAMETERS")
        return GFx::Value("");
    // Arguments 2 and 3 follow the window id and the message. They are kept in the page
    // parameters, so a window opened with those parameters starts at the same scroll position
    // through SendPage. No result is recorded.
    param_.scrollX = Game::MovieArgToClampedInt(args, 2, true);
    param_.scrollY = Game::MovieArgToClampedInt(args, 3, true);
    return GFx::Value("");
}

int32_t PlayerDataUICharacterRecord::Update() {
    if (!movie_.IsValid()) return kPdNoMovie;
    // This mask is the player record's 0xCF plus 0x500, so two further pad bits reach the movie.
    if (input_ != 0) Game::SendUiInput(&movie_, kPdCharacterRecordInputs, 0, Pad::kInputLayerFree);
    Game::AdvanceMovie(&movie_);
    return TakeResult();
}

}  // namespace Prelk::GameEvents
