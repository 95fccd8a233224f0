// The post-effect shader list.
#include "render/passes/render_pass_shaders.h"

#include "render/core/em_shader_table.h"
#include "render/passes/render_pass.h"
#include "render/passes/render_services.h"

namespace Prelk::RenderPass {

namespace {

// A name's position is its identity: GetEffectShaderName and GetEffectShader take the same index,
// so inserting or reordering a name renumbers the ones behind it. A name too many does not
// compile, but one too few leaves a null pointer at the end, which Initialize would pass to the
// lookup.
constexpr const char* kEffectShaderNames[kEffectShaderCount] = {
    "EdgeDetectLap",
    "EdgeDetectLapSub",
    "EdgeDetectColor",
    "EdgeDetectSubColor",
    "EdgeDetectRgb",
    "EdgeDetectSubRgb",
    "EdgeDetectAlpha",
    "EdgeDetectSubAlpha",
    "EdgeDetectQC",
    "EdgeDetectQCC",
    "EdgeDetectSubColorMask",
    "Black_W",
    "VelocityStretch_W",
    "Velocity_W",
    "NonVelocity_W",
    "DistanceVelocity",
    "NineConeFilter",
    "GaussFilter",
    "MotionBlurStretchFilter",
    "MotionBlurStretchExtraFilter",
    "MotionBlurFilter",
    "AddTex",
    "AddMultiTex",
    "AddLowRez",
    "LuminanceFilter",
    "LuminanceFilterMask",
    "AlphaGlareFilter",
    "AlphaGlareFilterMask",
    "MrtGlareFilter",
    "MrtGlareFilterMask",
    "AddMrtGlareFilter",
    "DofFilter",
    "MrtDofFilter",
    "MrtDofContrastFilter",
    "ContrastFilter",
    "ContrastFilterMask",
    "ContrastFilterMaskRev",
    "ContrastFilterSSAA",
    "GradFilterBgOnly",
    "ShadowModel_W",
    "ShadowModelAlphaKill_W",
    "ProjModel_W",
    "ProjModelAlphaKill_W",
    "ProjModelColor_W",
    "LayerProjModel_W",
    "ProjModelAlphaOnly_W",
    "Decal_W",
    "MakeToonMap",
    "MrtTest",
    "Clear",
    "ColorToDepth",
    "WhiteCastShadow",
    "WhiteCastProjShadow",
    "PlaneReflect",
    "PlaneRefract",
    "ProjModelAlphaOnly_NOSKIN_W",
};

// The -1 entries are written out because an element left out of the list would start as 0, which
// looks like a valid program index.
int32_t effectShaders[kEffectShaderCount] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

const char* GetEffectShaderName(int32_t index) {
    return index >= 0 && index < kEffectShaderCount ? kEffectShaderNames[index] : nullptr;
}

int32_t Initialize() {
    // The program table has to be filled before this runs, since a name it lacks is stored as a
    // negative index and counted, without stopping the loop. The flags and the pass list are
    // cleared even when names are missing, so a list built earlier is lost and must be built
    // again.
    const Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
    int32_t missing = 0;
    for (int32_t i = 0; i < kEffectShaderCount; ++i) {
        effectShaders[i] = programs->FindIndex(kEffectShaderNames[i]);
        if (effectShaders[i] < 0) ++missing;
    }
    ClearEffectFlags(0xFFFFFFFFu);
    ClearPassList();
    return missing;
}

void ResetEffectShadersForTesting() {
    for (int32_t& index : effectShaders) index = -1;
}

int32_t GetEffectShader(int32_t index) {
    return index >= 0 && index < kEffectShaderCount ? effectShaders[index] : -1;
}

}  // namespace Prelk::RenderPass
