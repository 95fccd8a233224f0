// Tests of the engine heap in pass-through mode and of the global allocation functions.
#include "engine/em_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Prelk::Eva {
namespace {

// Keeps the optimiser from folding a new/delete pair away.
template <class T>
T* Escape(T* p) {
    asm volatile("" : : "g"(p) : "memory");
    return p;
}

// A size no allocator can serve; read at run time so the compiler does not flag the calls.
volatile std::size_t impossibleSize = SIZE_MAX - 4;

bool AlignedTo(const void* p, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

struct alignas(64) Line64 {
    char bytes[3];
};
struct alignas(4096) Page {
    char bytes[100];
};

TEST(EmHeapOffsetRecord, PlacesBlockAndRecordsOffset) {
    alignas(4096) static unsigned char arena[3 * 4096];
    struct Case {
        std::size_t rawOffset;
        std::size_t alignment;
        std::size_t blockOffset;  // where the block lands, from the arena start
        unsigned markerByte;      // the byte before the block (0: offset stored as a word)
    };
    // clang-format off
    const Case cases[] = {
        {0, 16, 16, 16},  // already aligned: a whole step further, 16 recorded
        {1, 16, 16, 15},
        {8, 16, 16, 8},
        {15, 16, 16, 1},
        {16, 16, 32, 16},
        {0, 64, 64, 64},
        {1, 256, 256, 255},  // the largest offset that fits the byte
        {0, 256, 256, 0},
        {4096 - 100, 4096, 4096, 100},
        {1, 4096, 4096, 0},
        {0, 4096, 4096, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw +" << c.rawOffset << " align " << c.alignment);
        void* raw = arena + c.rawOffset;
        auto* block = static_cast<unsigned char*>(detail::PlaceAligned(raw, c.alignment));
        EXPECT_EQ(block, arena + c.blockOffset);
        EXPECT_EQ(block[-1], c.markerByte);
        EXPECT_EQ(detail::BlockBase(block), raw);
    }
}

TEST(EmHeapOffsetRecord, RealBlocksCarryTheirOffset) {
    for (std::size_t alignment : {16u, 32u, 256u, 4096u}) {
        auto* block = static_cast<unsigned char*>(detail::AlignedAlloc(40, alignment));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AlignedTo(block, alignment)) << alignment;
        const std::size_t offset = static_cast<unsigned char*>(block) -
                                   static_cast<unsigned char*>(detail::BlockBase(block));
        EXPECT_GE(offset, 1u);
        EXPECT_LE(offset, alignment);
        std::memset(block, 0xAB, 40);
        detail::AlignedFree(block);
    }
}

TEST(GlobalAllocation, EveryPathIsSixteenByteAligned) {
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        SCOPED_TRACE(size);
        void* plain = Escape(::operator new(size));
        EXPECT_TRUE(AlignedTo(plain, 16));
        ::operator delete(plain);

        char* array = Escape(new char[size + 1]);
        EXPECT_TRUE(AlignedTo(array, 16));
        std::memset(array, 1, size + 1);
        delete[] array;

        void* quiet = Escape(::operator new(size, std::nothrow));
        EXPECT_TRUE(AlignedTo(quiet, 16));
        ::operator delete(quiet, std::nothrow);

        char* quietArray = Escape(new (std::nothrow) char[size + 1]);
        EXPECT_TRUE(AlignedTo(quietArray, 16));
        delete[] quietArray;
    }
    int* single = Escape(new int(7));
    EXPECT_TRUE(AlignedTo(single, 16));
    delete single;
}

TEST(GlobalAllocation, OverAlignedTypesGetTheirAlignment) {
    Line64* line = Escape(new Line64);
    EXPECT_TRUE(AlignedTo(line, 64));
    delete line;

    Line64* lines = Escape(new Line64[5]);
    EXPECT_TRUE(AlignedTo(lines, 64));
    delete[] lines;

    Page* page = Escape(new Page);
    EXPECT_TRUE(AlignedTo(page, 4096));
    std::memset(page->bytes, 2, sizeof page->bytes);
    delete page;

    Page* pages = Escape(new Page[3]);
    EXPECT_TRUE(AlignedTo(pages, 4096));
    EXPECT_TRUE(AlignedTo(&pages[2], 4096));
    delete[] pages;

    Page* quietPage = Escape(new (std::nothrow) Page);
    EXPECT_TRUE(AlignedTo(quietPage, 4096));
    delete quietPage;

    Page* quietPages = Escape(new (std::nothrow) Page[2]);
    EXPECT_TRUE(AlignedTo(quietPages, 4096));
    delete[] quietPages;

    // The standard containers take the aligned forms through their allocator.
    std::vector<Page> vector(4);
    EXPECT_TRUE(AlignedTo(vector.data(), 4096));
    auto shared = std::make_shared<Line64>();
    EXPECT_TRUE(AlignedTo(shared.get(), 64));
}

TEST(GlobalAllocation, ThrowingFormsFollowTheStandardContract) {
    const std::size_t impossible = impossibleSize;
    EXPECT_THROW(Escape(::operator new(impossible)), std::bad_alloc);
    EXPECT_THROW(Escape(::operator new[](impossible)), std::bad_alloc);
    EXPECT_THROW(Escape(::operator new (impossible, std::align_val_t{4096})), std::bad_alloc);
    EXPECT_EQ(::operator new(impossible, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](impossible, std::nothrow), nullptr);
    EXPECT_EQ(::operator new (impossible, std::align_val_t{64}, std::nothrow), nullptr);
}

int newHandlerCalls = 0;

TEST(GlobalAllocation, NewHandlerRunsBeforeBadAlloc) {
    newHandlerCalls = 0;
    // The handler gives up on its second call by removing itself.
    std::set_new_handler([] {
        if (++newHandlerCalls == 2) std::set_new_handler(nullptr);
    });
    EXPECT_THROW(Escape(::operator new(impossibleSize)), std::bad_alloc);
    EXPECT_EQ(newHandlerCalls, 2);
    EXPECT_EQ(std::get_new_handler(), nullptr);
}

TEST(GlobalAllocation, NullIsIgnoredByEveryFreePath) {
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    ::operator delete (nullptr, std::align_val_t{4096});
    ::operator delete (nullptr, std::size_t{16});
    EmHeap::GetInstance()->Free(nullptr);
    detail::AlignedFree(nullptr);
}

TEST(EmHeap, MixedFreePaths) {
    EmHeap* heap = EmHeap::GetInstance();

    void* fromHeap = heap->Alloc(64, nullptr, -1);
    std::memset(fromHeap, 3, 64);
    ::operator delete(fromHeap);

    void* arrayFromHeap = heap->Alloc(64, nullptr, -1);
    ::operator delete[](arrayFromHeap, std::size_t{64});

    void* fromNew = ::operator new(64);
    std::memset(fromNew, 4, 64);
    heap->Free(fromNew);

    void* pageFromNew = ::operator new (sizeof(Page), std::align_val_t{4096});
    heap->Free(pageFromNew);

    void* fromNothrow = ::operator new[](10, std::nothrow);
    heap->Free(fromNothrow);
}

TEST(EmHeap, PassThroughBeforeAnyArena) {
    EmHeap* heap = EmHeap::GetInstance();
    EXPECT_EQ(EmHeap::IsActive(), 0);

    int local = 0;
    static int global = 0;
    auto owned = std::make_unique<int>(1);
    void* block = heap->Alloc(0, nullptr, -1);
    for (const void* p : {static_cast<const void*>(&local), static_cast<const void*>(&global),
                          static_cast<const void*>(owned.get()), static_cast<const void*>(block),
                          static_cast<const void*>(nullptr)}) {
        EXPECT_FALSE(EmHeap::IsHeapPointer(p)) << p;
    }
    // Both bounds sit on the marker value, ends included.
    EXPECT_TRUE(EmHeap::IsHeapPointer(reinterpret_cast<const void*>(kEmHeapNoArenaBound)));
    EXPECT_FALSE(EmHeap::IsHeapPointer(reinterpret_cast<const void*>(kEmHeapNoArenaBound - 1)));
    EXPECT_FALSE(EmHeap::IsHeapPointer(reinterpret_cast<const void*>(kEmHeapNoArenaBound + 1)));
    heap->Free(block);

    EmHeapHandle stale;
    EmHeapHandle* handle = &stale;
    EXPECT_EQ(heap->AllocHandle(&handle, 128, "tag", 12), &handle);
    EXPECT_EQ(handle, nullptr);
    heap->FreeHandle(handle);

    EXPECT_EQ(heap->AllocSecondary(32), nullptr);
    EXPECT_EQ(heap->ReallocSecondary(nullptr, 0, 32), nullptr);
    heap->FreeSecondary(nullptr);
}

TEST(EmHeap, InitializeLeavesThePassThroughPathWorking) {
    EmHeap* heap = EmHeap::GetInstance();
    EXPECT_EQ(heap->Initialize(nullptr), -2);

    EmHeapConfig config;
    config.arenaBytes = 1 << 20;
    config.handleCapacity = 10;
    EXPECT_EQ(heap->Initialize(&config), -5);
    EXPECT_EQ(EmHeap::IsActive(), 0);
    heap->Terminate();
    EXPECT_EQ(EmHeap::IsActive(), 0);

    void* block = heap->Alloc(48, nullptr, -1);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AlignedTo(block, 16));
    EXPECT_FALSE(EmHeap::IsHeapPointer(block));
    heap->Free(block);
}

TEST(EmHeap, AllocAndReallocAreSixteenByteAligned) {
    EmHeap* heap = EmHeap::GetInstance();
    for (std::size_t size : {0u, 5u, 16u, 33u, 4096u, 7u}) {
        void* block = heap->Alloc(size, nullptr, -1);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AlignedTo(block, 16)) << size;
        heap->Free(block);
    }
    void* block = heap->Alloc(1, nullptr, -1);
    for (std::size_t size : {2u, 100u, 17u, 5000u}) {
        block = heap->Realloc(block, 1, size, nullptr, -1);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AlignedTo(block, 16)) << size;
    }
    heap->Free(block);
}

TEST(EmHeap, ReallocCopiesTheSmallerSize) {
    struct Case {
        std::size_t oldSize;
        std::size_t newSize;
    };
    EmHeap* heap = EmHeap::GetInstance();
    for (const Case& c : {Case{8, 64}, Case{64, 8}, Case{32, 32}}) {
        SCOPED_TRACE(testing::Message() << c.oldSize << " -> " << c.newSize);
        auto* block = static_cast<unsigned char*>(heap->Alloc(c.oldSize, nullptr, -1));
        for (std::size_t i = 0; i < c.oldSize; ++i) block[i] = static_cast<unsigned char>(i + 1);
        auto* moved =
            static_cast<unsigned char*>(heap->Realloc(block, c.oldSize, c.newSize, nullptr, -1));
        ASSERT_NE(moved, nullptr);
        const std::size_t kept = c.oldSize < c.newSize ? c.oldSize : c.newSize;
        for (std::size_t i = 0; i < kept; ++i) EXPECT_EQ(moved[i], i + 1) << i;
        std::memset(moved, 0, c.newSize);  // the whole new size is writable
        heap->Free(moved);
    }
}

TEST(EmHeap, ReallocEdgeCases) {
    EmHeap* heap = EmHeap::GetInstance();

    // A null block is a plain allocation of the new size.
    void* fresh = heap->Realloc(nullptr, 99, 24, nullptr, -1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(AlignedTo(fresh, 16));
    std::memset(fresh, 5, 24);

    // New size 0 frees the block (the leak checker of the sanitiser build sees it otherwise).
    EXPECT_EQ(heap->Realloc(fresh, 24, 0, nullptr, -1), nullptr);

    // A failed reallocation leaves the old block and its contents alone.
    auto* kept = static_cast<unsigned char*>(heap->Alloc(16, nullptr, -1));
    std::memset(kept, 0x5A, 16);
    EXPECT_EQ(heap->Realloc(kept, 16, impossibleSize, nullptr, -1), nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kept[i], 0x5A);
    heap->Free(kept);

    // Out of memory in pass-through mode is a plain null.
    EXPECT_EQ(heap->Alloc(impossibleSize, nullptr, -1), nullptr);
}

}  // namespace
}  // namespace Prelk::Eva
