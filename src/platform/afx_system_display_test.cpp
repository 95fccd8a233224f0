// The display step of the platform application on the window and graphics device stand-ins:
// full-screen switching with Alt+Enter, a device loss and its reset through the frame loop, and
// the viewport fit as the platform's own list records it. And on SDL's offscreen video with the
// GL device: a changed size resizes the real window, full screen switches it and back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx_device_graphics.h"
#include "platform/afx_immediate_draw.h"
#include "platform/afx_system.h"
#include "platform/error_codes.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/gl/gl_display.h"
#include "shim/win/message_box.h"
#include "shim/win/message_queue.h"
#include "shim/win/perf_counter.h"
#include "shim/win/window.h"

namespace Prelk::Afx {
namespace {

using Lines = std::vector<std::string>;

// A layer chain that starts the shader library (as the game's layers do), logs the device hooks
// with the frame they came in, and lets a test act in each update.
class DisplayApp : public IEvent {
public:
    std::function<void(int32_t frame)> onUpdate;
    std::function<void(int32_t frame)> onNotify;
    Lines hooks;
    int32_t frame = 0;
    int32_t resetResult = 0;

    int32_t OnInitialize(AppSettings&) override {
        SetShaderLibrary(new ShaderLibrary);
        return 0;
    }
    void OnTerminate() override { DestroyShaderLibrary(); }
    void OnUpdate(int32_t) override {
        ++frame;
        if (onUpdate) onUpdate(frame);
    }
    void OnNotify() override {
        if (onNotify) onNotify(frame);
    }
    void OnDeviceLost() override { hooks.push_back("lost@" + std::to_string(frame + 1)); }
    int32_t OnDeviceReset() override {
        hooks.push_back("reset@" + std::to_string(frame + 1));
        return resetResult;
    }
};

class SystemDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        D3D9::ResetTestMachine();
        D3D9::TestMachine().callLog = true;  // the cases read the device's calls
        SetFramePacingEnabled(false);
        previousBoxHook_ = Win::SetMessageBoxHook([this](const Win::MessageBoxCall& call) {
            boxes_.push_back(Win::Utf16ToUtf8(call.text));
            return Win::kIdOk;
        });
        system_ = std::make_unique<System>();  // draws on the platform's one device
        System::SetInstanceOverride(system_.get());
        app_ = new DisplayApp;
        settings_.application = app_;
        settings_.windowClass = u"PRELK_SYSTEM_DISPLAY_TEST";
        settings_.singleInstance = 0;
        settings_.display.width = 1280;
        settings_.display.height = 720;
        settings_.display.fullScreen = 0;
    }
    void TearDown() override {
        if (system_->GetApplication() != app_) delete app_;
        system_.reset();
        System::SetInstanceOverride(nullptr);
        SetDrawCommandBuffer(nullptr);
        SetDebugCommandBuffer(nullptr);
        DestroyShaderLibrary();
        Device::GetInstance().Term();
        D3D9::ResetTestMachine();
        Win::SetMessageBoxHook(previousBoxHook_);
        SetFramePacingEnabled(true);
        Win::WindowTest::Reset();
    }

    void Init() {
        char* argv[] = {nullptr};
        ASSERT_EQ(system_->Initialize(settings_, 0, argv), 0);
        ASSERT_NE(D3D(), nullptr);
    }
    // Runs frames 1..last (the exit is requested in the last update) and finalises.
    void RunTo(int32_t last, std::function<void(int32_t)> action) {
        app_->onUpdate = [this, last, action](int32_t n) {
            if (action) action(n);
            if (n == last) system_->RequestExit(0);
        };
        EXPECT_EQ(system_->Run(), kStateEnded);
        system_->Finalize();
    }
    D3D9::Device* D3D() { return Device::GetInstance().GetD3DDevice(); }
    // The device calls since the last take, decoded; those starting with one of the prefixes.
    Lines TakeLog(const Lines& prefixes) {
        Lines out;
        for (const std::string& l : D3D9::DecodeCallLog(D3D()->Log()))
            for (const std::string& p : prefixes)
                if (l.rfind(p, 0) == 0) out.push_back(l);
        D3D()->Log().Clear();
        return out;
    }
    void PostAltEnter() {
        Win::PostMessageW(static_cast<Win::WindowHandle>(system_->GetWindowHandle()),
                          Win::WM_SYSKEYDOWN, Win::VK_RETURN, 1 << 29);
    }

    std::unique_ptr<System> system_;
    DisplayApp* app_ = nullptr;
    AppSettings settings_;
    std::vector<std::string> boxes_;
    Win::MessageBoxHook previousBoxHook_;
};

TEST_F(SystemDisplayTest, AltEnterSwitchesToFullScreenAndBackToTheSavedWindow) {
    Init();
    auto window = static_cast<Win::WindowHandle>(system_->GetWindowHandle());
    // The user has moved the window and keeps it on top.
    Win::SetWindowPos(window, Win::HWND_TOPMOST, 100, 50, 0, 0, Win::SWP_NOSIZE);
    Win::Rect windowed;
    Win::GetWindowRect(window, &windowed);
    const int32_t windowedStyle = Win::GetWindowLongW(window, Win::GWL_STYLE);

    RunTo(3, [&](int32_t n) {
        const D3D9::PresentParameters& pp = D3D()->GetCurrentParameters();
        if (n == 1) {
            EXPECT_TRUE(pp.windowed);
            PostAltEnter();  // handled by the next frame's message pump
        } else if (n == 2) {
            SCOPED_TRACE("full screen");
            EXPECT_FALSE(pp.windowed);
            EXPECT_EQ(pp.backBufferWidth, 1280u);
            EXPECT_EQ(pp.backBufferHeight, 720u);
            EXPECT_EQ(system_->GetDisplaySettings()->fullScreen, 1u);
            EXPECT_EQ(system_->GetDisplaySettings()->refreshRate, 60.0f);  // the mode chosen
            const auto style = static_cast<uint32_t>(Win::GetWindowLongW(window, Win::GWL_STYLE));
            EXPECT_NE(style & Win::WS_POPUP, 0u);
            EXPECT_EQ(style & Win::WS_CAPTION, 0u);
            EXPECT_TRUE(Win::IsWindowVisible(window));
            EXPECT_EQ(Win::GetFocus(), window);
            EXPECT_EQ(Win::WindowTest::GetExecutionState(),
                      Win::ES_CONTINUOUS | Win::ES_DISPLAY_REQUIRED);
            EXPECT_EQ(system_->GetScreenWidth(), 1280);
            PostAltEnter();
        } else {
            SCOPED_TRACE("windowed again");
            EXPECT_TRUE(pp.windowed);
            EXPECT_EQ(system_->GetDisplaySettings()->fullScreen, 0u);
            EXPECT_EQ(Win::GetWindowLongW(window, Win::GWL_STYLE), windowedStyle);
            Win::Rect now;
            Win::GetWindowRect(window, &now);
            EXPECT_EQ(std::vector<int32_t>({now.left, now.top, now.right, now.bottom}),
                      std::vector<int32_t>(
                          {windowed.left, windowed.top, windowed.right, windowed.bottom}));
            Win::Rect client;
            Win::GetClientRect(window, &client);
            EXPECT_EQ(client.right, 1280);
            EXPECT_EQ(client.bottom, 720);
            EXPECT_NE(static_cast<uint32_t>(Win::GetWindowLongW(window, Win::GWL_EXSTYLE)) &
                          Win::WS_EX_TOPMOST,
                      0u);
            EXPECT_TRUE(Win::IsWindowVisible(window));
            EXPECT_EQ(Win::WindowTest::GetExecutionState(), Win::ES_CONTINUOUS);
        }
    });
    // Each switch reset the device once, with the layers told before and after.
    EXPECT_THAT(app_->hooks, ::testing::ElementsAre("lost@2", "reset@2", "lost@3", "reset@3"));
    EXPECT_EQ(system_->GetExitCode(), 0);
}

TEST_F(SystemDisplayTest, LostDeviceSkipsDrawingUntilTheResetAndOneFrameAfter) {
    Init();
    std::map<int32_t, int32_t> scenes;  // frame -> scenes drawn in it
    std::map<int32_t, bool> lost;       // frame -> IsDeviceLost seen in its update
    app_->onNotify = [&](int32_t n) { scenes[n] = static_cast<int32_t>(TakeLog({"BeginScene"}).size()); };
    RunTo(7, [&](int32_t n) {
        lost[n] = system_->IsDeviceLost();
        if (n == 2) D3D()->SetCooperativeLevel(D3D9::kErrDeviceLost);
        if (n == 3) {
            // The device can be reset, but the first try finds it lost again.
            D3D()->SetCooperativeLevel(D3D9::kErrDeviceNotReset);
            D3D()->ResetResults().push_back(D3D9::kErrDeviceLost);
        }
        if (n == 4) D3D()->SetCooperativeLevel(D3D9::kErrDeviceNotReset);
    });
    EXPECT_EQ(scenes, (std::map<int32_t, int32_t>{
                          {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 1}}));
    EXPECT_EQ(lost, (std::map<int32_t, bool>{
                        {1, false}, {2, false}, {3, true}, {4, true}, {5, false}, {6, false},
                        {7, false}}));
    EXPECT_THAT(app_->hooks, ::testing::ElementsAre("lost@4", "lost@5", "reset@5"));
    // A device that is still lost is no error: the loop carried on to its own end.
    EXPECT_EQ(system_->GetExitCode(), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SystemDisplayTest, FailingLayerResetEndsTheProgramWithItsCode) {
    Init();
    app_->resetResult = kErrOutOfMemory;
    app_->onUpdate = [this](int32_t n) {
        if (n == 1) {
            DisplaySettings s = *system_->GetDisplaySettings();
            s.width = 1024;
            s.height = 768;
            system_->SetDisplaySettings(s);
        }
        ASSERT_LT(n, 5) << "the loop did not end";
    };
    EXPECT_EQ(system_->Run(), kStateEnded);
    system_->Finalize();
    EXPECT_EQ(system_->GetExitCode(), kErrOutOfMemory);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_THAT(app_->hooks, ::testing::ElementsAre("lost@2", "reset@2"));
}

TEST_F(SystemDisplayTest, ViewportFitIsWhatTheFrameClearsAndFollowsAReset) {
    settings_.display.width = 1920;
    settings_.display.height = 1080;
    settings_.viewportFit = kViewportFillAspect;
    settings_.aspect = kAspect4x3;
    Init();
    system_->SetClearColor(0xFF336699);
    std::map<int32_t, Lines> drawn;
    D3D()->Log().Clear();
    app_->onNotify = [&](int32_t n) {
        // What a drawn frame did; the reset's own clear comes before any scene.
        Lines l = TakeLog({"BeginScene", "SetViewport", "Clear", "StretchRect"});
        for (std::string& line : l)
            if (line.rfind("StretchRect", 0) == 0) line = "StretchRect";
        const auto scene = std::find(l.begin(), l.end(), "BeginScene");
        if (scene != l.end()) drawn[n] = Lines(scene + 1, l.end());
    };
    RunTo(4, [&](int32_t n) {
        if (n == 1) {
            EXPECT_EQ(system_->GetViewportX(), 240);
            EXPECT_EQ(system_->GetViewportWidth(), 1440);
        }
        if (n == 2) {
            // 16:9 on a 1280 x 1024 back buffer, after the reset the size change needs.
            system_->SetAspectMode(kAspect16x9);
            DisplaySettings s = *system_->GetDisplaySettings();
            s.width = 1280;
            s.height = 1024;
            system_->SetDisplaySettings(s);
        }
    });
    // Frame 3 is the one after the reset: discarded. Every drawn frame ends with the
    // display-adjustment pass, which copies the finished frame.
    const Lines fitted43 = {"SetViewport 0 0 1920 1080 0 1", "Clear 0 7 ff000000 1 0",
                            "SetViewport 240 0 1440 1080 0 1", "Clear 0 7 ff336699 1 0",
                            "StretchRect"};
    const Lines fitted169 = {"SetViewport 0 0 1280 1024 0 1", "Clear 0 7 ff000000 1 0",
                             "SetViewport 0 152 1280 720 0 1", "Clear 0 7 ff336699 1 0",
                             "StretchRect"};
    EXPECT_EQ(drawn, (std::map<int32_t, Lines>{
                         {1, fitted43}, {2, fitted43}, {4, fitted169}}));
}

// The same application over SDL's offscreen video and the GL device.
class SystemRealDisplayTest : public SystemDisplayTest {
protected:
    void SetUp() override {
        // The display adds its desktop to the machine the base has just reset.
        SystemDisplayTest::SetUp();
        D3D9::TestMachine().callLog = false;
        Gl::DisplayOptions options;
        options.offscreen = true;
        std::string why;
        ASSERT_TRUE(Gl::InstallDisplay(options, &why)) << "no GL 3.3 core context here: " << why;
    }
    void TearDown() override {
        SystemDisplayTest::TearDown();
        Gl::UninstallDisplay();
    }
    SDL_Window* Sdl() {
        return Gl::FindSdlWindow(reinterpret_cast<uintptr_t>(system_->GetWindowHandle()));
    }
    // The real window's size and whether it is full screen.
    std::string Shown() {
        SDL_Window* sdl = Sdl();
        if (sdl == nullptr) return "no window";
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl, &w, &h);
        std::string out = std::to_string(w) + "x" + std::to_string(h);
        if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) == 0) return out + " window";
        // Full screen shows the display mode the window asks for.
        SDL_DisplayMode mode;
        if (SDL_GetWindowDisplayMode(sdl, &mode) != 0) return out + " full, no mode";
        return out + " full at " + std::to_string(mode.w) + "x" + std::to_string(mode.h);
    }
    void Ask(uint32_t width, uint32_t height, uint32_t fullScreen) {
        DisplaySettings wanted = *system_->GetDisplaySettings();
        wanted.width = width;
        wanted.height = height;
        wanted.fullScreen = fullScreen;
        system_->SetDisplaySettings(wanted);
    }
};

TEST_F(SystemRealDisplayTest, TheWindowFollowsAResetAndFullScreenSwitchesTheDisplayMode) {
    Init();
    ASSERT_NE(Sdl(), nullptr);
    Lines shown;
    // A size confirmed in a window, full screen at that size (as the configuration or Alt+Enter
    // gives it), a size confirmed in full screen, and the window again at that size.
    RunTo(5, [&](int32_t n) {
        shown.push_back(Shown());
        if (n == 1) Ask(1024, 768, 0);
        if (n == 2) Ask(1024, 768, 1);
        if (n == 3) Ask(1280, 720, 1);
        if (n == 4) Ask(1280, 720, 0);
    });
    // Each change is seen from the next update on.
    EXPECT_THAT(shown, ::testing::ElementsAre("1280x720 window", "1024x768 window",
                                              "1024x768 full at 1024x768",
                                              "1280x720 full at 1280x720", "1280x720 window"));
}

TEST_F(SystemRealDisplayTest, TheWindowOpensFullScreenWhenTheConfigurationSaysSo) {
    settings_.display.width = 1024;
    settings_.display.height = 768;
    settings_.display.fullScreen = 1;
    Init();
    Lines shown;
    RunTo(2, [&](int32_t) { shown.push_back(Shown()); });
    EXPECT_THAT(shown, ::testing::ElementsAre("1024x768 full at 1024x768",
                                              "1024x768 full at 1024x768"));
}

}  // namespace
}  // namespace Prelk::Afx
