// The seam between the graphics-device stand-in and what carries its calls out. The device keeps
// its bound state, its objects and its call log itself; a backend, when one is installed, is
// handed every call that draws, clears, copies, presents or resets, and every change of object
// contents, and reads the rest of the bound state from the device when it draws. Without a
// backend the device is the recorder alone (unit tests, headless runs).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shim/d3d9/d3d9_types.h"

namespace Prelk::D3D9 {

class Buffer;
class Device;
class DeviceChild;
class Surface;
class Texture;

// One draw as the device took it. For the user-memory draws `vertices` (and `indices`) point at
// the caller's memory for the length of the call only.
struct DrawCall {
    uint32_t primitive = kPrimTriangleList;
    uint32_t primitiveCount = 0;
    uint32_t vertexCount = 0;  // vertices the primitives use
    bool indexed = false;
    int32_t baseVertex = 0;
    uint32_t startVertex = 0;
    uint32_t startIndex = 0;
    uint32_t minIndex = 0;
    uint32_t numVertices = 0;  // vertex range of indexed draws
    const void* vertices = nullptr;
    uint32_t vertexStride = 0;
    const void* indices = nullptr;
    uint32_t indexFormat = kFmtIndex16;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The device was made (its implicit surfaces exist) or is about to go.
    virtual Result Attach(Device& device) = 0;
    virtual void Detach(Device& device) = 0;
    // After the device has taken the new parameters and remade its implicit surfaces.
    virtual Result Reset(Device& device, const PresentParameters& params) = 0;
    virtual Result Present(Device& device) = 0;
    virtual void BeginScene(Device& device) = 0;
    virtual void EndScene(Device& device) = 0;
    virtual void Clear(Device& device, uint32_t rectCount, const Rect* rects, uint32_t flags,
                       uint32_t color, float z, uint32_t stencil) = 0;
    virtual void Draw(Device& device, const DrawCall& draw) = 0;
    virtual void StretchRect(Device& device, Surface* src, const Rect* srcRect, Surface* dst,
                             const Rect* dstRect, uint32_t filter) = 0;

    // kOk, or why a texture of that size and format cannot be made here. Any thread.
    virtual Result CheckTexture(uint32_t width, uint32_t height, uint32_t format,
                                uint32_t usage) = 0;
    // Contents written by the caller (an unlock, a file load); any thread. The backend copies
    // what it needs before returning.
    virtual void TextureWritten(Texture& texture, uint32_t face, uint32_t level) = 0;
    virtual void BufferWritten(Buffer& buffer, uint32_t offset, uint32_t size) = 0;
    // The object goes; any thread.
    virtual void ObjectDestroyed(DeviceChild& object) = 0;

    // What carries the calls out, in the driver's words (empty: nothing to tell).
    virtual std::string DescribeAdapter() const { return {}; }
    // Bytes of texture memory the driver reports free; 0 when it offers no way to ask.
    virtual uint64_t AvailableTextureMemory() { return 0; }
};

// Makes the backend of each new device; null makes none (the recorder alone). A factory that
// answers null for a device makes its creation fail with kErrNotAvailable.
using BackendFactory = std::function<std::unique_ptr<Backend>(const PresentParameters& params)>;
void SetBackendFactory(BackendFactory factory);
bool HasBackendFactory();

}  // namespace Prelk::D3D9
