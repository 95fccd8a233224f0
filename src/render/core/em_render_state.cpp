// Render state recording.
#include "render/core/em_render_state.h"

#include <cstring>

#include "render/core/em_render_system.h"

namespace Prelk::Eva {

namespace {

constexpr uint32_t kSamplerCount = 16;
// The range of orders a depth maps onto: 1 to 0xFFFFE, between a sub-group's head and tail.
constexpr long double kDepthOrderSpan = 1048573.0L;

}  // namespace

// Brings up the writer with no arena attached; AttachArena supplies one later, and a null arena
// there detaches it again.
EmRenderState::EmRenderState() {
    writer_.Init();
}

EmRenderState::~EmRenderState() {
    writer_.DetachArena();
    writer_.Term();
}

void EmRenderState::AttachArena(Afx::CommandArena* arena) {
    if (arena != nullptr)
        writer_.SetArena(arena);
    else
        writer_.DetachArena();
}

// Layout from the top bit: layer 2 bits, group 6, sub-group 4, order 20. Layer 1, group 2,
// sub-group 3, order 5 gives high = 0x423 and the key 0x42300005. Bits beyond a field's width are
// cut off and never spill into a neighbour, so group 64 packs as group 0 and layer 4 as layer 0.
uint32_t EmPackSortKey(const EmSortKeyParts& p) {
    const uint32_t high = (p.layer << 10) | ((p.group << 4) & 0x3FFu) | (p.subGroup & 0xFu);
    return (high << 20) | (p.order & 0xFFFFFu);
}

// The inverse of EmPackSortKey for parts that fit their fields: 0x42300005 splits into 1, 2, 3, 5.
// Parts that were too wide come back truncated.
EmSortKeyParts EmSplitSortKey(uint32_t key) {
    return EmSortKeyParts{key >> 30, (key >> 24) & 0x3Fu, (key >> 20) & 0xFu, key & 0xFFFFFu};
}

// ---- states of a view ----

void EmRenderState::InitStates(uint32_t width, uint32_t height) {
    // Only the cache, the current key and the stack depth are reset; nothing is recorded, so the
    // stream learns these values only when a setter runs. vertexConstants_ keeps its contents.
    const CachedStates defaults;
    states_ = defaults;
    states_.viewport = EmViewport{0, 0, width, height, 0.0f, 1.0f};
    key_ = EmSortKeyParts{};
    keyCount_ = 0;
}

// Goes through the setters so that the stream and the cache agree afterwards. Blend and colour
// mask are set for target 0 alone. The render system must already exist, because its viewport size
// is read at the end without a null check.
void EmRenderState::ApplyDefaultStates() {
    SetDepthState(1, 1);
    SetDepthFunc(kEmCompareLessEqual);
    SetStencilEnable(0);
    SetStencilFunc(0, kEmCompareAlways, 0xFFFFFFFFu, 0xFFFFFFFFu);
    SetStencilOp(kEmStencilKeep, kEmStencilKeep, kEmStencilKeep);
    SetBlendState(0, kEmBlendOff);
    SetAlphaTestEnable(0);
    SetAlphaFunc(kEmCompareAlways, 0);
    SetColorWriteMaskAt(15, 0);
    SetCullMode(kEmCullCounterClockwise);
    if (CanRecord()) {
        // Sampler words go straight to the writer and are not kept in states_, so CopyStatesFrom
        // does not carry them over. The override and the anisotropy level are read from states_
        // and must be in place before this runs.
        for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler) {
            if (states_.textureFilterOverride != 0) {
                writer_.SetSamplerFilter(sampler, states_.anisotropyLevel < 2
                                                      ? kEmFilterWordLinear
                                                      : kEmFilterWordAnisotropic);
                writer_.SetSamplerMaxAnisotropy(sampler,
                                                static_cast<uint32_t>(states_.anisotropyLevel));
            } else {
                writer_.SetSamplerFilter(sampler, kEmFilterWordDefault);
                writer_.SetSamplerMaxAnisotropy(sampler, 1);
            }
            writer_.SetSamplerAddress(sampler, kEmAddressWordWrap);
        }
    }
    const EmRenderSystem* system = EmRenderSystem::GetInstance();
    SetViewport(0, 0, static_cast<uint32_t>(system->GetViewportWidth()),
                static_cast<uint32_t>(system->GetViewportHeight()), 0.0f, 1.0f);
}

// Copies the cached view of the states, the key and its stack, but records nothing and leaves this
// object's writer and vertexConstants_ alone. The copied key reaches the writer with the next
// ApplySortKey, SetSortKeyParts or PopSortKey.
void EmRenderState::CopyStatesFrom(const EmRenderState& other) {
    states_ = other.states_;
    key_ = other.key_;
    std::memcpy(keyStack_, other.keyStack_, sizeof keyStack_);
    keyCount_ = other.keyCount_;
}

// ---- the command stream ----

void EmRenderState::BeginFrame() {
    EmRenderSystem::GetInstance()->ResetDrawCount();
    key_ = EmSortKeyParts{};
    // The writer gets its key before Restart, the same order ApplySortKey uses.
    writer_.SetSortKey(0);
    if (CanRecord()) writer_.Restart();
    // Four layers are all that the two layer bits of a sort key can hold, so each possible layer
    // gets its blend sub-groups prepared.
    for (uint32_t layer = 0; layer < 4; ++layer)
        SetupBlendSubGroups(layer, states_.passGroups[0]);
}

// Records state changes at the head and tail orders of three sub-groups. Draws given an order from
// SetSortOrderByDepth fall between the two, so in key order they run after the head has switched
// blending on and before the tail switches it off.
void EmRenderState::SetupBlendSubGroups(uint32_t layer, uint32_t group) {
    // Read before the steps run, because SetDepthState overwrites the cache: after the first head
    // step the cached write flag is 0, and a tail reading it then could not restore the scene's
    // value.
    const uint32_t z = states_.zEnable;
    const uint32_t w = states_.zWriteEnable;
    // Additive and subtractive sub-groups test depth as the scene does but write none.
    struct Step {
        uint32_t subGroup;
        uint32_t order;
        uint32_t blend;
        bool depth;
        uint32_t zWrite;
    };
    const Step steps[] = {
        {kEmSubGroupAdd, kEmOrderHead, kEmBlendAdd, true, 0},
        {kEmSubGroupAdd, kEmOrderTail, kEmBlendOff, true, w},
        {kEmSubGroupSubtract, kEmOrderHead, kEmBlendSubtract, true, 0},
        {kEmSubGroupSubtract, kEmOrderTail, kEmBlendOff, true, w},
        {kEmSubGroupAlpha, kEmOrderHead, kEmBlendAlpha, false, 0},
        {kEmSubGroupAlpha, kEmOrderTail, kEmBlendOff, false, 0},
    };
    for (const Step& step : steps) {
        SetSortKeyParts(layer, group, step.subGroup, step.order);
        SetBlendState(0, step.blend);
        // The alpha steps leave depth untouched, so their zWrite of 0 is not used. The last step
        // that does set depth is the subtractive tail, which puts z and w back into the cache.
        if (step.depth) SetDepthState(z, step.zWrite);
    }
    // Leaves the key at layer 0 and the first pass group whichever layer was just set up, so that
    // what is recorded next does not land in an alpha tail.
    SetSortKeyParts(0, states_.passGroups[0], 0, 0);
}

void EmRenderState::EndCommandList() {
    if (CanRecord()) writer_.End();
}

// Null when nothing can be recorded, so the caller must check before it fills the block.
void* EmRenderState::AllocCommandData(uint32_t size, uint32_t alignment) {
    return CanRecord() ? writer_.AllocInline(size, alignment) : nullptr;
}

// ---- sort keys ----

uint32_t EmRenderState::SetSortOrderByDepth(float depth, float nearDepth, float farDepth) {
    // Farther depths get smaller orders and so come first in ascending key order. With near 0 and
    // far 100, depth 100 gives 1, depth 50 gives 524287 and depth 0 gives 1048574 (0xFFFFE);
    // depths outside the range are clamped to its ends. nearDepth and farDepth must differ, since
    // their difference is the divisor. Only key_ changes: the writer sees the order once
    // ApplySortKey runs.
    if (depth < nearDepth)
        depth = nearDepth;
    else if (depth > farDepth)
        depth = farDepth;
    const long double fraction = (static_cast<long double>(farDepth) - depth) /
                                 (static_cast<long double>(farDepth) - nearDepth);
    key_.order = static_cast<uint32_t>(static_cast<int64_t>(fraction * kDepthOrderSpan)) + 1;
    return key_.order;
}

void EmRenderState::ApplySortKey() {
    writer_.SetSortKey(EmPackSortKey(key_));
    if (CanRecord()) writer_.Restart();
}

void EmRenderState::SetSortKeyParts(uint32_t layer, uint32_t group, uint32_t subGroup,
                                    uint32_t order) {
    key_ = EmSortKeyParts{layer, group, subGroup, order};
    ApplySortKey();
}

// Hands the writer the whole key but, unlike ApplySortKey, does not call Restart. key_ is split
// from the same value, so both stay in step.
void EmRenderState::SetSortKey(uint32_t key) {
    writer_.SetSortKey(key);
    key_ = EmSplitSortKey(key);
}

// Saves key_, including an order that was set by depth but not yet applied. A full stack stores
// nothing and still returns the key, so pushes and pops pair up only while the nesting stays
// within kKeyStackSize.
uint32_t EmRenderState::PushSortKey() {
    const uint32_t key = EmPackSortKey(key_);
    if (keyCount_ < kKeyStackSize) keyStack_[keyCount_++] = key;
    return key;
}

// Makes the saved key current through SetSortKey and returns its layer. On an empty stack the
// count stays 0 and slot 0 is applied.
uint32_t EmRenderState::PopSortKey() {
    if (keyCount_ > 0) --keyCount_;
    SetSortKey(keyStack_[keyCount_]);
    return key_.layer;
}

// ---- cached states ----

void EmRenderState::SetDepthState(uint32_t zEnable, uint32_t zWriteEnable) {
    // The pattern of the cached setters: the command is recorded only when possible, but the cache
    // is updated either way, so getters and later code see the last requested value. Nothing is
    // compared with the cache, so setting the same value twice records it twice.
    if (CanRecord()) {
        writer_.SetZEnable(zEnable);
        writer_.SetZWriteEnable(zWriteEnable);
    }
    states_.zEnable = zEnable;
    states_.zWriteEnable = zWriteEnable;
}

void EmRenderState::GetDepthState(uint32_t* zEnable, uint32_t* zWriteEnable) const {
    if (zEnable != nullptr) *zEnable = states_.zEnable;
    if (zWriteEnable != nullptr) *zWriteEnable = states_.zWriteEnable;
}

void EmRenderState::SetDepthFunc(uint32_t func) {
    if (CanRecord()) writer_.SetZFunc(func);
    states_.zFunc = func;
}

void EmRenderState::SetBlendState(uint32_t target, uint32_t word) {
    if (CanRecord()) writer_.SetBlendState(target, word);
    // A target past the cached ones is still recorded, just not remembered; SetColorWriteMaskAt
    // and SetRenderTarget do the same.
    if (target < kEmCachedRenderTargets) states_.blend[target] = word;
}

void EmRenderState::SetStencilEnable(uint32_t enable) {
    if (CanRecord()) writer_.SetStencilEnable(enable);
    states_.stencilEnable = enable;
}

void EmRenderState::SetStencilFunc(uint32_t ref, uint32_t func, uint32_t mask, uint32_t writeMask) {
    if (CanRecord()) {
        // The writer takes func before ref, the reverse of this method. Both are plain integers,
        // so a swap would compile unnoticed.
        writer_.SetStencilFunc(func, ref, mask);
        writer_.SetStencilWriteMask(writeMask);
    }
    states_.stencilRef = ref;
    states_.stencilFunc = func;
    states_.stencilMask = mask;
    states_.stencilWriteMask = writeMask;
}

void EmRenderState::GetStencilFunc(uint32_t* ref, uint32_t* func, uint32_t* mask,
                                   uint32_t* writeMask) const {
    if (ref != nullptr) *ref = states_.stencilRef;
    if (func != nullptr) *func = states_.stencilFunc;
    if (mask != nullptr) *mask = states_.stencilMask;
    if (writeMask != nullptr) *writeMask = states_.stencilWriteMask;
}

// Records the cached values again without changing them, which also brings into the stream values
// that were set while nothing could be recorded.
void EmRenderState::ReapplyStencilFunc() {
    SetStencilFunc(states_.stencilRef, states_.stencilFunc, states_.stencilMask,
                   states_.stencilWriteMask);
}

void EmRenderState::SetStencilOp(uint32_t fail, uint32_t zFail, uint32_t pass) {
    if (CanRecord()) writer_.SetStencilOp(fail, zFail, pass);
    states_.stencilOp[0] = fail;
    states_.stencilOp[1] = zFail;
    states_.stencilOp[2] = pass;
}

void EmRenderState::GetStencilOp(uint32_t* fail, uint32_t* zFail, uint32_t* pass) const {
    if (fail != nullptr) *fail = states_.stencilOp[0];
    if (zFail != nullptr) *zFail = states_.stencilOp[1];
    if (pass != nullptr) *pass = states_.stencilOp[2];
}

void EmRenderState::ReapplyStencilOp() {
    SetStencilOp(states_.stencilOp[0], states_.stencilOp[1], states_.stencilOp[2]);
}

void EmRenderState::SetAlphaTestEnable(uint32_t enable) {
    if (CanRecord()) writer_.SetAlphaTestEnable(enable);
    states_.alphaTestEnable = enable;
}

void EmRenderState::SetAlphaFunc(uint32_t func, uint32_t ref) {
    if (CanRecord()) writer_.SetAlphaFunc(func, ref);
    states_.alphaFunc = func;
    states_.alphaRef = ref;
}

void EmRenderState::GetAlphaFunc(uint32_t* func, uint32_t* ref) const {
    if (func != nullptr) *func = states_.alphaFunc;
    if (ref != nullptr) *ref = states_.alphaRef;
}

// The mask comes first and the target second, the opposite of SetBlendState.
void EmRenderState::SetColorWriteMaskAt(uint32_t mask, uint32_t target) {
    if (CanRecord()) writer_.SetColorWriteEnable(mask, target);
    if (target < kEmCachedRenderTargets) states_.colorWriteMask[target] = mask;
}

void EmRenderState::SetCullMode(uint32_t mode) {
    if (CanRecord()) writer_.SetCullMode(mode);
    states_.cullMode = mode;
}

void EmRenderState::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                float minZ, float maxZ) {
    if (CanRecord()) writer_.SetViewport(x, y, width, height, minZ, maxZ);
    states_.viewport = EmViewport{x, y, width, height, minZ, maxZ};
}

void EmRenderState::SetRenderTarget(uint32_t index, D3D9::Surface* surface) {
    if (CanRecord()) writer_.SetRenderTargetSurface(index, surface);
    if (index < kEmCachedRenderTargets) states_.renderTargets[index] = surface;
}

// ---- recorded only ----

void EmRenderState::SetAlphaToCoverage(uint32_t enable) {
    if (CanRecord()) writer_.SetAlphaToCoverage(enable);
}

void EmRenderState::SetSamplerFilter(uint32_t sampler, uint32_t min, uint32_t mag, uint32_t mip,
                                     uint32_t maxAnisotropy) {
    // One byte each for min, mag and mip, from the lowest up. An anisotropic min replaces the
    // whole word, so mag and mip are then ignored.
    uint32_t word = (min & 0xFF) | (mag & 0xFF) << 8 | (mip & 0xFF) << 16;
    if (min == kEmFilterAnisotropic) word = kEmFilterWordAnisotropic;
    uint32_t anisotropy = maxAnisotropy;
    if (states_.textureFilterOverride != 0) {
        // The override drops the caller's filters for linear and keeps only the anisotropic flag.
        // A level above 1 sets that flag even if the caller did not ask for it; at lower levels it
        // stays only if the caller did. The caller's maxAnisotropy gives way to the level.
        word = (word & kEmFilterAnisotropicFlag) | kEmFilterWordLinear;
        if (states_.anisotropyLevel > 1) word |= kEmFilterAnisotropicFlag;
        anisotropy = static_cast<uint32_t>(states_.anisotropyLevel);
    }
    if (!CanRecord()) return;
    writer_.SetSamplerFilter(sampler, word);
    writer_.SetSamplerMaxAnisotropy(sampler, anisotropy);
}

void EmRenderState::SetSamplerAddress(uint32_t sampler, uint32_t u, uint32_t v) {
    SetSamplerAddressUVW(sampler, u, v, kEmAddressWrap);
}

// Packs one byte per axis: u 1, v 2, w 3 become 0x030201. Higher bits of each value are dropped.
void EmRenderState::SetSamplerAddressUVW(uint32_t sampler, uint32_t u, uint32_t v, uint32_t w) {
    if (CanRecord())
        writer_.SetSamplerAddress(sampler, (u & 0xFF) | (v & 0xFF) << 8 | (w & 0xFF) << 16);
}

void EmRenderState::SetSamplerBorderColor(uint32_t sampler, uint32_t color) {
    if (CanRecord()) writer_.SetSamplerParam(sampler, 0, color);
}

void EmRenderState::SetClipPlaneEnable(uint32_t mask) {
    if (CanRecord()) writer_.SetClipPlaneEnable(mask);
}

void EmRenderState::SetClipPlane(uint32_t index, const float plane[4]) {
    if (CanRecord() && plane != nullptr) writer_.SetClipPlane(index, plane);
}

void EmRenderState::SetDepthBias(float bias, float slopeScaleBias) {
    if (CanRecord()) writer_.SetDepthBias(bias, slopeScaleBias);
}

void EmRenderState::SetVertexDeclaration(D3D9::VertexDeclaration* declaration) {
    if (CanRecord()) writer_.SetVertexDeclarationObject(declaration);
}

void EmRenderState::SetVertexShader(D3D9::VertexShader* shader) {
    if (CanRecord()) writer_.SetVertexShaderObject(shader, 0);
}

void EmRenderState::SetPixelShader(D3D9::PixelShader* shader) {
    if (CanRecord()) writer_.SetPixelShaderObject(shader, 0);
}

void EmRenderState::SetTexture(uint32_t stage, D3D9::Texture* texture) {
    if (CanRecord()) writer_.SetTextureObject(stage, texture);
}

void EmRenderState::SetDepthStencilSurface(D3D9::Surface* surface) {
    if (CanRecord()) writer_.SetDepthStencilSurface(surface);
}

void EmRenderState::RestoreDefaultTargets() {
    if (CanRecord()) writer_.RestoreBackBuffer();
}

void EmRenderState::SetStreamSource(D3D9::VertexBuffer* buffer, uint32_t, uint32_t offset,
                                    uint32_t stride) {
    if (CanRecord()) writer_.SetStreamSourceBuffer(buffer, offset, stride);
}

void EmRenderState::SetIndices(D3D9::IndexBuffer* buffer) {
    if (CanRecord()) writer_.SetIndexBuffer(buffer);
}

// count is in registers of four floats, so data must hold 4 * count values. These writes bypass
// vertexConstants_, so GetVertexConstant does not report them.
void EmRenderState::SetVsConstants(uint32_t start, const float* data, uint32_t count) {
    if (CanRecord()) writer_.SetVertexShaderConstantF(start, data, count);
}

void EmRenderState::SetVsBoolConstants(uint32_t start, const int32_t* data, uint32_t count) {
    if (CanRecord()) writer_.SetVertexShaderConstantB(start, data, count);
}

void EmRenderState::SetPsConstants(uint32_t start, const float* data, uint32_t count) {
    if (CanRecord()) writer_.SetPixelShaderConstantF(start, data, count);
}

void EmRenderState::SetPsBoolConstants(uint32_t start, const int32_t* data, uint32_t count) {
    if (CanRecord()) writer_.SetPixelShaderConstantB(start, data, count);
}

// Opens a constant command whose values follow through WriteConstantData; returns 0 when nothing
// can be recorded.
uint32_t EmRenderState::BeginVsConstants(uint32_t start, uint32_t count) {
    return CanRecord() ? writer_.BeginVertexShaderConstantF(start, count) : 0;
}

void EmRenderState::WriteConstantData(const float* data, uint32_t count) {
    // Without an open constant command (none begun, or it could not be had) nothing is written.
    if (CanRecord()) writer_.WriteConstantData(data, count);
}

void EmRenderState::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    if (CanRecord()) writer_.ClearARGB(flags, argb, z, stencil);
}

void EmRenderState::StretchRect(D3D9::Surface* source, const Afx::CommandRect* sourceRect,
                                D3D9::Surface* destination,
                                const Afx::CommandRect* destinationRect) {
    if (CanRecord())
        writer_.StretchRect(source, sourceRect, destination, destinationRect, kEmStretchLinear);
}

void EmRenderState::DrawPrimitive(uint32_t type, uint32_t primitiveCount) {
    if (CanRecord()) writer_.DrawPrimitive(type, primitiveCount, 0);
}

// Takes the vertex count before the primitive count, while the writer wants the primitive count
// first.
void EmRenderState::DrawIndexedPrimitive(uint32_t type, uint32_t vertexCount,
                                         uint32_t primitiveCount) {
    if (CanRecord()) writer_.DrawIndexedPrimitive(type, primitiveCount, 0, vertexCount, 0);
}

void EmRenderState::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) {
    if (CanRecord()) writer_.DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

void EmRenderState::DrawIndexedPrimitiveUP(uint32_t type, uint32_t primitiveCount,
                                           const void* vertices, uint32_t stride,
                                           uint32_t vertexCount, const uint16_t* indices) {
    if (CanRecord())
        writer_.DrawIndexedPrimitiveUP(type, primitiveCount, vertices, stride, vertexCount,
                                       indices);
}

// The writer's copying draws accept only line lists to triangle fans and record nothing when the
// stream has no room for the data.
void EmRenderState::DrawPrimitiveUPCopy(uint32_t type, uint32_t primitiveCount,
                                        const void* vertices, uint32_t stride) {
    if (CanRecord()) writer_.DrawPrimitiveUPInline(type, primitiveCount, vertices, stride);
}

// The argument order differs from DrawIndexedPrimitiveUP: vertexCount precedes primitiveCount and
// indices precede vertices. Swapped counts would compile without complaint.
void EmRenderState::DrawIndexedPrimitiveUPCopy(uint32_t type, uint32_t vertexCount,
                                               uint32_t primitiveCount, const uint16_t* indices,
                                               const void* vertices, uint32_t stride) {
    if (CanRecord())
        writer_.DrawIndexedPrimitiveUPInline(type, 0, vertexCount, primitiveCount, indices, 0,
                                             vertices, stride);
}

// A register outside the table is ignored entirely, neither recorded nor kept. Otherwise the value
// is kept even when it cannot be recorded, so value must point at four floats in both cases.
void EmRenderState::SetVertexConstant(uint32_t reg, const float value[4]) {
    if (reg >= kVertexConstantRegisters) return;
    if (CanRecord()) writer_.SetVertexShaderConstantF(reg, value, 1);
    for (int i = 0; i < 4; ++i) vertexConstants_[reg][i] = value[i];
}

// Never null: an unknown register yields shared zeros. For a known one the pointer leads into the
// table itself, so it shows later SetVertexConstant calls and must not outlive this object.
const float* EmRenderState::GetVertexConstant(uint32_t reg) const {
    static constexpr float kZero[4] = {};
    return reg < kVertexConstantRegisters ? vertexConstants_[reg] : kZero;
}

}  // namespace Prelk::Eva
