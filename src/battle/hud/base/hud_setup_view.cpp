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
        out.score = static_cast<uint32_t>(in.SideParam21);
        out.winCount = static_cast<uint32_t>(in.SideParam24);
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
    v.userResource = gUserResourceSource != nullptr ? gUserResourceSource() : nullptr;
    v.isVersusBattle = setup.IsVersusBattle();

    v.battleKind = rule.BattleKind;
    v.stageKind = rule.Variant == kVariantBonusStage ? kStageKindBonus : 0;
    v.roundSetting = rule.RoundCount;
    v.sessionFlag = rule.OnlineBattle;
    v.playMode = rule.ReplayMode == 2
                     ? kPlayModeReplay
                     : (rule.OnlineBattle == 1 ? kPlayModeOnline : kPlayModeOffline);
    // Without a session there is no match; a session's match type is not in the record, and an
    // online battle is taken as a ranked match.
    v.onlineMatchType = rule.OnlineBattle == 1 ? kMatchRanked : kMatchNone;
    v.versionMode = rule.RuleRegulation;
    return v;
}

}  // namespace Prelk::Game::Battle::Hud
