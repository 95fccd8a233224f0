// The renderer's light-node pool.
#include "render/core/em_light_pool.h"

#include <new>

namespace Prelk::Eva {

EmLightPool* EmLightPool::Create(int32_t capacity) {
    if (capacity <= 0) return nullptr;
    EmLightPool* pool = new (std::nothrow) EmLightPool(capacity);
    if (pool != nullptr && pool->nodes_ == nullptr) {
        delete pool;
        return nullptr;
    }
    return pool;
}

void EmLightPool::Destroy(EmLightPool* pool) {
    delete pool;
}

EmLightPool::EmLightPool(int32_t capacity) {
    nodes_ = new (std::nothrow) EmLightNode[capacity];
    inUse_ = new (std::nothrow) bool[capacity]();
    if (nodes_ == nullptr || inUse_ == nullptr) {
        delete[] nodes_;
        delete[] inUse_;
        nodes_ = nullptr;
        inUse_ = nullptr;
        return;
    }
    capacity_ = capacity;
}

EmLightPool::~EmLightPool() {
    delete[] nodes_;
    delete[] inUse_;
}

EmLightNode* EmLightPool::Acquire() {
    for (int32_t i = 0; i < capacity_; ++i) {
        if (inUse_[i]) continue;
        inUse_[i] = true;
        ++used_;
        nodes_[i] = EmLightNode{};
        return &nodes_[i];
    }
    return nullptr;
}

void EmLightPool::Release(EmLightNode* node) {
    if (node == nullptr || node < nodes_ || node >= nodes_ + capacity_) return;
    const auto index = node - nodes_;
    if (!inUse_[index]) return;
    inUse_[index] = false;
    nodes_[index].enabled = false;
    --used_;
}

}  // namespace Prelk::Eva
