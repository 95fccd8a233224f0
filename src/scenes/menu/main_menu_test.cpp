// The main menu scene in a controller of its own, without a root scene (no dialog service: a
// question answers as its second button): choices taken only in menu state 2, the exit code
// and music of each mode, page changes, fight requests switched off when they cannot be used.
#include "scenes/menu/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records/progress_data.h"
#include "scenes/offline/boot/game_logos_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrival;
using Testing::Arrivals;

// Read by the captureless lambda in SetUp, which hands the fixture's own record to the menu. It is
// null outside a running test.
Game::ProgressData* progress = nullptr;

// Scene, exit code and following scene on each line. Codes 6, 11 and 12 have no line here, so a
// test that makes the menu leave with one of them needs a line and a creator added.
constexpr const char* kMenuFlow =
    "MainMenu, 0, Title\n"
    "MainMenu, 1, ArcadeMode\n"
    "MainMenu, 2, VSMode\n"
    "MainMenu, 3, NetworkMode\n"
    "MainMenu, 4, TrainingMode\n"
    "MainMenu, 5, Option\n"
    "MainMenu, 7, PlayerData\n"
    "MainMenu, 8, TrialMode\n"
    "MainMenu, 9, BonusStageMode1\n"
    "MainMenu, 10, BonusStageMode2\n"
    "MainMenu, 13, Manual\n"
    "MainMenu, 14, Benchmark\n";

class MainMenuTest : public ::testing::Test {
protected:
    // No root services, platform or answer source are set, so the menu runs on the progress data
    // alone. The creators must cover the names in the flow text, and all of them but MainMenu make
    // the same marker scene.
    void SetUp() override {
        Arrivals().clear();
        progress = &progress_;
        Game::SetRootProgressDataSource([] { return progress; });
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        controller_->GetEventFlow()->Load(kMenuFlow);
        controller_->RegisterCreator("MainMenu", &Event::CreateScene<MainMenu>);
        for (const char* name : {"Title", "ArcadeMode", "VSMode", "NetworkMode", "TrainingMode",
                                 "Option", "PlayerData", "TrialMode", "BonusStageMode1",
                                 "BonusStageMode2", "Manual", "Benchmark"})
            controller_->RegisterCreator(name, &Event::CreateScene<Testing::MarkerScene>);
    }
    // The waiting scene is dropped before the running ones are stopped, so it cannot start while
    // the controller empties. The data source goes last because scenes may still read it on their
    // way out.
    void TearDown() override {
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 100 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        Game::SetRootProgressDataSource(nullptr);
        progress = nullptr;
    }
    // Starts the menu and runs it until it takes choices.
    MainMenu* Start() {
        EXPECT_EQ(controller_->ChangeEvent("MainMenu", 0, 0, 0), 1);
        controller_->ActivateNext();
        for (int i = 0; i < 100; ++i) {
            // The menu needs several frames to become current and finish its entry step, so state
            // 2 is polled for up to 100 frames. A menu that never gets there is a failure and
            // gives null.
            controller_->Update();
            auto* menu = dynamic_cast<MainMenu*>(controller_->GetCurrentEvent());
            if (menu != nullptr && menu->GetMenuState() == 2) return menu;
        }
        ADD_FAILURE() << "the menu never took a choice";
        return nullptr;
    }
    // Where the menu went: the first scene that arrived after it, "" for none.
    std::string Arrived() {
        // Ten frames without an arrival count as the menu staying, and its pointer may still be
        // used then. When a name is returned the menu is no longer current, so a test must not
        // read it afterwards.
        for (int i = 0; i < 10 && Arrivals().empty(); ++i) controller_->Update();
        if (Arrivals().empty()) return "";
        // The scene is made before the menu has gone: run until it is the current one.
        for (int i = 0; i < 20 && dynamic_cast<MainMenu*>(controller_->GetCurrentEvent()); ++i)
            controller_->Update();
        return Arrivals().front().name;
    }

    Game::ProgressData progress_;
    Event::EventController* controller_ = nullptr;
};

// Checks the plain function from exit code to music and needs no scene. Leaving for the options
// (5) or the manual (13) changes to the sub menu track, the network menu (3) keeps the music as it
// is, and arcade mode (1) fades it out.
TEST(MainMenuMusicTest, EachExitCodeLeavesWithItsMusic) {
    const struct {
        int32_t code;
        MainMenuMusic music;
    } rows[] = {{0, MainMenuMusic::kUnchanged},       {1, MainMenuMusic::kFadeOut},
                {2, MainMenuMusic::kFadeOut},         {3, MainMenuMusic::kUnchanged},
                {4, MainMenuMusic::kFadeOut},         {5, MainMenuMusic::kToSubMenuTrack},
                {7, MainMenuMusic::kUnchanged},       {8, MainMenuMusic::kUnchanged},
                {9, MainMenuMusic::kFadeOut},         {10, MainMenuMusic::kFadeOut},
                {11, MainMenuMusic::kUnchanged},      {12, MainMenuMusic::kUnchanged},
                {13, MainMenuMusic::kToSubMenuTrack}, {14, MainMenuMusic::kFadeOut}};
    for (const auto& r : rows) EXPECT_EQ(MainMenuExitMusic(r.code), r.music) << r.code;
}

TEST_F(MainMenuTest, AChoiceBeforeTheMenuTakesOneIsIgnored) {
    controller_->ChangeEvent("MainMenu", 0, 0, 0);
    controller_->ActivateNext();
    MainMenu* menu = nullptr;
    // Stops at the first frame in which the menu is current, earlier than Start would, to catch it
    // while it is still in state 1.
    for (int i = 0; i < 20 && menu == nullptr; ++i) {
        controller_->Update();
        menu = dynamic_cast<MainMenu*>(controller_->GetCurrentEvent());
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuState(), 1) << "the entry step runs first";
    menu->OnModeSelected(kModeOptions);
    // -1 means that no exit has been chosen. The early choice is dropped and not kept for later:
    // five frames on, the menu is in state 2 and no scene has arrived.
    EXPECT_EQ(menu->GetExitCode(), -1);
    for (int i = 0; i < 5; ++i) controller_->Update();
    EXPECT_EQ(menu->GetMenuState(), 2);
    EXPECT_TRUE(Arrivals().empty()) << "the choice was taken";
}

TEST_F(MainMenuTest, EachChoiceLeavesForItsMode) {
    struct Row {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the menu comes
        // in as the argument, a new one for each row.
        void (*choose)(MainMenu*);
        const char* scene;
    };
    const Row rows[] = {
        {"options", [](MainMenu* m) { m->OnModeSelected(kModeOptions); }, "Option"},
        {"benchmark", [](MainMenu* m) { m->OnModeSelected(kModeBenchmark); }, "Benchmark"},
        {"manual", [](MainMenu* m) { m->OnModeSelected(kModeManual); }, "Manual"},
        {"player data", [](MainMenu* m) { m->OnModeSelected(kModePlayerData); }, "PlayerData"},
        {"versus", [](MainMenu* m) { m->StartVersus(); }, "VSMode"},
        {"trials", [](MainMenu* m) { m->OnChallengeSelected(0); }, "TrialMode"},
        {"bonus 1", [](MainMenu* m) { m->OnChallengeSelected(1); }, "BonusStageMode1"},
        {"bonus 2", [](MainMenu* m) { m->OnChallengeSelected(2); }, "BonusStageMode2"},
        {"arcade, fight requests off", [](MainMenu* m) { m->OnFightRequestDecided(); },
         "ArcadeMode"},
        {"training, fight requests off", [](MainMenu* m) { m->StartTraining(); },
         "TrainingMode"},
    };
    // The controller is not emptied between rows: the next Start changes from the marker scene the
    // last row arrived at back to the menu. The arrivals are cleared so that the size check finds
    // one scene for one choice.
    for (const Row& r : rows) {
        Arrivals().clear();
        MainMenu* menu = Start();
        ASSERT_NE(menu, nullptr) << r.what;
        r.choose(menu);
        EXPECT_EQ(Arrived(), r.scene) << r.what;
        EXPECT_EQ(Arrivals().size(), 1u) << r.what;
    }
}

// With no dialog service both questions are answered as their second button, which means no, and
// the menu returns to state 2. That lets the same menu take the second question and then challenge
// 4, which leads nowhere.
TEST_F(MainMenuTest, UnansweredQuestionsAndUnknownChallengesKeepTheMenu) {
    MainMenu* menu = Start();
    ASSERT_NE(menu, nullptr);
    for (int32_t kind : {kModeQuit, kModeReturnToTitle}) {
        menu->OnModeSelected(kind);
        for (int i = 0; i < 3; ++i) controller_->Update();
        EXPECT_EQ(menu->GetMenuState(), 2) << kind;
    }
    menu->OnChallengeSelected(4);
    EXPECT_EQ(Arrived(), "");
    EXPECT_EQ(menu->GetExitCode(), -1);
}

TEST_F(MainMenuTest, PagesChangeAndTheTopListComesBackOnItsPage) {
    MainMenu* menu = Start();
    ASSERT_NE(menu, nullptr);
    menu->OnModeSelected(kModeVersus);
    // The page effect switches its kind over a few frames, even without its movie.
    for (int i = 0; i < 5; ++i) controller_->Update();
    EXPECT_EQ(menu->GetCurrentPage(), 2);
    EXPECT_EQ(menu->GetCurrentList(), Game::kListVersus);
    EXPECT_EQ(menu->GetMenuState(), 2);
    // The effect, the background and the title each hold a page number of their own, so all three
    // are checked against the menu's page 2.
    EXPECT_EQ(menu->GetVfx()->GetKind(), 2);
    EXPECT_EQ(menu->GetBG()->GetCurrentPage(), 2);
    EXPECT_EQ(menu->GetTitle()->GetTitleId(), 2);
    menu->OnModeSelected(kModeBackToTop);
    // The list changes within the call, with no frame run in between. Page and list are separate:
    // the top list is open again while page 2 stays behind it.
    EXPECT_EQ(menu->GetCurrentList(), Game::kListTop);
    EXPECT_EQ(menu->GetCurrentPage(), 2) << "the page stays as it is";
    EXPECT_EQ(menu->GetTitle()->GetTitleId(), 0) << "the title names the top list again";
    const char* action = Game::MainMenuTitleActionName(menu->GetTitle()->GetPendingAction());
    ASSERT_NE(action, nullptr);
    EXPECT_STREQ(action, "BACK_IN");
    // The page already shown reopens its list.
    menu->OnModeSelected(kModeVersus);
    EXPECT_EQ(menu->GetCurrentList(), Game::kListVersus);
    // A kind outside the table reopens the list of the page shown.
    menu->OnModeSelected(9);
    EXPECT_EQ(menu->GetCurrentList(), Game::kListVersus);
    EXPECT_EQ(menu->GetMenuState(), 2);
}

// Only Setting0 is written before the start, because the menu takes Reserved from it on opening.
// The check then fails, as nothing here is signed in or online, so both fields go back to 0 and
// the mode starts all the same.
TEST_F(MainMenuTest, FightRequestsThatCannotBeUsedAreSwitchedOffAndTheModeStarts) {
    Game::FightRequest request = progress_.GetFightRequest();
    request.Setting0 = 1;
    progress_.SetFightRequest(request, false);
    MainMenu* menu = Start();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(progress_.GetFightRequest().Reserved, 1) << "taken again from the first setting";
    menu->OnFightRequestDecided();
    EXPECT_EQ(Arrived(), "ArcadeMode");
    EXPECT_EQ(progress_.GetFightRequest().Reserved, 0);
    EXPECT_EQ(progress_.GetFightRequest().Setting0, 0);
}

// The callback is static and has no menu to act on, so it writes a flag into the progress data.
// The menu's own update finds the flag one frame later, gives the notice and disarms itself.
TEST_F(MainMenuTest, AMissingFontIsNotedByTheCallbackAndToldByTheScenesOwnTask) {
    MainMenu* menu = Start();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsFontNoticeArmed()) << "no font was noted missing before this visit";
    for (int i = 0; i < 5; ++i) controller_->Update();
    EXPECT_TRUE(menu->IsFontNoticeArmed()) << "nothing missing yet";
    MainMenu::OnFontMissing();
    EXPECT_EQ(progress_.GetMissingFontFlag(), 1);
    EXPECT_TRUE(menu->IsFontNoticeArmed()) << "the callback only notes it";
    controller_->Update();
    EXPECT_FALSE(menu->IsFontNoticeArmed()) << "the scene's task told it and let go";
    // The next visit starts with the note: it arms nothing.
    menu->OnModeSelected(kModeOptions);
    EXPECT_EQ(Arrived(), "Option");
    Arrivals().clear();
    MainMenu* next = Start();
    ASSERT_NE(next, nullptr);
    // The flag lives in progress_, which outlasts the first menu. The second visit finds it
    // already at 1 and does not arm, so the player is not told twice.
    EXPECT_FALSE(next->IsFontNoticeArmed());
}

}  // namespace
}  // namespace Prelk::GameEvents
