// VFX objects and their container: the two pools and their handles, animation sequences and
// their ends, transient clearing, snapshots of every slot, and a projectile's landing.
#include "battle/world/vfx/vfx_object.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/testing/world_battle_test_support.h"
#include "battle/world/vfx/vfx_bank_writer.h"
#include "battle/world/vfx/vfx_bvs_writer.h"
#include "battle/world/vfx/vfx_unit.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model_instance.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

constexpr uint32_t kRing = 0x00000000;
constexpr uint32_t kFlash = 0x00000100;
constexpr uint32_t kProjectile = 0x20040000;

// An object element built from the bank writer's files: the model, its empty material library,
// and skeletal and material animations of the given clips (either may be left out).
class Element {
public:
    Element(uint32_t id, const std::vector<int32_t>& skeletal, const std::vector<int32_t>& material)
        : model_(WriteObjectModel()), materials_(WriteEmptyMaterials()) {
        element.ResourceId = id;
        element.Name = "ring";
        element.Model.reset(Eva::EmModel::Create(model_.data(), model_.size()));
        element.Materials.reset(Eva::EmMaterialSet::Load(materials_.data(), materials_.size()));
        if (!skeletal.empty()) {
            skeletal_ = WriteAnimations(0, skeletal);
            element.Animations[0].reset(Eva::EmAnimation::Create(0));
            element.Animations[0]->SetData(skeletal_.data(), skeletal_.size());
        }
        if (!material.empty()) {
            material_ = WriteAnimations(3, material);
            element.Animations[1].reset(Eva::EmAnimation::Create(3));
            element.Animations[1]->SetData(material_.data(), material_.size());
        }
    }
    ObjectElement element;

private:
    std::string model_, materials_, skeletal_, material_;
};

// Effect records and a fighter table naming the projectile, read in place.
class Tables {
public:
    explicit Tables(const std::vector<EffectRecord>& records) {
        BvsSource source;
        BvsRowSource row;
        row.resourceId = kRing;
        for (const EffectRecord& r : records) row.records.push_back({r, {}, {}});
        source.rows.push_back(row);
        BvsRowSource projectile;
        projectile.resourceId = kProjectile;
        projectile.records.push_back({records.front(), {}, {}});
        source.rows.push_back(projectile);
        bytes_ = WriteBvs(source);
    }
    const BVS_HEADER* File() const { return reinterpret_cast<const BVS_HEADER*>(bytes_.data()); }
    const EffectRecord* Get(int32_t i) const { return GetRecord(GetEffectTable(File()), i); }

private:
    std::string bytes_;
};

EffectRecord Record(uint32_t flags = 0, int16_t hold = 0) {
    EffectRecord r{};
    r.Flags = flags;
    r.EndKind = 2;
    r.HoldAnimation = hold;
    r.LightAnimation = -1;
    return r;
}

class VfxObjectTest : public ::testing::Test {
protected:
    // A battle whose clock runs: the objects take their speed from it.
    void SetUp() override {
        battle_.emplace(Chara::Testing::FighterScriptWith(""),
                        Chara::Testing::FighterScriptWith(""));
        Use(container_);
    }
    void TearDown() override { container_.Shutdown(); }
    void Use(ObjectContainer& container) {
        ObjectContainer::Sources sources;
        sources.element = [this](uint32_t id, int32_t) -> const ObjectElement* {
            if (id == kFlash) return &second_.element;
            if (id == kProjectile) return &projectile_.element;
            return id == kRing ? &ring_.element : nullptr;
        };
        sources.fighterTable = [this](int32_t) { return tables_.File(); };
        sources.actorObjectCount = [](int32_t) { return 1; };
        container.SetSources(sources);
        container.Init(0);
        BattleSetup setup;
        container.SetBattleSetup(&setup);
    }
    int32_t Emit(uint32_t id, const EffectRecord* record) {
        return container_.Emit(id, SpawnRequest{}, record, &camera_);
    }
    // Updates until the object goes; the number of updates it stayed for, at most `limit`.
    int32_t FramesUntilGone(int32_t handle, int32_t limit) {
        int32_t frames = 0;
        while (container_.Get(handle) != nullptr && frames < limit) {
            container_.UpdateAll(&camera_);
            ++frames;
        }
        return frames;
    }

    std::optional<Battle::Testing::WorldBattle> battle_;
    Element ring_{kRing, {20, 30}, {50}};
    Element second_{kFlash, {}, {20}};
    Element projectile_{kProjectile, {30}, {}};
    const Tables tables_{{Record(), Record(kEffectHoldAnimation, 1), Record(kEffectPersistent),
                          Record(kEffectOwnerIndependent)}};
    ObjectContainer container_;
    Eva::EmCamera camera_;
};

// The 33rd object is refused until one ends, then takes the freed slot; the 17th actor object
// is refused while 16 run, and the two pools never share slots.
TEST_F(VfxObjectTest, PoolsFillAndReuseTheirSlots) {
    for (int32_t n = 0; n < 32; ++n) ASSERT_EQ(Emit(kRing, tables_.Get(0)), n);
    EXPECT_EQ(Emit(kRing, tables_.Get(0)), -1);
    SpawnRequest request;
    for (int32_t n = 0; n < 16; ++n)
        ASSERT_EQ(container_.CreateActorObject(0, request), 0x40000 | n);
    EXPECT_EQ(container_.CreateActorObject(0, request), -1);
    EXPECT_EQ(container_.GetActiveCount(), 32u);
    EXPECT_EQ(container_.GetActorActiveCount(), 16u);
    container_.KillByHandle(12, 0);
    EXPECT_EQ(Emit(kRing, tables_.Get(0)), 12);
    // Get: actor slot 3 while active; slot 16 of the actors, other kinds and free slots none.
    EXPECT_NE(container_.Get(0x40003), nullptr);
    EXPECT_EQ(container_.Get(0x40010), nullptr);
    EXPECT_EQ(container_.Get(0x1000003), nullptr);
    container_.KillActorObject(0x40003, 0, 0);
    EXPECT_EQ(container_.Get(0x40003), nullptr);
    EXPECT_EQ(container_.CreateActorObject(1, request), -1);  // one object in group 4
    request.ownerPlayer = 2;
    EXPECT_EQ(container_.CreateActorObject(0, request), -1);
}

// Sequences of 20 and 30 frames end after 50 frames; holding index 1 loops the second; an
// object with only a second animation of 20 frames ends one frame before its last.
TEST_F(VfxObjectTest, AnimationSequencesEndOrLoop) {
    const int32_t plain = Emit(kRing, tables_.Get(0));
    ASSERT_EQ(container_.GetObject(plain)->GetLifeLength(), 50 << 16);
    // One update is the first frame's, which does not advance.
    EXPECT_EQ(FramesUntilGone(plain, 200), 1 + 50);
    const int32_t held = Emit(kRing, tables_.Get(1));
    EXPECT_EQ(FramesUntilGone(held, 200), 200);
    EXPECT_EQ(container_.GetObject(held)->GetAnimationIndex(), 1);
    container_.ClearAll();
    const int32_t second = Emit(kFlash, tables_.Get(0));
    EXPECT_EQ(FramesUntilGone(second, 200), 1 + 19);
}

// ClearTransient keeps objects with flag 0x2000000 or 0x40000 and leaves the cursor.
TEST_F(VfxObjectTest, ClearTransientKeepsPersistentObjects) {
    Emit(kRing, tables_.Get(0));
    Emit(kRing, tables_.Get(2));
    Emit(kRing, tables_.Get(3));
    container_.ClearTransient();
    EXPECT_EQ(container_.GetActiveCount(), 2u);
    EXPECT_EQ(container_.GetCursor(), 3u);
    EXPECT_EQ(container_.Get(0), nullptr);
}

// A snapshot of all 32 main and 16 actor objects brings back every slot with its clocks and
// both lists; a later empty snapshot restores empty lists.
TEST_F(VfxObjectTest, SnapshotsRestoreEveryObject) {
    for (int32_t n = 0; n < 32; ++n) Emit(kRing, tables_.Get(1));
    SpawnRequest request;
    for (int32_t n = 0; n < 16; ++n) container_.CreateActorObject(0, request);
    for (int32_t f = 0; f < 7; ++f) container_.UpdateAll(&camera_);
    container_.KillByHandle(5, 0);
    Emit(kRing, tables_.Get(1));  // slot 5 again, younger
    std::vector<int32_t> clocks;
    for (int32_t n = 0; n < 32; ++n) clocks.push_back(container_.GetObject(n)->GetLifeClock());
    const GameMementoKey key{1, 2};
    container_.SaveSnapshot(key);
    for (int32_t f = 0; f < 9; ++f) container_.UpdateAll(&camera_);
    container_.KillActorObject(0x40002, 0, 0);
    container_.RestoreSnapshot(key);
    EXPECT_EQ(container_.GetActiveCount(), 32u);
    EXPECT_EQ(container_.GetActorActiveCount(), 16u);
    for (int32_t n = 0; n < 32; ++n) EXPECT_EQ(container_.GetObject(n)->GetLifeClock(), clocks[n]);
    EXPECT_NE(container_.Get(0x40002), nullptr);
    EXPECT_EQ(container_.GetCursor(), 6u);
    // The restored list goes on updating as before.
    container_.UpdateAll(&camera_);
    EXPECT_EQ(container_.GetActiveCount(), 32u);

    ObjectContainer empty;
    Use(empty);
    empty.SaveSnapshot(key);
    empty.Emit(kRing, SpawnRequest{}, tables_.Get(0), &camera_);
    empty.RestoreSnapshot(key);
    EXPECT_EQ(empty.GetActiveCount(), 0u);
    EXPECT_EQ(empty.GetActorActiveCount(), 0u);
    empty.Shutdown();
}

// A projectile that moved from (1.0, 0.5) to (1.2, 0.3) lands at x = 1.5 with variant b + 204;
// one that did not move in y lands where it is.
TEST(VfxActorObjectLandingTest, ALandingPlaysTheVariantWhereTheMotionMeetsTheFloor) {
    Battle::Testing::WorldBattle battle(Chara::Testing::FighterScriptWith(""),
                                Chara::Testing::FighterScriptWith(""));
    auto* unit = dynamic_cast<Unit*>(battle.GetSystem()->GetUnit(kUnitVfx));
    ASSERT_NE(unit, nullptr);
    Element projectile(kProjectile, {30}, {});
    const Tables tables({Record()});
    ObjectContainer container;
    ObjectContainer::Sources sources;
    sources.element = [&](uint32_t, int32_t) { return &projectile.element; };
    sources.fighterTable = [&](int32_t) { return tables.File(); };
    sources.actorObjectCount = [](int32_t) { return 1; };
    container.SetSources(sources);
    container.Init(0);
    container.SetBattleSetup(battle.GetSystem()->GetSetup());
    Eva::EmCamera camera;
    struct Case {
        float y0, y1, x;
    };
    for (const Case& c : {Case{0.5f, 0.3f, 1.5f}, Case{0.4f, 0.4f, 1.2f}}) {
        const int32_t handle = container.CreateActorObject(0, SpawnRequest{});
        ASSERT_NE(handle, -1);
        ActorObjectTransform t;
        container.UpdateActorObject(handle, t, &camera);  // the first frame
        t.position[0] = 1.0f;
        t.position[1] = c.y0;
        container.UpdateActorObject(handle, t, &camera);
        t.position[0] = 1.2f;
        t.position[1] = c.y1;
        container.UpdateActorObject(handle, t, &camera);
        const uint32_t before = unit->GetSignalSystem()->GetCount();
        container.KillActorObject(handle, 4, 10);
        ASSERT_EQ(unit->GetSignalSystem()->GetCount(), before + 1);
        const DispatchRecord* landing = unit->GetSignalSystem()->Get(0);
        EXPECT_TRUE(landing->variant);
        EXPECT_EQ(landing->signal, 214);
        EXPECT_FLOAT_EQ(landing->position[0], c.x);
        EXPECT_EQ(container.Get(handle), nullptr);
    }
    container.Shutdown();
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
