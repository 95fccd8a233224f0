// The render state: the caching front of the platform's render-command writer through which
// the renderer records device work. Each setter records its command (or two) and keeps a shadow
// copy of the value; the sort-key operations decide the order in which the recorded lists
// execute. It also keeps the frame's view camera and the vertex shaders' float constants for the
// passes that read them back, and the queues of device objects released at the render thread's
// safe point.
#pragma once

#include <cstdint>

#include "engine/em_math.h"
#include "platform/afx_command_buffer.h"
#include "render/core/em_deferred_release_queues.h"

namespace Prelk::D3D9 {
class Surface;
class Texture;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class VertexShader;
class PixelShader;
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
// The default sampler: point minification and magnification, linear mips; wrap in u, v and w.
inline constexpr uint32_t kEmFilterWordDefault = 0x00020101u;
inline constexpr uint32_t kEmFilterWordLinear = 0x00020202u;
inline constexpr uint32_t kEmAddressWordWrap = 0x010101u;

inline constexpr uint32_t kEmTextureReleaseQueueCapacity =
    DeferredReleaseQueues::kCapacities[DeferredReleaseQueues::kTextures];
inline constexpr uint32_t kEmTargetReleaseQueueCapacity =
    DeferredReleaseQueues::kCapacities[DeferredReleaseQueues::kRenderTargets];

// Packed blend words (source, operation and destination factors for colour and alpha).
inline constexpr uint32_t kEmBlendOff = 0x01220122u;
inline constexpr uint32_t kEmBlendAlpha = 0x06250625u;
inline constexpr uint32_t kEmBlendAdd = 0x02250225u;
inline constexpr uint32_t kEmBlendSubtract = 0x02650265u;

// Device values of the depth, stencil, alpha, cull and sampler-address states.
inline constexpr uint32_t kEmCompareLessEqual = 4;
inline constexpr uint32_t kEmCompareAlways = 8;
inline constexpr uint32_t kEmStencilKeep = 1;
inline constexpr uint32_t kEmStencilReplace = 3;
inline constexpr uint32_t kEmCullNone = 1;
inline constexpr uint32_t kEmCullCounterClockwise = 3;
inline constexpr uint32_t kEmAddressWrap = 1;
inline constexpr uint32_t kEmAddressClamp = 3;
// StretchRect filter.
inline constexpr uint32_t kEmStretchLinear = 2;

// The blend sub-groups of a group set up for the frame, and the orders of their head and tail
// lists; drawers in them use the orders between.
inline constexpr uint32_t kEmSubGroupAlpha = 5;
inline constexpr uint32_t kEmSubGroupAdd = 6;
inline constexpr uint32_t kEmSubGroupSubtract = 7;
inline constexpr uint32_t kEmOrderHead = 0;
inline constexpr uint32_t kEmOrderTail = 0xFFFFFu;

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
inline constexpr uint32_t kEmCachedRenderTargets = 2;

struct EmViewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

class EmRenderState {
public:
    static constexpr uint32_t kEmPassKinds = 7;
    static constexpr uint32_t kKeyStackSize = 31;

    EmRenderState();
    ~EmRenderState();
    EmRenderState(const EmRenderState&) = delete;
    EmRenderState& operator=(const EmRenderState&) = delete;

    // The arena the writer records into (null detaches it). Without an arena nothing is
    // recorded.
    void AttachArena(Afx::CommandArena* arena);
    Afx::CommandBuffer* GetWriter() { return &writer_; }
    bool CanRecord() const { return writer_.GetArena() != nullptr; }
    // Whether a command recorded now lands in a list.
    bool IsListOpen() const { return CanRecord() && writer_.GetArena()->IsListOpen(); }

    // The cached states of a fresh view of that size (nothing recorded).
    void InitStates(uint32_t width, uint32_t height);
    // Records and caches the default states, sixteen samplers and the render system's screen as
    // the viewport.
    void ApplyDefaultStates();
    // Copies every cached state, key part, the key stack, the pass groups and the texture-filter
    // fields of another state; its writer, arena and queues stay its own.
    void CopyStatesFrom(const EmRenderState& other);

    // ---- the command stream ----
    // The frame's start: the render system's draw count is zeroed, a list opens under key 0 and
    // the blend sub-groups of layers 0 to 3 in the main scene's group are set up.
    void BeginFrame();
    // Head and tail lists of sub-groups 6 (additive), 7 (subtractive) and 5 (alpha) of the group;
    // afterwards a list is open under (0, passGroups[0], 0, 0).
    void SetupBlendSubGroups(uint32_t layer, uint32_t group);
    // Closes the current list.
    void EndCommandList();
    // An inline block of the current list that execution skips; null without an arena or room.
    void* AllocCommandData(uint32_t size, uint32_t alignment);

    // ---- sort keys; the part setters store one part and record nothing ----
    uint32_t SetSortLayer(uint32_t v) { return key_.layer = v; }
    uint32_t SetSortGroup(uint32_t v) { return key_.group = v; }
    uint32_t SetSortSubGroup(uint32_t v) { return key_.subGroup = v; }
    uint32_t SetSortOrder(uint32_t v) { return key_.order = v; }
    // The order from a depth between near and far: 0xFFFFE at near (and before), 1 at far (and
    // beyond), so the farthest draw first between a blend sub-group's head and tail.
    uint32_t SetSortOrderByDepth(float depth, float nearDepth, float farDepth);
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
        if (kind < kEmPassKinds) states_.passGroups[kind] = group;
    }
    uint32_t GetPassGroup(uint32_t kind) const {
        return kind < kEmPassKinds ? states_.passGroups[kind] : 0;
    }

    // ---- cached states: recorded, then kept; Reapply records the kept values again ----
    void SetDepthState(uint32_t zEnable, uint32_t zWriteEnable);
    void GetDepthState(uint32_t* zEnable, uint32_t* zWriteEnable) const;
    void ReapplyDepthState() { SetDepthState(states_.zEnable, states_.zWriteEnable); }
    void SetDepthFunc(uint32_t func);
    uint32_t GetDepthFunc() const { return states_.zFunc; }
    void ReapplyDepthFunc() { SetDepthFunc(states_.zFunc); }
    // The stencil function writes the function, reference and read mask, then the write mask.
    void SetStencilEnable(uint32_t enable);
    void SetStencilFunc(uint32_t ref, uint32_t func, uint32_t mask, uint32_t writeMask);
    void SetStencilOp(uint32_t fail, uint32_t zFail, uint32_t pass);
    uint32_t GetStencilEnable() const { return states_.stencilEnable; }
    void GetStencilFunc(uint32_t* ref, uint32_t* func, uint32_t* mask, uint32_t* writeMask) const;
    void GetStencilOp(uint32_t* fail, uint32_t* zFail, uint32_t* pass) const;
    void ReapplyStencilEnable() { SetStencilEnable(states_.stencilEnable); }
    void ReapplyStencilFunc();
    void ReapplyStencilOp();
    // Targets 0 and 1 are kept; other targets are recorded only and read back as 0.
    void SetBlendState(uint32_t target, uint32_t word);
    uint32_t GetBlendState(uint32_t target) const {
        return target < kEmCachedRenderTargets ? states_.blend[target] : 0;
    }
    void ReapplyBlendState(uint32_t target) { SetBlendState(target, GetBlendState(target)); }
    void SetAlphaTestEnable(uint32_t enable);
    uint32_t GetAlphaTestEnable() const { return states_.alphaTestEnable; }
    void ReapplyAlphaTestEnable() { SetAlphaTestEnable(states_.alphaTestEnable); }
    void SetAlphaFunc(uint32_t func, uint32_t ref);
    void GetAlphaFunc(uint32_t* func, uint32_t* ref) const;
    void ReapplyAlphaFunc() { SetAlphaFunc(states_.alphaFunc, states_.alphaRef); }
    void SetColorWriteMask(uint32_t mask) { SetColorWriteMaskAt(mask, 0); }
    void SetColorWriteMaskAt(uint32_t mask, uint32_t target);
    uint32_t GetColorWriteMask(uint32_t target) const {
        return target < kEmCachedRenderTargets ? states_.colorWriteMask[target] : 0;
    }
    void ReapplyColorWriteMask(uint32_t target) {
        SetColorWriteMaskAt(GetColorWriteMask(target), target);
    }
    void SetCullMode(uint32_t mode);
    uint32_t GetCullMode() const { return states_.cullMode; }
    void ReapplyCullMode() { SetCullMode(states_.cullMode); }
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ,
                     float maxZ);
    const EmViewport& GetViewport() const { return states_.viewport; }
    // The surface is cached for targets 0 and 1.
    void SetRenderTarget(uint32_t index, D3D9::Surface* surface);
    D3D9::Surface* GetRenderTarget(uint32_t index) const {
        return index < kEmCachedRenderTargets ? states_.renderTargets[index] : nullptr;
    }

    // ---- recorded only ----
    void SetAlphaToCoverage(uint32_t enable);
    // Records the filter word and the maximum anisotropy of a sampler; the texture-filter
    // option (override and anisotropy level) takes precedence over the values asked for.
    void SetSamplerFilter(uint32_t sampler, uint32_t min, uint32_t mag, uint32_t mip,
                          uint32_t maxAnisotropy);
    // Addressing in u and v; w wraps.
    void SetSamplerAddress(uint32_t sampler, uint32_t u, uint32_t v);
    void SetSamplerAddressUVW(uint32_t sampler, uint32_t u, uint32_t v, uint32_t w);
    void SetSamplerBorderColor(uint32_t sampler, uint32_t color);
    void SetClipPlaneEnable(uint32_t mask);
    void SetClipPlane(uint32_t index, const float plane[4]);
    void SetDepthBias(float bias, float slopeScaleBias);
    void SetVertexDeclaration(D3D9::VertexDeclaration* declaration);
    void SetVertexShader(D3D9::VertexShader* shader);
    void SetPixelShader(D3D9::PixelShader* shader);
    void SetTexture(uint32_t stage, D3D9::Texture* texture);
    void SetDepthStencilSurface(D3D9::Surface* surface);
    void RestoreDefaultTargets();
    // The stream number is ignored: stream 0.
    void SetStreamSource(D3D9::VertexBuffer* buffer, uint32_t stream, uint32_t offset,
                         uint32_t stride);
    void SetIndices(D3D9::IndexBuffer* buffer);
    // Constants are copied into the stream, float vectors 16-byte aligned.
    void SetVsConstants(uint32_t start, const float* data, uint32_t count);
    void SetVsBoolConstants(uint32_t start, const int32_t* data, uint32_t count);
    void SetPsConstants(uint32_t start, const float* data, uint32_t count);
    void SetPsBoolConstants(uint32_t start, const int32_t* data, uint32_t count);
    // The header of a vertex float-constant command; the vectors follow with WriteConstantData.
    // Returns the vectors promised (0 when nothing was recorded).
    uint32_t BeginVsConstants(uint32_t start, uint32_t count);
    void WriteConstantData(const float* data, uint32_t count);
    // The colour (ARGB) as four floats r, g, b, a.
    void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil);
    void StretchRect(D3D9::Surface* source, const Afx::CommandRect* sourceRect,
                     D3D9::Surface* destination, const Afx::CommandRect* destinationRect);
    void DrawPrimitive(uint32_t type, uint32_t primitiveCount);
    void DrawIndexedPrimitive(uint32_t type, uint32_t vertexCount, uint32_t primitiveCount);
    // The vertices already lie in this frame's stream.
    void DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride);
    void DrawIndexedPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                uint32_t stride, uint32_t vertexCount, const uint16_t* indices);
    // Copy the vertices (and 16-bit indices) into the stream first; only line lists to triangle
    // fans are drawn, any other type records nothing.
    void DrawPrimitiveUPCopy(uint32_t type, uint32_t primitiveCount, const void* vertices,
                             uint32_t stride);
    void DrawIndexedPrimitiveUPCopy(uint32_t type, uint32_t vertexCount, uint32_t primitiveCount,
                                    const uint16_t* indices, const void* vertices,
                                    uint32_t stride);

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
    void SetTextureFilterOverride(int32_t value) { states_.textureFilterOverride = value; }
    void SetAnisotropyLevel(int32_t value) { states_.anisotropyLevel = value; }
    int32_t GetTextureFilterOverride() const { return states_.textureFilterOverride; }
    int32_t GetAnisotropyLevel() const { return states_.anisotropyLevel; }

    // The deferred release queues (textures, vertex buffers, index buffers, render targets).
    DeferredReleaseQueues* GetReleaseQueues() { return &releaseQueues_; }
    void QueueTextureRelease(IEmTextureRelease* texture) { releaseQueues_.PushTexture(texture); }
    EmPointerRing* GetTextureReleaseQueue() {
        return releaseQueues_.GetQueue(DeferredReleaseQueues::kTextures);
    }
    // Render-target device objects; the queue takes ownership of the record.
    void QueueTargetRelease(const EmTargetRelease& objects) {
        releaseQueues_.PushRenderTarget(objects);
    }
    uint32_t GetQueuedTargetReleases() {
        return releaseQueues_.GetCount(DeferredReleaseQueues::kRenderTargets);
    }
    // Releases the device objects of everything queued when the drain started.
    void DrainReleaseQueues() { releaseQueues_.Drain(); }

private:
    static constexpr uint32_t kVertexConstantRegisters = 256;

    // Everything a view copy takes over, in one block.
    struct CachedStates {
        uint32_t zEnable = 1;
        uint32_t zWriteEnable = 1;
        uint32_t zFunc = kEmCompareLessEqual;
        uint32_t stencilEnable = 0;
        uint32_t stencilFunc = kEmCompareAlways;
        uint32_t stencilRef = 0;
        uint32_t stencilMask = 0xFFFFFFFFu;
        uint32_t stencilWriteMask = 0xFFFFFFFFu;
        uint32_t stencilOp[3] = {kEmStencilKeep, kEmStencilKeep, kEmStencilKeep};
        uint32_t blend[kEmCachedRenderTargets] = {kEmBlendOff, kEmBlendOff};
        uint32_t alphaTestEnable = 0;
        uint32_t alphaFunc = kEmCompareAlways;
        uint32_t alphaRef = 0;
        uint32_t colorWriteMask[kEmCachedRenderTargets] = {15, 15};
        uint32_t cullMode = kEmCullCounterClockwise;
        EmViewport viewport{0, 0, 1280, 720, 0.0f, 1.0f};
        D3D9::Surface* renderTargets[kEmCachedRenderTargets] = {nullptr, nullptr};
        uint32_t passGroups[kEmPassKinds] = {0, 1, 2, 3, 4, 5, 6};
        int32_t textureFilterOverride = 0;
        int32_t anisotropyLevel = 0;
    };

    Afx::CommandBuffer writer_;
    CachedStates states_;
    EmSortKeyParts key_;
    uint32_t keyStack_[kKeyStackSize] = {};
    uint32_t keyCount_ = 0;
    EmMatrix view_;
    EmMatrix projection_;
    float vertexConstants_[kVertexConstantRegisters][4] = {};
    DeferredReleaseQueues releaseQueues_;
};

}  // namespace Prelk::Eva
