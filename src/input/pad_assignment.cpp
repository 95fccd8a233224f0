// Which device drives which player: joining by button, keeping the last device, automatic
// assignment in battle, the title screen's start device, device loss, and the combined list of
// keyboards and gamepads the option screens show.
#include <algorithm>

#include "input/em_gamepad_manager.h"
#include "input/em_keyboard_manager.h"
#include "input/pad_system.h"

namespace Prelk::Pad {

namespace {

constexpr int kReturnKey = 0x0D;
// Back, Start and every button bit, but no direction.
constexpr uint32_t kStartDeviceButtons = 0xFFFF0300;

}  // namespace

void System::NoteActivity(int player, int device, int kind) {
    if (!Valid(player)) return;
    lastActivePlayer_ = player;
    lastUsed_[player] = {device, kind};
    const int claimed = kind == kPadKindKeyboard ? keyboards_->GetDeviceTag(device)
                                                 : gamepads_->GetDeviceTag(device);
    // In free play the device touched last drives its player, until somebody claims it.
    if (claimed == 0) {
        players_[player].device = device;
        players_[player].kind = kind;
    }
}

void System::SetJoined(int player, int on) {
    if (Valid(player)) players_[player].joined = on != 0 ? player : kNotJoined;
}

int System::GetLastActiveKind() {
    const int p = lastActivePlayer_ >= 0 ? lastActivePlayer_ : 0;
    return lastUsed_[p].kind;
}

int System::GetLastActiveDevice() {
    const int p = lastActivePlayer_ >= 0 ? lastActivePlayer_ : 0;
    return lastUsed_[p].device;
}

int System::AssignByButton(int player, uint32_t mask, uint32_t layer) {
    if (!Valid(player) || suspended_ != 0 || layer > inputLayer_) return 0;
    const bool battle = menuMode_ == 0;
    int found = kNoDevice;
    int kind = kPadKindNone;

    // Gamepads on newly pressed buttons, lower slots first.
    for (int g = 0; g < GamepadCount() && found < 0; ++g) {
        if (gamepads_->GetDeviceTag(g) != 0) continue;
        const uint32_t pressed = GetPadTriggerBits(g);
        const uint32_t* table = battle ? records_[g].battleButtons : records_[g].menuButtons;
        uint32_t bits = 0;
        for (int b = 0; b < kButtonTableSize; ++b) {
            if (pressed & (1u << b)) bits |= table[b];
        }
        if ((bits & mask) == 0) continue;
        gamepads_->SetDeviceTag(g, 1);
        SetJoined(player, 1);
        found = g;
        kind = g >= Eva::kEmXInputSlots ? kPadKindDirectInput : kPadKindXInput;
    }

    // Keyboards: held keys in battle, newly pressed keys in menus.
    for (int k = 0; k < KeyboardCount() && found < 0; ++k) {
        if (keyboards_->GetDeviceTag(k) != 0 || keyboards_->GetDeviceState(k) != 1) continue;
        const DeviceBindings& record = records_[k];
        uint32_t bits = 0;
        bool shiftHeld = false;
        if (battle) {
            for (int i = 0; i < kBattleKeyBindingCount; ++i) {
                const KeyBinding& binding = record.battleKeys[i];
                if (!(keyboards_->GetKeyState(k, static_cast<int>(binding.key)) & Eva::kEmKeyHeld))
                    continue;
                bits |= binding.mask & ~players_[player].lock;
                if (i == kSelectKeyBinding && (binding.key == 0xA0 || binding.key == 0xA1)) {
                    shiftHeld = true;
                }
            }
        } else {
            for (const KeyBinding& binding : record.menuKeys) {
                if (keyboards_->GetKeyState(k, static_cast<int>(binding.key)) &
                    Eva::kEmKeyPressed) {
                    bits |= binding.mask & ~players_[player].lock;
                }
            }
        }
        // A held Shift on Select is a modifier: the keyboard cannot join in this update.
        if ((bits & mask) == 0 || shiftHeld) continue;
        keyboards_->SetDeviceTag(k, 1);
        SetJoined(player, 1);
        found = k;
        kind = kPadKindKeyboard;
    }

    if (found < 0) return 0;
    players_[player].device = found;
    players_[player].kind = kind;
    players_[player].joined = player;
    if (player == 0 && host_ != nullptr) host_->SetActivePad(0);
    return 1;
}

int System::IsPressedAssigning(int player, uint32_t mask, uint32_t layer) {
    if (!Valid(player) || suspended_ != 0 || layer > inputLayer_) return 0;
    const PlayerState& self = players_[player];
    // A joined player's presses come from its own device only.
    if (self.device != kNoDevice && self.joined == player)
        return (self.trigger & mask) != 0 ? 1 : 0;
    if (initialized_ == 0) return 0;
    // The other player's device is claimed for the search, so that its press cannot make this
    // player join; its own claim comes back afterwards.
    const PlayerState& other = players_[1 - player];
    const bool keyboard = other.kind == kPadKindKeyboard && other.device >= 0 &&
                          other.device < KeyboardCount();
    const bool gamepad = IsGamepadKind(other.kind) && other.device >= 0 &&
                         other.device < GamepadCount();
    int savedTag = 0;
    if (keyboard) {
        savedTag = keyboards_->GetDeviceTag(other.device);
        keyboards_->SetDeviceTag(other.device, 1);
    } else if (gamepad) {
        savedTag = gamepads_->GetDeviceTag(other.device);
        gamepads_->SetDeviceTag(other.device, 1);
    }
    const int assigned = AssignByButton(player, mask, layer);
    if (keyboard) keyboards_->SetDeviceTag(other.device, savedTag);
    if (gamepad) gamepads_->SetDeviceTag(other.device, savedTag);
    return assigned;
}

void System::ReleaseDeviceClaims() {
    if (gamepads_ != nullptr)
        for (int g = 0; g < gamepads_->GetMaxDeviceCount(); ++g) gamepads_->SetDeviceTag(g, 0);
    if (keyboards_ != nullptr)
        for (int k = 0; k < KeyboardCount(); ++k) keyboards_->SetDeviceTag(k, 0);
}

void System::SetAssignmentRecord(int value) {
    assignmentRecord_ = value;
    if (value == 0) return;
    for (int p = 0; p < kPlayerCount; ++p) AssignDevice(p, kNoDevice);
}

int System::AssignByButtonKeepLast(int player, uint32_t mask, uint32_t layer) {
    for (int g = 0; g < gamepads_->GetMaxDeviceCount(); ++g) gamepads_->SetDeviceTag(g, 0);
    for (int k = 0; k < KeyboardCount(); ++k) keyboards_->SetDeviceTag(k, 0);

    // The device the primary player used last stays with it.
    const DeviceRef last = lastNonStart_;
    bool kept = false;
    if (last.kind == kPadKindKeyboard) {
        if (last.device >= 0 && last.device < KeyboardCount()) {
            keyboards_->SetDeviceTag(last.device, 1);
            kept = true;
        }
    } else if (last.device >= 0 && last.device < GamepadCount() &&
               SlotKind(last.device) == last.kind) {
        gamepads_->SetDeviceTag(last.device, 1);
        kept = true;
    }
    if (kept && Valid(primaryPlayer_)) {
        SetJoined(primaryPlayer_, 1);
        players_[primaryPlayer_].device = last.device;
        players_[primaryPlayer_].kind = last.kind;
    }

    const int result = AssignByButton(player, mask, layer);
    if (result != 0) {
        SetAuxValue(0);
        SetFreeMode(0);
    }
    return result;
}

void System::AutoAssignPads() {
    for (int p = 0; p < kPlayerCount; ++p) {
        PlayerState& player = players_[p];
        if (player.device != kNoDevice) continue;
        const PlayerState& other = players_[1 - p];
        for (int i = 0; i < Eva::kEmXInputSlots; ++i) {
            if (gamepads_->GetDeviceState(i) != 1) continue;
            if (other.kind == kPadKindXInput && other.device == i) continue;
            player.device = i;
            player.kind = kPadKindXInput;
            player.joined = p;
            break;
        }
    }
}

int System::DetectStartDevice() {
    players_[1].device = kNoDevice;
    if (suspended_ != 0) return 0;
    for (int g = 0; g < gamepads_->GetDeviceCount(); ++g) {
        if (gamepads_->GetPressed(g) & kStartDeviceButtons) {
            players_[0].device = g;
            return 1;
        }
    }
    if (keyboards_->GetKeyState(0, kReturnKey) & Eva::kEmKeyPressed) {
        players_[0].device = kNoDevice;
        return 1;
    }
    return 0;
}

void System::AssignDevice(int player, int device) {
    if (!Valid(player)) return;
    PlayerState& p = players_[player];
    if (IsGamepadKind(p.kind) && p.device >= 0) SendZeroVibration(p.device);
    p.device = device;
    if (device == kNoDevice) p.joined = kNotJoined;
}

int System::CheckDevice(int player) {
    if (!Valid(player) || players_[player].device < 0) return -2;
    PlayerState& p = players_[player];
    // While the harness plays a suite, its devices count as present.
    const int result = Injecting() ? 0 : -1;
    if (p.kind == kPadKindKeyboard) {
        if (keyboards_->GetDeviceState(p.device) == 1) return 0;
    } else if (IsGamepadKind(p.kind)) {
        if (gamepads_->GetDeviceState(p.device) == 1) return 0;
    }
    // An unplugged XInput pad is dropped; a DirectInput pad stays assigned until it comes back.
    if (result == -1 && p.device < Eva::kEmXInputSlots) {
        p.device = kNoDevice;
        p.joined = kNotJoined;
    }
    return result;
}

int System::IsOtherPadConnected() {
    for (int g = 0; g < gamepads_->GetDeviceCount(); ++g) {
        if (g != players_[0].device && gamepads_->GetDeviceState(g) == 1) return 1;
    }
    return 0;
}

int System::GetDeviceCount() {
    return KeyboardCountRaw() + gamepads_->GetDeviceCount();
}

int System::GetPresentDeviceCount() {
    return KeyboardCountRaw() + gamepads_->GetConnectedCount();
}

int System::ListedXInputSlots() const {
    // While the harness plays a suite, its pads are XInput pads whether or not one is plugged
    // in (their input comes in on those slots), so the device list shows them.
    if (Injecting()) return Eva::kEmXInputSlots;
    return gamepads_->GetXInputSlotCount();
}

int System::GetDeviceKindAt(int index) {
    const int k = KeyboardCountRaw();
    if (index < k) return kPadKindKeyboard;
    return index - k < ListedXInputSlots() ? kPadKindXInput : kPadKindDirectInput;
}

int System::GetDeviceIndexAt(int index) {
    const int k = KeyboardCountRaw();
    if (index < k) return index;
    const int j = index - k;
    const int x = ListedXInputSlots();
    // Without a connected XInput pad the list goes on from the keyboards straight to slot 4.
    return j >= x ? j + Eva::kEmXInputSlots - x : j;
}

const char* System::GetDeviceNameAt(int index) {
    if (index < 0) return nullptr;
    if (index < KeyboardCountRaw()) return keyboards_->GetDeviceName(index);
    return gamepads_->GetDeviceName(GetDeviceIndexAt(index));
}

int System::GetPadKind(int slot) {
    return slot < gamepads_->GetXInputSlotCount() ? kPadKindXInput : kPadKindDirectInput;
}

}  // namespace Prelk::Pad
