// The announcer's handlers: the versus line groups drawn from the battle's generator, the
// arcade handler's first-attack cue, the rival scenarios with their cue offsets, request rules
// and messages, and the trigger observers.
#include "battle/sound/sound_handlers.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/base/message.h"
#include "battle/sound/battle_sound_test_support.h"
#include "battle/sound/narration_player.h"
#include "battle/sound/rival_sound_handler.h"

namespace Prelk::Game::Battle::Sound {
namespace {

// A narration player that notes every request.
class NotingNarration final : public INarrationPlayer {
public:
    // One recorded call. The position is kept as the bare pointer, so a test can check by address
    // which fighter node was handed over.
    struct Line {
        int32_t cue;
        int32_t priority;
        int32_t side;
        const float* position;
    };
    // Records without weighing the priority, so a low-priority request is noted as well and the
    // tests see what a handler asked for.
    void Request(int32_t cue, int32_t priority, int32_t side, const float* position) override {
        requests.push_back({cue, priority, side, position});
    }
    void Stop(int32_t) override { ++stops; }
    void Pause(int32_t) override {}
    // Set by hand in the tests to play the part of a voice starting and ending; a request does not
    // change it.
    bool IsPlaying() const override { return playing; }
    void Update() override {}

    std::vector<Line> requests;
    int32_t stops = 0;
    bool playing = false;
};

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.fighters[0].player = true;  // the rival side P is 1
        host_.fighters[1].id = 20;
    }
    Testing::ScopedHost scoped_;
    // Refers into scoped_, so scoped_ has to stay declared above it: members are initialised in
    // declaration order.
    Testing::ScriptedHost& host_ = scoped_.host;
    NotingNarration narration_;
};

TEST_F(HandlerTest, TheVersusHandlerDrawsOneValuePerGroupedMessageInOrder) {
    VsSoundHandler handler(&narration_, false);
    // A twin generator that is advanced once per case. The cues and the final seed agree only if
    // the handler also draws exactly once per grouped message, in the same order.
    Eva::EmRandom expected(12345);
    struct Case {
        int32_t type;
        int32_t group;
    };
    // Message type and the group it must reach. Type 8, for example, leads to group 16, so its cue
    // lies between 80 and 84 and its priority is 6.
    const Case cases[] = {{0, 1}, {1, 3}, {8, 16}, {10, 8}, {11, 0}, {17, 11}, {19, 21}, {20, 22}};
    for (const Case& c : cases) {
        narration_.requests.clear();
        handler.HandleMessage(SoundMessage(c.type, 3, 0));
        const VsLineGroup& group = GetVsLineGroup(c.group);
        const uint32_t r = expected.Next();
        ASSERT_EQ(narration_.requests.size(), 1u) << c.type;
        EXPECT_EQ(narration_.requests[0].cue,
                  group.firstCue + static_cast<int32_t>(r % static_cast<uint32_t>(group.count)));
        EXPECT_EQ(narration_.requests[0].priority, group.priority);
        EXPECT_EQ(narration_.requests[0].side, -1);
    }
    // Type 18 names a fighter's line without a draw; types 9 and above 20 say nothing.
    narration_.requests.clear();
    // Only the first message speaks: 100 + 7 = 107. Values 44 and -1 lie just outside the roster,
    // type 9 has no group, and 21 and -3 fall outside the type table.
    for (const SoundMessage& m : {SoundMessage(18, 7, 0), SoundMessage(18, 44, 0),
                                  SoundMessage(18, -1, 0), SoundMessage(9, 0, 0),
                                  SoundMessage(21, 0, 0), SoundMessage(-3, 0, 0)})
        handler.HandleMessage(m);
    ASSERT_EQ(narration_.requests.size(), 1u);
    EXPECT_EQ(narration_.requests[0].cue, 107);
    EXPECT_EQ(narration_.requests[0].priority, 6);
    // The twin was not advanced for these six messages, so equal seeds show that none of them took
    // a draw.
    EXPECT_EQ(host_.random.GetSeed(), expected.GetSeed());

    // Two computer fighters: silent, and the generator is left alone.
    VsSoundHandler silent(&narration_, true);
    narration_.requests.clear();
    silent.HandleMessage(SoundMessage(0, 0, 0));
    EXPECT_TRUE(narration_.requests.empty());
    // A silent handler has to return before the draw, not merely skip the request; otherwise later
    // random choices of the battle would shift.
    EXPECT_EQ(host_.random.GetSeed(), expected.GetSeed());
}

// Three messages come first, and each breaks one condition only: the side, the type, then the
// round. The last one repeats the third with the round back at 0, which shows that the round alone
// had held it back.
TEST_F(HandlerTest, TheArcadeHandlerSpeaksItsCueOnThePlayersFirstAttackOfTheFirstRound) {
    AcNormalSoundHandler handler(&narration_, 4);
    handler.HandleMessage(SoundMessage(0, 3, 1));  // the computer's side
    handler.HandleMessage(SoundMessage(1, 3, 0));  // another type
    host_.roundNumber = 1;
    handler.HandleMessage(SoundMessage(0, 3, 0));
    EXPECT_TRUE(narration_.requests.empty());
    host_.roundNumber = 0;
    handler.HandleMessage(SoundMessage(0, 3, 0));
    ASSERT_EQ(narration_.requests.size(), 1u);
    EXPECT_EQ(narration_.requests[0].cue, 4);
    EXPECT_EQ(narration_.requests[0].priority, 0);
    // Compares addresses, not coordinates: the request must carry node 3 of the speaking side
    // itself.
    EXPECT_EQ(narration_.requests[0].position, host_.fighters[0].points[3]);
}

TEST(RivalScenarioTest, FightersAndRivalValuesPickTheirScenario) {
    struct Case {
        int32_t fighter;
        int32_t flag;
        int32_t scenario;
    };
    // Fighter 3 gets scenario 6 for both 0 and 7, so its rival value does not matter, while
    // fighter 0 has a scenario for 0 and 1 but none for 2. Fighter 40 shares scenario 0 with
    // fighter 0. Fighters 44 and -1 lie just outside the range and give -1.
    const Case cases[] = {{0, 0, 0},   {0, 1, 1},   {0, 2, -1},  {1, 1, 3},   {6, 0, 9},
                          {20, 1, 28}, {3, 0, 6},   {3, 7, 6},   {10, 0, 13}, {35, 0, 42},
                          {38, 1, 45}, {40, 0, 0},  {43, 1, 27}, {44, 0, -1}, {-1, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetRivalScenario(c.fighter, c.flag), c.scenario) << c.fighter << "/" << c.flag;
}

TEST_F(HandlerTest, ScenarioOneWatchesDodgesAndSetsItsLines) {
    RivalSoundHandler handler(&narration_, 0, 1);
    EXPECT_EQ(handler.GetScenario(), 1);
    EXPECT_NE(handler.GetObserver(RivalSoundHandler::kDodgeUcAndAttack), nullptr);
    // Checks the other eight slots too, so an observer created by mistake in this scenario fails
    // the test instead of going unnoticed.
    for (int32_t slot = 0; slot < kObserverSlots; ++slot) {
        if (slot != RivalSoundHandler::kDodgeUcAndAttack) {
            EXPECT_EQ(handler.GetObserver(slot), nullptr) << slot;
        }
    }
    // Lines may share an offset, as 20 and 21 do with 19, and a line without a cue in this
    // scenario, such as 22, reports -1.
    EXPECT_EQ(handler.GetCueOffset(24), 18);
    EXPECT_EQ(handler.GetCueOffset(20), 19);
    EXPECT_EQ(handler.GetCueOffset(21), 19);
    EXPECT_EQ(handler.GetCueOffset(22), -1);
    EXPECT_EQ(handler.GetCueOffset(2), 1);
    // No fighter, or no narration: nothing is set up.
    RivalSoundHandler none(&narration_, -1, 0);
    EXPECT_EQ(none.GetScenario(), -1);
    EXPECT_EQ(none.GetObserver(RivalSoundHandler::kStepAway), nullptr);
    RivalSoundHandler mute(nullptr, 0, 1);
    EXPECT_EQ(mute.GetScenario(), -1);
    // Any other scenario watches the distance.
    RivalSoundHandler other(&narration_, 0, 0);
    EXPECT_EQ(other.GetScenario(), 0);
    EXPECT_NE(other.GetObserver(RivalSoundHandler::kStepAway), nullptr);
}

TEST_F(HandlerTest, TheOpeningPairGoesToTheRivalFirstAndSwapsInTheLastScenarios) {
    struct Case {
        int32_t fighter;
        int32_t first;
    };
    for (const Case c : {Case{0, 1}, Case{35, 0}, Case{38, 0}}) {
        NotingNarration narration;
        RivalSoundHandler handler(&narration, c.fighter, 0);
        // Sent before flow state 1 has opened the handler, so the opening pair must be dropped,
        // not kept for later. The same message is sent again once the handler is open.
        handler.HandleMessage(FlowMessage(2));  // suspended: nothing
        EXPECT_FALSE(handler.GetCurrent().IsSet());
        handler.HandleMessage(FlowMessage(1));
        handler.HandleMessage(FlowMessage(2));
        EXPECT_EQ(handler.GetCurrent().line, 1);
        EXPECT_EQ(handler.GetCurrent().side, c.first) << c.fighter;
        EXPECT_EQ(handler.GetPending().line, 2);
        EXPECT_EQ(handler.GetPending().side, 1 - c.first);
        EXPECT_EQ(handler.GetPlayState(), 1) << "line 1 waits for its fighter";
        // The line is held back while its speaker is reacting and requested on the first update
        // after that. The flag has to be cleared again because the host is shared by the three
        // cases.
        host_.fighters[c.first].reacting = true;
        handler.Update();
        EXPECT_TRUE(narration.requests.empty());
        host_.fighters[c.first].reacting = false;
        handler.Update();
        ASSERT_EQ(narration.requests.size(), 1u);
        EXPECT_EQ(narration.requests[0].cue, 1);
        EXPECT_EQ(narration.requests[0].priority, 4);
        // Spoken and over: the follow-up takes its turn.
        narration.playing = true;
        // The handler is shown a playing voice first and a silent one afterwards. Play state 3
        // marks the line as being spoken; the next update finds the voice over and moves the
        // follow-up into the current place.
        handler.Update();
        EXPECT_EQ(handler.GetPlayState(), 3);
        narration.playing = false;
        handler.Update();
        EXPECT_EQ(handler.GetCurrent().line, 2);
        EXPECT_EQ(handler.GetCurrent().side, 1 - c.first);
    }
}

TEST_F(HandlerTest, RequestsNeedAHigherPriorityAndASpecialStateAdmitsOnlyItsLines) {
    RivalSoundHandler handler(&narration_, 3, 0);
    handler.HandleMessage(FlowMessage(1));
    // Reports whether the request became the current line. This works because the line asked for
    // is never the one already current, so a match can only come from the request itself.
    const auto ask = [&](int32_t line, int32_t side) {
        const LineRequest request{line, 1, side, 0};
        handler.Request(&request, nullptr);
        return handler.GetCurrent().line == line;
    };
    // The current line carries its priority forward: 6 sets the bar at 2, which 7 and 13 do not
    // beat, and 14 then raises it to 4.
    EXPECT_TRUE(ask(6, 0));    // priority 2
    EXPECT_FALSE(ask(7, 0));   // 1: lower
    EXPECT_FALSE(ask(13, 0));  // 2: equal
    EXPECT_TRUE(ask(14, 0));   // 4
    EXPECT_FALSE(ask(-1, 0));
    EXPECT_FALSE(ask(40, 0));
    EXPECT_FALSE(ask(11, 2));
    handler.Reset();
    host_.fighters[1].special = true;
    std::vector<int32_t> admitted;
    for (int32_t line = 0; line < kRivalLineCount; ++line) {
        // Clears the line admitted before, so that a refusal comes from the special state and not
        // from a lower priority.
        handler.Reset();
        if (ask(line, 0)) admitted.push_back(line);
    }
    EXPECT_EQ(admitted, (std::vector<int32_t>{9, 10, 11, 12, 24, 25, 27, 33}));
    // Line 4 holds against the other side's lines.
    host_.fighters[1].special = false;
    handler.Reset();
    EXPECT_TRUE(ask(4, 0));
    EXPECT_FALSE(ask(6, 1));
    EXPECT_TRUE(ask(6, 0));
}

TEST_F(HandlerTest, SoundMessagesMapToLinesByScenario) {
    struct Case {
        int32_t fighter;
        int32_t flag;
        int32_t type;
        int32_t side;
        int32_t line;  // -1: ignored
        int32_t lineSide;
        int32_t pendingLine;
    };
    // P is 1 (side 0 is the player's); fighter 13 has a scenario without exceptions.
    const Case cases[] = {
        {13, 0, 0, 0, 3, 0, -1},   {16, 0, 0, 0, 3, 0, 39},  {16, 0, 0, 1, 3, 1, -1},
        {13, 0, 2, 1, 5, 1, -1},   {13, 0, 3, 0, 6, 0, -1},   {7, 0, 3, 0, -1, 0, -1},
        {13, 0, 9, 1, 12, 1, -1},  {13, 0, 10, 0, 14, 0, 15}, {0, 1, 12, 0, 20, 1, 21},
        {13, 0, 12, 0, -1, 0, -1}, {2, 1, 12, 0, 20, 1, -1}, {13, 0, 13, 1, 13, 1, -1},
        {2, 1, 13, 1, -1, 0, -1}, {2, 1, 15, 0, 22, 1, -1}, {13, 0, 16, 0, 18, 1, -1},
        {14, 0, 16, 0, 23, 0, -1}, {0, 1, 16, 0, -1, 0, -1}, {13, 0, 17, 0, 16, 1, 17},
        {23, 0, 17, 0, 16, 0, 17}, {4, 0, 17, 0, 16, 1, 17}, {5, 0, 17, 0, -1, 0, -1},
        {13, 0, 11, 0, -1, 0, -1}, {13, 0, 2, 2, -1, 0, -1},  {13, 0, 2, -1, -1, 0, -1},
    };
    // A new handler and narration for each case, so no earlier line can outrank the one under
    // test. The message is sent twice, once while suspended and once after flow state 1, and only
    // the second may have an effect.
    for (const Case& c : cases) {
        NotingNarration narration;
        RivalSoundHandler handler(&narration, c.fighter, c.flag);
        handler.HandleMessage(SoundMessage(c.type, 0, c.side));  // suspended: nothing
        EXPECT_FALSE(handler.GetCurrent().IsSet());
        handler.HandleMessage(FlowMessage(1));
        handler.HandleMessage(SoundMessage(c.type, 0, c.side));
        SCOPED_TRACE(::testing::Message() << "scenario " << handler.GetScenario() << " type "
                                          << c.type << " side " << c.side);
        EXPECT_EQ(handler.GetCurrent().line, c.line);
        // An ignored message leaves no speaker to compare, so lineSide in those rows is not read.
        // The pending line is compared in any case and must then be -1.
        if (c.line != -1) {
            EXPECT_EQ(handler.GetCurrent().side, c.lineSide);
        }
        EXPECT_EQ(handler.GetPending().line, c.pendingLine);
    }
}

TEST_F(HandlerTest, TheRandomSideDrawsTheBattleGeneratorAndFirstAttacksCutTheOpening) {
    RivalSoundHandler handler(&narration_, 22, 0);  // scenario 25
    ASSERT_EQ(handler.GetScenario(), 25);
    handler.HandleMessage(FlowMessage(1));
    Eva::EmRandom expected(12345);
    // The side is the lowest bit of one draw. The twin starts after the handler has been built and
    // opened, so the equal seeds below also show that neither step used the generator.
    const int32_t side = static_cast<int32_t>(expected.Next() & 1u);
    handler.HandleMessage(SoundMessage(12, 0, 0));
    EXPECT_EQ(handler.GetCurrent().line, 20);
    EXPECT_EQ(handler.GetCurrent().side, side);
    EXPECT_EQ(host_.random.GetSeed(), expected.GetSeed());

    // A first attack of the other side during the opening lines stops them first.
    RivalSoundHandler opening(&narration_, 3, 0);
    opening.HandleMessage(FlowMessage(1));
    opening.HandleMessage(FlowMessage(2));
    ASSERT_EQ(opening.GetCurrent().line, 1);
    // The first handler shares this narration, so the stop is measured as a difference and not as
    // an absolute count.
    const int32_t stops = narration_.stops;
    opening.HandleMessage(SoundMessage(0, 0, 0));
    EXPECT_EQ(narration_.stops, stops + 1);
    EXPECT_EQ(opening.GetCurrent().line, 3);
    EXPECT_FALSE(opening.GetPending().IsSet());
}

TEST_F(HandlerTest, FlowStatesSuspendAndResetTheHandler) {
    RivalSoundHandler handler(&narration_, 3, 0);
    EXPECT_EQ(handler.GetSuspension(), -1);
    handler.HandleMessage(FlowMessage(1));
    EXPECT_EQ(handler.GetSuspension(), 0);
    handler.HandleMessage(SoundMessage(2, 0, 0));
    EXPECT_TRUE(handler.GetCurrent().IsSet());
    // Flow states 3, 13 and 17 lead to suspensions 1, 2 and -1. Each round first reopens the
    // handler with state 1 and gives it a line, so there is something to lose when the state
    // arrives.
    for (const auto& [state, suspension] :
         std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {13, 2}, {17, -1}}) {
        handler.HandleMessage(FlowMessage(1));
        handler.HandleMessage(SoundMessage(2, 0, 0));
        handler.HandleMessage(FlowMessage(state));
        EXPECT_EQ(handler.GetSuspension(), suspension);
        EXPECT_FALSE(handler.GetCurrent().IsSet());
        handler.HandleMessage(SoundMessage(2, 0, 0));
        EXPECT_FALSE(handler.GetCurrent().IsSet()) << "suspended";
    }
}

// ---- Observers ----

// Notes what an observer asks for.
struct Asked {
    // Holds copies, so the record does not depend on the pointers once Send has returned. A null
    // follow-up is stored as a default request, which keeps the pairs uniform.
    std::vector<std::pair<LineRequest, LineRequest>> requests;
    void Send(const LineRequest* request, const LineRequest* followUp) {
        requests.push_back({*request, followUp != nullptr ? *followUp : LineRequest{}});
    }
    // The functor holds the address of this object, so an Asked has to outlive the observer it is
    // given to; the tests therefore declare it first.
    INarPlayInfoSendFunctor* Functor() {
        return new NarPlayInfoSendFunctor<Asked>(this, &Asked::Send);
    }
};

TEST_F(HandlerTest, DeclineParamFiresPastEachStepOfLostVitalityOnceAHitAtATime) {
    Asked asked;
    NarTrgObserverDeclineParam observer(asked.Functor(), 3);
    // Shows one frame to the observer. Calls come in pairs, reacting and then not, so a hit has
    // begun and ended before the count is checked. A loss of 60 gives a ratio of 0x10000 - 39321 =
    // 26215; a loss above 100 makes it negative.
    const auto frame = [&](int32_t lostPercent, bool hit) {
        host_.fighters[0].reacting = hit;
        host_.fighters[0].vitalityRatio = 0x10000 - lostPercent * 0x10000 / 100;
        observer.Observe(nullptr);
    };
    // Not yet the deciding round (round count 3: a fighter with 1 win).
    frame(60, true);
    frame(60, false);
    EXPECT_TRUE(asked.requests.empty());
    // Side 1 now has the win that makes this the deciding round. The losses shown before it must
    // not have been counted.
    host_.fighters[1].wins = 1;
    frame(40, true);
    frame(40, false);
    EXPECT_TRUE(asked.requests.empty()) << "below 50";
    frame(55, true);
    frame(55, false);
    ASSERT_EQ(asked.requests.size(), 1u);
    EXPECT_EQ(asked.requests[0].first.line, 33);
    EXPECT_EQ(asked.requests[0].first.side, 1);
    EXPECT_EQ(asked.requests[0].first.extra, 0);
    EXPECT_EQ(asked.requests[0].second.line, 34);
    EXPECT_EQ(asked.requests[0].second.side, 0);
    // One hit past 100 and 150: one line, with the later step's cue.
    frame(160, true);
    // The loss goes from 55 to 160 in one hit and so passes two steps. They make one request,
    // whose extra is 2 for the step at 150, while the fired count still moves from 1 to 3.
    frame(160, false);
    ASSERT_EQ(asked.requests.size(), 2u);
    EXPECT_EQ(asked.requests[1].first.extra, 2);
    EXPECT_EQ(observer.GetFired(), 3);
    frame(199, true);
    frame(199, false);
    EXPECT_EQ(asked.requests.size(), 2u) << "finished";
    // Another round number than the first deciding frame's: silent until Reset.
    observer.Reset();
    // This frame without a loss is the first deciding one after the reset and ties the observer to
    // the current round number. The loss of 60 below would pass the first step, but it comes under
    // round number 2.
    frame(0, false);
    host_.roundNumber = 2;
    frame(60, true);
    frame(60, false);
    EXPECT_EQ(asked.requests.size(), 2u);

    // Built with no steps it never fires.
    for (int32_t steps : {0, -3}) {
        Asked none;
        NarTrgObserverDeclineParam empty(none.Functor(), steps);
        host_.fighters[0].reacting = true;
        empty.Observe(nullptr);
        host_.fighters[0].reacting = false;
        empty.Observe(nullptr);
        EXPECT_TRUE(none.requests.empty());
    }
}

TEST_F(HandlerTest, TheRandomObserverCountsBattleTimeNotFrames) {
    Asked asked;
    NarTrgObserverRandom observer(asked.Functor());
    // Half-speed battle: 600 observations pass 300 frames of battle time.
    int32_t observations = 0;
    // The limit of 1000 ends the loop when the observer never fires, so the test fails instead of
    // hanging.
    while (asked.requests.empty() && observations < 1000) {
        host_.battleTime += 0x8000;
        observer.Observe(nullptr);
        ++observations;
    }
    // One observation adds half a frame (0x8000 in 16.16), so the 601st comes 300 frames of battle
    // time after the first.
    EXPECT_EQ(observations, 601);
    EXPECT_EQ(asked.requests[0].first.line, 38);
    EXPECT_EQ(asked.requests[0].first.side, 1);
    // A line of side P restarts the timer, one of the other side does not.
    Observation played;
    played.kind = Observation::kLinePlayed;
    // The line of side 1 is played 200 frames after the request, and 250 more pass in silence.
    // Without the restart, 450 frames would have gone by and a second request would be due.
    host_.battleTime += 200 << 16;
    played.side = 1;
    observer.Observe(&played);
    host_.battleTime += 250 << 16;
    observer.Observe(nullptr);
    EXPECT_EQ(asked.requests.size(), 1u);
    played.side = 0;
    observer.Observe(&played);
    // Now 310 frames have passed since the line of side 1, so the observer fires. Had the line of
    // side 0 restarted the timer, only 60 would count.
    host_.battleTime += 60 << 16;
    observer.Observe(nullptr);
    EXPECT_EQ(asked.requests.size(), 2u);
}

TEST_F(HandlerTest, StateObserversSpeakAtTheirMoments) {
    // Step away: 4 apart and nobody reacting, once.
    {
        Asked asked;
        NarTrgObserverStepAway observer(asked.Functor());
        host_.fighters[0].points[1][0] = 0.0f;
        // Offsets of 3 and 2 on two axes are about 3.6 apart in a straight line, under the limit
        // of 4, while their plain sum would be 5. Moving the first to 4 makes it about 4.5.
        host_.fighters[1].points[1][0] = 3.0f;
        host_.fighters[1].points[1][2] = 2.0f;
        observer.Observe(nullptr);
        EXPECT_TRUE(asked.requests.empty());
        host_.fighters[1].points[1][0] = 4.0f;
        host_.fighters[0].vitalityRatio = 0x8000;
        observer.Observe(nullptr);
        // A second look at the same distance must add nothing, as the observer speaks once.
        observer.Observe(nullptr);
        ASSERT_EQ(asked.requests.size(), 1u);
        EXPECT_EQ(asked.requests[0].first.line, 19);
        EXPECT_EQ(asked.requests[0].first.side, 1);
        // The blocks of this test share one host, so the values a block changes are put back
        // before the next observer reads them.
        host_.fighters[0].vitalityRatio = 0x10000;
    }
    // Dodge and attack: the dodging side is hit and recovers.
    {
        Asked asked;
        NarTrgObserverDodgeUcAndAttack observer(asked.Functor());
        // The order matters: side 1 enters the special state, is hit in it, then recovers. The
        // request is expected after the last step, and the speaker is side 0, which landed the
        // hit.
        host_.fighters[1].special = true;
        observer.Observe(nullptr);
        host_.fighters[1].reacting = true;
        observer.Observe(nullptr);
        host_.fighters[1].reacting = false;
        observer.Observe(nullptr);
        ASSERT_EQ(asked.requests.size(), 1u);
        EXPECT_EQ(asked.requests[0].first.line, 24);
        EXPECT_EQ(asked.requests[0].first.side, 0);
        EXPECT_EQ(asked.requests[0].first.wait, 1);
        host_.fighters[1].special = false;
    }
    // Dodge: the special state ends, even when the other side was hit that frame.
    {
        Asked asked;
        NarTrgObserverDodgeUc observer(asked.Functor());
        host_.fighters[0].special = true;  // the player's side: 1 - P
        observer.Observe(nullptr);
        host_.fighters[0].special = false;
        // Set in the same frame in which the special state ends, so both changes reach the
        // observer in a single call and the reaction must not hide the dodge.
        host_.fighters[1].reacting = true;
        observer.Observe(nullptr);
        ASSERT_EQ(asked.requests.size(), 1u);
        EXPECT_EQ(asked.requests[0].first.line, 25);
        EXPECT_EQ(asked.requests[0].first.side, 1);
        EXPECT_EQ(asked.requests[0].second.line, 26);
        EXPECT_EQ(asked.requests[0].second.side, 0);
        host_.fighters[1].reacting = false;
    }
    // Waiting: fighter 6 idle for 55 frames.
    {
        Asked asked;
        NarTrgObserverWaiting observer(asked.Functor());
        host_.fighters[1].id = 6;
        host_.fighters[1].neutral = true;
        // The 55 neutral observations stay silent and the 56th speaks, which fixes the limit from
        // both sides.
        for (int32_t frame = 0; frame < 55; ++frame) observer.Observe(nullptr);
        EXPECT_TRUE(asked.requests.empty());
        observer.Observe(nullptr);
        ASSERT_EQ(asked.requests.size(), 1u);
        EXPECT_EQ(asked.requests[0].first.line, 36);
        EXPECT_EQ(asked.requests[0].second.line, 37);
    }
    // Inverse recovery: the third change of leader.
    {
        Asked asked;
        NarTrgObserverInverseRecovery observer(asked.Functor());
        // Side in the lead per frame, -1 for level vitality. The lead passes to 1, back to 0
        // across the level frame, then to 1 again; the level frame is no change of its own, so the
        // third change falls on the last entry.
        const int32_t leads[] = {0, 0, 1, -1, 0, 0, 1};
        for (int32_t lead : leads) {
            host_.fighters[0].vitalityRatio = lead == 0 ? 0x10000 : lead == 1 ? 0x8000 : 0xC000;
            host_.fighters[1].vitalityRatio = lead == 1 ? 0x10000 : lead == 0 ? 0x8000 : 0xC000;
            observer.Observe(nullptr);
        }
        ASSERT_EQ(asked.requests.size(), 1u);
        EXPECT_EQ(asked.requests[0].first.line, 35);
        EXPECT_EQ(asked.requests[0].first.side, 1);
    }
}

TEST_F(HandlerTest, TechniqueObserversTakeTheirMovesOnly) {
    Asked asked;
    NarTrgObserverTechniqueHitZorExt zor(asked.Functor());
    Observation attack;
    attack.side = 1;
    host_.fighters[1].id = 34;
    // Two of the five moves may speak, and their lines must arrive in the order 29, 31.
    for (int32_t move : {105, 110, 145, 118, 99}) {
        attack.value = move;
        zor.Observe(&attack);
    }
    ASSERT_EQ(asked.requests.size(), 2u);
    EXPECT_EQ(asked.requests[0].first.line, 29);
    EXPECT_EQ(asked.requests[1].first.line, 31);
    attack.side = 5;  // not a side
    zor.Observe(&attack);
    EXPECT_EQ(asked.requests.size(), 2u);

    Asked poq;
    NarTrgObserverTechniqueHitPoq observer(poq.Functor());
    attack.side = 1;
    host_.fighters[1].id = 5;
    attack.value = 90;
    attack.flags = 0;
    observer.Observe(&attack);
    EXPECT_TRUE(poq.requests.empty());
    // The same move of the same fighter is shown again with only this flag added, so the flag
    // decides whether it speaks.
    attack.flags = 0x10;
    observer.Observe(&attack);
    ASSERT_EQ(poq.requests.size(), 1u);
    EXPECT_EQ(poq.requests[0].first.line, 29);
    // The fighter changes while the observer lives on, so the index has to be read from the host
    // when the attack arrives and not when the observer is built.
    host_.fighters[1].id = 15;
    attack.value = 110;
    observer.Observe(&attack);
    ASSERT_EQ(poq.requests.size(), 2u);
    EXPECT_EQ(poq.requests[1].first.line, 31);
    EXPECT_EQ(poq.requests[1].second.line, 32);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Sound
