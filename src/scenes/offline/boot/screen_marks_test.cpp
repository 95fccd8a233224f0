// The edition logo and the network status icon over the sample data's own movies: which
// functions each step calls, when they draw and advance, what a failed archive leaves.
#include "scenes/offline/boot/screen_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/afx_system.h"
#include "platform/afx_command_buffer.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GameEvents {
namespace {

// Runs both marks on sample movie scripts and compares the logged calls, the script variables and
// the count of pending displays. The fixture installs a platform, a command writer and two source
// functions that return the globals below, so a test sets a global and then steps a mark by hand.
// Movies are mostly handed over with AdoptMovie; the tests that call Load rely on the archive
// failing here. One Update stands for one frame.
EditionMark::Edition edition;
NetIcon::Display display;

// Shared by both suites through the aliases below; the members outlive each test body, so marks
// created in a test are destroyed before the writer and the arena.
class MarksTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        Afx::System::SetInstanceOverride(&platform_);
        UiTest::SetUp();
        // The frame time is fixed at a sixtieth of a second, which keeps the movies' progress the
        // same from run to run.
        platform_.GetGameTimer()->SetTimes(1.0f, 1.0f / 60.0f);
        ASSERT_EQ(arena_.Init(1 << 16, 16), 0);
        writer_.Init();
        writer_.SetArena(&arena_);
        writer_.Begin(0);
        // Draw commands land in this writer, so a test can read the sort key of the last draw.
        ui->GetUiSystem()->writer = &writer_;
        // The globals survive from test to test, so each test starts again from the defaults: both
        // editions on, no trial, offset 0 and a wide screen.
        edition = {};
        display = {};
        // The source is a plain function pointer, so the lambda cannot capture; that is why
        // edition and display are globals.
        EditionMark::SetEditionSource([] { return edition; });
        NetIcon::SetDisplaySource([] { return display; });
    }
    void TearDown() override {
        // Null brings back the game's own sources, so no later test reads these globals by
        // accident.
        EditionMark::SetEditionSource(nullptr);
        NetIcon::SetDisplaySource(nullptr);
        UiTest::TearDown();
        writer_.DetachArena();
        Afx::System::SetInstanceOverride(nullptr);
    }
    GFx::MovieHandle SampleMovie(const char* file) {
        const std::string script = GFx::Testing::SampleScript(file);
        // A missing sample is reported with its file name, but the test goes on with an empty
        // script.
        EXPECT_FALSE(script.empty()) << file << " (PRELK_SOURCE_DIR)";
        return Movie(script);
    }
    // The functions the game called on the movie since the last look, with their arguments.
    static std::vector<std::string> TakeCalls(GFx::MovieHandle* movie, size_t* seen) {
        std::vector<std::string> out;
        const std::vector<GFxKit::CallLogEntry>* log = movie->GetCallLog();
        if (log == nullptr) return out;
        // The log is never cleared here; seen is the index of the first entry not yet looked at,
        // so a second call returns just the newer ones.
        for (size_t i = *seen; i < log->size(); ++i) {
            const GFxKit::CallLogEntry& e = (*log)[i];
            // Entries of other kinds are left out of the result, though seen still moves past
            // them.
            if (e.kind != GFxKit::CallLogEntry::kInvoke) continue;
            std::string call = e.name;
            // Name and arguments are joined by spaces, as in "SetPosition 640 756".
            for (const std::string& a : e.args) call += " " + a;
            out.push_back(call);
        }
        *seen = log->size();
        return out;
    }
    static double Number(GFx::MovieHandle* movie, const char* name) {
        GFx::Value v;
        movie->GetVariable(name, &v);
        return v.GetNumber();
    }
    static std::string Text(GFx::MovieHandle* movie, const char* name) {
        GFx::Value v;
        movie->GetVariable(name, &v);
        return v.GetString();
    }

    Afx::System platform_;
    Afx::CommandArena arena_;
    Afx::CommandBuffer writer_;
};

using EditionMarkTest = MarksTest;
using NetIconTest = MarksTest;

TEST_F(EditionMarkTest, AShowCallsTheEditionFunctionOfTheOptionsAndTheTrial) {
    struct Case {
        bool latest, previous, trial;
        const char* call;
    };
    // Covers the eight combinations of the three flags. The last row is the odd one: a trial with
    // both editions off still gives SetArcade.
    const Case cases[] = {
        {true, true, false, "SetVRIM"},    {true, true, true, "SetOrigin"},
        {true, false, false, "SetVRIM"},   {true, false, true, "SetOrigin"},
        {false, true, false, "SetArcade"}, {false, true, true, "SetOrigin"},
        {false, false, false, "SetArcade"}, {false, false, true, "SetArcade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latest << c.previous << c.trial);
        edition = {c.latest, c.previous, c.trial};
        // A new mark per case keeps the last call and the steps of one row out of the next.
        EditionMark mark;
        mark.AdoptMovie(SampleMovie("edition_mark/edition_mark.gfx"));
        ASSERT_TRUE(mark.HasMovie());
        size_t seen = 0;
        mark.Show(1);
        // Show only stores the step; the movie hears nothing until Update runs it.
        EXPECT_TRUE(TakeCalls(mark.GetMovie(), &seen).empty()) << "nothing before the update";
        mark.Update();
        const std::vector<std::string> expected = {"ResetPositon", "FadeIn", c.call, "SetType 1"};
        EXPECT_EQ(TakeCalls(mark.GetMovie(), &seen), expected);
        EXPECT_EQ(mark.GetLastCall(), c.call);
        // The script stores the called function's name, which proves that it exists in the sample
        // and not just that the call was logged.
        EXPECT_EQ(Text(mark.GetMovie(), "edition"), c.call) << "the movie has the function";
        EXPECT_EQ(Number(mark.GetMovie(), "kind"), 1);
    }
}

TEST_F(EditionMarkTest, AShowWithTheCallersFlagSkipsTheResetAndOnlyAFlagOfOneKeepsTheBase) {
    struct Case {
        int32_t flag;
        bool trial;
        const char* call;
    };
    // Flag 2 with a trial gives SetOrigin like flag 0, so 1 is the only special value and the flag
    // is not a plain true or false.
    const Case cases[] = {
        {1, true, "SetArcade"}, {1, false, "SetArcade"}, {0, true, "SetOrigin"},
        {0, false, "SetArcade"}, {2, true, "SetOrigin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flag << c.trial);
        // The latest edition is on in each row, yet SetVRIM is never expected, because this path
        // ignores that option.
        edition = {true, true, c.trial};
        EditionMark mark;
        mark.AdoptMovie(SampleMovie("edition_mark/edition_mark.gfx"));
        size_t seen = 0;
        mark.ShowWithFlag(0, c.flag);
        mark.Update();
        // Unlike a plain show, this list has no ResetPositon in front.
        const std::vector<std::string> expected = {"FadeIn", c.call, "SetType 0"};
        EXPECT_EQ(TakeCalls(mark.GetMovie(), &seen), expected);
    }
}

TEST_F(EditionMarkTest, StepsBeforeTheMovieExistsChangeNothing) {
    EditionMark mark;
    // With an empty handle the three requests return before they set a step, so Update and Draw
    // have nothing to run.
    mark.Show(0);
    mark.ShowWithFlag(1, 0);
    mark.FadeOut();
    mark.Update();
    mark.Draw();
    EXPECT_FALSE(mark.HasPendingStep());
    EXPECT_FALSE(mark.HasDrawStep());
    // Neither an archive nor a movie is there; a failed archive would answer true instead.
    EXPECT_FALSE(mark.IsReady()) << "never loaded";
    EXPECT_EQ(mark.GetLastCall(), "");
    EXPECT_EQ(ui->GetPendingDisplayCount(), 0u);
}

TEST_F(EditionMarkTest, TheLastShowBeforeAnUpdateWinsAndTheMarkIsDrawnAtTheTopLayer) {
    EditionMark mark;
    mark.AdoptMovie(SampleMovie("edition_mark/edition_mark.gfx"));
    size_t seen = 0;
    mark.Show(0);
    // Overwrites both the pending step and the type of the first show, so SetType 0 never reaches
    // the movie.
    mark.Show(1);
    mark.Update();
    const std::vector<std::string> once = {"ResetPositon", "FadeIn", "SetVRIM", "SetType 1"};
    EXPECT_EQ(TakeCalls(mark.GetMovie(), &seen), once);
    mark.Draw();
    // The low byte 0xFF is kLayer, 255; the icon's key below ends in 01 for its layer 1.
    EXPECT_EQ(writer_.GetSortKey(), 0xE1C000FFu);
    EXPECT_EQ(ui->GetPendingDisplayCount(), 1u);
    // The show became the advance: the fade runs with the frames.
    for (int i = 0; i < 30; ++i) mark.Update();
    EXPECT_TRUE(TakeCalls(mark.GetMovie(), &seen).empty());
    mark.Cancel();
    mark.Draw();
    // The count stays at the 1 from the earlier draw, since a cancelled mark adds no display.
    EXPECT_EQ(ui->GetPendingDisplayCount(), 1u) << "a cancel stops the drawing";
    EXPECT_FALSE(mark.HasPendingStep());
}

TEST_F(EditionMarkTest, TheFadeOutEndsBothStepsAndTheMovieHearsTheAnswer) {
    EditionMark mark;
    mark.AdoptMovie(SampleMovie("edition_mark/edition_mark.gfx"));
    mark.Show(0);
    mark.Update();
    // Lets the fade-in move on before the fade-out is requested.
    for (int i = 0; i < 20; ++i) mark.Update();
    mark.FadeOut();
    mark.Update();
    // The fade-out call has been made, and advancing and drawing must go on so the movie can reach
    // its end.
    EXPECT_TRUE(mark.HasPendingStep());
    EXPECT_TRUE(mark.HasDrawStep());
    // The limit of 60 frames turns a callback that never comes into a failed check below instead
    // of an endless loop.
    for (int i = 0; i < 60 && mark.HasPendingStep(); ++i) mark.Update();
    EXPECT_FALSE(mark.HasPendingStep()) << "FADE_OUT_END came";
    EXPECT_FALSE(mark.HasDrawStep());
    // The script keeps what its callback returned, which shows that the value travels back into
    // the movie.
    EXPECT_EQ(Text(mark.GetMovie(), "answer"), "EditionMark::sendEnd");
    EXPECT_TRUE(mark.HasMovie()) << "the movie stays for the next show";
}

TEST_F(EditionMarkTest, TheCallbackTakesAnyArgumentsAndChangesOnlyTheSteps) {
    EditionMark mark;
    mark.AdoptMovie(SampleMovie("edition_mark/edition_mark.gfx"));
    mark.Show(1);
    mark.Update();
    // A huge number, a string and an empty value: the handler reads none of its arguments, so
    // their count and kinds must not matter.
    const GFx::ValueArray odd = {GFx::Value::Number(-1e300), GFx::Value("x"), GFx::Value()};
    EXPECT_EQ(mark.OnFadeOutEnd(odd).GetString(), "EditionMark::sendEnd");
    EXPECT_FALSE(mark.HasPendingStep());
    EXPECT_EQ(mark.GetType(), 1);
    // The default edition of the fixture, latest without a trial, picked SetVRIM; the callback
    // leaves that record alone.
    EXPECT_EQ(mark.GetLastCall(), "SetVRIM");
    EXPECT_TRUE(mark.HasMovie());
}

TEST_F(EditionMarkTest, LoadAndUnloadWithAMovieWaitForTheNextUpdate) {
    struct Case {
        bool load;
    };
    // Both requests share the delayed path, so one body checks them and c.load marks where the
    // results differ.
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.load ? "Load" : "Unload");
        EditionMark mark;
        mark.AdoptMovie(SampleMovie("edition_mark/edition_mark.gfx"));
        mark.Show(0);
        mark.Update();
        ASSERT_TRUE(mark.HasDrawStep());
        if (c.load)
            mark.Load();
        else
            mark.Unload();
        EXPECT_FALSE(mark.HasDrawStep()) << "the drawing stops at once";
        EXPECT_TRUE(mark.HasMovie()) << "the movie goes at the next update";
        // Capturing starts before the update, so the message of the failing reload is caught
        // whether it comes from the loader step or from IsReady.
        testing::internal::CaptureStdout();
        mark.Update();
        EXPECT_FALSE(mark.HasMovie());
        EXPECT_FALSE(mark.HasPendingStep());
        // Without the file loader the reload fails: ready without a movie, said once.
        const bool ready = mark.IsReady();
        // The second poll would repeat the message if failureTold_ did not hold it back.
        mark.IsReady();
        const std::string out = testing::internal::GetCapturedStdout();
        // After a reload the failed archive counts as settled and gives true; after an unload
        // there is no archive, which gives false.
        EXPECT_EQ(ready, c.load) << "an unloaded mark is not ready";
        const std::string said = "edition_mark.emz did not load";
        EXPECT_EQ(out.find(said) != std::string::npos, c.load) << out;
        // Searches for a second copy after the first. When the text is absent, npos + 1 wraps to 0
        // and the whole output is searched again, which also finds nothing.
        EXPECT_EQ(out.find(said, out.find(said) + 1), std::string::npos) << out;
    }
}

TEST_F(EditionMarkTest, UnloadWithoutAMovieDropsTheArchiveAtOnce) {
    EditionMark mark;
    testing::internal::CaptureStdout();
    mark.Load();
    EXPECT_TRUE(mark.IsReady()) << "a failed archive is ready without a movie";
    // Ends the capture and discards the expected failure message.
    testing::internal::GetCapturedStdout();
    mark.Unload();
    // Without a movie Unload does not wait for an Update: the archive is dropped at once, so the
    // answer changes from true to false.
    EXPECT_FALSE(mark.IsReady()) << "nothing is loading any more";
    EXPECT_EQ(mark.GetRequests().back(), "Unload");
}

TEST_F(EditionMarkTest, TheRecordOfRequestsKeepsTheLatestOnly) {
    EditionMark mark;
    // Makes 37 requests, Show 0 to Show 36. The first five fall out, 32 remain and the last is
    // Show 36; no movie is needed, as requests are recorded before the handle is checked.
    for (size_t i = 0; i < EditionMark::kKeptRequests + 5; ++i) mark.Show(static_cast<int32_t>(i));
    EXPECT_EQ(mark.GetRequests().size(), EditionMark::kKeptRequests);
    EXPECT_EQ(mark.GetRequests().back(), "Show " + std::to_string(EditionMark::kKeptRequests + 4));
}

TEST_F(NetIconTest, TheFirstUpdateSendsStateZeroAndThePositionOnceAndDrawsNothing) {
    NetIcon icon;
    icon.AdoptMovie(SampleMovie("net_icon/net_icon.gfx"));
    size_t seen = 0;
    icon.Update();
    // Nobody called SetState; the changed mark starts at 1, so the initial state goes out by
    // itself, with 0 + 756 as the height.
    const std::vector<std::string> first = {"SetState 0", "SetPosition 640 756"};
    EXPECT_EQ(TakeCalls(icon.GetMovie(), &seen), first);
    for (int i = 0; i < 5; ++i) icon.Update();
    EXPECT_TRUE(TakeCalls(icon.GetMovie(), &seen).empty());
    icon.Render();
    EXPECT_EQ(ui->GetPendingDisplayCount(), 0u) << "state 0 is not drawn";
}

TEST_F(NetIconTest, AShownStateBlinksAndIsDrawnAtLayerOneAndAChangeToZeroIsStillSent) {
    NetIcon icon;
    icon.AdoptMovie(SampleMovie("net_icon/net_icon.gfx"));
    size_t seen = 0;
    icon.Update();
    // Discards the calls of the first update, so the next look holds only those of the change to
    // state 1.
    TakeCalls(icon.GetMovie(), &seen);
    icon.SetState(1, 1);
    icon.Update();
    EXPECT_EQ(TakeCalls(icon.GetMovie(), &seen),
              (std::vector<std::string>{"SetState 1", "SetPosition 640 756"}));
    // Gathers the alpha of 60 frames. The two levels are compared exactly, so the script has to
    // assign 1.0 and 0.35 as such and not approach them.
    std::vector<double> alphas;
    for (int i = 0; i < 60; ++i) {
        icon.Update();
        alphas.push_back(Number(icon.GetMovie(), "alpha"));
    }
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 1.0), alphas.end());
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 0.35), alphas.end()) << "it blinks";
    icon.Render();
    EXPECT_EQ(writer_.GetSortKey(), 0xE1C00001u);
    EXPECT_EQ(ui->GetPendingDisplayCount(), 1u);
    // Hiding must reach the movie too: the change is sent although state 0 is neither advanced nor
    // drawn afterwards.
    icon.SetState(0, 1);
    icon.Update();
    EXPECT_EQ(TakeCalls(icon.GetMovie(), &seen),
              (std::vector<std::string>{"SetState 0", "SetPosition 640 756"}));
    icon.Render();
    // Still the 1 from the earlier render.
    EXPECT_EQ(ui->GetPendingDisplayCount(), 1u);
}

TEST_F(NetIconTest, StateZeroDoesNotAdvanceTheMovie) {
    NetIcon icon;
    // A small script that counts its frames; the two empty functions take the calls Update makes.
    icon.AdoptMovie(Movie("frames = 0\nfunction SetState() end\nfunction SetPosition() end\n"
                          "function onFrame() frames = frames + 1 end\n"));
    for (int i = 0; i < 5; ++i) icon.Update();
    EXPECT_EQ(Number(icon.GetMovie(), "frames"), 0);
    icon.SetState(4, 1);
    for (int i = 0; i < 5; ++i) icon.Update();
    // Five and not four, because the update that sends the change also advances the movie.
    EXPECT_EQ(Number(icon.GetMovie(), "frames"), 5);
}

TEST_F(NetIconTest, TheHeightFollowsTheHudOffsetAndTheScreenShape) {
    struct Case {
        int32_t offset;
        bool wide;
        int32_t y;
    };
    // Offset plus base height, 756 wide or 852 narrow. The last row is clamped first: 32767
    // becomes 2000 and gives 2756, -32768 becomes -2000 and gives -1148.
    const Case cases[] = {
        {-2000, true, -1244}, {0, true, 756},  {2000, true, 2756},
        {-2000, false, -1148}, {0, false, 852}, {2000, false, 2852},
        {32767, true, 2756},  {-32768, false, -1148},  // outside the options' range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.wide);
        EXPECT_EQ(NetIcon::ComputeY({c.offset, c.wide}), c.y);
        // The same values again through the display source, to check that Update sends what
        // ComputeY returns.
        display = {c.offset, c.wide};
        NetIcon icon;
        icon.AdoptMovie(SampleMovie("net_icon/net_icon.gfx"));
        icon.SetState(1, 1);
        icon.Update();
        EXPECT_EQ(Number(icon.GetMovie(), "y"), c.y);
        EXPECT_EQ(icon.GetSentY(), c.y);
    }
}

TEST_F(NetIconTest, AHudChangeMovesTheIconOnlyAtTheNextStateChange) {
    NetIcon icon;
    icon.AdoptMovie(SampleMovie("net_icon/net_icon.gfx"));
    icon.SetState(1, 1);
    icon.Update();
    display.hudOffset = -100;
    for (int i = 0; i < 10; ++i) icon.Update();
    // The offset changed, but no state change was marked, so the old height stands.
    EXPECT_EQ(Number(icon.GetMovie(), "y"), 756);
    icon.SetState(4, 1);
    icon.Update();
    // The new state carries the new height along: 756 - 100 = 656.
    EXPECT_EQ(Number(icon.GetMovie(), "y"), 656);
    EXPECT_EQ(Number(icon.GetMovie(), "state"), 4);
}

TEST_F(NetIconTest, AFailedArchiveIsReadyWithoutAMovieAndSaidOnce) {
    NetIcon icon;
    EXPECT_FALSE(icon.CreateMovie()) << "never loaded";
    testing::internal::CaptureStdout();
    icon.Load();
    EXPECT_TRUE(icon.CreateMovie());
    // Polling again after a failure still answers true and must not print a second message.
    EXPECT_TRUE(icon.CreateMovie());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string said = "net_icon.emz did not load";
    ASSERT_NE(out.find(said), std::string::npos) << out;
    EXPECT_EQ(out.find(said, out.find(said) + 1), std::string::npos) << out;
    icon.SetState(1, 1);
    // With no movie, Update and Render return without touching anything, so callers need no check
    // of their own.
    icon.Update();
    icon.Render();
    EXPECT_FALSE(icon.HasMovie());
    EXPECT_EQ(ui->GetPendingDisplayCount(), 0u);
}

}  // namespace
}  // namespace Prelk::GameEvents
