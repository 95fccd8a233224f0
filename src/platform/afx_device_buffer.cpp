// Device geometry buffers.
#include "platform/afx_device_buffer.h"

#include <cstring>

#include "platform/afx_device.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Afx {
namespace {

// Paired with PoolOf: Direct3D 9 refuses dynamic usage in the managed pool, so the two choices
// must change together.
uint32_t UsageOf(bool dynamic) {
    return dynamic ? D3D9::kUsageDynamic : D3D9::kUsageWriteOnly;
}

uint32_t PoolOf(bool dynamic) {
    return dynamic ? D3D9::kPoolDefault : D3D9::kPoolManaged;
}

bool Fill(D3D9::Buffer* buffer, const void* data, uint32_t size) {
    // Checked before locking, so a refused call leaves the buffer untouched. A smaller size
    // passes: 64 bytes into a 100-byte buffer leaves the last 36 as they were.
    if (buffer == nullptr || data == nullptr || size > buffer->GetSize()) return false;
    void* bits = nullptr;
    // Offset 0 with size 0 means the entire buffer in Direct3D 9.
    if (buffer->Lock(0, 0, &bits, 0) != D3D9::kOk || bits == nullptr) return false;
    std::memcpy(bits, data, size);
    buffer->Unlock();
    return true;
}

}  // namespace

// Does not take the device lock itself; the caller should hold Device::ScopedLock, since the
// render thread may be executing commands.
D3D9::VertexBuffer* CreateDeviceVertexBuffer(uint32_t size, bool dynamic) {
    D3D9::Device* device = Device::GetInstance().GetD3DDevice();
    if (device == nullptr || size == 0) return nullptr;
    D3D9::VertexBuffer* out = nullptr;
    if (device->CreateVertexBuffer(size, UsageOf(dynamic), 0, PoolOf(dynamic), &out) != D3D9::kOk)
        return nullptr;
    return out;
}

D3D9::IndexBuffer* CreateDeviceIndexBuffer(uint32_t size, bool dynamic) {
    D3D9::Device* device = Device::GetInstance().GetD3DDevice();
    if (device == nullptr || size == 0) return nullptr;
    D3D9::IndexBuffer* out = nullptr;
    // The size is in bytes, not indices: 300 indices of 16 bits need 600.
    if (device->CreateIndexBuffer(size, UsageOf(dynamic), D3D9::kFmtIndex16, PoolOf(dynamic),
                                  &out) != D3D9::kOk)
        return nullptr;
    return out;
}

bool FillDeviceVertexBuffer(D3D9::VertexBuffer* buffer, const void* data, uint32_t size) {
    return Fill(buffer, data, size);
}

bool FillDeviceIndexBuffer(D3D9::IndexBuffer* buffer, const void* data, uint32_t size) {
    return Fill(buffer, data, size);
}

void ReleaseDeviceVertexBuffer(D3D9::VertexBuffer* buffer) {
    if (buffer != nullptr) buffer->Release();
}

void ReleaseDeviceIndexBuffer(D3D9::IndexBuffer* buffer) {
    if (buffer != nullptr) buffer->Release();
}

}  // namespace Prelk::Afx
