// The DirectInput mouse manager: up to eight pointer devices (the system mouse first, then each
// mouse), eight buttons each with edges and auto-repeat, and the motion of the last poll.
#pragma once

#include <array>
#include <cstdint>

#include "input/em_input_device_manager.h"

namespace Prelk::WinInput {
class IDirectInputDevice8W;
}

namespace Prelk::Eva {

constexpr int kEmMouseMaxSlots = 8;

struct EmMouseSlot {
    int state = 0;           // 1 connected, 0 not acquired, -1 read error
    int32_t motion[3] = {};  // X, Y, wheel
    uint8_t buttons[8] = {};
    uint32_t held = 0;
    uint32_t pressed = 0;
    uint32_t released = 0;
    uint32_t repeat = 0;
    int repeatCounters[8] = {};
};

class EmMouseManager : public EmInputDeviceManager {
public:
    static EmMouseManager* GetInstance();
    EmMouseManager() = default;
    ~EmMouseManager() override;

    int Initialize() override;
    void Finalize() override;
    void Update() override;
    void Refresh() override;
    void ReleaseDevices() override;
    int GetDeviceClass() const override { return 2; }
    int GetDeviceCount() const override { return slotCount_; }
    int GetMaxDeviceCount() const override { return kEmMouseMaxSlots; }

    int GetDeviceState(int slot) const;
    // X, Y and wheel motion of a connected slot, zeros otherwise; nothing for null.
    void GetMotion(int slot, int* out3) const;
    uint32_t GetHeld(int slot) const;
    uint32_t GetPressed(int slot) const;
    uint32_t GetReleased(int slot) const;
    uint32_t GetRepeat(int slot) const;
    void SetRepeat(int delay, int interval);

private:
    bool Connected(int slot) const {
        return slot >= 0 && slot < slotCount_ && slots_[slot].state == 1;
    }
    int AddDevice(const void* instance);

    std::array<WinInput::IDirectInputDevice8W*, kEmMouseMaxSlots> devices_{};
    int slotCount_ = 0;
    int repeatDelay_ = 30;
    int repeatInterval_ = 5;
    std::array<EmMouseSlot, kEmMouseMaxSlots> slots_{};
    int setUp_ = 0;
};

}  // namespace Prelk::Eva
