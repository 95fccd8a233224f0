// The frame loop on the graphics device stand-in: every frame the platform's own list restores
// the back buffer and clears the viewport with the clear colour; the frame is played in its own
// frame, or one frame later on the rendering thread.
#include "platform/afx_device_graphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/afx_device_resource.h"
#include "platform/afx_system.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/win/window.h"

namespace Prelk::Afx {
namespace {

class CountingApp : public IEvent {
public:
    std::function<void(int32_t)> onUpdate;
    int32_t updates = 0;
    void OnUpdate(int32_t) override {
        ++updates;
        if (onUpdate) onUpdate(updates);
    }
};

class DeviceGraphicsTest : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        D3D9::ResetTestMachine();
        D3D9::TestMachine().callLog = true;  // frames are read back from the device's calls
        SetFramePacingEnabled(false);
        System::SetInstanceOverride(&system_);
        auto graphics = std::make_unique<DeviceFrameGraphics>(device_);
        graphics_ = graphics.get();
        system_.SetFrameGraphics(std::move(graphics));
        app_ = new CountingApp;
        settings_.application = app_;
        settings_.windowClass = u"PRELK_DEVICE_GRAPHICS_TEST";
        settings_.singleInstance = 0;
        settings_.display.width = 1280;
        settings_.display.height = 720;
        settings_.renderingThread = GetParam();
    }
    void TearDown() override {
        System::SetInstanceOverride(nullptr);
        SetFramePacingEnabled(true);
        D3D9::ResetTestMachine();
        Win::WindowTest::Reset();
    }
    int32_t CountLines(const std::string& line) {
        const auto lines = D3D9::DecodeCallLog(device_.GetD3DDevice()->Log());
        return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
    }

    Device device_;  // declared first: outlives the platform that uses it
    System system_;
    DeviceFrameGraphics* graphics_ = nullptr;
    CountingApp* app_ = nullptr;
    AppSettings settings_;
};

TEST_P(DeviceGraphicsTest, EveryFrameClearsTheViewportWithTheClearColour) {
    char* argv[] = {nullptr};
    ASSERT_EQ(system_.Initialize(settings_, 0, argv), 0);
    ASSERT_NE(device_.GetD3DDevice(), nullptr);
    EXPECT_EQ(system_.GetBackBufferWidth(), 1280);
    EXPECT_EQ(system_.GetDesktopWidth(), static_cast<int32_t>(device_.GetDesktopMode()->width));
    // Pacing is off: the device was given no target frame rate, the platform keeps its own.
    EXPECT_EQ(device_.GetDisplaySettings()->targetFrameRate, 0.0f);
    EXPECT_EQ(system_.GetDisplaySettings()->targetFrameRate, 60.0f);
    system_.SetClearColor(0xFF336699);
    device_.GetD3DDevice()->Log().Clear();
    app_->onUpdate = [this](int32_t n) {
        if (n == 3) system_.RequestExit(0);
    };
    system_.Run();
    const int32_t drawn = GetParam() != 0 ? 2 : 3;  // the last frame is never drawn when threaded
    EXPECT_EQ(CountLines("BeginScene"), drawn);
    const auto lines = D3D9::DecodeCallLog(device_.GetD3DDevice()->Log());
    const auto clears = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Clear ", 0) == 0 && l.find("ff336699") != std::string::npos;
    });
    EXPECT_EQ(clears, drawn);
    system_.Finalize();
}

INSTANTIATE_TEST_SUITE_P(RenderingThread, DeviceGraphicsTest, ::testing::Values(0, 1));

// Every submitted arena is emptied by the merge; one the merged arena refuses (here: a list left
// open) gives back the references its commands hold instead of keeping them for ever.
TEST(DeviceFrameGraphicsMergeTest, AnArenaTheMergeRefusesLetsItsReferencesGo) {
    Device device;
    DeviceFrameGraphics graphics(device);
    Resource kept(Resource::kTexture);
    Resource refused(Resource::kTexture);
    CommandArena arenas[2];
    CommandBuffer writers[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(arenas[i].Init(256, 16), 0);
        ASSERT_EQ(writers[i].Init(), 0);
        writers[i].SetArena(&arenas[i]);
    }
    writers[0].Begin(0);
    writers[0].SetTexture(0, &kept);
    writers[0].End();
    writers[1].Begin(1);
    writers[1].SetTexture(0, &refused);  // never ended
    ASSERT_EQ(refused.GetRefCount(), 2);

    ASSERT_TRUE(graphics.MergeArenas({&arenas[0], &arenas[1]}));
    EXPECT_EQ(graphics.GetMergedArena()->GetListCount(), 1u);
    EXPECT_EQ(kept.GetRefCount(), 2);  // now held by the merged arena
    EXPECT_EQ(refused.GetRefCount(), 1);
    for (const CommandArena& a : arenas) EXPECT_EQ(a.GetWordCount(), 0u);

    graphics.FreeMergedArena();
    EXPECT_EQ(kept.GetRefCount(), 1);
}

// The merged arena's memory outlives the frame: a frame that fits merges into the same block, a
// larger one gets a larger block, and each merge lets the previous frame's references go.
TEST(DeviceFrameGraphicsMergeTest, TheMergedArenaIsKeptWhileFramesFitAndGrowsWhenOneDoesNot) {
    Device device;
    DeviceFrameGraphics graphics(device);
    Resource texture(Resource::kTexture);
    CommandArena arena;
    CommandBuffer writer;
    ASSERT_EQ(arena.Init(4096, 64), 0);
    ASSERT_EQ(writer.Init(), 0);
    writer.SetArena(&arena);
    const auto frame = [&](int32_t lists) {
        for (int32_t i = 0; i < lists; ++i) {
            writer.Begin(static_cast<uint32_t>(lists - i));
            writer.SetTexture(0, &texture);
            writer.End();
        }
        return graphics.MergeArenas({&arena});
    };

    ASSERT_TRUE(frame(4));
    const uint32_t* block = graphics.GetMergedArena()->GetWords();
    const uint32_t capacity = graphics.GetMergedArena()->GetWordCapacity();
    EXPECT_EQ(texture.GetRefCount(), 1 + 4);

    ASSERT_TRUE(frame(2));  // fits: same block, the first frame's four references gone
    EXPECT_EQ(graphics.GetMergedArena()->GetWords(), block);
    EXPECT_EQ(graphics.GetMergedArena()->GetListCount(), 2u);
    EXPECT_EQ(texture.GetRefCount(), 1 + 2);

    ASSERT_TRUE(frame(40));  // does not fit: a larger block holds all of it
    EXPECT_GT(graphics.GetMergedArena()->GetWordCapacity(), capacity);
    EXPECT_EQ(graphics.GetMergedArena()->GetListCount(), 40u);
    EXPECT_EQ(texture.GetRefCount(), 1 + 40);
    graphics.GetMergedArena()->Sort();
    const CommandArena& merged = *graphics.GetMergedArena();
    for (uint32_t i = 1; i < 40; ++i)
        EXPECT_LE(merged.GetListBegin()[i - 1].sortKey, merged.GetListBegin()[i].sortKey);

    EXPECT_FALSE(graphics.MergeArenas({&arena}));  // nothing submitted: nothing to draw
    EXPECT_EQ(graphics.GetMergedArena(), nullptr);
    EXPECT_EQ(texture.GetRefCount(), 1);
    graphics.FreeMergedArena();
    EXPECT_EQ(texture.GetRefCount(), 1);
}

}  // namespace
}  // namespace Prelk::Afx
