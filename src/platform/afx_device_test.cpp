// Tests of the graphics device: capabilities and display modes, display settings, presentation
// parameters, creation and reset flows, and frame pacing with the fake performance clock.
#include "platform/afx_device.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/afx_device_resource.h"
#include "platform/afx_device_test_support.h"
#include "platform/error_codes.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/win/perf_counter.h"

namespace Prelk::Afx {
namespace {

using D3D9::TestMachine;

class DeviceTest : public ::testing::Test {
protected:
    // The test machine is shared by all cases, so each starts from a reset one. The log is
    // switched on before a device exists, so that it also holds the calls made during creation.
    void SetUp() override {
        D3D9::ResetTestMachine();
        TestMachine().callLog = true;  // some cases read the device's calls
    }
    void TearDown() override {
        // The device is closed first, while the machine it was created on still has the settings
        // of this case.
        device.Term();
        D3D9::ResetTestMachine();
        Win::ClearFakePerformanceClock();
    }

    // A windowed 1280 x 720 device without pacing.
    void Create(DisplaySettings s = Windowed()) {
        ASSERT_EQ(device.Init(DeviceDesc{}), kOk);
        // The window and the settings go in before CreateDevice because the presentation
        // parameters are built from them; a later case reads 0x1234 back as the device window.
        device.SetWindow(0x1234);
        device.SetDisplaySettings(s);
        ASSERT_EQ(device.CreateDevice(), kOk);
    }
    static DisplaySettings Windowed() { return Testing::WindowedSettings(1280, 720); }
    D3D9::Device& Raw() { return *device.GetD3DDevice(); }

    Device device;
};

TEST_F(DeviceTest, ModeListKeepsWideModesSortedBySize) {
    // Both size and shape decide what is kept. 512 x 384 goes although it is 4:3 like 800 x 600,
    // and 1024 x 1024 goes although it is larger than 640 x 512. The two 800 x 600 modes differ
    // only in refresh rate and come out with the lower rate first.
    TestMachine().modes = {{1280, 1024, 60}, {512, 384, 60}, {800, 600, 60}, {1024, 1024, 60},
                           {720, 576, 50},   {640, 512, 60}, {800, 600, 75}, {1920, 1080, 60}};
    ASSERT_EQ(device.Init(DeviceDesc{}), kOk);
    std::vector<std::tuple<uint32_t, uint32_t, float>> modes;
    for (uint32_t i = 0; i < device.GetDisplayModeCount(); ++i) {
        const DisplayMode* m = device.GetDisplayMode(i);
        modes.emplace_back(m->width, m->height, m->refreshRate);
    }
    const std::vector<std::tuple<uint32_t, uint32_t, float>> expected = {
        {640, 512, 60.f}, {720, 576, 50.f},   {800, 600, 60.f},
        {800, 600, 75.f}, {1280, 1024, 60.f}, {1920, 1080, 60.f}};
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(device.GetDisplayMode(99), nullptr);
    EXPECT_EQ(device.GetDesktopMode()->width, 1920u);
    // No settings have been passed in yet, so the device's own settings start out as the desktop
    // mode.
    EXPECT_EQ(device.GetDisplaySettings()->width, 1920u);
    EXPECT_EQ(device.GetDisplaySettings()->refreshRate, 60.0f);
}

TEST_F(DeviceTest, ChooseDisplayModePrefersWidthThenHeightThenRefresh) {
    TestMachine().modes = {{1280, 720, 60}, {1920, 1080, 50}, {1920, 1080, 60}, {1920, 1200, 59}};
    TestMachine().desktop = {1600, 900, 75};
    ASSERT_EQ(device.Init(DeviceDesc{}), kOk);
    struct Case {
        // The first three values are the request, the last three the mode expected for it.
        uint32_t w, h;
        float refresh;
        uint32_t ew, eh;
        float erefresh;
    };
    // For 1900 x 1000 the width 1920 is 20 away and 1280 is 620 away, so 1920 wins. Among its
    // heights 1080 is 80 away and 1200 is 200 away, and only then does the refresh rate choose
    // between 50 and 60. In the last case the exact height 1200 wins although its 59 Hz is not the
    // rate asked for.
    const Case cases[] = {
        {1920, 1080, 59.94f, 1920, 1080, 60.f},  // |59.94 - 60| truncates to 0
        {1920, 1080, 50.0f, 1920, 1080, 50.f},
        {1920, 1080, 59.0f, 1920, 1080, 60.f},  // a closer refresh does not buy a worse height
        {1900, 1000, 0.0f, 1920, 1080, 60.f},   // no refresh rate counts as 60
        {1300, 700, 60.0f, 1280, 720, 60.f},
        {100000, 1200, 60.0f, 1920, 1200, 59.f},
    };
    for (const Case& c : cases) {
        DisplayMode out;
        device.ChooseDisplayMode(&out, c.w, c.h, c.refresh);
        EXPECT_EQ(out.width, c.ew) << c.w << "x" << c.h << "@" << c.refresh;
        EXPECT_EQ(out.height, c.eh) << c.w << "x" << c.h << "@" << c.refresh;
        EXPECT_EQ(out.refreshRate, c.erefresh) << c.w << "x" << c.h << "@" << c.refresh;
    }
    // The machine's list is emptied between Term and a second Init, so that the device starts
    // again with no modes to choose from.
    device.Term();
    TestMachine().modes.clear();
    ASSERT_EQ(device.Init(DeviceDesc{}), kOk);
    DisplayMode out;
    device.ChooseDisplayMode(&out, 1920, 1080, 60.0f);
    EXPECT_EQ(out.width, 1600u);  // nothing listed: the desktop mode
}

TEST_F(DeviceTest, DisplaySettingsAreClamped) {
    ASSERT_EQ(device.Init(DeviceDesc{}), kOk);
    DisplaySettings s = Windowed();
    // The first round goes past the upper limits and the second past the lower ones: samples stay
    // within 1 to 16, adjustment within 0.8 to 1.2 and level within 0 to 100. A width of 0 becomes
    // 1, and a coverage of 12 becomes 0 while 16 is accepted.
    s.width = 0;
    s.multiSampleCount = 24;
    s.coverageSamples = 12;
    s.adjustment = 1.5f;
    s.level = 150;
    device.SetDisplaySettings(s);
    const DisplaySettings* got = device.GetDisplaySettings();
    EXPECT_EQ(got->width, 1u);
    EXPECT_EQ(got->multiSampleCount, 16);
    EXPECT_EQ(got->coverageSamples, 0u);
    EXPECT_EQ(got->adjustment, 1.2f);
    EXPECT_EQ(got->level, 100);
    EXPECT_EQ(got->refreshRate, 60.0f);  // windowed: the desktop rate
    s.multiSampleCount = 0;
    s.coverageSamples = 16;
    s.adjustment = 0.5f;
    s.level = -3;
    device.SetDisplaySettings(s);
    // The pointer fetched before the second call is still good: it refers to the device's own
    // settings, which are updated in place.
    EXPECT_EQ(got->multiSampleCount, 1);
    EXPECT_EQ(got->coverageSamples, 16u);
    EXPECT_EQ(got->adjustment, 0.8f);
    EXPECT_EQ(got->level, 0);
}

TEST_F(DeviceTest, PresentIntervalFallsToImmediateWhenTheRateCannotBeReached) {
    ASSERT_EQ(device.Init(DeviceDesc{}), kOk);
    DisplaySettings s;
    s.width = 1920;
    s.height = 1080;
    s.refreshRate = 60.0f;
    // Interval 2 shows a frame at every second refresh, so a 60 Hz display reaches 30 frames a
    // second. That misses a target of 60 but matches a target of 30 exactly.
    s.presentInterval = 2;
    s.targetFrameRate = 60.0f;
    device.SetDisplaySettings(s);
    EXPECT_EQ(device.GetDisplaySettings()->presentInterval, 0u);  // 60 - 30 > 1
    // The caller's copy still asks for interval 2, since the device changed only its own settings.
    // The second call is therefore judged on the request and not on the earlier fallback to 0.
    s.targetFrameRate = 30.0f;
    device.SetDisplaySettings(s);
    EXPECT_EQ(device.GetDisplaySettings()->presentInterval, 2u);
    EXPECT_NEAR(device.GetTargetFrameTime(), 1.0f / 30.0f, 1e-7);
}

TEST_F(DeviceTest, OnlyDisplayChangesAskForAReset) {
    Create();
    // This starts from the same settings that Create passed in, so only the fields changed below
    // can make a difference.
    DisplaySettings s = Windowed();
    s.adjustment = 1.1f;
    s.option = 3;
    EXPECT_FALSE(device.SetDisplaySettings(s));
    EXPECT_EQ(device.GetDisplaySettings()->adjustment, 1.1f);
    s.targetFrameRate = 30.0f;
    // Frame pacing is worked out by the device itself, so these two fields also take effect
    // without a reset.
    s.droppedFrameLimit = 2;
    EXPECT_FALSE(device.SetDisplaySettings(s));
    EXPECT_EQ(device.GetDeviceState(), kDeviceStateReady);
    s.level = 10;
    EXPECT_TRUE(device.SetDisplaySettings(s));
    EXPECT_EQ(device.GetDeviceState(), kDeviceStateResetNeeded);
    // The bind state already changes when a reset becomes due, before Reset has been called.
    EXPECT_EQ(device.GetBindState(), kBindStateAfterReset);
    EXPECT_TRUE(device.NeedsReset());
    // The same settings again change nothing and still report the pending reset.
    EXPECT_TRUE(device.SetDisplaySettings(s));
}

TEST_F(DeviceTest, CapabilitiesAreProbed) {
    D3D9::Machine& m = TestMachine();
    // The default combinations are removed so that only the ones listed next count. Each sample
    // count is allowed for the colour format and for the depth format, because a back buffer needs
    // a depth surface with the same sampling.
    m.multiSample.clear();
    m.AllowMultiSample(D3D9::kFmtX8R8G8B8, 4, 3);
    m.AllowMultiSample(D3D9::kFmtD24S8, 4, 3);
    m.AllowMultiSample(D3D9::kFmtX8R8G8B8, 8, 1);
    m.AllowMultiSample(D3D9::kFmtD24S8, 8, 1);
    // D24S8 as a depth texture is the one format left, which is why depth textures are reported
    // and alpha to coverage is not.
    m.formats = {{D3D9::kUsageDepthStencil, D3D9::kRTypeTexture, D3D9::kFmtD24S8}};
    ASSERT_EQ(device.Init(DeviceDesc{}), kOk);
    const DeviceCaps* c = device.GetCaps();
    EXPECT_EQ(c->notHardware, 0u);
    EXPECT_EQ(c->vertexShaderMajor, 3u);
    EXPECT_EQ(c->pixelShaderMinor, 0u);
    EXPECT_EQ(c->depthTextures, 1u);
    EXPECT_EQ(c->alphaToCoverage, 0u);
    // NONE, 4x, C8x (4 samples, quality 2 < 3 levels) and 8x; C8xQ (mode 6) never; C16x needs
    // more than 4 levels.
    const std::vector<uint32_t> expected = {1, 0, 1, 1, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<uint32_t>(c->multiSample, c->multiSample + 9), expected);
    EXPECT_EQ(c->hardwareVertexProcessing, 1u);
    EXPECT_EQ(device.GetBehaviorFlags(), uint32_t(D3D9::kCreateHardwareVertexProcessing));
}

TEST_F(DeviceTest, MissingShaderVersionFallsBackToTheReferenceDevice) {
    // The hardware device offers only vertex shader 2.0 while the description asks for major
    // version 3, which sends Init to the reference device. With devCaps at 0 on both devices,
    // vertex processing falls to software.
    TestMachine().halCaps.vertexShaderVersion = D3D9::VsVersion(2, 0);
    TestMachine().halCaps.devCaps = 0;
    TestMachine().refCaps.devCaps = 0;
    DeviceDesc desc;
    desc.shaderMajor = 3;
    // Flag 1 in the description adds the multithreaded bit to the behaviour flags expected below.
    desc.flags = 1;
    ASSERT_EQ(device.Init(desc), kOk);
    EXPECT_EQ(device.GetDeviceType(), uint32_t(D3D9::kDevTypeRef));
    EXPECT_EQ(device.GetCaps()->notHardware, 1u);
    EXPECT_EQ(device.GetBehaviorFlags(),
              uint32_t(D3D9::kCreateSoftwareVertexProcessing | D3D9::kCreateMultithreaded));
}

TEST_F(DeviceTest, FailedCapabilityQueryLeavesEverythingOff) {
    TestMachine().capsFail = true;
    // Init succeeds even though the query failed. The capabilities then stay at 0, including the
    // entry for no multisampling, which is 1 after a successful query.
    ASSERT_EQ(device.Init(DeviceDesc{}), kOk);
    const DeviceCaps* c = device.GetCaps();
    EXPECT_EQ(c->vertexShaderMajor, 0u);
    EXPECT_EQ(c->multiSample[0], 0u);
    EXPECT_EQ(c->hardwareVertexProcessing, 0u);
    EXPECT_EQ(device.GetBehaviorFlags(), uint32_t(D3D9::kCreateSoftwareVertexProcessing));
}

TEST_F(DeviceTest, CreationFailures) {
    TestMachine().createFails = true;
    EXPECT_EQ(device.Init(DeviceDesc{}), kErrGeneral);
    // After a failed Init, Term brings the same object back to a state in which Init can be called
    // again.
    device.Term();
    TestMachine().createFails = false;
    TestMachine().createDeviceResults = {D3D9::kErrNotAvailable};
    ASSERT_EQ(device.Init(DeviceDesc{}), kOk);
    EXPECT_EQ(device.CreateDevice(), kErrCreateDevice);
    EXPECT_EQ(device.GetD3DDevice(), nullptr);
    // Without a D3D device the state reads as lost, yet no reset is asked for, as there is nothing
    // to reset; creation has to be tried again instead.
    EXPECT_TRUE(device.IsDeviceLost());
    EXPECT_FALSE(device.NeedsReset());
}

TEST_F(DeviceTest, CreationReadsTheSurfacesAndClearsToBlack) {
    Create();
    EXPECT_EQ(device.GetDeviceState(), kDeviceStateReady);
    EXPECT_EQ(device.GetBindState(), kBindStateNormal);
    ASSERT_NE(device.GetBackBuffer(), nullptr);
    ASSERT_NE(device.GetDepthStencilSurface(), nullptr);
    EXPECT_EQ(D3D9::DecodeCallLog(Raw().Log()),
              (std::vector<std::string>{"Clear 0 1 ff000000 1 0"}));
    D3D9::PresentParameters p;
    device.GetPresentParameters(&p);
    EXPECT_TRUE(p.windowed);
    // A windowed device may leave the format unknown, and Direct3D 9 then takes the one of the
    // desktop. The full-screen case below has to name it.
    EXPECT_EQ(p.backBufferFormat, uint32_t(D3D9::kFmtUnknown));
    EXPECT_EQ(p.deviceWindow, 0x1234u);
    EXPECT_EQ(p.autoDepthStencilFormat, uint32_t(D3D9::kFmtD24S8));
    EXPECT_EQ(p.presentationInterval, uint32_t(D3D9::kPresentIntervalOne));
    EXPECT_FALSE(device.IsStereoActive());
    EXPECT_FALSE(device.ResetStereoConvergence());
    // Starting at -1 shows that the call writes 0 even when it returns false.
    float convergence = -1.0f;
    EXPECT_FALSE(device.GetStereoConvergence(&convergence));
    EXPECT_EQ(convergence, 0.0f);
}

TEST_F(DeviceTest, PresentParametersFollowTheSettings) {
    struct Case {
        int32_t samples;
        uint32_t coverage;
        // The expected type and quality are those handed to Direct3D; the last two fields are what
        // the settings must read afterwards. A refused combination has to show as 1 sample and no
        // coverage there, so that callers see what they really got.
        uint32_t expectType, expectQuality;
        int32_t settingsSamples;
        uint32_t settingsCoverage;
    };
    // The machine offers 2, 4 and 8 samples with one quality level each (and 4 samples with
    // eight levels below).
    const Case cases[] = {
        {1, 0, 0, 0, 1, 0},  {4, 0, 4, 0, 4, 0},
        {4, 8, 4, 2, 4, 8},   // coverage 8 with 4 samples: quality 2
        {16, 0, 0, 0, 1, 0},  // not offered: switched off in the settings too
        {8, 16, 0, 0, 1, 0},  // quality 2 needs more than 1 level
    };
    for (const Case& c : cases) {
        // Every case gets a fresh machine and its own Device, since creation may rewrite the
        // settings and must not affect the next case.
        D3D9::ResetTestMachine();
        TestMachine().AllowMultiSample(D3D9::kFmtX8R8G8B8, 4, 8);
        TestMachine().AllowMultiSample(D3D9::kFmtD24S8, 4, 8);
        // These six entries are picked by position, so the call depends on the order in which the
        // reset machine lists its combinations.
        TestMachine().multiSample.erase(TestMachine().multiSample.begin() + 6,
                                        TestMachine().multiSample.begin() + 12);
        DisplaySettings s;
        s.width = 1280;
        s.height = 720;
        s.refreshRate = 60.0f;
        s.presentInterval = 3;
        // With no target rate there is nothing for the interval to miss, so 3 is kept instead of
        // falling back to immediate.
        s.targetFrameRate = 0.0f;
        s.multiSampleCount = c.samples;
        s.coverageSamples = c.coverage;
        Device d;
        ASSERT_EQ(d.Init(DeviceDesc{}), kOk);
        d.SetDisplaySettings(s);
        ASSERT_EQ(d.CreateDevice(), kOk);
        D3D9::PresentParameters p;
        d.GetPresentParameters(&p);
        EXPECT_FALSE(p.windowed);
        EXPECT_EQ(p.backBufferFormat, uint32_t(D3D9::kFmtX8R8G8B8));
        EXPECT_EQ(p.fullScreenRefreshRateInHz, 60u);
        EXPECT_EQ(p.presentationInterval, uint32_t(D3D9::kPresentIntervalThree));
        EXPECT_EQ(p.multiSampleType, c.expectType) << c.samples << "/" << c.coverage;
        EXPECT_EQ(p.multiSampleQuality, c.expectQuality) << c.samples << "/" << c.coverage;
        EXPECT_EQ(d.GetDisplaySettings()->multiSampleCount, c.settingsSamples);
        EXPECT_EQ(d.GetDisplaySettings()->coverageSamples, c.settingsCoverage);
    }
}

// A tracked resource that records the device's notices.
struct NoticeResource : Resource {
    // Both pointers are borrowed from the test body. A resource still tracked when the body ends
    // is deleted later, in teardown, so the destructor must not touch log, and gone is passed only
    // where the resource is freed within the body.
    explicit NoticeResource(std::vector<std::string>* log, bool* gone = nullptr,
                            int resetResult = 0)
        : Resource(kSurface), log(log), gone(gone), resetResult(resetResult) {}
    ~NoticeResource() override {
        if (gone) *gone = true;
    }
    void OnDeviceLost() override { log->push_back("lost"); }
    int OnDeviceReset() override {
        log->push_back("reset");
        return resetResult;
    }
    std::vector<std::string>* log;
    bool* gone;
    int resetResult;
};

TEST_F(DeviceTest, ResetWhileStillLostTouchesNothing) {
    Create();
    std::vector<std::string> notices;
    device.AddResource(new NoticeResource(&notices));
    D3D9::Surface* backBuffer = device.GetBackBuffer();
    // Direct3D 9 cannot reset a device that is still lost; it has to report "not reset" first.
    // Reset therefore returns before it sends any notice or gives up a surface.
    Raw().SetCooperativeLevel(D3D9::kErrDeviceLost);
    EXPECT_TRUE(device.IsDeviceLost());
    EXPECT_EQ(device.Reset(), kErrDeviceLost);
    EXPECT_EQ(device.GetBackBuffer(), backBuffer);
    EXPECT_TRUE(notices.empty());
    // The state stays ready while IsDeviceLost answers true, so the state alone does not tell
    // whether the device is lost.
    EXPECT_EQ(device.GetDeviceState(), kDeviceStateReady);
}

TEST_F(DeviceTest, SuccessfulResetRestoresResourcesAndHoldsRawBindsUntilThePresent) {
    Create();
    std::vector<std::string> notices;
    // The first resource fails to restore with -6, yet Reset below still returns kOk: a resource's
    // error does not fail the reset of the device.
    device.AddResource(new NoticeResource(&notices, nullptr, -6));
    device.AddResource(new NoticeResource(&notices));
    Raw().SetCooperativeLevel(D3D9::kErrDeviceNotReset);
    EXPECT_TRUE(device.NeedsReset());
    // Clearing the log drops the entries from creation, so that the list below holds just what
    // Reset did.
    Raw().Log().Clear();
    EXPECT_EQ(device.Reset(), kOk);
    // A resource that cannot be restored does not keep the next one from being restored.
    EXPECT_EQ(notices, (std::vector<std::string>{"lost", "lost", "reset", "reset"}));
    EXPECT_EQ(D3D9::DecodeCallLog(Raw().Log()),
              (std::vector<std::string>{"Reset 1280x720 windowed ms 0 q 0 interval 00000001",
                                        "Clear 0 1 ff000000 1 0"}));
    EXPECT_EQ(device.GetDeviceState(), kDeviceStateReady);
    EXPECT_EQ(device.GetBindState(), kBindStateAfterReset);
    EXPECT_FALSE(device.NeedsReset());
    EXPECT_NE(device.GetBackBuffer(), nullptr);
    EXPECT_EQ(device.Present(0.0f), kOk);
    EXPECT_EQ(device.GetBindState(), kBindStateNormal);
}

TEST_F(DeviceTest, FailedResetsMapToRetryOrFailure) {
    struct Case {
        D3D9::Result result;
        int expect;
        uint32_t state;
    };
    // The first two results count as "still lost": the state stays at reset needed and the caller
    // tries again later. The other two are reported as failures with errors of their own.
    const Case cases[] = {
        {D3D9::kErrInvalidArg, kErrDeviceLost, kDeviceStateResetNeeded},
        {D3D9::kErrDeviceLost, kErrDeviceLost, kDeviceStateResetNeeded},
        {D3D9::kErrDriverInternal, kErrResetDevice, kDeviceStateResetFailed},
        {D3D9::kErrOutOfVideoMemory, kErrDevice, kDeviceStateResetFailed},
    };
    for (const Case& c : cases) {
        Device d;
        ASSERT_EQ(d.Init(DeviceDesc{}), kOk);
        d.SetDisplaySettings(Windowed());
        ASSERT_EQ(d.CreateDevice(), kOk);
        d.GetD3DDevice()->ResetResults() = {c.result};
        EXPECT_EQ(d.Reset(), c.expect);
        EXPECT_EQ(d.GetDeviceState(), c.state);
        // A failed reset still leaves NeedsReset true, so a caller that polls it will try again.
        EXPECT_TRUE(d.NeedsReset());
    }
    Device none;
    EXPECT_EQ(none.Reset(), kErrDevice);
}

TEST_F(DeviceTest, ResetFailsWhileAResourceOfTheDefaultPoolIsHeld) {
    Create();
    D3D9::Surface* target = nullptr;
    // Direct3D 9 refuses a reset while a default-pool resource is alive. This target was made on
    // the raw device, so the tracker does not know it and cannot release it.
    ASSERT_EQ(Raw().CreateRenderTarget(64, 64, D3D9::kFmtX8R8G8B8, 0, 0, false, &target),
              D3D9::kOk);
    EXPECT_EQ(device.Reset(), kErrDevice);
    EXPECT_EQ(device.GetDeviceState(), kDeviceStateResetFailed);
    target->Release();
    // The failed state is not final: once the target is gone, the same device resets.
    EXPECT_EQ(device.Reset(), kOk);
}

TEST_F(DeviceTest, PresentReportsADeviceWaitingForReset) {
    Create();
    Raw().SetCooperativeLevel(D3D9::kErrDeviceNotReset);
    // A result of 1 tells the caller that Reset can work now. A device that is still lost gives
    // kOk, because the caller can do nothing about it yet.
    EXPECT_EQ(device.Present(0.0f), 1);
    Raw().SetCooperativeLevel(D3D9::kErrDeviceLost);
    EXPECT_EQ(device.Present(0.0f), kOk);
}

TEST_F(DeviceTest, UnreferencedResourcesAreFreedAtTheNextPresent) {
    Create();
    std::vector<std::string> notices;
    bool gone = false;
    auto* r = new NoticeResource(&notices, &gone);
    device.AddResource(r);
    // The count starts at 1, so this single Release brings it to 0. The object lives on until
    // Present collects it, after which r must not be used.
    r->Release();
    EXPECT_FALSE(gone);
    device.Present(0.0f);
    EXPECT_TRUE(gone);
    EXPECT_EQ(device.GetResourceTracker()->GetCount(), 0u);
}

// 6000 ticks a second: one frame at 60 Hz is 100 ticks.
constexpr int64_t kFreq = 6000;

TEST_F(DeviceTest, LateFramesAreDroppedUntilTheLatenessIsPaidBack) {
    DisplaySettings s = Windowed();
    s.targetFrameRate = 60.0f;
    s.droppedFrameLimit = 5;
    Create(s);
    const float T = 1.0f / 60.0f;
    int64_t now = 6000;
    Win::SetFakePerformanceClock(now, kFreq);
    device.Present(0.0f);  // the first frame sets the time stamp
    const uint32_t presents = Raw().GetPresentCount();

    // 400 ticks have passed where 100 were due, so lateness is 300 ticks or 3 T. This frame is
    // still shown; the flag it sets applies to the next one.
    now += 400;  // four frame times: three late
    Win::SetFakePerformanceCounter(now);
    device.Present(0.0f);
    EXPECT_NEAR(device.GetLateness(), 3 * T, 1e-5);
    EXPECT_TRUE(device.IsFrameDropped());

    // Dropped frames take 10 ticks each and pay back 90 ticks of lateness.
    const float expected[] = {3 * T - 0.9f * T, 3 * T - 1.8f * T, 3 * T - 2.7f * T};
    // Lateness runs 300, 210, 120, 30 ticks. Dropping goes on while at least a whole frame of 100
    // ticks is owed, so the third present is itself skipped but clears the flag for the one after
    // it.
    const bool dropped[] = {true, true, false};
    for (int i = 0; i < 3; ++i) {
        now += 10;
        Win::SetFakePerformanceCounter(now);
        device.Present(0.0f);
        EXPECT_NEAR(device.GetLateness(), expected[i], 1e-5) << i;
        EXPECT_EQ(device.IsFrameDropped(), dropped[i]) << i;
    }
    EXPECT_EQ(Raw().GetPresentCount(), presents + 1);  // only the late frame was shown
    EXPECT_EQ(device.GetDroppedFramesInRow(), 3u);

    // Exactly one frame time passes, so nothing is added or paid back and the 30 ticks remain.
    // Showing this frame sets the run of drops back to 0.
    now += 100;  // on time: the lateness stays
    Win::SetFakePerformanceCounter(now);
    device.Present(0.0f);
    EXPECT_EQ(device.GetDroppedFramesInRow(), 0u);
    EXPECT_NEAR(device.GetLateness(), 0.3f * T, 1e-5);
}

TEST_F(DeviceTest, AnEarlyFrameWaitsForItsFrameTime) {
    DisplaySettings s = Windowed();
    s.targetFrameRate = 60.0f;
    s.droppedFrameLimit = 5;
    Create(s);
    Win::SetFakePerformanceClock(3000, kFreq);
    device.Present(0.0f);
    // While the fake clock stands still an early present keeps waiting; it returns once this
    // thread moves the clock on (or at once, if it starts after the move).
    std::thread presenter([&] { device.Present(0.0f); });
    // 150 ticks after the last frame is 50 more than the 100 due, hence the half frame of
    // lateness.
    Win::SetFakePerformanceCounter(3000 + 150);
    // The join comes before the lateness is read, so the other thread has finished with the
    // device.
    presenter.join();
    // Either way the frame is measured from the moved clock: half a frame late.
    EXPECT_NEAR(device.GetLateness(), 0.5f / 60.0f, 1e-5);
}

TEST_F(DeviceTest, DroppedFrameLimitEndsARunOfDrops) {
    DisplaySettings s = Windowed();
    s.targetFrameRate = 60.0f;
    s.droppedFrameLimit = 2;
    Create(s);
    int64_t now = 100000;
    Win::SetFakePerformanceClock(now, kFreq);
    device.Present(0.0f);
    // 1100 ticks are eleven frame times, one of them due. Two drops pay back only 1.8 of the ten
    // late frames, so it is the limit of 2 that ends the run, and the 8.2 frames left are written
    // off to exactly 0.
    now += 1100;  // ten frames late
    Win::SetFakePerformanceCounter(now);
    device.Present(0.0f);
    ASSERT_TRUE(device.IsFrameDropped());
    for (int i = 0; i < 2; ++i) {
        now += 10;
        Win::SetFakePerformanceCounter(now);
        device.Present(0.0f);
    }
    EXPECT_EQ(device.GetLateness(), 0.0f);
    EXPECT_FALSE(device.IsFrameDropped());
}

TEST_F(DeviceTest, WithoutADropLimitLatenessIsNeverGathered) {
    DisplaySettings s = Windowed();
    s.targetFrameRate = 60.0f;
    Create(s);
    int64_t now = 5000;
    Win::SetFakePerformanceClock(now, kFreq);
    for (int i = 0; i < 4; ++i) {
        // Each step is ten frame times long, which would count as nine late frames if a drop limit
        // were set.
        now += 1000;
        Win::SetFakePerformanceCounter(now);
        device.Present(0.0f);
        EXPECT_EQ(device.GetLateness(), 0.0f);
        EXPECT_FALSE(device.IsFrameDropped());
    }
}

}  // namespace
}  // namespace Prelk::Afx
