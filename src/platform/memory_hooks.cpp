// The platform's memory hooks and its own 16-byte-aligned blocks.
#include "platform/memory_hooks.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace Prelk::Afx {

namespace {

constexpr std::size_t kAlignment = 16;

// An empty request still gets a block of its own, as from the engine heap.
void* OwnAlloc(std::size_t size) {
    if (size > SIZE_MAX - (kAlignment - 1)) return nullptr;
    const std::size_t rounded =
        size == 0 ? kAlignment : (size + kAlignment - 1) & ~(kAlignment - 1);
    return std::aligned_alloc(kAlignment, rounded);
}

void OwnFree(void* block) {
    std::free(block);
}

constexpr MemoryHooks kOwnHooks{&OwnAlloc, &OwnFree};

// Constant-initialised, so that hooks installed during another file's static initialisation
// are never overwritten by this one's.
constinit std::atomic<const MemoryHooks*> installedHooks{nullptr};

}  // namespace

void SetMemoryHooks(const MemoryHooks* hooks) {
    installedHooks.store(hooks, std::memory_order_release);
}

const MemoryHooks& GetMemoryHooks() {
    const MemoryHooks* hooks = installedHooks.load(std::memory_order_acquire);
    return hooks != nullptr ? *hooks : kOwnHooks;
}

}  // namespace Prelk::Afx
