// Render state recording.
#include "render/core/em_render_state.h"

#include "platform/afx_device.h"
#include "platform/afx_device_texture.h"

namespace Prelk::Eva {

EmRenderState::EmRenderState() {
    writer_.Init();
}

EmRenderState::~EmRenderState() {
    // At exit the records go; their device objects go with the device.
    while (auto* objects = static_cast<EmTargetRelease*>(targetReleases_.Pop())) delete objects;
    writer_.DetachArena();
    writer_.Term();
}

void EmRenderState::AttachArena(Afx::CommandArena* arena) {
    if (arena != nullptr)
        writer_.SetArena(arena);
    else
        writer_.DetachArena();
}

void EmRenderState::SetSamplerFilter(uint32_t sampler, uint32_t min, uint32_t mag, uint32_t mip,
                                     uint32_t maxAnisotropy) {
    uint32_t word = (min & 0xFF) | (mag & 0xFF) << 8 | (mip & 0xFF) << 16;
    if (min == kEmFilterAnisotropic) word = kEmFilterWordAnisotropic;
    uint32_t anisotropy = maxAnisotropy;
    if (textureFilterOverride_ != 0) {
        word = (word & kEmFilterAnisotropicFlag) | 0x00020202u;
        if (anisotropyLevel_ > 1) word |= kEmFilterAnisotropicFlag;
        anisotropy = static_cast<uint32_t>(anisotropyLevel_);
    }
    if (!CanRecord()) return;
    writer_.SetSamplerFilter(sampler, word);
    writer_.SetSamplerMaxAnisotropy(sampler, anisotropy);
}

uint32_t EmPackSortKey(const EmSortKeyParts& p) {
    const uint32_t high = (p.layer << 10) | ((p.group << 4) & 0x3FFu) | (p.subGroup & 0xFu);
    return (high << 20) | (p.order & 0xFFFFFu);
}

EmSortKeyParts EmSplitSortKey(uint32_t key) {
    return EmSortKeyParts{key >> 30, (key >> 24) & 0x3Fu, (key >> 20) & 0xFu, key & 0xFFFFFu};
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

void EmRenderState::SetSortKey(uint32_t key) {
    writer_.SetSortKey(key);
    key_ = EmSplitSortKey(key);
}

uint32_t EmRenderState::PushSortKey() {
    const uint32_t key = EmPackSortKey(key_);
    if (keyCount_ < kKeyStackSize) keyStack_[keyCount_++] = key;
    return key;
}

uint32_t EmRenderState::PopSortKey() {
    if (keyCount_ > 0) --keyCount_;
    SetSortKey(keyStack_[keyCount_]);
    return key_.layer;
}

void EmRenderState::SetDepthState(uint32_t zEnable, uint32_t zWriteEnable) {
    if (CanRecord()) {
        writer_.SetZEnable(zEnable);
        writer_.SetZWriteEnable(zWriteEnable);
    }
    zEnable_ = zEnable;
    zWriteEnable_ = zWriteEnable;
}

void EmRenderState::GetDepthState(uint32_t* zEnable, uint32_t* zWriteEnable) const {
    if (zEnable != nullptr) *zEnable = zEnable_;
    if (zWriteEnable != nullptr) *zWriteEnable = zWriteEnable_;
}

void EmRenderState::SetBlendState(uint32_t target, uint32_t word) {
    if (CanRecord()) writer_.SetBlendState(target, word);
    if (target < 2) blend_[target] = word;
}

void EmRenderState::SetStencilEnable(uint32_t enable) {
    if (CanRecord()) writer_.SetStencilEnable(enable);
    stencilEnable_ = enable;
}

void EmRenderState::SetStencilFunc(uint32_t ref, uint32_t func, uint32_t mask, uint32_t writeMask) {
    if (CanRecord()) {
        writer_.SetStencilFunc(func, ref, mask);
        writer_.SetStencilWriteMask(writeMask);
    }
    stencilRef_ = ref;
    stencilFunc_ = func;
    stencilMask_ = mask;
    stencilWriteMask_ = writeMask;
}

void EmRenderState::GetStencilFunc(uint32_t* ref, uint32_t* func, uint32_t* mask,
                                   uint32_t* writeMask) const {
    if (ref != nullptr) *ref = stencilRef_;
    if (func != nullptr) *func = stencilFunc_;
    if (mask != nullptr) *mask = stencilMask_;
    if (writeMask != nullptr) *writeMask = stencilWriteMask_;
}

void EmRenderState::SetStencilOp(uint32_t fail, uint32_t zFail, uint32_t pass) {
    if (CanRecord()) writer_.SetStencilOp(fail, zFail, pass);
    stencilOp_[0] = fail;
    stencilOp_[1] = zFail;
    stencilOp_[2] = pass;
}

void EmRenderState::GetStencilOp(uint32_t* fail, uint32_t* zFail, uint32_t* pass) const {
    if (fail != nullptr) *fail = stencilOp_[0];
    if (zFail != nullptr) *zFail = stencilOp_[1];
    if (pass != nullptr) *pass = stencilOp_[2];
}

void EmRenderState::SetColorWriteMaskAt(uint32_t mask, uint32_t target) {
    if (CanRecord()) writer_.SetColorWriteEnable(mask, target);
    if (target < 2) colorWriteMask_[target] = mask;
}

void EmRenderState::SetVertexConstant(uint32_t reg, const float value[4]) {
    if (reg >= kVertexConstantRegisters) return;
    if (CanRecord()) writer_.SetVertexShaderConstantF(reg, value, 1);
    for (int i = 0; i < 4; ++i) vertexConstants_[reg][i] = value[i];
}

const float* EmRenderState::GetVertexConstant(uint32_t reg) const {
    static constexpr float kZero[4] = {};
    return reg < kVertexConstantRegisters ? vertexConstants_[reg] : kZero;
}

void EmRenderState::SetCullMode(uint32_t mode) {
    if (CanRecord()) writer_.SetCullMode(mode);
    cullMode_ = mode;
}

void EmRenderState::SetSamplerAddress(uint32_t sampler, uint32_t u, uint32_t v) {
    if (CanRecord())
        writer_.SetSamplerAddress(sampler, (u & 0xFF) | (v & 0xFF) << 8 | kEmAddressWrap << 16);
}

void EmRenderState::SetTexture(uint32_t stage, D3D9::Texture* texture) {
    if (CanRecord()) writer_.SetTextureObject(stage, texture);
}

void EmRenderState::SetRenderTarget(uint32_t index, D3D9::Surface* surface) {
    if (CanRecord()) writer_.SetRenderTargetSurface(index, surface);
    if (index < kEmCachedRenderTargets) renderTargets_[index] = surface;
}

void EmRenderState::SetDepthStencilSurface(D3D9::Surface* surface) {
    if (CanRecord()) writer_.SetDepthStencilSurface(surface);
}

void EmRenderState::QueueTargetRelease(const EmTargetRelease& objects) {
    targetReleases_.Push(new EmTargetRelease(objects));
}

void EmRenderState::DrainReleaseQueues() {
    for (uint32_t n = textureReleases_.GetCount(); n > 0; --n) {
        auto* texture = static_cast<IEmTextureRelease*>(textureReleases_.Pop());
        if (texture != nullptr) texture->ReleaseDeviceTexture();
    }
    for (uint32_t n = targetReleases_.GetCount(); n > 0; --n) {
        auto* objects = static_cast<EmTargetRelease*>(targetReleases_.Pop());
        if (objects == nullptr) continue;
        {
            Afx::Device::ScopedLock lock;
            Afx::ReleaseDeviceSurface(objects->surface);
            Afx::ReleaseDeviceTexture(objects->texture);
        }
        delete objects;
    }
}

}  // namespace Prelk::Eva
