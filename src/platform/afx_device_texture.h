// Device objects the renderer owns itself: textures made straight from image bytes in memory
// (through the platform's texture helper library: 2D or cube, size as stored or rounded, the
// mip levels asked for) and the render-target and depth textures and surfaces it draws into.
// Results are classified so that callers above the platform need no device result numbers.
#pragma once

#include <cstdint>

namespace Prelk::D3D9 {
class Surface;
class Texture;
}  // namespace Prelk::D3D9

namespace Prelk::Afx {

enum class DeviceTextureResult {
    kOk,
    kOutOfMemory,
    kOutOfVideoMemory,
    kNotAvailable,
    kInvalidData,
    kInvalidCall,
    kFailed,
};

struct DeviceTextureRequest {
    const void* data = nullptr;
    uint32_t size = 0;
    uint32_t mipLevels = 1;
    bool cube = false;
    bool sizeAsStored = false;  // the image's size, not rounded up to powers of two
};

struct DeviceTextureInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;  // the device format number (four-character code for block formats)
};

// Format numbers of the level description.
inline constexpr uint32_t kDeviceFormatA8R8G8B8 = 21;
inline constexpr uint32_t kDeviceFormatX8R8G8B8 = 22;
inline constexpr uint32_t kDeviceFormatA8 = 28;
constexpr uint32_t DeviceFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// Creates a managed texture from the bytes (format taken from the data, default filters, no
// colour key) on the current graphics device. Null or empty data, or no device, is an invalid
// call. The caller holds the one reference of *out.
DeviceTextureResult CreateDeviceTextureFromMemory(const DeviceTextureRequest& request,
                                                  D3D9::Texture** out);
// Level 0 (face 0 of a cube); false for null or a failed query.
bool GetDeviceTextureLevel0(D3D9::Texture* texture, DeviceTextureInfo* out);
bool IsDeviceTextureCube(D3D9::Texture* texture);
// Drops one reference; null is ignored.
void ReleaseDeviceTexture(D3D9::Texture* texture);

// A one-level texture in the default pool usable as a render target (or, with depth, as a
// depth-stencil buffer), and its level-0 surface; kFailed when the surface cannot be taken
// (the texture is then released).
DeviceTextureResult CreateDeviceTargetTexture(uint32_t width, uint32_t height, bool depth,
                                              uint32_t format, D3D9::Texture** texture,
                                              D3D9::Surface** surface);
// A stand-alone render-target surface (not lockable) or depth-stencil surface (no discard),
// multisampled as asked (samples 0: none).
DeviceTextureResult CreateDeviceTargetSurface(uint32_t width, uint32_t height, bool depth,
                                              uint32_t format, uint32_t samples, uint32_t quality,
                                              D3D9::Surface** surface);
void ReleaseDeviceSurface(D3D9::Surface* surface);

}  // namespace Prelk::Afx
