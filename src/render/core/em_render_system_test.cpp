// The render system: its frame arena (made at start-up and attached to the render view, one
// recorded frame that the platform merges, plays on the device and empties, given back at
// shut-down with the references its lists still hold), its counters and flags, device loss and
// reset with the deferred release queues, and recording without touching the heap.
#include "render/core/em_render_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx_device.h"
#include "platform/afx_device_graphics.h"
#include "platform/afx_device_resource.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/d3d9/d3d9_device.h"

// Recording must not allocate. The test counts the C runtime's allocations (every operator new
// of the program ends there) while a frame is recorded. The sanitizers replace the allocator
// themselves, so their builds skip the count.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define PRELK_COUNT_ALLOCATIONS 1
namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<uint64_t> allocationCount{0};
}  // namespace
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) {
    if (countingAllocations.load(std::memory_order_relaxed))
        allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
#endif

namespace Prelk::Eva {
namespace {

using Lines = std::vector<std::string>;

class RenderSystemTest : public Testing::PlayedFrameTest {};

TEST_F(RenderSystemTest, StartUpMakesTheFrameArenaAndShutDownGivesItBack) {
    Afx::CommandArena* arena = System()->GetCommandArena();
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(arena->GetWordCapacity(), kWords);
    EXPECT_EQ(arena->GetListCapacity(), kLists);
    EXPECT_EQ(View()->GetRenderState()->GetWriter()->GetArena(), arena);
    EXPECT_EQ(View()->GetShaderGlobals()->GetRenderState(), View()->GetRenderState());
    EXPECT_EQ(System()->GetFlags() & 1u, 0u);  // no render thread

    // A list still holding a resource reference at shut-down lets it go.
    auto* resource = new Afx::Resource(Afx::Resource::kTexture);
    Device().AddResource(resource);
    StartFrame();
    View()->GetRenderState()->GetWriter()->SetTexture(0, resource);
    EXPECT_EQ(resource->GetRefCount(), 2);
    System()->Finalize();
    EXPECT_EQ(resource->GetRefCount(), 1);
    EXPECT_EQ(System()->GetCommandArena(), nullptr);
    EXPECT_FALSE(View()->GetRenderState()->CanRecord());
    resource->Release();
}

// The frame played in key order: the frame defaults under (0, 0, 0, 0) first, then the blend
// sub-groups layer by layer, each sub-group's head before its tail.
TEST_F(RenderSystemTest, EachFrameIsRecordedInTheFrameOrderAndPlayedAndEmptied) {
    Afx::CommandArena* arena = System()->GetCommandArena();
    uint32_t firstFrameWords = 0;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        StartFrame();
        State()->EndCommandList();
        if (frame == 0) firstFrameWords = arena->GetWordCount();
        EXPECT_EQ(arena->GetWordCount(), firstFrameWords);  // nothing is left from the last frame
        const Lines decoded = Testing::DecodeArena(*arena);
        // The last list holds the frame defaults: the shader globals' reset, then the states.
        const Lines tail(decoded.end() - 22, decoded.end());
        EXPECT_EQ(tail, (Lines{"key 0 0 0 0", "VsBool 0 1: 0", "VsBool 3 1: 0",
                               "VsFloat 46 1: 0 0 0 1", "VsBool 2 1: 0", "PsBool 2 1: 0",
                               "VsFloat 57 1: 10 200 1.05263 -0.00526316",
                               "PsFloat 49 2: 0.7 0.6 0.5 1 0.5 0.6 0.7 1", "VsBool 4 1: 0",
                               "VsFloat 99 1: 1 1 1 1", "PsFloat 99 1: 1 1 1 1", "PsBool 3 1: 0",
                               "PsBool 4 1: 0",
                               "VsFloat 53 3: 5 10 20 1000 0.2 0.1 0.05 0.001 0.5 0.5 0.5 0.5",
                               "PsFloat 51 3: 1 1 1 0 0 0 0 1 0 0 0 1",
                               "VsFloat 47 2: 1 1 1 1 1 1 1 1", "PsFloat 54 2: 1 1 1 1 0 0 0 0",
                               "ZEnable 1", "ZWrite 1", "Blend 0 0x01220122", "Cull 3",
                               "Viewport 0 0 1280 720 0 1"}));
        EXPECT_EQ(View()->viewFlags & 3u, 3u);
        EXPECT_EQ(View()->GetShaderGlobals()->vertexSwitch, 1u);

        const Lines played = PlayFrame();
        EXPECT_EQ(arena->GetWordCount(), 0u);
        EXPECT_EQ(arena->GetListCount(), 0u);
        // The first played lines: the frame defaults (the shader constants, then the states).
        ASSERT_GE(played.size(), 20u);
        EXPECT_EQ(played[0], "SetVertexShaderConstantB 0 1 0");
        const Lines states(played.begin() + 16, played.begin() + 21);
        EXPECT_EQ(states, (Lines{"SetRenderState ZENABLE 1", "SetRenderState ZWRITEENABLE 1",
                                 "SetRenderState ALPHABLENDENABLE 0", "SetRenderState CULLMODE 3",
                                 "SetViewport 0 0 1280 720 0 1"}));
    }
    EXPECT_EQ(arena->GetDroppedCount() + arena->GetRefusedCount(), 0u);
}

// Releases that count themselves, for every queue kind.
struct CountingTexture : IEmTextureRelease {
    void ReleaseDeviceTexture() override { released.fetch_add(1); }
    std::atomic<int> released{0};
};
struct CountingBuffer : IEmBufferRelease {
    void ReleaseDeviceBuffer() override { released.fetch_add(1); }
    std::atomic<int> released{0};
};
struct CountingListener : IEmDeviceObjectListener {
    void ReleaseDeviceObjects() override { log.push_back("release"); }
    void RestoreDeviceObjects() override { log.push_back("restore"); }
    Lines log;
};

void FillQueues(DeferredReleaseQueues* queues, CountingTexture* texture, CountingBuffer* vertices,
                CountingBuffer* indices) {
    queues->PushTexture(texture);
    queues->PushVertexBuffer(vertices);
    queues->PushIndexBuffer(indices);
    queues->PushIndexBuffer(indices);
    queues->PushRenderTarget(EmTargetRelease{nullptr, nullptr});
}

TEST_F(RenderSystemTest, DeviceLossAndResetCountDrainTheQueuesAndUploadTheGlobals) {
    CountingListener listener;
    System()->SetDeviceObjectListener(&listener);
    CountingTexture texture;
    CountingBuffer vertices;
    CountingBuffer indices;
    DeferredReleaseQueues* queues = State()->GetReleaseQueues();

    struct Case {
        int32_t renderThread;
        int released;  // per queued object after a loss
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.renderThread);
        System()->Initialize(kWords, kLists, c.renderThread);
        EXPECT_EQ(System()->IsThreaded(), c.renderThread);
        const uint32_t lost = System()->GetLostCount();
        const uint32_t reset = System()->GetResetCount();
        texture.released = vertices.released = indices.released = 0;
        FillQueues(queues, &texture, &vertices, &indices);
        listener.log.clear();

        System()->OnDeviceLost();
        EXPECT_EQ(System()->GetLostCount(), lost + 1);
        EXPECT_EQ(texture.released.load(), c.released);
        EXPECT_EQ(vertices.released.load(), c.released);
        EXPECT_EQ(indices.released.load(), 2 * c.released);
        for (uint32_t q = 0; q < DeferredReleaseQueues::kQueueCount; ++q)
            EXPECT_EQ(queues->GetCount(q) == 0, c.released != 0) << q;

        // The reset brings the objects back and the globals' switches off, uploading them into
        // the list that is open.
        View()->GetShaderGlobals()->SetFog(1, nullptr, nullptr, nullptr, nullptr, 0);
        State()->SetSortKeyParts(0, 0, 0, 0);
        System()->OnDeviceReset();
        State()->EndCommandList();
        EXPECT_EQ(System()->GetResetCount(), reset + 1);
        EXPECT_EQ(View()->GetShaderGlobals()->fogEnable, 0u);
        EXPECT_EQ(listener.log, (Lines{"release", "restore"}));
        const Lines decoded = Testing::DecodeArena(*System()->GetCommandArena());
        ASSERT_GE(decoded.size(), 2u);
        EXPECT_EQ(decoded[decoded.size() - 16], "VsBool 0 1: 0");
        EXPECT_EQ(decoded.back(), "PsFloat 54 2: 1 1 1 1 0 0 0 0");
        PlayFrame();
        // What a loss without the render thread left queued goes at shut-down's flush only when
        // the thread is on: here it is drained by hand.
        queues->Drain();
    }
    System()->SetDeviceObjectListener(nullptr);
}

// Game and resource threads fill the four queues while the main thread drains them: every
// object is released exactly once (run under the thread checker).
TEST(DeferredReleaseQueuesTest, ProducersFillWhileTheMainThreadDrains) {
    DeferredReleaseQueues queues;
    constexpr int kPerThread = 3000;  // beyond the first capacities: the rings grow meanwhile
    constexpr int kThreads = 2;
    CountingTexture texture;
    CountingBuffer vertices;
    CountingBuffer indices;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                queues.PushTexture(&texture);
                queues.PushVertexBuffer(&vertices);
                queues.PushIndexBuffer(&indices);
                if (i % 50 == 0) queues.PushRenderTarget(EmTargetRelease{nullptr, nullptr});
            }
            running.fetch_sub(1);
        });
    }
    while (running.load() > 0) queues.Drain();
    for (std::thread& t : producers) t.join();
    queues.Drain();
    EXPECT_EQ(texture.released.load(), kThreads * kPerThread);
    EXPECT_EQ(vertices.released.load(), kThreads * kPerThread);
    EXPECT_EQ(indices.released.load(), kThreads * kPerThread);
    for (uint32_t q = 0; q < DeferredReleaseQueues::kQueueCount; ++q)
        EXPECT_EQ(queues.GetCount(q), 0u) << q;
    EXPECT_EQ(queues.GetQueue(DeferredReleaseQueues::kIndexBuffers)->GetCapacity() >= 4096u, true);
}

TEST(EmRenderSystemTest, ANewSystemHasTheDefaultScreenAndView) {
    EmRenderSystem system;
    EXPECT_EQ(system.GetViewportWidth(), 1280);
    EXPECT_EQ(system.GetViewportHeight(), 720);
    EXPECT_EQ(system.GetDrawCount() + system.GetResetCount() + system.GetLostCount(), 0u);
    EXPECT_EQ(system.GetFlags(), 0u);
    EmRenderView* view = system.GetRenderView();
    EXPECT_EQ(view->viewFlags, 0x87u);
    EXPECT_EQ(view->bindStage, 7u);
    EXPECT_EQ(view->materialIndex, 4);
    EXPECT_FLOAT_EQ(view->frustum.aspect, 16.0f / 9.0f);
    EXPECT_EQ(view->frustum.farPlane, 1000.0f);
    EXPECT_EQ(view->frustumView.m[3][3], 1.0f);
    EXPECT_EQ(view->GetRenderState()->GetViewport().width, 1280u);
    int32_t w = 0;
    int32_t h = 0;
    view->GetScreenSize(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    for (uint32_t q = 0; q < DeferredReleaseQueues::kQueueCount; ++q)
        EXPECT_EQ(view->GetRenderState()->GetReleaseQueues()->GetQueue(q)->GetCapacity(),
                  DeferredReleaseQueues::kCapacities[q]);
}

TEST(EmRenderViewTest, CopyTakesTheGlobalsStatesAndFieldsAndResetBringsDefaults) {
    EmRenderSystem system;
    EmRenderView other;
    other.GetShaderGlobals()->fogNear = 3.0f;
    other.GetRenderState()->SetCullMode(kEmCullNone);
    other.viewFlags = 0x208;
    other.materialIndex = 11;
    EmRenderView* view = system.GetRenderView();
    view->CopyFrom(other);
    EXPECT_EQ(view->GetShaderGlobals()->fogNear, 3.0f);
    EXPECT_EQ(view->GetShaderGlobals()->GetRenderState(), view->GetRenderState());
    EXPECT_EQ(view->GetRenderState()->GetCullMode(), kEmCullNone);
    EXPECT_EQ(view->viewFlags, 0x208u);
    EXPECT_EQ(view->materialIndex, 11);

    view->ResetView(800, 600);
    EXPECT_EQ(view->GetShaderGlobals()->fogNear, 10.0f);
    EXPECT_EQ(view->GetShaderGlobals()->screenWidth, 800u);
    EXPECT_EQ(view->GetRenderState()->GetCullMode(), kEmCullCounterClockwise);
    EXPECT_EQ(view->viewFlags, 0x208u);  // the view's own fields stay
}

TEST_F(RenderSystemTest, RecordingAFrameAllocatesNothing) {
#if defined(PRELK_COUNT_ALLOCATIONS)
    static const float vertices[64] = {};
    static const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    StartFrame();  // warm: the first frame may size what the platform keeps
    State()->EndCommandList();
    PlayFrame();
    // The count sees an allocation (called through a pointer the compiler cannot see through).
    void* (*volatile allocate)(size_t) = &std::malloc;
    countingAllocations = true;
    std::free(allocate(24));
    countingAllocations = false;
    ASSERT_EQ(allocationCount.load(), 1u);
    allocationCount = 0;
    countingAllocations = true;
    StartFrame();
    EmRenderState* state = State();
    EmShaderGlobals* globals = View()->GetShaderGlobals();
    for (int i = 0; i < 50; ++i) {
        state->SetSortSubGroup(kEmSubGroupAlpha);
        state->SetSortOrderByDepth(static_cast<float>(i), 0.1f, 1000.0f);
        state->ApplySortKey();
        state->SetDepthState(1, 0);
        state->SetSamplerFilter(0, 2, 2, 2, 1);
        state->DrawPrimitiveUPCopy(4, 2, vertices, 16);
        state->DrawIndexedPrimitiveUPCopy(4, 4, 2, indices, vertices, 16);
        state->SetVsConstants(20, constants, 2);
        globals->UploadWVP();
        globals->SetFog(1, nullptr, nullptr, nullptr, nullptr, 1);
        state->PushSortKey();
        state->PopSortKey();
    }
    state->EndCommandList();
    countingAllocations = false;
    EXPECT_EQ(allocationCount.load(), 0u);
    EXPECT_EQ(System()->GetCommandArena()->GetDroppedCount(), 0u);
    PlayFrame();
#else
    GTEST_SKIP() << "the sanitizer's allocator is not counted";
#endif
}

}  // namespace
}  // namespace Prelk::Eva
