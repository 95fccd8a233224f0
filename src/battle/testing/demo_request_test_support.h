// The attract demo's battle request as the demo scene fills it: computer against computer at
// difficulty 3, no clock, three rounds under the later rules, speed level 2, the given fighters
// in their first costume and colour, and the stage's own music.
#pragma once

#include <cstdint>

#include "battle/base/battle_setup.h"
#include "battle/system/request.h"

namespace Prelk::Game::Battle::Testing {

inline constexpr int32_t kDemoComDifficulty = 3;
inline constexpr int32_t kDemoRoundCount = 3;
inline constexpr int32_t kDemoRegulation = 1;
inline constexpr int32_t kDemoSpeedLevel = 2;
// The demo scene's length in frames.
inline constexpr int32_t kDemoFrames = 1800;

inline void FillDemoRequest(Request* request, const int32_t (&fighters)[2], int32_t stage,
                            int32_t seed) {
    request->SetComDifficulty(kDemoComDifficulty);
    request->SetTimeLimit(kNoTimeLimit);
    request->SetTimerSpeed(1);
    request->SetDamageLevel(1);
    request->SetBattleKind(kBattleKindBenchmark);
    request->SetVariant(0);
    request->SetSpeedLevel(kDemoSpeedLevel);
    request->SetRoundCount(kDemoRoundCount);
    request->SetRuleParam9(0);
    request->SetOnlineBattle(0);
    request->SetRuleRegulation(kDemoRegulation);
    request->SetRandomSeed(seed);
    for (int32_t side = 0; side < 2; ++side) {
        request->SetFighter(side, fighters[side]);
        request->SetCostume(side, 0);
        request->SetColor(side, 0);
        request->SetVoiceFlag(side, 1);
    }
    request->SetStage(stage);
    request->SetBgmId(stage);
}

}  // namespace Prelk::Game::Battle::Testing
