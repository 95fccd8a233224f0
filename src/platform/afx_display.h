// Display settings, viewport and device reset: the screen and viewport rectangles for the
// aspect-ratio options, the once-per-frame application of requested display settings with the
// device-reset state machine and the full-screen switch of the window, and the last full-screen
// pass of every frame that applies the display adjustment (a gamma exponent).
// The platform application owns one DisplayControl and one DisplayOverlay; the device, the
// application layers and the window are reached through the small interfaces below.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/app_settings.h"

namespace Prelk::Afx {

class Texture;
class Surface;

constexpr int32_t kAspectAuto = 0, kAspect4x3 = 1, kAspect16x9 = 2, kAspect16x10 = 3;

// Screen rectangle, viewport rectangle (its size doubles as the content size) and aspect.
class DisplayViewport {
public:
    void SetScreenRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetContentSize(int32_t width, int32_t height);
    void SetAspectMode(int32_t mode);
    void SetViewportMode(int32_t mode);

    float GetAspectRatio() const { return aspect_; }
    int32_t GetScreenX() const { return screen_[0]; }
    int32_t GetScreenY() const { return screen_[1]; }
    int32_t GetScreenWidth() const { return screen_[2]; }
    int32_t GetScreenHeight() const { return screen_[3]; }
    int32_t GetViewportX() const { return viewport_[0]; }
    int32_t GetViewportY() const { return viewport_[1]; }
    int32_t GetViewportWidth() const { return viewport_[2]; }
    int32_t GetViewportHeight() const { return viewport_[3]; }
    int32_t GetAspectMode() const { return aspectMode_; }
    int32_t GetViewportMode() const { return viewportMode_; }

private:
    void Recalculate();

    int32_t screen_[4] = {};
    int32_t viewport_[4] = {};
    float aspect_ = 0.0f;
    int32_t aspectMode_ = kAspectAuto;
    int32_t viewportMode_ = kViewportFill;
};

// What the reset state machine needs of the graphics device.
class IDisplayDevice {
public:
    virtual ~IDisplayDevice() = default;
    // True when the device needs a reset afterwards.
    virtual bool SetDisplaySettings(const DisplaySettings& settings) = 0;
    virtual DisplaySettings GetDisplaySettings() const = 0;
    virtual bool NeedsReset() const = 0;
    virtual bool IsDeviceLost() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual int Reset() = 0;
    // The device's hook after a failed reset (it does nothing on this platform).
    virtual void OnResetFailed() {}
};

// The platform's graphics device behind that interface.
class DeviceDisplayAdapter final : public IDisplayDevice {
public:
    explicit DeviceDisplayAdapter(Device& device) : device_(device) {}
    bool SetDisplaySettings(const DisplaySettings& s) override {
        return device_.SetDisplaySettings(s);
    }
    DisplaySettings GetDisplaySettings() const override { return *device_.GetDisplaySettings(); }
    bool NeedsReset() const override { return device_.NeedsReset(); }
    bool IsDeviceLost() const override { return device_.IsDeviceLost(); }
    void Lock() override { device_.Lock(); }
    void Unlock() override { device_.Unlock(); }
    int Reset() override { return device_.Reset(); }

private:
    Device& device_;
};

// The application layers' device hooks.
class IDisplayLayers {
public:
    virtual ~IDisplayLayers() = default;
    virtual void OnDeviceLost() = 0;
    virtual int OnDeviceReset() = 0;
};

// The window operations of the full-screen switch.
class IDisplayWindow {
public:
    virtual ~IDisplayWindow() = default;
    // Leaving full screen: the windowed frame of that client size, at the saved placement's
    // top-left, becomes the saved normal position; restoreStyle puts the saved style back.
    virtual void PrepareWindowedFrame(int32_t width, int32_t height, bool restoreStyle) = 0;
    // Entering full screen: save placement and styles, hide, make it a popup.
    virtual void EnterFullScreenStyle() = 0;
    // Windowed to windowed: resize the client area, then save placement and styles.
    virtual void ResizeClient(int32_t width, int32_t height) = 0;
    // Put the saved placement back and the saved topmost state.
    virtual void RestorePlacement() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;
    virtual void Focus() = 0;
    // Full screen keeps the display awake; windowed lets it sleep.
    virtual void KeepDisplayAwake(bool on) = 0;
    virtual void GetDesktopSize(int32_t* width, int32_t* height) const = 0;
};

class DisplayControl {
public:
    DisplaySettings* GetDisplaySettings() { return &requested_; }
    const DisplaySettings& GetRequested() const { return requested_; }
    void SetDisplaySettings(const DisplaySettings& settings) {
        requested_ = settings;
        changed_ = 1;
    }
    bool IsDeviceLost() const { return deviceLost_ != 0; }
    bool IsJustReset() const { return justReset_ != 0; }
    bool IsWaitingForDevice() const { return waitingForDevice_ != 0; }
    void SetWaitOnResetFailure(int32_t flag) {
        waitOnResetFailure_ = flag & 0xFF;
        waitingForDevice_ = 0;
    }
    // A frame is drawn (not only discarded) when the device is neither lost nor just reset.
    bool ShouldDraw() const { return deviceLost_ == 0 && justReset_ == 0; }
    // Called after each frame's drawing: the one frame after a reset has gone.
    void FrameDrawn() { justReset_ = 0; }

    // Once per frame, window part first; without a window only the device part runs.
    int ApplyDisplayChanges(IDisplayDevice& device, IDisplayLayers& layers, IDisplayWindow* window);
    // The device part alone.
    int ApplyToDevice(IDisplayDevice& device, IDisplayLayers& layers, IDisplayWindow* window);

    DisplayViewport& Viewport() { return viewport_; }
    const DisplayViewport& Viewport() const { return viewport_; }

private:
    DisplaySettings requested_;
    int32_t changed_ = 0;
    int32_t deviceLost_ = 0;
    int32_t justReset_ = 0;
    int32_t waitOnResetFailure_ = 0;
    int32_t waitingForDevice_ = 0;
    DisplayViewport viewport_;
};

// The display-adjustment pass: every frame ends with the back buffer copied to a target and
// drawn back through the gamma exponent of the current display settings.
class DisplayOverlay {
public:
    using Submit = std::function<void(CommandArena*, int32_t order)>;
    static constexpr uint32_t kArenaWords = 256;
    static constexpr uint32_t kArenaLists = 16;

    ~DisplayOverlay() { Release(); }
    int Create();
    void Record(const Submit& submit);
    void Release();

    CommandArena* GetArena() { return &arena_; }
    Texture* GetTexture() const { return texture_; }
    Surface* GetSurface() const { return surface_; }

private:
    CommandArena arena_;
    CommandBuffer buffer_;
    Texture* texture_ = nullptr;
    Surface* surface_ = nullptr;
};

}  // namespace Prelk::Afx
