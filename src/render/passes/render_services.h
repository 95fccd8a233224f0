// The renderer services the battle core sets: the battle render pass, the effect flags, the
// post-effect parameter blocks (motion blur, paint effect, layer shadow, glare, edge, colour
// and gradation filters, shadow colours), depth of field, the camera switches, the hemisphere
// and rim overrides, the shader constants of the first view, the two shadow-map blocks and the
// time-stop and battle flags. Least form: the renderer's passes and post effects are not built
// yet, so these only keep the values set (for the passes to read once they exist, and for
// tests); nothing is drawn. The blocks keep the renderer's byte layout.
#pragma once

#include <cstdint>

#include "engine/em_math.h"

namespace Prelk::RenderPass {

// The motion-blur block (19 words). The time stop's look sets `mode` and `weights`; the camera
// sets the enable word (the stretch switch, which reads 0 while the graphics profile has motion
// blur off) and the two scale words; the word after the first fourteen is the radial-blur
// switch. Keeping the two users on different words lets the camera's per-frame write leave the
// time stop's look alone.
struct MotionBlurParams {
    int32_t mode = 1;    // word 0: character-velocity switch
    int32_t enable = 1;  // word 1: stretch switch
    float vectors[8] = {0.001f, 1.0f, 1.0f, 1.0f, 0.001f, 1.0f, 1.0f, 1.0f};
    float scales[2] = {0.001f, 1.0f};  // words 10-11: velocity-scale pair
    float weights[2] = {1.0f, 20.0f};  // words 12-13: sampling pair
    int32_t radialSwitch = 0;
    float radial[4] = {};
};
static_assert(sizeof(MotionBlurParams) == 76);
struct ExtraTouchColorParams {
    float factors[2] = {1.0f, 0.0f};
};
struct ExtraTouchParams {
    int32_t enable = 0;
};

MotionBlurParams GetMotionBlurParams();
void SetMotionBlurParams(const MotionBlurParams& params);
ExtraTouchColorParams GetExtraTouchColorParams();
void SetExtraTouchColorParams(const ExtraTouchColorParams& params);
ExtraTouchParams GetExtraTouchParams();
void SetExtraTouchParams(const ExtraTouchParams& params);

// Blocks the render-parameter store stages and commits (contents are the renderer's).
struct LayerShadowParams {
    float values[12] = {0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
struct GlareParams {
    float values[8] = {0.0f, 0.8f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
struct EdgeParams {
    float values[10] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
struct ColorFilterParams {
    float values[12] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
struct GradationFilterParams {
    float values[36] = {};
};
struct Color {
    float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(LayerShadowParams) == 48 && sizeof(GlareParams) == 32 &&
              sizeof(EdgeParams) == 40 && sizeof(ColorFilterParams) == 48 &&
              sizeof(GradationFilterParams) == 144 && sizeof(Color) == 16);

// Every post-effect block, the colours, the two switch words, the overrides and the shadow
// blocks back to the renderer's defaults.
void ResetRenderParams();
LayerShadowParams GetLayerShadowParams();
void SetLayerShadowParams(const LayerShadowParams& params);
GlareParams GetStageGlareParams();
void SetStageGlareParams(const GlareParams& params);
GlareParams GetEffectGlareParams();
void SetEffectGlareParams(const GlareParams& params);
EdgeParams GetEdgeParams();
void SetEdgeParams(const EdgeParams& params);
ColorFilterParams GetColorFilterParams();
void SetColorFilterParams(const ColorFilterParams& params);
// The live gradation block, edited in place.
GradationFilterParams* GetGradationFilterParams();
Color GetFlatShadowColor();
void SetFlatShadowColor(const Color& color);
Color GetSelfShadowColor();
void SetSelfShadowColor(const Color& color);
int32_t GetDofEnableWord();
void SetDofEnableWord(int32_t word);
int32_t GetDepthContrastEnableWord();
void SetDepthContrastEnableWord(int32_t word);
void SetPostEffectTriple(float a, float b, float c);
void GetPostEffectTriple(float out[3]);

// The graphics profile's switches the parameters follow: with motion blur off the motion-blur
// block reads with its enable word 0; the rim option lets the rim override blend the colour.
void SetGraphicsProfile(bool motionBlur, bool rimOption);
bool IsRimOptionOn();

// Overrides the visual effects blend over the stage's hemisphere and rim light.
struct HemiOverride {
    float colors[3][4] = {};
    float weight = 0.0f;
};
struct RimOverride {
    float color[4] = {};
    float alpha = 0.0f;
    float valueA = 0.0f;
    float valueB = 0.0f;
    float weight = 0.0f;
};
HemiOverride GetHemiOverride();
void SetHemiOverride(const HemiOverride& value);
RimOverride GetRimOverride();
void SetRimOverride(const RimOverride& value);

// Shader constants of a render view that the light parameters are written into.
struct ShaderConstants {
    float hemi[3][4] = {};
    float rimColor[4] = {};
    float rimA = 0.0f;
    float rimB = 0.0f;
    float ambientOcclusion[4] = {};
    int32_t changed = 0;
};
// The render system's first view.
ShaderConstants* GetFirstViewConstants();

// The shadow-map blocks (0 and 1): the light view-projection, the warp matrix and the fitted
// near and far distances of this frame.
struct ShadowBlock {
    Eva::EmMatrix matrix;
    Eva::EmMatrix warp;
    float nearPlane = 0.1f;
    float farPlane = 12.0f;
};
void SetShadowBlock(int32_t block, const ShadowBlock& value);
ShadowBlock GetShadowBlock(int32_t block);  // the defaults outside 0..1

// Camera switches: a camera animation is playing, the close-up of it, and the factor the
// fighter drawing reads.
void SetCameraAnimationFlag(int32_t on);
int32_t GetCameraAnimationFlag();
void SetCloseUpFlag(int32_t on);
int32_t GetCloseUpFlag();
void SetCameraAnimationFactor(float factor);
float GetCameraAnimationFactor();

void SetEffectFlags(uint32_t flags);
void ClearEffectFlags(uint32_t flags);
uint32_t GetEffectFlags();

// The battle render pass: created with its flags word and priority, released again. Returns an
// identifier (never 0), or 0 when one exists already.
uint32_t CreateBattlePass(uint32_t flags, uint32_t priority);
void ReleaseBattlePass(uint32_t pass);
uint32_t GetBattlePassFlags();  // 0 when none exists

// Depth of field: range (defaults 0.1 .. 20.0) and switch.
void SetDepthOfFieldRange(float nearPlane, float farPlane);
void GetDepthOfFieldRange(float* nearPlane, float* farPlane);
void SetDepthOfFieldEnabled(bool on);
bool IsDepthOfFieldEnabled();

void SetTimeStopFlag(bool on);
bool GetTimeStopFlag();
// Set while a battle runs.
void SetBattleFlag(bool on);
bool GetBattleFlag();

// Everything back to the defaults (tests).
void ResetForTesting();

}  // namespace Prelk::RenderPass
