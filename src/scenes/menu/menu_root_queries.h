// What the main menu's parts ask of the root scene alike: its menu sounds for a sound effect,
// and whether one of its dialog services (main or overlay) is up, which holds their input.
#pragma once

#include <cstdint>

#include "data/menu/menu_resources.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/message_box_util.h"

namespace Prelk::Game {

inline void PlayMenuSe(int32_t cue) {
    GameEvents::IRootServices* root = GameEvents::GetRootServices();
    Menu::SoundPlayerManager* sounds = root != nullptr ? root->GetMenuSounds() : nullptr;
    if (sounds != nullptr) sounds->GetMenuBgm()->PlaySe(cue);
}

inline bool AnyRootDialogActive() {
    GameEvents::IRootServices* root = GameEvents::GetRootServices();
    if (root == nullptr) return false;
    for (GameEvents::MessageBoxUtil* dialogs : {root->GetMessageBox(), root->GetOverlayMessageBox()})
        if (dialogs != nullptr && dialogs->IsActive(0)) return true;
    return false;
}

}  // namespace Prelk::Game
