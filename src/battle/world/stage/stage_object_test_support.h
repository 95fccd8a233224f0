// Test support for stage objects: a prop with every bone the objects look for (TRS, CHEST, NECK,
// HEAD, EYE, SWG_ children, a BBD_ bone) and the motions IDLE (11 frames), BLOW (21), DAMAGE
// (31), COMBO (41) and KO (91), compiled once; objects built from it; a stage pack holding it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_prop_source.h"
#include "render/assets/em_model_instance.h"
#include "render/core/em_bundle.h"

namespace Prelk::Game::Battle::Stage::Testing {

inline constexpr const char* kPropSource = R"(
node TRS - 0 0 0
node HIPS TRS 0 1 0
node CHEST HIPS 0 0.4 0
node NECK CHEST 0 0.3 0
node HEAD NECK 0 0.12 0
node EYE HEAD 0 0.05 0.1
node SWG_SCARF NECK 0 0 -0.08
node SCARF_L SWG_SCARF 0.06 -0.15 0
node SCARF_R SWG_SCARF -0.06 -0.15 0
node BBD_SIGN CHEST 0 0.7 0.25
node TOP TRS 0 2 0
material Body Dif
box HIPS 0.2 0.2 0.1 Body
box BBD_SIGN 0.3 0.2 0.01 Body
animation IDLE 11
key HIPS 0 0 0 0 0.1 0
animation BLOW 21
key TRS 0 0 0 0 0 -1
animation DAMAGE 31
key CHEST 0 0 0 0 -0.1 0
animation COMBO 41
key TRS 0 0 0 0 0.3 0
animation KO 91
key TRS 0 0 0 0 0.5 0
)";
inline constexpr int32_t kMotionIdle = 0;
inline constexpr int32_t kMotionBlow = 1;
inline constexpr int32_t kMotionDamage = 2;
inline constexpr int32_t kMotionCombo = 3;
inline constexpr int32_t kMotionKo = 4;

inline const StagePropFiles& PropFiles() {
    static const StagePropFiles files = [] {
        StagePropFiles f;
        std::string error;
        const bool compiled = CompileStagePropSource(kPropSource, &f, &error);
        EXPECT_TRUE(compiled) << error;
        return f;
    }();
    return files;
}

inline const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Gives the object the prop's model, materials and motions and builds it.
inline void BuildProp(Object& object) {
    const StagePropFiles& f = PropFiles();
    object.SetModelData(Bytes(f.model), f.model.size());
    object.SetMaterialData(Bytes(f.materials), f.materials.size());
    object.SetMotionData(Bytes(f.motions), f.motions.size());
    object.Create();
}

// A stage pack: the prop as "PROP.emo", "PROP.emm" and "PROP.ema".
inline std::string PropPack() {
    const StagePropFiles& f = PropFiles();
    return Eva::EmWriteBundle(
        {{"PROP.emo", f.model}, {"PROP.emm", f.materials}, {"PROP.ema", f.motions}});
}

// Bone b's world matrix, failing the test without it.
inline Eva::EmMatrix BoneWorld(const Object& object, const char* bone) {
    Eva::EmMatrix m;
    EmMatrixIdentity(m);
    const int32_t index = object.GetModel() != nullptr ? object.GetModel()->FindBone(bone) : -1;
    EXPECT_TRUE(object.GetBoneWorld(index, &m)) << bone;
    return m;
}

// Bone b's matrix relative to its parent bone.
inline Eva::EmMatrix BoneRelative(const Object& object, const char* bone) {
    Eva::EmModel* model = object.GetModel();
    const int32_t b = model->FindBone(bone);
    const int32_t p = model->GetSkeleton().GetParent(b);
    Eva::EmMatrix inverse;
    EmMatrixInverse(inverse, model->GetBoneMatrices()[p]);
    Eva::EmMatrix out;
    Eva::EmMatrixMultiply(out, model->GetBoneMatrices()[b], inverse);
    return out;
}

}  // namespace Prelk::Game::Battle::Stage::Testing
