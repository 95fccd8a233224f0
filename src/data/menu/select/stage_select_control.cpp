// The stage-select control over its movie.
#include "data/menu/select/stage_select_control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/menu/menu_resources.h"
#include "data/records/option_data.h"
#include "data/tables/game_helpers.h"
#include "data/tables/stage_table.h"
#include "input/pad_system.h"
#include "platform/afx_system.h"
#include "platform/timer.h"
#include "ui/flash_resource.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents::StageSelect {

// A cell's number is its position here, and the cursor, the lock test and the start position all
// index this table. "RND" and "RN2", the first and last entries, are the random cells.
const char* const kCellCodes[kCells] = {
    "RND", "BLD", "IND", "KOR", "ELV", "AFX", "LBX", "USA", "CHN", "HFP",
    "RUS", "BRA", "AFR", "VIE", "MAD", "JPN", "EUR", "SCO", "JPX", "BFU",
    "LAB", "RVR", "VCN", "CNX", "JUR", "BRX", "VNX", "TRN", "DET", "RN2",
};

namespace {

// Indexed by a queued signal's kind, and RunCountdown uses entry 2 directly, so the order must
// match the signal constants.
constexpr const char* kSignalNames[3] = {"DECIDE_STAGE", "MOVE_CURSOR", "TIME_LEFT"};
// The six latest stages' indices.
constexpr int32_t kFirstLatestStage = 24;
constexpr int32_t kLastLatestStage = 29;

// Longer codes are cut to fit and a null code leaves the field empty. The field is zeroed first,
// so code must not point into it.
void CopyCode(char (&out)[kCodeBytes], const char* code) {
    std::memset(out, 0, sizeof(out));
    if (code != nullptr) std::snprintf(out, sizeof(out), "%s", code);
}

uint32_t DecideMask() {
    Pad::System* pads = Pad::System::GetInstance();
    return pads != nullptr ? pads->GetDecideMask() : Pad::A;
}

// Without a running system a frame counts as a sixtieth of a second, so the countdown still moves.
float FrameSeconds() {
    Afx::System* system = Afx::System::GetInstance();
    return system != nullptr ? system->GetGameTimer()->GetDeltaSeconds() : 1.0f / 60.0f;
}

}  // namespace

ControlDlc4::ControlDlc4(SelectInfo* info, Game::Menu::SoundPlayer* sound, int32_t soundEnabled)
    : info_(info), sound_(sound), soundEnabled_(soundEnabled) {}

ControlDlc4::~ControlDlc4() {
    Unload();
}

bool ControlDlc4::IsCellLocked(int32_t cell) const {
    // An index outside the grid counts as unlocked. Random cells do too: their lookup gives -2,
    // which is not within 24 to 29.
    if (cell < 0 || cell >= kCells || (info_->flags & kLatestLocked) == 0) return false;
    const int32_t stage = Game::FindStageByCode(kCellCodes[cell]);
    return stage >= kFirstLatestStage && stage <= kLastLatestStage;
}

// Takes one step per call and wraps at the edges. When several direction bits are set the first
// match wins: up, down, left, then right. With ten columns and thirty cells, up from cell 3 gives
// -7, which wraps to 23.
int32_t ControlDlc4::StepCursor(int32_t cursor, uint32_t direction) {
    if ((direction & 0x1) != 0) {
        cursor -= kColumns;
        if (cursor < 0) cursor += kCells;
    } else if ((direction & 0x2) != 0) {
        cursor += kColumns;
        if (cursor >= kCells) cursor -= kCells;
    } else if ((direction & 0x4) != 0) {
        // Left and right wrap within their row: with ten columns, left from cell 10 goes through
        // 20 to 19, and right from 19 goes through 9 to 10.
        if (cursor % kColumns == 0) cursor += kColumns;
        cursor -= 1;
    } else if ((direction & 0x8) != 0) {
        if (cursor % kColumns == kColumns - 1) cursor -= kColumns;
        cursor += 1;
    }
    return cursor;
}

void ControlDlc4::Initialize() {
    const Game::OptionData* options = Game::GetRootOptionData();
    // The lock is written into the scene's own record. It is only ever added here, so a lock the
    // scene has set itself stays even when the option allows the latest edition.
    if (options != nullptr && !options->IsLatestEditionEnabled()) info_->flags |= kLatestLocked;
    // An adopted movie needs no archive, so files_ stays null in that case.
    if (!adopted_.IsValid()) {
        files_ = std::make_unique<Game::FileUtil4GFx>(kArchive, nullptr, nullptr);
        files_->Load();
    }
    // soundTaken_ pairs one Acquire with one Release in Unload, even if Initialize runs again.
    if (sound_ != nullptr && !soundTaken_) {
        sound_->Acquire();
        soundTaken_ = true;
    }
    listeners_.clear();
    signals_.clear();
}

// Meant to be polled: it answers false while sound or files are loading, and the call that finds
// both ready makes the movie. Later calls stop at the first line, so the language and the lock
// icons are sent once per movie.
bool ControlDlc4::IsReady() {
    if (movie_.IsValid()) return true;
    // A null sound player counts as loaded.
    if (sound_ != nullptr && !sound_->IsLoaded()) return false;
    if (adopted_.IsValid()) {
        movie_ = adopted_;
    } else {
        if (files_ == nullptr) return false;
        if (files_->HasFailed()) {
            // The screen cannot be shown: it ends at once and the scene keeps its stage.
            if (!failureLogged_) {
                std::printf("stage select: %s did not load; the screen is skipped\n", kArchive);
                std::fflush(stdout);
                failureLogged_ = true;
            }
            // Answering ready with the decided state lets a waiting caller move on instead of
            // polling forever. Start then finds no movie and skips the calls to it.
            state_ = kStateDecided;
            return true;
        }
        if (!files_->IsLoaded()) return false;
        GFx::FileTableHandle table;
        files_->GetFileTable(&table);
        GFx::Manager::GetInstance()->CreateMovie(&movie_, kMovie, table, nullptr, kMovieSlot);
        if (!movie_.IsValid()) {
            if (!failureLogged_) {
                std::printf("stage select: %s holds no %s; the screen is skipped\n", kArchive,
                            kMovie);
                std::fflush(stdout);
                failureLogged_ = true;
            }
            state_ = kStateDecided;
            return true;
        }
        GFx::TranslationHandle translation;
        files_->GetTranslation(&translation);
        Game::SetMovieTranslation(&movie_, &translation);
    }
    Game::SendLanguageToMovie(&movie_);
    // Relies on Initialize having set kLatestLocked already; a flag changed after this point would
    // not reach the icons.
    for (int32_t cell = 0; cell < kCells; ++cell)
        if (IsCellLocked(cell))
            movie_.Invoke("SetIconState",
                          GFx::ValueArray{GFx::Value(kCellCodes[cell]), GFx::Value::Number(1)},
                          nullptr);
    return true;
}

void ControlDlc4::RegisterCallbacks() {
    // The lambda keeps the name's pointer. That holds after the loop because string literals live
    // as long as the program.
    for (const char* name : {"SEL_START", "SEL_END", "PLAY_END", "REQUEST_SE"})
        movie_.AddCallback(name, [this, name](const GFx::ValueArray& args) {
            return Dispatch(name, args);
        });
}

// The movie drives the control's state from here: SEL_START opens input, SEL_END ends it and
// PLAY_END marks the screen as decided. An unknown name gets an empty value and changes nothing.
GFx::Value ControlDlc4::Dispatch(const char* name, const GFx::ValueArray& args) {
    if (std::strcmp(name, "SEL_START") == 0) {
        state_ = kStateSelecting;
        return GFx::Value("select start external interface.");
    }
    if (std::strcmp(name, "SEL_END") == 0) {
        state_ = kStateEnding;
        return GFx::Value("select end external interface.");
    }
    if (std::strcmp(name, "PLAY_END") == 0) {
        state_ = kStateDecided;
        return GFx::Value("select external interface.");
    }
    if (std::strcmp(name, "REQUEST_SE") == 0) {
        int32_t n = -1;
        // n indexes kRequestCues, so anything outside 0 to 4 is refused before the lookup. With
        // sound off a valid request still gets the normal answer.
        if (!Game::MovieArgToInt(args, 0, &n) || n < 0 || n > 4)
            return GFx::Value("error request sound.");
        if (sound_ != nullptr && soundEnabled_ != 0) sound_->PlaySe(kRequestCues[n]);
        return GFx::Value("request sound external interface.");
    }
    return GFx::Value();
}

void ControlDlc4::Start() {
    if (movie_.IsValid()) {
        // Callbacks go in before the first data is sent, so an event the movie raises in reply
        // finds its handler.
        RegisterCallbacks();
        movie_.Invoke("SendInitData",
                      GFx::ValueArray{GFx::Value::Number(info_->flags), GFx::Value(info_->cellCode)},
                      nullptr);
        movie_.Invoke("InitMsgBox", GFx::ValueArray{GFx::Value("ID_TU4_STG_NA")}, nullptr);
    }
    if ((info_->flags & kNoInput) == 0) {
        // The cursor starts on the cell named in the record. If no cell has that code, cursor_
        // keeps its value, and the listeners are still told the record's code.
        for (int32_t cell = 0; cell < kCells; ++cell)
            if (std::strcmp(kCellCodes[cell], info_->cellCode) == 0) {
                cursor_ = cell;
                break;
            }
        TellCursorMove(info_->cellCode);
    }
    if (sound_ != nullptr && !sound_->IsBgmPlaying()) sound_->PlayBgm(0);
}

// Can run more than once, as the destructor calls it too: handles and lists are simply empty the
// second time, and soundTaken_ prevents a second Release. The movie handles are dropped before the
// files they were made from.
void ControlDlc4::Unload() {
    listeners_.clear();
    signals_.clear();
    movie_.Reset();
    adopted_.Reset();
    if (files_ != nullptr) files_->Unload();
    files_.reset();
    if (soundTaken_ && sound_ != nullptr) sound_->Release(false);
    soundTaken_ = false;
}

void ControlDlc4::Render() {
    Game::DrawMovieWithKey(&movie_, &kRenderKey);
}

void ControlDlc4::Update() {
    // The countdown runs first so that a decision made by time running out is queued, sent and
    // played by the movie within the same update.
    RunCountdown();
    FlushSignals();
    Game::AdvanceMovie(&movie_);
}

void ControlDlc4::RunCountdown() {
    // A countdown at zero or below never runs, so time-up fires only once.
    if (!inputEnabled_ || (info_->flags & kCountdown) == 0 || (info_->flags & kCountdownHeld) != 0 ||
        state_ != kStateSelecting || !(countdown_ > 0.0f))
        return;
    const float before = countdown_;
    countdown_ -= FrameSeconds();
    if (countdown_ <= 0.0f) {
        // Time is up: the cell under the cursor is decided (nothing, when it is locked).
        Input(DecideMask());
        return;
    }
    const int32_t whole = static_cast<int32_t>(countdown_);
    // The movie hears only about changes of the whole second: going from 9.01 to 8.99 sends 8, and
    // the frames down to 8.0 send nothing. The frame that runs out has returned above and sends no
    // time.
    if (whole != static_cast<int32_t>(before) && movie_.IsValid())
        movie_.Invoke("SendSignal",
                      GFx::ValueArray{GFx::Value(kSignalNames[2]), GFx::Value::Number(whole)},
                      nullptr);
}

void ControlDlc4::FlushSignals() {
    if (state_ >= kStateEnding) {
        // The movie plays the decision: what was queued since is of no use to it.
        signals_.clear();
        return;
    }
    std::vector<Signal> queued;
    // The queue is emptied before the movie is called. A signal queued from inside a call then
    // waits for the next flush instead of changing the list being walked.
    queued.swap(signals_);
    for (const Signal& signal : queued)
        if (movie_.IsValid())
            movie_.Invoke("SendSignal",
                          GFx::ValueArray{GFx::Value(kSignalNames[signal.kind]),
                                          GFx::Value(signal.code)},
                          nullptr);
}

void ControlDlc4::TellCursorMove(const char* code) {
    // A copy: a listener may add or remove listeners while it is told.
    const std::vector<IControlListener*> listeners = listeners_;
    for (IControlListener* listener : listeners) listener->OnCursorMove(code);
}

void ControlDlc4::Input(uint32_t buttons) {
    if (!inputEnabled_ || state_ != kStateSelecting || (info_->flags & kNoInput) != 0) return;
    // Decide wins over a direction pressed in the same call.
    if ((buttons & DecideMask()) != 0) {
        const char* cell = kCellCodes[cursor_];
        CopyCode(info_->cellCode, cell);
        const char* stage = cell;
        // -2 is the lookup's answer for a random cell. The record then holds "RND" even when the
        // cursor is on "RN2", while the listeners are told the actual cell.
        if (Game::FindStageByCode(cell) == -2) {
            // Both random cells draw over every stage, the locked ones too.
            CopyCode(info_->cellCode, "RND");
            stage = Game::GetStageCode(Game::GetRandomStageAny());
            if (stage == nullptr) stage = "TRN";
        } else if (IsCellLocked(cursor_)) {
            return;
        }
        // An own copy, so the code handed to each listener does not depend on what an earlier one
        // did.
        const std::string decided = stage;
        Decide(decided.c_str());
        const std::vector<IControlListener*> listeners = listeners_;
        for (IControlListener* listener : listeners) {
            listener->OnCursorMove(cell);
            listener->OnDecide(decided.c_str());
        }
        return;
    }
    const uint32_t direction = buttons & 0xF;
    if (direction == 0) return;
    // StepCursor always stays on the grid, so cursor_ can index kCellCodes without a check.
    cursor_ = StepCursor(cursor_, direction);
    const char* code = kCellCodes[cursor_];
    MoveCursor(code);
    TellCursorMove(code);
}

void ControlDlc4::MoveCursor(const char* code) {
    signals_.push_back({kSignalMoveCursor, code != nullptr ? code : ""});
}

// Stores the stage and queues the signal but leaves state_ alone; that moves on when the movie
// calls back with SEL_END and PLAY_END.
void ControlDlc4::Decide(const char* code) {
    CopyCode(info_->decidedCode, code);
    signals_.push_back({kSignalDecide, code != nullptr ? code : ""});
}

// False for a null listener or one already in the list, so nobody is told twice. The list holds
// plain pointers and owns none of them: a listener must be removed before it is destroyed.
bool ControlDlc4::AddListener(IControlListener* listener) {
    if (listener == nullptr ||
        std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
        return false;
    listeners_.push_back(listener);
    return true;
}

void ControlDlc4::RemoveListener(IControlListener* listener) {
    if (listener == nullptr) return;
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

}  // namespace Prelk::GameEvents::StageSelect
