// The keyboard manager: up to eight keyboard slots with one state byte per virtual key, read
// from the raw keyboard events of the platform application. With "SYSTEM/MultipleKeyboards" off
// every keyboard drives every slot (two players share one keyboard); with it on each slot
// listens to its own keyboard only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "input/em_input_device_manager.h"

namespace Prelk::Eva {

constexpr int kEmKeyboardMaxSlots = 8;
constexpr int kEmKeyCount = 256;

// Key state byte bits.
constexpr uint8_t kEmKeyHeld = 0x80;
constexpr uint8_t kEmKeyPressed = 0x40;
constexpr uint8_t kEmKeyReleased = 0x20;
constexpr uint8_t kEmKeyRepeat = 0x10;

struct EmKeyboardSlotState {
    int state = 0;  // 1 once polled
    int repeatCounters[kEmKeyCount] = {};
    uint8_t keys[kEmKeyCount] = {};
};

// One keyboard slot's device: its raw-input registration, name, information and handle, the
// values callers keep per device, and which keys are down.
struct EmKeyboardDevice {
    uint16_t usagePage = 1;
    uint16_t usage = 6;
    uint32_t registrationFlags = 0;
    std::u16string name;  // at most 255 characters
    std::array<uint8_t, 32> info{};
    void* handle = nullptr;
    int deviceTag = 0;
    int keyTagValue = 0;
    int keyTagKey = -1;
    std::array<uint8_t, kEmKeyCount> keyDown{};
};

class EmKeyboardManager : public EmInputDeviceManager {
public:
    static EmKeyboardManager* GetInstance();
    // Reads "SYSTEM/MultipleKeyboards" through the input host.
    EmKeyboardManager();
    ~EmKeyboardManager() override;

    int Initialize() override;
    void Finalize() override;
    void Update() override;
    // Nothing: the keyboards are listed through raw input only.
    void Refresh() override {}
    void ReleaseDevices() override {}
    int GetDeviceClass() const override { return 1; }
    int GetDeviceCount() const override { return slotCount_; }
    int GetMaxDeviceCount() const override { return kEmKeyboardMaxSlots; }

    uint8_t GetKeyState(int slot, int virtualKey) const;
    // Stored only when both are at least 0; an interval of 0 switches auto-repeat off.
    void SetRepeat(int delay, int interval);
    int GetDeviceState(int slot) const;
    void SetDeviceTag(int slot, int value);
    int GetDeviceTag(int slot) const;
    void SetKeyTag(int slot, int value, int key);
    int FindKeyTag(int slot, int key) const;
    // Clears every key of every keyboard: a key held now must be pressed again.
    void ClearStates();
    // Whether any keyboard holds the key down (as of the last update).
    bool IsKeyDown(int virtualKey) const;
    void SetEnabled(uint8_t enabled) { enabled_ = enabled; }
    uint8_t IsEnabled() const { return enabled_; }
    // Null beyond the device records.
    const char* GetDeviceName(int slot) const;
    int GetLastKey(int slot) const;
    bool AnyKeyActive(int slot) const;

    // For inspection.
    int GetRecordCount() const { return static_cast<int>(records_.size()); }
    const EmKeyboardDevice* GetRecord(int index) const;
    bool IsMultipleKeyboards() const { return multipleKeyboards_ != 0; }
    bool IsSetUp() const { return setUp_ != 0; }

private:
    bool InRecords(int slot) const { return slot >= 0 && slot < static_cast<int>(records_.size()); }

    uint8_t enabled_ = 0;
    int slotCount_ = 0;
    int repeatDelay_ = 30;
    int repeatInterval_ = 5;
    std::array<EmKeyboardSlotState, kEmKeyboardMaxSlots> slots_{};
    int setUp_ = 0;
    std::vector<std::string> names_;
    std::vector<EmKeyboardDevice> records_;
    std::vector<EmKeyboardDevice> savedRecords_;
    std::vector<int> lastKeys_;
    uint8_t multipleKeyboards_ = 0;
};

}  // namespace Prelk::Eva
