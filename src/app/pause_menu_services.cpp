// The pause menus' services, answered from the root scene and the session holder.
#include "app/pause_menu_services.h"

#include "app/root_event.h"
#include "online/session/session_holder.h"
#include "scenes/offline/intrusion_detector.h"
#include "scenes/offline/boot/screen_marks.h"

namespace Prelk {

namespace {

// A static call that needs no root instance, unlike the lookups below.
GameEvents::MessageBoxUtil* Dialogs() {
    return GameEvents::RootEvent::GetMessageBox();
}

// Null while there is no root scene, so a caller has to allow for having no guides.
GameEvents::NavigationResource* Guides() {
    const GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    return root != nullptr ? root->GetNavigationResource() : nullptr;
}

Game::ProgressData* Progress() {
    const GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    return root != nullptr ? root->GetProgressData() : nullptr;
}

// Leaves every session the holder has, but does not touch a search in progress; StopSessionSearch
// cancels that.
void LeaveSession() {
    Ssnsys::GetSessionHolder()->LeaveAllSessions();
}

void StopSessionSearch() {
    Ssnsys::GetSessionFinder()->Cancel();
}

// The fight-request session: the session holder's active one (none while it holds none).
int32_t SessionMembers() {
    Ssnsys::ISessionHolder* holder = Ssnsys::GetSessionHolder();
    // The session is taken from the holder after it reports an active one. -1 therefore means no
    // session, while a host alone in its lobby counts as 1.
    const Ssnsys::ISession* session = holder->IsAnySessionActive() ? holder->GetSession() : nullptr;
    return session != nullptr ? session->GetMemberCount() : -1;
}

// True while the session is in its leaving state. Once the holder has no session this is false
// again, and SessionMembers gives -1.
bool SessionEnding() {
    const Ssnsys::ISession* session = Ssnsys::GetSessionHolder()->GetSession();
    return session != nullptr && session->GetState() == Ssnsys::kSessionLeaving;
}

void DisableDetector() {
    GameEvents::DisableIntrusionDetector();
}

// The root's network icon record {state, changed}.
void SetMatchingStatus(int32_t state, int32_t changed) {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    // Without a root or an icon the status is dropped, not kept for later.
    if (GameEvents::NetIcon* icon = root != nullptr ? root->GetNetIcon() : nullptr)
        icon->SetState(state, changed);
}

// Looked up anew on each call, so the three edition mark services hold no pointer to a root that
// may have gone; with no mark they do nothing.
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

// The table holds plain function pointers without state of their own. It can be built before the
// root scene exists, since each function finds its target when called.
Game::Pause::MenuServices GamePauseMenuServices() {
    Game::Pause::MenuServices services;
    services.getDialogs = &Dialogs;
    services.getGuides = &Guides;
    services.getProgressData = &Progress;
    services.leaveSession = &LeaveSession;
    services.stopSessionSearch = &StopSessionSearch;
    services.getSessionMembers = &SessionMembers;
    services.isSessionEnding = &SessionEnding;
    services.disableIntrusionDetector = &DisableDetector;
    services.setMatchingStatus = &SetMatchingStatus;
    services.showEditionMark = &ShowEditionMark;
    services.fadeOutEditionMark = &FadeOutEditionMark;
    services.cancelEditionMark = &CancelEditionMark;
    // The arcade's network icon switch comes with the arcade mode.
    return services;
}

}  // namespace Prelk
