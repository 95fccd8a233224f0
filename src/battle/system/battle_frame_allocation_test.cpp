// A steady battle frame makes no heap allocation: once a round is under way, the frames of two
// sample fighters fighting on scripted pads (update and render, the jobs on the main thread or
// on two workers) take every block they need from storage made earlier. Allocations are counted
// on every thread through the engine's allocation hook.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "battle/system/battle_system.h"
#include "battle/sound/battle_sound.h"
#include "battle/testing/sample_battle_fixture.h"
#include "engine/em_heap.h"
#include "input/pad_types.h"

namespace Prelk::Game::Battle {
namespace {

std::atomic<int64_t> allocations{0};
std::atomic<int64_t> allocatedBytes{0};

void CountAllocation(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
}

// Walks in, attacks, crouches, jumps and backs off in turn, each side on its own loop, so the
// frames pass through movement, attacks, hits and guards.
uint32_t InputWord(int32_t side, int32_t frame) {
    static constexpr struct {
        int32_t frames;
        uint32_t hold;
    } kSteps[2][7] = {
        {{12, Pad::Right}, {3, Pad::X}, {6, 0}, {8, Pad::Down}, {3, Pad::Down | Pad::A},
         {4, Pad::Up | Pad::Right}, {10, Pad::Left}},
        {{9, Pad::Left}, {14, Pad::Down | Pad::Right}, {3, Pad::Y}, {7, 0}, {3, Pad::B},
         {16, Pad::Right}, {4, Pad::X | Pad::Y}},
    };
    int32_t length = 0;
    for (const auto& step : kSteps[side]) length += step.frames;
    int32_t t = frame % length;
    for (const auto& step : kSteps[side]) {
        if (t < step.frames) return step.hold;
        t -= step.frames;
    }
    return 0;
}

class BattleFrameAllocationTest : public Testing::SampleBattleTest,
                                  public ::testing::WithParamInterface<int32_t> {
protected:
    void TearDown() override {
        Eva::SetAllocationHook(nullptr);
        System::SetJobWorkerCount(-1);
        Testing::SampleBattleTest::TearDown();
    }
    void Frame() {
        pads_.Clear();
        for (int32_t side = 0; side < 2; ++side) pads_.hold[side] = InputWord(side, frame_);
        ++frame_;
        system_->Update();
        system_->Render();
    }
    int32_t frame_ = 0;
};

TEST_P(BattleFrameAllocationTest, SixHundredSteadyFramesAllocateNothing) {
    System::SetJobWorkerCount(GetParam());
    Begin(0, 1);
    for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frame();
    ASSERT_TRUE(system_->IsFighting());
    Frame();  // the round's first fighting frame may still set things up
    // The sound stand-in keeps a log of every play and stop for tests, growing with each; it
    // starts empty here so that its few entries fit the room it already has.
    Sound::ClearLog();
    allocations = 0;
    allocatedBytes = 0;
    Eva::SetAllocationHook(&CountAllocation);
    for (int32_t i = 0; i < 600; ++i) Frame();
    Eva::SetAllocationHook(nullptr);
    EXPECT_TRUE(system_->IsFighting()) << "the frames stayed inside one round";
    EXPECT_EQ(allocations.load(), 0) << allocatedBytes.load() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Workers, BattleFrameAllocationTest, ::testing::Values(0, 2),
                         [](const auto& info) { return "Workers" + std::to_string(info.param); });

}  // namespace
}  // namespace Prelk::Game::Battle
