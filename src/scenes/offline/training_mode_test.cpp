// The training mode under a small root controller: its flow tables, the settings it takes from
// the progress data, the battle's request, the road through the character select and the versus
// screen into the battle and back, the second player's join, and, with fight requests on, the
// hosted lobby, a challenger leading into the online match, and the refusal when going offline.
#include "scenes/offline/training_mode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/system/training_manager.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "scene/event_flow.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/intrusion_detector.h"
#include "scenes/offline/boot/screen_marks.h"
#include "scenes/offline/vs_mode_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;

// ---- flow tables ----

TEST(TrainingFlowTest, EachRowLeadsWithItsFades) {
    // The mode flag picks the table to search: true for the mode's own flow, false for the nested
    // pre-battle flow. Both can therefore be checked by one loop.
    struct Row {
        bool mode;
        Testing::FlowRowCase row;
    };
    // Exit 0 carries the player forward and exit 1 leaves. The two RankedMatchMode rows bring a
    // player back after a challenge: exit 0 to a new Battle, exit 1 to Terminal.
    const Row rows[] = {
        {true, {"PreBattle", 0, "Battle", "BLACK", 30.0f, "NOP", 1.0f}},
        {true, {"PreBattle", 1, "End", "", 0.0f, "", 0.0f}},
        {true, {"Battle", 0, "PreBattle", "BLACK", 60.0f, "BLACK", 60.0f}},
        {true, {"Battle", 1, "END", "", 0.0f, "", 0.0f}},
        {true, {"RankedMatchMode", 0, "Battle", "BLACK", 10.0f, "BLACK", 60.0f}},
        {true, {"RankedMatchMode", 1, "Terminal", "BLACK", 10.0f, "BLACK", 60.0f}},
        {false, {"CharaSelect", 0, "VersusFromChr", "NOP", 1.0f, "WHITE", 60.0f}},
        {false, {"CharaSelect", 1, "END", "", 0.0f, "", 0.0f}},
        {false, {"VersusFromChr", 0, "END", "BLACK", 1.0f, "NOP", 1.0f}},
    };
    for (const Row& r : rows) {
        // The trace names the scene and exit, because a failure inside the shared helper would not
        // show which row it came from.
        SCOPED_TRACE(testing::Message() << r.row.from << ", " << r.row.exit);
        Testing::ExpectFlowRow(r.mode ? kTrainingModeFlowTable : kTrainingPreBattleFlowTable, r.row);
    }
    // Training has no stage select.
    std::unique_ptr<Event::EventFlow, void (*)(Event::EventFlow*)> flow(
        Event::EventFlow::Create(nullptr, -1, nullptr), [](Event::EventFlow* f) { f->Release(); });
    // The flow is built without a controller, which is enough to load a table and look rows up.
    // Find gives null for a scene and exit that have no row.
    flow->Load(kTrainingPreBattleFlowTable);
    EXPECT_EQ(flow->Find("StageSelect", 0), nullptr);
}

// ---- settings, request and versus screen ----

TEST(TrainingSettingsTest, TheBattleTakesItsOptionsFromTheElevenWords) {
    // Each word holds 100 plus its own index, so a wrong value names the word it came from:
    // setting 2 must read 110 (word 10) with the latest edition and 101 (word 1) without it.
    Game::ProgressData::BattleSettings words;
    for (int32_t i = 0; i < 11; ++i) words[static_cast<size_t>(i)] = 100 + i;
    Game::Battle::Training::Manager* manager = Game::Battle::Training::Manager::GetInstance();
    for (bool latest : {true, false}) {
        SCOPED_TRACE(latest ? "latest edition" : "earlier editions");
        // The manager is a shared instance. Without a reset here, the second pass could not tell a
        // setting it wrote from one left by the first, and the defaults expected of settings 0, 5
        // and 11 could be stale values.
        manager->Reset();
        ApplyTrainingSettings(words, latest, manager);
        // setting -> word; settings 0, 5 and 11 keep their defaults.
        const int32_t expected[13] = {0,   100, latest ? 110 : 101, 102, 103, 8,  104,
                                      105, 106, 107,                108, 1,   109};
        for (int32_t s = 0; s < 13; ++s) EXPECT_EQ(manager->GetSetting(s), expected[s]) << s;
    }
    // Puts the defaults back, so that tests which run later in the same process do not start with
    // values from 100 upwards.
    manager->Reset();
}

TEST(TrainingRequestTest, RulesAndPlayersOfTheTrainingBattle) {
    // The request comes from a factory and is given back through Destroy, so the pointer needs its
    // own deleter in place of a plain delete.
    std::unique_ptr<Game::Request, void (*)(Game::Request*)> request(
        Game::Request::Create(nullptr, -1), [](Game::Request* r) { r->Destroy(); });
    ASSERT_NE(request, nullptr);
    PlayerSelection players[2];
    // The positions matter: for player 1, byte 0 (12) becomes the fighter, byte 1 (2) the costume,
    // byte 2 (3) the color, byte 4 (4) Selection3 and byte 6 (1) FinishSelect. Those five values
    // differ from one another, so swapping two of them fails a check.
    const int8_t chosen[2][9] = {{12, 2, 3, 9, 4, 5, 1, 6, 13}, {30, 1, 0, 0, 2, 0, 0, 0, 14}};
    for (int32_t side = 0; side < 2; ++side) {
        for (int i = 0; i < 9; ++i) players[side].bytes[i] = chosen[side][i];
        players[side].valid = 1;
    }
    TrainingRequestInputs in;
    // Differs from the default of 14, so a 13 in the rule shows that the input was read.
    in.regulation = 13;
    // Gives 0 for fighter 12 and 1 for the others, so a VoiceFlag of 0 for player 1 proves that
    // the callback was asked about that player's fighter. The lambda must stay without captures,
    // since the field is a plain function pointer.
    in.voiceFlag = [](int32_t fighter) { return fighter == 12 ? 0 : 1; };
    Game::Pause::TrainingPauseMenuManager pauseMenu;
    in.pauseMenu = &pauseMenu;
    FillTrainingRequest(request.get(), players, in);
    EXPECT_EQ(request->GetPauseMenuManager(), &pauseMenu);
    const Game::BattleSetup& s = *request->GetSetup();
    EXPECT_EQ(s.Block.Rule.RoundCount, 0);
    // The raw time keeps the seconds above 16 lower bits: 99 << 16 is 6488064.
    EXPECT_EQ(s.Block.Rule.TimeLimit.raw, 99 << 16);
    EXPECT_EQ(s.Block.Rule.BattleKind, Game::kBattleKindTraining);
    EXPECT_EQ(s.Block.Rule.ComDifficulty, 3);
    EXPECT_EQ(s.Block.Rule.RuleRegulation, 13);
    EXPECT_EQ(s.Block.Stage, 0);
    EXPECT_EQ(s.Block.BgmId, Game::StageToBgmId(0));
    EXPECT_EQ(s.Block.BattleParam49, 1);
    EXPECT_EQ(s.Players[0].ControlKind, Game::kControlLocal);
    // Player 2 has a valid selection here and is still computer controlled: the dummy's control
    // does not depend on who chose the character.
    EXPECT_EQ(s.Players[1].ControlKind, Game::kControlComputer);
    EXPECT_EQ(s.Players[0].Fighter, 12);
    EXPECT_EQ(s.Players[0].Costume, 2);
    EXPECT_EQ(s.Players[0].Color, 3);
    EXPECT_EQ(s.Players[0].Selection3, 4);
    EXPECT_EQ(s.Players[0].FinishSelect, 1);
    EXPECT_EQ(s.Players[0].Regulation, 13);
    EXPECT_EQ(s.Players[0].VoiceFlag, 0);
    EXPECT_EQ(s.Players[1].Fighter, 30);
    // Both sides must carry the same behaviour values, the human player as well as the dummy.
    for (int32_t side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_EQ(s.Players[side].BehaviourSettings[26], 8);
        EXPECT_EQ(s.Players[side].BehaviourSettings[28], 8);
        EXPECT_EQ(s.Players[side].BehaviourSettings[30], 0);
        EXPECT_EQ(s.Players[side].BehaviourSettings[33], 0);
        EXPECT_EQ(s.Players[side].SpecialFlag, 0);
    }
    // A side without a selection still gets the training's table.
    players[1].valid = 0;
    // The same request is filled a second time. Filling resets it first, so the 8 read below comes
    // from this call and is not left over from the one above.
    FillTrainingRequest(request.get(), players, in);
    EXPECT_EQ(request->GetSetup()->Players[1].BehaviourSettings[26], 8);
}

TEST(TrainingVersusTest, TheScreenShowsTheEditionsAndTheTrainingStage) {
    PlayerSelection players[2];
    players[0].bytes[0] = 3;
    players[0].valid = 1;
    struct Case {
        int previous, latest;
        uint32_t flags;
    };
    // The two edition flags combine: 0x1400 for the previous edition and 0x6000 for the latest
    // give 0x7400 together, and neither gives 0. The stage code must be the same in all four
    // cases.
    for (const Case c : {Case{1, 1, 0x7400}, Case{0, 1, 0x6000}, Case{1, 0, 0x1400},
                         Case{0, 0, 0}}) {
        const Versus::MatchInfo info = MakeTrainingMatchInfo(players, c.previous, c.latest);
        EXPECT_EQ(info.extraFlags, c.flags);
        EXPECT_STREQ(info.stageCode, Game::GetStageCode(0));
        // No settings record is copied.
        for (int32_t word : info.settings) EXPECT_EQ(word, 0);
    }
}

// ---- the mode ----

class TrainingHost final : public IMatchmakingHost {
public:
    FightRequestSettings settings;  // off
    bool online = true;
    // Holds the last icon request: -1 before the first call, then 1 for shown and 0 for hidden.
    int32_t icon = -1;
    // Stays true once the icon has been shown, even if it is hidden later. Tests with fight
    // requests off check this, because icon alone cannot tell "never shown" from "shown, then
    // hidden".
    bool everShown = false;
    FightRequestSettings GetSettings() override { return settings; }
    bool IsOnline() override { return online; }
    bool IsVersusBattle() override { return false; }
    void GetValidator(int32_t points[3], float* value) override {
        points[0] = points[1] = points[2] = 0;
        *value = 0.0f;
    }
    int32_t GetSelectedIcon() override { return 0; }
    int32_t GetEditionLevel() override { return 0; }
    void SetNetIcon(bool shown) override {
        icon = shown ? 1 : 0;
        everShown = everShown || shown;
    }
};

// The root's dialog services and the battle's dialog movies.
class TrainingRoot final : public IRootServices {
public:
    // Both pointers are borrowed from the fixture, which fills them in SetUp before this object is
    // installed as the root services.
    MessageBoxUtil* dialogs = nullptr;
    MessageBoxResource* resource = nullptr;
    NetIcon icon;
    MessageBoxUtil* GetMessageBox() override { return dialogs; }
    MessageBoxUtil* GetOverlayMessageBox() override { return nullptr; }
    MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() override { return nullptr; }
    MessageBoxResource* GetMessageBoxResource() override { return resource; }
    NavigationResource* GetNavigationResource() override { return nullptr; }
    Event::IEventIdleScene* GetIdleScene() override { return nullptr; }
    Game::UserResource* GetUserResource() override { return nullptr; }
    Game::Menu::SoundPlayerManager* GetMenuSounds() override { return nullptr; }
    Game::Menu::Character* GetMenuPortraits() override { return nullptr; }
    UpdateInfo::UpdateInfo* GetUpdateInfo() override { return nullptr; }
    NetUtil::MatchValidator* GetMatchValidator() override { return nullptr; }
    NetUtil::TitleStorageConf* GetTitleStorage() override { return nullptr; }
    void GetBattleDisplayOptions(BattleDisplayOptions* out) override { *out = {}; }
    int32_t GetFighterVoiceFlag(int32_t) override { return 1; }
    NetIcon* GetNetIcon() override { return &icon; }
};

class TrainingModeTest : public Testing::VsModeTest {
protected:
    // The base fixture is set up first, since the steps below use what it provides, such as the
    // data directory, the dialogs and the controller. The sessions, detector, pads and notifier
    // are shared by the whole process, so they are brought to a known state before the mode is
    // created.
    void SetUp() override {
        VsModeTest::SetUp();
        // The training battle waits for its pause menu's movie.
        dir_.Write("ui/pause_menu/training.emz",
                   Testing::MovieArchive("pause_menu.gfx", Testing::kLoadReportingMovie));
        Ssnsys::ResetSessionsForTesting();
        ReleaseIntrusionDetector();
        SetPauseResumeRequest(0);
        // A fixed seed makes the random draws the same on each run.
        Eva::EmRandom::GetInstance().SetSeed(77);
        // Online has to be set beforehand, so that a later SetOnline(false) is a real change of
        // state for the listener.
        Comsys::GetOnlineStateNotifier()->SetOnline(true);
        root_.dialogs = &dialogs_;
        root_.resource = dialogMovies_.GetResource();
        SetRootServices(&root_);
        TrainingMode::SetMatchmakingHost(&host_);
        Pad::System::GetInstance()->SetJoinRequest(0);
        // This row gives the mode somewhere to go: its exit 0 leads to MainMenu, the arrival that
        // the tests of leaving wait for.
        controller_->GetEventFlow()->Load("TrainingMode, 0, MainMenu\n");
        controller_->RegisterCreator("TrainingMode", &Event::CreateScene<TrainingMode>);
    }
    // The base is torn down while the host and root services are still installed, so whatever it
    // runs can still reach them. They must be uninstalled here, because host_ and root_ are
    // members that die with the fixture.
    void TearDown() override {
        VsModeTest::TearDown();
        Pad::System::GetInstance()->SetJoinRequest(0);
        TrainingMode::SetMatchmakingHost(nullptr);
        SetRootServices(nullptr);
        Comsys::GetOnlineStateNotifier()->SetOnline(false);
        ReleaseIntrusionDetector();
        Ssnsys::ResetSessionsForTesting();
        SetPauseResumeRequest(0);
    }
    // A frame of the sessions' work, then the scenes'.
    void TrainingFrame() {
        // Sessions go first, so the scenes see a lobby that opened or a member who joined in the
        // same frame.
        Ssnsys::UpdateSessions();
        Frame();
    }
    // Looks at the deepest scene before each frame, so it steps nothing when that scene is already
    // there. The check after the loop covers the last frame.
    bool TrainingUntil(const char* name, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (Deepest() == name) return true;
            TrainingFrame();
        }
        return Deepest() == name;
    }
    // Returns void because the ASSERT macros need it. Settings for the host must be in place
    // before this call, as the mode and the battle are created in it.
    void RunToTrainingBattle() {
        ASSERT_EQ(controller_->ChangeEvent("TrainingMode", 0, 0, 0), 1);
        controller_->ActivateNext();
        ASSERT_TRUE(TrainingUntil("CharaSelect"));
        // The scene's name appears before its control accepts input. The loop waits for the
        // selecting state, so that the press below is not lost; select and control may each be
        // null until then.
        for (int i = 0; i < 400; ++i) {
            const TrainingCharaSelect* select = Current<TrainingCharaSelect>();
            CharaSelect::Control* control = select != nullptr ? select->GetControl() : nullptr;
            if (control != nullptr && control->GetState() == CharaSelect::kStateSelecting) break;
            TrainingFrame();
        }
        Press(Pad::A);
        ASSERT_TRUE(TrainingUntil("Battle"));
        Press(0);
        // The name "Battle" alone does not prove the type, so the typed lookup confirms that this
        // is the training's battle scene.
        ASSERT_NE(Current<TrainingBattle>(), nullptr);
    }
    // Replaces the whole settings record. A test that wants one field different must change it
    // after this call and before the battle is reached.
    static void FightRequestsOn(TrainingHost* host) {
        host->settings = FightRequestSettings{true, 1, 1, 1, 0, 1, 0, 0};
    }

    TrainingHost host_;
    TrainingRoot root_;
};

TEST_F(TrainingModeTest, TheRoadLeadsThroughTheSelectsIntoTheBattleAndItsExitsBack) {
    RunToTrainingBattle();
    EXPECT_EQ(battle_.setups, 1);
    EXPECT_EQ(battle_.setup.Block.Rule.BattleKind, Game::kBattleKindTraining);
    EXPECT_EQ(battle_.setup.Players[1].ControlKind, Game::kControlComputer);
    // The battle opens the scene's own training pause menu, loaded before the battle started.
    EXPECT_EQ(battle_.setup.Block.PauseMenu, &Current<TrainingBattle>()->GetPauseMenu());
    EXPECT_TRUE(Current<TrainingBattle>()->GetPauseMenu().GetMenu().IsLoaded());
    EXPECT_TRUE(Current<TrainingMode>()->GetSelection(0).valid != 0);
    // Fight requests off: no session, no search, no icon.
    EXPECT_FALSE(Ssnsys::GetSessionHolder()->IsAnySessionActive());
    // Asks whether the icon was ever shown, since a request to hide it would be harmless here.
    EXPECT_FALSE(host_.everShown);
    // The pause menu's character change: back to the character select.
    battle_.finished = true;
    // Result 4 takes the battle's exit 0, back to PreBattle; result 3 further down takes exit 1,
    // which ends the mode.
    battle_.resultCode = 4;
    ASSERT_TRUE(TrainingUntil("CharaSelect"));
    // Matches the 60 frames of black in the flow table's row for Battle, exit 0.
    EXPECT_EQ(battle_.fades.back(), 60.0f);
    // Cleared before the next battle starts, which would otherwise find itself finished at once.
    battle_.finished = false;
    Press(Pad::A);
    ASSERT_TRUE(TrainingUntil("Battle"));
    Press(0);
    // Leaving: the mode ends, the main menu comes.
    Arrivals().clear();
    battle_.finished = true;
    battle_.resultCode = 3;
    for (int i = 0; i < 300 && Arrivals().empty(); ++i) TrainingFrame();
    ASSERT_FALSE(Arrivals().empty());
    EXPECT_EQ(Arrivals().front().name, "MainMenu");
    EXPECT_FALSE(Ssnsys::GetSessionHolder()->IsAnySessionActive());
}

TEST_F(TrainingModeTest, AfterADeviceResetBothPlayersAreAskedToPressInTurn) {
    RunToTrainingBattle();
    TrainingBattle* battle = Current<TrainingBattle>();
    MessageBoxUtil* dialogs = battle->GetDialogs();
    ASSERT_NE(dialogs, nullptr);
    // What the training options leave when the dummy was the second player's controller.
    Pad::System* pads = Pad::System::GetInstance();
    // Setting the request directly stands in for the device change, so the test does not need to
    // open the pause menu.
    pads->SetJoinRequest(1);
    for (int i = 0; i < 5; ++i) TrainingFrame();
    EXPECT_TRUE(Current<TrainingMode>()->IsJoining());
    // The prompt may still be queued or already be on screen, and either handle counts. These are
    // the battle's own dialogs, not the root's.
    ASSERT_NE(dialogs->GetRequestHandle() | dialogs->GetCurrentHandle(), 0);
    EXPECT_EQ(battle->GetJoinState(), 0);
    // Player 1 presses: the next prompt is player 2's.
    Pad::System::GetInstance()->ResetInput(0, kTrainingJoinButtons & 0x1000, 0, 0, 0);
    TrainingFrame();
    Press(0);
    // The join state tells whose press is awaited: 0 for player 1, 1 for player 2. It returns to 0
    // at the end, ready for another request.
    EXPECT_EQ(battle->GetJoinState(), 1);
    for (int i = 0; i < 5; ++i) TrainingFrame();
    Pad::System::GetInstance()->ResetInput(0, kTrainingJoinButtons & 0x40, 0, 0, 0);
    TrainingFrame();
    Press(0);
    // Both pressed: once no prompt is left, the join request is done with.
    for (int i = 0; i < 60 && pads->GetJoinRequest() != 0; ++i) TrainingFrame();
    EXPECT_EQ(pads->GetJoinRequest(), 0);
    EXPECT_EQ(battle->GetJoinState(), 0);
    EXPECT_FALSE(Current<TrainingMode>()->IsJoining());
}

TEST_F(TrainingModeTest, AChallengerSuspendsTheTrainingAndLeadsIntoTheRankedMatch) {
    FightRequestsOn(&host_);
    RunToTrainingBattle();
    // The battle hosts its lobby; once it opens, the icon shows.
    for (int i = 0; i < 10; ++i) TrainingFrame();
    Ssnsys::Session* hosted = Ssnsys::GetEmbeddedSessionHolder()->GetHostSession();
    ASSERT_EQ(hosted->GetState(), Ssnsys::kSessionInLobby);
    EXPECT_TRUE(hosted->IsJoinable());
    EXPECT_EQ(host_.icon, 1);
    ASSERT_NE(GetIntrusionDetector(), nullptr);
    EXPECT_TRUE(GetIntrusionDetector()->IsEnabled());
    // A challenger joins: the training's tasks stop and the ranked match comes.
    hosted->AddRemoteMember();
    TrainingFrame();
    // Counted after the frame that notices the challenger, since the battle may still update in
    // that one. From here on the count must stand still.
    const int32_t updates = battle_.updates;
    for (int i = 0; i < 3; ++i) TrainingFrame();
    EXPECT_EQ(battle_.updates, updates);  // the battle's update is suspended
    // Detection and icon are both off while the notice runs, so a second challenger is not
    // announced on top of the first.
    EXPECT_FALSE(GetIntrusionDetector()->IsEnabled());
    EXPECT_EQ(host_.icon, 0);
    ASSERT_TRUE(TrainingUntil("RankedMatchMode", 400));
    // Its end (exit 0) gives a new training battle.
    ASSERT_TRUE(TrainingUntil("Battle", 600));
    // Two setups mean that the battle was built anew after the match; the suspended one was not
    // resumed.
    EXPECT_EQ(battle_.setups, 2);
}

TEST_F(TrainingModeTest, AChallengerWithoutASceneToMeetLeavesTheLobbyAndTrainingGoesOn) {
    FightRequestsOn(&host_);
    // Must follow FightRequestsOn, which would overwrite it. The lobby still opens with this
    // value; the difference shows when a challenger arrives.
    host_.settings.matchType = 0;  // no match type: no scene is named for it
    RunToTrainingBattle();
    for (int i = 0; i < 10; ++i) TrainingFrame();
    Ssnsys::Session* hosted = Ssnsys::GetEmbeddedSessionHolder()->GetHostSession();
    ASSERT_EQ(hosted->GetState(), Ssnsys::kSessionInLobby);
    hosted->AddRemoteMember();
    TrainingFrame();
    // The suspended tasks run again: the battle updates, nothing replaces it.
    const int32_t updates = battle_.updates;
    for (int i = 0; i < 3; ++i) TrainingFrame();
    // The opposite of the suspended case: the count has to grow, which proves that the task groups
    // were resumed after the failed challenge.
    EXPECT_GT(battle_.updates, updates);
    EXPECT_FALSE(Current<TrainingMode>()->IsShowingChallenger());
    EXPECT_EQ(Deepest(), "Battle");
    // The lobby was left; the battle hosts a new one, alone, and shows the icon again.
    for (int i = 0; i < 10; ++i) TrainingFrame();
    // The holder's session object is used again for the new lobby, so the same pointer is still
    // good. A member count of 1 shows that the challenger did not carry over from the old lobby.
    EXPECT_EQ(hosted->GetState(), Ssnsys::kSessionInLobby);
    EXPECT_EQ(hosted->GetMemberCount(), 1);
    EXPECT_EQ(host_.icon, 1);
    ASSERT_NE(GetIntrusionDetector(), nullptr);
    EXPECT_TRUE(GetIntrusionDetector()->IsEnabled());
}

TEST_F(TrainingModeTest, TheRankedMatchsExitOneEndsTheModeThroughTheTerminal) {
    FightRequestsOn(&host_);
    RunToTrainingBattle();
    for (int i = 0; i < 10; ++i) TrainingFrame();
    Ssnsys::GetEmbeddedSessionHolder()->GetHostSession()->AddRemoteMember();
    ASSERT_TRUE(TrainingUntil("RankedMatchMode", 400));
    Arrivals().clear();
    // The ranked match runs in the mode's child controller, so the exit has to be requested there
    // and not on the root controller.
    Event::IEventController* child = Current<TrainingMode>()->GetChildController();
    // The first argument is the exit code: 1 follows the row to Terminal, whereas 0 would start
    // another training battle.
    child->ExitCurrent(1, 0, 0, 0, 1);
    for (int i = 0; i < 400 && Arrivals().empty(); ++i) TrainingFrame();
    ASSERT_FALSE(Arrivals().empty());
    EXPECT_EQ(Arrivals().front().name, "MainMenu");
}

TEST_F(TrainingModeTest, GoingOfflineRefusesTheFightRequestsWithADialog) {
    FightRequestsOn(&host_);
    RunToTrainingBattle();
    for (int i = 0; i < 10; ++i) TrainingFrame();
    Comsys::GetOnlineStateNotifier()->SetOnline(false);
    // Checked without a frame in between: the notifier calls the listener inside SetOnline, so the
    // refusal has begun and the icon is hidden by the time it returns.
    EXPECT_TRUE(Current<TrainingMode>()->IsRefusing());
    EXPECT_EQ(host_.icon, 0);
    // The refusal appears in the root's message box, dialogs_, and not in the one the battle owns
    // for its join prompts. It needs a few frames to come up.
    for (int i = 0; i < 5 && dialogs_.GetCurrentHandle() == 0; ++i) TrainingFrame();
    ASSERT_NE(dialogs_.GetCurrentHandle(), 0);
    AnswerDialog(true);
    // The refusal ends before the dialog has finished closing, so the two are waited for
    // separately.
    for (int i = 0; i < 30 && Current<TrainingMode>()->IsRefusing(); ++i) TrainingFrame();
    EXPECT_FALSE(Current<TrainingMode>()->IsRefusing());
    // The dialog closes and gives the pads back.
    for (int i = 0; i < 60 && dialogs_.GetCurrentHandle() != 0; ++i) TrainingFrame();
    EXPECT_EQ(dialogs_.GetCurrentHandle(), 0);
}

TEST_F(TrainingModeTest, WithFightRequestsOffGoingOfflineShowsNothing) {
    RunToTrainingBattle();
    // The state change still happens; with fight requests off there is nothing to refuse, so the
    // flag stays false at once.
    Comsys::GetOnlineStateNotifier()->SetOnline(false);
    EXPECT_FALSE(Current<TrainingMode>()->IsRefusing());
    // Gives a dialog time to appear before its absence is checked; the refusal test allows five
    // frames for that, this one ten.
    for (int i = 0; i < 10; ++i) TrainingFrame();
    EXPECT_EQ(dialogs_.GetCurrentHandle(), 0);
    EXPECT_FALSE(host_.everShown);
}

}  // namespace
}  // namespace Prelk::GameEvents
