// Objects of the graphics-device stand-in: reference-counted surfaces, textures, buffers,
// vertex declarations and shaders. They keep real sizes, formats and memory, so locks hand out
// writable bytes and tests can read back what was filled.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_types.h"

namespace Prelk::D3D9 {

class Device;
class Texture;

// Reference counting as the platform does it: created at 1, deleted when the count reaches 0.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release();
    uint32_t GetRefCount() const { return refs_.load(std::memory_order_relaxed); }
    ObjectKind Kind() const { return ref_.kind; }
    ObjectRef Ref() const { return ref_; }

    // Objects alive in the whole process; tests compare it before and after to find leaks.
    static int64_t LiveCount();

protected:
    Object(ObjectKind kind, uint32_t serial);
    virtual ~Object();

private:
    std::atomic<uint32_t> refs_{1};
    ObjectRef ref_;
};

// Objects made by a device tell it when they go, so that a reset can refuse while objects of
// the default pool are still held. A device that goes first orphans its remaining children.
class DeviceChild : public Object {
public:
    Device* GetDevice() const { return device_; }
    uint32_t GetPool() const { return pool_; }
    void Orphan() { device_ = nullptr; }

protected:
    DeviceChild(ObjectKind kind, Device* device, uint32_t pool);
    ~DeviceChild() override;

private:
    Device* device_;
    uint32_t pool_;
};

class Surface final : public DeviceChild {
public:
    // A stand-alone surface (render target, depth-stencil or a device's back buffer).
    Surface(Device* device, const SurfaceDesc& desc, bool lockable);
    // A view of one level (and face) of a texture; holds a reference to the texture.
    Surface(Device* device, Texture* container, uint32_t face, uint32_t level);
    ~Surface() override;

    Result GetDesc(SurfaceDesc* out) const;
    Result LockRect(LockedRect* out, const Rect* rect, uint32_t flags);
    Result UnlockRect();
    Texture* GetContainer() const { return container_; }
    uint32_t GetLevel() const { return level_; }
    uint32_t GetFace() const { return face_; }

private:
    SurfaceDesc desc_;
    bool lockable_ = false;
    bool locked_ = false;
    std::vector<uint8_t> memory_;
    Texture* container_ = nullptr;
    uint32_t face_ = 0;
    uint32_t level_ = 0;
};

class Texture final : public DeviceChild {
public:
    Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
            uint32_t format, uint32_t pool, bool cube);

    bool IsCube() const { return cube_; }
    uint32_t GetLevelCount() const { return levels_; }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* out) const;
    // Whole-level locks; for cube textures the face selects the level set.
    Result LockRect(uint32_t face, uint32_t level, LockedRect* out);
    Result UnlockRect(uint32_t face, uint32_t level);
    Result GetSurfaceLevel(uint32_t level, Surface** out);
    Result GetCubeMapSurface(uint32_t face, uint32_t level, Surface** out);

    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint32_t LevelPitch(uint32_t level) const;
    std::vector<uint8_t>& LevelMemory(uint32_t face, uint32_t level) {
        return memory_[face * levels_ + level];
    }
    uint32_t GetFormat() const { return format_; }
    uint32_t GetUsage() const { return usage_; }
    // Whoever wrote a level without a lock (a file load) says so, as an unlock does.
    void LevelWritten(uint32_t face, uint32_t level);

private:
    uint32_t width_, height_, levels_, usage_, format_;
    bool cube_;
    std::vector<std::vector<uint8_t>> memory_;
    std::vector<bool> locked_;
};

class Buffer : public DeviceChild {
public:
    uint32_t GetSize() const { return static_cast<uint32_t>(memory_.size()); }
    uint32_t GetUsage() const { return usage_; }
    uint32_t GetFormat() const { return format_; }
    Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags);
    Result Unlock();
    const std::vector<uint8_t>& Memory() const { return memory_; }

protected:
    Buffer(ObjectKind kind, Device* device, uint32_t size, uint32_t usage, uint32_t format,
           uint32_t pool);

private:
    std::vector<uint8_t> memory_;
    uint32_t usage_;
    uint32_t format_;
    bool locked_ = false;
    uint32_t lockOffset_ = 0;
    uint32_t lockSize_ = 0;
};

class VertexBuffer final : public Buffer {
public:
    VertexBuffer(Device* device, uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool)
        : Buffer(ObjectKind::VertexBuffer, device, size, usage, fvf, pool) {}
};

class IndexBuffer final : public Buffer {
public:
    IndexBuffer(Device* device, uint32_t size, uint32_t usage, uint32_t format, uint32_t pool)
        : Buffer(ObjectKind::IndexBuffer, device, size, usage, format, pool) {}
};

class VertexDeclaration final : public DeviceChild {
public:
    VertexDeclaration(Device* device, std::vector<VertexElement> elements);
    const std::vector<VertexElement>& Elements() const { return elements_; }

private:
    std::vector<VertexElement> elements_;
};

class Shader : public DeviceChild {
public:
    // Size of the bytecode; with a non-null out, also copies it.
    Result GetFunction(void* out, uint32_t* size) const;
    const std::vector<uint8_t>& Bytecode() const { return bytecode_; }

protected:
    Shader(ObjectKind kind, Device* device, std::vector<uint8_t> bytecode);

private:
    std::vector<uint8_t> bytecode_;
};

class VertexShader final : public Shader {
public:
    VertexShader(Device* device, std::vector<uint8_t> bytecode)
        : Shader(ObjectKind::VertexShader, device, std::move(bytecode)) {}
};

class PixelShader final : public Shader {
public:
    PixelShader(Device* device, std::vector<uint8_t> bytecode)
        : Shader(ObjectKind::PixelShader, device, std::move(bytecode)) {}
};

}  // namespace Prelk::D3D9
