// Material flag, render-state and parameter helpers.
#include "engine/em_material.h"

#include <cstdlib>
#include <cstring>

#include "engine/em_heap.h"

namespace Prelk::Eva {

// Counts a material's parameters, puts render states back after a draw, passes parameter calls to
// handlers, caches a matrix product and frees a data block. SaveSortKey must run before the
// matching restore, and the saved fields must be filled before RestoreRenderState, which only
// reads them. The flags choose which states are put back, so they must stay unchanged between
// applying and restoring.
int EmMaterialFlags::CountParameters() const {
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (textureFilterMask & (1u << i)) ++n;
    // Every switch writes back one named parameter; blending writes its type as well.
    static constexpr uint16_t kOneEach[] = {kBackFace, kTwoSidedRender, kAlphaTest,    kZWriteMask,
                                            kGlare,    kNoEdge,         kShimmer,      kBlur,
                                            kLowRez,   kLowRezSmoke,    kAlphaSortMask};
    for (uint16_t bit : kOneEach)
        if (flags & bit) ++n;
    // For example, filter mask 0x5 with alpha test, alpha blend and one animation channel counts 2
    // + 1 + 2 + 1 = 6.
    if (flags & kAlphaBlend) n += 2;
    // However many channel bits are set, they add one in total.
    if (animationChannels & kAnimationChannelMask) ++n;
    return n;
}

void EmMaterialBase::SaveSortKey(const EmDrawContext& context) {
    context.renderState->GetSortKey(sortKey);
}

void EmMaterialBase::RestoreSortKey(const EmDrawContext& context) {
    IEmRenderState* rs = context.renderState;
    rs->SetSortLayer(sortKey[0]);
    rs->SetSortGroup(sortKey[1]);
    rs->SetSortSubGroup(sortKey[2]);
    rs->SetSortOrder(sortKey[3]);
}

void EmMaterialBase::RestoreRenderState(const EmDrawContext& context) {
    IEmRenderState* rs = context.renderState;
    IEmShaderGlobals* sg = context.shaderGlobals;
    const bool alphaTest = flags.Has(EmMaterialFlags::kAlphaTest);
    const bool alphaBlend = flags.Has(EmMaterialFlags::kAlphaBlend);
    const bool glare = flags.Has(EmMaterialFlags::kGlare);
    if (alphaTest) {
        if (context.alphaToCoverage) rs->SetAlphaToCoverage(0);
        rs->SetAlphaTestEnable(savedAlphaTestEnable);
        rs->SetAlphaFunc(savedAlphaFunc, savedAlphaRef);
    }
    // A nonzero savedBlend leaves the blend state as it is.
    if (savedBlend == 0 && alphaBlend) rs->SetBlendState(0, kEmMaterialBlendOff);
    if (flags.Has(EmMaterialFlags::kBackFace)) rs->SetCullMode(savedCullMode);
    if (flags.Has(EmMaterialFlags::kShimmer)) rs->SetColorWriteMaskAt(savedColorWriteMask, 1);
    if (flags.Has(EmMaterialFlags::kZWriteMask)) {
        rs->SetDepthState(savedDepthTest, savedDepthWrite);
        rs->SetColorWriteMaskAt(savedColorWriteMask, 1);
    }
    if (sg->GetFadeColorWord() != 0) {
        if (glare) sg->EnableFadeColor(0);
        if (savedFade != 0 && (alphaTest || alphaBlend) && glare) {
            sg->SetFadeRange(savedFade, nullptr, nullptr, 0);
            rs->SetColorWriteMaskAt(savedColorWriteMask, 1);
        }
    }
    if (sg->GetFadeRangeEnable() != 0) sg->EnableFadeRange(0);
    // One given filter is enough to reset all four samplers.
    if (flags.textureFilterMask & 0xF)
        for (int s = 0; s < 4; ++s) rs->SetSamplerFilter(s, 1, 1, 2, 1);
    RestoreSortKey(context);
}

int EmMaterialBase::SetParameter(int id, const float* values, int count) {
    int result = 0;
    // Every handler receives the value, but only the last one's result is returned; without
    // handlers it is 0.
    for (IEmMaterialParameterHandler* h : parameterHandlers)
        result = h->SetParameter(id, values, count);
    return result;
}

int EmMaterialBase::GetParameter(int id, float* values, int count) {
    int result = 0;
    for (IEmMaterialParameterHandler* h : parameterHandlers) {
        result = h->GetParameter(id, values, count);
        // The first handler answering 1 ends the search, so handler order matters when several
        // know the same id.
        if (result == 1) return 1;
    }
    return result;
}

void EmTransformCache::SetFirst(const float* m) {
    std::memcpy(&first_.m[0][0], m, sizeof first_.m);
    dirty_ = true;
}

void EmTransformCache::SetSecond(const float* m) {
    std::memcpy(&second_.m[0][0], m, sizeof second_.m);
    dirty_ = true;
}

void EmTransformCache::GetProduct(float* destination) {
    // Starts out dirty, so the first call multiplies; later calls copy the stored product until a
    // matrix is set again.
    if (dirty_) {
        EmMatrixMultiply(product_, first_, second_);
        dirty_ = false;
    }
    std::memcpy(destination, &product_, sizeof product_);
}

EmMaterialHolder::~EmMaterialHolder() {
    if (!data_) return;
    // The block must go back to the allocator it came from, as recorded at construction.
    if (engineHeap_)
        EmHeap::GetInstance()->Free(data_);
    else
        std::free(data_);
}

}  // namespace Prelk::Eva
