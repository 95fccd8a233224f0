// The fixed pool of the renderer's texture objects, addressed by checked handles.
#pragma once

#include <cstdint>

#include "render/assets/em_handle_table.h"
#include "render/assets/em_texture.h"

namespace Prelk::Eva {

inline constexpr uint32_t kEmTexturePoolSize = 1024;
inline constexpr uint8_t kEmTexturePoolIdentity = 245;

class EmTexturePool {
public:
    static EmTexturePool* GetInstance();

    // A handle, or kEmInvalidHandle when every object is in use.
    uint32_t Alloc() { return table_.Alloc(); }
    // The object of a handle that passes the checks, else null.
    EmTexture* Get(uint32_t handle) { return table_.Get(handle); }
    void Free(uint32_t handle) { table_.Free(handle); }
    uint32_t GetUsedCount() const { return table_.GetUsedCount(); }
    // Textures live in the device's managed pool: a device loss and reset leave them alone.
    void OnDeviceLost() {}
    void OnDeviceRestored() {}
    // The counted sizes of the textures in use.
    uint32_t GetTotalBytes();

private:
    EmTexturePool() = default;
    EmHandleTable<EmTexture, kEmTexturePoolSize> table_{kEmTexturePoolIdentity};
};

}  // namespace Prelk::Eva
