// Render-target textures and surfaces.
#include "render/assets/em_texture_manager.h"

#include <algorithm>

#include "platform/afx_device.h"
#include "platform/afx_device_texture.h"
#include "render/assets/em_texture.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"

namespace Prelk::Eva {

namespace {

// Device format numbers of the format indices.
constexpr uint32_t kTargetFormats[kEmTargetFormatCount] = {21, 114, 112, 111, 113, 75, 77, 80};
// Device multisample types and the samples a byte estimate counts, by multisample index.
constexpr uint32_t kMultiSampleTypes[kEmTargetMultiSampleCount] = {0, 2, 4, 8, 16};
// Index 0 has device type 0 but counts as one sample; a 0 here would make the estimate of a plain
// surface 0.
constexpr uint32_t kSamplesCounted[kEmTargetMultiSampleCount] = {1, 2, 4, 8, 16};

// Takes a 64-bit value so that a negative size or a large product is limited before it is
// narrowed: -5 becomes low instead of wrapping to a huge unsigned number.
uint32_t Clamp(int64_t v, uint32_t low, uint32_t high) {
    return static_cast<uint32_t>(std::clamp<int64_t>(v, low, high));
}

// The texture flag matters for one result only: running out of video memory has its own code for
// textures, while surfaces report it as plain out of memory.
int32_t ErrorOf(Afx::DeviceTextureResult r, bool texture) {
    switch (r) {
        case Afx::DeviceTextureResult::kOk:
            return 0;
        case Afx::DeviceTextureResult::kInvalidCall:
            return kEmTextureErrorInvalidCall;
        case Afx::DeviceTextureResult::kOutOfVideoMemory:
            return texture ? kEmTextureErrorOutOfVideoMemory : kEmTextureErrorOutOfMemory;
        case Afx::DeviceTextureResult::kOutOfMemory:
            return kEmTextureErrorOutOfMemory;
        default:
            return kEmTextureErrorFailed;
    }
}

}  // namespace

// The first call builds the manager and with it registers the listener, so targets take part in
// device loss from then on. The local static is initialised once, even when several threads call
// together.
EmTextureManager* EmTextureManager::GetInstance() {
    static EmTextureManager* instance = new EmTextureManager;  // lives to program exit
    return instance;
}

EmTextureManager::EmTextureManager() {
    EmRenderSystem::GetInstance()->SetDeviceObjectListener(this);
}

// Sets target.width and target.height from target.sizeMode, which must be stored before the call.
// With restoring set, the width and height arguments are not used: an absolute target keeps its
// stored size, and the other modes are worked out again from the current screen size.
void EmTextureManager::SizeTarget(EmRenderTarget& target, int32_t width, int32_t height,
                                  bool restoring) const {
    int32_t backWidth = 0;
    int32_t backHeight = 0;
    EmRenderSystem::GetInstance()->GetRenderView()->GetScreenSize(&backWidth, &backHeight);
    const int32_t mode = target.sizeMode;
    if (mode == kEmTargetSizeAbsolute) {
        if (restoring) {
            target.width = std::max(target.width, 1u);
            target.height = std::max(target.height, 1u);
        } else {
            target.width = Clamp(width, 1, kEmTargetMaxSize);
            target.height = Clamp(height, 1, kEmTargetMaxSize);
        }
    } else if (mode < 0) {
        // The 64-bit product is formed before the shift drops the 1/1024 units: 1280 * 512 >> 10
        // is 640. Every negative mode comes here, not only -1.
        const int64_t w = int64_t{backWidth} * widthFactor_ >> 10;
        const int64_t h = int64_t{backHeight} * heightFactor_ >> 10;
        // Restoring keeps the scaled size without the creation's upper limit.
        const uint32_t limit = restoring ? 0xFFFFFFFFu : kEmTargetMaxSize;
        target.width = Clamp(w, 1, limit);
        target.height = Clamp(h, 1, limit);
    } else {
        // Shifts of 32 or more leave nothing of the back buffer.
        const uint32_t shift = static_cast<uint32_t>(std::min(mode - 1, 31));
        // Mode 1 shifts by 0 and mode 2 by 1, so a width of 1280 gives 1280 and 640. A negative
        // screen size is raised to 0 before the cast, and a result of 0 becomes 1. Only the height
        // has an upper limit here: 1920 by 1200 in mode 1 gives 1920 by 1080.
        target.width = std::max(static_cast<uint32_t>(std::max(backWidth, 0)) >> shift, 1u);
        target.height = Clamp(static_cast<uint32_t>(std::max(backHeight, 0)) >> shift, 1,
                              kEmTargetMaxRelativeHeight);
    }
}

// Makes the objects for the kind, size and format already stored in the target. Callers release
// the old objects first, because the pointers are overwritten here. The byte estimate changes only
// on success.
int32_t EmTextureManager::CreateDeviceObjects(EmRenderTarget& target) {
    // Both indices come from the caller's description and select from fixed arrays below, so they
    // are checked before the first lookup.
    if (target.formatIndex < 0 || target.formatIndex >= kEmTargetFormatCount ||
        target.multiSampleIndex < 0 || target.multiSampleIndex >= kEmTargetMultiSampleCount)
        return kEmTextureErrorInvalidCall;
    const uint32_t format = kTargetFormats[target.formatIndex];
    const uint32_t samples = kMultiSampleTypes[target.multiSampleIndex];
    const auto quality = static_cast<uint32_t>(target.multiSampleQuality);
    switch (target.kind) {
        case kEmTargetColorTexture:
        case kEmTargetDepthTexture: {
            // No sample type is passed for textures: beyond the range check above, the multisample
            // index has no effect on them or on their estimate.
            const auto r = Afx::CreateDeviceTargetTexture(target.width, target.height,
                                                          target.kind == kEmTargetDepthTexture,
                                                          format, &target.texture, &target.surface);
            if (r != Afx::DeviceTextureResult::kOk) return ErrorOf(r, true);
            // Four bytes a pixel whatever the format, hence an estimate: 64 by 32 counts 8192.
            target.byteEstimate = target.width * target.height * 4;
            return 0;
        }
        case kEmTargetColorSurface:
        case kEmTargetDepthSurface: {
            const auto r = Afx::CreateDeviceTargetSurface(
                target.width, target.height, target.kind == kEmTargetDepthSurface, format, samples,
                quality, &target.surface);
            if (r != Afx::DeviceTextureResult::kOk) return ErrorOf(r, false);
            // Multisample index 2 counts four samples, so 64 by 32 gives 64 * 32 * 4 * 4 = 32768.
            // The largest absolute size with 16 samples gives 2^30, which still fits 32 bits.
            target.byteEstimate =
                target.width * target.height * 4 * kSamplesCounted[target.multiSampleIndex];
            return 0;
        }
        default:
            return kEmTextureErrorInvalidCall;
    }
}

// Gives up both objects and clears the pointers, so a second call on the same target returns at
// once. The byte estimate is left alone; callers that free the slot set it to 0 themselves.
void EmTextureManager::ReleaseTargetObjects(EmRenderTarget& target, bool deferred) {
    if (target.texture == nullptr && target.surface == nullptr) return;
    if (deferred) {
        EmRenderState* state = EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
        // The request carries its own copies of the pointers, so the slot can be cleared and
        // reused before the queue is drained.
        state->QueueTargetRelease(EmTargetRelease{target.texture, target.surface});
    } else {
        // CreateTarget and RestoreDeviceObjects already hold this lock when they get here, so it
        // has to allow nesting on one thread.
        Afx::Device::ScopedLock lock;
        Afx::ReleaseDeviceSurface(target.surface);
        Afx::ReleaseDeviceTexture(target.texture);
    }
    target.texture = nullptr;
    target.surface = nullptr;
}

// Takes a slot, fills it and makes the objects under the device lock, and on failure undoes all of
// it, so a failed call uses up no slot.
uint32_t EmTextureManager::CreateTarget(const EmRenderTargetDesc& desc, int32_t* error) {
    const uint32_t handle = table_.AllocLinked();
    EmRenderTarget* target = table_.Get(handle);
    if (target == nullptr) {
        if (error != nullptr) *error = kEmTextureErrorFailed;
        return kEmInvalidHandle;
    }
    int32_t result = 0;
    {
        Afx::Device::ScopedLock lock;
        ReleaseTargetObjects(*target, false);
        target->kind = desc.kind;
        target->formatIndex = desc.formatIndex;
        target->sizeMode = desc.sizeMode;
        target->multiSampleIndex = desc.multiSampleIndex;
        target->multiSampleQuality = desc.multiSampleQuality;
        target->byteEstimate = 0;
        // Has to stand between storing sizeMode, which it reads, and CreateDeviceObjects, which
        // needs the final size.
        SizeTarget(*target, desc.width, desc.height, false);
        result = CreateDeviceObjects(*target);
    }
    if (error != nullptr) *error = result;
    if (result == 0) return handle;
    ReleaseTargetObjects(*target, EmRenderSystem::GetInstance()->IsThreaded() != 0);
    target->byteEstimate = 0;
    table_.FreeLinked(handle);
    return kEmInvalidHandle;
}

void EmTextureManager::DestroyTarget(uint32_t handle, int32_t immediate) {
    EmRenderTarget* target = table_.Get(handle);
    if (target == nullptr) return;
    const bool threaded = EmRenderSystem::GetInstance()->IsThreaded() != 0;
    // Queued only when the render thread runs and the caller did not ask for an immediate release.
    // Either way the slot is freed below at once, so the handle stops working before the objects
    // are gone.
    ReleaseTargetObjects(*target, immediate == 0 && threaded);
    target->byteEstimate = 0;
    table_.FreeLinked(handle);
}

void EmTextureManager::Bind(EmRenderView* view, uint32_t sampler, uint32_t handle) {
    // Zero is tested before the table is asked, because it means unbind; a stale handle instead
    // leaves the sampler as it was.
    if (handle == 0) {
        view->GetRenderState()->SetTexture(sampler, nullptr);
        return;
    }
    if (const EmRenderTarget* target = GetTarget(handle)) target->Bind(view, sampler);
}

void EmTextureManager::BindRenderTarget(EmRenderView* view, uint32_t index, uint32_t handle) {
    if (handle == 0) {
        view->GetRenderState()->SetRenderTarget(index, nullptr);
        return;
    }
    if (const EmRenderTarget* target = GetTarget(handle)) target->BindRenderTarget(view, index);
}

void EmTextureManager::BindDepthSurface(EmRenderView* view, uint32_t handle) {
    if (handle == 0) {
        view->GetRenderState()->SetDepthStencilSurface(nullptr);
        return;
    }
    if (const EmRenderTarget* target = GetTarget(handle)) target->BindDepthSurface(view);
}

void EmRenderTarget::Bind(EmRenderView* view, uint32_t sampler) const {
    // Surface kinds have a null texture, so without this test binding one would clear the sampler.
    if (kind == kEmTargetColorTexture || kind == kEmTargetDepthTexture)
        view->GetRenderState()->SetTexture(sampler, texture);
}

void EmRenderTarget::BindRenderTarget(EmRenderView* view, uint32_t index) const {
    // The kind has to decide, not the pointer: depth targets also have a surface, and it must not
    // end up as a colour target. BindDepthSurface makes the opposite choice for the same reason.
    if (kind == kEmTargetColorTexture || kind == kEmTargetColorSurface)
        view->GetRenderState()->SetRenderTarget(index, surface);
}

void EmRenderTarget::BindDepthSurface(EmRenderView* view) const {
    if (kind == kEmTargetDepthTexture || kind == kEmTargetDepthSurface)
        view->GetRenderState()->SetDepthStencilSurface(surface);
}

// The slots stay in use and keep their description, from which RestoreDeviceObjects builds the
// objects again. The release is never queued, since a Direct3D 9 reset fails while default-pool
// objects are still held.
void EmTextureManager::ReleaseDeviceObjects() {
    table_.ForEachLinked(
        [](EmRenderTarget& target, uint32_t) { ReleaseTargetObjects(target, false); });
}

void EmTextureManager::RestoreDeviceObjects() {
    Afx::Device::ScopedLock lock;
    table_.ForEachLinked([this](EmRenderTarget& target, uint32_t) {
        // Frees whatever a target still holds, so restoring without a release beforehand does not
        // overwrite live pointers.
        ReleaseTargetObjects(target, false);
        SizeTarget(target, 0, 0, true);
        CreateDeviceObjects(target);  // errors are not reported here
    });
}

void EmTextureManager::ReleaseAll() {
    const bool deferred = EmRenderSystem::GetInstance()->IsThreaded() != 0;
    table_.ForEachLinked([deferred](EmRenderTarget& target, uint32_t) {
        ReleaseTargetObjects(target, deferred);
        target.byteEstimate = 0;
    });
    // Comes after the loop, which finds the targets through the table's used slots.
    table_.Reset();
}

uint32_t EmTextureManager::GetTotalBytes() {
    uint32_t total = 0;
    table_.ForEachLinked(
        [&total](EmRenderTarget& target, uint32_t) { total += target.byteEstimate; });
    return total;
}

}  // namespace Prelk::Eva
