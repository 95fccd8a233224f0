// What the pad system asks of the layers around it: the platform application (focus, cursor,
// frame time), the platform services (callbacks, overlay, active pad), the root scene's option
// data, and the test harness when it drives or records the pads. The application installs
// both; without them the pad system runs as without a window, platform services or harness.
#pragma once

#include <cstdint>
#include <functional>

namespace Prelk::Pad {

class ISystemHost {
public:
    virtual ~ISystemHost() = default;
    // Runs the platform services' pending callbacks (the overlay callback among them).
    virtual void RunPlatformCallbacks() = 0;
    // The platform services started.
    virtual bool HasPlatformServices() = 0;
    // A foreground window exists and, when the platform application exists, it is the
    // application's window and that window is active.
    virtual bool IsGameInForeground() = 0;
    // The platform overlay is shown now.
    virtual bool IsOverlayActive() = 0;
    // Frame delta of the platform application's frame timer, in seconds.
    virtual float GetFrameDeltaSeconds() = 0;
    virtual bool IsCursorVisible() = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // True only when the root scene and its option data exist and the latest-edition balance
    // is switched off there.
    virtual bool IsLatestEditionOff() = 0;
    // Tells the platform services which pad is active.
    virtual void SetActivePad(int pad) = 0;
    // Registers the overlay-shown/closed handler (replacing an earlier one); a null function
    // unregisters it.
    virtual void SetOverlayHandler(std::function<void(bool active)> handler) = 0;
};

// Kinds of ITestInput::GetPadInput.
enum TestPadInputKind : int {
    kTestPadHeld = 0,
    kTestPadPressed = 1,
    kTestPadReleased = 2,
    kTestPadRepeat = 3,
};

// The test harness's pad seam.
class ITestInput {
public:
    virtual ~ITestInput() = default;
    // Steps the running test once per pad update, before any device is read.
    virtual void Update() = 0;
    // While true every gamepad word comes from GetPadInput and devices count as present.
    virtual bool IsInjectingPadInput() const = 0;
    // The injected pad button word of gamepad slot 0 or 1 (others 0).
    virtual uint32_t GetPadInput(int slot, int kind) const = 0;
    // While true the update ends by handing player 0's held game buttons to RecordPadInput.
    virtual bool IsRecordingPadInput() const = 0;
    virtual void RecordPadInput(uint32_t gameButtons, bool skip) = 0;
};

}  // namespace Prelk::Pad
