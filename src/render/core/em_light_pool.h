// The renderer's light-node pool: a fixed number of light nodes that lights of the battle and
// the stage acquire and give back. The renderer picks the lights of each drawn object from the
// enabled nodes. Least form: the nodes keep their values; the per-object choice is not built.
#pragma once

#include <cstdint>

#include "engine/em_math.h"

namespace Prelk::Eva {

struct EmLightNode {
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    EmVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    EmVector4 direction{0.0f, -1.0f, 0.0f, 0.0f};
    float range = 10.0f;
    float attenuation[3] = {1.0f, 0.0f, 0.0f};
    bool enabled = true;
};

class EmLightPool {
public:
    static constexpr int32_t kDefaultCapacity = 32;
    // Null when there is no room.
    static EmLightPool* Create(int32_t capacity = kDefaultCapacity);
    static void Destroy(EmLightPool* pool);
    ~EmLightPool();
    EmLightPool(const EmLightPool&) = delete;
    EmLightPool& operator=(const EmLightPool&) = delete;

    // A free node set to the defaults, or null when every node is in use.
    EmLightNode* Acquire();
    // Gives a node of this pool back; anything else is ignored.
    void Release(EmLightNode* node);
    int32_t GetCapacity() const { return capacity_; }
    int32_t GetUsedCount() const { return used_; }

private:
    explicit EmLightPool(int32_t capacity);
    EmLightNode* nodes_ = nullptr;
    bool* inUse_ = nullptr;
    int32_t capacity_ = 0;
    int32_t used_ = 0;
};

}  // namespace Prelk::Eva
