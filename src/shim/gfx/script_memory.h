// The memory of one movie's script state (the allocator beneath its limits, see
// lua/lua_limits.h). A state makes and drops hundreds of small objects to open its libraries,
// compile its script and run a frame: blocks up to kLargestPooled bytes are cut from pieces the
// memory keeps, each size class with a list of its freed blocks, and the pieces go back in one
// step when the state is gone. Larger blocks come from the C library as before. Lua tells the
// size of every block it frees or resizes, so a block carries no header; whether a block is
// the pool's is told by its address (a block that could not move when it shrank stays where it
// was).
// Under AddressSanitizer every byte the state does not hold is poisoned (a piece's uncut tail,
// a freed block, the bytes of a block past its size and a guard of kGuardBytes after each
// block), so the host's reads and writes past a Lua string or into a collected one are still
// reported.
#pragma once

#include <cstddef>
#include <vector>

namespace Prelk::GFxKit {

class ScriptMemory {
public:
    ScriptMemory() = default;
    ~ScriptMemory();
    ScriptMemory(const ScriptMemory&) = delete;
    ScriptMemory& operator=(const ScriptMemory&) = delete;

    // The lua_Alloc form; `user` is the ScriptMemory. Null when no memory is left (the block is
    // then unchanged).
    static void* Allocate(void* user, void* block, size_t oldSize, size_t newSize);
    // Said just before the state is closed: the pool's blocks it frees from then on are not
    // kept for reuse, as the pieces go soon after.
    void BeginClose() { closing_ = true; }

    static constexpr size_t kLargestPooled = 512;
    static constexpr size_t kPieceBytes = 32 * 1024;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kGuardBytes = 16;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr size_t kGuardBytes = 16;
#else
    static constexpr size_t kGuardBytes = 0;
#endif
#else
    static constexpr size_t kGuardBytes = 0;
#endif

private:
    static constexpr size_t kStep = 16;
    static constexpr size_t kClasses = kLargestPooled / kStep;

    static bool IsPooled(size_t size) { return size + kGuardBytes <= kLargestPooled; }
    static size_t ClassOf(size_t size) { return (size + kGuardBytes + kStep - 1) / kStep - 1; }
    static size_t SlotBytes(size_t cls) { return (cls + 1) * kStep; }

    bool Owns(const void* block) const;
    void* Take(size_t size);
    void Give(void* block, size_t size);

    std::vector<char*> pieces_;  // by address
    char* next_ = nullptr;  // the uncut rest of the newest piece
    char* end_ = nullptr;
    void* freed_[kClasses] = {};
    bool closing_ = false;
};

}  // namespace Prelk::GFxKit
