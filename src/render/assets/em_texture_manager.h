// The pool of render-target textures and surfaces (colour and depth, optionally multisampled)
// that the render passes draw into: 64 slots addressed by checked handles, sized absolutely or
// relative to the back buffer, and kept across a device loss (their device objects are
// released and made again while the handles stay valid).
#pragma once

#include <cstdint>

#include "render/assets/em_handle_table.h"
#include "render/core/em_device_object_listener.h"

namespace Prelk::D3D9 {
class Surface;
class Texture;
}  // namespace Prelk::D3D9

namespace Prelk::Eva {

class EmRenderView;

// Kinds.
inline constexpr int32_t kEmTargetColorTexture = 0;  // bindable as texture and render target
inline constexpr int32_t kEmTargetColorSurface = 1;  // render target only
inline constexpr int32_t kEmTargetDepthTexture = 2;  // bindable as texture and depth surface
inline constexpr int32_t kEmTargetDepthSurface = 3;  // depth surface only

// Size modes: 0 absolute, -1 the back buffer times the manager's factors, n > 0 the back
// buffer divided by 2^(n-1).
inline constexpr int32_t kEmTargetSizeAbsolute = 0;
inline constexpr int32_t kEmTargetSizeScaled = -1;

inline constexpr uint32_t kEmTargetSlots = 64;
inline constexpr uint8_t kEmTargetIdentity = 242;
inline constexpr int32_t kEmTargetFormatCount = 8;
inline constexpr int32_t kEmTargetMultiSampleCount = 5;
inline constexpr uint32_t kEmTargetMaxSize = 4096;
inline constexpr uint32_t kEmTargetMaxRelativeHeight = 1080;

struct EmRenderTargetDesc {
    int32_t kind = kEmTargetColorTexture;
    int32_t formatIndex = 0;  // A8R8G8B8, R32F, G16R16F, R16F, A16B16G16R16F, D24S8, D24X8, D16
    int32_t sizeMode = kEmTargetSizeAbsolute;
    int32_t width = 0;
    int32_t height = 0;
    int32_t multiSampleIndex = 0;  // none, 2, 4, 8, 16 samples
    int32_t multiSampleQuality = 0;
};

struct EmRenderTarget {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t kind = 0;
    int32_t formatIndex = 0;
    uint32_t byteEstimate = 0;
    int32_t sizeMode = 0;
    int32_t multiSampleIndex = 0;
    int32_t multiSampleQuality = 0;
    D3D9::Texture* texture = nullptr;  // kinds 0 and 2
    D3D9::Surface* surface = nullptr;  // all kinds

    // Kinds 0 and 2 set their texture on the sampler.
    void Bind(EmRenderView* view, uint32_t sampler) const;
    // Kinds 0 and 1 set their surface as render target index.
    void BindRenderTarget(EmRenderView* view, uint32_t index) const;
    // Kinds 2 and 3 set their surface as depth surface.
    void BindDepthSurface(EmRenderView* view) const;
};

// Registers itself with the render system as its device-object listener when it is made.
class EmTextureManager : public IEmDeviceObjectListener {
public:
    static EmTextureManager* GetInstance();
    virtual ~EmTextureManager() = default;

    // Engine start-up and shut-down hooks: the manager lives from first use to program exit.
    void Initialize() {}
    void Release() {}

    // A handle, or kEmInvalidHandle when no slot is free or creation failed (the error code is
    // stored when asked for: -2 invalid call or unknown kind, -5 out of memory, -0x10000 out of
    // video memory for textures, -1 anything else).
    uint32_t CreateTarget(const EmRenderTargetDesc& desc, int32_t* error);
    // Releases the device objects (through the render thread's queue when it runs and
    // immediate is 0) and frees the slot; stale handles are ignored.
    void DestroyTarget(uint32_t handle, int32_t immediate);
    // Null for a handle that fails the checks.
    EmRenderTarget* GetTarget(uint32_t handle) { return table_.Get(handle); }

    // Handle 0 unbinds the sampler; invalid handles and other kinds do nothing.
    void Bind(EmRenderView* view, uint32_t sampler, uint32_t handle);
    // Handle 0 sets no target on that index.
    void BindRenderTarget(EmRenderView* view, uint32_t index, uint32_t handle);
    // Handle 0 sets no depth surface.
    void BindDepthSurface(EmRenderView* view, uint32_t handle);

    // Around a device loss and reset: the used slots' device objects are released at once,
    // then made again from each slot's kind, format, size mode and multisampling (relative
    // sizes follow the new back buffer).
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;
    // Every used slot's device objects released (deferred with the render thread) and every
    // handle freed.
    void ReleaseAll();
    uint32_t GetTotalBytes();
    uint32_t GetUsedCount() const { return table_.GetUsedCount(); }

    void SetSizeFactors(int32_t width, int32_t height) {
        widthFactor_ = width;
        heightFactor_ = height;
    }

private:
    EmTextureManager();
    void SizeTarget(EmRenderTarget& target, int32_t width, int32_t height, bool restoring) const;
    int32_t CreateDeviceObjects(EmRenderTarget& target);
    static void ReleaseTargetObjects(EmRenderTarget& target, bool deferred);

    EmHandleTable<EmRenderTarget, kEmTargetSlots> table_{kEmTargetIdentity};
    int32_t widthFactor_ = 1024;  // units of 1/1024
    int32_t heightFactor_ = 1024;
};

}  // namespace Prelk::Eva
