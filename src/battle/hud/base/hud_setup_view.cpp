// Reading the HUD's fields out of the battle set-up.
#include "battle/hud/base/hud_setup_view.h"

namespace Prelk::Game::Battle::Hud {
namespace {

UserResourceSource gUserResourceSource = nullptr;

}  // namespace

void SetUserResourceSource(UserResourceSource source) {
    gUserResourceSource = source;
}

SetupView MakeSetupView(const BattleSetup& setup) {
    SetupView v;
    const BattleBlock& block = setup.Block;
    const BattleRule& rule = block.Rule;
    for (int32_t side = 0; side < kSideCount; ++side) {
        const BattlePlayerSetup& in = setup.Players[side];
        SetupView::Player& out = v.players[side];
        out.fighter = in.Fighter;
        out.playerKind = in.ControlKind;
        // The finish choice: first, second or (2) both zoruv combos.
        out.ucChoice = in.FinishSelect;
        // The player's words of the record: the run's score and win count (the arcade's carry
        // words), the stored high score (the word a rematch sets for the main side), the points
        // and battle points the result record carries back, the two ranks a replay keeps, and
        // the title, the two area values and the area id of the player's card.
        out.score = static_cast<uint32_t>(in.SideParam21);
        out.highScore = static_cast<uint32_t>(in.SideParam22);
        out.winCount = static_cast<uint32_t>(in.SideParam24);
        out.playerPoints = static_cast<uint32_t>(in.SideParam28);
        out.battlePoints = static_cast<uint32_t>(in.SideParam29);
        out.playerPointRank = static_cast<uint32_t>(in.SideParam32);
        out.battlePointRank = static_cast<uint32_t>(in.SideParam33);
        out.titleId = in.SideParam34;
        out.area1 = in.SideParam35;
        out.area2 = in.SideParam36;
        out.areaId = in.SideParam37;
        out.name = in.PlayerName[0] != 0 ? in.PlayerName : nullptr;
    }
    v.hudSwitch = block.DisplayOptions.DisplaySetting;
    v.offsets[0] = block.DisplayOptions.HudX;
    v.offsets[1] = block.DisplayOptions.HudY;
    v.offsets[2] = block.DisplayOptions.HudZ;
    v.offsets[3] = block.DisplayOptions.HudNegatedZ;
    v.titleFlag = block.DisplayOptions.DisplayFlag0;
    v.pointsFlag = block.DisplayOptions.DisplayFlag1;
    v.playerCount = block.PlayerCount;
    v.stageIndex = block.Stage;
    // The trial's number (from 0) and cleared flag, set together; the edition flag is the
    // block's last word.
    v.trialNumber = block.Pair[0];
    v.trialCleared = block.Pair[1];
    v.editionFlag = block.BattleParam49;
    v.userResource = gUserResourceSource != nullptr ? gUserResourceSource() : nullptr;
    v.isVersusBattle = setup.IsVersusBattle();

    v.battleKind = rule.BattleKind;
    v.stageKind = rule.Variant == kVariantBonusStage ? kStageKindBonus : 0;
    v.roundSetting = rule.RoundCount;
    v.sessionFlag = rule.OnlineBattle;
    v.playMode = rule.ReplayMode == 2
                     ? kPlayModeReplay
                     : (rule.OnlineBattle == 1 ? kPlayModeOnline : kPlayModeOffline);
    // The online mode the session writes into the rule block (-1 none, 0 ranked, 5 online
    // training); an offline battle has no match whatever the word holds.
    v.onlineMatchType = rule.OnlineBattle == 1 ? rule.TrainingSource : kMatchNone;
    v.versionMode = rule.RuleRegulation;
    return v;
}

}  // namespace Prelk::Game::Battle::Hud
