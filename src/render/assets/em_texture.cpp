// Texture objects: creation from memory, reference counting and release.
#include "render/assets/em_texture.h"

#include "platform/afx_device.h"
#include "platform/afx_device_texture.h"
#include "render/assets/em_dds.h"
#include "render/assets/em_texture_loader.h"
#include "render/assets/em_texture_pool.h"
#include "render/core/em_render_system.h"

namespace Prelk::Eva {

namespace {

// Turns the platform's result into the error codes of this class. Results without a code of their
// own become the general failure, -1, so an unknown one is not taken for success.
int32_t ErrorOf(Afx::DeviceTextureResult r) {
    switch (r) {
        case Afx::DeviceTextureResult::kOk:
            return 0;
        case Afx::DeviceTextureResult::kOutOfMemory:
            return kEmTextureErrorOutOfMemory;
        case Afx::DeviceTextureResult::kOutOfVideoMemory:
            return kEmTextureErrorOutOfVideoMemory;
        case Afx::DeviceTextureResult::kNotAvailable:
        case Afx::DeviceTextureResult::kInvalidData:
            return kEmTextureErrorInvalidData;
        case Afx::DeviceTextureResult::kInvalidCall:
            return kEmTextureErrorInvalidCall;
        default:
            return kEmTextureErrorFailed;
    }
}

// Only the listed formats have a class. DXT2 and DXT4, for example, fall through to "other" and
// are not folded into DXT3 or DXT5.
int32_t FormatClass(uint32_t format) {
    if (format == Afx::DeviceFourCC('D', 'X', 'T', '1')) return kEmTextureFormatDxt1;
    if (format == Afx::DeviceFourCC('D', 'X', 'T', '3')) return kEmTextureFormatDxt3;
    if (format == Afx::DeviceFourCC('D', 'X', 'T', '5')) return kEmTextureFormatDxt5;
    if (format == Afx::kDeviceFormatA8R8G8B8) return kEmTextureFormatA8R8G8B8;
    if (format == Afx::kDeviceFormatX8R8G8B8) return kEmTextureFormatX8R8G8B8;
    if (format == Afx::kDeviceFormatA8) return kEmTextureFormatA8;
    return kEmTextureFormatOther;
}

}  // namespace

// Assigning a default object clears the fields through their initializers, so a newly added field
// is covered as long as it has one. The handle is stored afterwards because the assignment sets it
// to 0.
void EmTexture::ResetForPool(uint32_t handle) {
    *this = EmTexture{};
    handle_ = handle;
}

EmTexture* EmTexture::CreateFromMemory(const void* data, uint32_t size, uint32_t flags,
                                       int32_t* error) {
    EmTexturePool* pool = EmTexturePool::GetInstance();
    const uint32_t handle = pool->Alloc();
    // A full pool is noticed here: its handle looks up no object.
    EmTexture* texture = pool->Get(handle);
    if (texture == nullptr) {
        if (error != nullptr) *error = kEmTextureErrorOutOfMemory;
        return nullptr;
    }
    texture->ResetForPool(handle);
    EmTextureLoader* loader = EmTextureLoader::GetInstance();
    // A queued texture is returned before its device texture exists. It stays invalid until
    // loaded, and data must remain readable until then. The reference count is still 0 on either
    // path; the holder has to call AddRef.
    if (loader->GetMode() == 1 || (flags & kEmTextureDeferred) != 0) {
        loader->Queue(EmTextureRequest{data, size, flags, texture});
        if (error != nullptr) *error = 0;
        return texture;
    }
    const int32_t result = texture->Load(data, size, flags);
    if (error != nullptr) *error = result;
    if (result != 0) {
        // Destroy returns the slot taken above, so a failed creation costs no pool space.
        texture->Destroy();
        return nullptr;
    }
    return texture;
}

void EmTexture::DropDeviceTexture() {
    Afx::ReleaseDeviceTexture(deviceTexture_);
    deviceTexture_ = nullptr;
}

int32_t EmTexture::Load(const void* data, uint32_t size, uint32_t flags) {
    Afx::Device::ScopedLock lock;
    // The old device texture goes first, so a failed reload leaves the object invalid and does not
    // fall back to the earlier image.
    DropDeviceTexture();
    valid_ = 0;
    Afx::DeviceTextureRequest request;
    request.data = data;
    request.size = size;
    request.sizeAsStored = (flags & kEmTextureSizeAsStored) != 0;
    EmDdsInfo dds;
    const bool isDds = EmReadDdsInfo(data, size, &dds);
    if (isDds) {
        request.mipLevels = dds.MipLevels();
        cube_ = dds.IsCube() ? 1 : 0;
    }
    // Placed after the DDS branch so that the flag overrides the level count from the header.
    if ((flags & kEmTextureSingleMip) != 0) request.mipLevels = 1;
    request.cube = cube_ != 0;
    // A block that claims to be DDS but cannot hold its header is refused here, before any
    // header field is read.
    const Afx::DeviceTextureResult created =
        EmIsDds(data, size) && !isDds
            ? Afx::DeviceTextureResult::kInvalidData
            : Afx::CreateDeviceTextureFromMemory(request, &deviceTexture_);
    // The source fields are recorded before the result is checked, so a failed texture still knows
    // its bytes and flags; only the counted size is 0.
    flags_ = flags;
    sourceSize_ = size;
    data_ = data;
    if (created != Afx::DeviceTextureResult::kOk) {
        deviceTexture_ = nullptr;
        countedSize_ = 0;
        return ErrorOf(created);
    }
    countedSize_ = size;
    Afx::DeviceTextureInfo level;
    if (!Afx::GetDeviceTextureLevel0(deviceTexture_, &level)) return kEmTextureErrorFailed;
    width_ = level.width;
    height_ = level.height;
    formatClass_ = FormatClass(level.format);
    // The source size is that of the DDS header, while the width and height above are those of the
    // created level, which may be larger when sizes are rounded up. A 100-wide image rounded to a
    // power of two has source width 100 and width 128.
    sourceWidth_ = isDds ? dds.width : level.width;
    sourceHeight_ = isDds ? dds.height : level.height;
    valid_ = 1;
    return 0;
}

int32_t EmTexture::Wrap(D3D9::Texture* texture, int32_t cube, uint32_t sourceWidth,
                        uint32_t sourceHeight, uint32_t size, uint32_t flags) {
    Afx::Device::ScopedLock lock;
    // Wrapping the texture already held must not drop it, since the object would keep a pointer to
    // something it had just released.
    if (texture != deviceTexture_) DropDeviceTexture();
    deviceTexture_ = texture;
    cube_ = cube;
    flags_ = flags;
    countedSize_ = size;
    sourceSize_ = size;
    data_ = nullptr;
    Afx::DeviceTextureInfo level;
    if (!Afx::GetDeviceTextureLevel0(texture, &level)) {
        // The device texture stays adopted even on this failure, so releasing or destroying the
        // object still gives back its reference.
        valid_ = 0;
        return kEmTextureErrorFailed;
    }
    width_ = level.width;
    height_ = level.height;
    formatClass_ = FormatClass(level.format);
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    valid_ = 1;
    return 0;
}

void EmTexture::Release() {
    Afx::Device::ScopedLock lock;
    // A texture already in the queue is not queued twice, which would release it twice.
    if (--refCount_ > 0 || queuedForRelease_) return;
    if (EmRenderSystem::GetInstance()->IsThreaded() != 0 && deviceTexture_ != nullptr) {
        // The queue keeps a pointer to this object, so the pool slot has to stay taken until the
        // queue calls ReleaseDeviceTexture.
        queuedForRelease_ = true;
        EmRenderState* state = EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
        state->QueueTextureRelease(this);
    } else {
        ReleaseDeviceTexture();
    }
}

void EmTexture::ReleaseDeviceTexture() {
    // Release calls this with the lock already held, so the device lock has to be re-entrant.
    Afx::Device::ScopedLock lock;
    DropDeviceTexture();
    valid_ = 0;
    width_ = 0;
    height_ = 0;
    sourceWidth_ = 0;
    sourceHeight_ = 0;
    countedSize_ = 0;
    sourceSize_ = 0;
    data_ = nullptr;
    // Without the render thread the slot stays taken and the owner returns it through Destroy. The
    // queued flag also covers a release carried out after threaded mode has ended.
    if (EmRenderSystem::GetInstance()->IsThreaded() != 0 || queuedForRelease_) {
        queuedForRelease_ = false;
        EmTexturePool::GetInstance()->Free(handle_);
    }
}

void EmTexture::Destroy() {
    // A pending load holds a pointer to this object and has to be withdrawn before the slot can be
    // reused.
    EmTextureLoader::GetInstance()->Cancel(this);
    // Release then counts down to -1, which passes its test for remaining references however many
    // there were.
    refCount_ = 0;
    Release();
    // A texture handed to the release queue goes back to the pool when the queue releases it.
    if (!queuedForRelease_) EmTexturePool::GetInstance()->Free(handle_);
}

void EmTexture::Bind(EmRenderView* view, uint32_t sampler) const {
    // An invalid texture records nothing, so the call leaves the sampler's state as it was.
    if (valid_ == 0 || view == nullptr) return;
    view->GetRenderState()->SetTexture(sampler, deviceTexture_);
}

}  // namespace Prelk::Eva
