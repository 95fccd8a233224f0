// The render state: the caching front of the platform's render-command writer through which
// the renderer records device work. So far it carries the sort keys (which decide the order the
// recorded lists execute in) with their stack, the depth and blend states, what texture and
// render-target binding need (sampler filters and addressing, textures, render targets, depth
// surface), the stencil, colour-write and cull states, the frame's view camera, the vertex
// shaders' float constants, the texture-filter option fields the filter setter reads, and the
// queues of device objects released at the render thread's safe point.
#pragma once

#include <cstdint>

#include "engine/em_math.h"
#include "platform/afx_command_buffer.h"
#include "render/core/em_pointer_ring.h"
#include "render/core/em_texture_release.h"

namespace Prelk::D3D9 {
class Surface;
class Texture;
}  // namespace Prelk::D3D9

namespace Prelk::Eva {

// Sampler filter values (texture filter types of the device).
inline constexpr uint32_t kEmFilterNone = 0;
inline constexpr uint32_t kEmFilterPoint = 1;
inline constexpr uint32_t kEmFilterLinear = 2;
inline constexpr uint32_t kEmFilterAnisotropic = 3;
// The packed filter word of an anisotropic sampler: bit 24 tells the platform to use
// anisotropic minification with linear magnification and mip filtering.
inline constexpr uint32_t kEmFilterWordAnisotropic = 0x01020202u;
inline constexpr uint32_t kEmFilterAnisotropicFlag = 0x01000000u;

inline constexpr uint32_t kEmTextureReleaseQueueCapacity = 1024;

// Packed blend words (source, operation and destination factors for colour and alpha).
inline constexpr uint32_t kEmBlendOff = 0x01220122u;
inline constexpr uint32_t kEmBlendAlpha = 0x06250625u;

// Device values of the stencil, cull and sampler-address states.
inline constexpr uint32_t kEmCompareAlways = 8;
inline constexpr uint32_t kEmStencilKeep = 1;
inline constexpr uint32_t kEmStencilReplace = 3;
inline constexpr uint32_t kEmCullNone = 1;
inline constexpr uint32_t kEmCullCounterClockwise = 3;
inline constexpr uint32_t kEmAddressWrap = 1;
inline constexpr uint32_t kEmAddressClamp = 3;

// The four parts of a command list's sort key; lists execute in ascending key order.
struct EmSortKeyParts {
    uint32_t layer = 0;
    uint32_t group = 0;
    uint32_t subGroup = 0;
    uint32_t order = 0;
};
// Only the low 2 bits of the layer, 6 of the group, 4 of the sub-group and 20 of the order
// survive.
uint32_t EmPackSortKey(const EmSortKeyParts& parts);
EmSortKeyParts EmSplitSortKey(uint32_t key);
inline constexpr uint32_t kEmTargetReleaseQueueCapacity = 64;
inline constexpr uint32_t kEmCachedRenderTargets = 2;

// The device objects of a render target whose slot is gone while the render thread may still
// draw with them.
struct EmTargetRelease {
    D3D9::Texture* texture;
    D3D9::Surface* surface;
};

class EmRenderState {
public:
    EmRenderState();
    ~EmRenderState();
    EmRenderState(const EmRenderState&) = delete;
    EmRenderState& operator=(const EmRenderState&) = delete;

    // The arena the writer records into (null detaches it). Without an arena nothing is
    // recorded.
    void AttachArena(Afx::CommandArena* arena);
    Afx::CommandBuffer* GetWriter() { return &writer_; }
    bool CanRecord() const { return writer_.GetArena() != nullptr; }

    // Records the filter word and the maximum anisotropy of a sampler; the texture-filter
    // option (override and anisotropy level) takes precedence over the values asked for.
    void SetSamplerFilter(uint32_t sampler, uint32_t min, uint32_t mag, uint32_t mip,
                          uint32_t maxAnisotropy);
    void SetTexture(uint32_t stage, D3D9::Texture* texture);
    // The surface is cached for targets 0 and 1.
    void SetRenderTarget(uint32_t index, D3D9::Surface* surface);
    void SetDepthStencilSurface(D3D9::Surface* surface);
    D3D9::Surface* GetRenderTarget(uint32_t index) const {
        return index < kEmCachedRenderTargets ? renderTargets_[index] : nullptr;
    }

    // Sort keys. The part setters store one part and record nothing.
    uint32_t SetSortLayer(uint32_t v) { return key_.layer = v; }
    uint32_t SetSortGroup(uint32_t v) { return key_.group = v; }
    uint32_t SetSortSubGroup(uint32_t v) { return key_.subGroup = v; }
    uint32_t SetSortOrder(uint32_t v) { return key_.order = v; }
    const EmSortKeyParts& GetSortKeyParts() const { return key_; }
    // Packs the parts into the writer's key word and opens a new command list under it.
    void ApplySortKey();
    void SetSortKeyParts(uint32_t layer, uint32_t group, uint32_t subGroup, uint32_t order);
    // Writes the whole key word and splits it into the parts; the next list opened uses it.
    void SetSortKey(uint32_t key);
    // A push onto a full stack (31 keys) is dropped; the packed key is returned either way.
    uint32_t PushSortKey();
    // An empty stack gives its bottom slot again. Returns the layer.
    uint32_t PopSortKey();
    // The group numbers of the pass kinds; entry 0 is the main scene's group.
    void SetPassGroup(uint32_t kind, uint32_t group) {
        if (kind < kEmPassKinds) passGroups_[kind] = group;
    }
    uint32_t GetPassGroup(uint32_t kind) const {
        return kind < kEmPassKinds ? passGroups_[kind] : 0;
    }

    // Depth and blend states: recorded, then kept.
    void SetDepthState(uint32_t zEnable, uint32_t zWriteEnable);
    void GetDepthState(uint32_t* zEnable, uint32_t* zWriteEnable) const;
    void SetBlendState(uint32_t target, uint32_t word);
    uint32_t GetBlendState(uint32_t target) const { return target < 2 ? blend_[target] : 0; }
    // Stencil, colour-write and cull states: recorded, then kept. The stencil function writes
    // the function, reference and read mask, then the write mask.
    void SetStencilEnable(uint32_t enable);
    void SetStencilFunc(uint32_t ref, uint32_t func, uint32_t mask, uint32_t writeMask);
    void SetStencilOp(uint32_t fail, uint32_t zFail, uint32_t pass);
    uint32_t GetStencilEnable() const { return stencilEnable_; }
    void GetStencilFunc(uint32_t* ref, uint32_t* func, uint32_t* mask, uint32_t* writeMask) const;
    void GetStencilOp(uint32_t* fail, uint32_t* zFail, uint32_t* pass) const;
    void SetColorWriteMask(uint32_t mask) { SetColorWriteMaskAt(mask, 0); }
    // Targets 0 and 1 are kept; other targets are recorded only.
    void SetColorWriteMaskAt(uint32_t mask, uint32_t target);
    uint32_t GetColorWriteMask(uint32_t target) const {
        return target < 2 ? colorWriteMask_[target] : 0;
    }
    void SetCullMode(uint32_t mode);
    uint32_t GetCullMode() const { return cullMode_; }
    // Addressing in u and v; w wraps.
    void SetSamplerAddress(uint32_t sampler, uint32_t u, uint32_t v);

    // The camera the frame's scene is drawn from: kept for the passes that build their
    // transforms from it.
    void SetViewCamera(const EmMatrix& view, const EmMatrix& projection) {
        view_ = view;
        projection_ = projection;
    }
    const EmMatrix& GetViewMatrix() const { return view_; }
    const EmMatrix& GetProjectionMatrix() const { return projection_; }
    // One vector register of the vertex shaders' float constants: recorded, then kept. A
    // register beyond the device's 256 is dropped.
    void SetVertexConstant(uint32_t reg, const float value[4]);
    // The kept vector (zeros for a register never set or beyond 256).
    const float* GetVertexConstant(uint32_t reg) const;

    // Written every frame from the texture-filter graphics option.
    void SetTextureFilterOverride(int32_t value) { textureFilterOverride_ = value; }
    void SetAnisotropyLevel(int32_t value) { anisotropyLevel_ = value; }
    int32_t GetTextureFilterOverride() const { return textureFilterOverride_; }
    int32_t GetAnisotropyLevel() const { return anisotropyLevel_; }

    // Textures whose device texture is released when the queues are drained, in queue order
    // (the ring holds IEmTextureRelease pointers).
    void QueueTextureRelease(IEmTextureRelease* texture) { textureReleases_.Push(texture); }
    EmPointerRing* GetTextureReleaseQueue() { return &textureReleases_; }
    // Render-target device objects; the queue takes ownership of the record.
    void QueueTargetRelease(const EmTargetRelease& objects);
    uint32_t GetQueuedTargetReleases() { return targetReleases_.GetCount(); }
    // Releases the device objects of everything queued when the drain started.
    void DrainReleaseQueues();

private:
    static constexpr uint32_t kEmPassKinds = 7;
    static constexpr uint32_t kKeyStackSize = 31;
    static constexpr uint32_t kVertexConstantRegisters = 256;

    Afx::CommandBuffer writer_;
    uint32_t zEnable_ = 1;
    uint32_t zWriteEnable_ = 1;
    uint32_t blend_[2] = {kEmBlendOff, kEmBlendOff};
    uint32_t stencilEnable_ = 0;
    uint32_t stencilFunc_ = kEmCompareAlways;
    uint32_t stencilRef_ = 0;
    uint32_t stencilMask_ = 0xFFFFFFFFu;
    uint32_t stencilWriteMask_ = 0xFFFFFFFFu;
    uint32_t stencilOp_[3] = {kEmStencilKeep, kEmStencilKeep, kEmStencilKeep};
    uint32_t colorWriteMask_[2] = {15, 15};
    uint32_t cullMode_ = kEmCullCounterClockwise;
    EmSortKeyParts key_;
    uint32_t keyStack_[kKeyStackSize] = {};
    uint32_t keyCount_ = 0;
    uint32_t passGroups_[kEmPassKinds] = {0, 1, 2, 3, 4, 5, 6};
    int32_t textureFilterOverride_ = 0;
    int32_t anisotropyLevel_ = 0;
    D3D9::Surface* renderTargets_[kEmCachedRenderTargets] = {nullptr, nullptr};
    EmMatrix view_;
    EmMatrix projection_;
    float vertexConstants_[kVertexConstantRegisters][4] = {};
    EmPointerRing textureReleases_{kEmTextureReleaseQueueCapacity};
    EmPointerRing targetReleases_{kEmTargetReleaseQueueCapacity};
};

}  // namespace Prelk::Eva
