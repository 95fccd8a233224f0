// The menus' questions to the layers above, with their neutral answers.
#include "data/menu/menu_hooks.h"

namespace Prelk::Game::Menu {

namespace {

// Starts with every pointer null, so the questions below get their neutral answers until a record
// is installed.
MenuHooks hooks;

}  // namespace

void SetMenuHooks(const MenuHooks& value) {
    hooks = value;
}

// Refers to the live record, not a copy: a later SetMenuHooks changes what a held reference reads.
const MenuHooks& GetMenuHooks() {
    return hooks;
}

// The pointer is tested at each call, so installing or removing a hook takes effect with the next
// question.
float GetFrameStep() {
    return hooks.getFrameStep != nullptr ? hooks.getFrameStep() : 1.0f;
}

int32_t GetBattleCueSheetId() {
    return hooks.getBattleCueSheetId != nullptr ? hooks.getBattleCueSheetId() : -1;
}

// True lets a caller waiting for the battle go on when no hook is set.
bool IsBattleLoaded() {
    return hooks.isBattleLoaded != nullptr ? hooks.isBattleLoaded() : true;
}

bool IsOnlinePlayActive() {
    return hooks.isOnlinePlayActive != nullptr ? hooks.isOnlinePlayActive() : false;
}

bool IsDialogWaitingInput() {
    return hooks.isDialogWaitingInput != nullptr ? hooks.isDialogWaitingInput() : false;
}

bool IsUpdateInfoIdle() {
    return hooks.isUpdateInfoIdle != nullptr ? hooks.isUpdateInfoIdle() : true;
}

GameEvents::MessageBoxUtil* GetRootDialogs() {
    return hooks.getRootDialogs != nullptr ? hooks.getRootDialogs() : nullptr;
}

void CloseUpdateInfo() {
    if (hooks.closeUpdateInfo != nullptr) hooks.closeUpdateInfo();
}

}  // namespace Prelk::Game::Menu
