// The light manager: a fixed pool of lights (directional, point and spot) that the battle, the
// stage, stage objects and effects acquire and give back, and, for each object about to be
// drawn, the choice of the few lights that matter most to it, written into the shader globals'
// four light slots. Lights beyond the slots can be folded into the last slot instead of dropped.
#pragma once

#include <cstdint>

#include "engine/em_math.h"
#include "render/core/em_camera.h"

namespace Prelk::Eva {

class EmShaderGlobals;

// A light node of an animation as a light reads it (the animation player fills it from its
// evaluated record): the definition (null when the node has none) says the kind; the values are
// position, direction, colour A and (near, far, inner angle, outer angle), each given when its
// bit (or its absolute bit, << 16) is set in flags.
inline constexpr EmAnimationNodeDefinition kEmLightNodeDefinition{kEmNodeKindLight};
struct EmLightAnimationNode {
    const EmAnimationNodeDefinition* definition = nullptr;
    int32_t lightType = 0;
    uint32_t flags = 0;
    EmVector4 values[4];
};

inline constexpr int32_t kEmLightDirectional = 0;
inline constexpr int32_t kEmLightPoint = 1;
inline constexpr int32_t kEmLightSpot = 2;
inline constexpr int32_t kEmLightPointAlt = 3;
// flags: bits 0-2 the attenuation mode (0 none, 4 inverse quadratic, others a falloff range;
// bit 1 makes the range's falloff quadratic); 0x10 a priority light.
inline constexpr uint32_t kEmLightModeMask = 7;
inline constexpr uint32_t kEmLightModeInverse = 4;
inline constexpr uint32_t kEmLightPriority = 0x10;
inline constexpr int32_t kEmLightSlotCount = 4;

struct EmLight {
    EmVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    EmVector4 direction{0.0f, -1.0f, 0.0f, 0.0f};
    EmVector4 colorA{1.0f, 1.0f, 1.0f, 1.0f};  // r, g, b, intensity
    EmVector4 colorB{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t type = kEmLightDirectional;  // other than 0 to 3: never lights anything
    uint32_t flags = 0;
    uint32_t maskA = 0xFFFFFFFFu;  // the light's mask is maskA ^ maskB
    uint32_t maskB = 0;
    float k0 = 1.0f;
    float k1Near = 0.0f;
    float k2Far = 0.0f;
    float innerAngle = 0.0f;  // spot cone half-angles, radians
    float outerAngle = 0.0f;
    float importance = 0.0f;   // per object
    float attenuation = 0.0f;  // per object
    EmLight* older = nullptr;
    EmLight* newer = nullptr;

    // The defaults above (the links stay).
    void Reset();
    // 0 without change when the node has no definition or is not a light; else the type and
    // every part the node gives. 1.
    int32_t LoadFromNode(const EmLightAnimationNode& node);
    // Importance and attenuation for an object's bounding sphere (centre, radius in w); 1 when
    // the light reaches it.
    int32_t ComputeImportance(const EmVector4& object);
    // The attenuation of the mode at distance d from the object's surface.
    float Attenuate(float d) const;
};

struct EmLightManagerSettings {
    int32_t maxLights = 4;
    int32_t poolSize = 32;
};

class EmLightManager {
public:
    // From the engine heap; null on failure. Null settings: {4, 32}; values below 2 become 1.
    static EmLightManager* Create(const EmLightManagerSettings* settings = nullptr);
    static void Destroy(EmLightManager* manager);
    virtual ~EmLightManager();
    EmLightManager(const EmLightManager&) = delete;
    EmLightManager& operator=(const EmLightManager&) = delete;

    // A node from the free stack, linked as the newest light in use; null when all are in use.
    // The node keeps what its previous user left in it.
    EmLight* AcquireLight();
    // Unlinks a node of this pool and puts it back; anything else is ignored.
    void ReleaseLight(EmLight* light);
    int32_t GetPoolSize() const { return poolSize_; }
    int32_t GetUsedCount() const { return used_; }
    int32_t GetMaxLights() const { return maxLights_; }
    EmLight* GetOldest() const { return oldest_; }

    // Chooses the lights of an object (sphere centre and radius) whose mask meets theirs and
    // writes them into the render system's view (or `globals`): priority lights first, then the
    // most important; with `fold`, the last slot becomes the blend of every matching light not
    // in the earlier slots. Slots up to maxLights - 1 without a light get zero colours.
    void SelectLights(const EmVector4& object, uint32_t mask, int32_t fold,
                      EmShaderGlobals* globals = nullptr);
    // Folds every matching light into slot 0 and clears the colours of the other slots.
    void SelectLightsCombined(const EmVector4& object, uint32_t mask,
                              EmShaderGlobals* globals = nullptr);
    // Blends every matching light not in `exclude` (count entries) into slot `slot`.
    void CombineLights(int32_t slot, const EmVector4& object, uint32_t mask,
                       EmLight* const* exclude, int32_t excludeCount,
                       EmShaderGlobals* globals = nullptr);
    int32_t GetSelectedCount() const { return selectedCount_; }
    EmLight* GetSelected(int32_t i) const { return i >= 0 && i < selectedCount_ ? selected_[i] : nullptr; }

private:
    EmLightManager(int32_t maxLights, int32_t poolSize, void* block);
    static EmShaderGlobals* Globals(EmShaderGlobals* globals);
    EmLight* nodes_;
    EmLight** free_;
    EmLight** selected_;
    EmLight** candidates_;
    void* block_;
    int32_t freeCount_;
    int32_t used_ = 0;
    int32_t poolSize_;
    EmLight* oldest_ = nullptr;
    EmLight* newest_ = nullptr;
    int32_t selectedCount_ = 0;
    int32_t maxLights_;
};

}  // namespace Prelk::Eva
