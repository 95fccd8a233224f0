// Tests of the display code: viewport fitting, the device-reset state machine, full-screen
// switching of the window, and the display-adjustment pass played on the device stand-in.
#include "platform/afx_display.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/afx_gpu_resource.h"
#include "platform/afx_immediate_draw.h"
#include "platform/error_codes.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/win/perf_counter.h"

namespace Prelk::Afx {
namespace {

using Lines = std::vector<std::string>;

TEST(DisplayViewportTest, FitCentreAndFill) {
    // A content size of -1 means that SetContentSize is not called. Worked row: 1920x1080 at 16:10
    // needs a height of 1920 / 1.6 = 1200, which is too tall, so the width becomes 1080 * 1.6 =
    // 1728 and x is (1920 - 1728) / 2 = 96.
    struct Case {
        const char* what;
        int32_t screenW, screenH, viewportMode, aspectMode, contentW, contentH;
        int32_t x, y, w, h;
        float aspect;
    } cases[] = {
        {"fit 4:3 on 1080p", 1920, 1080, kViewportFillAspect, kAspect4x3, -1, -1, 240, 0, 1440, 1080,
         4.0f / 3.0f},
        {"fit 16:9 on 1280x1024", 1280, 1024, kViewportFillAspect, kAspect16x9, -1, -1, 0, 152, 1280, 720,
         16.0f / 9.0f},
        {"fit 16:10 on 1080p", 1920, 1080, kViewportFillAspect, kAspect16x10, -1, -1, 96, 0, 1728, 1080,
         1.6f},
        {"centred content", 1920, 1080, kViewportCentre, kAspectAuto, 1280, 720, 320, 180, 1280,
         720, 1.7777778f},
        {"fill", 1920, 1080, kViewportFill, kAspect4x3, -1, -1, 0, 0, 1920, 1080, 4.0f / 3.0f},
        {"fit without a fixed aspect", 1280, 1024, kViewportFillAspect, kAspectAuto, -1, -1, 0, 0, 1280,
         1024, 1.25f},
        {"centred content larger than the screen", 800, 600, kViewportCentre, kAspectAuto, 1001,
         700, -100, -50, 1001, 700, 1001.0f / 700.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayViewport v;
        // The mode comes before the content size, which a fill mode would overwrite. The screen
        // rectangle comes last, so the content must survive that recalculation too.
        v.SetViewportMode(c.viewportMode);
        v.SetAspectMode(c.aspectMode);
        if (c.contentW >= 0) v.SetContentSize(c.contentW, c.contentH);
        v.SetScreenRect(0, 0, c.screenW, c.screenH);
        EXPECT_EQ(v.GetViewportX(), c.x);
        EXPECT_EQ(v.GetViewportY(), c.y);
        EXPECT_EQ(v.GetViewportWidth(), c.w);
        EXPECT_EQ(v.GetViewportHeight(), c.h);
        EXPECT_FLOAT_EQ(v.GetAspectRatio(), c.aspect);
    }
}

TEST(DisplayViewportTest, OutOfRangeSettersChangeNothing) {
    DisplayViewport v;
    v.SetScreenRect(0, 0, 1920, 1080);
    // With the default fill mode a fixed aspect changes only the reported ratio, so the viewport
    // is still expected to be 1920x1080 at the end.
    v.SetAspectMode(kAspect16x9);
    // 4 and -1 lie just outside the range from kAspectAuto (0) to kAspect16x10 (3).
    v.SetAspectMode(4);
    v.SetAspectMode(-1);
    v.SetViewportMode(3);
    v.SetScreenRect(-1, 0, 10, 10);
    // One negative value must reject the whole call: if the valid width of 10 were stored, the
    // screen width check below would fail.
    v.SetScreenRect(0, 0, 10, -10);
    v.SetContentSize(-1, 5);
    EXPECT_EQ(v.GetAspectMode(), kAspect16x9);
    EXPECT_EQ(v.GetViewportMode(), kViewportFill);
    EXPECT_EQ(v.GetScreenWidth(), 1920);
    EXPECT_EQ(v.GetViewportWidth(), 1920);
    EXPECT_EQ(v.GetViewportHeight(), 1080);
}

// A scripted device and layers that log the calls the state machine makes.
struct Script : IDisplayDevice, IDisplayLayers {
    // The tests pass one Script as both device and layers, so this single log shows the order of
    // calls between the two.
    Lines log;
    DisplaySettings current;
    bool needsReset = false;
    bool lost = false;
    std::deque<int> resets;  // results of the next resets; empty: success
    int layersReset = 0;

    bool SetDisplaySettings(const DisplaySettings& s) override {
        log.push_back("settings " + std::to_string(s.width) + "x" + std::to_string(s.height));
        // Only size and full screen count as a difference; changing another setting asks for no
        // reset.
        const bool differs = s.width != current.width || s.height != current.height ||
                             s.fullScreen != current.fullScreen;
        current = s;
        // The clamp makes the accepted settings differ from the requested ones, which shows
        // whether the caller reads them back.
        if (current.width > 4000) current.width = 4000;  // what the device makes of it
        // A reset that is already pending stays pending even when the new settings equal the
        // current ones.
        needsReset = needsReset || differs;
        return differs;
    }
    DisplaySettings GetDisplaySettings() const override { return current; }
    bool NeedsReset() const override { return needsReset; }
    bool IsDeviceLost() const override { return lost; }
    void Lock() override { log.push_back("lock"); }
    void Unlock() override { log.push_back("unlock"); }
    int Reset() override {
        int r = 0;
        if (!resets.empty()) {
            r = resets.front();
            resets.pop_front();
        }
        log.push_back("reset " + std::to_string(r));
        // A failed reset stays pending, so the next call tries again unless the state machine is
        // waiting.
        if (r == 0) needsReset = false;
        return r;
    }
    void OnResetFailed() override { log.push_back("failed hook"); }
    void OnDeviceLost() override { log.push_back("layers lost"); }
    int OnDeviceReset() override {
        log.push_back("layers reset");
        return layersReset;
    }
};

DisplaySettings Windowed(uint32_t w, uint32_t h) {
    DisplaySettings s;
    s.width = w;
    s.height = h;
    s.fullScreen = 0;
    return s;
}

TEST(DisplayResetTest, SuccessfulResetDrawsNothingForOneFrame) {
    Script dev;
    dev.current = Windowed(1280, 720);
    DisplayControl dc;
    dc.Viewport().SetScreenRect(0, 0, 1280, 720);
    // 5000 is above the script's limit of 4000, so the request and the viewport must both end at
    // 4000 and not at the width asked for.
    dc.SetDisplaySettings(Windowed(5000, 900));
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), 0);
    EXPECT_EQ(dev.log, (Lines{"settings 5000x900", "lock", "layers lost", "reset 0", "unlock",
                              "layers reset"}));
    EXPECT_EQ(dc.GetDisplaySettings()->width, 4000u);  // the device's answer is kept
    EXPECT_EQ(dc.Viewport().GetScreenWidth(), 4000);
    EXPECT_FALSE(dc.IsDeviceLost());
    // The device is usable again, yet drawing stays off until FrameDrawn clears the just-reset
    // flag.
    EXPECT_FALSE(dc.ShouldDraw());
    dc.FrameDrawn();
    EXPECT_TRUE(dc.ShouldDraw());
    dev.log.clear();
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), 0);  // nothing to do
    EXPECT_TRUE(dev.log.empty());
    // A lost device with no reset pending is only recorded: the call returns 0 and touches neither
    // the lock nor the layers.
    dev.lost = true;
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), 0);
    EXPECT_TRUE(dc.IsDeviceLost());
}

TEST(DisplayResetTest, FailingLayerResetEndsWithItsCode) {
    Script dev;
    dev.needsReset = true;
    // The queue of reset results is empty, so the device reset succeeds and the error can come
    // only from the layers. The device must still count as lost.
    dev.layersReset = kErrOutOfVideoMemory;
    DisplayControl dc;
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), kErrOutOfVideoMemory);
    EXPECT_TRUE(dc.IsDeviceLost());
}

TEST(DisplayResetTest, WaitingAfterAFailureUntilSettingsChange) {
    Script dev;
    dev.needsReset = true;
    dev.resets = {kErrResetDevice, kErrResetDevice, kErrResetDevice};
    DisplayControl dc;
    // 0x101 & 0xFF is 1, so the flag is on.
    dc.SetWaitOnResetFailure(0x101);  // low byte only
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), kErrDeviceLost);
    EXPECT_TRUE(dc.IsWaitingForDevice());
    dev.log.clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), 0);
    EXPECT_TRUE(dev.log.empty());  // no retry
    // Setting the flag again ends the wait even though its value is the same, so the second
    // scripted failure is used here.
    dc.SetWaitOnResetFailure(1);
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), kErrDeviceLost);
    // New settings end the wait as well, which uses the third failure. The two calls after it are
    // back in the wait and return 0.
    dc.SetDisplaySettings(Windowed(800, 600));
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), kErrDeviceLost);
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), 0);
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), 0);
    EXPECT_EQ(dev.resets.size(), 0u);
    // Without the wait flag, a windowed failure is returned as it is.
    dev.resets = {kErrDevice};
    // This ends the wait while the reset is still pending, so the next call goes straight to the
    // scripted kErrDevice.
    dc.SetWaitOnResetFailure(0);
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), kErrDevice);
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, nullptr), 0);  // the next one succeeds
    EXPECT_FALSE(dc.IsDeviceLost());
}

// A window that keeps the state the switch works on.
struct FakeWindow : IDisplayWindow {
    // The current placement and the saved one are separate fields, so a test can tell whether a
    // step changed the window or only what will be restored later.
    Lines log;
    bool popup = false, visible = true, focused = false, awake = false, topmost = true;
    int32_t w = 1280, h = 720, x = 100, y = 50;
    int32_t savedW = 0, savedH = 0, savedX = 0, savedY = 0;
    bool savedTopmost = false;
    int32_t desktopW = 1920, desktopH = 1080;

    void PrepareWindowedFrame(int32_t cw, int32_t ch, bool restoreStyle) override {
        log.push_back("windowed frame");
        // Only the size is replaced; the saved top-left from entering full screen is kept, and
        // nothing moves until RestorePlacement.
        savedW = cw;
        savedH = ch;
        if (restoreStyle) popup = false;
    }
    void EnterFullScreenStyle() override {
        log.push_back("enter full screen");
        // The state is saved before the lines below change it, or the topmost flag would be lost.
        savedW = w, savedH = h, savedX = x, savedY = y, savedTopmost = topmost;
        visible = false;
        popup = true;
        topmost = false;
    }
    void ResizeClient(int32_t cw, int32_t ch) override {
        log.push_back("resize");
        w = cw, h = ch;
    }
    void RestorePlacement() override {
        log.push_back("restore placement");
        w = savedW, h = savedH, x = savedX, y = savedY, topmost = savedTopmost;
    }
    bool IsVisible() const override { return visible; }
    void Show() override {
        log.push_back("show");
        visible = true;
    }
    void Focus() override { focused = true; }
    void KeepDisplayAwake(bool on) override { awake = on; }
    void GetDesktopSize(int32_t* dw, int32_t* dh) const override { *dw = desktopW, *dh = desktopH; }
};

TEST(DisplayResetTest, FullScreenToggleAndBack) {
    Script dev;
    dev.current = Windowed(1280, 720);
    FakeWindow win;
    DisplayControl dc;
    // The size equals the current one, so the full-screen flag alone has to trigger the switch.
    DisplaySettings fs = Windowed(1280, 720);
    fs.fullScreen = 1;
    dc.SetDisplaySettings(fs);
    EXPECT_EQ(dc.ApplyDisplayChanges(dev, dev, &win), 0);
    EXPECT_TRUE(win.popup);
    EXPECT_TRUE(win.visible);
    EXPECT_TRUE(win.focused);
    EXPECT_TRUE(win.awake);
    // "show" appears because entering full screen hid the window.
    EXPECT_EQ(win.log, (Lines{"enter full screen", "show"}));
    EXPECT_EQ(dev.current.fullScreen, 1u);

    win.log.clear();
    // Cleared so that the later check proves that leaving full screen does not take the focus.
    win.focused = false;
    dc.SetDisplaySettings(Windowed(1280, 720));
    EXPECT_EQ(dc.ApplyDisplayChanges(dev, dev, &win), 0);
    // The frame is prepared before the device reset and the placement is restored after it. There
    // is no "show", since the window was never hidden on the way back.
    EXPECT_EQ(win.log, (Lines{"windowed frame", "restore placement"}));
    EXPECT_FALSE(win.popup);
    // The position comes from the placement saved on entering, as the settings carry only a size.
    EXPECT_EQ(win.x, 100);
    EXPECT_EQ(win.y, 50);
    EXPECT_EQ(win.w, 1280);
    EXPECT_TRUE(win.topmost);
    EXPECT_FALSE(win.awake);
    EXPECT_FALSE(win.focused);

    win.log.clear();
    dc.SetDisplaySettings(Windowed(1024, 768));
    EXPECT_EQ(dc.ApplyDisplayChanges(dev, dev, &win), 0);
    // Going from windowed to windowed neither restores a placement nor shows the window again.
    EXPECT_EQ(win.log, (Lines{"resize"}));
    EXPECT_EQ(win.w, 1024);
}

TEST(DisplayResetTest, FullScreenFailureRetriesOnceAtTheDesktopSize) {
    Script dev;
    dev.current = Windowed(1280, 720);
    FakeWindow win;
    DisplayControl dc;
    DisplaySettings fs = Windowed(1600, 900);
    fs.fullScreen = 1;
    dc.SetDisplaySettings(fs);
    // The first failure is for 1600x900 and the second for the desktop size. The code must not be
    // kErrDeviceLost, which would skip the fallback.
    dev.resets = {kErrResetDevice, kErrResetDevice};
    // Not returned: the loop carries on while the device is still lost.
    EXPECT_EQ(dc.ApplyDisplayChanges(dev, dev, &win), 0);
    EXPECT_EQ(dc.GetDisplaySettings()->width, 1920u);
    EXPECT_EQ(dc.GetDisplaySettings()->height, 1080u);
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, &win), kErrResetDevice);  // already the desktop size
    // The reset is still pending and no failure is left in the queue, so the same 1920x1080
    // request succeeds without new settings.
    EXPECT_EQ(dc.ApplyToDevice(dev, dev, &win), 0);
    EXPECT_EQ(dev.current.width, 1920u);
}

class DisplayOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        D3D9::ResetTestMachine();
        D3D9::TestMachine().callLog = true;  // the pass is read back from the device's calls
        ASSERT_EQ(Device::GetInstance().Init(DeviceDesc{}), kOk);
        // The settings go in before CreateDevice, so the back buffer starts at 1280x720, the size
        // the overlay target is checked against.
        DisplaySettings s = Windowed(1280, 720);
        s.targetFrameRate = 0.0f;
        s.adjustment = 0.8f;
        Device::GetInstance().SetDisplaySettings(s);
        ASSERT_EQ(Device::GetInstance().CreateDevice(), kOk);
        SetShaderLibrary(new ShaderLibrary);
    }
    void TearDown() override {
        // Record leaves both pointers on the overlay's own buffer, and the overlay is gone by the
        // time this runs, so they are cleared first.
        SetDrawCommandBuffer(nullptr);
        SetDebugCommandBuffer(nullptr);
        DestroyShaderLibrary();
        Device::GetInstance().Term();
        D3D9::ResetTestMachine();
        Win::ClearFakePerformanceClock();
    }
};

struct NoLayers : IDisplayLayers {
    // These hooks do nothing, so the overlay target's new size after a reset cannot come from the
    // layers.
    void OnDeviceLost() override {}
    int OnDeviceReset() override { return 0; }
};

TEST_F(DisplayOverlayTest, AdjustmentPassIsTheLastListOfTheFrame) {
    Device& device = Device::GetInstance();
    DisplayOverlay overlay;
    ASSERT_EQ(overlay.Create(), 0);
    D3D9::SurfaceDesc level;
    static_cast<D3D9::Texture*>(overlay.GetTexture()->GetD3DObject())->GetLevelDesc(0, &level);
    // Create asks for width 0 with scale 1, so this width can only have come from the back buffer.
    EXPECT_EQ(level.width, 1280u);
    EXPECT_EQ(level.usage, D3D9::kUsageRenderTarget);

    CommandArena* submitted = nullptr;
    int32_t order = -1;
    overlay.Record([&](CommandArena* a, int32_t o) {
        submitted = a;
        order = o;
    });
    ASSERT_EQ(submitted, overlay.GetArena());
    EXPECT_EQ(order, 2);
    // The copy and the draw share one list, so sorting cannot separate them.
    ASSERT_EQ(submitted->GetListCount(), 1u);
    EXPECT_EQ(submitted->GetListBegin()->sortKey, 0xFFFFFFFFu);

    D3D9::Device& d3d = *device.GetD3DDevice();
    // Drops the calls logged while the device and the target were created, leaving only the
    // playback.
    d3d.Log().Clear();
    device.ExecuteFrame(submitted, true);
    Lines lines;
    // The space after "SetVertexShader" keeps the constant uploads out. Lines are cut to 40
    // characters, so the shader constant is compared only up to its third component; the alpha of
    // 1 is not checked.
    for (const std::string& l : D3D9::DecodeCallLog(d3d.Log()))
        if (l.rfind("StretchRect", 0) == 0 || l.rfind("SetPixelShaderConstantF", 0) == 0 ||
            l.rfind("SetVertexShader ", 0) == 0 || l.rfind("SetPixelShader ", 0) == 0 ||
            l.rfind("SetTexture 0", 0) == 0 || l.rfind("DrawPrimitiveUP", 0) == 0)
            lines.push_back(l.substr(0, 40));
    // The copy has to come before the draw, which samples the target and writes back to the
    // screen. The fan of 2 triangles is the one full-screen rectangle.
    const Lines expected = {
        "StretchRect surf1 null surf3 null 1",
        "SetVertexShader vs8",
        "SetPixelShader ps8",
        "SetPixelShaderConstantF 0 1 (0.8,0.8,0.8",
        "SetTexture 0 tex1",
        "DrawPrimitiveUP TRIANGLEFAN 2 24 [-0.5 -",
        // the end of every drawn frame unbinds what it used
        "SetTexture 0 null",
        "SetPixelShader null",
        "SetVertexShader null",
    };
    EXPECT_EQ(lines, expected);

    // After a reset at another size the target follows the back buffer.
    DisplayControl dc;
    DeviceDisplayAdapter adapter(device);
    NoLayers layers;
    DisplaySettings bigger = Windowed(1920, 1080);
    bigger.targetFrameRate = 0.0f;
    dc.SetDisplaySettings(bigger);
    ASSERT_EQ(dc.ApplyToDevice(adapter, layers, nullptr), 0);
    EXPECT_EQ(dc.Viewport().GetScreenWidth(), 1920);
    // The device object is fetched again instead of being kept from above, because a default-pool
    // texture does not survive a Direct3D 9 reset. The overlay itself was not created again.
    static_cast<D3D9::Texture*>(overlay.GetTexture()->GetD3DObject())->GetLevelDesc(0, &level);
    EXPECT_EQ(level.width, 1920u);
    EXPECT_EQ(level.height, 1080u);
    // The destructor calls Release once more at the end of the test, so this also exercises the
    // repeated call.
    overlay.Release();
    EXPECT_EQ(overlay.GetTexture(), nullptr);
}

}  // namespace
}  // namespace Prelk::Afx
