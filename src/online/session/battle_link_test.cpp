// The session's battle link: roles, the opponent and packets that travel through the comm
// channels; two battle network units fight in lockstep over two links.
#include "online/session/battle_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/input/network_unit.h"
#include "online/comm/comm_channel.h"

namespace Prelk::Ssnsys {
namespace {

using namespace Game;
using namespace Game::Battle;

// Checks the link first alone and then with two battle units joined in one process. Each unit
// sends through its own link to a Transport, which writes the packet straight into the other
// side's channel holder, where that side's link reads it back. No thread or socket is involved, so
// the order of the RunMain calls alone decides when a packet can be seen. View supplies the fixed
// battle state that the units ask for.
constexpr uint64_t kHost = 0x1001;
constexpr uint64_t kGuest = 0x1002;
constexpr uint64_t kWatcher = 0x1003;

// The transport: a packet for a peer lands in that peer's channel ring, as the comm system's
// dispatch delivers it (opening the channel when it is closed).
class Transport final : public Comsys::IPacketSender {
public:
    Transport(uint64_t self, std::map<uint64_t, Comsys::ChannelHolder*>* holders)
        : self_(self), holders_(holders) {}
    // Packets for a peer without an entry in the map are dropped silently, as are those whose
    // channel cannot be opened. The ring is written with this side's own id, which is how the
    // receiver learns who sent the packet.
    void Send(uint64_t peer, int32_t channel, const uint8_t* data, uint32_t length) override {
        auto found = holders_->find(peer);
        if (found == holders_->end()) return;
        Comsys::Channel* ring = found->second->OpenChannel(channel, Comsys::kChannelRingBytes);
        if (ring != nullptr) ring->Write(self_, data, length);
    }

private:
    uint64_t self_;
    std::map<uint64_t, Comsys::ChannelHolder*>* holders_;
};

class View final : public Network::IBattleView {
public:
    BattleSetup setup = MakeDefaultBattleSetup();
    uint32_t stopFlags = 0;
    const BattleSetup* GetSetup() const override { return &setup; }
    int32_t GetRoundNumber() const override { return 0; }
    int32_t GetFlowState() const override { return 2; }
    bool IsMatchDecided() const override { return false; }
    // Flags add up as bits: setting 1 and then 2 gives 3, and clearing 1 then leaves 2.
    void SetStopFlags(uint32_t flags) override { stopFlags |= flags; }
    void ClearStopFlags(uint32_t flags) override { stopFlags &= ~flags; }
    Eva::EmTaskList* GetTaskList(int32_t) const override { return nullptr; }
};

TEST(BattleLink, RolesAndTheOpponentComeFromTheMembers) {
    Comsys::ChannelHolder channels;
    BattleLink link(&channels);
    EXPECT_FALSE(link.HasSession());
    EXPECT_EQ(link.GetSessionRole(), Network::kRoleNone);
    link.BeginSession(kGuest, 1);
    link.AddMember(kHost, 0);
    link.AddMember(kGuest, 1);
    link.AddMember(kWatcher, kCompetitorNone);
    EXPECT_EQ(link.GetSessionRole(), Network::kRoleGuest);
    EXPECT_EQ(link.GetOpponentPeer(), kHost);
    EXPECT_EQ(link.GetPeerRole(kWatcher), Network::kRoleSpectator);
    EXPECT_EQ(link.GetPeerRole(0x9999), Network::kRoleNone);
    link.ReportAlive(false);
    EXPECT_EQ(link.GetBattleSyncValue(), 0);

    // The watcher's map does hold a member with index 0, yet its own role 2 has no counterpart, so
    // the opponent stays 0.
    BattleLink watcher(&channels);
    watcher.BeginSession(kWatcher, 5);
    watcher.AddMember(kHost, 0);
    watcher.AddMember(kWatcher, kCompetitorNone);
    EXPECT_EQ(watcher.GetSessionRole(), Network::kRoleSpectator);
    EXPECT_EQ(watcher.GetOpponentPeer(), 0u) << "a spectator fights nobody";
}

TEST(BattleLink, TwoBattlesRunInLockstepThroughTheCommChannels) {
    std::map<uint64_t, Comsys::ChannelHolder*> holders;
    Comsys::ChannelHolder channels[2];
    holders[kHost] = &channels[0];
    holders[kGuest] = &channels[1];
    const uint64_t ids[2] = {kHost, kGuest};
    // The links hold plain pointers to the transports, and the units to the views and links.
    // Declared in this order, the units are destroyed first and nothing they point to goes before
    // them.
    std::vector<std::unique_ptr<Transport>> transports;
    std::vector<std::unique_ptr<BattleLink>> links;
    View views[2];
    std::vector<std::unique_ptr<Network::Unit>> units;
    for (int32_t i = 0; i < 2; ++i) {
        transports.push_back(std::make_unique<Transport>(ids[i], &holders));
        links.push_back(std::make_unique<BattleLink>(&channels[i]));
        links[i]->BeginSession(ids[i], 1);
        links[i]->AddMember(kHost, 0);
        links[i]->AddMember(kGuest, 1);
        links[i]->SetSender(transports[i].get());
        views[i].setup.Block.Rule.OnlineBattle = 1;
        views[i].setup.Block.Rule.TrainingSource = 0;
        // Each side sees itself as local and the other as remote, so the two setups mirror each
        // other while player i means the same fighter in both.
        views[i].setup.Players[i].ControlKind = kControlLocal;
        views[i].setup.Players[1 - i].ControlKind = kControlRemote;
        units.push_back(std::make_unique<Network::Unit>(&views[i], links[i].get()));
        units[i]->BindResources(views[i].setup);
        units[i]->RegisterTasks();
    }
    EXPECT_TRUE(channels[0].GetChannel(Network::kChannel)->IsOpen());
    ASSERT_NE(links[0]->GetInputProvider(), nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> delivered[2];
    for (int32_t frame = 0; frame < 300; ++frame) {
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t before = units[i]->GetReadFrame();
            // The two players' inputs differ in every frame, 5f against 5f + 1, so a swapped
            // player or a slipped frame on one side shows up as a mismatch. The largest value, 299
            // * 5 + 1 = 1496, lies well below the mask.
            units[i]->SetLocalInput(i, static_cast<uint32_t>(frame * 5 + i) & 0x3FFF);
            units[i]->RunMain();
            // An unchanged read frame means that the unit delivered no new input in this pass, so
            // recording the pair again would shift this side's list against the other's.
            if (units[i]->GetReadFrame() != before)
                delivered[i].push_back({units[i]->GetInput(0), units[i]->GetInput(1)});
        }
    }
    ASSERT_GT(delivered[0].size(), 250u);
    // One side may have got further than the other when the loop stops, so only the frames that
    // both delivered are compared.
    const size_t frames = std::min(delivered[0].size(), delivered[1].size());
    for (size_t f = 0; f < frames; ++f) ASSERT_EQ(delivered[0][f], delivered[1][f]) << f;
    EXPECT_EQ(links[0]->GetBattleSyncValue(), 1);
    units[0]->Terminate();
    EXPECT_FALSE(channels[0].GetChannel(Network::kChannel)->IsOpen());
    EXPECT_EQ(links[0]->GetInputProvider(), nullptr);
}

}  // namespace
}  // namespace Prelk::Ssnsys
