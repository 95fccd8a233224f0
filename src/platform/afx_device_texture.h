// Device textures made straight from image bytes in memory for the renderer's own texture
// objects: creation through the platform's texture helper library (2D or cube, size as stored
// or rounded, the mip levels asked for), the level-0 description and the release. Results are
// classified so that callers above the platform need no device result numbers.
#pragma once

#include <cstdint>

namespace Prelk::D3D9 {
class Texture;
}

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

}  // namespace Prelk::Afx
