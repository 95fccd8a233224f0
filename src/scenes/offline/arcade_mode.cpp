// The arcade game's player entries, mode status and status display.
#include "scenes/offline/arcade_mode.h"

#include <cstring>

#include "data/records/progress_data.h"
#include "input/pad_list.h"
#include "input/pad_system.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents::Arcade {

PlayerEntry::PlayerEntry() {
    Reset();
}

void PlayerEntry::Reset() {
    const Game::CharaCustomData defaults;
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
    return pads_ != nullptr ? pads_ : Pad::System::GetInstance();
}

bool ModeStatus::DialogWaiting() const {
    if (dialogWaiting_) return dialogWaiting_();
    IRootServices* root = GetRootServices();
    MessageBoxUtil* dialogs = root != nullptr ? root->GetMessageBox() : nullptr;
    return dialogs != nullptr && dialogs->IsWaitingInput(0);
}

int32_t ModeStatus::IsPlaying(int32_t side) {
    if (!Valid(side) || locked_ != 0) return 0;
    const int32_t state = sides_[side].state;
    return state == kStatePlaying || state == kStateContinue ? 1 : 0;
}

void ModeStatus::SetSideActive(int32_t side, int32_t value) {
    if (Valid(side)) sides_[side].entryAllowed = value;
}

void ModeStatus::SetEntryAllowedExcept(int32_t side, int32_t value) {
    if (Valid(side)) SetSideActive(1 - side, value);
}

void ModeStatus::SetEntryAllowedAll(int32_t value) {
    SetSideActive(0, value);
    SetSideActive(1, value);
}

int32_t ModeStatus::CanEnter(int32_t side) {
    if (!Valid(side) || locked_ != 0 || sides_[side].entryAllowed == 0) return 0;
    const int32_t state = sides_[side].state;
    return state == kStateNotInGame || state == kStateContinue || state == kStateGameOver ? 1 : 0;
}

// Leaving the countdown forgets its frames, leaving game over its timer.
void ModeStatus::ChangeState(Side& side, int32_t state) {
    if (side.state == kStateContinue && state != kStateContinue) side.continueCountdown = 0;
    if (side.state == kStateGameOver && state != kStateGameOver) side.gameOverTimer = 0;
    side.state = state;
}

void ModeStatus::SetPlaying(int32_t side) {
    if (Valid(side)) ChangeState(sides_[side], kStatePlaying);
}

void ModeStatus::OnSideDefeated(int32_t side) {
    if (!Valid(side) || sides_[side].state == kStateContinue) return;
    Side& s = sides_[side];
    ChangeState(s, kStateContinue);
    s.continueResult = kContinueCounting;
    s.continueCountdown = kContinueFrames;
}

void ModeStatus::OnSideOut(int32_t side) {
    if (Valid(side)) ChangeState(sides_[side], kStateOut);
}

void ModeStatus::OnGameOver(int32_t side) {
    if (!Valid(side) || sides_[side].state == kStateGameOver) return;
    Side& s = sides_[side];
    ChangeState(s, kStateGameOver);
    s.gameOverTimer = kGameOverFrames;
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

void ModeStatus::CountdownStep(int32_t side) {
    Side& s = sides_[side];
    s.continueResult = kContinueCounting;
    if (s.continueCountdown < 0) s.continueCountdown = 0;
    if (s.continueCountdown != 0) {
        // A side that may not enter (a challenger holds it) waits with its countdown.
        if (s.entryAllowed == 0) return;
        Pad::PadImpl pad(side, Pad::kInputLayerFree, Pads());
        const uint32_t pressed = pad.GetTrigger();
        if ((pressed & kContinueButton) != 0)
            s.continueResult = kContinueAccepted;
        else if ((pressed & kHurryButtons) != 0)
            s.continueCountdown = s.continueCountdown / 60 * 60;
        else
            --s.continueCountdown;
        return;
    }
    // Time is up: the menus go back to the player who has the menu input.
    Pad::ISystem* pads = Pads();
    const int32_t menuPlayer = pads->GetPrimaryPlayer();
    if (menuPlayer == 0 || menuPlayer == 1) {
        pads->SetJoined(1 - menuPlayer, 0);
        pads->SetFreeMode(1);
        pads->AssignDevice(0, pads->GetDevice(menuPlayer));
    }
    s.continueResult = kContinueDeclined;
}

void ModeStatus::Update() {
    if (locked_ != 0) return;
    // One continue press a frame: the side that takes it keeps it from the other.
    bool pressTaken = false;
    for (int32_t i = 0; i < 2; ++i) {
        Side& s = sides_[i];
        switch (s.state) {
            case kStateContinue:
                if (s.continueResult == kContinueCounting) {
                    if (pressTaken || DialogWaiting()) break;
                    CountdownStep(i);
                    if (s.continueResult == kContinueAccepted) pressTaken = true;
                } else if (s.continueResult == kContinueAccepted) {
                    pressTaken = true;
                } else if (s.continueResult == kContinueDeclined) {
                    ChangeState(s, kStateOut);
                }
                break;
            case kStateGameOver:
                if (IsPlaying(0) == 0 && IsPlaying(1) == 0) break;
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
        if (state != lastState_[i]) {
            if (state == kStateContinue) entry.entered = 0;
            if (state == kStateGameOver) {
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
