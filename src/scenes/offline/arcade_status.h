// The mode status a battle consults for continues and game over: which sides play, may enter or
// are counting down a continue. The battle knows it as its mode rule; the arcade mode owns it and
// calls it by the names below, several of which are the battle's own operations.
#pragma once

#include <cstdint>

#include "battle/system/mode_rule.h"

namespace Prelk::Game {

class ModeStatus : public Battle::IModeRule {
public:
    // Once per frame.
    virtual void Update() = 0;
    // Not locked, and the side is playing or counting down a continue.
    virtual int32_t IsPlaying(int32_t side) = 0;
    // SetEntryAllowed for the other side.
    virtual void SetEntryAllowedExcept(int32_t side, int32_t value) = 0;
    virtual void SetEntryAllowedAll(int32_t value) = 0;
    // Not locked, entry allowed, and the side is out of the game, counting down or over.
    virtual int32_t CanEnter(int32_t side) = 0;
    virtual void SetPlaying(int32_t side) = 0;
    virtual int32_t IsLocked() = 0;

    // The battle's operations under the mode's names.
    void SetLocked(int32_t value) { SetPaused(value); }
    void SetEntryAllowed(int32_t side, int32_t value) { SetSideActive(side, value); }
    void StartContinue(int32_t side) { OnSideDefeated(side); }
    void SetOut(int32_t side) { OnSideOut(side); }
    void SetGameOver(int32_t side) { OnGameOver(side); }
    int32_t GetState(int32_t side) { return GetContinueState(side); }
    int32_t GetContinueResult(int32_t side) { return GetContinueAnswer(side); }
    int32_t GetContinueCountdown(int32_t side) { return GetContinueTime(side); }
};

}  // namespace Prelk::Game
