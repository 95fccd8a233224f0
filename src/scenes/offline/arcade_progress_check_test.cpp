// The arcade progress check under a small arcade mode: where it leads after an online match and
// what it does with the match validator.
#include "scenes/offline/arcade_progress_check.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/records/progress_data.h"
#include "online/session/match_validator.h"
#include "scene/event_controller.h"
#include "scene/event_flow.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/arcade_mode.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/boot/root_services.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::MarkerScene;

// Runs the progress check in a real event controller, with root services that only count the calls
// the check makes. The fixture connects the check to two marker scenes through a two-row flow, so
// the scene that arrives, and the words it arrives with, show which exit was taken. RunCheck
// drives the validator and the controller together, frame by frame, until a marker has arrived. A
// test sets the match mode, the run and the validator's scripted load before calling it.
class CheckRoot final : public IRootServices {
public:
    NetUtil::MatchValidator validator;
    int32_t syncs = 0;
    int32_t pointUpdates = 0;
    MessageBoxUtil* GetMessageBox() override { return nullptr; }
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
    void SyncMatchValidator() override { ++syncs; }
    void UpdateOnlinePoints() override { ++pointUpdates; }
    NetUtil::TitleStorageConf* GetTitleStorage() override { return nullptr; }
    void GetBattleDisplayOptions(BattleDisplayOptions* out) override { *out = {}; }
    int32_t GetFighterVoiceFlag(int32_t) override { return 1; }
};

// A static slot, because the data source lambda captures nothing and has to find the current
// test's progress data through it. Returned by reference so that SetUp and TearDown can set and
// clear it.
Game::ProgressData*& CheckProgress() {
    static Game::ProgressData* progress = nullptr;
    return progress;
}

// The arcade mode's controller with the check's two rows; the mode itself is the least form,
// which holds the entries the check reads.
class ArcadeProgressCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        Arrivals().clear();
        SetRootServices(&root_);
        CheckProgress() = &progress_;
        Game::SetRootProgressDataSource([] { return CheckProgress(); });
        Event::EventCreateParam modeParam;
        modeParam.name = "ArcadeMode";
        // Built before the controller, which gets a pointer to it as its owner; the check later
        // finds its entries through this mode.
        mode_ = std::make_unique<ArcadeMode>(&modeParam);
        Event::EventControllerParam param{mode_.get(), "ArcadeMode"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        // The second column is the exit number: 0 matches kExitNextStage and leads to PreBattle, 1
        // matches kExitEnding and leads to Ending.
        controller_->GetEventFlow()->Load(
            "ProgressCheck, 0, PreBattle, BLACK, 10.0f, BLACK, 60.0f\n"
            "ProgressCheck, 1, Ending, BLACK, 10.0f, BLACK, 60.0f\n");
        controller_->RegisterCreator("ProgressCheck", &Event::CreateScene<ArcadeProgressCheck>);
        controller_->RegisterCreator("PreBattle", &Event::CreateScene<MarkerScene>);
        controller_->RegisterCreator("Ending", &Event::CreateScene<MarkerScene>);
    }
    void TearDown() override {
        controller_->CancelNext();
        controller_->StopAll();
        // Stopping takes updates to finish, so the controller is run until it is empty, for 200
        // frames at most.
        for (int i = 0; i < 200 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        // Released before mode_ is reset, since the controller was created with a pointer to the
        // mode.
        controller_->Release();
        mode_.reset();
        Game::SetRootProgressDataSource(nullptr);
        CheckProgress() = nullptr;
        SetRootServices(nullptr);
    }
    void SetFightRequestMode(int32_t mode) {
        Game::FightRequest request = progress_.GetFightRequest();
        // The check reads Setting0; the raw value is kept equal to it, and the rest of the request
        // stays as it was.
        request.Setting0 = mode;
        request.RawSetting0 = mode;
        progress_.SetFightRequest(request, false);
    }
    // Runs the check until it has left for the next scene; false when it never does.
    bool RunCheck() {
        if (controller_->ChangeEvent("ProgressCheck", 0, 0, 0) != 1) return false;
        controller_->ActivateNext();
        // The validator needs its own Update, or a load would not end and the check would not
        // start. The limit of 400 frames turns a check that never leaves into a failed test
        // instead of an endless loop.
        for (int i = 0; i < 400 && Arrivals().empty(); ++i) {
            root_.validator.Update();
            controller_->Update();
        }
        return !Arrivals().empty();
    }
    void GiveRun(int32_t fighter, bool finished) {
        Arcade::PlayerEntry* entry = mode_->GetPlayerEntry(0);
        // Stored as a signed byte, so -2 stays negative and reaches the exit sign-extended.
        entry->selection[0] = static_cast<int8_t>(fighter);
        entry->run = std::make_unique<Arcade::RunState>(nullptr);
        entry->run->finished = finished ? 1 : 0;
    }

    CheckRoot root_;
    Game::ProgressData progress_;
    std::unique_ptr<ArcadeMode> mode_;
    Event::EventController* controller_ = nullptr;
};

TEST_F(ArcadeProgressCheckTest, ACompleteRunGoesToTheEndingWithItsFighter) {
    SetFightRequestMode(1);
    GiveRun(17, true);
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(Arrivals()[0].name, "Ending");
    EXPECT_EQ(Arrivals()[0].word1, 17);
    EXPECT_EQ(Arrivals()[0].word2, 0);
}

TEST_F(ArcadeProgressCheckTest, AFighterIsHandedOverSignExtended) {
    GiveRun(-2, true);
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(Arrivals()[0].name, "Ending");
    // With a 64-bit intptr_t this is 4294967294, not -2: the low half arrives as an unsigned
    // 32-bit value, and the sign is found in the second word.
    EXPECT_EQ(Arrivals()[0].word1, static_cast<intptr_t>(0xFFFFFFFEu));
    EXPECT_EQ(Arrivals()[0].word2, static_cast<intptr_t>(0xFFFFFFFFu));
}

TEST_F(ArcadeProgressCheckTest, AnUnfinishedOrMissingRunGoesOn) {
    for (const bool withRun : {true, false}) {
        if (withRun) GiveRun(17, false);
        ASSERT_TRUE(RunCheck());
        EXPECT_EQ(Arrivals()[0].name, "PreBattle") << withRun;
        EXPECT_EQ(Arrivals()[0].word1, 1);
        EXPECT_EQ(Arrivals()[0].word2, 0);
        // A fresh mode drops the run of the first pass, and SetUp clears the arrivals, so index 0
        // is this pass's scene. Ending on SetUp leaves a controller for the fixture's own
        // TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(ArcadeProgressCheckTest, OnlyARankedMatchTouchesTheValidator) {
    struct Case {
        int32_t mode;
        int32_t loadedState;
        int32_t loads;
        int32_t pointUpdates;
        int32_t syncs;
    };
    // The rows give match mode and scripted state, then the expected loads, point updates and
    // syncs. State 7 is none of the handled ones: the load runs, but neither points nor sync
    // follow. Modes 2 and 3 do not even start a load.
    const Case cases[] = {
        {1, NetUtil::MatchValidator::kLoaded, 1, 1, 0},
        {1, NetUtil::MatchValidator::kNoRecord, 1, 0, 1},
        {1, NetUtil::MatchValidator::kNoUsableRecord, 1, 0, 1},
        {1, 7, 1, 0, 0},
        {2, NetUtil::MatchValidator::kLoaded, 0, 0, 0},
        {3, NetUtil::MatchValidator::kLoaded, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // root_ outlives the TearDown and SetUp at the end of the loop, so the validator and both
        // counters are renewed by hand; otherwise the counts would add up over the cases.
        root_.validator = NetUtil::MatchValidator{};
        root_.validator.ScriptLoad(5, c.loadedState);
        root_.syncs = root_.pointUpdates = 0;
        SetFightRequestMode(c.mode);
        ASSERT_TRUE(RunCheck());
        EXPECT_EQ(root_.validator.GetLoadCount(), c.loads) << c.mode << " " << c.loadedState;
        EXPECT_EQ(root_.pointUpdates, c.pointUpdates) << c.mode << " " << c.loadedState;
        EXPECT_EQ(root_.syncs, c.syncs) << c.mode << " " << c.loadedState;
        EXPECT_EQ(Arrivals()[0].name, "PreBattle");
        TearDown();
        SetUp();
    }
}

TEST_F(ArcadeProgressCheckTest, TheCheckWaitsForTheValidatorsLoad) {
    SetFightRequestMode(1);
    // The load is scripted to take 30 updates. RunCheck updates the validator once a frame, also
    // after the load has ended, so the count checked below may be higher than 30.
    root_.validator.ScriptLoad(30, NetUtil::MatchValidator::kLoaded);
    ASSERT_TRUE(RunCheck());
    // Started only once the load had ended: the points were there to take.
    EXPECT_GE(root_.validator.GetUpdateCount(), 30);
    EXPECT_EQ(root_.pointUpdates, 1);
}

TEST_F(ArcadeProgressCheckTest, TheModeGivesEntriesOfItsTwoSidesOnly) {
    EXPECT_NE(mode_->GetPlayerEntry(0), nullptr);
    EXPECT_NE(mode_->GetPlayerEntry(1), nullptr);
    EXPECT_NE(mode_->GetPlayerEntry(0), mode_->GetPlayerEntry(1));
    // 2 and -1 lie just outside the valid sides 0 and 1, one at each end.
    EXPECT_EQ(mode_->GetPlayerEntry(2), nullptr);
    EXPECT_EQ(mode_->GetPlayerEntry(-1), nullptr);
}

}  // namespace
}  // namespace Prelk::GameEvents
