// Whole matches between two computer players on puppet fighters: the mini-fighters' own command
// and action data, a small world that walks, jumps, guards, strikes and throws projectiles as
// the sequences decide, and the unit stepping as "COM MAIN" does. The same seed must give the
// same match frame by frame; a recorded match must play back; a snapshot must repeat.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "battle/com/com_sequence.h"
#include "battle/com/com_tables.h"
#include "battle/com/com_test_support.h"
#include "battle/com_unit.h"
#include "battle/message.h"

namespace Prelk::Game::Battle::Com {
namespace {

using Command::CandidateList;
using Command::CommandEntry;
using Command::MatchResult;
using Testing::FixtureHost;
using Testing::PuppetFighter;

constexpr float kStageEdge = 6.0f;
constexpr float kClosest = 0.4f;
constexpr float kGravity = 0.01f;
constexpr int32_t kVitality = 1000;
constexpr int32_t kRoundFrames = 99 * 60;
constexpr int32_t kRoundsToWin = 2;
constexpr int32_t kFrameCap = 3 * kRoundFrames + 600;
// Movement kinds the world offers: everything but the guards, which come only under attack.
constexpr uint32_t kFreeKinds = 0x1FF;
constexpr uint32_t kGuardKinds = (1u << 9) | (1u << 10);

// State kinds the puppets show.
constexpr int32_t kStand = 0;
constexpr int32_t kCrouch = 1;
constexpr int32_t kJump = 2;
constexpr int32_t kGuard = 7;
constexpr int32_t kMove = 16;
constexpr int32_t kHitStun = 21;
constexpr int32_t kGuardStun = 22;

struct Projectile {
    int32_t owner = 0;
    float x = 0.0f;
    float vx = 0.0f;
    int32_t damage = 0;
};

struct Side {
    PuppetFighter view;
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    int32_t vitality = kVitality;
    int32_t kind = kStand;
    int32_t previousKind = kStand;
    int32_t stun = 0;
    // The move being played: its entry, frame and length.
    const CommandEntry* move = nullptr;
    int32_t moveFrame = 0;
    int32_t moveLength = 0;
    bool crouching = false;
    bool guarding = false;
    int32_t wins = 0;
};

// What each side did over a match, by distance band.
struct Behaviour {
    bool approached[kBandCount] = {};
    bool guarded = false;
    bool attacked[kBandCount] = {};
};

class PuppetMatch {
public:
    // A recorder notes each round's seed as the replay system does; a player gives each round
    // its recorded seed.
    PuppetMatch(const std::map<int32_t, const Testing::FighterFiles*>& files, int32_t seed,
                std::vector<int32_t>* recordSeeds = nullptr,
                const std::vector<int32_t>* playSeeds = nullptr)
        : recordSeeds_(recordSeeds), playSeeds_(playSeeds), unit_(&host_) {
        host_.setup.Block.Rule.BattleKind = kBattleKindBenchmark;
        host_.setup.Block.Rule.ComDifficulty = 7;
        host_.setup.Block.Rule.RoundCount = 3;
        host_.setup.Block.RandomSeed = seed;
        for (int32_t side = 0; side < 2; ++side) {
            host_.setup.Players[side].Fighter = side;
            host_.setup.Players[side].ControlKind = kControlComputer;
            files_[side] = files.at(side);
            host_.data[side] = {&files_[side]->actions, &files_[side]->commands};
            host_.fighters[side] = &sides_[side].view;
        }
        unit_.Init(host_.setup);
        unit_.BindResources(host_.setup);
        unit_.ResetSequences();
        StartRound();
    }

    bool IsOver() const { return Winner() >= 0; }
    int32_t Winner() const {
        for (int32_t side = 0; side < 2; ++side)
            if (sides_[side].wins >= kRoundsToWin) return side;
        return -1;
    }
    int32_t GetRound() const { return round_; }
    int32_t GetFrame() const { return frame_; }
    const Behaviour& GetBehaviour(int32_t side) const { return behaviour_[side]; }
    Unit& GetUnit() { return unit_; }

    // The world without the unit (which keeps its own snapshot).
    struct World {
        Side sides[2];
        std::vector<Projectile> projectiles;
        int32_t frame = 0;
        int32_t roundFrame = 0;
        int32_t round = 0;
    };
    World Save() const {
        return World{{sides_[0], sides_[1]}, projectiles_, frame_, roundFrame_, round_};
    }
    void Restore(const World& world) {
        sides_[0] = world.sides[0];
        sides_[1] = world.sides[1];
        projectiles_ = world.projectiles;
        frame_ = world.frame;
        roundFrame_ = world.roundFrame;
        round_ = world.round;
    }

    void Step() {
        RefreshViews();
        unit_.Update();
        for (int32_t side = 0; side < 2; ++side) Act(side);
        Move();
        ++frame_;
        ++roundFrame_;
        EndRoundIfDecided();
    }

    // FNV-1a over everything that decides the next frame.
    uint64_t Hash() const {
        uint64_t hash = 1469598103934665603ull;
        const auto mix = [&](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
        };
        const int32_t seed = unit_.GetRandomSeed();
        mix(&seed, sizeof(seed));
        for (int32_t side = 0; side < 2; ++side) {
            const SequenceState state = unit_.GetComSequence(side)->GetState();
            mix(&state, sizeof(state));
            const Side& s = sides_[side];
            const float floats[] = {s.x, s.y, s.vx, s.vy};
            const int32_t ints[] = {s.vitality,         s.kind, s.stun,
                                    s.moveFrame,        s.wins, s.guarding ? 1 : 0,
                                    s.crouching ? 1 : 0};
            mix(floats, sizeof(floats));
            mix(ints, sizeof(ints));
        }
        for (const Projectile& p : projectiles_) {
            const float floats[] = {p.x, p.vx};
            mix(floats, sizeof(floats));
        }
        return hash;
    }

private:
    static_assert(sizeof(SequenceState) % 4 == 0);

    float Facing(int32_t side) const { return sides_[1 - side].x >= sides_[side].x ? 1.0f : -1.0f; }
    float Distance() const { return std::fabs(sides_[1].x - sides_[0].x); }

    void StartRound() {
        sides_[0].x = -1.5f;
        sides_[1].x = 1.5f;
        for (Side& s : sides_) {
            const int32_t wins = s.wins;
            const PuppetFighter view = s.view;
            s = Side{};
            s.view = view;
            s.wins = wins;
        }
        sides_[0].x = -1.5f;
        sides_[1].x = 1.5f;
        projectiles_.clear();
        roundFrame_ = 0;
        const int32_t seed = unit_.GetRandomSeed();
        if (recordSeeds_ != nullptr) recordSeeds_->push_back(seed);
        if (playSeeds_ != nullptr && round_ < static_cast<int32_t>(playSeeds_->size()))
            unit_.SetRandomSeed((*playSeeds_)[round_]);
        if (round_ > 0) unit_.Receive(FlowMessage(kFlowNextRound));
    }

    void EndRoundIfDecided() {
        const bool ko = sides_[0].vitality <= 0 || sides_[1].vitality <= 0;
        if (!ko && roundFrame_ < kRoundFrames) return;
        const int32_t winner = sides_[0].vitality >= sides_[1].vitality ? 0 : 1;
        ++sides_[winner].wins;
        ++round_;
        if (!IsOver()) StartRound();
    }

    void RefreshViews() {
        for (int32_t side = 0; side < 2; ++side) {
            Side& s = sides_[side];
            const Side& o = sides_[1 - side];
            PuppetFighter& v = s.view;
            v.distance = Distance();
            v.height = s.y - o.y;
            v.bodyX = s.x;
            v.velocityY = s.vy;
            const int32_t left = s.move != nullptr ? s.moveLength - s.moveFrame : s.stun;
            v.recoveryLeft = static_cast<float>(left);
            v.recoveryTime = left;
            v.stateKind = s.kind;
            v.justEntered = s.kind != s.previousKind;
            s.previousKind = s.kind;
            v.moveFlags = s.move != nullptr ? 0x80 : -1;
            v.actionFlags = s.move != nullptr && s.moveFrame < 8 ? 0x30 : 0;
            v.airborne = s.y > 0.0f;
            v.standing = !v.airborne && !s.crouching;
            v.crouching = !v.airborne && s.crouching;
            v.stateFlags = 0;
        }
    }

    // The lists the recogniser would offer now, with its filters.
    CandidateList BuildList(int32_t side, std::vector<int32_t>* storage) const {
        const Side& s = sides_[side];
        const Side& o = sides_[1 - side];
        const Testing::FighterFiles& f = *files_[side];
        const char* name = s.y > 0.0f ? "air" : (s.crouching ? "crouch" : "stand");
        const std::vector<int16_t>* list = f.commands.GetList(f.compiled.lists.at(name));
        const uint16_t own = s.y > 0.0f
                                 ? Command::kStateAir
                                 : (s.crouching ? Command::kStateCrouch : Command::kStateStand);
        const uint16_t opponent =
            o.y > 0.0f ? Command::kStateAir
                       : (o.crouching ? Command::kStateCrouch : Command::kStateStand);
        int32_t live = 0;
        for (const Projectile& p : projectiles_) live += p.owner == side ? 1 : 0;
        storage->clear();
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            const CommandEntry& e = f.commands.GetEntry(*it);
            if (e.ownState != 0 && (e.ownState & own) == 0) continue;
            if (e.opponentState != 0 && (e.opponentState & opponent) == 0) continue;
            if (e.minSuperGauge > 0) continue;
            if ((e.flags & Command::kEntryExistEffect) != 0 && live > e.maxEffects) continue;
            if (e.positionTest == Command::kPositionXLe && Distance() > e.positionThreshold)
                continue;
            storage->push_back(*it);
        }
        return CandidateList{0, 0, 0, storage->data(), static_cast<int32_t>(storage->size())};
    }

    bool UnderAttack(int32_t side) const {
        const Side& o = sides_[1 - side];
        if (o.move != nullptr && o.moveFrame < 8) return true;
        for (const Projectile& p : projectiles_)
            if (p.owner != side && std::fabs(p.x - sides_[side].x) < 2.0f) return true;
        return false;
    }

    void Act(int32_t side) {
        Side& s = sides_[side];
        Sequence& sequence = *unit_.GetComSequence(side);
        const int32_t band = sequence.GetState().band;
        s.guarding = false;
        if (s.stun > 0) {
            if (--s.stun == 0) s.kind = kStand;
            return;
        }
        if (s.move != nullptr) {
            PlayMove(side);
            return;
        }
        std::vector<int32_t> storage;
        const CandidateList list = BuildList(side, &storage);
        MatchResult result;
        if (list.count > 0 && sequence.ChooseCommand(&result, &list, 1) != 0) {
            s.move = result.entry;
            s.moveFrame = 0;
            s.moveLength = result.entry->action == 601 ? 30 : 18;
            s.kind = kMove;
            s.crouching = false;
            if ((result.entry->categories &
                 (Command::kCategoryDash | Command::kCategoryBackdash)) == 0)
                behaviour_[side].attacked[band] = true;
            return;
        }
        if (s.y > 0.0f) return;  // in the air nothing but attacks
        const uint32_t allowed = kFreeKinds | (UnderAttack(side) ? kGuardKinds : 0u);
        const int32_t kind = sequence.ChooseMoveCommand(allowed);
        const float facing = Facing(side);
        s.vx = 0.0f;
        s.crouching = false;
        s.kind = kStand;
        switch (kind) {
            case 1:
                s.crouching = true;
                s.kind = kCrouch;
                break;
            case 2:
            case 3:
            case 4:
                s.vy = 0.15f;
                s.vx = kind == 3 ? 0.04f * facing : (kind == 4 ? -0.04f * facing : 0.0f);
                s.kind = kJump;
                break;
            case 5:
                s.vx = sequence.GetState().walkForwardSpeed * facing;
                behaviour_[side].approached[band] = true;
                break;
            case 6:
                s.vx = -std::fabs(sequence.GetState().walkBackSpeed) * facing;
                break;
            case 7:
                s.vx = 0.12f * facing;
                behaviour_[side].approached[band] = true;
                break;
            case 8:
                s.vx = -0.12f * facing;
                break;
            case 9:
            case 10:
                s.guarding = true;
                s.crouching = kind == 10;
                s.kind = kGuard;
                behaviour_[side].guarded = true;
                break;
            default:
                break;
        }
    }

    void PlayMove(int32_t side) {
        Side& s = sides_[side];
        Side& o = sides_[1 - side];
        const CommandEntry& e = *s.move;
        const float facing = Facing(side);
        const uint32_t categories = e.categories;
        if ((categories & Command::kCategoryDash) != 0) {
            s.x += 0.06f * facing;
        } else if ((categories & Command::kCategoryBackdash) != 0) {
            s.x -= 0.06f * facing;
        } else if (e.action == 601 || (categories & Command::kCategorySuperMove) != 0) {
            if (s.moveFrame == 10)
                projectiles_.push_back(
                    Projectile{side, s.x + 0.3f * facing, 0.08f * facing,
                               (categories & Command::kCategorySuperMove) != 0 ? 200 : 80});
        } else if (s.moveFrame == 4) {
            const bool inReach = Distance() <= e.maxDistance + 0.1f;
            const bool throwing = (categories & Command::kCategoryThrow) != 0;
            if (inReach) Hit(1 - side, throwing ? 120 : 90, throwing);
        }
        if (++s.moveFrame >= s.moveLength) {
            s.move = nullptr;
            s.kind = kStand;
        }
        (void)o;
    }

    void Hit(int32_t target, int32_t damage, bool unblockable) {
        Side& t = sides_[target];
        t.move = nullptr;
        if (t.guarding && !unblockable) {
            t.stun = 8;
            t.kind = kGuardStun;
            t.vitality -= damage / 20;
        } else {
            t.stun = 16;
            t.kind = kHitStun;
            t.vitality -= damage;
        }
        t.x += 0.2f * Facing(1 - target);
    }

    void Move() {
        for (Side& s : sides_) {
            s.x += s.vx;
            if (s.y > 0.0f || s.vy > 0.0f) {
                s.y += s.vy;
                s.vy -= kGravity;
                if (s.y <= 0.0f) {
                    s.y = s.vy = s.vx = 0.0f;
                    if (s.kind == kJump) s.kind = kStand;
                }
            }
            s.x = std::clamp(s.x, -kStageEdge, kStageEdge);
        }
        // Bodies do not pass through each other.
        if (Distance() < kClosest && sides_[0].y <= 0.0f && sides_[1].y <= 0.0f) {
            const float mid = 0.5f * (sides_[0].x + sides_[1].x);
            const float left = sides_[0].x <= sides_[1].x ? 0 : 1;
            sides_[static_cast<int32_t>(left)].x = mid - kClosest / 2;
            sides_[1 - static_cast<int32_t>(left)].x = mid + kClosest / 2;
        }
        for (std::size_t i = 0; i < projectiles_.size();) {
            Projectile& p = projectiles_[i];
            p.x += p.vx;
            const int32_t target = 1 - p.owner;
            const bool hits = std::fabs(p.x - sides_[target].x) < 0.3f && sides_[target].y < 0.5f;
            if (hits) Hit(target, p.damage, false);
            if (hits || std::fabs(p.x) > kStageEdge + 1.0f)
                projectiles_.erase(projectiles_.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }

    std::vector<int32_t>* recordSeeds_;
    const std::vector<int32_t>* playSeeds_;
    FixtureHost host_;
    Unit unit_;
    const Testing::FighterFiles* files_[2] = {nullptr, nullptr};
    Side sides_[2];
    std::vector<Projectile> projectiles_;
    Behaviour behaviour_[2];
    int32_t frame_ = 0;
    int32_t roundFrame_ = 0;
    int32_t round_ = 0;
};

class ComMatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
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
    ASSERT_GE(seeds.size(), 2u);

    // The playback starts from another seed: every round's seed comes from the record.
    PuppetMatch playback(Files(), 1, nullptr, &seeds);
    const std::vector<uint64_t> replayed = Play(playback);
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) ASSERT_EQ(replayed[i], live[i]) << "frame " << i;
    EXPECT_EQ(playback.Winner(), recorded.Winner());
}

TEST_F(ComMatchTest, ASnapshotRestoredMidRoundRepeatsTheFollowingFrames) {
    PuppetMatch match(Files(), 31337);
    for (int32_t i = 0; i < 400; ++i) match.Step();
    const PuppetMatch::World world = match.Save();
    const GameMementoKey key{1, 1};
    ASSERT_EQ(match.GetUnit().PushMemento(key), 1);
    std::vector<uint64_t> first;
    for (int32_t i = 0; i < 300; ++i) {
        match.Step();
        first.push_back(match.Hash());
    }
    match.Restore(world);
    ASSERT_EQ(match.GetUnit().PopMemento(key), 1);
    for (int32_t i = 0; i < 300; ++i) {
        match.Step();
        ASSERT_EQ(match.Hash(), first[static_cast<std::size_t>(i)]) << "frame " << i;
    }
}

// Each mini-fighter, placed in each band against a standing opponent, walks in, attacks, and
// guards an attack, at the benchmark's level.
TEST_F(ComMatchTest, BothTemplatesApproachGuardAndAttackInEveryBand) {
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
            Eva::EmRandom random(static_cast<uint32_t>(band * 7 + fighter));
            Sequence sequence(0, &random, &host);
            sequence.Bind(fighter, &files.actions, &files.commands);
            sequence.Reset();
            self.distance = distances[band];
            sequence.Update();
            ASSERT_EQ(sequence.GetState().band, band);

            std::vector<int32_t> entries;
            const std::vector<int16_t>& stand =
                *files.commands.GetList(files.compiled.lists.at("stand"));
            for (auto it = stand.rbegin(); it != stand.rend(); ++it) {
                const CommandEntry& e = files.commands.GetEntry(*it);
                const bool dash =
                    (e.categories & (Command::kCategoryDash | Command::kCategoryBackdash)) != 0;
                if (!dash && e.minSuperGauge == 0 &&
                    !(e.positionTest == Command::kPositionXLe &&
                      distances[band] > e.positionThreshold))
                    entries.push_back(*it);
            }
            const CandidateList list{0, 0, 0, entries.data(), static_cast<int32_t>(entries.size())};
            bool attacked = false;
            bool approached = false;
            bool guarded = false;
            for (int32_t frame = 0; frame < 600 && !(attacked && approached && guarded); ++frame) {
                MatchResult result;
                attacked = attacked || sequence.ChooseCommand(&result, &list, 1) == 1;
                SequenceState state = sequence.GetState();
                state.movement = -1;
                state.movementTimer = 0.0f;
                sequence.SetState(state);
                const int32_t kind = sequence.ChooseMoveCommand(kFreeKinds);
                approached = approached || kind == 5 || kind == 7;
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
