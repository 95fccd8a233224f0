// The six pause-menu managers: each class's notification column, the panel steps, the input
// rule, mode 1, the online training limits and the sequences through the fighter-select
// window, the command list and the button configuration.
#include "battle/hud/pause/panel_pause_menu_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "battle/hud/pause/arcade_pause_menu_manager.h"
#include "battle/hud/pause/pause_menu_test_support.h"
#include "battle/hud/pause/pause_panels_test_support.h"
#include "battle/hud/pause/replay_off_line_pause_menu_manager.h"
#include "battle/hud/pause/training_pause_menu_manager.h"
#include "battle/hud/pause/trial_pause_menu_manager.h"
#include "battle/hud/pause/vs_pause_menu_manager.h"
#include "data/menu/option_ui_controller.h"
#include "data/menu/simple_chara_select_window.h"
#include "input/pad_types.h"

namespace Prelk::Game::Pause {
namespace {

// The values index kClassNames and the expected-effect columns of the notification table, so the
// order here, the names and the columns must change together. kClasses is the count (6) that sizes
// those arrays and ends the loops over the classes. Make has a case for the values 0 to 4 and
// builds the replay manager for anything else, so a new value needs its own case there.
enum Class { kTraining, kTrial, kArcade, kBonus, kVersus, kReplay, kClasses };
constexpr const char* kClassNames[kClasses] = {"training", "trial",  "arcade",
                                               "bonus",    "versus", "replay"};

// The manager is held through its base, whose Menu() is protected, so the menu is kept beside it.
// The pointer is borrowed from inside the manager and is valid only while the manager lives.
struct Made {
    std::unique_ptr<PanelPauseMenuManager> manager;
    MenuMovie* menu = nullptr;
};

// The menu's address is taken while the concrete type is still known, before the move into the
// base pointer. Moving the unique_ptr leaves the object where it is, so the address stays good.
Made Make(int32_t c) {
    Made m;
    switch (c) {
        case kTraining: {
            auto t = std::make_unique<TrainingPauseMenuManager>();
            m.menu = &t->GetMenu();
            m.manager = std::move(t);
            break;
        }
        case kTrial: {
            auto t = std::make_unique<TrialPauseMenuManager>();
            m.menu = &t->GetMenu();
            // The trial manager alone takes this extra step; the tests that use its task list
            // still have to poll IsReady() before they open it.
            t->LoadTrialResources(nullptr);
            m.manager = std::move(t);
            break;
        }
        case kArcade: {
            auto t = std::make_unique<ArcadePauseMenuManager>();
            m.menu = &t->GetMenu();
            m.manager = std::move(t);
            break;
        }
        case kBonus: {
            auto t = std::make_unique<BonusStagePauseMenuManager>();
            m.menu = &t->GetMenu();
            m.manager = std::move(t);
            break;
        }
        case kVersus: {
            auto t = std::make_unique<VsPauseMenuManager>();
            m.menu = &t->GetMenu();
            m.manager = std::move(t);
            break;
        }
        default: {
            auto t = std::make_unique<ReplayOffLinePauseMenuManager>();
            m.menu = &t->GetMenu();
            m.manager = std::move(t);
            break;
        }
    }
    return m;
}

class ManagerTest : public Testing::PauseMenuTest {
protected:
    void SetUp() override {
        PauseMenuTest::SetUp();
        // The panels read their movies from the working folder.
        Testing::WritePanelArchives(dir_);
    }
    using PauseMenuTest::Ready;
    // Builds the manager and readies its menu through the base overload. Declaring a Ready here
    // would hide that overload without the using-declaration above, and the tests that put a
    // manager on the stack call it directly.
    Made Ready(int32_t c) {
        Made m = Make(c);
        PauseMenuTest::Ready(*m.menu);
        return m;
    }
    // Opened for player 0 and one frame on: the main menu has the input.
    Made Opened(int32_t c) {
        Made m = Ready(c);
        // Open leaves the manager in state 7, in which HasInput is false for all panels; the
        // update after it ends in state 8, the state in which a panel can have the input.
        m.manager->Open(0, kOpenMenu);
        m.manager->Update();
        return m;
    }
    // The snapshot has kMaxPanels (5) entries for all the classes, so two of them can be compared
    // index by index even when a manager has fewer panels.
    static std::vector<int32_t> Steps(const PanelPauseMenuManager& m) {
        std::vector<int32_t> steps;
        for (int32_t p = 0; p < PanelPauseMenuManager::kMaxPanels; ++p)
            steps.push_back(m.GetPanelStep(p));
        return steps;
    }
    // The panel runs and has the input: a press now reaches it.
    static bool Takes(const PanelPauseMenuManager& m, int32_t panel) {
        // Both halves are needed. The focus moves as soon as a panel is asked for, while its step
        // is still 0 and its loading lies ahead, so HasInput can already hold for a panel that
        // does not run yet.
        return m.HasInput(panel) && m.GetPanelStep(panel) == kStepRunning;
    }
    // Frames until the test holds, at most `cap`.
    template <class Pred>
    bool UpdateUntil(PanelPauseMenuManager& m, Pred done, int cap = 10) {
        // The test is checked before each frame, so no frame runs when it already holds, and once
        // more after the last one. The predicate is therefore called repeatedly and must not
        // change anything.
        for (int i = 0; i < cap && !done(); ++i) m.Update();
        return done();
    }
    // Frames until the test holds while a panel loads on the file thread; the panel's movie
    // (when given) plays a frame each time, as the game's frame time would play it.
    template <class Pred>
    bool LoadUntil(PanelPauseMenuManager& m, Pred done, GFx::MovieHandle* movie = nullptr) {
        // The bound counts rounds, not time: it makes a load that never finishes fail the test
        // instead of hanging it, and the yield gives the file thread its turn.
        for (int i = 0; i < 200000 && !done(); ++i) {
            m.Update();
            // Validity is asked again in each round, so a caller can pass the address of a handle
            // whose movie has yet to load. Without a movie given, nothing is advanced here and
            // only the manager's updates run.
            if (movie != nullptr && movie->IsValid()) movie->Advance(1.0f / 60.0f);
            std::this_thread::yield();
        }
        return done();
    }
};

// Each cell is the whole change one notification makes to a freshly opened manager: the result, or
// the new focus followed by the changed steps, or "-" for none. Training and trial have a panel of
// their own at number 1, which moves the shared ones up by one: kind 12 gives "focus 3 step 3=0"
// there but "focus 2 step 2=0" in arcade, bonus and versus. The replay column opens no panel, and
// its kind 7 ends with result 1, the same as kind 1.
TEST_F(ManagerTest, EachClassTakesTheNotificationsOfItsColumn) {
    // training, trial, arcade, bonus, versus, replay
    const struct {
        int32_t kind;
        const char* effect[kClasses];
    } rows[] = {
        {0, {"result 0", "result 0", "result 0", "result 0", "result 0", "result 0"}},
        {1, {"result 1", "result 1", "result 1", "result 1", "result 1", "result 1"}},
        {2, {"result 2", "-", "result 2", "result 2", "result 2", "-"}},
        {3, {"result 3", "result 3", "result 3", "result 3", "result 3", "result 3"}},
        {4, {"-", "result 4", "-", "-", "-", "-"}},
        {5, {"-", "-", "-", "-", "-", "result 5"}},
        {6, {"-", "-", "-", "-", "-", "result 6"}},
        {7, {"-", "-", "-", "-", "-", "result 1"}},
        {8, {"step 0=3", "step 0=3", "step 0=3", "step 0=3", "step 0=3", "step 0=3"}},
        {9, {"-", "focus 1 step 1=3", "-", "-", "-", "-"}},
        {10, {"focus 1 step 1=0", "-", "-", "-", "-", "-"}},
        {11, {"focus 2 step 2=0", "focus 2 step 2=0", "focus 1 step 1=0", "focus 1 step 1=0",
              "focus 1 step 1=0", "-"}},
        {12, {"focus 3 step 3=0", "focus 3 step 3=0", "focus 2 step 2=0", "focus 2 step 2=0",
              "focus 2 step 2=0", "-"}},
        {13, {"focus 4 step 4=0", "focus 4 step 4=0", "focus 3 step 3=0", "focus 3 step 3=0",
              "focus 3 step 3=0", "-"}},
        {14, {"step 0=5", "step 0=5", "step 0=5", "step 0=5", "step 0=5", "step 0=5"}},
        {15, {"-", "step 1=5", "-", "-", "-", "-"}},
        {16, {"step 1=5", "-", "-", "-", "-", "-"}},
        {17, {"step 2=5", "step 2=5", "step 1=5", "step 1=5", "step 1=5", "-"}},
        {18, {"step 3=5", "step 3=5", "step 2=5", "step 2=5", "step 2=5", "-"}},
        {19, {"step 4=5", "step 4=5", "step 3=5", "step 3=5", "step 3=5", "-"}},
        {20, {"-", "-", "-", "-", "-", "-"}},
        {-1, {"-", "-", "-", "-", "-", "-"}},
    };
    for (int32_t c = 0; c < kClasses; ++c) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(kClassNames[c]) + " kind " + std::to_string(row.kind));
            // A new manager for each cell, because a result closes the manager and a step change
            // would alter the starting point of the next row.
            Made m = Opened(c);
            PanelPauseMenuManager& manager = *m.manager;
            ASSERT_EQ(manager.GetState(), kManagerOpen);
            ASSERT_EQ(manager.GetResult(), kResultNone);
            const int32_t focus = manager.GetFocus();
            const std::vector<int32_t> steps = Steps(manager);
            manager.Notify(row.kind, 0);
            std::string effect;
            // A result is looked at first and hides step changes: the pause has ended, so only the
            // closed state and the dropped focus are checked with it.
            if (manager.GetResult() != kResultNone) {
                effect = "result " + std::to_string(manager.GetResult());
                EXPECT_EQ(manager.GetState(), kManagerClosed);
                EXPECT_EQ(manager.GetFocus(), -1);
            } else {
                // The focus goes before the steps and the steps go in panel order, since the text
                // must equal the table's cell exactly, as in "focus 1 step 1=3". Kind 8 shows only
                // its step because the focus is already 0.
                if (manager.GetFocus() != focus) effect = "focus " + std::to_string(manager.GetFocus());
                const std::vector<int32_t> now = Steps(manager);
                for (size_t p = 0; p < now.size(); ++p)
                    if (now[p] != steps[p])
                        effect += (effect.empty() ? "" : " ") + std::string("step ") +
                                  std::to_string(p) + "=" + std::to_string(now[p]);
                if (effect.empty()) effect = "-";
            }
            EXPECT_EQ(effect, row.effect[c]);
        }
    }
}

TEST_F(ManagerTest, ModeOneEndsThePauseAtOnceExceptInATrialWhichShowsItsTaskList) {
    for (int32_t c : {kTraining, kArcade, kBonus, kVersus, kReplay}) {
        SCOPED_TRACE(kClassNames[c]);
        Made m = Ready(c);
        m.manager->Open(0, kOpenAlternative);
        EXPECT_EQ(m.manager->GetResult(), kResultContinue);
        EXPECT_TRUE(Calls(*m.menu, "Start").empty()) << "the menu stays shut";
    }
    // release() takes the manager out of the temporary, which would otherwise destroy it at the
    // end of this statement, and the next line takes ownership again. The cast holds because Make
    // builds this very type for kTrial.
    auto* trial = static_cast<TrialPauseMenuManager*>(Ready(kTrial).manager.release());
    std::unique_ptr<TrialPauseMenuManager> owned(trial);
    // The movie is waited for before the opening, so the waiting step checked below can only be
    // the wait for the scene and not a load still in progress.
    for (int i = 0; i < 200000 && !trial->GetTaskList().IsReady(); ++i) std::this_thread::yield();
    ASSERT_TRUE(trial->GetTaskList().IsReady()) << "the task list's movie";
    trial->Open(0, kOpenAlternative);
    EXPECT_EQ(trial->GetResult(), kResultNone);
    EXPECT_EQ(trial->GetFocus(), TrialPauseMenuManager::kTaskList);
    EXPECT_TRUE(Calls(trial->GetMenu(), "Start").empty());
    // Several frames, to show that the step holds until ShowTaskList is called and does not run
    // out by itself.
    for (int i = 0; i < 5; ++i) trial->Update();
    EXPECT_EQ(trial->GetPanelStep(TrialPauseMenuManager::kTaskList), kStepWaitShow)
        << "waits for the scene";
    const GFx::MovieHandle& tasks = *trial->GetTaskList().GetMovie();
    EXPECT_TRUE(Testing::MovieCalls(tasks, "SetAction").empty());
    EXPECT_EQ(trial->GetResult(), kResultNone);
    trial->ShowTaskList();
    trial->Update();
    EXPECT_EQ(Testing::MovieCalls(tasks, "SetAction"), (std::vector<std::vector<std::string>>{{"0"}}));
    // Its button closes it; the list's closing (15, then 0) ends the pause with "continue".
    Press(kTrialTaskCloseButton);
    // One update covers both notifications. The first puts the list at step 5 and the second ends
    // the pause, and with no further update the step can still be read as 5.
    trial->Update();
    Release();
    EXPECT_EQ(trial->GetResult(), kResultContinue);
    EXPECT_EQ(trial->GetPanelStep(TrialPauseMenuManager::kTaskList), kStepClose);
}

// The wait is reported from the update after the opening until the one after ShowTaskList. The
// reload request is a flag that stays up until it is cleared.
TEST_F(ManagerTest, TheTrialManagerSaysItWaitsForItsTaskListAndAsksForAReloadAfterTheButtonPage) {
    auto* trial = static_cast<TrialPauseMenuManager*>(Ready(kTrial).manager.release());
    std::unique_ptr<TrialPauseMenuManager> owned(trial);
    for (int i = 0; i < 200000 && !trial->GetTaskList().IsReady(); ++i) std::this_thread::yield();
    ASSERT_TRUE(trial->GetTaskList().IsReady());
    EXPECT_FALSE(trial->IsWaitingForTaskList());
    trial->Open(0, kOpenAlternative);
    trial->Update();
    EXPECT_TRUE(trial->IsWaitingForTaskList()) << "the scene is to show the list";
    trial->ShowTaskList();
    trial->Update();
    EXPECT_FALSE(trial->IsWaitingForTaskList());
    const GFx::MovieHandle& tasks = *trial->GetTaskList().GetMovie();
    // MovieCalls returns the calls recorded so far, so this count is the base for the later one: 1
    // after showing, 2 after GoOn.
    ASSERT_EQ(Testing::MovieCalls(tasks, "SetAction").size(), 1u);

    EXPECT_FALSE(trial->IsReloadRequested());
    // The notification is sent by hand with no button page open, which ties the request to the
    // notification itself and not to the page.
    trial->Notify(kNotifyButtonConfigClosed, 0);
    EXPECT_TRUE(trial->IsReloadRequested());
    trial->ClearReloadRequest();
    EXPECT_FALSE(trial->IsReloadRequested());
    // Told to go on, the list on show is filled anew.
    trial->GoOn();
    trial->Update();
    EXPECT_EQ(Testing::MovieCalls(tasks, "SetAction").size(), 2u);
    EXPECT_EQ(trial->GetPanelStep(TrialPauseMenuManager::kTaskList), kStepRunning);
}

// A button already held when the menu opens must not act on it in that same frame. With A down
// before Open, the first update starts in state 7 and passes no input, then ends in state 8; the
// second update delivers the press once.
TEST_F(ManagerTest, NothingHasTheInputInTheFrameTheMenuOpened) {
    for (int32_t c = 0; c < kClasses; ++c) {
        SCOPED_TRACE(kClassNames[c]);
        Made m = Ready(c);
        Press(Pad::A);
        m.manager->Open(0, kOpenMenu);
        EXPECT_EQ(m.manager->GetState(), kManagerOpenedThisFrame);
        EXPECT_FALSE(m.manager->HasInput(0));
        m.manager->Update();
        EXPECT_TRUE(Calls(*m.menu, "Input").empty());
        EXPECT_EQ(m.manager->GetState(), kManagerOpen);
        EXPECT_TRUE(m.manager->HasInput(0));
        m.manager->Update();
        EXPECT_EQ(Calls(*m.menu, "Input").size(), 1u) << "the next frame";
        Release();
    }
}

// Having the focus is not enough. In the versus manager the page's opening sets panel 1 to step 0,
// and going back moves the focus to 0 but leaves that step, so the menu has to wait. The trial's
// task list is the exception: it stands at step 3 here and the menu still has the input.
TEST_F(ManagerTest, TheMainMenuHasTheInputOnlyWhileEveryOtherPanelIsIdle) {
    Made m = Opened(kVersus);
    m.manager->Notify(kNotifyOpenButtonConfig, 0);
    m.manager->Notify(kNotifyBackToMenu, 0);
    EXPECT_EQ(m.manager->GetFocus(), 0);
    EXPECT_FALSE(m.manager->HasInput(0)) << "the page is still there";
    // The trial's task list keeps running beside the others.
    Made trial = Opened(kTrial);
    trial.manager->Notify(kNotifyShowTaskList, 0);
    trial.manager->Notify(kNotifyBackToMenu, 0);
    EXPECT_TRUE(trial.manager->HasInput(0));
}

TEST_F(ManagerTest, OnlineTrainingWithoutFullControlListsTheOtherFighterAndLimitsTheItems) {
    // enable1 is the flag expected for main menu items 1 and 5 and for training options 4 to 6; it
    // is "false" only in the restricted case. hidden is the flag for main menu items 6 to 8 and
    // for options 0 to 3, 9 and 10, and follows being online alone. listed is an index into
    // battle.fighters: with player 0 opening, 1 means the opponent.
    const struct {
        const char* what;
        bool online;
        bool fullControl;
        int32_t listed;  // whose fighter
        const char* enable1;
        const char* hidden;
    } cases[] = {{"offline", false, false, 0, "true", "false"},
                 {"online, full control", true, true, 0, "true", "true"},
                 {"online, restricted", true, false, 1, "false", "true"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrainingPauseMenuManager manager;
        // The kind of session is set before Open, because the fighter and the item flags are
        // checked straight after it, without an update between.
        if (c.online)
            manager.SetOnline(c.fullControl);
        else
            manager.SetOffline();
        Ready(manager.GetMenu());
        manager.Open(0, kOpenMenu);
        EXPECT_EQ(manager.GetFighter(), battle.fighters[c.listed]);
        using Args = std::vector<std::string>;
        const auto enables = Calls(manager.GetMenu(), "EnableItem");
        const auto hides = Calls(manager.GetMenu(), "HideItem");
        ASSERT_EQ(enables.size(), 3u);
        EXPECT_EQ(enables[0], (Args{"1", c.enable1}));
        EXPECT_EQ(enables[1], (Args{"5", c.enable1}));
        EXPECT_EQ(enables[2], (Args{"8", "true"})) << "fight requests on";
        ASSERT_EQ(hides.size(), 3u);
        // HideItem is called in all three cases, with "false" when the items stay visible, so the
        // offline case also expects three calls: items 6, 7 and 8.
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(hides[i], (Args{std::to_string(6 + i), c.hidden}));

        // The training options of the same opening.
        manager.Update();
        manager.Notify(kNotifyOpenTrainingOptions, 0);
        TrainingOptionsMenu& options = manager.GetTrainingOptions();
        ASSERT_TRUE(LoadUntil(manager, [&] {
            return manager.GetPanelStep(TrainingPauseMenuManager::kTrainingOptions) == kStepRunning;
        }, options.GetMovie()));
        const GFx::MovieHandle& movie = *options.GetMovie();
        std::vector<std::vector<std::string>> hidden, enabled;
        // The lists are compared whole, so the order of the item numbers here is also the order in
        // which the calls must be made.
        for (int32_t item : {0, 1, 2, 3, 9, 10}) hidden.push_back({std::to_string(item), c.hidden});
        for (int32_t item : {4, 5, 6}) enabled.push_back({std::to_string(item), c.enable1});
        EXPECT_EQ(Testing::MovieCalls(movie, "HideItem"), hidden);
        EXPECT_EQ(Testing::MovieCalls(movie, "EnableItem"), enabled);
        // Cancelled, the options go back to the main menu once their fade-out has ended.
        Press(Pad::B);
        // One update hands the focus back to the menu, but the panel is not idle until its
        // fade-out is over, and the menu has no input before that.
        manager.Update();
        Release();
        EXPECT_EQ(manager.GetFocus(), 0);
        EXPECT_TRUE(UpdateUntil(manager, [&] {
            return manager.GetPanelStep(TrainingPauseMenuManager::kTrainingOptions) == kStepIdle;
        }));
        EXPECT_TRUE(manager.HasInput(0));
    }
}

// "command_list": the window opens over the background; a fighter chosen there opens the list
// once the window's closing has ended; the list goes back to the window, which backs out to the
// main menu.
TEST_F(ManagerTest, TheCommandListIsReachedThroughTheFighterSelectWindow) {
    // The three classes cover both numberings of the shared panels (window at 2 in versus, at 3 in
    // training and trial) and both window modes, 3 and the trial's 0.
    for (int32_t c : {kVersus, kTraining, kTrial}) {
        SCOPED_TRACE(kClassNames[c]);
        Made m = Opened(c);
        PanelPauseMenuManager& manager = *m.manager;
        const PanelLayout& layout = manager.GetLayout();
        EXPECT_FALSE(manager.IsFullScreen());
        // These two calls stand in for the movie: the item is chosen, then the menu's closing
        // action ends. After the pair the focus must already be on the window, though its load has
        // still to run.
        m.menu->OnEnter("command_list");
        m.menu->OnEndAction("backout");
        EXPECT_EQ(manager.GetFocus(), layout.fighterSelect);
        EXPECT_TRUE(manager.IsFullScreen());
        ASSERT_TRUE(LoadUntil(manager, [&] {
            return manager.GetPanelStep(layout.fighterSelect) == kStepRunning;
        }));
        // The window is fetched after the load because the manager has none before its first
        // opening. It is not deleted on closing, so this pointer stays usable for the second visit
        // below.
        GameEvents::SimpleCharaSelectWindow* window = manager.GetFighterSelect();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetMode(), c == kTrial ? 0 : 3);
        EXPECT_EQ(window->GetParam().player, 0);
        EXPECT_EQ(window->GetParam().fighter, battle.fighters[0]);
        EXPECT_EQ(window->GetParam().withGuide, 1);
        EXPECT_EQ(window->GetParam().startAborts, 1);

        Press(Pad::A);
        manager.Update();
        Release();
        // The choice is only stored at first. The list's opening notification is held back until
        // the window has finished closing, so the two panels do not overlap.
        EXPECT_EQ(manager.GetPendingNotify(), kNotifyOpenCommandList);
        EXPECT_EQ(manager.GetPanelStep(layout.commandList), kStepIdle) << "not before the close";
        // The window's closing plays out in the movie's next frames.
        window->GetMovie()->Advance(1.0f / 60.0f);
        window->GetMovie()->Advance(1.0f / 60.0f);
        manager.Update();
        EXPECT_EQ(manager.GetFocus(), layout.commandList);
        EXPECT_TRUE(manager.IsFullScreen());
        ASSERT_TRUE(LoadUntil(manager, [&] {
            return manager.GetPanelStep(layout.commandList) == kStepRunning;
        }));
        EXPECT_EQ(manager.GetCommandList().GetFighter(), battle.fighters[0]);
        EXPECT_EQ(Testing::MovieCalls(*manager.GetCommandList().GetListMovie(), "Start"),
                  (std::vector<std::vector<std::string>>{{std::to_string(battle.fighters[0])}}));
        EXPECT_EQ(manager.GetPanelStep(layout.fighterSelect), kStepIdle);
        EXPECT_NE(manager.GetFighterSelect(), nullptr) << "kept for the next opening";

        // Cancelled, the list backs out to the window (12 at once, 19), which gets the input
        // once the list is gone.
        Press(Pad::B);
        manager.Update();
        Release();
        EXPECT_EQ(manager.GetFocus(), layout.fighterSelect);
        // The focus returns to the window in the same update as the cancel, but the window takes
        // presses only when the list is idle and the window itself runs again.
        ASSERT_TRUE(LoadUntil(manager, [&] { return Takes(manager, layout.fighterSelect); }));
        EXPECT_EQ(manager.GetPanelStep(layout.commandList), kStepIdle);

        // Backing out of the window: the main menu again (8, 18), without a command list.
        Press(Pad::B);
        manager.Update();
        Release();
        EXPECT_EQ(manager.GetFocus(), 0);
        EXPECT_FALSE(manager.IsFullScreen());
        // Here the window's movie is passed along, since its closing has to play out before the
        // window goes idle and the menu gets the input back.
        ASSERT_TRUE(LoadUntil(manager, [&] { return manager.HasInput(0); }, window->GetMovie()));
        EXPECT_EQ(Count(Signals(*m.menu), "\"FADE_IN\""), 2) << "opened, then shown again";
        EXPECT_EQ(manager.GetPanelStep(layout.commandList), kStepIdle);
        EXPECT_EQ(manager.GetResult(), kResultNone);
    }
}

// Leaving takes two stages: the press resumes the fight requests and sets the close-after flag at
// once, while the result is held back until the window has closed. Ending the pause clears the
// flag again.
TEST_F(ManagerTest, LeavingFromTheWindowEndsThePauseOnceTheWindowIsGone) {
    Made m = Opened(kArcade);
    m.manager->Notify(kNotifyOpenFighterSelect, 0);
    m.manager->Notify(kNotifyMenuClosed, 0);
    // Panel 2 is the arcade manager's fighter-select window, as its column of the notification
    // table shows.
    ASSERT_TRUE(LoadUntil(*m.manager, [&] { return Takes(*m.manager, 2); }));
    Press(Pad::Start);
    m.manager->Update();
    Release();
    EXPECT_TRUE(m.manager->GetCloseAfter());
    EXPECT_EQ(FightRequestPause, kFightRequestResume) << "the window's abort";
    EXPECT_EQ(m.manager->GetResult(), kResultNone);
    ASSERT_TRUE(LoadUntil(*m.manager, [&] { return m.manager->GetResult() != kResultNone; },
                          m.manager->GetFighterSelect()->GetMovie()));
    EXPECT_EQ(m.manager->GetResult(), kResultContinue);
    EXPECT_FALSE(m.manager->GetCloseAfter());
}

// Player 1 opens the menu here, so the presses go to pad 1 as well. Both ways out delete the page;
// they differ in whether the pause then ends with "continue" or the main menu comes back.
TEST_F(ManagerTest, TheButtonConfigurationGoesBackOrLeavesThePause) {
    const struct {
        const char* what;
        uint32_t press;
        bool online;
        int32_t result;
    } cases[] = {{"back", Pad::B, false, kResultNone},
                 {"leave", Pad::Start, false, kResultContinue},
                 {"online back", Pad::B, true, kResultNone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrainingPauseMenuManager manager;
        if (c.online) manager.SetOnline(true);
        Ready(manager.GetMenu());
        manager.Open(1, kOpenMenu);
        manager.Update();
        manager.GetMenu().OnEnter("button_config");
        manager.GetMenu().OnEndAction("backout");
        // The page reads its movie file on the file thread (absent here: the page runs
        // without its movie).
        ASSERT_TRUE(LoadUntil(manager, [&] {
            return manager.GetPanelStep(TrainingPauseMenuManager::kButtonConfig) == kStepRunning;
        }));
        GameEvents::OptionUIController* page = manager.GetButtonConfig();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetPlayer(), 1);
        EXPECT_EQ(page->GetOptions(), nullptr) << "its own copy of the options";
        EXPECT_EQ(page->IsOnlineSession(), c.online);
        // The page takes the list input from its second update on.
        manager.Update();
        Press(c.press, 1);
        manager.Update();
        Release();
        // The press only moves the page to its closing step. The object goes in a later update,
        // after which the page pointer taken above must no longer be used.
        EXPECT_EQ(manager.GetPanelStep(TrainingPauseMenuManager::kButtonConfig), kStepClose);
        EXPECT_TRUE(UpdateUntil(manager, [&] { return manager.GetButtonConfig() == nullptr; }))
            << "deleted once closed";
        EXPECT_EQ(manager.GetResult(), c.result);
        // After a result the manager is closed and no panel can have the input, so the return to
        // the menu is checked only when the pause goes on.
        if (c.result == kResultNone) {
            EXPECT_TRUE(UpdateUntil(manager, [&] { return manager.HasInput(0); }));
        }
    }
}

// The listener hears {1, 0} at the opening and, for "continue" and "restart", a second call whose
// last value tells them apart: {0, 0} and {0, 1}. The other kinds give no second call. The exit
// word stays at -1 except for "exit" (1) and "save and exit" (0).
TEST_F(ManagerTest, TheReplayManagerTellsItsListenerAndKeepsTheExitWord) {
    struct Listener final : IReplayOffLinePauseMenuListener {
        void Notify(int32_t opened, int32_t restart) override { heard.push_back({opened, restart}); }
        std::vector<std::pair<int32_t, int32_t>> heard;
    };
    const struct {
        int32_t kind;
        std::vector<std::pair<int32_t, int32_t>> heard;
        int32_t exitWord;
    } cases[] = {{kNotifyContinue, {{1, 0}, {0, 0}}, -1}, {kNotifyRestart, {{1, 0}, {0, 1}}, -1},
                 {kNotifyExit, {{1, 0}}, 1},              {kNotifySaveAndExit, {{1, 0}}, 0},
                 {kNotifyNextRound, {{1, 0}}, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Declared before the manager, which is given its address, so that it is destroyed after
        // it.
        Listener listener;
        ReplayOffLinePauseMenuManager manager;
        manager.SetListener(&listener);
        Ready(manager.GetMenu());
        manager.Open(0, kOpenMenu);
        // Sent with no update after Open: a result is taken even in the frame the menu opened,
        // when a press would not yet reach it.
        manager.Notify(c.kind, 0);
        EXPECT_EQ(listener.heard, c.heard);
        EXPECT_EQ(manager.GetExitWord(), c.exitWord);
        EXPECT_FALSE(manager.IsFullScreen());
    }
}

TEST_F(ManagerTest, ClosingDropsWhatEachClassDrops) {
    // The training manager: the dialog goes, the page is deleted and the main menu has the
    // focus with every other panel idle.
    TrainingPauseMenuManager training;
    Ready(training.GetMenu());
    training.Open(0, kOpenMenu);
    training.Update();
    training.GetMenu().OnEnter("exit");
    // The dialog and the button page are brought up together, so that one Close has to deal with
    // both.
    ShowDialog();
    training.Notify(kNotifyOpenButtonConfig, 0);
    training.Update();
    ASSERT_NE(training.GetButtonConfig(), nullptr);
    training.Close();
    EXPECT_EQ(dialogs_->GetState(), GameEvents::MessageBoxState::CloseRequested);
    EXPECT_EQ(training.GetButtonConfig(), nullptr);
    EXPECT_EQ(training.GetFocus(), 0);
    EXPECT_EQ(Steps(training), (std::vector<int32_t>{kStepRunning, -1, -1, -1, -1}));
    // Close only asks the dialog to go, and the fixture's dialogs are shared by the managers in
    // this test, so the state is put back before the next one shows its own.
    dialogs_->Reset();

    // The arcade manager drops the dialog; the versus manager leaves it.
    Made arcade = Opened(kArcade);
    arcade.menu->OnEnter("exit");
    ShowDialog();
    arcade.manager->Close();
    EXPECT_EQ(dialogs_->GetState(), GameEvents::MessageBoxState::CloseRequested);
    dialogs_->Reset();
    Made versus = Opened(kVersus);
    versus.menu->OnEnter("exit");
    ShowDialog();
    versus.manager->Close();
    EXPECT_EQ(dialogs_->GetState(), GameEvents::MessageBoxState::Shown);
}

TEST_F(ManagerTest, TheTrainingResultIsTakenOnceAndClearedWithTheState) {
    TrainingPauseMenuManager manager;
    Ready(manager.GetMenu());
    manager.Open(0, kOpenMenu);
    manager.Notify(kNotifyRestart, 0);
    // Taking reads the result and empties it in one call, so a caller that polls acts on a
    // decision once: first the restart, then none.
    EXPECT_EQ(manager.TakeResult(), kResultRestart);
    EXPECT_EQ(manager.GetResult(), kResultNone);
    EXPECT_EQ(manager.TakeResult(), kResultNone);
    manager.Open(0, kOpenMenu);
    manager.Notify(kNotifyExit, 0);
    // Opening again puts the manager in state 7, so the closed state checked below comes from
    // ClearState and is not left over from the exit.
    manager.Open(1, kOpenMenu);
    manager.ClearState();
    EXPECT_EQ(manager.GetResult(), kResultNone);
    EXPECT_EQ(manager.GetState(), kManagerClosed) << "nothing drawn until the next opening";
}

}  // namespace
}  // namespace Prelk::Game::Pause
