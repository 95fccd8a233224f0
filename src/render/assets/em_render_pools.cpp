// The geometry pools and the renderer's fallback texture list.
#include "render/assets/em_render_pools.h"

#include "platform/afx_device.h"
#include "platform/afx_device_buffer.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_pool.h"
#include "render/core/em_render_system.h"

namespace Prelk::Eva {
namespace {

// A device buffer handed to the release queue on its own, apart from its slot, so that the slot
// may be reused at once. The record deletes itself once the buffer is gone.
template <typename Buffer, void (*ReleaseBuffer)(Buffer*)>
class QueuedBufferRelease final : public IEmBufferRelease {
public:
    explicit QueuedBufferRelease(Buffer* buffer) : buffer_(buffer) {}
    // The lock is let go before the record deletes itself. Nothing may touch the record after this
    // call, and it has to come from plain new, as the Queue functions make it.
    void ReleaseDeviceBuffer() override {
        {
            Afx::Device::ScopedLock lock;
            ReleaseBuffer(buffer_);
        }
        delete this;
    }

private:
    Buffer* buffer_;
};
using QueuedVertexRelease = QueuedBufferRelease<D3D9::VertexBuffer, Afx::ReleaseDeviceVertexBuffer>;
using QueuedIndexRelease = QueuedBufferRelease<D3D9::IndexBuffer, Afx::ReleaseDeviceIndexBuffer>;

// Decides in ReleaseDevice whether a buffer is released at once or handed to the release queue.
bool Threaded() {
    return EmRenderSystem::GetInstance()->IsThreaded() != 0;
}

DeferredReleaseQueues* Queues() {
    return EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState()->GetReleaseQueues();
}

// The device side of each pool's element kind, so that the pools share one body for each
// operation.
struct VertexKind {
    using Buffer = D3D9::VertexBuffer;
    using Queued = QueuedVertexRelease;
    static Buffer* Create(uint32_t bytes, bool dynamic) {
        return Afx::CreateDeviceVertexBuffer(bytes, dynamic);
    }
    static bool Fill(Buffer* b, const void* data, uint32_t bytes) {
        return Afx::FillDeviceVertexBuffer(b, data, bytes);
    }
    static void Release(Buffer* b) { Afx::ReleaseDeviceVertexBuffer(b); }
    static void Queue(Buffer* b) { Queues()->PushVertexBuffer(new Queued(b)); }
};

struct IndexKind {
    using Buffer = D3D9::IndexBuffer;
    using Queued = QueuedIndexRelease;
    static Buffer* Create(uint32_t bytes, bool dynamic) {
        return Afx::CreateDeviceIndexBuffer(bytes, dynamic);
    }
    static bool Fill(Buffer* b, const void* data, uint32_t bytes) {
        return Afx::FillDeviceIndexBuffer(b, data, bytes);
    }
    static void Release(Buffer* b) { Afx::ReleaseDeviceIndexBuffer(b); }
    static void Queue(Buffer* b) { Queues()->PushIndexBuffer(new Queued(b)); }
};

// Makes the element's device buffer from its kept bytes: 0, or -1 with no buffer left.
template <class Kind, class Entry>
int32_t BuildDevice(Entry* e) {
    // Held across release, creation and fill, so the rebuild is one step for other holders of the
    // device lock.
    Afx::Device::ScopedLock lock;
    // Any earlier buffer goes first and the pointer is cleared, so an early return below cannot
    // leave a released buffer in the entry.
    Kind::Release(e->device);
    e->device = nullptr;
    if (e->byteSize == 0 || e->source == nullptr) return -1;
    e->device = Kind::Create(e->byteSize, (e->flags & kEmBufferDynamic) != 0);
    if (e->device == nullptr) return -1;
    // A failed fill returns with the new buffer still in e->device; CreateEntry then hands it to
    // ReleaseDevice.
    if (!Kind::Fill(e->device, e->source, e->byteSize)) return -1;
    return 0;
}

// Lets go of the entry's buffer but keeps its slot. The pointer is cleared on both paths, so a
// second call does nothing, and once the buffer is queued the queued record alone is responsible
// for it.
template <class Kind, class Entry>
void ReleaseDevice(Entry* e) {
    if (e->device == nullptr) return;
    if (Threaded()) {
        Kind::Queue(e->device);
    } else {
        Afx::Device::ScopedLock lock;
        Kind::Release(e->device);
    }
    e->device = nullptr;
}

// A slot filled with `init` and its device buffer, or the invalid handle with the slot free.
template <class Kind, class Table, class Entry>
uint32_t CreateEntry(Table& table, const Entry& init) {
    // A failed allocation is not tested here; it shows as a null entry from Get on the next line.
    const uint32_t handle = table.Alloc();
    Entry* e = table.Get(handle);
    if (e == nullptr) return kEmInvalidHandle;
    *e = init;
    // `init` carries a null device pointer, which overwrites whatever an earlier user of the slot
    // left there. Without that, BuildDevice would begin by releasing a buffer this entry does not
    // own.
    if (BuildDevice<Kind>(e) != 0) {
        ReleaseDevice<Kind>(e);
        table.Free(handle);
        return kEmInvalidHandle;
    }
    return handle;
}

template <class Kind, class Table>
void ReleaseEntry(Table& table, uint32_t handle) {
    auto* e = table.Get(handle);
    if (e == nullptr || !table.IsInUse(handle)) return;
    // The buffer goes before the slot is freed, because afterwards the entry may be handed out
    // again and its device pointer overwritten.
    ReleaseDevice<Kind>(e);
    table.Free(handle);
}

// Dynamic buffers live in the device's default pool: they go before a reset and are made again
// from their kept bytes after it.
template <class Kind, class Table>
void DropDynamic(Table& table) {
    // Only the device pointer is cleared. The slot, source pointer, size and flags stay, so
    // handles held by callers remain valid across the reset and RebuildDynamic has what it needs.
    for (auto* e = table.First(true); e != nullptr; e = table.Next(true)) {
        if ((e->flags & kEmBufferDynamic) == 0 || e->device == nullptr) continue;
        // Released directly even with the render thread on: a Direct3D 9 reset fails while
        // default-pool buffers are still alive, so this release cannot wait for a queue.
        Kind::Release(e->device);
        e->device = nullptr;
    }
}

template <class Kind, class Table>
void RebuildDynamic(Table& table) {
    // Reads the caller's bytes again through e->source, so the data behind a dynamic buffer has to
    // stay valid and in place for as long as its handle is in use.
    for (auto* e = table.First(true); e != nullptr; e = table.Next(true))
        if ((e->flags & kEmBufferDynamic) != 0) BuildDevice<Kind>(e);
}

// Sums the requested sizes, not what the device holds: a dynamic buffer dropped for a reset still
// counts.
template <class Table>
uint32_t TotalBytes(Table& table) {
    uint32_t total = 0;
    for (auto* e = table.First(true); e != nullptr; e = table.Next(true)) total += e->byteSize;
    return total;
}

// Byte sizes above 32 bits are refused before they wrap.
bool SizeOf(uint32_t count, uint32_t unit, uint32_t* out) {
    // Multiplied in 64 bits: 65536 x 65536 is 4294967296, which would wrap to 0 in 32 bits and is
    // refused here, while 3 x 12 gives 36. A zero count or unit is refused too, and `out` is
    // written only on success.
    const uint64_t bytes = uint64_t{count} * unit;
    if (bytes == 0 || bytes > 0xFFFFFFFFu) return false;
    *out = static_cast<uint32_t>(bytes);
    return true;
}

}  // namespace

EmVertexBufferPool* EmVertexBufferPool::GetInstance() {
    // The pools tell themselves to the render system when first made; they live to exit.
    static EmVertexBufferPool* pool = (EmInstallRenderPools(), new EmVertexBufferPool);
    return pool;
}

uint32_t EmVertexBufferPool::Create(const void* data, uint32_t vertexCount, uint32_t stride,
                                    uint32_t flags) {
    uint32_t bytes = 0;
    if (data == nullptr || !SizeOf(vertexCount, stride, &bytes)) return kEmInvalidHandle;
    // The pointer is stored, not the data, and the null at the end is the device buffer that
    // CreateEntry fills in.
    return CreateEntry<VertexKind>(table_, EmVertexBuffer{data, bytes, stride, flags, nullptr});
}

void EmVertexBufferPool::Release(uint32_t handle) {
    ReleaseEntry<VertexKind>(table_, handle);
}

void EmVertexBufferPool::Bind(EmRenderView* view, uint32_t handle) {
    EmVertexBuffer* e = table_.Get(handle);
    if (view == nullptr || e == nullptr) return;
    view->GetRenderState()->SetStreamSource(e->device, 0, 0, e->stride);
}

void EmVertexBufferPool::OnDeviceLost() {
    DropDynamic<VertexKind>(table_);
}

void EmVertexBufferPool::OnDeviceRestored() {
    RebuildDynamic<VertexKind>(table_);
}

uint32_t EmVertexBufferPool::GetTotalBytes() {
    return TotalBytes(table_);
}

EmIndexBufferPool* EmIndexBufferPool::GetInstance() {
    static EmIndexBufferPool* pool = (EmInstallRenderPools(), new EmIndexBufferPool);
    return pool;
}

uint32_t EmIndexBufferPool::Create(const void* data, uint32_t indexCount, uint32_t flags) {
    uint32_t bytes = 0;
    // The unit is fixed at 2 because indices are 16-bit; an index buffer therefore has no stride
    // to keep.
    if (data == nullptr || !SizeOf(indexCount, 2, &bytes)) return kEmInvalidHandle;
    return CreateEntry<IndexKind>(table_, EmIndexBuffer{data, bytes, flags, nullptr});
}

void EmIndexBufferPool::Release(uint32_t handle) {
    ReleaseEntry<IndexKind>(table_, handle);
}

void EmIndexBufferPool::Bind(EmRenderView* view, uint32_t handle) {
    EmIndexBuffer* e = table_.Get(handle);
    if (view == nullptr || e == nullptr) return;
    view->GetRenderState()->SetIndices(e->device);
}

void EmIndexBufferPool::OnDeviceLost() {
    DropDynamic<IndexKind>(table_);
}

void EmIndexBufferPool::OnDeviceRestored() {
    RebuildDynamic<IndexKind>(table_);
}

uint32_t EmIndexBufferPool::GetTotalBytes() {
    return TotalBytes(table_);
}

EmRenderPoolEvents* EmRenderPoolEvents::GetInstance() {
    static EmRenderPoolEvents events;
    return &events;
}

// GetInstance makes a pool that does not exist yet, so a reset before first use simply walks an
// empty geometry table.
void EmRenderPoolEvents::ReleaseDeviceObjects() {
    EmVertexBufferPool::GetInstance()->OnDeviceLost();
    EmIndexBufferPool::GetInstance()->OnDeviceLost();
    EmTexturePool::GetInstance()->OnDeviceLost();
}

void EmRenderPoolEvents::RestoreDeviceObjects() {
    EmVertexBufferPool::GetInstance()->OnDeviceRestored();
    EmIndexBufferPool::GetInstance()->OnDeviceRestored();
    EmTexturePool::GetInstance()->OnDeviceRestored();
}

// The counts cover used slots and the byte totals come from the entries' sizes. Each figure is
// read separately, with no lock taken here across the pools.
EmRenderMemoryStatistics EmRenderPoolEvents::GetPoolStatistics() const {
    EmRenderMemoryStatistics s;
    EmVertexBufferPool* vertices = EmVertexBufferPool::GetInstance();
    EmIndexBufferPool* indices = EmIndexBufferPool::GetInstance();
    EmTexturePool* textures = EmTexturePool::GetInstance();
    s.vertexBuffers = vertices->GetUsedCount();
    s.vertexBytes = vertices->GetTotalBytes();
    s.indexBuffers = indices->GetUsedCount();
    s.indexBytes = indices->GetTotalBytes();
    s.textures = textures->GetUsedCount();
    s.textureBytes = textures->GetTotalBytes();
    return s;
}

// Runs once for each geometry pool made. Both runs pass the same static events object, so the
// second only repeats the registration.
void EmInstallRenderPools() {
    EmRenderSystem* system = EmRenderSystem::GetInstance();
    system->SetPoolListener(EmRenderPoolEvents::GetInstance());
    EmSetRenderPoolStatistics(EmRenderPoolEvents::GetInstance());
}

// Made on the first call and shared by every later caller, so a change made through the returned
// pointer is seen by all of them.
EmTextureList* GetFallbackTextureList() {
    static EmTextureList* list = EmTextureList::Create("fallback", __LINE__);  // lives to exit
    return list;
}

}  // namespace Prelk::Eva
