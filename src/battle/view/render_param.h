// The battle's render-parameter store: scene-wide render settings the stage set-up script
// writes while the battle loads. The records the battle reads itself (hemisphere light, shadow
// maps, fog, rim light, ambient occlusion, cube map) are written directly; the blocks bound for
// the renderer are staged until the battle start commits them in one go, so no battle draws
// with half-applied settings, and go straight to the renderer after it. One battle at a time.
#pragma once

#include <cstdint>

#include "engine/em_math.h"
#include "render/passes/render_services.h"

namespace Prelk::Eva {
class EmTexture;
}

namespace Prelk::Game::Battle::RenderParam {

// Makes the staged parameters live (the battle start).
void Commit();
// Back to the defaults, not committed.
void Reset();
bool IsCommitted();
// Writes the rim light and the ambient occlusion into a view's shader constants (null: the
// render system's first view), the rim light blended with the renderer's rim override.
void ApplyRimLight(RenderPass::ShaderConstants* target = nullptr);
void ApplyAmbientOcclusion(RenderPass::ShaderConstants* target = nullptr);

// The records the stage set-up scripts write (colours are r, g, b, a). Written while the stage
// builds on the resource thread and read by the battle once the stage loader reports the stage
// loaded, so the load's hand-over orders them.
struct HemiLight {
    float Upper[4];
    float Middle[4];
    float Lower[4];
};
struct Fog {
    float ColorA[4];
    float ColorB[4];
    int32_t Enable;
    int32_t Reserved;
    float Near;
    float Far;
};
static_assert(sizeof(Fog) == 48);
inline constexpr int32_t kHemiLightSlots = 3;
// Slots outside 0..2 are ignored.
void PutHemiLight(int32_t slot, const HemiLight& light);
bool GetHemiLight(int32_t slot, HemiLight* light);
void SetFog(const Fog& fog);
void GetFog(Fog* fog);
void SetRimLight(const float color[4], float valueA, float valueB);
void GetRimLight(float color[4], float* valueA, float* valueB);
void SetAmbientOcclusion(const float values[4]);
void GetAmbientOcclusion(float values[4]);
// The height of the water plane the reflection passes mirror in; -1.1 after every reset.
void SetWaterPlaneHeight(float height);
float GetWaterPlaneHeight();
// The stage's environment cube texture (not owned); null when the stage has none.
void SetCubeMap(Eva::EmTexture* texture);
Eva::EmTexture* GetCubeMap();

// ---- Hemisphere light into a view ----
// The slot's three colours, blended with the renderer's hemisphere override by its weight,
// into the target's constants (null: the first view), which are marked changed. Slots outside
// 0..2 do nothing.
void ApplyHemiLight(int32_t slot, RenderPass::ShaderConstants* target);
// What the hemisphere script functions do: read the slot, change one colour (0 upper, 1 middle,
// 2 lower) with negative components stored as 0, write it back. A slot outside 0..2 writes
// slot 0; a colour index outside 0..2 is ignored.
void SetHemiColor(int32_t slot, int32_t which, const float color[4]);

// ---- Shadow maps (two blocks) ----
// Matrix1 is recomputed every frame by the shadow fitting; the five values from Fov to Fit2
// and Mode (0 stage focus, 1 battle camera, 2 origin) steer the fit.
struct ShadowMapParam {
    Eva::EmMatrix Matrix1;
    Eva::EmMatrix Matrix2;
    float EyeOffset[4];
    float TargetOffset[4];
    float Fov;
    float Near;
    float Far;
    float Fit1;
    float Fit2;
    int32_t Mode;
    float BlurX;
    float BlurY;
};
static_assert(sizeof(ShadowMapParam) == 192);
inline constexpr int32_t kShadowMapBlocks = 2;
// Blocks outside 0..1 are ignored (false).
void SetShadowMapParam(int32_t block, const ShadowMapParam& param);
bool GetShadowMapParam(int32_t block, ShadowMapParam* param);
// out1 = the block's Matrix1, out2 = this frame's warp matrix; a block of 2 or more (or below
// 0) leaves both unchanged. Either output may be null.
void GetShadowMapMatrices(int32_t block, Eva::EmMatrix* out1, Eva::EmMatrix* out2);
// This frame's fitted near and far; either output may be null.
void GetShadowMapRange(int32_t block, float* nearPlane, float* farPlane);
// The shadow fitting's result of a frame: light view-projection, warp, near and far. Also
// handed to the renderer's shadow block.
void StoreShadowMapFit(int32_t block, const Eva::EmMatrix& matrix1, const Eva::EmMatrix& warp,
                       float nearPlane, float farPlane);

// ---- Renderer-bound blocks: staged before the commit, live after it ----
// A read returns whichever copy is current.
void SetLayerShadow(const RenderPass::LayerShadowParams& params);
RenderPass::LayerShadowParams GetLayerShadow();
// Also applied to the renderer at once when the store resets.
void SetFlatShadowColor(const RenderPass::Color& color);
RenderPass::Color GetFlatShadowColor();
void SetMotionBlur(const RenderPass::MotionBlurParams& params);
RenderPass::MotionBlurParams GetMotionBlur();
void SetStageGlare(const RenderPass::GlareParams& params);
RenderPass::GlareParams GetStageGlare();
void SetEffectGlare(const RenderPass::GlareParams& params);
RenderPass::GlareParams GetEffectGlare();
void SetEdge(const RenderPass::EdgeParams& params);
RenderPass::EdgeParams GetEdge();
void SetColorFilter(const RenderPass::ColorFilterParams& params);
RenderPass::ColorFilterParams GetColorFilter();
// The current gradation block (staged or live), edited in place.
RenderPass::GradationParams* GetGradationFilter();
void SetDofEnable(int32_t word);
int32_t GetDofEnable();
void SetDepthContrastEnable(int32_t word);
int32_t GetDepthContrastEnable();
void SetSelfShadowColor(const RenderPass::Color& color);
RenderPass::Color GetSelfShadowColor();

}  // namespace Prelk::Game::Battle::RenderParam
