// The gamepad manager: twelve gamepad slots, the four XInput users in slots 0-3 and the
// DirectInput game controllers that are not XInput devices in slots 4-11, each read into one
// 32-bit pad button word with edges, auto-repeat, dead-zoned sticks, triggers and rumble.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "input/em_input_device_manager.h"

namespace Prelk::WinInput {
class IDirectInputDevice8W;
class IDirectInputEffect;
}  // namespace Prelk::WinInput

namespace Prelk::Eva {

constexpr int kEmGamepadMaxSlots = 12;
constexpr int kEmXInputSlots = 4;
constexpr int kEmGamepadNameSize = 256;

// Input codes of a button map entry; 0 is unmapped.
constexpr uint32_t kEmCodeAxis = 0x10000;      // | (0x100 << axis), axis 0-5 = X, Y, Z, Rx, Ry, Rz
constexpr uint32_t kEmCodeHat = 0x20000;       // | (direction bits << 8)
constexpr uint32_t kEmCodeSlider = 0x40000;    // analog only
constexpr uint32_t kEmCodeButton = 0x80000;    // | button number
constexpr uint32_t kEmCodeAxisNegative = 0x2;  // digital test of an axis below -threshold
constexpr uint32_t EmAxisCode(int axis) {
    return kEmCodeAxis | (0x100u << axis);
}
constexpr uint32_t EmButtonCode(int button) {
    return kEmCodeButton | static_cast<uint32_t>(button);
}

// How a DirectInput slot's objects fill the pad button word: entries 0-3 the sticks (analog),
// 4 the hat (bits 0-3), 5-8 up/down/left/right, 9-10 bits 8-9, 11-26 bits 16-31, 27 the slider.
struct EmButtonMap {
    uint32_t entries[28] = {};
};
static_assert(sizeof(EmButtonMap) == 112);

// Direction bits of the first point-of-view hat value: 1 up, 2 down, 4 left, 8 right.
uint32_t EmHatDirections(uint32_t pov);
// A raw stick value after the XInput dead zone (-10000..10000).
int EmXInputStickValue(int16_t raw, int deadZone);
// A DirectInput stick value (already in -10000..10000) after the dead zone.
int EmDirectInputStickValue(int value, int deadZone);
// Whether a product word (product id << 16 | vendor id) belongs to an XInput device.
bool EmIsXInputDevice(uint32_t productWord);

struct EmGamepadSlot {
    int state = 0;  // 1 connected, 0 not connected, -1 read error
    uint32_t pressed = 0;
    uint32_t released = 0;
    uint32_t held = 0;
    uint32_t repeat = 0;
    int repeatCounters[32] = {};
    int sticks[4] = {};  // left X, left Y, right X, right Y; Y up positive
    int leftTrigger = 0;
    int rightTrigger = 0;
    int slider = 0;
    // The last XInput state (slots 0-3) or DirectInput joystick state (slots 4-11).
    alignas(4) uint8_t raw[80] = {};
    // Set by ClearStates: the next XInput poll decodes the state even when its packet number is
    // unchanged, so a button held through the clear reads as held again, not as released.
    bool decodeNextPacket = false;
};

class EmGamepadManager : public EmInputDeviceManager {
public:
    static EmGamepadManager* GetInstance();
    EmGamepadManager();
    ~EmGamepadManager() override;

    int Initialize() override;
    void Finalize() override;
    void Update() override;
    void Refresh() override;
    void ReleaseDevices() override;
    int GetDeviceClass() const override { return 0; }
    int GetDeviceCount() const override { return slotCount_; }
    int GetMaxDeviceCount() const override { return kEmGamepadMaxSlots; }

    int ReservedQueryA(int) const { return 0; }
    int GetDeviceState(int slot) const;
    // Null at or beyond the slot count.
    const char* GetDeviceName(int slot);
    void SetDeviceName(int slot, const char* text);
    bool ReservedQueryB(int) const { return false; }
    // The product GUID as its 16 bytes; all zero without a device.
    void GetProductGuid(int slot, uint8_t* out16) const;
    void ReservedClear(int* out) const;
    uint32_t GetHeld(int slot) const;
    uint32_t GetPressed(int slot) const;
    uint32_t GetReleased(int slot) const;
    uint32_t GetRepeat(int slot) const;
    int GetStickLeftX(int slot) const { return Stick(slot, 0); }
    int GetStickLeftY(int slot) const { return Stick(slot, 1); }
    int GetStickRightX(int slot) const { return Stick(slot, 2); }
    int GetStickRightY(int slot) const { return Stick(slot, 3); }
    // 8 right / 4 left, or-ed with 1 up / 2 down.
    int GetRightStickDirections(int slot) const;
    int GetRawAxisX(int slot) const { return RawAxis(slot, 0); }
    int GetRawAxisY(int slot) const { return RawAxis(slot, 1); }
    int GetRawAxisZ(int slot) const { return RawAxis(slot, 2); }
    int GetRawAxisRx(int slot) const { return RawAxis(slot, 3); }
    int GetRawAxisRy(int slot) const { return RawAxis(slot, 4); }
    int GetRawAxisRz(int slot) const { return RawAxis(slot, 5); }
    void GetAnalogRange(int* out2) const;
    // Kind 4 left, 5 right.
    int GetTrigger(int slot, int kind) const;
    int ReservedQueryC(int, int) const { return 0; }
    void SetRepeat(int delay, int interval);
    void SetAnalogThresholds(int deadZone, int threshold);
    void InjectButtons(int slot, uint32_t word);
    // Motor values left and right.
    void SetVibration(int slot, const uint32_t* motors);
    int SupportsVibration() const { return 1; }
    void SetButtonMap(int slot, const EmButtonMap* map);
    void SetDeviceTag(int slot, int value);
    int GetDeviceTag(int slot) const;
    void SetDeviceSubTag(int slot, int value, int which);
    int GetDeviceSubTag(int slot, int which) const;
    int GetConnectedCount() const;
    int GetXInputSlotCount() const;
    void SetListEntry(int index, int value);
    int GetListEntry(int index) const;
    void ClearStates();
    int GetXInputSubType(int slot) const;

    // For inspection.
    const EmButtonMap& GetButtonMap(int slot) const { return maps_[Clamp(slot)]; }
    const EmGamepadSlot& GetSlot(int slot) const { return slots_[Clamp(slot)]; }
    bool HasObject(int slot, int object) const;
    bool IsSetUp() const { return setUp_ != 0; }

private:
    static int Clamp(int slot) { return slot < 0 || slot >= kEmGamepadMaxSlots ? 0 : slot; }
    bool InUse(int slot) const { return slot >= 0 && slot < slotCount_; }
    bool Connected(int slot) const { return InUse(slot) && slots_[slot].state == 1; }
    int Stick(int slot, int index) const;
    int RawAxis(int slot, int axis) const;
    void ClearSlotInput(EmGamepadSlot& s);
    bool PollXInput(int slot);
    bool PollDirectInput(int slot);
    void ApplyRepeat(EmGamepadSlot& s) const;
    void FinishWord(EmGamepadSlot& s, uint32_t word);
    bool DigitalOn(int slot, uint32_t code) const;
    int AnalogValue(int slot, uint32_t code) const;
    int AddDirectInputDevice(const void* instance);

    std::array<WinInput::IDirectInputDevice8W*, kEmGamepadMaxSlots> devices_{};
    std::array<WinInput::IDirectInputEffect*, kEmGamepadMaxSlots> effects_{};
    std::array<int, kEmGamepadMaxSlots> tags_{};
    std::array<std::array<int, kEmGamepadMaxSlots>, 2> subTags_{};
    std::array<std::array<char, kEmGamepadNameSize>, kEmGamepadMaxSlots> names_{};
    int slotCount_ = kEmXInputSlots;
    int repeatDelay_ = 30;
    int repeatInterval_ = 5;
    int deadZone_ = 2500;
    int threshold_ = 3000;
    std::array<EmGamepadSlot, kEmGamepadMaxSlots> slots_{};
    std::array<std::array<uint8_t, 24>, kEmGamepadMaxSlots> presence_{};
    std::array<EmButtonMap, kEmGamepadMaxSlots> maps_{};
    int setUp_ = 0;
    std::array<uint8_t, kEmGamepadMaxSlots> fewButtons_{};
    std::array<uint8_t, kEmGamepadMaxSlots> hasSlider_{};
    std::vector<int> list_;
};

}  // namespace Prelk::Eva
