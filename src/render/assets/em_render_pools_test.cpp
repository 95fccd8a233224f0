// The checked-handle table's walks and edge cases, and the geometry pools on the device
// stand-in: creation failures, binding, the device reset with dynamic buffers, and releases
// queued while the render thread runs.
#include "render/assets/em_render_pools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_pool.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Eva {
namespace {

using Table = EmHandleTable<int, 4>;

// Walks a table and lists the values it visits.
std::vector<int> Walk(Table* table, bool usedOnly) {
    // The walk position lives inside the table, not in a separate iterator, so First and Next
    // change it and the table is passed as non-const. Next gets the same flag as First so that the
    // whole walk follows one rule.
    std::vector<int> seen;
    for (int* v = table->First(usedOnly); v != nullptr; v = table->Next(usedOnly)) seen.push_back(*v);
    return seen;
}

// The cases are lambdas without captures, which convert to the plain function pointer in Case, so
// whatever a case uses reaches it through its two table arguments.
TEST(EmHandleTableEdges, StaleDoubleForeignAndUnusedHandlesAreRefused) {
    struct Case {
        const char* name;
        void (*run)(Table* t, EmHandleTable<int, 4>* other);
    };
    const Case cases[] = {
        {"a slot freed and taken again no longer answers the old handle",
         [](Table* t, EmHandleTable<int, 4>*) {
             // Three of the four slots are held so that the next allocations have a single slot to
             // choose from. Without this the second allocation could land elsewhere and the stale
             // handle would go untested.
             for (int i = 0; i < 3; ++i) t->Alloc();
             const uint32_t first = t->Alloc();  // the one free slot
             t->Free(first);
             const uint32_t second = t->Alloc();
             // The low 16 bits carry the slot number, so equality here shows the slot was reused.
             // The old handle must then fail on its upper bits alone.
             EXPECT_EQ(second & 0xFFFFu, first & 0xFFFFu);
             EXPECT_EQ(t->Get(first), nullptr);
             EXPECT_NE(t->Get(second), nullptr);
         }},
        {"a handle freed twice frees once",
         [](Table* t, EmHandleTable<int, 4>*) {
             // Two slots are taken and one is freed twice. A second free that took effect would
             // bring the count to 0 instead of 1.
             const uint32_t a = t->Alloc();
             t->Alloc();
             t->Free(a);
             t->Free(a);
             EXPECT_EQ(t->GetUsedCount(), 1u);
         }},
        {"another table's handle looks up nothing and frees nothing",
         [](Table* t, EmHandleTable<int, 4>* other) {
             const uint32_t mine = t->Alloc();
             // Both tables are fresh, so this takes the same slot as the handle in mine. Only the
             // table identity in the top byte can then tell the two handles apart.
             other->Alloc();
             EXPECT_EQ(other->Get(mine), nullptr);
             other->Free(mine);
             EXPECT_EQ(other->GetUsedCount(), 1u);
         }},
        {"a forged handle of a slot never taken is not freed",
         [](Table* t, EmHandleTable<int, 4>*) {
             t->Alloc();
             // The identity is widened to 32 bits before the shift because 243 << 24 does not fit
             // a signed int. For this table the result is 0xF3000003: the right identity and slot
             // 3, which has not been handed out.
             t->Free(uint32_t{t->GetIdentity()} << 24 | 3u);
             EXPECT_EQ(t->GetUsedCount(), 1u);
             // The ring still hands out every slot once.
             for (int i = 0; i < 3; ++i) EXPECT_NE(t->Alloc(), kEmInvalidHandle);
             // One slot is held and three more were just taken, which makes four. Had the forged
             // free put slot 3 into the ring a second time, this fifth allocation would succeed.
             EXPECT_EQ(t->Alloc(), kEmInvalidHandle);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new pair, so no slot or count carries over, and the two identities
        // differ so that handles of one table cannot match the other.
        Table table(243), other(244);
        c.run(&table, &other);
    }
}

TEST(EmHandleTableEdges, WalksVisitSlotsInOrder) {
    Table table(1);
    EXPECT_TRUE(Walk(&table, true).empty());
    // With usedOnly false the walk also visits free slots, so an empty table still yields its full
    // capacity of 4.
    EXPECT_EQ(Walk(&table, false).size(), 4u);
    // Only the last slot in use: it is visited, then the walk ends.
    uint32_t handles[4];
    for (uint32_t& h : handles) h = table.Alloc();
    // Slot i holds 10 + i, which makes the visited slot readable from the value: 13 below means
    // slot 3.
    for (int i = 0; i < 4; ++i) *table.Get(handles[i]) = 10 + i;
    for (int i = 0; i < 3; ++i) table.Free(handles[i]);
    EXPECT_EQ(Walk(&table, true), std::vector<int>{13});
    // A finished walk leaves no current slot behind.
    EXPECT_EQ(table.GetWalkHandle(), kEmInvalidHandle);
    // The slots have now been freed in the order 0, 1, 2, 3, and the ring hands out the one that
    // has been free longest.
    table.Free(handles[3]);
    const uint32_t again = table.Alloc();  // slot 0 comes back first
    *table.Get(again) = 20;
    EXPECT_EQ(Walk(&table, true), std::vector<int>{20});
}

class EmRenderPoolsTest : public ::testing::Test {
protected:
    // The device has to run before the render system is initialized on it, and BeginFrame comes
    // last so that a test can record commands at once. A failed ASSERT leaves only this function,
    // but as a fatal failure during SetUp it also keeps the test body from running.
    void Start(int32_t threaded) {
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), true), 0);
        EmRenderSystem::GetInstance()->Initialize(0x1000, 64, threaded);
        EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState()->BeginFrame();
    }
    void SetUp() override { Start(0); }
    // Teardown runs in the reverse order of Start. The pools are shared by all tests of the
    // process, so buffers still held are given back first, while the render system and the device
    // exist.
    void TearDown() override {
        for (uint32_t h : vertices_) EmVertexBufferPool::GetInstance()->Release(h);
        for (uint32_t h : indices_) EmIndexBufferPool::GetInstance()->Release(h);
        EmRenderSystem::GetInstance()->Finalize();
        Afx::Device::GetInstance().Term();
        D3D9::ResetTestMachine();
    }
    static D3D9::Device* Raw() { return Afx::Device::GetInstance().GetD3DDevice(); }
    // Vertices are 12 bytes each and read from the start of bytes_, so count may be at most 64
    // when data is to be copied.
    uint32_t Vertices(uint32_t count, uint32_t flags = 0) {
        const uint32_t h = EmVertexBufferPool::GetInstance()->Create(bytes_, count, 12, flags);
        // A refused creation is not recorded, which lets tests call this until the pool is full
        // without handing TearDown an invalid handle.
        if (h != kEmInvalidHandle) vertices_.push_back(h);
        return h;
    }
    // The platform's reset of the stand-in device (refused while default-pool objects live).
    static bool ResetDevice() { return Afx::Device::GetInstance().Reset() == 0; }

    uint8_t bytes_[12 * 64] = {};
    std::vector<uint32_t> vertices_;
    std::vector<uint32_t> indices_;
};

TEST_F(EmRenderPoolsTest, FailedCreationsLeaveNoSlotTaken) {
    EmVertexBufferPool* pool = EmVertexBufferPool::GetInstance();
    // Taken as a baseline, so the check below measures only what the failed creations leave.
    const uint32_t before = pool->GetUsedCount();
    struct Case {
        const char* name;
        const void* data;
        uint32_t count;
        D3D9::Result create;
        D3D9::Result lock;
    };
    const Case cases[] = {
        {"null data", nullptr, 3, D3D9::kOk, D3D9::kOk},
        {"no vertices", bytes_, 0, D3D9::kOk, D3D9::kOk},
        {"the device refuses the buffer", bytes_, 3, D3D9::kErrOutOfVideoMemory, D3D9::kOk},
        {"the device refuses the lock", bytes_, 3, D3D9::kOk, D3D9::kErrInvalidCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One answer for the vertex buffer, one for the index buffer.
        for (int twice = 0; twice < 2; ++twice) {
            if (c.create != D3D9::kOk) Raw()->BufferResults().push_back(c.create);
            if (c.lock != D3D9::kOk) Raw()->BufferLockResults().push_back(c.lock);
        }
        EXPECT_EQ(pool->Create(c.data, c.count, 12, 0), kEmInvalidHandle);
        EXPECT_EQ(pool->GetUsedCount(), before);
        EXPECT_EQ(EmIndexBufferPool::GetInstance()->Create(c.data, c.count, 0), kEmInvalidHandle);
        // Empty queues show that both creations met their refusal. An answer left over would also
        // spoil the next case.
        EXPECT_TRUE(Raw()->BufferResults().empty());
        EXPECT_TRUE(Raw()->BufferLockResults().empty());
    }
    // The refused lock's buffer went with its slot: nothing of the default pool stays behind.
    EXPECT_EQ(pool->GetTotalBytes(), 0u);
}

TEST_F(EmRenderPoolsTest, TheThousandTwentyFifthVertexBufferIsRefused) {
    // One vertex per buffer gives 12 bytes each, so the expected total is 12 times the capacity,
    // and the refused creation must add nothing to it.
    for (uint32_t i = 0; i < EmVertexBufferPool::kCapacity; ++i)
        ASSERT_NE(Vertices(1), kEmInvalidHandle) << i;
    EXPECT_EQ(EmVertexBufferPool::GetInstance()->Create(bytes_, 1, 12, 0), kEmInvalidHandle);
    EXPECT_EQ(EmVertexBufferPool::GetInstance()->GetTotalBytes(), 12u * EmVertexBufferPool::kCapacity);
}

TEST_F(EmRenderPoolsTest, BindingRecordsTheBufferAndItsStrideAndHandleZeroBindsNothing) {
    EmRenderView* view = EmRenderSystem::GetInstance()->GetRenderView();
    const uint32_t v = Vertices(4);
    const uint16_t list[3] = {0, 1, 2};
    const uint32_t i = EmIndexBufferPool::GetInstance()->Create(list, 3, 0);
    indices_.push_back(i);
    // A vertex handle is not an index handle.
    EXPECT_EQ(EmIndexBufferPool::GetInstance()->Lookup(v), nullptr);
    EmVertexBufferPool::GetInstance()->Bind(view, v);
    EmIndexBufferPool::GetInstance()->Bind(view, i);
    // Handle 0 must record no command. If it did, a second "Indices" would show up in the list
    // compared below.
    EmIndexBufferPool::GetInstance()->Bind(view, 0);
    const std::vector<std::string> decoded =
        Testing::DecodeArena(*EmRenderSystem::GetInstance()->GetCommandArena());
    std::vector<std::string> binds;
    // rfind with position 0 tests only the start of the line, making it a prefix check. The text
    // up to the first space is kept, so the comparison covers which commands were recorded and in
    // what order.
    for (const std::string& line : decoded)
        if (line.rfind("StreamSource", 0) == 0 || line.rfind("Indices", 0) == 0)
            binds.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(binds, (std::vector<std::string>{"StreamSource", "Indices"}));
    const EmIndexBuffer* e = EmIndexBufferPool::GetInstance()->Lookup(i);
    ASSERT_NE(e, nullptr);
    // Three 16-bit indices take 6 bytes.
    EXPECT_EQ(e->byteSize, 6u);
}

TEST_F(EmRenderPoolsTest, DynamicBuffersLeaveForTheResetAndReturnUnderTheirHandles) {
    // The bytes 1 to 12 are all non-zero, so a buffer that came back merely zeroed would fail the
    // comparison after the reset.
    for (uint32_t k = 0; k < 12; ++k) bytes_[k] = static_cast<uint8_t>(k + 1);
    const uint32_t dynamic = Vertices(1, kEmBufferDynamic);
    const uint32_t managed = Vertices(1);
    EmVertexBufferPool* pool = EmVertexBufferPool::GetInstance();
    // The device pointer is remembered to show that the managed buffer is the same object
    // throughout, not an equal one made anew.
    D3D9::VertexBuffer* kept = pool->Lookup(managed)->device;
    ASSERT_NE(pool->Lookup(dynamic)->device, nullptr);
    EXPECT_FALSE(ResetDevice());  // a default-pool buffer is still held

    // The order is fixed: OnDeviceLost drops the default-pool buffers, only then can the device
    // reset, and OnDeviceReset creates them again. The handle stays valid in between while its
    // device pointer is null.
    EmRenderSystem::GetInstance()->OnDeviceLost();
    EXPECT_EQ(pool->Lookup(dynamic)->device, nullptr);
    EXPECT_EQ(pool->Lookup(managed)->device, kept);
    ASSERT_TRUE(ResetDevice());
    EmRenderSystem::GetInstance()->OnDeviceReset();

    const EmVertexBuffer* back = pool->Lookup(dynamic);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->device, nullptr);
    EXPECT_EQ(0, std::memcmp(back->device->Memory().data(), bytes_, 12));
    EXPECT_EQ(pool->Lookup(managed)->device, kept);
}

TEST_F(EmRenderPoolsTest, TheRenderSystemsStatisticsReadEveryPoolsCountAndBytes) {
    EmInstallRenderPools();
    // The counts are compared as differences, so buffers that already exist do not matter.
    const EmRenderMemoryStatistics before = EmGetRenderMemoryStatistics();
    Vertices(2);
    Vertices(1, kEmBufferDynamic);
    const uint32_t index = EmIndexBufferPool::GetInstance()->Create(bytes_, 5, 0);
    ASSERT_NE(index, kEmInvalidHandle);
    indices_.push_back(index);
    const EmRenderMemoryStatistics s = EmGetRenderMemoryStatistics();
    EXPECT_EQ(s.vertexBuffers, before.vertexBuffers + 2);
    // Two vertices plus one vertex at 12 bytes each: 24 + 12 = 36. The five indices below take 2
    // bytes each, hence 10.
    EXPECT_EQ(s.vertexBytes, before.vertexBytes + 36);
    EXPECT_EQ(s.indexBuffers, before.indexBuffers + 1);
    EXPECT_EQ(s.indexBytes, before.indexBytes + 10);
    EXPECT_EQ(s.textures, EmTexturePool::GetInstance()->GetUsedCount());
    EXPECT_EQ(s.textureBytes, EmTexturePool::GetInstance()->GetTotalBytes());
    // A dynamic buffer away for the reset still counts: its slot and size wait for the device.
    EmRenderSystem::GetInstance()->OnDeviceLost();
    EXPECT_EQ(EmGetRenderMemoryStatistics().vertexBytes, s.vertexBytes);
    // The reset is carried through so that the dynamic buffer has its device object again before
    // TearDown.
    ASSERT_TRUE(ResetDevice());
    EmRenderSystem::GetInstance()->OnDeviceReset();
}

TEST_F(EmRenderPoolsTest, AQueuedReleaseLeavesTheReusedSlotsNewBuffer) {
    // SetUp started the system without the render thread. Only the render system is restarted
    // here; the device keeps running.
    EmRenderSystem::GetInstance()->Finalize();
    EmRenderSystem::GetInstance()->Initialize(0x1000, 64, 1);
    EmVertexBufferPool* pool = EmVertexBufferPool::GetInstance();
    // Fill the pool so that the next creation takes the slot just released.
    const uint32_t first = Vertices(1);
    while (Vertices(1) != kEmInvalidHandle) {
    }
    // The pool holds one reference and the test adds a second, so the old buffer can still be
    // inspected after the queue has let go of it.
    D3D9::VertexBuffer* old = pool->Lookup(first)->device;
    old->AddRef();  // watched past its release
    pool->Release(first);
    // The handle was the first one recorded, so it sits at the front. It is already released and
    // TearDown must not release it again.
    vertices_.erase(vertices_.begin());
    EXPECT_EQ(old->GetRefCount(), 2u);  // queued, not released yet
    // The vertex buffer's slot is free as soon as Release returns, although the device buffer
    // still waits in the queue. In a full pool the new buffer therefore has to take that slot.
    const uint32_t reused = Vertices(1);
    ASSERT_EQ(reused & 0xFFFFu, first & 0xFFFFu);
    D3D9::VertexBuffer* fresh = pool->Lookup(reused)->device;
    // The flush must drop the old device buffer and not whatever the slot holds by now. The old
    // count falls from 2 to 1, the test's own reference, and the new buffer keeps its single one.
    EmRenderSystem::GetInstance()->FlushDeferredReleases();
    EXPECT_EQ(old->GetRefCount(), 1u);
    EXPECT_EQ(pool->Lookup(reused)->device, fresh);
    EXPECT_EQ(fresh->GetRefCount(), 1u);
    old->Release();
}

TEST(EmFallbackTextureList, IsOneEmptyList) {
    EmTextureList* list = GetFallbackTextureList();
    ASSERT_NE(list, nullptr);
    // Repeated calls return the same list, so its users share one object.
    EXPECT_EQ(list, GetFallbackTextureList());
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetTexture(0), nullptr);
}

}  // namespace
}  // namespace Prelk::Eva
