// The pad system: turns every keyboard's and gamepad's state into two players' game button
// masks once per frame, decides which device drives which player, and serves the queries of
// every scene. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "input/device_config.h"
#include "input/key_config.h"
#include "input/pad_system_host.h"
#include "input/pad_types.h"
#include "platform/timer.h"

namespace Prelk::Eva {
class EmGamepadManager;
class EmKeyboardManager;
}  // namespace Prelk::Eva

namespace Prelk::Pad {

// The first entry of a key configuration that holds an attack slot; the eight slots follow.
inline constexpr int kKeyConfigAttackEntry = 4;

// The interface every other part of the game reads input through, in slot order. Player
// arguments are 0 or 1; layer arguments are unsigned, and a request with layer L is served only
// while L is not greater than the current input layer.
class ISystem {
public:
    virtual void Reserved0() {}
    virtual int Initialize() = 0;
    virtual void Finalize() = 0;
    virtual void Update() = 0;
    virtual int AssignByButton(int player, uint32_t mask, uint32_t layer) = 0;
    virtual int AssignByButtonKeepLast(int player, uint32_t mask, uint32_t layer) = 0;
    virtual int IsAnyTriggered(uint32_t mask, uint32_t layer) = 0;
    virtual uint32_t GetAnyHold(uint32_t layer) = 0;
    virtual uint32_t GetAnyTrigger(uint32_t layer) = 0;
    virtual uint32_t GetAnyRelease(uint32_t layer) = 0;
    virtual uint32_t GetAnyRepeat(uint32_t layer) = 0;
    virtual int IsOtherPadConnected() = 0;
    virtual int DetectStartDevice() = 0;
    virtual void SetInputSuspended(int value) = 0;
    virtual int CheckDevice(int player) = 0;
    virtual uint32_t GetHold(int player) = 0;
    virtual uint32_t GetTrigger(int player) = 0;
    virtual uint32_t GetRelease(int player) = 0;
    virtual uint32_t GetRepeat(int player) = 0;
    virtual uint32_t GetDecideMask() = 0;
    virtual uint32_t GetCancelMask() = 0;
    virtual uint32_t GetRawHold(int player) = 0;
    virtual int GetRightStick(int player) = 0;
    virtual DeviceBindings* GetDeviceBindings(int n) = 0;
    virtual uint32_t GetInputLayer() = 0;
    virtual int GetDevice(int player) = 0;
    virtual void SetInputLayer(uint32_t layer) = 0;
    virtual void AssignDevice(int player, int device) = 0;
    virtual void SetDeviceKind(int player, int kind) = 0;
    virtual int GetDeviceKind(int player) = 0;
    virtual void SetVibrationEnabled(int player, int on) = 0;
    virtual int IsVibrationEnabled(int player) = 0;
    // values: left and right motor, or null for both 0; sent by the next update only.
    virtual void SetVibration(int player, const uint32_t* values) = 0;
    virtual void StopVibration(int player) = 0;
    virtual ~ISystem() = default;
    virtual bool Reserved35() { return false; }
    virtual void SetExternalFlag(int value) = 0;
    virtual int GetExternalFlag() = 0;
    virtual void ResetBindings(int device, int kind) = 0;
    virtual void ResetSpareBindings(int device, int kind) = 0;
    virtual void SetFreeMode(int on) = 0;
    virtual void NoteActivity(int player, int device, int kind) = 0;
    virtual void SetJoined(int player, int on) = 0;
    virtual void SetInputDisabled(int on) = 0;
    virtual int IsInputDisabled() = 0;
    virtual void ResetInput(uint32_t hold, uint32_t trigger, uint32_t release, uint32_t ignored,
                            int clearDevices) = 0;
    virtual int GetLastActiveKind() = 0;
    virtual int GetLastActiveDevice() = 0;
    virtual void SetLastUsedDevice(int device, int kind) = 0;
    virtual void LoadKeyConfig() = 0;
    // 1 when every key configuration file was written, else 0.
    virtual int SaveKeyConfig() = 0;
    // Key text table index of the control giving mask on the naming player's last device.
    virtual uint32_t FindBinding(uint32_t mask) = 0;
    virtual const char* GetKeyTextId(uint32_t code) = 0;
    virtual int GetDeviceCount() = 0;
    virtual int GetPresentDeviceCount() = 0;
    virtual const char* GetDeviceNameAt(int index) = 0;
    virtual int GetDeviceKindAt(int index) = 0;
    virtual int GetDeviceIndexAt(int index) = 0;
    virtual void SetPlayerEnabled(int player, uint8_t value) = 0;
    virtual uint8_t IsPlayerEnabled(int player) = 0;
    virtual void SetMenuMode(int on) = 0;
    virtual void SetBindingsChanged(int value) = 0;
    virtual int GetBindingsChanged() = 0;
    virtual void SetAuxValue(int value) = 0;
    virtual int GetAuxValue() = 0;
    virtual void SetGuidePlayer(int player) = 0;
    virtual int GetGuidePlayer() = 0;
    virtual int GetJoined(int player) = 0;
    virtual void SetNamingPlayer(int player) = 0;
    virtual void SetNamingEnabled(int value) = 0;
    virtual int IsNamingEnabled() = 0;
    virtual void SetPrimaryPlayer(int player) = 0;
    virtual int GetPrimaryPlayer() = 0;
    virtual uint8_t IsOverlayActive() { return 0; }
    // The training battle's join request: set when the training options free every controller,
    // cleared by the battle once both players have joined again.
    virtual void SetJoinRequest(int value) = 0;
    virtual int GetJoinRequest() = 0;
    // A new press of the mask by the player's own device or, while the player has none (or is
    // not joined with it), by a device nobody claimed, which then becomes the player's
    // (AssignByButton). A device the other player holds never counts. Refused while suspended
    // or below the layer.
    virtual int IsPressedAssigning(int, uint32_t, uint32_t) { return 0; }
};

class System : public ISystem {
public:
    // The one pad system over the process-wide device managers; unusable until Initialize.
    static System* GetInstance();
    // A pad system over the given managers (tests build their own).
    System(Eva::EmGamepadManager* gamepads, Eva::EmKeyboardManager* keyboards);
    ~System() override;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Installed by the application; may be null.
    // The host must outlive the system or be removed (null) first; removing or replacing it
    // takes the overlay handler off the old host.
    void SetHost(ISystemHost* host);
    void SetTestInput(ITestInput* test) { test_ = test; }

    int Initialize() override;
    void Finalize() override;
    void Update() override;
    int AssignByButton(int player, uint32_t mask, uint32_t layer) override;
    int AssignByButtonKeepLast(int player, uint32_t mask, uint32_t layer) override;
    int IsPressedAssigning(int player, uint32_t mask, uint32_t layer) override;
    // Every gamepad and keyboard is free to be claimed again by AssignByButton.
    void ReleaseDeviceClaims();
    // The assignment record word the title and the main menu set; a non-zero value also
    // forgets both players' devices, so the next claim starts from nobody's.
    void SetAssignmentRecord(int value);
    int GetAssignmentRecord() const { return assignmentRecord_; }
    int IsAnyTriggered(uint32_t mask, uint32_t layer) override;
    uint32_t GetAnyHold(uint32_t layer) override { return AnyDevice(kTestPadHeld, layer, 0); }
    uint32_t GetAnyTrigger(uint32_t layer) override { return AnyDevice(kTestPadPressed, layer, 0); }
    uint32_t GetAnyRelease(uint32_t layer) override {
        return AnyDevice(kTestPadReleased, layer, 0);
    }
    uint32_t GetAnyRepeat(uint32_t layer) override { return AnyDevice(kTestPadRepeat, layer, 0); }
    int IsOtherPadConnected() override;
    int DetectStartDevice() override;
    void SetInputSuspended(int value) override;
    int CheckDevice(int player) override;
    uint32_t GetHold(int player) override { return Valid(player) ? players_[player].hold : 0; }
    uint32_t GetTrigger(int player) override {
        return Valid(player) ? players_[player].trigger : 0;
    }
    uint32_t GetRelease(int player) override {
        return Valid(player) ? players_[player].release : 0;
    }
    uint32_t GetRepeat(int player) override { return Valid(player) ? players_[player].repeat : 0; }
    uint32_t GetDecideMask() override { return decideMask_; }
    uint32_t GetCancelMask() override { return cancelMask_; }
    uint32_t GetRawHold(int player) override {
        return Valid(player) ? players_[player].rawHold : 0;
    }
    int GetRightStick(int player) override;
    DeviceBindings* GetDeviceBindings(int n) override;
    uint32_t GetInputLayer() override { return inputLayer_; }
    int GetDevice(int player) override { return Valid(player) ? players_[player].device : -1; }
    void SetInputLayer(uint32_t layer) override { inputLayer_ = layer; }
    void AssignDevice(int player, int device) override;
    void SetDeviceKind(int player, int kind) override {
        if (Valid(player)) players_[player].kind = kind;
    }
    int GetDeviceKind(int player) override { return Valid(player) ? players_[player].kind : 0; }
    void SetVibrationEnabled(int player, int on) override;
    int IsVibrationEnabled(int player) override {
        return Valid(player) ? vibration_[player].enabled : 0;
    }
    void SetVibration(int player, const uint32_t* values) override;
    void StopVibration(int player) override { SetVibration(player, nullptr); }
    void SetExternalFlag(int value) override { externalFlag_ = value; }
    int GetExternalFlag() override { return externalFlag_; }
    void ResetBindings(int device, int kind) override;
    void ResetSpareBindings(int device, int kind) override;
    void SetFreeMode(int on) override { freeMode_ = on; }
    void NoteActivity(int player, int device, int kind) override;
    void SetJoined(int player, int on) override;
    void SetInputDisabled(int on) override { inputDisabled_ = on; }
    int IsInputDisabled() override { return inputDisabled_; }
    void ResetInput(uint32_t hold, uint32_t trigger, uint32_t release, uint32_t ignored,
                    int clearDevices) override;
    int GetLastActiveKind() override;
    int GetLastActiveDevice() override;
    void SetLastUsedDevice(int device, int kind) override { lastNonStart_ = {device, kind}; }
    // The part that decides which latest-edition bindings stay in force; the key
    // configuration files themselves are read by the key-configuration code.
    void LoadKeyConfig() override;
    int SaveKeyConfig() override;
    uint32_t FindBinding(uint32_t mask) override;
    const char* GetKeyTextId(uint32_t code) override;
    // The key configuration of the player's device (device index `player` while none is
    // assigned): the record's words from its start, the attack slots at entries 4..11 (in its
    // leading words, apart from the button tables, whose entries 4..11 are the stick's
    // directions, Back and Start). Null for a player outside 0..1 or a device without bindings.
    uint32_t* GetKeyConfig(int player);
    // Reads the pad profiles and installs their maps into the gamepad slots (Initialize).
    void LoadDeviceConfig();
    IDeviceConfig* GetDeviceConfig() const { return deviceConfig_.get(); }
    int GetDeviceCount() override;
    int GetPresentDeviceCount() override;
    const char* GetDeviceNameAt(int index) override;
    int GetDeviceKindAt(int index) override;
    int GetDeviceIndexAt(int index) override;
    void SetPlayerEnabled(int player, uint8_t value) override {
        if (Valid(player)) playerEnabled_[player] = value;
    }
    uint8_t IsPlayerEnabled(int player) override {
        return Valid(player) ? playerEnabled_[player] : 0;
    }
    void SetMenuMode(int on) override;
    void SetBindingsChanged(int value) override { bindingsChanged_ = value; }
    int GetBindingsChanged() override { return bindingsChanged_; }
    void SetAuxValue(int value) override { auxValue_ = value; }
    int GetAuxValue() override { return auxValue_; }
    void SetGuidePlayer(int player) override { guidePlayer_ = player; }
    int GetGuidePlayer() override { return guidePlayer_; }
    int GetJoined(int player) override { return Valid(player) ? players_[player].joined : -1; }
    void SetNamingPlayer(int player) override {
        if (namingEnabled_ != 0) namingPlayer_ = player;
    }
    void SetNamingEnabled(int value) override { namingEnabled_ = value; }
    int IsNamingEnabled() override { return namingEnabled_; }
    void SetPrimaryPlayer(int player) override { primaryPlayer_ = player; }
    int GetPrimaryPlayer() override { return primaryPlayer_; }
    uint8_t IsOverlayActive() override { return overlayActive_; }
    void SetJoinRequest(int value) override { joinRequest_ = value; }
    int GetJoinRequest() override { return joinRequest_; }
    // Whether the players' devices are bound to them for the mode (1) or released (0: a
    // character select was confirmed, each side plays on what it chose with).
    void SetDeviceMode(int value) { deviceMode_ = value; }
    int GetDeviceMode() const { return deviceMode_; }
    // Whether one device's input is shared by both players (1) or each plays on its own (0).
    void SetSharedInput(int value) { sharedInput_ = value; }
    int IsSharedInput() const { return sharedInput_; }

    // The platform overlay was shown (true) or closed.
    void OnOverlayActivated(bool active);
    // Hands free XInput pads to players without a device (battle, free mode off).
    void AutoAssignPads();
    // 3 for a slot below the number of listed XInput slots, else 4.
    int GetPadKind(int slot);
    // A gamepad slot's held, pressed, released and repeat words (the harness's while it
    // injects), without the bits swallowed since the overlay closed.
    uint32_t GetPadHoldBits(int slot) const { return Swallowed(slot, kTestPadHeld); }
    uint32_t GetPadTriggerBits(int slot) const { return Swallowed(slot, kTestPadPressed); }
    uint32_t GetPadReleaseBits(int slot) const { return Swallowed(slot, kTestPadReleased); }
    uint32_t GetPadRepeatBits(int slot) const { return Swallowed(slot, kTestPadRepeat); }

    // For inspection.
    bool IsInitialized() const { return initialized_ != 0; }
    int IsSuspended() const { return suspended_; }
    int IsLockingNewInput() const { return lockNewInput_; }
    int IsFreeMode() const { return freeMode_; }
    int IsMenuMode() const { return menuMode_; }
    const PlayerState& GetPlayerState(int player) const { return players_[player & 1]; }
    int GetRecordCount() const { return static_cast<int>(records_.size()); }
    // The working list the controller options page edits (same indexes as the live list).
    std::vector<DeviceBindings>& GetSpareBindingsList() { return spareRecords_; }
    // The keyboard manager the system reads (the one given until Initialize).
    Eva::EmKeyboardManager* GetKeyboards() const {
        return keyboards_ != nullptr ? keyboards_ : keyboardsGiven_;
    }
    float GetCursorIdleSeconds() const { return cursorIdleSeconds_; }

private:
    struct DeviceRef {
        int device = kNoDevice;
        int kind = kPadKindNone;
    };
    struct Vibration {
        int enabled = 0;
        uint32_t motors[2] = {};
    };
    struct Masks {
        uint32_t hold = 0;
        uint32_t raw = 0;
        uint32_t repeat = 0;
    };

    static bool Valid(int player) { return player >= 0 && player < kPlayerCount; }
    bool Injecting() const;
    // The XInput slots the device list shows: all four once one is connected (or while the
    // harness injects its pads), else none.
    int ListedXInputSlots() const;
    uint32_t DeviceWord(int slot, int kind) const;
    uint32_t Swallowed(int slot, int kind) const;
    int GamepadCount() const;
    int KeyboardCount() const;
    KeyConfigDevices CurrentKeyConfigDevices() const;
    // The keyboard manager's count, whether or not a record exists for each.
    int KeyboardCountRaw() const;
    bool LatestEditionOff() const;
    void FillGamepadDefaults(int slot, bool rename);
    void SendZeroVibration(int device);
    uint32_t AnyDevice(int kind, uint32_t layer, uint32_t stopMask);
    void GatherJoinedGamepad(int p, bool battle, Masks& m);
    void GatherJoinedKeyboard(int p, bool battle, Masks& m);
    void GatherFree(int p, bool battle, Masks& m);
    void GatherKeyboardsFree(int p, bool battle, Masks& m);
    void MergeKeyboards(int p, bool battle, Masks& m);
    void ResetPlayerInput(int p, uint32_t hold);

    Eva::EmGamepadManager* gamepads_;
    Eva::EmKeyboardManager* keyboardsGiven_;
    ISystemHost* host_ = nullptr;
    ITestInput* test_ = nullptr;

    int freeMode_ = 0;
    int menuMode_ = 0;
    int auxValue_ = 0;
    int assignmentRecord_ = 0;
    Eva::EmKeyboardManager* keyboards_ = nullptr;
    std::array<PlayerState, kPlayerCount> players_{};
    std::array<Vibration, kPlayerCount> vibration_{};
    uint32_t decideMask_ = A;
    uint32_t cancelMask_ = B;
    std::vector<DeviceBindings> records_;
    std::vector<DeviceBindings> spareRecords_;
    std::unique_ptr<IDeviceConfig> deviceConfig_;
    std::vector<LoadedKeyConfig> loadedRecords_;
    int initialized_ = 0;
    uint32_t inputLayer_ = kInputLayerFree;
    int suspended_ = 0;
    int lockNewInput_ = 0;
    int lastActivePlayer_ = -1;
    std::array<DeviceRef, kPlayerCount> lastUsed_{};
    DeviceRef lastNonStart_{};
    int previousOverlay_ = 0;
    int inputDisabled_ = 0;
    int guidePlayer_ = -1;
    int namingPlayer_ = 0;
    int externalFlag_ = 0;
    uint8_t overlayActive_ = 0;
    uint8_t overlayClosed_ = 0;
    Afx::Timer overlayClosedTimer_;
    bool overlayHandlerSet_ = false;
    float cursorIdleSeconds_ = 0.0f;
    int bindingsChanged_ = 0;
    int namingEnabled_ = 0;
    std::array<uint8_t, kPlayerCount> playerEnabled_{};
    int primaryPlayer_ = 0;
    int joinRequest_ = 0;
    int deviceMode_ = 0;
    int sharedInput_ = 0;
    // Bits of each gamepad slot held when the overlay closed, removed until released.
    std::array<uint32_t, 12> swallowed_{};
    bool swallowedAllocated_ = false;
    // Set once the latest-edition balance was found off: the XInput battle default loses R3.
    bool xinputR3Removed_ = false;
};

// A battle scene's hold on the battle key tables: the players' devices read their battle
// bindings from Enter (the scene's start) until Leave (its stop), which gives the menus their
// tables back and un-joins both players. Leave without Enter changes nothing, so a battle
// stopped before it started leaves the select screens' joins alone.
class BattleKeys {
public:
    void Enter();
    void Leave();
    bool IsHeld() const { return held_; }

private:
    bool held_ = false;
};

}  // namespace Prelk::Pad
