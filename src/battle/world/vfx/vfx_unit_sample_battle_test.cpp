// The two mini-fighters in a whole battle through the real battle system and its world units: a
// fighter's attacks are shown to the stage, the stage sees the hurt boxes, a stage object takes a
// jab whose hit effects reach the visual-effects unit, and the floor under both is the flat
// stage's.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/sample_data_session_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/vfx/vfx_loader.h"
#include "battle/world/vfx/vfx_resource.h"
#include "battle/world/vfx/vfx_unit.h"
#include "engine/em_file_loader.h"
#include "input/pad_types.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/em_texture_test_support.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle {
namespace {

constexpr int32_t kJab = 200;

QuadBox MakeBox(float x, float y, float halfWidth, float halfHeight) {
    const float points[4][4] = {{x - halfWidth, y + halfHeight, 0.0f, 1.0f},
                                {x + halfWidth, y + halfHeight, 0.0f, 1.0f},
                                {x + halfWidth, y - halfHeight, 0.0f, 1.0f},
                                {x - halfWidth, y - halfHeight, 0.0f, 1.0f}};
    QuadBox box;
    box.Build(points);
    return box;
}

class VfxUnitSampleBattleTest : public Testing::SampleBattleTest {
protected:
    // The particles' instances come from the engine's effect manager, as in the game.
    void SetUp() override {
        Testing::SampleBattleTest::SetUp();
        ASSERT_EQ(Eva::EmEffectManager::GetInstance()->Init({256, 1024, 2048}, nullptr), 1);
    }
    void TearDown() override {
        Testing::SampleBattleTest::TearDown();
        Eva::EmEffectManager::GetInstance()->Shutdown();
    }
    void Begin() { SampleBattleTest::Begin(0, 1, 5); }
    void Frame(int32_t frame) {
        pads_.Clear();
        (void)frame;
        // Side 0 walks in until it is close; side 1 stands.
        pads_.hold[0] = walkIn_ ? uint32_t{Pad::Right} : 0u;
        system_->Update();
        system_->Render();
    }
    Chara::Actor* Fighter(int32_t side) const {
        auto* unit = dynamic_cast<Chara::Unit*>(system_->GetUnit(kUnitChara));
        return unit != nullptr ? dynamic_cast<Chara::Actor*>(unit->GetActor(side)) : nullptr;
    }

    bool walkIn_ = true;
};

// Side 0 walks up to side 1 (stopping beyond its jab's reach of side 1), a stage object as tall
// as the fighter appears at its front and it strikes with its jab, started as a scripted action
// every 30 frames.
TEST_F(VfxUnitSampleBattleTest, AMiniFightersJabReachesTheStageAndItsObjectsEffects) {
    Begin();
    auto* stage = dynamic_cast<Stage::Unit*>(system_->GetUnit(kUnitStage));
    auto* vfx = dynamic_cast<Vfx::Unit*>(system_->GetUnit(kUnitVfx));
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(vfx, nullptr);
    int32_t frame = 0;
    while (!system_->IsFighting() && frame < 2000) Frame(frame++);
    ASSERT_TRUE(system_->IsFighting());
    Chara::Actor* striker = Fighter(0);
    Chara::Actor* target = Fighter(1);
    ASSERT_NE(striker, nullptr);
    ASSERT_NE(target, nullptr);
    const uint32_t effectsBefore = vfx->GetHitEffectCount();
    const uint32_t attacksBefore = stage->GetAttackBoxReports();
    int32_t object = -1;
    for (int32_t f = 0; f < 300 && !system_->IsFinished(); ++f) {
        const float x = striker->GetPosition()[0];
        walkIn_ = target->GetPosition()[0] - x >= 1.2f;
        if (!walkIn_ && object < 0)
            object = stage->GetCollisions().AddObject(MakeBox(x + 0.2f, 0.75f, 0.4f, 0.75f), 1000,
                                                      false);
        if (f % 30 == 0 && !walkIn_)
            striker->ChangeState(Chara::ToInt(Chara::StateKind::ScriptedAction), 0, kJab, nullptr);
        Frame(frame++);
    }
    EXPECT_GT(stage->GetAttackBoxReports(), attacksBefore);
    EXPECT_GT(stage->GetHurtReports(), 0u);
    ASSERT_GE(object, 0);
    EXPECT_LT(stage->GetCollisions().GetObject(object)->life, 1000);
    ASSERT_GT(vfx->GetHitEffectCount(), effectsBefore);
    EXPECT_EQ(vfx->GetHitEffect(0)->request.owner, striker);
    // The flat stage's floor is 0 under both.
    EXPECT_EQ(striker->Fields().floorHeight, 0.0f);
    EXPECT_EQ(target->Fields().floorHeight, 0.0f);
}

// The banks the battle loaded carry their signal tables: an effect started by resource id goes
// to its container with the first record of the last effect row of that id, from the common, the
// stage's or the owner player's fighter bank; an id no table names starts nothing.
TEST_F(VfxUnitSampleBattleTest, StartEffectFindsItsRecordInTheLoadedBanksTables) {
    Begin();
    auto* vfx = dynamic_cast<Vfx::Unit*>(system_->GetUnit(kUnitVfx));
    ASSERT_NE(vfx, nullptr);
    int32_t frame = 0;
    while (!system_->IsFighting() && frame < 2000) Frame(frame++);
    ASSERT_TRUE(system_->IsFighting());
    struct Case {
        uint32_t id;
        int32_t ownerPlayer;
        int32_t attachKind;  // -1: no record
        int32_t timelineKind;
    };
    const Case cases[] = {
        {Vfx::MakeResourceId(Vfx::kBankCommon, 1, 0, 0), 0, 1, 0},
        {Vfx::MakeResourceId(Vfx::kBankFighter, 1, 0, 0), 1, 1, 0},
        {Vfx::MakeResourceId(Vfx::kBankStage, 0, 0, 0), 0, 0, 5},
        {Vfx::MakeResourceId(Vfx::kBankFighter, 2, 0, 0), 0, 1, 0},
        {Vfx::MakeResourceId(Vfx::kBankFighter, 1, 0, 1, 1), 0, 0, 0},
        {Vfx::MakeResourceId(Vfx::kBankCommon, 1, 7, 0), 0, -1, 0},
        {Vfx::MakeResourceId(Vfx::kBankFighter, 1, 0, 0), -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Vfx::SpawnRequest request;
        request.ownerPlayer = c.ownerPlayer;
        request.resourcePlayer = c.ownerPlayer;
        request.owner = Fighter(c.ownerPlayer < 0 ? 0 : c.ownerPlayer);
        request.attachment = 4;
        const int32_t handle = vfx->StartEffect(c.id, request);
        Vfx::IContainer* container = vfx->GetContainer(Vfx::GetIdKind(c.id));
        ASSERT_NE(container, nullptr);
        const Vfx::EffectRecord* record = nullptr;
        if (handle != -1) {
            ASSERT_NE(container->Get(handle), nullptr);
            record = container->Get(handle)->GetRecord();
        }
        if (c.attachKind < 0) {
            EXPECT_EQ(handle, -1);
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->AttachKind, c.attachKind);
        EXPECT_EQ(record->TimelineKind, c.timelineKind);
    }
}

// Each side's pose snapshot is made at the binding for its fighter's model; the pose overlays
// start without strength and the objects of the loaded banks are built models.
TEST_F(VfxUnitSampleBattleTest, PoseSnapshotsAreMadeForTheFightersModels) {
    Begin();
    auto* vfx = dynamic_cast<Vfx::Unit*>(system_->GetUnit(kUnitVfx));
    ASSERT_NE(vfx, nullptr);
    for (int32_t side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const Chara::Actor* fighter = Fighter(side);
        ASSERT_NE(fighter, nullptr);
        const Eva::EmModel* model = fighter->GetSkeletalModel();
        ASSERT_NE(model, nullptr);
        const Eva::EmPose* snapshot = vfx->GetPoseSnapshot(side);
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(snapshot->GetBoneCount(), model->GetBoneCount());
        EXPECT_EQ(snapshot->GetMeshCount(), model->GetMeshCount());
        EXPECT_EQ(vfx->GetOverlayStrength(side), 0.0f);
    }
    const Vfx::ObjectElement* ring = Vfx::Loader::GetInstance()->FindEntryType0(
        Vfx::MakeResourceId(Vfx::kBankCommon, Vfx::kElementObject, 0, 0), 0);
    ASSERT_NE(ring, nullptr);
    EXPECT_NE(ring->Model, nullptr);
    EXPECT_NE(ring->Animations[0], nullptr);
    EXPECT_NE(ring->Animations[1], nullptr);
}

}  // namespace
}  // namespace Prelk::Game::Battle
