// The gamepad manager: XInput and DirectInput polling, button maps, auto-repeat and rumble.
#include "input/em_gamepad_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "input/em_input_host.h"
#include "shim/input/device_identity.h"
#include "shim/input/dinput.h"
#include "shim/input/xinput.h"

namespace Prelk::Eva {

namespace WI = WinInput;

namespace {

// Triggers count as pressed beyond this value (0..255).
constexpr int kTriggerThreshold = 30;
constexpr int kAnalogRange = 10000;
// Buttons of a DirectInput controller that take presence flags and default map entries.
constexpr int kMappedButtons = 16;
// Presence flag indices.
constexpr int kPresenceHat = 6;
constexpr int kPresenceSlider = 7;
constexpr int kPresenceButton0 = 8;
// Button map entries.
constexpr int kMapHat = 4;
constexpr int kMapFirstDirection = 5;
constexpr int kMapFirstFaceButton = 11;
constexpr int kMapSlider = 27;
// A few-buttons controller reports at most this many buttons.
constexpr uint32_t kFewButtons = 14;

// The raw state bytes read as the record they hold.
WI::XInputState XState(const EmGamepadSlot& s) {
    WI::XInputState state;
    std::memcpy(&state, s.raw, sizeof(state));
    return state;
}
WI::DiJoyState JoyState(const EmGamepadSlot& s) {
    WI::DiJoyState state;
    std::memcpy(&state, s.raw, sizeof(state));
    return state;
}
static_assert(sizeof(WI::XInputState) <= sizeof(EmGamepadSlot::raw));
static_assert(sizeof(WI::DiJoyState) == sizeof(EmGamepadSlot::raw));

int JoyAxis(const WI::DiJoyState& j, int axis) {
    switch (axis) {
        case 0:
            return j.x;
        case 1:
            return j.y;
        case 2:
            return j.z;
        case 3:
            return j.rx;
        case 4:
            return j.ry;
        case 5:
            return j.rz;
        default:
            return 0;
    }
}

// The axis index (0-5) named by an axis code, -1 when none.
int AxisOfCode(uint32_t code) {
    const uint32_t bits = (code >> 8) & 0x3F;
    for (int a = 0; a < 6; ++a) {
        if (bits & (1u << a)) return a;
    }
    return -1;
}

int Truncated(float v) {
    return std::min(static_cast<int>(v), kAnalogRange);
}

std::string NarrowName(const char16_t* wide, size_t limit) {
    std::string out;
    for (size_t i = 0; wide[i] != 0; ++i) {
        uint32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        std::string bytes;
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
        // Never cut a character in half.
        if (out.size() + bytes.size() > limit) break;
        out += bytes;
    }
    return out;
}

void SetName(std::array<char, kEmGamepadNameSize>& field, const std::string& text) {
    field.fill(0);
    std::memcpy(field.data(), text.data(), std::min<size_t>(text.size(), kEmGamepadNameSize - 1));
}

// Up to four hex digits after `prefix`, 0 when absent or unreadable.
uint32_t HexAfter(const std::u16string& text, std::u16string_view prefix) {
    const size_t at = text.find(prefix);
    if (at == std::u16string::npos) return 0;
    uint32_t value = 0;
    int digits = 0;
    for (size_t i = at + prefix.size(); i < text.size() && digits < 4; ++i, ++digits) {
        const char16_t c = text[i];
        uint32_t d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        value = value * 16 + d;
    }
    return digits == 0 ? 0 : value;
}

struct ObjectScan {
    EmGamepadManager* manager;
    WI::IDirectInputDevice8W* device;
    std::array<uint8_t, 24>* presence;
};

int ObjectCallback(const WI::DiDeviceObjectInstance* object, void* context) {
    auto* scan = static_cast<ObjectScan*>(context);
    const WI::Guid* const axes[6] = {&WI::kGuidXAxis,  &WI::kGuidYAxis,  &WI::kGuidZAxis,
                                     &WI::kGuidRxAxis, &WI::kGuidRyAxis, &WI::kGuidRzAxis};
    const uint32_t instance = WI::DidftGetInstance(object->type);
    for (int a = 0; a < 6; ++a) {
        if (!(object->guidType == *axes[a])) continue;
        (*scan->presence)[a] = 1;
        WI::DiPropRange range;
        range.header.size = sizeof(WI::DiPropRange);
        range.header.headerSize = sizeof(WI::DiPropHeader);
        range.header.how = WI::kDiphById;
        range.header.obj = object->type;
        range.min = -kAnalogRange;
        range.max = kAnalogRange;
        scan->device->SetProperty(WI::kDipropRange, &range.header);
        return WI::kDiEnumContinue;
    }
    if (object->guidType == WI::kGuidPov) {
        if (instance == 0) (*scan->presence)[kPresenceHat] = 1;
    } else if (object->guidType == WI::kGuidButton) {
        if (instance < kMappedButtons) (*scan->presence)[kPresenceButton0 + instance] = 1;
    } else if (object->guidType == WI::kGuidSlider) {
        (*scan->presence)[kPresenceSlider] = 1;
    }
    return WI::kDiEnumContinue;
}

struct EffectScan {
    WI::IDirectInputDevice8W* device;
    WI::IDirectInputEffect** effect;
};

int EffectCallback(const WI::DiEffectInfo* info, void* context) {
    auto* scan = static_cast<EffectScan*>(context);
    uint32_t axes[2] = {WI::kDijofsX, WI::kDijofsY};
    int32_t direction[2] = {0, 0};
    WI::DiConstantForce force{0};
    WI::DiEffect effect;
    effect.size = sizeof(WI::DiEffect);
    effect.flags = WI::kDieffCartesian | WI::kDieffObjectOffsets;
    effect.duration = WI::kInfinite;
    effect.samplePeriod = 0;
    effect.gain = kAnalogRange;
    effect.triggerButton = WI::kDiebNoTrigger;
    effect.triggerRepeatInterval = 0;
    effect.axes = 2;
    effect.axisIdentifiers = axes;
    effect.direction = direction;
    effect.envelope = nullptr;
    effect.typeSpecificParamsSize = sizeof(force);
    effect.typeSpecificParams = &force;
    effect.startDelay = 0;
    scan->device->CreateEffect(info->guid, &effect, scan->effect, nullptr);
    return WI::kDiEnumStop;
}

}  // namespace

uint32_t EmHatDirections(uint32_t pov) {
    if ((pov & 0xFFFF) == 0xFFFF) return 0;
    switch (pov) {
        case 0:
        case 36000:
            return 1;
        case 4500:
            return 9;
        case 9000:
            return 8;
        case 13500:
            return 10;
        case 18000:
            return 2;
        case 22500:
            return 6;
        case 27000:
            return 4;
        case 31500:
            return 5;
        default:
            return 0;
    }
}

int EmXInputStickValue(int16_t raw, int deadZone) {
    const float s = std::fabs(static_cast<float>(raw) / 32767.0f * 10000.0f);
    if (s <= static_cast<float>(deadZone)) return 0;
    const int v = Truncated((s - static_cast<float>(deadZone)) * 10000.0f /
                            static_cast<float>(kAnalogRange - deadZone));
    return raw < 0 ? -v : v;
}

int EmDirectInputStickValue(int value, int deadZone) {
    if (deadZone != 0 && -deadZone <= value && value <= deadZone) return 0;
    const float magnitude = static_cast<float>(std::abs(value));
    const int v = Truncated((magnitude - static_cast<float>(deadZone)) * 10000.0f /
                            static_cast<float>(kAnalogRange - deadZone));
    return value < 0 ? -v : v;
}

bool EmIsXInputDevice(uint32_t productWord) {
    // The scan is of the whole plug-and-play device list: XInput devices carry "IG_" in their
    // device id, with the vendor and product ids after "VID_" and "PID_".
    std::unique_ptr<WI::WmiEnumerator> enumerator;
    if (WI::WmiQueryInstances(WI::kWmiCimV2Namespace, WI::kWmiPnpEntityClass, &enumerator) !=
            WI::kWbemOk ||
        enumerator == nullptr) {
        return false;
    }
    for (;;) {
        std::vector<WI::WmiObject> batch;
        const int32_t r = enumerator->Next(10000, 20, &batch);
        for (const WI::WmiObject& object : batch) {
            const auto id = object.GetString(u"DeviceID");
            if (!id || id->find(u"IG_") == std::u16string::npos) continue;
            const uint32_t vendor = HexAfter(*id, u"VID_");
            const uint32_t product = HexAfter(*id, u"PID_");
            if (product * 65536u + vendor == productWord) return true;
        }
        if (r != WI::kWbemOk) return false;
    }
}

EmGamepadManager* EmGamepadManager::GetInstance() {
    static EmGamepadManager instance;
    return &instance;
}

EmGamepadManager::EmGamepadManager() {
    for (int i = 0; i < kEmXInputSlots; ++i) {
        SetName(names_[i], "ID_X360_CONTROLLER@" + std::to_string(i + 1));
    }
}

EmGamepadManager::~EmGamepadManager() {
    ReleaseDevices();
    setUp_ = 0;
}

int EmGamepadManager::Initialize() {
    if (setUp_ == 0) {
        setUp_ = 1;
        Refresh();
    }
    return 0;
}

void EmGamepadManager::Finalize() {
    ReleaseDevices();
    setUp_ = 0;
}

void EmGamepadManager::Refresh() {
    if (setUp_ == 0) return;
    WI::IDirectInput8W* di = EmDirectInput::GetInstance()->GetInterface();
    if (di == nullptr) return;
    di->EnumDevices(
        WI::kDi8DevClassGameCtrl,
        [](const WI::DiDeviceInstance* instance, void* self) {
            return static_cast<EmGamepadManager*>(self)->AddDirectInputDevice(instance);
        },
        this, WI::kDiEdflAttachedOnly);
}

int EmGamepadManager::AddDirectInputDevice(const void* instancePtr) {
    const auto* instance = static_cast<const WI::DiDeviceInstance*>(instancePtr);
    if (slotCount_ >= kEmGamepadMaxSlots) return WI::kDiEnumStop;
    if (EmIsXInputDevice(instance->guidProduct.data1)) return WI::kDiEnumContinue;
    for (int i = kEmXInputSlots; i < slotCount_; ++i) {
        if (devices_[i] == nullptr) continue;
        WI::DiDeviceInstance held;
        held.size = sizeof(held);
        if (devices_[i]->GetDeviceInfo(&held) >= 0 && held.guidInstance == instance->guidInstance) {
            return WI::kDiEnumContinue;
        }
    }
    const int slot = slotCount_;
    WI::IDirectInputDevice8W* device = nullptr;
    EmDirectInput* holder = EmDirectInput::GetInstance();
    // A controller that cannot be opened takes no slot: every later step needs the device.
    if (holder->GetInterface()->CreateDevice(instance->guidInstance, &device, nullptr) < 0 ||
        device == nullptr) {
        return WI::kDiEnumContinue;
    }
    devices_[slot] = device;
    device->SetDataFormat(&WI::kDataFormatJoystick);
    if (holder->GetWindow() != nullptr) {
        device->SetCooperativeLevel(holder->GetWindow(),
                                    WI::kDisclExclusive | WI::kDisclBackground);
    }
    presence_[slot].fill(0);
    ObjectScan scan{this, device, &presence_[slot]};
    device->EnumObjects(ObjectCallback, &scan,
                        WI::kDidftAxis | WI::kDidftPushButton | WI::kDidftPov);
    EffectScan effects{device, &effects_[slot]};
    effects_[slot] = nullptr;
    device->EnumEffects(EffectCallback, &effects, WI::kDiEftConstantForce);
    SetName(names_[slot], NarrowName(instance->instanceName, kEmGamepadNameSize - 1));
    WI::DiDevCaps caps;
    caps.size = sizeof(caps);
    fewButtons_[slot] = 0;
    if (device->GetCapabilities(&caps) >= 0)
        fewButtons_[slot] = caps.buttons <= kFewButtons ? 1 : 0;

    EmButtonMap map;
    int stick = 0;
    for (int a = 0; a < 6 && stick < 4; ++a) {
        if (presence_[slot][a]) map.entries[stick++] = EmAxisCode(a);
    }
    if (presence_[slot][kPresenceHat]) map.entries[kMapHat] = kEmCodeHat;
    hasSlider_[slot] = 0;
    if (presence_[slot][kPresenceSlider]) {
        map.entries[kMapSlider] = kEmCodeSlider;
        hasSlider_[slot] = 1;
    }
    int entry = kMapFirstFaceButton;
    for (int b = 0; b < kMappedButtons && entry < kMapSlider; ++b) {
        if (presence_[slot][kPresenceButton0 + b]) map.entries[entry++] = EmButtonCode(b);
    }
    maps_[slot] = map;
    slots_[slot] = EmGamepadSlot{};
    slots_[slot].state = 1;
    ++slotCount_;
    return WI::kDiEnumContinue;
}

void EmGamepadManager::ReleaseDevices() {
    for (int i = kEmXInputSlots; i < slotCount_; ++i) {
        if (devices_[i] != nullptr) {
            devices_[i]->Unacquire();
            devices_[i]->Release();
            devices_[i] = nullptr;
        }
        if (effects_[i] != nullptr) {
            effects_[i]->Release();
            effects_[i] = nullptr;
        }
        slots_[i] = EmGamepadSlot{};
        presence_[i].fill(0);
        maps_[i] = EmButtonMap{};
        names_[i].fill(0);
        fewButtons_[i] = 0;
        hasSlider_[i] = 0;
    }
    slotCount_ = kEmXInputSlots;
}

void EmGamepadManager::Update() {
    if (IEmInputHost* host = EmGetInputHost(); host != nullptr && !host->HasInputFocus()) return;
    if (setUp_ == 0) return;
    for (int i = 0; i < slotCount_; ++i) {
        const bool polled = i < kEmXInputSlots ? PollXInput(i) : PollDirectInput(i);
        // A slot that could not be read keeps all its words, the repeat word included.
        if (polled) ApplyRepeat(slots_[i]);
    }
}

void EmGamepadManager::ApplyRepeat(EmGamepadSlot& s) const {
    if (repeatInterval_ <= 0) return;
    for (int b = 0; b < 32; ++b) {
        const uint32_t bit = 1u << b;
        if ((s.pressed | s.released) & bit) {
            s.repeatCounters[b] = 0;
            if (s.pressed & bit) s.repeat |= bit;
        }
        if (s.held & bit) {
            // The press frame counts as the first frame of holding.
            const int counter = ++s.repeatCounters[b];
            if (counter == repeatDelay_ || counter == repeatDelay_ + repeatInterval_) {
                s.repeat |= bit;
                s.repeatCounters[b] = repeatDelay_;
            }
        }
    }
}

void EmGamepadManager::FinishWord(EmGamepadSlot& s, uint32_t word) {
    s.pressed = word & ~s.held;
    s.released = s.held & ~word;
    s.held = word;
    s.repeat = 0;
}

bool EmGamepadManager::PollXInput(int slot) {
    EmGamepadSlot& s = slots_[slot];
    WI::XInputState state;
    const uint32_t r = WI::XInputGetState(static_cast<uint32_t>(slot), &state);
    if (r == WI::kErrorDeviceNotConnected) {
        s.state = 0;
        return false;
    }
    if (r != WI::kErrorSuccess) {
        s.state = -1;
        return false;
    }
    s.state = 1;
    uint32_t word = s.held;
    if (s.decodeNextPacket || state.packetNumber != XState(s).packetNumber) {
        s.decodeNextPacket = false;
        std::memcpy(s.raw, &state, sizeof(state));
        const WI::XInputGamepad& g = state.gamepad;
        word = g.buttons & 0xF;
        struct Bit {
            uint16_t source;
            uint32_t bit;
        };
        static constexpr Bit kButtons[] = {
            {WI::kXInputBack, 0x100},
            {WI::kXInputStart, 0x200},
            {WI::kXInputY, 0x10000},
            {WI::kXInputB, 0x20000},
            {WI::kXInputA, 0x40000},
            {WI::kXInputX, 0x80000},
            {WI::kXInputLeftShoulder, 0x100000},
            {WI::kXInputRightShoulder, 0x200000},
            {WI::kXInputLeftThumb, 0x1000000},
            {WI::kXInputRightThumb, 0x2000000},
        };
        for (const Bit& b : kButtons) {
            if (g.buttons & b.source) word |= b.bit;
        }
        s.leftTrigger = g.leftTrigger;
        s.rightTrigger = g.rightTrigger;
        if (g.leftTrigger > kTriggerThreshold) word |= 0x400000;
        if (g.rightTrigger > kTriggerThreshold) word |= 0x800000;
        s.sticks[0] = EmXInputStickValue(g.thumbLX, deadZone_);
        s.sticks[1] = EmXInputStickValue(g.thumbLY, deadZone_);
        s.sticks[2] = EmXInputStickValue(g.thumbRX, deadZone_);
        s.sticks[3] = EmXInputStickValue(g.thumbRY, deadZone_);
        word |= (word & 0xF) << 4;
        // The left stick is compared with the dead zone, the right one with the threshold.
        if (s.sticks[0] > deadZone_) word |= 0x80;
        if (s.sticks[0] < -deadZone_) word |= 0x40;
        if (s.sticks[1] > deadZone_) word |= 0x10;
        if (s.sticks[1] < -deadZone_) word |= 0x20;
        if (s.sticks[2] > threshold_) word |= 0x4000;
        if (s.sticks[2] < -threshold_) word |= 0x2000;
        if (s.sticks[3] > threshold_) word |= 0x800;
        if (s.sticks[3] < -threshold_) word |= 0x1000;
    }
    FinishWord(s, word);
    return true;
}

bool EmGamepadManager::DigitalOn(int slot, uint32_t code) const {
    const WI::DiJoyState j = JoyState(slots_[slot]);
    switch (code & 0xF0000) {
        case kEmCodeAxis: {
            const int axis = AxisOfCode(code);
            if (axis < 0) return false;
            const int raw = JoyAxis(j, axis);
            return (code & kEmCodeAxisNegative) != 0 ? raw < -threshold_ : raw > threshold_;
        }
        case kEmCodeHat:
            return (EmHatDirections(j.pov[0]) & ((code >> 8) & 0xF)) != 0;
        case kEmCodeButton: {
            const uint32_t n = code & 0xFF;
            return n < sizeof(j.buttons) && j.buttons[n] != 0;
        }
        default:
            return false;
    }
}

int EmGamepadManager::AnalogValue(int slot, uint32_t code) const {
    const WI::DiJoyState j = JoyState(slots_[slot]);
    switch (code & 0xF0000) {
        case kEmCodeAxis:
            return JoyAxis(j, AxisOfCode(code));
        case kEmCodeSlider:
            return j.slider[0];
        default:
            return 0;
    }
}

void EmGamepadManager::ClearSlotInput(EmGamepadSlot& s) {
    s.pressed = s.released = s.held = s.repeat = 0;
    std::fill(std::begin(s.repeatCounters), std::end(s.repeatCounters), 0);
    std::fill(std::begin(s.sticks), std::end(s.sticks), 0);
    s.leftTrigger = s.rightTrigger = 0;
    s.slider = 0;
}

bool EmGamepadManager::PollDirectInput(int slot) {
    WI::IDirectInputDevice8W* device = devices_[slot];
    EmGamepadSlot& s = slots_[slot];
    if (device == nullptr) return false;
    if (device->Acquire() < 0) {
        if (s.state == 1) {
            s.state = 0;
            ClearSlotInput(s);
        }
        return false;
    }
    s.state = 1;
    device->Poll();
    if (device->GetDeviceState(sizeof(s.raw), s.raw) < 0) {
        s.state = -1;
        ClearSlotInput(s);
        return false;
    }
    const EmButtonMap& map = maps_[slot];
    uint32_t word = 0;
    // An unmapped stick reads 0 (its field would otherwise be dead-zoned again every poll).
    std::fill(std::begin(s.sticks), std::end(s.sticks), 0);
    for (int e = 0; e < 28; ++e) {
        const uint32_t code = map.entries[e];
        if (code == 0) continue;
        if (e < 4) {
            s.sticks[e] = AnalogValue(slot, code);
        } else if (e == kMapHat) {
            word |= EmHatDirections(JoyState(s).pov[0]);
        } else if (e < 9) {
            if (DigitalOn(slot, code)) word |= 1u << (e - kMapFirstDirection);
        } else if (e < kMapFirstFaceButton) {
            if (DigitalOn(slot, code)) word |= 1u << (e - 9 + 8);
        } else if (e < kMapSlider) {
            if (DigitalOn(slot, code)) word |= 1u << (e - kMapFirstFaceButton + 16);
        } else {
            s.slider = AnalogValue(slot, code);
        }
    }
    // DirectInput's Y axes grow downwards.
    for (int k = 0; k < 4; ++k) {
        const int v = (k == 1 || k == 3) ? -s.sticks[k] : s.sticks[k];
        s.sticks[k] = EmDirectInputStickValue(v, deadZone_);
    }
    word |= (word & 0xF) << 4;
    if (s.sticks[0] > threshold_) word |= 0x80;
    if (s.sticks[0] < -threshold_) word |= 0x40;
    if (s.sticks[1] > threshold_) word |= 0x10;
    if (s.sticks[1] < -threshold_) word |= 0x20;
    if (s.sticks[2] > threshold_) word |= 0x4000;
    if (s.sticks[2] < -threshold_) word |= 0x2000;
    if (s.sticks[3] > threshold_) word |= 0x800;
    if (s.sticks[3] < -threshold_) word |= 0x1000;
    if (fewButtons_[slot] && hasSlider_[slot]) {
        const int u = s.slider - 0x7FFF;
        if (u > threshold_) word |= 0x80000000u;
        if (u < -threshold_) word |= 0x40000000u;
    }
    FinishWord(s, word);
    return true;
}

int EmGamepadManager::GetDeviceState(int slot) const {
    return InUse(slot) ? slots_[slot].state : 0;
}

const char* EmGamepadManager::GetDeviceName(int slot) {
    if (!InUse(slot)) return nullptr;
    if (slot < kEmXInputSlots) {
        WI::XInputBatteryInformation battery;
        const bool wireless =
            WI::XInputGetBatteryInformation(static_cast<uint32_t>(slot), WI::kBatteryDevTypeGamepad,
                                            &battery) == WI::kErrorSuccess &&
            battery.batteryType != WI::kBatteryTypeWired;
        SetName(names_[slot], (wireless ? "ID_X360_WIRELESS_CONTROLLER@" : "ID_X360_CONTROLLER@") +
                                  std::to_string(slot + 1));
    }
    return names_[slot].data();
}

void EmGamepadManager::SetDeviceName(int slot, const char* text) {
    if (slot < kEmXInputSlots || !InUse(slot) || text == nullptr || text[0] == 0) return;
    SetName(names_[slot], std::string(text, strnlen(text, kEmGamepadNameSize - 1)));
}

void EmGamepadManager::GetProductGuid(int slot, uint8_t* out16) const {
    if (out16 == nullptr) return;
    std::memset(out16, 0, 16);
    if (!InUse(slot) || devices_[slot] == nullptr) return;
    WI::DiDeviceInstance instance;
    instance.size = sizeof(instance);
    if (devices_[slot]->GetDeviceInfo(&instance) < 0) return;
    const WI::Guid& g = instance.guidProduct;
    std::memcpy(out16, &g.data1, 4);
    std::memcpy(out16 + 4, &g.data2, 2);
    std::memcpy(out16 + 6, &g.data3, 2);
    std::memcpy(out16 + 8, g.data4.data(), 8);
}

void EmGamepadManager::ReservedClear(int* out) const {
    if (out != nullptr) *out = 0;
}

uint32_t EmGamepadManager::GetHeld(int slot) const {
    return Connected(slot) ? slots_[slot].held : 0;
}
uint32_t EmGamepadManager::GetPressed(int slot) const {
    return Connected(slot) ? slots_[slot].pressed : 0;
}
uint32_t EmGamepadManager::GetReleased(int slot) const {
    return Connected(slot) ? slots_[slot].released : 0;
}
uint32_t EmGamepadManager::GetRepeat(int slot) const {
    return Connected(slot) ? slots_[slot].repeat : 0;
}

int EmGamepadManager::Stick(int slot, int index) const {
    return Connected(slot) ? slots_[slot].sticks[index] : 0;
}

int EmGamepadManager::GetRightStickDirections(int slot) const {
    if (!Connected(slot)) return 0;
    const EmGamepadSlot& s = slots_[slot];
    int directions = 0;
    if (s.sticks[2] > threshold_)
        directions = 8;
    else if (s.sticks[2] < -threshold_)
        directions = 4;
    if (s.sticks[3] > threshold_)
        directions |= 1;
    else if (s.sticks[3] < -threshold_)
        directions |= 2;
    return directions;
}

int EmGamepadManager::RawAxis(int slot, int axis) const {
    if (!Connected(slot)) return 0;
    const EmGamepadSlot& s = slots_[slot];
    if (slot >= kEmXInputSlots) return JoyAxis(JoyState(s), axis);
    const WI::XInputGamepad g = XState(s).gamepad;
    switch (axis) {
        case 0:
            return g.thumbLX;
        case 1:
            return g.thumbLY;
        case 3:
            return g.thumbRX;
        case 4:
            return g.thumbRY;
        default:
            return 0;
    }
}

void EmGamepadManager::GetAnalogRange(int* out2) const {
    if (out2 == nullptr) return;
    out2[0] = kAnalogRange;
    out2[1] = kAnalogRange;
}

int EmGamepadManager::GetTrigger(int slot, int kind) const {
    if (!Connected(slot)) return 0;
    if (kind == 4) return slots_[slot].leftTrigger;
    if (kind == 5) return slots_[slot].rightTrigger;
    return 0;
}

void EmGamepadManager::SetRepeat(int delay, int interval) {
    repeatDelay_ = delay;
    repeatInterval_ = interval;
}

void EmGamepadManager::SetAnalogThresholds(int deadZone, int threshold) {
    // A dead zone of the full range would divide by zero in the stick scaling.
    deadZone_ = std::min(deadZone, kAnalogRange - 1);
    threshold_ = threshold;
}

void EmGamepadManager::InjectButtons(int slot, uint32_t word) {
    if (!Connected(slot)) return;
    EmGamepadSlot& s = slots_[slot];
    s.held = s.pressed = word;
    s.released = s.repeat = 0;
}

void EmGamepadManager::SetVibration(int slot, const uint32_t* motors) {
    if (!Connected(slot) || motors == nullptr) return;
    if (slot < kEmXInputSlots) {
        WI::XInputVibration vibration;
        vibration.leftMotorSpeed = static_cast<uint16_t>(std::min<uint32_t>(motors[0], 0xFFFF));
        vibration.rightMotorSpeed = static_cast<uint16_t>(std::min<uint32_t>(motors[1], 0xFFFF));
        WI::XInputSetState(static_cast<uint32_t>(slot), &vibration);
        return;
    }
    WI::IDirectInputEffect* effect = effects_[slot];
    if (effect == nullptr) return;
    auto scale = [](uint32_t motor) {
        return Truncated(static_cast<float>(motor) / 65535.0f * 10000.0f);
    };
    const int x = scale(motors[0]);
    const int y = scale(motors[1]);
    const int magnitude =
        Truncated(std::sqrt(static_cast<float>(x) * x + static_cast<float>(y) * y));
    uint32_t axes[2] = {WI::kDijofsX, WI::kDijofsY};
    int32_t direction[2] = {x, y};
    WI::DiConstantForce force{magnitude};
    WI::DiEffect parameters;
    parameters.size = sizeof(parameters);
    parameters.flags = WI::kDieffCartesian | WI::kDieffObjectOffsets;
    parameters.axes = 2;
    parameters.axisIdentifiers = axes;
    parameters.direction = direction;
    parameters.typeSpecificParamsSize = sizeof(force);
    parameters.typeSpecificParams = &force;
    effect->SetParameters(&parameters,
                          WI::kDiepDirection | WI::kDiepTypeSpecificParams | WI::kDiepStart);
}

void EmGamepadManager::SetButtonMap(int slot, const EmButtonMap* map) {
    if (!InUse(slot) || map == nullptr) return;
    maps_[slot] = *map;
    ClearSlotInput(slots_[slot]);
}

void EmGamepadManager::SetDeviceTag(int slot, int value) {
    if (slot >= 0 && slot < kEmGamepadMaxSlots) tags_[slot] = value;
}

int EmGamepadManager::GetDeviceTag(int slot) const {
    return slot >= 0 && slot < kEmGamepadMaxSlots ? tags_[slot] : 0;
}

void EmGamepadManager::SetDeviceSubTag(int slot, int value, int which) {
    if (slot >= 0 && slot < kEmGamepadMaxSlots && (which == 0 || which == 1)) {
        subTags_[which][slot] = value;
    }
}

int EmGamepadManager::GetDeviceSubTag(int slot, int which) const {
    if (slot < 0 || slot >= kEmGamepadMaxSlots || (which != 0 && which != 1)) return 0;
    return subTags_[which][slot];
}

int EmGamepadManager::GetConnectedCount() const {
    int count = 0;
    for (int i = kEmXInputSlots; i < slotCount_; ++i) {
        if (slots_[i].state == 1) ++count;
    }
    return count + GetXInputSlotCount();
}

int EmGamepadManager::GetXInputSlotCount() const {
    for (int i = 0; i < kEmXInputSlots; ++i) {
        if (slots_[i].state == 1) return kEmXInputSlots;
    }
    return 0;
}

void EmGamepadManager::SetListEntry(int index, int value) {
    if (index >= 0 && static_cast<size_t>(index) < list_.size()) list_[index] = value;
}

int EmGamepadManager::GetListEntry(int index) const {
    return index >= 0 && static_cast<size_t>(index) < list_.size() ? list_[index] : 0;
}

void EmGamepadManager::ClearStates() {
    for (int i = 0; i < slotCount_; ++i) {
        ClearSlotInput(slots_[i]);
        slots_[i].decodeNextPacket = true;
    }
}

int EmGamepadManager::GetXInputSubType(int slot) const {
    if (slot < 0 || slot >= kEmXInputSlots) return 0;
    WI::XInputCapabilities caps;
    if (WI::XInputGetCapabilities(static_cast<uint32_t>(slot), WI::kXInputFlagGamepad, &caps) !=
        WI::kErrorSuccess) {
        return 0;
    }
    return caps.subType;
}

bool EmGamepadManager::HasObject(int slot, int object) const {
    return slot >= 0 && slot < kEmGamepadMaxSlots && object >= 0 && object < 24 &&
           presence_[slot][object] != 0;
}

}  // namespace Prelk::Eva
