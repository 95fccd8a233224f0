#include "shim/gfx/script_memory.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Prelk::GFxKit {
namespace {

void* Resize(ScriptMemory& memory, void* block, size_t oldSize, size_t newSize) {
    return ScriptMemory::Allocate(&memory, block, oldSize, newSize);
}

void Fill(void* block, size_t size, unsigned char seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i);
}

bool Holds(const void* block, size_t size, unsigned char seed) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i)) return false;
    return true;
}

// A resize keeps the bytes both sizes share, whichever way the block moves: within its slot,
// to another size class, out of the pool and into it, and between two large blocks.
TEST(ScriptMemoryTest, ResizingKeepsTheSharedBytes) {
    struct Case {
        size_t from, to;
    };
    const Case cases[] = {{1, 8},    {24, 30},   {24, 40},  {40, 24},   {200, 496},
                          {40, 600}, {600, 24},  {600, 5000}, {5000, 700}, {512, 513}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        ScriptMemory memory;
        // Neighbours on both sides, so that a copy or a slot too large would overwrite them.
        void* before = Resize(memory, nullptr, 0, c.from);
        void* block = Resize(memory, nullptr, 0, c.from);
        void* after = Resize(memory, nullptr, 0, c.from);
        ASSERT_TRUE(before != nullptr && block != nullptr && after != nullptr);
        Fill(before, c.from, 1);
        Fill(block, c.from, 2);
        Fill(after, c.from, 3);
        block = Resize(memory, block, c.from, c.to);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(Holds(block, std::min(c.from, c.to), 2));
        Fill(block, c.to, 4);
        EXPECT_TRUE(Holds(before, c.from, 1));
        EXPECT_TRUE(Holds(after, c.from, 3));
        Resize(memory, before, c.from, 0);
        Resize(memory, block, c.to, 0);
        Resize(memory, after, c.from, 0);
    }
}

// Many blocks of every pooled size and some larger ones, made, freed in part and made again,
// never share a byte.
TEST(ScriptMemoryTest, LiveBlocksNeverOverlap) {
    ScriptMemory memory;
    struct Live {
        void* block;
        size_t size;
        unsigned char seed;
    };
    std::vector<Live> live;
    unsigned char seed = 0;
    auto make = [&](size_t size) {
        void* block = Resize(memory, nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        Fill(block, size, ++seed);
        live.push_back({block, size, seed});
    };
    for (int round = 0; round < 3; ++round) {
        for (size_t size = 1; size <= 700; size += 7) make(size);
        // Free every other block, so that the next round takes freed slots as well as new ones.
        for (size_t i = live.size(); i-- > 0;) {
            if (i % 2 != 0) continue;
            EXPECT_TRUE(Holds(live[i].block, live[i].size, live[i].seed)) << live[i].size;
            Resize(memory, live[i].block, live[i].size, 0);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const Live& l : live) EXPECT_TRUE(Holds(l.block, l.size, l.seed)) << l.size;
    for (const Live& l : live) Resize(memory, l.block, l.size, 0);
}

#if defined(__SANITIZE_ADDRESS__)
#define PRELK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRELK_TEST_ASAN 1
#endif
#endif

// Under AddressSanitizer the host still hears of a read past a block or into a freed one: the
// bytes after a block's size (its guard too) and a freed block are poisoned, a live block not.
TEST(ScriptMemoryTest, BytesTheStateDoesNotHoldArePoisoned) {
#ifndef PRELK_TEST_ASAN
    GTEST_SKIP() << "needs AddressSanitizer";
#else
    for (size_t size : {size_t{1}, size_t{16}, size_t{100}, size_t{300}}) {
        SCOPED_TRACE(size);
        ScriptMemory memory;
        auto* block = static_cast<char*>(Resize(memory, nullptr, 0, size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(__asan_region_is_poisoned(block, size), nullptr);
        for (size_t past = 0; past < ScriptMemory::kGuardBytes; ++past)
            EXPECT_TRUE(__asan_address_is_poisoned(block + size + past)) << past;
        // Shrunk within its slot, the bytes it gave up are poisoned again.
        if (size > 1) {
            ASSERT_EQ(Resize(memory, block, size, size - 1), block);
            EXPECT_TRUE(__asan_address_is_poisoned(block + size - 1));
            ASSERT_EQ(Resize(memory, block, size - 1, size), block);
        }
        Resize(memory, block, size, 0);
        for (size_t i = 0; i < size; ++i) EXPECT_TRUE(__asan_address_is_poisoned(block + i)) << i;
    }
#endif
}

}  // namespace
}  // namespace Prelk::GFxKit
