// The parts of the renderer's materials that live with the engine core: the material flag
// record and its parameter count, the save and restore of the render sort key and of the render
// states around a material's drawing, the forwarding of parameter calls to the material's
// handlers, and the cached product of two matrices used when a material is applied.
// The renderer's render state and shader globals are reached through the two interfaces below.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/em_math.h"

namespace Prelk::Eva {

struct EmMaterialFlags {
    enum : uint16_t {
        kBackFace = 0x0001,
        kTwoSidedRender = 0x0002,
        kAlphaTest = 0x0004,
        kAlphaBlend = 0x0008,
        kZWriteMask = 0x0020,
        kGlare = 0x0040,
        kNoEdge = 0x0080,
        kShimmer = 0x0100,
        kBlur = 0x0200,
        kLowRez = 0x0400,
        kLowRezSmoke = 0x0800,
        kAlphaSortMask = 0x1000,
    };
    static constexpr uint32_t kAnimationChannelMask = 0xFFFFF;  // bits 0-19

    uint16_t flags = 0;
    uint8_t alphaTestRef = 0;
    uint8_t alphaBlendType = 0;
    uint8_t textureFilterMask = 0;  // bits 0-3: "TextureFilter0" to "TextureFilter3" given
    uint8_t textureFilters[4] = {};
    uint32_t animationChannels = 0;

    void SetBackFace(int on) { Set(kBackFace, on); }
    void SetTwoSidedRender(int on) { Set(kTwoSidedRender, on); }
    void SetZWriteMask(int on) { Set(kZWriteMask, on); }
    void SetShimmer(int on) { Set(kShimmer, on); }
    void SetBlur(int on) { Set(kBlur, on); }
    void SetLowRez(int on) { Set(kLowRez, on); }
    void SetLowRezSmoke(int on) { Set(kLowRezSmoke, on); }
    void SetAlphaSortMask(int on) { Set(kAlphaSortMask, on); }
    bool Has(uint16_t bit) const { return (flags & bit) != 0; }

    // The number of named parameters the material writes back.
    int CountParameters() const;
    void Clear() { *this = EmMaterialFlags{}; }

private:
    void Set(uint16_t bit, int on) {
        flags = static_cast<uint16_t>(on ? flags | bit : flags & ~bit);
    }
};

// What the material helpers ask of the renderer's render state (each setter records its render
// command and caches the value).
class IEmRenderState {
public:
    virtual ~IEmRenderState() = default;
    virtual void GetSortKey(int parts[4]) const = 0;  // layer, group, sub-group, order
    virtual void SetSortLayer(int v) = 0;
    virtual void SetSortGroup(int v) = 0;
    virtual void SetSortSubGroup(int v) = 0;
    virtual void SetSortOrder(int v) = 0;
    virtual void SetAlphaToCoverage(uint32_t enable) = 0;
    virtual void SetAlphaTestEnable(int enable) = 0;
    virtual void SetAlphaFunc(int function, int reference) = 0;
    virtual void SetBlendState(int target, uint32_t packed) = 0;
    virtual void SetCullMode(int mode) = 0;
    virtual void SetColorWriteMaskAt(uint32_t mask, int target) = 0;
    virtual void SetDepthState(int testEnable, int writeEnable) = 0;
    virtual void SetSamplerFilter(int sampler, int minFilter, int magFilter, int mipFilter,
                                  int maxAnisotropy) = 0;
};

// What they ask of the renderer's shader globals.
class IEmShaderGlobals {
public:
    virtual ~IEmShaderGlobals() = default;
    virtual int GetFadeColorWord() const = 0;
    virtual int GetFadeRangeEnable() const = 0;
    virtual void EnableFadeColor(int on) = 0;
    virtual void EnableFadeRange(int on) = 0;
    virtual void SetFadeRange(int enable, const float* nearValue, const float* farValue,
                              int commit) = 0;
};

struct EmDrawContext {
    IEmRenderState* renderState = nullptr;
    IEmShaderGlobals* shaderGlobals = nullptr;
    int alphaToCoverage = 0;
};

// A parameter handler of a material: slot 1 reads a parameter, slot 2 writes it.
class IEmMaterialParameterHandler {
public:
    virtual ~IEmMaterialParameterHandler() = default;
    virtual int GetParameter(int id, float* values, int count) = 0;
    virtual int SetParameter(int id, const float* values, int count) = 0;
};

// ONE, ADD, ZERO for colour and alpha (the render state names the same word kEmBlendOff).
constexpr uint32_t kEmMaterialBlendOff = 0x01220122u;

// The engine-side half of the renderer's material (render/assets/em_material.h): its flag record,
// the saved sort key and render states, and the forwarding to its parameter handlers.
class EmMaterialBase {
public:
    void SaveSortKey(const EmDrawContext& context);
    void RestoreSortKey(const EmDrawContext& context);
    // Run after the material has been drawn: puts back what applying it changed.
    void RestoreRenderState(const EmDrawContext& context);
    int SetParameter(int id, const float* values, int count);
    int GetParameter(int id, float* values, int count);

    EmMaterialFlags flags;
    int sortKey[4] = {};
    uint32_t savedBlend = 0;  // 0: none
    int savedCullMode = 0;
    int savedAlphaTestEnable = 0;
    int savedAlphaFunc = 0;
    int savedAlphaRef = 0;
    int savedDepthTest = 0;
    int savedDepthWrite = 0;
    int savedFade = 0;
    uint32_t savedColorWriteMask = 0;
    std::vector<IEmMaterialParameterHandler*> parameterHandlers;  // not owned
};

// Two matrices whose product is recomputed only after one of them changed.
class EmTransformCache {
public:
    void SetFirst(const float* m);
    void SetSecond(const float* m);
    void GetProduct(float* destination);
    bool IsDirty() const { return dirty_; }

private:
    EmMatrix first_;
    EmMatrix second_;
    EmMatrix product_;
    bool dirty_ = true;
};

// Owns one data block, from the engine heap or the runtime library.
class EmMaterialHolder {
public:
    EmMaterialHolder(void* data, bool fromEngineHeap) : data_(data), engineHeap_(fromEngineHeap) {}
    ~EmMaterialHolder();
    EmMaterialHolder(const EmMaterialHolder&) = delete;
    EmMaterialHolder& operator=(const EmMaterialHolder&) = delete;
    void* GetData() const { return data_; }

private:
    void* data_;
    bool engineHeap_;
};

}  // namespace Prelk::Eva
