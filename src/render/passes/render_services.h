// The render parameter blocks the battle's passes read (motion blur, edge, colour filter, layer
// shadow, depth range, water plane, glare, flat and self shadow, gradation, the paint style and
// the light factors), with their defaults and the graphics profile's overrides, plus what the
// battle core keeps beside them for the renderer: effect flags, the hemisphere and rim overrides,
// the first view's shader constants, the two shadow-map blocks and the camera and time-stop
// switches. Blocks keep the renderer's byte layouts; one instance each, main thread only.
#pragma once

#include <cstdint>

#include "engine/em_math.h"

namespace Prelk::RenderPass {

// The motion-blur block (19 words). The time stop's look sets `mode` and `weights`; the camera
// sets the enable word (the stretch switch) and the two scale words; the fighters and the
// battle camera carry the two vector groups.
struct MotionBlurParams {
    int32_t mode = 1;    // word 0: character-velocity switch (the fighters' velocity hook)
    int32_t enable = 1;  // word 1: stretch switch; reads 0 while the profile has motion blur off
    float vectors[8] = {0.001f, 1.0f, 1.0f, 1.0f, 0.001f, 1.0f, 1.0f, 1.0f};
    float scales[2] = {0.001f, 1.0f};  // words 10-11: velocity-scale pair (VS 52)
    float weights[2] = {1.0f, 20.0f};  // words 12-13: sampling pair (PS 3 takes them swapped)
    int32_t radialSwitch = 0;          // word 14
    float radial[4] = {};              // words 15-18: radial vector (VS 90)
};
static_assert(sizeof(MotionBlurParams) == 76);
// The training snapshot's share of the block: the 76 bytes and a spare word.
inline constexpr uint32_t kMotionBlurSnapshotSize = 80;

// The paint-style blocks; the profile's paint-style record overrides them on reading.
struct ExtraTouchParams {
    int32_t enable = 0;
    float spare0[3] = {1.0f, 1.0f, 1.0f};
    float params[4] = {6.0f, 3.0f, 6.0f, 3.0f};
    float strength = 1.0f;
    float spare1[3] = {1.0f, 1.0f, 0.0f};
};
struct ExtraTouchColorParams {
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float factors[3] = {1.0f, 1.0f, 1.0f};
    float word = 0.0f;
};
static_assert(sizeof(ExtraTouchParams) == 48 && sizeof(ExtraTouchColorParams) == 32);

// Layer shadow: range (4 floats), second range, colour.
struct LayerShadowParams {
    float values[12] = {7.0f,  10.0f,   20.0f, 1000.0f, 7.0f, 10.0f,
                        20.0f, 1000.0f, 0.5f,  0.5f,    0.5f, 0.0f};
};
// Glare blocks: the stage's depth fade takes float 1 as scale, float 2 as intensity and floats
// 5-7 as colour; the visual effects read theirs whole.
struct GlareParams {
    float values[8] = {1.0f, 1.0f, 3.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};
inline constexpr GlareParams kEffectGlareDefaults{
    {1.5f, 1.5f, 0.9f, 1.0f, 0.85f, 1.0f, 1.0f, 1.0f}};
struct EdgeParams {
    int32_t mode = 3;
    float lineWidth = 1.0f;
    float threshold = 9.0f;
    float color[3] = {0.9f, 0.9f, 0.9f};
    float carried[2] = {1.0f, 150.0f};  // kept for the store
    float cutoff = 0.0f;
    float offset = -0.5f;
};
// Three (start, end, value) triples between the enable and the two mask words.
struct ColorFilterParams {
    int32_t enable = 1;
    float triples[3][3] = {{-0.4f, 0.6f, 0.18f}, {-0.1f, 1.0f, 0.5f}, {-0.3f, 1.6f, 0.5f}};
    int32_t mask = 0;
    int32_t reverseMask = 0;
};
// A vertex of vertex format 1: position and ARGB colour.
struct ColorVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t color = 0xFFFFFFFFu;
};
// The screen gradation: the start line through (x, y) in clip space, perpendicular to the angle
// (degrees); the four vertices are rebuilt from it when dirty. The spare word rounds the store's
// copy up to 144 bytes.
struct GradationParams {
    float x = 0.0f;
    float y = 0.0f;
    float extra[2] = {0.0f, 1.0f};
    float angle = 90.0f;
    int32_t unused[3] = {};
    float color0[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float color1[4] = {1.0f, 1.0f, 1.0f, 0.1f};
    int32_t enable = 0;
    int32_t dirty = 0;
    int32_t backgroundOnly = 0;
    ColorVertex vertices[4] = {{1.0f, -1.0f, 0.0f, 0xFFFFFFFFu},
                               {-1.0f, -1.0f, 0.0f, 0xFFFFFFFFu},
                               {-1.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
                               {1.0f, 1.0f, 0.0f, 0xFFFFFFFFu}};
    int32_t spare = 0;
};
struct Color {
    float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(LayerShadowParams) == 48 && sizeof(GlareParams) == 32 &&
              sizeof(EdgeParams) == 40 && sizeof(ColorFilterParams) == 48 &&
              sizeof(GradationParams) == 144 && sizeof(Color) == 16);

// Every block, colour and switch back to its default (the stage scripts' changes go).
void ResetRenderParams();

// Copies in and out; Get clears out.enable (the stretch switch) while the profile's motion blur
// is off and answers whether it is on.
void SetMotionBlurParams(const MotionBlurParams& params);
bool GetMotionBlurParams(MotionBlurParams* out);
MotionBlurParams GetMotionBlurParams();
uint32_t GetMotionBlurSnapshotSize();
// The snapshot holds kMotionBlurSnapshotSize bytes.
void SaveMotionBlurParams(void* snapshot);
void RestoreMotionBlurParams(const void* snapshot);
// Get overrides with the profile's paint style while ModelQuality is HIGH.
void SetExtraTouchParams(const ExtraTouchParams& params);
ExtraTouchParams GetExtraTouchParams();
void SetExtraTouchColorParams(const ExtraTouchColorParams& params);
ExtraTouchColorParams GetExtraTouchColorParams();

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
void CopyColorFilterParams(ColorFilterParams* out);
// The live gradation block, edited in place.
GradationParams* GetGradationParams();
Color GetFlatShadowColor();
void SetFlatShadowColor(const Color& color);
Color GetSelfShadowColor();
void SetSelfShadowColor(const Color& color);
// Sixteen floats.
void GetLightFactors(float out[16]);

// Switches (0 after a reset): dofEnable and depthContrastEnable are the store's, dofActive and
// nearBlur the battle system's.
int32_t GetDofEnableWord();
void SetDofEnableWord(int32_t word);
int32_t GetDepthContrastEnableWord();
void SetDepthContrastEnableWord(int32_t word);
void SetNearBlur(int32_t on);
int32_t GetNearBlur();
// The glare values: near-blur step, glare gain, glare threshold.
void SetPostEffectTriple(float a, float b, float c);
void GetPostEffectTriple(float out[3]);
// The plane "BgReflect" mirrors in (y = height).
void SetWaterPlaneHeight(float height);
float GetWaterPlaneHeight();

// The profile's rim option (the models drawn at the highest quality) lets the rim override
// blend the colour.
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

// The two switches the battle camera saves and restores and the fighters read (a camera
// animation plays; its close-up), and the factor the fighter drawing reads.
void SetCameraAnimationFlag(int32_t on);
int32_t GetCameraAnimationFlag();
void SetCloseUpFlag(int32_t on);
int32_t GetCloseUpFlag();
void SetCameraAnimationFactor(float factor);
float GetCameraAnimationFactor();

// Effect flags: 1 keeps the stage out of "Stage Mrt2nd" (the battle system), 2 marks effects
// drawn after the post effects (the visual effects).
void SetEffectFlags(uint32_t flags);
void ClearEffectFlags(uint32_t flags);
uint32_t TestEffectFlags(uint32_t flags);
uint32_t GetEffectFlags();

// The depth range (defaults 0.1 .. 20.0) the battle sets from its focus each frame, and the
// dofActive switch.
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
