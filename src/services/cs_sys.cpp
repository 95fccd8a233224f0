// The CsSys facade's free functions over the two process-wide holders.
#include "services/cs_sys.h"

#include "services/cs_system.h"
#include "services/platform_host.h"
#include "services/sign_in.h"

#include <memory>

namespace Prelk::CsSys {

namespace {

// Keeps the platform system and the sign-in object in two function-local holders and forwards
// facade calls to whichever one is held. With an empty holder, an action does nothing and a query
// gives a fixed neutral answer, so callers need no null checks of their own. Create fills the
// system holder first and adds sign-in only once the system has initialized; Shutdown empties them
// in the opposite order. Update steps the system, then sign-in, then tells the host about the
// sound flag.
std::shared_ptr<CsSystemImpl>& PlatformHolder() {
    static std::shared_ptr<CsSystemImpl> holder;
    return holder;
}

std::shared_ptr<SignInImplInterface>& SignInHolder() {
    static std::shared_ptr<SignInImplInterface> holder;
    return holder;
}

// Borrowed pointer, owned by the holder: fetch it anew for each call, because Shutdown or another
// Create ends the object's life.
CsSystemImpl* Sys() {
    return PlatformHolder().get();
}

SignInImplInterface* SignIn() {
    return SignInHolder().get();
}

}  // namespace

CsSystemImpl* GetPlatformSystem() {
    return Sys();
}

// Returns 1 on success and 0 when the system fails to initialize. After a failure no sign-in
// object is made, but the system object stays held until Shutdown, so GetPlatformSystem is not
// null then.
int32_t Create() {
    PlatformHolder() = std::make_shared<CsSystemSteam>();
    if (!Sys()->Initialize()) return 0;
    CreateSignIn();
    return 1;
}

void CreateSignIn() {
    SignInHolder() = std::make_shared<SignInSteam>();
    SignIn()->Initialize();
}

void ReleaseSignIn() {
    SignInHolder().reset();
}

// The system goes first because its Update hands the presence state to the sign-in object, which
// is stepped right after it.
void Update() {
    if (Sys() != nullptr) Sys()->Update();
    UpdateSignIn();
    // Read last, so bits changed by the two updates count at once. The test yields the masked
    // bits, here 16 or 0, which become 1 or 0 for the host.
    GetPlatformHost().SetSoundSystemFlag(TestSystemStatus(16) != 0 ? 1 : 0);
}

// Finalize has to run before the reset: it shuts down the achievements and the keyboard, which the
// destructor does not do. A second call finds both holders empty and does nothing.
void Shutdown() {
    ReleaseSignIn();
    if (Sys() != nullptr) Sys()->Finalize();
    PlatformHolder().reset();
}

// Returns the matching bits themselves, not 1: status 33 tested with mask 32 gives 32.
uint32_t TestSystemStatus(uint32_t mask) {
    return Sys() != nullptr ? Sys()->TestStatus(mask) : 0;
}
void SetSystemStatus(uint32_t mask) {
    if (Sys() != nullptr) Sys()->SetStatus(mask);
}
void ClearSystemStatus(uint32_t mask) {
    if (Sys() != nullptr) Sys()->ClearStatus(mask);
}
bool IsOverlayActive() {
    return Sys() != nullptr && Sys()->IsOverlayActive();
}
void SetActivePad(int32_t pad) {
    if (Sys() != nullptr) Sys()->SetActivePad(pad);
}
// The answer without a system, -1, is also the value a new system starts with.
int32_t GetActivePad() {
    return Sys() != nullptr ? Sys()->GetActivePad() : -1;
}

// Both players are detached first. With fewer than two keyboards they stay at -1; with two or
// more, 0 gets device 0 and 1 gets device 1, both as kind 1.
void ResetPadAssignment() {
    SetActivePad(-1);
    SetSignInPad(-1);
    IPlatformHost& host = GetPlatformHost();
    host.AssignDevice(0, -1);
    host.AssignDevice(1, -1);
    if (host.GetKeyboardCount() >= 2) {
        host.AssignDevice(0, 0);
        host.AssignDevice(1, 1);
        host.SetDeviceKind(0, 1);
        host.SetDeviceKind(1, 1);
    }
}

bool CheckPlayer(const PlayerId& player) {
    return Sys() != nullptr && Sys()->CheckPlayer(player);
}
void MountStorage() {
    if (Sys() != nullptr) Sys()->MountStorage();
}
void NotifyRootScene(int32_t flag) {
    if (Sys() != nullptr) Sys()->NotifyRootScene(flag);
}
void NotifyEndingState(int32_t flag) {
    if (Sys() != nullptr) Sys()->NotifyEndingState(flag);
}
int32_t GetVoiceDefault() {
    return Sys() != nullptr ? Sys()->GetVoiceDefault() : 4;
}
int32_t GetRegionCode() {
    return Sys() != nullptr ? Sys()->GetRegionCode() : 4;
}
int32_t IsRatingLogoVisible() {
    return Sys() != nullptr ? Sys()->IsRatingLogoVisible() : 0;
}
std::string GetDataText() {
    return Sys() != nullptr ? Sys()->GetDataText() : std::string();
}
void SetDataTextVisible(int32_t flag) {
    if (Sys() != nullptr) Sys()->SetDataTextVisible(flag);
}
int32_t IsDataTextVisible() {
    return Sys() != nullptr ? Sys()->IsDataTextVisible() : 0;
}
std::string GetVersionText() {
    return Sys() != nullptr ? Sys()->GetVersionText() : std::string();
}

void UpdateSignIn() {
    if (SignIn() != nullptr) SignIn()->Update();
}
int32_t RefreshSignIn(int32_t a, int32_t b) {
    return SignIn() != nullptr ? SignIn()->RefreshSignIn(a, b) : 0;
}
void ShowSignInUI(int32_t pad) {
    if (SignIn() != nullptr) SignIn()->ShowSignInUI(pad);
}
// Without a sign-in object the UI counts as closed, so a caller waiting for it to close is not
// held up.
int32_t IsSignInUIClosed() {
    return SignIn() != nullptr ? SignIn()->IsSignInUIClosed() : 1;
}
int32_t IsSignedIn(int32_t pad) {
    return SignIn() != nullptr ? SignIn()->IsSignedIn(pad) : 0;
}
int32_t IsOnline() {
    return SignIn() != nullptr ? SignIn()->IsOnline() : 0;
}
void SetSignInPad(int32_t pad) {
    if (SignIn() != nullptr) SignIn()->SetSignInPad(pad);
}
int32_t GetSignInPad() {
    return SignIn() != nullptr ? SignIn()->GetSignInPad() : -1;
}
int32_t IsActivePadSignedIn() {
    return SignIn() != nullptr ? SignIn()->IsActivePadSignedIn() : 0;
}
int32_t GetSignInState() {
    return SignIn() != nullptr ? SignIn()->GetSignInState() : 0;
}
int32_t HasSignInPad() {
    return SignIn() != nullptr ? SignIn()->HasSignInPad() : 0;
}
// Answers 1 without a sign-in object, in step with GetSignInPad giving -1 and HasSignInPad giving
// 0.
int32_t IsSignInPadUnset() {
    return SignIn() != nullptr ? SignIn()->IsSignInPadUnset() : 1;
}
std::string GetPersonaName() {
    return SignIn() != nullptr ? SignIn()->GetPersonaName() : std::string();
}
void SetRichPresence(int32_t pad, int32_t unused, int32_t textIndex, int32_t subState) {
    if (SignIn() != nullptr) SignIn()->SetRichPresence(pad, unused, textIndex, subState);
}

// True means the invitation is dealt with, false means try again later; without a system there is
// nothing to retry.
bool ReceiveLobbyInvitation(uint64_t lobbyId, uint64_t inviterId) {
    return Sys() == nullptr || Sys()->ReceiveLobbyInvitation(lobbyId, inviterId);
}
int32_t HasPendingInvitation() {
    return Sys() != nullptr ? Sys()->HasPendingInvitation() : 0;
}
int32_t GetInvitationKind() {
    return Sys() != nullptr ? Sys()->GetInvitationKind() : 0;
}
// Points into the system object, so the next stored invitation overwrites what it shows. With a
// system it is not null even before any invitation; check its valid field.
const InvitationRecord* GetInvitationRecord() {
    return Sys() != nullptr ? Sys()->GetInvitationRecord() : nullptr;
}
int32_t GetInvitationHandle() {
    return Sys() != nullptr ? Sys()->GetInvitationHandle() : 0;
}
void* GetInvitationObject() {
    return Sys() != nullptr ? Sys()->GetInvitationObject() : nullptr;
}
void SetInvitationAcceptable(int32_t flag) {
    if (Sys() != nullptr) Sys()->SetInvitationAcceptable(flag);
}
bool AcceptInvitation() {
    return Sys() != nullptr && Sys()->AcceptInvitation();
}

void ShowLobbyInviteOverlay() {
    if (Sys() != nullptr) Sys()->ShowLobbyInviteOverlay();
}
void ShowFriendsOverlay() {
    if (Sys() != nullptr) Sys()->ShowFriendsOverlay();
}
void ShowPlayerProfile(const PlayerId& player) {
    if (Sys() != nullptr) Sys()->ShowPlayerProfile(player);
}
void SetPresenceState(int32_t kind, int32_t value) {
    if (Sys() != nullptr) Sys()->SetPresenceState(kind, value);
}

IDownloadContents* GetDownloadContents() {
    return Sys() != nullptr ? Sys()->GetDownloadContents() : nullptr;
}
IDownloadContents* GetOfflineContents() {
    return Sys() != nullptr ? Sys()->GetOfflineContents() : nullptr;
}
SoftwareKeyboard* GetSoftwareKeyboard() {
    return Sys() != nullptr ? Sys()->GetSoftwareKeyboard() : nullptr;
}

}  // namespace Prelk::CsSys
