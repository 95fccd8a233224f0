// The raw keyboard events the window procedure hands to the keyboard manager: one record per
// keyboard input message, and the flag that says the set of input devices changed.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk::Afx {

struct RawKeyEvent {
    uint16_t makeCode = 0;
    uint16_t flags = 0;  // kRawKeyReleased set: the key went up
    uint16_t reserved = 0;
    uint16_t virtualKey = 0;  // after the window procedure's left/right and keypad remapping
    uint32_t message = 0;
    uint32_t extraInformation = 0;
    void* device = nullptr;  // raw-input device handle of the keyboard
};

constexpr uint16_t kRawKeyReleased = 0x1;

// The platform application's raw keyboard events and input-devices-changed flag. The window
// procedure appends and raises; the keyboard manager consumes the events and clears the flag
// when it has listed the keyboards again. Main thread only.
struct RawKeyboardInput {
    std::vector<RawKeyEvent> events;
    int inputDevicesChanged = 0;

    // Keyboard WM_INPUT, after the remapping of the virtual key.
    void OnRawKeyEvent(const RawKeyEvent& event) { events.push_back(event); }
    // WM_INPUT_DEVICE_CHANGE, and the application layer after a graphics device reset.
    void OnInputDeviceChange() { inputDevicesChanged = 1; }
};

}  // namespace Prelk::Afx
