// The fighter's reaction states: knock-down, down and get-up in sequence, the quick-rise window,
// the delayed wake-up, the once-per-knock-down checks of a computer side, the stun push and its
// one-frame floor, the launch, the knock-down slide, the guard check and dizzy mashing. Tests
// set the applied hit entry and the guard threat directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/action_file.h"
#include "battle/command/command.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_frame_driver_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Testing::FakeRecognizer;
using Testing::FighterBattle;

constexpr int32_t F(double v) {
    return static_cast<int32_t>(v * 65536.0);
}

std::string Act(int32_t id, int32_t length, int32_t endPosture, const std::string& fighter = "",
                bool loop = false) {
    std::string s = "action 0 " + std::to_string(id) + "\n  length " + std::to_string(length) +
                    "\n  values 0 " + std::to_string(endPosture) + " 0\n";
    if (loop) s += "  flags loop\n";
    if (!fighter.empty()) s += "  fighter " + fighter + "\n";
    s += "  table animation\n  0 " + std::to_string(length) + " index=0\nend\n";
    return s;
}

std::string ReactionScript() {
    return Act(0, 10, 0, "", true) + Act(1, 10, 1, "posture=1", true) +
           // Knock-downs: lying face up, face down, and a fall that slides 8 frames.
           Act(26, 5, 3, "posture=3") + Act(27, 5, 4, "posture=4") +
           Act(28, 5, 3, "posture=3 slide=8") + Act(29, 5, 3, "posture=3 slide=0") +
           Act(32, 40, 3, "posture=3", true) + Act(33, 40, 4, "posture=4", true) + Act(34, 4, 0) +
           Act(35, 4, 0) + Act(36, 4, 0) + Act(37, 4, 0) + Act(48, 30, 0, "", true) +
           Act(49, 3, 0) +
           // Stuns: a ground stun of 20 frames, an airborne one, a guard stun; an air hit that
           // lands into knock-down 27; a pose falling into a slide.
           Act(128, 20, 0) + Act(136, 20, 2, "posture=2") + Act(140, 10, 0) +
           Act(150, 30, 2, "posture=2 knockdown=1", true) + Act(160, 30, 5, "posture=5", true);
}

Action::HitReactionEntry MakeEntry(int16_t stunFrames, float push) {
    Action::HitReactionEntry e{};
    e.stunFrames = stunFrames;
    e.pushDistance = push;
    e.launchVelocity[0] = 0.05f;
    e.launchVelocity[1] = 0.2f;
    e.launchAcceleration[0] = -0.001f;
    e.launchAcceleration[1] = -0.02f;
    return e;
}

class CharaReactionTest : public ::testing::Test {
protected:
    void Start(bool computer = false) {
        FighterBattle::Options options;
        options.script0 = options.script1 = ReactionScript();
        options.computer1 = computer;
        battle_.emplace(options);
        side_ = computer ? 1 : 0;
        Fx().commandRecognizer = &recognizer_;
    }
    void TearDown() override {
        if (battle_) {
            Fx().commandRecognizer = nullptr;
            battle_.reset();
        }
    }
    Actor& A() { return battle_->Fighter(side_); }
    ActorFields& Fx() { return battle_->Fields(side_); }
    int32_t Action() { return A().GetCurrentAction(); }
    void Enter(int32_t kind, int32_t action, int32_t param = 0) {
        Fx().nextActionId = action;
        A().SetState(kind, param);
    }
    void UseEntry(const Action::HitReactionEntry* entry) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(entry);
        Fx().state.appliedHitEntry = bytes;
        Fx().state.hitTable = bytes;
        Fx().state.hitEntryIndex = 0;
    }
    // Runs frames and returns the kind at the end of each.
    std::vector<int32_t> Kinds(int32_t frames) {
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i < frames; ++i) {
            Testing::RunFighterFrame(A());
            kinds.push_back(Fx().stateKind);
        }
        return kinds;
    }

    std::optional<FighterBattle> battle_;
    FakeRecognizer recognizer_;
    int32_t side_ = 0;
};

// The distinct kinds in order and how many frames each lasted.
std::vector<std::pair<int32_t, int32_t>> Runs(const std::vector<int32_t>& kinds) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t k : kinds) {
        if (runs.empty() || runs.back().first != k) runs.push_back({k, 0});
        ++runs.back().second;
    }
    return runs;
}

TEST_F(CharaReactionTest, AKnockDownLiesDownThenGetsUpAndStands) {
    Start();
    const Action::HitReactionEntry entry = MakeEntry(10, 0.0f);
    UseEntry(&entry);
    Enter(18, 26);
    EXPECT_EQ(Fx().transitionMark, 1);
    const auto runs = Runs(Kinds(40));
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0].first, 18);
    EXPECT_EQ(runs[1].first, 19);
    EXPECT_EQ(runs[2].first, 20);
    EXPECT_EQ(runs[3].first, 0);
    // The entry's down frames: the entry frame's update counts the first of them.
    EXPECT_EQ(runs[1].second, 9);
    // Lying face down gets up with 35.
    Enter(18, 27);
    for (int i = 0; i < 40 && Fx().stateKind != 20; ++i) Testing::RunFighterFrame(A());
    EXPECT_EQ(Fx().stateKind, 20);
    EXPECT_EQ(Action(), 35);
}

TEST_F(CharaReactionTest, DownTimeComesFromTheEntryPlusElevenForADelayedWakeUp) {
    const Action::HitReactionEntry entry = MakeEntry(14, 0.0f);
    struct Case {
        bool table;
        bool delayed;
        int32_t frames;
    };
    for (const Case& c : {Case{true, false, 14}, Case{true, true, 25}, Case{false, false, 20},
                          Case{false, true, 31}}) {
        Start();
        if (c.table) UseEntry(&entry);
        Enter(18, 26);
        Fx().delayedWakeUpRequested = c.delayed ? 1 : 0;
        Enter(19, 32);
        EXPECT_EQ(Fx().downTime, F(c.frames)) << c.table << c.delayed;
        EXPECT_EQ(Fx().delayedWakeUpRequested, 0);
        battle_.reset();
    }
}

TEST_F(CharaReactionTest, AQuickRiseCountsOnlyOnFramesOneToSix) {
    struct Case {
        int32_t frame;
        int32_t action;
        bool rises;
        int32_t getUpAction;
    };
    const Case cases[] = {{1, 26, true, 34},
                          {6, 26, true, 34},
                          {7, 26, false, 0},
                          {3, 27, true, 35},
                          {0, 26, false, 0}};
    for (const Case& c : cases) {
        Start();
        recognizer_.AnswerKind(Command::kMoveDownOrTwoButtons);
        Enter(18, c.action);
        Fx().state.quickRiseAllowed = 1;
        // Frame 0 is the entry frame: a frozen side keeps the update there.
        Fx().state.stateTime = c.frame == 0 ? 0 : F(c.frame - 1);
        Fx().timeScale = c.frame == 0 ? 0 : F(1);
        A().UpdateState();
        if (c.rises) {
            EXPECT_EQ(Fx().stateKind, 20) << c.frame;
            EXPECT_EQ(Fx().stateParam & 1, 1);
            EXPECT_EQ(Action(), c.getUpAction) << c.frame;
        } else {
            EXPECT_EQ(Fx().stateKind, 18) << c.frame;
        }
        battle_.reset();
    }
    // Not allowed by the hit, or the fighter dizzy: no quick rise.
    Start();
    recognizer_.AnswerKind(Command::kMoveDownOrTwoButtons);
    Enter(18, 26);
    EXPECT_FALSE(A().CheckQuickRiseCommand());
    Fx().state.quickRiseAllowed = 1;
    Fx().dizzyPhase = 1;
    EXPECT_FALSE(A().CheckQuickRiseCommand());
    Fx().dizzyPhase = 0;
    EXPECT_TRUE(A().CheckQuickRiseCommand());
    EXPECT_EQ(Fx().state.nextStateKind, 20);
    EXPECT_EQ(Fx().state.nextStateParam, 1);
    EXPECT_EQ(recognizer_.askedMasks.back(), 0x2000u);
}

TEST_F(CharaReactionTest, AComputerSideIsAskedOncePerKnockDown) {
    for (const bool computer : {false, true}) {
        Start(computer);
        // Nothing recognised on the first frame of the window, a quick rise afterwards.
        int32_t calls = 0;
        recognizer_.moveCommand = [&calls](uint32_t allowed) {
            if (allowed != 0x2000u) return -1;
            return calls++ == 0 ? -1 : static_cast<int32_t>(Command::kMoveDownOrTwoButtons);
        };
        Enter(18, 26);
        Fx().state.quickRiseAllowed = 1;
        Fx().state.delayedWakeUpAllowed = 1;
        A().UpdateState();
        EXPECT_EQ(Fx().stateKind, 18);
        A().UpdateState();
        EXPECT_EQ(Fx().stateKind, computer ? 18 : 20) << computer;
        EXPECT_EQ(calls, computer ? 1 : 2);
        // The delayed wake-up was asked once as well; a new knock-down asks again.
        int32_t delayedAsks = 0;
        for (uint32_t m : recognizer_.askedMasks) delayedAsks += m == 0x4000u ? 1 : 0;
        if (computer) {
            EXPECT_EQ(delayedAsks, 1);
            Enter(18, 26);
            A().UpdateState();
            EXPECT_EQ(Fx().stateKind, 20);
        }
        recognizer_ = FakeRecognizer();
        battle_.reset();
    }
}

TEST_F(CharaReactionTest, ADelayedWakeUpAskedDuringTheKnockDownLengthensTheDown) {
    Start();
    recognizer_.AnswerKind(Command::kMoveTwoButtons);
    Enter(18, 26);
    Fx().state.delayedWakeUpAllowed = 1;
    const auto runs = Runs(Kinds(20));
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[1].first, 19);
    // 20 frames without a table, 11 more for the request; one counted on the entry frame.
    EXPECT_EQ(Fx().downTime, F(31 - runs[1].second));
    // From a stun: the request counts on frames 1 to 6 after the stun ends.
    battle_.reset();
    Start();
    const Action::HitReactionEntry entry = MakeEntry(4, 0.0f);
    UseEntry(&entry);
    Fx().state.delayedWakeUpAllowed = 1;
    Enter(21, 128);
    Fx().state.stateTime = F(4 + 6);
    A().UpdateState();
    EXPECT_EQ(Fx().delayedWakeUpRequested, 0);
    Fx().state.stateTime = F(4 + 5);
    A().UpdateState();
    EXPECT_EQ(Fx().delayedWakeUpRequested, 1);
}

TEST_F(CharaReactionTest, DownNeverEndsWhileKnockedOut) {
    Start();
    Enter(19, 32);
    Fx().knockedOut = 1;
    const auto kinds = Kinds(60);
    for (int32_t k : kinds) ASSERT_EQ(k, 19);
    EXPECT_EQ(Fx().downTime, F(20));
}

TEST_F(CharaReactionTest, AStunPushesForItsFramesAndZeroFramesCountAsOne) {
    struct Case {
        int16_t frames;
        int32_t facing;
        float velocity;
        int32_t speed;
    };
    // Action 128 is 20 frames long: it plays at 20 / n so that it lasts the stun.
    const Case cases[] = {
        {0, 0, -1.0f, F(20)}, {10, 0, -0.1f, F(2)}, {10, 1, 0.1f, F(2)}, {40, 1, 0.025f, F(0.5)}};
    for (const Case& c : cases) {
        Start();
        A().SetFacing(c.facing);
        const Action::HitReactionEntry entry = MakeEntry(c.frames, 0.5f);
        UseEntry(&entry);
        Enter(21, 128);
        const int32_t n = std::max<int32_t>(c.frames, 1);
        EXPECT_EQ(Fx().state.hitStunTime, F(n)) << c.frames;
        EXPECT_FLOAT_EQ(A().GetPhysics()->velocity[0], c.velocity) << c.frames;
        EXPECT_FLOAT_EQ(A().GetPhysics()->acceleration[0], -c.velocity / n) << c.frames;
        EXPECT_EQ(A().GetEngine()->GetSpeed(), c.speed) << c.frames;
        EXPECT_EQ(Fx().state.stateStep, 0);
        EXPECT_EQ(Fx().stateParam, 0);  // the posture class
        battle_.reset();
    }
    // The stun ends at its frames: normal speed again, and the fighter stands once the
    // action ends.
    Start();
    const Action::HitReactionEntry entry = MakeEntry(4, 0.2f);
    UseEntry(&entry);
    Enter(22, 140);
    Kinds(3);
    EXPECT_EQ(Fx().state.stateStep, 0);
    EXPECT_EQ(A().GetEngine()->GetSpeed(), F(2.5));
    Kinds(1);
    EXPECT_EQ(Fx().state.stateStep, 1);
    EXPECT_EQ(A().GetEngine()->GetSpeed(), kFixedOne);
    const auto runs = Runs(Kinds(10));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 22);
    EXPECT_EQ(runs[1].first, 0);
}

TEST_F(CharaReactionTest, AirborneReactionsLaunchAndLandIntoAKnockDown) {
    Start();
    const Action::HitReactionEntry entry = MakeEntry(10, 0.5f);
    UseEntry(&entry);
    // Facing 0 mirrors the launch's x.
    Enter(21, 136);
    EXPECT_EQ(Fx().state.stateStep, 1);
    EXPECT_EQ(Fx().stateParam, 2);
    EXPECT_FLOAT_EQ(A().GetPhysics()->velocity[0], -0.05f);
    EXPECT_FLOAT_EQ(A().GetPhysics()->velocity[1], 0.2f);
    EXPECT_FLOAT_EQ(A().GetPhysics()->acceleration[0], 0.001f);
    // A launch upward leaves the ground even on a landing frame.
    Fx().landedThisFrame = 1;
    EXPECT_FALSE(A().Launch(entry.launchVelocity, entry.launchAcceleration));
    const float down[3] = {0.0f, -0.1f, 0.0f};
    const float none[3] = {};
    Fx().landedThisFrame = 1;
    EXPECT_TRUE(A().Launch(down, none));

    // An air hit lands into knock-down 26 + its knock-down value.
    Enter(23, 150);
    EXPECT_FLOAT_EQ(A().GetPhysics()->velocity[1], 0.2f);
    Fx().landedThisFrame = 0;
    A().UpdateState();
    EXPECT_EQ(Fx().stateKind, 23);
    Fx().landedThisFrame = 1;
    A().UpdateState();
    EXPECT_EQ(Fx().stateKind, 18);
    EXPECT_EQ(Action(), 27);
}

TEST_F(CharaReactionTest, AFallSlidesToAStopOverTheKnockDownsSlideLength) {
    struct Case {
        int32_t action;
        float vx, vy;
        float expectedVx, expectedAx;
    };
    const Case cases[] = {
        {28, 0.3f, -0.1f, 0.3f * 0.3f / 0.4f, -(0.3f * 0.3f / 0.4f) / 8.0f},
        {28, -0.2f, 0.0f, -0.2f, 0.2f / 8.0f},
        {28, 0.0f, 0.0f, 0.0f, 0.0f},
        {29, 0.3f, -0.1f, 0.0f, 0.0f},  // no slide length: no slide
    };
    for (const Case& c : cases) {
        Start();
        Enter(24, 160);
        A().GetPhysics()->velocity[0] = c.vx;
        A().GetPhysics()->velocity[1] = c.vy;
        A().GetPhysics()->acceleration[1] = -0.02f;
        Enter(18, c.action);
        EXPECT_FLOAT_EQ(A().GetPhysics()->velocity[0], c.expectedVx) << c.action << " " << c.vx;
        EXPECT_EQ(A().GetPhysics()->velocity[1], 0.0f);
        EXPECT_FLOAT_EQ(A().GetPhysics()->acceleration[0], c.expectedAx) << c.action;
        EXPECT_EQ(A().GetPhysics()->acceleration[1], 0.0f);
        battle_.reset();
    }
    // Falling from an air hit slides too; a standing knock-down keeps its own motion.
    Start();
    Enter(24, 0);
    A().GetPhysics()->velocity[0] = 0.3f;
    Enter(18, 28);
    EXPECT_EQ(A().GetPhysics()->velocity[0], 0.0f);
}

TEST_F(CharaReactionTest, TheGuardCheckAsksForHeldBackOrAutomaticGuards) {
    Start();
    ActorFields& f = Fx();
    Enter(0, 0);
    recognizer_.AnswerKind(Command::kMoveGuardCrouch);
    // No threat: no guard.
    EXPECT_FALSE(A().CheckGuardCommand());
    f.hit.guardThreat = 1;
    EXPECT_TRUE(A().CheckGuardCommand());
    EXPECT_EQ(f.state.nextStateKind, 15);
    EXPECT_EQ(recognizer_.askedMasks.back(), 0x600u);
    recognizer_.AnswerKind(Command::kMoveGuardStand);
    EXPECT_TRUE(A().CheckGuardCommand());
    EXPECT_EQ(f.state.nextStateKind, 14);
    // A queued move wins outside a guard stun.
    Command::CommandEntry move{};
    f.queuedMove = &move;
    EXPECT_FALSE(A().CheckGuardCommand());
    EXPECT_EQ(f.state.nextStateKind, -1);
    // In a guard stun the automatic guards are asked, whatever is queued.
    Enter(22, 140);
    f.queuedMove = &move;
    recognizer_.AnswerKind(Command::kMoveAutoGuardCrouch);
    EXPECT_TRUE(A().CheckGuardCommand());
    EXPECT_EQ(recognizer_.askedMasks.back(), 0x1800u);
    EXPECT_EQ(f.state.nextStateKind, 15);
    recognizer_.AnswerKind(Command::kMoveGuardStand);  // not among the automatic kinds
    EXPECT_FALSE(A().CheckGuardCommand());
    f.queuedMove = nullptr;
    // Dizzy, knocked out or without input: no guard.
    f.knockedOut = 1;
    EXPECT_FALSE(A().CheckGuardCommand());
    f.knockedOut = 0;
    A().SetInputEnabled(0);
    EXPECT_FALSE(A().CheckGuardCommand());
}

TEST_F(CharaReactionTest, MashingSpeedsTheDizzyUpToTwoAndAHalfAndItFallsBackToOne) {
    Start();
    ActorFields& f = Fx();
    f.dizzyPhase = 1;
    Enter(0, 0);
    ASSERT_EQ(f.stateKind, 17);
    EXPECT_EQ(Action(), 48);
    EXPECT_EQ(f.dizzyPhase, 2);
    EXPECT_EQ(f.dizzyTime, F(180));
    f.dizzyTime = F(1000);
    Action::IEngine* engine = A().GetEngine();
    engine->SetSpeed(kFixedOne);
    struct Step {
        int32_t inputs;
        int32_t speed;
        int32_t drain;  // dizzy time drained, in frames
    };
    const Step steps[] = {{2, F(2.0), 5}, {1, F(2.5), 7}, {2, F(2.5), 7}, {0, F(2.4), 0}};
    for (const Step& s : steps) {
        recognizer_.newInputs = s.inputs;
        const int32_t before = f.dizzyTime;
        A().UpdateStateMasks();
        EXPECT_NEAR(engine->GetSpeed(), s.speed, 2) << s.inputs;
        if (s.drain > 0) {
            EXPECT_EQ(before - f.dizzyTime, F(s.drain)) << s.inputs;
        }
    }
    recognizer_.newInputs = 0;
    for (int i = 0; i < 20; ++i) A().UpdateStateMasks();
    EXPECT_EQ(engine->GetSpeed(), kFixedOne);
    // At normal speed one frame of dizzy time a frame; it never goes below 0.
    f.dizzyTime = F(0.5);
    A().UpdateStateMasks();
    EXPECT_EQ(f.dizzyTime, 0);

    // Out of time: the recovery action, then standing, not dizzy any more.
    const auto runs = Runs(Kinds(10));
    EXPECT_EQ(f.dizzyPhase, 0);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 17);
    EXPECT_EQ(runs.back().first, 0);
}

TEST_F(CharaReactionTest, GetUpWhileDizzyPlaysTheDizzyGetUp) {
    Start();
    ActorFields& f = Fx();
    f.dizzyPhase = 1;
    Enter(20, 34, 1);
    EXPECT_EQ(Action(), 36);
    EXPECT_EQ(f.dizzyPhase, 2);
    EXPECT_LT(f.stateParam, 0);  // entered while dizzy
    f.dizzyPhase = 0;
    Enter(20, 35);
    EXPECT_EQ(Action(), 35);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
