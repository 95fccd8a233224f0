// The inner application layer: the game. Starts the game's services, runs the per-frame update
// and render, keeps the frame step, mutes the game while its window has no focus, and turns
// window messages into cursor, key and exit requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/app_pad_host.h"
#include "app/app_platform_host.h"
#include "platform/afx_ievent.h"

namespace Prelk {

// The largest frame step handed to the game, in 60 Hz frames.
constexpr float kMaximumFrameStep = 2.0f;

// The two black bars that frame a 5:4 screen as 16:12 with margins; none for other shapes.
struct LetterboxBars {
    bool draw = false;
    float top0 = 0.0f, top1 = 0.0f;        // first bar, y range
    float bottom0 = 0.0f, bottom1 = 0.0f;  // second bar, y range
};
LetterboxBars ComputeLetterboxBars(int32_t screenWidth, int32_t screenHeight);

// The frame step from the application timer's frame time (seconds), in 60 Hz frames, capped.
float FrameStepFromDelta(float deltaSeconds);
// 16.16 fixed point, truncated.
int32_t FrameStepToFixed(float step);

// Session notices of WM_WTSSESSION_CHANGE.
constexpr uintptr_t kWtsConsoleConnect = 1;
constexpr uintptr_t kWtsConsoleDisconnect = 2;
constexpr uintptr_t kWtsSessionLock = 7;
constexpr uintptr_t kWtsSessionUnlock = 8;
constexpr uintptr_t kSysCommandCaptionDrag = 0xF012;
// The longest composition typed into a text field.
constexpr size_t kCompositionUnits = 64;

class UserApp : public Afx::IEvent {
public:
    UserApp() = default;

    void OnStart(int32_t mode, int32_t parameter) override;
    void OnUpdate(int32_t mode) override;
    void OnEnd(int32_t mode) override;
    void OnFrameEnd() override;
    void OnNotify() override;
    int32_t OnCommandLine(int32_t argc, char** argv) override;
    int32_t OnInitialize(Afx::AppSettings& settings) override;
    void OnTerminate() override;
    void OnDeviceLost() override;
    int32_t OnDeviceReset() override;
    int32_t OnRegisterConfig(Afx::ConfigStore* store) override;
    int32_t OnSaveConfig(Afx::ConfigStore* store) override;
    int32_t OnWindowMessage(Afx::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) override;

    // The focus rules: sound and movies follow whether the game window has the focus.
    void ApplyFocus(bool focused);

    int32_t GetWindowActive() const { return windowActive_; }
    int32_t IsUserSessionConnected() const { return userSessionConnected_; }
    int32_t IsWindowDragging() const { return windowDragging_; }
    int32_t IsMutedByFocus() const { return mutedByFocus_; }
    int32_t HasCompositionEnded() const { return compositionEnded_; }
    AppPadHost* GetPadHost() { return &padHost_; }

private:
    void DrawLetterbox();
    // Types an input-method string into the focused text field in place of the composition
    // shown; keep leaves it as the composition shown.
    void TypeComposition(const std::u16string& text, bool keep);
    // The root controller runs "Boot", which leads to the root scene "Game".
    void StartBoot();
    void StopScenes();
    // The frame step in 60 Hz frames: the effective game speed when one is set, else the
    // application timer's frame time, capped.
    static float CurrentFrameStep();

    // The pad system's and the platform services' views of the game; installed from OnStart
    // to OnEnd.
    AppPadHost padHost_;
    AppPlatformHost platformHost_;

    int32_t windowActive_ = 0;
    int32_t userSessionConnected_ = 1;
    int32_t windowDragging_ = 0;
    intptr_t lastMousePosition_ = 0;
    int32_t mutedByFocus_ = 0;
    int32_t compositionEnded_ = 0;
    char16_t compositionText_[kCompositionUnits + 1] = {};
};

}  // namespace Prelk
