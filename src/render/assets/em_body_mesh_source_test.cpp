// Bodies from the model text's mesh lines: boxes skinned to their bones with palettes of at most
// 24 bones per list, samplers and materials by name, inverse bind matrices that make the bind
// pose skin to identity, and the lines the compiler refuses.
#include "render/assets/em_body_mesh_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "render/assets/em_animation.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_model_source.h"

namespace Prelk::Eva {
namespace {

// A chain of 26 nodes one tenth apart up Y, each box on its own; the first 24 boxes fill the
// skin's list, the last two start another. An eye cube and an arm that bends.
std::string ChainText() {
    std::string text = "node N0 - 0 1 0\n";
    for (int i = 1; i < 26; ++i)
        text += "node N" + std::to_string(i) + " N" + std::to_string(i - 1) + " 0 0.1 0\n";
    text += "node ARM N0 0.2 0 0\nnode HAND ARM 0.3 0 0\n";
    text += "material Skin Standard_W\nmesh body\nmesh_sampler 1 0x12 0x21 2 3\n";
    for (int i = 0; i < 24; ++i) text += "limb Skin N" + std::to_string(i) + " - 0.05\n";
    text += "limb Skin N24 - 0.05\nlimb Skin N25 - 0.05\n";
    text += "limb Eye N3 - 0.01\nlimb Skin ARM HAND 0.04 0.02\n";
    text += "animation bend 10\n  key HAND 0 0 0 0 0.2 0\n";
    return text;
}

struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t slots[4];
    float weights[3];
};
static_assert(sizeof(Vertex) == kEmBodyMeshVertexSize);

Vertex ReadVertex(const EmSubmeshView& sub, uint16_t index) {
    Vertex v;
    std::memcpy(&v, sub.Vertices() + static_cast<std::size_t>(index) * sub.VertexSize(), sizeof v);
    return v;
}

TEST(EmBodyMeshSource, BoxesSkinToTheirBonesInListsOfAtMost24PaletteBones) {
    EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(CompileModelSource(ChainText(), &files, &error)) << error;
    EmModel* model = EmModel::Create(files.skinnedModel.data(), files.skinnedModel.size());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetMeshCount(), 1);
    const EmSubmeshView sub = model->GetResource()->GetMesh(0).Variant(0).Submesh(0);
    EXPECT_EQ(sub.VertexFormat(), kEmBodyMeshFormat);
    EXPECT_EQ(sub.VertexSize(), kEmBodyMeshVertexSize);
    // 28 boxes of 24 vertices; lists in the order they open: the full skin list, the second
    // skin list (the 25th and 26th cubes, then the arm, which fits there), the eye.
    EXPECT_EQ(sub.VertexCount(), 28 * 24);
    ASSERT_EQ(sub.ListCount(), 3);
    EXPECT_STREQ(sub.List(0).Material(), "Skin");
    EXPECT_EQ(sub.List(0).PaletteSize(), 24);
    EXPECT_EQ(sub.List(0).IndexCount(), 24 * 36);
    EXPECT_STREQ(sub.List(1).Material(), "Skin");
    ASSERT_EQ(sub.List(1).PaletteSize(), 4);
    EXPECT_EQ(sub.List(1).PaletteBone(0), model->FindBone("N24"));
    EXPECT_EQ(sub.List(1).PaletteBone(2), model->FindBone("ARM"));
    EXPECT_EQ(sub.List(1).PaletteBone(3), model->FindBone("HAND"));
    EXPECT_STREQ(sub.List(2).Material(), "Eye");
    ASSERT_EQ(sub.List(2).PaletteSize(), 1);
    EXPECT_EQ(sub.List(2).PaletteBone(0), 3);
    // The sampler as written: texture 1, mirror across, clamp down, scaled.
    ASSERT_EQ(sub.SamplerBlockCount(), 1);
    const uint8_t* samplers = sub.SamplerBlock(0);
    EXPECT_EQ(EmReadU16(samplers), 1);
    EXPECT_EQ(samplers[4 + 1], 1);
    EXPECT_EQ(samplers[4 + 2], 0x12);
    EXPECT_EQ(samplers[4 + 3], 0x21);

    // Every vertex of a list names a palette slot of its list; the arm's near face is the arm's
    // alone, its far face half the arm's and half the hand's.
    for (int32_t l = 0; l < sub.ListCount(); ++l) {
        const EmTriangleListView list = sub.List(l);
        for (int32_t i = 0; i < list.IndexCount(); ++i) {
            ASSERT_LT(list.Index(i), sub.VertexCount());
            const Vertex v = ReadVertex(sub, list.Index(i));
            ASSERT_LT(v.slots[0], list.PaletteSize());
            ASSERT_LT(v.slots[1], list.PaletteSize());
            EXPECT_FLOAT_EQ(v.weights[0] + v.weights[1], 1.0f);
        }
    }
    const EmTriangleListView arm = sub.List(1);
    int32_t nearCount = 0, farCount = 0;
    for (int32_t i = 2 * 36; i < arm.IndexCount(); ++i) {
        const Vertex v = ReadVertex(sub, arm.Index(i));
        if (v.weights[0] == 1.0f) {
            EXPECT_EQ(v.slots[0], 2);
            EXPECT_NEAR(v.position[0], 0.2f, 1e-5f);
            ++nearCount;
        } else {
            EXPECT_EQ(v.slots[0], 2);
            EXPECT_EQ(v.slots[1], 3);
            EXPECT_FLOAT_EQ(v.weights[1], 0.5f);
            EXPECT_NEAR(v.position[0], 0.5f, 1e-5f);
            ++farCount;
        }
    }
    EXPECT_GT(nearCount, 0);
    EXPECT_GT(farCount, 0);
    model->Release();
}

TEST(EmBodyMeshSource, TheBindPoseSkinsToIdentityAndAMovedBoneCarriesItsVertices) {
    EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(CompileModelSource(ChainText(), &files, &error)) << error;
    EmModel* model = EmModel::Create(files.skinnedModel.data(), files.skinnedModel.size());
    ASSERT_NE(model, nullptr);
    EmAnimation* player = EmAnimation::Create(kEmAnimationSkeletal);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->SetData(files.motions.data(), files.motions.size()), 0);
    ASSERT_NE(player->SelectAnimation(0), 0);
    const int32_t hand = model->FindBone("HAND"), eye = model->FindBone("N3");
    for (const uint32_t frame : {0u, 9u}) {
        player->SetFrame(frame << 16);
        player->Evaluate(1);
        model->ApplyAnimation(*player);
        model->CommitPose();
        const EmPose* pose = model->GetPose(0);
        ASSERT_EQ(pose->IsSkinned(), 1);
        // Skinning matrices are kept transposed: the translation is the last column.
        const EmMatrix& skin = pose->GetSkinning()[hand];
        EXPECT_NEAR(skin.m[1][3], frame == 0 ? 0.0f : 0.2f, 1e-4f) << frame;
        EXPECT_NEAR(skin.m[0][3], 0.0f, 1e-4f);
        const EmMatrix& still = pose->GetSkinning()[eye];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(still.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
        model->AdvancePose(kEmPoseAll);
    }
    EmAnimation::Destroy(player);
    model->Release();
}

// A leg whose two bones an IK chain places (their X axes turned along the leg) skins to
// identity in the bind pose: its inverse bind matrices are those of the posed bind pose.
TEST(EmBodyMeshSource, BonesAConstraintTurnsSkinToIdentityInTheBindPose) {
    constexpr const char* kLeg = R"(
node WAIST - 0 1 0
node LEG WAIST 0.1 -0.05 0
node SHIN LEG 0 -0.45 0
node FOOT SHIN 0 -0.45 0
node TOE FOOT 0 -0.05 0.1
bone_length LEG 0.45
bone_length SHIN 0.45
ik_chain WAIST LEG SHIN FOOT TOE
material Skin Standard_W
mesh body
limb Skin LEG SHIN 0.05
limb Skin SHIN FOOT 0.05
)";
    EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(CompileModelSource(kLeg, &files, &error)) << error;
    EmModel* model = EmModel::Create(files.skinnedModel.data(), files.skinnedModel.size());
    ASSERT_NE(model, nullptr);
    model->UpdateBones();
    model->ApplyIk();
    model->CommitPose();
    const EmPose* pose = model->GetPose(0);
    ASSERT_EQ(pose->IsSkinned(), 1);
    for (const char* name : {"LEG", "SHIN", "FOOT"}) {
        const int32_t bone = model->FindBone(name);
        // The chain turned the bone (its X axis no longer points along the model's X)...
        if (std::string(name) != "FOOT") {
            EXPECT_LT(pose->GetBones()[bone].m[0][0], 0.5f) << name;
        }
        // ...and its skin stays as the bind pose has it.
        const EmMatrix& skin = pose->GetSkinning()[bone];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(skin.m[r][c], r == c ? 1.0f : 0.0f, 1e-4f) << name << " " << r << c;
    }
    model->Release();
}

TEST(EmBodyMeshSource, BadMeshLinesAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"node A - 0 0 0\nlimb Skin A - 0.1\n", "line 2: limb outside a mesh"},
        {"node A - 0 0 0\nmesh_sampler 0 0 0\n", "line 2: mesh_sampler outside a mesh"},
        {"node A - 0 0 0\nmesh body\nlimb Skin B - 0.1\n", "line 3: unknown node"},
        {"node A - 0 0 0\nmesh body\nlimb Skin A - 0\n", "line 3: bad limb size"},
        {"node A - 0 0 0\nmesh body\nlimb Skin A - nan\n", "line 3: bad limb size"},
        {"node A - 0 0 0\nmesh body\nmesh_sampler 0 0x100 0\n", "line 3: bad mesh_sampler"},
        {"node A - 0 0 0\nmesh\n", "line 2: bad mesh"},
        {"node A - 0 0 0\nmesh body\nlimb ThisMaterialNameIsLongerThan31Chars A - 0.1\n",
         "line 3: bad material name"},
        {"node A - 0 0 0\nprop shield Metal A\n", "line 2: bad prop"},
        {"node A - 0 0 0\nprop shield Metal B 0.1\n", "line 2: unknown node"},
        {"node A - 0 0 0\nprop shield Metal A 0.1 -1\n", "line 2: bad prop size"},
        {"node A - 0 0 0\nprop shield ThisMaterialNameIsLongerThan31Chars A 0.1\n",
         "line 2: bad material name"},
    };
    for (const Case& c : cases) {
        EmModelSourceFiles files;
        std::string error;
        EXPECT_FALSE(CompileModelSource(c.text, &files, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // A text without mesh lines keeps its skeletal model bare: no meshes, no inverse binds.
    EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(CompileModelSource("node A - 0 0 0\n", &files, &error)) << error;
    EmModel* model = EmModel::Create(files.skinnedModel.data(), files.skinnedModel.size());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetMeshCount(), 0);
    EXPECT_EQ(model->GetSkeleton().GetInverseBinds(), nullptr);
    model->Release();
    EXPECT_TRUE(files.propModel.empty()) << "no props, no prop model";
}

// A prop is a mesh of its own on its node, in the node's space: a cube of plain vertices
// (position, normal, texture coordinates) in one list without a palette, in a model without
// inverse bind matrices, even beside skinned meshes.
TEST(EmBodyMeshSource, APropIsARigidCubeInItsNodesSpaceInAModelOfItsOwn) {
    EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(
        CompileModelSource("node A - 0 1 0\nnode B A 0.5 0 0\nmaterial Skin Standard_W\n"
                           "mesh body\nlimb Skin A B 0.1\nprop plate Metal B 0.2 0.05\n",
                           &files, &error))
        << error;
    EmModel* body = EmModel::Create(files.skinnedModel.data(), files.skinnedModel.size());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMeshCount(), 1);
    EXPECT_NE(body->GetSkeleton().GetInverseBinds(), nullptr);
    body->Release();
    EmModel* model = EmModel::Create(files.propModel.data(), files.propModel.size());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetSkeleton().GetInverseBinds(), nullptr);
    ASSERT_EQ(model->GetMeshCount(), 1);
    const EmMeshView mesh = model->GetResource()->GetMesh(0);
    ASSERT_EQ(mesh.VariantCount(), 1);
    EXPECT_EQ(mesh.Variant(0).AttachBone(), model->FindBone("B"));
    const EmSubmeshView sub = mesh.Variant(0).Submesh(0);
    EXPECT_EQ(sub.VertexFormat(), kEmPropMeshFormat);
    EXPECT_EQ(sub.VertexSize(), kEmPropMeshVertexSize);
    ASSERT_EQ(sub.VertexCount(), 24);
    ASSERT_EQ(sub.ListCount(), 1);
    EXPECT_STREQ(sub.List(0).Material(), "Metal");
    EXPECT_EQ(sub.List(0).PaletteSize(), 0);
    EXPECT_EQ(sub.List(0).IndexCount(), 36);
    // Around the node's own origin: 0.2 either way along and across, 0.05 deep.
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (uint16_t i = 0; i < sub.VertexCount(); ++i) {
        float p[3];
        std::memcpy(p, sub.Vertices() + static_cast<std::size_t>(i) * sub.VertexSize(), sizeof p);
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
    const float extent[3] = {0.2f, 0.05f, 0.2f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(low[k], -extent[k]) << k;
        EXPECT_FLOAT_EQ(high[k], extent[k]) << k;
    }
    model->Release();
}

}  // namespace
}  // namespace Prelk::Eva
