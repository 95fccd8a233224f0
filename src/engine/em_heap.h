// The engine heap: every engine block is 16-byte aligned, and every free first asks whether the
// pointer lies in the heap's arena. The game never turns the arena on, so its blocks come from
// the runtime library with the alignment offset recorded just before them; a program that calls
// Initialize gets arena mode, where blocks are carved out of one large runtime-library block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/em_sync.h"

namespace Prelk::Eva {

// Error code given to the error callback when the arena has no free block large enough.
inline constexpr int kEmHeapErrorNoSpace = -5;
// Results of EmHeap::Initialize besides 0.
inline constexpr int kEmHeapErrorBadConfig = -2;
inline constexpr int kEmHeapErrorNoArena = -5;

// Called with an error code (-5: no room), the caller's source tag and line.
using EmHeapErrorCallback = void (*)(int code, const char* tag, int line);

// Argument of EmHeap::Initialize.
struct EmHeapConfig {
    std::uint32_t arenaBytes = 0;      // rounded up to a multiple of 16
    std::uint32_t handleCapacity = 0;  // raised to kEmHeapMinHandles
    std::uint32_t secondaryBytes = 0;  // rounded up to 16; no secondary region unless above 48
    std::int32_t checkFlag = 0;        // kept, never read
    EmHeapErrorCallback errorCallback = nullptr;
};

// One live arena block: blocks never move, so a handle only adds an indirection.
struct EmHeapHandle {
    void* address = nullptr;
    std::uint32_t size = 0;  // payload bytes of the block (up to 48 more than asked)
};

// Every block's address is a multiple of this.
inline constexpr std::size_t kEmHeapAlignment = 16;
// Both arena bounds hold this until an arena exists. It is not a canonical x86-64 address, so no
// real pointer can equal it, and the one-address range between the bounds holds no block.
inline constexpr std::uintptr_t kEmHeapNoArenaBound = 0xFEFEFEFEFEFEFEFEull;

// Arena layout. Each block is a 32-byte header, a payload that is a multiple of 16 bytes and a
// 16-byte footer, one after the other; a block costs its payload plus 48 bytes. The header and
// footer are eight and four 32-bit words. Their links are 32-bit offsets from the arena start
// (0, which is never a block, stands for "none"), which keeps the sizes of the 32-bit layout in a
// 64-bit process:
//   header: previous block's footer, this block's footer, size (positive free, negated in use),
//           placement (-1 free part of a split, 0 low, 1 high, 2 secondary), handle index
//           (-1 for a free part of a split), two reserved words, guard kEmHeapGuard
//   footer: guard kEmHeapGuard, this block's header, next block's header, one reserved word
// The arena holds 16 unused bytes, the main region (one free block at first), the secondary
// region of S bytes (one free block of S - 48 when S > 48, else nothing), then the handle table
// (16 bytes per entry) and the free-handle stack (a 32-bit entry index each), that pair rounded
// up to 16 bytes and ending at the arena's end.
inline constexpr std::uint32_t kEmHeapGuard = 0x12345678u;
inline constexpr std::size_t kEmHeapHeaderBytes = 32;
inline constexpr std::size_t kEmHeapFooterBytes = 16;
inline constexpr std::size_t kEmHeapBlockOverhead = kEmHeapHeaderBytes + kEmHeapFooterBytes;
inline constexpr std::uint32_t kEmHeapMinHandles = 256;
// Placements of an arena block.
inline constexpr int kEmHeapPlacementLow = 0;
inline constexpr int kEmHeapPlacementHigh = 1;
inline constexpr int kEmHeapPlacementSecondary = 2;

// Usage figures of the arena; nothing in the system reads them but tests and diagnostics.
struct EmHeapStats {
    std::uint32_t handleCapacity = 0;
    std::uint32_t mainSize = 0;       // payload of the main region's initial free block
    std::uint32_t secondarySize = 0;  // payload of the secondary region's, 0 without one
    std::uint32_t bytesInUse = 0;     // payload of live low and high blocks
    std::uint32_t peakBytes = 0;
    std::uint32_t liveBlocks = 0;
    std::uint32_t peakBlocks = 0;
    std::uint32_t liveHighBlocks = 0;
    std::uint32_t liveSecondaryBlocks = 0;
};

namespace detail {

// Process-wide heap state, read without a lock on every free. It changes only in Initialize and
// Terminate, which run before and after all other use; atomics so that a stray reader on another
// thread is still well defined (relaxed loads cost a plain load).
inline std::atomic<std::uintptr_t> emHeapArenaStart{kEmHeapNoArenaBound};
inline std::atomic<std::uintptr_t> emHeapArenaEnd{kEmHeapNoArenaBound};
inline std::atomic<int> emHeapActive{0};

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

// Told of every block the engine heap or the global allocation functions hand out, on the
// allocating thread: tests count the allocations of a stretch of frames through it. Null (the
// default) for none; the hook must not allocate.
using EmAllocationHook = void (*)(std::size_t size);
void SetAllocationHook(EmAllocationHook hook);

class EmHeap {
public:
    // The singleton, built on the first call and destroyed at exit.
    static EmHeap* GetInstance();

    // Pass-through mode: a 16-byte-aligned runtime-library block of `size` bytes (0 is valid), or
    // null when there is no memory. Arena mode: a low-placement arena block, null for size 0 or
    // when none fits. Callers without a source tag pass null and -1.
    void* Alloc(std::size_t size, const char* tag, int line);
    // Null is ignored; a pointer outside the arena goes back to the runtime library, whichever
    // allocation path (this heap or operator new) produced it. A pointer inside the arena is
    // released when it names a live arena block and ignored otherwise.
    void Free(void* block);
    // Null block: Alloc of newSize. newSize 0: Free, result null. Otherwise a new block with the
    // first min(oldSize, newSize) bytes copied and the old one freed; on failure null, and the
    // old block stays valid.
    void* Realloc(void* block, std::size_t oldSize, std::size_t newSize, const char* tag, int line);

    // Two unsigned comparisons against process-wide bounds, both ends included; no lock.
    static bool IsHeapPointer(const void* p) {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        return detail::emHeapArenaStart.load(std::memory_order_relaxed) <= address &&
               address <= detail::emHeapArenaEnd.load(std::memory_order_relaxed);
    }
    static int IsActive() { return detail::emHeapActive.load(std::memory_order_relaxed); }

    // Clears *out; in arena mode stores the handle of a new high-placement block there (null when
    // none fits). Callers test IsActive first and fall back to Alloc.
    EmHeapHandle** AllocHandle(EmHeapHandle** out, std::size_t size, const char* tag, int line);
    // Arena mode: frees the handle's block; null or a stale handle is ignored.
    void FreeHandle(EmHeapHandle* handle);

    // Blocks of the secondary region (low placement in the main region when there is none);
    // null and no effect in pass-through mode.
    void* AllocSecondary(std::size_t size);
    void FreeSecondary(void* block);
    void* ReallocSecondary(void* block, std::size_t oldSize, std::size_t newSize);

    // Enters arena mode: 0; -2 for a null configuration, one whose regions do not fit the arena
    // (or whose arena is 2 GiB or more), or while an arena is active; -5 when the runtime library
    // cannot supply the arena.
    int Initialize(const EmHeapConfig* config);
    // Returns the arena to the runtime library and leaves arena mode. The bounds go back to the
    // no-arena values, so that runtime-library blocks that later reuse the arena's addresses are
    // not taken for arena blocks; arena blocks must all be freed before this.
    void Terminate();

    // The live handle entry of the arena block whose payload starts at `payload`, or null: the
    // pointer must be aligned and inside the arena, its header inside the region its placement
    // names, both guard words intact, and the block in use under that entry.
    EmHeapHandle* LookupHandle(const void* payload);
    EmHeapStats GetStats();

    EmHeap(const EmHeap&) = delete;
    EmHeap& operator=(const EmHeap&) = delete;

private:
    struct BlockHeader;
    struct BlockFooter;
    struct Region {
        std::uint32_t firstHeader = 0;  // arena offsets; 0 when the region does not exist
        std::uint32_t endFooter = 0;
    };

    EmHeap();
    virtual ~EmHeap();

    EmHeapHandle* AllocBlock(std::size_t size, int placement, const char* tag, int line);
    // The helpers below run under the lock with an active arena.
    std::uint32_t FindFreeBlock(const Region& region, std::uint32_t request, bool fromTop) const;
    std::uint32_t SplitBlock(std::uint32_t header, std::uint32_t request, bool takeTop);
    EmHeapHandle* LookupLocked(const void* payload);
    void ReleaseLocked(EmHeapHandle* handle);
    BlockHeader* HeaderAt(std::uint32_t offset) const;
    BlockFooter* FooterAt(std::uint32_t offset) const;
    void WriteBlock(std::uint32_t header, std::uint32_t payload, std::uint32_t prevFooter,
                    std::uint32_t nextHeader);

    EmCriticalSection lock_;
    unsigned char* arena_ = nullptr;
    EmHeapHandle* handles_ = nullptr;
    std::uint32_t* freeHandles_ = nullptr;
    Region main_;
    Region secondary_;
    EmHeapStats stats_;
    std::int32_t checkFlag_ = 0;
    EmHeapErrorCallback errorCallback_ = nullptr;
};

}  // namespace Prelk::Eva
