// The DirectInput mouse manager.
#include "input/em_mouse_manager.h"

#include <cstring>

#include "shim/input/dinput.h"

namespace Prelk::Eva {

namespace WI = WinInput;

EmMouseManager* EmMouseManager::GetInstance() {
    static EmMouseManager instance;
    return &instance;
}

EmMouseManager::~EmMouseManager() {
    ReleaseDevices();
    setUp_ = 0;
}

// Puts the system mouse first, then lets Refresh add the attached mice. Returns 0 on every path,
// so missing devices show only in GetDeviceCount. Once set up, even with no DirectInput interface
// found, further calls do nothing until Finalize clears setUp_.
int EmMouseManager::Initialize() {
    if (setUp_ != 0) return 0;
    EmDirectInput* holder = EmDirectInput::GetInstance();
    WI::IDirectInput8W* di = holder->GetInterface();
    // Without a DirectInput interface there is nothing to list; the class is set up empty.
    if (di != nullptr) {
        WI::IDirectInputDevice8W* device = nullptr;
        if (di->CreateDevice(WI::kGuidSysMouse, &device, nullptr) >= 0 && device != nullptr) {
            devices_[0] = device;
            device->SetDataFormat(&WI::kDataFormatMouse2);
            if (holder->GetWindow() != nullptr) {
                device->SetCooperativeLevel(holder->GetWindow(),
                                            WI::kDisclNonExclusive | WI::kDisclForeground);
            }
            // The state of slot 0 stays 0 until the first Update acquires the device, unlike slots
            // filled by AddDevice. If creation fails, slotCount_ stays 0 and the first enumerated
            // mouse takes slot 0.
            ++slotCount_;
        }
    }
    // Must come before Refresh, which returns at once while setUp_ is 0.
    setUp_ = 1;
    Refresh();
    return 0;
}

// Repeated calls add only new mice, as AddDevice skips those it finds already held. Nothing is
// removed here: an unplugged mouse keeps its slot, so slot numbers stay stable until
// ReleaseDevices.
void EmMouseManager::Refresh() {
    if (setUp_ == 0) return;
    WI::IDirectInput8W* di = EmDirectInput::GetInstance()->GetInterface();
    if (di == nullptr) return;
    di->EnumDevices(
        WI::kDi8DevClassPointer,
        [](const WI::DiDeviceInstance* instance, void* self) {
            return static_cast<EmMouseManager*>(self)->AddDevice(instance);
        },
        this, WI::kDiEdflAttachedOnly);
}

int EmMouseManager::AddDevice(const void* instancePtr) {
    const auto* instance = static_cast<const WI::DiDeviceInstance*>(instancePtr);
    if (slotCount_ >= kEmMouseMaxSlots) return WI::kDiEnumStop;
    for (int i = 0; i < slotCount_; ++i) {
        if (devices_[i] == nullptr) continue;
        WI::DiDeviceInstance held;
        // DirectInput rejects the query unless the structure's size is filled in first.
        held.size = sizeof(held);
        if (devices_[i]->GetDeviceInfo(&held) >= 0 && held.guidInstance == instance->guidInstance) {
            return WI::kDiEnumContinue;
        }
    }
    EmDirectInput* holder = EmDirectInput::GetInstance();
    WI::IDirectInputDevice8W* device = nullptr;
    // A pointer device that cannot be opened takes no slot.
    if (holder->GetInterface()->CreateDevice(instance->guidInstance, &device, nullptr) < 0 ||
        device == nullptr) {
        return WI::kDiEnumContinue;
    }
    const int slot = slotCount_;
    devices_[slot] = device;
    device->SetDataFormat(&WI::kDataFormatMouse2);
    if (holder->GetWindow() != nullptr) {
        device->SetCooperativeLevel(holder->GetWindow(),
                                    WI::kDisclNonExclusive | WI::kDisclForeground);
    }
    slots_[slot] = EmMouseSlot{};
    slots_[slot].state = 1;
    ++slotCount_;
    return slotCount_ < kEmMouseMaxSlots ? WI::kDiEnumContinue : WI::kDiEnumStop;
}

void EmMouseManager::Finalize() {
    ReleaseDevices();
    setUp_ = 0;
}

void EmMouseManager::ReleaseDevices() {
    for (int i = 0; i < kEmMouseMaxSlots; ++i) {
        if (devices_[i] != nullptr) {
            devices_[i]->Unacquire();
            devices_[i]->Release();
            devices_[i] = nullptr;
        }
        slots_[i] = EmMouseSlot{};
    }
    slotCount_ = 0;
}

// Takes one sample per slot. Edges and repeat compare it with the sample of the previous call, so
// a second call in the same frame would wipe edges before they are read.
void EmMouseManager::Update() {
    for (int i = 0; i < slotCount_; ++i) {
        EmMouseSlot& s = slots_[i];
        WI::IDirectInputDevice8W* device = devices_[i];
        // Foreground access is lost when the window leaves the foreground, so each call acquires
        // again; on a device already acquired this has no effect. Clearing the slot also forgets
        // held, so a button still down when access returns counts as a new press.
        if (device == nullptr || device->Acquire() < 0) {
            s = EmMouseSlot{};
            continue;
        }
        s.state = 1;
        device->Poll();
        WI::DiMouseState2 state;
        if (device->GetDeviceState(sizeof(state), &state) < 0) {
            s = EmMouseSlot{};
            s.state = -1;
            continue;
        }
        s.motion[0] = state.x;
        s.motion[1] = state.y;
        s.motion[2] = state.z;
        std::memcpy(s.buttons, state.buttons, sizeof(s.buttons));
        uint32_t held = 0;
        for (int b = 0; b < 8; ++b) {
            if (state.buttons[b] != 0) held |= 1u << b;
        }
        // Both edges need the old s.held, so it is replaced last. With old 0x1 and new 0x2,
        // pressed is 0x2 and released is 0x1.
        s.pressed = held & ~s.held;
        s.released = s.held & ~held;
        s.held = held;
        s.repeat = 0;
        // An interval of 0 or less turns repeat off, the pulse on the press frame included, and
        // keeps the modulo below from dividing by zero.
        if (repeatInterval_ <= 0) continue;
        for (int b = 0; b < 8; ++b) {
            const uint32_t bit = 1u << b;
            if (s.pressed & bit) {
                s.repeatCounters[b] = 0;
                s.repeat |= bit;
            }
            if (s.held & bit) {
                // The press frame counts as the first frame of holding.
                const int counter = ++s.repeatCounters[b];
                // With delay 30 and interval 5 this passes at counter 30, 35, 40; the press frame,
                // at counter 1, has already set the bit above.
                if (counter >= repeatDelay_ && (counter - repeatDelay_) % repeatInterval_ == 0) {
                    s.repeat |= bit;
                }
            }
        }
    }
}

int EmMouseManager::GetDeviceState(int slot) const {
    return slot >= 0 && slot < slotCount_ ? slots_[slot].state : 0;
}

void EmMouseManager::GetMotion(int slot, int* out3) const {
    if (out3 == nullptr) return;
    for (int i = 0; i < 3; ++i) out3[i] = Connected(slot) ? slots_[slot].motion[i] : 0;
}

uint32_t EmMouseManager::GetHeld(int slot) const {
    return Connected(slot) ? slots_[slot].held : 0;
}
uint32_t EmMouseManager::GetPressed(int slot) const {
    return Connected(slot) ? slots_[slot].pressed : 0;
}
uint32_t EmMouseManager::GetReleased(int slot) const {
    return Connected(slot) ? slots_[slot].released : 0;
}
uint32_t EmMouseManager::GetRepeat(int slot) const {
    return Connected(slot) ? slots_[slot].repeat : 0;
}

// Both values count Update calls, not milliseconds. A button already down keeps its counter, so
// new values apply to the hold in progress.
void EmMouseManager::SetRepeat(int delay, int interval) {
    repeatDelay_ = delay;
    repeatInterval_ = interval;
}

}  // namespace Prelk::Eva
