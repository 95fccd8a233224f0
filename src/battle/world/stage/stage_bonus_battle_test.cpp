// A bonus stage in a whole battle on the sample stage: it runs and draws in full whatever the
// stage quality, and its script's complete-clear signal ends the round as a stage success for
// the main player; a plain clear ends it as a stage failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "battle/system/game_manager.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_unit.h"

namespace Prelk::Game::Battle {
namespace {

constexpr int32_t kVariantBonus = 3;

int32_t LowQuality() {
    return Stage::kStageQualityLow;
}

class StageBonusBattleTest : public Testing::SampleBattleTest {
protected:
    void TearDown() override {
        Stage::SetStageQualitySource(nullptr);
        Testing::SampleBattleTest::TearDown();
    }
    Stage::Unit* StageUnit() const {
        return dynamic_cast<Stage::Unit*>(system_->GetUnit(kUnitStage));
    }
    // A bonus battle at the low stage quality, run to "FIGHT".
    void BeginBonus() {
        Stage::SetStageQualitySource(&LowQuality);
        request_ = Testing::MakeSampleVersusRequest(0, 1, 5);
        ASSERT_NE(request_, nullptr);
        request_->SetVariant(kVariantBonus);
        request_->RequestAll();
        StartLoaded();
        for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frames(1);
        ASSERT_TRUE(system_->IsFighting());
    }
    // Runs the script text on the stage's host, then frames until the round has ended.
    int32_t FinishOf(const std::string& script) {
        Stage::Unit* stage = StageUnit();
        EXPECT_TRUE(stage->GetScriptHost()->CreateScript(
            "CLEAR", reinterpret_cast<const uint8_t*>(script.data()), script.size()));
        GameManager* manager = system_->GetGameManager();
        for (int32_t i = 0; i < 60 && manager->GetFinishKind() == 0; ++i) Frames(1);
        return manager->GetFinishKind();
    }
};

TEST_F(StageBonusBattleTest, TheCompleteClearEndsTheRoundAsAStageSuccess) {
    BeginBonus();
    Stage::Unit* stage = StageUnit();
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->IsFullQuality()) << "a bonus stage is never reduced";
    ASSERT_NE(stage->GetObjectManager(), nullptr);
    EXPECT_GT(stage->GetObjectManager()->GetCount(), 0);
    EXPECT_EQ(system_->GetGameManager()->GetFinishKind(), 0);
    EXPECT_EQ(FinishOf("Bonus.SendStageClearSignal(true)"), kFinishStageSuccess);
    EXPECT_TRUE(stage->IsStageCleared());
    EXPECT_EQ(stage->GetClearKind(), 9);
}

TEST_F(StageBonusBattleTest, APlainClearEndsTheRoundAsAStageFailure) {
    BeginBonus();
    EXPECT_EQ(FinishOf("Bonus.SendStageClearSignal(false)"), kFinishStageFailure);
    EXPECT_EQ(StageUnit()->GetClearKind(), 10);
}

}  // namespace
}  // namespace Prelk::Game::Battle
