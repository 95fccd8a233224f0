// The light manager: the pool, importance and attenuation, selection with priority lights and
// folding, and lights loaded from light animation nodes.
#include "render/core/em_light_pool.h"

#include <gtest/gtest.h>

#include <memory>

#include "render/core/em_shader_globals.h"

namespace Prelk::Eva {
namespace {

struct ManagerDeleter {
    void operator()(EmLightManager* m) const { EmLightManager::Destroy(m); }
};
using Manager = std::unique_ptr<EmLightManager, ManagerDeleter>;

Manager Make(int32_t maxLights, int32_t poolSize) {
    const EmLightManagerSettings settings{maxLights, poolSize};
    return Manager(EmLightManager::Create(&settings));
}

EmLight* AddDirectional(EmLightManager* m, float intensity, EmVector4 direction) {
    EmLight* light = m->AcquireLight();
    light->Reset();
    light->colorA = EmVector4{1.0f, 1.0f, 1.0f, intensity};
    light->direction = direction;
    return light;
}

EmLight* AddPoint(EmLightManager* m, float intensity, EmVector4 position) {
    EmLight* light = m->AcquireLight();
    light->Reset();
    light->type = kEmLightPoint;
    light->colorA = EmVector4{1.0f, 1.0f, 1.0f, intensity};
    light->position = position;
    return light;
}

TEST(EmLightManager, SettingsPoolAndReleaseRules) {
    Manager defaults(EmLightManager::Create(nullptr));
    EXPECT_EQ(defaults->GetMaxLights(), 4);
    EXPECT_EQ(defaults->GetPoolSize(), 32);
    Manager small = Make(0, -3);
    EXPECT_EQ(small->GetMaxLights(), 1);
    EXPECT_EQ(small->GetPoolSize(), 1);

    Manager m = Make(4, 2);
    EmLight* a = m->AcquireLight();
    EmLight* b = m->AcquireLight();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m->AcquireLight(), nullptr);
    EXPECT_EQ(m->GetOldest(), a);
    EXPECT_EQ(a->newer, b);
    a->k0 = 7.0f;
    m->ReleaseLight(a);
    m->ReleaseLight(a);  // twice: the node is on the free stack only once
    EmLight stranger;
    m->ReleaseLight(&stranger);
    EXPECT_EQ(m->GetUsedCount(), 1);
    EXPECT_EQ(m->GetOldest(), b);
    EmLight* again = m->AcquireLight();
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->k0, 7.0f);  // a node keeps what its last user left
    EXPECT_EQ(m->AcquireLight(), nullptr);
    again->Reset();
    EXPECT_EQ(again->k0, 1.0f);
    EXPECT_EQ(again->maskA, 0xFFFFFFFFu);
    EXPECT_EQ(again->older, b);  // Reset keeps the links
}

TEST(EmLightAttenuation, ModesOfTheTable) {
    struct Case {
        uint32_t mode;
        float k0, k1, k2, d, expected;
    };
    const Case cases[] = {
        {0, 1.0f, 0.0f, 0.0f, 50.0f, 1.0f},
        {4, 2.0f, 1.0f, 1.0f, -3.0f, 0.5f},            // d raised to 0: 1 / k0
        {4, 1.0f, 1.0f, 1.0f, 2.0f, 1.0f / 7.0f},
        {1, 1.0f, 2.0f, 6.0f, 1.0f, 1.0f},             // inside the near distance
        {1, 1.0f, 2.0f, 6.0f, 6.0f, 0.0f},             // at the far distance
        {1, 1.0f, 2.0f, 6.0f, 3.0f, 0.75f},            // linear falloff
        {3, 1.0f, 2.0f, 6.0f, 4.0f, 0.75f},            // bit 1: 1 - t^2 with t = 0.5
        {5, 1.0f, 2.0f, 2.0f, 2.0f, 1.0f},             // d <= near wins first
    };
    for (const Case& c : cases) {
        EmLight light;
        light.flags = c.mode;
        light.k0 = c.k0;
        light.k1Near = c.k1;
        light.k2Far = c.k2;
        EXPECT_NEAR(light.Attenuate(c.d), c.expected, 1e-6f) << c.mode << " d " << c.d;
    }
}

TEST(EmLightImportance, TypesSpotConeAndInverseModeInsideTheSphere) {
    const EmVector4 object{0.0f, 0.0f, 0.0f, 1.0f};
    EmLight spot;
    spot.type = kEmLightSpot;
    spot.position = EmVector4{0.0f, 5.0f, 0.0f, 1.0f};
    spot.direction = EmVector4{1.0f, 0.0f, 0.0f, 0.0f};  // shines away from the object
    spot.outerAngle = 0.3f;
    spot.colorA = EmVector4{1.0f, 1.0f, 1.0f, 100.0f};
    EXPECT_EQ(spot.ComputeImportance(object), 0);
    spot.direction = EmVector4{0.0f, -1.0f, 0.0f, 0.0f};  // straight at it: full cone
    spot.innerAngle = 0.1f;
    EXPECT_EQ(spot.ComputeImportance(object), 1);
    EXPECT_NEAR(spot.attenuation, 1.0f, 1e-6f);

    EmLight point;
    point.type = kEmLightPoint;
    point.flags = kEmLightModeInverse;
    point.k0 = 4.0f;
    point.k1Near = 3.0f;
    point.k2Far = 2.0f;
    point.position = EmVector4{0.2f, 0.0f, 0.0f, 1.0f};  // inside the object's sphere
    point.colorB = EmVector4{0.0f, 1.0f, 0.0f, 8.0f};      // colour B brighter than A
    ASSERT_EQ(point.ComputeImportance(object), 1);
    EXPECT_FLOAT_EQ(point.attenuation, 0.25f);
    EXPECT_FLOAT_EQ(point.importance, 0.25f * 0.587f * 8.0f);

    EmLight other;
    other.type = 5;
    EXPECT_EQ(other.ComputeImportance(object), 0);
}

TEST(EmLightSelection, BrighterFirstMasksAndZeroColoursForEmptySlots) {
    Manager m = Make(4, 8);
    EmShaderGlobals g;
    AddDirectional(m.get(), 1.0f, EmVector4{1.0f, 0.0f, 0.0f, 0.0f});
    AddDirectional(m.get(), 2.0f, EmVector4{0.0f, 0.0f, 1.0f, 0.0f});
    EmLight* masked = AddDirectional(m.get(), 9.0f, EmVector4{});
    masked->maskA = masked->maskB = 0x1;  // the light's mask is 0: it never matches
    g.lightColorA[3] = EmVector4{5.0f, 5.0f, 5.0f, 5.0f};
    g.lightVector[3] = EmVector4{7.0f, 0.0f, 0.0f, 0.0f};
    m->SelectLights(EmVector4{0.0f, 0.0f, 0.0f, 1.0f}, 0xFFFFFFFFu, 1, &g);
    ASSERT_EQ(m->GetSelectedCount(), 2);
    EXPECT_EQ(g.lightVector[0].z, 1.0f);  // the brighter one first
    EXPECT_EQ(g.lightColorA[0].w, 2.0f);
    EXPECT_EQ(g.lightVector[1].x, 1.0f);
    for (int s = 2; s < 4; ++s) {
        EXPECT_EQ(g.lightColorA[s].w, 0.0f);
        EXPECT_EQ(g.lightColorB[s].x, 0.0f);
    }
    EXPECT_EQ(g.lightVector[3].x, 7.0f);  // the vector of an empty slot is left

    // No light matching the object's mask: every slot's colours are zero.
    Manager none = Make(4, 8);
    EmShaderGlobals h;
    for (int s = 0; s < 4; ++s) h.lightColorA[s] = h.lightColorB[s] = EmVector4{1, 1, 1, 1};
    none->SelectLights(EmVector4{}, 0x1, 0, &h);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(h.lightColorA[s].w, 0.0f);
        EXPECT_EQ(h.lightColorB[s].w, 0.0f);
    }
}

TEST(EmLightSelection, PriorityLightsComeFirstAndReplaceLessImportantOnes) {
    Manager m = Make(2, 8);
    EmShaderGlobals g;
    EmLight* bright = AddDirectional(m.get(), 10.0f, EmVector4{1.0f, 0.0f, 0.0f, 0.0f});
    EmLight* p1 = AddDirectional(m.get(), 1.0f, EmVector4{0.0f, 1.0f, 0.0f, 0.0f});
    p1->flags = kEmLightPriority;
    EmLight* p2 = AddDirectional(m.get(), 3.0f, EmVector4{0.0f, 0.0f, 1.0f, 0.0f});
    p2->flags = kEmLightPriority;
    m->SelectLights(EmVector4{}, ~0u, 0, &g);
    ASSERT_EQ(m->GetSelectedCount(), 2);
    EXPECT_EQ(m->GetSelected(0), p1);  // appended in the order met, the brighter other left out
    EXPECT_EQ(m->GetSelected(1), p2);
    // A third priority light more important than p1 but not p2 goes before p1, p2 dropping out.
    EmLight* p3 = AddDirectional(m.get(), 2.0f, EmVector4{});
    p3->flags = kEmLightPriority;
    m->SelectLights(EmVector4{}, ~0u, 0, &g);
    EXPECT_EQ(m->GetSelected(0), p3);
    EXPECT_EQ(m->GetSelected(1), p1);
    (void)bright;
}

TEST(EmLightSelection, FiveLightsFoldTheRestIntoTheLastSlot) {
    Manager m = Make(4, 8);
    EmShaderGlobals g;
    // Point lights on the x axis: the nearer, the more important (inverse-square falloff).
    EmLight* lights[5];
    for (int i = 0; i < 5; ++i) {
        lights[i] = AddPoint(m.get(), 1.0f, EmVector4{2.0f + i, 0.0f, 0.0f, 1.0f});
        lights[i]->flags = kEmLightModeInverse;
        lights[i]->k2Far = 1.0f;
        lights[i]->k0 = 0.0f;
        lights[i]->colorA = EmVector4{1.0f + i, 0.0f, 0.0f, 1.0f};
    }
    const EmVector4 object{0.0f, 0.0f, 0.0f, 0.0f};
    m->SelectLights(object, ~0u, 1, &g);
    ASSERT_EQ(m->GetSelectedCount(), 4);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(m->GetSelected(s), lights[s]);
    // Slots 0 to 2 hold the three nearest lights, each pointing from the light to the object.
    EXPECT_FLOAT_EQ(g.lightVector[0].x, -1.0f);
    EXPECT_FLOAT_EQ(g.lightColorA[0].w, 0.25f);  // intensity x attenuation 1/2^2
    // Slot 3 is the blend of lights 3 and 4 (the ones not in slots 0 to 2).
    const float v3 = 1.0f / 25.0f, v4 = 1.0f / 36.0f;
    const float w4 = v4 / (v4 + v3);
    EXPECT_NEAR(g.lightColorA[3].x, 5.0f * w4 + 4.0f * (1.0f - w4), 1e-5f);
    EXPECT_NEAR(g.lightColorA[3].w, w4 * v4 + (1.0f - w4) * v3, 1e-7f);
    EXPECT_FLOAT_EQ(g.lightVector[3].x, -1.0f);
    EXPECT_EQ(g.lightVector[3].w, 0.0f);

    // Combined selection: one slot holding all five, the others dark.
    m->SelectLightsCombined(object, ~0u, &g);
    EXPECT_FLOAT_EQ(g.lightVector[0].x, -1.0f);
    EXPECT_GT(g.lightColorA[0].w, 0.0f);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(g.lightColorA[s].w, 0.0f);
    // Nothing matching: the default direction.
    m->CombineLights(2, object, 0, nullptr, 0, &g);
    EXPECT_EQ(g.lightVector[2].y, -1.0f);
    EXPECT_EQ(g.lightColorA[2].w, 0.0f);
}

TEST(EmLightNode, LoadsOnlyLightNodesAndTheGivenParts) {
    EmLight light;
    EmLightAnimationNode node;
    EXPECT_EQ(light.LoadFromNode(node), 0);  // no definition
    EmAnimationNode camera;
    camera.definition = &kEmCameraNodeDefinition;
    node.definition = camera.definition;
    EXPECT_EQ(light.LoadFromNode(node), 0);  // a camera node
    node.definition = &kEmLightNodeDefinition;
    node.lightType = kEmLightSpot;
    node.flags = 0x1 | 0x40000 | 0x8;
    node.values[0] = EmVector4{1.0f, 2.0f, 3.0f, 1.0f};
    node.values[1] = EmVector4{9.0f, 9.0f, 9.0f, 0.0f};
    node.values[2] = EmVector4{0.5f, 0.5f, 0.5f, 2.0f};
    node.values[3] = EmVector4{1.0f, 4.0f, 0.2f, 0.4f};
    EXPECT_EQ(light.LoadFromNode(node), 1);
    EXPECT_EQ(light.type, kEmLightSpot);
    EXPECT_EQ(light.position.y, 2.0f);
    EXPECT_EQ(light.direction.y, -1.0f);  // not given: kept
    EXPECT_EQ(light.colorA.w, 2.0f);
    EXPECT_EQ(light.k2Far, 4.0f);
    EXPECT_EQ(light.outerAngle, 0.4f);
}

}  // namespace
}  // namespace Prelk::Eva
