// Fuzzes the battle network unit with what the network hands it: channel-3 packets from the
// opponent and from a third member, and spectator stream bytes with the lengths the session
// reports. The input is a sequence of chunks [u8 kind][u8 length][bytes]: kind 0 a packet from
// the opponent, 1 a packet from a third member, 2 the same packet queued for the next frame's
// drain, 3 stream bytes appended for the spectator (the next byte's value scales the reported
// length, which may claim more than was written), anything else one frame of every unit. No
// packet may ever write the local side's ring.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "battle/input/network_unit.h"

namespace {

using namespace Prelk::Game;
using namespace Prelk::Game::Battle::Network;

constexpr uint64_t kSelf = 0x10;
constexpr uint64_t kOpponent = 0x20;
constexpr uint64_t kThird = 0x30;

class FuzzBattle final : public IBattleView {
public:
    BattleSetup setup = MakeDefaultBattleSetup();
    int32_t flowState = 2;
    uint32_t stopFlags = 0;
    const BattleSetup* GetSetup() const override { return &setup; }
    int32_t GetRoundNumber() const override { return 0; }
    int32_t GetFlowState() const override { return flowState; }
    bool IsMatchDecided() const override { return false; }
    void SetStopFlags(uint32_t flags) override { stopFlags |= flags; }
    void ClearStopFlags(uint32_t flags) override { stopFlags &= ~flags; }
    Prelk::Eva::EmTaskList* GetTaskList(int32_t) const override { return nullptr; }
};

class Link final : public ILink {
public:
    explicit Link(int32_t role) : role_(role) {}
    std::deque<std::pair<uint64_t, std::vector<uint8_t>>> queue;
    ReceiverStream* receiver = nullptr;
    double time = 0.0;

    bool HasSession() const override { return true; }
    int32_t GetSessionRole() const override { return role_; }
    int32_t GetSessionKind() const override { return 1; }
    uint64_t GetOpponentPeer() const override { return kOpponent; }
    int32_t GetPeerRole(uint64_t peer) const override {
        return peer == kOpponent || peer == kThird ? kRoleGuest : kRoleNone;
    }
    void OpenChannel(int32_t, int32_t) override {}
    void CloseChannel(int32_t) override {}
    void SendToOpponent(int32_t, const uint8_t* data, uint32_t length) override {
        if (data == nullptr || length > kPacketBytes) std::abort();
    }
    uint32_t Receive(int32_t, uint64_t* sender, uint8_t* buffer, uint32_t capacity) override {
        if (queue.empty()) return 0;
        auto packet = std::move(queue.front());
        queue.pop_front();
        *sender = packet.first;
        const uint32_t length = packet.second.size() < capacity
                                    ? static_cast<uint32_t>(packet.second.size())
                                    : capacity;
        if (length != 0) std::memcpy(buffer, packet.second.data(), length);
        return length;
    }
    void ReportAlive(bool) override {}
    void ReportOverrun() override {}
    void UpdateSession() override {}
    void StartNetworkHook() override {}
    void SetStreamListeners(ProviderStream*, ReceiverStream* r) override { receiver = r; }
    double GetTime() const override { return time; }
    bool IsConfirmPressed() const override { return false; }

private:
    int32_t role_;
};

BattleSetup PlayerSetup(int32_t local, int32_t remote) {
    BattleSetup setup = MakeDefaultBattleSetup();
    setup.Block.Rule.OnlineBattle = 1;
    setup.Block.Rule.BattleKind = kBattleKindVersus;
    setup.Block.Rule.TrainingSource = 0;
    setup.Players[0].ControlKind = local;
    setup.Players[1].ControlKind = remote;
    return setup;
}

std::vector<InputRing::Entry> Entries(const InputRing& ring) {
    std::vector<InputRing::Entry> out;
    for (int32_t frame = 0; frame < 64; ++frame)
        if (const InputRing::Entry* e = ring.Find(0, frame)) out.push_back(*e);
    out.push_back(InputRing::Entry{ring.GetCount(), 0, 0});
    return out;
}

bool Same(const std::vector<InputRing::Entry>& a, const std::vector<InputRing::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].frame != b[i].frame || a[i].word != b[i].word)
            return false;
    return true;
}

// The units live across inputs (their 512 KB stream buffers are costly to map for every
// input) and are built anew every 256 inputs; each input starts a new round.
struct Battles {
    FuzzBattle playerBattle;
    Link playerLink{kRoleHost};
    Unit player{&playerBattle, &playerLink};
    FuzzBattle watcherBattle;
    Link watcherLink{kRoleSpectator};
    Unit watcher{&watcherBattle, &watcherLink};
    uint32_t written = 0;

    Battles() {
        playerBattle.setup = PlayerSetup(kControlLocal, kControlRemote);
        player.BindResources(playerBattle.setup);
        watcherBattle.setup = PlayerSetup(kControlRemote, kControlRemote);
        watcher.BindResources(watcherBattle.setup);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Battles* battles = nullptr;
    static uint32_t inputs = 0;
    if (battles == nullptr || ++inputs % 256 == 0) {
        delete battles;
        battles = new Battles();
    }
    FuzzBattle& playerBattle = battles->playerBattle;
    Link& playerLink = battles->playerLink;
    Unit& player = battles->player;
    Link& watcherLink = battles->watcherLink;
    Unit& watcher = battles->watcher;
    uint32_t& written = battles->written;
    playerLink.queue.clear();
    playerBattle.flowState = 2;
    player.RegisterTasks();
    watcher.RegisterTasks();
    ReceiverStream* receiver = watcherLink.receiver;

    size_t at = 0;
    int32_t frames = 0;
    while (at + 2 <= size && frames < 128) {
        const uint8_t kind = data[at];
        const size_t length = data[at + 1] * 4u;
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        const uint8_t* bytes = data + at;
        at += take;
        switch (kind) {
            case 0:
            case 1: {
                const std::vector<InputRing::Entry> before = Entries(player.GetRing(0));
                player.HandlePacket(kind == 0 ? kOpponent : kThird, bytes,
                                    static_cast<uint32_t>(take));
                if (!Same(before, Entries(player.GetRing(0)))) std::abort();
                break;
            }
            case 2:
                playerLink.queue.push_back({kOpponent, std::vector<uint8_t>(bytes, bytes + take)});
                break;
            case 3:
                if (receiver != nullptr && take > 0) {
                    const uint32_t room = receiver->GetCapacity() - written;
                    const uint32_t copy = take < room ? static_cast<uint32_t>(take) : room;
                    std::memcpy(receiver->GetDestination() + written, bytes, copy);
                    written += copy;
                    // The session may report any length; the unit reads only what fits.
                    receiver->OnReceived(written + (bytes[0] & 0x80 ? bytes[0] * 1024u : 0u));
                }
                break;
            default: {
                player.SetLocalInput(0, kind);
                player.RunMain();
                player.RunProvide();
                watcher.RunMain();
                playerLink.time += 1.0 / 60.0;
                watcherLink.time += 1.0 / 60.0;
                playerBattle.flowState = kind & 7;
                ++frames;
                break;
            }
        }
    }
    return 0;
}
