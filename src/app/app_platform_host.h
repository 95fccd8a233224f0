// What the platform services reach of the game around them: the root scene's dialog service and
// its invitation scene, the sound system flag, the language, the pads and keyboards, and the
// content selection flags.
#pragma once

#include <cstdint>
#include <string>

#include "services/platform_host.h"

namespace Prelk {

class AppPlatformHost : public CsSys::IPlatformHost {
public:
    int32_t GetDialogHandle() override;
    int32_t OpenDialog(uint32_t flags, const char* textId, int32_t cursor, int32_t player,
                       bool takeInput) override;
    void CloseDialog(int32_t handle) override;
    bool StartInvitationScene() override;

    void SetSoundSystemFlag(int32_t flag) override;
    int32_t GetLanguageIndex() override;

    uint32_t GetPadHold(int32_t player, uint32_t layer) override;
    uint32_t GetDecideMask() override;
    void AssignDevice(int32_t player, int32_t device) override;
    void SetDeviceKind(int32_t player, int32_t kind) override;
    int32_t GetKeyboardCount() override;
    int32_t GetFirstConnectedGamepad() override;

    int32_t FindFighterByCode(const std::string& code) override;
    int32_t GetContentSelectionFlag(int32_t index) override;
    // The gamepad entry when the platform shows it, else the game's text-entry window.
    GameEvents::InputTextField* CreateTextField(bool padKind) override;
};

}  // namespace Prelk
