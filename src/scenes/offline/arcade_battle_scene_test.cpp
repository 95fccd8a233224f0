// The arcade's own scenes under the arcade mode, with the battle's results scripted: a whole
// run to its end and the closing scenes, a continue, a game over, the replay kept through a
// slow save, and the versus screen's sessions with fight requests on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/session/session_holder.h"
#include "scenes/offline/arcade_battle.h"
#include "scenes/offline/arcade_mode.h"
#include "scenes/offline/arcade_scenes.h"
#include "scenes/offline/intrusion_detector.h"
#include "scenes/offline/training_matchmaking.h"
#include "scenes/offline/vs_mode_test_support.h"

namespace Prelk::GameEvents {
namespace {

// Fight requests of a ranked match, online, with a validator of known points.
class OnlineHost final : public IMatchmakingHost {
public:
    FightRequestSettings GetSettings() override {
        FightRequestSettings s;
        s.enabled = enabled;
        s.matchType = kMatchRanked;
        return s;
    }
    bool IsOnline() override { return true; }
    bool IsVersusBattle() override { return false; }
    void GetValidator(int32_t points[3], float* value) override {
        points[0] = 1000;
        points[1] = 2000;
        points[2] = 3000;
        *value = 0.5f;
    }
    int32_t GetSelectedIcon() override { return 0; }
    int32_t GetEditionLevel() override { return 2; }
    void SetNetIcon(bool shown) override { icon = shown; }
    bool enabled = false;
    bool icon = false;
};

// Drives the real arcade scenes frame by frame while battle_ stands in for the fight. The helpers
// build on each other: Step advances one frame and logs the scene name, Until waits for a name,
// Decide and StartArcade get a run going, and FightTo scripts each battle's result.
class ArcadeSceneTest : public Testing::VsModeTest {
protected:
    void SetUp() override {
        VsModeTest::SetUp();
        dir_.Write("ui/pause_menu/arcade.emz",
                   Testing::MovieArchive("pause_menu.gfx", Testing::kLoadReportingMovie));
        // The flow line names MainMenu after ArcadeMode, and the tests that play to the end wait
        // for that name.
        controller_->GetEventFlow()->Load("ArcadeMode, 0, MainMenu\n");
        controller_->RegisterCreator("ArcadeMode", &Event::CreateScene<ArcadeMode>);
        // A route without bonus stages; replays are kept.
        progress_.SetArcadeWord(3, 0);
        // A fixed seed makes draws from the shared generator repeat from run to run, so the waits
        // and the expected stages do not vary.
        Eva::EmRandom::GetInstance().SetSeed(5);
        Ssnsys::ResetSessionsForTesting();
        ReleaseIntrusionDetector();
        // The three setters keep a static pointer to host_, which is a member of this fixture.
        // TearDown has to clear them, or the next test would start with pointers to a destroyed
        // object.
        ArcadeMode::SetMatchmakingHost(&host_);
        ArcadeVersus::SetMatchmakingHost(&host_);
        ArcadeBattle::SetMatchmakingHost(&host_);
        Pad::System* pads = Pad::System::GetInstance();
        pads->SetDeviceKind(0, Pad::kPadKindKeyboard);
        pads->AssignDevice(0, 0);
        pads->SetJoined(0, 1);
    }
    void TearDown() override {
        VsModeTest::TearDown();
        ArcadeMode::SetMatchmakingHost(nullptr);
        ArcadeVersus::SetMatchmakingHost(nullptr);
        ArcadeBattle::SetMatchmakingHost(nullptr);
        ReleaseIntrusionDetector();
        Ssnsys::ResetSessionsForTesting();
    }
    // Sessions are updated before the frame, so the scenes of that frame see the new session
    // state. Names are logged only when they change: Battle, Battle, Terminal gives two entries in
    // seen_, and a scene that comes and goes within one frame leaves none.
    void Step() {
        Ssnsys::UpdateSessions();
        Frame();
        const std::string now = Deepest();
        if (seen_.empty() || seen_.back() != now) seen_.push_back(now);
    }
    // The name is checked before each step, so a scene already shown costs no frame. The check
    // after the loop counts the scene that the last permitted step brought up.
    bool Until(const char* name, int limit = 900) {
        for (int i = 0; i < limit; ++i) {
            if (Deepest() == name) return true;
            Step();
        }
        return Deepest() == name;
    }
    // Until the arcade's character select takes input.
    void ArcadeSelectReady() {
        // Both the scene and its control may still be null while the select is coming up, so each
        // is tested before use. FAIL returns without a value, which is why this helper is void and
        // reports through the test result.
        for (int i = 0; i < 400; ++i) {
            const ArcadeCharaSelect* select = Current<ArcadeCharaSelect>();
            CharaSelect::Control* control = select != nullptr ? select->GetControl() : nullptr;
            if (control != nullptr && control->GetState() == CharaSelect::kStateSelecting) return;
            Step();
        }
        FAIL() << "the character select never took input";
    }
    // Decides in the select that is shown, until the scene after it comes.
    void Decide(const char* next) {
        ArcadeSelectReady();
        Press(Pad::A);
        ASSERT_TRUE(Until(next)) << Deepest();
        // The press is cleared only once the next scene is up, so the steps that follow do not
        // begin with A still given.
        Press(0);
    }
    void StartArcade() {
        ASSERT_EQ(controller_->ChangeEvent("ArcadeMode", 0, 0, 0), 1);
        controller_->ActivateNext();
        ASSERT_TRUE(Until("CharaSelect"));
    }
    // Waits for a battle that runs, then ends it with the winner and result kind.
    void FightTo(int32_t winner, int32_t kind, bool leaves = true) {
        // Both conditions are needed: the battle object must exist and its scene must be the
        // deepest one. The extra Step after the wait gives the battle a frame to run before it is
        // ended.
        for (int i = 0; i < 900 && (ArcadeBattle::GetActive() == nullptr || Deepest() != "Battle");
             ++i)
            Step();
        ASSERT_NE(ArcadeBattle::GetActive(), nullptr) << Deepest();
        Step();
        battle_.EndBattle(winner);
        battle_.result.resultValue = kind;
        Game::Battle::BattleResultSide& own = battle_.result.sides[0];
        // Statistics of a run good enough for the first sub-boss: level 1 in every battle.
        ++wins_;
        // The kind and these words go straight into the scripted result after EndBattle and before
        // the next Step, so the scene reads them complete. wins_ counts scripted battles, lost
        // ones too: in the third call word 57 is 3 while word 48 is still 1.
        own.setup.ExtraWords[57] = wins_;
        own.setup.ExtraWords[48] = 1;
        // With leaves false the result stays in place and the caller steps on by itself, as the
        // slow save test does to watch the battle being held.
        if (!leaves) return;
        for (int i = 0; i < 300 && Deepest() == "Battle"; ++i) Step();
        ASSERT_NE(Deepest(), "Battle");
        // The next battle starts afresh.
        battle_.finished = false;
        battle_.flowState = 0;
        battle_.result = Game::Battle::BattleResult{};
    }
    // Dereferences the active mode and the entry without a check, so it may be called only while
    // the arcade mode is running.
    Arcade::PlayerEntry& Entry(int32_t side) { return *ArcadeMode::GetActive()->GetPlayerEntry(side); }
    // Looks for the names as a subsequence: other scenes may lie between them, but the order must
    // hold. With Battle, Terminal, Gameover, MainMenu seen, asking for Terminal then MainMenu
    // succeeds and the reverse order fails.
    bool Saw(const std::vector<std::string>& order) {
        size_t at = 0;
        for (const std::string& name : seen_)
            if (at < order.size() && name == order[at]) ++at;
        return at == order.size();
    }

    OnlineHost host_;
    std::vector<std::string> seen_;
    int32_t wins_ = 0;
};

TEST_F(ArcadeSceneTest, AWholeRunLeadsThroughTheBossesAndTheClosingScenesToTheMenu) {
    StartArcade();
    // A new player's run begins with the prologue.
    Decide("Prologue");
    ASSERT_TRUE(Until("VersusFromBtl"));
    std::vector<int32_t> kinds;
    // Twelve rounds are more than the nine battles expected, so a run that never ends shows up as
    // a wrong count instead of a hang.
    for (int battle = 0; battle < 12 && ArcadeMode::GetActive() != nullptr; ++battle) {
        for (int i = 0; i < 900 && ArcadeBattle::GetActive() == nullptr; ++i) Step();
        if (ArcadeBattle::GetActive() == nullptr) break;
        // The kind is taken before the fight, because recording the result moves the run on and
        // replaces its current stage.
        kinds.push_back(Entry(0).run->current.kind);
        const Game::BattleSetup* setup = ArcadeBattle::GetActive()->GetRequest()->GetSetup();
        EXPECT_EQ(setup->Players[0].SpecialFlag, battle == 0 ? 1 : 0) << battle;
        EXPECT_EQ(setup->Players[1].ControlKind, Game::kControlComputer);
        FightTo(0, kArcadeResultWon);
        // FightTo returns on the first scene after the battle, which may already be the ending.
        if (Deepest() == "Ending") break;
        ASSERT_TRUE(Until("VersusFromBtl") || Until("Ending")) << Deepest();
    }
    // Seven normal or rival stages come first, then the final boss at index 7 and the sub-boss at
    // index 8. The sub-boss depends on the statistics that FightTo writes.
    ASSERT_EQ(kinds.size(), 9u);
    EXPECT_EQ(kinds[7], Arcade::kStageFinalBoss);
    EXPECT_EQ(kinds[8], Arcade::kStageSubBoss);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(kinds[i] == Arcade::kStageNormal || kinds[i] == Arcade::kStageRival) << i;
    ASSERT_TRUE(Until("MainMenu", 2400)) << Deepest();
    EXPECT_TRUE(Saw({"Ending", "Credit", "TFP", "Gameover", "Terminal", "MainMenu"}));
    EXPECT_TRUE(progress_.IsItemUnlocked(597));
    const int32_t fighter = battle_.setup.Players[0].Fighter;
    EXPECT_EQ(progress_.GetPlayerRecord().GetFighterWord(fighter, Game::PlayerRecord::kBestDifficulty),
              3);
    // One replay is stored for each of the nine battles, and the zero image count below shows that
    // every image built for them was released again.
    EXPECT_EQ(battle_.stored.size(), 9u);
    EXPECT_EQ(battle_.storedKind, kArcadeReplayKind);
    for (const uint32_t flags : battle_.saves) EXPECT_EQ(flags, kArcadeReplaySaveFlags);
    EXPECT_EQ(battle_.imagesAlive, 0);
}

TEST_F(ArcadeSceneTest, AContinueGoesBackToTheSelectWithoutPrologueAndMeetsTheSameOpponent) {
    StartArcade();
    Decide("Prologue");
    for (int i = 0; i < 900 && ArcadeBattle::GetActive() == nullptr; ++i) Step();
    ASSERT_NE(ArcadeBattle::GetActive(), nullptr);
    // Opponent and stage are copied now because the run object changes with the recorded result.
    // After the continue they must come back equal, with one loss counted.
    const int8_t opponent = Entry(0).run->current.opponent;
    const int8_t stage = Entry(0).run->current.stage;
    FightTo(1, kArcadeResultChallengerOver);
    ASSERT_TRUE(Until("CharaSelect"));
    // The returning player skips the prologue.
    Decide("VersusFromChr");
    EXPECT_EQ(Entry(0).run->current.opponent, opponent);
    EXPECT_EQ(Entry(0).run->current.stage, stage);
    EXPECT_EQ(Entry(0).run->progress.losses, 1);
    ASSERT_TRUE(Until("Battle"));
}

TEST_F(ArcadeSceneTest, ALossWithoutContinueEndsTheGame) {
    StartArcade();
    Decide("Prologue");
    FightTo(1, kArcadeResultLost);
    ASSERT_TRUE(Until("MainMenu", 1200)) << Deepest();
    EXPECT_TRUE(Saw({"Terminal", "MainMenu"}));
    // seen_ covers the whole test, so this rules out an ending at any point of the run, not just
    // at its close.
    EXPECT_FALSE(Saw({"Ending"}));
}

TEST_F(ArcadeSceneTest, TheReplayImageStaysUntilTheSlowSaveIsDone) {
    StartArcade();
    Decide("Prologue");
    // The save is made busy before the battle ends, so it can't complete in the frames that
    // FightTo itself steps.
    battle_.saveBusy = true;
    FightTo(0, kArcadeResultWon, false);
    // Long past the step's own wait, the save data controller may still write from the image:
    // the battle is not let go meanwhile.
    for (int i = 0; i < kArcadeReplaySaveWait + 200; ++i) Step();
    // The replay is already handed over once, yet its one image is alive and nothing pending has
    // been cleared. Releasing the image at this point would take the memory away from a write in
    // progress.
    ASSERT_EQ(battle_.stored.size(), 1u);
    EXPECT_EQ(battle_.imagesAlive, 1);
    EXPECT_EQ(battle_.pendingCleared, 0);
    battle_.saveBusy = false;
    ASSERT_TRUE(Until("VersusFromBtl", 1200));
    EXPECT_EQ(battle_.imagesAlive, 0);
    EXPECT_GT(battle_.pendingCleared, 0);
}

TEST_F(ArcadeSceneTest, NoReplayIsStoredWithSavingOffOrASidePlayedBack) {
    progress_.SetArcadeWord(Game::ProgressData::kArcadeReplayWord, 0);
    StartArcade();
    Decide("Prologue");
    FightTo(0, kArcadeResultWon);
    EXPECT_TRUE(battle_.stored.empty());
    // Saving is turned on again so that the played-back side alone has to hold the second replay
    // back. No image is even built for either battle.
    progress_.SetArcadeWord(Game::ProgressData::kArcadeReplayWord, 1);
    battle_.playedBack[1] = true;
    FightTo(0, kArcadeResultWon);
    EXPECT_TRUE(battle_.stored.empty());
    EXPECT_EQ(battle_.imagesBuilt, 0);
}

TEST_F(ArcadeSceneTest, ABattleAgainstTheComputerEndsTheSharedInput) {
    StartArcade();
    Decide("Prologue");
    for (int i = 0; i < 900 && ArcadeBattle::GetActive() == nullptr; ++i) Step();
    Pad::System* pads = Pad::System::GetInstance();
    // Shared input is switched on only once a battle is active, so the checks below see what the
    // battle's end does to it.
    pads->SetSharedInput(1);
    // The computer wins: the battle makes it the menu player, and its stop gives the menus back
    // to player 1.
    FightTo(1, kArcadeResultLost);
    EXPECT_EQ(pads->IsSharedInput(), 0);
    EXPECT_EQ(pads->GetPrimaryPlayer(), 0);
    // Pad::System is a single instance shared by the tests. The checks above do not stop the test
    // when they fail, so this line still resets the flag for the next one.
    pads->SetSharedInput(0);
}

TEST_F(ArcadeSceneTest, TheVersusScreenOffersTheRunToAChallenger) {
    StartArcade();
    Decide("Prologue");
    ASSERT_TRUE(Until("VersusFromBtl"));
    EXPECT_NE(ArcadeMode::GetActive()->GetModeStatus().IsEntryAllowed(1), 0);
}

// ---- fight requests ----

class ArcadeOnlineSceneTest : public ArcadeSceneTest {
protected:
    void SetUp() override {
        ArcadeSceneTest::SetUp();
        // The base SetUp has already handed out the address of host_, and GetSettings reads the
        // flag anew at each call, so setting it afterwards is enough.
        host_.enabled = true;
    }
    ArcadeVersus* Versus() { return Current<ArcadeVersus>(); }
    // Until the versus screen's online step is at its end.
    bool OnlineSettled(int limit = 1500) {
        // Current gives null while another scene is up, so the loop also waits for the versus
        // screen to appear. Step 4 is reached after hosting, joining and a failed create alike;
        // the tests tell these apart by the session's state.
        for (int i = 0; i < limit; ++i) {
            if (Versus() != nullptr && Versus()->GetOnlineStep() == 4) return true;
            Step();
        }
        return false;
    }
};

TEST_F(ArcadeOnlineSceneTest, WithNothingFoundTheVersusScreenHosts) {
    StartArcade();
    Decide("Prologue");
    ASSERT_TRUE(Until("VersusFromBtl"));
    ASSERT_TRUE(OnlineSettled());
    const Ssnsys::ISession* session = Ssnsys::GetSessionHolder()->GetSession();
    EXPECT_TRUE(session->IsHost());
    EXPECT_EQ(session->GetState(), Ssnsys::kSessionInLobby);
    EXPECT_TRUE(session->IsJoinable());
    EXPECT_TRUE(host_.icon);
    // Hosting does not hold the run up: the computer battle still follows.
    ASSERT_TRUE(Until("Battle"));
}

TEST_F(ArcadeOnlineSceneTest, AFailedCreateGivesUpTheSession) {
    // The script is set before the run starts, so the very first create fails. The online step
    // must still reach its end, without the icon, and the battle must come.
    Ssnsys::GetSessionScript().createSucceeds = false;
    StartArcade();
    Decide("Prologue");
    ASSERT_TRUE(Until("VersusFromBtl"));
    ASSERT_TRUE(OnlineSettled());
    EXPECT_EQ(Ssnsys::GetSessionHolder()->GetSession()->GetState(), Ssnsys::kSessionCreateFailed);
    EXPECT_FALSE(host_.icon);
    ASSERT_TRUE(Until("Battle"));
}

TEST_F(ArcadeOnlineSceneTest, AFoundLobbyIsJoinedPastOneOfTooFewSlots) {
    Ssnsys::SessionScript& script = Ssnsys::GetSessionScript();
    Ssnsys::Room small;
    small.lobbyId = 10;
    small.memberValue = 1;
    Ssnsys::Room room;
    room.lobbyId = 11;
    room.memberValue = 2;
    // The unfit lobby is listed first, so joining the second one proves that the first was skipped
    // and not merely outranked.
    script.lobbies = {small, room};
    StartArcade();
    Decide("Prologue");
    ASSERT_TRUE(Until("VersusFromBtl"));
    // The first versus screen hosts; the battle's search then finds the lobbies.
    ASSERT_TRUE(OnlineSettled());
    EXPECT_TRUE(Ssnsys::GetSessionHolder()->GetSession()->IsHost());
    FightTo(0, kArcadeResultWon);
    ASSERT_TRUE(Until("VersusFromBtl"));
    ASSERT_TRUE(OnlineSettled());
    const Ssnsys::ISession* session = Ssnsys::GetSessionHolder()->GetSession();
    EXPECT_FALSE(session->IsHost());
    EXPECT_EQ(session->GetState(), Ssnsys::kSessionInLobby);
    // The lobby's host takes the challenge: the ranked match follows the notice, then the run
    // goes on.
    ASSERT_TRUE(Until("Battle", 1800)) << Deepest();
    // The first versus screen and battle of the run are in seen_ too, but they come before
    // RankedMatchMode and so cannot satisfy the names that follow it here.
    EXPECT_TRUE(Saw({"RankedMatchMode", "ProgressCheck", "VersusFromBtl", "Battle"}));
}

TEST_F(ArcadeOnlineSceneTest, ALobbyOfTooFewSlotsIsPassedOverAndTheScreenHostsAgain) {
    Ssnsys::Room small;
    small.lobbyId = 10;
    small.memberValue = 1;
    Ssnsys::GetSessionScript().lobbies = {small};
    StartArcade();
    Decide("Prologue");
    ASSERT_TRUE(Until("VersusFromBtl"));
    ASSERT_TRUE(OnlineSettled());
    FightTo(0, kArcadeResultWon);
    ASSERT_TRUE(Until("VersusFromBtl"));
    ASSERT_TRUE(OnlineSettled());
    EXPECT_TRUE(Ssnsys::GetSessionHolder()->GetSession()->IsHost());
    // The finder drops the small lobby from its results, which leaves the screen nothing to join
    // and makes it host.
    EXPECT_EQ(Ssnsys::GetSessionFinder()->GetResultCount(), 0);
}

TEST_F(ArcadeOnlineSceneTest, AJoinThatTakesTooLongIsGivenUpAndTheScreenHosts) {
    Ssnsys::SessionScript& script = Ssnsys::GetSessionScript();
    Ssnsys::Room room;
    room.lobbyId = 11;
    room.memberValue = 2;
    script.lobbies = {room};
    // The scripted join would succeed 100 frames after the limit, so it can end in time only by
    // being given up.
    script.joinFrames = kArcadeJoinFrames + 100;
    StartArcade();
    Decide("Prologue");
    ASSERT_TRUE(Until("VersusFromBtl"));
    ASSERT_TRUE(OnlineSettled());
    FightTo(0, kArcadeResultWon);
    ASSERT_TRUE(Until("VersusFromBtl"));
    for (int i = 0; i < 600 && Versus() != nullptr && Versus()->GetOnlineStep() != 3; ++i) Step();
    ASSERT_NE(Versus(), nullptr);
    ASSERT_EQ(Versus()->GetOnlineStep(), 3);
    for (int i = 0; i < kArcadeJoinFrames - 10; ++i) Step();
    // Still joining within the frames it may take.
    EXPECT_EQ(Versus()->GetOnlineStep(), 3);
    // Ten frames of the limit remain here. Within 200 frames the late join could also complete,
    // since it needs about 110 more, so the host check below is what separates giving up from
    // joining.
    ASSERT_TRUE(OnlineSettled(200));
    EXPECT_TRUE(Ssnsys::GetSessionHolder()->GetSession()->IsHost());
}

}  // namespace
}  // namespace Prelk::GameEvents
