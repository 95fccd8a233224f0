// One texture object of the renderer: a device texture created from image bytes held in
// memory (DDS, 2D or cube), taken from the fixed texture pool and counted by references. The
// bytes are not copied: they must outlive the texture as long as it may be created again.
#pragma once

#include <cstdint>

#include "render/core/em_texture_release.h"

namespace Prelk::D3D9 {
class Texture;
}

namespace Prelk::Eva {

class EmRenderView;

// Creation flags.
inline constexpr uint32_t kEmTextureSizeAsStored = 0x1;  // not rounded up to powers of two
inline constexpr uint32_t kEmTextureSingleMip = 0x2;
inline constexpr uint32_t kEmTextureDeferred = 0x8;          // always through the loader's queue
inline constexpr uint32_t kEmTextureListReserved = 0x10000;  // the list already has room

// Format classes of the created level 0.
inline constexpr int32_t kEmTextureFormatDxt1 = 0;
inline constexpr int32_t kEmTextureFormatDxt3 = 1;
inline constexpr int32_t kEmTextureFormatDxt5 = 2;
inline constexpr int32_t kEmTextureFormatA8R8G8B8 = 3;
inline constexpr int32_t kEmTextureFormatX8R8G8B8 = 4;
inline constexpr int32_t kEmTextureFormatA8 = 5;
inline constexpr int32_t kEmTextureFormatOther = 6;

// Creation errors.
inline constexpr int32_t kEmTextureErrorFailed = -1;
inline constexpr int32_t kEmTextureErrorInvalidCall = -2;
inline constexpr int32_t kEmTextureErrorInvalidData = -3;
inline constexpr int32_t kEmTextureErrorOutOfMemory = -5;
inline constexpr int32_t kEmTextureErrorOutOfVideoMemory = -0x10000;

// The render state's release queue reaches a texture through IEmTextureRelease.
class EmTexture : public IEmTextureRelease {
public:
    // Takes an object from the texture pool (null when the pool is full, error -5) and creates
    // its device texture now, or queues the creation when the loader is in deferred mode or
    // the flags ask for it (error 0). On a creation error the object goes back to the pool,
    // the result is null and the error is stored when asked for.
    static EmTexture* CreateFromMemory(const void* data, uint32_t size, uint32_t flags,
                                       int32_t* error);

    // (Re)creates the device texture; 0 or a creation error.
    int32_t Load(const void* data, uint32_t size, uint32_t flags);
    // Adopts an existing device texture (the caller's reference passes to this object); -1 when
    // its level 0 cannot be read.
    int32_t Wrap(D3D9::Texture* texture, int32_t cube, uint32_t sourceWidth, uint32_t sourceHeight,
                 uint32_t size, uint32_t flags);

    void AddRef() { ++refCount_; }
    // Drops one reference; at zero the device texture is released, at once or, while the
    // render thread runs, through the render state's release queue.
    void Release();
    // Releases the device texture and clears valid, sizes and data; while the render thread
    // runs the object's pool slot is freed too (this is the queue's release step).
    void ReleaseDeviceTexture() override;
    // Count to 0, release, and back to the pool.
    void Destroy();

    // Sets the device texture on the sampler of the view's render state when valid.
    void Bind(EmRenderView* view, uint32_t sampler) const;
    // The device texture when valid, else null.
    D3D9::Texture* GetDeviceTexture() const { return valid_ ? deviceTexture_ : nullptr; }

    bool IsValid() const { return valid_ != 0; }
    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }
    uint32_t GetSourceWidth() const { return sourceWidth_; }
    uint32_t GetSourceHeight() const { return sourceHeight_; }
    int32_t GetFormatClass() const { return formatClass_; }
    uint32_t GetCountedSize() const { return countedSize_; }
    uint32_t GetSourceSize() const { return sourceSize_; }
    uint32_t GetFlags() const { return flags_; }
    const void* GetSourceData() const { return data_; }
    bool IsCube() const { return cube_ != 0; }
    int32_t GetRefCount() const { return refCount_; }
    uint32_t GetHandle() const { return handle_; }

    // A fresh pool object: every field 0, format class "other", its own handle.
    void ResetForPool(uint32_t handle);

private:
    void DropDeviceTexture();

    D3D9::Texture* deviceTexture_ = nullptr;
    int32_t valid_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t sourceWidth_ = 0;
    uint32_t sourceHeight_ = 0;
    int32_t formatClass_ = kEmTextureFormatOther;
    uint32_t countedSize_ = 0;
    uint32_t sourceSize_ = 0;
    uint32_t flags_ = 0;
    const void* data_ = nullptr;
    int32_t cube_ = 0;
    int32_t refCount_ = 0;
    uint32_t handle_ = 0;
    // Handed to the release queue: the queue's release step frees the pool slot, so nobody
    // else may give it back before then.
    bool queuedForRelease_ = false;
};

}  // namespace Prelk::Eva
