// GPU resources of the platform layer and their factories.
#include "platform/afx_gpu_resource.h"

#include <iterator>

#include <new>
#include <vector>

#include "platform/afx_device.h"
#include "platform/error_codes.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3dx_texture.h"

namespace Prelk::Afx {

namespace {

// Wraps Direct3D 9 objects in tracked resources. A factory allocates the wrapper, lets it make or
// take its device object, and passes the result to Finish, which deletes the wrapper on failure or
// adds it to the device's tracker and sets the caller's pointer. Each desc stays in its wrapper,
// so OnDeviceReset can build the object again after OnDeviceLost let it go. Render targets, depth
// textures and dynamic buffers go through that cycle because they live in the default pool; their
// managed counterparts keep their object. A surface taken from a texture needs that texture
// restored first.
struct FormatEntry {
    uint32_t format;
    uint32_t bits;
};
// An entry's position is the format index that descs carry, so entries can't be reordered:
// Buffer::Create relies on 10 and 11 being the index formats. The block-compressed formats give
// the average bits of a pixel, 4 for Dxt1 and 8 for the others.
constexpr FormatEntry kFormats[kFormatIndexCount] = {
    {D3D9::kFmtA8R8G8B8, 32}, {D3D9::kFmtR5G6B5, 16},  {D3D9::kFmtL8, 8},
    {D3D9::kFmtDxt1, 4},      {D3D9::kFmtDxt2, 8},     {D3D9::kFmtDxt3, 8},
    {D3D9::kFmtDxt4, 8},      {D3D9::kFmtDxt5, 8},     {D3D9::kFmtD24S8, 32},
    {D3D9::kFmtD24FS8, 32},   {D3D9::kFmtIndex16, 16}, {D3D9::kFmtIndex32, 32},
};

// Null while no device exists; callers check this before they create anything.
D3D9::Device* Dev() {
    return Device::GetInstance().GetD3DDevice();
}

// Scaled sizes follow the back buffer, so they change with every reset.
void ApplyScale(float scale, int32_t* width, int32_t* height) {
    // A scale of 0 or less keeps the fixed size of the desc. Otherwise 0.5 on a 1280 x 720 back
    // buffer gives 640 x 360, with fractions cut off.
    if (scale <= 0.0f) return;
    const DisplaySettings* s = Device::GetInstance().GetDisplaySettings();
    *width = static_cast<int32_t>(scale * static_cast<float>(s->width));
    *height = static_cast<int32_t>(scale * static_cast<float>(s->height));
}

// Turns a sample count and coverage count into the device's multisample quality level: 4 samples
// with coverage 16 give 4, 8 samples with coverage 16 give 2. Pairs not listed get level 0.
uint32_t QualityFromCoverage(int32_t samples, int32_t coverage) {
    if (coverage == 8) return samples == 4 ? 2 : 0;
    if (coverage == 16) return samples == 4 ? 4 : samples == 8 ? 2 : 0;
    return 0;
}

// A wrapped object may be of another kind, so the kind is checked before the cast. Cube textures
// pass too; callers tell them apart with IsCube.
D3D9::Texture* AsTexture(D3D9::Object* o) {
    if (!o) return nullptr;
    const auto k = o->Kind();
    return k == D3D9::ObjectKind::Texture || k == D3D9::ObjectKind::CubeTexture
               ? static_cast<D3D9::Texture*>(o)
               : nullptr;
}

// Leaves flags and scale alone. A device format outside the table becomes index -1, for which
// BitsPerPixel gives 0, so such a texture reports a size of 0 bytes.
void FillFromLevel0(TextureDesc* desc, D3D9::Texture* tex) {
    D3D9::SurfaceDesc level;
    tex->GetLevelDesc(0, &level);
    desc->width = static_cast<int32_t>(level.width);
    desc->height = static_cast<int32_t>(level.height);
    desc->format = FormatIndex(level.format);
    desc->mipLevels = static_cast<int32_t>(tex->GetLevelCount());
    desc->type = tex->IsCube() ? kTextureTypeCube : kTextureType2D;
}

template <typename R>
int Finish(R* resource, int rc, R** out) {
    // The wrapper isn't tracked yet, so it can be deleted at once. After AddResource other code
    // can reach it, and it must go through Release and the deferred destruction instead. On
    // failure the caller's pointer keeps the null that the factory stored first.
    if (rc != 0) {
        delete resource;
        return rc;
    }
    Device::GetInstance().AddResource(resource);
    *out = resource;
    return 0;
}

template <typename R, typename... A>
R* Make(A... args) {
    // Gives null instead of throwing, so that the factories can return kErrOutOfMemory.
    return new (std::nothrow) R(args...);
}

}  // namespace

uint32_t FormatFromIndex(int32_t i) {
    return kFormats[i].format;
}

int32_t FormatIndex(uint32_t format) {
    for (int32_t i = 0; i < kFormatIndexCount; ++i)
        if (kFormats[i].format == format) return i;
    return -1;
}

uint32_t BitsPerPixel(int32_t i) {
    return i >= 0 && i < kFormatIndexCount ? kFormats[i].bits : 0;
}

int MapResult(int32_t result) {
    // Device failure codes have the top bit set, so the switch compares them unsigned. Codes
    // without a case of their own, such as a lost device, become kErrGeneral.
    switch (static_cast<uint32_t>(result)) {
        case 0:
            return kOk;
        case static_cast<uint32_t>(D3D9::kErrOutOfMemory):
            return kErrOutOfMemory;
        case static_cast<uint32_t>(D3D9::kErrOutOfVideoMemory):
            return kErrOutOfVideoMemory;
        case static_cast<uint32_t>(D3D9::kErrInvalidCall):
            return kErrInvalidCall;
        case static_cast<uint32_t>(D3D9::kErrInvalidData):
            return -4;
        default:
            return kErrGeneral;
    }
}

// ---- Texture ----

void* Texture::GetD3DObject() {
    return object_;
}

uint32_t Texture::GetSizeInBytes() {
    D3D9::Texture* tex = AsTexture(object_);
    if (!tex) return 0;
    const uint32_t bits = BitsPerPixel(desc_.format);
    // A 2D texture counts level 0 only, while a cube counts each level of its six faces. At 32
    // bits, 16 x 16 gives 32 * 16 / 8 * 16 = 1024 bytes; a cube of that size with three levels
    // gives (1024 + 256 + 64) * 6 = 8064.
    if (!tex->IsCube()) return bits * tex->LevelWidth(0) / 8 * tex->LevelHeight(0);
    uint32_t sum = 0;
    for (uint32_t l = 0; l < tex->GetLevelCount(); ++l)
        sum += bits * tex->LevelWidth(l) / 8 * tex->LevelHeight(l);
    return sum * 6;
}

void Texture::ReleaseD3DObject() {
    // A texture that isn't owned is only forgotten, since no reference was taken for it. Clearing
    // the pointer lets the destructor run after OnDeviceLost without a second release.
    if (object_ && !(desc_.flags & kTextureNotOwned)) object_->Release();
    object_ = nullptr;
}

void Texture::OnDeviceLost() {
    // Must pick the same flags as Create does for the default pool: Direct3D 9 refuses a reset
    // while default-pool objects are alive.
    if (desc_.flags & (kTextureRenderTarget | kTextureDepthStencil)) ReleaseD3DObject();
}

int Texture::OnDeviceReset() {
    if (!(desc_.flags & (kTextureRenderTarget | kTextureDepthStencil))) return 0;
    return Create();
}

int Texture::Create() {
    D3D9::Device* dev = Dev();
    if (!dev) return kErrInvalidCall;
    // Writes the result back into desc_, so GetDesc reports the real size. The scale itself stays,
    // and each restore computes the size anew from the current display settings.
    ApplyScale(desc_.scale, &desc_.width, &desc_.height);
    uint32_t usage = 0;
    if (desc_.flags & kTextureRenderTarget)
        usage = D3D9::kUsageRenderTarget;
    else if (desc_.flags & kTextureDepthStencil)
        usage = D3D9::kUsageDepthStencil;
    // Managed textures have a system-memory copy and survive a reset, but the device accepts
    // render-target and depth usage only in the default pool.
    const uint32_t pool = usage ? D3D9::kPoolDefault : D3D9::kPoolManaged;
    // FormatFromIndex doesn't check its index, so this test keeps a desc with the default format
    // of -1 from reading outside the table.
    if (desc_.format < 0 || desc_.format >= kFormatIndexCount) return kErrInvalidCall;
    const uint32_t format = FormatFromIndex(desc_.format);
    D3D9::Texture* tex = nullptr;
    // A cube takes its edge length from width alone; height is ignored.
    const int32_t r =
        desc_.type == kTextureTypeCube
            ? dev->CreateCubeTexture(desc_.width, desc_.mipLevels, usage, format, pool, &tex)
            : dev->CreateTexture(desc_.width, desc_.height, desc_.mipLevels, usage, format, pool,
                                 &tex);
    if (r != D3D9::kOk) return MapResult(r);
    object_ = tex;
    return 0;
}

void Texture::Take(D3D9::Texture* texture, bool owned) {
    object_ = texture;
    FillFromLevel0(&desc_, texture);
    // Takes no reference, so with owned false the caller must keep the texture alive while the
    // wrapper is in use.
    if (!owned) desc_.flags |= kTextureNotOwned;
}

int Texture::LockRect(uint32_t face, uint32_t level, void** bits, int32_t* pitch) {
    D3D9::Texture* tex = AsTexture(object_);
    if (!tex) return kErrInvalidCall;
    D3D9::LockedRect locked;
    // The face counts only for cubes. UnlockRect needs the same face and level again.
    const int32_t r = tex->LockRect(tex->IsCube() ? face : 0, level, &locked);
    if (r != D3D9::kOk) return MapResult(r);
    if (bits) *bits = locked.bits;
    if (pitch) *pitch = locked.pitch;
    return 0;
}

void Texture::UnlockRect(uint32_t face, uint32_t level) {
    if (D3D9::Texture* tex = AsTexture(object_)) tex->UnlockRect(tex->IsCube() ? face : 0, level);
}

// ---- Surface ----

Surface::~Surface() {
    // The level's surface goes before the reference on its texture. The qualified call names this
    // class's version, as virtual dispatch in a destructor would do anyway.
    Surface::ReleaseD3DObject();
    if (texture_) texture_->Release();
}

void* Surface::GetD3DObject() {
    return surface_;
}

void Surface::ReleaseD3DObject() {
    if (surface_) surface_->Release();
    surface_ = nullptr;
}

int Surface::OnDeviceReset() {
    // Retaking relies on the texture having its new object already. The tracker restores in the
    // order of adding, and the texture was added before its surface.
    return texture_ ? TakeFromTexture() : Create();
}

int Surface::Create() {
    D3D9::Device* dev = Dev();
    if (!dev) return kErrInvalidCall;
    // A scaled surface follows the display settings in its multisampling as well as its size, so
    // the counts given in the desc are overwritten here and again on each reset.
    if (desc_.scale > 0.0f) {
        ApplyScale(desc_.scale, &desc_.width, &desc_.height);
        const DisplaySettings* s = Device::GetInstance().GetDisplaySettings();
        desc_.multiSampleCount = s->multiSampleCount;
        desc_.coverageCount = static_cast<int32_t>(s->coverageSamples);
    }
    // Without a target flag there is nothing to create: the call succeeds and GetD3DObject returns
    // null.
    if (!(desc_.flags & (kTextureRenderTarget | kTextureDepthStencil))) return 0;
    if (desc_.format < 0 || desc_.format >= kFormatIndexCount) return kErrInvalidCall;
    // Type 0 means no multisampling. A count of 1 can't be passed on, because Direct3D 9 reads
    // type 1 as its non-maskable mode.
    const uint32_t type = desc_.multiSampleCount >= 2 ? desc_.multiSampleCount : 0;
    const uint32_t quality = QualityFromCoverage(desc_.multiSampleCount, desc_.coverageCount);
    const uint32_t format = FormatFromIndex(desc_.format);
    const int32_t r = (desc_.flags & kTextureRenderTarget)
                          ? dev->CreateRenderTarget(desc_.width, desc_.height, format, type,
                                                    quality, false, &surface_)
                          : dev->CreateDepthStencilSurface(desc_.width, desc_.height, format, type,
                                                           quality, false, &surface_);
    if (r != D3D9::kOk) surface_ = nullptr;
    return MapResult(r);
}

int Surface::TakeFromTexture() {
    D3D9::Texture* tex = texture_ ? AsTexture(texture_->object_) : nullptr;
    // Also reached during a restore when the texture itself could not be made again.
    if (!tex) return kErrGeneral;
    // The device returns the surface with a reference of its own, which ReleaseD3DObject gives
    // back.
    const int32_t r = tex->IsCube() ? tex->GetCubeMapSurface(face_, level_, &surface_)
                                    : tex->GetSurfaceLevel(level_, &surface_);
    if (r != D3D9::kOk) {
        surface_ = nullptr;
        return kErrGeneral;
    }
    return 0;
}

// ---- VertexDeclaration ----

void* VertexDeclaration::GetD3DObject() {
    return decl_;
}

void VertexDeclaration::ReleaseD3DObject() {
    if (decl_) decl_->Release();
    decl_ = nullptr;
}

// ---- Buffer ----

void* Buffer::GetD3DObject() {
    return buffer_;
}

uint32_t Buffer::GetSizeInBytes() {
    return buffer_ ? static_cast<D3D9::Buffer*>(buffer_)->GetSize() : 0;
}

void Buffer::ReleaseD3DObject() {
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
}

void Buffer::OnDeviceLost() {
    if (desc_.flags & kBufferDynamic) ReleaseD3DObject();
}

int Buffer::OnDeviceReset() {
    return (desc_.flags & kBufferDynamic) ? Create() : 0;
}

int Buffer::Create() {
    D3D9::Device* dev = Dev();
    if (!dev) return kErrInvalidCall;
    const bool dynamic = desc_.flags & kBufferDynamic;
    const uint32_t usage =
        dynamic ? D3D9::kUsageDynamic | D3D9::kUsageWriteOnly : D3D9::kUsageWriteOnly;
    // The pool follows the same flag that OnDeviceLost and OnDeviceReset test, so the three must
    // change together.
    const uint32_t pool = dynamic ? D3D9::kPoolDefault : D3D9::kPoolManaged;
    int32_t r;
    if (GetKind() == kIndexBuffer) {
        // Only the 16-bit and 32-bit index formats are accepted. Vertex buffers never look at the
        // format.
        if (desc_.format != 10 && desc_.format != 11) return kErrInvalidCall;
        D3D9::IndexBuffer* ib = nullptr;
        r = dev->CreateIndexBuffer(desc_.size, usage, FormatFromIndex(desc_.format), pool, &ib);
        buffer_ = r == D3D9::kOk ? ib : nullptr;
    } else {
        D3D9::VertexBuffer* vb = nullptr;
        r = dev->CreateVertexBuffer(desc_.size, usage, 0, pool, &vb);
        buffer_ = r == D3D9::kOk ? vb : nullptr;
    }
    return MapResult(r);
}

int Buffer::Lock(void** out) {
    if (!buffer_) return kErrInvalidCall;
    auto* b = static_cast<D3D9::Buffer*>(buffer_);
    // Maps the whole buffer from offset 0; there is no way to lock a part.
    return MapResult(b->Lock(0, b->GetSize(), out, 0x2000 /* discard */));
}

void Buffer::Unlock() {
    if (buffer_) static_cast<D3D9::Buffer*>(buffer_)->Unlock();
}

// ---- Shader ----

void* Shader::GetD3DObject() {
    return shader_;
}

uint32_t Shader::GetSizeInBytes() {
    uint32_t size = 0;
    // With a null target the device only reports the length of the bytecode.
    if (shader_) static_cast<D3D9::Shader*>(shader_)->GetFunction(nullptr, &size);
    return size;
}

void Shader::ReleaseD3DObject() {
    if (shader_) shader_->Release();
    shader_ = nullptr;
}

// ---- factories ----

int CreateTexture(const TextureDesc& desc, Texture** out) {
    *out = nullptr;
    Texture* t = Make<Texture>();
    if (!t) return kErrOutOfMemory;
    t->desc_ = desc;
    return Finish(t, t->Create(), out);
}

int CreateTextureFromMemory(const void* data, size_t size, Texture** out) {
    *out = nullptr;
    D3D9::Device* dev = Dev();
    if (!dev) return kErrInvalidCall;
    // The loaders take a 32-bit length; a larger size would be cut by the cast below and describe
    // other data.
    if (size > 0xFFFFFFFFu) return kErrInvalidCall;
    Texture* t = Make<Texture>();
    if (!t) return kErrOutOfMemory;
    const uint32_t bytes = static_cast<uint32_t>(size);
    D3D9::Texture* tex = nullptr;
    int32_t r;
    D3D9::DdsHeader h;
    // The header is only trusted once it is known to lie within the data.
    const bool dds = D3D9::ReadDdsHeader(data, size, &h);
    // The header's count is used only if its flag says it is valid; otherwise one level is loaded.
    // The && also keeps h from being read when no header was found.
    const uint32_t mips = dds && (h.flags & D3D9::kDdsFlagMipCount) ? h.mipMapCount : 1;
    if (dds && (h.caps2 & D3D9::kDdsCaps2CubeMap)) {
        r = D3D9::CreateCubeTextureFromFileInMemoryEx(dev, data, bytes, D3D9::kDefault, mips, 0,
                                                      D3D9::kFmtUnknown, D3D9::kPoolManaged,
                                                      D3D9::kDefault, D3D9::kDefault, 0, &tex);
    } else {
        // Data without a readable DDS header comes here too, and the loader decides whether to
        // accept it.
        r = D3D9::CreateTextureFromFileInMemoryEx(
            dev, data, bytes, D3D9::kDefaultNonPow2, D3D9::kDefaultNonPow2, mips, 0,
            D3D9::kFmtUnknown, D3D9::kPoolManaged, D3D9::kFilterNone, D3D9::kDefault, 0, &tex);
    }
    if (r != D3D9::kOk) return Finish(t, MapResult(r), out);
    // The loader's reference passes to the wrapper, which releases it later.
    t->Take(tex, true);
    return Finish(t, 0, out);
}

int WrapTexture(D3D9::Object* object, Texture** out) {
    *out = nullptr;
    if (!object) return kErrInvalidCall;
    Texture* t = Make<Texture>();
    if (!t) return kErrOutOfMemory;
    if (D3D9::Texture* tex = AsTexture(object)) {
        t->Take(tex, false);
    } else {
        t->object_ = object;  // held with an empty desc, and released as owned
    }
    return Finish(t, 0, out);
}

int CreateSurface(const SurfaceDesc& desc, Surface** out) {
    *out = nullptr;
    Surface* s = Make<Surface>();
    if (!s) return kErrOutOfMemory;
    s->desc_ = desc;
    return Finish(s, s->Create(), out);
}

int CreateSurfaceFromTexture(Texture* texture, uint32_t face, uint32_t level, Surface** out) {
    *out = nullptr;
    if (!texture) return kErrInvalidCall;
    Surface* s = Make<Surface>();
    if (!s) return kErrOutOfMemory;
    // Taken before texture_ is set, so the destructor's Release is balanced even if Finish deletes
    // the surface after a failure.
    texture->AddRef();
    s->texture_ = texture;
    s->face_ = face;
    s->level_ = level;
    return Finish(s, s->TakeFromTexture(), out);
}

// The platform's usage codes 0-8 as the device numbers them: position, blend indices, blend
// weight, normal, point size, tangent, binormal, colour, texture coordinates.
constexpr uint8_t kDeclarationUsages[9] = {0, 2, 1, 3, 4, 6, 7, 10, 5};

int CreateVertexDeclaration(const VertexElement* elements, uint32_t count,
                            VertexDeclaration** out) {
    *out = nullptr;
    D3D9::Device* dev = Dev();
    if (!dev) return kErrInvalidCall;
    VertexDeclaration* d = Make<VertexDeclaration>();
    if (!d) return kErrOutOfMemory;
    std::vector<D3D9::VertexElement> converted;
    // One extra place for the end marker that the device needs to find the length of the array.
    converted.reserve(count + 1);
    for (uint32_t i = 0; i < count; ++i) {
        const VertexElement& e = elements[i];
        D3D9::VertexElement c;
        c.stream = static_cast<uint16_t>(e.stream);
        c.offset = static_cast<uint16_t>(e.offset);
        c.type = static_cast<uint8_t>(e.type);
        c.method = D3D9::kDeclMethodDefault;
        // Usage codes from 9 up skip the table and pass through with their low byte. The other
        // fields are narrowed too: stream 0x10000 becomes 0.
        c.usage = e.usage < std::size(kDeclarationUsages) ? kDeclarationUsages[e.usage]
                                                          : static_cast<uint8_t>(e.usage);
        c.usageIndex = static_cast<uint8_t>(e.usageIndex);
        converted.push_back(c);
    }
    converted.push_back(D3D9::kDeclEnd);
    const int32_t r = dev->CreateVertexDeclaration(converted.data(), &d->decl_);
    if (r != D3D9::kOk) d->decl_ = nullptr;
    // Doesn't use MapResult: running out of memory in the device is reported as kErrGeneral here.
    const int rc = r == D3D9::kOk ? 0 : r == D3D9::kErrInvalidCall ? kErrInvalidCall : kErrGeneral;
    return Finish(d, rc, out);
}

namespace {
int MakeBuffer(int32_t kind, const BufferDesc& desc, Buffer** out) {
    *out = nullptr;
    if (!Dev()) return kErrInvalidCall;
    Buffer* b = Make<Buffer>(kind);
    if (!b) return kErrOutOfMemory;
    b->desc_ = desc;
    return Finish(b, b->Create(), out);
}

int MakeShader(int32_t kind, const void* bytecode, size_t size, Shader** out) {
    *out = nullptr;
    D3D9::Device* dev = Dev();
    if (!dev) return kErrInvalidCall;
    Shader* s = Make<Shader>(kind);
    if (!s) return kErrOutOfMemory;
    int32_t r;
    if (kind == Resource::kVertexShader) {
        D3D9::VertexShader* vs = nullptr;
        r = dev->CreateVertexShader(bytecode, static_cast<uint32_t>(size), &vs);
        // Stored only on success, so the destructor finds null when Finish deletes a failed
        // shader.
        s->shader_ = r == D3D9::kOk ? vs : nullptr;
    } else {
        D3D9::PixelShader* ps = nullptr;
        r = dev->CreatePixelShader(bytecode, static_cast<uint32_t>(size), &ps);
        s->shader_ = r == D3D9::kOk ? ps : nullptr;
    }
    return Finish(s, MapResult(r), out);
}
}  // namespace

int CreateVertexBuffer(const BufferDesc& desc, Buffer** out) {
    return MakeBuffer(Resource::kVertexBuffer, desc, out);
}

int CreateIndexBuffer(const BufferDesc& desc, Buffer** out) {
    return MakeBuffer(Resource::kIndexBuffer, desc, out);
}

int CreateVertexShader(const void* bytecode, size_t size, Shader** out) {
    return MakeShader(Resource::kVertexShader, bytecode, size, out);
}

int CreatePixelShader(const void* bytecode, size_t size, Shader** out) {
    return MakeShader(Resource::kPixelShader, bytecode, size, out);
}

}  // namespace Prelk::Afx
