// The running battle's answers to its command recognisers: the side's effects that count against
// a command's "EXIST EFFECT" limit are the effect unit's flying actors of that side.
#include "battle/system/unit_hosts.h"

#include <gtest/gtest.h>

#include "battle/command/command_host.h"
#include "battle/testing/battle_system_test_base.h"
#include "battle/world/effect/effect_unit.h"

namespace Prelk::Game::Battle {
namespace {

class PlainUnit final : public IUnit {};

IUnit* CreatePlain() {
    return new PlainUnit();
}

class UnitHostsTest : public Testing::BattleSystemTestBase {
protected:
    // A battle of two fighters whose effect unit is the game's own, or a plain unit.
    void Begin(bool effectUnit) {
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, &CreatePlain);
        if (effectUnit) System::SetUnitCreator(kUnitEffect, &Effect::Unit::Create);
        ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
        effects_ = dynamic_cast<Effect::Unit*>(system_->GetUnit(kUnitEffect));
    }
    Effect::Actor* Launch(int32_t side) {
        Effect::Actor* actor = effects_->AllocActor(side);
        EXPECT_NE(actor, nullptr);
        if (actor == nullptr) return nullptr;
        Effect::LaunchInfo info;
        info.player = side;
        actor->Launch(info);
        return actor;
    }

    Effect::Unit* effects_ = nullptr;
};

TEST_F(UnitHostsTest, TheEffectCountIsTheSidesFlyingProjectiles) {
    Begin(true);
    ASSERT_NE(effects_, nullptr);
    Command::IHost* host = GetCommandUnitHost();
    EXPECT_EQ(host->GetEffectCount(0), 0);
    Launch(0);
    EXPECT_EQ(host->GetEffectCount(0), 1);
    EXPECT_EQ(host->GetEffectCount(1), 0);
    Launch(0);
    Launch(1);
    EXPECT_EQ(host->GetEffectCount(0), 2);
    EXPECT_EQ(host->GetEffectCount(1), 1);
    effects_->ClearActors(0, false);
    EXPECT_EQ(host->GetEffectCount(0), 0);
    EXPECT_EQ(host->GetEffectCount(1), 1);
    EXPECT_EQ(host->GetEffectCount(2), 0);
}

TEST_F(UnitHostsTest, WithoutTheEffectUnitNoEffectCounts) {
    Begin(false);
    EXPECT_EQ(effects_, nullptr);
    EXPECT_EQ(GetCommandUnitHost()->GetEffectCount(0), 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle
