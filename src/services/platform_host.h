// What the platform services need of their neighbours (root scene, dialog service, sound, game
// data, pads, text fields), as one small interface the application wires up. Without a host
// each call answers its neutral value, so the services run (and are tested) on their own.
#pragma once

#include <cstdint>
#include <string>

#include "services/input_text_field.h"

namespace Prelk::CsSys {

class IPlatformHost {
public:
    virtual ~IPlatformHost() = default;

    // Root scene: handle of the dialog its ordinary dialog service shows, 0 when none.
    virtual int32_t GetDialogHandle() { return 0; }
    // Opens a dialog on the root scene's ordinary dialog service; its handle, 0 when refused.
    virtual int32_t OpenDialog(uint32_t flags, const char* textId, int32_t cursor, int32_t player,
                               bool takeInput) {
        (void)flags, (void)textId, (void)cursor, (void)player, (void)takeInput;
        return 0;
    }
    virtual void CloseDialog(int32_t handle) { (void)handle; }
    // Resets the root scene's event tree and switches its child controller to "Invitation";
    // false when there is no root scene.
    virtual bool StartInvitationScene() { return false; }

    virtual void SetSoundSystemFlag(int32_t flag) { (void)flag; }
    virtual int32_t GetLanguageIndex() { return 1; }

    // Pads.
    virtual uint32_t GetPadHold(int32_t player, uint32_t layer) {
        (void)player, (void)layer;
        return 0;
    }
    virtual uint32_t GetDecideMask() { return 0x40; }
    virtual void AssignDevice(int32_t player, int32_t device) { (void)player, (void)device; }
    virtual void SetDeviceKind(int32_t player, int32_t kind) { (void)player, (void)kind; }
    virtual int32_t GetKeyboardCount() { return 0; }
    // First gamepad slot whose device is connected, -1 when none.
    virtual int32_t GetFirstConnectedGamepad() { return -1; }

    // Game data: fighter index of a 3-letter code (-1 unknown, -2 random markers).
    virtual int32_t FindFighterByCode(const std::string& code) {
        (void)code;
        return -1;
    }
    // The content selection flags (0 or 1).
    virtual int32_t GetContentSelectionFlag(int32_t index) { return index == 1 ? 1 : 0; }

    // Text fields of the UI: the pad kind follows the platform's gamepad text input, the window
    // kind shows the game's own text-field window. Null when none can be made.
    virtual GameEvents::InputTextField* CreateTextField(bool padKind) {
        (void)padKind;
        return nullptr;
    }
};

// Not owned; null goes back to the neutral answers.
void SetPlatformHost(IPlatformHost* host);
IPlatformHost& GetPlatformHost();

}  // namespace Prelk::CsSys
