// The battle network unit: the offline delay, two battles in lockstep over an in-memory channel
// pair with latency and seeded loss, stalls and the alive report, the adaptive delay, the
// spectator stream, and the packets it must ignore.
#include "battle/input/network_unit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "battle/base/message.h"
#include "battle/system/flow.h"

namespace Prelk::Game::Battle::Network {
namespace {

// Three distinct, non-zero peers: GetOpponentPeer answers 0 when there is no opponent, so no
// member may use 0 as its id.
constexpr uint64_t kHostId = 0x100;
constexpr uint64_t kGuestId = 0x200;
constexpr uint64_t kThirdId = 0x300;

// The battle as one unit sees it.
class FakeBattle final : public IBattleView {
public:
    // GetSetup answers a pointer to this very object, so a test that changes it after the unit was
    // built changes what the unit reads through the view.
    BattleSetup setup = MakeDefaultBattleSetup();
    int32_t round = 0;
    // The stream test ends a match by moving this to 3 together with `decided`; the other tests
    // leave it at 2.
    int32_t flowState = 2;
    bool decided = false;
    // Set and clear touch only the bits they are given, so a test can check one flag by masking
    // and still see a stray one, as the offline test does by comparing the whole word with 0.
    uint32_t stopFlags = 0;

    const BattleSetup* GetSetup() const override { return &setup; }
    int32_t GetRoundNumber() const override { return round; }
    int32_t GetFlowState() const override { return flowState; }
    bool IsMatchDecided() const override { return decided; }
    void SetStopFlags(uint32_t flags) override { stopFlags |= flags; }
    void ClearStopFlags(uint32_t flags) override { stopFlags &= ~flags; }
    // With no task list nothing schedules the unit here: each test calls RunMain, and RunProvide
    // where it matters, once per simulated frame.
    Eva::EmTaskList* GetTaskList(int32_t) const override { return nullptr; }
};

// The wire between two session members: packets arrive `latency` frames after they were sent
// unless the seeded generator drops them.
struct Wire {
    // The common clock of all links on this wire. It decides which packets are due and, divided by
    // 60, what GetTime answers, so it must advance exactly once per simulated frame.
    int32_t frame = 0;
    int32_t latency = 0;
    double loss = 0.0;
    // Both directions draw from this one generator, so the pattern of losses depends on the seed
    // and on the order in which the units send. A fixed order of updates keeps a run repeatable.
    std::mt19937 random{1234};
};

// One member's end of the wire. A send goes straight into the opponent's inbox with the frame it
// falls due, so loss and latency are settled at sending and Receive only has to compare the due
// frame with the clock. Links hold plain pointers to the wire and to each other, which must
// outlive their use.
class PairLink final : public ILink {
public:
    PairLink(Wire* wire, uint64_t self, int32_t role) : wire_(wire), self_(self), role_(role) {}

    void Connect(PairLink* opponent) { opponent_ = opponent; }
    void SetRole(uint64_t peer, int32_t role) { roles_[peer] = role; }
    // A packet put straight into this member's queue.
    void Inject(uint64_t sender, std::vector<uint8_t> bytes) {
        inbox_.push_back({wire_->frame, sender, std::move(bytes)});
    }

    bool HasSession() const override { return true; }
    int32_t GetSessionRole() const override { return role_; }
    int32_t GetSessionKind() const override { return 1; }
    uint64_t GetOpponentPeer() const override {
        return opponent_ != nullptr ? opponent_->self_ : 0;
    }
    // A peer that was not registered with SetRole gets kRoleNone and not role 0, which would be
    // the host.
    int32_t GetPeerRole(uint64_t peer) const override {
        auto found = roles_.find(peer);
        return found != roles_.end() ? found->second : kRoleNone;
    }
    void OpenChannel(int32_t channel, int32_t capacity) override {
        openChannel = channel;
        openCapacity = capacity;
    }
    void CloseChannel(int32_t channel) override { closedChannel = channel; }
    void SendToOpponent(int32_t channel, const uint8_t* data, uint32_t length) override {
        // Counted before any drop, so `sent` is the number of attempts, including lost and cut
        // packets. That is what lets a test prove that a unit tried to send nothing at all.
        ++sent;
        // `cut` silences one direction only: this member still receives. A cut packet is gone, not
        // held back, and uses up no random number.
        if (channel != kChannel || opponent_ == nullptr || cut) return;
        // Draws lie in [0, 1), so a loss of 0.0 drops nothing, and 0.4 drops about two packets in
        // five.
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        if (draw(wire_->random) < wire_->loss) return;
        // The latency is the same for every packet of a match, so the inbox stays sorted by due
        // frame. Receive relies on this when it looks at the front packet alone; a latency that
        // varied would let an early packet wait behind a late one.
        opponent_->inbox_.push_back(
            {wire_->frame + wire_->latency, self_, std::vector<uint8_t>(data, data + length)});
    }
    // Hands out one due packet per call, so a caller has to repeat it until it answers 0 to empty
    // the queue. On 0, `sender` and `buffer` are left untouched.
    uint32_t Receive(int32_t channel, uint64_t* sender, uint8_t* buffer,
                     uint32_t capacity) override {
        if (channel != kChannel || inbox_.empty() || inbox_.front().due > wire_->frame) return 0;
        // The packet is moved out before pop_front destroys the queue's element, so its bytes are
        // still valid for the copy below.
        const Packet packet = std::move(inbox_.front());
        inbox_.pop_front();
        *sender = packet.sender;
        // A packet longer than the caller's buffer is cut, and its tail is lost because the packet
        // has already left the queue.
        const uint32_t length = std::min<uint32_t>(capacity, packet.bytes.size());
        std::memcpy(buffer, packet.bytes.data(), length);
        return length;
    }
    // Keeps only the latest report, so a test that wants the first dead frame has to look after
    // each frame.
    void ReportAlive(bool alive) override { this->alive = alive; }
    void ReportOverrun() override { ++overruns; }
    void UpdateSession() override {}
    void StartNetworkHook() override { ++hooks; }
    // The listeners still belong to the unit that passed them; the tests use these pointers only
    // while that unit exists.
    void SetStreamListeners(ProviderStream* p, ReceiverStream* r) override {
        provider = p;
        receiver = r;
    }
    // Sixty frames make a second, so 12 frames on the wire read as 0.2 s. Members on the same wire
    // agree on the time exactly.
    double GetTime() const override { return wire_->frame / 60.0; }
    bool IsConfirmPressed() const override { return false; }

    int32_t openChannel = -1;
    int32_t openCapacity = 0;
    int32_t closedChannel = -1;
    int32_t sent = 0;
    bool alive = true;
    bool cut = false;
    int32_t overruns = 0;
    int32_t hooks = 0;
    ProviderStream* provider = nullptr;
    ReceiverStream* receiver = nullptr;

private:
    struct Packet {
        // First wire frame in which Receive may hand the packet out: sent in frame 10 with latency
        // 3, it is due in frame 13.
        int32_t due;
        uint64_t sender;
        std::vector<uint8_t> bytes;
    };
    Wire* wire_;
    uint64_t self_;
    int32_t role_;
    PairLink* opponent_ = nullptr;
    std::map<uint64_t, int32_t> roles_;
    std::deque<Packet> inbox_;
};

// Builds one member's view of the same battle: the given side is local, the other remote. With -1
// no side matches and both are remote, which is what the spectator test needs.
BattleSetup NetworkSetup(int32_t localSide) {
    BattleSetup setup = MakeDefaultBattleSetup();
    setup.Block.Rule.OnlineBattle = 1;
    setup.Block.Rule.BattleKind = kBattleKindVersus;
    // Leaves room above the delay of 4 frames that the adaptive delay test expects to reach.
    setup.Block.Rule.MaxInputDelay = 8;
    setup.Block.Rule.TrainingSource = 0;
    for (int32_t side = 0; side < kSideCount; ++side)
        setup.Players[side].ControlKind = side == localSide ? kControlLocal : kControlRemote;
    return setup;
}

// A word that differs every frame for each side.
uint32_t PadWord(int32_t side, int32_t frame) {
    // Consecutive frames differ by 7 and the sides by 3, so a lost, doubled or swapped word shows
    // up. In frame 10 side 0 presses 70 and side 1 presses 73. The mask keeps 14 bits, and the
    // sequence repeats only after 16,384 frames, far beyond these runs.
    return static_cast<uint32_t>((frame * 7 + side * 3) & 0x3FFF);
}

// ---------------------------------------------------------------------------------------------
// Ring

// The frame index against a plain scan of the live entries, over a long run that wraps the ring
// several times with two round keys, frames a whole ring apart sharing a bucket, rewrites of
// held frames and look-ups of frames never held or long overwritten.
TEST(InputRing, TheFrameIndexFindsWhatAScanOfTheLiveEntriesFinds) {
    // Used without a Clear first, so this also checks that a freshly built ring counts as empty.
    InputRing ring;
    // What the ring must hold: the last kRingEntries distinct (key, frame) writes.
    std::deque<std::pair<int32_t, int32_t>> order;
    // The reference model: `live` holds the expected words and `order` the age of each pair,
    // oldest first.
    std::map<std::pair<int32_t, int32_t>, uint32_t> live;
    std::mt19937 random(12345);
    for (int32_t step = 0; step < 5 * kRingEntries; ++step) {
        const int32_t key = random() % 3 == 0 ? 1 : 0;
        // Mostly the next frames in order, sometimes a frame one or two rings away (sharing a
        // bucket), sometimes a frame already held.
        int32_t frame = step;
        // Adds 1024 or 2048, which leaves the frame modulo the ring size unchanged: frames 7, 1031
        // and 2055 all fall into bucket 7.
        if (random() % 5 == 0) frame = step + kRingEntries * static_cast<int32_t>(1 + random() % 2);
        // Overrides the choice above with one of the last eight steps. The bound on `step` keeps
        // the frame from going negative: at step 9 the result lies between 0 and 8. Under the
        // other key this makes a second entry for the same frame, not a rewrite.
        if (random() % 7 == 0 && step > 8) frame = step - 1 - static_cast<int32_t>(random() % 8);
        const uint32_t word = random();
        // With refusal off, a full ring overwrites its oldest entry, so every one of these writes
        // must succeed.
        ASSERT_EQ(ring.Put(key, frame, word, 0, false), InputRing::PutResult::kWritten);
        const auto id = std::make_pair(key, frame);
        // Only a new pair takes a slot and pushes out the oldest. Rewriting a held pair changes
        // its word but not its age, so it is still evicted by the time of its first write.
        if (live.count(id) == 0) {
            order.push_back(id);
            if (static_cast<int32_t>(order.size()) > kRingEntries) {
                live.erase(order.front());
                order.pop_front();
            }
        }
        live[id] = word;
        // The full comparison is slow, with thousands of frames for three keys, so it runs on
        // every 97th step and once more on the last.
        if (step % 97 != 0 && step != 5 * kRingEntries - 1) continue;
        // Starts below zero, where the remainder used as bucket index would be negative, and ends
        // past the largest frame a step can write, which is step + 2048.
        for (int32_t probe = -2; probe < step + 2 * kRingEntries + 2; ++probe) {
            // Key -1 with frame -1 is how an unused entry is marked, so a look-up that did not
            // turn negative values away would find an empty slot.
            for (int32_t k : {-1, 0, 1}) {
                const auto want = live.find({k, probe});
                const InputRing::Entry* got = ring.Find(k, probe);
                ASSERT_EQ(got != nullptr, want != live.end()) << "key " << k << " frame " << probe;
                if (got != nullptr) {
                    ASSERT_EQ(got->word, want->second) << k << " " << probe;
                }
            }
        }
    }
    ring.Clear();
    EXPECT_EQ(ring.Find(0, 5 * kRingEntries - 1), nullptr);
}

TEST(InputRing, ReplacesFindsWrapsAndRefusesToOverrunUndeliveredWords) {
    using Result = InputRing::PutResult;
    InputRing ring;
    ring.Clear();
    EXPECT_EQ(ring.Put(-1, 0, 1, 0, true), Result::kIgnored);
    EXPECT_EQ(ring.Put(0, -1, 1, 0, true), Result::kIgnored);
    for (int32_t frame = 0; frame < kRingEntries; ++frame)
        ASSERT_EQ(ring.Put(0, frame, frame, 0, true), Result::kWritten);
    // The ring is now exactly full, so from here on each new frame has to displace the oldest one.
    EXPECT_EQ(ring.GetCount(), kRingEntries);
    // Frame 5 lies above guard 0 and refusal is on, yet the write passes: replacing a held word
    // displaces nothing.
    EXPECT_EQ(ring.Put(0, 5, 99, 0, true), Result::kWritten) << "replaces in place";
    EXPECT_EQ(ring.Find(0, 5)->word, 99u);
    EXPECT_EQ(ring.GetCount(), kRingEntries);
    // Guard frame 10: the words of frames up to 10 have been shown and may go; frame 11 not,
    // when overruns are refused (a watched replay with a session).
    for (int32_t frame = kRingEntries; frame <= kRingEntries + 10; ++frame)
        ASSERT_EQ(ring.Put(0, frame, 0, 10, true), Result::kWritten) << frame;
    // The eleven writes 1024 to 1034 displaced frames 0 to 10 in the order they were first
    // written.
    EXPECT_EQ(ring.Find(0, 10), nullptr);
    // The next entry to go would be frame 11, which is above guard 10. The write must be refused
    // and, as the next check shows, leave frame 11 in place.
    EXPECT_EQ(ring.Put(0, kRingEntries + 11, 0, 10, true), Result::kRefused);
    EXPECT_NE(ring.Find(0, 11), nullptr);
    EXPECT_EQ(ring.Put(0, kRingEntries + 11, 0, 10, false), Result::kWritten) << "not refused";
    EXPECT_EQ(ring.Find(0, 11), nullptr);
    EXPECT_EQ(ring.GetCount(), kRingEntries);
}

// ---------------------------------------------------------------------------------------------
// Offline

TEST(NetworkUnitOffline, DelaysEachWordByOneFramePlusTheInputDelay) {
    struct Case {
        int32_t inputDelay;
        int32_t replayMode;
        int32_t lag;  // frames between the press and its delivery
    };
    // The lag is one frame plus the input delay: with delay 2, the word set in frame 0 arrives in
    // frame 3. Replay mode 2 is the exception and delivers a word in the frame it was set.
    const Case cases[] = {{0, 0, 1}, {2, 0, 3}, {0, 2, 0}};
    for (const Case& c : cases) {
        FakeBattle battle;
        battle.setup.Block.Rule.InputDelay = c.inputDelay;
        battle.setup.Block.Rule.ReplayMode = c.replayMode;
        battle.setup.Players[0].ControlKind = kControlLocal;
        battle.setup.Players[1].ControlKind = kControlComputer;
        Unit unit(&battle);
        unit.BindResources(battle.setup);
        unit.RegisterTasks();
        EXPECT_EQ(unit.GetState(), kStateOffline);
        for (int32_t frame = 0; frame < 20; ++frame) {
            // The base tells the side and the low digits the frame, and no word is 0, so a 0 read
            // back can only mean that nothing was delivered yet.
            unit.SetLocalInput(0, 0x100 + frame);
            unit.SetLocalInput(1, 0x200 + frame);
            unit.RunMain();
            // Negative until the first press has come through. With lag 3, frames 0 to 2 must read
            // 0 and frame 3 must read 0x100. Side 1 is computer controlled and goes through the
            // same delay.
            const int32_t pressed = frame - c.lag;
            const uint32_t expected0 = pressed >= 0 ? 0x100 + pressed : 0;
            const uint32_t expected1 = pressed >= 0 ? 0x200 + pressed : 0;
            ASSERT_EQ(unit.GetInput(0), expected0)
                << "delay " << c.inputDelay << " frame " << frame;
            ASSERT_EQ(unit.GetInput(1), expected1);
        }
        EXPECT_EQ(battle.stopFlags, 0u) << "offline never stalls";
    }
}

TEST(NetworkUnitOffline, RoundMessageRekeysAndStartWaitsForStart) {
    FakeBattle battle;
    Unit unit(&battle);
    unit.BindResources(battle.setup);
    unit.RegisterTasks();
    unit.SetLocalInput(0, 0x1000);
    unit.RunMain();
    // Set before the message is sent, because the new round key is expected to follow the battle's
    // round number when the message is handled.
    battle.round = 2;
    unit.Receive(FlowMessage(kFlowNextRound));
    EXPECT_EQ(unit.GetRoundKey(), 2);
    EXPECT_EQ(unit.GetReadFrame(), 0);
    EXPECT_NE(unit.GetRing(0).Find(2, 0), nullptr) << "frame 0 pre-filled under the new key";
    // The press made before the round message must not start the new round.
    EXPECT_FALSE(unit.WaitForStart(false));
    unit.SetLocalInput(0, 0x1000);
    // The first call takes in the press and the second delivers it, since offline a word arrives
    // one frame late at the earliest.
    unit.RunMain();
    unit.RunMain();
    EXPECT_TRUE(unit.WaitForStart(false)) << "START delivered";
    unit.ClearInputs();
    EXPECT_EQ(unit.GetInput(0), 0u);
}

// ---------------------------------------------------------------------------------------------
// Two battles over the channel pair

struct Match {
    Wire wire;
    FakeBattle battles[2];
    PairLink links[2] = {PairLink(&wire, kHostId, kRoleHost),
                         PairLink(&wire, kGuestId, kRoleGuest)};
    // Declared after the battles and links, and so destroyed before them: each unit keeps plain
    // pointers to its battle and its link.
    std::unique_ptr<Unit> units[2];
    // Per unit: the words delivered for each frame, in order.
    std::vector<std::pair<uint32_t, uint32_t>> delivered[2];

    // Puts host and guest on one wire. The index is used throughout for member and side alike: 0
    // is the host playing side 0, 1 the guest playing side 1.
    explicit Match(int32_t latency, double loss, uint32_t seed) {
        wire.latency = latency;
        wire.loss = loss;
        wire.random.seed(seed);
        // The links are joined and told every role before a unit exists, so no unit can get the
        // answer "no opponent" or kRoleNone while it sets itself up.
        links[0].Connect(&links[1]);
        links[1].Connect(&links[0]);
        for (PairLink& link : links) {
            link.SetRole(kHostId, kRoleHost);
            link.SetRole(kGuestId, kRoleGuest);
            link.SetRole(kThirdId, kRoleSpectator);
        }
        for (int32_t i = 0; i < 2; ++i) {
            battles[i].setup = NetworkSetup(i);
            units[i] = std::make_unique<Unit>(&battles[i], &links[i]);
            units[i]->BindResources(battles[i].setup);
            units[i]->RegisterTasks();
        }
    }

    // One frame of both battles: CMD PRE hands the pad word, NET MAIN runs, CMD POST reads.
    void Frame() {
        // The host runs first. With latency 0 the guest can therefore read the host's packet in
        // the same frame, while the guest's own packet reaches the host a frame later.
        for (int32_t i = 0; i < 2; ++i) {
            Unit& unit = *units[i];
            // The read frame moves only when the battle consumes a pair of words. Frames spent in
            // the handshake or a stall add nothing to `delivered`, so its index counts battle
            // frames and the two lists can be compared entry by entry.
            const int32_t before = unit.GetReadFrame();
            // The word depends on the wire frame, which also runs on during a stall, so the pad
            // keeps changing while the battle is held.
            unit.SetLocalInput(i, PadWord(i, wire.frame));
            unit.RunMain();
            unit.RunProvide();
            if (unit.GetReadFrame() != before)
                delivered[i].push_back({unit.GetInput(0), unit.GetInput(1)});
        }
        // Advanced after both units, so they see the same time within a frame.
        ++wire.frame;
    }
};

TEST(NetworkUnitLockstep, TwoBattlesDeliverIdenticalWordsUnderLatencyAndLoss) {
    struct Case {
        int32_t latency;
        double loss;
        uint32_t seed;
    };
    // From a perfect wire to one that loses 40 percent of its packets. With losses the match can
    // go on only if missing words are sent again.
    const Case cases[] = {{0, 0.0, 1}, {3, 0.0, 2}, {4, 0.2, 3}, {7, 0.4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "latency " << c.latency << " loss " << c.loss);
        Match match(c.latency, c.loss, c.seed);
        // Checked before the first frame: the channel has to be open as soon as the unit is bound
        // and registered.
        EXPECT_EQ(match.links[0].openChannel, kChannel);
        EXPECT_EQ(match.links[0].openCapacity, kChannelCapacity);
        for (int32_t frame = 0; frame < 900; ++frame) match.Frame();
        for (const Unit* unit : {match.units[0].get(), match.units[1].get()})
            EXPECT_EQ(unit->GetState(), kStateRunning);
        // One unit may be some frames ahead when the run ends, so only the frames both have
        // delivered are compared.
        const size_t frames = std::min(match.delivered[0].size(), match.delivered[1].size());
        // Without this lower bound a match that stuck early would pass, since the comparisons
        // below would have little or nothing to compare.
        EXPECT_GT(frames, 300u) << "the match moves on";
        for (size_t f = 0; f < frames; ++f)
            ASSERT_EQ(match.delivered[0][f], match.delivered[1][f]) << "frame " << f;
        // Each side's own words arrive in the order they were pressed (no frame lost or
        // doubled): the words of one side differ every frame, so consecutive ones never match.
        for (size_t f = 2; f < frames; ++f)
            ASSERT_NE(match.delivered[0][f].first, match.delivered[0][f - 1].first) << f;
    }
}

TEST(NetworkUnitLockstep, AStallSetsStopFlagFourAndTheLinkDiesAfter180Frames) {
    Match match(1, 0.0, 5);
    // Enough frames to get through the handshake and into steady play, so that a wait seen later
    // comes from the silence.
    for (int32_t frame = 0; frame < 60; ++frame) match.Frame();
    ASSERT_EQ(match.battles[0].stopFlags & kStopFlagNetworkWait, 0u);
    // The guest goes silent: the host holds its battle, counting stalled frames.
    match.links[1].cut = true;
    int32_t deadAt = -1;
    // The host still plays the guest's words it already holds before it starts to stall, so the
    // loop runs 20 frames longer than the limit.
    for (int32_t frame = 1; frame <= 200; ++frame) {
        match.Frame();
        // Takes the stall count at the first dead report only. A later look would find a larger
        // count and miss a report that came too early.
        if (deadAt < 0 && !match.links[0].alive) deadAt = match.units[0]->GetStallFrames();
    }
    EXPECT_NE(match.battles[0].stopFlags & kStopFlagNetworkWait, 0u);
    EXPECT_EQ(deadAt, kDeadAfterStalls) << "the 180th stalled frame reports the link dead";
    // The guest speaks again: both resume in lockstep and the flag clears.
    match.links[1].cut = false;
    // The packets cut during the silence are gone, so the match can resume only when the missing
    // words are sent again. The comparison below shows that none was skipped or changed.
    for (int32_t frame = 0; frame < 120; ++frame) match.Frame();
    EXPECT_EQ(match.battles[0].stopFlags & kStopFlagNetworkWait, 0u);
    EXPECT_TRUE(match.links[0].alive);
    const size_t frames = std::min(match.delivered[0].size(), match.delivered[1].size());
    for (size_t f = 0; f < frames; ++f) ASSERT_EQ(match.delivered[0][f], match.delivered[1][f]);
}

TEST(NetworkUnitLockstep, DelayFollowsTheLatencyOneFrameAtATime) {
    // 0.09 s: 0.09 × 1000 × 0.06 × 0.5 = 2.7 frames, rounded up and plus one: 4.
    Match match(0, 0.0, 6);
    Unit& unit = *match.units[0];
    // Eight samples fill the whole latency window. Dropping the smallest and largest of equal
    // samples leaves the average at 0.09 s.
    for (int32_t i = 0; i < 8; ++i) unit.AddLatencySample(0.09f);
    std::vector<int32_t> delays;
    for (int32_t frame = 0; frame < 8; ++frame) {
        match.Frame();
        delays.push_back(unit.GetOnlineDelay());
    }
    // Two frames of handshake, then one frame more per frame up to the target.
    EXPECT_EQ(delays, (std::vector<int32_t>{1, 1, 2, 3, 4, 4, 4, 4}));

    // With eight samples the smallest and largest do not count.
    Unit samples(&match.battles[0], &match.links[0]);
    // Dropping 0.5 and 0.01 leaves six samples of 0.1 and so an average of 0.1; counting all eight
    // would give about 0.139.
    for (float s : {0.5f, 0.01f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}) samples.AddLatencySample(s);
    EXPECT_FLOAT_EQ(samples.GetLatencyAverage(), 0.1f);
    Unit fewer(&match.battles[0], &match.links[0]);
    // Below eight samples nothing is dropped: (0.3 + 0.1) / 2 = 0.2.
    for (float s : {0.3f, 0.1f}) fewer.AddLatencySample(s);
    EXPECT_FLOAT_EQ(fewer.GetLatencyAverage(), 0.2f);
}

TEST(NetworkUnitLockstep, TimeProbesMeasureTheRoundTrip) {
    Match match(6, 0.0, 7);
    for (int32_t frame = 0; frame < 130; ++frame) match.Frame();
    // Probes every 60 frames, echoed after 6 frames each way: 12 frames = 0.2 s.
    ASSERT_GT(match.units[0]->GetLatencySampleCount(), 0);
    // The tolerance of 0.02 s is a little over one frame, so a probe handled one frame late, at 13
    // frames or about 0.217 s, still passes.
    EXPECT_NEAR(match.units[0]->GetLatencyAverage(), 0.2f, 0.02f);
}

// ---------------------------------------------------------------------------------------------
// Packets it ignores

std::vector<uint8_t> InputsPacket(int32_t side, uint32_t first, int32_t ack,
                                  std::vector<uint16_t> words) {
    // Byte 1 holds the side in its low and the type in its high nibble, so side 1 gives 0x11. The
    // first frame and the acknowledgement follow with four bytes each, lowest byte first, then two
    // bytes per word: three words make 16 bytes.
    std::vector<uint8_t> p = {0, static_cast<uint8_t>(side | kPacketInputs << 4)};
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(first >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        p.push_back(static_cast<uint8_t>(static_cast<uint32_t>(ack) >> (8 * i)));
    for (uint16_t w : words) {
        p.push_back(static_cast<uint8_t>(w));
        p.push_back(static_cast<uint8_t>(w >> 8));
    }
    return p;
}

std::vector<uint8_t> TimePacket(float time) {
    // Byte 1 is 0x21, side 1 and type 2, followed by the four raw bytes of the float.
    std::vector<uint8_t> p = {0, static_cast<uint8_t>(1 | kPacketTime << 4), 0, 0, 0, 0};
    std::memcpy(p.data() + 2, &time, sizeof(time));
    return p;
}

// What a packet could change, as far as the unit's inspection methods and the link's send counter
// show it.
struct Snapshot {
    std::vector<int32_t> ring[2];
    std::vector<uint32_t> handshake;
    int32_t samples;
    int32_t sent;
};

Snapshot Take(const Unit& unit, const PairLink& link) {
    Snapshot s;
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t frame = 0; frame < 40; ++frame) {
            const InputRing::Entry* e = unit.GetRing(side).Find(0, frame);
            // A missing entry becomes -1, which tells it apart from a held word of 0.
            s.ring[side].push_back(e != nullptr ? static_cast<int32_t>(e->word) : -1);
        }
    for (int32_t i = 0; i < kHandshakeRounds * 2; ++i)
        s.handshake.push_back(unit.GetHandshakeWord(i));
    s.samples = unit.GetLatencySampleCount();
    // Includes the send counter, so that answering a bad packet counts as a change too.
    s.sent = link.sent;
    return s;
}

TEST(NetworkUnitPackets, ForeignWrongAndMalformedPacketsChangeNothing) {
    Wire wire;
    FakeBattle battle;
    battle.setup = NetworkSetup(0);
    PairLink link(&wire, kHostId, kRoleHost);
    PairLink guest(&wire, kGuestId, kRoleGuest);
    link.Connect(&guest);
    link.SetRole(kGuestId, kRoleGuest);
    // The role alone would let this peer through, so the unit has to compare the sender with the
    // opponent's id.
    link.SetRole(kThirdId, kRoleGuest);  // a third member claiming the guest's role
    Unit unit(&battle, &link);
    unit.BindResources(battle.setup);
    unit.RegisterTasks();
    unit.SetLocalInput(0, 0x11);
    unit.RunMain();

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        uint64_t sender;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> oddPayload = InputsPacket(1, 0, -1, {1});
    oddPayload.push_back(7);
    // Each case breaks one thing. The inputs packet of 5 bytes ends inside its 10-byte header, the
    // second word at first frame 0x7FFFFFFF would need a frame number beyond int32, and 0x31
    // carries type 3 where types 0 to 2 exist.
    const Case cases[] = {
        {"third peer", kThirdId, InputsPacket(1, 0, -1, {1, 2, 3})},
        {"local side", kGuestId, InputsPacket(0, 0, -1, {1, 2, 3})},
        {"side beyond the pair", kGuestId, InputsPacket(5, 0, -1, {1, 2, 3})},
        {"short", kGuestId, {0}},
        {"short inputs", kGuestId, {0, 0x11, 0, 0, 0}},
        {"odd payload", kGuestId, oddPayload},
        {"first frame above 2^31-1", kGuestId, InputsPacket(1, 0x80000000u, -1, {1})},
        {"frames running past 2^31-1", kGuestId, InputsPacket(1, 0x7FFFFFFFu, -1, {1, 2})},
        {"handshake index outside", kGuestId, {7, 0x01, 0}},
        {"handshake flag outside", kGuestId, {0, 0x01, 14}},
        {"short ready", kGuestId, {0, 0x01}},
        {"nan time", kGuestId, TimePacket(nan)},
        {"infinite time", kGuestId, TimePacket(-inf)},
        {"unknown type", kGuestId, {0, 0x31, 0, 0}},
    };
    // Taken once and compared after every case, so a change made by one packet also shows in all
    // the cases after it.
    const Snapshot before = Take(unit, link);
    for (const Case& c : cases) {
        unit.HandlePacket(c.sender, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        const Snapshot after = Take(unit, link);
        EXPECT_EQ(after.ring[0], before.ring[0]) << c.name;
        EXPECT_EQ(after.ring[1], before.ring[1]) << c.name;
        EXPECT_EQ(after.handshake, before.handshake) << c.name;
        EXPECT_EQ(after.samples, before.samples) << c.name;
        EXPECT_EQ(after.sent, before.sent) << c.name;
    }
    // The opponent's own packet for its own side counts.
    const std::vector<uint8_t> good = InputsPacket(1, 4, -1, {9, 8});
    unit.HandlePacket(kGuestId, good.data(), static_cast<uint32_t>(good.size()));
    ASSERT_NE(unit.GetRing(1).Find(0, 5), nullptr);
    EXPECT_EQ(unit.GetRing(1).Find(0, 5)->word, 8u);
    // An acknowledgement next to the largest frame asks for words nobody has: nothing is sent.
    const int32_t sent = link.sent;
    // An inputs packet without words is well formed and still delivers its acknowledgement, which
    // is the part tested here.
    const std::vector<uint8_t> far = InputsPacket(1, 0, INT32_MAX - 2, {});
    unit.HandlePacket(kGuestId, far.data(), static_cast<uint32_t>(far.size()));
    EXPECT_EQ(link.sent, sent);
}

// ---------------------------------------------------------------------------------------------
// Spectators

TEST(NetworkUnitSpectator, ASpectatorRebuildsTheMatchFromTheStream) {
    Match match(2, 0.1, 8);
    ASSERT_NE(match.links[0].provider, nullptr);
    EXPECT_EQ(match.links[0].receiver, nullptr);
    // A wire of its own that is never advanced: the spectator gets its data through the stream
    // alone, and its clock stands at 0.
    Wire spectatorWire;
    FakeBattle spectatorBattle;
    spectatorBattle.setup = NetworkSetup(-1);
    PairLink spectatorLink(&spectatorWire, kThirdId, kRoleSpectator);
    Unit spectator(&spectatorBattle, &spectatorLink);
    spectator.BindResources(spectatorBattle.setup);
    spectator.RegisterTasks();
    ASSERT_TRUE(spectator.IsSpectator());
    ASSERT_NE(spectatorLink.receiver, nullptr);
    EXPECT_EQ(spectator.GetState(), kStateSpectator);

    std::vector<std::pair<uint32_t, uint32_t>> watched;
    // Bytes already carried over. Both buffers use the same offsets, so the next block starts here
    // on either side.
    uint32_t copied = 0;
    for (int32_t frame = 0; frame < 600; ++frame) {
        match.Frame();
        // The session carries the host's records to the spectator in blocks.
        if (frame % 5 == 0) {
            ProviderStream* provider = match.links[0].provider;
            const uint32_t available = provider->GetAvailable();
            ReceiverStream* receiver = spectatorLink.receiver;
            std::memcpy(receiver->GetDestination() + copied, provider->GetData() + copied,
                        available - copied);
            copied = available;
            // Takes the end offset reached in the whole stream, not the size of the block just
            // copied.
            receiver->OnReceived(copied);
        }
        const int32_t before = spectator.GetReadFrame();
        spectator.RunMain();
        if (spectator.GetReadFrame() != before)
            watched.push_back({spectator.GetInput(0), spectator.GetInput(1)});
    }
    // Guards against a spectator that stops early, which the comparison below would not notice.
    ASSERT_GT(watched.size(), 400u);
    for (size_t f = 0; f < watched.size(); ++f)
        ASSERT_EQ(watched[f], match.delivered[0][f]) << "frame " << f;
    EXPECT_EQ(spectatorLink.sent, 0) << "a spectator never writes words of its own";
}

TEST(NetworkUnitSpectator, TheStreamIsBounded) {
    // The buffer takes 65,536 records and no more; the receiver clamps a reported length to
    // the buffer.
    dtl::shared_ptr<StreamBuffer> buffer(new StreamBuffer());
    ASSERT_EQ(buffer->GetCapacity(), kStreamBufferBytes);
    // 0x80000 bytes at 8 bytes a record make 65,536 appends. The mask keeps the frame within 0 to
    // 32767, the range of the record's 16-bit field, so the numbers run through it twice.
    for (uint32_t i = 0; i < kStreamBufferBytes / kStreamRecordBytes; ++i)
        ASSERT_TRUE(buffer->Append(0, static_cast<int32_t>(i & 0x7FFF), i, i));
    EXPECT_FALSE(buffer->Append(0, 0, 0, 0));
    ReceiverStream receiver(buffer);
    // The largest possible offset must end up as 0x80000, so that a reader of the length stays
    // inside the buffer.
    receiver.OnReceived(0xFFFFFFFF);
    EXPECT_EQ(buffer->GetLength(), kStreamBufferBytes);

    Match match(0, 0.0, 9);
    for (int32_t frame = 0; frame < 40; ++frame) match.Frame();
    ProviderStream* provider = match.links[0].provider;
    EXPECT_TRUE(provider->IsLive());
    // The length moves by whole records, so a reader can stop at any length it sees without
    // cutting one in half.
    EXPECT_EQ(provider->GetAvailable() % kStreamRecordBytes, 0u);
    // Within the first round each provided frame adds exactly one record, so the two counts agree.
    EXPECT_EQ(provider->GetAvailable() / kStreamRecordBytes,
              static_cast<uint32_t>(match.units[0]->GetProvidedFrame()));
    // The match is decided: the host finishes and ends its stream.
    match.battles[0].flowState = 3;
    match.battles[0].decided = true;
    match.Frame();
    EXPECT_EQ(match.units[0]->GetState(), kStateFinished);
    // The listener outlives the end of the match. The session can still read the remaining records
    // through it and learns from IsLive that no more will follow.
    EXPECT_FALSE(provider->IsLive());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Network
