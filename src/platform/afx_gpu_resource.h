// The platform's own GPU objects: textures, surfaces, vertex declarations, vertex and index
// buffers and shaders as tracked, reference-counted resources, their factories, the format
// table and the mapping of device results to the platform's error codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/afx_device_resource.h"

namespace Prelk::D3D9 {
class Texture;
class Surface;
class VertexDeclaration;
class VertexBuffer;
class IndexBuffer;
class Object;
}  // namespace Prelk::D3D9

namespace Prelk::Afx {

// ---- format table ----
constexpr int32_t kFormatIndexCount = 12;
// The device format of index i (0..11; callers never pass another).
uint32_t FormatFromIndex(int32_t i);
// First index with that format, or -1.
int32_t FormatIndex(uint32_t format);
// 0 for an index outside the table.
uint32_t BitsPerPixel(int32_t i);

// Device result -> platform error code.
int MapResult(int32_t result);

constexpr uint32_t kTextureNotOwned = 0x1;
constexpr uint32_t kTextureRenderTarget = 0x2;
constexpr uint32_t kTextureDepthStencil = 0x4;
constexpr int32_t kTextureType2D = 1;
constexpr int32_t kTextureTypeCube = 6;

struct TextureDesc {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = -1;  // format index
    int32_t mipLevels = 1;
    int32_t type = kTextureType2D;
    uint32_t flags = 0;
    float scale = 0.0f;  // > 0: the size is scale x the back buffer's
};

struct SurfaceDesc {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = -1;
    uint32_t flags = 0;  // bit 1 render target, bit 2 depth-stencil
    float scale = 0.0f;
    int32_t multiSampleCount = 1;
    int32_t coverageCount = 0;
};

constexpr uint32_t kBufferDynamic = 0x10000;
struct BufferDesc {
    uint32_t size = 0;
    uint32_t flags = 0;
    int32_t format = 10;  // index buffers: 10 (16-bit) or 11 (32-bit)
};

struct VertexElement {
    uint32_t usage;  // 0 position, 1 blend indices, 2 blend weight, 3 normal, 4 point size,
                     // 5 tangent, 6 binormal, 7 colour, 8 texture coordinate
    uint32_t usageIndex;
    uint32_t stream;
    uint32_t type;  // 0-3 one to four floats, 4 packed colour
    uint32_t offset;
};

class Texture final : public Resource {
public:
    Texture() : Resource(kTexture) {}
    ~Texture() override { Texture::ReleaseD3DObject(); }
    void* GetD3DObject() override;
    uint32_t GetSizeInBytes() override;
    void ReleaseD3DObject() override;
    void OnDeviceLost() override;
    int OnDeviceReset() override;

    const TextureDesc* GetDesc() const { return &desc_; }
    int LockRect(uint32_t face, uint32_t level, void** bits, int32_t* pitch);
    void UnlockRect(uint32_t face, uint32_t level);

    int Create();  // from desc_, scale applied
    void Take(D3D9::Texture* texture, bool owned);

    TextureDesc desc_;
    D3D9::Object* object_ = nullptr;  // a texture or cube texture (or, wrapped, anything)
};

class Surface final : public Resource {
public:
    Surface() : Resource(kSurface) {}
    ~Surface() override;
    void* GetD3DObject() override;
    void ReleaseD3DObject() override;
    void OnDeviceLost() override { ReleaseD3DObject(); }
    int OnDeviceReset() override;

    int Create();
    int TakeFromTexture();

    SurfaceDesc desc_;
    D3D9::Surface* surface_ = nullptr;
    Texture* texture_ = nullptr;  // holds a reference, so the texture outlives its surface
    uint32_t face_ = 0;
    uint32_t level_ = 0;
};

class VertexDeclaration final : public Resource {
public:
    VertexDeclaration() : Resource(kVertexDeclaration) {}
    ~VertexDeclaration() override { VertexDeclaration::ReleaseD3DObject(); }
    void* GetD3DObject() override;
    void ReleaseD3DObject() override;

    D3D9::VertexDeclaration* decl_ = nullptr;
};

class Buffer final : public Resource {
public:
    explicit Buffer(int32_t kind) : Resource(kind) {}
    ~Buffer() override { Buffer::ReleaseD3DObject(); }
    void* GetD3DObject() override;
    uint32_t GetSizeInBytes() override;
    void ReleaseD3DObject() override;
    void OnDeviceLost() override;
    int OnDeviceReset() override;

    int Lock(void** out);
    void Unlock();
    int Create();

    BufferDesc desc_;
    D3D9::Object* buffer_ = nullptr;
};

class Shader final : public Resource {
public:
    explicit Shader(int32_t kind) : Resource(kind) {}
    ~Shader() override { Shader::ReleaseD3DObject(); }
    void* GetD3DObject() override;
    uint32_t GetSizeInBytes() override;
    void ReleaseD3DObject() override;

    D3D9::Object* shader_ = nullptr;
};

int CreateTexture(const TextureDesc& desc, Texture** out);
int CreateTextureFromMemory(const void* data, size_t size, Texture** out);
int WrapTexture(D3D9::Object* texture, Texture** out);
int CreateSurface(const SurfaceDesc& desc, Surface** out);
int CreateSurfaceFromTexture(Texture* texture, uint32_t face, uint32_t level, Surface** out);
int CreateVertexDeclaration(const VertexElement* elements, uint32_t count, VertexDeclaration** out);
int CreateVertexBuffer(const BufferDesc& desc, Buffer** out);
int CreateIndexBuffer(const BufferDesc& desc, Buffer** out);
int CreateVertexShader(const void* bytecode, size_t size, Shader** out);
int CreatePixelShader(const void* bytecode, size_t size, Shader** out);

}  // namespace Prelk::Afx
