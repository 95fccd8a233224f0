// The announcer's player over the audio kit stand-in: the cue's user data as a delay, line
// priorities, the queue of delayed lines, cuts for a downed or hit fighter and the inert
// player without sheets.
#include "battle/sound/narration_player.h"

#include <gtest/gtest.h>

#include <climits>

#include "battle/sound/battle_sound_test_support.h"

namespace Prelk::Game::Battle::Sound {
namespace {

using Testing::KitPlayer;
using Testing::LoadSheet;
using Testing::RunKit;

// Pins the edges of the parser: a plus sign or a letter in front gives 0, a lone minus gives 0,
// and overlong negatives stop at -INT_MAX rather than INT_MIN.
TEST(CueDelayTest, TheUserDataReadsAsADecimalDelay) {
    struct Case {
        const char* text;
        int32_t delay;
    };
    const Case cases[] = {
        {nullptr, 0},       {"", 0},        {"30", 30},      {"  -12", -12},  {" 0030", 30},
        {"7 frames", 7},    {"-", 0},       {"+5", 0},       {"  ", 0},       {"x12", 0},
        {"2147483647", INT_MAX},            {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", -INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCueDelay(c.text), c.delay) << (c.text != nullptr ? c.text : "(none)");
}

// Gives each test a sound layer and a scripted host. The players are locals of the test bodies, so
// they are destroyed while both still exist.
class NarrationPlayerTest : public ::testing::Test {
protected:
    // Cues 0-2 speak at once (2 says so with "  -12"), cue 3 after 30 frames; all last long.
    int32_t Sheet() { return LoadSheet({5000, 5000, 5000, 5000}, {"", "0", "  -12", "30"}); }
    // Asks the audio kit what really sounds. GetPlayingLine can still name a line when nothing
    // does, so the tests check the two separately.
    int32_t PlayingCue(const NarrationPlayer& narration) {
        const AudioKit::PlayerInfo info = KitPlayer(narration.GetPlayer());
        return info.status == AudioKit::kPlayerPlaying ? static_cast<int32_t>(info.cueId) : -1;
    }

    Prelk::Testing::ScopedSoundLayer layer_;
    Testing::ScopedHost scoped_;
    // Refers into scoped_, which must therefore be declared before it.
    Testing::ScriptedHost& host_ = scoped_.host;
};

// Requests the same two lines in both orders, 3 then 5 and 5 then 3, and expects the line of
// priority 5 each time.
TEST_F(NarrationPlayerTest, AHigherPriorityReplacesTheNextLineAndALowerOneIsDropped) {
    NarrationPlayer narration(Sheet(), -1, 0);
    narration.Request(0, 3, -1, nullptr);
    narration.Request(1, 5, -1, nullptr);
    EXPECT_EQ(narration.GetNextLine().cue, 1);
    narration.Update();
    EXPECT_EQ(PlayingCue(narration), 1);
    EXPECT_EQ(narration.GetPlayingLine().priority, 5);

    NarrationPlayer other(Sheet(), -1, 0);
    other.Request(1, 5, -1, nullptr);
    other.Request(0, 3, -1, nullptr);
    EXPECT_EQ(other.GetNextLine().cue, 1);
    other.Update();
    // While line 1 plays, equal or lower priorities are dropped, higher ones cut in.
    other.Request(0, 5, -1, nullptr);
    // Priority 5 against a playing 5: Outranks needs strictly more.
    EXPECT_FALSE(other.GetNextLine().IsSet());
    other.Request(0, 6, -1, nullptr);
    other.Update();
    EXPECT_EQ(PlayingCue(other), 0);
    // Sides outside -1..1 are refused.
    other.Request(2, 9, 2, nullptr);
    // Priority 9 would beat the 6 now playing, so only the side check can refuse these two
    // requests.
    other.Request(2, 9, -2, nullptr);
    EXPECT_FALSE(other.GetNextLine().IsSet());
}

TEST_F(NarrationPlayerTest, ANegativeDelayPlaysAtOnceAndAPositiveOneWaitsItsFrames) {
    NarrationPlayer narration(Sheet(), -1, 0);
    narration.Request(2, 1, -1, nullptr);  // "  -12"
    EXPECT_EQ(narration.GetNextLine().cue, 2);
    EXPECT_TRUE(narration.GetQueue().empty());
    narration.Update();
    EXPECT_EQ(PlayingCue(narration), 2);
    // Silences cue 2, which would otherwise still be heard when the wait below expects -1.
    narration.Stop(1);

    narration.Request(3, 4, -1, nullptr);  // "30"
    ASSERT_EQ(narration.GetQueue().size(), 1u);
    // These 29 updates bring the delay from 30 down to 1; the next one reaches 0 and starts the
    // cue in the same call.
    for (int32_t frame = 1; frame < 30; ++frame) narration.Update();
    EXPECT_EQ(PlayingCue(narration), -1);
    narration.Update();
    EXPECT_EQ(PlayingCue(narration), 3) << "due after 30 frames";
    EXPECT_TRUE(narration.GetQueue().empty());

    // Due while something of equal priority plays: dropped.
    narration.Request(3, 4, -1, nullptr);
    // The line falls due on the last of these updates and meets its own earlier copy at priority
    // 4, which it does not outrank.
    for (int32_t frame = 0; frame < 30; ++frame) narration.Update();
    EXPECT_TRUE(narration.GetQueue().empty());
    EXPECT_FALSE(narration.GetNextLine().IsSet());
    EXPECT_EQ(narration.GetPlayingLine().cue, 3);
}

// Uses selection 1, where a line belongs to its fighter and can be cut, and then selection 0,
// where it cannot.
TEST_F(NarrationPlayerTest, AFightersOwnLineIsCutWhenItGoesDownOrIsHitButNotWhileGuarding) {
    const int32_t sheet = Sheet();
    NarrationPlayer narration(sheet, -1, 1);
    float head[4] = {3.0f, 1.0f, 0.0f, 1.0f};
    narration.Request(0, 1, 0, head);
    narration.Update();
    EXPECT_EQ(PlayingCue(narration), 0);
    // Reacting stays true through the next two checks; only the state kind changes from 22 to 21,
    // and that alone decides the cut.
    host_.fighters[0].reacting = true;
    host_.fighters[0].stateKind = 22;  // guarding keeps the line
    narration.Update();
    EXPECT_EQ(PlayingCue(narration), 0);
    EXPECT_GT(KitPlayer(narration.GetPlayer()).playingAisac["Pan"], 0.5f) << "panned towards it";
    host_.fighters[0].stateKind = 21;
    narration.Update();
    EXPECT_EQ(PlayingCue(narration), -1);
    EXPECT_FALSE(narration.GetPlayingLine().IsSet());

    // With selection 1 a line of side 1 speaks from sheet B, here missing: nothing plays.
    host_.fighters[0] = {};
    narration.Request(0, 1, 1, nullptr);
    // The line becomes playing_ here although its sheet is -1 and no cue sounds. Update returns
    // straight after starting a line, so the stopped player is noticed one call later.
    narration.Update();
    EXPECT_EQ(PlayingCue(narration), -1);
    narration.Update();
    EXPECT_FALSE(narration.GetPlayingLine().IsSet()) << "the next frame sees the player stopped";

    // The versus narration (selection 0) is never cut.
    NarrationPlayer versus(sheet, -1, 0);
    versus.Request(0, 1, 0, nullptr);
    versus.Update();
    // The same state would cut the line under selection 1 or 2.
    host_.fighters[0].down = true;
    versus.Update();
    EXPECT_EQ(PlayingCue(versus), 0);
}

// Follows a short cue to its natural end, with a pause and resume on the way.
TEST_F(NarrationPlayerTest, AFinishedLineClearsAndPauseReachesThePlayer) {
    NarrationPlayer narration(LoadSheet({1000}), -1, 0);
    narration.Request(0, 0, -1, nullptr);
    narration.Update();
    EXPECT_TRUE(narration.IsPlaying());
    narration.Pause(1);
    EXPECT_TRUE(KitPlayer(narration.GetPlayer()).paused);
    narration.Pause(0);
    RunKit(61);
    // IsPlaying reads the player directly, but the finished line is cleared only by an Update.
    narration.Update();
    EXPECT_FALSE(narration.IsPlaying());
    EXPECT_FALSE(narration.GetPlayingLine().IsSet());
}

TEST_F(NarrationPlayerTest, WithoutSheetsThePlayerIsInert) {
    NarrationPlayer narration(-1, -1, 0);
    EXPECT_FALSE(narration.HasSheets());
    // Priority 5 would outrank an empty player, whose lines stand at -1, so the refusal comes from
    // the missing sheets.
    narration.Request(0, 5, -1, nullptr);
    narration.Update();
    EXPECT_FALSE(narration.GetNextLine().IsSet());
    EXPECT_FALSE(narration.GetPlayingLine().IsSet());
    EXPECT_FALSE(narration.IsPlaying());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Sound
