// The menu pages' decorations over a recording observer and a script movie that notes what the
// game called on it: requests before the movie exists, moves and actions answered once, a kind
// change that waits for its start, decorations whose files fail, the status panel's toggle.
#include "scenes/menu/main_menu_decorations.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "data/records/progress_data.h"
#include "scene/event_controller.h"
#include "ui/gfx_manager.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::Game {
namespace {

// One list serves both observer interfaces, so a test that uses the background and the effect
// together can also check the order of their answers. The decorations are given its plain address,
// so it has to stay alive while a request may still be answered.
class Recorder final : public MainMenuBGObserver, public MainMenuVfxObserver {
public:
    void OnMoveEnd() override { calls.push_back("moved"); }
    void OnActionInEnd() override { calls.push_back("in"); }
    void OnActionOutEnd() override { calls.push_back("out"); }
    std::vector<std::string> calls;
};

// Notes every function the game calls on it.
constexpr const char* kNotingMovie = R"(
stage(1280, 720, 60)
calls = ''
local function note(s) calls = calls .. s .. ';' end
function Action(a, b) note('Action ' .. a .. '>' .. b) end
function SetAction(k) note('SetAction ' .. tostring(k)) end
function SetTitle(n) note('SetTitle ' .. n) end
function PlayAction(k) note('PlayAction ' .. k) end
function SetPlayerData(n, p) note('SetPlayerData ' .. p) end
function Calls() return calls end
)";

// The source installed in SetUp is a lambda without captures, so it reaches the running test's
// data through this variable. It is null outside a test.
ProgressData* progress = nullptr;

class DecorationTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        progress = &progress_;
        SetRootProgressDataSource([] { return progress; });
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
    }
    // Undoes SetUp in reverse order. The decorations are locals of the test bodies and are already
    // destroyed here, so each test has to remove its tasks itself while the controller still
    // exists.
    void TearDown() override {
        controller_->Release();
        SetRootProgressDataSource(nullptr);
        progress = nullptr;
        UiTest::TearDown();
    }
    // One pass stands for one frame: the tasks a decoration registered in Start run inside the
    // controller's update, and that is where pending requests reach the movie.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) controller_->Update();
    }
    // The script's log is read but not cleared, so every expectation lists all calls since the
    // movie was made, not just the latest ones.
    static std::string Calls(MenuDecoration& d) {
        GFx::Value out;
        d.GetMovie()->Invoke("Calls", {}, &out);
        return out.GetString();
    }
    // Plays the movie's part at the end of an animation. The script movie never calls back by
    // itself, so the test decides when, and how often, an end is reported.
    static GFx::Value End(MenuDecoration& d, const char* name) { return d.Dispatch(name, {}); }

    ProgressData progress_;
    Recorder observer_;
    Event::EventController* controller_ = nullptr;
};

TEST_F(DecorationTest, TheBackgroundMovesOnceAndSaysWhenItArrived) {
    MainMenuBG bg;
    bg.Load(0, 16);
    bg.AdoptMovie(Movie(kNotingMovie));
    bg.Start(controller_);
    // Asked before its first post-update: carried out then.
    bg.RequestMove(2, &observer_);
    EXPECT_TRUE(observer_.calls.empty());
    Frames(1);
    EXPECT_EQ(Calls(bg), "Action 0>2;");
    // The current page changes as soon as the move is sent, before the movie reports its end: 0 is
    // the page from Load, 2 the requested one.
    EXPECT_EQ(bg.GetCurrentPage(), 2);
    Frames(3);
    EXPECT_EQ(Calls(bg), "Action 0>2;") << "one request, one move";
    EXPECT_EQ(End(bg, "EIEndMove").GetNumber(), 1.0);
    // A repeated end still gets the 1.0 reply, but the observer was dropped with the first one, so
    // the list below holds a single "moved".
    EXPECT_EQ(End(bg, "EIEndMove").GetNumber(), 1.0);
    EXPECT_EQ(observer_.calls, std::vector<std::string>{"moved"}) << "the observer is forgotten";
    // The page it is on: answered at once, no move played.
    bg.RequestMove(2, &observer_);
    Frames(1);
    EXPECT_EQ(observer_.calls, (std::vector<std::string>{"moved", "moved"}));
    EXPECT_EQ(Calls(bg), "Action 0>2;");
    bg.RemoveTasks();
}

TEST_F(DecorationTest, TheEffectAnswersEachActionOnceByItsKind) {
    MainMenuVfx vfx;
    vfx.Load(0, 17);
    vfx.AdoptMovie(Movie(kNotingMovie));
    vfx.Start(controller_);
    vfx.RequestAction(kMainMenuVfxOut, &observer_);
    Frames(1);
    EXPECT_EQ(Calls(vfx), "SetAction 2;");
    End(vfx, "EIEndAction");
    // This second end must find no observer. If it answered again, the list would read out, out,
    // in.
    End(vfx, "EIEndAction");
    vfx.RequestAction(kMainMenuVfxIn, &observer_);
    Frames(1);
    End(vfx, "EIEndAction");
    EXPECT_EQ(observer_.calls, (std::vector<std::string>{"out", "in"}));
    // Without an observer it still plays; nobody is told.
    vfx.RequestAction(kMainMenuVfxIn, nullptr);
    Frames(1);
    End(vfx, "EIEndAction");
    EXPECT_EQ(Calls(vfx), "SetAction 2;SetAction 1;SetAction 1;");
    EXPECT_EQ(observer_.calls.size(), 2u);
    vfx.RemoveTasks();
}

TEST_F(DecorationTest, SwitchingToTheCurrentKindKeepsTheMovie) {
    MainMenuVfx vfx;
    vfx.Load(2, 17);
    vfx.AdoptMovie(Movie(kNotingMovie));
    vfx.Start(controller_);
    vfx.SwitchKind(2);
    EXPECT_FALSE(vfx.IsSwitching());
    vfx.RequestAction(kMainMenuVfxIn, &observer_);
    Frames(1);
    EXPECT_EQ(Calls(vfx), "SetAction 1;");
    vfx.RemoveTasks();
}

TEST_F(DecorationTest, AnInActionDuringAKindChangeWaitsForTheStart) {
    MainMenuVfx vfx;
    vfx.Load(0, 17);
    vfx.AdoptMovie(Movie(kNotingMovie));
    vfx.Start(controller_);
    vfx.SwitchKind(5);
    vfx.RequestAction(kMainMenuVfxIn, &observer_);
    Frames(6);
    EXPECT_TRUE(vfx.IsSwitching()) << "the new kind starts only when told";
    EXPECT_TRUE(observer_.calls.empty());
    vfx.SetStartWhenReady();
    Frames(3);
    EXPECT_FALSE(vfx.IsSwitching());
    EXPECT_EQ(vfx.GetKind(), 5);
    // Its archive is not there: the page goes on without the effect, at once.
    EXPECT_FALSE(vfx.HasMovie());
    // The request made during the change outlived the old movie and is answered here without any
    // EIEndAction, because no movie is left to report one.
    EXPECT_EQ(observer_.calls, std::vector<std::string>{"in"});
    vfx.RemoveTasks();
}

TEST_F(DecorationTest, DecorationsWhoseFilesFailAreReadyAndAnswerAtOnce) {
    MainMenuBG bg;
    MainMenuVfx vfx;
    MainMenuTitle title;
    MainMenuPlayerStatus status;
    bg.Load(0, 16);
    vfx.Load(0, 17);
    title.Load(0, 18);
    status.Load(20);
    // The vector's type is spelled out because a braced list of four different pointer types has
    // no common type for the loop to deduce.
    for (MenuDecoration* d : std::vector<MenuDecoration*>{&bg, &vfx, &title, &status}) {
        EXPECT_TRUE(d->IsReady());
        EXPECT_FALSE(d->HasMovie());
    }
    // Requests before Start, without a movie ever coming.
    bg.RequestMove(3, &observer_);
    vfx.RequestAction(kMainMenuVfxOut, &observer_);
    title.RequestTitle(1, 3);
    EXPECT_EQ(status.RequestVisibility(0), 0);
    // No task has been started and no frame has run, so both answers must have come from inside
    // the request calls. The count stays at 2 after the frames below, which shows that Start does
    // not repeat them.
    EXPECT_EQ(observer_.calls, (std::vector<std::string>{"moved", "out"}));
    bg.Start(controller_);
    vfx.Start(controller_);
    title.Start(controller_);
    status.Start(controller_);
    Frames(3);
    EXPECT_EQ(bg.GetCurrentPage(), 3);
    EXPECT_EQ(observer_.calls.size(), 2u);
    for (MenuDecoration* d : std::vector<MenuDecoration*>{&bg, &vfx, &title, &status})
        d->RemoveTasks();
}

TEST_F(DecorationTest, TheTitleSendsItsNameAndActionOnceAndSkipsUnknownOnes) {
    MainMenuTitle title;
    title.Load(2, 18);
    title.AdoptMovie(Movie(kNotingMovie));
    title.Start(controller_);
    Frames(1);
    title.RequestTitle(5, 4);
    Frames(1);
    title.RequestTitle(9, 7);  // neither a title nor an action
    Frames(2);
    // VS is title 2 from Load and goes out without an action. CHALLENGE and BACK_OUT are title 5
    // and action 4. The out-of-range pair 9 and 7 adds nothing.
    EXPECT_EQ(Calls(title), "SetTitle VS;SetTitle CHALLENGE;SetAction BACK_OUT;");
    title.RemoveTasks();
}

TEST_F(DecorationTest, ThePanelShowsAndHidesOnlyWhenItChanges) {
    MainMenuPlayerStatus status;
    status.Load(20);
    status.AdoptMovie(Movie(kNotingMovie));
    status.Start(controller_);
    // The rows share one panel, so their order matters: each starts from the state the previous
    // one left. Hiding a hidden panel and showing a shown one change nothing, and 7 and -1 are
    // neither show nor hide, so the panel stays shown.
    const struct {
        int32_t request;
        int32_t before;
        bool shown;
    } rows[] = {{1, 0, false}, {0, 0, true}, {0, 1, true}, {7, 1, true}, {-1, 1, true},
                {1, 1, false}};
    for (const auto& r : rows) {
        EXPECT_EQ(status.RequestVisibility(r.request), r.before) << r.request;
        EXPECT_EQ(status.IsShown(), r.shown) << r.request;
        // A frame after each row lets its action reach the movie before the next request is made.
        Frames(1);
    }
    // Six requests lead to two actions, from the second row (0, show) and the last (1, hide). The
    // player data is sent once, with the points of the fresh progress data.
    EXPECT_EQ(Calls(status), "SetPlayerData 0;PlayAction 0;PlayAction 1;");
    status.RemoveTasks();
}

// The largest 32-bit unsigned value checks that clamping happens at full width: cut to a signed
// 32-bit number, 4294967295 would become -1 and print as "0". Short values are not padded.
TEST(MainMenuPointsTest, PointsAreClampedToEightDigits) {
    const struct {
        int64_t points;
        const char* text;
    } rows[] = {{0, "0"},
                {1234, "1234"},
                {99999999, "99999999"},
                {100000000, "99999999"},
                {std::numeric_limits<uint32_t>::max(), "99999999"},
                {-5, "0"}};
    for (const auto& r : rows) EXPECT_EQ(MainMenuPointsText(r.points), r.text) << r.points;
}

// The indexes are signed, so both ends need a check. The tests pair a last valid index with the
// first invalid one, such as title 8 and 9, and try -1 for the low end.
TEST(MainMenuDecorationNamesTest, KindsTitlesAndActionsHaveNamesOnlyInRange) {
    EXPECT_STREQ(MainMenuVfxArchive(1), "ui\\main_menu\\vfx\\arcade.emz");
    EXPECT_STREQ(MainMenuVfxMovie(6), "training.gfx");
    EXPECT_EQ(MainMenuVfxArchive(7), nullptr);
    EXPECT_EQ(MainMenuVfxMovie(-1), nullptr);
    EXPECT_STREQ(MainMenuTitleName(8), "GAME_MANUAL");
    EXPECT_EQ(MainMenuTitleName(9), nullptr);
    EXPECT_STREQ(MainMenuTitleActionName(0), "wait");
    EXPECT_EQ(MainMenuTitleActionName(5), nullptr);
}

}  // namespace
}  // namespace Prelk::Game
