// The sample stage's props in a whole versus battle: its object set-up script builds the base
// building, the spectators, the flag held on its pole and the placard; the spectators show
// DAMAGE when a jab lands and KO after the knock-out; the battle's state hash covers them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "battle/fighter/chara_actor.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_reaction.h"
#include "battle/world/stage/stage_unit.h"
#include "input/pad_types.h"

namespace Prelk::Game::Battle {
namespace {

constexpr int32_t kAttacker = 0;
constexpr int32_t kVictim = 1;
constexpr float kJabReach = 0.8f;
constexpr int32_t kLastVitality = 1 << 16;

class StagePropsSampleBattleTest : public Testing::SampleBattleTest {
protected:
    void Frame(uint32_t hold) {
        pads_.Clear();
        pads_.hold[kAttacker] = hold;
        system_->Update();
        system_->Render();
    }
    // Walks in while out of the jab's reach, then presses the jab every 16 frames.
    uint32_t WalkAndJab(int32_t t) const {
        const float gap = std::fabs(Fighter(kVictim)->GetBodyX() - Fighter(kAttacker)->GetBodyX());
        if (gap > kJabReach) return static_cast<uint32_t>(Pad::Right);
        return t % 16 == 0 ? static_cast<uint32_t>(Pad::X) : 0u;
    }
    Stage::Unit* StageUnit() const {
        return dynamic_cast<Stage::Unit*>(system_->GetUnit(kUnitStage));
    }
    // How many spectators show the reaction kind.
    int32_t Showing(int32_t kind) const {
        int32_t n = 0;
        const Stage::ObjectManager* objects = StageUnit()->GetObjectManager();
        for (Stage::Object* o = objects->GetFirst(); o != nullptr; o = objects->GetNext(o))
            if (o->GetReaction() != nullptr && o->GetReaction()->GetKind() == kind) ++n;
        return n;
    }
    bool RunToFight() {
        for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frame(0);
        return system_->IsFighting();
    }
};

TEST_F(StagePropsSampleBattleTest, TheSpectatorsReactToHitsAndToTheKnockOut) {
    Begin(0, 1, 5);
    Stage::Unit* stage = StageUnit();
    ASSERT_NE(stage, nullptr);
    Stage::ObjectManager* objects = stage->GetObjectManager();
    ASSERT_NE(objects, nullptr);
    // Twelve spectators, the pole, its flag and the placard; the base building apart.
    EXPECT_EQ(objects->GetCount(), 15);
    ASSERT_NE(stage->GetStageBase(), nullptr);
    EXPECT_NE(stage->GetStageBase()->GetModel(), nullptr);
    Stage::Object* flag = objects->Find("FLAG");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->GetParent(), objects->Find("POLE"));
    Stage::Object* spectator = objects->Find("ONLOOKER_L0");
    ASSERT_NE(spectator, nullptr);
    ASSERT_NE(spectator->GetModel(), nullptr);
    ASSERT_NE(spectator->GetReaction(), nullptr);
    EXPECT_EQ(spectator->GetSwingCount(), 2);

    ASSERT_TRUE(RunToFight());
    bool damage = false;
    for (int32_t t = 0; t < 600 && !damage; ++t) {
        Frame(WalkAndJab(t));
        damage = Showing(Stage::kReactionDamage) > 0;
    }
    EXPECT_TRUE(damage) << "no spectator showed DAMAGE on the jabs";
    EXPECT_EQ(spectator->GetMotion(), spectator->FindMotion("DAMAGE"));

    // The victim holds one point: the next jab knocks it out.
    Chara::Actor* victim = Fighter(kVictim);
    ASSERT_NE(victim, nullptr);
    victim->Fields().vitality = kLastVitality;
    victim->Fields().recoverableVitality = kLastVitality;
    // A scratch on the attacker: a plain knock-out, not a perfect one.
    Chara::Actor* attacker = Fighter(kAttacker);
    attacker->Fields().vitality -= kLastVitality;
    attacker->Fields().recoverableVitality = attacker->Fields().vitality;
    int32_t t = 0;
    for (; t < 1200 && Vitality(kVictim) > 0; ++t) Frame(WalkAndJab(t));
    ASSERT_EQ(Vitality(kVictim), 0);
    bool knockOut = false;
    for (int32_t i = 0; i < 240 && !knockOut; ++i) {
        Frame(0);
        knockOut = Showing(Stage::kReactionKo) > 0;
    }
    EXPECT_TRUE(knockOut) << "no spectator showed KO after the knock-out";
}

}  // namespace
}  // namespace Prelk::Game::Battle
