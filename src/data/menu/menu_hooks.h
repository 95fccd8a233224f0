// What the menus ask of the layers above them: the battle's frame step (the network sound
// players fade by it), the battle sound loader's common cue sheet, the portraits' textures (the
// battle resource manager makes them in the game), whether the battle behind a screen has
// loaded, whether online play runs, and the root scene's dialogs and update information. The
// menus lie below the battle, so the application installs these answers; until it does, each
// question gets the neutral answer written beside it.
#pragma once

#include <cstdint>

namespace Prelk::Game::Sprite {
class ITextureResource;
}
namespace Prelk::GameEvents {
class MessageBoxUtil;
}

namespace Prelk::Game::Menu {

struct MenuHooks {
    float (*getFrameStep)() = nullptr;             // 1.0 without a hook
    // The sound manager's handle of the battle's common sheet once it is ready (what plays
    // take); -1 (no sheet) without a hook.
    int32_t (*getBattleCueSheetId)() = nullptr;
    // A texture resource for a portrait archive, already loading, owned by the caller (deleting
    // it gives it back); without a hook the sprite layer's own texture resource.
    Sprite::ITextureResource* (*createPortraitTexture)(const char* path) = nullptr;
    bool (*isBattleLoaded)() = nullptr;            // true without a hook
    bool (*isOnlinePlayActive)() = nullptr;        // false without a hook
    // A dialog of the root scene's dialog services waits for an answer: the windows of the
    // select screens take no buttons meanwhile.
    bool (*isDialogWaitingInput)() = nullptr;      // false without a hook
    bool (*isUpdateInfoIdle)() = nullptr;          // true without a hook
    // The root scene's main dialog service, where a screen asks its own questions (the
    // character select's leave dialog); null without a hook, and nothing is asked then.
    GameEvents::MessageBoxUtil* (*getRootDialogs)() = nullptr;
    // Sets the update information's window closing; nothing without a hook.
    void (*closeUpdateInfo)() = nullptr;
};

// Replaces every hook at once (a default-constructed record removes them).
void SetMenuHooks(const MenuHooks& hooks);
const MenuHooks& GetMenuHooks();

float GetFrameStep();
int32_t GetBattleCueSheetId();
bool IsBattleLoaded();
bool IsOnlinePlayActive();
bool IsDialogWaitingInput();
bool IsUpdateInfoIdle();
GameEvents::MessageBoxUtil* GetRootDialogs();
void CloseUpdateInfo();

}  // namespace Prelk::Game::Menu
