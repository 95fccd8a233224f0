// Keeps the few very large blocks a fuzz target makes and frees on every input (a battle unit of
// a few hundred kilobytes) for the next input, for targets linked with --wrap=malloc and
// --wrap=free (see CMakeLists.txt). The sanitizer maps a block that large afresh on each
// allocation and unmaps it on free, and the page faults and cross-core TLB flushes were most of
// such a target's time. A kept block is poisoned while it is free, so a use after free is still
// reported, and it is handed out again only for the same size, so the sanitizer's own bounds
// around it still fit the object. What the reuse gives up is the quarantine's delay: a pointer
// kept from one input into the next would reach the next input's unit unreported, which is why
// the targets check that the unit's global lookups are cleared after each input.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" void* __real_malloc(std::size_t size);
extern "C" void __real_free(void* block);

namespace {

// Smaller blocks come from the sanitizer's size classes, which already reuse memory.
constexpr std::size_t kLargeBlock = 192 * 1024;
constexpr int kKeptBlocks = 8;

struct KeptBlock {
    void* block = nullptr;
    std::size_t size = 0;
    bool inUse = false;
};

KeptBlock g_kept[kKeptBlocks];
std::mutex g_lock;

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
    if (size < kLargeBlock) return __real_malloc(size);
    std::lock_guard<std::mutex> hold(g_lock);
    for (KeptBlock& k : g_kept) {
        if (k.block != nullptr && !k.inUse && k.size == size) {
            k.inUse = true;
            ASAN_UNPOISON_MEMORY_REGION(k.block, size);
            return k.block;
        }
    }
    void* block = __real_malloc(size);
    if (block == nullptr) return nullptr;
    for (KeptBlock& k : g_kept) {
        if (k.block == nullptr) {
            k = {block, size, true};
            break;
        }
    }
    return block;
}

extern "C" void __wrap_free(void* block) {
    if (block == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (KeptBlock& k : g_kept) {
            if (k.block == block) {
                if (!k.inUse) {
                    std::fprintf(stderr, "double free of a kept block %p\n", block);
                    std::abort();
                }
                k.inUse = false;
                ASAN_POISON_MEMORY_REGION(block, k.size);
                return;
            }
        }
    }
    __real_free(block);
}
