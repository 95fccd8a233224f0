// The queues of device objects that die while the render thread may still draw with them: game
// and resource threads fill them, the main thread drains them at a safe point. Each queue has its
// own lock, taken for each push and each pop; the release itself runs outside it.
#pragma once

#include <cstdint>

#include "render/core/em_pointer_ring.h"
#include "render/core/em_texture_release.h"

namespace Prelk::D3D9 {
class Surface;
class Texture;
}  // namespace Prelk::D3D9

namespace Prelk::Eva {

// What the vertex- and index-buffer queues need of an object they hold: the release of its device
// buffer. The buffer pools live above the render state; the queue never owns them.
class IEmBufferRelease {
public:
    virtual void ReleaseDeviceBuffer() = 0;

protected:
    IEmBufferRelease() = default;
    IEmBufferRelease(const IEmBufferRelease&) = default;
    IEmBufferRelease& operator=(const IEmBufferRelease&) = default;
    ~IEmBufferRelease() = default;
};

// The device objects of a render target whose slot is gone.
struct EmTargetRelease {
    D3D9::Texture* texture;
    D3D9::Surface* surface;
};

class DeferredReleaseQueues {
public:
    enum Queue : uint32_t {
        kTextures = 0,
        kVertexBuffers = 1,
        kIndexBuffers = 2,
        kRenderTargets = 3,
        kQueueCount = 4,
    };
    static constexpr uint32_t kCapacities[kQueueCount] = {1024, 1024, 4096, 64};

    DeferredReleaseQueues();
    ~DeferredReleaseQueues();
    DeferredReleaseQueues(const DeferredReleaseQueues&) = delete;
    DeferredReleaseQueues& operator=(const DeferredReleaseQueues&) = delete;

    void PushTexture(IEmTextureRelease* texture) { rings_[kTextures].Push(texture); }
    void PushVertexBuffer(IEmBufferRelease* buffer) { rings_[kVertexBuffers].Push(buffer); }
    void PushIndexBuffer(IEmBufferRelease* buffer) { rings_[kIndexBuffers].Push(buffer); }
    // The queue takes ownership of a copy of the record.
    void PushRenderTarget(const EmTargetRelease& objects);

    // Queue by queue (0 to 3), as many entries as each held when its turn came: pops one under
    // the queue's lock, then releases its device object outside it.
    void Drain();

    EmPointerRing* GetQueue(uint32_t queue) { return &rings_[queue]; }
    uint32_t GetCount(uint32_t queue) { return rings_[queue].GetCount(); }

private:
    EmPointerRing rings_[kQueueCount] = {EmPointerRing(kCapacities[0]),
                                         EmPointerRing(kCapacities[1]),
                                         EmPointerRing(kCapacities[2]),
                                         EmPointerRing(kCapacities[3])};
};

}  // namespace Prelk::Eva
