// Viewport fitting, the display-change and device-reset state machine, and the
// display-adjustment pass.
#include "platform/afx_display.h"

#include "platform/afx_gpu_resource.h"
#include "platform/afx_immediate_draw.h"
#include "platform/error_codes.h"

namespace Prelk::Afx {

// ---- viewport ----

void DisplayViewport::SetScreenRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (x < 0 || y < 0 || width < 0 || height < 0) return;
    screen_[0] = x;
    screen_[1] = y;
    screen_[2] = width;
    screen_[3] = height;
    Recalculate();
}

void DisplayViewport::SetContentSize(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return;
    // The content size shares storage with the viewport size, so it survives only in
    // kViewportCentre. In the other modes Recalculate overwrites it at once with the screen size,
    // so the mode has to be set first.
    viewport_[2] = width;
    viewport_[3] = height;
    Recalculate();
}

void DisplayViewport::SetAspectMode(int32_t mode) {
    if (mode < kAspectAuto || mode > kAspect16x10) return;
    aspectMode_ = mode;
    Recalculate();
}

void DisplayViewport::SetViewportMode(int32_t mode) {
    if (mode < kViewportCentre || mode > kViewportFillAspect) return;
    viewportMode_ = mode;
    Recalculate();
}

void DisplayViewport::Recalculate() {
    // The division truncates toward zero and the origin may be negative: content 1001 wide on an
    // 800-wide screen gives -201 / 2 = -100.
    auto centre = [this] {
        viewport_[0] = screen_[0] + (screen_[2] - viewport_[2]) / 2;
        viewport_[1] = screen_[1] + (screen_[3] - viewport_[3]) / 2;
    };
    if (viewportMode_ != kViewportCentre) {
        // Starting again from the full screen keeps repeated fits from shrinking an already fitted
        // rectangle.
        for (int i = 0; i < 4; ++i) viewport_[i] = screen_[i];
    } else {
        centre();
    }
    switch (aspectMode_) {
        case kAspect4x3:
            aspect_ = 4.0f / 3.0f;
            break;
        case kAspect16x9:
            aspect_ = 16.0f / 9.0f;
            break;
        case kAspect16x10:
            aspect_ = 1.6f;
            break;
        default:
            aspect_ = viewport_[3] != 0
                          ? static_cast<float>(viewport_[2]) / static_cast<float>(viewport_[3])
                          : 0.0f;
            break;
    }
    // Leaving here for kAspectAuto also keeps a zero aspect, the result of a zero height, out of
    // the division below.
    if (aspectMode_ == kAspectAuto || viewportMode_ != kViewportFillAspect) return;
    const float inverse = 1.0f / aspect_;
    // On 1920x1080 at 4:3, 1920 * 0.75 = 1440 exceeds 1080, so the width is cut to 1440. On
    // 1280x1024 at 16:9 the matching height is 720, which fits, so the width stays and only the
    // height shrinks.
    if (static_cast<float>(viewport_[2]) * inverse > static_cast<float>(viewport_[3]))
        viewport_[2] = static_cast<int32_t>(aspect_ * static_cast<float>(viewport_[3]));
    viewport_[3] = static_cast<int32_t>(static_cast<float>(viewport_[2]) * inverse);
    centre();
}

// ---- display changes and device reset ----

int DisplayControl::ApplyDisplayChanges(IDisplayDevice& device, IDisplayLayers& layers,
                                        IDisplayWindow* window) {
    // All three are taken before ApplyToDevice, which clears changed_, may rewrite requested_ and
    // changes what the device reports. The window steps after it still need the old full-screen
    // state.
    const DisplaySettings cur = device.GetDisplaySettings();
    const DisplaySettings req = requested_;
    const bool changed = changed_ != 0;
    if (changed && window) {
        // This branch also covers full screen to full screen; restoreStyle is then false, so the
        // windowed style is not put back.
        if (cur.fullScreen) {
            window->PrepareWindowedFrame(static_cast<int32_t>(req.width),
                                         static_cast<int32_t>(req.height), !req.fullScreen);
        } else if (req.fullScreen) {
            window->EnterFullScreenStyle();
        } else {
            window->ResizeClient(static_cast<int32_t>(req.width), static_cast<int32_t>(req.height));
        }
    }
    const int r = ApplyToDevice(device, layers, window);
    // A lost device still lets the window steps finish and is reported as 0; any other error
    // returns before them.
    if (r != 0 && r != kErrDeviceLost) return r;
    if (!changed || !window) return 0;
    if (cur.fullScreen && !req.fullScreen) window->RestorePlacement();
    if (!window->IsVisible()) window->Show();
    if (req.fullScreen) {
        window->Focus();
        window->KeepDisplayAwake(true);
    } else {
        window->KeepDisplayAwake(false);
    }
    return 0;
}

int DisplayControl::ApplyToDevice(IDisplayDevice& device, IDisplayLayers& layers,
                                  IDisplayWindow* window) {
    if (changed_) {
        // Cleared first, so that the desktop-size retry further down can set it again for the next
        // call.
        changed_ = 0;
        device.SetDisplaySettings(requested_);
        // What the device accepted (clamped, nearest mode) is what is asked for from now on.
        requested_ = device.GetDisplaySettings();
        waitingForDevice_ = 0;
    }
    if (device.NeedsReset() && !waitingForDevice_) {
        // The layers are told before the reset because Direct3D 9 fails a reset while default-pool
        // resources are still held. The lock is dropped before their OnDeviceReset runs.
        device.Lock();
        layers.OnDeviceLost();
        // Only a reset that the layers also complete clears this, so each failure path below
        // leaves ShouldDraw false.
        deviceLost_ = 1;
        const int rc = device.Reset();
        device.Unlock();
        if (rc == 0) {
            const DisplaySettings now = device.GetDisplaySettings();
            viewport_.SetScreenRect(0, 0, static_cast<int32_t>(now.width),
                                    static_cast<int32_t>(now.height));
            const int r = layers.OnDeviceReset();
            if (r != 0) return r;
            deviceLost_ = 0;
            justReset_ = 1;
            return 0;
        }
        // The real code is replaced by kErrDeviceLost, and later calls skip the reset until new
        // settings are applied or SetWaitOnResetFailure is called.
        if (waitOnResetFailure_) {
            device.OnResetFailed();
            waitingForDevice_ = 1;
            return kErrDeviceLost;
        }
        if (requested_.fullScreen && rc != kErrDeviceLost && window) {
            int32_t w = 0, h = 0;
            window->GetDesktopSize(&w, &h);
            // This comparison bounds the fallback: once the desktop size itself has failed, the
            // reset code is returned instead of another retry.
            if (static_cast<uint32_t>(w) != requested_.width ||
                static_cast<uint32_t>(h) != requested_.height) {
                // One more try next frame, at the desktop's own resolution.
                requested_.width = static_cast<uint32_t>(w);
                requested_.height = static_cast<uint32_t>(h);
                device.OnResetFailed();
                changed_ = 1;
                return kErrDeviceLost;
            }
        }
        return rc;
    }
    if (device.IsDeviceLost()) deviceLost_ = 1;
    return 0;
}

// ---- display-adjustment pass ----

int DisplayOverlay::Create() {
    if (arena_.Init(kArenaWords, kArenaLists) != 0) return kErrOutOfMemory;
    int r = buffer_.Init();
    if (r != 0) return r;
    buffer_.SetArena(&arena_);
    TextureDesc desc;
    desc.width = 0;
    desc.height = 0;
    desc.format = 0;
    desc.mipLevels = 1;
    desc.type = kTextureType2D;
    desc.flags = kTextureRenderTarget;
    desc.scale = 1.0f;  // the back buffer's size, again after every reset
    r = CreateTexture(desc, &texture_);
    if (r != 0) return r;
    return CreateSurfaceFromTexture(texture_, 0, 0, &surface_);
}

void DisplayOverlay::Record(const Submit& submit) {
    // The key is the largest 32-bit value, which places this list last in the frame. If recording
    // is skipped, submit below still runs.
    if (texture_ && surface_ && buffer_.Begin(0xFFFFFFFFu) == 0) {
        const Device& device = Device::GetInstance();
        const DisplaySettings* s = device.GetDisplaySettings();
        const auto w = static_cast<int32_t>(s->width);
        const auto h = static_cast<int32_t>(s->height);
        buffer_.RestoreBackBuffer();
        buffer_.StretchRect(device.GetBackBuffer(), nullptr,
                            static_cast<D3D9::Surface*>(surface_->GetD3DObject()), nullptr, 1);
        // The drawing helpers below take no buffer argument, so the target buffer has to be set
        // before them. It stays set after this method returns.
        SetDrawCommandBuffer(&buffer_);
        SetDebugCommandBuffer(&buffer_);
        SetScreenSize(w, h);
        SetVSScreenMatrix();
        BindShaderSet(7);
        const float g = s->adjustment;
        // The exponent goes to red, green and blue, while alpha gets 1: an adjustment of 0.8 is
        // sent as (0.8, 0.8, 0.8, 1).
        const float gamma[4] = {g, g, g, 1.0f};
        buffer_.SetPixelShaderConstantF(0, gamma, 1);
        buffer_.SetZEnable(0);
        buffer_.SetZWriteEnable(0);
        buffer_.SetBlendState(0, kBlendOff);
        buffer_.SetTexture(0, texture_);
        buffer_.SetSamplerFilter(0, 0x10101);  // point sampling throughout
        DrawTexturedRect({0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)},
                         {0.0f, 0.0f, 1.0f, 1.0f}, 0xFF000000u, 0.0f);
        buffer_.End();
    }
    if (submit) submit(&arena_, 2);
}

void DisplayOverlay::Release() {
    // The buffer holds a pointer to the arena, so it is ended first. The pointers are nulled
    // because the destructor calls this again after an explicit Release.
    buffer_.Term();
    arena_.Free();
    if (surface_) surface_->Release();
    if (texture_) texture_->Release();
    surface_ = nullptr;
    texture_ = nullptr;
}

}  // namespace Prelk::Afx
