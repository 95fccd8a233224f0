// The effect unit's projectiles on their own: leaving the middle of the stage and the area,
// landing, orbits released by a hit on their side, and clearing by side.
#include "battle/world/effect/effect_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/base/message.h"
#include "battle/fighter/chara_actor_targets.h"
#include "battle/fighter/chara_hit.h"
#include "battle/fighter/chara_unit.h"
#include "battle/fighter/item.h"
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
std::vector<Chara::HitEffectRequest> gSignalRequests;

// The object container's calls, in order.
struct ObjectCall {
    char what;  // 'c' create, 'u' update, 'k' kill
    int32_t a;  // object number, or handle
    int32_t b;  // -, animation, end code
    int32_t c;  // -, frame, signal base
    float x;    // position x (create, update)
    float dx;   // direction x (create)
    friend bool operator==(const ObjectCall&, const ObjectCall&) = default;
};

class FakeObjects final : public IActorObjectContainer {
public:
    int32_t CreateActorObject(int32_t number, const ActorObjectSpawn& spawn) override {
        calls.push_back({'c', number, 0, 0, spawn.position[0], spawn.direction[0]});
        lastSpawn = spawn;
        return refuse ? -1 : 0x40000 | nextSlot++;
    }
    void UpdateActorObject(int32_t handle, const ActorObjectPose& pose,
                           const Eva::EmCamera*) override {
        calls.push_back({'u', handle, pose.animation, pose.frame, pose.position[0], 0.0f});
    }
    void KillActorObject(int32_t handle, int32_t endCode, int32_t signalBase) override {
        calls.push_back({'k', handle, endCode, signalBase, 0.0f, 0.0f});
    }
    bool GetActorObjectMatrix(int32_t handle, Eva::EmMatrix* out) const override {
        if (!showsModels || handle < 0) return false;
        if (out != nullptr) *out = modelMatrix;
        return true;
    }
    int32_t GetActorObjectCount(int32_t player) const override { return 10 + player; }
    const void* GetActorObjectAnimation(int32_t, int32_t) const override { return nullptr; }

    std::vector<ObjectCall> calls;
    ActorObjectSpawn lastSpawn;
    bool refuse = false;
    int32_t nextSlot = 0;
    // A loaded model's object: where the container shows it (turned and away from the actor).
    bool showsModels = false;
    Eva::EmMatrix modelMatrix;
};

FakeObjects gObjects;

// The visual-effects unit's landing-variant and object-container sides; the other units are
// plain.
class SignalUnit final : public Battle::IUnit,
                         public Chara::IHitEffectTarget,
                         public IActorObjectContainerSource {
public:
    void PlayEffect(int32_t id, const Chara::HitEffectRequest& request, uint32_t,
                    int32_t) override {
        gSignals.push_back(id);
        gSignalRequests.push_back(request);
    }
    void AttachEffect(const Action::Actor*, int32_t) override {}
    IActorObjectContainer* GetActorObjectContainer() override { return &gObjects; }
};

Battle::IUnit* CreatePlain() {
    return new SignalUnit();
}
Battle::IUnit* CreateScripts() {
    return new ScriptUnit();
}

// Projectile actions: 0 flies along x, 1 falls, 2 starts an orbit and 3 follows it, 4 turns
// into an item drop. Every one carries a one-hit attack box. 11 is an item drop that flies with
// its model.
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
action 1 5
  length 60
  flags loop
  table event
    0 1 category=0 kind=0 a0=1023 a1=1
    1 2 category=0 kind=0 a0=5 a1=0
    1 2 category=0 kind=101 a0=1 a1=40
    2 3 category=0 kind=101 a0=2 a1=41
end
action 1 6
  length 60
  flags loop keep_vy
  values 0 0 300
  table physics
    0 1 vx=0.25 vy=-0.1 vx_op=1 vy_op=1
  table animation
    0 2 index=0 part=3 first=0 end=10
    2 60 index=1 part=3 first=0 end=10
  table box
    0 60 pool=1 class=-1 part_a=0 group=-1 hit_kind=3 max_hits=1 attack_id=0
end
action 1 7
  length 60
  flags loop
  table animation
    0 1 index=0 part=2 first=0 end=10
    1 2 index=0 part=4 first=0 end=10
end
action 1 8
  length 60
  flags loop keep_vx
  table physics
    0 1 vx=0.5 vx_op=1
  table box
    0 60 pool=1 class=-1 part_a=0 group=-1 hit_kind=3 max_hits=1 attack_id=0 x=0.25 y=0.5 half_width=0.1 extension=0.0
end
action 1 9
  length 60
  flags loop keep_vx keep_vy
  table physics
    0 1 vx=0.1 vy=0.1 vx_op=1 vy_op=1
end
action 1 10
  length 60
  flags loop keep_vx keep_vy
  table physics
    0 1 vx=0.1 vy=-0.1 vx_op=1 vy_op=1
end
action 1 11
  length 60
  flags loop keep_vx
  table physics
    0 1 vx=0.25 vx_op=1
  table animation
    0 60 index=0 part=3 first=0 end=10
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
        gSignalRequests.clear();
        gObjects = FakeObjects();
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

    Actor* Launch(int32_t side, int32_t action, float x, float y, int32_t facing = 0) {
        Actor* actor = unit_->AllocActor(side);
        EXPECT_NE(actor, nullptr);
        if (actor == nullptr) return nullptr;
        LaunchInfo info;
        info.position[0] = x;
        info.position[1] = y;
        info.player = side;
        info.facing = facing;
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

TEST_F(EffectUnitTest, RisingAwayTheDistanceCountsHeightTooFallingOnlyTheOffsetInX) {
    // Both reach (3.0, 2.0) moving away: rising, sqrt(13) >= 3.5 and it leaves; falling, only
    // |3.0| counts and it keeps flying.
    Actor* rising = Launch(0, 9, 2.9f, 1.9f);
    Actor* falling = Launch(1, 10, 2.9f, 2.1f);
    Frame();
    Frame();
    EXPECT_NEAR(rising->GetPosition()[1], 2.0f, 1e-5f);
    EXPECT_NEAR(falling->GetPosition()[1], 2.0f, 1e-5f);
    EXPECT_EQ(rising->GetState(), kStateLeaving);
    EXPECT_EQ(falling->GetState(), kStateFlying);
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
    // The variant plays where the fall meets the floor (no stage unit: height 0), for the side.
    ASSERT_EQ(gSignalRequests.size(), 1u);
    EXPECT_FLOAT_EQ(gSignalRequests[0].position[1], 0.0f);
    EXPECT_EQ(gSignalRequests[0].ownerPlayer, 0);
    EXPECT_EQ(gSignalRequests[0].owner, actor);
}

TEST_F(EffectUnitTest, ALandingWithoutALiveAttackBoxPlaysNeitherSignalNorSound) {
    Actor* actor = Launch(0, 1, 0.0f, 0.44f);
    Frame();
    // The box spent its one hit.
    BoxEntry* box = unit_->GetCollisionPool(0, kAttackPoolA)->FirstLive();
    ASSERT_NE(box, nullptr);
    box->data->further[0] = 1;
    Frame();
    Frame();  // 0.24
    EXPECT_EQ(unit_->GetFirstActor(0), nullptr);
    EXPECT_EQ(actor->GetEndCode(), kEndLanded);
    EXPECT_TRUE(gSignals.empty());
    for (const Sound::LogEntry& e : Sound::GetLog()) EXPECT_NE(e.cue, 126);
}

TEST_F(EffectUnitTest, HeldCuesReplaceEachOtherAndAnUnknownHitSoundModeIsIgnored) {
    Actor* actor = Launch(0, 5, 0.0f, 1.0f);
    const auto plays = [] {
        std::vector<std::pair<int32_t, int32_t>> out;  // cue, flags
        for (const Sound::LogEntry& e : Sound::GetLog())
            if (e.operation == Sound::LogEntry::kPlay) out.emplace_back(e.cue, e.flags);
        return out;
    };
    Frame();
    // Cue 1023 plays as cue 23, kept, following the position, and is held.
    ASSERT_EQ(plays(), (std::vector<std::pair<int32_t, int32_t>>{{23, 6}}));
    const Sound::Handle held = actor->GetWords().heldSound;
    EXPECT_FALSE(held.IsEmpty());
    Frame();
    // Cue 5 plays beside it without touching the held one.
    EXPECT_EQ(plays(), (std::vector<std::pair<int32_t, int32_t>>{{23, 6}, {5, 0}}));
    EXPECT_EQ(actor->GetWords().heldSound.voice, held.voice);
    for (const Sound::LogEntry& e : Sound::GetLog())
        EXPECT_NE(e.operation, Sound::LogEntry::kStop);
    Frame();
    // Mode 1 took cue 40; the event with mode 2 left it.
    EXPECT_EQ(actor->GetWords().hitSoundMode, 1);
    EXPECT_EQ(actor->GetWords().hitSoundCue, 40);
    // Freed, the actor stops its held sound.
    unit_->ClearActors(0, false);
    bool stopped = false;
    for (const Sound::LogEntry& e : Sound::GetLog())
        stopped |= e.operation == Sound::LogEntry::kStop && e.voice == held.voice;
    EXPECT_TRUE(stopped);
}

TEST_F(EffectUnitTest, ModelKeysChooseTheActorObjectAndALandingEndsItWithItsVariantBase) {
    Actor* actor = Launch(0, 6, 1.0f, 0.62f);
    EXPECT_EQ(actor->GetResourceCount(), 10);  // the side's bank
    Frame();
    // The first key creates object 3 at the actor, toward the action's physics direction, and
    // the object follows the actor's animation.
    ASSERT_GE(gObjects.calls.size(), 2u);
    EXPECT_EQ(gObjects.calls[0], (ObjectCall{'c', 3, 0, 0, 1.0f, 0.25f}));
    EXPECT_EQ(gObjects.lastSpawn.ownerPlayer, 0);
    EXPECT_EQ(gObjects.lastSpawn.resourcePlayer, 0);
    EXPECT_EQ(gObjects.lastSpawn.owner, actor);
    EXPECT_EQ(gObjects.calls[1].what, 'u');
    EXPECT_EQ(gObjects.calls[1].a, 0x40000);
    EXPECT_EQ(actor->GetObjectHandle(), 0x40000);
    // Its second key names the same object: only the animation changes, nothing is created.
    Frame();
    Frame();
    int32_t creates = 0;
    for (const ObjectCall& call : gObjects.calls) creates += call.what == 'c';
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(gObjects.calls.back().what, 'u');
    EXPECT_EQ(gObjects.calls.back().b, 1);
    // It falls by 0.1 a frame from 0.62: at 0.22 it lands; the object ends with end code 4 and
    // the action's signal base.
    for (int i = 0; i < 4 && unit_->GetFirstActor(0) != nullptr; ++i) Frame();
    ASSERT_EQ(unit_->GetFirstActor(0), nullptr);
    EXPECT_EQ(actor->GetEndCode(), kEndLanded);
    EXPECT_EQ(gObjects.calls.back(), (ObjectCall{'k', 0x40000, kEndLanded, 300, 0.0f, 0.0f}));
    EXPECT_EQ(actor->GetObjectHandle(), -1);
}

TEST_F(EffectUnitTest, AnotherObjectNumberEndsTheShownObjectFirstAndARefusalShowsNone) {
    Actor* actor = Launch(0, 7, 0.0f, 1.0f);
    Frame();
    Frame();
    std::vector<char> kinds;
    for (const ObjectCall& call : gObjects.calls) kinds.push_back(call.what);
    EXPECT_EQ(kinds, (std::vector<char>{'c', 'u', 'k', 'c', 'u'}));
    EXPECT_EQ(gObjects.calls[2], (ObjectCall{'k', 0x40000, 0, 0, 0.0f, 0.0f}));
    EXPECT_EQ(actor->GetObjectHandle(), 0x40001);

    gObjects.calls.clear();
    gObjects.refuse = true;
    Actor* refused = Launch(1, 7, 0.0f, 1.0f);
    Frame();
    EXPECT_EQ(refused->GetObjectHandle(), -1);
    for (const ObjectCall& call : gObjects.calls) EXPECT_NE(call.what == 'u' ? call.a : 0, -1);
}

TEST_F(EffectUnitTest, AttackBoxesSweepFromThePreviousToTheCurrentPositionForBothFacings) {
    // From x = 1.0 the actor moves 0.5 along its facing; the box's offset (0.25, 0.5) has its x
    // mirrored for facing 1, half width 0.1 and height 0 (which counts as 0.15).
    struct Case {
        int32_t facing;
        float low, high;
    };
    for (const Case& c : {Case{0, 1.0f + 0.25f - 0.1f, 1.5f + 0.25f + 0.1f},
                          Case{1, 0.5f - 0.25f - 0.1f, 1.0f - 0.25f + 0.1f}}) {
        Launch(0, 8, 1.0f, 1.0f, c.facing);
        Frame();  // the box appears
        Frame();  // the actor moves
        const BoxEntry* box = unit_->GetCollisionPool(0, kAttackPoolA)->FirstLive();
        ASSERT_NE(box, nullptr);
        float low = 1e9f, high = -1e9f, bottom = 1e9f, top = -1e9f;
        for (const auto& corner : box->quad.corners) {
            low = std::min(low, corner[0]);
            high = std::max(high, corner[0]);
            bottom = std::min(bottom, corner[1]);
            top = std::max(top, corner[1]);
        }
        EXPECT_NEAR(low, c.low, 1e-5f) << c.facing;
        EXPECT_NEAR(high, c.high, 1e-5f) << c.facing;
        EXPECT_NEAR(bottom, 1.5f - 0.15f, 1e-5f);
        EXPECT_NEAR(top, 1.5f + 0.15f, 1e-5f);
        // The direction is the velocity, normalised.
        EXPECT_NEAR(box->data->direction[0], c.facing == 1 ? -1.0f : 1.0f, 1e-6f);
        unit_->ClearActors(0, false);
    }
}

TEST_F(EffectUnitTest, LaunchModesLayHitBoxesFlatOrTiltThemUpward) {
    Action::BoxRecord record{};
    record.offset[0] = -0.3f;
    record.offset[1] = 0.4f;
    record.flags = 0x0035;
    const Action::BoxRecord flat = ApplyLaunchMode(record, 1);
    EXPECT_FLOAT_EQ(flat.offset[0], -0.5f);
    EXPECT_FLOAT_EQ(flat.offset[1], 0.0f);
    EXPECT_EQ(flat.flags, 0x0005);
    const Action::BoxRecord up = ApplyLaunchMode(record, 2);
    EXPECT_NEAR(up.offset[0], -0.433f, 1e-3f);
    EXPECT_NEAR(up.offset[1], 0.25f, 1e-3f);
    EXPECT_EQ(up.flags, 0x0055);
    const Action::BoxRecord same = ApplyLaunchMode(record, 0);
    EXPECT_FLOAT_EQ(same.offset[0], -0.3f);
    EXPECT_EQ(same.flags, 0x0035);
}

TEST_F(EffectUnitTest, AHitOnASideReleasesOnlyItsOrbits) {
    Actor* orbit0 = Launch(0, 2, 0.0f, 1.0f);
    Actor* orbit1 = Launch(1, 2, 0.0f, 1.0f);
    Frame();
    ASSERT_EQ(orbit0->GetMotionMode(), kMotionOrbit);
    EXPECT_EQ(orbit0->GetOrbitTimer(), 0);  // without its fighter the timer is left alone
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

TEST_F(EffectUnitTest, ARestoredSnapshotFliesTheSameFramesAgain) {
    Launch(0, 6, 1.0f, 1.5f);  // falls with its actor object
    Launch(0, 0, 0.0f, 1.0f);  // flies along x
    Launch(1, 8, 1.0f, 1.0f, 1);
    Frame();
    Frame();
    ASSERT_EQ(unit_->PushMemento(kTrainingMementoKey), 1);
    const auto run = [this] {
        std::vector<float> out;
        for (int i = 0; i < 4; ++i) {
            Frame();
            for (int32_t side = 0; side < 2; ++side) {
                for (const Actor* a = unit_->GetFirstActor(side); a != nullptr; a = a->next) {
                    out.push_back(a->GetPosition()[0]);
                    out.push_back(a->GetPosition()[1]);
                    out.push_back(static_cast<float>(a->GetWords().animationIndex));
                    out.push_back(static_cast<float>(a->GetObjectHandle()));
                }
                for (const BoxEntry* e = unit_->GetCollisionPool(side, kAttackPoolA)->GetHead();
                     e != nullptr; e = e->next)
                    out.push_back(e->quad.centre[0]);
            }
        }
        return out;
    };
    const std::vector<float> first = run();
    unit_->ClearActors(kBothSides, false);
    ASSERT_EQ(unit_->PopMemento(kTrainingMementoKey), 1);
    EXPECT_EQ(run(), first);
    EXPECT_EQ(unit_->PopMemento(GameMementoKey{3, 3}), 0);
}

TEST(EffectItemDropTest, TheDroppedItemTurnsTowardTheFacingAndFallsTowardItsTarget) {
    Chara::ItemCollection items;
    Chara::ItemRecord record;
    record.kind = Chara::kItemSiv02Mask;
    const int32_t handle = items.Add(record);
    ASSERT_GE(handle, 0);
    Chara::impl::Item& item = *items.GetItem(handle);
    struct Case {
        int32_t facing;
        float x0, target;
        bool bonus;
        float landing;
        float turned;  // the x axis's z after the quarter turn
    };
    const Case kCases[] = {
        {0, 1.0f, 5.0f, false, 3.0f, -1.0f},  // at most 2.0 toward the target
        {1, 1.0f, 1.5f, false, 1.5f, 1.0f},   // reaches a near target
        {0, 1.0f, -4.0f, false, -1.0f, -1.0f},
        {0, 1.0f, -4.0f, true, 2.0f, -1.0f},  // the bonus rule: 2.0 out on its side
        {1, -0.5f, 4.0f, true, -2.0f, 1.0f},
    };
    for (const Case& c : kCases) {
        Eva::EmMatrix m;
        m.SetIdentity();
        m.m[3][0] = c.x0;
        m.m[3][1] = 1.2f;
        ThrowDroppedItem(item, m, c.facing, c.target, c.bonus);
        const Chara::impl::ItemState& state = item.GetState();
        EXPECT_FLOAT_EQ(state.target.x, c.landing) << c.x0 << " to " << c.target;
        EXPECT_FLOAT_EQ(state.target.y, 0.02f);
        EXPECT_FLOAT_EQ(state.target.z, -0.55f);
        EXPECT_NEAR(state.heldTransform.m[0][2], c.turned, 1e-6f);
        EXPECT_FLOAT_EQ(state.heldTransform.m[3][0], c.x0);
        EXPECT_FLOAT_EQ(state.arcHeight, 1.0f);
        EXPECT_FLOAT_EQ(state.spinTurns, 7.0f);
        EXPECT_FLOAT_EQ(state.gravity, 9.8f);
        EXPECT_EQ(state.command, Chara::kItemCommandThrow);
    }
}

TEST_F(EffectUnitTest, ADroppedItemStartsAtTheProjectileWhetherItsModelShowsOrNot) {
    // The shown object stands turned and elsewhere; without its bank it is never made.
    gObjects.modelMatrix.SetIdentity();
    gObjects.modelMatrix.m[0][0] = 0.0f;
    gObjects.modelMatrix.m[0][1] = 1.0f;
    gObjects.modelMatrix.m[1][0] = -1.0f;
    gObjects.modelMatrix.m[1][1] = 0.0f;
    gObjects.modelMatrix.m[3][0] = -6.0f;
    gObjects.modelMatrix.m[3][1] = 3.0f;
    struct Run {
        bool loaded;
        int32_t handle = -1;
        Eva::EmMatrix drop{};
    };
    Run runs[2] = {{true}, {false}};
    for (Run& run : runs) {
        gObjects.showsModels = run.loaded;
        gObjects.refuse = !run.loaded;
        Actor* actor = Launch(0, 11, 1.0f, 1.5f, 1);
        for (int i = 0; i < 3; ++i) Frame();
        ASSERT_EQ(actor->GetMotionMode(), kMotionItemDrop);
        run.handle = actor->GetObjectHandle();
        run.drop = actor->DropMatrix();
        EXPECT_FLOAT_EQ(run.drop.m[3][0], actor->GetPosition()[0]);
        unit_->ClearActors(kBothSides, false);
    }
    EXPECT_GE(runs[0].handle, 0);
    EXPECT_EQ(runs[1].handle, -1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(runs[0].drop.m[r][c], runs[1].drop.m[r][c]) << r << "," << c;
    // Two frames of motion at 0.25 from 1.0, mirrored toward -x, at the launch height, upright.
    EXPECT_FLOAT_EQ(runs[1].drop.m[3][0], 0.5f);
    EXPECT_FLOAT_EQ(runs[1].drop.m[3][1], 1.5f);
    EXPECT_FLOAT_EQ(runs[1].drop.m[1][1], 1.0f);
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
