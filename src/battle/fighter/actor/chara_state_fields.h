// The action-state machine's words of a fighter beyond the kind itself: time in the state, the
// proposed transition, control, landing recovery, the copied cancel words of the move being
// performed and the reaction's hit entry. Part of the fighter's memento block.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Command {
struct CommandEntry;
}

namespace Prelk::Game::Battle::Chara {

struct StateFields {
    int32_t stateTime;          // 16.16 frames since the entry
    int32_t previousStateTime;  // 16.16, one frame earlier
    int32_t stateStep;
    int32_t nextStateKind;  // -1 none
    int32_t nextStateParam;
    int32_t facingInvertOnEntry;
    int32_t hasControl;
    int32_t landingRecovery;  // 16.16
    int32_t currentCancelId;  // the copied cancel words of the move being performed
    int32_t currentCancelKind;
    int32_t currentCancelExtra;
    // The hit reaction entry of the last hit (an 80-byte entry of a validated table), or null.
    const uint8_t* appliedHitEntry;
    const uint8_t* hitTable;
    int32_t hitEntryIndex;
    int32_t hitStunTime;  // 16.16
    int32_t airborneAtHit;
    int32_t quickRiseAllowed;
    int32_t delayedWakeUpAllowed;
    int32_t quickRiseTried;
    int32_t delayedWakeUpTried;
    // ---- Movement and move start (chara_movement.cpp) ----
    // The command entry of the move being performed; meaningful only while `currentMove` (its
    // entry index) is not -1, so clearing `currentMove` also drops it.
    const Command::CommandEntry* currentMoveEntry;
    int32_t moveCounter;  // 0..255, one more per started move
};

}  // namespace Prelk::Game::Battle::Chara
