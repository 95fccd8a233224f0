/*
 * Drives the title scene frame by frame against a stubbed demo battle and marker scenes, and
 * checks where it goes and when. A test starts the title, steps the controller, then reads the
 * current scene's name and the list of arrivals. The battle's load flag and the injected pad state
 * are set between steps to steer the title. The derived fixture adds a signed-in platform user and
 * a lobby that can send an invitation. Tear-down takes the scenes down before it withdraws the
 * stubs they were given.
 */
#include "scenes/offline/game_title.h"

#include <gtest/gtest.h>

#include "data/records/progress_data.h"
#include "data/tables/game_helpers.h"
#include "input/pad_system.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "services/services_test_support.h"
#include "video/video_controllers.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrival;
using Testing::Arrivals;
using Testing::Injected;

// Load and IsLoadSettled answer from the same flag and a failure is never reported, so a test can
// keep the demo loading for as many frames as it likes and end that by setting one field.
class LoadGate final : public IDemoBattle {
public:
    bool Setup(Game::Request*) override { return true; }
    bool Load() override { return settled; }
    bool IsLoadFailed() override { return false; }
    void Start() override {}
    void Update() override {}
    void Render() override {}
    void Stop() override {}
    void Teardown() override {}
    bool IsLoadSettled() override { return settled; }
    bool settled = false;
};

class GameTitleTest : public Testing::AttractSceneTest {
protected:
    void SetUp() override {
        AttractSceneTest::SetUp();
        GameDemo::SetBattle(&battle_);
        Register("Title", &Event::CreateScene<GameTitleWin32>);
        RegisterMarkers({"DemoBattle", "MainMenu"});
    }
    void TearDown() override {
        // The base fixture is torn down while the battle is still installed, so scenes that go
        // with it can still reach it. The pointer is cleared before the member it refers to is
        // destroyed.
        AttractSceneTest::TearDown();
        GameDemo::SetBattle(nullptr);
    }
    // Compares the text of the names, not the pointers. It is also false when no scene is current,
    // so a loop that runs while the title is current can end without a successor; the tests
    // therefore check the destination afterwards.
    bool IsCurrent(const char* name) {
        Event::EventBase* current = controller_->GetCurrentEvent();
        return current != nullptr && std::string(current->GetName()) == name;
    }
    LoadGate battle_;
};

TEST_F(GameTitleTest, LeavesForThePreparedDemoAfterItsWaitsOnceTheBattleHasLoaded) {
    StartScene("Title");
    // The demo is created as soon as the title starts, so its battle loads behind the title.
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"DemoBattle", 0, 0}}));
    const int waits = kTitlePromptFrames + kTitleAttractFrames;
    // The 50 extra frames show that the unsettled battle holds the title back, not a countdown
    // that is still running.
    for (int i = 0; i < waits + 50; ++i) controller_->Update();
    EXPECT_TRUE(IsCurrent("Title")) << "left before the battle had loaded";
    battle_.settled = true;
    for (int i = 0; i < 3 && IsCurrent("Title"); ++i) controller_->Update();
    EXPECT_TRUE(IsCurrent("DemoBattle"));
    EXPECT_EQ(Arrivals().size(), 1u);  // no second change request
}

TEST_F(GameTitleTest, ALoadedBattleStillWaitsForThePromptAndTheAttractCountdown) {
    battle_.settled = true;
    StartScene("Title");
    // The first update after which the title is no longer current, counted from 1. If 1000 updates
    // pass without a change it stays -1 and fails the lower bound below.
    int left = -1;
    for (int i = 1; i <= 1000 && left < 0; ++i) {
        controller_->Update();
        if (!IsCurrent("Title")) left = i;
    }
    // One frame under the sum and two over are accepted, so the test pins the length of the waits
    // but not the exact frame of the scene change.
    EXPECT_GE(left, kTitlePromptFrames + kTitleAttractFrames - 1);
    EXPECT_LE(left, kTitlePromptFrames + kTitleAttractFrames + 2);
    EXPECT_TRUE(IsCurrent("DemoBattle"));
}

TEST_F(GameTitleTest, AStartPressDropsThePreparedDemo) {
    battle_.settled = true;
    StartScene("Title");
    // The prompt wait is stepped through before the button goes down, because a press is not
    // looked at until it has run out.
    for (int i = 0; i < kTitlePromptFrames; ++i) controller_->Update();
    Injected().held = 0x1000;
    // The sign-in sequence runs first, a step a frame: nobody is signed in here, so the game
    // goes on without save data.
    for (int i = 0; i < 30 && IsCurrent("Title"); ++i) controller_->Update();
    EXPECT_TRUE(IsCurrent("MainMenu"));
    // An arrival is recorded when a scene is prepared, not when it is shown, so the dropped demo
    // stays first in the list.
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"DemoBattle", 0, 0}, {"MainMenu", 0, 0}}));
}

TEST_F(GameTitleTest, APressDuringThePromptWaitIsNotSeen) {
    StartScene("Title");
    auto* title = static_cast<GameTitleWin32*>(controller_->GetCurrentEvent());
    ASSERT_NE(title, nullptr);
    // Start held from the first frame: nothing happens until the prompt counter has run out.
    Injected().held = 0x1000;
    // After n updates this is n + 1, so the bounds below accept a prompt wait of
    // kTitlePromptFrames - 1 or kTitlePromptFrames updates. If the wait for start never begins,
    // the loop stops past twice the prompt length and the upper bound fails.
    int frames = 1;  // the frame the scene started on
    for (; frames <= 2 * kTitlePromptFrames && !title->IsWaitingForStart(); ++frames) {
        controller_->Update();
        EXPECT_EQ(title->GetSignInStep(), 0) << "the press was seen on frame " << frames;
    }
    EXPECT_GE(frames, kTitlePromptFrames);
    EXPECT_LE(frames, kTitlePromptFrames + 1);
    controller_->Update();
    EXPECT_GE(title->GetSignInStep(), 1) << "seen on the first frame of the press-start wait";
}

TEST_F(GameTitleTest, NoUserGoesOnWithTheContentFoldersAndWaitsForTheStorageCleanUp) {
    // Static so that the lambda can count without a capture, and set to zero again because a
    // static keeps its value when the test is repeated in one process.
    static int mounts = 0;
    mounts = 0;
    Game::SetContentFolderHook([] { ++mounts; });
    Game::RecordToFileController recorder;
    Game::RecordToFileController::SetInstance(&recorder);
    battle_.settled = true;
    StartScene("Title");
    auto* title = static_cast<GameTitleWin32*>(controller_->GetCurrentEvent());
    for (int i = 0; i < kTitlePromptFrames; ++i) controller_->Update();
    Injected().held = 0x1000;
    // Nobody is signed in and no dialog service answers: as "no".
    for (int i = 0; i < 30 && title->GetSignInStep() != 7; ++i) controller_->Update();
    ASSERT_EQ(title->GetSignInStep(), 7);
    EXPECT_EQ(mounts, 1) << "going on without save data mounts the content folders";
    EXPECT_EQ(recorder.GetCleanupCount(), 1);
    // The recorder is busy until its next update: the title waits on it.
    for (int i = 0; i < 5; ++i) controller_->Update();
    EXPECT_EQ(title->GetSignInStep(), 7);
    EXPECT_TRUE(IsCurrent("Title"));
    recorder.Update();
    for (int i = 0; i < 10 && IsCurrent("Title"); ++i) controller_->Update();
    EXPECT_TRUE(IsCurrent("MainMenu"));
    // Still one: the clean-up is requested once, not again on each frame of the wait.
    EXPECT_EQ(recorder.GetCleanupCount(), 1);
    Game::RecordToFileController::SetInstance(nullptr);
    Game::SetContentFolderHook(nullptr);
}

TEST_F(GameTitleTest, TheTitleForgetsBothPlayersDevicesAndSetsTheAssignmentRecord) {
    Pad::System* pads = Pad::System::GetInstance();
    ASSERT_NE(pads, nullptr);
    // Starts from values that differ from the expected ones, so the checks cannot pass on
    // untouched defaults.
    pads->SetAssignmentRecord(0);
    pads->AssignDevice(0, 2);
    pads->AssignDevice(1, 3);
    StartScene("Title");
    EXPECT_EQ(pads->GetAssignmentRecord(), 1);
    EXPECT_EQ(pads->GetDevice(0), -1);
    EXPECT_EQ(pads->GetDevice(1), -1);
}

TEST_F(GameTitleTest, TheTitleAlwaysClearsTheMainMenusCursors) {
    static Game::ProgressData* record = nullptr;
    Game::ProgressData progress;
    record = &progress;
    Game::SetRootProgressDataSource([] { return record; });
    // Two named cursors and one array entry are made non-zero, so clearing only the named ones
    // would fail.
    progress.GetMenuCursors().topList = 4;
    progress.GetMenuCursors().versusMenu = 2;
    progress.GetMenuCursors().further[7] = 1;
    StartScene("Title");
    EXPECT_EQ(progress.GetMenuCursors().topList, 0);
    EXPECT_EQ(progress.GetMenuCursors().versusMenu, 0);
    EXPECT_EQ(progress.GetMenuCursors().further[7], 0);
    // The source is withdrawn before the local progress data goes out of scope, so nothing can
    // read it through the static pointer afterwards.
    Game::SetRootProgressDataSource(nullptr);
    record = nullptr;
}

// The title over a running platform stand-in with a signed-in user.
class GameTitleInvitationTest : public GameTitleTest {
protected:
    static constexpr uint64_t kLocal = 0x0110000100000001ull;
    static constexpr uint64_t kFriend = 0x0110000100000777ull;
    static constexpr uint64_t kLobby = 0x0186000000001234ull;

    // The local user is in place before the services are created. A failed ASSERT here ends the
    // set-up; googletest then skips the test body but still runs TearDown.
    void SetUp() override {
        GameTitleTest::SetUp();
        Eva::EmAssetSignList::SetForTesting({});
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        ASSERT_TRUE(Steam::SteamAPI_Init());
        CsSys::SetPlatformHost(&host_);
        Steam::SteamTest::SetLocalUser(kLocal, "Local");
        ASSERT_EQ(CsSys::Create(), 1);
        Register("Invitation", &Event::CreateScene<Testing::MarkerScene>);
    }
    void TearDown() override {
        // Undoes the set-up backwards: the scenes, then the services, then the host pointer, which
        // refers to a member of this fixture, and the platform last.
        GameTitleTest::TearDown();
        CsSys::Shutdown();
        CsSys::SetPlatformHost(nullptr);
        Steam::SteamTest::Reset();
    }
    // The lobby and its data are delivered before the invitation that names it. A failed ASSERT
    // ends only this helper; the calling test carries on, already marked as failed.
    void Invite() {
        Steam::SteamTest::AddLobby(kLobby, kFriend,
                                   {{"OwnerId", "x"}, {"SearchKey2", "3"}, {"SearchKey14", "13"}});
        Steam::SteamTest::DeliverLobbyData(kLobby);
        ASSERT_TRUE(CsSys::ReceiveLobbyInvitation(kLobby, kFriend));
    }

    // The order of declaration matters: home_ is built from the path of dir_, and is destroyed
    // before it.
    Prelk::Testing::TempDir dir_;
    Prelk::Testing::ScopedHome home_{dir_.Path()};
    CsSys::Testing::FakeHost host_;
};

TEST_F(GameTitleInvitationTest, AnInvitationAcceptedAtThePromptLeadsToTheInvitation) {
    battle_.settled = true;
    StartScene("Title");
    // An invitation taken before the title may accept it waits.
    Invite();
    // The one update beyond the prompt wait is the first on which a press would be seen.
    for (int i = 0; i < kTitlePromptFrames + 1; ++i) controller_->Update();
    auto* title = static_cast<GameTitleWin32*>(controller_->GetCurrentEvent());
    ASSERT_TRUE(IsCurrent("Title"));
    // No button was pressed: the accepted invitation counts as the press.
    EXPECT_GE(title->GetSignInStep(), 1);
    for (int i = 0; i < 60 && IsCurrent("Title"); ++i) controller_->Update();
    EXPECT_TRUE(IsCurrent("Invitation"));
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"DemoBattle", 0, 0}, {"Invitation", 0, 0}}))
        << "the invitation is entered instead of the main menu";
}

// The counterpart of the test above: with the same signed-in user, only the missing invitation
// changes the destination.
TEST_F(GameTitleInvitationTest, WithoutAnInvitationASignedInUserReachesTheMainMenu) {
    battle_.settled = true;
    StartScene("Title");
    for (int i = 0; i < kTitlePromptFrames; ++i) controller_->Update();
    Injected().held = 0x1000;
    for (int i = 0; i < 60 && IsCurrent("Title"); ++i) controller_->Update();
    EXPECT_TRUE(IsCurrent("MainMenu"));
}

}  // namespace
}  // namespace Prelk::GameEvents
