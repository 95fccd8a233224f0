// Deferred texture creation.
#include "render/assets/em_texture_loader.h"

#include <algorithm>

#include "render/assets/em_texture.h"

namespace Prelk::Eva {

EmTextureLoader* EmTextureLoader::GetInstance() {
    static EmTextureLoader instance;
    return &instance;
}

void EmTextureLoader::Queue(const EmTextureRequest& request) {
    EmScopedLock lock(&lock_);
    queue_.push_back(request);
}

void EmTextureLoader::Cancel(const EmTexture* texture) {
    EmScopedLock lock(&lock_);
    queue_.erase(
        std::remove_if(queue_.begin(), queue_.end(),
                       [texture](const EmTextureRequest& r) { return r.texture == texture; }),
        queue_.end());
}

uint32_t EmTextureLoader::Pump(uint32_t byteBudget) {
    uint32_t created = 0;
    uint64_t bytes = 0;
    while (bytes < byteBudget) {
        EmTextureRequest request;
        {
            EmScopedLock lock(&lock_);
            if (queue_.empty()) break;
            request = queue_.front();
            queue_.pop_front();
        }
        bytes += request.size;
        if (request.texture->Load(request.data, request.size, request.flags) != 0) {
            // A texture somebody holds (a list's) stays, invalid, until they release it:
            // giving its pool slot back under them would let them release another texture.
            if (request.texture->GetRefCount() <= 0) request.texture->Destroy();
        } else {
            ++created;
        }
    }
    return created;
}

uint32_t EmTextureLoader::GetQueuedCount() {
    EmScopedLock lock(&lock_);
    return static_cast<uint32_t>(queue_.size());
}

}  // namespace Prelk::Eva
