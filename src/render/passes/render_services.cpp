// The render parameter blocks and the battle's renderer switches.
#include "render/passes/render_services.h"

#include <cstring>

#include "platform/graphics_profile.h"

namespace Prelk::RenderPass {

namespace {

// Holds one file-local State that the free functions read and write, with Params nested inside it.
// ResetRenderParams replaces only the nested part, ResetForTesting the whole. Blocks are mostly
// handed out as copies, so a caller changes one by reading it, editing the copy and setting it
// back; the gradation block and the first view's constants are handed out as pointers instead. The
// graphics profile is consulted on reading, never on storing, so a quality change shows at the
// next read and the stored values survive it.
constexpr int32_t kModelQualityHigh = 2;

// Everything ResetRenderParams gives back.
struct Params {
    MotionBlurParams motionBlur;
    ExtraTouchParams touch;
    ExtraTouchColorParams touchColor;
    LayerShadowParams layerShadow;
    GlareParams stageGlare;
    // Needs its own initialiser because the defaults inside GlareParams are the stage's: value 2
    // is 3.0 there and 0.9 here.
    GlareParams effectGlare = kEffectGlareDefaults;
    EdgeParams edge;
    ColorFilterParams colorFilter;
    GradationParams gradation;
    Color flatShadow{{0.5f, 0.5f, 0.5f, 1.0f}};
    // Differs from the flat shadow only in alpha, 0 against 1. Color's own default alpha is 1, so
    // the 0 has to be spelled out.
    Color selfShadow{{0.5f, 0.5f, 0.5f, 0.0f}};
    // In rows of four, the first three rows are all 1 and the last is 0, 1, 1, 0, so the zeros sit
    // at indices 12 and 15.
    float lightFactors[16] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                              1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    float depthNear = 0.1f;
    float depthFar = 20.0f;
    float waterPlane = -1.1f;
    float glare[3] = {2.0f, 2.0f, 0.9f};
    // Separate from dofEnable: SetDepthOfFieldEnabled writes this one, SetDofEnableWord the other,
    // and neither setter touches its neighbour.
    int32_t dofActive = 0;
    int32_t dofEnable = 0;
    int32_t depthContrast = 0;
    int32_t nearBlur = 0;
    int32_t cameraAnimation = 0;
    int32_t closeUp = 0;
};

// What the battle core keeps beside the blocks; a parameter reset leaves it alone.
struct State {
    Params params;
    HemiOverride hemi;
    RimOverride rim;
    ShadowBlock shadow[2];
    ShaderConstants firstView;
    // Outlives ResetRenderParams, although the camera animation and close-up flags in Params go
    // back to 0 there.
    float cameraFactor = 0.0f;
    uint32_t effectFlags = 0;
    bool timeStop = false;
    bool battle = false;
};
State state;

const GraphicsProfile& Profile() {
    return GraphicsProfile::GetInstance();
}

}  // namespace

void ResetRenderParams() {
    // A fresh Params brings in the member defaults, so a new field with an initialiser is reset
    // without a change here. The assignment happens in place, so a pointer from GetGradationParams
    // stays valid and sees the defaults.
    state.params = Params{};
}

void SetMotionBlurParams(const MotionBlurParams& params) {
    state.params.motionBlur = params;
}
// A null out is allowed and just asks whether blur is on. With a stored enable of 1 and quality 0,
// the copy reads 0, the answer is false and the stored word stays 1.
bool GetMotionBlurParams(MotionBlurParams* out) {
    const bool on = Profile().GetMotionBlurQuality() != 0;
    if (out != nullptr) {
        *out = state.params.motionBlur;
        if (!on) out->enable = 0;
    }
    return on;
}
// Drops the answer, so a caller of this form cannot tell a stored enable of 0 from one cleared by
// the profile.
MotionBlurParams GetMotionBlurParams() {
    MotionBlurParams params;
    GetMotionBlurParams(&params);
    return params;
}
uint32_t GetMotionBlurSnapshotSize() {
    return kMotionBlurSnapshotSize;
}
void SaveMotionBlurParams(void* snapshot) {
    if (snapshot == nullptr) return;
    // Clears all 80 bytes before 76 are copied, so bytes 76 to 79 are 0 and not whatever the
    // buffer held.
    std::memset(snapshot, 0, kMotionBlurSnapshotSize);
    // Copies the stored block, not the profile's view of it, so a snapshot taken with blur off
    // still keeps the real enable word.
    std::memcpy(snapshot, &state.params.motionBlur, sizeof(MotionBlurParams));
}
void RestoreMotionBlurParams(const void* snapshot) {
    if (snapshot != nullptr)
        std::memcpy(&state.params.motionBlur, snapshot, sizeof(MotionBlurParams));
}

void SetExtraTouchParams(const ExtraTouchParams& params) {
    state.params.touch = params;
}
ExtraTouchParams GetExtraTouchParams() {
    ExtraTouchParams out = state.params.touch;
    const ExtraTouch& style = Profile().GetExtraTouch();
    // This gate is `active` while the colour block's gate is `second`, so a style can override one
    // block and leave the other as stored.
    if (style.active != 0 && Profile().GetModelQuality() == kModelQualityHigh) {
        out.enable = 1;
        out.strength = 1.0f;
        out.params[0] = style.a.x;
        out.params[1] = style.a.y;
        out.params[2] = style.a.z;
        out.params[3] = style.a.w;
    }
    return out;
}
void SetExtraTouchColorParams(const ExtraTouchColorParams& params) {
    state.params.touchColor = params;
}
ExtraTouchColorParams GetExtraTouchColorParams() {
    ExtraTouchColorParams out = state.params.touchColor;
    const ExtraTouch& style = Profile().GetExtraTouch();
    if (style.second != 0 && Profile().GetModelQuality() == kModelQualityHigh) {
        // With the colour below, this replaces all eight floats, so nothing of the stored block
        // shows through; the touch block above keeps its stored spare floats.
        out.factors[0] = out.factors[1] = out.factors[2] = out.word = 1.0f;
        out.color[0] = style.b.x;
        out.color[1] = style.b.y;
        out.color[2] = style.b.z;
        out.color[3] = style.b.w;
    }
    return out;
}

LayerShadowParams GetLayerShadowParams() {
    return state.params.layerShadow;
}
void SetLayerShadowParams(const LayerShadowParams& params) {
    state.params.layerShadow = params;
}
GlareParams GetStageGlareParams() {
    return state.params.stageGlare;
}
void SetStageGlareParams(const GlareParams& params) {
    state.params.stageGlare = params;
}
GlareParams GetEffectGlareParams() {
    return state.params.effectGlare;
}
void SetEffectGlareParams(const GlareParams& params) {
    state.params.effectGlare = params;
}
EdgeParams GetEdgeParams() {
    return state.params.edge;
}
void SetEdgeParams(const EdgeParams& params) {
    state.params.edge = params;
}
ColorFilterParams GetColorFilterParams() {
    return state.params.colorFilter;
}
void SetColorFilterParams(const ColorFilterParams& params) {
    state.params.colorFilter = params;
}
void CopyColorFilterParams(ColorFilterParams* out) {
    if (out != nullptr) *out = state.params.colorFilter;
}
// Edits take effect at once without a setter. Nothing here raises `dirty`, so that is left to
// whoever edits the block.
GradationParams* GetGradationParams() {
    return &state.params.gradation;
}
Color GetFlatShadowColor() {
    return state.params.flatShadow;
}
void SetFlatShadowColor(const Color& color) {
    state.params.flatShadow = color;
}
Color GetSelfShadowColor() {
    return state.params.selfShadow;
}
void SetSelfShadowColor(const Color& color) {
    state.params.selfShadow = color;
}
// An array parameter is really a pointer, so the size is taken from the member (64 bytes) and not
// from `out`.
void GetLightFactors(float out[16]) {
    if (out != nullptr)
        std::memcpy(out, state.params.lightFactors, sizeof(state.params.lightFactors));
}

int32_t GetDofEnableWord() {
    return state.params.dofEnable;
}
void SetDofEnableWord(int32_t word) {
    state.params.dofEnable = word;
}
int32_t GetDepthContrastEnableWord() {
    return state.params.depthContrast;
}
void SetDepthContrastEnableWord(int32_t word) {
    state.params.depthContrast = word;
}
void SetNearBlur(int32_t on) {
    state.params.nearBlur = on;
}
int32_t GetNearBlur() {
    return state.params.nearBlur;
}
void SetPostEffectTriple(float a, float b, float c) {
    state.params.glare[0] = a;
    state.params.glare[1] = b;
    state.params.glare[2] = c;
}
void GetPostEffectTriple(float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = state.params.glare[i];
}
void SetWaterPlaneHeight(float height) {
    state.params.waterPlane = height;
}
float GetWaterPlaneHeight() {
    return state.params.waterPlane;
}

// Worked out from the profile at each call, so neither reset in this file affects it.
bool IsRimOptionOn() {
    return Profile().GetModelQuality() == kModelQualityHigh;
}

HemiOverride GetHemiOverride() {
    return state.hemi;
}
void SetHemiOverride(const HemiOverride& value) {
    state.hemi = value;
}
RimOverride GetRimOverride() {
    return state.rim;
}
void SetRimOverride(const RimOverride& value) {
    state.rim = value;
}

ShaderConstants* GetFirstViewConstants() {
    return &state.firstView;
}

void SetShadowBlock(int32_t block, const ShadowBlock& value) {
    // Other indices are ignored, matching the getter: a block stored at 2 is dropped, and reading
    // 2 gives the defaults, with a far plane of 12.
    if (block == 0 || block == 1) state.shadow[block] = value;
}
ShadowBlock GetShadowBlock(int32_t block) {
    return block == 0 || block == 1 ? state.shadow[block] : ShadowBlock{};
}

void SetCameraAnimationFlag(int32_t on) {
    state.params.cameraAnimation = on;
}
int32_t GetCameraAnimationFlag() {
    return state.params.cameraAnimation;
}
void SetCloseUpFlag(int32_t on) {
    state.params.closeUp = on;
}
int32_t GetCloseUpFlag() {
    return state.params.closeUp;
}
void SetCameraAnimationFactor(float factor) {
    state.cameraFactor = factor;
}
float GetCameraAnimationFactor() {
    return state.cameraFactor;
}

void SetEffectFlags(uint32_t flags) {
    // Adds bits and keeps those already set: setting 1 and then 2 gives 3, and clearing 1 then
    // leaves 2.
    state.effectFlags |= flags;
}
void ClearEffectFlags(uint32_t flags) {
    state.effectFlags &= ~flags;
}
// Returns the matching bits, not a plain yes or no: testing 3 while only 2 is set gives 2. Nonzero
// means at least one of the asked bits is set.
uint32_t TestEffectFlags(uint32_t flags) {
    return state.effectFlags & flags;
}
uint32_t GetEffectFlags() {
    return state.effectFlags;
}

void SetDepthOfFieldRange(float nearPlane, float farPlane) {
    state.params.depthNear = nearPlane;
    state.params.depthFar = farPlane;
}
void GetDepthOfFieldRange(float* nearPlane, float* farPlane) {
    if (nearPlane != nullptr) *nearPlane = state.params.depthNear;
    if (farPlane != nullptr) *farPlane = state.params.depthFar;
}
void SetDepthOfFieldEnabled(bool on) {
    state.params.dofActive = on ? 1 : 0;
}
bool IsDepthOfFieldEnabled() {
    return state.params.dofActive != 0;
}

void SetTimeStopFlag(bool on) {
    state.timeStop = on;
}
bool GetTimeStopFlag() {
    return state.timeStop;
}
void SetBattleFlag(bool on) {
    state.battle = on;
}
bool GetBattleFlag() {
    return state.battle;
}

void ResetForTesting() {
    // Also clears the overrides, shadow blocks, effect flags and first-view constants. The
    // graphics profile is a separate singleton and keeps its settings, so tests reset it
    // themselves.
    state = State{};
}

}  // namespace Prelk::RenderPass
