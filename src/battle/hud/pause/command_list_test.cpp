/*
 * Drives the command list through its whole life over scripted movies: load, adoption, opening,
 * frames of pad input, and the end actions that a real movie would send back. The tests compare
 * what each movie was told, which notices reached the observer, which sounds and guide marks were
 * made, and how the pause request stands. Leaving is checked in two halves, since the panel starts
 * a fade at the press and reports its closing only when the movie says the fade has ended. Two
 * tests go without the scripted list, one for a list that cannot load and one for the sample
 * movie.
 */
#include "battle/hud/pause/command_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "battle/hud/pause/pause_panels_test_support.h"
#include "data/records/fight_request.h"

namespace Prelk::Game::Pause {
namespace {

using Testing::SampleScript;
using Testing::ScriptedMovie;

class CommandListTest : public Testing::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The pause request is a global that leaving by start sets to 2, so it is cleared on both
        // sides of a test to keep one result out of the next.
        FightRequestPause = 0;
    }
    void TearDown() override {
        FightRequestPause = 0;
        // Its requests go before the file loader does.
        list_.Unload();
        PanelTest::TearDown();
    }
    // The panel over scripted movies, opened for player 1 of fighter 3.
    void OpenScripted() {
        // The index given here is what the list's Start call later receives, as Start(3).
        list_.Load(3);
        // Each script names the functions its movie answers to: the list takes signals and pad
        // signals, the two views only SetAction.
        list_.AdoptMovies(PanelMovie(ScriptedMovie({"Start", "SetSignal", "SetPadSignal"}), "ui\\l"),
                          PanelMovie(ScriptedMovie({"SetAction"}), "ui\\v"),
                          PanelMovie(ScriptedMovie({"SetAction"}), "ui\\k"));
        ASSERT_TRUE(list_.IsReady());
        list_.Open(0, &observer);
        // Drops the marks of this first opening, so a test sees only its own. The calls made to
        // the movies are kept, and a test that does not want them reads them away with List().
        Marks().clear();
    }
    // A frame with the player newly pressing `pressed` and repeating `cursor`.
    void Frame(uint32_t pressed, uint32_t cursor = 0) {
        // The press is set for one update and cleared after it, so the next frame does not see it
        // again.
        pads.trigger[0] = pressed;
        pads.repeat[0] = cursor;
        list_.Update(true);
        pads.trigger[0] = 0;
        pads.repeat[0] = 0;
    }
    // Returns what the movie was told since the last read and moves the mark to the end. With 4
    // entries told and 2 seen, it looks at the third and fourth and leaves the mark at 4. Entries
    // that begin with "Fire(" are left out but still count as seen.
    std::vector<std::string> Since(const GFx::MovieHandle& movie, size_t* seen) {
        const std::vector<std::string> told = Told(movie);
        std::vector<std::string> out;
        for (size_t i = *seen; i < told.size(); ++i)
            if (told[i].rfind("Fire(", 0) != 0) out.push_back(told[i]);
        *seen = told.size();
        return out;
    }
    std::vector<std::string> List() { return Since(*list_.GetListMovie(), &listSeen_); }
    std::vector<std::string> View() { return Since(*list_.GetViewMovie(), &viewSeen_); }
    std::vector<std::string> KeyView() { return Since(*list_.GetKeyViewMovie(), &keySeen_); }

    CommandList list_;
    // One mark per movie, so reading the list does not use up what a view was told.
    size_t listSeen_ = 0, viewSeen_ = 0, keySeen_ = 0;
};

TEST_F(CommandListTest, TheListsTextFileFollowsTheBattleAndTheEditions) {
    struct Case {
        bool latest;
        int32_t battleKind, trialSet, fighter;
        const char* name;
    } const cases[] = {
        {true, 0, 0, 43, "command_list_hov_vrim.m4s"},
        {true, 5, 0, 43, "command_list_hov_xkvvii.m4s"},
        {true, 5, 1, 43, "command_list_hov_vrim.m4s"},
        {false, 0, 0, 0, "command_list_zeb.m4s"},
        {false, 0, 0, 44, ""},
    };
    for (const Case& c : cases) {
        SetEditions(c.latest, true);
        // Kind 5 is the one that counts as a trial here: with set 0 it turns "_vrim" into
        // "_xkvvii", while kind 0 with the same set keeps "_vrim".
        battle.kind = c.battleKind;
        progress.SetTrialSetFlag(c.trialSet);
        EXPECT_EQ(CommandList::CommandListFileName(c.fighter), c.name);
    }
    // The load takes that file beside the edition's archive.
    SetEditions(false, true);
    // Latest off, previous on and a trial of set 0 lead to the old archive; without the trial the
    // same options would name the tu03 one.
    battle.kind = 5;
    progress.SetTrialSetFlag(0);
    list_.Load(0);
    ASSERT_NE(list_.GetResource().GetUtil(), nullptr);
    EXPECT_EQ(list_.GetResource().GetUtil()->GetRequestPath(),
              "ui\\command_list\\command_list_tu04_pc_old.emz");
    // The fighter's file is looked for as the last text table, with the language folder put
    // between the text folder and the name.
    EXPECT_EQ(list_.GetResource().GetTextTables().back(),
              "ui\\command_list\\localize\\ENG\\command_list_zeb_xkvvii.m4s");
}

TEST_F(CommandListTest, OpeningStartsTheListForTheFighterAndShowsTheLogo) {
    OpenScripted();
    // This is the second opening, as OpenScripted has made one already. The movie therefore shows
    // Start and BACK_IN twice, but the marks only one "show 1", because they were cleared in
    // between.
    list_.Open(0, &observer);
    EXPECT_EQ(List(), (std::vector<std::string>{"Start(3)", "SetSignal(\"BACK_IN\")", "Start(3)",
                                                "SetSignal(\"BACK_IN\")"}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"show 1"}));
    list_.CancelLogo();
    list_.Unload();
    // Reading the marks does not empty them, so "show 1" is still there. CancelLogo and Unload
    // each add a "cancel"; the second does no harm after the first.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"show 1", "cancel", "cancel"}));
    EXPECT_FALSE(list_.GetListMovie()->IsValid());
}

TEST_F(CommandListTest, PadsReachTheListAsSignalsOnlyWithTheInput) {
    OpenScripted();
    List();
    // The rows hold buttons that compete. With all four cursor bits set, only CURSOR_UP and
    // PREV_TYPE go out, so they win over CURSOR_DOWN and NEXT_TYPE; with 0x80 and 0x1000 together,
    // CANCEL goes out and START does not.
    struct Case {
        uint32_t pressed, cursor;
        std::vector<std::string> signals;
    } const cases[] = {
        {0, 0x1 | 0x2 | 0x4 | 0x8, {"SetPadSignal(\"CURSOR_UP\")", "SetPadSignal(\"PREV_TYPE\")"}},
        {0, 0x2 | 0x8, {"SetPadSignal(\"CURSOR_DOWN\")", "SetPadSignal(\"NEXT_TYPE\")"}},
        {0x80 | 0x1000, 0, {"SetPadSignal(\"CANCEL\")"}},
        {0x1000, 0, {"SetPadSignal(\"START\")"}},
    };
    for (const Case& c : cases) {
        Frame(c.pressed, c.cursor);
        EXPECT_EQ(List(), c.signals);
    }
    // The press is set by hand because Frame always passes the input on.
    pads.trigger[0] = 0x80;
    list_.Update(false);
    EXPECT_TRUE(List().empty()) << "without the input: nothing";
}

TEST_F(CommandListTest, CancelReopensTheFighterSelectAtOnceAndClosesAfterTheBackOut) {
    OpenScripted();
    List();
    EXPECT_EQ(Fire(*list_.GetListMovie(), {GFx::Value("onCancel")}).GetString(), "cancel");
    // Reading the notices empties them, so the later checks see only what came after this one.
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyOpenFighterSelect}));
    EXPECT_EQ(List(), (std::vector<std::string>{"SetSignal(\"BACK_OUT\")"}));
    EXPECT_EQ(list_.GetStep(), kCommandStepLeaving);
    EXPECT_EQ(SoundCues(), (std::vector<int64_t>{3}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"fade out"}));
    // While the list is leaving, only "back_out" closes it; the end of another action must report
    // nothing.
    Fire(*list_.GetListMovie(), {GFx::Value("onEndAction"), GFx::Value("fade_out")});
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(Fire(*list_.GetListMovie(), {GFx::Value("onEndAction"), GFx::Value("back_out")}).GetString(),
              "end_action");
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyCommandListClosed}));
    EXPECT_EQ(FightRequestPause, 0);
}

TEST_F(CommandListTest, StartInTheListLeavesThePause) {
    OpenScripted();
    EXPECT_EQ(Fire(*list_.GetListMovie(), {GFx::Value("onStart")}).GetString(), "start");
    // The pause request is set at the press, but both notices wait for the back-out, the continue
    // before the closing.
    EXPECT_EQ(FightRequestPause, 2);
    EXPECT_TRUE(Notices().empty());
    Fire(*list_.GetListMovie(), {GFx::Value("onEndAction"), GFx::Value("back_out")});
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyContinue, kNotifyCommandListClosed}));
}

TEST_F(CommandListTest, TheViewFollowsTheDeviceAndStartInItLeavesThePause) {
    OpenScripted();
    List();
    // The device is set before the press, since the press picks the view that fades in.
    pads.SetDeviceKind(0, Pad::kPadKindKeyboard);
    Frame(kCommandViewButton);
    EXPECT_EQ(List(), (std::vector<std::string>{"SetSignal(\"FADE_OUT\")"}));
    EXPECT_EQ(KeyView(), (std::vector<std::string>{"SetAction(\"FADE_IN\")"}));
    EXPECT_EQ(list_.GetCurrentView(), list_.GetKeyViewMovie());
    EXPECT_EQ(list_.GetStep(), kCommandStepListToView);
    EXPECT_EQ(SoundCues(), (std::vector<int64_t>{20}));
    Frame(kCommandViewButton);
    EXPECT_TRUE(List().empty()) << "the view button does nothing while the list fades";
    // The step turns to the view only when the list's own fade has ended.
    Fire(*list_.GetListMovie(), {GFx::Value("onEndAction"), GFx::Value("fade_out")});
    EXPECT_EQ(list_.GetStep(), kCommandStepView);
    Frame(kCommandViewButton);
    EXPECT_TRUE(View().empty());
    EXPECT_TRUE(KeyView().empty());
    // A pad in the hand now: the pad's view takes over.
    pads.SetDeviceKind(0, Pad::kPadKindXInput);
    // No button is pressed: an update alone notices the change of device and swaps the views, and
    // the step stays at the view.
    Frame(0);
    EXPECT_EQ(KeyView(), (std::vector<std::string>{"SetAction(\"FADE_OUT\")"}));
    EXPECT_EQ(View(), (std::vector<std::string>{"SetAction(\"FADE_IN\")"}));
    EXPECT_EQ(list_.GetCurrentView(), list_.GetViewMovie());
    // The old view's fade-out changes nothing.
    Fire(*list_.GetKeyViewMovie(), {GFx::Value("onEndAction"), GFx::Value("fade_out")});
    EXPECT_EQ(list_.GetStep(), kCommandStepView);
    // Reads away the cues so far, so that the next check sees only the sound of leaving.
    SoundCues();
    Frame(kCommandStartButton);
    EXPECT_EQ(View(), (std::vector<std::string>{"SetAction(\"FADE_OUT\")"}));
    EXPECT_EQ(list_.GetStep(), kCommandStepLeaving);
    EXPECT_EQ(list_.GetSelection(), 0);
    EXPECT_EQ(SoundCues(), (std::vector<int64_t>{3}));
    EXPECT_TRUE(Notices().empty());
    // The same end action that was ignored from the old view now closes the panel, because it
    // comes from the current view and the step is leaving.
    Fire(*list_.GetViewMovie(), {GFx::Value("onEndAction"), GFx::Value("fade_out")});
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyContinue, kNotifyCommandListClosed}));
    EXPECT_EQ(FightRequestPause, 2);
}

TEST_F(CommandListTest, CancelInTheViewReturnsToTheList) {
    OpenScripted();
    // No device kind is set here, and the pad's view is the one that opens.
    Frame(kCommandViewButton);
    Fire(*list_.GetListMovie(), {GFx::Value("onEndAction"), GFx::Value("fade_out")});
    List();
    View();
    Frame(0x80);
    EXPECT_EQ(List(), (std::vector<std::string>{"SetSignal(\"FADE_IN\")"}));
    EXPECT_EQ(View(), (std::vector<std::string>{"SetAction(\"FADE_OUT\")"}));
    EXPECT_EQ(list_.GetStep(), kCommandStepViewToList);
    // The current view is null from the press on, although its fade-out is still running.
    EXPECT_EQ(list_.GetCurrentView(), nullptr);
    // Here the view's fade-out ends the way back to the list, so the step changes and nothing is
    // reported.
    Fire(*list_.GetViewMovie(), {GFx::Value("onEndAction"), GFx::Value("fade_out")});
    EXPECT_EQ(list_.GetStep(), kCommandStepList);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(CommandListTest, AListThatCannotLoadGoesBackToTheFighterSelect) {
    // A fighter off the roster has no list; a fighter's list whose archive is missing fails
    // once the file thread has looked.
    for (const int32_t fighter : {44, 3}) {
        // The same panel loads twice, so the second load must clear the first one's failure and
        // its reported state, or the second round would give no notices.
        list_.Load(fighter);
        // The file thread's answer is waited for by time: a loaded machine takes long.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!list_.IsReady() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_TRUE(list_.IsReady()) << fighter;
        EXPECT_TRUE(list_.HasFailed()) << fighter;
        list_.Open(0, &observer);
        // A failed list reports without the input, and the second update must not repeat the pair.
        list_.Update(false);
        list_.Update(false);
        EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyOpenFighterSelect, kNotifyCommandListClosed}))
            << fighter;
    }
}

TEST_F(CommandListTest, TheSampleListFadesInWithEveryIconAndAnswersItsSignals) {
    const std::string script = SampleScript("command_list/command_list.gfx");
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    GameEvents::ImageArchive icons;
    Testing::AcceptTestIcons(&icons);
    // The icons are accepted before this, because the movie is made with their archive's load
    // options.
    GFx::MovieHandle movie = PanelMovie(script, "ui\\command_list\\command_list.emz", &icons.GetLoadOptions());
    ASSERT_TRUE(movie.IsValid());
    const std::string view = ScriptedMovie({"SetAction"});
    list_.Load(3);
    list_.AdoptMovies(movie, PanelMovie(view, "ui\\v"), PanelMovie(view, "ui\\k"));
    list_.Open(0, &observer);
    // Ten steps of a sixtieth, about 0.17 seconds, bring the list in before the snapshot counts
    // its pictures.
    for (int i = 0; i < 10; ++i) movie.Advance(1.0f / 60.0f);
    const auto snapshot = movie.GetRecord()->view->TakeSnapshot();
    size_t pictures = 0;
    for (const auto& q : snapshot->quads) pictures += q.image != nullptr ? 1 : 0;
    // The 31 icons of the notation key and the first page's notations.
    EXPECT_EQ(pictures, 31u + 8u);
    const std::vector<std::string> told = Told(movie);
    EXPECT_EQ(told.front(), "Start(3)");
    // The list answers: cancel, then the back-out's end.
    Frame(0x80);
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyOpenFighterSelect}));
    // The movie plays its back-out and sends the end action itself, where the other tests fire it
    // by hand.
    for (int i = 0; i < 10; ++i) movie.Advance(1.0f / 60.0f);
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyCommandListClosed}));
}

}  // namespace
}  // namespace Prelk::Game::Pause
