// The effect unit's projectiles on their own: leaving the middle of the stage and the area,
// landing and its hit sound, orbits released by a hit on their side, clearing by side, the
// pool's reuse after an end and its freeing after the frame's moves and sweeps, and each
// actor's resources by side.
#include "battle/world/effect/effect_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/base/message.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/fighter/actor/chara_hit.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/items/item.h"
#include "battle/system/battle_system.h"
#include "battle/testing/battle_system_test_base.h"
#include "battle/sound/sound_unit.h"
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

// Stand-ins for the first animations of each side's actor objects.
int32_t gAnimations[2][4];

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
        if (onKill) onKill();
    }
    bool GetActorObjectMatrix(int32_t handle, Eva::EmMatrix* out) const override {
        if (!showsModels || handle < 0) return false;
        if (out != nullptr) *out = modelMatrix;
        return true;
    }
    int32_t GetActorObjectCount(int32_t player) const override { return 10 + player; }
    const void* GetActorObjectAnimation(int32_t n, int32_t player) const override {
        return player >= 0 && player < 2 && n >= 0 && n < 4 ? &gAnimations[player][n] : nullptr;
    }

    std::vector<ObjectCall> calls;
    ActorObjectSpawn lastSpawn;
    bool refuse = false;
    int32_t nextSlot = 0;
    // Runs as an object ends, to see the frame's state at that moment.
    std::function<void()> onKill;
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
// its model; 12 rises straight up; 13 to 15 fall with a box after hit-sound events, the last of
// them with the unknown mode 2.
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
action 1 12
  length 60
  flags loop keep_vy
  table physics
    0 1 vy=0.5 vy_op=1
end
action 1 13
  length 60
  flags loop keep_vy
  table physics
    0 1 vy=-0.1 vy_op=1
  table box
    0 60 pool=1 class=-1 part_a=0 group=-1 hit_kind=3 max_hits=1 attack_id=0
  table event
    0 1 category=0 kind=101 a0=0 a1=40
    1 2 category=0 kind=101 a0=2 a1=41
end
action 1 14
  length 60
  flags loop keep_vy
  table physics
    0 1 vy=-0.1 vy_op=1
  table box
    0 60 pool=1 class=-1 part_a=0 group=-1 hit_kind=3 max_hits=1 attack_id=0
  table event
    0 1 category=0 kind=101 a0=1 a1=40
    1 2 category=0 kind=101 a0=2 a1=41
end
action 1 15
  length 60
  flags loop keep_vy
  table physics
    0 1 vy=-0.1 vy_op=1
  table box
    0 60 pool=1 class=-1 part_a=0 group=-1 hit_kind=3 max_hits=1 attack_id=0
  table event
    1 2 category=0 kind=101 a0=2 a1=41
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

    // `player` is the launching player, the side's own unless given.
    Actor* Launch(int32_t side, int32_t action, float x, float y, int32_t facing = 0,
                  int32_t player = -1) {
        Actor* actor = unit_->AllocActor(side);
        EXPECT_NE(actor, nullptr);
        if (actor == nullptr) return nullptr;
        LaunchInfo info;
        info.position[0] = x;
        info.position[1] = y;
        info.player = player >= 0 ? player : side;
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

TEST_F(EffectUnitTest, AFlyingProjectileLeavesOnlyFarFromTheMiddleAndMovingAway) {
    // The first frame starts the script, the second moves by one frame's speed. The offset from
    // the middle is |x|, or the distance with the height while rising; it leaves from 3.5 on.
    struct Case {
        const char* what;
        int32_t action;  // 0: 0.5 along the facing; 9: (0.1, 0.1) rising; 10: (0.1, -0.1)
        float x, y;
        int32_t facing;
        float reachedX, reachedY;
        int32_t state;
    };
    const Case kCases[] = {
        {"at 4.0 moving away", 0, 3.5f, 1.0f, 0, 4.0f, 1.0f, kStateLeaving},
        {"at 3.4 moving away", 0, 2.9f, 1.0f, 0, 3.4f, 1.0f, kStateFlying},
        {"at -4.0 moving away", 0, -3.5f, 1.0f, 1, -4.0f, 1.0f, kStateLeaving},
        {"at -4.0 moving back", 0, -4.5f, 1.0f, 0, -4.0f, 1.0f, kStateFlying},
        {"rising at (3.0, 2.0): sqrt(13)", 9, 2.9f, 1.9f, 0, 3.0f, 2.0f, kStateLeaving},
        {"falling at (3.0, 2.0): 3.0", 10, 2.9f, 2.1f, 0, 3.0f, 2.0f, kStateFlying},
    };
    for (const Case& c : kCases) {
        Actor* actor = Launch(0, c.action, c.x, c.y, c.facing);
        ASSERT_NE(actor, nullptr);
        Frame();
        Frame();
        EXPECT_NEAR(actor->GetPosition()[0], c.reachedX, 1e-5f) << c.what;
        EXPECT_NEAR(actor->GetPosition()[1], c.reachedY, 1e-5f) << c.what;
        EXPECT_EQ(actor->GetState(), c.state) << c.what;
        EXPECT_EQ(unit_->CountFlyingActors(0), c.state == kStateFlying ? 1 : 0) << c.what;
        unit_->ClearActors(kBothSides, false);
    }
}

TEST_F(EffectUnitTest, ALeavingProjectileStaysInsideTheAreaAndFinishesAtItsEdge) {
    // 13 frames: the script starts, then 12 moves of 0.5 (along x, or up for action 12). Each
    // leaves on the way; the frame that reaches the edge frees it with end code 1.
    struct Case {
        int32_t action;
        float x, y;
        int32_t facing;
        float reachedX, reachedY;
        bool finished;
    };
    const Case kCases[] = {
        {0, 3.9f, 1.0f, 0, 9.9f, 1.0f, false},   {0, 4.0f, 1.0f, 0, 10.0f, 1.0f, true},
        {0, -3.9f, 1.0f, 1, -9.9f, 1.0f, false}, {0, -4.0f, 1.0f, 1, -10.0f, 1.0f, true},
        {12, 0.0f, 1.0f, 0, 0.0f, 7.0f, false},  {12, 0.0f, 1.5f, 0, 0.0f, 7.5f, true},
    };
    for (const Case& c : kCases) {
        Actor* actor = Launch(0, c.action, c.x, c.y, c.facing);
        ASSERT_NE(actor, nullptr);
        for (int k = 0; k < 12; ++k) Frame();
        EXPECT_EQ(actor->GetState(), kStateLeaving) << c.reachedX << ", " << c.reachedY;
        Frame();
        EXPECT_NEAR(actor->GetPosition()[0], c.reachedX, 1e-5f);
        EXPECT_NEAR(actor->GetPosition()[1], c.reachedY, 1e-5f);
        if (c.finished) {
            EXPECT_EQ(unit_->GetFirstActor(0), nullptr) << c.reachedX << ", " << c.reachedY;
            EXPECT_EQ(actor->GetState(), kStateFree);
            EXPECT_EQ(actor->GetEndCode(), kEndScript);
        } else {
            EXPECT_EQ(unit_->GetFirstActor(0), actor) << c.reachedX << ", " << c.reachedY;
            EXPECT_EQ(actor->GetState(), kStateLeaving);
        }
        unit_->ClearActors(kBothSides, false);
    }
}

TEST_F(EffectUnitTest, AFinishedActorIsFreedOnlyAfterEveryActorMovedAndSweptItsBoxes) {
    // The first actor lands on its fifth frame (0.62 falling by 0.1); the one after it in the
    // list flies at 0.5 a frame with a box of offset (0.25, 0.5) and half width 0.1. When the
    // first is freed (its object ends), the second must already stand and sweep where the
    // frame leaves it.
    Actor* lander = Launch(0, 6, 1.0f, 0.62f);
    Actor* flier = Launch(0, 8, 1.0f, 1.0f);
    ASSERT_EQ(lander->next, flier);
    const auto boxRight = [flier] {
        for (const BoxEntry* e = flier->GetBoxPool(kAttackPoolA)->GetHead(); e != nullptr;
             e = e->next)
            if (e->state == kBoxLive && e->ownerTag == flier->GetGroupBit()) {
                float right = -1e9f;
                for (const auto& corner : e->quad.corners) right = std::max(right, corner[0]);
                return right;
            }
        return -1e9f;
    };
    int32_t kills = 0;
    float flierAtKill = 0.0f;
    float boxAtKill = 0.0f;
    gObjects.onKill = [&] {
        ++kills;
        flierAtKill = flier->GetPosition()[0];
        boxAtKill = boxRight();
    };
    int32_t frames = 0;
    while (kills == 0 && frames < 8) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(kills, 1);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(lander->GetEndCode(), kEndLanded);
    EXPECT_EQ(unit_->GetFirstActor(0), flier);
    EXPECT_FLOAT_EQ(flier->GetPosition()[0], 3.0f);
    EXPECT_FLOAT_EQ(flierAtKill, 3.0f);
    EXPECT_NEAR(boxAtKill, 3.0f + 0.25f + 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(boxRight(), boxAtKill);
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
    for (const Sound::LogEntry& e : Sound::GetLog()) EXPECT_NE(e.operation, Sound::LogEntry::kStop);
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
    // Side 0's other motion modes stay as they are.
    Actor* flier0 = Launch(0, 0, 0.0f, 1.0f);
    Actor* drop0 = Launch(0, 4, 0.0f, 1.0f);
    Frame();
    ASSERT_EQ(drop0->GetMotionMode(), kMotionItemDrop);
    ASSERT_EQ(orbit0->GetMotionMode(), kMotionOrbit);
    EXPECT_EQ(orbit0->GetOrbitTimer(), 0);      // without its fighter the timer is left alone
    EXPECT_EQ(unit_->CountFlyingActors(0), 2);  // the other two: orbits do not count as flying
    // A bare hit message carries no receiver; side 1's hit on side 0 releases side 0's orbit only,
    // although the message's player word names side 1.
    system_->Broadcast(CharaMessage(kCharaMessageHit, 0));
    EXPECT_EQ(orbit0->GetState(), kStateFlying);
    system_->Broadcast(Chara::AttackMessage(1, 0, 0, 0));
    EXPECT_EQ(orbit0->GetState(), kStateLeaving);
    EXPECT_EQ(orbit0->GetMotionMode(), kMotionPhysics);
    EXPECT_EQ(orbit0->GetCurrentAction(), 3);
    EXPECT_EQ(orbit1->GetState(), kStateFlying);
    EXPECT_EQ(orbit1->GetMotionMode(), kMotionOrbit);
    for (const Actor* other : {flier0, drop0}) {
        EXPECT_EQ(other->GetState(), kStateFlying);
        EXPECT_EQ(other->GetCurrentAction(), other == flier0 ? 0 : 4);
    }
    EXPECT_EQ(flier0->GetMotionMode(), kMotionPhysics);
    EXPECT_EQ(drop0->GetMotionMode(), kMotionItemDrop);
}

TEST_F(EffectUnitTest, AHitSoundEventOfModeTwoLeavesTheLandingsHitSoundAsItWas) {
    // Each falls from 0.44 and lands on its third frame, after its hit-sound events of script
    // frames 0 and 1; the one of frame 1 has mode 2 and cue 41.
    struct Case {
        const char* what;
        int32_t action;
        int32_t sheet, cue;
    };
    constexpr int32_t kFighterSheet = 9;
    const Case kCases[] = {
        {"mode 0, cue 40: the common sheet", 13, 77, 40},
        {"mode 1, cue 40: the fighter's sheet", 14, kFighterSheet, 40},
        {"no earlier event: the launch's cue 126", 15, 77, kDefaultHitSoundCue},
    };
    for (const Case& c : kCases) {
        Sound::ClearLog();
        Actor* actor = Launch(0, c.action, 0.0f, 0.44f);
        ASSERT_NE(actor, nullptr);
        actor->Words().cueSheet = kFighterSheet;
        Frame();
        Frame();
        EXPECT_EQ(actor->GetState(), kStateFlying) << c.what;
        Frame();  // 0.24
        EXPECT_EQ(actor->GetEndCode(), kEndLanded) << c.what;
        std::vector<std::pair<int32_t, int32_t>> plays;  // sheet, cue
        for (const Sound::LogEntry& e : Sound::GetLog())
            if (e.operation == Sound::LogEntry::kPlay) plays.emplace_back(e.sheet, e.cue);
        EXPECT_EQ(plays, (std::vector<std::pair<int32_t, int32_t>>{{c.sheet, c.cue}})) << c.what;
        unit_->ClearActors(kBothSides, false);
    }
}

TEST_F(EffectUnitTest, TheSeventeenthIsRefusedUntilAProjectileEndsAndItsActorIsTheNextOne) {
    // Sixteen fly on side 0; the eighth ends by itself while the others fly on.
    struct Case {
        const char* how;
        int32_t action;
        float y;
        int32_t endCode;
    };
    const Case kCases[] = {
        {"landing", 1, 0.34f, kEndLanded},
        {"its script ending", 3, 1.0f, kEndScript},
    };
    for (const Case& c : kCases) {
        std::vector<Actor*> actors;
        for (int32_t n = 0; n < kActorCount; ++n)
            actors.push_back(Launch(0, n == 7 ? c.action : 0, 0.0f, n == 7 ? c.y : 1.0f));
        Actor* ending = actors[7];
        ASSERT_NE(ending, nullptr);
        EXPECT_EQ(unit_->AllocActor(0), nullptr) << c.how;
        // Within 20 frames the others stay inside the area (x at most 9.5).
        for (int32_t i = 0; i < 20 && ending->GetState() != kStateFree; ++i) {
            EXPECT_EQ(unit_->AllocActor(0), nullptr) << c.how;
            Frame();
        }
        EXPECT_EQ(ending->GetState(), kStateFree) << c.how;
        EXPECT_EQ(ending->GetEndCode(), c.endCode) << c.how;
        EXPECT_EQ(unit_->GetManager(0)->GetUsedCount(), kActorCount - 1) << c.how;
        EXPECT_EQ(unit_->AllocActor(0), ending) << c.how;
        EXPECT_EQ(unit_->AllocActor(0), nullptr) << c.how;
        unit_->ClearActors(kBothSides, false);
    }
}

TEST_F(EffectUnitTest, AnActorsResourcesAreItsSidesWhoeverLaunchedIt) {
    // The container answers 10 + player actor objects; a reflected projectile flies on the side
    // that is not its launcher's.
    struct Case {
        int32_t side, player;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{0, 1}, Case{1, 0}}) {
        Actor* actor = Launch(c.side, 0, 0.0f, 1.0f, 0, c.player);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->GetOwnerIndex(), c.player);
        EXPECT_EQ(actor->GetResourceCount(), 10 + c.side) << c.side << " by " << c.player;
        EXPECT_EQ(actor->GetResource(2), &gAnimations[c.side][2]) << c.side << " by " << c.player;
        EXPECT_EQ(actor->GetResource(-1), nullptr);
        unit_->ClearActors(kBothSides, false);
    }
}

TEST_F(EffectUnitTest, AFlagKeyWithBitTwoMarksTheScriptFrameAsAHit) {
    struct Case {
        uint32_t wordA;
        bool hit;
    };
    const Case cases[] = {{0x2, true}, {0x3, true}, {0x1, false}, {0x200, false}, {0, false}};
    for (const Case& c : cases) {
        Actor* actor = Launch(0, 0, 0.0f, 1.0f);
        ASSERT_NE(actor, nullptr);
        EXPECT_FALSE(actor->HasHit());
        actor->ApplyScriptFlagsCommand(Action::ScriptFlagsRecord{c.wordA, 0});
        EXPECT_EQ(actor->HasHit(), c.hit) << std::hex << c.wordA;
        actor->OnFrameAdvanced();  // the next script frame starts unmarked
        EXPECT_FALSE(actor->HasHit()) << std::hex << c.wordA;
        unit_->ClearActors(0, false);
    }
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
