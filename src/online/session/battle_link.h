// The session's side of a battle, as the battle network unit reaches it: the local member's
// competitor role (0 and 1 fight, 2 watches), the session kind, the opponent's peer and every
// member's role, comm channel 3 for the input packets, the per-frame sync report, and the
// battle's input stream listeners. Least form of the session: the members and roles are set by
// whoever starts the battle (the session's start procedure, or a test); packets leave through
// an installed sender (the comm system's transport) and arrive through the channel holder.
#pragma once

#include <cstdint>
#include <map>

#include "battle/input/network_unit_link.h"

namespace Prelk::Comsys {
class ChannelHolder;

// Sends a packet on a logical channel to a peer.
class IPacketSender {
public:
    virtual ~IPacketSender() = default;
    virtual void Send(uint64_t peer, int32_t channel, const uint8_t* data, uint32_t length) = 0;
};
}  // namespace Prelk::Comsys

namespace Prelk::Ssnsys {

// Competitor indices: 0 and 1 for the two competitors, 2 for every other member.
inline constexpr int32_t kCompetitorNone = 2;

class BattleLink final : public Game::Battle::Network::ILink {
public:
    explicit BattleLink(Comsys::ChannelHolder* channels = nullptr);

    // A session battle: the local member's id, its kind, and each member's competitor index.
    void BeginSession(uint64_t localId, int32_t kind);
    void AddMember(uint64_t id, int32_t competitorIndex);
    void EndSession();
    void SetSender(Comsys::IPacketSender* sender) { sender_ = sender; }
    // The battle's report of whether remote input keeps arriving (1) or has stalled (0).
    int32_t GetBattleSyncValue() const { return syncValue_; }
    int32_t GetOverrunCount() const { return overruns_; }
    Game::Battle::Network::ProviderStream* GetInputProvider() const { return provider_; }
    Game::Battle::Network::ReceiverStream* GetInputReceiver() const { return receiver_; }

    // ILink
    bool HasSession() const override { return active_; }
    int32_t GetSessionRole() const override;
    int32_t GetSessionKind() const override { return active_ ? kind_ : 0; }
    uint64_t GetOpponentPeer() const override;
    int32_t GetPeerRole(uint64_t peer) const override;
    void OpenChannel(int32_t channel, int32_t capacity) override;
    void CloseChannel(int32_t channel) override;
    void SendToOpponent(int32_t channel, const uint8_t* data, uint32_t length) override;
    uint32_t Receive(int32_t channel, uint64_t* sender, uint8_t* buffer,
                     uint32_t capacity) override;
    void ReportAlive(bool alive) override { syncValue_ = alive ? 1 : 0; }
    void ReportOverrun() override { ++overruns_; }
    void UpdateSession() override { ++updates_; }
    void StartNetworkHook() override { ++startHooks_; }
    void SetStreamListeners(Game::Battle::Network::ProviderStream* provider,
                            Game::Battle::Network::ReceiverStream* receiver) override {
        provider_ = provider;
        receiver_ = receiver;
    }
    double GetTime() const override;
    bool IsConfirmPressed() const override { return false; }

    int32_t GetStartHookCount() const { return startHooks_; }

private:
    Comsys::ChannelHolder* channels_;
    Comsys::IPacketSender* sender_ = nullptr;
    bool active_ = false;
    uint64_t localId_ = 0;
    int32_t kind_ = 0;
    std::map<uint64_t, int32_t> competitors_;
    int32_t syncValue_ = 1;
    int32_t overruns_ = 0;
    int32_t updates_ = 0;
    int32_t startHooks_ = 0;
    Game::Battle::Network::ProviderStream* provider_ = nullptr;
    Game::Battle::Network::ReceiverStream* receiver_ = nullptr;
};

// The game's link, over the comm system's channels.
BattleLink* GetBattleLink();

}  // namespace Prelk::Ssnsys
