// The sample stage's props in a whole versus battle: its object set-up script builds the base
// building, the spectators, the flag held on its pole and the placard; the spectators show
// DAMAGE when a jab lands and KO after the knock-out; the battle's state hash covers them; a
// script traces a spectator's head to the battle's camera; the ambient bed follows the flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "battle/fighter/actor/chara_actor.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/view/camera_unit.h"
#include "battle/world/stage/stage_object_test_support.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_reaction.h"
#include "battle/world/stage/stage_sound.h"
#include "battle/world/stage/stage_unit.h"
#include "input/pad_types.h"
#include "render/core/em_camera.h"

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

// Object.TraceCameraXZ puts the node at the camera's eye plus the offset, turned about the
// vertical by the rate times the camera's heading on the ground plane (its angle from +Z, to
// the left negative).
TEST_F(StagePropsSampleBattleTest, ATracedNodeStandsAtTheCameraTurnedByItsHeading) {
    Begin(0, 1, 5);
    ASSERT_TRUE(RunToFight());
    for (int32_t i = 0; i < 30; ++i) Frame(0);
    const auto* camera = dynamic_cast<const Camera::IUnit*>(system_->GetUnit(kUnitCamera));
    ASSERT_NE(camera, nullptr);
    Eva::EmCamera* view = camera->GetCurrentCamera();
    ASSERT_NE(view, nullptr);
    // The fight's camera looks straight down +Z; turned to look ahead and to the right (and
    // down), its heading is atan(2 / 4) on the ground plane.
    const Eva::EmVector4 eye = {1.0f, 2.0f, -4.0f, 1.0f};
    const Eva::EmVector4 target = {3.0f, 1.0f, 0.0f, 1.0f};
    view->SetEye(eye);
    view->SetTarget(target);
    const float dx = target.x - eye.x;
    const float dz = target.z - eye.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    ASSERT_GT(length, 0.0f);
    const Stage::Object* spectator = StageUnit()->GetObjectManager()->Find("ONLOOKER_L0");
    ASSERT_NE(spectator, nullptr);
    Stage::Testing::LuaRunner lua;
    for (const float rate : {1.0f, 0.5f}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(lua.Run("Object.TraceCameraXZ(Object.Search('ONLOOKER_L0'), 'HEAD', " +
                          std::to_string(rate) + ", 0.5, -1, 2)"),
                  "");
        const Eva::EmMatrix head = Stage::Testing::BoneWorld(*spectator, "HEAD");
        EXPECT_NEAR(head.m[3][0], eye.x + 0.5f, 1e-3f);
        EXPECT_NEAR(head.m[3][1], eye.y - 1.0f, 1e-3f);
        EXPECT_NEAR(head.m[3][2], eye.z + 2.0f, 1e-3f);
        float yaw = std::acos(std::clamp(dz / length, -1.0f, 1.0f)) * rate;
        if (dx < 0.0f) yaw = -yaw;
        // A turn about Y alone: its X axis is (cos, 0, -sin) and its Y axis stays up.
        EXPECT_NEAR(head.m[0][0], std::cos(yaw), 1e-3f);
        EXPECT_NEAR(head.m[0][2], -std::sin(yaw), 1e-3f);
        EXPECT_NEAR(head.m[1][1], 1.0f, 1e-3f);
    }
    // Without a node nothing moves; without an object nothing happens.
    const Eva::EmMatrix before = Stage::Testing::BoneWorld(*spectator, "HEAD");
    ASSERT_EQ(lua.Run("Object.TraceCameraXZ(Object.Search('ONLOOKER_L0'), 'NOBODY', 1, 9, 9, 9) "
                      "Object.TraceCameraXZ(nil, 'HEAD', 1, 9, 9, 9)"),
              "");
    EXPECT_EQ(Stage::Testing::BoneWorld(*spectator, "HEAD").m[3][0], before.m[3][0]);
}

// The ambient bed over a whole versus battle's flow: the intro (flow 0) starts cue 10 and fades
// it in to full, leaving the intro fades it out, and the fight itself plays no ambient cue.
TEST_F(StagePropsSampleBattleTest, TheAmbientBedFadesCueTenInOverTheIntroAndOutForTheFight) {
    using State = Stage::Sound::AmbientState;
    // Both fighters introduced, so that the battle passes through the introduction.
    request_ = Testing::MakeSampleVersusRequest(0, 1, 5);
    ASSERT_NE(request_, nullptr);
    request_->SetSpecialFlag(0, 1);
    request_->SetSpecialFlag(1, 1);
    request_->RequestAll();
    StartLoaded();
    Stage::Unit* stage = StageUnit();
    ASSERT_NE(stage, nullptr);
    Stage::Sound* sound = stage->GetStageSound();
    ASSERT_NE(sound, nullptr);
    bool fadedIn = false, held = false, fadedOut = false;
    float heldLevel = 0.0f;
    for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) {
        Frame(0);
        const State state = sound->GetAmbientState();
        fadedIn |= state == State::kIntroFadeIn;
        if (state == State::kIntroHold) {
            held = true;
            heldLevel = sound->GetAmbientLevel();
        }
        // The fade-out follows the hold, never the other way round.
        if (state == State::kIntroFadeOut) {
            EXPECT_TRUE(held);
            fadedOut = true;
        }
    }
    ASSERT_TRUE(system_->IsFighting());
    EXPECT_TRUE(fadedIn);
    EXPECT_TRUE(held);
    EXPECT_FLOAT_EQ(heldLevel, 1.0f);
    EXPECT_TRUE(fadedOut);
    // The fight's first seconds: the intro's cue runs out and nothing takes its place.
    for (int32_t i = 0; i < 200; ++i) Frame(0);
    EXPECT_EQ(sound->GetAmbientState(), State::kIdle);
    EXPECT_FLOAT_EQ(sound->GetAmbientLevel(), 0.0f);
}

}  // namespace
}  // namespace Prelk::Game::Battle
