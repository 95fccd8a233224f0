// Renderer services of the battle (least form: kept values).
#include "render/passes/render_services.h"

namespace Prelk::RenderPass {

namespace {

// The renderer's own post-effect parameters.
struct Params {
    LayerShadowParams layerShadow;
    GlareParams stageGlare;
    GlareParams effectGlare;
    EdgeParams edge;
    ColorFilterParams colorFilter;
    GradationFilterParams gradation;
    Color flatShadow{{0.5f, 0.5f, 0.5f, 1.0f}};
    Color selfShadow{{0.3f, 0.3f, 0.4f, 1.0f}};
    int32_t dofWord = 0;
    int32_t depthContrastWord = 0;
    float postEffect[3] = {1.0f, 1.0f, 1.0f};
    HemiOverride hemi;
    RimOverride rim;
    ShadowBlock shadow[2];
};

struct State {
    Params params;
    ShaderConstants firstView;
    bool profileMotionBlur = true;
    bool profileRim = true;
    int32_t cameraAnimation = 0;
    int32_t closeUp = 0;
    float cameraFactor = 0.0f;
    MotionBlurParams motionBlur;
    ExtraTouchColorParams touchColor;
    ExtraTouchParams touch;
    uint32_t effectFlags = 0;
    uint32_t passId = 0;
    uint32_t passFlags = 0;
    uint32_t passPriority = 0;
    uint32_t nextPassId = 1;
    float dofNear = 0.1f;
    float dofFar = 20.0f;
    bool dofOn = false;
    bool timeStop = false;
    bool battle = false;
};
State state;

}  // namespace

MotionBlurParams GetMotionBlurParams() {
    MotionBlurParams params = state.motionBlur;
    if (!state.profileMotionBlur) params.enable = 0;
    return params;
}
void SetMotionBlurParams(const MotionBlurParams& params) {
    state.motionBlur = params;
}
ExtraTouchColorParams GetExtraTouchColorParams() {
    return state.touchColor;
}
void SetExtraTouchColorParams(const ExtraTouchColorParams& params) {
    state.touchColor = params;
}
ExtraTouchParams GetExtraTouchParams() {
    return state.touch;
}
void SetExtraTouchParams(const ExtraTouchParams& params) {
    state.touch = params;
}

void ResetRenderParams() {
    state.params = Params{};
    state.motionBlur = MotionBlurParams{};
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
GradationFilterParams* GetGradationFilterParams() {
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
int32_t GetDofEnableWord() {
    return state.params.dofWord;
}
void SetDofEnableWord(int32_t word) {
    state.params.dofWord = word;
}
int32_t GetDepthContrastEnableWord() {
    return state.params.depthContrastWord;
}
void SetDepthContrastEnableWord(int32_t word) {
    state.params.depthContrastWord = word;
}
void SetPostEffectTriple(float a, float b, float c) {
    state.params.postEffect[0] = a;
    state.params.postEffect[1] = b;
    state.params.postEffect[2] = c;
}
void GetPostEffectTriple(float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = state.params.postEffect[i];
}

void SetGraphicsProfile(bool motionBlur, bool rimOption) {
    state.profileMotionBlur = motionBlur;
    state.profileRim = rimOption;
}
bool IsRimOptionOn() {
    return state.profileRim;
}

HemiOverride GetHemiOverride() {
    return state.params.hemi;
}
void SetHemiOverride(const HemiOverride& value) {
    state.params.hemi = value;
}
RimOverride GetRimOverride() {
    return state.params.rim;
}
void SetRimOverride(const RimOverride& value) {
    state.params.rim = value;
}

ShaderConstants* GetFirstViewConstants() {
    return &state.firstView;
}

void SetShadowBlock(int32_t block, const ShadowBlock& value) {
    if (block == 0 || block == 1) state.params.shadow[block] = value;
}
ShadowBlock GetShadowBlock(int32_t block) {
    return block == 0 || block == 1 ? state.params.shadow[block] : ShadowBlock{};
}

void SetCameraAnimationFlag(int32_t on) {
    state.cameraAnimation = on;
}
int32_t GetCameraAnimationFlag() {
    return state.cameraAnimation;
}
void SetCloseUpFlag(int32_t on) {
    state.closeUp = on;
}
int32_t GetCloseUpFlag() {
    return state.closeUp;
}
void SetCameraAnimationFactor(float factor) {
    state.cameraFactor = factor;
}
float GetCameraAnimationFactor() {
    return state.cameraFactor;
}

void SetEffectFlags(uint32_t flags) {
    state.effectFlags |= flags;
}
void ClearEffectFlags(uint32_t flags) {
    state.effectFlags &= ~flags;
}
uint32_t GetEffectFlags() {
    return state.effectFlags;
}

uint32_t CreateBattlePass(uint32_t flags, uint32_t priority) {
    if (state.passId != 0) return 0;
    state.passId = state.nextPassId++;
    if (state.nextPassId == 0) state.nextPassId = 1;
    state.passFlags = flags;
    state.passPriority = priority;
    return state.passId;
}
void ReleaseBattlePass(uint32_t pass) {
    if (pass == 0 || pass != state.passId) return;
    state.passId = 0;
    state.passFlags = 0;
    state.passPriority = 0;
}
uint32_t GetBattlePassFlags() {
    return state.passFlags;
}

void SetDepthOfFieldRange(float nearPlane, float farPlane) {
    state.dofNear = nearPlane;
    state.dofFar = farPlane;
}
void GetDepthOfFieldRange(float* nearPlane, float* farPlane) {
    if (nearPlane != nullptr) *nearPlane = state.dofNear;
    if (farPlane != nullptr) *farPlane = state.dofFar;
}
void SetDepthOfFieldEnabled(bool on) {
    state.dofOn = on;
}
bool IsDepthOfFieldEnabled() {
    return state.dofOn;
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
    state = State{};
}

}  // namespace Prelk::RenderPass
