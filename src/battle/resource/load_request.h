// The record that tells the battle loaders what to load: common data, one side's fighter, the
// stage or the whole set-up.
#pragma once

#include <cstdint>

#include "battle/base/battle_setup.h"

namespace Prelk::Game::Battle {

inline constexpr int32_t kLoadCommon = 0;
inline constexpr int32_t kLoadFighter = 1;
inline constexpr int32_t kLoadStage = 2;
inline constexpr int32_t kLoadAll = 3;
inline constexpr int32_t kLoadKindCount = 4;

struct LoadRequest {
    int32_t Kind = kLoadCommon;
    BattleRule Rule;
    // Kind 1: the side (0 or 1); kind 2: the stage; otherwise 0.
    int32_t Target = 0;
    // Kind 3: the set-up the request belongs to.
    const BattleSetup* Setup = nullptr;
    // Kind 1 only: the side's choices.
    int32_t Fighter = -1;
    int32_t Costume = -1;
    int32_t Color = -1;
    int32_t VoiceFlag = 0;
    int32_t FinishSelect = 0;
    int32_t Regulation = 0;
    // Kind 1 only, and only when requesting: the other side's fighter; -1 in a withdrawal.
    int32_t OpponentFighter = -1;
};

// The records of one battle's load phase: common, fighter (side 0), fighter (side 1), stage,
// whole set-up. Sides at or above `PlayerCount` are left out.
struct LoadRequestSet {
    LoadRequest requests[5];
    int32_t count = 0;
};
LoadRequestSet MakeLoadPhaseRequests(const BattleSetup& setup);

// What a request of that kind copies from the set-up.
LoadRequest MakeLoadRequest(int32_t kind, const BattleSetup& setup, int32_t side = 0);

}  // namespace Prelk::Game::Battle
