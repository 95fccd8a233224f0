// Device textures from memory.
#include "platform/afx_device_texture.h"

#include "platform/afx_device.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3dx_texture.h"

namespace Prelk::Afx {

namespace {

DeviceTextureResult Classify(D3D9::Result r) {
    // The value and the labels are cast to the same unsigned type so that they compare alike. A
    // code not listed here becomes kFailed, so an unknown result is never taken for success.
    switch (static_cast<uint32_t>(r)) {
        case static_cast<uint32_t>(D3D9::kOk):
            return DeviceTextureResult::kOk;
        case static_cast<uint32_t>(D3D9::kErrOutOfMemory):
            return DeviceTextureResult::kOutOfMemory;
        case static_cast<uint32_t>(D3D9::kErrOutOfVideoMemory):
            return DeviceTextureResult::kOutOfVideoMemory;
        case static_cast<uint32_t>(D3D9::kErrNotAvailable):
            return DeviceTextureResult::kNotAvailable;
        case static_cast<uint32_t>(D3D9::kErrInvalidData):
            return DeviceTextureResult::kInvalidData;
        case static_cast<uint32_t>(D3D9::kErrInvalidCall):
            return DeviceTextureResult::kInvalidCall;
        default:
            return DeviceTextureResult::kFailed;
    }
}

}  // namespace

// On success the caller owns the texture and gives it back through ReleaseDeviceTexture. On
// failure *out is null, provided out itself is not.
DeviceTextureResult CreateDeviceTextureFromMemory(const DeviceTextureRequest& request,
                                                  D3D9::Texture** out) {
    if (out == nullptr) return DeviceTextureResult::kInvalidCall;
    *out = nullptr;
    D3D9::Device* device = Device::GetInstance().GetD3DDevice();
    if (device == nullptr || request.data == nullptr || request.size == 0)
        return DeviceTextureResult::kInvalidCall;
    // D3DX rounds sizes up to powers of two by default, so a 100 x 60 image would become 128 x 64;
    // the other constant keeps the stored size.
    const uint32_t extent = request.sizeAsStored ? D3D9::kDefaultNonPow2 : D3D9::kDefault;
    // Cube faces are square, so that call takes one extent instead of two. Direct3D restores
    // managed-pool textures itself after a reset, so they need not be released for one. The
    // unknown format means that the one in the file is used.
    const D3D9::Result r =
        request.cube
            ? D3D9::CreateCubeTextureFromFileInMemoryEx(
                  device, request.data, request.size, extent, request.mipLevels, 0,
                  D3D9::kFmtUnknown, D3D9::kPoolManaged, D3D9::kDefault, D3D9::kDefault, 0, out)
            : D3D9::CreateTextureFromFileInMemoryEx(
                  device, request.data, request.size, extent, extent, request.mipLevels, 0,
                  D3D9::kFmtUnknown, D3D9::kPoolManaged, D3D9::kDefault, D3D9::kDefault, 0, out);
    // The pointer is cleared once more in case the failed call wrote to it.
    if (r != D3D9::kOk) *out = nullptr;
    return Classify(r);
}

bool GetDeviceTextureLevel0(D3D9::Texture* texture, DeviceTextureInfo* out) {
    if (texture == nullptr || out == nullptr) return false;
    D3D9::SurfaceDesc desc;
    // The description goes to a local first, so a failed query leaves *out as it was.
    if (texture->GetLevelDesc(0, &desc) != D3D9::kOk) return false;
    out->width = desc.width;
    out->height = desc.height;
    out->format = desc.format;
    return true;
}

bool IsDeviceTextureCube(D3D9::Texture* texture) {
    return texture != nullptr && texture->IsCube();
}

void ReleaseDeviceTexture(D3D9::Texture* texture) {
    if (texture != nullptr) texture->Release();
}

DeviceTextureResult CreateDeviceTargetTexture(uint32_t width, uint32_t height, bool depth,
                                              uint32_t format, D3D9::Texture** texture,
                                              D3D9::Surface** surface) {
    if (texture == nullptr || surface == nullptr) return DeviceTextureResult::kInvalidCall;
    *texture = nullptr;
    *surface = nullptr;
    D3D9::Device* device = Device::GetInstance().GetD3DDevice();
    if (device == nullptr) return DeviceTextureResult::kInvalidCall;
    const uint32_t usage = depth ? D3D9::kUsageDepthStencil : D3D9::kUsageRenderTarget;
    // The texture is held in a local until its surface has been obtained, so the caller gets
    // either both pointers or neither.
    D3D9::Texture* made = nullptr;
    const D3D9::Result r =
        device->CreateTexture(width, height, 1, usage, format, D3D9::kPoolDefault, &made);
    if (r != D3D9::kOk) return Classify(r);
    if (made->GetSurfaceLevel(0, surface) != D3D9::kOk) {
        *surface = nullptr;
        // Without this release the texture would leak, as the caller never receives a pointer to
        // it.
        made->Release();
        return DeviceTextureResult::kFailed;
    }
    *texture = made;
    // GetSurfaceLevel added a reference of its own, so the caller has to release the surface as
    // well as the texture.
    return DeviceTextureResult::kOk;
}

DeviceTextureResult CreateDeviceTargetSurface(uint32_t width, uint32_t height, bool depth,
                                              uint32_t format, uint32_t samples, uint32_t quality,
                                              D3D9::Surface** surface) {
    if (surface == nullptr) return DeviceTextureResult::kInvalidCall;
    *surface = nullptr;
    D3D9::Device* device = Device::GetInstance().GetD3DDevice();
    if (device == nullptr) return DeviceTextureResult::kInvalidCall;
    // A plain surface can be multisampled, which a Direct3D 9 texture cannot. The false argument
    // means no discard for a depth surface and not lockable for a render target.
    const D3D9::Result r =
        depth ? device->CreateDepthStencilSurface(width, height, format, samples, quality, false,
                                                  surface)
              : device->CreateRenderTarget(width, height, format, samples, quality, false, surface);
    if (r != D3D9::kOk) *surface = nullptr;
    return Classify(r);
}

void ReleaseDeviceSurface(D3D9::Surface* surface) {
    // Null is accepted, so a caller can pass on the pointer left by a failed creation.
    if (surface != nullptr) surface->Release();
}

}  // namespace Prelk::Afx
