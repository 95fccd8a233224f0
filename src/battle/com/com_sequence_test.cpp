// One side's computer opponent: level, random draws, movement, guard and command choices, and
// the small input answers, on puppet fighters and small compiled files.
#include "battle/com/com_sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <set>

#include "battle/com/com_tables.h"
#include "battle/com/com_test_support.h"

namespace Prelk::Game::Battle::Com {
namespace {

using Command::CandidateList;
using Command::MatchResult;
using Testing::FixtureHost;
using Testing::PuppetFighter;

// Sets bit k for each kind k, so Kinds({11, 12}) is 0x1800 and the open kinds 0 to 8 come to
// 0x1FF. The shift needs every k to lie in 0..31.
constexpr uint32_t Kinds(std::initializer_list<int32_t> kinds) {
    uint32_t mask = 0;
    for (int32_t k : kinds) mask |= 1u << k;
    return mask;
}
// Every kind the recogniser may offer apart from the guards.
constexpr uint32_t kOpenKinds = Kinds({0, 1, 2, 3, 4, 5, 6, 7, 8});

// Walks at 0.05 forward and 0.04 back; action 600 is a strike whose box allows two juggle hits
// (its attack id 0 names the one hit reaction table, as a box that can hit must).
constexpr const char* kActions = R"(
hittable 0
  entry 0 damage=10
end
action 0 16
  length 32
  table physics
    0 1 vx=0.05 vx_op=1
end
action 0 17
  length 32
  table physics
    0 1 vx=0.04 vx_op=1
end
action 0 600
  length 18
  table box
    0 18 pool=0 class=-1 part_a=25
    4 7 pool=3 class=-1 part_a=9 hit_kind=1 juggle_limit=2
end
)";

// The jab names the one action here that kActions defines, so its strike box and juggle limit can
// be looked up. The other three entries each differ from the jab in one deciding trait: ai-flags
// 4, a category, or a range whose minimum 2 lies above its maximum 1 and so holds no distance.
constexpr const char* kCommands = R"(
entry jab
    buttons "LP" button "INCLUSIVE" "PRESS"
    action 600
    min-distance 0 max-distance 2 band-weights 200 200 200 200 200
    factors 256 256 256 256 256 256 256
end
entry marked
    buttons "HP" button "INCLUSIVE" "PRESS"
    action 601
    min-distance 0 max-distance 2 band-weights 200 200 200 200 200
    factors 256 256 256 256 256 256 256
    ai-flags 4
end
entry taunt
    buttons "HK" button "INCLUSIVE" "PRESS"
    action 602
    categories "APPEL"
    min-distance 0 max-distance 2 band-weights 200 200 200 200 200
    factors 256 256 256 256 256 256 256
end
entry inverted
    buttons "MK" button "INCLUSIVE" "PRESS"
    action 603
    min-distance 2 max-distance 1 band-weights 200 200 200 200 200
    factors 256 256 256 256 256 256 256
end
list all
    jab marked taunt inverted
end
)";

// Fixture of one sequence for side 0, driven by puppets that the tests edit between calls. The
// sequence keeps raw pointers to the generator, the host and the compiled files, so it is declared
// after them and is destroyed before them.
class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.fighters[0] = &self;
        host.fighters[1] = &other;
        files = Testing::CompileFighter(kActions, kCommands);
        host.data[0] = {&files->actions, &files->commands};
    }

    // A bound sequence of side 0 at a fixed level.
    Sequence& Make(int32_t level, int32_t fighter = 0) {
        // The set-up is written first because Reset computes the level from it. A level of 0 or
        // more is taken as given, while -1 leaves it to the battle rules. Puppets, host and
        // generator are not reset here, so what a test changed in them carries over into the next
        // sequence.
        host.setup.Players[0].ComLevel = level;
        host.setup.Players[0].Fighter = fighter;
        sequence = std::make_unique<Sequence>(0, &random, &host);
        sequence->Bind(fighter, host.data[0].actions, host.data[0].commands);
        // Reset comes after Bind so that the level and stance are worked out for the fighter just
        // bound.
        sequence->Reset();
        return *sequence;
    }
    // A fresh movement decision at the present distance.
    int32_t Decide(uint32_t allowed) {
        // Clears the running movement and its timer through a snapshot, as a timer still running
        // would hand back the earlier decision. Band, threat and cooldown keep their values.
        SequenceState state = sequence->GetState();
        state.movement = -1;
        state.movementTimer = 0.0f;
        sequence->SetState(state);
        return sequence->ChooseMoveCommand(allowed);
    }
    void SetDistance(float distance) {
        // The puppet gets the distance first, then Update copies it into the state and derives the
        // band. Each call counts as one frame, so calling it twice within a band also advances
        // bandTime.
        self.distance = distance;
        sequence->Update();
    }
    // at() throws for an unknown name, so a misspelt entry ends the test instead of passing as
    // some other index.
    int32_t Entry(const char* name) const { return files->compiled.entries.at(name); }
    // Candidates of one list slot, in the order given.
    CandidateList List(const std::vector<int32_t>& entries, int32_t parameter = 0) {
        // The list made below points into this vector's storage. The deque leaves earlier vectors
        // in place when it grows, so lists handed out before stay valid until the fixture is
        // destroyed.
        lists.push_back(entries);
        // Slot 3 and list id 7 are arbitrary marks which the command tests expect to find again in
        // the match result.
        return CandidateList{3, 7, parameter, lists.back().data(),
                             static_cast<int32_t>(lists.back().size())};
    }

    FixtureHost host;
    PuppetFighter self;
    PuppetFighter other;
    Eva::EmRandom random{12345};
    std::unique_ptr<Testing::FighterFiles> files;
    std::unique_ptr<Sequence> sequence;
    std::deque<std::vector<int32_t>> lists;
};

// ---- Randomness ----

TEST_F(SequenceTest, RandomOperationsDrawInTheDocumentedForm) {
    Make(4);
    // A second generator started from the live one's present seed runs in step with it. Each
    // expected value is then computed from the same draw, which also fixes the order of the draws.
    Eva::EmRandom reference(random.GetSeed());
    // The range 3..10 has 8 values, hence mod 8. A draw of 123 gives 12 mod 8 = 4 and so the
    // answer 7.
    EXPECT_EQ(sequence->RandomInt(10, 3), static_cast<int32_t>(3 + (reference.Next() / 10) % 8));
    EXPECT_FLOAT_EQ(sequence->RandomFloat(60.0f, 30.0f), 30.0f + reference.NextFloat() * 30.0f);
    // The remainder of 257 runs from 0 to 256, so p = 256 holds for every draw, while p = 0 still
    // holds when the remainder is 0, about once in 257 draws.
    for (int32_t p : {0, 100, 256}) {
        const bool expected = static_cast<uint32_t>(p) >= (reference.Next() / 10) % 257;
        EXPECT_EQ(sequence->Probability(p), expected) << p;
    }
    // An empty range answers its low end without a draw.
    EXPECT_EQ(sequence->RandomInt(2, 5), 5);
    // Equal seeds show that each operation above took exactly one draw and the empty range took
    // none.
    EXPECT_EQ(random.GetSeed(), reference.GetSeed());

    // With no generator the answers are fixed: the low end for both ranges, and true even for p =
    // 0, which would otherwise nearly always fail.
    Sequence alone(0, nullptr, &host);
    EXPECT_EQ(alone.RandomInt(9, 4), 4);
    EXPECT_FLOAT_EQ(alone.RandomFloat(9.0f, 4.0f), 4.0f);
    EXPECT_TRUE(alone.Probability(0));
}

// ---- Level ----

TEST_F(SequenceTest, LevelFollowsTheSetUp) {
    // One set-up per row with the level it must give. A comLevel of -1 hands the choice to the
    // battle rules.
    struct Case {
        const char* name;
        int32_t comLevel;
        int32_t kind;
        int32_t difficulty;
        int32_t stage;
        int32_t adjustment;  // the game manager's word 18 of the opponent
        int32_t limit;
        int32_t fighter;
        int32_t rounds;
        int32_t level;
    };
    // The rows also fix the order of the steps. With the limit on, difficulty 6 is cut to 2 before
    // the arcade table turns it into 4 at stage 6. In the boss rows "from 4" refers to the
    // difficulty: difficulty 3 gives table level 5 and is still raised by only 1, to 6.
    const Case cases[] = {
        {"ComLevel wins", 8, kBattleKindArcade, 0, 0, -5, 1, 0, 3, 8},
        {"ComLevel above 8 clamps", 40, kBattleKindVersus, 3, 0, 0, 0, 0, 3, 8},
        {"arcade 3 at stage 6", -1, kBattleKindArcade, 3, 6, 0, 0, 0, 3, 5},
        {"arcade adjusted up", -1, kBattleKindArcade, 3, 6, 1, 0, 0, 3, 6},
        {"arcade adjustment clamps to 7", -1, kBattleKindArcade, 3, 6, 9, 0, 0, 3, 7},
        {"arcade adjustment clamps to 0", -1, kBattleKindArcade, 3, 6, -9, 0, 0, 3, 0},
        {"arcade stage clamps", -1, kBattleKindArcade, 7, 30, 0, 0, 0, 3, 7},
        {"benchmark", -1, kBattleKindBenchmark, 7, 0, 0, 0, 0, 3, 4},
        {"versus", -1, kBattleKindVersus, 6, 0, 0, 0, 0, 3, 6},
        {"difficulty above 7 clamps", -1, kBattleKindVersus, 11, 0, 0, 0, 0, 3, 7},
        {"negative difficulty clamps", -1, kBattleKindVersus, -4, 0, 0, 0, 0, 3, 0},
        {"limit caps at 2", -1, kBattleKindVersus, 6, 0, 0, 1, 0, 3, 2},
        {"limit before the arcade table", -1, kBattleKindArcade, 6, 6, 0, 1, 0, 3, 4},
        {"boss mode 2 raises by 1", -1, kBattleKindArcade, 3, 6, 0, 0, kFighterBoss, 1, 6},
        {"boss mode 2 raises by 2 from 4", -1, kBattleKindArcade, 5, 6, 0, 0, kFighterBoss, 1, 8},
        {"boss mode 1 keeps the level", -1, kBattleKindArcade, 3, 6, 0, 0, kFighterBoss, 3, 5},
    };
    // Every rule field is written for each row, so no row inherits a value from the one before.
    // Side 0 is under test, so the adjustment goes to index 1, its opponent.
    for (const Case& c : cases) {
        host.setup.Block.Rule.BattleKind = c.kind;
        host.setup.Block.Rule.ComDifficulty = c.difficulty;
        host.setup.Block.Rule.RoundCount = c.rounds;
        host.setup.Block.ArcadeStageNumber = c.stage;
        host.setup.Block.LimitComDifficulty = c.limit;
        host.managerWord18[1] = c.adjustment;
        Make(c.comLevel, c.fighter);
        EXPECT_EQ(sequence->GetState().level, c.level) << c.name;
    }
}

TEST_F(SequenceTest, LevelChangeAppliesItsFactorsAndBossModeOneDropsTheSuperFactors) {
    Make(5);
    const SequenceState& s = sequence->GetState();
    // Saving and super moves share one table, and super and final combos share another. Boss mode
    // 1 must therefore clear its three factors separately and leave the saving factor at its table
    // value, as checked further down.
    EXPECT_EQ(s.savingFactor, kMoveFactorTable[5]);
    EXPECT_EQ(s.superMoveFactor, kMoveFactorTable[5]);
    EXPECT_EQ(s.superComboFactor, kComboFactorTable[5]);
    EXPECT_EQ(s.finalComboFactor, kComboFactorTable[5]);
    EXPECT_EQ(s.airFactor, kAirFactorTable[5]);

    // Arcade boss over three rounds at difficulty 2: boss mode 1.
    host.setup.Block.Rule.BattleKind = kBattleKindArcade;
    // Passing -1 below lets these rules decide, and three rounds rather than one keep the boss in
    // mode 1 until a round record says otherwise.
    host.setup.Block.Rule.ComDifficulty = 2;
    host.setup.Block.Rule.RoundCount = 3;
    Make(-1, kFighterBoss);
    EXPECT_EQ(sequence->GetState().bossMode, 1);
    EXPECT_EQ(sequence->GetState().superMoveFactor, 0);
    EXPECT_EQ(sequence->GetState().superComboFactor, 0);
    EXPECT_EQ(sequence->GetState().finalComboFactor, 0);
    EXPECT_EQ(sequence->GetState().savingFactor, kMoveFactorTable[sequence->GetState().level]);
    // The opponent's round record word 7 above 0 makes it mode 2.
    host.roundWord7[1] = 1;
    Make(-1, kFighterBoss);
    EXPECT_EQ(sequence->GetState().bossMode, 2);
}

// ---- Per-frame picture ----

TEST_F(SequenceTest, UpdateTracksBandsAndShortensTimersWhenTheOpponentAttacks) {
    Make(3);
    // Entering a band starts bandTime at 0, and each further update in the same band adds the
    // frame step, 1 by default. The band that was left is kept in previousBand.
    SetDistance(2.0f);
    EXPECT_EQ(sequence->GetState().band, 2);
    EXPECT_FLOAT_EQ(sequence->GetState().bandTime, 0.0f);
    SetDistance(-2.4f);  // the band goes by the distance's size
    EXPECT_EQ(sequence->GetState().band, 2);
    EXPECT_FLOAT_EQ(sequence->GetState().bandTime, 1.0f);
    SetDistance(0.5f);
    EXPECT_EQ(sequence->GetState().band, 0);
    EXPECT_EQ(sequence->GetState().previousBand, 2);
    // A distance that is not a number must still give a band in 0..4, and it counts as the
    // farthest.
    SetDistance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(sequence->GetState().band, 4);

    SequenceState state = sequence->GetState();
    state.movementTimer = 40.0f;
    state.attackCooldown = 40.0f;
    sequence->SetState(state);
    self.recoveryLeft = 5.0f;  // recovering: the movement timer waits
    // A fighter that has just entered state 2 is the cue to react. Both timers are then scaled,
    // each with a draw of its own.
    other.stateKind = 2;
    other.justEntered = true;
    Eva::EmRandom reference(random.GetSeed());
    sequence->Update();
    // The scale lies between c and 1, so for a c below 1 the timers can only shrink. With c = 0.6
    // and a draw of 0.5 it is 0.8, which takes 40 to 32. The movement timer draws first, and
    // swapping the two would change the results for a given seed.
    const float c = kReactionFactor[3];
    EXPECT_FLOAT_EQ(sequence->GetState().movementTimer,
                    40.0f * (c + reference.NextFloat() * (1 - c)));
    EXPECT_FLOAT_EQ(sequence->GetState().attackCooldown,
                    40.0f * (c + reference.NextFloat() * (1 - c)));
}

// Threat 1 is a projectile to jump over, 2 is one that arrives in time but under worse conditions,
// and 0 is none. Arrival time is the gap over the horizontal speed: 1.72 / 0.08 = 21.5 frames
// still counts, 2.4 / 0.08 = 30 does not. An opponent recovery of 10 counts as committed, 9 as
// free to act.
TEST_F(SequenceTest, ProjectileThreats) {
    struct Case {
        const char* name;
        float effectX;
        float vx;
        float vy;
        float opponentRecovery;
        float distance;
        int32_t threat;
    };
    // The fighter's body is at x 0; 0.08 per frame from 1.6 away arrives in 20 frames.
    const Case cases[] = {
        {"20 frames away, band 2, opponent committed", -1.6f, 0.08f, 0.0f, 10.0f, 2.0f, 1},
        {"21.5 frames away", -1.72f, 0.08f, 0.0f, 10.0f, 2.0f, 1},
        {"30 frames away", -2.4f, 0.08f, 0.0f, 10.0f, 2.0f, 0},
        {"opponent free to act", -1.6f, 0.08f, 0.0f, 9.0f, 2.0f, 2},
        {"band 1", -1.6f, 0.08f, 0.0f, 10.0f, 1.2f, 2},
        {"flying away", -1.6f, -0.08f, 0.0f, 10.0f, 2.0f, 0},
        {"falling", -1.6f, 0.08f, -0.01f, 10.0f, 2.0f, 0},
        {"from the other side", 1.6f, -0.08f, 0.0f, 10.0f, 2.0f, 1},
        {"standing still", -1.6f, 0.0f, 0.0f, 10.0f, 2.0f, 0},
    };
    for (const Case& c : cases) {
        Make(5);
        EffectActorState effect;
        effect.position[0] = c.effectX;
        effect.velocity[0] = c.vx;
        effect.velocity[1] = c.vy;
        // The projectile belongs to the opponent, hence index 1. Its list is replaced for each
        // row, so one effect at a time is in play.
        host.effects[1] = {effect};
        other.recoveryLeft = c.opponentRecovery;
        SequenceState state = sequence->GetState();
        // A walk with 30 frames left would outlast the single update below, so a movement of -1
        // afterwards comes from the threat and not from the timer running out.
        state.movement = Command::kMoveWalkBack;
        state.movementTimer = 30.0f;
        sequence->SetState(state);
        SetDistance(c.distance);
        EXPECT_EQ(sequence->GetState().threat, c.threat) << c.name;
        // A threat to jump over ends the walk.
        EXPECT_EQ(sequence->GetState().movement, c.threat == 1 ? -1 : Command::kMoveWalkBack)
            << c.name;
    }
}

// ---- Movement ----

TEST_F(SequenceTest, LevelZeroMovesOnlyByNeutralWalksAndDashesAndNeverGuardsWithoutAPosture) {
    // The checks on frequency rest on many draws, but the generator starts from a fixed seed, so a
    // run repeats exactly. A change in the number or order of draws can shift these counts.
    Make(0);
    std::set<int32_t> seen;
    for (float distance : {0.5f, 1.2f, 2.0f, 3.0f, 4.0f})
        for (int32_t i = 0; i < 200; ++i) {
            SetDistance(distance);
            seen.insert(Decide(kOpenKinds));
        }
    for (int32_t kind : seen)
        EXPECT_TRUE(kind == -1 || kind == 0 || (kind >= 5 && kind <= 8)) << kind;
    EXPECT_TRUE(seen.count(0) && seen.count(5) && seen.count(6)) << "neutral and both walks";
    EXPECT_TRUE(seen.count(7) || seen.count(8)) << "a dash";
    // Kind 13 at its level-0 weight.
    int32_t downs = 0;
    // Kind 13 is the only one offered, so each decision either takes it or takes nothing. Its
    // weight at level 0 must let it through sometimes, yet in fewer than a quarter of the 400
    // tries.
    for (int32_t i = 0; i < 400; ++i) downs += Decide(Kinds({13})) == 13 ? 1 : 0;
    EXPECT_GT(downs, 0);
    EXPECT_LT(downs, 100);

    // A posture of -1 stands for no guard posture. The guards 9 and 10 are still offered below, so
    // their absence is the sequence's own refusal.
    self.guardPosture = -1;
    for (int32_t i = 0; i < 300; ++i) {
        const int32_t kind = Decide(kOpenKinds | Kinds({9, 10}));
        EXPECT_NE(kind, 9);
        EXPECT_NE(kind, 10);
        // A refused guard rules out dashes for the decision.
        EXPECT_NE(kind, 7);
        EXPECT_NE(kind, 8);
    }
}

TEST_F(SequenceTest, ADizzyOpponentIsWalkedUpTo) {
    for (int32_t level : {0, 4, 8}) {
        Make(level);
        other.dizzy = true;
        for (float distance : {0.5f, 2.0f, 4.0f}) {
            SetDistance(distance);
            // All open kinds are on offer, yet the walk forward must win at each level and
            // distance, even at 0.5, where the fighter is already in the nearest band.
            EXPECT_EQ(Decide(kOpenKinds), Command::kMoveWalkForward) << level << " " << distance;
        }
        // The pick still draws: at band 0 the walk takes the pick's draw and its timer's scale.
        SetDistance(0.5f);
        Eva::EmRandom reference(random.GetSeed());
        ASSERT_EQ(Decide(kOpenKinds), Command::kMoveWalkForward);
        reference.Next();
        reference.NextFloat();
        EXPECT_EQ(random.GetSeed(), reference.GetSeed()) << level;
        // The puppet outlives the sequence, so the flag is cleared by hand before the next level
        // is set up.
        other.dizzy = false;
    }
}

TEST_F(SequenceTest, AProjectileTwentyFramesAwayBoostsTheJumps) {
    // The two runs differ only in where the projectile starts. From 3.2 away it needs 40 frames,
    // too long to be a threat, and from 1.6 it needs 20. The opponent's recovery of 12 meets the
    // limit of 10 in both.
    const auto jumps = [&](bool threatened) {
        Make(5);
        other.recoveryLeft = 12.0f;
        EffectActorState effect;
        effect.position[0] = threatened ? -1.6f : -3.2f;
        effect.velocity[0] = 0.08f;
        host.effects[1] = {effect};
        int32_t count = 0;
        for (int32_t i = 0; i < 400; ++i) {
            // Runs the per-frame update before each decision so that the threat is judged anew.
            // The effect does not move by itself, so its arrival time stays the same for all 400
            // decisions.
            SetDistance(2.0f);
            const int32_t kind = Decide(kOpenKinds);
            count += kind == 2 || kind == 3 ? 1 : 0;
        }
        return count;
    };
    const int32_t calm = jumps(false);
    const int32_t threatened = jumps(true);
    // w/16 and nothing against 4w and 16w: most decisions jump over it.
    EXPECT_LT(calm, 40);
    EXPECT_GT(threatened, 200);
}

TEST_F(SequenceTest, WalkTimersFollowTheWalkSpeedsAndAreZeroWithoutOne) {
    Make(8);
    // Both speeds come from the vx of the physics tables, action 16 for forward and 17 for back,
    // and they later turn a distance into a walking time.
    EXPECT_FLOAT_EQ(sequence->GetState().walkForwardSpeed, 0.05f);
    EXPECT_FLOAT_EQ(sequence->GetState().walkBackSpeed, 0.04f);
    other.dizzy = true;
    SetDistance(3.0f);  // band 3
    Eva::EmRandom reference(random.GetSeed());
    ASSERT_EQ(Decide(kOpenKinds), Command::kMoveWalkForward);
    reference.Next();  // the pick's own draw, which only the walk can take
    // From band 3 the walk may aim at any of the three nearer bands, so a target draw comes
    // between the pick and the timer's scale. At band 0 there is no nearer band and that draw is
    // absent.
    const int32_t j = static_cast<int32_t>((reference.Next() / 10) % 3);
    const float scale = 0.75f + reference.NextFloat() * 0.25f;
    const float bands[] = {1.0f, 1.5f, 2.5f};
    EXPECT_EQ(sequence->GetState().targetBand, j);
    // For target 1 the gap is 3.0 - 1.5 = 1.5, which takes 30 frames at 0.05 per frame. The scale
    // of 0.75 to 1 makes that 22.5 to 30.
    EXPECT_NEAR(sequence->GetState().movementTimer, (3.0f - bands[j]) / 0.05f * scale, 1e-3f);
    // The decision holds while its timer runs.
    const float timer = sequence->GetState().movementTimer;
    EXPECT_EQ(sequence->ChooseMoveCommand(kOpenKinds), Command::kMoveWalkForward);
    EXPECT_FLOAT_EQ(sequence->GetState().movementTimer, timer - 1.0f);

    // No walk action, a zero speed or a backwards one: the walk lasts no time.
    for (const char* actions : {"", "action 0 16\n length 4\n table physics\n 0 1 vx=0\nend\n",
                                "action 0 16\n length 4\n table physics\n 0 1 vx=-0.05\nend\n"}) {
        // This frees the files that the previous sequence still points to, so nothing may be
        // called on it until Make has put a new one in its place.
        files = Testing::CompileFighter(actions, kCommands);
        host.data[0] = {actions[0] != '\0' ? &files->actions : nullptr, &files->commands};
        Make(8);
        SetDistance(3.0f);
        ASSERT_EQ(Decide(kOpenKinds), Command::kMoveWalkForward);
        // Dividing by a speed of 0 would give a walk without end, and by -0.05 a negative time, so
        // both must end up as exactly 0. The walk is still the answer given.
        EXPECT_EQ(sequence->GetState().movementTimer, 0.0f) << actions;
    }
}

TEST_F(SequenceTest, GuardAnswers) {
    struct Case {
        const char* name;
        int32_t level;
        int32_t posture;
        bool crouching;
        int32_t current;
        int32_t fighter;
        int32_t expected;
    };
    // An explicit posture of 1 or 2 outranks the crouch test, which the first two rows set to the
    // opposite. With posture 0 the guard already running is kept, then the fighter and its
    // crouching decide. Posture -1 allows a guard only for a middling level weight, so levels 0
    // and 8 both refuse.
    const Case cases[] = {
        {"standing posture", 8, 1, true, -1, 0, 9},
        {"crouching posture", 8, 2, false, -1, 0, 10},
        {"distance keeper crouches", 8, 0, false, -1, 2, 10},
        {"by the crouch test", 8, 0, true, -1, 0, 10},
        {"keeps the running guard", 8, 0, false, 10, 0, 10},
        {"no posture in 97..159 at level 4", 4, -1, false, -1, 0, 9},
        {"no posture at level 8 (256)", 8, -1, false, -1, 0, -1},
        {"no posture at level 0", 0, -1, false, -1, 0, -1},
    };
    for (const Case& c : cases) {
        Make(c.level, c.fighter);
        self.guardPosture = c.posture;
        self.crouching = c.crouching;
        self.recoveryTime = 4;  // W[9] + W[11] is certain at level 8
        SequenceState state = sequence->GetState();
        state.movement = c.current;
        sequence->SetState(state);
        int32_t answer = -1;
        // A non-final answer may be refused by the draw; a few tries find it.
        for (int32_t i = 0; i < 20 && answer == -1; ++i) answer = sequence->ChooseGuard();
        EXPECT_EQ(answer, c.expected) << c.name;
        // A guard that follows a posture leaves the movement timer at 0. The case without a
        // posture is left out of this check.
        if (answer != -1 && c.posture != -1) {
            EXPECT_EQ(sequence->GetState().movementTimer, 0.0f) << c.name;
        }
    }
    // With a threat to jump over, no posture means no guard.
    Make(4);
    self.guardPosture = -1;
    SequenceState state = sequence->GetState();
    // Level 4 without a posture gives guard 9 in the table above, so the threat alone accounts for
    // the refusal here.
    state.threat = 1;
    sequence->SetState(state);
    EXPECT_EQ(sequence->ChooseGuard(), -1);
}

TEST_F(SequenceTest, AutoGuardPairsWithTheCurrentGuardAndEndsTheMovement) {
    Make(8);  // W[8][11] = 256: the probability always holds
    self.guardPosture = 0;
    SequenceState state = sequence->GetState();
    state.movement = 10;
    state.movementTimer = 20.0f;
    sequence->SetState(state);
    // The running guard is 10, so its partner 12 is chosen. The answer also clears the movement,
    // and the next call to ChooseAutoGuard can no longer lean on it and goes by the posture, where
    // 1 gives 11.
    EXPECT_EQ(sequence->ChooseMoveCommand(Kinds({11, 12})), 12);
    EXPECT_EQ(sequence->GetState().movement, -1);
    EXPECT_EQ(sequence->GetState().movementTimer, 0.0f);
    self.guardPosture = 1;
    EXPECT_EQ(sequence->ChooseAutoGuard(), 11);
    // At level 0 (W[0][11] = 0) the draw falls back on the crouch test.
    Make(0);
    // Posture and crouch test disagree on purpose: the posture would give 11 and crouching gives
    // 12, so the answer shows which one decided.
    self.guardPosture = 1;
    self.crouching = true;
    int32_t crouched = 0;
    for (int32_t i = 0; i < 50; ++i) crouched += sequence->ChooseAutoGuard() == 12 ? 1 : 0;
    // Not all 50 are required, because a probability of 0 still holds about once in 257 draws and
    // the posture then gives 11.
    EXPECT_GT(crouched, 40);
}

// ---- Commands ----

TEST_F(SequenceTest, CooldownsAfterADecision) {
    const auto cooldownAfter = [&](int32_t level, const char* entry) {
        // A fresh sequence for every call starts without a cooldown. The one left by an earlier
        // choice would block the next.
        Make(level);
        SetDistance(1.0f);
        CandidateList list = List({Entry(entry)});
        MatchResult result;
        EXPECT_EQ(sequence->ChooseCommand(&result, &list, 1), 1) << level << " " << entry;
        EXPECT_EQ(result.entryIndex, Entry(entry));
        EXPECT_EQ(result.slot, 3);
        EXPECT_EQ(result.listId, 7);
        EXPECT_EQ(sequence->GetState().lastCommand, Entry(entry));
        return sequence->GetState().attackCooldown;
    };
    EXPECT_FLOAT_EQ(cooldownAfter(8, "jab"), 10.0f);
    // The flag 4 on this entry halves the cooldown: 5 instead of the 10 that the jab costs at the
    // same level.
    EXPECT_FLOAT_EQ(cooldownAfter(8, "marked"), 5.0f);
    std::set<float> seen;
    for (int32_t i = 0; i < 60; ++i) {
        const float cooldown = cooldownAfter(0, "jab");
        // At level 0 the cooldown is drawn from a range instead of being fixed, so both its ends
        // and its spread over 60 choices are checked.
        EXPECT_GE(cooldown, 65.0f);
        EXPECT_LE(cooldown, 120.0f);
        seen.insert(cooldown);
    }
    EXPECT_GT(seen.size(), 10u);

    // While the cooldown exceeds the level nothing is chosen.
    Make(8);
    SetDistance(1.0f);
    CandidateList list = List({Entry("jab")});
    MatchResult result;
    ASSERT_EQ(sequence->ChooseCommand(&result, &list, 1), 1);
    // The cooldown of 10 is above level 8, so the call is refused, yet it still counts one frame
    // off and leaves 9.
    EXPECT_EQ(sequence->ChooseCommand(&result, &list, 1), 0);
    EXPECT_FLOAT_EQ(sequence->GetState().attackCooldown, 9.0f);
}

TEST_F(SequenceTest, EntriesOutOfRangeOrForbiddenAreNeverChosen) {
    Make(8);
    SetDistance(1.0f);
    // The taunt is in range at distance 1 and is ruled out by its category, while no distance can
    // satisfy the inverted range.
    const CandidateList taunt = List({Entry("taunt"), Entry("inverted")});
    MatchResult result;
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(sequence->ChooseCommand(&result, &taunt, 1), 0);
        EXPECT_EQ(sequence->GetState().attackCooldown, 0.0f) << "no weight, no cooldown";
    }
    // A distance that is not a number matches no range.
    self.distance = std::numeric_limits<float>::quiet_NaN();
    const CandidateList jab = List({Entry("jab")});
    EXPECT_EQ(sequence->ChooseCommand(&result, &jab, 1), 0);
    // Set on the puppet without an update: the range test reads the fighter's distance at the
    // moment of the call, not the one stored in the state. 3.0 lies beyond the jab's maximum of 2.
    self.distance = 3.0f;
    EXPECT_EQ(sequence->ChooseCommand(&result, &jab, 1), 0);
    // An opponent juggled past the strike's limit of 2 is not hit by it.
    self.distance = 1.0f;
    // The strike is refused when its juggle limit is below the hits already taken: 2 < 3 refuses
    // it, 2 < 2 does not.
    other.airHits = 3;
    EXPECT_EQ(sequence->ChooseCommand(&result, &jab, 1), 0);
    other.airHits = 2;
    EXPECT_EQ(sequence->ChooseCommand(&result, &jab, 1), 1);
}

TEST_F(SequenceTest, NoCommandWhileCommittedOrRising) {
    Make(8);
    SetDistance(1.0f);
    const CandidateList jab = List({Entry("jab")});
    MatchResult result;
    // The flag 0x80 marks a committed move, during which no command may start unless a cancel
    // window is open.
    self.moveFlags = 0x80;
    EXPECT_EQ(sequence->ChooseCommand(&result, &jab, 1), 0);
    self.stateFlags = 0x2;  // a cancel window lets it through
    EXPECT_EQ(sequence->ChooseCommand(&result, &jab, 1), 1);
    // The choice just made left a cooldown of 10, which would block the checks below, so the
    // sequence is built anew.
    Make(8);
    SetDistance(1.0f);
    // -1 has every bit set, 0x80 included, but it must not be read as a committed move: the last
    // check of this test still chooses the jab with it.
    self.moveFlags = -1;
    self.stateFlags = 0;
    self.stateKind = 2;
    // In state 2 the sign of the vertical speed decides: rising at 0.1 blocks commands, falling at
    // the same speed allows them.
    self.velocityY = 0.1f;
    EXPECT_EQ(sequence->ChooseCommand(&result, &jab, 1), 0);
    self.velocityY = -0.1f;
    EXPECT_EQ(sequence->ChooseCommand(&result, &jab, 1), 1);
}

TEST_F(SequenceTest, BuildCandidatesSkipsGatedListsAndStopsAtItsCapacity) {
    Make(8);
    SetDistance(1.0f);
    std::vector<CandidateList> many;
    // 60 lists of two entries offer 120 candidates, while four entries give a capacity of (4 + 1)
    // * 17 = 85. Filling must stop there and not write past the buffer.
    for (int32_t l = 0; l < 60; ++l) many.push_back(List({Entry("jab"), Entry("marked")}));
    const int32_t capacity = sequence->GetCandidateCapacity();
    EXPECT_EQ(capacity, (files->commands.GetEntryCount() + 1) * kCandidatesPerEntry);
    EXPECT_EQ(sequence->BuildCandidates(many.data(), static_cast<int32_t>(many.size())), capacity);
    EXPECT_EQ(sequence->GetState().strongCandidateCount, capacity);

    // The parameter 0x2 closes the jab's list until the fighter's state flags carry 0x4. The
    // indices 99 and -1 lie outside the entry table and must be dropped before they are used to
    // look anything up.
    const CandidateList lists[] = {List({Entry("jab")}, 0x2), List({Entry("marked"), 99, -1})};
    EXPECT_EQ(sequence->BuildCandidates(lists, 2), 1) << "gated list and bad indices skipped";
    // Candidates are packed from the front, so a skipped list leaves no gap and the marked entry
    // comes first. Once the gate opens, the jab takes that place with its band weight of 200.
    EXPECT_EQ(sequence->GetCandidates()[0].index, Entry("marked"));
    self.stateFlags = 0x4;
    EXPECT_EQ(sequence->BuildCandidates(lists, 2), 2);
    EXPECT_EQ(sequence->GetCandidates()[0].weight, 200);
}

// ---- Small decisions ----

TEST_F(SequenceTest, SmallAnswersDrawTheLevelsProbabilities) {
    Make(8);
    Eva::EmRandom reference(random.GetSeed());
    const auto draw = [&](int32_t p) {
        return static_cast<uint32_t>(p) >= (reference.Next() / 10) % 257;
    };
    // The four questions take one draw each, in the order they are asked, so the loop would drift
    // from the reference if one of them drew twice or not at all. CountNewInputs answers 3 or 0
    // rather than a real count.
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(sequence->HasRecentButtonInput(), draw(kProbabilityA[8]) ? 1 : 0);
        EXPECT_EQ(sequence->IsSideHeld(), draw(kProbabilityB[8]) ? 1 : 0);
        EXPECT_EQ(sequence->CountNewInputs(), draw(kProbabilityC[8]) ? 3 : 0);
        EXPECT_EQ(sequence->IsNotHeld(), draw(kHoldProbability[8]) ? 1 : 0);
    }
    // Without a stance mode the current value comes back unchanged. With one, the sequence's own
    // stance replaces it.
    EXPECT_EQ(sequence->SelectByTripleButton(1), 1);
    Make(2, kFighterStance);
    EXPECT_EQ(sequence->GetState().stanceMode, 1);
    EXPECT_EQ(sequence->SelectByTripleButton(1), sequence->GetState().stance);
}

TEST_F(SequenceTest, IsNotHeldAgainstACommittedMove) {
    Make(8);
    other.moveFlags = 0x80;
    SequenceState state = sequence->GetState();
    state.attackCooldown = 8.0f;
    sequence->SetState(state);
    // The opponent is in a committed move and the fighter has absorbed it. The answer is then 0
    // and the remaining cooldown is halved, 8 to 4, so that the next command can come sooner.
    self.absorbed = true;
    EXPECT_EQ(sequence->IsNotHeld(), 0);
    EXPECT_FLOAT_EQ(sequence->GetState().attackCooldown, 4.0f);
    EXPECT_EQ(sequence->IsNotHeld(), 0);
    EXPECT_FLOAT_EQ(sequence->GetState().attackCooldown, 4.0f) << "halved once per cooldown";
    state = sequence->GetState();
    state.attackCooldown = 0.0f;
    sequence->SetState(state);
    other.stateKind = 22;
    EXPECT_EQ(sequence->IsNotHeld(), 0);
}

TEST_F(SequenceTest, ChargeHeldByStateAndCondition) {
    using namespace Command;
    struct Case {
        const char* name;
        int32_t kind;
        bool entered;
        ChargeRecord charge;
        bool held;
    };
    // Only the three fields that decide the answer vary. The rest are the same in every row, so
    // differences come from the masks and the condition.
    const auto charge = [](uint16_t mask, uint16_t exclude, uint16_t condition) {
        return ChargeRecord{mask, exclude, condition, 45, 6, 12, 1};
    };
    const uint16_t any = kConditionInclusive;
    // With no real stick to read, the fighter's state stands in for what is held. State 9 counts
    // every direction and button as held, so an exclude mask or a "none of" condition fails there.
    // Crouching holds back but not up, and standing does not hold back. The button condition sits
    // in its own bits, shifted by kButtonConditionShift.
    const Case cases[] = {
        {"back while walking free", 9, false, charge(kBitLeft, 0, any), true},
        {"back while standing", 0, false, charge(kBitLeft, 0, any), false},
        {"back while crouching", 1, false, charge(kBitLeft, 0, any), true},
        {"up while crouching", 1, false, charge(kBitUp, 0, any), false},
        {"up after landing", 3, true, charge(kBitUp, 0, any), false},
        {"down after landing", 3, true, charge(kBitDown, 0, any), true},
        {"forward on entering 12", 12, true, charge(kBitRight, 0, any), true},
        {"back on entering 12", 12, true, charge(kBitLeft, 0, any), false},
        {"excluded", 9, false, charge(kBitLeft, kBitRight, any), false},
        {"all of back and down", 9, false, charge(kBitLeft | kBitDown, 0, kConditionExclusive),
         true},
        {"two buttons", 9, false,
         charge(kBitLp | kBitMp, 0, kConditionParallel << kButtonConditionShift), true},
        {"none of the buttons", 9, false,
         charge(kBitLp, 0, kConditionNotInclusive << kButtonConditionShift), false},
    };
    for (const Case& c : cases) {
        Make(4);
        self.stateKind = c.kind;
        self.justEntered = c.entered;
        EXPECT_EQ(sequence->IsChargeHeld(c.charge), c.held) << c.name;
    }
}

TEST_F(SequenceTest, ASideWithoutAFighterAnswersNothing) {
    // Both files are null and the fighter is -1, yet each question must still give its neutral
    // answer. The list names entry 0 although there is no command data to look it up in.
    host.data[0] = {};
    Make(8, -1);
    MatchResult result;
    const CandidateList jab = List({0});
    EXPECT_EQ(sequence->ChooseMoveCommand(kOpenKinds), -1);
    EXPECT_EQ(sequence->ChooseCommand(&result, &jab, 1), 0);
    EXPECT_FALSE(sequence->IsChargeHeld(Command::ChargeRecord{}));
    EXPECT_EQ(sequence->IsNotHeld(), 0);
    EXPECT_EQ(sequence->HasRecentButtonInput(), 0);
    EXPECT_EQ(sequence->CountNewInputs(), 0);
    // Without command data there is no buffer at all, not even the 17 places that the extra entry
    // in the capacity would give.
    EXPECT_EQ(sequence->GetCandidateCapacity(), 0);
}

// Pins the byte layout that the compiler and the reader of the command data share, so moving a
// field on one side alone shows up here.
TEST(ComDataTest, TheCompilerWritesTheComputersFieldsAtTheirOffsets) {
    const auto files = Testing::CompileFighter("", R"(
entry e
    buttons "LP" button "INCLUSIVE" "PRESS"
    min-distance 0.5 max-distance 2.25 ai-flags 4
    factors 1 2 3 4 5 6 7
    band-weights 10 20 30 40 50
end
)");
    const std::vector<uint8_t>& bytes = files->compiled.bytes;
    Command::CommandFileHeader header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    // The header tells where the entries start, and all offsets below count from the first of
    // them. Values are copied out with memcpy because the byte buffer promises no alignment for a
    // float.
    const uint8_t* entry = bytes.data() + header.entryOffset;
    const auto f32 = [&](int32_t offset) {
        float value;
        std::memcpy(&value, entry + offset, sizeof(value));
        return value;
    };
    const auto u16 = [&](int32_t offset) { return entry[offset] | (entry[offset + 1] << 8); };
    EXPECT_FLOAT_EQ(f32(44), 0.5f);
    EXPECT_FLOAT_EQ(f32(48), 2.25f);
    EXPECT_EQ(entry[52], 4);
    // Seven 16-bit factors fill bytes 60 to 73 and the five band weights follow from 74 to 83. The
    // distinct values would expose a swap or a shift by one place.
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(u16(60 + 2 * i), i + 1) << i;
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(u16(74 + 2 * i), 10 * (i + 1)) << i;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Com
