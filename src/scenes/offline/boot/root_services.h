// The root scene's shared services as the scenes reach them: the root scene lives above the
// scenes, so it installs this view of itself while it runs. Every answer may be null (no root
// scene, or the service is not made yet); callers then do without.
#pragma once

#include <cstdint>

#include "battle/base/battle_setup.h"

namespace Prelk {
namespace Event {
class IEventIdleScene;
class ITransition;
}
namespace Game {
class UserResource;
namespace Battle {
class IUiLayer;
}
namespace Menu {
class SoundPlayerManager;
class Character;
}  // namespace Menu
}  // namespace Game
namespace NetUtil {
class MatchValidator;
class TitleStorageConf;
}  // namespace NetUtil

namespace GameEvents {

class EditionMark;
class MessageBoxUtil;
class NetIcon;
class MessageBoxQueueWrapper;
class MessageBoxResource;
class NavigationResource;
namespace UpdateInfo {
class UpdateInfo;
}

// The seven display words a battle request takes from the options (display setting, the HUD
// position and its negated depth, two display flags).
using BattleDisplayOptions = Game::BattleDisplayOptions;

class IRootServices {
public:
    virtual ~IRootServices() = default;
    // The ordinary dialogs of every scene (input layer -16).
    virtual MessageBoxUtil* GetMessageBox() = 0;
    // Dialogs that stand above everything (input layer 0).
    virtual MessageBoxUtil* GetOverlayMessageBox() = 0;
    virtual MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() = 0;
    virtual MessageBoxResource* GetMessageBoxResource() = 0;
    // The button guide's movie and icons.
    virtual NavigationResource* GetNavigationResource() = 0;
    // The loading scene shown while a scene takes long to load.
    virtual Event::IEventIdleScene* GetIdleScene() = 0;
    // Player flags, titles and icons as textures, and the user-text movie.
    virtual Game::UserResource* GetUserResource() = 0;
    // The user resources as a battle's UI object, which the battle lets draw every frame.
    virtual Game::Battle::IUiLayer* GetBattleUiLayer() { return nullptr; }
    // The menu music and the menus' sound players, kept for the whole run.
    virtual Game::Menu::SoundPlayerManager* GetMenuSounds() = 0;
    // The fighter portraits the menus draw.
    virtual Game::Menu::Character* GetMenuPortraits() = 0;
    // The update information; its window word is non-zero while the window is open.
    virtual UpdateInfo::UpdateInfo* GetUpdateInfo() = 0;
    virtual NetUtil::MatchValidator* GetMatchValidator() = 0;
    // Hands the progress data's online records to the match validator.
    virtual void SyncMatchValidator() {}
    // Takes the validated online points of the match validator into the progress data.
    virtual void UpdateOnlinePoints() {}
    virtual NetUtil::TitleStorageConf* GetTitleStorage() = 0;
    // The edition logo drawn over every scene.
    virtual EditionMark* GetEditionMark() { return nullptr; }
    // The network activity icon drawn over every scene.
    virtual NetIcon* GetNetIcon() { return nullptr; }
    // Load the dialog movies and texts, and the button guide, again (the boot, after a language
    // change may have happened).
    virtual void ReloadMessageBox() {}
    virtual void ReloadOpenAvi() {}
    // The options' display words for a battle request; the defaults without a root scene.
    virtual void GetBattleDisplayOptions(BattleDisplayOptions* out) = 0;
    // 1 when the fighter's voice plays (fighters 0 to 43), else 0.
    virtual int32_t GetFighterVoiceFlag(int32_t fighter) = 0;
    // The root scene's fades ("NOP", "BLACK", "WHITE"), which the modes' own controllers
    // register too; null for another name or without them.
    virtual Event::ITransition* GetTransition(const char*) { return nullptr; }
    // The system speed frame pacing follows (the benchmark's measure); nothing without a root.
    virtual void SetSystemSpeed(float) {}
    // The game speed (0 for the smooth frame rate, -1 for the others); nothing without a root.
    virtual void SetGameSpeed(float) {}
};

// Null while no root scene runs.
void SetRootServices(IRootServices* services);
IRootServices* GetRootServices();

}  // namespace GameEvents
}  // namespace Prelk
