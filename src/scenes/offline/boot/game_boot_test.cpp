// The boot under a small root controller, with the game's systems replaced by a recorder: the
// statistics states, the set-up order, the lobby hand-over, the invitation path and the font
// thread's life.
#include "scenes/offline/boot/game_boot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "scene/event_controller.h"
#include "scene/event_flow.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/boot/screen_marks.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::MarkerScene;

// Runs the boot scene under an event controller whose flow leads from "Boot" by exit 0 to a marker
// scene. The recorder answers for the platform from plain fields and logs main-thread calls, while
// the font reload runs on a real thread, unless a test refuses one, and can be held there through
// releaseReload. The fixture installs the recorder, steps the controller frame by frame and reads
// progress from the scene's step and the marker's arrival. A held reload must be released before
// the scene stops, because Stop joins the thread.
class RecordedBoot final : public BootSystems {
public:
    // Main-thread calls, in order.
    std::vector<std::string> calls;
    // State 3 is a finished request, so by default the boot goes from step 1 straight to step 3.
    int32_t stats = 3;
    bool lobby = false;
    uint64_t lobbyId = 0;
    uint64_t inviterId = 0;
    bool acceptAtOnce = false;
    bool invitation = false;
    bool fontFilesReady = true;
    bool threadStarts = true;
    EditionMark* mark = nullptr;
    // The font reload holds until released (or 5 s pass, so that a fault cannot hang the run).
    std::atomic<bool> releaseReload{true};
    // Atomic, like the flags around it, because the font thread and the test thread share it.
    std::atomic<int> reloads{0};
    std::atomic<bool> reloadedOnMainThread{false};
    std::atomic<bool> reloadTimedOut{false};
    // Taken when the fixture is built, on the thread that later updates the controller.
    const std::thread::id mainThread = std::this_thread::get_id();

    // Polled each frame while the boot waits, so it is not logged; the lobby, invitation and
    // font-file queries are left out of calls too.
    int32_t GetStatsState() override { return stats; }
    void RequestStats() override { Note("RequestStats"); }
    void ApplyOptions() override { Note("ApplyOptions"); }
    void MountContentFolders() override { Note("MountContentFolders"); }
    void ReleaseUserTitleArchives() override { Note("ReleaseUserTitleArchives"); }
    void AcquireUserTitleArchives() override { Note("AcquireUserTitleArchives"); }
    void ReleaseUserIconArchives() override { Note("ReleaseUserIconArchives"); }
    void AcquireUserIconArchives() override { Note("AcquireUserIconArchives"); }
    void ReleaseUpdateInfoArchive() override { Note("ReleaseUpdateInfoArchive"); }
    void AcquireUpdateInfoArchive() override { Note("AcquireUpdateInfoArchive"); }
    void ReleaseUserFlagArchive() override { Note("ReleaseUserFlagArchive"); }
    void AcquireUserFlagArchive() override { Note("AcquireUserFlagArchive"); }
    void LoadGameSe() override { Note("LoadGameSe"); }
    void UnloadResident() override { Note("UnloadResident"); }
    void LoadResident() override { Note("LoadResident"); }
    void ReloadMessageBox() override { Note("ReloadMessageBox"); }
    void ReloadOpenAvi() override { Note("ReloadOpenAvi"); }
    void ReloadUploadTexts() override { Note("ReloadUploadTexts"); }
    bool HasLobbyToJoin() override { return lobby; }
    uint64_t GetLobbyToJoin() override { return lobbyId; }
    uint64_t GetInviterId() override { return inviterId; }
    // The ids are part of the entry, so a cleared request can be told from a real one:
    // "SetRequestedLobby 0 0".
    void SetRequestedLobby(uint64_t l, uint64_t i) override {
        Note("SetRequestedLobby " + std::to_string(l) + " " + std::to_string(i));
    }
    bool ReceiveLobbyInvitation(uint64_t l, uint64_t i) override {
        Note("ReceiveLobbyInvitation " + std::to_string(l) + " " + std::to_string(i));
        return acceptAtOnce;
    }
    bool IsInvitationPending() override { return invitation; }
    EditionMark* GetEditionMark() override { return mark; }
    void RefreshFontLibrary() override { Note("RefreshFontLibrary"); }
    bool IsFontLibraryReady() override { return fontFilesReady; }
    // Normally runs on the font thread, so it leaves calls, a vector without a lock, alone and
    // reports through atomics.
    void ReloadFontLibrary() override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!releaseReload.load()) {
            if (std::chrono::steady_clock::now() > until) {
                reloadTimedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Stored before the count goes up, so a test that sees reloads at 1 can rely on it.
        reloadedOnMainThread = std::this_thread::get_id() == mainThread;
        ++reloads;
    }
    // A refusal makes the scene reload the fonts itself; otherwise the base class starts a real
    // thread.
    bool StartThread(const char* name, Afx::ThreadFunction function, void* argument,
                     Afx::ThreadHandle* out) override {
        if (!threadStarts) return false;
        return BootSystems::StartThread(name, function, argument, out);
    }

private:
    void Note(std::string call) { calls.push_back(std::move(call)); }
};

class GameBootTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Arrivals outlives a single boot and Left reads it, so an old entry would look like an
        // arrival at once.
        Arrivals().clear();
        GameBoot::SetSystems(&systems_);
    }
    // Also called directly by the tests that loop over cases, the first time before any Boot,
    // hence the null test.
    void TearDown() override {
        // Must come before the scenes are stopped: GameBoot::Stop joins the font thread, which
        // would otherwise sit in a held reload until its 5 s limit.
        systems_.releaseReload = true;
        if (controller_ != nullptr) {
            controller_->CancelNext();
            controller_->StopAll();
            // Stopping may take several frames; the bound of 200 keeps a scene that does not go
            // from hanging the run.
            for (int i = 0; i < 200 && controller_->IsEmpty() == 0; ++i) controller_->Update();
            controller_->Release();
        }
        // Comes after the controller's release, so a scene that is still stopping keeps using the
        // recorder.
        GameBoot::SetSystems(nullptr);
        EXPECT_FALSE(systems_.reloadTimedOut) << "the font reload was never released";
    }
    // A failed ASSERT in here ends this helper, not the test that called it.
    void Boot() {
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        // Exit 0 of "Boot" leads to "LogoTarsil", registered below as the marker scene whose
        // arrival Left looks for.
        controller_->GetEventFlow()->Load("Boot, 0, LogoTarsil\n");
        controller_->RegisterCreator("Boot", &Event::CreateScene<GameBoot>);
        controller_->RegisterCreator("LogoTarsil", &Event::CreateScene<MarkerScene>);
        ASSERT_EQ(controller_->ChangeEvent("Boot", 0, 0, 0), 1);
        controller_->ActivateNext();
    }
    GameBoot* Scene() {
        // The marker scene can be the current event as well, so the name is checked before the
        // cast; the result is null once the boot is no longer current.
        Event::EventBase* current = controller_->GetCurrentEvent();
        return current != nullptr && std::string(current->GetName()) == "Boot"
                   ? static_cast<GameBoot*>(current)
                   : nullptr;
    }
    bool Left() const { return !Arrivals().empty(); }
    // Frames until the boot's chain reaches the step (false when it never does).
    bool RunUntilStep(int32_t step, int limit = 100) {
        for (int i = 0; i < limit; ++i) {
            // Tested before the update, so a step already reached costs no frame. Steps are seen
            // between frames, not within one.
            if (GameBoot* boot = Scene(); boot != nullptr && boot->GetStep() == step) return true;
            controller_->Update();
        }
        return false;
    }
    // Frames until the first logo is reached; -1 when it is not within the limit. The frames
    // are a millisecond apart, so that the font thread gets its turn.
    int FramesUntilLeft(int limit = 500) {
        for (int i = 0; i < limit; ++i) {
            // The result is the number of updates made: an arrival during the third update is
            // returned as 3 on the next pass.
            if (Left()) return i;
            controller_->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Catches an arrival during the very last update, which the loop has no pass left to see.
        return Left() ? limit : -1;
    }
    size_t Count(const std::string& call) const {
        size_t n = 0;
        for (const std::string& c : systems_.calls) n += c == call ? 1 : 0;
        return n;
    }

    RecordedBoot systems_;
    Event::EventController* controller_ = nullptr;
};

TEST_F(GameBootTest, TheStatisticsStateDecidesWhetherToRequestAndWait) {
    struct Case {
        int32_t state;
        bool requests;
        int32_t stepAfterAFewFrames;
    };
    // State -1 is requested but never accepted by the wait, so it stays at step 2. State 0 is
    // requested, then accepted, and gets to step 5. States 1, 2 and 5 count as running and stay at
    // step 1 without a request.
    const Case cases[] = {
        {-1, true, 2}, {0, true, 5},  // 0 is already a state the wait accepts
        {3, false, 5}, {4, false, 5}, {5, false, 1}, {1, false, 1}, {2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Ends the previous case's boot. TearDown leaves controller_ set after the release, so it
        // is cleared by hand, and releaseReload comes back true, so each case must hold the reload
        // again.
        TearDown();
        controller_ = nullptr;
        systems_.calls.clear();
        SetUp();
        systems_.stats = c.state;
        // The font thread is held, so that a boot waiting for it is still there to be read
        // however fast the thread would run.
        systems_.releaseReload = false;
        Boot();
        // Far more than the longest path needs: state 0 takes one frame each for the request, the
        // wait and the set-up.
        for (int i = 0; i < 20; ++i) controller_->Update();
        ASSERT_NE(Scene(), nullptr);
        EXPECT_EQ(Count("RequestStats"), c.requests ? 1u : 0u);
        EXPECT_EQ(Scene()->GetStep(), c.stepAfterAFewFrames);
        // The options are applied in step 3, so they show whether the set-up ran.
        EXPECT_EQ(Count("ApplyOptions"), c.stepAfterAFewFrames >= 3 ? 1u : 0u);
    }
}

TEST_F(GameBootTest, AWaitForTheStatisticsGoesOnWhenTheRequestEnds) {
    systems_.stats = -1;
    Boot();
    ASSERT_TRUE(RunUntilStep(2));
    // State 1 would also have held step 1, but here the request was already sent, so the scene
    // must stay in step 2.
    systems_.stats = 1;  // running
    for (int i = 0; i < 30; ++i) controller_->Update();
    EXPECT_EQ(Scene()->GetStep(), 2);
    EXPECT_EQ(Count("ApplyOptions"), 0u);
    systems_.stats = 4;
    EXPECT_GE(FramesUntilLeft(), 0);
    // One request in the whole boot: the change from -1 to 1 to 4 sends no other.
    EXPECT_EQ(Count("RequestStats"), 1u);
}

TEST_F(GameBootTest, TheSetUpRunsInOrderInOneFrameAndTheFontsOnTheirThread) {
    Boot();
    // Step 5 is visible after the frame that ran the whole set-up, so calls holds just that
    // frame's work. No lobby entries appear, because lobby is false.
    ASSERT_TRUE(RunUntilStep(5));
    const std::vector<std::string> setUp = {
        "ApplyOptions",           "MountContentFolders",     "ReleaseUserTitleArchives",
        "AcquireUserTitleArchives", "ReleaseUserIconArchives", "AcquireUserIconArchives",
        "ReleaseUpdateInfoArchive", "AcquireUpdateInfoArchive", "ReleaseUserFlagArchive",
        "AcquireUserFlagArchive", "LoadGameSe",              "UnloadResident",
        "LoadResident",           "ReloadMessageBox",        "ReloadOpenAvi",
        "ReloadUploadTexts",
    };
    ASSERT_FALSE(systems_.calls.empty());
    EXPECT_EQ(systems_.calls.back(), "RefreshFontLibrary") << "the same frame's post-update";
    // Removed so that the rest can be compared with the update part of the set-up alone.
    systems_.calls.pop_back();
    EXPECT_EQ(systems_.calls, setUp);
    systems_.calls.clear();
    // The font task exists but has not finished, which is what holds step 5.
    EXPECT_EQ(Scene()->GetFontsReady(), 0);
    ASSERT_GE(FramesUntilLeft(), 0);
    EXPECT_EQ(systems_.calls, std::vector<std::string>{}) << "nothing is set up twice";
    EXPECT_EQ(systems_.reloads.load(), 1);
    EXPECT_FALSE(systems_.reloadedOnMainThread);
}

TEST_F(GameBootTest, WithoutLobbyOrInvitationItLeavesOnlyAfterTheFontThreadFinished) {
    systems_.releaseReload = false;
    Boot();
    // Enough frames to start the held thread, yet far below the 600 after which a wait prints.
    for (int i = 0; i < 60; ++i) controller_->Update();
    ASSERT_NE(Scene(), nullptr);
    EXPECT_FALSE(Left());
    EXPECT_EQ(Scene()->GetStep(), 5);
    EXPECT_EQ(Scene()->GetFontStep(), 3);
    EXPECT_TRUE(Scene()->HasFontThread());
    systems_.releaseReload = true;
    // Waits without updating the controller, so the frame count below starts from a fixed point:
    // the flag is set, but the scene has not seen it.
    while (!Scene()->IsFontThreadFinished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The font task sees the flag in this frame's post-update, the wait in the next frame's
    // update, and the last step leaves a frame later.
    EXPECT_EQ(FramesUntilLeft(), 3);
    // Holds both when the scene is gone and when it is still current, its thread already joined.
    EXPECT_FALSE(Scene() != nullptr && Scene()->HasFontThread());
}

TEST_F(GameBootTest, FontFilesThatNeverArriveKeepTheBootWaitingAndSayItOnce) {
    systems_.fontFilesReady = false;
    Boot();
    testing::internal::CaptureStdout();
    // Both waits begin within the first few frames and print on their 601st, so 1200 frames take
    // each past its limit with plenty left to show a repeat.
    for (int i = 0; i < 2 * GameBoot::kLongWaitFrames; ++i) controller_->Update();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Left());
    EXPECT_EQ(Scene()->GetFontStep(), 2);
    // Neither text contains the other, so each search finds its own chain's message: the font
    // task's here, the update task's below.
    const std::string files = "still waiting for the font files";
    const std::string fonts = "still waiting for the fonts";
    ASSERT_NE(out.find(files), std::string::npos) << out;
    EXPECT_EQ(out.find(files, out.find(files) + 1), std::string::npos) << "said once: " << out;
    ASSERT_NE(out.find(fonts), std::string::npos) << "the scene's own wait: " << out;
    systems_.fontFilesReady = true;
    EXPECT_GE(FramesUntilLeft(), 0) << "the wait went on";
}

TEST_F(GameBootTest, StatisticsThatNeverEndAreNamedOnceAfterTheWaitLimit) {
    systems_.stats = 5;
    Boot();
    testing::internal::CaptureStdout();
    // 595 waiting frames stay under the limit; the 600 that follow bring the total to 1195, so the
    // 601st falls in the second capture.
    for (int i = 0; i < GameBoot::kLongWaitFrames - 5; ++i) controller_->Update();
    const std::string early = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    for (int i = 0; i < GameBoot::kLongWaitFrames; ++i) controller_->Update();
    const std::string late = testing::internal::GetCapturedStdout();
    const std::string said = "still waiting for the statistics";
    EXPECT_EQ(early.find(said), std::string::npos) << early;
    ASSERT_NE(late.find(said), std::string::npos) << late;
    EXPECT_EQ(late.find(said, late.find(said) + 1), std::string::npos) << late;
    // The message does not end the wait: state 5 still holds the first step.
    EXPECT_EQ(Scene()->GetStep(), 1);
}

TEST_F(GameBootTest, AThreadThatCannotStartLeavesTheFontsToTheMainThread) {
    systems_.threadStarts = false;
    Boot();
    testing::internal::CaptureStdout();
    // The reload is not held here, since it runs inside an update and would block the loop.
    const int frames = FramesUntilLeft();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_GE(frames, 0) << "the boot was held for ever";
    EXPECT_EQ(systems_.reloads.load(), 1);
    EXPECT_TRUE(systems_.reloadedOnMainThread);
    const std::string said = "fonts load on the main thread";
    ASSERT_NE(out.find(said), std::string::npos) << out;
    EXPECT_EQ(out.find(said, out.find(said) + 1), std::string::npos) << out;
}

TEST_F(GameBootTest, AStartUpLobbyGoesToThePlatformAndAnAcceptedOneClearsTheRequest) {
    struct Case {
        bool lobby;
        bool accepted;
        std::vector<std::string> calls;
    };
    // Without a lobby nothing is sent, not even a clearing 0 0. A refused lobby stays requested;
    // an accepted one is cleared by a third call.
    const Case cases[] = {
        {false, false, {}},
        {true, false, {"SetRequestedLobby 12345 1", "ReceiveLobbyInvitation 12345 1"}},
        {true, true,
         {"SetRequestedLobby 12345 1", "ReceiveLobbyInvitation 12345 1", "SetRequestedLobby 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lobby << c.accepted);
        TearDown();
        controller_ = nullptr;
        systems_.calls.clear();
        SetUp();
        // Set after TearDown has ended the previous boot and before Boot, because the set-up reads
        // them once.
        systems_.lobby = c.lobby;
        systems_.lobbyId = 12345;
        systems_.inviterId = 1;
        systems_.acceptAtOnce = c.accepted;
        Boot();
        ASSERT_GE(FramesUntilLeft(), 0);
        std::vector<std::string> lobbyCalls;
        for (const std::string& call : systems_.calls)
            if (call.find("Lobby") != std::string::npos) lobbyCalls.push_back(call);
        EXPECT_EQ(lobbyCalls, c.calls);
        // The hand-over comes after the upload texts, before the fonts are refreshed.
        if (c.lobby) {
            const auto texts = std::find(systems_.calls.begin(), systems_.calls.end(),
                                         "ReloadUploadTexts");
            ASSERT_NE(texts, systems_.calls.end());
            // The entry right after the texts must be the request, which also places it before
            // RefreshFontLibrary, logged later in the post-update.
            EXPECT_EQ(*(texts + 1), c.calls.front());
        }
    }
}

TEST_F(GameBootTest, APendingInvitationLeavesOnceTheEditionMarkIsReadyAndStopJoinsTheThread) {
    // Not loaded by the test, so IsReady below depends on the boot's call to Load.
    EditionMark mark;
    systems_.mark = &mark;
    systems_.invitation = true;
    // Held for the whole invitation path, to show that it does not wait for the fonts.
    systems_.releaseReload = false;
    Boot();
    ASSERT_TRUE(RunUntilStep(4));
    EXPECT_TRUE(mark.IsReady()) << "the boot loads the mark";
    // Five frames cover the two steps left, the mark's wait and the exit, but not a wait for the
    // held fonts.
    for (int i = 0; i < 5 && !Left(); ++i) controller_->Update();
    ASSERT_TRUE(Left()) << "the font thread still runs, yet the boot left";
    // Still 0, so the reload has not ended and Stop cannot have joined its thread yet.
    EXPECT_EQ(systems_.reloads.load(), 0);
    // Stop must wait for the thread that writes into the scene; releasing it lets Stop end.
    systems_.releaseReload = true;
    for (int i = 0; i < 50 && Scene() != nullptr; ++i) controller_->Update();
    EXPECT_EQ(Scene(), nullptr);
    // The loop above does not sleep or poll the flag, so the join in Stop is what makes sure that
    // the reload has been counted by now.
    EXPECT_EQ(systems_.reloads.load(), 1) << "joined before the scene went";
}

}  // namespace
}  // namespace Prelk::GameEvents
