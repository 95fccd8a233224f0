// The pause menus' services, answered from the root scene and the session holder.
#include "app/pause_menu_services.h"

#include "app/root_event.h"
#include "online/session/session_holder.h"
#include "scenes/offline/screen_marks.h"

namespace Prelk {

namespace {

GameEvents::MessageBoxUtil* Dialogs() {
    return GameEvents::RootEvent::GetMessageBox();
}

GameEvents::NavigationResource* Guides() {
    const GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    return root != nullptr ? root->GetNavigationResource() : nullptr;
}

Game::ProgressData* Progress() {
    const GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    return root != nullptr ? root->GetProgressData() : nullptr;
}

void LeaveSession() {
    Ssnsys::GetSessionHolder()->LeaveAllSessions();
}

void StopSessionSearch() {
    Ssnsys::GetSessionFinder()->Cancel();
}

GameEvents::EditionMark* Edition() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    return root != nullptr ? root->GetEditionMark() : nullptr;
}

void ShowEditionMark(int32_t type) {
    if (GameEvents::EditionMark* edition = Edition()) edition->Show(type);
}

void FadeOutEditionMark() {
    if (GameEvents::EditionMark* edition = Edition()) edition->FadeOut();
}

void CancelEditionMark() {
    if (GameEvents::EditionMark* edition = Edition()) edition->Cancel();
}

}  // namespace

Game::Pause::MenuServices GamePauseMenuServices() {
    Game::Pause::MenuServices services;
    services.getDialogs = &Dialogs;
    services.getGuides = &Guides;
    services.getProgressData = &Progress;
    services.leaveSession = &LeaveSession;
    services.stopSessionSearch = &StopSessionSearch;
    services.showEditionMark = &ShowEditionMark;
    services.fadeOutEditionMark = &FadeOutEditionMark;
    services.cancelEditionMark = &CancelEditionMark;
    // The session holder keeps no sessions of its own yet, so it has no members to count: the
    // menus see no fight-request session (the neutral answer). The fight-request detector, the
    // network icon's state and the matching status come with the modes that use them.
    return services;
}

}  // namespace Prelk
