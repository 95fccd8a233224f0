// The main menu's checks before the network menu and before a fight request, over the platform
// stand-in (signed in or not, online or not), a scripted match validator and the edition mark
// of a small root: which dialog each case opens, where the menu goes, and what it stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records/progress_data.h"
#include "online/online_services.h"
#include "online/session/match_validator.h"
#include "platform/afx_system.h"
#include "scenes/menu/main_menu.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/boot/screen_marks.h"
#include "services/services_test_support.h"
#include "input/pad_system.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;

// The lambda given to SetRootProgressDataSource captures nothing, so it reaches the fixture's
// record through this pointer. SetUp points it at progress_ and TearDown clears it, before the
// fixture and its record go away.
Game::ProgressData* progress = nullptr;

// The root services the menu's checks use; the rest are missing.
class SmallRoot final : public IRootServices {
public:
    MessageBoxUtil* GetMessageBox() override { return dialogs; }
    MessageBoxUtil* GetOverlayMessageBox() override { return nullptr; }
    MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() override { return nullptr; }
    MessageBoxResource* GetMessageBoxResource() override { return nullptr; }
    NavigationResource* GetNavigationResource() override { return nullptr; }
    Event::IEventIdleScene* GetIdleScene() override { return nullptr; }
    Game::UserResource* GetUserResource() override { return nullptr; }
    Game::Menu::SoundPlayerManager* GetMenuSounds() override { return nullptr; }
    Game::Menu::Character* GetMenuPortraits() override { return nullptr; }
    UpdateInfo::UpdateInfo* GetUpdateInfo() override { return nullptr; }
    NetUtil::MatchValidator* GetMatchValidator() override { return &validator; }
    // Counted, not done: the validation table expects one call for load states 3 and 4 and none
    // for the other results.
    void SyncMatchValidator() override { ++syncs; }
    // Goes up by one when a load ends in state 0, which is how the tests see that the loaded
    // points were passed on.
    void UpdateOnlinePoints() override { ++updates; }
    NetUtil::TitleStorageConf* GetTitleStorage() override { return &storage; }
    EditionMark* GetEditionMark() override { return &edition; }
    void GetBattleDisplayOptions(BattleDisplayOptions* out) override { *out = {}; }
    int32_t GetFighterVoiceFlag(int32_t) override { return 1; }

    // Handed out by address, so the menu and the fixture work on the same object: Frame steps it,
    // a test scripts its load, and GetLoadCount tells whether the menu asked for one.
    NetUtil::MatchValidator validator;
    NetUtil::TitleStorageConf storage;
    EditionMark edition;
    MessageBoxUtil* dialogs = nullptr;  // none unless the test shows its dialogs
    int syncs = 0;
    int updates = 0;
};

// Answers: "ID_DLG_WARNBENCH2" by `benchAnswer`, every other question as the first button.
int32_t benchAnswer = 1;
// Buttons count from 0. With benchAnswer at 1 the slow machine warning is passed over and the menu
// goes on to its sign-in and online checks; with 0 it goes to the benchmark. ID_DLG_QUIT gets 0
// too, which confirms quitting.
int32_t Answer(const std::string& textId) {
    return textId == "ID_DLG_WARNBENCH2" ? benchAnswer : 0;
}

// Each line gives the scene being left, its exit code and the scene that follows, so a menu
// leaving with 14 is followed by Benchmark. The names must match those registered with
// RegisterCreator in SetUp.
constexpr const char* kMenuFlow =
    "MainMenu, 1, ArcadeMode\n"
    "MainMenu, 3, NetworkMode\n"
    "MainMenu, 4, TrainingMode\n"
    "MainMenu, 14, Benchmark\n";

class MainMenuNetworkTest : public ::testing::Test {
protected:
    static constexpr uint64_t kLocal = 0x0110000100000001ull;

    // The data source, root services, answers and platform are all in place before the controller
    // exists, so the menu finds them from its first frame. The scripted init result has to be set
    // before SteamAPI_Init, which reports it.
    void SetUp() override {
        Arrivals().clear();
        benchAnswer = 1;
        progress = &progress_;
        Game::SetRootProgressDataSource([] { return progress; });
        SetRootServices(&root_);
        MainMenu::SetAnswerSource(&Answer);
        Eva::EmAssetSignList::SetForTesting({});
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        ASSERT_TRUE(Steam::SteamAPI_Init());
        CsSys::SetPlatformHost(&host_);
        Steam::SteamTest::SetLocalUser(kLocal, "Local");
        ASSERT_EQ(CsSys::Create(), 1);
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        controller_->GetEventFlow()->Load(kMenuFlow);
        controller_->RegisterCreator("MainMenu", &Event::CreateScene<MainMenu>);
        // All four targets are the same marker scene under different names. It notes its arrival
        // in Arrivals(), and that list is how a test learns where the menu went.
        for (const char* name : {"ArcadeMode", "NetworkMode", "TrainingMode", "Benchmark"})
            controller_->RegisterCreator(name, &Event::CreateScene<Testing::MarkerScene>);
    }
    // Scenes take some frames to leave after StopAll, and they still use the root services while
    // they do, as the edition mark's closing "Cancel" shows. So the controller is emptied and
    // released first, and the services, platform and data source are taken away after it.
    void TearDown() override {
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 100 && controller_->IsEmpty() == 0; ++i) Frame();
        controller_->Release();
        CsSys::Shutdown();
        CsSys::SetPlatformHost(nullptr);
        Steam::SteamTest::Reset();
        Eva::EmAssetSignList::ResetForTesting();
        MainMenu::SetAnswerSource(nullptr);
        SetRootServices(nullptr);
        Game::SetRootProgressDataSource(nullptr);
        progress = nullptr;
    }
    // One frame of the root's services, then of the scenes.
    void Frame() {
        // The validator and the edition mark step before the scenes, so the menu sees this frame's
        // load state; dialogs step last, so a box opened by the menu is updated in the same frame.
        // The 89 and 90 frame rows of the validation table are counted with this order.
        root_.validator.Update();
        root_.edition.Update();
        controller_->Update();
        if (root_.dialogs != nullptr) root_.dialogs->Update();
    }
    // Returns the menu once it is the current scene and in state 2, the state in which it takes a
    // choice. The controller keeps the scene, so the pointer is good only until the menu has gone.
    MainMenu* Start() {
        EXPECT_EQ(controller_->ChangeEvent("MainMenu", 0, 0, 0), 1);
        controller_->ActivateNext();
        for (int i = 0; i < 100; ++i) {
            Frame();
            auto* menu = dynamic_cast<MainMenu*>(controller_->GetCurrentEvent());
            if (menu != nullptr && menu->GetMenuState() == 2) return menu;
        }
        // ADD_FAILURE does not end the test, so null is returned as well and the callers stop on
        // it with ASSERT_NE.
        ADD_FAILURE() << "the menu never took a choice";
        return nullptr;
    }
    // Runs until a scene arrives (at most `frames`); its name, "" for none.
    std::string Arrived(int frames = 20) {
        // Stops in the frame of the first arrival, while the leaving menu can still be read for
        // its dialogs and exit code. An arrival left from an earlier row would end the loop at
        // once, which is why tests with several rows clear the list first.
        for (int i = 0; i < frames && Arrivals().empty(); ++i) Frame();
        return Arrivals().empty() ? "" : Arrivals().front().name;
    }
    // Text ids in the order they were asked, so a comparison with the expected list checks the
    // number and order of the questions as well as their names.
    static std::vector<std::string> Dialogs(const MainMenu* menu) {
        std::vector<std::string> out;
        for (const MainMenu::Asked& a : menu->GetAsked()) out.push_back(a.textId);
        return out;
    }
    // Changes three fields of the current request and keeps the rest. Reserved and Setting0 are
    // set together because the menu takes Reserved again from Setting0 when it opens; Accepting at
    // 1 picks the training variant.
    void FightRequests(int32_t reserved, int32_t accepting, int32_t setting0) {
        Game::FightRequest request = progress_.GetFightRequest();
        request.Reserved = reserved;
        request.Accepting = accepting;
        request.Setting0 = setting0;
        progress_.SetFightRequest(request, false);
    }
    // Online and signed in, as the rows want it.
    static void Platform(bool signedIn, bool online) {
        Steam::SteamTest::SetLoggedOn(online);
        // Pad 0 stands for a signed-in player and -1 for nobody signed in.
        CsSys::SetSignInPad(signedIn ? 0 : -1);
    }

    Game::ProgressData progress_;
    SmallRoot root_;
    CsSys::Testing::FakeHost host_;
    Event::EventController* controller_ = nullptr;
};

// The slow machine warning comes first in all three rows and is answered with the second button,
// so the platform checks follow it. Being offline then opens ID_DLG_1002 and not being signed in
// ID_DLG_1003, and both keep the menu open.
TEST_F(MainMenuNetworkTest, TheNetworkMenuIsReachedOnlyOnlineAndSignedIn) {
    const struct {
        const char* what;
        bool signedIn;
        bool online;
        std::vector<std::string> dialogs;
        const char* scene;
    } rows[] = {
        {"online", true, true, {"ID_DLG_WARNBENCH2"}, "NetworkMode"},
        {"signed in, offline", true, false, {"ID_DLG_WARNBENCH2", "ID_DLG_1002"}, ""},
        {"not signed in", false, true, {"ID_DLG_WARNBENCH2", "ID_DLG_1003"}, ""},
    };
    for (const auto& r : rows) {
        Arrivals().clear();
        Platform(r.signedIn, r.online);
        MainMenu* menu = Start();
        ASSERT_NE(menu, nullptr) << r.what;
        menu->OnModeSelected(kModeNetwork);
        EXPECT_EQ(menu->GetStartKind(), kStartNetwork) << r.what;
        EXPECT_EQ(Arrived(), r.scene) << r.what;
        EXPECT_EQ(Dialogs(menu), r.dialogs) << r.what;
        // An empty scene name marks a refusal. The menu must be back in state 2, ready for another
        // choice, and the load count of 0 shows that it was refused before any record was asked
        // for.
        if (*r.scene == '\0') {
            EXPECT_EQ(menu->GetMenuState(), 2) << r.what << ": the menu stays";
            EXPECT_EQ(root_.validator.GetLoadCount(), 0) << r.what;
        }
        // A refused row leaves its menu running, and Start would take that old menu for the new
        // one. Emptying the controller gives the next row a fresh menu with no questions asked
        // yet.
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 50 && controller_->IsEmpty() == 0; ++i) Frame();
    }
}

TEST_F(MainMenuNetworkTest, TheSlowMachineWarningLeadsToTheBenchmarkOnItsFirstButton) {
    // The measured speed is not above 1 here: the warning comes first.
    EXPECT_LT(MainMenuSystemSpeed(), kMainMenuMinSystemSpeed);
    Platform(true, true);
    benchAnswer = 0;
    MainMenu* menu = Start();
    ASSERT_NE(menu, nullptr);
    menu->OnModeSelected(kModeNetwork);
    EXPECT_EQ(Arrived(), "Benchmark");
    // Exit code 14 is the one the flow text sends to Benchmark, so the warning leaves the menu by
    // the ordinary route.
    EXPECT_EQ(menu->GetExitCode(), 14);
}

// The warning's one button leads to the benchmark; the cancel buttons close it, and the menu
// goes on to the network as if it had not been asked.
TEST_F(MainMenuNetworkTest, CancelClosesTheSlowMachineWarningAndTheNetworkMenuFollows) {
    MessageBoxUtil dialogs{nullptr, 0, 0};
    root_.dialogs = &dialogs;
    // Without the scripted answers the question goes to the real dialog service set on the root,
    // where it stays open until a button closes it.
    MainMenu::SetAnswerSource(nullptr);
    Platform(true, true);
    MainMenu* menu = Start();
    ASSERT_NE(menu, nullptr);
    menu->OnModeSelected(kModeNetwork);
    // A handle of 0 means no box is open yet, so this waits up to ten frames for the menu to ask.
    for (int i = 0; i < 10 && dialogs.GetCurrentHandle() == 0; ++i) Frame();
    ASSERT_NE(dialogs.GetCurrentHandle(), 0);
    Testing::FinishOpening(dialogs);
    ASSERT_EQ(dialogs.GetWindow()->GetTextId(), "ID_DLG_WARNBENCH2");
    EXPECT_EQ(Arrived(30), "");  // it waits for its answer
    Pad::System* pads = Pad::System::GetInstance();
    for (int player = 0; player < 2; ++player) pads->SetPlayerEnabled(player, 1);
    CsSys::SetActivePad(0);  // as the title leaves it
    // Cancel is down on pad 0 for one frame and then let go, so the box sees a single press and
    // not a held button.
    pads->ResetInput(0, pads->GetCancelMask(), 0, 0, 0);
    Frame();
    pads->ResetInput(0, 0, 0, 0, 0);
    EXPECT_EQ(Arrived(), "NetworkMode");
    // One entry means that closing the box counted as its answer: the warning was not asked again
    // and no refusal followed.
    EXPECT_EQ(Dialogs(menu), std::vector<std::string>{"ID_DLG_WARNBENCH2"});
    // TearDown still runs Frame, which updates whatever dialogs the root points to, and this local
    // object is gone by then.
    root_.dialogs = nullptr;
}

// Covers both ways into a fight request check, StartTraining and OnFightRequestDecided. With
// Reserved at 0 the mode starts without a dialog, a load or a sync. The slow machine warning does
// not appear either, as it belongs to the network choice.
TEST_F(MainMenuNetworkTest, FightRequestsOffNeverTouchTheNetwork) {
    // Offline and not signed in: with fight requests off nothing of that matters.
    Platform(false, false);
    for (bool training : {false, true}) {
        Arrivals().clear();
        FightRequests(0, 0, 0);
        MainMenu* menu = Start();
        ASSERT_NE(menu, nullptr);
        if (training)
            menu->StartTraining();
        else
            menu->OnFightRequestDecided();
        EXPECT_EQ(Arrived(), training ? "TrainingMode" : "ArcadeMode");
        EXPECT_TRUE(Dialogs(menu).empty()) << training;
        EXPECT_EQ(root_.validator.GetLoadCount(), 0) << training;
        EXPECT_EQ(root_.syncs, 0) << training;
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 50 && controller_->IsEmpty() == 0; ++i) Frame();
    }
}

// State 0 passes and updates the points, 3 and 4 pass after one sync, and 2 and 7 are refused with
// ID_DLG_1701, yet ArcadeMode starts in every row. The wait notice depends on time alone: a load
// of 89 frames ends without it, one of 90 opens ID_DLG_2102. The last row, 120 frames ending in
// state 2, therefore asks ID_DLG_2102 and then ID_DLG_1701.
TEST_F(MainMenuNetworkTest, ValidationByTheValidatorsStateAndTime) {
    const struct {
        const char* what;
        int32_t frames;  // the validator's load
        int32_t state;
        bool waitNotice;
        const char* scene;
        int syncs;
        bool refused;
    } rows[] = {
        {"loaded at once", 1, 0, false, "ArcadeMode", 0, false},
        {"no record", 5, 3, false, "ArcadeMode", 1, false},
        {"no usable record", 5, 4, false, "ArcadeMode", 1, false},
        {"failed", 5, 7, false, "ArcadeMode", 0, true},
        {"loaded just in time", 89, 0, false, "ArcadeMode", 0, false},
        {"loaded after the notice", 90, 0, true, "ArcadeMode", 0, false},
        {"failed after the notice", 120, 2, true, "ArcadeMode", 0, true},
    };
    Platform(true, true);
    for (const auto& r : rows) {
        Arrivals().clear();
        // The counters belong to the root, which all rows share, so without a reset a row would
        // also count the calls of those before it.
        root_.syncs = 0;
        root_.updates = 0;
        FightRequests(1, 0, 1);
        root_.validator.ScriptLoad(r.frames, r.state);
        MainMenu* menu = Start();
        ASSERT_NE(menu, nullptr) << r.what;
        menu->OnFightRequestDecided();
        // The longest load takes 120 frames, far more than Arrived's usual limit of 20.
        EXPECT_EQ(Arrived(200), r.scene) << r.what;
        std::vector<std::string> dialogs;
        if (r.waitNotice) dialogs.push_back("ID_DLG_2102");
        if (r.refused) dialogs.push_back("ID_DLG_1701");
        EXPECT_EQ(Dialogs(menu), dialogs) << r.what;
        EXPECT_EQ(root_.syncs, r.syncs) << r.what;
        // A loaded record's points go into the progress data.
        EXPECT_EQ(root_.updates, r.state == 0 ? 1 : 0) << r.what;
        // A refusal switches fight requests off for the next visit.
        EXPECT_EQ(progress_.GetFightRequest().Reserved, r.refused ? 0 : 1) << r.what;
        // A refused row has asked at least one question and the refusal is the last, so back() is
        // the box whose sound flag is checked.
        if (r.refused) {
            // Refused after a wait notice: no opening sound; without one, with it.
            const uint32_t flags = menu->GetAsked().back().flags;
            EXPECT_EQ((flags & MessageBoxFlags::NoOpenSound) != 0, r.waitNotice) << r.what;
        }
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 50 && controller_->IsEmpty() == 0; ++i) Frame();
    }
}

// A refusal does not stop the mode from starting. Accepting decides both the text and the target
// of the same call: 0 gives ID_DLG_1701 and ArcadeMode, 1 gives ID_DLG_1701_2 and TrainingMode.
TEST_F(MainMenuNetworkTest, FightRequestsOfflineAreRefusedAndTheTrainingVariantNamedSo) {
    const struct {
        const char* what;
        bool signedIn;
        bool online;
        int32_t accepting;
        const char* dialog;
        const char* scene;
    } rows[] = {
        {"offline", true, false, 0, "ID_DLG_1701", "ArcadeMode"},
        {"not signed in", false, true, 0, "ID_DLG_1701", "ArcadeMode"},
        {"offline, training variant", true, false, 1, "ID_DLG_1701_2", "TrainingMode"},
    };
    for (const auto& r : rows) {
        Arrivals().clear();
        Platform(r.signedIn, r.online);
        FightRequests(1, r.accepting, 1);
        MainMenu* menu = Start();
        ASSERT_NE(menu, nullptr) << r.what;
        menu->OnFightRequestDecided();
        EXPECT_EQ(Arrived(), r.scene) << r.what;
        EXPECT_EQ(Dialogs(menu), std::vector<std::string>{r.dialog}) << r.what;
        EXPECT_EQ(root_.validator.GetLoadCount(), 0) << r.what;
        EXPECT_EQ(progress_.GetFightRequest().Reserved, 0) << r.what;
        // Setting0 has to be cleared along with Reserved, since the next visit takes Reserved from
        // it and would switch the requests on again.
        EXPECT_EQ(progress_.GetFightRequest().Setting0, 0) << r.what;
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 50 && controller_->IsEmpty() == 0; ++i) Frame();
    }
}

TEST_F(MainMenuNetworkTest, QuitAnsweredWithTheFirstButtonEndsTheGame) {
    Afx::System platform;
    // The override makes the menu's exit request land on this local object, where its state and
    // code can be read. Quitting changes no scene, so there is no arrival to wait for.
    Afx::System::SetInstanceOverride(&platform);
    MainMenu* menu = Start();
    ASSERT_NE(menu, nullptr);
    menu->OnModeSelected(kModeQuit);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Dialogs(menu), std::vector<std::string>{"ID_DLG_QUIT"});
    EXPECT_EQ(platform.GetState(), Afx::kStateExitRequested);
    EXPECT_EQ(platform.GetExitCode(), 0);
    // Taken back before the local platform object goes out of scope, so that nothing in TearDown
    // can reach it.
    Afx::System::SetInstanceOverride(nullptr);
}

TEST_F(MainMenuNetworkTest, TheEditionMarkShowsOnEachPageAndFadesBetweenThem) {
    MainMenu* menu = Start();
    ASSERT_NE(menu, nullptr);
    // The mark keeps its requests as text in the order they came: it is loaded once the menu
    // starts and then shown for the first page.
    EXPECT_EQ(root_.edition.GetRequests().front(), "Load");
    ASSERT_GE(root_.edition.GetRequests().size(), 2u);
    EXPECT_EQ(root_.edition.GetRequests()[1], "Show 0") << "the first page shows it";
    menu->OnModeSelected(kModeVersus);
    // The outgoing effect ends at once without its movie: the mark fades out, then shows again.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(menu->GetCurrentPage(), 2);
    // A reference to the live list, not a copy. The last two entries are checked by their distance
    // from the end, so the test does not depend on how many requests came before the page change.
    const std::deque<std::string>& asked = root_.edition.GetRequests();
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[asked.size() - 2], "FadeOut");
    EXPECT_EQ(asked.back(), "Show 0");
    // The menu listens for online state changes while it runs. The count of 0 after it has left
    // shows that it took its listener away, so no notice can reach a scene that is gone.
    EXPECT_EQ(Comsys::GetOnlineStateNotifier()->GetListenerCount(), 1u);
    controller_->StopAll();
    for (int i = 0; i < 50 && controller_->IsEmpty() == 0; ++i) Frame();
    EXPECT_EQ(root_.edition.GetRequests().back(), "Cancel");
    EXPECT_EQ(Comsys::GetOnlineStateNotifier()->GetListenerCount(), 0u);
}

}  // namespace
}  // namespace Prelk::GameEvents
