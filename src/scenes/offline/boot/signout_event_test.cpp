// The sign-out notice under a small root controller: its dialog waits for a running save, and
// any answer leads to the title with the menu sound players released.
#include "scenes/offline/boot/signout_event.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/menu/sound_player_manager.h"
#include "scene/event_controller.h"
#include "scene/event_flow.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/message_box_queue.h"
#include "ui/message_box_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::MarkerScene;

// Runs the sign-out scene inside a real event controller, with a root stub that offers just a
// dialog queue and the menu sounds and answers null for its other resources. SetUp installs the
// stub and a scripted save query, then activates the scene, so each test begins with the notice
// about to run. Tests advance time with Frame and look for the notice through NoticeShown. They
// confirm the exit through ReachedTitle, which reads the shared arrivals list that the marker
// scene standing in for the title fills.
class SignoutRoot final : public IRootServices {
public:
    MessageBoxQueueWrapper* queue = nullptr;
    Game::Menu::SoundPlayerManager* sounds = nullptr;
    MessageBoxUtil* GetMessageBox() override { return nullptr; }
    MessageBoxUtil* GetOverlayMessageBox() override { return nullptr; }
    MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() override { return queue; }
    MessageBoxResource* GetMessageBoxResource() override { return nullptr; }
    NavigationResource* GetNavigationResource() override { return nullptr; }
    Event::IEventIdleScene* GetIdleScene() override { return nullptr; }
    Game::UserResource* GetUserResource() override { return nullptr; }
    Game::Menu::SoundPlayerManager* GetMenuSounds() override { return sounds; }
    Game::Menu::Character* GetMenuPortraits() override { return nullptr; }
    UpdateInfo::UpdateInfo* GetUpdateInfo() override { return nullptr; }
    NetUtil::MatchValidator* GetMatchValidator() override { return nullptr; }
    NetUtil::TitleStorageConf* GetTitleStorage() override { return nullptr; }
    void GetBattleDisplayOptions(BattleDisplayOptions* out) override { *out = {}; }
    int32_t GetFighterVoiceFlag(int32_t) override { return 1; }
};

// The save query is a plain function pointer, so the lambda given to it cannot capture the
// fixture. The flag therefore has static storage and outlives each test, which is why SetUp sets
// it back to false.
bool& SaveBusyFlag() {
    static bool busy = false;
    return busy;
}

class SignoutEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        Arrivals().clear();
        SaveBusyFlag() = false;
        SignoutEvent::SetSaveBusyQuery([] { return SaveBusyFlag(); });
        root_.queue = &wrapper_;
        sounds_ = std::make_unique<Game::Menu::SoundPlayerManager>();
        root_.sounds = sounds_.get();
        SetRootServices(&root_);
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        // The row sends exit 0 of "Signout" to "Title". Both names must match the creators
        // registered below, or the flow would name a scene the controller cannot make.
        controller_->GetEventFlow()->Load("Signout, 0, Title, BLACK, 30.0f, BLACK, 30.0f\n");
        controller_->RegisterCreator("Signout", &Event::CreateScene<SignoutEvent>);
        controller_->RegisterCreator("Title", &Event::CreateScene<MarkerScene>);
        ASSERT_EQ(controller_->ChangeEvent("Signout", 0, 0, 0), 1);
        controller_->ActivateNext();
    }
    // The controller is updated after StopAll until it reports empty, at most 200 times, so the
    // scenes can wind down before the release. The root and the query are cleared last because the
    // scenes may still ask for them until then, and root_ dies with the fixture.
    void TearDown() override {
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 200 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        SetRootServices(nullptr);
        SignoutEvent::SetSaveBusyQuery(nullptr);
    }
    // The scenes, then the root's dialog queue and service, as the root scene runs them.
    void Frame() {
        controller_->Update();
        queue_->Update();
        dialogs_.Update();
    }
    // Until the notice is shown and takes input; false when it never is.
    bool NoticeShown(int limit = 60) {
        for (int i = 0; i < limit; ++i) {
            // The opening is finished by hand on each pass, since the window takes no input before
            // that. The check comes before the frame, so a notice already up costs no frame.
            Testing::FinishOpening(dialogs_);
            if (dialogs_.IsWaitingInput(0)) return true;
            Frame();
        }
        return false;
    }
    bool ReachedTitle(int limit = 200) {
        // Stops at the first arrival of any scene, so a wrong first scene gives false instead of
        // being passed over.
        for (int i = 0; i < limit && Arrivals().empty(); ++i) Frame();
        return !Arrivals().empty() && Arrivals()[0].name == "Title";
    }

    Testing::DialogMovies dialogMovies_;
    // The declaration order matters: the dialogs are built on the movies, the queue on the dialogs
    // and the wrapper on the queue. Destruction runs the other way round.
    MessageBoxUtil dialogs_{dialogMovies_.GetResource(), -16, 256};
    dtl::shared_ptr<MessageBoxQueue> queue_ = dtl::make_shared<MessageBoxQueue>(&dialogs_);
    MessageBoxQueueWrapper wrapper_{queue_};
    std::unique_ptr<Game::Menu::SoundPlayerManager> sounds_;
    SignoutRoot root_;
    Event::EventController* controller_ = nullptr;
};

TEST_F(SignoutEventTest, TheNoticeSaysTheUserSignedOut) {
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(dialogs_.GetShownTextId(), "ID_DLG_0014");
    EXPECT_TRUE(Arrivals().empty());
    EXPECT_FALSE(sounds_->IsReleased());
    // It stays until answered.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_TRUE(Arrivals().empty());
    EXPECT_TRUE(dialogs_.IsWaitingInput(0));
}

TEST_F(SignoutEventTest, ARunningSaveDelaysTheNotice) {
    SaveBusyFlag() = true;
    for (int i = 0; i < 50; ++i) Frame();
    // No handle is requested or current and the queue is idle, so the notice was not merely
    // hidden: it was never queued during the save.
    EXPECT_EQ(dialogs_.GetCurrentHandle(), 0);
    EXPECT_EQ(dialogs_.GetRequestHandle(), 0);
    EXPECT_TRUE(queue_->IsIdle());
    SaveBusyFlag() = false;
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(dialogs_.GetShownTextId(), "ID_DLG_0014");
}

TEST_F(SignoutEventTest, AnyAnswerLeadsToTheTitle) {
    for (const bool ok : {true, false}) {
        ASSERT_TRUE(NoticeShown()) << ok;
        if (ok)
            dialogs_.GetWindow()->OnOk();
        else
            dialogs_.GetWindow()->OnCancel();
        dialogs_.GetWindow()->OnEndAction();
        ASSERT_TRUE(ReachedTitle()) << ok;
        // One arrival shows that the scene left once, although ReachedTitle would also accept a
        // second one.
        EXPECT_EQ(Arrivals().size(), 1u);
        EXPECT_TRUE(sounds_->IsReleased());
        // The first answer used up the scene, so the cancel round needs a new fixture. After the
        // last round SetUp has run again, which gives the framework's own TearDown a live
        // controller to release.
        TearDown();
        SetUp();
    }
}

TEST_F(SignoutEventTest, ANoticeClosedUnansweredStillLeads) {
    ASSERT_TRUE(NoticeShown());
    // The root scene clears its dialogs (another sign-out): nobody can answer any more.
    queue_->Clear();
    ASSERT_TRUE(ReachedTitle());
    EXPECT_TRUE(sounds_->IsReleased());
}

TEST_F(SignoutEventTest, WithoutADialogQueueItLeavesAtOnce) {
    // The scene is already activated but no frame has run, so its steps find the root present and
    // its queue null. No answer is given here, so the title must come without one.
    root_.queue = nullptr;
    ASSERT_TRUE(ReachedTitle(10));
}

}  // namespace
}  // namespace Prelk::GameEvents
