// Model mesh drawing over the decoded command stream: palettes, primitive counts, samplers,
// materials (default program, two-sided, skipped), rigid groups and motion blur, the shared
// buffers of a resource, dominant palette slots and the mesh colour curve.
#include "render/assets/em_mesh_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/assets/em_body_mesh_source.h"
#include "render/assets/em_material_test_support.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_model_source.h"
#include "render/assets/em_model_writer.h"
#include "render/assets/em_render_pools.h"
#include "render/core/em_shader_table.h"
#include "render/core/em_view_culling.h"

namespace Prelk::Eva {
namespace {

using Testing::DecodeArena;

constexpr uint16_t kSkinnedFormat = 0x205;  // position, texture, blend indices at 20, weights
constexpr uint16_t kSkinnedStride = 36;
constexpr uint16_t kRigidFormat = 0x001;

EmSkeletonSource Chain(int bones, bool skinned) {
    EmSkeletonSource s;
    for (int b = 0; b < bones; ++b) {
        EmBoneSource bone;
        bone.name = "B" + std::to_string(b);
        bone.parent = static_cast<int16_t>(b - 1);
        bone.local[12] = b == 0 ? 0.0f : 1.0f;  // one along X from the parent
        s.bones.push_back(bone);
    }
    s.LinkChildren();
    if (skinned) {
        for (int b = 0; b < bones; ++b)
            for (int k = 0; k < 16; ++k) s.inverseBinds.push_back(k % 5 == 0 ? 1.0f : 0.0f);
    }
    return s;
}

EmTriangleListSource List(const char* material, std::vector<uint16_t> indices, int paletteBones) {
    EmTriangleListSource list;
    list.material = material;
    list.indices = std::move(indices);
    for (int b = 0; b < paletteBones; ++b) list.palette.push_back(static_cast<uint16_t>(b));
    return list;
}

// Vertices of the skinned format whose first blend index is `slot` for vertex i.
std::string SkinnedVertices(int count, int (*slot)(int)) {
    std::string v(static_cast<std::size_t>(count) * kSkinnedStride, '\0');
    for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i) * kSkinnedStride + 20] = static_cast<char>(slot(i));
    return v;
}

// A skinned fighter of 26 bones: submesh 0 (a list) with a 24-bone list of 7 indices, a
// 25-bone list, a list no material names, a two-sided list and one the main view skips; submesh 1
// a strip of 3 indices.
std::string SkinnedFile() {
    EmModelFileSource file;
    file.skeleton = Chain(26, true);
    EmSubmeshSource body;
    body.name = "body";
    body.vertexFormat = kSkinnedFormat;
    body.vertexSize = kSkinnedStride;
    body.vertexCount = 8;
    body.vertices = SkinnedVertices(8, [](int i) { return i % 3; });
    body.samplerBlocks = {{EmSamplerSource{0, 0x21, 0x20, 2.0f, 3.0f},
                           EmSamplerSource{7, 0x00, 0x11, 1.0f, 1.0f}}};
    body.lists = {List("Skin", {0, 1, 2, 3, 4, 5, 6}, 24), List("Skin", {0, 1, 2}, 25),
                  List("Nameless", {0, 1, 2}, 1), List("Veil", {0, 1, 2}, 1),
                  List("Smoke", {0, 1, 2}, 1)};
    EmSubmeshSource strip = body;
    strip.name = "strip";
    strip.primitive = 1;
    strip.samplerBlocks.clear();
    strip.lists = {List("Skin", {0, 1, 2}, 2)};
    EmVariantSource variant;
    variant.submeshes = {body, strip};
    EmMeshSource mesh;
    mesh.name = "Body";
    mesh.variants = {variant};
    file.meshes = {mesh};
    return EmWriteModelFile(file);
}

// A rigid prop of one mesh of three position-only vertices in one list, on a chain of `bones`,
// its group hung on `attachBone` (-1: on none).
std::string RigidPropFile(const char* name, int bones, int16_t attachBone,
                          const std::string& vertices) {
    EmModelFileSource file;
    file.skeleton = Chain(bones, false);
    EmSubmeshSource sub;
    sub.name = name;
    sub.vertexFormat = kRigidFormat;
    sub.vertexSize = 12;
    sub.vertexCount = 3;
    sub.vertices = vertices;
    sub.lists = {List("Skin", {0, 1, 2}, 0)};
    EmVariantSource variant;
    variant.attachBone = attachBone;
    variant.submeshes = {sub};
    EmMeshSource mesh;
    mesh.name = name;
    mesh.variants = {variant};
    file.meshes = {mesh};
    return EmWriteModelFile(file);
}

// A rigid prop: two bones, one mesh whose group hangs on bone 1 and whose vertices lie around
// the origin.
std::string RigidFile() {
    return RigidPropFile("prop", 2, 1, std::string(36, '\0'));
}

// A rigid prop twenty units long: one mesh on the root whose vertices run from z = 0 to z = 20.
std::string LongRigidFile() {
    const float corners[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f, 1.0f, 10.0f};
    return RigidPropFile("beam", 1, -1,
                         std::string(reinterpret_cast<const char*>(corners), sizeof corners));
}

struct ModelDeleter {
    void operator()(EmModel* m) const {
        if (m != nullptr) m->Release();
    }
};
using Model = std::unique_ptr<EmModel, ModelDeleter>;

bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind(prefix, 0) == 0;
    }));
}

// How often a line starting with `first` is followed at once by one starting with `second`.
int Pairs(const std::vector<std::string>& lines, const std::string& first, const std::string& second) {
    int n = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].rfind(first, 0) == 0 && lines[i + 1].rfind(second, 0) == 0) ++n;
    return n;
}

class EmMeshDrawTest : public Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(EmVertexFormatTable::GetInstance()->Initialize(), 0);
        library_ = Library({{"material", "Skin", "Dif"},
                            {"material", "Veil", "Mixed"},
                            {"material_flag", "BackFace"},
                            {"material_flag", "TwoSidedRender"},
                            {"material", "Smoke", "Plain"},
                            {"material_flag", "LowRez"}});
        set_.reset(EmMaterialSet::Load(library_.data(), library_.size()));
        ASSERT_NE(set_, nullptr);
        skinnedData_ = SkinnedFile();
        rigidData_ = RigidFile();
        View()->viewFlags = (View()->viewFlags | 0x3u) & ~(0x20u | kEmViewSpecialPass);
        // The render view outlives each test: start from the frame's default culling.
        State()->SetCullMode(kEmCullCounterClockwise);
        State()->SetSortKeyParts(0, 0, 0, 0);
    }
    void TearDown() override {
        skinned_.reset();
        rigid_.reset();
        set_.reset();
        EmVertexFormatTable::GetInstance()->Release();
        MaterialTest::TearDown();
    }
    // An instance of the file with one committed frame (the newest and the previous one).
    static Model Posed(const std::string& data) {
        Model model(EmModel::Create(data.data(), data.size()));
        if (model == nullptr) return model;
        for (int frame = 0; frame < 2; ++frame) {
            model->AdvancePose(kEmPoseAll);
            model->UpdateBones();
            model->CommitPose();
        }
        return model;
    }
    std::vector<std::string> DrawSkinned() {
        skinned_ = Posed(skinnedData_);
        EXPECT_NE(skinned_, nullptr);
        drawn_ = EmDrawModel(View(), skinned_.get(), set_.get(), nullptr);
        return Recorded();
    }

    std::string library_, skinnedData_, rigidData_;
    std::unique_ptr<EmMaterialSet> set_;
    Model skinned_, rigid_;
    int32_t drawn_ = 0;
};

// The commands that tell the lists apart: world-view-projection and material uploads, palettes,
// culling and draws.
std::vector<std::string> Shape(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        for (const char* p : {"VsFloat 0 4", "VsFloat 65 ", "VsFloat 104 ", "VsFloat 176 ", "Cull ",
                              "DrawIndexedPrimitive "}) {
            if (l.rfind(p, 0) != 0) continue;
            const std::size_t colon = l.find(':');
            out.push_back(colon == std::string::npos ? l : l.substr(0, colon));
        }
    }
    return out;
}

TEST_F(EmMeshDrawTest, EachListDrawsWithItsMaterialPaletteAndPrimitiveCount) {
    const std::vector<std::string> expected = {
        // 24 bones, 7 indices: registers 104 to 175, two triangles.
        "Cull 3", "VsFloat 65 1", "VsFloat 104 72", "DrawIndexedPrimitive 4 2 0 8 0",
        // 25 bones: the material applied and put back, the list never drawn.
        "Cull 3", "VsFloat 65 1",
        // No material of that name: the default program with the matrix.
        "VsFloat 0 4", "VsFloat 104 3", "DrawIndexedPrimitive 4 1 0 8 0",
        // Two-sided: back faces first, then the saved culling, then the material's restore.
        "VsFloat 0 4", "VsFloat 65 1", "VsFloat 104 3", "Cull 2", "DrawIndexedPrimitive 4 1 0 8 0",
        "Cull 3", "DrawIndexedPrimitive 4 1 0 8 0", "Cull 3",
        // The low-resolution material is not drawn in the main view; the strip of 3 is 1.
        "Cull 3", "VsFloat 65 1", "VsFloat 104 6", "DrawIndexedPrimitive 5 1 0 8 0"};
    EXPECT_EQ(Shape(DrawSkinned()), expected);
    EXPECT_EQ(drawn_, 4);
}

TEST_F(EmMeshDrawTest, PalettesCarryThreeRowsPerBoneAndMotionBlurAddsThePreviousOnes) {
    for (const bool blur : {false, true}) {
        SCOPED_TRACE(blur ? "motion blur" : "no motion blur");
        System()->GetCommandArena()->Reset();
        State()->BeginFrame();
        View()->viewFlags = blur ? View()->viewFlags | 0x20u : View()->viewFlags & ~0x20u;
        const std::vector<std::string> lines = DrawSkinned();
        std::string palette;
        for (const std::string& l : lines)
            if (l.rfind("VsFloat 104 72:", 0) == 0) palette = l;
        // Bone n of the chain lies n along X: the last of the 24 is bone 23.
        EXPECT_NE(palette.find(": 1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 1 "), std::string::npos) << palette;
        EXPECT_EQ(palette.substr(palette.size() - 24), "1 0 0 23 0 1 0 0 0 0 1 0");
        EXPECT_EQ(Count(lines, "VsFloat 176 72:"), blur ? 1 : 0);
        EXPECT_EQ(Count(lines, "VsFloat 176 "), blur ? 4 : 0);  // every list drawn
    }
}

TEST_F(EmMeshDrawTest, SamplersFollowTheirNibblesUnlessTheMaterialKeepsTheFilter) {
    const std::vector<std::string> lines = DrawSkinned();
    EXPECT_TRUE(Has(lines, "SamplerAddress 0 0x00010203"));  // 0x21: U clamp, V mirror
    EXPECT_TRUE(Has(lines, "SamplerFilter 0 0x00020201"));   // 0x20: min point, mag linear
    EXPECT_TRUE(Has(lines, "SamplerAddress 1 0x00010101"));  // wrap
    // 0x11: point, point, on the four lists with samplers the view draws or binds.
    EXPECT_EQ(Pairs(lines, "SamplerAddress 1 0x00010101", "SamplerFilter 1 0x00020101"), 4);
    EXPECT_TRUE(Has(lines, "VsFloat 47 2: 2 3 1 1 1 1 1 1"));
    // The model has no texture list: the empty fallback binds nothing.
    EXPECT_FALSE(Has(lines, "Texture"));

    // A material that sets sampler 1's filter itself keeps it: its two lists leave it alone.
    library_ = Library({{"material", "Skin", "Dif"},
                        {"material_flag", "TextureFilter1", "2"},
                        {"material", "Veil", "Mixed"},
                        {"material_flag", "BackFace"},
                        {"material_flag", "TwoSidedRender"},
                        {"material", "Smoke", "Plain"},
                        {"material_flag", "LowRez"}});
    set_.reset(EmMaterialSet::Load(library_.data(), library_.size()));
    ASSERT_NE(set_, nullptr);
    System()->GetCommandArena()->Reset();
    State()->BeginFrame();
    const std::vector<std::string> kept = DrawSkinned();
    EXPECT_EQ(Pairs(kept, "SamplerAddress 0 0x00010203", "SamplerFilter 0 0x00020201"), 4);
    EXPECT_EQ(Pairs(kept, "SamplerAddress 1 0x00010101", "SamplerFilter 1 0x00020101"), 2);
}

TEST_F(EmMeshDrawTest, WithoutMaterialsTheViewsProgramDrawsEveryList) {
    View()->viewFlags &= ~0x3u;
    const std::vector<std::string> lines = DrawSkinned();
    // The skipped and two-sided lists are ordinary lists now; textures are off.
    EXPECT_EQ(Count(lines, "DrawIndexedPrimitive"), 5);
    EXPECT_FALSE(Has(lines, "Cull 2"));
    EXPECT_FALSE(Has(lines, "SamplerAddress"));
}

TEST_F(EmMeshDrawTest, RigidGroupsSitOnTheirBoneAndMotionBlurUsesThePreviousRoot) {
    rigid_.reset(EmModel::Create(rigidData_.data(), rigidData_.size()));
    ASSERT_NE(rigid_, nullptr);
    for (const float z : {2.0f, 5.0f}) {
        rigid_->AdvancePose(kEmPoseAll);
        rigid_->UpdateBones();
        rigid_->GetCurrentPose()->GetWorld()->SetIdentity();
        rigid_->GetCurrentPose()->GetWorld()->m[3][2] = z;
        rigid_->CommitPose();
    }
    View()->viewFlags |= 0x20u;
    const uint32_t draws = System()->GetDrawCount();
    EXPECT_EQ(EmDrawModel(View(), rigid_.get(), set_.get(), nullptr), 1);
    const EmShaderGlobals* sg = View()->GetShaderGlobals();
    EXPECT_EQ(sg->world.m[3][0], 1.0f);  // bone 1 lies one along X
    EXPECT_EQ(sg->world.m[3][2], 5.0f);
    EXPECT_EQ(sg->savedWorld.m[3][0], 1.0f);
    EXPECT_EQ(sg->savedWorld.m[3][2], 2.0f);
    EXPECT_EQ(sg->skinningEnable, 0u);
    EXPECT_EQ(System()->GetDrawCount(), draws + 1);
    EXPECT_FALSE(Has(Recorded(), "VsFloat 104"));
}

TEST_F(EmMeshDrawTest, OnlyListsAndStripsDrawAndAShortStripDrawsNothing) {
    struct Case {
        uint16_t primitive;
        std::vector<uint16_t> indices;
        const char* draw;  // null: no draw
    };
    const Case cases[] = {{0, {0, 1, 2, 0, 1, 2, 0}, "DrawIndexedPrimitive 4 2 0 3 0"},
                          {1, {0, 1, 2}, "DrawIndexedPrimitive 5 1 0 3 0"},
                          {1, {0, 1}, nullptr},
                          {2, {0, 1, 2}, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primitive);
        EmModelFileSource file;
        file.skeleton = Chain(1, false);
        EmSubmeshSource sub;
        sub.vertexFormat = kRigidFormat;
        sub.vertexSize = 12;
        sub.vertexCount = 3;
        sub.vertices.assign(36, '\0');
        sub.primitive = c.primitive;
        sub.lists = {List("Skin", c.indices, 0)};
        EmVariantSource variant;
        variant.submeshes = {sub};
        EmMeshSource mesh;
        mesh.name = "Shape";
        mesh.variants = {variant};
        file.meshes = {mesh};
        const std::string data = EmWriteModelFile(file);
        Model shape = Posed(data);
        ASSERT_NE(shape, nullptr);
        System()->GetCommandArena()->Reset();
        State()->BeginFrame();
        EXPECT_EQ(EmDrawModel(View(), shape.get(), set_.get(), nullptr), c.draw != nullptr ? 1 : 0);
        const std::vector<std::string> lines = Recorded();
        EXPECT_EQ(Count(lines, "DrawIndexedPrimitive"), c.draw != nullptr ? 1 : 0);
        if (c.draw != nullptr) {
            EXPECT_TRUE(Has(lines, c.draw));
        }
    }
}

// A skinned pose whose culling sphere lies outside the view's culling volume draws nothing; a
// rigid pose is not held to that sphere (a long prop whose root stands behind the eye still
// reaches into the view) and only its meshes' own spheres leave it out; without a culling
// volume everything draws.
TEST_F(EmMeshDrawTest, OnlyASkinnedPoseOutsideTheViewIsLeftOut) {
    EmMatrix identity, projection;
    identity.SetIdentity();
    EmMatrixPerspectiveFovLH(projection, 0.8f, 16.0f / 9.0f, 0.1f, 100.0f);
    struct Case {
        const char* name;
        bool skinned;
        bool volume;
        float z;
        bool drawn;
    };
    const Case cases[] = {
        {"skinned, in front", true, true, 10.0f, true},
        {"skinned, behind", true, true, -500.0f, false},
        {"skinned, past the far plane", true, true, 5000.0f, false},
        {"skinned, behind, no culling volume", true, false, -500.0f, true},
        {"a long rigid prop from behind the eye into the view", false, true, -5.0f, true},
        {"a long rigid prop wholly behind", false, true, -500.0f, false},
    };
    const std::string longRigid = LongRigidFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.volume)
            EmSetViewCulling(View(), identity, projection);
        else
            View()->viewFlags &= ~kEmViewFrustumValid;
        const std::string& data = c.skinned ? skinnedData_ : longRigid;
        Model model(EmModel::Create(data.data(), data.size()));
        ASSERT_NE(model, nullptr);
        model->AdvancePose(kEmPoseAll);
        model->UpdateBones();
        model->GetCurrentPose()->GetWorld()->SetIdentity();
        model->GetCurrentPose()->GetWorld()->m[3][2] = c.z;
        model->CommitPose();
        ASSERT_EQ(model->GetPose(0)->IsSkinned() != 0, c.skinned);
        EXPECT_EQ(EmDrawModel(View(), model.get(), set_.get(), nullptr) > 0, c.drawn);
    }
    View()->viewFlags &= ~kEmViewFrustumValid;
}

// The view hands out its culling volume only while it is valid.
TEST_F(EmMeshDrawTest, TheCullingVolumeIsHandedOutWhileValid) {
    View()->viewFlags &= ~kEmViewFrustumValid;
    EmRenderView::Frustum record;
    EmMatrix viewMatrix;
    EXPECT_EQ(View()->GetCullingVolume(&record, &viewMatrix), 0);
    EmMatrix place, projection;
    place.SetIdentity();
    place.m[3][1] = -2.0f;
    EmMatrixPerspectiveFovLH(projection, 0.8f, 2.0f, 0.5f, 50.0f);
    EmSetViewCulling(View(), place, projection);
    ASSERT_EQ(View()->GetCullingVolume(&record, &viewMatrix), 1);
    EXPECT_FLOAT_EQ(record.nearPlane, 0.5f);
    EXPECT_NEAR(record.farPlane, 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(viewMatrix.m[3][1], -2.0f);
    EXPECT_EQ(View()->GetCullingVolume(nullptr, nullptr), 1);
    View()->viewFlags &= ~kEmViewFrustumValid;
}

// The pose handlers: 0 draws with the view's overrides; 1 under "SimpleDif_W", without the
// override material set while it draws and with it again after; ApplyPoseHandler closes the
// open frame and draws its newest and previous poses, CallPoseHandler a pose of the owner's
// (a larger one too); a handler outside the table draws nothing.
TEST_F(EmMeshDrawTest, ThePoseHandlersDrawThroughTheView) {
    ASSERT_EQ(EmShaderTable::GetInstance()->AddProgram("SimpleDif_W V_VS P_PS"), 0);
    skinned_ = Posed(skinnedData_);
    ASSERT_NE(skinned_, nullptr);
    View()->overrideMaterialSet = set_.get();
    View()->viewFlags |= kEmViewMaterialOverride;
    System()->GetCommandArena()->Reset();
    State()->BeginFrame();
    EXPECT_EQ(skinned_->ApplyPoseHandler(0), 4) << "every list of the override set's materials";
    EXPECT_TRUE(Has(Recorded(), "VsFloat 65 ")) << "the set's materials upload their colours";
    System()->GetCommandArena()->Reset();
    State()->BeginFrame();
    EXPECT_GT(skinned_->ApplyPoseHandler(1), 0);
    const std::vector<std::string> lines = Recorded();
    EXPECT_FALSE(Has(lines, "VsFloat 65 ")) << "no material of the override set takes part";
    EXPECT_TRUE(Has(lines, "VertexShader")) << "the simple program's shaders are recorded";
    EXPECT_TRUE(Has(lines, "PixelShader"));
    EXPECT_NE(View()->viewFlags & kEmViewMaterialOverride, 0u) << "the switch comes back";
    // An open frame is closed first.
    skinned_->AdvancePose(kEmPoseAll);
    ASSERT_FALSE(skinned_->IsCommitted());
    EXPECT_EQ(skinned_->ApplyPoseHandler(0), 4);
    EXPECT_TRUE(skinned_->IsCommitted());
    struct PoseDeleter {
        void operator()(EmPose* p) const {
            if (p != nullptr) p->Free();
        }
    };
    const EmPose& newest = *skinned_->GetPose(0);
    std::unique_ptr<EmPose, PoseDeleter> larger(EmPose::Create(
        newest.GetBoneCount() + 4, newest.GetMeshCount() + 1, newest.GetSlotCount() + 1));
    ASSERT_NE(larger, nullptr);
    larger->CopyFrom(newest, kEmPoseAll);
    larger->SetSkinned(newest.IsSkinned());
    EXPECT_EQ(skinned_->CallPoseHandler(larger.get(), 0), 4);
    EXPECT_EQ(skinned_->CallPoseHandler(larger.get(), 2), 0);
    EXPECT_EQ(skinned_->ApplyPoseHandler(-1), 0);
    View()->overrideMaterialSet = nullptr;
}

TEST_F(EmMeshDrawTest, PoseOverrideRecordsFeedTheViewsMaterialVectors) {
    skinned_.reset(EmModel::Create(skinnedData_.data(), skinnedData_.size()));
    ASSERT_NE(skinned_, nullptr);
    skinned_->AdvancePose(kEmPoseAll);
    EmMaterialOverride* records = skinned_->GetCurrentPose()->GetOverrides();
    ASSERT_NE(records, nullptr);
    records[0].mask = 0x11;  // "Skin": colour 0 and scroll 0
    for (int k = 0; k < 4; ++k) {
        records[0].values[0][k] = 0.25f;
        records[0].values[4][k] = 3.0f;
    }
    skinned_->CommitPose();
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    for (EmVector4& v : sg->materialColors) v = {9.0f, 9.0f, 9.0f, 9.0f};
    EmDrawModel(View(), skinned_.get(), set_.get(), nullptr);
    EXPECT_EQ(sg->materialColors[0].x, 0.25f);
    EXPECT_EQ(sg->materialColors[4].w, 3.0f);
    EXPECT_EQ(sg->materialColors[1].y, 1.0f);
    EXPECT_EQ(sg->materialColors[7].z, 0.0f);
}

TEST_F(EmMeshDrawTest, AFrameAfterADeviceResetDecodesTheSame) {
    skinned_ = Posed(skinnedData_);
    ASSERT_NE(skinned_, nullptr);
    auto frame = [&] {
        System()->GetCommandArena()->Reset();
        State()->BeginFrame();
        State()->SetSortKeyParts(0, 0, 0, 0);
        EmDrawModel(View(), skinned_.get(), set_.get(), nullptr);
        return Recorded();
    };
    const std::vector<std::string> before = frame();
    System()->OnDeviceLost();
    ASSERT_EQ(Device().Reset(), 0);
    System()->OnDeviceReset();
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(Count(before, "StreamSource 0 36"), 5);  // every list bound its buffers
}

TEST_F(EmMeshDrawTest, InstancesShareTheirResourcesBuffersUntilTheLastGoes) {
    EmVertexBufferPool* vertices = EmVertexBufferPool::GetInstance();
    EmIndexBufferPool* indices = EmIndexBufferPool::GetInstance();
    const uint32_t v0 = vertices->GetUsedCount(), i0 = indices->GetUsedCount();
    Model a = Posed(skinnedData_), b = Posed(skinnedData_);
    ASSERT_NE(EmGetModelDrawData(a.get()), nullptr);
    EXPECT_EQ(EmGetModelDrawData(a.get()), EmGetModelDrawData(b.get()));
    EXPECT_EQ(vertices->GetUsedCount(), v0 + 2);  // one per submesh
    EXPECT_EQ(indices->GetUsedCount(), i0 + 6);   // one per triangle list
    EXPECT_EQ(vertices->GetTotalBytes() >= 2u * 8 * kSkinnedStride, true);
    a.reset();
    EXPECT_EQ(vertices->GetUsedCount(), v0 + 2);
    b.reset();
    EXPECT_EQ(vertices->GetUsedCount(), v0);
    EXPECT_EQ(indices->GetUsedCount(), i0);
}

// A pose the owner keeps (a copy of an earlier frame) draws in place of the newest: the palette
// is the copy's, the copy also stands for the previous frame, and a pose made for other counts
// draws nothing.
TEST_F(EmMeshDrawTest, AHeldPoseDrawsItsOwnPaletteAndAPoseOfOtherCountsDrawsNothing) {
    skinned_ = Posed(skinnedData_);
    ASSERT_NE(skinned_, nullptr);
    const EmPose& newest = *skinned_->GetPose(0);
    struct PoseDeleter {
        void operator()(EmPose* p) const {
            if (p != nullptr) p->Free();
        }
    };
    std::unique_ptr<EmPose, PoseDeleter> held(
        EmPose::Create(newest.GetBoneCount(), newest.GetMeshCount(), newest.GetSlotCount()));
    ASSERT_NE(held, nullptr);
    held->CopyFrom(newest, kEmPoseAll);
    held->SetSkinned(newest.IsSkinned());
    held->GetSkinning()[0].m[0][3] = 7.0f;  // bone 0 held 7 along X (rows stored transposed)
    std::unique_ptr<EmPose, PoseDeleter> other(
        EmPose::Create(newest.GetBoneCount() - 1, newest.GetMeshCount(), newest.GetSlotCount()));
    ASSERT_NE(other, nullptr);
    View()->viewFlags |= 0x20u;  // motion blur: the previous palette goes to VS 176
    const auto palettes = [](const std::vector<std::string>& lines, const char* prefix) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(l.find(':')));
        return out;
    };
    System()->GetCommandArena()->Reset();
    State()->BeginFrame();
    EXPECT_EQ(EmDrawModelPose(View(), skinned_.get(), held.get(), nullptr, set_.get(), nullptr), 4);
    const std::vector<std::string> lines = Recorded();
    const std::vector<std::string> current = palettes(lines, "VsFloat 104 72:");
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].rfind(": 1 0 0 7 0 1 0 0 0 0 1 0 ", 0), 0u) << current[0];
    EXPECT_EQ(palettes(lines, "VsFloat 176 72:"), current);
    // The model's own newest pose is untouched by the copy.
    System()->GetCommandArena()->Reset();
    State()->BeginFrame();
    EmDrawModel(View(), skinned_.get(), set_.get(), nullptr);
    const std::vector<std::string> own = palettes(Recorded(), "VsFloat 104 72:");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].rfind(": 1 0 0 0 0 1 0 0 0 0 1 0 ", 0), 0u) << own[0];
    System()->GetCommandArena()->Reset();
    State()->BeginFrame();
    EXPECT_EQ(EmDrawModelPose(View(), skinned_.get(), other.get(), held.get(), set_.get(), nullptr), 0);
    EXPECT_EQ(Count(Recorded(), "DrawIndexedPrimitive"), 0);
}

TEST(EmDominantSlot, CountsTheFirstBlendIndexOfEveryIndexedVertex) {
    // Vertices of four bytes: the blend index is byte 1.
    const uint8_t vertices[] = {0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0};
    struct Case {
        const char* name;
        uint32_t blendOffset;
        std::vector<uint16_t> indices;
        uint32_t palette;
        int32_t slot;
    };
    const Case cases[] = {
        {"most indices name slot 2", 1, {0, 1, 2}, 4, 2},
        {"a tie goes to the lower slot", 1, {0, 1}, 4, 1},
        {"the same vertex counts every time it is indexed", 1, {1, 1, 0}, 4, 1},
        {"slots beyond the palette are not candidates", 1, {0, 2, 1}, 2, 1},
        {"a blend index of 24 or more is not counted", 1, {3, 3, 3}, 24, -1},
        {"indices beyond the vertices are not read", 1, {9, 9}, 4, -1},
        {"no blend-index element", kEmNoElement, {0, 1, 2}, 4, -1},
        {"an element beyond the vertex", 4, {0, 1, 2}, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EmFindDominantSlot(vertices, 4, 5, c.blendOffset, c.indices.data(),
                                     static_cast<uint32_t>(c.indices.size()), c.palette),
                  c.slot);
    }
}

TEST(EmColorCurve, KeysFramesAndMirroredBlades) {
    const std::map<std::string, std::vector<float>> table = {
        {"set_3_HOV_Blade_R", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f}},
        {"set_3_HOV_Blade_L", {2.0f}},
        {"set_3_HOV_Eyes", {0.0f, 4.0f}}};
    EmMeshColorCurve curve;
    curve.table = &table;
    curve.hasAnimation = true;
    curve.animation = 3;
    curve.animationSet = "set";
    for (int k = 0; k < 4; ++k) {
        curve.bladeColorA[k] = 1.0f + k;
        curve.bladeScaleA[k] = 2.0f;
        curve.bladeColorB[k] = 3.0f;
        curve.bladeScaleB[k] = 1.0f;
        curve.bladeConstantC[k] = 7.0f;
        curve.bladeConstantD[k] = 8.0f;
        curve.eyeColor[k] = 0.5f;
        curve.eyeScale[k] = 1.0f;
    }
    struct Case {
        const char* name;
        const char* mesh;
        int32_t frame;
        bool animated;
        bool touched;
        float c0x, c1x, c2x, c3x;
    };
    const Case cases[] = {
        {"a blade on its own curve", "HOV_Blade_L", 0, true, true, 4.0f, 6.0f, 7.0f, 8.0f},
        {"a mirrored frame reads the other blade", "HOV_Blade_L", 1000005, true, true, 1.0f, 1.5f, 7.0f, 8.0f},
        {"the eyes use the eye colour only", "HOV_Eyes", 1, true, true, 2.0f, 0.0f, 0.0f, 0.0f},
        {"a frame past the curve zeroes", "HOV_Blade_L", 1, true, true, 0.0f, 0.0f, 0.0f, 0.0f},
        {"no animation zeroes", "HOV_Blade_R", 5, false, true, 0.0f, 0.0f, 0.0f, 0.0f},
        {"other meshes are left alone", "Body", 0, true, false, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        curve.frame = c.frame;
        curve.hasAnimation = c.animated;
        float colors[4][4] = {};
        ASSERT_EQ(EmEvaluateColorCurve(curve, c.mesh, colors), c.touched);
        EXPECT_EQ(colors[0][0], c.c0x);
        EXPECT_EQ(colors[1][0], c.c1x);
        EXPECT_EQ(colors[2][0], c.c2x);
        EXPECT_EQ(colors[3][0], c.c3x);
    }
}

TEST_F(EmMeshDrawTest, TheCurvedMeshesColoursGoToTheirFourRegisters) {
    EmModelFileSource file;
    file.skeleton = Chain(1, false);
    EmSubmeshSource sub;
    sub.vertexFormat = kRigidFormat;
    sub.vertexSize = 12;
    sub.vertexCount = 3;
    sub.vertices.assign(36, '\0');
    sub.lists = {List("HOV_Eyes", {0, 1, 2}, 0), List("Skin", {0, 1, 2}, 0)};
    EmVariantSource variant;
    variant.submeshes = {sub};
    EmMeshSource mesh;
    mesh.name = "Face";
    mesh.variants = {variant};
    file.meshes = {mesh};
    const std::string data = EmWriteModelFile(file);
    Model face = Posed(data);
    ASSERT_NE(face, nullptr);
    const std::map<std::string, std::vector<float>> table = {{"s_1_HOV_Eyes", {2.0f}}};
    EmMeshColorCurve curve;
    curve.table = &table;
    curve.hasAnimation = true;
    curve.animation = 1;
    curve.animationSet = "s";
    for (float& v : curve.eyeColor) v = 1.0f;
    for (float& v : curve.eyeScale) v = 1.5f;
    EmDrawModel(View(), face.get(), set_.get(), nullptr, &curve);
    const std::vector<std::string> lines = Recorded();
    EXPECT_EQ(Count(lines, "PsFloat 83 1: 3 3 3 3"), 1);
    EXPECT_EQ(Count(lines, "PsFloat 87 1: 0 0 0 0"), 1);
    EXPECT_EQ(Count(lines, "PsFloat 82 1: 0 0 0 0"), 1);
    EXPECT_EQ(Count(lines, "PsFloat 86 1: 0 0 0 0"), 1);
}

// The sample fighters' model text carries a rigid prop, a shield plate on the left hand's
// option node. It compiles into a model of its own that is not skinned, so its one group draws
// with the world matrix of its node (node x root), no palette and skinning off, from plain 32-byte
// vertices; the skinned body leaves it out.
TEST_F(EmMeshDrawTest, TheSampleModelsPropDrawsRigidlyOnItsNode) {
    const char* root = std::getenv("PRELK_SOURCE_DIR");
    if (root == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    const std::string path = std::string(root) + "/data-src/fighters/mini.model.txt";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(CompileModelSource(text, &files, &error)) << error;
    Model body(EmModel::Create(files.skinnedModel.data(), files.skinnedModel.size()));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->FindNode("shield"), -1) << "the skinned body holds no prop";

    rigid_.reset(EmModel::Create(files.propModel.data(), files.propModel.size()));
    ASSERT_NE(rigid_, nullptr);
    ASSERT_EQ(rigid_->GetMeshCount(), 1);
    EXPECT_EQ(rigid_->FindNode("shield"), 0);
    const int32_t hand = rigid_->FindBone("LHOPTION");
    ASSERT_GE(hand, 0);
    for (const float z : {2.0f, 3.0f}) {
        rigid_->AdvancePose(kEmPoseAll);
        rigid_->UpdateBones();
        rigid_->GetCurrentPose()->GetWorld()->SetIdentity();
        rigid_->GetCurrentPose()->GetWorld()->m[3][2] = z;
        rigid_->CommitPose();
    }
    const EmPose* pose = rigid_->GetPose(0);
    EXPECT_EQ(pose->IsSkinned(), 0);

    EXPECT_EQ(EmDrawModel(View(), rigid_.get(), set_.get(), nullptr), 1);
    // The hand's option node in the bind pose (0.75, 1.45, 0), moved by the root to z 3.
    const EmShaderGlobals* sg = View()->GetShaderGlobals();
    EmMatrix expected;
    EmMatrixMultiply(expected, pose->GetBones()[hand], *pose->GetWorld());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(sg->world.m[r][c], expected.m[r][c]) << r << c;
    EXPECT_NEAR(sg->world.m[3][0], 0.75f, 1e-5f);
    EXPECT_NEAR(sg->world.m[3][1], 1.45f, 1e-5f);
    EXPECT_NEAR(sg->world.m[3][2], 3.0f, 1e-5f);
    EXPECT_EQ(sg->skinningEnable, 0u);
    const std::vector<std::string> lines = Recorded();
    EXPECT_FALSE(Has(lines, "VsFloat 104")) << "no palette";
    EXPECT_TRUE(Has(lines, "VertexDeclaration")) << "the plain layout is a known format";
    EXPECT_TRUE(Has(lines, "StreamSource 0 " + std::to_string(kEmPropMeshVertexSize) + " "));
    // A cube: 24 vertices, 12 triangles.
    EXPECT_TRUE(Has(lines, "DrawIndexedPrimitive 4 12 0 24 0"));
}

}  // namespace
}  // namespace Prelk::Eva
