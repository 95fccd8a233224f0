// The checked handle table and the growing pointer ring.
#include "render/assets/em_handle_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/core/em_pointer_ring.h"

namespace Prelk::Eva {
namespace {

// Fills all four slots so that the next Alloc has to fail, then follows slot 1 through free and
// reuse with the old handle still in hand.
TEST(EmHandleTableTest, AFullTableRefusesAndAFreedSlotsOldHandleStopsMatching) {
    EmHandleTable<int, 4> table(242);
    std::vector<uint32_t> handles;
    for (int i = 0; i < 4; ++i) handles.push_back(table.Alloc());
    EXPECT_EQ(table.Alloc(), kEmInvalidHandle);
    // Bits 24 and up hold the table's identity, bits 16 to 23 the check byte and the low 16 bits
    // the slot, so slot 3 reads 0xF2000003.
    EXPECT_EQ(handles[0], 242u << 24 | 0u);
    EXPECT_EQ(handles[3], 242u << 24 | 3u);

    table.Free(handles[1]);
    EXPECT_EQ(table.Get(handles[1]), nullptr);
    const uint32_t again = table.Alloc();  // the freed slot, with its next check byte
    EXPECT_EQ(again, 242u << 24 | 1u << 16 | 1u);
    EXPECT_NE(table.Get(again), nullptr);
    // The old handle carries check byte 0 and the slot now has 1, so this call must leave the new
    // owner's slot in use.
    table.Free(handles[1]);  // stale: ignored
    EXPECT_EQ(table.GetUsedCount(), 4u);
    EXPECT_NE(table.Get(again), nullptr);
}

TEST(EmHandleTableTest, ForeignAndMalformedHandlesFindNothingAndFreeNothing) {
    EmHandleTable<int, 4> table(245);
    const uint32_t h = table.Alloc();
    // One slot stays live throughout: a wrongly accepted handle would show up as a count of 0.
    const uint32_t cases[] = {
        0,                         // no object
        h ^ 0x01000000u,           // another pool's identity
        h | 0x00FF0000u,           // wrong check byte
        245u << 24 | 0x0000FFFFu,  // slot number beyond the capacity
    };
    for (uint32_t bad : cases) {
        EXPECT_EQ(table.Get(bad), nullptr) << std::hex << bad;
        table.Free(bad);
        EXPECT_EQ(table.GetUsedCount(), 1u) << std::hex << bad;
    }
}

TEST(EmHandleTableTest, LinkedSlotsAreVisitedInTheOrderTheyWereTaken) {
    EmHandleTable<int, 8> table(242);
    const uint32_t a = table.AllocLinked();
    const uint32_t b = table.AllocLinked();
    const uint32_t c = table.AllocLinked();
    // The middle one goes, so the visit has to pass from a straight to c.
    table.FreeLinked(b);
    std::vector<uint32_t> seen;
    table.ForEachLinked([&](int&, uint32_t handle) { seen.push_back(handle); });
    EXPECT_EQ(seen, (std::vector<uint32_t>{a, c}));
}

TEST(EmPointerRingTest, PushesBeyondTheCapacityGrowItAndKeepTheOrderAcrossTheWrap) {
    EmPointerRing ring(3);  // not a power of two
    int items[8];
    ring.Push(&items[0]);
    ring.Push(&items[1]);
    EXPECT_EQ(ring.Pop(), &items[0]);
    // Item 1 is still queued: 2 and 3 fill the ring, 4 finds it full, and doubling 3 to 6 leaves
    // room for 5.
    for (int i = 2; i < 6; ++i) ring.Push(&items[i]);  // wraps, then grows
    EXPECT_EQ(ring.GetCapacity(), 6u);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(ring.Pop(), &items[i]);
    EXPECT_EQ(ring.Pop(), nullptr);
    EXPECT_EQ(ring.GetCount(), 0u);
}

}  // namespace
}  // namespace Prelk::Eva
