// Test support: a battle in the fight phase whose stage (unit 1), visual-effects (unit 2) and
// effect (unit 7) units are the real ones (and, when asked, the light unit), with two fighters
// bound to action scripts compiled from text (no models). The fighter unit stand-in hands out the
// fighters and each side's action script (the projectiles play its table 1); the other units are
// idle. Tests place boxes by hand and run the fighters' collision passes, separation and
// per-frame steps themselves. One at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/bac_compiler.h"
#include "battle/base/battle_setup.h"
#include "battle/base/fixed16.h"
#include "battle/base/unit.h"
#include "battle/com/com_host.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_frame_driver_test_support.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/view/light_unit.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/vfx/vfx_unit.h"
#include "engine/em_signature.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Testing {

inline Chara::Actor* gWorldFighters[2] = {};

// The fighter unit's parts the world units read: the fighters and their action scripts.
class WorldFighterUnit final : public Chara::IUnit, public Com::IFighterDataSource {
public:
    Chara::IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? gWorldFighters[side] : nullptr;
    }
    Com::FighterData GetFighterData(int32_t side) const override {
        if (side < 0 || side >= 2 || gWorldFighters[side] == nullptr) return {};
        return {gWorldFighters[side]->GetActionFile(), nullptr};
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

class IdleWorldUnit final : public Battle::IUnit {};

class WorldBattle {
public:
    // Fighter i (ids `fighter0` and 1) stands at x = -0.5 / +0.5 facing side i, with 1000 points
    // of vitality and no active boxes until a test places them.
    // With `lights` the battle's light unit is the real one, with its light pool.
    WorldBattle(const std::string& script0, const std::string& script1, int32_t fighter0 = 0,
                bool lights = false)
        : workingFolder_(std::in_place, dir_.Path()) {
        Eva::EmAssetSignList::SetForTesting({});
        LoaderTraverser::SetLoaders({});
        system_ = System::GetInstance();
        EXPECT_EQ(system_->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        for (int i = 0; i < kUnitCount; ++i)
            System::SetUnitCreator(i,
                                   [] { return static_cast<Battle::IUnit*>(new IdleWorldUnit()); });
        System::SetUnitCreator(kUnitChara,
                               [] { return static_cast<Battle::IUnit*>(new WorldFighterUnit()); });
        System::SetUnitCreator(kUnitStage, &Stage::Unit::Create);
        System::SetUnitCreator(kUnitVfx, &Vfx::Unit::Create);
        System::SetUnitCreator(kUnitEffect, &Effect::Unit::Create);
        if (lights) System::SetUnitCreator(kUnitLight, &Light::Unit::Create);
        request_->SetFighter(0, fighter0);
        request_->SetFighter(1, 1);
        request_->SetStage(3);
        EXPECT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        EXPECT_TRUE(loaded);
        system_->ChangeFlowState(kFlowFight);
        std::string error;
        EXPECT_TRUE(Action::CompileActionSource(script0, &scripts_[0], &error)) << error;
        EXPECT_TRUE(Action::CompileActionSource(script1, &scripts_[1], &error)) << error;
        Chara::BindSide sides[2];
        for (int side = 0; side < 2; ++side)
            sides[side].actionScript =
                Chara::ByteView{scripts_[side].data(), scripts_[side].size()};
        for (int side = 0; side < 2; ++side) {
            gWorldFighters[side] = new Chara::Actor(side);
            gWorldFighters[side]->AttachPlayerSetup(system_->GetSetup()->Players);
        }
        for (int side = 0; side < 2; ++side) {
            Chara::Actor& actor = *gWorldFighters[side];
            actor.Bind(sides);
            actor.ResetForRound();
            actor.SetFacing(side);
            actor.SetDesiredFacing(side);
            actor.SetInputEnabled(1);
            Place(side, side == 0 ? -0.5f : 0.5f);
            Chara::ActorFields& f = actor.Fields();
            f.vitality = f.vitalityMax = f.recoverableVitality = f.recoverableVitalityMax =
                IntToFixed(1000);
            f.stun = 0;
            f.stunMax = IntToFixed(1000);
            f.superGaugeMax = IntToFixed(1000);
            f.levelGaugeMax = IntToFixed(400);
            f.headHeight = 1.6f;
            f.stomachHeight = 1.0f;
            f.halfStomachHeight = 0.5f;
            for (int32_t& m : f.effectiveCollisionMasks) m = 0;
        }
    }
    ~WorldBattle() {
        for (Chara::Actor*& actor : gWorldFighters) {
            delete actor;
            actor = nullptr;
        }
        system_->Shutdown();
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, nullptr);
        if (request_ != nullptr) request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
    }
    WorldBattle(const WorldBattle&) = delete;
    WorldBattle& operator=(const WorldBattle&) = delete;

    // Puts fighter `side` at x on the ground, its body centre 1.0 up.
    void Place(int32_t side, float x) {
        Chara::Actor& actor = *gWorldFighters[side];
        const float p[4] = {x, 0.0f, 0.0f, 1.0f};
        actor.SetPosition(p);
        Action::UpdateRelativePosition(&actor);
        Chara::ActorFields& f = actor.Fields();
        f.partPositions[Chara::kPartCentre][0] = x;
        f.partPositions[Chara::kPartCentre][1] = 1.0f;
    }

    System* GetSystem() const { return system_; }
    Chara::Actor& Fighter(int32_t side) { return *gWorldFighters[side]; }
    Chara::ActorFields& Fields(int32_t side) { return gWorldFighters[side]->Fields(); }
    Chara::Actor* const* Fighters() const { return gWorldFighters; }
    Stage::Unit* Stage() const { return dynamic_cast<Stage::Unit*>(system_->GetUnit(kUnitStage)); }
    Vfx::Unit* Vfx() const { return dynamic_cast<Vfx::Unit*>(system_->GetUnit(kUnitVfx)); }
    Effect::Unit* Effect() const {
        return dynamic_cast<Effect::Unit*>(system_->GetUnit(kUnitEffect));
    }

private:
    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
    std::vector<uint8_t> scripts_[2];
};

}  // namespace Prelk::Game::Battle::Testing
