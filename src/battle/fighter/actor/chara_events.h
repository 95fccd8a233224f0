// What a fighter does with the script events its action scripts raise: the dispatcher that
// routes them by category (fighter events, battle events, stage sounds, effect signals, plain
// triggers) and the 33 fighter event kinds.
#pragma once

#include <cstdint>

#include "battle/action/action_file.h"

namespace Prelk::Game::Battle::Chara {

class Actor;

// Categories the dispatcher routes; every other category is a plain trigger.
inline constexpr int16_t kEventCategoryFighter = 0;
inline constexpr int16_t kEventCategoryBattle = 2;
inline constexpr int16_t kEventCategoryStageSound = 4;
inline constexpr int16_t kEventCategoryEffectSignal = 6;

inline constexpr int32_t kFighterEventKindCount = 33;

// Fighter event kinds (category 0) the code names.
enum FighterEventKind : int32_t {
    kEventPlaySound = 0,
    kEventPlayVoice = 1,
    kEventLaunchProjectile = 2,
    kEventSlowMotion = 5,
    kEventBreakThrow = 6,
    kEventResetOpponentAirHits = 7,
    kEventGainLevelGaugeTick = 8,
    kEventSetGimmickNode = 9,
    kEventWallAction = 10,
    kEventInputWalk = 11,
    kEventJumpOntoOpponent = 12,
    kEventJumpToScreenEdge = 13,
    kEventHopToOpponent = 14,
    kEventOffsetToTarget = 15,
    kEventSetSpecialLook = 17,
    kEventChangeGauges = 18,
    kEventDropItem = 19,
    kEventMoveToOpponent = 20,
    kEventPlaySharedVoice = 21,
    kEventStartVibration = 22,
    kEventSetFlagBit = 23,
    kEventClearFlagBit = 24,
    kEventStartTimedGaugeC = 25,
    kEventOpenOpponentCollision = 26,
    kEventPickUpItem = 27,
    kEventSetActionVariantSet = 28,
    kEventSetAfterimages = 29,
    kEventStartAfterimages = 30,
    kEventPulseAfterimages = 31,
    kEventAdvanceNodeSwitch = 32,
};

// Battle event kinds (category 2) and signals (category 6) with rules of their own.
inline constexpr uint16_t kBattleEventClearDisplay = 4;
inline constexpr uint16_t kSignalDeferred = 20;
inline constexpr uint16_t kSignalDropped = 50;

// Routes one script event of the fighter's action script. Events that arrive while a move is
// being started (voices, the common sounds 138 to 140 and signal 20) wait in the fighter's
// deferred words until FinishMove plays them. Arguments are script data: every use as an index
// is checked. The engine does not use the result.
int32_t DispatchScriptEvent(Actor* fighter, const Action::ScriptEventRecord& record);

}  // namespace Prelk::Game::Battle::Chara
