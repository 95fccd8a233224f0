// Lobby invitations from the Steam client to the platform services.
#include "online/session/session_steam.h"

#include "services/cs_sys.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"

namespace Prelk::Ssnsys {

class Session_Steam::Callbacks {
public:
    explicit Callbacks(Session_Steam* owner)
        : owner_(owner),
          joinRequested_(this, &Callbacks::OnJoinRequested, Steam::kGameLobbyJoinRequested),
          dataUpdate_(this, &Callbacks::OnDataUpdate, Steam::kLobbyDataUpdate) {}

private:
    void OnJoinRequested(const Steam::GameLobbyJoinRequested_t* p) {
        owner_->OnLobbyJoinRequested(p->steamIdLobby, p->steamIdFriend);
    }
    void OnDataUpdate(const Steam::LobbyDataUpdate_t* p) {
        // A member's data says nothing about the lobby's own keys.
        if (p->steamIdMember == p->steamIdLobby) owner_->OnLobbyDataUpdate(p->steamIdLobby);
    }

    Session_Steam* owner_;
    Steam::Callback<Callbacks, Steam::GameLobbyJoinRequested_t> joinRequested_;
    Steam::Callback<Callbacks, Steam::LobbyDataUpdate_t> dataUpdate_;
};

Session_Steam::Session_Steam() : callbacks_(std::make_unique<Callbacks>(this)) {}
Session_Steam::~Session_Steam() = default;

void Session_Steam::OnLobbyJoinRequested(uint64_t lobbyId, uint64_t friendId) {
    // A newer invitation replaces one still waiting for its data.
    pendingLobby_ = lobbyId;
    pendingFriend_ = friendId;
    Offer();
}

void Session_Steam::OnLobbyDataUpdate(uint64_t lobbyId) {
    if (pendingLobby_ != 0 && lobbyId == pendingLobby_) Offer();
}

void Session_Steam::Offer() {
    // False: the lobby's data was requested; its update comes back here.
    if (CsSys::ReceiveLobbyInvitation(pendingLobby_, pendingFriend_)) {
        pendingLobby_ = 0;
        pendingFriend_ = 0;
    }
}

namespace {
std::unique_ptr<Session_Steam> listener;
}  // namespace

void StartInvitationListener() {
    if (!listener) listener = std::make_unique<Session_Steam>();
}

void StopInvitationListener() {
    listener.reset();
}

Session_Steam* GetInvitationListener() {
    return listener.get();
}

}  // namespace Prelk::Ssnsys
