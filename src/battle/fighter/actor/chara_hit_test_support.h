// Test support for hits and collisions: a battle of two fighters bound to action scripts compiled
// from text, with units that log what hits tell them (effects of unit 2, camera triggers of
// unit 4, projectile lists of unit 7, attack messages), and makers of attack boxes and hurt
// quads placed by hand.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/bac_compiler.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_frame_driver_test_support.h"
#include "battle/fighter/actor/chara_hit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/sound/battle_sound.h"
#include "battle/sound/sound_unit.h"
#include "engine/em_signature.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara::Testing {

// One effect as LogVfxUnit saw it. `attached` tells AttachEffect entries from PlayEffect ones; an
// attached entry has just `request.owner` filled in, the rest of the request staying as
// constructed.
struct EffectLog {
    int32_t id;
    HitEffectRequest request;
    bool attached;
};

// What the logging units saw, shared by the test and the units the battle creates.
struct HitLog {
    std::vector<EffectLog> effects;
    std::vector<Action::ScriptEventRecord> cameraTriggers;
    int32_t attackCount = 0;
    // Both stay -1 until the first attack message; later messages overwrite them, so they describe
    // the latest one while `attackCount` keeps the total.
    int32_t lastAttackReceiver = -1;
    int32_t lastAttackId = -1;
    // Borrowed pointers in order of the hits, repeats included. The test keeps the projectiles
    // alive while it reads them.
    std::vector<const Action::Actor*> projectileHits;
    // Projectile lists of each player (lists 1 to 4) and whether projectiles may clash.
    std::unique_ptr<CollisionPool> projectilePools[2][5];
    // The answer CanClash gives for any projectile; a test clears it before running the pass that
    // asks.
    bool projectilesClash = true;
};
// The unit creators are lambdas without captures and cannot hand a log to the units they make, so
// the units reach it here. HitBattle sets and clears it, which allows one HitBattle at a time.
inline HitLog* gHitLog = nullptr;

class HitFighterUnit final : public IUnit {
public:
    // Reads the global fighter table at the time of the call, so a side outside 0 and 1, or a
    // fighter already deleted, gives null.
    IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? gBattleFighters[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

class LogVfxUnit final : public Battle::IUnit, public IHitEffectTarget, public IEffectSignalTarget {
public:
    void PlayEffect(int32_t id, const HitEffectRequest& request, uint32_t, int32_t) override {
        gHitLog->effects.push_back({id, request, false});
    }
    // Shares the list with PlayEffect, so a test sees both kinds in the order they came.
    void AttachEffect(const Action::Actor* actor, int32_t id) override {
        HitEffectRequest request;
        request.owner = actor;
        gHitLog->effects.push_back({id, request, true});
    }
    void RaiseSignal(int32_t, const Action::Actor*, int32_t) override {}
    void StopActorEffects(const Action::Actor*, int32_t) override {}
};

class LogCameraUnit final : public Battle::IUnit {
public:
    // The cast picks out script triggers; other messages to the camera are dropped without a
    // trace.
    void Receive(const Message& message) override {
        if (const auto* trigger = dynamic_cast<const Action::ScriptTriggerMessage*>(&message))
            gHitLog->cameraTriggers.push_back(trigger->GetRecord());
    }
};

class LogProjectileUnit final : public Battle::IUnit, public IProjectileCollisions {
public:
    // List numbers index the array directly. Slot 0 has a pool too, because the constructor fills
    // all five slots.
    CollisionPool* GetCollisionPool(int32_t player, int32_t list) const override {
        if (player < 0 || player > 1 || list < 0 || list > 4) return nullptr;
        return gHitLog->projectilePools[player][list].get();
    }
    bool CanClash(const Action::Actor*) override { return gHitLog->projectilesClash; }
    void OnProjectileHit(Action::Actor* projectile) override {
        gHitLog->projectileHits.push_back(projectile);
    }
};

class AttackListener final : public IMessageReceivable {
public:
    void Receive(const Message& message) override {
        if (const auto* attack = dynamic_cast<const AttackMessage*>(&message)) {
            ++gHitLog->attackCount;
            gHitLog->lastAttackReceiver = attack->GetReceiver();
            gHitLog->lastAttackId = attack->GetAttackId();
        }
    }
};

// Stands in for the units a hit test has no interest in, answering with IUnit's own defaults.
class QuietUnit final : public Battle::IUnit {};

// The stage's objects and hazards as the test places them, and what the passes showed it.
struct StageObject {
    QuadBox box;
    bool guarded = false;
    int32_t damage = 0;
};
struct StageLog {
    std::vector<StageObject> objects;
    std::vector<QuadBox> hazards;
    std::vector<std::pair<int32_t, int32_t>> hazardContacts;  // hazard, side
    int32_t attackBoxesShown = 0;
    int32_t hurtBoxesShown = 0;
};
// Works like gHitLog: set by HitBattle before the units exist and cleared after the shutdown.
inline StageLog* gStageLog = nullptr;

class LogStageUnit final : public Battle::IUnit, public IStageCollisions, public IStageComboTarget {
public:
    void ReactToAttackBox(const BoxEntry&) override { ++gStageLog->attackBoxesShown; }
    void ReactToHurtBoxes(const Actor&, const QuadBox*, int32_t, int32_t, int32_t) override {
        ++gStageLog->hurtBoxesShown;
    }
    int32_t GetObjectCount() const override {
        return static_cast<int32_t>(gStageLog->objects.size());
    }
    // Points into the test's vector without a range check: `i` must be below GetObjectCount, and
    // adding objects while a pass holds the pointer could move them.
    const QuadBox* GetObjectBox(int32_t i) const override { return &gStageLog->objects[i].box; }
    bool IsGuardedObject(int32_t i) const override { return gStageLog->objects[i].guarded; }
    // Damage adds up over calls: two hits of 30 read as 60. The object stays in the list whatever
    // its total.
    void DamageObject(int32_t i, int32_t damage) override {
        gStageLog->objects[i].damage += damage;
    }
    int32_t GetHazardCount() const override {
        return static_cast<int32_t>(gStageLog->hazards.size());
    }
    const QuadBox* GetHazardBox(int32_t i) const override { return &gStageLog->hazards[i]; }
    // Repeated contacts are kept as separate entries, so a test can count them as well as look for
    // them.
    void OnHazardContact(int32_t i, int32_t side) override {
        gStageLog->hazardContacts.push_back({i, side});
    }
    void SetComboCount(int32_t) override {}
};

// A projectile: an effect-type actor of a player at a position.
class TestProjectile final : public Action::Actor {
public:
    // `file` is borrowed and has to outlive the projectile.
    TestProjectile(int32_t player, const Action::ActionFile* file) : player_(player), file_(file) {}
    int32_t GetActorType() const override { return kActorTypeEffect; }
    int32_t GetPlayerIndex() const override { return player_; }
    // The facing follows the player number: 0 for player 0's projectile, 1 for player 1's.
    int32_t GetFacing() const override { return player_; }
    const Action::ActionFile* GetActionFile() const override { return file_; }

private:
    int32_t player_;
    const Action::ActionFile* file_;
};

// The least fighter script with its reaction actions, for tables given as text.
inline std::string FighterScriptWith(const std::string& extra) {
    return std::string(kLeastFighterScript) + extra;
}

// Brings a whole battle up in its constructor and takes it down in its destructor. Tests fill the
// logs, pools and fighter fields between the two, run a pass and read the logs back.
class HitBattle {
public:
    // `guardChip0`: player 0's set-up value 23 (guard entries without damage chip a quarter).
    // `realEffects`: the battle's own effect unit holds the projectiles instead of the log.
    HitBattle(const std::string& script0, const std::string& script1, int32_t guardChip0 = 0,
              bool realEffects = false)
        : workingFolder_(std::in_place, dir_.Path()) {
        // The logs come before any unit is created, since the units use the global pointers
        // without a null check.
        log_ = std::make_unique<HitLog>();
        gHitLog = log_.get();
        stageLog_ = std::make_unique<StageLog>();
        gStageLog = stageLog_.get();
        for (auto& player : log_->projectilePools)
            for (auto& pool : player) pool = std::make_unique<CollisionPool>(16, BoxData{});
        Eva::EmAssetSignList::SetForTesting({});
        LoaderTraverser::SetLoaders({});
        system_ = System::GetInstance();
        EXPECT_EQ(system_->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        // All slots get a quiet unit first and the creators below replace some of them; running
        // this loop later would wipe those out.
        for (int i = 0; i < kUnitCount; ++i)
            System::SetUnitCreator(i, [] { return static_cast<Battle::IUnit*>(new QuietUnit()); });
        System::SetUnitCreator(kUnitChara,
                               [] { return static_cast<Battle::IUnit*>(new HitFighterUnit()); });
        System::SetUnitCreator(kUnitVfx,
                               [] { return static_cast<Battle::IUnit*>(new LogVfxUnit()); });
        System::SetUnitCreator(kUnitCamera,
                               [] { return static_cast<Battle::IUnit*>(new LogCameraUnit()); });
        if (realEffects)
            System::SetUnitCreator(kUnitEffect, &Effect::Unit::Create);
        else
            System::SetUnitCreator(
                kUnitEffect, [] { return static_cast<Battle::IUnit*>(new LogProjectileUnit()); });
        System::SetUnitCreator(kUnitStage,
                               [] { return static_cast<Battle::IUnit*>(new LogStageUnit()); });
        System::SetUnitCreator(kUnitSound, &Sound::Unit::Create);
        // The request has to be complete before Setup receives it, the set-up value included.
        request_->SetFighter(0, 0);
        request_->SetFighter(1, 1);
        request_->SetStage(3);
        request_->SetBehaviourSetting(0, 23, guardChip0);
        EXPECT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        // Load is asked again until it reports that it is done, at most ten times.
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        EXPECT_TRUE(loaded);
        system_->ChangeFlowState(kFlowFight);
        system_->AddReceiver(&listener_);
        // Drops the sounds logged during set-up, so CountPlays starts from zero for the test.
        Sound::ClearLog();
        // `scripts_` is a member so that the compiled bytes live at least as long as the fighters,
        // which the destructor deletes first.
        BindFightersFromText(system_, script0, script1, 0.5f, scripts_);
        for (int side = 0; side < 2; ++side) {
            Actor& actor = *gBattleFighters[side];
            Action::UpdateRelativePosition(&actor);
            ActorFields& f = actor.Fields();
            f.vitality = f.vitalityMax = f.recoverableVitality = f.recoverableVitalityMax =
                IntToFixed(1000);
            f.stun = 0;
            f.stunMax = IntToFixed(1000);
            f.superGaugeMax = IntToFixed(1000);
            f.levelGaugeMax = IntToFixed(400);
            f.headHeight = 1.6f;
            f.stomachHeight = 1.0f;
            f.halfStomachHeight = 0.5f;
            // The centres stand one unit apart around x = 0, side 0 on the left, both at height 1.
            // Boxes placed by hand are measured against these points.
            f.partPositions[kPartCentre][0] = side == 0 ? -0.5f : 0.5f;
            f.partPositions[kPartCentre][1] = 1.0f;
            // No hurt quad counts as active until SetHurtQuad sets its bit.
            for (int32_t& m : f.effectiveCollisionMasks) m = 0;
        }
    }
    // The listener leaves while the system still runs, the fighters go before the shutdown, and
    // the log pointers are cleared last because units may write to them until then.
    ~HitBattle() {
        system_->RemoveReceiver(&listener_);
        for (Actor*& actor : gBattleFighters) {
            delete actor;
            actor = nullptr;
        }
        system_->Shutdown();
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, nullptr);
        if (request_ != nullptr) request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        Sound::ClearLog();
        gHitLog = nullptr;
        gStageLog = nullptr;
    }
    // A copy would share the global fighters and logs and tear them down twice.
    HitBattle(const HitBattle&) = delete;
    HitBattle& operator=(const HitBattle&) = delete;

    System* GetSystem() const { return system_; }
    HitLog& Log() { return *log_; }
    StageLog& Stage() { return *stageLog_; }
    Actor& Fighter(int32_t side) { return *gBattleFighters[side]; }
    ActorFields& Fields(int32_t side) { return gBattleFighters[side]->Fields(); }
    Actor* const* Fighters() const { return gBattleFighters; }

    // The plays of common (or any) sounds with cue `cue`.
    static int32_t CountPlays(int32_t cue) {
        int32_t n = 0;
        for (const Sound::LogEntry& e : Sound::GetLog())
            if (e.operation == Sound::LogEntry::kPlay && e.cue == cue) ++n;
        return n;
    }

private:
    // Declared before `workingFolder_`, so it is built first and destroyed last: the working
    // folder is released before its directory goes.
    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
    std::vector<uint8_t> scripts_[2];
    std::unique_ptr<HitLog> log_;
    std::unique_ptr<StageLog> stageLog_;
    AttackListener listener_;
};

// An axis-aligned quad of centre (x, y) and half sizes.
inline QuadBox MakeQuad(float x, float y, float halfWidth, float halfHeight) {
    const float points[4][4] = {{x - halfWidth, y + halfHeight, 0.0f, 1.0f},
                                {x + halfWidth, y + halfHeight, 0.0f, 1.0f},
                                {x + halfWidth, y - halfHeight, 0.0f, 1.0f},
                                {x - halfWidth, y - halfHeight, 0.0f, 1.0f}};
    QuadBox quad;
    quad.Build(points);
    return quad;
}

// An active attack box of `owner` in `pool` at (x, y).
inline BoxEntry* AddAttackBox(CollisionPool* pool, Action::Actor* owner,
                              const Action::BoxRecord& record, float x, float y,
                              float half = 0.2f) {
    BoxEntry* box = pool->Acquire();
    EXPECT_NE(box, nullptr);
    box->ownerTag = owner->GetBoxOwnerTag();
    box->quad = MakeQuad(x, y, half, half);
    box->data->actor = owner;
    box->data->record = record;
    // Each box made here has key 1; a test that needs different keys sets them on the returned
    // box.
    box->data->key = 1;
    for (int32_t& w : box->data->further) w = 0;
    for (float& d : box->data->direction) d = 0.0f;
    return box;
}

// A strike record: hit kind, attack id, height condition, hits and the usual juggle room.
inline Action::BoxRecord StrikeRecord(int32_t attackId, int32_t hitKind = 1, int32_t condition = 0,
                                      int32_t maxHits = 1) {
    Action::BoxRecord r{};
    r.group = -1;
    r.hitKind = static_cast<uint8_t>(hitKind);
    r.condition = static_cast<int8_t>(condition);
    r.maxHits = static_cast<uint8_t>(maxHits);
    r.juggleLimit = 10;
    r.juggleThreshold = 10;
    r.juggleAdd = 1;
    r.attackId = static_cast<int16_t>(attackId);
    r.pool = 3;
    r.boxClass = -1;
    return r;
}

// One active hurt quad of `kind` (1 to 3) at (x, y).
inline void SetHurtQuad(Actor& actor, int32_t kind, float x, float y, float half = 0.3f) {
    ActorFields& f = actor.Fields();
    QuadBox* quads = kind == 1 ? f.hurtQuads1 : kind == 2 ? f.hurtQuads2 : f.hurtQuads3;
    quads[0] = MakeQuad(x, y, half, half);
    f.effectiveCollisionMasks[kind] |= 1;
}

}  // namespace Prelk::Game::Battle::Chara::Testing
