// What the fighters ask of the stage and the visual effects in a real versus battle of the two
// sample fighters: the stage's turn-enable area keeps a fighter's facing, the stage's ground slope
// reaches the fighters' ground source, and a pose clears the visual effects' colour fades.
#include <gtest/gtest.h>

#include <cstdint>

#include "battle/base/flow_state.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/vfx/vfx_test_support.h"
#include "battle/world/vfx/vfx_unit.h"

namespace Prelk::Game::Battle {
namespace {

constexpr int32_t kFightCap = 2000;  // frames from the round's start call to the fight

class BattleWorldLinksTest : public Testing::SampleBattleTest {
protected:
    void SetUp() override {
        SampleBattleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Begin(0, 1);
    }

    Chara::Unit* Fighters() const {
        return dynamic_cast<Chara::Unit*>(system_->GetUnit(kUnitChara));
    }
    Stage::Unit* StageUnit() const {
        return dynamic_cast<Stage::Unit*>(system_->GetUnit(kUnitStage));
    }
    Vfx::Unit* VfxUnit() const { return dynamic_cast<Vfx::Unit*>(system_->GetUnit(kUnitVfx)); }
    bool RunToFight() {
        for (int32_t i = 0; i < kFightCap && !system_->IsFighting(); ++i) Frames(1);
        return system_->IsFighting();
    }
};

// Side 0, left of its opponent, is turned to face away from it. Outside a turn area it wants to
// face its opponent again; inside one it keeps facing the way its input says.
TEST_F(BattleWorldLinksTest, TheStagesTurnAreaHoldsAFightersFacing) {
    struct Case {
        const char* name;
        bool area;
        int32_t facing;  // side 0's desired facing after a frame
    };
    const Case cases[] = {
        {"no turn area", false, 0},
        {"inside the turn area", true, 1},
    };
    ASSERT_TRUE(RunToFight());
    Chara::Unit* fighters = Fighters();
    ASSERT_NE(fighters, nullptr);
    ASSERT_NE(StageUnit(), nullptr);
    Chara::Actor* left = fighters->GetFighter(0);
    Chara::Actor* right = fighters->GetFighter(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.area) StageUnit()->SetTurnArea(-100.0f, 100.0f);
        left->SetFacing(1);
        left->Fields().desiredFacing = 1;
        left->Fields().turnPending = 0;
        Frames(1);
        ASSERT_LT(left->GetBodyX(), right->GetBodyX());
        EXPECT_EQ(left->Fields().desiredFacing, c.facing);
    }
}

// The fighters and their items read the ground's slope through the stage unit of the running
// battle.
TEST_F(BattleWorldLinksTest, TheStagesGroundSlopeReachesTheFighters) {
    ASSERT_TRUE(RunToFight());
    ASSERT_NE(StageUnit(), nullptr);
    const auto* ground =
        dynamic_cast<const Chara::IStageGroundSource*>(system_->GetUnit(kUnitStage));
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetGroundSlope(), 0.0f);
    StageUnit()->SetGroundSlope(0.25f);
    Frames(1);
    EXPECT_EQ(ground->GetGroundSlope(), 0.25f);
    EXPECT_FALSE(ground->IsInTurnArea(0.0f));
}

// A pose in the middle of a round (no round start resets the effects then) ends every colour
// fade the visual effects show.
TEST_F(BattleWorldLinksTest, APoseClearsTheColourFades) {
    ASSERT_TRUE(RunToFight());
    Vfx::Unit* vfx = VfxUnit();
    Chara::Unit* fighters = Fighters();
    ASSERT_NE(vfx, nullptr);
    ASSERT_NE(fighters, nullptr);
    const Vfx::Testing::FadeBlock held = Vfx::Testing::HeldFade(1.0f);
    Vfx::ColorFadeUnit::GetInstance()->Request(held.Get(), 0);
    Vfx::ColorFadeUnit::GetInstance()->Request(held.Get(), 1);
    Frames(1);
    float out[Vfx::kColourFadeWords] = {};
    ASSERT_TRUE(vfx->GetColourFade(0, out));
    fighters->Command(kCommandMatchWinPose, 0);
    EXPECT_FALSE(vfx->GetColourFade(0, out));
    EXPECT_FALSE(vfx->GetColourFade(1, out));
}

}  // namespace
}  // namespace Prelk::Game::Battle
