// Geometry buffers the renderer owns itself: vertex and 16-bit index buffers made on the current
// graphics device, filled once from the caller's bytes, and released by the renderer (at once, or
// from its release queue while the render thread runs). Dynamic buffers live in the device's
// default pool and must go before a device reset; the others are managed and survive it.
#pragma once

#include <cstdint>

namespace Prelk::D3D9 {
class VertexBuffer;
class IndexBuffer;
}  // namespace Prelk::D3D9

namespace Prelk::Afx {

// Null when there is no device, the size is 0 or the device refuses. The caller holds the one
// reference of the result.
D3D9::VertexBuffer* CreateDeviceVertexBuffer(uint32_t size, bool dynamic);
D3D9::IndexBuffer* CreateDeviceIndexBuffer(uint32_t size, bool dynamic);
// Locks the whole buffer, copies `size` bytes and unlocks; false when the buffer is smaller than
// `size` or the lock is refused.
bool FillDeviceVertexBuffer(D3D9::VertexBuffer* buffer, const void* data, uint32_t size);
bool FillDeviceIndexBuffer(D3D9::IndexBuffer* buffer, const void* data, uint32_t size);
// Drops one reference; null is ignored.
void ReleaseDeviceVertexBuffer(D3D9::VertexBuffer* buffer);
void ReleaseDeviceIndexBuffer(D3D9::IndexBuffer* buffer);

}  // namespace Prelk::Afx
