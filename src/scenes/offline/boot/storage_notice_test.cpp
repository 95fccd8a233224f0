// The storage notice under a small root controller: it waits for a running save, drops the
// menus' resources, says its text on the overlay dialogs, and any answer leads to the title.
#include "scenes/offline/boot/storage_notice.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/menu/sound_player_manager.h"
#include "scene/event_controller.h"
#include "scene/event_flow.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/boot/screen_marks.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::MarkerScene;

// Drives the storage notice through a real event controller, with a root stub that offers overlay
// dialogs, menu sounds and an edition mark. SetUp only prepares these; a test calls Start itself,
// so it can first script a running save or take the dialogs away. Frame then updates the
// controller and the dialogs, and the helpers wait a bounded number of frames for the notice or
// the title. The mark's request log and the sound manager's released state show when the scene
// lets go of each.
class NoticeRoot final : public IRootServices {
public:
    MessageBoxUtil* overlay = nullptr;
    Game::Menu::SoundPlayerManager* sounds = nullptr;
    EditionMark* mark = nullptr;
    MessageBoxUtil* GetMessageBox() override { return nullptr; }
    MessageBoxUtil* GetOverlayMessageBox() override { return overlay; }
    MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() override { return nullptr; }
    MessageBoxResource* GetMessageBoxResource() override { return nullptr; }
    NavigationResource* GetNavigationResource() override { return nullptr; }
    Event::IEventIdleScene* GetIdleScene() override { return nullptr; }
    Game::UserResource* GetUserResource() override { return nullptr; }
    Game::Menu::SoundPlayerManager* GetMenuSounds() override { return sounds; }
    Game::Menu::Character* GetMenuPortraits() override { return nullptr; }
    UpdateInfo::UpdateInfo* GetUpdateInfo() override { return nullptr; }
    NetUtil::MatchValidator* GetMatchValidator() override { return nullptr; }
    NetUtil::TitleStorageConf* GetTitleStorage() override { return nullptr; }
    EditionMark* GetEditionMark() override { return mark; }
    void GetBattleDisplayOptions(BattleDisplayOptions* out) override { *out = {}; }
    int32_t GetFighterVoiceFlag(int32_t) override { return 1; }
};

// Kept at namespace scope because the query is a plain function pointer and its lambda cannot
// capture a fixture member.
bool saveBusy = false;

class StorageNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Arrivals().clear();
        saveBusy = false;
        StorageNoticeEvent::SetSaveBusyQuery([] { return saveBusy; });
        sounds_ = std::make_unique<Game::Menu::SoundPlayerManager>();
        mark_ = std::make_unique<EditionMark>();
        root_.overlay = &dialogs_;
        root_.sounds = sounds_.get();
        root_.mark = mark_.get();
        // The root is installed before any scene exists, since the scene reaches its dialogs, mark
        // and sounds through it alone.
        SetRootServices(&root_);
    }
    void Start() {
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        // Exit 0 of "StorageNotice" leads to "Title"; the names must be the ones registered with
        // the creators below.
        controller_->GetEventFlow()->Load("StorageNotice, 0, Title\n");
        controller_->RegisterCreator("StorageNotice", &Event::CreateScene<StorageNoticeEvent>);
        controller_->RegisterCreator("Title", &Event::CreateScene<MarkerScene>);
        ASSERT_EQ(controller_->ChangeEvent("StorageNotice", 0, 0, 0), 1);
        controller_->ActivateNext();
    }
    void TearDown() override {
        // The controller is null when SetUp ran without Start, as after the last round of the
        // answer test, so there is nothing to wind down then.
        if (controller_ != nullptr) {
            controller_->CancelNext();
            controller_->StopAll();
            // The stopped scenes get up to 200 updates to finish before the controller is
            // released; the root stays installed meanwhile, because they may still use it.
            for (int i = 0; i < 200 && controller_->IsEmpty() == 0; ++i) controller_->Update();
            controller_->Release();
            // Cleared so that a second TearDown without a new Start does not release the same
            // controller twice.
            controller_ = nullptr;
        }
        SetRootServices(nullptr);
        StorageNoticeEvent::SetSaveBusyQuery(nullptr);
    }
    void Frame() {
        // The scene runs before the dialogs, so a dialog it opens gets its first update in the
        // same frame.
        controller_->Update();
        dialogs_.Update();
    }
    bool NoticeShown(int limit = 60) {
        for (int i = 0; i < limit; ++i) {
            // Finishing the opening on each pass lets the window take input without its animation
            // being played out.
            Testing::FinishOpening(dialogs_);
            if (dialogs_.IsWaitingInput(0)) return true;
            Frame();
        }
        return false;
    }
    bool ReachedTitle(int limit = 200) {
        // Ends at the first arrival; the name check then fails if that scene was not the title.
        for (int i = 0; i < limit && Arrivals().empty(); ++i) Frame();
        return !Arrivals().empty() && Arrivals()[0].name == "Title";
    }

    Testing::DialogMovies dialogMovies_;
    // Built on the movies' resource, so dialogMovies_ must stay declared above it.
    MessageBoxUtil dialogs_{dialogMovies_.GetResource(), 0, 4096};
    std::unique_ptr<Game::Menu::SoundPlayerManager> sounds_;
    std::unique_ptr<EditionMark> mark_;
    NoticeRoot root_;
    Event::EventController* controller_ = nullptr;
};

TEST_F(StorageNoticeTest, ARunningSaveDelaysTheNoticeAndItsReleases) {
    saveBusy = true;
    Start();
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(dialogs_.GetRequestHandle(), 0);
    EXPECT_EQ(dialogs_.GetCurrentHandle(), 0);
    EXPECT_TRUE(mark_->GetRequests().empty()) << "nothing is released during the save";
    saveBusy = false;
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(dialogs_.GetShownTextId(), "ID_TU_DLG_0002");
    ASSERT_FALSE(mark_->GetRequests().empty());
    // The same step unloads the mark and opens the dialog, so by the time the notice is seen the
    // request must be logged.
    EXPECT_EQ(mark_->GetRequests().back(), "Unload");
    EXPECT_FALSE(sounds_->IsReleased()) << "the sound players go with the answer";
    // A hundred frames without an answer must not bring the title, so the scene has no timeout
    // within that span.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_TRUE(Arrivals().empty()) << "it waits for the answer";
}

TEST_F(StorageNoticeTest, AnyAnswerLeadsToTheTitleAndReleasesTheSoundPlayers) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        Start();
        ASSERT_TRUE(NoticeShown());
        if (ok)
            dialogs_.GetWindow()->OnOk();
        else
            dialogs_.GetWindow()->OnCancel();
        // The answer is followed by the window's end action before the title is awaited.
        dialogs_.GetWindow()->OnEndAction();
        ASSERT_TRUE(ReachedTitle());
        EXPECT_EQ(Arrivals().size(), 1u);
        EXPECT_TRUE(sounds_->IsReleased());
        // The second round needs a fresh controller, sound manager and mark; otherwise the sounds
        // would already be released and the old arrival would still be listed.
        TearDown();
        SetUp();
    }
}

TEST_F(StorageNoticeTest, ANoticeDroppedUnansweredStillLeads) {
    Start();
    ASSERT_TRUE(NoticeShown());
    // After the reset the notice's handle is neither requested nor current, which the scene must
    // take as leave to go on.
    dialogs_.Reset();
    ASSERT_TRUE(ReachedTitle());
}

TEST_F(StorageNoticeTest, WithoutADialogServiceItLeavesAtOnce) {
    // Set before Start so that the scene never sees a dialog service. The small limit of 5 frames
    // shows that it does not wait, and the sounds must be released on this path too.
    root_.overlay = nullptr;
    Start();
    ASSERT_TRUE(ReachedTitle(5));
    EXPECT_TRUE(sounds_->IsReleased());
}

}  // namespace
}  // namespace Prelk::GameEvents
