// Whole matches between two computer players on puppet fighters: the mini-fighters' own command
// and action data, a small world that walks, jumps, guards, strikes and throws projectiles as
// the sequences decide, and the unit stepping as "COM MAIN" does. The same seed must give the
// same match frame by frame; a recorded match must play back; a snapshot must repeat.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "battle/base/message.h"
#include "battle/com/com_puppet_world_test_support.h"
#include "battle/com/com_sequence.h"
#include "battle/com/com_tables.h"
#include "battle/com/com_test_support.h"
#include "battle/com/com_unit.h"

namespace Prelk::Game::Battle::Com {
namespace {

using Command::CandidateList;
using Command::CommandEntry;
using Command::MatchResult;
using Testing::Behaviour;
using Testing::FixtureHost;
using Testing::kFreeKinds;
using Testing::kGuardKinds;
using Testing::PuppetFighter;

// Runs the computer opponent against itself and checks that matches finish, repeat and play back.
// PuppetMatch owns the fixture host, the unit and the puppet world; each Step shows the world to
// the unit, lets both sides act on their sequences, moves the bodies and then settles the round.
// Play runs a match to its end and keeps one hash per frame, which the repeat and playback tests
// compare. The last test leaves the world out and questions a single sequence directly, band by
// band.
constexpr int32_t kRoundFrames = 99 * 60;
constexpr int32_t kRoundsToWin = 2;
// A round ends after 5940 frames at the latest and gives exactly one win, so three rounds settle a
// match within 17820 frames. The 600 on top make the cap 18420, which a match that ends its rounds
// properly does not reach.
constexpr int32_t kFrameCap = 3 * kRoundFrames + 600;

using World = Testing::PuppetWorld<>;

// A match of rounds (first to two wins; a round that times out goes to the side with more
// vitality) with the unit stepping as "COM MAIN" does.
class PuppetMatch {
public:
    // A recorder notes each round's seed as the replay system does; a player gives each round
    // its recorded seed.
    PuppetMatch(const std::map<int32_t, const Testing::FighterFiles*>& files, int32_t seed,
                std::vector<int32_t>* recordSeeds = nullptr,
                const std::vector<int32_t>* playSeeds = nullptr)
        : recordSeeds_(recordSeeds), playSeeds_(playSeeds), unit_(&host_) {
        host_.setup.Block.Rule.BattleKind = kBattleKindBenchmark;
        // The first test still expects level 4 with this setting, which it takes as the level of
        // the benchmark kind.
        host_.setup.Block.Rule.ComDifficulty = 7;
        host_.setup.Block.Rule.RoundCount = 3;
        host_.setup.Block.RandomSeed = seed;
        for (int32_t side = 0; side < 2; ++side) {
            host_.setup.Players[side].Fighter = side;
            host_.setup.Players[side].ControlKind = kControlComputer;
            world_.files[side] = files.at(side);
            host_.data[side] = {&world_.files[side]->actions, &world_.files[side]->commands};
            // The host keeps addresses inside world_, and the lambda below captures this. A copied
            // or moved match would still answer from the old object, so the tests build each match
            // in place and pass it by reference.
            host_.fighters[side] = &world_.sides[side].view;
        }
        host_.effectSource = [this](int32_t side, EffectActorState* out, int32_t capacity) {
            return world_.GetEffectActors(side, out, capacity);
        };
        // The set-up, files and fighters must be in the host by now, since the unit is initialised
        // and bound from them. StartRound comes last because it reads, and in a playback replaces,
        // the unit's seed.
        unit_.Init(host_.setup);
        unit_.BindResources(host_.setup);
        unit_.ResetSequences();
        StartRound();
    }

    bool IsOver() const { return Winner() >= 0; }
    int32_t Winner() const {
        // Each round adds one win and play stops at two, so both sides cannot qualify and the
        // order of the test does not matter.
        for (int32_t side = 0; side < 2; ++side)
            if (wins_[side] >= kRoundsToWin) return side;
        return -1;
    }
    // Counts finished rounds, which also makes it the zero-based index of the running round and of
    // its seed in playSeeds_. After a finished match it is 2 or 3.
    int32_t GetRound() const { return round_; }
    int32_t GetFrame() const { return frame_; }
    const Behaviour& GetBehaviour(int32_t side) const { return world_.behaviour[side]; }
    Unit& GetUnit() { return unit_; }

    void Step() {
        // The views come first so that both sequences decide on this frame's positions. Side 0
        // acts before side 1, so a strike by side 0 can cancel side 1's move before that move
        // plays its frame; swapping the order changes matches.
        world_.RefreshViews();
        unit_.Update();
        for (int32_t side = 0; side < 2; ++side) world_.Act(side, *unit_.GetComSequence(side));
        world_.Move();
        ++frame_;
        ++roundFrame_;
        EndRoundIfDecided();
    }

    // FNV-1a over everything that decides the next frame.
    uint64_t Hash() const {
        uint64_t hash = 1469598103934665603ull;
        // Each call continues from the running hash, so the order of the calls counts. Values go
        // in as raw bytes: two floats must agree bit for bit, and 0.0 and -0.0 hash differently.
        const auto mix = [&](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
        };
        const int32_t seed = unit_.GetRandomSeed();
        mix(&seed, sizeof(seed));
        mix(wins_, sizeof(wins_));
        for (int32_t side = 0; side < 2; ++side) {
            const SequenceState state = unit_.GetComSequence(side)->GetState();
            mix(&state, sizeof(state));
        }
        world_.Mix(&hash);
        return hash;
    }

private:
    static_assert(sizeof(SequenceState) % 4 == 0, "no padding in the hashed state");

    void StartRound() {
        world_.StartRound();
        roundFrame_ = 0;
        // The seed is noted before the next-round message goes out, and a playback sets it at the
        // same point. Anything the unit draws while handling that message then comes from the same
        // seed in both runs.
        if (recordSeeds_ != nullptr) recordSeeds_->push_back(unit_.GetRandomSeed());
        // A round beyond the end of the record keeps the seed the unit already has.
        if (playSeeds_ != nullptr && round_ < static_cast<int32_t>(playSeeds_->size()))
            unit_.SetRandomSeed((*playSeeds_)[round_]);
        // The first round sends no message, because the constructor has just reset the sequences.
        if (round_ > 0) unit_.Receive(FlowMessage(kFlowNextRound));
    }

    void EndRoundIfDecided() {
        const bool ko = world_.IsKnockedOut(0) || world_.IsKnockedOut(1);
        if (!ko && roundFrame_ < kRoundFrames) return;
        // Equal vitality counts as a win for side 0, at a time-out and at a double knock-out
        // alike. With -10 against -40 the side at -10 wins.
        ++wins_[world_.sides[0].vitality >= world_.sides[1].vitality ? 0 : 1];
        ++round_;
        // After the deciding round the world stays as it ended, so the last hash shows the final
        // blow; after earlier rounds the hash already shows the fresh round.
        if (!IsOver()) StartRound();
    }

    std::vector<int32_t>* recordSeeds_;
    const std::vector<int32_t>* playSeeds_;
    // Members are built in this order: the unit receives the host's address, so the host stands
    // before it and outlives it.
    FixtureHost host_;
    Unit unit_;
    World world_;
    int32_t wins_[2] = {0, 0};
    int32_t frame_ = 0;
    int32_t roundFrame_ = 0;
    int32_t round_ = 0;
};

class ComMatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loaded once for the whole suite and held as raw pointers until TearDownTestSuite deletes
        // them. Matches keep pointers into these files, so no match may outlive the suite.
        zeb_ = Testing::LoadMiniFighter("ZEB").release();
        vaq_ = Testing::LoadMiniFighter("VAQ").release();
    }
    static void TearDownTestSuite() {
        delete zeb_;
        delete vaq_;
    }
    static std::map<int32_t, const Testing::FighterFiles*> Files() {
        return {{0, zeb_}, {1, vaq_}};
    }

    // Plays a whole match; the per-frame hashes.
    static std::vector<uint64_t> Play(PuppetMatch& match) {
        std::vector<uint64_t> hashes;
        while (!match.IsOver() && match.GetFrame() < kFrameCap) {
            match.Step();
            hashes.push_back(match.Hash());
        }
        return hashes;
    }

    static Testing::FighterFiles* zeb_;
    static Testing::FighterFiles* vaq_;
};
Testing::FighterFiles* ComMatchTest::zeb_ = nullptr;
Testing::FighterFiles* ComMatchTest::vaq_ = nullptr;

TEST_F(ComMatchTest, TwoComputerPlayersFinishAMatchOnTheirOwn) {
    PuppetMatch match(Files(), 20261214);
    Play(match);
    ASSERT_TRUE(match.IsOver()) << "no winner after " << match.GetFrame() << " frames";
    EXPECT_LT(match.GetFrame(), kFrameCap);
    EXPECT_GE(match.GetRound(), kRoundsToWin);
    // The benchmark's level.
    EXPECT_EQ(match.GetUnit().GetComSequence(0)->GetState().level, 4);
    // Behaviour adds up over all rounds, so one approach and one attack in whichever band are
    // enough here.
    for (int32_t side = 0; side < 2; ++side) {
        const Behaviour& b = match.GetBehaviour(side);
        EXPECT_TRUE(b.guarded) << side;
        bool approached = false;
        bool attacked = false;
        for (int32_t band = 0; band < kBandCount; ++band) {
            approached = approached || b.approached[band];
            attacked = attacked || b.attacked[band];
        }
        EXPECT_TRUE(approached) << side;
        EXPECT_TRUE(attacked) << side;
    }
}

TEST_F(ComMatchTest, TheSameSeedGivesTheSameMatchAndAnotherSeedAnother) {
    PuppetMatch first(Files(), 99);
    PuppetMatch second(Files(), 99);
    PuppetMatch other(Files(), 100);
    const std::vector<uint64_t> a = Play(first);
    const std::vector<uint64_t> b = Play(second);
    const std::vector<uint64_t> c = Play(other);
    // The lengths must agree first, since the loop indexes both vectors. It stops at the first
    // differing frame, because later differences mostly follow from that one.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "frame " << i;
    EXPECT_EQ(first.Winner(), second.Winner());
    EXPECT_NE(a, c);
}

TEST_F(ComMatchTest, ARecordedMatchPlaysBackFrameByFrame) {
    std::vector<int32_t> seeds;
    PuppetMatch recorded(Files(), 4242, &seeds);
    const std::vector<uint64_t> live = Play(recorded);
    ASSERT_TRUE(recorded.IsOver());
    // One seed is noted at each round start and a win takes two rounds, so a finished match leaves
    // two or three.
    ASSERT_GE(seeds.size(), 2u);

    // The playback starts from another seed: every round's seed comes from the record.
    PuppetMatch playback(Files(), 1, nullptr, &seeds);
    const std::vector<uint64_t> replayed = Play(playback);
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) ASSERT_EQ(replayed[i], live[i]) << "frame " << i;
    EXPECT_EQ(playback.Winner(), recorded.Winner());
}

// Each mini-fighter, placed in each band against a standing opponent, walks in, attacks, and
// guards an attack, at the benchmark's level.
TEST_F(ComMatchTest, BothTemplatesApproachGuardAndAttackInEveryBand) {
    // One distance inside each band, nearest first; the check after Update confirms that 0.6 falls
    // in band 0 and 4.2 in band 4.
    const float distances[kBandCount] = {0.6f, 1.3f, 2.0f, 3.0f, 4.2f};
    for (int32_t fighter = 0; fighter < 2; ++fighter) {
        const Testing::FighterFiles& files = fighter == 0 ? *zeb_ : *vaq_;
        for (int32_t band = 0; band < kBandCount; ++band) {
            FixtureHost host;
            host.setup.Block.Rule.BattleKind = kBattleKindBenchmark;
            host.setup.Players[0].Fighter = fighter;
            PuppetFighter self;
            PuppetFighter opponent;
            host.fighters[0] = &self;
            host.fighters[1] = &opponent;
            host.data[0] = {&files.actions, &files.commands};
            // Gives each of the ten pairs its own fixed seed, from 0 for fighter 0 in band 0 to 29
            // for fighter 1 in band 4.
            Eva::EmRandom random(static_cast<uint32_t>(band * 7 + fighter));
            Sequence sequence(0, &random, &host);
            sequence.Bind(fighter, &files.actions, &files.commands);
            sequence.Reset();
            // The distance must be set before Update, which works out the band from it. Update is
            // not called again, so the band holds for all the tries below.
            self.distance = distances[band];
            sequence.Update();
            ASSERT_EQ(sequence.GetState().band, band);

            std::vector<int32_t> entries;
            const std::vector<int16_t>& stand =
                *files.commands.GetList(files.compiled.lists.at("ground"));
            // Walks the list from its end, as the world's BuildList does. Dashes are left out so
            // that a chosen command counts as an attack, and an entry with a distance limit of 1.0
            // stays at 0.6 but drops out at 1.3.
            for (auto it = stand.rbegin(); it != stand.rend(); ++it) {
                const CommandEntry& e = files.commands.GetEntry(*it);
                if (e.ownState != 0 && (e.ownState & Command::kStateStand) == 0) continue;
                const bool dash =
                    (e.categories & (Command::kCategoryDash | Command::kCategoryBackdash)) != 0;
                if (!dash && e.minSuperGauge == 0 &&
                    !(e.positionTest == Command::kPositionXLe &&
                      distances[band] > e.positionThreshold))
                    entries.push_back(*it);
            }
            // The list points into entries, so entries must not grow while the list is in use.
            const CandidateList list{0, 0, 0, entries.data(), static_cast<int32_t>(entries.size())};
            bool attacked = false;
            bool approached = false;
            bool guarded = false;
            for (int32_t frame = 0; frame < 600 && !(attacked && approached && guarded); ++frame) {
                MatchResult result;
                // Once an attack has been seen, the short circuit stops further calls to
                // ChooseCommand, which also changes what is drawn from the random source
                // afterwards.
                attacked = attacked || sequence.ChooseCommand(&result, &list, 1) == 1;
                SequenceState state = sequence.GetState();
                // Clears the movement and its timer on each pass, so the choice below does not
                // start from the previous pass's movement.
                state.movement = -1;
                state.movementTimer = 0.0f;
                sequence.SetState(state);
                const int32_t kind = sequence.ChooseMoveCommand(kFreeKinds);
                // Kinds 5 and 7 are the walk and the dash towards the opponent in the world's Act.
                approached = approached || kind == 5 || kind == 7;
                // Only kinds 9 and 10 lie at or above 9 in this mask, and both are guards.
                guarded = guarded || sequence.ChooseMoveCommand(kFreeKinds | kGuardKinds) >= 9;
            }
            EXPECT_TRUE(attacked) << "fighter " << fighter << " band " << band;
            EXPECT_TRUE(approached) << "fighter " << fighter << " band " << band;
            EXPECT_TRUE(guarded) << "fighter " << fighter << " band " << band;
        }
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Com
