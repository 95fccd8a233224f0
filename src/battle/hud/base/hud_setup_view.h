// The battle set-up as the HUD reads it. The set-up record keeps these fields under names of
// its own; this view is the one place that says which is which, so the sub-units read plain
// fields.
#pragma once

#include <cstdint>

#include "battle/base/battle_setup.h"

namespace Prelk::Game {
class UserResource;
}

namespace Prelk::Game::Battle::Hud {

// Rule-block values the HUD tests.
inline constexpr int32_t kStageKindBonus = 3;
inline constexpr int32_t kPlayModeOffline = 0;
inline constexpr int32_t kPlayModeOnline = 1;
inline constexpr int32_t kPlayModeReplay = 2;
inline constexpr int32_t kMatchNone = -1;
inline constexpr int32_t kMatchRanked = 0;
inline constexpr int32_t kMatchOnlineTraining = 5;
// The set-up's fight variant of the bonus stages' one-fighter battles.
inline constexpr int32_t kVariantBonusStage = 3;
// Player kinds: 2 is the computer.
inline constexpr int32_t kPlayerKindComputer = 2;

struct SetupView {
    struct Player {
        int32_t fighter = -1;
        int32_t playerKind = 0;
        int32_t ucChoice = 0;
        uint32_t score = 0;
        uint32_t highScore = 0;
        uint32_t winCount = 0;
        uint32_t playerPoints = 0;
        uint32_t battlePoints = 0;
        uint32_t playerPointRank = 0;
        uint32_t battlePointRank = 0;
        int32_t area1 = 0;
        int32_t area2 = 0;
        int32_t areaId = 0;
        int32_t titleId = 0;
        // Null for no name.
        const char16_t* name = nullptr;
    };
    Player players[kSideCount];

    // Battle block.
    int32_t hudSwitch = 1;
    // Main vertical, gauge vertical, player 1 and player 2 gauge horizontal.
    int32_t offsets[4] = {};
    int32_t titleFlag = 0;
    int32_t pointsFlag = 0;
    int32_t playerCount = 2;
    int32_t stageIndex = -1;
    int32_t trialNumber = 0;
    int32_t trialCleared = 0;
    int32_t editionFlag = 0;
    Game::UserResource* userResource = nullptr;
    bool isVersusBattle = false;

    // Rule block.
    int32_t battleKind = -1;
    int32_t stageKind = 0;
    int32_t roundSetting = 3;
    int32_t sessionFlag = 0;
    int32_t playMode = kPlayModeOffline;
    int32_t onlineMatchType = kMatchNone;
    int32_t versionMode = 0;

    // The network unit's questions, answered from the set-up: the online flag, and whether the
    // battle shows the training display (a replay played back outside a session).
    bool IsOnline() const { return sessionFlag == 1; }
    bool IsTrainingDisplay() const { return sessionFlag != 1 && playMode == kPlayModeReplay; }
};

SetupView MakeSetupView(const BattleSetup& setup);

// Where the battle's user resources come from (the application's root scene); null: none.
using UserResourceSource = Game::UserResource* (*)();
void SetUserResourceSource(UserResourceSource source);

}  // namespace Prelk::Game::Battle::Hud
