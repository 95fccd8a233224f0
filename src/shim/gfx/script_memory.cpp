// Size-class pool of a movie's script state. Poisoning is a no-op without AddressSanitizer.
#include "shim/gfx/script_memory.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace Prelk::GFxKit {

namespace {

// The free list runs through the freed blocks' first bytes, which are poisoned while the block
// is free: only the pool reads and writes them there, unchecked.
#if defined(__clang__) || defined(__GNUC__)
#define PRELK_UNCHECKED_ACCESS __attribute__((no_sanitize("address")))
#else
#define PRELK_UNCHECKED_ACCESS
#endif

PRELK_UNCHECKED_ACCESS void* ReadLink(void* block) {
    return *static_cast<void**>(block);
}

PRELK_UNCHECKED_ACCESS void WriteLink(void* block, void* next) {
    *static_cast<void**>(block) = next;
}

}  // namespace

ScriptMemory::~ScriptMemory() {
    for (char* piece : pieces_) {
        ASAN_UNPOISON_MEMORY_REGION(piece, kPieceBytes);
        std::free(piece);
    }
}

bool ScriptMemory::Owns(const void* block) const {
    const char* at = static_cast<const char*>(block);
    auto after = std::upper_bound(pieces_.begin(), pieces_.end(), at, std::less<const char*>());
    return after != pieces_.begin() && std::less<const char*>()(at, *(after - 1) + kPieceBytes);
}

void* ScriptMemory::Take(size_t size) {
    const size_t cls = ClassOf(size);
    const size_t slot = SlotBytes(cls);
    void* block = freed_[cls];
    if (block != nullptr) {
        freed_[cls] = ReadLink(block);
    } else {
        if (static_cast<size_t>(end_ - next_) < slot) {
            auto* piece = static_cast<char*>(std::malloc(kPieceBytes));
            if (piece == nullptr) return nullptr;
            // Called from Lua: no exception may leave.
            try {
                pieces_.insert(std::upper_bound(pieces_.begin(), pieces_.end(), piece,
                                                std::less<const char*>()),
                               piece);
            } catch (...) {
                std::free(piece);
                return nullptr;
            }
            ASAN_POISON_MEMORY_REGION(piece, kPieceBytes);
            next_ = piece;
            end_ = piece + kPieceBytes;
        }
        block = next_;
        next_ += slot;
    }
    // The whole slot was poisoned, freed or uncut.
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return block;
}

void ScriptMemory::Give(void* block, size_t size) {
    const size_t cls = ClassOf(size);
    ASAN_POISON_MEMORY_REGION(block, SlotBytes(cls));
    WriteLink(block, freed_[cls]);
    freed_[cls] = block;
}

void* ScriptMemory::Allocate(void* user, void* block, size_t oldSize, size_t newSize) {
    auto* self = static_cast<ScriptMemory*>(user);
    // Without a block the old size means nothing.
    if (block == nullptr) oldSize = 0;
    const bool ours = block != nullptr && self->Owns(block);
    if (newSize == 0) {
        if (!ours)
            std::free(block);
        else if (!self->closing_)
            self->Give(block, oldSize);
        return nullptr;
    }
    if (!IsPooled(newSize) && !ours) return std::realloc(block, newSize);
    if (ours && IsPooled(newSize) && ClassOf(oldSize) == ClassOf(newSize)) {
        // The same slot: only the bytes it may be read through change.
        if (newSize < oldSize)
            ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + newSize, oldSize - newSize);
        else
            ASAN_UNPOISON_MEMORY_REGION(block, newSize);
        return block;
    }
    void* moved = IsPooled(newSize) ? self->Take(newSize) : std::malloc(newSize);
    // A block that cannot move is left as it is; when it was to shrink, the caller keeps it.
    if (moved == nullptr) return nullptr;
    if (block != nullptr) {
        std::memcpy(moved, block, std::min(oldSize, newSize));
        if (ours)
            self->Give(block, oldSize);
        else
            std::free(block);
    }
    return moved;
}

}  // namespace Prelk::GFxKit
