// The arcade mode and its player entries, mode status and status display.
#include "scenes/offline/arcade_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/system/battle_system.h"

#include "data/records/progress_data.h"
#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "input/pad_list.h"
#include "input/pad_system.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "online/session/session_holder.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/arcade_battle.h"
#include "scenes/offline/arcade_progress_check.h"
#include "scenes/offline/arcade_scenes.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/closing_screens.h"
#include "scenes/offline/credit.h"
#include "scenes/offline/game_modes.h"
#include "scenes/offline/movie_scenes.h"
#include "scenes/offline/intrusion_detector.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/scene_tasks.h"
#include "scenes/offline/training_matchmaking.h"
#include "services/cs_sys.h"
#include "ui/message_box_util.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents::Arcade {
namespace {

// The texture file is kept while its textures live on its bytes.
constexpr uint32_t kStatusFileFlags = 0x4000;
constexpr uint32_t kStatusTextureFlags = 3;
// Sort layer 3, sub-group 12, order 2048: over the battle's HUD.
constexpr uint32_t kStatusLayer = 3;
constexpr uint32_t kStatusSubGroup = 12;
constexpr uint32_t kStatusOrder = 2048;
constexpr uint32_t kSampler = 0;
// The two sides' rectangles of the 1280 by 720 screen.
constexpr float kStatusRects[2][4] = {{372.0f, 64.0f, 560.0f, 92.0f},
                                      {718.0f, 64.0f, 906.0f, 92.0f}};
constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 720;
constexpr double kPi = 3.14159265358979323846;

// Fades out over half a second and stays dark the other half.
uint32_t BlinkColour(int32_t counter) {
    // The angle runs 3 degrees a frame from 90. Counter 0 gives sin 90 = 1 and alpha 255, counter
    // 10 gives sin 120 = 0.866 and alpha 221, counter 30 gives alpha 0. From 31 to 59 the sine is
    // negative and the clamp holds it at 0, which also keeps the cast to unsigned in range.
    const double alpha = std::sin((3.0 * counter + 90.0) * kPi / 180.0);
    const double clamped = std::clamp(alpha, 0.0, 1.0);
    const uint32_t a = static_cast<uint32_t>(std::lround(clamped * 255.0));
    // Only the alpha byte changes; the colour stays white, so the texture keeps its own colours.
    return (a << 24) | 0x00FFFFFFu;
}

}  // namespace

// The default selection comes from CharaCustomData and not from the zeros of the member
// initialisers, so even a first entry has to go through Reset.
PlayerEntry::PlayerEntry() {
    Reset();
}

void PlayerEntry::Reset() {
    const Game::CharaCustomData defaults;
    // The nine default bytes are split over two fields: bytes 0 to 7 go to selection, byte 8 to
    // selectionExtra. The copy takes its length from selection, so a change of that array's size
    // changes how much is read.
    std::memcpy(selection, defaults.bytes, sizeof selection);
    selectionExtra = defaults.bytes[8];
    carry0 = 0;
    carry1 = 0;
    continues = 0;
    run.reset();
    entered = 0;
}

ModeStatus::ModeStatus(Pad::ISystem* pads, DialogWaitQuery dialogWaiting)
    : pads_(pads), dialogWaiting_(std::move(dialogWaiting)) {}

Pad::ISystem* ModeStatus::Pads() const {
    // Resolved on each call, so with null pads the process-wide system need not exist yet when the
    // status is constructed.
    return pads_ != nullptr ? pads_ : Pad::System::GetInstance();
}

bool ModeStatus::DialogWaiting() const {
    // A query passed to the constructor replaces the root's dialogs altogether. Without a query, a
    // missing root or message box counts as no dialog waiting and the countdown runs on.
    if (dialogWaiting_) return dialogWaiting_();
    IRootServices* root = GetRootServices();
    MessageBoxUtil* dialogs = root != nullptr ? root->GetMessageBox() : nullptr;
    return dialogs != nullptr && dialogs->IsWaitingInput(0);
}

// A side in its continue countdown still counts as playing, so a game is not over while somebody
// may yet continue. While the status is locked the answer is 0 for both sides.
int32_t ModeStatus::IsPlaying(int32_t side) {
    if (!Valid(side) || locked_ != 0) return 0;
    const int32_t state = sides_[side].state;
    return state == kStatePlaying || state == kStateContinue ? 1 : 0;
}

void ModeStatus::SetSideActive(int32_t side, int32_t value) {
    if (Valid(side)) sides_[side].entryAllowed = value;
}

void ModeStatus::SetEntryAllowedExcept(int32_t side, int32_t value) {
    // The side named is the one left alone: side 0 writes the flag of side 1 and the other way
    // round.
    if (Valid(side)) SetSideActive(1 - side, value);
}

void ModeStatus::SetEntryAllowedAll(int32_t value) {
    SetSideActive(0, value);
    SetSideActive(1, value);
}

// Three things must hold: the status is not locked, the side's entry flag is set, and the side is
// not being played or in the one-step out state. A side in its countdown can enter, which is how
// it may continue.
int32_t ModeStatus::CanEnter(int32_t side) {
    if (!Valid(side) || locked_ != 0 || sides_[side].entryAllowed == 0) return 0;
    const int32_t state = sides_[side].state;
    return state == kStateNotInGame || state == kStateContinue || state == kStateGameOver ? 1 : 0;
}

// Leaving the countdown forgets its frames, leaving game over its timer.
void ModeStatus::ChangeState(Side& side, int32_t state) {
    // Only the timers are cleared here. continueResult keeps its last value, so an accepted result
    // stays readable after the side plays again, until the next defeat resets it.
    if (side.state == kStateContinue && state != kStateContinue) side.continueCountdown = 0;
    if (side.state == kStateGameOver && state != kStateGameOver) side.gameOverTimer = 0;
    side.state = state;
}

void ModeStatus::SetPlaying(int32_t side) {
    if (Valid(side)) ChangeState(sides_[side], kStatePlaying);
}

void ModeStatus::OnSideDefeated(int32_t side) {
    // A defeat reported again during the countdown is ignored; otherwise each report would put the
    // countdown back to 600.
    if (!Valid(side) || sides_[side].state == kStateContinue) return;
    Side& s = sides_[side];
    ChangeState(s, kStateContinue);
    // ChangeState leaves the old result in place. Without this line a side that continued once
    // before would still read as accepted, Update would not count down, and EntryFollower would
    // see no new change to count.
    s.continueResult = kContinueCounting;
    s.continueCountdown = kContinueFrames;
}

void ModeStatus::OnSideOut(int32_t side) {
    if (Valid(side)) ChangeState(sides_[side], kStateOut);
}

void ModeStatus::OnGameOver(int32_t side) {
    // A repeated report must not restart the 240 frames.
    if (!Valid(side) || sides_[side].state == kStateGameOver) return;
    Side& s = sides_[side];
    ChangeState(s, kStateGameOver);
    s.gameOverTimer = kGameOverFrames;
    // Runs after the state change, so this side no longer counts as playing. If the other one does
    // not play either, the other side's entry is closed, while this side keeps its own flag and
    // may still enter from game over.
    if (IsPlaying(0) == 0 && IsPlaying(1) == 0) SetEntryAllowedExcept(side, 0);
}

int32_t ModeStatus::GetContinueState(int32_t side) {
    return Valid(side) ? sides_[side].state : 0;
}

int32_t ModeStatus::GetContinueAnswer(int32_t side) {
    return Valid(side) ? sides_[side].continueResult : 0;
}

int32_t ModeStatus::GetContinueTime(int32_t side) {
    return Valid(side) ? sides_[side].continueCountdown : 0;
}

int32_t ModeStatus::GetGameOverTimer(int32_t side) const {
    return Valid(side) ? sides_[side].gameOverTimer : 0;
}

int32_t ModeStatus::IsEntryAllowed(int32_t side) const {
    return Valid(side) ? sides_[side].entryAllowed : 0;
}

// Called from Update for a side in the continue state, so the index is not checked here. Each call
// does one thing: accept, hurry, count one frame down, or decline once the countdown stands at 0.
void ModeStatus::CountdownStep(int32_t side) {
    Side& s = sides_[side];
    s.continueResult = kContinueCounting;
    if (s.continueCountdown < 0) s.continueCountdown = 0;
    if (s.continueCountdown != 0) {
        // A side that may not enter (a challenger holds it) waits with its countdown.
        if (s.entryAllowed == 0) return;
        // Each side reads its own pad, so a player can only accept or hurry his own countdown.
        Pad::PadImpl pad(side, Pad::kInputLayerFree, Pads());
        const uint32_t pressed = pad.GetTrigger();
        // The continue button is tested first and wins when both kinds are pressed in one frame.
        if ((pressed & kContinueButton) != 0)
            s.continueResult = kContinueAccepted;
        else if ((pressed & kHurryButtons) != 0)
            s.continueCountdown = s.continueCountdown / 60 * 60;
        else
            --s.continueCountdown;
        // The frame that brings the countdown to 0 still ends as counting; the decline follows on
        // the next call.
        return;
    }
    // Time is up: the menus go back to the player who has the menu input.
    Pad::ISystem* pads = Pads();
    const int32_t menuPlayer = pads->GetPrimaryPlayer();
    // With menu player 1, player 0 is marked as not joined and player 1's device moves to slot 0.
    // With menu player 0, slot 0 gets its own device again. Any other value leaves the pads as
    // they are, but the countdown is declined all the same.
    if (menuPlayer == 0 || menuPlayer == 1) {
        pads->SetJoined(1 - menuPlayer, 0);
        pads->SetFreeMode(1);
        pads->AssignDevice(0, pads->GetDevice(menuPlayer));
    }
    // The side leaves the countdown in steps, one per Update: declined now, out on the next call,
    // game over with its 240 frames on the one after. The result thus stays visible for a frame to
    // those who poll it.
    s.continueResult = kContinueDeclined;
}

void ModeStatus::Update() {
    // A lock freezes countdowns, game over timers and state changes of both sides where they
    // stand.
    if (locked_ != 0) return;
    // One continue press a frame: the side that takes it keeps it from the other.
    bool pressTaken = false;
    // Side 0 is visited first and the flag lasts for one pass, so it is side 0's acceptance that
    // holds back side 1's countdown and button reading.
    for (int32_t i = 0; i < 2; ++i) {
        Side& s = sides_[i];
        switch (s.state) {
            case kStateContinue:
                if (s.continueResult == kContinueCounting) {
                    if (pressTaken || DialogWaiting()) break;
                    CountdownStep(i);
                    if (s.continueResult == kContinueAccepted) pressTaken = true;
                } else if (s.continueResult == kContinueAccepted) {
                    // An accepted side stays in this state until OnContinueAccepted or another
                    // call moves it on; Update itself does not make it play.
                    pressTaken = true;
                } else if (s.continueResult == kContinueDeclined) {
                    ChangeState(s, kStateOut);
                }
                break;
            case kStateGameOver:
                // The timer runs only while the other side plays or counts down. With nobody
                // playing, the side stays in game over instead of falling back to not in game.
                if (IsPlaying(0) == 0 && IsPlaying(1) == 0) break;
                // The change comes on the 240th counted frame. Once not in game, the display can
                // call for a player on this side again.
                if (--s.gameOverTimer <= 0) ChangeState(s, kStateNotInGame);
                break;
            case kStateOut:
                ChangeState(s, kStateGameOver);
                s.gameOverTimer = kGameOverFrames;
                if (IsPlaying(0) == 0 && IsPlaying(1) == 0) SetEntryAllowedExcept(i, 0);
                break;
            default:
                break;
        }
    }
}

std::string StatusTexturePath(const char* language) {
    return std::string("ui\\arcade_status\\") + (language != nullptr ? language : "") +
           "\\arcade_status.tex.emz";
}

StatusDisplay::~StatusDisplay() {
    ReleaseTexture();
}

void StatusDisplay::RequestTexture(const char* language) {
    ReleaseTexture();
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    // Without a working loader no request is made, and IsTextureReady then answers true, so the
    // mode starts without the texture instead of waiting for it.
    if (loader == nullptr || loader->IsInitialized() == 0) return;
    request_ = Eva::EmRequestRead(StatusTexturePath(language).c_str(), kStatusFileFlags);
}

// This does more than ask: the call that finds the file complete also creates the textures. It has
// to be polled for the display to get its texture.
bool StatusDisplay::IsTextureReady() {
    if (textures_ != nullptr || request_ == nullptr) return true;
    const int state = request_->GetState();
    if (state == Eva::kEmFileStateComplete) {
        if (request_->GetData() != nullptr && request_->GetSize() > 0)
            textures_ = Eva::EmTextureList::CreateFromEmbKeep(
                request_->GetData(), static_cast<size_t>(request_->GetSize()),
                kStatusTextureFlags, nullptr);
        // A damaged bundle leaves the display without texture.
        if (textures_ == nullptr) ReleaseTexture();
        return true;
    }
    // An error reported in a state other than failed also ends the wait; otherwise the mode could
    // be held in its loading for good.
    if (state == Eva::kEmFileStateFailed || request_->GetError() != 0) {
        ReleaseTexture();
        return true;
    }
    return false;
}

// Both pointers end up null, so it can be called repeatedly: RequestTexture, the mode's Finalize
// and the destructor all do so.
void StatusDisplay::ReleaseTexture() {
    // The textures are made in place from the file's bytes: they go first.
    if (textures_ != nullptr) textures_->Destroy();
    textures_ = nullptr;
    if (request_ != nullptr) request_->Release();
    request_ = nullptr;
}

void StatusDisplay::On(Game::ModeStatus* status, float offsetX, float offsetY) {
    // The status is borrowed, not owned, and must outlive the time the display is on. Off leaves
    // the pointer set, but Update does not touch it while off.
    status_ = status;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    on_ = 1;
}

void StatusDisplay::Off() {
    on_ = 0;
    for (Side& side : sides_) side = Side{};
}

void StatusDisplay::Update(bool battleEnding) {
    if (on_ == 0 || status_ == nullptr) return;
    for (int32_t i = 0; i < 2; ++i) {
        Side& side = sides_[i];
        const int32_t lastCounter = side.blinkCounter;
        // Each frame starts from a hidden side with no digit. Only the blink counter carries over,
        // and only while the side keeps calling for a player, so a new call begins fully visible
        // at counter 0.
        side = Side{};
        const int32_t otherState = status_->GetState(1 - i);
        switch (status_->GetState(i)) {
            case kStateNotInGame:
                if (otherState == kStatePlaying || otherState == kStateContinue) {
                    // Each side has its own row for the call: side 0 shows row 1, side 1 shows row
                    // 2.
                    side.displayState = i + 1;
                    side.blinkCounter = (lastCounter + 1) % kStatusBlinkFrames;
                }
                break;
            case kStateContinue:
                side.displayState = kStatusDisplayContinue;
                // A countdown that stands at its first frame would read 10: the texture's
                // last digit is 9.
                side.digit = std::clamp(status_->GetContinueCountdown(i) / 60, 0, 9);
                break;
            case kStateGameOver:
                side.displayState = kStatusDisplayGameOver;
                break;
            default:
                break;
        }
        // This overrides the row chosen above for a side that may not enter. It is hidden while
        // locked or while the battle still goes on. As the battle ends, a call or countdown (rows
        // 1 to 3) becomes the waiting row; game over, row 4, stays.
        if (status_->CanEnter(i) == 0) {
            if (status_->IsLocked() != 0 || !battleEnding) {
                side.displayState = -1;
            } else if (side.displayState >= 1 && side.displayState <= 3) {
                // The whole side is reset first so that the countdown digit is not drawn over the
                // waiting row and the row does not blink.
                side = Side{};
                side.displayState = kStatusDisplayWait;
            }
        }
    }
}

// A side adds at most two quads, its state row and its digit, so the four places are enough for
// both sides.
int32_t StatusDisplay::CollectQuads(Quad (&out)[4]) const {
    int32_t count = 0;
    if (on_ == 0) return 0;
    const float rowHeight = 1.0f / static_cast<float>(kStatusRows);
    for (int32_t i = 0; i < 2; ++i) {
        const Side& side = sides_[i];
        // The digit of a hidden side may still be set, so the display state alone decides whether
        // anything is drawn.
        if (side.displayState < 0) continue;
        // The counter is 0 in every row that does not blink, which gives full alpha.
        const uint32_t colour = BlinkColour(side.blinkCounter);
        const float* r = kStatusRects[i];
        // Rows are equal slices of the texture's height: row 3 covers v 0.2 to 0.267. Digit 7 is
        // row 5 + 7 = 12 and covers 0.8 to 0.867. Both quads use the same rectangle, so the digit
        // must be added second to lie on top of its row.
        auto add = [&](int32_t row) {
            out[count++] = Quad{r[0] + offsetX_, r[1] + offsetY_, r[2] + offsetX_, r[3] + offsetY_,
                                row * rowHeight, (row + 1) * rowHeight, colour};
        };
        add(side.displayState);
        if (side.digit >= 0) add(kStatusDigitRow + side.digit);
    }
    return count;
}

void StatusDisplay::Draw() const {
    if (textures_ == nullptr) return;
    const Eva::EmTexture* texture = textures_->GetTexture(0);
    Eva::EmRenderSystem* render = Eva::EmRenderSystem::GetInstance();
    Eva::EmRenderView* view = render != nullptr ? render->GetRenderView() : nullptr;
    // All early returns stand before the sort key is pushed, so each push below meets its pop.
    if (texture == nullptr || view == nullptr) return;
    Quad quads[4];
    const int32_t count = CollectQuads(quads);
    if (count == 0) return;
    Eva::EmRenderState* state = view->GetRenderState();
    state->PushSortKey();
    // The current group is read back and kept; only the layer, sub-group and order are replaced.
    state->SetSortKeyParts(kStatusLayer, state->GetSortKeyParts().group, kStatusSubGroup,
                           kStatusOrder);
    state->ApplySortKey();
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
    // The rectangles are in 1280 by 720 units, so that size is set for the drawing and the
    // caller's size is put back afterwards.
    view->GetScreenSize(&savedWidth, &savedHeight);
    view->SetScreenSize(kScreenWidth, kScreenHeight);
    state->SetSamplerFilter(kSampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                            Eva::kEmFilterLinear, 1);
    state->SetBlendState(0, Eva::kEmBlendAlpha);
    state->SetDepthState(0, 0);
    texture->Bind(view, kSampler);
    for (int32_t q = 0; q < count; ++q) {
        const Quad& quad = quads[q];
        const uint32_t colours[Eva::kEmCornerCount] = {quad.colour, quad.colour, quad.colour,
                                                       quad.colour};
        Eva::EmDrawScreenRect(view, Eva::EmRect{quad.left, quad.top, quad.right, quad.bottom},
                              Eva::EmUvRect{0.0f, quad.v0, 1.0f, quad.v1}, colours, 0.0f);
    }
    // Sampler and depth are set to fixed values here, whereas the screen size and sort key return
    // to what they were before.
    state->SetSamplerFilter(kSampler, Eva::kEmFilterPoint, Eva::kEmFilterPoint,
                            Eva::kEmFilterLinear, 1);
    state->SetDepthState(1, 1);
    view->SetScreenSize(savedWidth, savedHeight);
    state->PopSortKey();
    // The popped key has to be applied again, just as the new one was above.
    state->ApplySortKey();
}

// Makes the present states the baseline, so Follow reacts only to what changes afterwards.
void EntryFollower::Record(Game::ModeStatus& status) {
    for (int32_t i = 0; i < 2; ++i) {
        lastState_[i] = status.GetState(i);
        lastResult_[i] = status.GetContinueResult(i);
    }
}

void EntryFollower::Follow(Game::ModeStatus& status, PlayerEntry (&entries)[2], Pad::ISystem* pads) {
    for (int32_t i = 0; i < 2; ++i) {
        PlayerEntry& entry = entries[i];
        const int32_t state = status.GetState(i);
        // Follow compares with what it saw last, so each change is handled once however long the
        // state lasts. A state entered and left again between two calls goes unnoticed.
        if (state != lastState_[i]) {
            if (state == kStateContinue) entry.entered = 0;
            if (state == kStateGameOver) {
                // Must be read before Reset, which drops the run and with it the finished flag.
                const bool runWon = entry.run != nullptr && entry.run->finished != 0;
                entry.Reset();
                // A challenger who lost gives the device back, so anyone may challenge next.
                if (i == 1 && !runWon) {
                    Pad::ISystem* system = pads != nullptr ? pads : Pad::System::GetInstance();
                    system->AssignDevice(1, -1);
                }
            }
            lastState_[i] = state;
        }
        const int32_t result = status.GetContinueResult(i);
        if (result != lastResult_[i]) {
            // The accepted result can stand for many frames but counts once. The first continue
            // gives continues 1, carry1 1 and carry0 0; the second gives 2, 2 and 0. It is noticed
            // because a new defeat sets the result back to counting in between.
            if (result == kContinueAccepted) {
                ++entry.continues;
                entry.carry1 = entry.continues;
                entry.carry0 = 0;
            }
            lastResult_[i] = result;
        }
    }
}

}  // namespace Prelk::GameEvents::Arcade

namespace Prelk::GameEvents {

// Battle exits: 0 the run cleared, 1 the next stage, 2 the next stage after a challenger's
// battle, 3 and 4 into the online mode of an accepted challenge, 5 the end of the game.
const char kArcadeModeFlowTable[] =
    "PreBattle, 0, Battle, BLACK, 10.0f, NOP, 1.0f\n"
    "PreBattle, 1, End\n"
    "Battle, 0, Ending, BLACK, 60.0f, BLACK, 60.0f\n"
    "Battle, 1, PreBattle, BLACK, 60.0f\n"
    "Battle, 2, PreBattle, BLACK, 60.0f\n"
    "Battle, 3, TeamBattleMode, BLACK, 60.0f\n"
    "Battle, 4, TournamentMode, BLACK, 60.0f\n"
    "Battle, 5, Terminal, BLACK, 60.0f, BLACK, 60.0f\n"
    "Ending, 0, Credit, BLACK, 60.0f, BLACK, 60.0f\n"
    "Credit, 0, TFP, BLACK, 300.0f, BLACK, 60.0f\n"
    "Credit, 1, Gameover, BLACK, 60.0f\n"
    "TFP, 0, Gameover, BLACK, 60.0f, BLACK, 60.0f\n"
    "Gameover, 0, Terminal, BLACK, 60.0f, BLACK, 60.0f\n"
    "RankedMatchMode, 0, ProgressCheck, BLACK, 10.0f, BLACK, 60.0f\n"
    "RankedMatchMode, 1, Terminal, BLACK, 10.0f, BLACK, 60.0f\n"
    "TeamBattleMode, 0, ProgressCheck, BLACK, 10.0f, BLACK, 60.0f\n"
    "TeamBattleMode, 1, Terminal, BLACK, 0.0f, BLACK, 0.0f\n"
    "TournamentMode, 0, ProgressCheck, BLACK, 10.0f, BLACK, 60.0f\n"
    "TournamentMode, 1, Terminal, BLACK, 10.0f, BLACK, 60.0f\n"
    "ProgressCheck, 0, PreBattle, BLACK, 10.0f, BLACK, 60.0f\n"
    "ProgressCheck, 1, Ending, BLACK, 10.0f, BLACK, 60.0f\n";

namespace {

ArcadeMode* g_activeArcade = nullptr;
// Null means the default: kGameRunScenes here, and the game's own matchmaking host for the pointer
// below. Both are borrowed and must stay valid while a mode uses them.
const ArcadeRunScenes* g_runScenes = nullptr;
IMatchmakingHost* g_arcadeHost = nullptr;

enum HookIndex : int32_t { kHookPrepare = 0, kHookBegin = 1, kHookCheck = 2, kHookEnd = 3 };

// The run's own scenes.
const ArcadeRunScenes kGameRunScenes = {&Event::CreateScene<ArcadePreBattle>,
                                        &Event::CreateScene<ArcadeBattle>};

bool NameIs(const char* name, const char* wanted) {
    return name != nullptr && std::strcmp(name, wanted) == 0;
}

// The scenes during which going offline refuses nothing: the online matches deal with a lost
// connection themselves, and the run's closing scenes take no challenger.
bool RefusalIgnoredDuring(const char* name) {
    for (const char* scene : {"RankedMatchMode", "TeamBattleMode", "TournamentMode", "Ending",
                              "Credit", "TFP", "Gameover"})
        if (NameIs(name, scene)) return true;
    return false;
}

}  // namespace

ArcadeMode::ArcadeMode(const Event::EventCreateParam* param) : EventBaseWithEC(param) {}

ArcadeMode::~ArcadeMode() {
    // Covers a mode destroyed while still registered; EndOnline clears the flag, so the listener
    // is not removed twice.
    if (listening_) Comsys::GetOnlineStateNotifier()->RemoveListener(this);
    // The comparison keeps an old mode from clearing the pointer of another that has become active
    // since.
    if (g_activeArcade == this) g_activeArcade = nullptr;
}

ArcadeMode* ArcadeMode::GetActive() {
    return g_activeArcade;
}

ArcadeMode* ArcadeMode::FromScene(const Event::EventBase* scene, int depth) {
    // Null when the scene found at that depth is not an arcade mode.
    return dynamic_cast<ArcadeMode*>(SceneAbove(scene, depth));
}

void ArcadeMode::SetRunScenes(const ArcadeRunScenes* scenes) {
    g_runScenes = scenes;
}

void ArcadeMode::SetMatchmakingHost(IMatchmakingHost* host) {
    g_arcadeHost = host;
}

IMatchmakingHost* ArcadeMode::Host() const {
    return g_arcadeHost != nullptr ? g_arcadeHost : GetGameMatchmakingHost();
}

int32_t ArcadeMode::FightRequestMode() const {
    return Host()->GetSettings().matchType;
}

void ArcadeMode::RunHook(int32_t index) {
    // An empty slot is allowed: the offline variant has no end hook.
    if (hooks_[index] != nullptr) (this->*hooks_[index])();
}

void ArcadeMode::Initialize() {
    EventBaseWithEC::Initialize();
    g_activeArcade = this;
    if (Event::IEventController* child = GetChildController()) {
        // Read once here, so SetRunScenes affects only modes initialised after it.
        const ArcadeRunScenes* run = g_runScenes != nullptr ? g_runScenes : &kGameRunScenes;
        child->RegisterCreator("PreBattle", run->preBattle);
        child->RegisterCreator("Battle", run->battle);
        child->RegisterCreator("Ending", &Event::CreateScene<Ending>);
        child->RegisterCreator("Credit", &Event::CreateScene<Credit>);
        child->RegisterCreator("TFP", &Event::CreateScene<TFP>);
        child->RegisterCreator("Gameover", &Event::CreateScene<GameoverEvent>);
        child->RegisterCreator("Terminal", &Event::CreateScene<TerminalEvent>);
        child->RegisterCreator("ProgressCheck", &Event::CreateScene<ArcadeProgressCheck>);
        // The three match types share one scene class; the flow table tells them apart by the name
        // they are registered under.
        for (const char* match : {"RankedMatchMode", "TeamBattleMode", "TournamentMode"})
            child->RegisterCreator(match, &Event::CreateScene<OnlineMatchLeast>);
        PrepareModeController(child, kArcadeModeFlowTable);
    }
    notifier_.Load(Arcade::kNoticeChallenger);
    // Decided once for the life of the mode. A later change of the setting does not swap the
    // hooks, so detector, checks and clean-up stay of one kind.
    online_ = Host()->GetSettings().enabled;
    if (online_) {
        hooks_[kHookPrepare] = &ArcadeMode::PrepareOnline;
        hooks_[kHookBegin] = &ArcadeMode::BeginOnline;
        hooks_[kHookCheck] = &ArcadeMode::CheckOnline;
        hooks_[kHookEnd] = &ArcadeMode::EndOnline;
        Comsys::GetOnlineStateNotifier()->AddListener(this);
        listening_ = true;
    } else {
        hooks_[kHookPrepare] = &ArcadeMode::PrepareOffline;
        hooks_[kHookBegin] = &ArcadeMode::BeginOffline;
        hooks_[kHookCheck] = &ArcadeMode::CheckOffline;
        hooks_[kHookEnd] = nullptr;
    }
    RunHook(kHookPrepare);
}

void ArcadeMode::PrepareOffline() {
    CreateIntrusionDetector(kPadIntrusionDetector, &status_);
    display_.RequestTexture(Game::GetUiLanguageCode());
}

void ArcadeMode::PrepareOnline() {
    // Unlike the offline variant, this requests no texture, and BeginOnline does not switch the
    // display on. IsTextureReady is then true at once, and Draw returns without a texture.
    CreateIntrusionDetector(kNetIntrusionDetector, &status_);
}

int ArcadeMode::IsInitialized() {
    // A notice that cannot load does not hold the mode: a challenger then comes without it.
    const bool noticeReady = notifier_.IsReady() || notifier_.HasFailed();
    // Evaluated before the two results are combined, so the texture file is polled even while the
    // notice is still loading. Inside the && it would be skipped until the notice is ready.
    const bool textureReady = display_.IsTextureReady();
    return noticeReady && textureReady ? 1 : 0;
}

void ArcadeMode::Start() {
    EventBaseWithEC::Start();
    AnnounceScene(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddPostUpdateTask(&postUpdateTask_, kModeTaskPriority, 0, 0, "POSTUPDATE");
        owner->AddUpdateTask(&updateTask_, kModeTaskPriority, 0, 0, "UPDATE");
        InstallStep(&updateTask_, this, &ArcadeMode::UpdateStep);
        owner->AddRenderTask(&renderTask_, kModeTaskPriority, 0, 0, "RENDER");
        InstallStep(&renderTask_, this, &ArcadeMode::RenderStep);
    }
    if (Event::IEventController* child = GetChildController()) {
        child->ChangeEvent("PreBattle", 0, 0, 0);
        child->ActivateNext();
    }
    // The game starts with side 0 playing and side 1 closed. Record comes after these calls so
    // that the starting states are not taken for changes.
    status_.SetPlaying(0);
    status_.SetEntryAllowed(0, 1);
    status_.SetEntryAllowed(1, 0);
    follower_.Record(status_);
    CsSys::SetPresenceState(0, kArcadePresence);
    CsSys::SetPresenceState(1, FightRequestPresence(FightRequestMode()));
    RunHook(kHookBegin);
}

void ArcadeMode::BeginOffline() {
    BattleDisplayOptions display;
    if (IRootServices* root = GetRootServices()) root->GetBattleDisplayOptions(&display);
    // The status follows the HUD's position.
    display_.On(&status_, 0.0f, static_cast<float>(display.HudX));
}

void ArcadeMode::BeginOnline() {
    Ssnsys::GetSessionFinder()->ClearResults();
}

void ArcadeMode::UpdateStep(Eva::EmTaskHandle*) {
    // The order matters: a break-in changes the states first, then the countdowns advance, the
    // follower sees this frame's changes, and the display shows the result. If the hook installs
    // NoticeStep, the rest of this call still runs.
    RunHook(kHookCheck);
    status_.Update();
    follower_.Follow(status_, entries_);
    display_.Update(Game::Battle::System::GetInstance()->IsEnding());
}

bool ArcadeMode::HoldChainFor(const char* scene) {
    Event::IEventController* child = GetChildController();
    if (child == nullptr) return false;
    // The running scenes are held before the change is requested, so they stand still while the
    // notice plays. The group mask 7 is select, versus and battle together (1 + 2 + 4).
    SuspendChain(child, kArcadeChallengerGroups, true);
    return child->ChangeEvent(scene, 0, 0, 0) != 0;
}

// Second half of the change: HoldChainFor must have named the next scene before this stops the
// current one.
void ArcadeMode::CommitChange() {
    if (Event::IEventController* child = GetChildController()) {
        child->StopCurrent();
        child->ActivateNext();
    }
}

void ArcadeMode::CheckOffline() {
    if (!IsIntrusionDetected()) return;
    const int32_t challenger = GetIntruder();
    if (challenger != 0 && challenger != 1) return;
    const int32_t other = 1 - challenger;
    std::printf("scene: %s: player %d breaks in\n", GetName(), challenger + 1);
    std::fflush(stdout);
    HoldChainFor("PreBattle");
    // The challenger counts as playing at once, before the notice has ended.
    status_.SetPlaying(challenger);
    // The challenger takes over a player who was about to continue: no notice.
    if (status_.GetState(other) == Arcade::kStateContinue) {
        CommitChange();
        // Closing the other side's entry is what halts its countdown: CountdownStep returns early
        // while entryAllowed is 0, so the defeated player keeps his remaining time.
        status_.SetEntryAllowed(other, 0);
        return;
    }
    notifier_.Start();
    showingNotice_ = true;
    // A local challenger is not marked in the progress data; only the online path sets this.
    markChallenge_ = false;
    InstallStep(&updateTask_, this, &ArcadeMode::NoticeStep);
}

void ArcadeMode::CheckOnline() {
    IMatchmakingHost* host = Host();
    if (Ssnsys::GetSessionHolder()->GetSession()->GetState() == Ssnsys::kSessionIdle)
        host->SetNetIcon(false);
    if (!IsIntrusionDetected()) return;
    // Stops the detector before anything else is done, so the same challenger is not reported
    // again on the next frame.
    DisableIntrusionDetector();
    host->SetNetIcon(false);
    const char* scene = ChallengerSceneName(FightRequestMode());
    if (scene[0] == '\0') {
        // Save data naming no match type: no online mode to meet in, the run goes on alone.
        std::printf("scene: %s: no scene for the challenger's match; the run goes on\n",
                    GetName());
        std::fflush(stdout);
        // The challenger's session is left and no scene change is requested, so the current scene
        // simply continues.
        Ssnsys::GetSessionHolder()->LeaveSession();
        return;
    }
    std::printf("scene: %s: a challenger entered\n", GetName());
    std::fflush(stdout);
    HoldChainFor(scene);
    notifier_.Start();
    showingNotice_ = true;
    markChallenge_ = true;
    InstallStep(&updateTask_, this, &ArcadeMode::NoticeStep);
}

// Takes the place of UpdateStep while the notice plays. The mode status is therefore not updated,
// and countdowns and game over timers stand still until the scene change is made.
void ArcadeMode::NoticeStep(Eva::EmTaskHandle* handle) {
    notifier_.Update();
    if (!notifier_.IsFinished()) return;
    if (markChallenge_)
        if (Game::ProgressData* progress = Game::GetRootProgressData())
            progress->MarkArcadeChallenge();
    markChallenge_ = false;
    CommitChange();
    notifier_.Stop();
    showingNotice_ = false;
    // Without this the mode would stay in the notice step and no longer check for challengers or
    // run its countdowns.
    InstallStep(handle, this, &ArcadeMode::UpdateStep);
}

void ArcadeMode::RenderStep(Eva::EmTaskHandle*) {
    // The notice is rendered after the status display.
    display_.Draw();
    if (showingNotice_) notifier_.Render();
}

void ArcadeMode::OnOffline() {
    if (!online_) return;
    Event::IEventController* child = GetChildController();
    if (child == nullptr) return;
    Event::EventBase* running = child->GetCurrentEvent();
    // Both the running scene and the scene inside it are checked, since an exempt scene may run
    // one level down. With nothing running, the refusal goes on only if the child controller bears
    // the mode's own name.
    if (running != nullptr) {
        Event::IEventController* inner = running->GetChildController();
        if (RefusalIgnoredDuring(running->GetName()) ||
            (inner != nullptr && RefusalIgnoredDuring(inner->GetName())))
            return;
    } else if (!NameIs(child->GetName(), GetName())) {
        return;
    }
    Host()->SetNetIcon(false);
    IRootServices* root = GetRootServices();
    MessageBoxUtil* dialogs = root != nullptr ? root->GetMessageBox() : nullptr;
    // The network icon is already off by now; a dialog that is still open keeps a second loss of
    // connection from opening another.
    if (dialogs == nullptr || refusalDialog_ != 0) return;
    refusalDialog_ = dialogs->Open(kArcadeRefusalFlags, kArcadeFightRequestRefusal);
    InstallStep(&postUpdateTask_, this, &ArcadeMode::RefusalWait);
}

void ArcadeMode::RefusalWait(Eva::EmTaskHandle* handle) {
    IRootServices* root = GetRootServices();
    MessageBoxUtil* dialogs = root != nullptr ? root->GetMessageBox() : nullptr;
    // The wait lasts while the dialog has no result (-1) and is either active or still the pending
    // request. Checking the request too covers a dialog that has been asked for but is not yet
    // active. If the message box is gone, the wait ends as well.
    if (dialogs != nullptr && dialogs->GetResult(refusalDialog_) == -1 &&
        (dialogs->IsActive(refusalDialog_) || dialogs->GetRequestHandle() == refusalDialog_))
        return;
    refusalDialog_ = 0;
    // Only the step is removed; the task stays registered for the next refusal.
    handle->SetFunctor(nullptr);
}

int ArcadeMode::OnNotify(int32_t code, const char*, const char*, intptr_t, intptr_t) {
    if (code != Event::kEventNotifySignal || exiting_) return 0;
    if (Event::IEventController* owner = GetParentController()) {
        // Set before the exit call, so a further signal, even one raised during that call, does
        // not exit twice.
        exiting_ = true;
        owner->ExitCurrent(0, 0, 0, 0, 1);
    }
    return 0;
}

void ArcadeMode::Stop() {
    if (Pad::System* pads = Pad::System::GetInstance()) pads->AssignDevice(1, Pad::kNoDevice);
    Host()->SetNetIcon(false);
    notifier_.Stop();
    showingNotice_ = false;
    // Only hides the display; its texture stays loaded until Finalize.
    display_.Off();
}

void ArcadeMode::Finalize() {
    EventBaseWithEC::Finalize();
    // The tasks end before the notice and texture are released, since their steps use both.
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    ReleaseIntrusionDetector();
    notifier_.Release();
    display_.ReleaseTexture();
    RunHook(kHookEnd);
    if (g_activeArcade == this) g_activeArcade = nullptr;
}

void ArcadeMode::EndOnline() {
    // The flag is cleared together with the removal, so the destructor finds nothing left to undo.
    if (listening_) {
        Comsys::GetOnlineStateNotifier()->RemoveListener(this);
        listening_ = false;
    }
    Ssnsys::GetSessionHolder()->LeaveAllSessions();
    Ssnsys::GetSessionFinder()->Cancel();
}

}  // namespace Prelk::GameEvents
