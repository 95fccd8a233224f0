// The effects' draw into a recorded frame: the sort group and sub-group each kind takes from its
// record's blend kind and sub-group flag, the projected point measured from the battle's scene
// factor, the battle's lights for an object and for a lit particle, and the object's vertex
// program on its plain path and its model drawn through the pose handler with its own pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/testing/world_battle_test_support.h"
#include "battle/view/light_unit.h"
#include "battle/world/vfx/vfx_bank_writer.h"
#include "battle/world/vfx/vfx_object.h"
#include "battle/world/vfx/vfx_particle.h"
#include "battle/world/vfx/vfx_test_support.h"
#include "render/assets/em_effect_instance.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model_instance.h"
#include "render/core/em_camera.h"
#include "render/core/em_light_pool.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

constexpr uint32_t kRing = 0x00000000;
constexpr uint32_t kSpark = 0x01000000;
constexpr float kFadeA = 0.375f;
// The light the battle shines on effects, and one meant for something else.
constexpr Eva::EmVector4 kEffectLight{0.25f, 0.5f, 0.75f, 1.0f};
constexpr Eva::EmVector4 kOtherLight{1.0f, 0.0f, 0.0f, 1.0f};

struct SortCase {
    const char* name;
    int8_t blend;
    uint8_t subGroupFlag;
    uint8_t lowRez;  // the particle's first material: 0 none, 1 LowRez, 2 LowRezSmoke
    uint32_t objectGroup;
    uint32_t objectSubGroup;
    uint32_t particleGroup;
    uint32_t particleSubGroup;
};
const SortCase kSortCases[] = {
    {"plain", 0, 0, 0, 24, 0, 24, 1},
    {"plain in the second sub-group", 0, 1, 0, 24, 2, 24, 3},
    {"behind the stage's effects", 1, 0, 0, 7, 0, 7, 1},
    {"after the effects", 2, 0, 0, 32, 0, 32, 1},
    {"after the effects, second sub-group", 2, 1, 0, 32, 2, 32, 3},
    {"over the background", 3, 0, 0, 16, 0, 16, 1},
    {"a low-resolution particle", 0, 0, 1, 24, 0, 26, 1},
    {"a low-resolution smoke particle", 0, 1, 2, 24, 2, 27, 3},
    {"a blend kind wins over low resolution", 3, 0, 1, 16, 0, 16, 1},
};

EffectRecord Record(const SortCase& c, uint32_t flags = 0) {
    EffectRecord r{};
    r.Flags = flags;
    r.BlendKind = c.blend;
    r.SortSubGroup = c.subGroupFlag;
    r.EndKind = 2;
    r.LightAnimation = -1;
    return r;
}

class VfxDrawTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        battle_.emplace(Chara::Testing::FighterScriptWith(""),
                        Chara::Testing::FighterScriptWith(""), 0, /*lights=*/true);
        battle_->GetSystem()->SetFadeA(kFadeA);
        sceneFactor_ = battle_->GetSystem()->GetFadeLevel();
        ASSERT_LT(sceneFactor_, 1.0f);
        ASSERT_EQ(Eva::EmEffectManager::GetInstance()->Init({64, 1024, 2048}, nullptr), 1);
        Eva::EmLightManager* lights = Light::GetLightManager();
        ASSERT_NE(lights, nullptr);
        // The battle's own lights (the stage's main light) are turned away; then one light for
        // effects and one that must not reach them, neither fading with distance.
        for (Eva::EmLight* l = lights->GetOldest(); l != nullptr; l = l->newer) l->maskA = l->maskB;
        for (const auto& [colour, mask] : {std::pair{kEffectLight, kEffectLightMask},
                                           std::pair{kOtherLight, 1u}}) {
            Eva::EmLight* light = lights->AcquireLight();
            ASSERT_NE(light, nullptr);
            light->Reset();
            light->colorA = colour;
            light->maskA = mask;
            light->maskB = 0;
        }
        model_ = WriteObjectModel();
        materials_ = WriteEmptyMaterials();
        ring_.ResourceId = kRing;
        ring_.Name = "ring";
        ring_.Model.reset(Eva::EmModel::Create(model_.data(), model_.size()));
        ring_.Materials.reset(Eva::EmMaterialSet::Load(materials_.data(), materials_.size()));
        ObjectContainer::Sources sources;
        sources.element = [this](uint32_t id, int32_t) -> const ObjectElement* {
            return id == kRing ? &ring_ : nullptr;
        };
        objects_.SetSources(sources);
        objects_.Init(0);
        spark_ = Testing::SparkBlock();
        Testing::UseSparkElement(&particles_, &sparkElement_, kSpark, spark_);
        particles_.Init(0);
        request_.position[0] = 1.5f;
        request_.position[1] = 2.0f;
        request_.position[2] = -0.5f;
        request_.position[3] = 1.0f;
    }
    void TearDown() override {
        objects_.Shutdown();
        particles_.Shutdown();
        ring_ = ObjectElement{};
        Eva::EmEffectManager::GetInstance()->Shutdown();
        battle_.reset();
        PlayedFrameTest::TearDown();
    }
    // Past its first frame, so that it draws.
    void Settle(IContainer& container) {
        container.UpdateAll(&camera_);
        container.UpdateAll(&camera_);
    }
    static Eva::EmShaderGlobals* Globals() { return View()->GetShaderGlobals(); }
    static void ExpectLitByTheEffectLight() {
        const Eva::EmVector4& a = Globals()->lightColorA[0];
        EXPECT_FLOAT_EQ(a.x, kEffectLight.x);
        EXPECT_FLOAT_EQ(a.y, kEffectLight.y);
        EXPECT_FLOAT_EQ(a.z, kEffectLight.z);
    }
    static void ClearLights() {
        for (Eva::EmVector4& a : Globals()->lightColorA) a = Eva::EmVector4{};
    }

    std::optional<Battle::Testing::WorldBattle> battle_;
    float sceneFactor_ = 1.0f;
    std::string model_, materials_, spark_;
    ObjectElement ring_;
    ParticleElement sparkElement_;
    ObjectContainer objects_;
    ParticleContainer particles_;
    SpawnRequest request_;
    Eva::EmCamera camera_;
};

// An object's key comes from its record's blend kind (group) and sub-group flag (sub-group 2),
// order 1; it draws lit by the battle's effect lights, with the projected point at its position
// and the scene factor as w, and its vertex program on the plain path.
TEST_F(VfxDrawTest, AnObjectDrawsUnderItsRecordsGroupLitAndProjectedFromTheSceneFactor) {
    for (const SortCase& c : kSortCases) {
        SCOPED_TRACE(c.name);
        const EffectRecord record = Record(c);
        const int32_t handle = objects_.Emit(kRing, request_, &record, &camera_);
        ASSERT_GE(handle, 0);
        Settle(objects_);
        StartFrame();
        ClearLights();
        Globals()->SetVertexSwitch(1, nullptr, 0);
        objects_.DrawAll(&camera_);
        const Eva::EmSortKeyParts key = State()->GetSortKeyParts();
        EXPECT_EQ(key.group, c.objectGroup);
        EXPECT_EQ(key.subGroup, c.objectSubGroup);
        EXPECT_EQ(key.order, 1u);
        EXPECT_EQ(Globals()->projectedPointEnable, 1u);
        EXPECT_FLOAT_EQ(Globals()->projectedPoint.x, 1.5f);
        EXPECT_FLOAT_EQ(Globals()->projectedPoint.w, sceneFactor_);
        ExpectLitByTheEffectLight();
        EXPECT_EQ(Globals()->vertexSwitch, 0u) << "the plain vertex path";
        State()->EndCommandList();
        const std::vector<std::string> lists = Eva::Testing::ListsOf(
            Eva::Testing::DecodeArena(*System()->GetCommandArena()), 0, c.objectGroup);
        EXPECT_TRUE(std::any_of(lists.begin(), lists.end(), [](const std::string& line) {
            return line.rfind("DrawIndexedPrimitive ", 0) == 0;
        })) << "the model draws the object's pose";
        PlayFrame();
        objects_.KillByHandle(handle, 0);
    }
}

// A particle's key comes from its record's blend kind, else its first material's low-resolution
// flags (group), and its sub-group flag (sub-group 3, else 1), order 8; its reference point is
// at its position with the scene factor as w; a lit instance takes the battle's effect lights.
TEST_F(VfxDrawTest, AParticleDrawsUnderItsGroupFromTheSceneFactorAndALitOneTakesTheLights) {
    for (const SortCase& c : kSortCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Eva::EmMaterialSet> materials(Eva::EmMaterialSet::Create());
        ASSERT_NE(materials, nullptr);
        // The program may be absent here; the material and its flags are what count.
        materials->AddMaterial("", "VfxDecalColor");
        ASSERT_NE(materials->GetMaterial(0), nullptr);
        if (c.lowRez == 1) materials->GetMaterial(0)->flags.SetLowRez(1);
        if (c.lowRez == 2) materials->GetMaterial(0)->flags.SetLowRezSmoke(1);
        sparkElement_.Materials.reset(materials.release());
        const EffectRecord record = Record(c);
        const int32_t handle = particles_.Emit(kSpark, request_, &record, &camera_);
        ASSERT_GE(handle, 0);
        Settle(particles_);
        auto* particle = static_cast<Particle*>(particles_.Get(handle));
        ASSERT_NE(particle, nullptr);
        for (const bool lit : {false, true}) {
            SCOPED_TRACE(lit ? "lit" : "unlit");
            particle->GetInstance()->SetDataFlags(0x1, lit);
            StartFrame();
            ClearLights();
            particles_.DrawAll(&camera_);
            const Eva::EmSortKeyParts key = State()->GetSortKeyParts();
            EXPECT_EQ(key.group, c.particleGroup);
            EXPECT_EQ(key.subGroup, c.particleSubGroup);
            EXPECT_EQ(key.order, kParticleSortOrder);
            const Eva::EmEffectManager* manager = Eva::EmEffectManager::GetInstance();
            EXPECT_EQ(manager->GetDrawMode(), 1u);
            EXPECT_FLOAT_EQ(manager->GetDrawVector()[0], 1.5f);
            EXPECT_FLOAT_EQ(manager->GetDrawVector()[3], sceneFactor_);
            if (lit) {
                ExpectLitByTheEffectLight();
            } else {
                EXPECT_FLOAT_EQ(Globals()->lightColorA[0].x, 0.0f) << "no lights for an unlit one";
            }
            State()->EndCommandList();
            PlayFrame();
        }
        particles_.KillByHandle(handle, 0);
        sparkElement_.Materials.reset();
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
