// Deferred release queues.
#include "render/core/em_deferred_release_queues.h"

#include "platform/afx_device.h"
#include "platform/afx_device_texture.h"

namespace Prelk::Eva {

// Holds back the release of device objects and carries it out later in one pass. The Push calls
// put pointers into one ring per kind, and Drain casts each entry back by the ring it came from.
// Render-target entries are heap records owned here, deleted by Drain or the destructor; the other
// rings hold borrowed pointers that are never deleted here.
DeferredReleaseQueues::DeferredReleaseQueues() = default;

DeferredReleaseQueues::~DeferredReleaseQueues() {
    // At exit the records go; their device objects go with the device.
    while (auto* objects = static_cast<EmTargetRelease*>(rings_[kRenderTargets].Pop()))
        delete objects;
}

void DeferredReleaseQueues::PushRenderTarget(const EmTargetRelease& objects) {
    rings_[kRenderTargets].Push(new EmTargetRelease(objects));
}

void DeferredReleaseQueues::Drain() {
    for (uint32_t queue = 0; queue < kQueueCount; ++queue) {
        EmPointerRing& ring = rings_[queue];
        for (uint32_t n = ring.GetCount(); n > 0; --n) {
            void* entry = ring.Pop();
            // Null ends this ring's turn early; the outer loop still goes on to the next ring.
            if (entry == nullptr) break;
            switch (queue) {
                case kTextures:
                    static_cast<IEmTextureRelease*>(entry)->ReleaseDeviceTexture();
                    break;
                case kVertexBuffers:
                case kIndexBuffers:
                    static_cast<IEmBufferRelease*>(entry)->ReleaseDeviceBuffer();
                    break;
                default: {
                    auto* objects = static_cast<EmTargetRelease*>(entry);
                    {
                        // One hold of the device lock covers both releases and ends before the
                        // record is deleted.
                        Afx::Device::ScopedLock lock;
                        Afx::ReleaseDeviceSurface(objects->surface);
                        Afx::ReleaseDeviceTexture(objects->texture);
                    }
                    delete objects;
                    break;
                }
            }
        }
    }
}

}  // namespace Prelk::Eva
