// Objects of the graphics-device stand-in.
#include "shim/d3d9/d3d9_objects.h"

#include <algorithm>
#include <cstring>

#include "shim/d3d9/d3d9_device.h"

namespace Prelk::D3D9 {

namespace {
// Implements the life cycle, memory and locking of the objects a device hands out. A process-wide
// counter follows construction and destruction of every object, while each child also reports both
// events to its device until it is orphaned. Textures keep one byte vector per face and level, and
// surfaces made from them own no bytes but forward their locks. Unlocking a texture level or a
// buffer passes the written part to the device's backend if there is one. A lock must be closed
// before the same level, surface or buffer can be locked again.
std::atomic<int64_t> g_live{0};
}

// Callers multiply by the pixel count before dividing by 8, because DXT1 has only 4 bits: an 8x8
// level takes 64 * 4 / 8 = 32 bytes, while 4 / 8 on its own would round to 0. Formats not listed
// count as 32 bits.
uint32_t FormatBits(uint32_t format) {
    switch (format) {
        case kFmtA8R8G8B8:
        case kFmtX8R8G8B8:
        case kFmtD24S8:
        case kFmtD24FS8:
        case kFmtIndex32:
            return 32;
        case kFmtR5G6B5:
        case kFmtD16:
        case kFmtIndex16:
            return 16;
        case kFmtL8:
        case kFmtDxt2:
        case kFmtDxt3:
        case kFmtDxt4:
        case kFmtDxt5:
            return 8;
        case kFmtDxt1:
            return 4;
        default:
            return 32;
    }
}

Object::Object(ObjectKind kind, uint32_t serial) : ref_{kind, serial} {
    g_live.fetch_add(1);
}
Object::~Object() {
    g_live.fetch_sub(1);
}

uint32_t Object::Release() {
    // fetch_sub returns the count before the decrement, hence the extra - 1. The acquire-release
    // order makes writes by other holders visible to the thread that deletes.
    uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    // No member may be touched after this; the return value is a local for that reason.
    if (left == 0) delete this;
    return left;
}

int64_t Object::LiveCount() {
    return g_live.load();
}

// Without a device the serial is 0 and nobody is told.
DeviceChild::DeviceChild(ObjectKind kind, Device* device, uint32_t pool)
    : Object(kind, device ? device->NextSerial(kind) : 0), device_(device), pool_(pool) {
    // Runs before the derived constructor's body and members, so the device can rely only on kind,
    // serial and pool here.
    if (device_) device_->ChildCreated(this);
}

DeviceChild::~DeviceChild() {
    // An orphaned child has a null device and skips this, since its device is already gone.
    if (device_) device_->ChildDestroyed(this);
}

// ---- Surface ----

Surface::Surface(Device* device, const SurfaceDesc& desc, bool lockable)
    : DeviceChild(ObjectKind::Surface, device, desc.pool), desc_(desc), lockable_(lockable) {
    // Whatever type the caller described, this object is a plain surface.
    desc_.type = kRTypeSurface;
    // Widening to size_t first keeps the product out of 32-bit arithmetic. A 320x200 surface of 32
    // bits takes 256000 bytes, all starting at zero.
    memory_.resize(size_t(desc_.width) * desc_.height * FormatBits(desc_.format) / 8);
}

Surface::Surface(Device* device, Texture* container, uint32_t face, uint32_t level)
    : DeviceChild(ObjectKind::Surface, device, container->GetPool()),
      lockable_(true),
      container_(container),
      face_(face),
      level_(level) {
    // Keeps the texture alive for as long as the view exists, even if the caller releases the
    // texture first.
    container_->AddRef();
    container_->GetLevelDesc(level, &desc_);
    // Must follow GetLevelDesc, which fills in the texture's type.
    desc_.type = kRTypeSurface;
}

Surface::~Surface() {
    // May delete the texture if the view held its last reference.
    if (container_) container_->Release();
}

Result Surface::GetDesc(SurfaceDesc* out) const {
    if (!out) return kErrInvalidCall;
    *out = desc_;
    return kOk;
}

Result Surface::LockRect(LockedRect* out, const Rect* rect, uint32_t) {
    if (!out || rect) return kErrInvalidCall;  // whole-surface locks only
    // The lock flag then lives in the texture, so a lock through a view and one through the
    // texture exclude each other.
    if (container_) return container_->LockRect(face_, level_, out);
    if (!lockable_ || locked_) return kErrInvalidCall;
    locked_ = true;
    out->pitch = static_cast<int32_t>(desc_.width * FormatBits(desc_.format) / 8);
    out->bits = memory_.data();
    return kOk;
}

Result Surface::UnlockRect() {
    if (container_) return container_->UnlockRect(face_, level_);
    if (!locked_) return kErrInvalidCall;
    locked_ = false;
    return kOk;
}

// ---- Texture ----

Texture::Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                 uint32_t format, uint32_t pool, bool cube)
    : DeviceChild(cube ? ObjectKind::CubeTexture : ObjectKind::Texture, device, pool),
      width_(width),
      height_(height),
      levels_(levels),
      usage_(usage),
      format_(format),
      cube_(cube) {
    // The level count is taken as given: 0 would leave no memory at all, so a request for the full
    // chain must be turned into a number before this point. An 8x4 texture of 32 bits with 4
    // levels gets 128, 32, 8 and 4 bytes.
    const uint32_t faces = cube ? 6 : 1;
    memory_.resize(size_t(faces) * levels_);
    locked_.assign(memory_.size(), false);
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t l = 0; l < levels_; ++l)
            LevelMemory(f, l).resize(size_t(LevelPitch(l)) * LevelHeight(l));
}

uint32_t Texture::LevelWidth(uint32_t level) const {
    return std::max(1u, width_ >> level);
}
uint32_t Texture::LevelHeight(uint32_t level) const {
    // A side that runs out early stays at 1: height 4 at level 3 shifts to 0 and becomes 1.
    return std::max(1u, height_ >> level);
}
uint32_t Texture::LevelPitch(uint32_t level) const {
    // At least one byte per row: a DXT1 level one pixel wide would otherwise come to 4 / 8 = 0.
    return std::max(1u, LevelWidth(level) * FormatBits(format_) / 8);
}

Result Texture::GetLevelDesc(uint32_t level, SurfaceDesc* out) const {
    if (!out || level >= levels_) return kErrInvalidCall;
    out->format = format_;
    out->type = cube_ ? kRTypeCubeTexture : kRTypeTexture;
    out->usage = usage_;
    out->pool = GetPool();
    out->multiSampleType = 0;
    out->multiSampleQuality = 0;
    out->width = LevelWidth(level);
    out->height = LevelHeight(level);
    return kOk;
}

Result Texture::LockRect(uint32_t face, uint32_t level, LockedRect* out) {
    const uint32_t faces = cube_ ? 6 : 1;
    if (!out || face >= faces || level >= levels_) return kErrInvalidCall;
    // Render targets and depth textures of the default pool cannot be locked.
    if (usage_ & (kUsageRenderTarget | kUsageDepthStencil)) return kErrInvalidCall;
    // Levels of one face lie together: with 4 levels, face 2 level 1 is entry 9. LevelMemory uses
    // the same order.
    const size_t i = size_t(face) * levels_ + level;
    if (locked_[i]) return kErrInvalidCall;
    locked_[i] = true;
    out->pitch = static_cast<int32_t>(LevelPitch(level));
    out->bits = memory_[i].data();
    return kOk;
}

Result Texture::UnlockRect(uint32_t face, uint32_t level) {
    const uint32_t faces = cube_ ? 6 : 1;
    if (face >= faces || level >= levels_) return kErrInvalidCall;
    const size_t i = size_t(face) * levels_ + level;
    if (!locked_[i]) return kErrInvalidCall;
    locked_[i] = false;
    // Every successful unlock counts as a write, whether or not bytes changed.
    LevelWritten(face, level);
    return kOk;
}

void Texture::LevelWritten(uint32_t face, uint32_t level) {
    Device* device = GetDevice();
    if (device != nullptr && device->GetBackend() != nullptr)
        device->GetBackend()->TextureWritten(*this, face, level);
}

Result Texture::GetSurfaceLevel(uint32_t level, Surface** out) {
    // Cube textures are refused here because the call has no face to choose; GetCubeMapSurface
    // takes them instead. The new surface starts with one reference, which belongs to the caller.
    if (!out || cube_ || level >= levels_) return kErrInvalidCall;
    *out = new Surface(GetDevice(), this, 0, level);
    return kOk;
}

Result Texture::GetCubeMapSurface(uint32_t face, uint32_t level, Surface** out) {
    if (!out || !cube_ || face >= 6 || level >= levels_) return kErrInvalidCall;
    *out = new Surface(GetDevice(), this, face, level);
    return kOk;
}

// ---- Buffers ----

Buffer::Buffer(ObjectKind kind, Device* device, uint32_t size, uint32_t usage, uint32_t format,
               uint32_t pool)
    : DeviceChild(kind, device, pool), memory_(size), usage_(usage), format_(format) {}

Result Buffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t) {
    // The offset is checked first so that the subtraction in the next check cannot wrap below
    // zero.
    if (!out || locked_ || offset > memory_.size()) return kErrInvalidCall;
    if (size != 0 && size > memory_.size() - offset) return kErrInvalidCall;
    if (GetDevice() != nullptr) {
        // A scripted result is taken only once the arguments have passed, and a scripted failure
        // leaves the buffer unlocked.
        if (const Result scripted = GetDevice()->TakeBufferLockResult(); scripted != kOk)
            return scripted;
    }
    locked_ = true;
    lockOffset_ = offset;
    // Size 0 means everything from the offset to the end. The range is kept because Unlock takes
    // no arguments but has to report what was written.
    lockSize_ = size != 0 ? size : static_cast<uint32_t>(memory_.size()) - offset;
    *out = memory_.data() + offset;
    return kOk;
}

Result Buffer::Unlock() {
    if (!locked_) return kErrInvalidCall;
    locked_ = false;
    Device* device = GetDevice();
    if (device != nullptr && device->GetBackend() != nullptr)
        device->GetBackend()->BufferWritten(*this, lockOffset_, lockSize_);
    return kOk;
}

// ---- Declarations and shaders ----

VertexDeclaration::VertexDeclaration(Device* device, std::vector<VertexElement> elements)
    : DeviceChild(ObjectKind::VertexDeclaration, device, kPoolManaged),
      elements_(std::move(elements)) {}

Shader::Shader(ObjectKind kind, Device* device, std::vector<uint8_t> bytecode)
    : DeviceChild(kind, device, kPoolManaged), bytecode_(std::move(bytecode)) {}

Result Shader::GetFunction(void* out, uint32_t* size) const {
    if (!size) return kErrInvalidCall;
    if (out) {
        // A buffer that is too small is refused before anything is written, so *size keeps the
        // caller's value. Passing a null out first is the way to learn the size.
        if (*size < bytecode_.size()) return kErrInvalidCall;
        std::memcpy(out, bytecode_.data(), bytecode_.size());
    }
    *size = static_cast<uint32_t>(bytecode_.size());
    return kOk;
}

}  // namespace Prelk::D3D9
