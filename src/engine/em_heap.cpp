// The engine heap (pass-through and arena modes) and the global allocation functions. Both hand
// out aligned runtime-library blocks with the same offset record, so either free path takes back
// a block from either allocation path; only the heap's arena mode carves blocks from its arena.
#include "engine/em_heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/memory_hooks.h"

namespace Prelk::Eva {

namespace {
std::atomic<EmAllocationHook> allocationHook{nullptr};

void NoteAllocation(std::size_t size) {
    if (EmAllocationHook hook = allocationHook.load(std::memory_order_acquire)) hook(size);
}
}  // namespace

void SetAllocationHook(EmAllocationHook hook) {
    allocationHook.store(hook, std::memory_order_release);
}

namespace detail {

namespace {

// Offsets up to this fit the marker byte; larger ones go into the word slot.
constexpr std::size_t kMaxByteOffset = 255;
// The word slot of a large offset sits this far before the block: aligned for a size_t, and
// clear of the marker byte.
constexpr std::size_t kWordOffsetSlot = 16;

}  // namespace

void* PlaceAligned(void* raw, std::size_t alignment) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    // An address that is already aligned still moves a whole step, so that the record before the
    // block always lies inside the runtime-library block.
    const std::size_t offset = alignment - (address & (alignment - 1));
    auto* block = static_cast<unsigned char*>(raw) + offset;
    if (offset <= kMaxByteOffset) {
        block[-1] = static_cast<unsigned char>(offset);
    } else {
        block[-1] = 0;
        std::memcpy(block - kWordOffsetSlot, &offset, sizeof offset);
    }
    return block;
}

void* BlockBase(void* block) noexcept {
    auto* bytes = static_cast<unsigned char*>(block);
    std::size_t offset = bytes[-1];
    if (offset == 0) std::memcpy(&offset, bytes - kWordOffsetSlot, sizeof offset);
    return bytes - offset;
}

void* AlignedAlloc(std::size_t size, std::size_t alignment) noexcept {
    if (alignment < kEmHeapAlignment) alignment = kEmHeapAlignment;
    if (size > SIZE_MAX - alignment) return nullptr;
    NoteAllocation(size);
    void* raw = std::malloc(size + alignment);
    if (raw == nullptr) return nullptr;
    return PlaceAligned(raw, alignment);
}

void AlignedFree(void* block) noexcept {
    if (block != nullptr) std::free(BlockBase(block));
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// The platform's blocks

namespace {

void* PlatformAlloc(std::size_t size) {
    return EmHeap::GetInstance()->Alloc(size, nullptr, -1);
}

void PlatformFree(void* block) {
    EmHeap::GetInstance()->Free(block);
}

constexpr Afx::MemoryHooks kPlatformHooks{&PlatformAlloc, &PlatformFree};

// The platform cannot call the engine, so the heap hands itself to the platform's memory hooks.
// It does so here, during static initialisation: the linker takes this file into every program
// that links the engine (it defines the global allocation functions), so from before main the
// platform's blocks come from the heap in the game and in every test above the platform alike,
// in arena mode too once a program turns the arena on. Where the engine is absent (the platform's
// own tests) the platform's own blocks are those of the pass-through mode.
[[maybe_unused]] const bool platformHooksInstalled = (Afx::SetMemoryHooks(&kPlatformHooks), true);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Arena layout

namespace {

// Bytes left unused at the arena start: offset 0 then never names a block and can mean "none".
constexpr std::uint32_t kLeadingBytes = 16;
// Block sizes are signed 32-bit words, so the arena stays below 2 GiB.
constexpr std::uint64_t kMaxArenaBytes = 0x7FFFFFF0u;
// A free block is split only when more than this would be left over: the new part needs a header
// and a footer.
constexpr std::uint32_t kSplitThreshold = kEmHeapBlockOverhead;
constexpr std::int32_t kPlacementFree = -1;
constexpr std::int32_t kNoHandle = -1;

constexpr std::uint64_t RoundUp16(std::uint64_t n) {
    return (n + (kEmHeapAlignment - 1)) & ~std::uint64_t{kEmHeapAlignment - 1};
}

}  // namespace

struct EmHeap::BlockHeader {
    std::uint32_t prevFooter;
    std::uint32_t footer;
    std::int32_t size;
    std::int32_t placement;
    std::int32_t handleIndex;
    std::uint32_t reserved[2];
    std::uint32_t guard;
};

struct EmHeap::BlockFooter {
    std::uint32_t guard;
    std::uint32_t header;
    std::uint32_t nextHeader;
    std::uint32_t reserved;
};

EmHeap::BlockHeader* EmHeap::HeaderAt(std::uint32_t offset) const {
    return reinterpret_cast<BlockHeader*>(arena_ + offset);
}

EmHeap::BlockFooter* EmHeap::FooterAt(std::uint32_t offset) const {
    return reinterpret_cast<BlockFooter*>(arena_ + offset);
}

// A free block with fresh links, as Initialize and a split make them.
void EmHeap::WriteBlock(std::uint32_t header, std::uint32_t payload, std::uint32_t prevFooter,
                        std::uint32_t nextHeader) {
    static_assert(sizeof(BlockHeader) == kEmHeapHeaderBytes);
    static_assert(sizeof(BlockFooter) == kEmHeapFooterBytes);
    // Keeps the stack of free entries after the table 4-byte aligned.
    static_assert(sizeof(EmHeapHandle) % alignof(std::uint32_t) == 0);
    const std::uint32_t footer = header + kEmHeapHeaderBytes + payload;
    auto* block = new (arena_ + header) BlockHeader{};
    block->prevFooter = prevFooter;
    block->footer = footer;
    block->size = static_cast<std::int32_t>(payload);
    block->placement = kPlacementFree;
    block->handleIndex = kNoHandle;
    block->guard = kEmHeapGuard;
    new (arena_ + footer) BlockFooter{kEmHeapGuard, header, nextHeader, 0};
}

// ---------------------------------------------------------------------------------------------
// EmHeap

EmHeap* EmHeap::GetInstance() {
    // Never destroyed: statics destroyed at exit still free engine blocks through it, whatever
    // the order their destructors run in.
    alignas(EmHeap) static unsigned char storage[sizeof(EmHeap)];
    static EmHeap* const instance = new (storage) EmHeap();
    return instance;
}

EmHeap::EmHeap() {
    detail::emHeapArenaStart = kEmHeapNoArenaBound;
    detail::emHeapArenaEnd = kEmHeapNoArenaBound;
    detail::emHeapActive = 0;
}

// Leaves an arena alone: at exit nothing may use it any more, and frees that arrive later find the
// heap inactive and do nothing.
EmHeap::~EmHeap() {
    detail::emHeapActive = 0;
}

int EmHeap::Initialize(const EmHeapConfig* config) {
    if (config == nullptr) return kEmHeapErrorBadConfig;
    EmScopedLock hold(&lock_);
    // A second arena would orphan the blocks of the first.
    if (IsActive()) return kEmHeapErrorBadConfig;
    checkFlag_ = config->checkFlag;
    errorCallback_ = config->errorCallback;

    const std::uint64_t arenaBytes = RoundUp16(config->arenaBytes);
    const std::uint64_t secondaryBytes = RoundUp16(config->secondaryBytes);
    const std::uint64_t handleCount =
        config->handleCapacity < kEmHeapMinHandles ? kEmHeapMinHandles : config->handleCapacity;
    const std::uint64_t tableBytes =
        RoundUp16(handleCount * (sizeof(EmHeapHandle) + sizeof(std::uint32_t)));
    const std::uint64_t fixedBytes =
        kLeadingBytes + kEmHeapBlockOverhead + secondaryBytes + tableBytes;
    if (arenaBytes > kMaxArenaBytes || fixedBytes > arenaBytes) return kEmHeapErrorBadConfig;

    auto* arena = static_cast<unsigned char*>(detail::AlignedAlloc(arenaBytes));
    if (arena == nullptr) return kEmHeapErrorNoArena;
    std::memset(arena, 0, arenaBytes);
    arena_ = arena;

    const auto mainSize = static_cast<std::uint32_t>(arenaBytes - fixedBytes);
    main_.firstHeader = kLeadingBytes;
    main_.endFooter = main_.firstHeader + kEmHeapHeaderBytes + mainSize;
    WriteBlock(main_.firstHeader, mainSize, 0, 0);

    secondary_ = Region{};
    std::uint32_t secondarySize = 0;
    // Too small a secondary region for one block is left over unused.
    if (secondaryBytes > kEmHeapBlockOverhead) {
        secondarySize = static_cast<std::uint32_t>(secondaryBytes - kEmHeapBlockOverhead);
        secondary_.firstHeader = main_.endFooter + kEmHeapFooterBytes;
        secondary_.endFooter = secondary_.firstHeader + kEmHeapHeaderBytes + secondarySize;
        WriteBlock(secondary_.firstHeader, secondarySize, 0, 0);
    }

    unsigned char* table = arena + (arenaBytes - tableBytes);
    handles_ = reinterpret_cast<EmHeapHandle*>(table);
    freeHandles_ = reinterpret_cast<std::uint32_t*>(table + handleCount * sizeof(EmHeapHandle));
    for (std::uint32_t i = 0; i < handleCount; ++i) {
        new (&handles_[i]) EmHeapHandle{};
        freeHandles_[i] = i;
    }

    stats_ = EmHeapStats{};
    stats_.handleCapacity = static_cast<std::uint32_t>(handleCount);
    stats_.mainSize = mainSize;
    stats_.secondarySize = secondarySize;

    detail::emHeapArenaStart = reinterpret_cast<std::uintptr_t>(arena);
    detail::emHeapArenaEnd = reinterpret_cast<std::uintptr_t>(arena) + arenaBytes;
    detail::emHeapActive = 1;
    return 0;
}

void EmHeap::Terminate() {
    EmScopedLock hold(&lock_);
    detail::emHeapActive = 0;
    detail::emHeapArenaStart = kEmHeapNoArenaBound;
    detail::emHeapArenaEnd = kEmHeapNoArenaBound;
    detail::AlignedFree(arena_);
    arena_ = nullptr;
    handles_ = nullptr;
    freeHandles_ = nullptr;
    main_ = Region{};
    secondary_ = Region{};
    stats_ = EmHeapStats{};
}

void* EmHeap::Alloc(std::size_t size, const char* tag, int line) {
    if (!IsActive()) return detail::AlignedAlloc(size);
    EmHeapHandle* handle = AllocBlock(size, kEmHeapPlacementLow, tag, line);
    return handle != nullptr ? handle->address : nullptr;
}

void EmHeap::Free(void* block) {
    if (!IsHeapPointer(block)) {
        detail::AlignedFree(block);
        return;
    }
    if (!IsActive()) return;
    EmScopedLock hold(&lock_);
    if (EmHeapHandle* handle = LookupLocked(block)) ReleaseLocked(handle);
}

void* EmHeap::Realloc(void* block, std::size_t oldSize, std::size_t newSize, const char* tag,
                      int line) {
    if (block == nullptr) return Alloc(newSize, tag, line);
    if (newSize == 0) {
        Free(block);
        return nullptr;
    }
    void* moved = Alloc(newSize, tag, line);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    Free(block);
    return moved;
}

EmHeapHandle** EmHeap::AllocHandle(EmHeapHandle** out, std::size_t size, const char* tag,
                                   int line) {
    *out = nullptr;
    if (IsActive()) *out = AllocBlock(size, kEmHeapPlacementHigh, tag, line);
    return out;
}

void EmHeap::FreeHandle(EmHeapHandle* handle) {
    if (handle == nullptr || !IsActive()) return;
    EmScopedLock hold(&lock_);
    if (LookupLocked(handle->address) == handle) ReleaseLocked(handle);
}

void* EmHeap::AllocSecondary(std::size_t size) {
    if (!IsActive()) return nullptr;
    EmHeapHandle* handle = AllocBlock(size, kEmHeapPlacementSecondary, nullptr, -1);
    return handle != nullptr ? handle->address : nullptr;
}

void EmHeap::FreeSecondary(void* block) {
    if (IsActive()) Free(block);
}

void* EmHeap::ReallocSecondary(void* block, std::size_t oldSize, std::size_t newSize) {
    if (!IsActive()) return nullptr;
    if (block == nullptr) return AllocSecondary(newSize);
    if (newSize == 0) {
        FreeSecondary(block);
        return nullptr;
    }
    void* moved = AllocSecondary(newSize);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    FreeSecondary(block);
    return moved;
}

EmHeapHandle* EmHeap::LookupHandle(const void* payload) {
    EmScopedLock hold(&lock_);
    return LookupLocked(payload);
}

EmHeapStats EmHeap::GetStats() {
    EmScopedLock hold(&lock_);
    return stats_;
}

EmHeapHandle* EmHeap::AllocBlock(std::size_t size, int placement, const char* tag, int line) {
    NoteAllocation(size);
    {
        EmScopedLock hold(&lock_);
        // A full handle table and an empty request are the caller's business: no report.
        if (!IsActive() || size == 0 || stats_.liveBlocks >= stats_.handleCapacity) return nullptr;
        const Region* region = &main_;
        if (placement == kEmHeapPlacementSecondary) {
            if (secondary_.firstHeader != 0)
                region = &secondary_;
            else
                placement = kEmHeapPlacementLow;
        }
        const bool high = placement == kEmHeapPlacementHigh;
        const std::uint32_t request =
            size <= kMaxArenaBytes ? static_cast<std::uint32_t>(RoundUp16(size)) : 0;
        std::uint32_t header = request != 0 ? FindFreeBlock(*region, request, high) : 0;
        if (header != 0) {
            BlockHeader* block = HeaderAt(header);
            const bool split = static_cast<std::uint32_t>(block->size) - request > kSplitThreshold;
            // Otherwise the whole block is taken, up to 48 bytes more than asked.
            if (split) {
                header = SplitBlock(header, request, high);
                block = HeaderAt(header);
            }
            const std::int32_t payload = block->size;
            block->size = -payload;
            block->placement = placement;
            const std::uint32_t index = freeHandles_[stats_.liveBlocks];
            block->handleIndex = static_cast<std::int32_t>(index);
            EmHeapHandle* handle = &handles_[index];
            handle->address = arena_ + header + kEmHeapHeaderBytes;
            handle->size = static_cast<std::uint32_t>(payload);

            ++stats_.liveBlocks;
            if (placement == kEmHeapPlacementHigh) ++stats_.liveHighBlocks;
            if (placement == kEmHeapPlacementSecondary)
                ++stats_.liveSecondaryBlocks;
            else
                stats_.bytesInUse += static_cast<std::uint32_t>(payload);
            if (stats_.liveBlocks > stats_.peakBlocks) stats_.peakBlocks = stats_.liveBlocks;
            if (stats_.bytesInUse > stats_.peakBytes) stats_.peakBytes = stats_.bytesInUse;
            return handle;
        }
    }
    // Reported outside the lock, so that the callback may use the heap.
    if (errorCallback_ != nullptr) errorCallback_(kEmHeapErrorNoSpace, tag, line);
    return nullptr;
}

// First fit: from the region's last block downwards for high placement, else from its first
// block upwards. Blocks in use have negative sizes and never match.
std::uint32_t EmHeap::FindFreeBlock(const Region& region, std::uint32_t request,
                                    bool fromTop) const {
    const auto wanted = static_cast<std::int32_t>(request);
    if (fromTop) {
        for (std::uint32_t header = FooterAt(region.endFooter)->header; header != 0;) {
            const BlockHeader* block = HeaderAt(header);
            if (block->size >= wanted) return header;
            header = block->prevFooter != 0 ? FooterAt(block->prevFooter)->header : 0;
        }
    } else {
        for (std::uint32_t header = region.firstHeader; header != 0;) {
            const BlockHeader* block = HeaderAt(header);
            if (block->size >= wanted) return header;
            header = FooterAt(block->footer)->nextHeader;
        }
    }
    return 0;
}

// Cuts a free block in two: the part of `request` bytes at its top (high placement) or bottom
// (the others), and a free rest that takes the new header and footer. Returns the taken part.
std::uint32_t EmHeap::SplitBlock(std::uint32_t header, std::uint32_t request, bool takeTop) {
    BlockHeader* block = HeaderAt(header);
    const std::uint32_t footer = block->footer;
    const std::uint32_t nextHeader = FooterAt(footer)->nextHeader;
    const std::uint32_t rest =
        static_cast<std::uint32_t>(block->size) - request - kEmHeapBlockOverhead;
    if (takeTop) {
        const std::uint32_t taken = footer - request - kEmHeapHeaderBytes;
        WriteBlock(header, rest, block->prevFooter, taken);
        WriteBlock(taken, request, taken - kEmHeapFooterBytes, nextHeader);
        return taken;
    }
    const std::uint32_t restHeader = header + kEmHeapBlockOverhead + request;
    WriteBlock(header, request, block->prevFooter, restHeader);
    WriteBlock(restHeader, rest, restHeader - kEmHeapFooterBytes, nextHeader);
    return header;
}

EmHeapHandle* EmHeap::LookupLocked(const void* payload) {
    if (!IsActive() || payload == nullptr || !IsHeapPointer(payload)) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(payload);
    if (address % kEmHeapAlignment != 0) return nullptr;
    const std::uintptr_t offset = address - reinterpret_cast<std::uintptr_t>(arena_);
    if (offset < kLeadingBytes + kEmHeapHeaderBytes) return nullptr;
    const auto header = static_cast<std::uint32_t>(offset - kEmHeapHeaderBytes);

    const BlockHeader* block = HeaderAt(header);
    const Region& region = block->placement == kEmHeapPlacementSecondary ? secondary_ : main_;
    if (region.firstHeader == 0 || header < region.firstHeader || header >= region.endFooter)
        return nullptr;
    if (block->guard != kEmHeapGuard) return nullptr;
    // The footer word is checked before it is followed, so a stray pointer never leads outside
    // the region.
    const std::uint32_t footer = block->footer;
    if (footer <= header || footer > region.endFooter || footer % kEmHeapAlignment != 0)
        return nullptr;
    if (FooterAt(footer)->guard != kEmHeapGuard) return nullptr;
    // A freed block keeps its header; its entry may already serve another block.
    if (block->size >= 0 || block->handleIndex < 0 ||
        static_cast<std::uint32_t>(block->handleIndex) >= stats_.handleCapacity)
        return nullptr;
    EmHeapHandle* handle = &handles_[block->handleIndex];
    return handle->address == payload ? handle : nullptr;
}

void EmHeap::ReleaseLocked(EmHeapHandle* handle) {
    std::uint32_t header =
        static_cast<std::uint32_t>(static_cast<unsigned char*>(handle->address) - arena_) -
        kEmHeapHeaderBytes;
    BlockHeader* block = HeaderAt(header);

    --stats_.liveBlocks;
    if (block->placement == kEmHeapPlacementHigh) --stats_.liveHighBlocks;
    freeHandles_[stats_.liveBlocks] = static_cast<std::uint32_t>(handle - handles_);
    *handle = EmHeapHandle{};

    block->size = -block->size;
    if (block->placement == kEmHeapPlacementSecondary)
        --stats_.liveSecondaryBlocks;
    else
        stats_.bytesInUse -= static_cast<std::uint32_t>(block->size);

    // Each merge turns the inner footer and header into payload; their guards are wiped so that
    // a stale pointer to the absorbed block fails the lookup.
    if (block->prevFooter != 0) {
        const std::uint32_t lowerFooter = block->prevFooter;
        const std::uint32_t lowerHeader = FooterAt(lowerFooter)->header;
        BlockHeader* lower = HeaderAt(lowerHeader);
        if (lower->size > 0) {
            lower->size += block->size + static_cast<std::int32_t>(kEmHeapBlockOverhead);
            lower->footer = block->footer;
            FooterAt(block->footer)->header = lowerHeader;
            std::memset(FooterAt(lowerFooter), 0, kEmHeapFooterBytes);
            std::memset(block, 0, kEmHeapHeaderBytes);
            header = lowerHeader;
            block = lower;
        }
    }
    const std::uint32_t upperHeader = FooterAt(block->footer)->nextHeader;
    if (upperHeader != 0) {
        BlockHeader* upper = HeaderAt(upperHeader);
        if (upper->size > 0) {
            const std::uint32_t innerFooter = block->footer;
            block->size += upper->size + static_cast<std::int32_t>(kEmHeapBlockOverhead);
            block->footer = upper->footer;
            FooterAt(upper->footer)->header = header;
            std::memset(FooterAt(innerFooter), 0, kEmHeapFooterBytes);
            std::memset(upper, 0, kEmHeapHeaderBytes);
        }
    }
}

}  // namespace Prelk::Eva

// Global allocation. Every block is 16-byte aligned (or more for over-aligned types) and goes
// through the same offset record, so the plain, sized, aligned, array and nothrow forms all free
// through one routine. The throwing forms keep the standard contract (new-handler, then
// std::bad_alloc) that the standard containers rely on.

namespace {

using Prelk::Eva::EmHeap;

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    for (;;) {
        if (void* block = Prelk::Eva::detail::AlignedAlloc(size, alignment)) return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return AllocateOrThrow(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void Deallocate(void* block) noexcept {
    if (EmHeap::IsHeapPointer(block)) {
        EmHeap::GetInstance()->Free(block);
    } else {
        Prelk::Eva::detail::AlignedFree(block);
    }
}

constexpr std::size_t kDefaultAlignment = Prelk::Eva::kEmHeapAlignment;

}  // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size, kDefaultAlignment);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size, kDefaultAlignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, kDefaultAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, kDefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept {
    Deallocate(block);
}
void operator delete[](void* block) noexcept {
    Deallocate(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Deallocate(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Deallocate(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Deallocate(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Deallocate(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    Deallocate(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    Deallocate(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    Deallocate(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    Deallocate(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    Deallocate(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    Deallocate(block);
}
