// The platform application: one object that owns the game window, the frame loop, the optional
// "Afx Rendering" thread, the frame's command collection and the timers, and drives the
// application layer chain (IEvent) at fixed points of its life. SystemBase is the framework
// part, independent of the window system; System adds initialisation, the message pump, the
// window and the fatal error box.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/afx_display.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_ievent.h"
#include "platform/app_settings.h"
#include "platform/command_collector.h"
#include "platform/event.h"
#include "platform/fatal_error.h"
#include "platform/platform_config.h"
#include "platform/runnable.h"
#include "platform/timer.h"

namespace Prelk::Afx {

class SystemBase;
class ConfigStore;

// Platform states.
constexpr int32_t kStateConstructed = 0;
constexpr int32_t kStateRunning = 1;
constexpr int32_t kStateModeChangeRequested = 2;
constexpr int32_t kStateSwitchingMode = 3;
constexpr int32_t kStateExitRequested = 4;
constexpr int32_t kStateEnded = 5;

// The rendering thread's body: draws frames until the platform has ended.
class RenderThread : public Runnable {
public:
    explicit RenderThread(SystemBase* owner) : owner_(owner) {}
    uint32_t Run(uintptr_t argument) override;
    bool IsCurrentThread() const { return running_.load() == std::this_thread::get_id(); }

private:
    SystemBase* owner_;
    std::atomic<std::thread::id> running_{};
};

// One raw keyboard record of a WM_INPUT message, virtual key already remapped.
struct RawKeyboardMessage {
    uint16_t makeCode = 0;
    uint16_t flags = 0;
    uint16_t reserved = 0;
    uint16_t virtualKey = 0;
    uint32_t message = 0;
    uint32_t extraInformation = 0;
    void* device = nullptr;
};

// Where the window's raw keyboard records and device-change notices go (the input layer).
class IRawKeyboardSink {
public:
    virtual ~IRawKeyboardSink() = default;
    virtual void OnRawKeyEvent(const RawKeyboardMessage& event) = 0;
    virtual void OnInputDeviceChange() = 0;
};

class SystemBase {
public:
    SystemBase();
    virtual ~SystemBase();
    SystemBase(const SystemBase&) = delete;
    SystemBase& operator=(const SystemBase&) = delete;

    virtual int32_t Initialize(AppSettings& settings, int32_t argc, char** argv) = 0;
    virtual void Finalize();
    // The frame loop; returns the state it ended in.
    virtual int32_t Run();
    virtual void PumpMessages();
    virtual void RenderFrame();
    virtual void EndFrame();

    IEvent* GetApplication() const { return application_; }
    int32_t GetState() const { return state_.load(); }
    int32_t GetMode() const { return mode_; }
    int32_t GetModeParameter() const { return parameter_; }
    int32_t GetExitCode() const { return exitCode_; }
    void RequestExit(int32_t code);
    // Ends and joins the render thread from outside the frame loop: when the process exits while
    // the game still runs, static destruction must not meet a thread still drawing or waiting.
    void StopRenderThread();
    void RequestModeChange(int32_t mode, int32_t parameter);
    bool IsPaused() const { return paused_ != 0 && stepping_ == 0; }
    void Pause(int32_t on);
    void StepFrame();
    Timer* GetGameTimer() { return &gameTimer_; }
    Timer* GetAppTimer() { return &appTimer_; }
    int64_t GetUpdateTicks() const { return updateTicks_; }
    int64_t GetRenderTicks() const { return renderTicks_; }
    // The frame loop's count, for what a present shows: the updates begun so far (the first is
    // 1), the presents made, and the update whose recorded lists the last present showed (0
    // before any). With the rendering thread the lists an update records are drawn while the
    // next update runs, and shown by the present after it.
    uint64_t GetUpdateCount() const { return updates_.load(); }
    uint64_t GetPresentedFrames() const { return presents_.load(); }
    uint64_t GetShownUpdate() const { return shownUpdate_.load(); }

    int32_t GetDesktopWidth() const;
    int32_t GetDesktopHeight() const;
    int32_t GetBackBufferWidth() const;
    int32_t GetBackBufferHeight() const;
    float GetAspectRatio() const { return display_.Viewport().GetAspectRatio(); }
    int32_t GetScreenX() const { return display_.Viewport().GetScreenX(); }
    int32_t GetScreenY() const { return display_.Viewport().GetScreenY(); }
    int32_t GetScreenWidth() const { return display_.Viewport().GetScreenWidth(); }
    int32_t GetScreenHeight() const { return display_.Viewport().GetScreenHeight(); }
    int32_t GetViewportX() const { return display_.Viewport().GetViewportX(); }
    int32_t GetViewportY() const { return display_.Viewport().GetViewportY(); }
    int32_t GetViewportWidth() const { return display_.Viewport().GetViewportWidth(); }
    int32_t GetViewportHeight() const { return display_.Viewport().GetViewportHeight(); }
    void SetScreenRect(int32_t x, int32_t y, int32_t width, int32_t height) {
        display_.Viewport().SetScreenRect(x, y, width, height);
    }
    void SetContentSize(int32_t width, int32_t height) {
        display_.Viewport().SetContentSize(width, height);
    }
    int32_t GetAspectMode() const { return display_.Viewport().GetAspectMode(); }
    void SetAspectMode(int32_t mode) { display_.Viewport().SetAspectMode(mode); }
    int32_t GetViewportMode() const { return display_.Viewport().GetViewportMode(); }
    void SetViewportMode(int32_t mode) { display_.Viewport().SetViewportMode(mode); }
    void GetClearColor(uint32_t* out) const {
        if (out != nullptr) *out = clearColor_;
    }
    void SetClearColor(uint32_t argb) { clearColor_ = argb; }
    int32_t IsRenderThreadEnabled() const { return renderThreadOn_; }
    DisplaySettings* GetDisplaySettings() { return display_.GetDisplaySettings(); }
    // Takes effect at the next frame's display step.
    void SetDisplaySettings(const DisplaySettings& settings) {
        display_.SetDisplaySettings(settings);
    }
    bool IsDeviceLost() const { return display_.IsDeviceLost(); }
    void SetWaitOnResetFailure(int32_t flag) { display_.SetWaitOnResetFailure(flag); }
    void SubmitCommands(CommandArena* arena, int32_t order) { collector_.Submit(arena, order); }
    CommandBuffer* GetCommandBuffer();
    CommandArena* GetCommandArena();
    CommandCollector* GetCommandCollector() { return &collector_; }
    void SetFatalError(const char16_t* text, const char16_t* caption);
    const FatalError& GetFatalError() const { return fatal_; }

    virtual void SetCursorShape(int32_t shape) = 0;
    virtual void SetCursorVisible(int32_t on) = 0;
    virtual int32_t GetCursorShape() const = 0;
    virtual int32_t IsCursorVisible() const = 0;
    virtual void* GetInstanceHandle() const = 0;
    virtual WindowHandle GetWindowHandle() const = 0;
    virtual int32_t IsActive() const = 0;
    virtual int32_t HasFocus() const = 0;
    virtual int32_t IsResizable() const = 0;
    virtual int32_t IsCloseIgnored() const = 0;
    virtual ConfigStore* GetConfig() = 0;

    virtual void ReportError(int32_t code) { (void)code; }
    virtual void ShowFatalError() {}
    virtual int32_t ApplyDisplayChanges();
    virtual void RecordOverlayPass() {}
    virtual int32_t CreateOverlayResources() { return 0; }
    virtual void ReleaseOverlayResources() {}

    int32_t GetFrameRateMode() const { return frameRateMode_; }
    void SetFrameRateMode(int32_t mode) { frameRateMode_ = mode; }

    // The graphics device and arenas the loop uses (a stand-in until the device is wired).
    void SetFrameGraphics(std::unique_ptr<IFrameGraphics> graphics);
    IFrameGraphics* GetFrameGraphics() { return graphics_.get(); }

protected:
    // The framework's update step of PumpMessages and the framework drawing of RenderFrame.
    void UpdateFrame();
    void DrawFrame();
    void StartRenderThread(int32_t* result);
    void TerminateFramework();
    const DisplaySettings& Requested() const { return display_.GetRequested(); }
    // The display step with the window part given (null: the framework part alone).
    int32_t ApplyDisplayChangesTo(IDisplayWindow* window);

    IEvent* application_ = nullptr;
    std::atomic<int32_t> state_{kStateConstructed};
    int32_t mode_ = 0;
    int32_t parameter_ = 0;
    int32_t nextMode_ = 0;
    int32_t nextParameter_ = 0;
    int32_t exitCode_ = 0;
    RenderThread renderThread_;
    Event endOfFrameEvent_;
    Event goEvent_;
    Event doneEvent_;
    Timer gameTimer_;
    Timer appTimer_;
    int32_t paused_ = 0;
    int32_t pauseRequests_ = 0;
    int32_t stepping_ = 0;
    int32_t stepRequests_ = 0;
    uint32_t clearColor_ = 0xFF000000;
    int32_t frameRateMode_ = kFrameRateFixed;
    // Requested display settings, device-reset state, screen and viewport rectangles.
    DisplayControl display_;
    int32_t renderThreadOn_ = 0;
    int64_t updateTicks_ = 0;
    int64_t updateStart_ = 0;
    int64_t renderTicks_ = 0;
    int64_t renderStart_ = 0;
    // Written by the main thread (updates, merges, presents) and the drawing thread (what it
    // draws), read by both and by tests.
    std::atomic<uint64_t> updates_{0};
    std::atomic<uint64_t> mergedUpdate_{0};
    std::atomic<uint64_t> drawnUpdate_{0};
    std::atomic<uint64_t> presents_{0};
    std::atomic<uint64_t> shownUpdate_{0};
    // The lists of the update just run are the frame's to draw.
    void NoteMerged() { mergedUpdate_.store(updates_.load()); }
    CommandCollector collector_;
    bool ownCommandsReady_ = false;
    FatalError fatal_;
    std::unique_ptr<IFrameGraphics> graphics_;
};

// Cursor shapes.
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorSizeAll = 1;
constexpr int32_t kCursorSizeWE = 2;
constexpr int32_t kCursorSizeNS = 3;
constexpr int32_t kCursorSizeNWSE = 4;
constexpr int32_t kCursorSizeNESW = 5;

struct WindowState;

class System : public SystemBase {
public:
    // The program's one platform application, built on the first call (before any thread) and
    // destroyed at exit.
    static System* GetInstance();
    // Makes GetInstance answer another platform object (null: the program's own again), so that
    // tests can run a fresh platform each time.
    static void SetInstanceOverride(System* system);

    // Tests build their own; the program uses GetInstance.
    System();
    ~System() override;

    int32_t Initialize(AppSettings& settings, int32_t argc, char** argv) override;
    void Finalize() override;
    void PumpMessages() override;
    void RenderFrame() override;
    void EndFrame() override;

    void SetCursorShape(int32_t shape) override;
    void SetCursorVisible(int32_t on) override;
    int32_t GetCursorShape() const override;
    int32_t IsCursorVisible() const override;
    void* GetInstanceHandle() const override;
    WindowHandle GetWindowHandle() const override;
    int32_t IsActive() const override;
    int32_t HasFocus() const override;
    int32_t IsResizable() const override;
    int32_t IsCloseIgnored() const override;
    ConfigStore* GetConfig() override;

    void ReportError(int32_t code) override;
    void ShowFatalError() override;
    int32_t ApplyDisplayChanges() override;
    void RecordOverlayPass() override;
    int32_t CreateOverlayResources() override;
    void ReleaseOverlayResources() override;
    DisplayOverlay* GetDisplayOverlay() { return &overlay_; }

    // Stores the configuration at once (option screens).
    void SaveConfiguration();

    // The window procedure's handling (public so the registered procedure can reach it).
    intptr_t WindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    // Raw keyboard records and the input-devices-changed notice go to the sink when one is set;
    // the flag is also kept here.
    void SetRawKeyboardSink(IRawKeyboardSink* sink) { rawKeyboardSink_ = sink; }
    void NotifyInputDevicesChanged();
    int32_t inputDevicesChanged = 0;

    bool IsInModalLoop() const { return inModalLoop_ != 0; }
    // The game window is the foreground window and is not minimised.
    bool IsWindowForeground() const;

private:
    int32_t CreateGameWindow(const AppSettings& settings);
    void SaveWindowPlacement();
    void ResizeWindowClient(int32_t width, int32_t height);
    bool HandleSetCursor(uintptr_t wParam, intptr_t lParam);
    void HandleRawInput(intptr_t lParam, intptr_t* result);
    int32_t CheckSingleInstance(const AppSettings& settings);
    // The platform's configuration values as they are in use now.
    PlatformConfigValues CurrentConfigValues() const;

    class DisplayWindow;
    friend class DisplayWindow;

    std::unique_ptr<WindowState> window_;
    std::unique_ptr<DisplayWindow> displayWindow_;
    DisplayOverlay overlay_;
    bool overlayReady_ = false;
    void* singleInstanceMutex_ = nullptr;
    IRawKeyboardSink* rawKeyboardSink_ = nullptr;
    uint8_t inModalLoop_ = 0;
    PlatformConfig config_;
};

// Reads a raw-input record of a WM_INPUT message; false when the record cannot be read. The
// default reads the raw input stand-in; null puts the default back.
using RawInputReader = bool (*)(intptr_t lParam, RawKeyboardMessage* out, uint32_t* type);
void SetRawInputReader(RawInputReader reader);

// Accessibility shortcut keys: kept from popping up while the game is active. No such keys
// exist on this platform; the saved flag is still kept so the calls pair up.
void SaveAccessibilityKeys();
void ResaveAccessibilityKeys();
void RestoreAccessibilityKeys();
void ApplyAccessibilityKeys(int32_t active);
bool AreAccessibilityKeysSaved();

// Headless runs: the window closes after this many presented frames (0: never).
void SetHeadlessFrameLimit(uint64_t frames);

}  // namespace Prelk::Afx
