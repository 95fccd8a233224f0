// The platform system behind the CsSys facade: status flags, active pad, pending lobby
// invitation, presence, content registries and software keyboard; CsSystemSteam binds it to
// Steam (overlay callback, lobby checks, overlay dialogs, rich presence).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/cs_sys.h"

namespace Prelk::Steam {
// Splits the platform system in two: CsSystemImpl holds the shared state and gives neutral
// answers, and CsSystemSteam overrides what needs Steam. The facade calls through the base class,
// so a new platform call needs a virtual with a usable default there. An invitation moves from the
// Steam class into the base's InvitationRecord and status bits, where the facade reads it.
// Registries and keyboard are owned here and handed out as plain pointers that Finalize makes
// invalid.
struct GameOverlayActivated_t;
template <class T, class Payload>
class Callback;
}  // namespace Prelk::Steam

namespace Prelk::CsSys {

// What is needed to join a lobby. The game mode is -1 until an invitation is stored; a stored one
// is never 0, because ReceiveLobbyInvitation refuses that.
struct JoinTarget {
    uint64_t ownerId = 0;
    uint64_t lobbyId = 0;
    uint8_t reserved[40] = {};
    int32_t gameMode = -1;
    int32_t reserved2 = 0;
};

struct InvitationRecord {
    uint32_t valid = 0;
    uint32_t reserved = 0;
    JoinTarget target;

    void Clear() { *this = InvitationRecord{}; }
    // Copies the target only from a source marked valid, which is why ReceiveLobbyInvitation sets
    // that field before calling. With an unmarked source the earlier target stays.
    void Store(const InvitationRecord& source) {
        if (source.valid != 0) target = source.target;
        valid = 1;
    }
};

// Not copyable: it owns its registries and keyboard, and the Steam class registers a callback
// bound to its own address.
class CsSystemImpl {
public:
    CsSystemImpl() = default;
    virtual ~CsSystemImpl();
    CsSystemImpl(const CsSystemImpl&) = delete;
    CsSystemImpl& operator=(const CsSystemImpl&) = delete;

    virtual bool Initialize();
    virtual void Finalize();
    virtual void Update();
    virtual uint32_t TestStatus(uint32_t mask) { return status_ & mask; }
    // Takes any bits, unlike ClearStatus, which does nothing in this class and is restricted in
    // CsSystemSteam.
    void SetStatus(uint32_t mask) { status_ |= mask; }
    virtual void ClearStatus(uint32_t) {}
    virtual bool IsOverlayActive() { return TestStatus(kStatusOverlay) != 0; }
    virtual int32_t Reserved0() { return 0; }
    virtual bool CheckPlayer(const PlayerId&) { return false; }
    virtual const InvitationRecord* GetInvitationRecord() { return &invitation_; }
    virtual int32_t GetInvitationHandle() { return 0; }
    virtual void* GetInvitationObject() { return nullptr; }
    virtual int32_t HasPendingInvitation() { return 1; }
    virtual void MountStorage() {}
    virtual bool AcceptInvitation() { return false; }
    virtual void ShowLobbyInviteOverlay() {}
    virtual void ShowFriendsOverlay() {}
    virtual bool ReceiveLobbyInvitation(uint64_t, uint64_t) { return false; }
    virtual void NotifyEndingState(int32_t) {}
    virtual void SetPresenceState(int32_t, int32_t) {}
    virtual void ShowPlayerProfile(const PlayerId&) {}
    virtual SoftwareKeyboard* GetSoftwareKeyboard() { return keyboard_.get(); }
    virtual int32_t GetVoiceDefault() { return voiceDefault_; }
    // The region value; the option defaults test it for non-zero. Always 4 here.
    virtual int32_t GetRegionCode() { return 4; }
    virtual int32_t IsRatingLogoVisible() { return 0; }
    virtual void NotifyRootScene(int32_t) {}
    virtual std::string GetVersionText() { return versionText_; }
    virtual void LoadDataText();
    virtual void ReadFileVersion();

    IDownloadContents* GetDownloadContents() { return download_.get(); }
    IDownloadContents* GetOfflineContents() { return offline_.get(); }
    const std::string& GetDataText() const { return dataText_; }
    void SetDataTextVisible(int32_t flag) { dataTextVisible_ = flag; }
    int32_t IsDataTextVisible() const { return dataTextVisible_; }
    void SetActivePad(int32_t pad) { activePad_ = pad; }
    int32_t GetActivePad() const { return activePad_; }
    int32_t GetInvitationKind() const { return invitationKind_; }
    // Read only at the moment an invitation arrives. Setting it later does not start a stored
    // invitation, and clearing it does not cancel a deferred start.
    void SetInvitationAcceptable(int32_t flag) { invitationAcceptable_ = flag; }

    // Turns a version resource into the version text ("%d.%d.%d.%d\n", low bytes).
    static std::string FormatVersion(uint16_t major, uint16_t minor, uint16_t build,
                                     uint16_t revision);

protected:
    // Lets the header hold registries of a type it only declares; the body sits in the source
    // file, where the type is complete.
    struct RegistryDeleter {
        void operator()(IDownloadContents* registry) const;
    };
    std::unique_ptr<IDownloadContents, RegistryDeleter> download_;
    std::unique_ptr<IDownloadContents, RegistryDeleter> offline_;
    // Null until CsSystemSteam::Initialize creates it, and again after Finalize.
    std::unique_ptr<SoftwareKeyboard> keyboard_;
    std::string dataText_;
    int32_t dataTextVisible_ = 0;
    int32_t voiceDefault_ = 4;
    std::string versionText_ = "Apr 21 2015 17:14:55";
    uint32_t status_ = 0;
    int32_t activePad_ = -1;
    // Neither class here writes it, so GetInvitationKind answers 0.
    int32_t invitationKind_ = 0;
    int32_t invitationAcceptable_ = 0;
    InvitationRecord invitation_;
};

class CsSystemSteam final : public CsSystemImpl {
public:
    CsSystemSteam();
    ~CsSystemSteam() override;

    bool Initialize() override;
    void Finalize() override;
    void Update() override;
    void ClearStatus(uint32_t mask) override;
    // Set by the first stored invitation. A refused AcceptInvitation clears the status bit but not
    // this value.
    int32_t HasPendingInvitation() override { return invitationPending_; }
    bool AcceptInvitation() override;
    void ShowLobbyInviteOverlay() override;
    void ShowFriendsOverlay() override;
    bool ReceiveLobbyInvitation(uint64_t lobbyId, uint64_t inviterId) override;
    void SetPresenceState(int32_t kind, int32_t value) override;
    void ShowPlayerProfile(const PlayerId& player) override;
    int32_t IsRatingLogoVisible() override { return 1; }

    // These three getters are not part of the base class or the facade, so a caller must cast the
    // platform system to this type.
    int32_t GetPresenceGameState() const { return gameState_; }
    int32_t GetPresenceSubState() const { return subState_; }
    int32_t IsStartDeferred() const { return startDeferred_; }

private:
    void OnOverlayActivated(const Steam::GameOverlayActivated_t* payload);
    bool RegistryBusy();
    void StartInvitationScene();

    [[maybe_unused]] int32_t reserved_ = 0;
    // Becomes 0 when an invitation is stored; AcceptInvitation refuses while it is still -1.
    int32_t invitationPad_ = -1;
    // The local user when the invitation was stored. AcceptInvitation compares it with the current
    // user, so a change of account in between voids the invitation.
    uint64_t receivingUser_ = 0;
    int32_t invitationPending_ = 0;
    // 1 while a stored invitation waits for a busy registry or an open dialog; Update starts the
    // scene and sets it back to 0.
    int32_t startDeferred_ = 0;
    // Kept within 0 to 14, and subState_ within 0 to 3, by SetPresenceState.
    int32_t gameState_ = 0;
    int32_t subState_ = 3;
    [[maybe_unused]] int32_t reserved2_ = 0;
    // Declared last, so it is built after the other members and destroyed before them. Its type is
    // incomplete here, so constructor and destructor must stay in the source file.
    std::unique_ptr<Steam::Callback<CsSystemSteam, Steam::GameOverlayActivated_t>> overlayCallback_;
};

// The platform system now held (null before Create and after Shutdown).
CsSystemImpl* GetPlatformSystem();

}  // namespace Prelk::CsSys
