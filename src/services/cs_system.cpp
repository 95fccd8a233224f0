// The platform system and its Steam binding.
#include "services/cs_system.h"

#include "engine/em_file.h"
#include "services/achievement.h"
#include "services/download_contents.h"
#include "services/lobby_text.h"
#include "services/platform_host.h"
#include "services/software_keyboard.h"
#include "services/status_texts.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"
#include "shim/steam/steam_interfaces.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace Prelk::CsSys {

namespace {

// Implements the system's start, update and end, and the path of a lobby invitation.
// ReceiveLobbyInvitation checks the lobby's data, stores the record, raises the status bit and
// then starts the scene, defers it or leaves it to the caller; Update retries a deferred start,
// and AcceptInvitation later compares the signed-in user with the one who received it.
// CsSystemSteam wraps the base steps, adding the keyboard before them and the content registries
// after them. Presence values are only kept here and go out through the facade's sign-in object on
// Update.
constexpr const char* kDataTextPath = "archive/system/dat";
constexpr uint32_t kLoadPlainPath = 0x1000;
constexpr int kDataTextCharacters = 22;
constexpr int kDataTextBytes = 30;
constexpr int kFileLoaded = 6;
// Covers 2, 4, 8, 32, 64, 128, 0x100, 0x800, 0x1000 and 0x2000; bits 1 and 16 are outside it.
constexpr uint32_t kClearableBits = 0xEE | 0x3900;

// Keeps printable ASCII, turns everything else into a space.
char SubstituteDataCharacter(unsigned char c) {
    // Works byte by byte, so a tab becomes one space and a two-byte UTF-8 character becomes two.
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
}

// Lobby data is written by whoever made the lobby: read within a bound, out-of-range refused.
bool ParseInt(const char* text, int32_t* out) {
    return ParseLobbyInt(text, out);
}

}  // namespace

void CsSystemImpl::RegistryDeleter::operator()(IDownloadContents* registry) const {
    if (registry != nullptr) registry->Release();
}

// Defined here, where SoftwareKeyboard is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
CsSystemImpl::~CsSystemImpl() = default;

// Only the keyboard can make this fail. A missing data text or version leaves the members as they
// were and does not count as an error.
bool CsSystemImpl::Initialize() {
    LoadDataText();
    ReadFileVersion();
    AchievementInfo::GetInstance().Initialize();
    return keyboard_ == nullptr || keyboard_->Initialize();
}

void CsSystemImpl::Finalize() {
    AchievementInfo::GetInstance().Finalize();
    download_.reset();
    offline_.reset();
    if (keyboard_ != nullptr) {
        keyboard_->Finalize();
        keyboard_.reset();
    }
}

void CsSystemImpl::Update() {
    AchievementInfo::GetInstance().Update();
    if (download_ != nullptr) download_->Update();
    if (offline_ != nullptr) offline_->Update();
}

// The state is checked once, straight after Load; a file that is not loaded by then leaves
// dataText_ unchanged.
void CsSystemImpl::LoadDataText() {
    Eva::EmFile* file = Eva::EmFile::Create(nullptr, -1);
    if (file == nullptr) return;
    file->Load(kDataTextPath, kLoadPlainPath, nullptr, 0);
    if (file->GetState() == kFileLoaded && file->GetData() != nullptr && file->GetSize() > 0) {
        const auto* bytes = static_cast<const unsigned char*>(file->GetData());
        char buffer[kDataTextBytes] = {};
        const int size = file->GetSize();
        int n = 0;
        // The file need not end in a zero byte, so the size bounds the loop too. A 40-byte file
        // without zeros gives 22 characters; the bytes a, b, 0, c give "ab".
        for (; n < kDataTextCharacters && n < size && bytes[n] != 0; ++n) {
            buffer[n] = SubstituteDataCharacter(bytes[n]);
        }
        dataText_.assign(buffer, static_cast<size_t>(n));
    }
    file->Release();
}

void CsSystemImpl::ReadFileVersion() {
    // An ELF executable carries no version resource: the build date stays.
}

std::string CsSystemImpl::FormatVersion(uint16_t major, uint16_t minor, uint16_t build,
                                        uint16_t revision) {
    char text[32];
    // Masked to one byte, each number has at most three digits, so the longest text is 16
    // characters with its newline and fits the buffer.
    std::snprintf(text, sizeof text, "%d.%d.%d.%d\n", major & 0xFF, minor & 0xFF, build & 0xFF,
                  revision & 0xFF);
    return text;
}

CsSystemSteam::CsSystemSteam()
    : overlayCallback_(std::make_unique<Steam::Callback<CsSystemSteam, Steam::GameOverlayActivated_t>>(
          this, &CsSystemSteam::OnOverlayActivated, Steam::kGameOverlayActivated)) {}

CsSystemSteam::~CsSystemSteam() {
    overlayCallback_.reset();
}

// The keyboard must exist before the base call, which initializes it and passes on its failure.
// The registries are created only after that succeeded.
bool CsSystemSteam::Initialize() {
    keyboard_ = std::make_unique<SoftwareKeyboard_PC>();
    if (!CsSystemImpl::Initialize()) return false;
    voiceDefault_ = 4;
    download_.reset(DownloadContents::Create());
    offline_.reset(OfflineContents_Win32::Create());
    // Process-wide, but limited to character handling: number formatting keeps its locale.
    std::setlocale(LC_CTYPE, "");
    return true;
}

void CsSystemSteam::Finalize() {
    CsSystemImpl::Finalize();
    startDeferred_ = 0;
}

void CsSystemSteam::Update() {
    CsSys::SetRichPresence(0, 0, GameStateToTextIndex(gameState_), subState_);
    CsSystemImpl::Update();
    // The registries were stepped just above, so one that finished in this call no longer holds
    // the start back.
    if (startDeferred_ != 0 && !RegistryBusy() && GetPlatformHost().GetDialogHandle() == 0) {
        StartInvitationScene();
        startDeferred_ = 0;
    }
}

// The clearable bits are a gate, not a filter. Mask 1 touches none of them and is ignored; mask 3
// includes bit 2, passes, and clears bit 1 as well.
void CsSystemSteam::ClearStatus(uint32_t mask) {
    if ((mask & kClearableBits) == 0) return;
    status_ &= ~mask;
}

bool CsSystemSteam::RegistryBusy() {
    return (download_ != nullptr && download_->GetState() == kRegistryBusy) ||
           (offline_ != nullptr && offline_->GetState() == kRegistryBusy);
}

void CsSystemSteam::StartInvitationScene() {
    GetPlatformHost().StartInvitationScene();
}

// Returns true once the invitation is settled, stored or refused alike, and false when lobby data
// was requested and the call must be repeated. Only the status bit and the record tell whether it
// was stored.
bool CsSystemSteam::ReceiveLobbyInvitation(uint64_t lobbyId, uint64_t inviterId) {
    Steam::ISteamMatchmaking* mm = Steam::SteamMatchmaking();
    if (mm == nullptr) return true;
    const char* ownerText = mm->GetLobbyData(lobbyId, "OwnerId");
    // The owner text serves only as a sign that the lobby's data has arrived; its content is not
    // used.
    if (ownerText == nullptr || *ownerText == '\0') {
        mm->RequestLobbyData(lobbyId);
        return false;
    }
    // The owner comes from the platform's own answer for the lobby: the metadata text is
    // written by whoever created the lobby and proves nothing.
    const uint64_t owner = mm->GetLobbyOwner(lobbyId);
    if (owner == 0) return true;
    int32_t gameMode = 0;
    if (!ParseInt(mm->GetLobbyData(lobbyId, "SearchKey2"), &gameMode) || gameMode == 0) {
        return true;
    }
    int32_t key14 = 0;
    // An unreadable value becomes 0 and so fails the next check.
    if (!ParseInt(mm->GetLobbyData(lobbyId, "SearchKey14"), &key14)) key14 = 0;
    if (key14 != 13) return true;
    if (gameMode == 5) {
        int32_t key10 = 0;
        if (!ParseInt(mm->GetLobbyData(lobbyId, "SearchKey10"), &key10) || key10 != 5) return true;
    }
    Steam::ISteamUser* user = Steam::SteamUser();
    // Without a user this is 0, which cannot match the owner, already known to be non-zero.
    const uint64_t localId = user != nullptr ? user->GetSteamID() : 0;
    if (owner == localId) {
        mm->RequestLobbyData(lobbyId);
        return false;
    }
    // A join given on the command line (inviter 1) passes the same public-slot check as a
    // join from anyone who does not own the lobby.
    if (owner != inviterId) {
        int32_t open = 0;
        if (!ParseInt(mm->GetLobbyData(lobbyId, "SlotPublicOpen"), &open)) open = 0;
        if (open == 0) return true;
    }
    InvitationRecord source;
    source.valid = 1;
    source.target.ownerId = owner;
    source.target.lobbyId = lobbyId;
    source.target.gameMode = gameMode;
    invitation_.Store(source);
    invitationPending_ = 1;
    // A new invitation replaces an older one still waiting to start; the code below decides
    // afresh.
    startDeferred_ = 0;
    invitationPad_ = 0;
    receivingUser_ = localId;
    status_ |= kStatusInvitation;
    // The invitation stays stored and flagged, but Update will not start it later, since no start
    // is deferred.
    if (invitationAcceptable_ == 0) return true;
    // The record and the status bit are already set here, so a scene started below finds them
    // complete.
    if (RegistryBusy() || GetPlatformHost().GetDialogHandle() != 0) {
        startDeferred_ = 1;
        return true;
    }
    StartInvitationScene();
    return true;
}

// Success leaves the status bit raised; a refusal clears it, while the record stays.
bool CsSystemSteam::AcceptInvitation() {
    if ((status_ & kStatusInvitation) == 0) return false;
    Steam::ISteamUser* user = Steam::SteamUser();
    if (invitationPad_ == 0 && user != nullptr && user->GetSteamID() == receivingUser_) {
        activePad_ = invitationPad_;
        GetPlatformHost().AssignDevice(0, GetPlatformHost().GetFirstConnectedGamepad());
        CsSys::SetSignInPad(activePad_);
        return true;
    }
    status_ &= ~kStatusInvitation;
    return false;
}

// Writes status_ directly, since ClearStatus would ignore a mask holding only the overlay bit.
void CsSystemSteam::OnOverlayActivated(const Steam::GameOverlayActivated_t* payload) {
    if (payload->active != 0) {
        status_ |= kStatusOverlay;
    } else {
        status_ &= ~kStatusOverlay;
    }
}

void CsSystemSteam::ShowLobbyInviteOverlay() {
    if (Steam::ISteamFriends* friends = Steam::SteamFriends()) friends->ActivateGameOverlay("LobbyInvite");
}

void CsSystemSteam::ShowFriendsOverlay() {
    if (Steam::ISteamFriends* friends = Steam::SteamFriends()) friends->ActivateGameOverlay("Friends");
}

void CsSystemSteam::ShowPlayerProfile(const PlayerId& player) {
    uint64_t id = 0;
    // The id area is a plain byte array with no alignment for a 64-bit read, hence the copy.
    std::memcpy(&id, player.id, sizeof id);
    if (Steam::ISteamFriends* friends = Steam::SteamFriends()) {
        friends->ActivateGameOverlayToUser("steamid", id);
    }
}

// Values out of range and unknown kinds are dropped, and the last good value stays until the next
// Update sends it.
void CsSystemSteam::SetPresenceState(int32_t kind, int32_t value) {
    if (kind == 0 && value >= 0 && value <= 14) gameState_ = value;
    if (kind == 1 && value >= 0 && value <= 3) subState_ = value;
}

}  // namespace Prelk::CsSys
