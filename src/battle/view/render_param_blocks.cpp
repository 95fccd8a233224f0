// The render-parameter store's staged renderer blocks, the shadow-map blocks and the writes of
// the light records into a view's shader constants.
#include <algorithm>

#include "battle/view/render_param.h"

namespace Prelk::Game::Battle::RenderParam {

namespace {

namespace RP = RenderPass;

// The staged copies of the renderer-bound blocks.
struct Staged {
    // ResetBlocks fills these fields from the renderer and CommitBlocks sends them back, so a new
    // field needs a line in both.
    RP::LayerShadowParams layerShadow;
    RP::Color flatShadow;
    RP::Color selfShadow;
    RP::MotionBlurParams motionBlur;
    RP::GlareParams stageGlare;
    RP::GlareParams effectGlare;
    RP::EdgeParams edge;
    RP::ColorFilterParams colorFilter;
    RP::GradationParams gradation;
    int32_t dof = 0;
    int32_t depthContrast = 0;
};

struct ShadowState {
    // The configured values. StoreShadowMapFit overwrites Matrix1 in here but leaves Near and Far
    // as configured.
    ShadowMapParam param[kShadowMapBlocks];
    Eva::EmMatrix warp[kShadowMapBlocks];
    // The fitted planes live apart from param's Near and Far. FitShadowMap starts from the
    // configured range on each call, so a range widened for one frame does not carry over into the
    // next.
    float nearPlane[kShadowMapBlocks];
    float farPlane[kShadowMapBlocks];
};

// Once the store is committed, writes bypass this copy and it goes stale. ResetBlocks loads it
// again from the renderer.
Staged staged;
ShadowState shadow;

Eva::EmMatrix Identity() {
    Eva::EmMatrix m;
    return EmMatrixIdentity(m);
}

// Both blocks share the first set of values, and block 1 then replaces some of them. Mode 1 makes
// FitShadowMap start from the current camera's eye and target.
ShadowMapParam DefaultShadowMapParam(int32_t block) {
    ShadowMapParam p{};
    p.Matrix1 = Identity();
    p.Matrix2 = Identity();
    p.EyeOffset[3] = 1.0f;
    p.TargetOffset[3] = 1.0f;
    p.Fov = 0.7853982f;
    p.Near = 0.1f;
    p.Far = 6.0f;
    p.Fit1 = 1.0f;
    p.Fit2 = 2.0f;
    p.Mode = 1;
    p.BlurX = 1.0f;
    p.BlurY = 0.03f;
    // Block 1 uses this near and far range as it stands, because FitShadowMap refits the range for
    // block 0 alone.
    if (block == 1) {
        p.EyeOffset[1] = 0.5f;
        p.EyeOffset[2] = 10.0f;
        p.Fov = 0.5235988f;
        p.Near = 3.0f;
        p.Far = 50.0f;
        p.Fit1 = 1.0f;
        p.Fit2 = 1.5f;
    }
    return p;
}

// Guards every index into the shadow arrays. The public functions below ignore a block outside the
// range, or return false for it.
bool IsBlock(int32_t block) {
    return block >= 0 && block < kShadowMapBlocks;
}

// Before the commit a write goes to the staged copy, after it to the renderer.
template <class T>
void Write(T& stagedCopy, const T& value, void (*live)(const T&)) {
    // The two targets are exclusive: a live write does not update the staged copy, and a staged
    // write does not reach the renderer until CommitBlocks.
    if (IsCommitted())
        live(value);
    else
        stagedCopy = value;
}

template <class T>
T Read(const T& stagedCopy, T (*live)()) {
    return IsCommitted() ? live() : stagedCopy;
}

// The weight is not clamped: 0 gives a, 0.5 the midpoint, and a weight above 1 runs past b.
float Lerp(float a, float b, float w) {
    return a + (b - a) * w;
}

}  // namespace

void ResetBlocks() {
    // The renderer has to be reset first, since the staged copies are then read from its fresh
    // defaults. They come from the renderer's own getters, not through Read, so the commit state
    // does not matter here.
    RP::ResetRenderParams();
    staged.layerShadow = RP::GetLayerShadowParams();
    staged.selfShadow = RP::GetSelfShadowColor();
    // Read through the renderer so a profile without motion blur stages it switched off.
    staged.motionBlur = RP::GetMotionBlurParams();
    staged.stageGlare = RP::GetStageGlareParams();
    staged.effectGlare = RP::GetEffectGlareParams();
    staged.edge = RP::GetEdgeParams();
    staged.colorFilter = RP::GetColorFilterParams();
    staged.gradation = *RP::GetGradationParams();
    staged.dof = RP::GetDofEnableWord();
    staged.depthContrast = RP::GetDepthContrastEnableWord();
    // The flat shadow is the exception: its default is set here and sent to the renderer at once,
    // so both sides agree even before a commit.
    staged.flatShadow = RP::Color{{0.5f, 0.5f, 0.5f, 1.0f}};
    RP::SetFlatShadowColor(staged.flatShadow);
    for (int32_t block = 0; block < kShadowMapBlocks; ++block) {
        shadow.param[block] = DefaultShadowMapParam(block);
        shadow.warp[block] = Identity();
        // Lets GetShadowMapRange answer with the configured range until the first fit is stored.
        shadow.nearPlane[block] = shadow.param[block].Near;
        shadow.farPlane[block] = shadow.param[block].Far;
    }
}

// Sends the staged fields directly, without asking IsCommitted, and does not change the commit
// state itself.
void CommitBlocks() {
    RP::SetLayerShadowParams(staged.layerShadow);
    RP::SetFlatShadowColor(staged.flatShadow);
    RP::SetSelfShadowColor(staged.selfShadow);
    RP::SetMotionBlurParams(staged.motionBlur);
    RP::SetStageGlareParams(staged.stageGlare);
    RP::SetEffectGlareParams(staged.effectGlare);
    RP::SetEdgeParams(staged.edge);
    RP::SetColorFilterParams(staged.colorFilter);
    *RP::GetGradationParams() = staged.gradation;
    RP::SetDofEnableWord(staged.dof);
    RP::SetDepthContrastEnableWord(staged.depthContrast);
    // These three values have no staged copy; each commit writes the same ones.
    RP::SetPostEffectTriple(2.0f, 2.0f, 0.9f);
}

// ---- Light records into shader constants ----

void ApplyHemiLight(int32_t slot, RP::ShaderConstants* target) {
    HemiLight light{};
    // An unknown slot leaves the target untouched, its changed mark included.
    if (!GetHemiLight(slot, &light)) return;
    if (target == nullptr) target = RP::GetFirstViewConstants();
    const RP::HemiOverride override = RP::GetHemiOverride();
    const float* colors[3] = {light.Upper, light.Middle, light.Lower};
    // A weight of 0 copies the stored colour exactly. Otherwise all four components are mixed: 0.5
    // with an override of 1.0 at weight 0.25 gives 0.75 * 0.5 + 0.25 * 1.0 = 0.625.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            target->hemi[i][c] = override.weight == 0.0f
                                     ? colors[i][c]
                                     : (1.0f - override.weight) * colors[i][c] +
                                           override.weight * override.colors[i][c];
    target->changed = 1;
}

void SetHemiColor(int32_t slot, int32_t which, const float color[4]) {
    if (which < 0 || which > 2 || color == nullptr) return;
    // A bad slot falls back to slot 0, whereas a bad band index or a null colour is refused above.
    if (slot < 0 || slot >= kHemiLightSlots) slot = 0;
    HemiLight light{};
    // The whole record is read, changed and put back, so the other two bands keep their colours.
    GetHemiLight(slot, &light);
    float* destination = which == 0 ? light.Upper : which == 1 ? light.Middle : light.Lower;
    // Negative components become 0. There is no upper limit, so values above 1 pass through.
    for (int c = 0; c < 4; ++c) destination[c] = std::max(color[c], 0.0f);
    PutHemiLight(slot, light);
}

void ApplyRimLight(RP::ShaderConstants* target) {
    if (target == nullptr) target = RP::GetFirstViewConstants();
    float color[4];
    float valueA = 0.0f, valueB = 0.0f;
    GetRimLight(color, &valueA, &valueB);
    const RP::RimOverride override = RP::GetRimOverride();
    const float w = override.weight;
    // Alpha follows the override whether or not the rim option is on; the option decides about the
    // colour and about clamping alpha at 0.
    float alpha = Lerp(color[3], override.alpha, w);
    if (RP::IsRimOptionOn() && w != 0.0f) {
        // With a stored 0.4, an override of -1 and a weight of 0.5 the blend is -0.3, which is
        // stored as 0.
        for (int c = 0; c < 3; ++c) color[c] = std::max(Lerp(color[c], override.color[c], w), 0.0f);
        alpha = std::max(alpha, 0.0f);
    }
    color[3] = alpha;
    for (int c = 0; c < 4; ++c) target->rimColor[c] = color[c];
    target->rimA = Lerp(valueA, override.valueA, w);
    target->rimB = Lerp(valueB, override.valueB, w);
}

void ApplyAmbientOcclusion(RP::ShaderConstants* target) {
    if (target == nullptr) target = RP::GetFirstViewConstants();
    GetAmbientOcclusion(target->ambientOcclusion);
}

// ---- Shadow maps ----

void SetShadowMapParam(int32_t block, const ShadowMapParam& param) {
    // Replaces the whole record, Matrix1 included, while the warp and the fitted planes keep their
    // last values until the next fit.
    if (IsBlock(block)) shadow.param[block] = param;
}

bool GetShadowMapParam(int32_t block, ShadowMapParam* param) {
    if (!IsBlock(block) || param == nullptr) return false;
    *param = shadow.param[block];
    return true;
}

// Either output may be null. A block out of range leaves both outputs as the caller had them.
void GetShadowMapMatrices(int32_t block, Eva::EmMatrix* out1, Eva::EmMatrix* out2) {
    if (!IsBlock(block)) return;
    if (out1 != nullptr) *out1 = shadow.param[block].Matrix1;
    if (out2 != nullptr) *out2 = shadow.warp[block];
}

// Returns the fitted planes, which can differ from the Near and Far that GetShadowMapParam
// reports.
void GetShadowMapRange(int32_t block, float* nearPlane, float* farPlane) {
    if (!IsBlock(block)) return;
    if (nearPlane != nullptr) *nearPlane = shadow.nearPlane[block];
    if (farPlane != nullptr) *farPlane = shadow.farPlane[block];
}

void StoreShadowMapFit(int32_t block, const Eva::EmMatrix& matrix1, const Eva::EmMatrix& warp,
                       float nearPlane, float farPlane) {
    if (!IsBlock(block)) return;
    shadow.param[block].Matrix1 = matrix1;
    shadow.warp[block] = warp;
    shadow.nearPlane[block] = nearPlane;
    shadow.farPlane[block] = farPlane;
    // Goes to the renderer without a commit check; FitShadowMaps makes that check before it calls
    // this.
    RP::SetShadowBlock(block, RP::ShadowBlock{matrix1, warp, nearPlane, farPlane});
}

// ---- Renderer-bound blocks ----

void SetLayerShadow(const RP::LayerShadowParams& params) {
    Write(staged.layerShadow, params, &RP::SetLayerShadowParams);
}
RP::LayerShadowParams GetLayerShadow() {
    return Read(staged.layerShadow, &RP::GetLayerShadowParams);
}
void SetFlatShadowColor(const RP::Color& color) {
    Write(staged.flatShadow, color, &RP::SetFlatShadowColor);
}
RP::Color GetFlatShadowColor() {
    return Read(staged.flatShadow, &RP::GetFlatShadowColor);
}
void SetMotionBlur(const RP::MotionBlurParams& params) {
    Write(staged.motionBlur, params, &RP::SetMotionBlurParams);
}
RP::MotionBlurParams GetMotionBlur() {
    return Read(staged.motionBlur, &RP::GetMotionBlurParams);
}
void SetStageGlare(const RP::GlareParams& params) {
    Write(staged.stageGlare, params, &RP::SetStageGlareParams);
}
RP::GlareParams GetStageGlare() {
    return Read(staged.stageGlare, &RP::GetStageGlareParams);
}
void SetEffectGlare(const RP::GlareParams& params) {
    Write(staged.effectGlare, params, &RP::SetEffectGlareParams);
}
RP::GlareParams GetEffectGlare() {
    return Read(staged.effectGlare, &RP::GetEffectGlareParams);
}
void SetEdge(const RP::EdgeParams& params) {
    Write(staged.edge, params, &RP::SetEdgeParams);
}
RP::EdgeParams GetEdge() {
    return Read(staged.edge, &RP::GetEdgeParams);
}
void SetColorFilter(const RP::ColorFilterParams& params) {
    Write(staged.colorFilter, params, &RP::SetColorFilterParams);
}
RP::ColorFilterParams GetColorFilter() {
    return Read(staged.colorFilter, &RP::GetColorFilterParams);
}
// The pointer's target changes at the commit. One fetched earlier still points at the staged copy,
// and edits through it would no longer reach the renderer, so fetch it again after a commit or a
// reset.
RP::GradationParams* GetGradationFilter() {
    return IsCommitted() ? RP::GetGradationParams() : &staged.gradation;
}
// Follows the same staging rule as Write.
void SetDofEnable(int32_t word) {
    if (IsCommitted())
        RP::SetDofEnableWord(word);
    else
        staged.dof = word;
}
int32_t GetDofEnable() {
    return IsCommitted() ? RP::GetDofEnableWord() : staged.dof;
}
void SetDepthContrastEnable(int32_t word) {
    if (IsCommitted())
        RP::SetDepthContrastEnableWord(word);
    else
        staged.depthContrast = word;
}
int32_t GetDepthContrastEnable() {
    return IsCommitted() ? RP::GetDepthContrastEnableWord() : staged.depthContrast;
}
void SetSelfShadowColor(const RP::Color& color) {
    Write(staged.selfShadow, color, &RP::SetSelfShadowColor);
}
RP::Color GetSelfShadowColor() {
    return Read(staged.selfShadow, &RP::GetSelfShadowColor);
}

}  // namespace Prelk::Game::Battle::RenderParam
