// Render targets: sizes by size mode, the 64-slot table with checked handles, kinds with their
// device objects, byte estimates and bindings, device loss and reset, and release through the
// render thread's queue.
#include "render/assets/em_texture_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/assets/em_texture.h"
#include "render/assets/em_texture_test_support.h"
#include "shim/d3d9/d3d9_objects.h"

namespace Prelk::Eva {
namespace {

// The manager is one object for the whole process, so the fixture undoes whatever a test changes
// in it: targets, size factors and the view's screen size. Each test starts from an empty table
// and a 1280 by 720 screen.
class EmTextureManagerTest : public Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        Testing::TextureDeviceTest::SetUp();
        // Read before the line below replaces it, so that TearDown can put the old size back.
        View()->GetScreenSize(&savedWidth_, &savedHeight_);
        View()->SetScreenSize(1280, 720);
    }
    void TearDown() override {
        // Also frees targets that a test left behind, before the base class tears down; otherwise
        // they would take slots from the next test.
        Manager()->ReleaseAll();
        // 1024 stands for a factor of one, the manager's own starting value.
        Manager()->SetSizeFactors(1024, 1024);
        View()->SetScreenSize(savedWidth_, savedHeight_);
        Testing::TextureDeviceTest::TearDown();
    }
    static EmTextureManager* Manager() { return EmTextureManager::GetInstance(); }
    // The last two arguments are indices into the manager's tables, not a device format or a
    // number of samples: samples = 2 asks for four samples.
    static uint32_t Create(int32_t kind, int32_t sizeMode, int32_t width, int32_t height,
                           int32_t* error = nullptr, int32_t format = 0, int32_t samples = 0) {
        EmRenderTargetDesc desc;
        desc.kind = kind;
        desc.formatIndex = format;
        desc.sizeMode = sizeMode;
        desc.width = width;
        desc.height = height;
        desc.multiSampleIndex = samples;
        return Manager()->CreateTarget(desc, error);
    }
    int32_t savedWidth_ = 0;
    int32_t savedHeight_ = 0;
};

TEST_F(EmTextureManagerTest, SizesFollowTheSizeMode) {
    struct Case {
        const char* what;
        int32_t backWidth, backHeight, mode, width, height;
        uint32_t expectWidth, expectHeight;
    };
    // In the full-size row only the height is cut, from 1200 to 1080. Mode 40 would shift by 39;
    // the shift is held at 31, which leaves 0, and both sides are raised to 1.
    const Case cases[] = {
        {"absolute", 1280, 720, 0, 300, 200, 300, 200},
        {"absolute width 0", 1280, 720, 0, 0, 8, 1, 8},
        {"absolute width 5000", 1280, 720, 0, 5000, 8, 4096, 8},
        {"back buffer", 1280, 720, -1, 0, 0, 1280, 720},
        {"full size", 1920, 1200, 1, 0, 0, 1920, 1080},
        {"half size", 1280, 720, 2, 0, 0, 640, 360},
        {"quarter size", 1280, 720, 3, 0, 0, 320, 180},
        {"beyond the back buffer", 1280, 720, 40, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // Set before the creation, because a relative size is worked out once from the screen size
        // at that moment.
        View()->SetScreenSize(c.backWidth, c.backHeight);
        int32_t error = 99;
        const uint32_t h = Create(kEmTargetColorTexture, c.mode, c.width, c.height, &error);
        ASSERT_NE(h, kEmInvalidHandle) << c.what;
        EXPECT_EQ(error, 0);
        const EmRenderTarget* t = Manager()->GetTarget(h);
        EXPECT_EQ(t->width, c.expectWidth) << c.what;
        EXPECT_EQ(t->height, c.expectHeight) << c.what;
        Manager()->DestroyTarget(h, 1);
    }
    View()->SetScreenSize(1280, 720);
    // Different factors show that each side uses its own: 1280 * 512 / 1024 is 640 and 720 * 256 /
    // 1024 is 180.
    Manager()->SetSizeFactors(512, 256);
    const uint32_t scaled = Create(kEmTargetColorTexture, -1, 0, 0);
    EXPECT_EQ(Manager()->GetTarget(scaled)->width, 640u);
    EXPECT_EQ(Manager()->GetTarget(scaled)->height, 180u);
}

TEST_F(EmTextureManagerTest, The65thTargetFailsAndAFreedSlotsOldHandleStopsBinding) {
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < kEmTargetSlots; ++i) {
        handles.push_back(Create(kEmTargetColorSurface, 0, 4, 4));
        ASSERT_NE(handles.back(), kEmInvalidHandle) << i;
    }
    int32_t error = 0;
    EXPECT_EQ(Create(kEmTargetColorSurface, 0, 4, 4, &error), kEmInvalidHandle);
    // With no free slot the creation ends before any device call and reports the general failure
    // code.
    EXPECT_EQ(error, -1);
    Manager()->DestroyTarget(handles[5], 1);
    // The table was full, so the new target can only take the slot just freed. The old handle then
    // names an occupied slot and must still be refused.
    const uint32_t again = Create(kEmTargetColorTexture, 0, 4, 4);
    ASSERT_NE(again, kEmInvalidHandle);
    EXPECT_EQ(Manager()->GetTarget(handles[5]), nullptr);
    // The slot's new owner is a colour texture, which both bindings would accept. An empty
    // recording therefore proves that the handle was refused, not the kind.
    Manager()->BindRenderTarget(View(), 0, handles[5]);
    Manager()->Bind(View(), 0, handles[5]);
    EXPECT_TRUE(Recorded().empty());
    Manager()->DestroyTarget(handles[5], 1);  // stale: the new target stays
    EXPECT_NE(Manager()->GetTarget(again), nullptr);
}

TEST_F(EmTextureManagerTest, KindsMakeTheirDeviceObjectsWithByteEstimates) {
    struct Case {
        int32_t kind;
        int32_t samples;
        bool texture;
        uint32_t bytes;
    };
    // Multisample indices 2 and 3 stand for 4 and 8 samples, the last factor in the surface rows.
    // The texture rows have no such factor.
    const Case cases[] = {
        {kEmTargetColorTexture, 0, true, 64 * 32 * 4},
        {kEmTargetColorSurface, 2, false, 64 * 32 * 4 * 4},
        {kEmTargetDepthTexture, 0, true, 64 * 32 * 4},
        {kEmTargetDepthSurface, 3, false, 64 * 32 * 4 * 8},
    };
    uint32_t total = 0;
    for (const Case& c : cases) {
        // Kinds 2 and 3 are the depth kinds and get format index 5, a depth format; the colour
        // kinds use index 0.
        const uint32_t h = Create(c.kind, 0, 64, 32, nullptr, c.kind >= 2 ? 5 : 0, c.samples);
        const EmRenderTarget* t = Manager()->GetTarget(h);
        ASSERT_NE(t, nullptr) << c.kind;
        EXPECT_EQ(t->texture != nullptr, c.texture) << c.kind;
        EXPECT_NE(t->surface, nullptr) << c.kind;
        EXPECT_EQ(t->byteEstimate, c.bytes) << c.kind;
        // The targets are not destroyed in the loop, so the total and the used count below cover
        // all four: 8192 + 32768 + 8192 + 65536 = 114688 bytes.
        total += c.bytes;
    }
    EXPECT_EQ(Manager()->GetTotalBytes(), total);
    int32_t error = 0;
    // Kind 7 has valid indices and fails only where the kind is chosen. Format index 8 further
    // down is one past the last and fails the range check instead.
    EXPECT_EQ(Create(7, 0, 4, 4, &error), kEmInvalidHandle);
    EXPECT_EQ(error, kEmTextureErrorInvalidCall);
    EXPECT_EQ(Create(kEmTargetColorTexture, 0, 4, 4, &error, 8), kEmInvalidHandle);
    EXPECT_EQ(error, kEmTextureErrorInvalidCall);
    // Still four: both failed creations gave their slots back.
    EXPECT_EQ(Manager()->GetUsedCount(), 4u);
}

TEST_F(EmTextureManagerTest, BindingsFollowTheKindAndHandleZeroUnbinds) {
    const uint32_t colour = Create(kEmTargetColorTexture, 0, 8, 8);
    const uint32_t surface = Create(kEmTargetColorSurface, 0, 8, 8);
    const uint32_t depth = Create(kEmTargetDepthSurface, 0, 8, 8, nullptr, 5);
    // Three of the eight calls name a target of the wrong kind and must record nothing, which
    // leaves the five commands checked below in call order.
    Manager()->Bind(View(), 2, surface);  // not a texture: nothing
    Manager()->Bind(View(), 2, colour);
    Manager()->Bind(View(), 2, 0);
    Manager()->BindRenderTarget(View(), 1, depth);  // not a render target: nothing
    Manager()->BindRenderTarget(View(), 1, surface);
    Manager()->BindDepthSurface(View(), colour);  // not a depth surface: nothing
    Manager()->BindDepthSurface(View(), depth);
    Manager()->BindDepthSurface(View(), 0);
    const auto recorded = Recorded();
    ASSERT_EQ(recorded.size(), 5u);
    EXPECT_EQ(recorded[0].opcode, Afx::CommandOp::kSetTextureObject);
    EXPECT_EQ(RecordedObject(recorded[0].operands[1]), Manager()->GetTarget(colour)->texture);
    EXPECT_EQ(recorded[1].opcode, Afx::CommandOp::kSetTextureObject);
    EXPECT_EQ(RecordedObject(recorded[1].operands[1]), nullptr);
    EXPECT_EQ(recorded[2].opcode, Afx::CommandOp::kSetRenderTargetSurface);
    EXPECT_EQ(recorded[2].operands[0], 1u);
    EXPECT_EQ(RecordedObject(recorded[2].operands[1]), Manager()->GetTarget(surface)->surface);
    // The render state remembers the surface as well as recording the command.
    EXPECT_EQ(State()->GetRenderTarget(1), Manager()->GetTarget(surface)->surface);
    EXPECT_EQ(recorded[3].opcode, Afx::CommandOp::kSetDepthStencilSurface);
    EXPECT_EQ(RecordedObject(recorded[3].operands[0]), Manager()->GetTarget(depth)->surface);
    // A depth surface has no index, so the object is operand 0 here and operand 1 in the texture
    // and render target commands.
    EXPECT_EQ(RecordedObject(recorded[4].operands[0]), nullptr);
}

TEST_F(EmTextureManagerTest, TargetsSurviveADeviceResetWithRelativeSizesRecomputed) {
    const uint32_t fixed = Create(kEmTargetColorTexture, 0, 100, 50);
    const uint32_t half = Create(kEmTargetColorTexture, 2, 0, 0);
    const uint32_t scaled = Create(kEmTargetDepthSurface, -1, 0, 0, nullptr, 5);
    // The device refuses a reset while objects of its default pool are held.
    Afx::DisplaySettings settings = *Afx::Device::GetInstance().GetDisplaySettings();
    settings.width = 1920;
    settings.height = 1080;
    Afx::Device::GetInstance().SetDisplaySettings(settings);
    // Refused because the three targets still hold their objects; the same call succeeds after
    // OnDeviceLost.
    EXPECT_NE(Afx::Device::GetInstance().Reset(), 0);

    // Reaches the manager through the listener it registered when it was made.
    EmRenderSystem::GetInstance()->OnDeviceLost();
    // The handle still finds its target while the texture is gone: the slot outlives its device
    // objects.
    EXPECT_EQ(Manager()->GetTarget(half)->texture, nullptr);
    EXPECT_EQ(DeviceObjectsMade(), 0);
    ASSERT_EQ(Afx::Device::GetInstance().Reset(), 0);
    // Must come before OnDeviceReset, which sizes relative targets from the view; with the old
    // screen size the half target would stay 640 by 360.
    View()->SetScreenSize(1920, 1080);
    EmRenderSystem::GetInstance()->OnDeviceReset();
    // An absolute target keeps its stored size, while the others follow the new screen: 1920 and
    // 1080 shifted by 1 give 960 and 540, and factors of 1024 give the full 1920.
    EXPECT_EQ(Manager()->GetTarget(fixed)->width, 100u);
    EXPECT_EQ(Manager()->GetTarget(half)->width, 960u);
    EXPECT_EQ(Manager()->GetTarget(half)->height, 540u);
    EXPECT_EQ(Manager()->GetTarget(scaled)->width, 1920u);
    EXPECT_NE(Manager()->GetTarget(scaled)->surface, nullptr);
    EXPECT_NE(Manager()->GetTarget(half)->texture, nullptr);
}

TEST_F(EmTextureManagerTest, WithTheRenderThreadDestroyedTargetsLiveUntilTheDrain) {
    Testing::ScopedRenderThread renderThread;
    const uint32_t h = Create(kEmTargetColorTexture, 0, 8, 8);
    const uint32_t kept = Create(kEmTargetColorSurface, 0, 8, 8);
    // Taken with both targets alive, as the mark for the two checks below: unchanged after the
    // destroy, lower after the flush.
    const int64_t made = DeviceObjectsMade();
    Manager()->DestroyTarget(h, 0);
    EXPECT_EQ(Manager()->GetTarget(h), nullptr);  // the slot is free at once
    EXPECT_EQ(DeviceObjectsMade(), made);
    EmRenderSystem::GetInstance()->FlushDeferredReleases();
    // Only a drop is asked for, not a number, because a colour texture target holds a texture and
    // a surface.
    EXPECT_LT(DeviceObjectsMade(), made);
    // The render thread still runs here, so it is the immediate argument alone that keeps this
    // release out of the queue.
    Manager()->DestroyTarget(kept, 1);  // immediate: not queued
    EXPECT_EQ(State()->GetQueuedTargetReleases(), 0u);
    EXPECT_EQ(DeviceObjectsMade(), 0);
}

}  // namespace
}  // namespace Prelk::Eva
