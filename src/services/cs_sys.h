// The CsSys facade: the only way into the platform services (platform system, sign-in,
// invitations, overlays, presence, content registries, software keyboard). Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::CsSys {

class IDownloadContents;
class SoftwareKeyboard;
struct InvitationRecord;

// Platform status flags.
constexpr uint32_t kStatusOverlay = 1;
constexpr uint32_t kStatusInvitation = 32;
// The user signed out. Nothing on this platform raises it; the root scene still handles it.
constexpr uint32_t kStatusSignedOut = 0x800;

// A platform user id: valid flag and an id area whose first 8 bytes hold the Steam id.
struct PlayerId {
    uint32_t valid = 0;
    uint8_t id[64] = {};
};

// Lifecycle.
int32_t Create();
void CreateSignIn();
void ReleaseSignIn();
void Update();
void Shutdown();

// Status and pads.
uint32_t TestSystemStatus(uint32_t mask);
// Raises status bits (for the platform side and tests); nothing while no system exists.
void SetSystemStatus(uint32_t mask);
void ClearSystemStatus(uint32_t mask);
bool IsOverlayActive();
void SetActivePad(int32_t pad);
int32_t GetActivePad();
void ResetPadAssignment();
bool CheckPlayer(const PlayerId& player);
void MountStorage();
void NotifyRootScene(int32_t flag);
void NotifyEndingState(int32_t flag);
int32_t GetVoiceDefault();
// The platform system's region value (4 on this platform, also without a system).
int32_t GetRegionCode();
int32_t IsRatingLogoVisible();
std::string GetDataText();
void SetDataTextVisible(int32_t flag);
int32_t IsDataTextVisible();
std::string GetVersionText();

// Sign-in.
void UpdateSignIn();
int32_t RefreshSignIn(int32_t a, int32_t b);
void ShowSignInUI(int32_t pad);
int32_t IsSignInUIClosed();
int32_t IsSignedIn(int32_t pad);
int32_t IsOnline();
void SetSignInPad(int32_t pad);
int32_t GetSignInPad();
int32_t IsActivePadSignedIn();
int32_t GetSignInState();
int32_t HasSignInPad();
int32_t IsSignInPadUnset();
std::string GetPersonaName();
void SetRichPresence(int32_t pad, int32_t unused, int32_t textIndex, int32_t subState);

// Invitations.
bool ReceiveLobbyInvitation(uint64_t lobbyId, uint64_t inviterId);
int32_t HasPendingInvitation();
int32_t GetInvitationKind();
const InvitationRecord* GetInvitationRecord();
int32_t GetInvitationHandle();
void* GetInvitationObject();
void SetInvitationAcceptable(int32_t flag);
bool AcceptInvitation();

// Overlays and presence.
void ShowLobbyInviteOverlay();
void ShowFriendsOverlay();
void ShowPlayerProfile(const PlayerId& player);
void SetPresenceState(int32_t kind, int32_t value);

// Services.
IDownloadContents* GetDownloadContents();
IDownloadContents* GetOfflineContents();
SoftwareKeyboard* GetSoftwareKeyboard();

}  // namespace Prelk::CsSys
