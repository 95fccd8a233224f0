// A fighter's pose overlay: the held pose drawn with the fighter's materials inside the ghost's
// stencil marking (reference 250, mask 7), afterimage 0 styled by the overlay's mode, and the
// pass's sort key put back; nothing for a fighter that cannot be drawn.
#include "battle/fighter/actor/chara_pose_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/action/action_test_support.h"
#include "battle/base/fixed16.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/afterimage_test_support.h"
#include "battle/fighter/actor/chara_draw.h"
#include "render/assets/em_material_test_support.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_model_source.h"
#include "render/assets/em_model_writer.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Lines = std::vector<std::string>;

// A two-bone skinned body of one "Skin" triangle list.
std::string BodyFile() {
    Eva::EmModelFileSource file;
    for (int b = 0; b < 2; ++b) {
        Eva::EmBoneSource bone;
        bone.name = "B" + std::to_string(b);
        bone.parent = static_cast<int16_t>(b - 1);
        bone.local[12] = static_cast<float>(b);
        file.skeleton.bones.push_back(bone);
        for (int k = 0; k < 16; ++k) file.skeleton.inverseBinds.push_back(k % 5 == 0 ? 1.0f : 0.0f);
    }
    file.skeleton.LinkChildren();
    Eva::EmSubmeshSource body;
    body.name = "body";
    body.vertexFormat = 0x205;  // position, texture, blend indices, weights
    body.vertexSize = 36;
    body.vertexCount = 3;
    body.vertices.assign(3 * 36, '\0');
    Eva::EmTriangleListSource list;
    list.material = "Skin";
    list.indices = {0, 1, 2};
    list.palette = {0, 1};
    body.lists = {list};
    Eva::EmVariantSource variant;
    variant.submeshes = {body};
    Eva::EmMeshSource mesh;
    mesh.name = "Body";
    mesh.variants = {variant};
    file.meshes = {mesh};
    return Eva::EmWriteModelFile(file);
}

struct ModelDeleter {
    void operator()(Eva::EmModel* m) const {
        if (m != nullptr) m->Release();
    }
};
struct PoseDeleter {
    void operator()(Eva::EmPose* p) const {
        if (p != nullptr) p->Free();
    }
};

class CharaPoseOverlayTest : public Eva::Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Eva::EmVertexFormatTable::GetInstance()->Initialize(), 0);
        library_ = Library({{"material", "Skin", "Dif"}});
        set_.reset(Eva::EmMaterialSet::Load(library_.data(), library_.size()));
        ASSERT_NE(set_, nullptr);
        data_ = BodyFile();
        model_.reset(Eva::EmModel::Create(data_.data(), data_.size()));
        ASSERT_NE(model_, nullptr);
        model_->AdvancePose(Eva::kEmPoseAll);
        model_->UpdateBones();
        model_->CommitPose();
        // The held pose: the newest frame with bone 0 moved 3 along X.
        const Eva::EmPose& newest = *model_->GetPose(0);
        held_.reset(Eva::EmPose::Create(newest.GetBoneCount(), newest.GetMeshCount(),
                                        newest.GetSlotCount()));
        ASSERT_NE(held_, nullptr);
        held_->CopyFrom(newest, Eva::kEmPoseAll);
        held_->SetSkinned(newest.IsSkinned());
        held_->GetSkinning()[0].m[0][3] = 3.0f;
        ghost_ = std::make_unique<Afterimage>(&source_, 0);
        View()->viewFlags = (View()->viewFlags | 0x3u) & ~(0x20u | Eva::kEmViewSpecialPass);
        fighter_.playerIndex = 1;
        fighter_.skeletalModel = model_.get();
        fighter_.skeletalMaterials = set_.get();
        fighter_.afterimages[0] = ghost_.get();
        fighter_.waist[0] = 2.0f;
        record_.logging = false;
        record_.renderState = State();
    }
    void TearDown() override {
        ghost_.reset();
        held_.reset();
        model_.reset();
        set_.reset();
        Eva::EmVertexFormatTable::GetInstance()->Release();
        MaterialTest::TearDown();
    }
    // One overlay drawn under the pass key (0, 20, 3, 9): the lists drawn and the lines recorded.
    int32_t Draw(const Eva::EmPose& pose, int32_t mode, Lines* lines) {
        System()->GetCommandArena()->Reset();
        State()->BeginFrame();
        State()->SetSortKeyParts(0, 20, 3, 9);
        State()->ApplySortKey();
        const int32_t drawn = DrawPoseOverlay(record_, fighter_, mode, pose, 0.5f, 0.75f);
        *lines = Recorded();
        return drawn;
    }

    std::string library_, data_;
    std::unique_ptr<Eva::EmMaterialSet> set_;
    std::unique_ptr<Eva::EmModel, ModelDeleter> model_;
    std::unique_ptr<Eva::EmPose, PoseDeleter> held_;
    Testing::GhostSource source_{false};
    std::unique_ptr<Afterimage> ghost_;
    FighterDrawView fighter_;
    CharaRenderRecord record_;
};

TEST_F(CharaPoseOverlayTest, TheHeldPoseDrawsInsideTheGhostsStencilMarking) {
    Lines lines;
    ASSERT_EQ(Draw(*held_, 1, &lines), 1);
    const auto at = [&](const std::string& prefix) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    const auto on = at("StencilEnable 1");
    const auto draw = at("DrawIndexedPrimitive ");
    const auto palette = at("VsFloat 104 6:");
    ASSERT_NE(on, lines.end());
    ASSERT_NE(draw, lines.end());
    ASSERT_NE(palette, lines.end());
    EXPECT_LT(on, palette);
    EXPECT_LT(palette, draw);
    // The ghost's marking: reference 250 through mask 7, replaced where the ghost draws.
    const Lines marking(on, draw);
    for (const char* state : {"StencilFunc 8 250 7", "StencilWriteMask 7", "StencilOp 1 1 3"})
        EXPECT_NE(std::find(marking.begin(), marking.end(), state), marking.end()) << state;
    // The held pose's palette, not the model's newest.
    EXPECT_EQ(palette->rfind("VsFloat 104 6: 1 0 0 3 ", 0), 0u) << *palette;
    // Switched off again after the draw; the pass's key is the key again.
    EXPECT_NE(std::find(draw, lines.end(), "StencilEnable 0"), lines.end());
    const Eva::EmSortKeyParts key = State()->GetSortKeyParts();
    EXPECT_EQ(Eva::EmPackSortKey(key), Eva::EmPackSortKey({0, 20, 3, 9}));
    EXPECT_FALSE(record_.centreSet);
    // Afterimage 0 took the style of mode 1 (its second material set); mode 0 the first.
    EXPECT_EQ(ghost_->GetRenderRecord().overrideSet, kAfterimageStyles[1].materialSet);
    Draw(*held_, 0, &lines);
    EXPECT_EQ(ghost_->GetRenderRecord().overrideSet, kAfterimageStyles[0].materialSet);
}

TEST_F(CharaPoseOverlayTest, NothingDrawsForAFighterThatCannotShowTheOverlay) {
    const Eva::EmPose& newest = *model_->GetPose(0);
    // Made for a model of fewer bones: this model's pose cannot be read from it (a larger pose
    // holds this model's in its first bones, as the effects' pooled poses do).
    ASSERT_GT(newest.GetBoneCount(), 1);
    std::unique_ptr<Eva::EmPose, PoseDeleter> other(Eva::EmPose::Create(
        newest.GetBoneCount() - 1, newest.GetMeshCount(), newest.GetSlotCount()));
    ASSERT_NE(other, nullptr);
    struct Case {
        const char* what;
        bool drawable;
        bool skinned;
        const Eva::EmPose* pose;
    };
    const Case cases[] = {
        {"hidden", false, true, held_.get()},
        {"no skinned model", true, false, held_.get()},
        {"a pose of another model", true, true, other.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fighter_.drawable = c.drawable;
        fighter_.skeletalModel = c.skinned ? model_.get() : nullptr;
        Lines lines;
        EXPECT_EQ(Draw(*c.pose, 0, &lines), 0);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("Draw", 0) == 0; }),
                  0);
        EXPECT_EQ(Eva::EmPackSortKey(State()->GetSortKeyParts()),
                  Eva::EmPackSortKey({0, 20, 3, 9}));
    }
}

// The shadow passes draw the fighter's skeletal shadow model with the pass's material set, and
// nothing for a hidden fighter.
using CharaShadowDrawTest = CharaPoseOverlayTest;

TEST_F(CharaShadowDrawTest, TheSkeletalShadowDrawsWithThePassMaterialsUnlessHidden) {
    fighter_.skeletalModel = nullptr;
    fighter_.skeletalShadow = model_.get();
    View()->viewFlags |= Eva::kEmViewMaterialOverride;
    View()->overrideMaterialSet = set_.get();
    for (bool drawable : {true, false}) {
        SCOPED_TRACE(drawable ? "drawable" : "hidden");
        fighter_.drawable = drawable;
        System()->GetCommandArena()->Reset();
        State()->BeginFrame();
        DrawShadowModel(record_, fighter_, 0.5f);
        const Lines lines = Recorded();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                    return l.rfind("DrawIndexedPrimitive ", 0) == 0;
                                }) > 0,
                  drawable);
        EXPECT_FALSE(record_.centreSet);
    }
    View()->overrideMaterialSet = nullptr;
    View()->viewFlags &= ~Eva::kEmViewMaterialOverride;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
