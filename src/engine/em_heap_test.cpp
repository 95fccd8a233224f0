// Tests of the engine heap in pass-through and arena modes and of the global allocation functions.
#include "engine/em_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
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

// ---------------------------------------------------------------------------------------------
// Arena mode. Every test leaves the heap as the game runs it: terminated, pass-through.

struct Report {
    int code;
    std::string tag;
    int line;
    bool operator==(const Report&) const = default;
};
std::vector<Report> reports;

void RecordReport(int code, const char* tag, int line) {
    reports.push_back({code, tag != nullptr ? tag : "(null)", line});
}

class EmHeapArenaTest : public testing::Test {
protected:
    static constexpr std::uint32_t kArenaBytes = 64 * 1024;

    void SetUp() override { Start(kArenaBytes, 0, 0); }
    void TearDown() override {
        heap_->Terminate();
        EXPECT_EQ(EmHeap::IsActive(), 0);
        reports.clear();
    }

    void Start(std::uint32_t arenaBytes, std::uint32_t handles, std::uint32_t secondaryBytes) {
        if (EmHeap::IsActive()) heap_->Terminate();
        EmHeapConfig config;
        config.arenaBytes = arenaBytes;
        config.handleCapacity = handles;
        config.secondaryBytes = secondaryBytes;
        config.errorCallback = &RecordReport;
        ASSERT_EQ(heap_->Initialize(&config), 0);
        ASSERT_EQ(EmHeap::IsActive(), 1);
        mainSize_ = heap_->GetStats().mainSize;
        // The first low block of a fresh arena starts the main region's payload.
        void* probe = heap_->Alloc(16, nullptr, -1);
        ASSERT_NE(probe, nullptr);
        base_ = static_cast<unsigned char*>(probe);
        heap_->Free(probe);
        reports.clear();
    }

    // Payload bytes of the live block at p (the size its handle records), 0 for no block.
    std::uint32_t BlockSize(const void* p) {
        const EmHeapHandle* handle = heap_->LookupHandle(p);
        return handle != nullptr ? handle->size : 0;
    }
    std::uint32_t LiveBlocks() { return heap_->GetStats().liveBlocks; }

    // After every block is freed the main region is one free block again.
    void ExpectMainRegionWhole() {
        EXPECT_EQ(LiveBlocks(), 0u);
        void* whole = heap_->Alloc(mainSize_, nullptr, -1);
        EXPECT_EQ(whole, base_);
        heap_->Free(whole);
    }

    EmHeap* heap_ = EmHeap::GetInstance();
    unsigned char* base_ = nullptr;
    std::uint32_t mainSize_ = 0;
};

TEST_F(EmHeapArenaTest, InitializeLaysOutHandlesAndRegions) {
    struct Case {
        std::uint32_t handles;
        std::uint32_t secondaryBytes;
        std::uint32_t handleCapacity;
        std::uint32_t secondarySize;  // 0: no secondary region
    };
    // clang-format off
    const Case cases[] = {
        {10, 0, 256, 0},
        {0, 0, 256, 0},
        {300, 0, 300, 0},
        {256, 32, 256, 0},    // too small for a block: left over
        {256, 48, 256, 0},
        {256, 49, 256, 16},   // rounded up to 64
        {256, 4096, 256, 4048},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handles << " handles, " << c.secondaryBytes);
        Start(kArenaBytes, c.handles, c.secondaryBytes);
        const EmHeapStats stats = heap_->GetStats();
        EXPECT_EQ(stats.handleCapacity, c.handleCapacity);
        EXPECT_EQ(stats.secondarySize, c.secondarySize);
        EXPECT_TRUE(AlignedTo(base_, 16));
        EXPECT_TRUE(EmHeap::IsHeapPointer(base_));
        EXPECT_EQ(mainSize_ % 16, 0u);

        // The main region is one free block: it takes a request of its whole size, then nothing.
        void* whole = heap_->Alloc(mainSize_, nullptr, -1);
        EXPECT_EQ(whole, base_);
        EXPECT_EQ(heap_->Alloc(16, nullptr, -1), nullptr);
        // A secondary block lies above the main region; without a region it falls back to the
        // low end of the main region, which is full now.
        void* secondary = heap_->AllocSecondary(16);
        if (c.secondarySize != 0) {
            EXPECT_GE(static_cast<unsigned char*>(secondary), base_ + mainSize_ + 48);
            EXPECT_EQ(heap_->GetStats().liveSecondaryBlocks, 1u);
        } else {
            EXPECT_EQ(secondary, nullptr);
        }
        heap_->FreeSecondary(secondary);
        heap_->Free(whole);
        ExpectMainRegionWhole();
    }
}

TEST(EmHeapArena, InitializeRefusesWhatItCannotLayOut) {
    EmHeap* heap = EmHeap::GetInstance();
    EXPECT_EQ(heap->Initialize(nullptr), -2);

    EmHeapConfig tooSmall;
    tooSmall.arenaBytes = 4096;  // the 256 handle entries alone take more
    EXPECT_EQ(heap->Initialize(&tooSmall), -2);
    EmHeapConfig secondaryTooLarge;
    secondaryTooLarge.arenaBytes = 64 * 1024;
    secondaryTooLarge.secondaryBytes = 64 * 1024;
    EXPECT_EQ(heap->Initialize(&secondaryTooLarge), -2);
    EmHeapConfig tooLarge;
    tooLarge.arenaBytes = 0xFFFFFFF0u;  // block sizes are signed words
    EXPECT_EQ(heap->Initialize(&tooLarge), -2);
    EXPECT_EQ(EmHeap::IsActive(), 0);

    EmHeapConfig good;
    good.arenaBytes = 64 * 1024;
    ASSERT_EQ(heap->Initialize(&good), 0);
    void* block = heap->Alloc(32, nullptr, -1);
    // A second arena would orphan the blocks of the first.
    EXPECT_EQ(heap->Initialize(&good), -2);
    EXPECT_EQ(heap->LookupHandle(block)->size, 32u);
    heap->Free(block);
    heap->Terminate();
}

TEST_F(EmHeapArenaTest, TakesTheWholeBlockWhenTheRestCannotHoldABlock) {
    struct Case {
        std::uint32_t spare;  // free bytes the request leaves in the main region's block
        bool split;
    };
    for (const Case& c : {Case{0, false}, Case{16, false}, Case{32, false}, Case{48, false},
                          Case{64, true}, Case{96, true}}) {
        SCOPED_TRACE(c.spare);
        const std::uint32_t request = mainSize_ - c.spare;
        // An odd request is rounded up to 16 first.
        void* block = heap_->Alloc(request - 5, "t", 1);
        ASSERT_EQ(block, base_);
        void* next = heap_->Alloc(16, nullptr, -1);
        if (c.split) {
            EXPECT_EQ(BlockSize(block), request);
            // The rest is a free block of spare - 48 bytes right above the taken one.
            EXPECT_EQ(next, base_ + request + 48);
            EXPECT_EQ(BlockSize(next), c.spare - 48);
        } else {
            EXPECT_EQ(BlockSize(block), mainSize_);
            EXPECT_EQ(next, nullptr);
        }
        heap_->Free(next);
        heap_->Free(block);
        ExpectMainRegionWhole();
    }
}

TEST_F(EmHeapArenaTest, HighPlacementTakesTheTopOfTheHighestFreeBlockThatFits) {
    EmHeapHandle* handle = nullptr;
    heap_->AllocHandle(&handle, 128, "t", 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->address, base_ + mainSize_ - 128);
    EXPECT_EQ(handle->size, 128u);
    EXPECT_EQ(heap_->GetStats().liveHighBlocks, 1u);
    heap_->FreeHandle(handle);
    EXPECT_EQ(heap_->GetStats().liveHighBlocks, 0u);

    // Two free holes, 1024 and 512 bytes, in a region that is otherwise full.
    auto* lowHole = static_cast<unsigned char*>(heap_->Alloc(1024, nullptr, -1));
    void* pin1 = heap_->Alloc(16, nullptr, -1);
    auto* highHole = static_cast<unsigned char*>(heap_->Alloc(512, nullptr, -1));
    void* pin2 = heap_->Alloc(16, nullptr, -1);
    void* rest = heap_->Alloc(mainSize_ - (1024 + 16 + 512 + 16) - 4 * 48, nullptr, -1);
    ASSERT_NE(rest, nullptr);
    heap_->Free(lowHole);
    heap_->Free(highHole);

    EmHeapHandle* top = nullptr;
    heap_->AllocHandle(&top, 128, "t", 1);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->address, highHole + 512 - 128);
    // The higher hole keeps 512 - 128 - 48 = 336 bytes, too few for 400: the lower hole serves.
    EmHeapHandle* second = nullptr;
    heap_->AllocHandle(&second, 400, "t", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->address, lowHole + 1024 - 400);
    // 304 leaves 32 bytes of the higher hole's 336: the whole block goes.
    EmHeapHandle* whole = nullptr;
    heap_->AllocHandle(&whole, 300, "t", 1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->address, highHole);
    EXPECT_EQ(whole->size, 336u);
    // A low request takes the lowest block that fits: what is left of the lower hole.
    void* low = heap_->Alloc(16, nullptr, -1);
    EXPECT_EQ(low, lowHole);
    EXPECT_EQ(heap_->GetStats().liveHighBlocks, 3u);

    for (void* p : {pin1, pin2, rest, low}) heap_->Free(p);
    for (EmHeapHandle* h : {top, second, whole}) heap_->FreeHandle(h);
    ExpectMainRegionWhole();
}

TEST_F(EmHeapArenaTest, FreeingThreeNeighboursInAnyOrderLeavesOneBlock) {
    const std::uint32_t sizes[3] = {16, 32, 64};
    int order[3] = {0, 1, 2};
    do {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        void* blocks[3];
        for (int i = 0; i < 3; ++i) blocks[i] = heap_->Alloc(sizes[i], nullptr, -1);
        void* pin = heap_->Alloc(16, nullptr, -1);  // keeps the rest of the region apart
        ASSERT_EQ(blocks[0], base_);
        for (int i : order) heap_->Free(blocks[i]);
        EXPECT_EQ(LiveBlocks(), 1u);

        // Exactly their payloads plus two absorbed headers and footers: the combined request
        // takes the block whole, at the first block's address.
        const std::uint32_t combined = 16 + 32 + 64 + 96;
        void* merged = heap_->Alloc(combined, nullptr, -1);
        EXPECT_EQ(merged, base_);
        EXPECT_EQ(BlockSize(merged), combined);
        heap_->Free(merged);
        heap_->Free(pin);
        ExpectMainRegionWhole();
    } while (std::next_permutation(order, order + 3));
}

TEST_F(EmHeapArenaTest, FullHandleTableGivesNullWithoutReport) {
    Start(kArenaBytes, 10, 0);
    std::vector<EmHeapHandle*> handles;
    for (int i = 0; i < 256; ++i) {
        EmHeapHandle* handle = nullptr;
        heap_->AllocHandle(&handle, 16, "t", i);
        ASSERT_NE(handle, nullptr) << i;
        handles.push_back(handle);
    }
    EXPECT_EQ(heap_->GetStats().peakBlocks, 256u);
    EmHeapHandle* extra = nullptr;
    heap_->AllocHandle(&extra, 16, "t", 256);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(heap_->Alloc(16, "t", 257), nullptr);
    EXPECT_EQ(heap_->AllocSecondary(16), nullptr);
    EXPECT_TRUE(reports.empty());

    // A freed entry is the next one handed out.
    heap_->FreeHandle(handles[100]);
    void* again = heap_->Alloc(16, nullptr, -1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(heap_->LookupHandle(again), handles[100]);
    heap_->Free(again);
    for (EmHeapHandle* handle : handles) heap_->FreeHandle(handle);
    ExpectMainRegionWhole();
}

TEST_F(EmHeapArenaTest, OutOfSpaceIsReportedWithTheCallersTagAndLine) {
    EXPECT_EQ(heap_->Alloc(mainSize_ + 16, "scene.cpp", 77), nullptr);
    EmHeapHandle* handle = nullptr;
    heap_->AllocHandle(&handle, mainSize_ + 1, "file.emz", 9);
    EXPECT_EQ(handle, nullptr);
    // Without a secondary region the request goes to the main region, and has no tag.
    EXPECT_EQ(heap_->AllocSecondary(mainSize_ + 16), nullptr);
    EXPECT_EQ(heap_->Alloc(std::size_t{1} << 40, "huge", 3), nullptr);
    EXPECT_EQ(
        reports,
        (std::vector<Report>{
            {-5, "scene.cpp", 77}, {-5, "file.emz", 9}, {-5, "(null)", -1}, {-5, "huge", 3}}));
    // An empty request is refused quietly.
    reports.clear();
    EXPECT_EQ(heap_->Alloc(0, "zero", 1), nullptr);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(EmHeapArenaTest, ReallocMovesWithinTheArena) {
    auto* block = static_cast<unsigned char*>(heap_->Realloc(nullptr, 0, 16, nullptr, -1));
    ASSERT_EQ(block, base_);
    for (int i = 0; i < 16; ++i) block[i] = static_cast<unsigned char>(i + 1);

    auto* grown = static_cast<unsigned char*>(heap_->Realloc(block, 16, 64, nullptr, -1));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, block);
    EXPECT_TRUE(EmHeap::IsHeapPointer(grown));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(grown[i], i + 1);
    EXPECT_EQ(heap_->LookupHandle(block), nullptr);
    EXPECT_EQ(LiveBlocks(), 1u);

    // No room: null, reported, and the old block stays live and intact.
    EXPECT_EQ(heap_->Realloc(grown, 64, mainSize_, "grow", 5), nullptr);
    EXPECT_EQ(reports, (std::vector<Report>{{-5, "grow", 5}}));
    EXPECT_EQ(BlockSize(grown), 64u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(grown[i], i + 1);

    // A runtime-library block moves into the arena and goes back to the runtime library.
    auto* outside = static_cast<unsigned char*>(::operator new(8));
    std::memset(outside, 0x77, 8);
    auto* moved = static_cast<unsigned char*>(heap_->Realloc(outside, 8, 32, nullptr, -1));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(EmHeap::IsHeapPointer(moved));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(moved[i], 0x77);

    EXPECT_EQ(heap_->Realloc(grown, 64, 0, nullptr, -1), nullptr);
    EXPECT_EQ(heap_->Realloc(moved, 32, 0, nullptr, -1), nullptr);
    ExpectMainRegionWhole();
}

TEST_F(EmHeapArenaTest, EveryFreePathRoutesByAddress) {
    // Global allocation never takes arena blocks, even while an arena is active.
    void* fromNew = Escape(::operator new(64));
    std::vector<int> vector(1000, 3);
    auto text = std::make_unique<std::string>(200, 'x');
    const void* fromGlobal[] = {fromNew, vector.data(), text->data()};
    for (const void* p : fromGlobal) EXPECT_FALSE(EmHeap::IsHeapPointer(p)) << p;
    heap_->Free(fromNew);  // back to the runtime library, not the arena
    EXPECT_EQ(LiveBlocks(), 0u);

    // operator delete of an arena block releases it into the arena.
    void* arenaBlock = heap_->Alloc(48, nullptr, -1);
    void* arenaArray = heap_->Alloc(48, nullptr, -1);
    EXPECT_EQ(LiveBlocks(), 2u);
    ::operator delete(arenaBlock);
    ::operator delete[](arenaArray, std::size_t{48});
    EXPECT_EQ(LiveBlocks(), 0u);
    ExpectMainRegionWhole();
}

TEST_F(EmHeapArenaTest, LookupRefusesWhatIsNotALiveBlock) {
    auto* block = static_cast<unsigned char*>(heap_->Alloc(32, nullptr, -1));
    void* above = heap_->Alloc(16, nullptr, -1);
    void* pin = heap_->Alloc(16, nullptr, -1);
    const EmHeapHandle* handle = heap_->LookupHandle(block);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->address, block);
    EXPECT_EQ(handle->size, 32u);

    // The header's guard word ends the header, right before the payload; the footer's guard
    // word starts the footer, right after it.
    struct Corruption {
        const char* what;
        std::ptrdiff_t at;
    };
    for (const Corruption& c : {Corruption{"header guard", -4}, Corruption{"footer guard", 32}}) {
        SCOPED_TRACE(c.what);
        std::uint32_t saved;
        std::memcpy(&saved, block + c.at, 4);
        const std::uint32_t broken = saved ^ 1u;
        std::memcpy(block + c.at, &broken, 4);
        EXPECT_EQ(heap_->LookupHandle(block), nullptr);
        heap_->Free(block);  // refused without a report
        EXPECT_EQ(LiveBlocks(), 3u);
        std::memcpy(block + c.at, &saved, 4);
        EXPECT_EQ(heap_->LookupHandle(block), handle);
    }

    int onStack = 0;
    for (const void* p : {static_cast<const void*>(nullptr), static_cast<const void*>(block + 8),
                          static_cast<const void*>(block + 16), static_cast<const void*>(&onStack)})
        EXPECT_EQ(heap_->LookupHandle(p), nullptr) << p;

    // A freed block keeps its header but no longer names a live entry, even when that entry
    // serves another block now: a second free is ignored.
    const EmHeapHandle* aboveEntry = heap_->LookupHandle(above);
    heap_->Free(above);
    void* reuse = heap_->Alloc(64, nullptr, -1);  // too large for the hole: above the pin
    ASSERT_NE(reuse, above);
    EXPECT_EQ(heap_->LookupHandle(reuse), aboveEntry);
    EXPECT_EQ(heap_->LookupHandle(above), nullptr);
    heap_->Free(above);
    EXPECT_EQ(LiveBlocks(), 3u);
    EXPECT_EQ(BlockSize(reuse), 64u);

    for (void* p : {static_cast<void*>(block), pin, reuse}) heap_->Free(p);
    EXPECT_TRUE(reports.empty());
    ExpectMainRegionWhole();
}

TEST_F(EmHeapArenaTest, SecondaryRegionServesTheSecondaryOperations) {
    Start(kArenaBytes, 0, 1024);
    const std::uint32_t secondarySize = 1024 - 48;
    auto* block = static_cast<unsigned char*>(heap_->AllocSecondary(100));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AlignedTo(block, 16));
    EXPECT_GE(block, base_ + mainSize_ + 48);
    EXPECT_EQ(BlockSize(block), 112u);
    std::memset(block, 0x42, 100);
    EmHeapStats stats = heap_->GetStats();
    EXPECT_EQ(stats.liveSecondaryBlocks, 1u);
    EXPECT_EQ(stats.bytesInUse, 0u);  // counts the main region only

    auto* moved = static_cast<unsigned char*>(heap_->ReallocSecondary(block, 100, 200));
    ASSERT_NE(moved, nullptr);
    EXPECT_GE(moved, base_ + mainSize_ + 48);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(moved[i], 0x42);
    EXPECT_EQ(heap_->GetStats().liveSecondaryBlocks, 1u);
    heap_->FreeSecondary(moved);
    EXPECT_EQ(heap_->GetStats().liveSecondaryBlocks, 0u);

    // A full secondary region does not spill into the main region.
    void* whole = heap_->AllocSecondary(secondarySize);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(heap_->AllocSecondary(16), nullptr);
    EXPECT_EQ(reports, (std::vector<Report>{{-5, "(null)", -1}}));
    EXPECT_EQ(heap_->ReallocSecondary(whole, secondarySize, 0), nullptr);
    ExpectMainRegionWhole();

    // Without a secondary region the secondary operations use the low end of the main region.
    Start(kArenaBytes, 0, 32);
    void* fallback = heap_->AllocSecondary(64);
    EXPECT_EQ(fallback, base_);
    EXPECT_EQ(heap_->GetStats().liveSecondaryBlocks, 0u);
    EXPECT_EQ(heap_->GetStats().bytesInUse, 64u);
    heap_->FreeSecondary(fallback);
    ExpectMainRegionWhole();
}

TEST_F(EmHeapArenaTest, TerminateLeavesThePassThroughPathWorking) {
    void* arenaBlock = heap_->Alloc(32, nullptr, -1);
    heap_->Free(arenaBlock);
    heap_->Terminate();
    EXPECT_EQ(EmHeap::IsActive(), 0);
    // The bounds go back to their no-arena values: runtime-library blocks that now reuse the
    // arena's addresses are not mistaken for arena blocks.
    EXPECT_FALSE(EmHeap::IsHeapPointer(arenaBlock));
    EXPECT_TRUE(EmHeap::IsHeapPointer(reinterpret_cast<const void*>(kEmHeapNoArenaBound)));

    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i) {
        void* block = heap_->Alloc(1024, nullptr, -1);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AlignedTo(block, 16));
        EXPECT_FALSE(EmHeap::IsHeapPointer(block));
        blocks.push_back(block);
    }
    for (void* block : blocks) heap_->Free(block);
    EmHeapHandle* handle = nullptr;
    heap_->AllocHandle(&handle, 16, "t", 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(heap_->AllocSecondary(16), nullptr);
    EXPECT_EQ(heap_->GetStats().handleCapacity, 0u);

    // A later arena starts afresh.
    Start(kArenaBytes, 0, 0);
    EXPECT_EQ(LiveBlocks(), 0u);
    ExpectMainRegionWhole();
}

}  // namespace
}  // namespace Prelk::Eva
