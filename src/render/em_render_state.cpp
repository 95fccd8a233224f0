// Render state recording.
#include "render/em_render_state.h"

#include "platform/afx_device.h"
#include "platform/afx_device_texture.h"
#include "render/em_texture.h"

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
    // One byte per filter, minification lowest: min 1, mag 1, mip 2 gives 0x00020101.
    uint32_t word = (min & 0xFF) | (mag & 0xFF) << 8 | (mip & 0xFF) << 16;
    // Anisotropic minification replaces the whole word, so the asked mag and mip filters no longer
    // count.
    if (min == kEmFilterAnisotropic) word = kEmFilterWordAnisotropic;
    uint32_t anisotropy = maxAnisotropy;
    if (textureFilterOverride_ != 0) {
        // Only the anisotropic flag survives from the asked word. A level above 1 adds the flag,
        // but a level of 1 does not clear it: an anisotropic request then keeps the flag with an
        // anisotropy of 1.
        word = (word & kEmFilterAnisotropicFlag) | 0x00020202u;
        if (anisotropyLevel_ > 1) word |= kEmFilterAnisotropicFlag;
        anisotropy = static_cast<uint32_t>(anisotropyLevel_);
    }
    if (!CanRecord()) return;
    writer_.SetSamplerFilter(sampler, word);
    writer_.SetSamplerMaxAnisotropy(sampler, anisotropy);
}

void EmRenderState::SetTexture(uint32_t stage, D3D9::Texture* texture) {
    if (CanRecord()) writer_.SetTextureObject(stage, texture);
}

void EmRenderState::SetRenderTarget(uint32_t index, D3D9::Surface* surface) {
    if (CanRecord()) writer_.SetRenderTargetSurface(index, surface);
    // The cached surface is updated even when nothing could be recorded. An index past the cache
    // is still recorded, just not remembered.
    if (index < kEmCachedRenderTargets) renderTargets_[index] = surface;
}

void EmRenderState::SetDepthStencilSurface(D3D9::Surface* surface) {
    if (CanRecord()) writer_.SetDepthStencilSurface(surface);
}

void EmRenderState::QueueTargetRelease(const EmTargetRelease& objects) {
    // The queue holds a heap copy, so the caller's structure may go away at once.
    // DrainReleaseQueues or the destructor deletes the copy.
    targetReleases_.Push(new EmTargetRelease(objects));
}

void EmRenderState::DrainReleaseQueues() {
    // The count is read once up front, which bounds the loop even if more entries are pushed while
    // it runs. A null from Pop is skipped.
    for (uint32_t n = textureReleases_.GetCount(); n > 0; --n) {
        auto* texture = static_cast<EmTexture*>(textureReleases_.Pop());
        // The texture object itself is not deleted, unlike the target records below, which the
        // queue owns.
        if (texture != nullptr) texture->ReleaseDeviceTexture();
    }
    for (uint32_t n = targetReleases_.GetCount(); n > 0; --n) {
        auto* objects = static_cast<EmTargetRelease*>(targetReleases_.Pop());
        if (objects == nullptr) continue;
        // The device lock is taken anew for each record and covers both of its releases, then is
        // dropped before the record is deleted.
        Afx::Device::GetInstance().Lock();
        Afx::ReleaseDeviceSurface(objects->surface);
        Afx::ReleaseDeviceTexture(objects->texture);
        Afx::Device::GetInstance().Unlock();
        delete objects;
    }
}

}  // namespace Prelk::Eva
