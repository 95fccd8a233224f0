// Where the platform's own memory blocks come from. The engine, which sits above the platform,
// installs its heap here; without it (the platform on its own, as in the platform's tests) the
// blocks are 16-byte-aligned runtime-library blocks, which is what the engine heap hands out in
// the pass-through mode the game runs in.
#pragma once

#include <cstddef>

namespace Prelk::Afx {

struct MemoryHooks {
    void* (*alloc)(std::size_t size);  // a 16-byte-aligned block, or null when out of memory
    void (*free)(void* block);         // null is ignored
};

// Installs the hooks for the blocks allocated from now on; null puts the platform's own back.
// Blocks already made are not moved: each goes back through the free function it was allocated
// with, which its owner keeps beside it, so the hooks may change while blocks live. Installed
// hooks must outlive every block they made.
void SetMemoryHooks(const MemoryHooks* hooks);
// The hooks in force: the installed ones, else the platform's own.
const MemoryHooks& GetMemoryHooks();

}  // namespace Prelk::Afx
