// The engine heap: every engine block is 16-byte aligned, and every free first asks whether the
// pointer lies in the heap's arena. The game never turns the arena on, so blocks come from the
// runtime library with the alignment offset recorded just before them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Eva {

// Called with an error code (-5: no room), the caller's source tag and line.
using EmHeapErrorCallback = void (*)(int code, const char* tag, int line);

// Argument of EmHeap::Initialize.
struct EmHeapConfig {
    std::uint32_t arenaBytes = 0;
    std::uint32_t handleCapacity = 0;
    std::uint32_t secondaryBytes = 0;
    std::int32_t checkFlag = 0;
    EmHeapErrorCallback errorCallback = nullptr;
};

// One live arena block: blocks never move, so a handle only adds an indirection.
struct EmHeapHandle {
    void* address = nullptr;
    std::uint32_t size = 0;
};

// Every block's address is a multiple of this.
inline constexpr std::size_t kEmHeapAlignment = 16;
// Both arena bounds hold this until an arena exists, so that no real block lies between them.
inline constexpr std::uintptr_t kEmHeapNoArenaBound = 0xFEFEFEFE;

namespace detail {

// Process-wide heap state, read without a lock on every free. It changes only in Initialize and
// Terminate, which run before and after all other use.
inline std::uintptr_t emHeapArenaStart = kEmHeapNoArenaBound;
inline std::uintptr_t emHeapArenaEnd = kEmHeapNoArenaBound;
inline int emHeapActive = 0;

// Aligned runtime-library blocks. The block handed out lies o bytes after the runtime-library
// address, o = alignment - (address mod alignment), so 1..alignment. The byte just before the
// block holds o; an offset that does not fit a byte (alignments above 255) is stored as a word 16
// bytes before the block with 0 in the marker byte, so one free routine serves every alignment.
// `alignment` is a power of two, at least 16.
void* AlignedAlloc(std::size_t size, std::size_t alignment = kEmHeapAlignment) noexcept;
void AlignedFree(void* block) noexcept;
// The two halves of the scheme, apart so that the offset rule can be checked on chosen addresses.
// PlaceAligned writes the offset record and returns the block for `raw` (which must have room
// for `alignment` extra bytes); BlockBase returns the runtime-library address of a block.
void* PlaceAligned(void* raw, std::size_t alignment) noexcept;
void* BlockBase(void* block) noexcept;

}  // namespace detail

class EmHeap {
public:
    // The singleton, built on the first call and destroyed at exit.
    static EmHeap* GetInstance();

    // A 16-byte-aligned block of `size` bytes (0 is valid), or null when there is no memory.
    // Callers without a source tag pass null and -1.
    void* Alloc(std::size_t size, const char* tag, int line);
    // Null is ignored; a pointer outside the arena goes back to the runtime library, whichever
    // allocation path (this heap or operator new) produced it.
    void Free(void* block);
    // Null block: Alloc of newSize. newSize 0: Free, result null. Otherwise a new block with the
    // first min(oldSize, newSize) bytes copied and the old one freed; on failure null, and the
    // old block stays valid.
    void* Realloc(void* block, std::size_t oldSize, std::size_t newSize, const char* tag, int line);

    // Two unsigned comparisons against process-wide bounds, both ends included; no lock.
    static bool IsHeapPointer(const void* p) {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        return detail::emHeapArenaStart <= address && address <= detail::emHeapArenaEnd;
    }
    static int IsActive() { return detail::emHeapActive; }

    // Clears *out; only an active arena stores a handle there. Callers test IsActive first and
    // fall back to Alloc.
    EmHeapHandle** AllocHandle(EmHeapHandle** out, std::size_t size, const char* tag, int line);
    void FreeHandle(EmHeapHandle* handle);

    // The secondary region lives in the arena: without one these give null and do nothing.
    void* AllocSecondary(std::size_t size);
    void FreeSecondary(void* block);
    void* ReallocSecondary(void* block, std::size_t oldSize, std::size_t newSize);

    // Arena mode is not available in this build: -2 for a null configuration, otherwise -5 (no
    // arena could be supplied) and the heap stays in pass-through mode.
    int Initialize(const EmHeapConfig* config);
    // Leaves arena mode; the bounds keep their last values.
    void Terminate();

    EmHeap(const EmHeap&) = delete;
    EmHeap& operator=(const EmHeap&) = delete;

private:
    EmHeap();
    virtual ~EmHeap();

    std::int32_t checkFlag_ = 0;
    EmHeapErrorCallback errorCallback_ = nullptr;
};

}  // namespace Prelk::Eva
