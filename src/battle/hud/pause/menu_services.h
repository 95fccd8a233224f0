// What the pause menus ask of the layers above the battle: the root scene's main dialog service,
// its button-guide resource and its progress data, the fight-request session and its search,
// the fight-request detector, the network icon and the matching status. The application
// installs the answers for as long as it runs; until it does each question gets the neutral
// answer written beside it: no dialog opens, no session is touched, no progress data is seen.
#pragma once

#include <cstdint>

namespace Prelk::Game {
class ProgressData;
}
namespace Prelk::GameEvents {
class MessageBoxUtil;
class NavigationResource;
}  // namespace Prelk::GameEvents

namespace Prelk::Game::Pause {

struct MenuServices {
    GameEvents::MessageBoxUtil* (*getDialogs)() = nullptr;          // null: no dialog opens
    GameEvents::NavigationResource* (*getGuides)() = nullptr;       // null: guides stay empty
    Game::ProgressData* (*getProgressData)() = nullptr;             // null: none
    // The fight-request session's members; -1 without a session holder or a session.
    int32_t (*getSessionMembers)() = nullptr;
    // The session reports its first state bit (it is going away); false without a hook.
    bool (*isSessionEnding)() = nullptr;
    // Leaves the active session; nothing without a hook.
    void (*leaveSession)() = nullptr;
    // Stops the session search and clears the session's search and listener flags.
    void (*stopSessionSearch)() = nullptr;
    void (*disableIntrusionDetector)() = nullptr;
    // The root scene's matching-status pair.
    void (*setMatchingStatus)(int32_t first, int32_t second) = nullptr;
    // The root scene's network icon: its state, with the change flag.
    void (*setNetworkIcon)(int32_t state, bool changed) = nullptr;
    // The root scene's edition logo: show a logo of a type, fade it out, cancel its next step.
    void (*showEditionMark)(int32_t type) = nullptr;
    void (*fadeOutEditionMark)() = nullptr;
    void (*cancelEditionMark)() = nullptr;
};

// Replaces every service at once (a default-constructed record removes them).
void SetMenuServices(const MenuServices& services);
const MenuServices& GetMenuServices();

GameEvents::MessageBoxUtil* GetMenuDialogs();
GameEvents::NavigationResource* GetMenuGuides();
Game::ProgressData* GetMenuProgressData();
int32_t GetSessionMembers();
bool IsSessionEnding();
void LeaveSession();
void StopSessionSearch();
void DisableIntrusionDetector();
void SetMatchingStatus(int32_t first, int32_t second);
void SetNetworkIcon(int32_t state, bool changed);
void ShowEditionMark(int32_t type);
void FadeOutEditionMark();
void CancelEditionMark();

}  // namespace Prelk::Game::Pause
