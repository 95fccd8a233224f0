// The session's side of a battle.
#include "online/session/battle_link.h"

#include <chrono>

#include "online/comm/comm_channel.h"

namespace Prelk::Ssnsys {

// Keeps the members' competitor indices by peer id and derives from them the local role, the
// opponent and the peer that outgoing packets go to. BeginSession has to come before AddMember,
// because it empties the member map. SendToOpponent hands data to the installed sender, while
// Receive pulls arrived data from the channel holder, which is the one GetChannelHolder returns
// when the constructor gets null.
BattleLink::BattleLink(Comsys::ChannelHolder* channels)
    : channels_(channels != nullptr ? channels : Comsys::GetChannelHolder()) {}

void BattleLink::BeginSession(uint64_t localId, int32_t kind) {
    active_ = true;
    localId_ = localId;
    kind_ = kind;
    competitors_.clear();
    syncValue_ = 1;
}

void BattleLink::AddMember(uint64_t id, int32_t competitorIndex) {
    competitors_[id] = competitorIndex;
}

void BattleLink::EndSession() {
    active_ = false;
    competitors_.clear();
}

int32_t BattleLink::GetSessionRole() const {
    if (!active_) return Game::Battle::Network::kRoleNone;
    return GetPeerRole(localId_);
}

int32_t BattleLink::GetPeerRole(uint64_t peer) const {
    auto found = competitors_.find(peer);
    return found != competitors_.end() ? found->second : Game::Battle::Network::kRoleNone;
}

// Yields 0 when there is nobody to fight, which SendToOpponent takes as the sign to drop the
// packet. With role 1 the search is for index 1 - 1 = 0.
uint64_t BattleLink::GetOpponentPeer() const {
    const int32_t role = GetSessionRole();
    if (role != 0 && role != 1) return 0;
    for (const auto& [id, competitor] : competitors_)
        if (id != localId_ && competitor == 1 - role) return id;
    return 0;
}

void BattleLink::OpenChannel(int32_t channel, int32_t capacity) {
    channels_->OpenChannel(channel, capacity);
}

void BattleLink::CloseChannel(int32_t channel) {
    channels_->CloseChannel(channel);
}

void BattleLink::SendToOpponent(int32_t channel, const uint8_t* data, uint32_t length) {
    const uint64_t opponent = GetOpponentPeer();
    if (sender_ != nullptr && opponent != 0) sender_->Send(opponent, channel, data, length);
}

uint32_t BattleLink::Receive(int32_t channel, uint64_t* sender, uint8_t* buffer,
                             uint32_t capacity) {
    Comsys::Channel* ring = channels_->GetChannel(channel);
    return ring != nullptr ? ring->Receive(sender, buffer, capacity) : 0;
}

double BattleLink::GetTime() const {
    // The steady clock does not jump when the system time is changed. Its epoch is unspecified, so
    // only the difference between two results has a meaning.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

BattleLink* GetBattleLink() {
    static BattleLink link;
    return &link;
}

}  // namespace Prelk::Ssnsys
