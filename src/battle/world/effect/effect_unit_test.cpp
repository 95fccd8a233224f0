// The effect unit's projectiles on their own: leaving the middle of the stage and the area,
// landing, orbits released by a hit on their side, and clearing by side.
#include "battle/world/effect/effect_unit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/base/message.h"
#include "battle/fighter/chara_actor_targets.h"
#include "battle/fighter/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/testing/battle_system_test_base.h"
#include "battle/world/sound/sound_unit.h"
#include "engine/em_task.h"

namespace Prelk::Game::Battle::Effect {
namespace {

Action::ActionFile gScript;

// The fighter unit's only part the projectiles read: each side's action script.
class ScriptUnit final : public Chara::IUnit, public Com::IFighterDataSource {
public:
    Com::FighterData GetFighterData(int32_t) const override { return {&gScript, nullptr}; }
    Chara::IActor* GetActor(int32_t) const override { return nullptr; }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

std::vector<int32_t> gSignals;

// The visual-effects unit's signal target; the other units are plain.
class SignalUnit final : public Battle::IUnit, public Chara::IEffectSignalTarget {
public:
    void RaiseSignal(int32_t signal, const Action::Actor*, int32_t) override {
        gSignals.push_back(signal);
    }
    void StopActorEffects(const Action::Actor*, int32_t) override {}
};

Battle::IUnit* CreatePlain() {
    return new SignalUnit();
}
Battle::IUnit* CreateScripts() {
    return new ScriptUnit();
}

// Projectile actions: 0 flies along x, 1 falls, 2 starts an orbit and 3 follows it, 4 turns
// into an item drop. Every one carries a one-hit attack box.
constexpr const char* kProjectiles = R"(
hittable 0
  entry 0 damage=10 effect1=103
end
action 1 0
  length 60
  flags loop keep_vx
  table physics
    0 1 vx=0.5 vx_op=1
  table box
    0 60 pool=1 class=-1 part_a=0 group=-1 hit_kind=3 max_hits=1 attack_id=0
end
action 1 1
  length 60
  flags loop keep_vy
  table physics
    0 1 vy=-0.1 vy_op=1
  table box
    0 60 pool=1 class=-1 part_a=0 group=-1 hit_kind=3 max_hits=1 attack_id=0
end
action 1 2
  length 60
  flags loop
  table event
    0 1 category=0 kind=100 a0=1 a1=0
end
action 1 3
  length 5
end
action 1 4
  length 60
  flags loop
  table event
    0 1 category=0 kind=100 a0=2
end
)";

class EffectUnitTest : public Battle::Testing::BattleSystemTestBase {
protected:
    void BeforeSystemStart() override {
        std::string error;
        ASSERT_TRUE(Action::CompileActionSource(kProjectiles, &bytes_, &error)) << error;
        ASSERT_TRUE(Action::ActionFile::Open(bytes_.data(), bytes_.size(), &gScript, &error))
            << error;
    }
    void SetUp() override {
        BattleSystemTestBase::SetUp();
        if (HasFatalFailure()) return;
        Sound::ClearLog();
        Sound::SetCommonCueSheet(77);
        gSignals.clear();
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, &CreatePlain);
        System::SetUnitCreator(kUnitChara, &CreateScripts);
        System::SetUnitCreator(kUnitEffect, &Unit::Create);
        System::SetUnitCreator(kUnitSound, &Sound::Unit::Create);
        request_->SetFighter(0, 0);
        request_->SetFighter(1, 1);
        request_->SetStage(3);
        ASSERT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        ASSERT_TRUE(loaded);
        unit_ = dynamic_cast<Unit*>(system_->GetUnit(kUnitEffect));
        ASSERT_NE(unit_, nullptr);
    }
    void TearDown() override {
        BattleSystemTestBase::TearDown();
        Sound::ClearLog();
        Sound::SetCommonCueSheet(-1);
        gScript = Action::ActionFile();
    }

    Actor* Launch(int32_t side, int32_t action, float x, float y) {
        Actor* actor = unit_->AllocActor(side);
        EXPECT_NE(actor, nullptr);
        if (actor == nullptr) return nullptr;
        LaunchInfo info;
        info.position[0] = x;
        info.position[1] = y;
        info.player = side;
        info.action = action;
        actor->Launch(info);
        return actor;
    }
    void Frame() {
        unit_->PreCollision(kFixedOne);
        unit_->Execute(kFixedOne);
    }

    std::vector<uint8_t> bytes_;
    Unit* unit_ = nullptr;
};

TEST_F(EffectUnitTest, ProjectilesLeaveTheMiddleAndFinishOutsideTheArea) {
    // Frame 1 starts the script (speed 0.5 from then on); frame 2 moves by 0.5.
    Actor* far = Launch(0, 0, 3.0f, 1.0f);   // reaches 3.5 moving away: leaves
    Actor* near = Launch(1, 0, 2.9f, 1.0f);  // reaches 3.4: keeps flying
    Frame();
    Frame();
    EXPECT_EQ(far->GetState(), kStateLeaving);
    EXPECT_EQ(near->GetState(), kStateFlying);
    EXPECT_EQ(unit_->CountFlyingActors(0), 0);
    EXPECT_EQ(unit_->CountFlyingActors(1), 1);
    // 3.5 + 0.5 k: at 9.5 it stays; the frame that reaches 10.0 frees it, end code 1.
    for (int k = 0; k < 12; ++k) Frame();
    EXPECT_EQ(unit_->GetFirstActor(0), far);
    EXPECT_FLOAT_EQ(far->GetPosition()[0], 9.5f);
    Frame();
    EXPECT_EQ(unit_->GetFirstActor(0), nullptr);
    EXPECT_EQ(far->GetState(), kStateFree);
    EXPECT_EQ(far->GetEndCode(), kEndScript);
}

TEST_F(EffectUnitTest, AFallingProjectileLandsWithItsSignalAndHitSound) {
    Actor* actor = Launch(0, 1, 0.0f, 0.34f);
    Frame();
    Frame();  // 0.24: below the floor's 0.25 margin while falling
    EXPECT_EQ(unit_->GetFirstActor(0), nullptr);
    EXPECT_EQ(actor->GetEndCode(), kEndLanded);
    bool played = false;
    for (const Sound::LogEntry& e : Sound::GetLog())
        played |= e.operation == Sound::LogEntry::kPlay && e.sheet == 77 && e.cue == 126;
    EXPECT_TRUE(played);
    EXPECT_EQ(gSignals, std::vector<int32_t>{109});  // effect 103 in its landing variant
}

TEST_F(EffectUnitTest, AHitOnASideReleasesOnlyItsOrbits) {
    Actor* orbit0 = Launch(0, 2, 0.0f, 1.0f);
    Actor* orbit1 = Launch(1, 2, 0.0f, 1.0f);
    Frame();
    ASSERT_EQ(orbit0->GetMotionMode(), kMotionOrbit);
    EXPECT_EQ(orbit0->GetOrbitTimer(), IntToFixed(300));  // 300 frames for power 1.0
    EXPECT_EQ(unit_->CountFlyingActors(0), 0);            // orbits do not count as flying
    system_->Broadcast(CharaMessage(kCharaMessageHit, 0));
    EXPECT_EQ(orbit0->GetState(), kStateLeaving);
    EXPECT_EQ(orbit0->GetMotionMode(), kMotionPhysics);
    EXPECT_EQ(orbit0->GetCurrentAction(), 3);
    EXPECT_EQ(orbit1->GetState(), kStateFlying);
    EXPECT_EQ(orbit1->GetMotionMode(), kMotionOrbit);
}

TEST_F(EffectUnitTest, ClearingBySideKeepsItemDropsWhenAsked) {
    Launch(0, 4, 0.0f, 1.0f);  // an item drop
    Launch(0, 0, 0.0f, 1.0f);
    Launch(1, 4, 0.0f, 1.0f);
    Frame();
    unit_->ClearActors(2, false);  // no such side
    EXPECT_EQ(unit_->GetManager(0)->GetUsedCount(), 2);
    unit_->ClearActors(kBothSides, true);
    ASSERT_NE(unit_->GetFirstActor(0), nullptr);
    EXPECT_EQ(unit_->GetFirstActor(0)->GetMotionMode(), kMotionItemDrop);
    EXPECT_EQ(unit_->GetFirstActor(0)->next, nullptr);
    EXPECT_NE(unit_->GetFirstActor(1), nullptr);
    unit_->ClearActors(1, false);
    EXPECT_EQ(unit_->GetFirstActor(1), nullptr);
    EXPECT_NE(unit_->GetFirstActor(0), nullptr);
    // Sides without a manager and pools outside 0..4 answer nothing.
    EXPECT_EQ(unit_->AllocActor(2), nullptr);
    EXPECT_EQ(unit_->GetCollisionPool(0, -1), nullptr);
    EXPECT_EQ(unit_->CountFlyingActors(-1), 0);
}

TEST_F(EffectUnitTest, TheUnitsTwoTasksComeAndGoWithTheBattle) {
    Eva::EmTaskList* list = system_->GetTaskList(0);
    ASSERT_NE(list, nullptr);
    const int32_t before = list->GetTaskCount();
    Actor* actor = Launch(0, 0, 0.0f, 1.0f);
    unit_->RegisterTasks();  // also empties the managers
    EXPECT_EQ(list->GetTaskCount(), before + 2);
    EXPECT_EQ(unit_->GetFirstActor(0), nullptr);
    EXPECT_EQ(unit_->AllocActor(0), actor);
    unit_->UnregisterTasks();
    list->Update();  // killed tasks leave the list on its next update
    EXPECT_EQ(list->GetTaskCount(), before);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Effect
