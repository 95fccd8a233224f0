// Tests of the platform's memory hooks: its own blocks, and blocks going back through the hooks
// they came from when the hooks change while they live.
#include "platform/memory_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/value_stream.h"

namespace Prelk::Afx {
namespace {

// Two hook sets that take their blocks from the platform's own and note what they free.
MemoryHooks own;
std::vector<void*> freedByFirst;
std::vector<void*> freedBySecond;

void* OwnAlloc(std::size_t size) {
    return own.alloc(size);
}
void FirstFree(void* block) {
    freedByFirst.push_back(block);
}
void SecondFree(void* block) {
    freedBySecond.push_back(block);
}
const MemoryHooks kFirst{&OwnAlloc, &FirstFree};
const MemoryHooks kSecond{&OwnAlloc, &SecondFree};

class MemoryHooksTest : public testing::Test {
protected:
    void SetUp() override {
        SetMemoryHooks(nullptr);
        own = GetMemoryHooks();
    }
    void TearDown() override {
        SetMemoryHooks(nullptr);
        for (void* block : freedByFirst) own.free(block);
        for (void* block : freedBySecond) own.free(block);
        freedByFirst.clear();
        freedBySecond.clear();
    }
};

TEST_F(MemoryHooksTest, OwnBlocksAreSixteenByteAlignedAndHoldTheirSize) {
    for (std::size_t size : {0u, 1u, 4u, 15u, 16u, 17u, 4100u}) {
        SCOPED_TRACE(size);
        void* block = own.alloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        std::memset(block, 0xA5, size);
        own.free(block);
    }
    EXPECT_EQ(own.alloc(SIZE_MAX), nullptr);
    own.free(nullptr);
}

TEST_F(MemoryHooksTest, AValueStreamFreesItsBufferThroughTheHooksItCameFrom) {
    ValueStream stream;
    SetMemoryHooks(&kFirst);
    ASSERT_EQ(stream.Create(64, 0), 0);
    void* buffer = const_cast<uint8_t*>(stream.GetBuffer());
    SetMemoryHooks(&kSecond);
    stream.Destroy();
    EXPECT_EQ(freedByFirst, std::vector<void*>{buffer});
    EXPECT_TRUE(freedBySecond.empty());
}

}  // namespace
}  // namespace Prelk::Afx
