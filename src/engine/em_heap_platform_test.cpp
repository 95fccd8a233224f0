// Tests that the engine heap serves the platform's blocks: the platform cannot call the engine,
// so the heap installs itself in the platform's memory hooks.
#include <gtest/gtest.h>

#include "engine/em_heap.h"
#include "platform/memory_hooks.h"
#include "platform/value_stream.h"

namespace Prelk::Eva {
namespace {

class EmHeapPlatformTest : public testing::Test {
protected:
    void SetUp() override {
        EmHeapConfig config;
        config.arenaBytes = 64 * 1024;
        ASSERT_EQ(heap_->Initialize(&config), 0);
    }
    void TearDown() override { heap_->Terminate(); }

    EmHeap* heap_ = EmHeap::GetInstance();
};

TEST_F(EmHeapPlatformTest, PlatformBlocksAreArenaBlocksWhileTheArenaIsOn) {
    void* block = Afx::GetMemoryHooks().alloc(100);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(heap_->LookupHandle(block), nullptr);
    Afx::GetMemoryHooks().free(block);
    EXPECT_EQ(heap_->LookupHandle(block), nullptr);

    // The value stream's buffer, the platform block the game makes, goes the same way.
    Afx::ValueStream stream;
    ASSERT_EQ(stream.Create(64, 0), 0);
    const void* buffer = stream.GetBuffer();
    EXPECT_NE(heap_->LookupHandle(buffer), nullptr);
    stream.Destroy();
    EXPECT_EQ(heap_->LookupHandle(buffer), nullptr);
}

}  // namespace
}  // namespace Prelk::Eva
