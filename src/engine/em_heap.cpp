// The engine heap in pass-through mode and the global allocation functions. Both hand out
// aligned runtime-library blocks with the same offset record, so either free path takes back a
// block from either allocation path.
#include "engine/em_heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Prelk::Eva {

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
    void* raw = std::malloc(size + alignment);
    if (raw == nullptr) return nullptr;
    return PlaceAligned(raw, alignment);
}

void AlignedFree(void* block) noexcept {
    if (block != nullptr) std::free(BlockBase(block));
}

}  // namespace detail

EmHeap* EmHeap::GetInstance() {
    static EmHeap instance;
    return &instance;
}

EmHeap::EmHeap() {
    detail::emHeapArenaStart = kEmHeapNoArenaBound;
    detail::emHeapArenaEnd = kEmHeapNoArenaBound;
    detail::emHeapActive = 0;
}

EmHeap::~EmHeap() {
    detail::emHeapActive = 0;
}

void* EmHeap::Alloc(std::size_t size, const char* /*tag*/, int /*line*/) {
    return detail::AlignedAlloc(size);
}

void EmHeap::Free(void* block) {
    if (IsHeapPointer(block)) return;  // only an arena could own it, and there is none
    detail::AlignedFree(block);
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

EmHeapHandle** EmHeap::AllocHandle(EmHeapHandle** out, std::size_t /*size*/, const char* /*tag*/,
                                   int /*line*/) {
    *out = nullptr;
    return out;
}

void EmHeap::FreeHandle(EmHeapHandle* /*handle*/) {}

void* EmHeap::AllocSecondary(std::size_t /*size*/) {
    return nullptr;
}

void EmHeap::FreeSecondary(void* /*block*/) {}

void* EmHeap::ReallocSecondary(void* /*block*/, std::size_t /*oldSize*/, std::size_t /*newSize*/) {
    return nullptr;
}

int EmHeap::Initialize(const EmHeapConfig* config) {
    if (config == nullptr) return -2;
    checkFlag_ = config->checkFlag;
    errorCallback_ = config->errorCallback;
    return -5;
}

void EmHeap::Terminate() {
    detail::emHeapActive = 0;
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
