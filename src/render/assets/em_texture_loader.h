// The texture loader: in deferred mode texture creations are queued and run later, a few per
// call, within a byte budget, so that loading a large bundle is spread over frames.
#pragma once

#include <cstdint>
#include <deque>

#include "engine/em_sync.h"

namespace Prelk::Eva {

class EmTexture;

struct EmTextureRequest {
    const void* data = nullptr;
    uint32_t size = 0;
    uint32_t flags = 0;
    EmTexture* texture = nullptr;
};

class EmTextureLoader {
public:
    static EmTextureLoader* GetInstance();

    // 1: textures are created through the queue.
    void SetMode(int32_t mode) { mode_ = mode; }
    int32_t GetMode() const { return mode_; }

    void Queue(const EmTextureRequest& request);
    // Forgets the queued requests of a texture that goes away before it was created.
    void Cancel(const EmTexture* texture);
    // Creates queued textures until the bytes created reach the budget or the queue is empty;
    // a texture whose creation fails is destroyed, or left invalid while something holds a
    // reference to it. The number of textures created.
    uint32_t Pump(uint32_t byteBudget);
    uint32_t GetQueuedCount();

private:
    int32_t mode_ = 0;
    std::deque<EmTextureRequest> queue_;
    EmCriticalSection lock_;
};

}  // namespace Prelk::Eva
