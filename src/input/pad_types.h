// The pad system's shared vocabulary: game buttons, device kinds, the per-player input record
// and the per-device binding record.
#pragma once

#include <cstdint>

namespace Prelk::Pad {

// Game buttons: the bits of every player mask and of every binding. Bits 14-16 and 19-31 are
// never produced.
enum Button : uint32_t {
    Up = 0x1,
    Down = 0x2,
    Left = 0x4,
    Right = 0x8,
    X = 0x10,
    Y = 0x20,
    A = 0x40,  // decide
    B = 0x80,  // cancel
    L1 = 0x100,
    L2 = 0x200,
    R1 = 0x400,
    R2 = 0x800,
    Start = 0x1000,
    Select = 0x2000,
    L3 = 0x20000,
    R3 = 0x40000,
};

// Device kinds; a device index of -1 means no device.
enum PadKind : int32_t {
    kPadKindNone = 0,
    kPadKindKeyboard = 1,     // keyboard manager slot
    kPadKindXInput = 3,       // gamepad manager slot 0-3
    kPadKindDirectInput = 4,  // gamepad manager slot 4-11
};

constexpr int kNoDevice = -1;
constexpr int kNotJoined = -1;
constexpr int kPlayerCount = 2;
// Nobody holds input.
constexpr uint32_t kInputLayerFree = 0xFFFFFFFF;

constexpr bool IsGamepadKind(int kind) {
    return kind == kPadKindXInput || kind == kPadKindDirectInput;
}
// The kind of gamepad manager slot g by its position.
constexpr int SlotKind(int g) {
    return g <= 3 ? kPadKindXInput : kPadKindDirectInput;
}

struct PlayerState {
    int32_t device = kNoDevice;
    uint32_t hold = 0;     // held this update, after the lock
    uint32_t trigger = 0;  // newly pressed
    uint32_t release = 0;
    uint32_t repeat = 0;
    uint32_t rawHold = 0;  // held, against its own raw lock
    uint32_t lock = 0;     // bits swallowed until released
    uint32_t rawLock = 0;
    int32_t kind = kPadKindNone;
    int32_t joined = kNotJoined;  // the player's own number once joined with a device
};

// One keyboard key (virtual-key code, 0 none) and the game buttons it produces while held.
struct KeyBinding {
    uint32_t key = 0;
    uint32_t mask = 0;
};

constexpr int kMenuKeyBindingCount = 18;
constexpr int kBattleKeyBindingCount = 20;
// Battle key bindings 17-19 exist only with the latest-edition balance.
constexpr int kBattleKeyBindingCountWithoutLatest = 17;
constexpr int kButtonTableSize = 32;
// Battle key binding 15 is always Select and 16 always Start; menu binding 16 is Start.
constexpr int kSelectKeyBinding = 15;
constexpr int kStartKeyBinding = 16;

// The bindings of device index n: keyboard n's keys and gamepad slot n's button tables (entry b
// is the game mask of device bit b). 159 words, addressed by word index by the option screens.
struct DeviceBindings {
    uint32_t leading[19] = {};
    KeyBinding menuKeys[kMenuKeyBindingCount] = {};
    KeyBinding battleKeys[kBattleKeyBindingCount] = {};
    uint32_t battleButtons[kButtonTableSize] = {};
    uint32_t menuButtons[kButtonTableSize] = {};

    static constexpr int kWordCount = 159;
    // Word i of the record; out-of-range indexes are ignored.
    void SetWord(int i, uint32_t value);
    uint32_t GetWord(int i) const;
    uint32_t GetBattleButtonMask(int bit) const {
        return bit >= 0 && bit < kButtonTableSize ? battleButtons[bit] : 0;
    }
    void ClearBattleButtons();
    void ClearMenuButtons();

    // Editing operations of the option screens (device_bindings_edit.h has the rules).
    void AssignBattleKey(uint32_t key, uint32_t mask);
    uint32_t FindBattleKey(uint32_t mask) const;
    void GetBattleKeyBinding(KeyBinding* out, int i) const;
    bool FindBattleKeyUse(uint32_t mask, uint32_t key, int skipSameMask, int clear);
    bool SetMenuButtonMask(int mirror, uint32_t mask, int bit, int force);
    bool SetButtonMask(int mirror, uint32_t battleMask, uint32_t menuMask, int bit, int force);
};
static_assert(sizeof(DeviceBindings) == DeviceBindings::kWordCount * 4);

}  // namespace Prelk::Pad
