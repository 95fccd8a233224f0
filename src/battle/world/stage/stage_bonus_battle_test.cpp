// A bonus stage in a whole battle on the sample stage: it runs and draws in full whatever the
// stage quality, and its script's complete-clear signal ends the round as a stage success for
// the main player; a plain clear ends it as a stage failure. Its script's scored objects pay
// the main player through the game manager as the fighters' attacks damage them, and a broken
// object's child wakes 25 frames after the hit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/base/game_manager_link.h"
#include "battle/fighter/actor/chara_collision.h"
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

TEST_F(StageBonusBattleTest, ScoredObjectsPayTheMainPlayerAndWakeTheirChild) {
    BeginBonus();
    Stage::Unit* stage = StageUnit();
    ASSERT_NE(stage, nullptr);
    // A car of 100 life scoring 10 / 20 / 30 by damage class with a bonus of 500, and its
    // wheel, which sleeps from the car's hit until 25 frames later.
    const char kScript[] =
        "car = Bonus.CreateObjectCollision('CAR')\n"
        "wheel = Bonus.CreateObjectCollision('WHEEL')\n"
        "Bonus.SetObjectCollisionParameter(car, 100, 10, 20, 30, 500)\n"
        "Bonus.SetChildCollision(car, wheel)\n"
        "Bonus.SuspendCollision(wheel, false)\n";
    ASSERT_TRUE(stage->GetScriptHost()->CreateScript(
        "CAR", reinterpret_cast<const uint8_t*>(kScript), sizeof kScript - 1));
    Frames(1);
    Stage::CollisionManager& m = stage->GetCollisions();
    const Stage::CollisionParam* car = m.GetAt(Stage::kCollisionObject, 0);
    const Stage::CollisionParam* wheel = m.GetAt(Stage::kCollisionObject, 1);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(wheel, nullptr);
    ASSERT_EQ(car->maxLife, 100);
    ASSERT_EQ(car->childPool, Stage::kCollisionObject);

    // The main player's (side 0's) score, damage points and bonus points, and side 1's.
    const GameManager* manager = system_->GetGameManager();
    const auto words = [manager](int32_t side) {
        return std::array<int32_t, 3>{manager->GetSideWord(side, kSideScore),
                                      manager->GetSideWord(side, kSidePoints1),
                                      manager->GetSideWord(side, kSidePoints2)};
    };
    const std::array<int32_t, 3> main = words(0), other = words(1);
    const auto paid = [&main](int32_t score, int32_t damage, int32_t bonus) {
        return std::array<int32_t, 3>{main[0] + score, main[1] + damage, main[2] + bonus};
    };
    // The fighters' attack pass damages stage objects through this face of the stage. A medium
    // hit (50) leaves the car standing: only its damage counts. The heavy one (80) breaks it:
    // its heavy-class score and its bonus come too.
    Chara::IStageCollisions& collisions = *stage;
    collisions.DamageObject(0, 50);
    EXPECT_EQ(words(0), paid(0, 50, 0)) << "a medium hit";
    EXPECT_FALSE(car->destroyed);
    collisions.DamageObject(0, 80);
    EXPECT_EQ(words(0), paid(30, 130, 500)) << "the breaking hit";
    EXPECT_TRUE(car->destroyed);
    EXPECT_EQ(words(1), other) << "only the main player is paid";

    // The wheel sleeps from the breaking hit and wakes on the 25th stage frame after it.
    int32_t frames = 0;
    while (frames < 40 && wheel->state == Stage::kBodySuspended) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 25);
}

// The sample data's two bonus stages, each fought by one fighter alone as the bonus mode asks.
class SampleBonusStageTest : public StageBonusBattleTest,
                             public ::testing::WithParamInterface<int32_t> {
protected:
    void BeginOn(int32_t stage) {
        Stage::SetStageQualitySource(&LowQuality);
        request_ = Testing::MakeSampleVersusRequest(0, -1, 5);
        ASSERT_NE(request_, nullptr);
        request_->SetControlKind(1, kControlComputer);
        request_->SetBattleKind(kBattleKindBonus);
        request_->SetVariant(kVariantBonus);
        request_->SetRoundCount(1);
        request_->SetTimeLimit(kNoTimeLimit);
        request_->SetStage(stage);
        request_->RequestAll();
        StartLoaded();
        for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frames(1);
        ASSERT_TRUE(system_->IsFighting());
    }
    // The stage's scored bodies that can be hit now.
    std::vector<int32_t> Awake() const {
        std::vector<int32_t> awake;
        Stage::CollisionManager& m = StageUnit()->GetCollisions();
        for (int32_t i = 0; i <= m.GetSlotLimit(Stage::kCollisionObject); ++i)
            if (m.GetActiveBox(Stage::kCollisionObject, i) != nullptr) awake.push_back(i);
        return awake;
    }
};

TEST_P(SampleBonusStageTest, BreakingEveryObjectClearsTheStageAndPaysThePlayer) {
    BeginOn(GetParam());
    GameManager* manager = system_->GetGameManager();
    ASSERT_FALSE(Awake().empty()) << "the stage has objects to break";
    const int32_t scoreBefore = manager->GetSideWord(0, kSideScore);
    Chara::IStageCollisions& collisions = *StageUnit();
    int32_t broken = 0;
    for (int32_t i = 0; i < 600 && manager->GetFinishKind() == 0; ++i) {
        // Heavy hits on whatever can be hit; the covered objects wake as their covers break.
        for (int32_t slot : Awake()) {
            collisions.DamageObject(slot, 90);
            if (StageUnit()->GetCollisions().GetAt(Stage::kCollisionObject, slot)->destroyed)
                ++broken;
        }
        Frames(1);
    }
    EXPECT_EQ(manager->GetFinishKind(), kFinishStageSuccess);
    EXPECT_GE(broken, 5);
    EXPECT_GT(manager->GetSideWord(0, kSideScore), scoreBefore);
    const size_t first = Awake().size();
    // The next level, restarted in place: the objects stand again, whole and unhit.
    RestartRecord record;
    system_->Restart(&record, false);
    for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frames(1);
    ASSERT_TRUE(system_->IsFighting());
    Frames(2);
    EXPECT_EQ(manager->GetFinishKind(), 0);
    EXPECT_GT(Awake().size(), first);
    for (int32_t slot : Awake())
        EXPECT_FALSE(StageUnit()->GetCollisions().GetAt(Stage::kCollisionObject, slot)->destroyed);
}

TEST_P(SampleBonusStageTest, WithNothingBrokenTheStagesClockEndsItAsAFailure) {
    BeginOn(GetParam());
    GameManager* manager = system_->GetGameManager();
    // The clock runs from the round's start, its introduction included: the end comes within
    // the minute of fighting, not long before it.
    int32_t frames = 0;
    while (frames < 60 * 61 && manager->GetFinishKind() == 0) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(manager->GetFinishKind(), kFinishStageFailure);
    EXPECT_GT(frames, 60 * 50);
    EXPECT_LE(frames, 60 * 60);
}

INSTANTIATE_TEST_SUITE_P(Stages, SampleBonusStageTest, ::testing::Values(22, 23));

}  // namespace
}  // namespace Prelk::Game::Battle
