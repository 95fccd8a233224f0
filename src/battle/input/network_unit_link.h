// What the battle network unit needs from the layers above the battle: the session's channels,
// its role, kind, opponent and alive report, the spectator stream listeners, the clock and the
// online mode's start hook. The online layer installs a link (SetLink); until it does, every
// question gets the neutral answer of an offline game (no session, nothing received).
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Network {

class ProviderStream;
class ReceiverStream;

// Session roles.
inline constexpr int32_t kRoleHost = 0;
inline constexpr int32_t kRoleGuest = 1;
inline constexpr int32_t kRoleSpectator = 2;
inline constexpr int32_t kRoleNone = -1;
// The session kind of a watched battle.
inline constexpr int32_t kSessionKindWatched = 5;

class ILink {
public:
    virtual ~ILink() = default;
    virtual bool HasSession() const = 0;
    // The local member's role: host, guest, spectator or none.
    virtual int32_t GetSessionRole() const = 0;
    virtual int32_t GetSessionKind() const = 0;
    // The peer this battle is fought against (0 without one) and the role of any peer.
    virtual uint64_t GetOpponentPeer() const = 0;
    virtual int32_t GetPeerRole(uint64_t peer) const = 0;
    // Logical channels of the session (the ring capacity in bytes).
    virtual void OpenChannel(int32_t channel, int32_t capacity) = 0;
    virtual void CloseChannel(int32_t channel) = 0;
    virtual void SendToOpponent(int32_t channel, const uint8_t* data, uint32_t length) = 0;
    // The next packet queued on the channel: its length (0 when none; a longer packet is cut
    // to the capacity), the sender written to `sender`.
    virtual uint32_t Receive(int32_t channel, uint64_t* sender, uint8_t* buffer,
                             uint32_t capacity) = 0;
    // Whether the link to the opponent still counts as alive (reported every frame).
    virtual void ReportAlive(bool alive) = 0;
    // A spectator's input ring ran over data it had not shown yet.
    virtual void ReportOverrun() = 0;
    virtual void UpdateSession() = 0;
    virtual void StartNetworkHook() = 0;
    // The battle's spectator stream listeners (null: none); they stay valid until replaced.
    virtual void SetStreamListeners(ProviderStream* provider, ReceiverStream* receiver) = 0;
    // A steady clock in seconds.
    virtual double GetTime() const = 0;
    // The pad system's confirm input.
    virtual bool IsConfirmPressed() const = 0;
};

// Installs the link (null restores the neutral one); GetLink never answers null.
void SetLink(ILink* link);
ILink* GetLink();

}  // namespace Prelk::Game::Battle::Network
