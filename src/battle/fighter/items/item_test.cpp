/*
 * Checks the flight arc, the items' transitions, the collection, the mask's bands, floors and
 * saved states. Most tests follow one pattern: set the placement and the flight values, give a
 * command, update the collection, then read the transition or the matrices written to the model.
 * Commands take effect in the update, so each check follows one. A fake model records those
 * writes; the last test instead compiles the sample model sources and binds them through the real
 * ItemModel.
 */
#include "battle/fighter/items/item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/fighter/items/item_model.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_source.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Eva::EmMatrix;
using Eva::EmVector4;

// Keeps the bind matrices apart from the written ones, so what an item writes never changes the
// pose it reads back. The bones have no parents: unlike in ItemModel, writing one leaves the
// others where they are. Bone indexes are not checked and must come from AddBone or a successful
// FindBone.
class FakeItemModel : public IItemModel {
public:
    int32_t AddBone(const std::string& name, float x, float y, float z) {
        EmMatrix m;
        EmMatrixIdentity(m);
        m.m[3][0] = x;
        m.m[3][1] = y;
        m.m[3][2] = z;
        names.push_back(name);
        bind.push_back(m);
        world.push_back(m);
        return static_cast<int32_t>(names.size() - 1);
    }
    int32_t FindBone(const char* name) const override {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return static_cast<int32_t>(i);
        }
        return -1;
    }
    int32_t FindNode(const char* name) const override {
        // Node numbers 40 and 60 are far above the bone indexes used here, so a bone index passed
        // by mistake as a node would not hit them.
        return std::string(name) == "GIM4" ? 40 : (std::string(name) == "GIM6" ? 60 : -1);
    }
    EmMatrix GetBindMatrix(int32_t bone) const override { return bind[bone]; }
    void SetBoneWorldMatrix(int32_t bone, const EmMatrix& m) override { world[bone] = m; }
    void SetNodeSwitch(int32_t node, int32_t value) override { switches[node] = value; }

    std::vector<std::string> names;
    std::vector<EmMatrix> bind, world;
    std::map<int32_t, int32_t> switches;
};

EmMatrix At(float x, float y, float z) {
    EmMatrix m;
    EmMatrixIdentity(m);
    // The translation is in row 3, as elsewhere in the item code.
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

TEST(ItemArcTest, FlightTimeAndGuardedArcs) {
    ItemArc arc;
    // Rising 1.0 under 9.8 needs a start speed of sqrt(2 * 9.8), about 4.43. Start and end are
    // level, so the flight is twice the rise, about 0.904 s, and the apex falls at half time.
    const float time = arc.Build({0, 0, 0, 1}, {2, 0, 0, 1}, 1.0f, 9.8f);
    EXPECT_NEAR(time, 2.0f * std::sqrt(2.0f * 9.8f) / 9.8f, 1e-6f);
    EXPECT_NEAR(time, 0.904f, 0.001f);
    const EmVector4 end = arc.At(time);
    EXPECT_NEAR(end.x, 2.0f, 1e-5f);
    EXPECT_NEAR(end.y, 0.0f, 1e-5f);
    EXPECT_NEAR(arc.At(time / 2).y, 1.0f, 1e-5f);  // the apex

    // Each row leaves the arc without a real solution: no gravity, gravity upward, a target at 5
    // above an apex of 1, and an apex below the start. Build then answers 0, and the arc must
    // still give finite positions instead of NaN from a division or a square root.
    const struct {
        float apex, gravity, targetY;
    } bad[] = {{1, 0, 0}, {1, -9.8f, 0}, {1, 9.8f, 5}, {-1, 9.8f, 0}};
    for (const auto& c : bad) {
        const float t = arc.Build({0, 0, 0, 1}, {2, c.targetY, 0, 1}, c.apex, c.gravity);
        EXPECT_EQ(t, 0.0f);
        EXPECT_FALSE(std::isnan(arc.At(0.5f).y));
    }
}

// Walks one item through the whole cycle: 0 held, 1 thrown, 2 flying, 3 landed, 4 on the floor, 5
// taken back, and 0 again.
TEST(ItemTest, ClawFliesLandsAndIsTakenBack) {
    FakeItemModel model;
    const int32_t bone = model.AddBone("RHoption", 0, 0, 0);
    ItemCollection items;
    const int32_t handle = items.Add({kItemSiv01Claw, &model, nullptr, nullptr});
    ASSERT_EQ(handle, 0);
    impl::Item* claw = items.GetItem(handle);
    claw->AttachToHand(At(0, 1, 0));
    claw->SetTarget(3, 0, 0);
    claw->SetArcHeight(1);
    claw->SetGravity(9.8f);
    claw->SetSpinTurns(2);
    claw->SetCommand(kItemCommandThrow);
    // 49152 * 60 is 45.0 in 16.16, or 45 frames of a sixtieth of a second. The arc rises from 1 to
    // 2 in about 0.45 s and falls from 2 to 0 in about 0.64 s, which makes the 1.09 s.
    const int32_t half = 49152 * 60;  // 0.75 s a step; the flight takes 1.09 s
    items.Update(half);
    EXPECT_EQ(claw->GetTransition(), 1);
    EXPECT_EQ(model.switches[40], 0);
    EXPECT_EQ(model.switches[60], -1);
    // The step that starts the throw does not advance the flight, so the bone is still at hand
    // height.
    EXPECT_FLOAT_EQ(model.world[bone].m[3][1], 1.0f);  // at the start
    // 0.75 s into the flight, short of 1.09 s; the next step would be at 1.5 s.
    items.Update(half);
    EXPECT_EQ(claw->GetTransition(), 2);
    // The step that finds the flight over lands exactly on the target.
    items.Update(half);
    EXPECT_EQ(claw->GetTransition(), 3);
    float p[3];
    claw->GetPosition(p);
    // Compared exactly, since landing takes the target itself and not the end of the arc, which
    // would carry rounding.
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_EQ(p[1], 0.0f);
    // Landing swaps the two switches: the node shown in flight goes to -1 and the other to 0.
    EXPECT_EQ(model.switches[40], -1);
    EXPECT_EQ(model.switches[60], 0);
    items.Update(half);
    // Landed lasts a single step, which is what lets the landing sound be found by polling without
    // playing twice.
    EXPECT_EQ(claw->GetTransition(), 4);
    EXPECT_TRUE(claw->IsOnFloor());
    claw->SetCommand(kItemCommandTakeBack);
    items.Update(half);
    EXPECT_EQ(claw->GetTransition(), 5);
    items.Update(half);
    EXPECT_EQ(claw->GetTransition(), 0);
}

TEST(ItemTest, ThrowWithoutGravityLandsOnTheTargetAtOnce) {
    FakeItemModel model;
    model.AddBone("knife", 0, 0, 0);
    ItemCollection items;
    impl::Item* knife = items.GetItem(items.Add({kItemPexKnife, &model, nullptr, nullptr}));
    knife->SetTarget(1, 2, 3);
    knife->SetArcHeight(1);
    // Zero gravity gives a flight time of 0, so the step after the throw already lands and
    // transition 2 is never seen.
    knife->SetGravity(0);
    knife->SetCommand(kItemCommandThrow);
    items.Update(65536);
    EXPECT_EQ(knife->GetTransition(), 1);
    items.Update(65536);
    EXPECT_EQ(knife->GetTransition(), 3);
    float p[3];
    knife->GetPosition(p);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[2], 3.0f);
    // The zero flight time must not reach the spin as a divisor: one NaN here would spoil the
    // whole matrix.
    EXPECT_FALSE(std::isnan(knife->GetState().currentTransform.m[0][0]));
    // The knife alone can be put on the floor directly.
    knife->SetCommand(kItemCommandTakeBack);
    items.Update(65536);
    knife->SetCommand(kItemCommandPlace);
    items.Update(65536);
    EXPECT_TRUE(knife->IsOnFloor());
}

TEST(ItemCollectionTest, KindsNamesAndLookups) {
    FakeItemModel model;
    ItemCollection items;
    // A refused kind takes no slot: the count stays 0, and the first accepted item below still
    // gets handle 0.
    EXPECT_EQ(items.Add({5, &model, nullptr, nullptr}), -1);
    EXPECT_EQ(items.Add({-1, &model, nullptr, nullptr}), -1);
    EXPECT_EQ(items.GetCount(), 0);
    for (int32_t kind = 0; kind < kItemKindCount; ++kind) {
        // Handles are given out in order from 0, so adding the kinds in order makes handle and
        // kind equal.
        EXPECT_EQ(items.Add({kind, &model, nullptr, nullptr}), kind);
    }
    EXPECT_STREQ(items.GetItem(3)->GetName(), "SIV_02_CLAW");
    EXPECT_EQ(GetItemName(5), nullptr);
    EXPECT_EQ(items.FindByName(nullptr), nullptr);
    EXPECT_EQ(items.FindByName("PEX_KNIFE"), items.GetItem(4));
    EXPECT_EQ(items.FindByKind(2), items.GetItem(2));
    EXPECT_TRUE(items.HasKind(0));
    EXPECT_EQ(items.GetItem(5), nullptr);
    EXPECT_EQ(items.GetItem(-1), nullptr);
}

TEST(ItemTest, MaskBandsStayAboveTheFloor) {
    FakeItemModel model;
    model.AddBone("HEoption", 0, 0, 0);
    for (const char side : {'L', 'R'}) {
        // Each side is a straight chain hanging down in steps of 0.1 from its first bone, with six
        // more bones on the left and five on the right. The names must match exactly, since the
        // bands find their bones by name.
        const float x = side == 'L' ? -0.1f : 0.1f;
        model.AddBone(std::string("SCDH_00_00_maskband") + side, x, 0, 0);
        for (int i = 1; i <= (side == 'L' ? 6 : 5); ++i) {
            model.AddBone("SCD_00_0" + std::to_string(i) + "_maskband" + side, x, -0.1f * i, 0);
        }
    }
    ItemCollection items;
    // The cast holds because the item was added with the mask's kind.
    auto* mask = static_cast<impl::ItemSIV_01_Mask*>(
        items.GetItem(items.Add({kItemSiv01Mask, &model, nullptr, nullptr})));
    mask->AttachToHand(At(0, 1.5f, 0));
    // Particle 3 is the left chain's third numbered bone, so it hangs 0.3 below the hand at 1.5.
    EXPECT_NEAR(mask->GetBands().GetParticle(3).position.y, 1.2f, 1e-6f);  // held: rigid
    mask->SetTarget(1, 0, 0);
    mask->SetArcHeight(0.5f);
    mask->SetGravity(9.8f);
    mask->SetCommand(kItemCommandThrow);
    // 240 steps of one frame are four seconds. The flight takes just under one, which leaves about
    // three for the bands to come to rest.
    for (int step = 0; step < 240; ++step) {
        items.Update(65536);
        for (int32_t i = 0; i < MaskBandChain::kParticles; ++i) {
            // Checked after every step, because a particle could dip below the floor in between
            // and be back above it at the end.
            ASSERT_GE(mask->GetBands().GetParticle(i).position.y, 0.0f) << step << " " << i;
        }
    }
    EXPECT_TRUE(mask->IsOnFloor());
    // The bands hang and settle: the tips lie on the floor.
    EXPECT_NEAR(mask->GetBands().GetParticle(6).position.y, 0.0f, 0.05f);
}

TEST(ItemTest, SlopedFloorAndMementoKeys) {
    FakeItemModel model;
    const int32_t bone = model.AddBone("knife", 0, 0, 0);
    ItemCollection items;
    impl::Item* knife = items.GetItem(items.Add({kItemPexKnife, &model, nullptr, nullptr}));
    items.SetStage(6, 0.5f);
    knife->SetPosition(2, 0, 0, 1);
    knife->SetCommand(kItemCommandPlace);
    items.Update(65536);
    // Stage 6 tilts its floor along x: at x = 2 and an angle of 0.5 the floor is at -tan(0.5) * 2,
    // about -1.09.
    EXPECT_NEAR(model.world[bone].m[3][1], -std::tan(0.5f) * 2.0f, 1e-5f);
    // The same angle on stage 3 gives a level floor. The placed knife follows the change at the
    // next update without a new command.
    items.SetStage(3, 0.5f);
    items.Update(65536);
    EXPECT_EQ(model.world[bone].m[3][1], 0.0f);

    const GameMementoKey key{1, 1};
    // Saved while the knife lies on the floor, so the restore has to undo the take-back that comes
    // after it.
    items.SaveMementoKey(key);
    knife->SetCommand(kItemCommandTakeBack);
    items.Update(65536);
    EXPECT_FALSE(knife->IsOnFloor());
    items.RestoreMementoKey(key);
    EXPECT_TRUE(knife->IsOnFloor());
    items.ResetAll();
    EXPECT_EQ(knife->GetTransition(), 0);
}

// The sample items' models carry every name their items look up, and each draws something:
// the claw its grip and the two blade sets it switches between, the mask its plate and a plate
// on every band bone, the knife its blade.
TEST(ItemSampleTest, EachItemModelHasTheNamesItsItemLooksUpAndMeshesToDraw) {
    // The sample sources are read from the source tree, so without its path the test is skipped
    // and does not fail.
    const char* root = std::getenv("PRELK_SOURCE_DIR");
    if (root == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    struct Case {
        const char* file;
        std::vector<const char*> bones;
        std::vector<const char*> nodes;  // the meshes the item switches or that must be there
        // Whether the band chain should find its bones in this model: only the mask has them.
        bool bands;
    };
    const Case cases[] = {{"item_claw", {"RHoption"}, {"claw", "GIM4", "GIM6"}, false},
                          {"item_mask", {"HEoption"}, {"mask", "bandL6", "bandR5"}, true},
                          {"item_knife", {"knife"}, {"knife"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(std::string(root) + "/data-src/fighters/" + c.file + ".model.txt",
                         std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        Eva::EmModelSourceFiles files;
        std::string error;
        ASSERT_TRUE(Eva::CompileModelSource(text, &files, &error)) << error;
        std::unique_ptr<Eva::EmRecordModel> record(
            Eva::EmRecordModel::Create(files.propModel.data(), files.propModel.size(), 0));
        ASSERT_NE(record, nullptr);
        std::unique_ptr<ItemModel> model = ItemModel::Create(record.get());
        ASSERT_NE(model, nullptr);
        // Only the skeletal path of ItemModel has a model to draw; one that fell back to the
        // record pose would return null here.
        ASSERT_NE(model->GetDrawModel(), nullptr) << "the props' file is a skeletal model";
        for (const char* name : c.bones) EXPECT_GE(model->FindBone(name), 0) << name;
        for (const char* name : c.nodes) EXPECT_GE(model->FindNode(name), 0) << name;
        MaskBandChain bands;
        bands.Bind(model.get());
        // All or nothing: each particle of the mask needs a bone, and the claw and the knife must
        // bind none, so a single missing or stray name fails.
        for (int32_t i = 0; i < MaskBandChain::kParticles; ++i)
            EXPECT_EQ(bands.GetParticle(i).bone >= 0, c.bands) << i;
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
