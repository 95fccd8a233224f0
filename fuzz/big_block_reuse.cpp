// Keeps the few very large blocks a fuzz target makes and frees on every input (a battle unit of
// a few hundred kilobytes, a model whose pose ring grows with the counts its input declares) for
// the next input, for targets linked with --wrap=malloc and --wrap=free (see CMakeLists.txt). The
// sanitizer maps a block that large afresh on each allocation and unmaps it on free, and the page
// faults and cross-core TLB flushes were most of such a target's time. Large requests are rounded
// up to a power of two so that inputs of nearby sizes share blocks; the bytes past the request are
// poisoned, so reading or writing beyond the object is still reported (as use of poisoned memory
// rather than as an overflow). A kept block is poisoned while it is free, so a use after free is
// still reported. What the reuse gives up is the quarantine's delay: a pointer kept from one
// input into the next would reach the next input's objects unreported, which is why the targets
// check that their global lookups are cleared after each input.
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
// Blocks beyond this are rare enough to map afresh.
constexpr std::size_t kLargestKept = std::size_t{64} << 20;
constexpr int kKeptBlocks = 16;

std::size_t RoundUp(std::size_t size) {
    std::size_t rounded = kLargeBlock;
    while (rounded < size) rounded *= 2;
    return rounded;
}

struct KeptBlock {
    void* block = nullptr;
    std::size_t size = 0;
    bool inUse = false;
};

KeptBlock g_kept[kKeptBlocks];
std::mutex g_lock;

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
    if (size < kLargeBlock || size > kLargestKept) return __real_malloc(size);
    const std::size_t rounded = RoundUp(size);
    std::lock_guard<std::mutex> hold(g_lock);
    for (KeptBlock& k : g_kept) {
        if (k.block != nullptr && !k.inUse && k.size == rounded) {
            k.inUse = true;
            ASAN_UNPOISON_MEMORY_REGION(k.block, size);
            return k.block;
        }
    }
    void* block = __real_malloc(rounded);
    if (block == nullptr) return nullptr;
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + size, rounded - size);
    for (KeptBlock& k : g_kept) {
        if (k.block == nullptr) {
            k = {block, rounded, true};
            return block;
        }
    }
    // Every slot holds a block: this one is freed for good when its time comes.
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
