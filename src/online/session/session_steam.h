// The session layer's Steam side, in least form: it listens for a friend's lobby invitation
// accepted in the overlay and hands it to the platform services, asking again when the lobby's
// data arrives, until they have dealt with it.
#pragma once

#include <cstdint>
#include <memory>

namespace Prelk::Ssnsys {

class Session_Steam {
public:
    Session_Steam();
    ~Session_Steam();
    Session_Steam(const Session_Steam&) = delete;
    Session_Steam& operator=(const Session_Steam&) = delete;

    // The invitation waiting for its lobby's data; 0 when none.
    uint64_t GetPendingLobby() const { return pendingLobby_; }

    // The callbacks, by their payloads' fields.
    void OnLobbyJoinRequested(uint64_t lobbyId, uint64_t friendId);
    void OnLobbyDataUpdate(uint64_t lobbyId);

private:
    class Callbacks;

    void Offer();

    uint64_t pendingLobby_ = 0;
    uint64_t pendingFriend_ = 0;
    std::unique_ptr<Callbacks> callbacks_;
};

// The one listener of the running game, from the session system's start to its end.
void StartInvitationListener();
void StopInvitationListener();
Session_Steam* GetInvitationListener();

}  // namespace Prelk::Ssnsys
