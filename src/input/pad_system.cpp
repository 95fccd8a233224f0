// The pad system's frame update, input masks, queries, vibration and binding defaults.
#include "input/pad_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "input/device_bindings_edit.h"
#include "input/em_gamepad_manager.h"
#include "input/em_keyboard_manager.h"
#include "input/key_text_table.h"
#include "input/pad_bindings.h"

namespace Prelk::Pad {

namespace {

// The cursor hides after this many seconds without being hidden by the overlay.
constexpr float kCursorIdleSeconds = 2.0f;
// For this long after the overlay closes, cancel cannot trigger.
constexpr float kOverlayCancelSeconds = 0.45f;
constexpr int kShiftLeft = 0xA0;
constexpr int kShiftRight = 0xA1;
constexpr int kTab = 0x09;

// The left and right Shift keys carry separate codes, so both must be tested; a binding to either
// one counts.
bool IsShift(uint32_t key) {
    return key == kShiftLeft || key == kShiftRight;
}

// The game mask of every set bit of a pad button word.
uint32_t MapWord(uint32_t word, const uint32_t* table) {
    // Works bit by bit: word 0b101 gives table[0] | table[2]. Bits at or above kButtonTableSize
    // are ignored, and buttons that share a game mask merge into it.
    uint32_t out = 0;
    for (int b = 0; b < kButtonTableSize; ++b) {
        if (word & (1u << b)) out |= table[b];
    }
    return out;
}

}  // namespace

System* System::GetInstance() {
    // Built on the first call and reused after that. The constructor only stores the two managers,
    // so Initialize must still run before input can be read.
    static System instance(Eva::EmGamepadManager::GetInstance(),
                           Eva::EmKeyboardManager::GetInstance());
    return &instance;
}

// The keyboard manager is parked in keyboardsGiven_, while keyboards_ stays null until Initialize
// copies it over. Until then KeyboardCount reports 0.
System::System(Eva::EmGamepadManager* gamepads, Eva::EmKeyboardManager* keyboards)
    : gamepads_(gamepads), keyboardsGiven_(keyboards) {}

// The installed handler captures this object, so it has to come off the host before the object is
// gone.
System::~System() {
    if (overlayHandlerSet_ && host_ != nullptr) host_->SetOverlayHandler(nullptr);
}

void System::SetHost(ISystemHost* host) {
    // Setting the same host again keeps its handler. A different host gets no handler here:
    // Initialize installs it, so the host has to be set first.
    if (host != host_ && overlayHandlerSet_ && host_ != nullptr) {
        host_->SetOverlayHandler(nullptr);
        overlayHandlerSet_ = false;
    }
    host_ = host;
}

bool System::Injecting() const {
    return test_ != nullptr && test_->IsInjectingPadInput();
}

// While the test input injects, its word replaces the real gamepad's for each kind. Otherwise a
// kind that is not held, pressed or released reads as repeat.
uint32_t System::DeviceWord(int slot, int kind) const {
    if (Injecting()) return test_->GetPadInput(slot, kind);
    switch (kind) {
        case kTestPadHeld:
            return gamepads_->GetHeld(slot);
        case kTestPadPressed:
            return gamepads_->GetPressed(slot);
        case kTestPadReleased:
            return gamepads_->GetReleased(slot);
        default:
            return gamepads_->GetRepeat(slot);
    }
}

uint32_t System::Swallowed(int slot, int kind) const {
    uint32_t word = DeviceWord(slot, kind);
    // Takes out the bits still swallowed since the overlay closed: word 0b0110 with swallowed
    // 0b0010 leaves 0b0100. A slot outside the array is returned unfiltered.
    if (swallowedAllocated_ && slot >= 0 && slot < static_cast<int>(swallowed_.size())) {
        word &= ~swallowed_[slot];
    }
    return word;
}

// Capped by the record count, so that a loop up to this value can index records_ without a further
// check. KeyboardCount keeps the same rule.
int System::GamepadCount() const {
    if (gamepads_ == nullptr) return 0;
    return std::min(gamepads_->GetDeviceCount(), static_cast<int>(records_.size()));
}

int System::KeyboardCount() const {
    if (keyboards_ == nullptr) return 0;
    return std::min(keyboards_->GetDeviceCount(), static_cast<int>(records_.size()));
}

int System::KeyboardCountRaw() const {
    return keyboards_ != nullptr ? keyboards_->GetDeviceCount() : keyboardsGiven_->GetDeviceCount();
}

bool System::LatestEditionOff() const {
    return host_ != nullptr && host_->IsLatestEditionOff();
}

// Picks the tables in order: the DirectInput pair as the fallback, the XInput pair for the first
// kEmXInputSlots slots, or a known device's own pair found by its product GUID. The caller must
// make sure that records_ holds the slot.
void System::FillGamepadDefaults(int slot, bool rename) {
    DeviceBindings& record = records_[slot];
    record.ClearBattleButtons();
    record.ClearMenuButtons();
    const ButtonTable* battle = &kDirectInputBattleButtons;
    const ButtonTable* menu = &kDirectInputMenuButtons;
    if (slot < Eva::kEmXInputSlots) {
        battle = &kXInputBattleButtons;
        menu = &kXInputMenuButtons;
    } else {
        uint8_t guid[16];
        gamepads_->GetProductGuid(slot, guid);
        if (const KnownDevice* row = FindKnownDevice(GuidToString(guid))) {
            battle = &row->battle;
            menu = &row->menu;
            if (rename && row->name != nullptr) gamepads_->SetDeviceName(slot, row->name);
        }
    }
    std::copy(battle->begin(), battle->end(), record.battleButtons);
    std::copy(menu->begin(), menu->end(), record.menuButtons);
    // The copy above has just restored the full default, so the R3 removal that LoadKeyConfig
    // decided on must be applied again after it.
    if (slot < Eva::kEmXInputSlots && xinputR3Removed_) {
        record.battleButtons[kXInputRightThumbBit] = 0;
    }
}

int System::Initialize() {
    // Must come before the rest of the setup, which reads keyboards_ directly.
    keyboards_ = keyboardsGiven_;
    playerEnabled_ = {1, 1};
    menuMode_ = 1;
    cursorIdleSeconds_ = 0.0f;
    bindingsChanged_ = 1;
    auxValue_ = 0;
    guidePlayer_ = -1;
    previousOverlay_ = 0;
    namingEnabled_ = 1;
    primaryPlayer_ = 0;
    externalFlag_ = 0;
    // A new start reads every input layer: a dialog left open by an earlier run holds none.
    inputLayer_ = kInputLayerFree;
    for (PlayerState& p : players_) {
        p.device = kNoDevice;
        p.joined = kNotJoined;
    }
    LoadDeviceConfig();
    // Finalize drops this flag, so a start after it begins with nothing swallowed. A repeated
    // Initialize without Finalize keeps the bits.
    if (!swallowedAllocated_) {
        swallowed_.fill(0);
        swallowedAllocated_ = true;
    }
    inputDisabled_ = 0;
    lastUsed_ = {};
    freeMode_ = 1;

    // Two keyboards (or one keyboard shared as two): each player starts on its own, with its
    // own bindings.
    if (keyboards_->GetDeviceCount() > 1) {
        for (int p = 0; p < kPlayerCount; ++p) {
            players_[p].device = p;
            players_[p].kind = kPadKindKeyboard;
            players_[p].joined = kNotJoined;
        }
    }

    records_.clear();
    spareRecords_.clear();
    // Keyboards create the first records and gamepads then reuse them by index. With two keyboards
    // and three gamepads there are three records: 0 and 1 hold keys and buttons, 2 is added for
    // the third gamepad.
    for (int k = 0; k < keyboards_->GetDeviceCount(); ++k) {
        DeviceBindings record;
        SetDefaultKeys(record, k);
        records_.push_back(record);
    }
    // Record n serves keyboard n and gamepad slot n alike.
    const int gamepadCount = gamepads_->GetDeviceCount();
    for (int g = 0; g < gamepadCount; ++g) {
        if (g >= static_cast<int>(records_.size())) records_.emplace_back();
        FillGamepadDefaults(g, true);
    }

    for (int p = 0; p < kPlayerCount; ++p) {
        // Clears the tag that the gather methods set to 1 when this player uses the device.
        for (int g = 0; g < gamepadCount; ++g) gamepads_->SetDeviceSubTag(g, 0, p);
        for (int k = 0; k < keyboards_->GetDeviceCount(); ++k) keyboards_->SetKeyTag(k, 0, p);
    }

    SetFreeMode(1);
    lastActivePlayer_ = -1;
    initialized_ = 1;
    overlayActive_ = 0;

    if (host_ != nullptr && host_->HasPlatformServices()) {
        // The handler holds a plain pointer to this object; overlayHandlerSet_ records that
        // SetHost and the destructor have to remove it.
        host_->SetOverlayHandler([this](bool active) { OnOverlayActivated(active); });
        overlayHandlerSet_ = true;
    }
    return 0;
}

// The loaded key configurations are dropped even when the system was not initialized; the
// remaining steps need a finished Initialize.
void System::Finalize() {
    loadedRecords_.clear();
    if (initialized_ == 0) return;
    swallowedAllocated_ = false;
    if (deviceConfig_) {
        deviceConfig_->Clear();
        deviceConfig_.reset();
    }
    for (int p = 0; p < kPlayerCount; ++p) {
        // Motors keep no timeout here, so an enabled gamepad gets an explicit zero before updates
        // stop.
        if (vibration_[p].enabled != 0 && IsGamepadKind(players_[p].kind) &&
            players_[p].device >= 0) {
            SendZeroVibration(players_[p].device);
        }
    }
    initialized_ = 0;
}

void System::SendZeroVibration(int device) {
    const uint32_t zero[2] = {0, 0};
    gamepads_->SetVibration(device, zero);
}

// One update runs in a fixed order: platform callbacks, resets, overlay state, swallowed bits,
// then each player's masks, and vibration last. The callbacks come before the initialized check,
// so they run even when the system is not started.
void System::Update() {
    if (host_ != nullptr) host_->RunPlatformCallbacks();
    if (initialized_ == 0) return;

    // Nothing stays held while the game is in the background or behind the overlay.
    const bool services = host_ != nullptr && host_->HasPlatformServices();
    // Two overlay signals are used: overlayActive_ is set by the host's handler and counts only
    // with platform services, while the code below asks the host directly.
    if ((host_ != nullptr && !host_->IsGameInForeground()) || (services && overlayActive_ != 0)) {
        ResetInput(0, 0, 0, 0, 1);
    }

    if (test_ != nullptr) test_->Update();
    // Enabled again on each update and switched off below while the overlay shows, so the
    // keyboards return by themselves once it closes.
    keyboards_->SetEnabled(1);

    const bool overlay = host_ != nullptr && host_->IsOverlayActive();
    if (host_ != nullptr) {
        if (host_->IsCursorVisible()) {
            // Adds up the time the cursor has been visible, not the time the mouse has rested.
            // Visible time under the overlay counts too, so after a long overlay the cursor can be
            // hidden on the first update without it.
            cursorIdleSeconds_ += host_->GetFrameDeltaSeconds();
        } else {
            cursorIdleSeconds_ = 0.0f;
        }
        if (cursorIdleSeconds_ > kCursorIdleSeconds && !overlay) {
            host_->SetCursorVisible(false);
        } else if (overlay) {
            host_->SetCursorVisible(true);
        }
    }

    // Both opening and closing clear the masks and device states, so a button held across the
    // change leaves no edge from before it.
    if (static_cast<int>(overlay) != previousOverlay_) ResetInput(0, 0, 0, 0, 1);
    previousOverlay_ = overlay ? 1 : 0;

    // After the overlay closes: one more suspended update that starts locking, one update that
    // locks everything held, then normal updates.
    if (overlay) {
        suspended_ = 1;
        keyboards_->SetEnabled(0);
    } else if (suspended_ != 0 && lockNewInput_ == 0) {
        // Traced as (suspended_, lockNewInput_) from an open overlay: (1,0), then after closing
        // (1,1), (0,1) and (0,0). Locking thus covers two updates. SetInputSuspended(1) without an
        // overlay enters the same path, so that suspension ends in the second update.
        lockNewInput_ = 1;
    } else if (suspended_ != 0) {
        suspended_ = 0;
    } else {
        lockNewInput_ = 0;
    }

    if (swallowedAllocated_) {
        for (int g = 0; g < static_cast<int>(swallowed_.size()); ++g) {
            // Reads the unfiltered word, because the filtered one would hide the very bits being
            // tracked.
            const uint32_t held = DeviceWord(g, kTestPadHeld);
            if (lockNewInput_ != 0) swallowed_[g] |= held;
            // A bit leaves the set as soon as it is let go: swallowed 0b11 with held 0b01 becomes
            // 0b01, and the next press of the released button counts again.
            swallowed_[g] &= held;
        }
    }

    // Clears the players' masks but leaves the device states alone. Returning here also skips the
    // recording and the vibration sends below.
    if (inputDisabled_ != 0) {
        ResetInput(0, 0, 0, 0, 0);
        return;
    }

    const bool battle = menuMode_ == 0;
    if (freeMode_ == 0 && battle) AutoAssignPads();

    for (int p = 0; p < kPlayerCount; ++p) {
        PlayerState& player = players_[p];
        Masks m;
        // Free gathering covers both players as soon as player 1 has not joined, even with free
        // mode off. A joined player is still limited to its own device inside GatherFree.
        if (freeMode_ != 0 || players_[1].joined == kNotJoined) {
            GatherFree(p, battle, m);
        } else if (player.device < 0) {
            // No device, no input.
        } else if (IsGamepadKind(player.kind) && suspended_ == 0) {
            // While suspended, a gamepad player falls through to the keyboard test, fails it and
            // ends with empty masks.
            GatherJoinedGamepad(p, battle, m);
        } else if (player.kind == kPadKindKeyboard) {
            GatherJoinedKeyboard(p, battle, m);
        }

        if (lockNewInput_ != 0) {
            // Locks whatever is held now but was not in the player's last hold. Plain assignment
            // is enough in the second locking update: locked bits were kept out of player.hold, so
            // those still down count as new again.
            player.lock = m.hold & ~player.hold;
            player.rawLock = m.raw & ~player.rawHold;
        }
        // A lock lasts only while its button is down. With lock 0b01 and hold 0b11 the player sees
        // 0b10; once the first button is let go its lock ends and a later press triggers.
        player.lock &= m.hold;
        m.hold &= ~player.lock;
        m.repeat &= ~player.lock;

        // Player 0's pass may end the window, after which player 1 skips this block. At 0.2
        // seconds the cancel button is put into the previous hold and cannot trigger; at 0.5
        // seconds the window closes. A reading of zero closes it too.
        if (overlayClosed_ != 0) {
            overlayClosedTimer_.Update();
            const float t = overlayClosedTimer_.GetElapsedSeconds();
            if (t > 0.0f && t < kOverlayCancelSeconds) {
                // Only this player's masks: the other player's pass must not be overwritten.
                ResetPlayerInput(p, cancelMask_);
            } else {
                overlayClosedTimer_.Pause();
                overlayClosedTimer_.Reset();
                overlayClosed_ = 0;
            }
        }

        // Edges compare the new hold with the old one, so they must be computed before player.hold
        // is overwritten. Old 0b0011 and new 0b0110 give trigger 0b0100 and release 0b0001.
        player.trigger = m.hold & ~player.hold;
        player.release = player.hold & ~m.hold;
        player.repeat = m.repeat;
        player.hold = m.hold;
        player.rawLock &= m.raw;
        player.rawHold = m.raw & ~player.rawLock;
    }

    if (test_ != nullptr && test_->IsRecordingPadInput()) {
        test_->RecordPadInput(players_[0].hold, false);
    }

    // Vibration lasts one update: callers set it again every frame it is to go on.
    for (int p = 0; p < kPlayerCount; ++p) {
        Vibration& v = vibration_[p];
        if (v.enabled != 0 && IsGamepadKind(players_[p].kind) && players_[p].device >= 0) {
            gamepads_->SetVibration(players_[p].device, v.motors);
        }
        // Cleared even when nothing was sent, so a value set while vibration was off does not go
        // out after it is enabled.
        v.motors[0] = v.motors[1] = 0;
    }
}

void System::GatherJoinedGamepad(int p, bool battle, Masks& m) {
    const int d = players_[p].device;
    const int kind = players_[p].kind;
    // The caller has ruled out a negative device; this guards the upper end, since a device
    // without a record has no button table to map with.
    if (d >= static_cast<int>(records_.size())) return;
    const uint32_t held = DeviceWord(d, kTestPadHeld);
    const uint32_t rep = DeviceWord(d, kTestPadRepeat);
    const uint32_t* table = battle ? records_[d].battleButtons : records_[d].menuButtons;
    for (int b = 0; b < kButtonTableSize; ++b) {
        if (held & (1u << b)) {
            m.hold |= table[b];
            m.raw |= table[b];
            gamepads_->SetDeviceSubTag(d, 1, p);
            NoteActivity(p, d, kind);
        }
        if (rep & (1u << b)) m.repeat |= table[b];
    }
    // Keyboards join in only when neither player uses one; otherwise a keyboard player's keys
    // would also move player 0.
    if (players_[0].kind != kPadKindKeyboard && players_[1].kind != kPadKindKeyboard) {
        MergeKeyboards(p, battle, m);
    }
}

// Reads the bindings of the current mode from the player's own keyboard. Several keys may carry
// one mask, and holding one of them is enough.
void System::GatherJoinedKeyboard(int p, bool battle, Masks& m) {
    const int d = players_[p].device;
    if (d >= KeyboardCount()) return;
    const DeviceBindings& record = records_[d];
    const KeyBinding* bindings = battle ? record.battleKeys : record.menuKeys;
    const int count = battle ? kBattleKeyBindingCount : kMenuKeyBindingCount;
    for (int i = 0; i < count; ++i) {
        const uint8_t s = keyboards_->GetKeyState(d, static_cast<int>(bindings[i].key));
        if (s & Eva::kEmKeyHeld) {
            m.hold |= bindings[i].mask;
            m.raw |= bindings[i].mask;
            keyboards_->SetKeyTag(d, 1, p);
            NoteActivity(p, d, kPadKindKeyboard);
        }
        if (s & Eva::kEmKeyRepeat) m.repeat |= bindings[i].mask;
    }
}

void System::MergeKeyboards(int p, bool battle, Masks& m) {
    // While nobody plays on a keyboard, every keyboard also drives player 0.
    if (p != 0) return;
    for (int k = 0; k < KeyboardCount(); ++k) {
        const DeviceBindings& record = records_[k];
        const KeyBinding* bindings = battle ? record.battleKeys : record.menuKeys;
        const int count = battle ? kBattleKeyBindingCount : kMenuKeyBindingCount;
        for (int i = 0; i < count; ++i) {
            // Keys merged here set no tag and note no activity, so the gamepad stays the player's
            // last active device.
            const uint8_t s = keyboards_->GetKeyState(k, static_cast<int>(bindings[i].key));
            if (s & Eva::kEmKeyHeld) {
                m.hold |= bindings[i].mask;
                m.raw |= bindings[i].mask;
            }
            if (s & Eva::kEmKeyRepeat) m.repeat |= bindings[i].mask;
        }
    }
}

// A player who has not joined reads every listed gamepad and keyboard at once. A joined player
// reads only its own device.
void System::GatherFree(int p, bool battle, Masks& m) {
    const PlayerState& player = players_[p];
    const bool joined = player.joined >= 0;
    if (suspended_ == 0) {
        for (int g = 0; g < GamepadCount(); ++g) {
            const int kind = SlotKind(g);
            // Index and kind must both match, because gamepad 1 and keyboard 1 share the index 1.
            if (joined && (g != player.device || kind != player.kind)) continue;
            const uint32_t held = DeviceWord(g, kTestPadHeld);
            const uint32_t rep = DeviceWord(g, kTestPadRepeat);
            const uint32_t* table = battle ? records_[g].battleButtons : records_[g].menuButtons;
            for (int b = 0; b < kButtonTableSize; ++b) {
                if (held & (1u << b)) {
                    m.hold |= table[b];
                    m.raw |= table[b];
                    gamepads_->SetDeviceSubTag(g, 1, p);
                    NoteActivity(p, g, kind);
                    // Start is already in m.raw when its own bit is tested, so pressing Start
                    // alone does not change the last used device. Buttons mapped after it in the
                    // same pass do not either.
                    if ((m.raw & Start) == 0) SetLastUsedDevice(g, kind);
                }
                if (rep & (1u << b)) m.repeat |= table[b];
            }
        }
    }
    // Runs while suspended as well; under the overlay the keyboards are silenced by SetEnabled(0)
    // in Update instead.
    GatherKeyboardsFree(p, battle, m);
    if (host_ != nullptr && host_->IsOverlayActive()) ResetInput(0, 0, 0, 0, 1);
    if (freeMode_ != 0 && players_[0].joined >= 0 && players_[1].joined >= 0 &&
        players_[0].kind != kPadKindKeyboard && players_[1].kind != kPadKindKeyboard) {
        MergeKeyboards(p, battle, m);
    }
}

void System::GatherKeyboardsFree(int p, bool battle, Masks& m) {
    const PlayerState& player = players_[p];
    const bool joined = player.joined >= 0;
    for (int k = 0; k < KeyboardCount(); ++k) {
        if (joined && !(player.kind == kPadKindKeyboard && player.device == k)) continue;
        const DeviceBindings& record = records_[k];
        if (battle) {
            const int n =
                LatestEditionOff() ? kBattleKeyBindingCountWithoutLatest : kBattleKeyBindingCount;
            for (int i = 0; i < n; ++i) {
                const KeyBinding& binding = record.battleKeys[i];
                const uint8_t s = keyboards_->GetKeyState(k, static_cast<int>(binding.key));
                // A Shift bound to Select and a Tab bound to Start act once, when let go, so
                // that they can double as modifier keys.
                const bool releaseActing = (i == kSelectKeyBinding && IsShift(binding.key)) ||
                                           (i == kStartKeyBinding && binding.key == kTab);
                if (s & Eva::kEmKeyHeld) {
                    m.hold |= binding.mask;
                    m.raw |= binding.mask;
                    if (releaseActing) {
                        // Holding such a key hides it and drops what this pass gathered so far;
                        // bindings later in the table still add theirs.
                        m.hold = 0;
                        m.raw = 0;
                    } else {
                        keyboards_->SetKeyTag(k, 1, p);
                        NoteActivity(p, k, kPadKindKeyboard);
                        if (i != kStartKeyBinding) SetLastUsedDevice(k, kPadKindKeyboard);
                    }
                }
                if (s & Eva::kEmKeyRepeat) m.repeat |= binding.mask;
                if ((s & Eva::kEmKeyReleased) && releaseActing) {
                    // The mask stands for this one update. Shift held as Select gives no hold; the
                    // update in which it is let go gives hold and trigger, and the next one gives
                    // release.
                    m.hold = binding.mask;
                    m.raw = binding.mask;
                    keyboards_->SetKeyTag(k, 1, p);
                    NoteActivity(p, k, kPadKindKeyboard);
                }
            }
        } else {
            // In menus a key without a binding also marks this keyboard as active, unlike in
            // battle, where a bound key is needed.
            if (keyboards_->AnyKeyActive(k)) NoteActivity(p, k, kPadKindKeyboard);
            for (int i = 0; i < kMenuKeyBindingCount; ++i) {
                const KeyBinding& binding = record.menuKeys[i];
                const uint8_t s = keyboards_->GetKeyState(k, static_cast<int>(binding.key));
                if (s & Eva::kEmKeyHeld) {
                    m.hold |= binding.mask;
                    m.raw |= binding.mask;
                    keyboards_->SetKeyTag(k, 1, p);
                    if (i != kStartKeyBinding) SetLastUsedDevice(k, kPadKindKeyboard);
                }
                if (s & Eva::kEmKeyRepeat) m.repeat |= binding.mask;
            }
        }
    }
}

// The fourth argument is ignored. Player 1's hold also loses what player 0 has locked: hold 0b11
// with locks 0b01 and 0b10 leaves player 0 with 0b10 and player 1 with 0. A hold of 0 clears both
// players' masks and locks.
void System::ResetInput(uint32_t hold, uint32_t trigger, uint32_t release, uint32_t,
                        int clearDevices) {
    if (clearDevices != 0) {
        if (keyboards_ != nullptr) keyboards_->ClearStates();
        gamepads_->ClearStates();
    }
    PlayerState& p0 = players_[0];
    PlayerState& p1 = players_[1];
    p0.lock &= hold;
    const uint32_t a = hold & ~p0.lock;
    p1.lock &= a;
    for (PlayerState& p : players_) {
        p.release = release;
        p.trigger = trigger;
        p.repeat = 0;
        p.rawHold = 0;
        p.rawLock = 0;
    }
    p0.hold = a;
    p1.hold = a & ~p1.lock;
}

void System::ResetPlayerInput(int p, uint32_t hold) {
    // Adds `hold` to this player's previous hold, so that it cannot trigger and shows as
    // released while let go; the player's other buttons keep their edges. The locks stay: what
    // was held when the overlay closed stays swallowed.
    PlayerState& player = players_[p];
    player.hold = (player.hold | hold) & ~player.lock;
    player.trigger = 0;
    player.release = 0;
    player.repeat = 0;
}

// Called through the host's handler. Opening cancels a cancel-blocking window that is still
// running; closing starts a new one from zero, hence the reset before the resume.
void System::OnOverlayActivated(bool active) {
    overlayActive_ = active ? 1 : 0;
    overlayClosed_ = active ? 0 : 1;
    if (!active) {
        overlayClosedTimer_.Reset();
        overlayClosedTimer_.Resume();
    }
    ResetInput(0, 0, 0, 0, 1);
}

void System::SetInputSuspended(int value) {
    suspended_ = value;
    if (value != 0) {
        // This only zeroes the stored motor values; the next update that reaches its vibration
        // step sends them.
        StopVibration(0);
        StopVibration(1);
    }
}

// Merges all devices through their menu tables, whatever the current mode. A layer above the
// current one gets 0: layer 3 is refused while inputLayer_ is 2. Swallowed bits are removed from
// gamepads, player 0's locks from keyboards.
uint32_t System::AnyDevice(int kind, uint32_t layer, uint32_t stopMask) {
    if (suspended_ != 0 || layer > inputLayer_) return 0;
    uint32_t result = 0;
    for (int g = 0; g < GamepadCount(); ++g) {
        result |= MapWord(Swallowed(g, kind), records_[g].menuButtons);
    }
    static constexpr uint8_t kKeyBit[] = {Eva::kEmKeyHeld, Eva::kEmKeyPressed, Eva::kEmKeyReleased,
                                          Eva::kEmKeyRepeat};
    // The kind is used as an index, so it must lie in 0..3 and the table must keep the order of
    // the kTestPad values.
    const uint8_t bit = kKeyBit[kind];
    for (int k = 0; k < KeyboardCount(); ++k) {
        for (const KeyBinding& binding : records_[k].menuKeys) {
            // Only the keyboard scan can end early; the gamepads have been read in full by then. A
            // stop mask of 0 scans every binding.
            if ((result & stopMask) != 0) return result;
            if (keyboards_->GetKeyState(k, static_cast<int>(binding.key)) & bit) {
                result |= binding.mask & ~players_[0].lock;
            }
        }
    }
    return result;
}

int System::IsAnyTriggered(uint32_t mask, uint32_t layer) {
    // A zero mask never matches; the stop test then never ends the keyboard scan early.
    return (AnyDevice(kTestPadPressed, layer, mask) & mask) != 0 ? 1 : 0;
}

int System::GetRightStick(int player) {
    if (!Valid(player)) return 0;
    const PlayerState& p = players_[player];
    if (!IsGamepadKind(p.kind) || p.device < 0) return 0;
    return gamepads_->GetRightStickDirections(p.device);
}

// The pointer leads into records_, so callers must not keep it across an Initialize, which
// rebuilds the list.
DeviceBindings* System::GetDeviceBindings(int n) {
    return n >= 0 && n < static_cast<int>(records_.size()) ? &records_[n] : nullptr;
}

uint32_t* System::GetKeyConfig(int player) {
    if (!Valid(player)) return nullptr;
    // Before a device is assigned (the title applies the options before anyone joins), the
    // player's own slot: the device index the player takes by default.
    const int device = players_[player].device >= 0 ? players_[player].device : player;
    // With player 1 unassigned this asks for record 1, so a system with a single record returns
    // null.
    DeviceBindings* bindings = GetDeviceBindings(device);
    return bindings != nullptr ? bindings->leading : nullptr;
}

void System::SetVibrationEnabled(int player, int on) {
    if (!Valid(player)) return;
    const PlayerState& p = players_[player];
    // The zero must be sent here, because Update skips a disabled player and the motors would keep
    // their last value.
    if (vibration_[player].enabled != 0 && on == 0 && IsGamepadKind(p.kind) && p.device >= 0) {
        SendZeroVibration(p.device);
    }
    vibration_[player].enabled = on;
}

// Only stores the values, so a later call in the same frame replaces an earlier one; Update does
// the sending.
void System::SetVibration(int player, const uint32_t* values) {
    if (!Valid(player)) return;
    vibration_[player].motors[0] = values != nullptr ? values[0] : 0;
    vibration_[player].motors[1] = values != nullptr ? values[1] : 0;
}

// Turning menu mode off changes nothing but the mode, so joins survive into battle. Turning it on
// un-joins both players and points them at device 0, not at kNoDevice, while their kind stays as
// it was.
void System::SetMenuMode(int on) {
    menuMode_ = on;
    if (on == 0) return;
    primaryPlayer_ = 0;
    SetBindingsChanged(1);
    for (PlayerState& p : players_) {
        p.joined = kNotJoined;
        p.device = 0;
    }
}

// Calls are not counted: after two Enters the first Leave gives the menu tables back.
void BattleKeys::Enter() {
    System::GetInstance()->SetMenuMode(0);
    held_ = true;
}

void BattleKeys::Leave() {
    // SetMenuMode(1) would un-join both players, so a Leave without an Enter, or a second Leave,
    // must not reach it.
    if (!held_) return;
    held_ = false;
    System::GetInstance()->SetMenuMode(1);
}

// Keyboards 0 and 1 get key layouts 0 and 1, and resetting either resets both. Keyboards from 2 on
// are reset alone, with layout 1. An index without a record does nothing.
void System::ResetBindings(int device, int kind) {
    if (kind == kPadKindKeyboard) {
        if (device >= 2) {
            if (device < static_cast<int>(records_.size())) SetDefaultKeys(records_[device], 1);
        } else if (device >= 0) {
            // The two records of a shared keyboard are reset together.
            if (!records_.empty()) SetDefaultKeys(records_[0], 0);
            if (records_.size() > 1) SetDefaultKeys(records_[1], 1);
        }
    } else if (IsGamepadKind(kind)) {
        if (device >= 0 && device < static_cast<int>(records_.size()) &&
            device < gamepads_->GetMaxDeviceCount()) {
            // Passing false restores the buttons but leaves the device name alone; only Initialize
            // renames.
            FillGamepadDefaults(device, false);
        }
    }
}

void System::ResetSpareBindings(int device, int kind) {
    // The same defaults as the live list gets, written into the working list (the controller
    // options page fills it with a copy of the live list).
    std::swap(records_, spareRecords_);
    ResetBindings(device, kind);
    std::swap(records_, spareRecords_);
}

void System::LoadKeyConfig() {
    const bool latestOff = LatestEditionOff();
    if (latestOff) {
        // Nothing here sets this back to false. The loop strips the existing records, and the flag
        // makes later default resets leave the bit out too.
        xinputR3Removed_ = true;
        for (int g = 0; g < Eva::kEmXInputSlots && g < static_cast<int>(records_.size()); ++g) {
            records_[g].battleButtons[kXInputRightThumbBit] = 0;
        }
    }
    loadedRecords_ = Pad::LoadKeyConfig(records_, CurrentKeyConfigDevices(), !latestOff);
}

// GUIDs are added in slot order and both counts are capped by records_, so entry n describes the
// gamepad of record n.
KeyConfigDevices System::CurrentKeyConfigDevices() const {
    KeyConfigDevices devices;
    devices.keyboardCount = KeyboardCount();
    for (int g = 0; g < GamepadCount(); ++g) {
        uint8_t guid[16] = {};
        gamepads_->GetProductGuid(g, guid);
        devices.gamepadGuids.push_back(GuidToString(guid));
    }
    return devices;
}

int System::SaveKeyConfig() {
    return Pad::SaveKeyConfig(records_, CurrentKeyConfigDevices()) ? 1 : 0;
}

uint32_t System::FindBinding(uint32_t mask) {
    // The naming player comes first, then the last active one, then player 0: with both at -1 the
    // lookup uses lastUsed_[0].
    int a = namingPlayer_ >= 0 ? namingPlayer_ : lastActivePlayer_;
    if (a < 0 || a >= kPlayerCount) a = 0;
    BindingQuery q;
    q.menuMode = menuMode_ != 0;
    q.lastDevice = lastUsed_[a].device;
    q.lastKind = lastUsed_[a].kind;
    q.keyboardCount = KeyboardCount();
    q.gamepadCount = GamepadCount();
    return Pad::FindBinding(records_, q, mask);
}

const char* System::GetKeyTextId(uint32_t code) {
    return Pad::GetKeyTextId(code);
}

void System::LoadDeviceConfig() {
    // Takes the manager's own count, since Initialize calls this before it builds records_ and
    // GamepadCount would be limited by the old list. Load must precede Apply, which installs the
    // loaded profiles slot by slot.
    const int count = gamepads_->GetDeviceCount();
    deviceConfig_ = std::make_unique<DeviceConfig>(gamepads_);
    deviceConfig_->Load();
    for (int g = 0; g < count; ++g) deviceConfig_->Apply(g);
}

}  // namespace Prelk::Pad
