// The geometry pools: vertex and index buffers in fixed checked-handle tables, made on the
// device from bytes the caller keeps (so the dynamic ones, which live in the device's default
// pool, can be dropped before a device reset and made again after it under the same handle).
// With the render thread on, a released buffer goes through the render state's release queue:
// the queued record holds the device buffer itself, so a slot reused before the queue drains
// keeps its new buffer.
#pragma once

#include <cstdint>

#include "render/assets/em_handle_table.h"
#include "render/core/em_device_object_listener.h"
#include "render/core/em_render_memory.h"

namespace Prelk::D3D9 {
class VertexBuffer;
class IndexBuffer;
}  // namespace Prelk::D3D9

namespace Prelk::Eva {

class EmRenderView;
class EmTextureList;

// Buffer flags.
inline constexpr uint32_t kEmBufferDynamic = 0x1;

struct EmVertexBuffer {
    const void* source = nullptr;  // the caller's vertices, kept for rebuilding
    uint32_t byteSize = 0;
    uint32_t stride = 0;
    uint32_t flags = 0;
    D3D9::VertexBuffer* device = nullptr;
};

struct EmIndexBuffer {
    const void* source = nullptr;  // the caller's 16-bit indices
    uint32_t byteSize = 0;
    uint32_t flags = 0;
    D3D9::IndexBuffer* device = nullptr;
};

class EmVertexBufferPool {
public:
    static constexpr uint32_t kCapacity = 1024;
    static constexpr uint8_t kIdentity = 243;
    static EmVertexBufferPool* GetInstance();

    // A slot with its device buffer made and filled from the data (vertex count x stride
    // bytes); kEmInvalidHandle for a full pool, null data, a zero size or a device that refuses
    // the creation or the lock (the slot is then free again).
    uint32_t Create(const void* data, uint32_t vertexCount, uint32_t stride, uint32_t flags);
    // The device buffer released (or queued) and the slot freed; a stale handle does nothing.
    void Release(uint32_t handle);
    // Stream 0 of the view's render state: the buffer, offset 0, its stride. A stale handle
    // binds nothing.
    void Bind(EmRenderView* view, uint32_t handle);
    // Dynamic buffers dropped / made again from their kept bytes.
    void OnDeviceLost();
    void OnDeviceRestored();
    uint32_t GetTotalBytes();
    uint32_t GetUsedCount() const { return table_.GetUsedCount(); }
    EmVertexBuffer* Lookup(uint32_t handle) { return table_.Get(handle); }
    EmHandleTable<EmVertexBuffer, kCapacity>* GetTable() { return &table_; }

private:
    EmVertexBufferPool() : table_(kIdentity) {}
    EmHandleTable<EmVertexBuffer, kCapacity> table_;
};

class EmIndexBufferPool {
public:
    static constexpr uint32_t kCapacity = 4096;
    static constexpr uint8_t kIdentity = 244;
    static EmIndexBufferPool* GetInstance();

    // As the vertex pool's, with index count x 2 bytes.
    uint32_t Create(const void* data, uint32_t indexCount, uint32_t flags);
    void Release(uint32_t handle);
    // The view's index buffer; handle 0 (or a stale one) sets none.
    void Bind(EmRenderView* view, uint32_t handle);
    void OnDeviceLost();
    void OnDeviceRestored();
    uint32_t GetTotalBytes();
    uint32_t GetUsedCount() const { return table_.GetUsedCount(); }
    EmIndexBuffer* Lookup(uint32_t handle) { return table_.Get(handle); }
    EmHandleTable<EmIndexBuffer, kCapacity>* GetTable() { return &table_; }

private:
    EmIndexBufferPool() : table_(kIdentity) {}
    EmHandleTable<EmIndexBuffer, kCapacity> table_;
};

// What the render system calls around a device reset: the vertex pool, the index pool, then the
// texture pool, in that order each way. The geometry pools register it when first made.
class EmRenderPoolEvents final : public IEmDeviceObjectListener, public IEmRenderPoolStatistics {
public:
    static EmRenderPoolEvents* GetInstance();
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;
    EmRenderMemoryStatistics GetPoolStatistics() const override;
};
// Registers the pools' device events and statistics with the render system.
void EmInstallRenderPools();

// The empty texture list model drawing falls back on when a model has none.
EmTextureList* GetFallbackTextureList();

}  // namespace Prelk::Eva
