// Util rules.
#include "battle/world/stage/stage_util_rules.h"

#include "battle/base/battle_setup.h"
#include "battle/world/stage/stage_battle_host.h"

namespace Prelk::Game::Battle::Stage {

namespace {
// Answers random number and final boss queries from the arguments alone, keeping no state. Both
// boss checks start from FindComputerSide, but IsFinalBattle reads the fighter from the setup,
// while IsFinalBossWarning asks the host and also weighs flow state and vitality.
constexpr int32_t kVariantComputer = 2;
constexpr int32_t kFinalBoss = 16;
constexpr int32_t kFlowIntroduction = 0;
constexpr int32_t kFlowFirstRound = 10;
// 0.2 in 16.16.
constexpr int32_t kWarningRatio = 13107;
}  // namespace

// Drops the low 8 bits of raw: 0x1700 gives r = 23, so count 1 with a = 9 returns 3, and count 2
// with 5 and 7 returns 5 + 23 % 3 = 7. The 64-bit sums keep extreme bounds from overflowing.
int64_t ScriptRandom(uint32_t raw, int32_t count, int32_t a, int32_t b) {
    const int64_t r = (raw >> 8) & 0xFFFFFF;
    if (count == 1) return a < 0 ? 0 : r % (static_cast<int64_t>(a) + 1);
    if (count == 2) {
        const int64_t span = static_cast<int64_t>(b) - a + 1;
        // A span of 0 means b is a - 1, where the modulo would divide by zero.
        return span == 0 ? a : a + r % span;
    }
    return r;
}

int32_t FindComputerSide(const BattleSetup& setup) {
    if (setup.Block.Rule.Variant != kVariantComputer) return -1;
    for (int32_t side = 0; side < kSideCount; ++side)
        if (setup.Players[side].ControlKind == kControlComputer) return side;
    return -1;
}

bool IsFinalBossWarning(const BattleSetup& setup, int32_t flowState, int32_t playerCount,
                        bool computerPresent, const IBattleHost& host) {
    if (flowState == kFlowIntroduction || flowState == kFlowFirstRound || playerCount <= 0)
        return false;
    const int32_t side = FindComputerSide(setup);
    if (side < 0 || !computerPresent || host.GetFighterIndex(side) != kFinalBoss) return false;
    const int32_t other = 1 - side;
    // Integer halving rounds down, so 500 of 1001 still passes.
    if (host.GetVitality(other) < host.GetMaxVitality(other) / 2) return false;
    return host.GetVitalityRatio(side) <= kWarningRatio;
}

bool IsFinalBattle(const BattleSetup& setup) {
    const int32_t side = FindComputerSide(setup);
    return side >= 0 && setup.Players[side].Fighter == kFinalBoss;
}

}  // namespace Prelk::Game::Battle::Stage
