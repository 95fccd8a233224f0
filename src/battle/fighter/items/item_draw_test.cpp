// Items drawn over the recorded frame: a loose claw draws its model's lists with the item's
// materials where it flies and where it lies (its blade sets switched between the two), casts a
// shadow at its place only while the fight is shown, and draws nothing while held; the view's
// overrides come back as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/fighter/items/item.h"
#include "battle/fighter/items/item_model.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_material_test_support.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_model_source.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Lines = std::vector<std::string>;

// A claw: its grip plate on the attachment bone and two blade sets on the gimmick nodes, all of
// material "Metal".
constexpr const char* kClaw = R"(
node ROOT - 0 0 0
node RHoption ROOT 0 0 0
node GIM4 RHoption 0 0 0.08
node GIM6 RHoption 0 0 0.08
prop claw Metal RHoption 0.06 0.015
prop GIM4 Metal GIM4 0.015 0.05
prop GIM6 Metal GIM6 0.07 0.01
)";

class ItemDrawTest : public Eva::Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Eva::EmVertexFormatTable::GetInstance()->Initialize(), 0);
        // "Mixed" uploads the world-view-projection and the material's diffuse per list.
        library_ = Library({{"material", "Metal", "Mixed"}});
        set_.reset(Eva::EmMaterialSet::Load(library_.data(), library_.size()));
        ASSERT_NE(set_, nullptr);
        std::string error;
        ASSERT_TRUE(Eva::CompileModelSource(kClaw, &files_, &error)) << error;
        record_.reset(
            Eva::EmRecordModel::Create(files_.propModel.data(), files_.propModel.size(), 0));
        ASSERT_NE(record_, nullptr);
        std::unique_ptr<ItemModel> model = ItemModel::Create(record_.get());
        ASSERT_NE(model, nullptr);
        model_ = model.get();
        ItemRecord record;
        record.kind = kItemSiv01Claw;
        record.materialSet = set_.get();
        items_ = std::make_unique<ItemCollection>();
        ASSERT_EQ(items_->Add(record, std::move(model)), 0);
        claw_ = items_->GetItem(0);
        // The frame draws from an unturned camera: a world-view-projection is the world.
        Eva::EmShaderGlobals* globals = View()->GetShaderGlobals();
        Eva::EmMatrix identity;
        identity.SetIdentity();
        globals->SetWorld(identity);
        globals->SetView(identity);
        globals->SetProjection(identity);
        View()->viewFlags = (View()->viewFlags | 0x3u) & ~(0x20u | Eva::kEmViewSpecialPass);
        View()->overrideMaterialSet = nullptr;
        View()->overrideTextureList = nullptr;
        State()->SetSortKeyParts(0, 0, 0, 0);
    }
    void TearDown() override {
        items_.reset();
        set_.reset();
        Eva::EmVertexFormatTable::GetInstance()->Release();
        MaterialTest::TearDown();
    }

    // Throws the claw from (0, 1, 0) toward (1, 0, 0).
    void Throw() {
        Eva::EmMatrix hand;
        hand.SetIdentity();
        hand.m[3][1] = 1.0f;
        claw_->AttachToHand(hand);
        claw_->SetTarget(1.0f, 0.0f, 0.0f);
        claw_->SetArcHeight(0.5f);
        claw_->SetGravity(9.8f);
        claw_->SetCommand(kItemCommandThrow);
        items_->Update(kFixedStep);
    }
    Lines Draw() {
        System()->GetCommandArena()->Reset();
        State()->BeginFrame();
        items_->Draw(View());
        State()->EndCommandList();
        return Recorded();
    }
    Lines DrawShadow(bool fightShown) {
        System()->GetCommandArena()->Reset();
        State()->BeginFrame();
        items_->DrawShadow(View(), ItemDrawFrame{fightShown, 0.5f});
        State()->EndCommandList();
        return Recorded();
    }
    // The mesh words the newest drawn frame shows for a mesh of that name.
    int32_t MeshWord(const char* mesh) const {
        Eva::EmModel* m = model_->GetDrawModel();
        return m->GetPose(0)->GetMeshWords()[m->FindNode(mesh)];
    }

    static constexpr int32_t kFixedStep = 65536;
    std::string library_;
    std::unique_ptr<Eva::EmMaterialSet> set_;
    Eva::EmModelSourceFiles files_;
    std::unique_ptr<Eva::EmRecordModel> record_;
    std::unique_ptr<ItemCollection> items_;
    ItemModel* model_ = nullptr;
    impl::Item* claw_ = nullptr;
};

// The draws of a recorded frame, each with what the lines before it tell: whether the item's
// material was applied ("Mixed" uploads its diffuse to VS 65; the default program a list
// without a material draws with does not) and the world's translation (row 3 of the world, the
// fourth column of the transposed world-view-projection).
struct ListDraw {
    bool material = false;
    float translation[3] = {};
};
std::vector<ListDraw> Draws(const Lines& lines) {
    std::vector<ListDraw> draws;
    ListDraw next;
    for (const std::string& l : lines) {
        if (l.rfind("VsFloat 65 1:", 0) == 0) next.material = true;
        if (l.rfind("VsFloat 0 4:", 0) == 0) {
            float v[16] = {};
            std::sscanf(l.c_str(), "VsFloat 0 4: %f %f %f %f %f %f %f %f %f %f %f %f", &v[0], &v[1],
                        &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
            next.translation[0] = v[3];
            next.translation[1] = v[7];
            next.translation[2] = v[11];
        }
        if (l.rfind("DrawIndexedPrimitive ", 0) == 0) {
            draws.push_back(next);
            next = ListDraw{};
        }
    }
    return draws;
}

TEST_F(ItemDrawTest, AHeldItemDrawsNothing) {
    EXPECT_TRUE(Draws(Draw()).empty());
    EXPECT_TRUE(Draws(DrawShadow(true)).empty());
}

TEST_F(ItemDrawTest, AFlyingItemDrawsItsListsWithItsMaterialsWhereItIs) {
    Throw();
    ASSERT_EQ(claw_->GetTransition(), 1);
    items_->Update(kFixedStep);
    ASSERT_EQ(claw_->GetState().state, kItemFlying);
    // Whatever the view's override switches were, the item draws with its own material set
    // and leaves them as they were.
    for (const uint32_t switches : {0x0u, 0x3u}) {
        SCOPED_TRACE(switches);
        View()->viewFlags = (View()->viewFlags & ~0x3u) | switches;
        const std::vector<ListDraw> draws = Draws(Draw());
        // The grip and the closed blades; the spread ones are switched off in flight.
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(MeshWord("GIM4"), 0);
        EXPECT_EQ(MeshWord("GIM6"), -1);
        const float* row = claw_->GetState().currentTransform.m[3];
        const Eva::EmVector4 at{row[0], row[1], row[2], 1.0f};
        for (const ListDraw& d : draws) {
            EXPECT_TRUE(d.material) << "the item's own material";
        }
        EXPECT_NEAR(draws[0].translation[0], at.x, 1e-5f);
        EXPECT_NEAR(draws[0].translation[1], at.y, 1e-5f);
        EXPECT_NEAR(draws[0].translation[2], at.z, 1e-5f);
        EXPECT_GT(at.y, 0.0f) << "still in the air";
        EXPECT_EQ(View()->overrideMaterialSet, nullptr);
        EXPECT_EQ(View()->viewFlags & 0x3u, switches);
    }
}

TEST_F(ItemDrawTest, ALyingItemDrawsWithItsBladesSpreadAndIsTakenBack) {
    Throw();
    for (int i = 0; i < 120 && !claw_->IsOnFloor(); ++i) items_->Update(kFixedStep);
    ASSERT_TRUE(claw_->IsOnFloor());
    items_->Update(kFixedStep);
    const std::vector<ListDraw> draws = Draws(Draw());
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(MeshWord("GIM4"), -1);
    EXPECT_EQ(MeshWord("GIM6"), 0);
    EXPECT_NEAR(draws[0].translation[0], 1.0f, 1e-5f) << "on the target";
    EXPECT_NEAR(draws[0].translation[1], 0.0f, 1e-5f);
    claw_->SetCommand(kItemCommandTakeBack);
    items_->Update(kFixedStep);
    EXPECT_TRUE(Draws(Draw()).empty()) << "back in the hand";
}

// The shadow draws from the item's place as the projected point (its fourth component the
// battle's fade level), switched off after it, and only while the fight is shown.
TEST_F(ItemDrawTest, ALooseItemCastsItsShadowOnlyWhileTheFightIsShown) {
    Throw();
    items_->Update(kFixedStep);
    EXPECT_TRUE(Draws(DrawShadow(false)).empty());
    const Lines lines = DrawShadow(true);
    EXPECT_EQ(Draws(lines).size(), 2u);
    const auto on = std::find(lines.begin(), lines.end(), "VsBool 2 1: 1");
    const auto off = std::find(lines.begin(), lines.end(), "VsBool 2 1: 0");
    ASSERT_NE(on, lines.end());
    ASSERT_NE(off, lines.end());
    const auto firstDraw = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("DrawIndexedPrimitive ", 0) == 0;
    });
    EXPECT_LT(on, firstDraw);
    EXPECT_GT(off, firstDraw);
    const Eva::EmVector4& point = View()->GetShaderGlobals()->projectedPoint;
    const Eva::EmVector4& position = claw_->GetState().position;
    EXPECT_FLOAT_EQ(point.x, position.x);
    EXPECT_FLOAT_EQ(point.y, position.y);
    EXPECT_FLOAT_EQ(point.w, 0.5f);
}

// The model's bones below the attachment bone follow it at their bind offsets; a node switch is
// a mesh word of the frame.
TEST_F(ItemDrawTest, TheItemModelCarriesTheBonesBelowItsAttachmentBone) {
    const int32_t grip = model_->FindBone("RHoption");
    const int32_t blades = model_->FindBone("GIM4");
    ASSERT_GE(grip, 0);
    ASSERT_GE(blades, 0);
    Eva::EmMatrix turned;
    EmMatrixRotationXYZ(turned, 0.0f, 1.5707964f, 0.0f);
    turned.m[3][0] = 2.0f;
    turned.m[3][1] = 1.0f;
    model_->SetBoneWorldMatrix(grip, turned);
    model_->SetNodeSwitch(model_->FindNode("GIM6"), -1);
    model_->CommitPose();
    const Eva::EmMatrix* bones = model_->GetDrawModel()->GetPose(0)->GetBones();
    // (0, 0, 0.08) turned a quarter about y lands on x.
    EXPECT_NEAR(bones[blades].m[3][0], 2.08f, 1e-5f);
    EXPECT_NEAR(bones[blades].m[3][1], 1.0f, 1e-5f);
    EXPECT_NEAR(bones[blades].m[3][2], 0.0f, 1e-5f);
    EXPECT_EQ(MeshWord("GIM6"), -1);
    EXPECT_EQ(MeshWord("GIM4"), 0);
    const Eva::EmMatrix bind = model_->GetBindMatrix(blades);
    EXPECT_FLOAT_EQ(bind.m[3][2], 0.08f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
