// Each object drawn gets its own most important lights: the light manager chooses them for the
// object's sphere and mask right before the object's model draws, and every triangle list of
// that model uploads the chosen light 0 (through its material's diffuse constant) before its
// draw; the next object's lists carry that object's lights, not the ones before.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/assets/em_material_test_support.h"
#include "render/assets/em_mesh_draw.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_model_writer.h"
#include "render/core/em_light_pool.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Eva {
namespace {

constexpr uint16_t kSkinnedFormat = 0x205;
constexpr uint16_t kSkinnedStride = 36;

// A two-bone skinned model with two triangle lists of the "Skin" material.
std::string TwoListFile() {
    EmModelFileSource file;
    for (int b = 0; b < 2; ++b) {
        EmBoneSource bone;
        bone.name = "B" + std::to_string(b);
        bone.parent = static_cast<int16_t>(b - 1);
        file.skeleton.bones.push_back(bone);
        for (int k = 0; k < 16; ++k) file.skeleton.inverseBinds.push_back(k % 5 == 0 ? 1.0f : 0.0f);
    }
    file.skeleton.LinkChildren();
    EmSubmeshSource body;
    body.name = "body";
    body.vertexFormat = kSkinnedFormat;
    body.vertexSize = kSkinnedStride;
    body.vertexCount = 3;
    body.vertices.assign(3 * kSkinnedStride, '\0');
    for (int l = 0; l < 2; ++l) {
        EmTriangleListSource list;
        list.material = "Skin";
        list.indices = {0, 1, 2};
        list.palette = {0, 1};
        body.lists.push_back(list);
    }
    EmVariantSource variant;
    variant.submeshes = {body};
    EmMeshSource mesh;
    mesh.name = "Body";
    mesh.variants = {variant};
    file.meshes = {mesh};
    return EmWriteModelFile(file);
}

struct ModelDeleter {
    void operator()(EmModel* m) const {
        if (m != nullptr) m->Release();
    }
};
struct ManagerDeleter {
    void operator()(EmLightManager* m) const { EmLightManager::Destroy(m); }
};

// The light-0 colour each list of the recorded lines uploaded before its draw, in draw order.
std::vector<std::string> ListLights(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string light = "none";
    for (const std::string& l : lines) {
        if (l.rfind("VsFloat 65 1: ", 0) == 0) light = l.substr(14);
        if (l.rfind("DrawIndexedPrimitive ", 0) == 0) {
            out.push_back(light);
            light = "none";
        }
    }
    return out;
}

class EmMeshLightsTest : public Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(EmVertexFormatTable::GetInstance()->Initialize(), 0);
        library_ = Library({{"material", "Skin", "Dif"}});
        set_.reset(EmMaterialSet::Load(library_.data(), library_.size()));
        ASSERT_NE(set_, nullptr);
        data_ = TwoListFile();
        model_.reset(EmModel::Create(data_.data(), data_.size()));
        ASSERT_NE(model_, nullptr);
        model_->AdvancePose(kEmPoseAll);
        model_->UpdateBones();
        model_->CommitPose();
        View()->viewFlags = (View()->viewFlags | 0x3u) & ~(0x20u | kEmViewSpecialPass);
        State()->SetSortKeyParts(0, 0, 0, 0);
        lights_.reset(EmLightManager::Create());
        ASSERT_NE(lights_, nullptr);
        // A red point light left of the origin for mask 1, a blue one right of it for masks 1
        // and 2; both fade linearly from 1 unit to 10 units.
        AddPoint(-5.0f, EmVector4{1.0f, 0.0f, 0.0f, 1.0f}, 0x1);
        AddPoint(5.0f, EmVector4{0.0f, 0.0f, 1.0f, 1.0f}, 0x3);
    }
    void TearDown() override {
        lights_.reset();
        model_.reset();
        set_.reset();
        EmVertexFormatTable::GetInstance()->Release();
        MaterialTest::TearDown();
    }
    void AddPoint(float x, const EmVector4& colour, uint32_t mask) {
        EmLight* light = lights_->AcquireLight();
        ASSERT_NE(light, nullptr);
        light->Reset();
        light->type = kEmLightPoint;
        light->position = EmVector4{x, 0.0f, 0.0f, 1.0f};
        light->colorA = colour;
        light->flags = 1;  // linear fall-off
        light->k1Near = 1.0f;
        light->k2Far = 10.0f;
        light->maskA = mask;
        light->maskB = 0;
    }

    std::string library_, data_;
    std::unique_ptr<EmMaterialSet> set_;
    std::unique_ptr<EmModel, ModelDeleter> model_;
    std::unique_ptr<EmLightManager, ManagerDeleter> lights_;
};

TEST_F(EmMeshLightsTest, EachObjectsListsCarryTheLightsChosenForIt) {
    struct Object {
        const char* what;
        float x;
        uint32_t mask;
        const char* light;  // light 0's colour in both lists
    };
    // At x -4.5 the red light is 0.5 away (full strength) and the blue one 9 (1/9 left).
    const Object objects[] = {
        {"near the red light: red first", -4.5f, 0x1, "1 0 0 1"},
        {"near the blue light: blue first", 4.5f, 0x1, "0 0 1 1"},
        {"near the red light, a mask only blue meets", -4.5f, 0x2, "0 0 0.111111 1"},
        {"a mask no light meets: no light", -4.5f, 0x4, "0 0 0 1"},
        {"back to the first", -4.5f, 0x1, "1 0 0 1"},
    };
    System()->GetCommandArena()->Reset();
    State()->BeginFrame();
    std::vector<std::string> expected;
    for (const Object& o : objects) {
        lights_->SelectLights(EmVector4{o.x, 0.0f, 0.0f, 0.5f}, o.mask, 1);
        ASSERT_EQ(EmDrawModel(View(), model_.get(), set_.get(), nullptr), 2) << o.what;
        expected.insert(expected.end(), 2, o.light);
    }
    EXPECT_EQ(ListLights(Recorded()), expected);
}

}  // namespace
}  // namespace Prelk::Eva
