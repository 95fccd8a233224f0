/*
 * Runs the root scene under a real application root controller, one simulated frame at a time, and
 * checks which child scenes follow one another, which services exist and in what order they come
 * and go. The fixture starts "Game" and steps Update and Render, noting the child scene's name
 * after each frame; tests wait on that list instead of counting frames. Controller pointer, status
 * word, session override, font holds and resource trace are shared by the whole process, so they
 * are set before the scene starts and taken back before the next test. The last tests use the
 * resource loader and the loading scene alone, without a root controller.
 */
#include "app/root_event.h"

#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "engine/em_random.h"
#include "engine/em_signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/root_transitions.h"
#include "data/records/option_data.h"
#include "data/menu/sound_player_manager.h"
#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"
#include "data/save/save_record_source.h"
#include "data/tables/stage_table.h"
#include "online/session/match_validator.h"
#include "online/session/session_holder.h"
#include "render/core/em_bundle.h"
#include "scene/event_controller.h"
#include "scenes/offline/boot/game_logos.h"
#include "scenes/offline/boot/screen_marks.h"
#include "services/cs_sys.h"
#include "ui/font_file_util.h"
#include "ui/flash_resource.h"
#include "ui/gfx_manager.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/loaded_resource.h"
#include "ui/message_box_queue.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_util.h"
#include "ui/shared_ui_resources.h"
#include "ui/update_info.h"

namespace Prelk::GameEvents {
namespace {

// An application root controller that starts "Game" and records the root scene's child scenes.
class RootEventTest : public ::testing::Test {
protected:
    // The controller is made known to RootEvent before anything runs, because GetInstance finds
    // the root scene through it. No scene is started here: tests call StartGame themselves, which
    // leaves them room to install a trace, a hold or an override that must be in place when the
    // root scene begins.
    void SetUp() override {
        Event::EventControllerParam param;
        param.name = "root";
        root_ = Event::EventController::Create(nullptr, -1, &param);
        RootEvent::SetApplicationController(root_);
        root_->RegisterCreator("Game", &RootEvent::Create);
        // The platform system holds the status word; without Steam it stays uninitialised. It
        // looks for its data file, so the file layer gets an empty sign list.
        Eva::EmAssetSignList::SetForTesting({});
        CsSys::Create();
        // The logos count their time in 60 Hz frames whatever the clock says.
        SetAttractInputs({nullptr, nullptr, [] { return 1.0f / 60.0f; }, nullptr});
    }
    // The waiting change is cancelled before the running scene is stopped, so that nothing new
    // starts while the controller empties. Stopping may take several frames, since the root scene
    // releases its resources on the way out; up to 1000 are run. The pointer held by RootEvent is
    // cleared before Release, or GetInstance could look at a released controller.
    void TearDown() override {
        root_->CancelNext();
        root_->StopAll();
        for (int i = 0; i < 1000 && root_->IsEmpty() == 0; ++i) Frame();
        RootEvent::SetApplicationController(nullptr);
        CsSys::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        root_->Release();
        SetAttractInputs({});
    }

    // A name is added when it differs from the last one, so a scene that stays for 100 frames
    // takes one entry, while Title, MainMenu, Title takes three. Frames without a root scene or a
    // current child add nothing, and a scene that starts and ends inside a single Update goes
    // unseen.
    void Frame() {
        root_->Update();
        root_->Render();
        RootEvent* game = RootEvent::GetInstance();
        if (game == nullptr) return;
        Event::EventBase* current = game->GetChildController()->GetCurrentEvent();
        const std::string name = current != nullptr ? current->GetName() : "";
        if (!name.empty() && (scenes_.empty() || scenes_.back() != name)) scenes_.push_back(name);
    }
    // Runs frames until the root scene's current scene has that name.
    // The boot's fonts load on a thread of their own, in real time: the wait gives up only once
    // its frames are done and 20 s have passed, however fast the frames run.
    bool RunUntil(const char* scene, int limit = 3000) {
        // Giving up takes both bounds: with a limit of 10, a scene that turns up on frame 500
        // after two seconds still counts as reached. The test is on the last recorded name, which
        // stays in the list when no scene is current, so true does not promise that the scene is
        // still running.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0;; ++i) {
            Frame();
            if (!scenes_.empty() && scenes_.back() == scene) return true;
            if (i >= limit && std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
                return false;
        }
    }
    // ChangeEvent names the next event and ActivateNext sets it going, but the root scene is not
    // current until its loads are done. Callers therefore still have to run frames before
    // GetInstance answers.
    void StartGame() {
        root_->ChangeEvent("Game", 0, 0, 0);
        root_->ActivateNext();
    }

    // Created in SetUp and given back with Release in TearDown.
    Event::EventController* root_ = nullptr;
    // Child scene names in the order seen, with no name twice in a row. A test may overwrite the
    // list to follow just the part that comes next.
    std::vector<std::string> scenes_;
};

TEST_F(RootEventTest, GetInstanceIsTheRootSceneOnlyWhileGameIsCurrent) {
    EXPECT_EQ(RootEvent::GetInstance(), nullptr);  // no event yet
    EXPECT_EQ(RootEvent::GetMessageBox(), nullptr);
    StartGame();
    for (int i = 0; i < 5 && RootEvent::GetInstance() == nullptr; ++i) Frame();
    RootEvent* game = RootEvent::GetInstance();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(RootEvent::Find(), game);
    EXPECT_EQ(static_cast<Event::EventBase*>(game), root_->GetCurrentEvent());
    EXPECT_EQ(RootEvent::GetMessageBox(), game->GetDialogService());
    EXPECT_EQ(game->GetDialogService()->GetInputLayer(), -16);
    EXPECT_EQ(game->GetDialogService()->GetDepth(), 256);
    EXPECT_EQ(game->GetTopDialogService()->GetInputLayer(), 0);
    EXPECT_EQ(game->GetTopDialogService()->GetDepth(), 4096);
    // This hides the root scene without ending it: the event stays current in root_. The pointer
    // is put back afterwards because Frame finds the child scenes through GetInstance.
    RootEvent::SetApplicationController(nullptr);
    EXPECT_EQ(RootEvent::GetInstance(), nullptr);  // no application controller
    RootEvent::SetApplicationController(root_);
}

TEST_F(RootEventTest, TheScenesViewAnswersTheRootServicesOnlyWhileTheRootRuns) {
    IRootServices* view = GetRootServices();
    EXPECT_EQ(view, nullptr) << "no root scene yet";
    StartGame();
    ASSERT_TRUE(RunUntil("Boot"));
    RootEvent* game = RootEvent::GetInstance();
    view = GetRootServices();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetMessageBox(), game->GetDialogService());
    EXPECT_EQ(view->GetOverlayMessageBox(), game->GetTopDialogService());
    EXPECT_EQ(view->GetMessageBoxQueueWrapper(), game->GetDialogQueueFrontEnd());
    EXPECT_EQ(view->GetMessageBoxResource(), game->GetDialogResource());
    EXPECT_EQ(view->GetNavigationResource(), game->GetNavigationResource());
    EXPECT_EQ(view->GetIdleScene(), game->GetIdleScene());
    EXPECT_EQ(view->GetUserResource(), game->GetUserResource());
    EXPECT_EQ(view->GetMenuSounds(), game->GetMenuSounds());
    EXPECT_EQ(view->GetMenuPortraits(), game->GetMenuPortraits());
    EXPECT_EQ(view->GetUpdateInfo(), game->GetUpdateInfo());
    EXPECT_EQ(view->GetMatchValidator(), game->GetMatchValidator());
    EXPECT_EQ(view->GetTitleStorage(), game->GetTitleStorage());
    // The comparisons above would also hold if both sides were null, so these six services are
    // checked to exist.
    for (void* service :
         {static_cast<void*>(view->GetIdleScene()), static_cast<void*>(view->GetUserResource()),
          static_cast<void*>(view->GetMenuSounds()), static_cast<void*>(view->GetUpdateInfo()),
          static_cast<void*>(view->GetMatchValidator()), static_cast<void*>(view->GetTitleStorage())})
        EXPECT_NE(service, nullptr);
    game->GetOptionData()->GetHUDPositionSetting()->SetZ(3);
    BattleDisplayOptions display;
    view->GetBattleDisplayOptions(&display);
    EXPECT_EQ(display.HudNegatedZ, -3);
    EXPECT_EQ(view->GetFighterVoiceFlag(0), game->GetFighterVoiceFlag(0));
    // A scene that asks while the application controller shows no root scene gets nothing.
    RootEvent::SetApplicationController(nullptr);
    // The view fetched earlier is used on purpose: its answers follow the application controller
    // at the time of the call, so a kept view does not hand out services once the root scene is
    // hidden.
    EXPECT_EQ(view->GetMessageBox(), nullptr);
    EXPECT_EQ(view->GetMenuSounds(), nullptr);
    // The structure still holds -3 from the call above. Reading 0 afterwards proves that the view
    // writes the defaults instead of leaving the caller's values alone.
    view->GetBattleDisplayOptions(&display);
    EXPECT_EQ(display.HudNegatedZ, 0) << "the defaults";
    EXPECT_EQ(view->GetFighterVoiceFlag(0), 0);
    RootEvent::SetApplicationController(root_);
}

TEST_F(RootEventTest, RegistersTheScenesTransitionsAndFlowTable) {
    StartGame();
    for (int i = 0; i < 5 && RootEvent::GetInstance() == nullptr; ++i) Frame();
    ASSERT_NE(RootEvent::GetInstance(), nullptr);
    Event::IEventController* child = RootEvent::GetInstance()->GetChildController();
    std::vector<std::string> names;
    child->ListCreatorNames(names);
    std::vector<std::string> expected;
    for (const RootSceneEntry& e : kRootScenes) expected.push_back(e.name);
    // Both lists are sorted, so the check is about which names are registered and not about their
    // order.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Names are counted, not distinct creators: the two bonus stages share one creator and still
    // count as two.
    EXPECT_EQ(child->GetCreatorCount(), 29);
    // One creator serves both bonus stages.
    const auto creatorOf = [](const char* name) {
        for (const RootSceneEntry& e : kRootScenes)
            if (std::strcmp(e.name, name) == 0) return e.creator;
        return Event::EventCreator{};
    };
    EXPECT_EQ(creatorOf("BonusStageMode1"), creatorOf("BonusStageMode2"));

    // These casts are unchecked. They hold as long as the root scene gives its child an
    // EventController with a TransitionController, whose selected index is read below.
    auto* transitions = static_cast<Event::TransitionController*>(
        static_cast<Event::EventController*>(child)->GetTransitionController());
    for (const char* t : {"NOP", "BLACK", "WHITE"}) {
        transitions->FadeIn(t, 1.0f);  // selects the transition by name
        EXPECT_GE(transitions->GetSelected(), 0) << t;
    }

    // One expected line of the flow table: leaving a scene with a code leads to another scene,
    // with the named fade in and a fade out of that many frames.
    struct Row {
        const char* from;
        int32_t code;
        const char* to;
        const char* inFade;
        float outFrames;
    };
    // A sample of the table. The scene and the code form the key together: "MainMenu" leads to
    // "Benchmark" with 14, to "Manual" with 13 and to "PlayerTitleSetting" with 11.
    const Row rows[] = {
        {"Boot", 0, "LogoTarsil", "", 60.0f},
        {"LogoTarsil", 1, "Title", "BLACK", 10.0f},
        {"MainMenu", 14, "Benchmark", "BLACK", 30.0f},
        {"MainMenu", 13, "Manual", "BLACK", 30.0f},
        {"MainMenu", 11, "PlayerTitleSetting", "WHITE", 30.0f},
        {"Signout", 0, "Title", "BLACK", 30.0f},
        {"PlayerIconSetting", 4, "PlayerTitleSetting", "BLACK", 30.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.from) + " " + std::to_string(r.code));
        const Event::EventFlowRow* row = child->GetEventFlow()->Find(r.from, r.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->to, r.to);
        EXPECT_EQ(row->inFadeColour, r.inFade);
        // Whole frame counts such as 10, 30 and 60 are exact in a float, so plain equality is
        // enough.
        EXPECT_EQ(row->outFadeFrames, r.outFrames);
    }
}

TEST_F(RootEventTest, ScenesRunFromTheLogosToTheTitle) {
    StartGame();
    ASSERT_TRUE(RunUntil("Title"));
    // The whole list is compared, so an extra, missing or reordered scene fails. No input is given
    // on the way: the scenes move on by themselves, timed by the fixed 1/60 s step from SetUp.
    EXPECT_EQ(scenes_, (std::vector<std::string>{"Boot", "LogoTarsil", "LogoVideo", "LogoSound",
                                                 "LogoMiddleware", "LogoInterface", "Opening", "Title"}));
}

TEST_F(RootEventTest, SignOutClosesTheDialogsAndReturnsToTitleThroughSignout) {
    StartGame();
    ASSERT_TRUE(RunUntil("Title"));
    RootEvent* game = RootEvent::GetInstance();
    Event::IEventController* child = game->GetChildController();
    // As a start press on the title does: the demo prepared behind it goes first.
    child->CancelNext();
    // Exit code 0 takes the title's flow to the main menu, and 1 means that the exit was accepted.
    // The main menu matters here, because the top dialog is closed by a sign-out there and
    // survives one on the title.
    ASSERT_EQ(child->ExitCurrent(0, 0, 0, 0, 0), 1);
    ASSERT_TRUE(RunUntil("MainMenu"));
    game->GetDialogService()->Open(MessageBoxFlags::Ok, "ID_DLG_0001");
    game->GetTopDialogService()->Open(MessageBoxFlags::Ok, "ID_DLG_0002");
    Frame();
    ASSERT_TRUE(game->GetDialogService()->IsActive(0));
    ASSERT_TRUE(game->GetTopDialogService()->IsActive(0));
    // The list starts again from the current scene, so the final comparison covers just the path
    // of the sign-out. "MainMenu" is kept as the first entry because Frame would otherwise add it
    // on the next step.
    scenes_ = {"MainMenu"};

    CsSys::SetSystemStatus(CsSys::kStatusSignedOut);
    Frame();
    // The bit is cleared in the frame that handles it, so one sign-out is not handled again in the
    // frame after.
    EXPECT_EQ(CsSys::TestSystemStatus(CsSys::kStatusSignedOut), 0u);
    // Windows without movies finish at once when closed, and go at the next update.
    Frame();
    EXPECT_EQ(game->GetDialogService()->GetCurrentHandle(), 0);
    EXPECT_EQ(game->GetTopDialogService()->GetCurrentHandle(), 0);
    EXPECT_GE(game->GetUpdateInfo()->GetCloseRequestCount(), 1);
    // The sign-out notice waits for the player's answer.
    ASSERT_TRUE(RunUntil("Signout"));
    MessageBoxUtil* notices = game->GetDialogQueueFrontEnd()->GetQueue()->GetService();
    for (int i = 0; i < 300 && notices->GetShownTextId() != "ID_DLG_0014"; ++i) Frame();
    ASSERT_EQ(notices->GetShownTextId(), "ID_DLG_0014");
    Testing::FinishOpening(*notices);
    // A hundred frames without an answer show that the notice does not run out by itself within
    // that time.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_EQ(scenes_.back(), "Signout");
    ASSERT_TRUE(notices->IsWaitingInput(0));
    // The test plays the player and the window: first the answer, then the end of the window's
    // action. After both, the scene is free to leave for the title.
    notices->GetWindow()->OnOk();
    notices->GetWindow()->OnEndAction();
    ASSERT_TRUE(RunUntil("Title"));
    EXPECT_EQ(scenes_, (std::vector<std::string>{"MainMenu", "Signout", "Title"}));
    EXPECT_TRUE(game->GetMenuSounds()->IsReleased());
}

// Nothing in the game asks for the storage notice yet: the root scene changes to it as a
// storage problem would, and the notice leads back to the title.
TEST_F(RootEventTest, TheStorageNoticeRunsUnderTheRootAndLeadsToTheTitle) {
    StartGame();
    ASSERT_TRUE(RunUntil("Title"));
    RootEvent* game = RootEvent::GetInstance();
    Event::IEventController* child = game->GetChildController();
    child->CancelNext();
    // The title is stopped before the change, so that the next scene is the one named here and not
    // one chosen by the title's own exit through the flow table.
    child->StopAll();
    ASSERT_EQ(child->ChangeEvent("StorageNotice", 0, 0, 0), 1);
    child->ActivateNext();
    ASSERT_TRUE(RunUntil("StorageNotice"));
    // This notice is shown by the top dialog service, whereas the sign-out notice is reached
    // through the queue front end.
    MessageBoxUtil* overlay = game->GetTopDialogService();
    for (int i = 0; i < 300 && overlay->GetShownTextId() != "ID_TU_DLG_0002"; ++i) Frame();
    ASSERT_EQ(overlay->GetShownTextId(), "ID_TU_DLG_0002");
    // By the time the text is up, the last thing asked of the edition mark is its unloading.
    EXPECT_EQ(game->GetEditionMark()->GetRequests().back(), "Unload");
    Testing::FinishOpening(*overlay);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(scenes_.back(), "StorageNotice") << "it waits for the answer";
    ASSERT_TRUE(overlay->IsWaitingInput(0));
    overlay->GetWindow()->OnOk();
    overlay->GetWindow()->OnEndAction();
    ASSERT_TRUE(RunUntil("Title"));
    EXPECT_TRUE(game->GetMenuSounds()->IsReleased());
}

TEST_F(RootEventTest, SignOutOutsideTheMainMenuKeepsTheTopDialog) {
    StartGame();
    ASSERT_TRUE(RunUntil("Title"));
    RootEvent* game = RootEvent::GetInstance();
    const int32_t top = game->GetTopDialogService()->Open(MessageBoxFlags::Ok, "ID_DLG_0002");
    CsSys::SetSystemStatus(CsSys::kStatusSignedOut);
    // Two frames, as in the main menu case: the first handles the sign-out and the second removes
    // closed windows. A top dialog closed by mistake would be gone by the check.
    Frame();
    Frame();
    EXPECT_TRUE(game->GetTopDialogService()->IsActive(top));
}

TEST_F(RootEventTest, ResourcesAreCreatedAndReleasedInOrder) {
    std::vector<std::string> trace;
    // Trace and language source are set before the start, because the root scene creates its
    // resources and builds the font paths while starting. The code "ENG" becomes the folder in
    // "ui\\fonts\\ENG\\fonts.gfx".
    RootEvent::SetResourceTrace(&trace);
    RootEvent::SetLanguageCodeSource([] { return "ENG"; });
    StartGame();
    ASSERT_TRUE(RunUntil("Boot"));
    Game::FontFileUtil4GFx* fonts = Game::FontFileUtil4GFx::GetInstance();
    EXPECT_EQ(fonts->GetFontMoviePaths(), std::vector<std::string>{"ui\\fonts\\ENG\\fonts.gfx"});
    EXPECT_EQ(fonts->GetFontMapPaths(), std::vector<std::string>{"ui\\fonts\\ENG\\fonts.f4s"});
    // The loaded fonts' configuration reaches the UI manager when the root scene starts.
    dtl::shared_ptr<GFx::FontConfig> fontConfig;
    fonts->GetTranslation(&fontConfig);
    // The pointers are compared, so the manager must hold the very same configuration object and
    // not an equal copy.
    EXPECT_EQ(GFx::Manager::GetInstance()->GetFontConfig().get(), fontConfig.get());
    RootEvent* game = RootEvent::GetInstance();
    ASSERT_NE(game, nullptr);
    EXPECT_NE(game->GetDialogQueueFrontEnd()->GetQueue(), nullptr);
    EXPECT_TRUE(game->GetSaveDataController()->IsInitialized());
    // The order follows what builds on what: the dialog resource comes before both dialog
    // services, each service before its queue, and the save records before the save data.
    const std::vector<std::string> created = {
        "+idle scene",      "+option data",        "+progress data",    "+user resource",
        "+menu sounds",     "+fonts",              "+network icon",     "+match validator",
        "+title storage",   "+dialog resource",    "+dialog service",   "+dialog queue",
        "+top dialog service", "+top dialog queue", "+queue front end", "+button guide",
        "+menu portraits",  "+edition mark",       "+update info",      "+save records",
        "+save data",       "+record to file",     "+video upload"};
    EXPECT_EQ(trace, created);
    // The controller took its records from the root scene's source.
    EXPECT_NE(Game::GetSaveRecordSource(), nullptr);

    // Emptied so that the second list holds releases alone.
    trace.clear();
    root_->StopAll();
    for (int i = 0; i < 1000 && root_->IsEmpty() == 0; ++i) Frame();
    // This is not the creation order turned round: the fonts came sixth and go first. Dependent
    // pairs are reversed, though: each dialog queue goes before its service, both services before
    // the dialog resource, and the save data before the save records.
    const std::vector<std::string> released = {
        "-fonts",           "-edition mark",       "-update info",      "-dialog queue",
        "-dialog service",  "-queue front end",    "-top dialog queue", "-top dialog service",
        "-dialog resource", "-network icon",       "-button guide",     "-idle scene",
        "-option data",     "-progress data",      "-user resource",    "-match validator",
        "-title storage",   "-menu sounds",        "-menu portraits",   "-save data",
        "-save records",    "-record to file",     "-video upload"};
    EXPECT_EQ(trace, released);
    // The record source is withdrawn with the root scene, so a later reader finds null and not a
    // released object.
    EXPECT_EQ(Game::GetSaveRecordSource(), nullptr);
    // The trace is a local vector. Its pointer must be dropped before the test returns, or a later
    // root scene would write into a dead object.
    RootEvent::SetResourceTrace(nullptr);
    RootEvent::SetLanguageCodeSource(nullptr);
}

// A holder whose sessions are still closing.
class BusySessionHolder final : public Ssnsys::ISessionHolder {
public:
    // Leaving does not clear the busy flag, so the test decides when the sessions have finished
    // closing.
    void LeaveAllSessions() override { ++leaveAll; }
    bool IsAnySessionActive() override { return busy; }
    bool busy = true;
    int leaveAll = 0;
};

TEST_F(RootEventTest, ScenesWaitUntilEveryResourceHasLoaded) {
    Game::FontFileUtil4GFx::GetInstance()->Hold(true);
    StartGame();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(scenes_.empty());  // "Boot" never started
    EXPECT_EQ(RootEvent::GetInstance(), nullptr);  // still loading, so not yet current
    // The font loader is shared by the process. A hold left on would keep the next test's root
    // scene from ever finishing its loads.
    Game::FontFileUtil4GFx::GetInstance()->Hold(false);
    ASSERT_TRUE(RunUntil("Boot", 10));
    EXPECT_EQ(RootEvent::GetInstance()->IsInitialized(), 1);
}

TEST_F(RootEventTest, ScenesWaitWhileAnOnlineSessionIsStillBusy) {
    BusySessionHolder holder;
    Ssnsys::SetSessionHolderOverride(&holder);
    // The session finder is shared too, and earlier tests may have raised its count, so the check
    // is for one more than this value.
    const uint32_t cleared = static_cast<Ssnsys::SessionFinder*>(Ssnsys::GetSessionFinder())
                                 ->GetClearCount();
    StartGame();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(scenes_.empty());
    // After 30 frames of waiting the count is still 1: the sessions are asked to leave once, not
    // on each frame.
    EXPECT_EQ(holder.leaveAll, 1);  // sessions left over from before are dropped at start
    EXPECT_EQ(static_cast<Ssnsys::SessionFinder*>(Ssnsys::GetSessionFinder())->GetClearCount(),
              cleared + 1);
    holder.busy = false;
    EXPECT_TRUE(RunUntil("Boot", 10));
    // The holder lives on this test's stack, while TearDown still runs frames of the root scene.
    // The override must therefore go before the test returns.
    Ssnsys::SetSessionHolderOverride(nullptr);
}

TEST_F(RootEventTest, SignOutDropsTheSaveDataAndBattleRecordsCountTheModes) {
    StartGame();
    ASSERT_TRUE(RunUntil("Title"));
    RootEvent* game = RootEvent::GetInstance();
    // The battle's records (id, amount) count the modes: ids 20, 25 and 48 into event counters
    // 0, 4 and 7; an id without a counter counts nothing.
    for (const auto& [id, amount] : {std::pair{20, 1}, std::pair{25, 2}, std::pair{48, 3},
                                     std::pair{3, 7}, std::pair{21, 0}})
        RootEvent::RecordBattleResult(id, amount);
    const Game::PlayerRecord& record = game->GetProgressData()->GetPlayerRecord();
    // All counters are read, so a stray count fails as well: the amount 7 given for id 3 must
    // appear nowhere.
    for (int counter = 0; counter < Game::PlayerRecord::kEventCounters; ++counter)
        EXPECT_EQ(record.GetEventCount(counter),
                  counter == 0 ? 1 : counter == 4 ? 2 : counter == 7 ? 3 : 0)
            << counter;
    CsSys::SetSystemStatus(CsSys::kStatusSignedOut);
    Frame();
    Frame();
    EXPECT_EQ(game->GetSaveDataController()->GetDiscardCount(), 1);
    // Each frame steps the shared generator once.
    Eva::EmRandom& shared = Eva::EmRandom::GetInstance();
    // A private generator starts from the shared seed and takes one step. If the frame stepped the
    // shared one twice, or not at all, the two seeds would differ.
    Eva::EmRandom expected(shared.GetSeed());
    expected.FrameStep();
    Frame();
    EXPECT_EQ(shared.GetSeed(), expected.GetSeed());
}

TEST_F(RootEventTest, AccessorsReadTheOptionAndProgressData) {
    StartGame();
    ASSERT_TRUE(RunUntil("Boot"));
    RootEvent* game = RootEvent::GetInstance();
    Game::OptionData* options = game->GetOptionData();

    BattleDisplayOptions display;
    game->GetBattleDisplayOptions(&display);
    EXPECT_EQ(display.DisplaySetting, 1);
    EXPECT_EQ(display.DisplayFlag0, 1);
    EXPECT_EQ(display.DisplayFlag1, 1);
    options->GetDisplaySetting()->SetParam4(0);
    // Three different values, so that swapped axes would show up. Z is handed out twice, as 6 and
    // as -6.
    options->GetHUDPositionSetting()->SetX(4);
    options->GetHUDPositionSetting()->SetY(5);
    options->GetHUDPositionSetting()->SetZ(6);
    // Just one of the two flags is cleared. The other still reading 1 shows that they are not
    // mixed up.
    options->GetEditionFlags()->SetDisplayFlag1(0);
    game->GetBattleDisplayOptions(&display);
    EXPECT_EQ(display.DisplaySetting, 0);
    EXPECT_EQ(display.HudX, 4);
    EXPECT_EQ(display.HudY, 5);
    EXPECT_EQ(display.HudZ, 6);
    EXPECT_EQ(display.HudNegatedZ, -6);
    EXPECT_EQ(display.DisplayFlag0, 1);
    EXPECT_EQ(display.DisplayFlag1, 0);

    // The voice mode, the fighter asked for, that fighter's own flag byte, and the answer
    // expected.
    struct VoiceCase {
        int32_t mode;
        int32_t fighter;
        uint8_t entry;
        int32_t expected;
    };
    // Mode 1 plays the voice whatever the fighter's byte says, but just for fighters 0 to 43, so
    // 44 and -1 give 0. Mode 2 goes by the byte, where 1 alone plays: 0 and 2 both give 0. Mode 0
    // is silent even with the byte at 1.
    const VoiceCase voices[] = {
        {1, 0, 0, 1}, {1, 43, 0, 1}, {1, 44, 1, 0}, {1, -1, 1, 0},
        {2, 7, 1, 1}, {2, 7, 0, 0},  {2, 7, 2, 0},  {0, 7, 1, 0},
    };
    for (const VoiceCase& v : voices) {
        SCOPED_TRACE(std::to_string(v.mode) + " " + std::to_string(v.fighter));
        Game::OptionVoiceSetting* voice = options->GetVoiceSetting();
        voice->SetModeByte(static_cast<int8_t>(v.mode));
        // There are 44 flag bytes, so nothing is stored for -1 and 44. The question itself is
        // still asked with them, because it must cope with a fighter out of range.
        if (v.fighter >= 0 && v.fighter < 44)
            voice->SetFlagByte(v.fighter, static_cast<int8_t>(v.entry));
        EXPECT_EQ(game->GetFighterVoiceFlag(v.fighter), v.expected);
    }

    // The validator's entries: the grade, the fighter points and the two top-grade counters.
    Game::ProgressData* progress = game->GetProgressData();
    progress->SetPoints(2, 99);
    progress->SetFighterPoints(2, 43, 7);
    // The best points differ from the points (8 against 7), so the entry checked below shows which
    // of the two is sent.
    progress->SetFighterBestPoints(2, 43, 8);
    progress->SetFighterGrade(2, 43, 9);
    progress->SetFighterTopGrade(2, 43, 0, 3);
    progress->SetFighterTopGrade(2, 43, 1, 4);
    progress->SetFighterPoints(0, 5, 1234);
    game->SyncMatchValidator();
    NetUtil::MatchValidator* validator = game->GetMatchValidator();
    // A copy: the edits further down do not reach the validator until the record is handed back as
    // the result of a load.
    NetUtil::MatchRecord record = validator->GetRecord();
    EXPECT_EQ(validator->GetSyncCount(), 1);
    EXPECT_EQ(record.kinds[2].word, 99);
    EXPECT_EQ(record.kinds[2].fighters[43].a, 9);
    EXPECT_EQ(record.kinds[2].fighters[43].b, 7);
    // Both top-grade counters share one word, counter 0 in the low byte and counter 1 in the high
    // byte: 3 and 4 make 0x0403.
    EXPECT_EQ(record.kinds[2].fighters[43].c, 0x0403);
    EXPECT_EQ(record.kinds[0].fighters[43].b, 0);
    EXPECT_EQ(record.kinds[0].fighters[5].b, 1234);

    // A validated record comes back into the progress data: the points, every entry of the
    // kind's slots (39 for kinds 0 and 1), and a match left unfinished clears its fighter's
    // online state.
    record.kinds[0].word = 500;
    record.kinds[0].fighters[5].b = 2000;
    // Unpacked the same way, this gives 1 for counter 0 and 2 for counter 1.
    record.kinds[0].fighters[5].c = 0x0201;
    record.kinds[2].state = 4;
    record.kinds[2].fighter = 43;
    // Kind 0 has slots 0 to 38, so fighter 40 lies past them and this 66 must read as 0 after the
    // update.
    progress->SetFighterPoints(0, 40, 66);
    progress->SetFighterState(43, 2);
    // The result is scripted before the load starts, and Update then delivers it. The state is
    // checked before UpdateOnlinePoints, since the record is meant to be taken once it has loaded.
    validator->ScriptLoad(1, NetUtil::MatchValidator::kLoaded, record);
    validator->StartLoad();
    validator->Update();
    ASSERT_EQ(validator->GetState(), NetUtil::MatchValidator::kLoaded);
    game->UpdateOnlinePoints();
    EXPECT_EQ(progress->GetPoints(0), 500u);
    EXPECT_EQ(progress->GetFighterPoints(0, 5), 2000);
    // Nothing above set best points for this fighter in kind 0, so the 2000 comes from the points
    // just taken in.
    EXPECT_EQ(progress->GetFighterBestPoints(0, 5), 2000);
    EXPECT_EQ(progress->GetFighterTopGrade(0, 5, 0), 1);
    EXPECT_EQ(progress->GetFighterTopGrade(0, 5, 1), 2);
    EXPECT_EQ(progress->GetFighterPoints(0, 40), 0) << "past the kind's 39 slots";
    // This entry went out and came back unedited, so the round trip must leave it as it was.
    EXPECT_EQ(progress->GetFighterPoints(2, 43), 7);
    EXPECT_EQ(progress->GetFighterGrade(2, 43), 9);
    EXPECT_EQ(progress->GetPlayerRecord().GetFighterWord(43, Game::PlayerRecord::kOnlineState), 0);
}

TEST_F(RootEventTest, BattleMusicFollowsTheRootSceneSoundOption) {
    StartGame();
    ASSERT_TRUE(RunUntil("Boot"));
    Game::OptionData* options = RootEvent::GetInstance()->GetOptionData();
    EXPECT_EQ(Game::GetRootOptionData(), options);
    EXPECT_EQ(Game::SelectBattleBgm(3, 7), 7);
    options->GetSoundSetting()->SetParam6(1);
    // The same arguments give 7 with the option at 0 and 33 with it at 1, so the choice reads the
    // root scene's option at the time of the call.
    EXPECT_EQ(Game::SelectBattleBgm(3, 7), 33);
    options->GetSoundSetting()->SetParam6(0);
}

TEST_F(RootEventTest, ReloadsLoadTheDialogAndButtonGuideAgain) {
    StartGame();
    ASSERT_TRUE(RunUntil("Boot"));
    RootEvent* game = RootEvent::GetInstance();
    MessageBoxResource* dialog = game->GetDialogResource();
    NavigationResource* guide = game->GetNavigationResource();
    EXPECT_EQ(dialog->GetLoadCount(), 1);
    game->ReloadMessageBox();
    EXPECT_EQ(dialog->GetLoadCount(), 2);
    game->ReloadOpenAvi();
    EXPECT_EQ(guide->GetLoadCount(), 2);
    EXPECT_STREQ(guide->GetLocalizeFolder(), "ui\\common\\openavi\\localize");
    EXPECT_STREQ(guide->GetIconPath(), "ui\\common\\openavi\\openavi_icon.emz");
    // The reloads are completed by the root scene's own frame, so one has to run before they count
    // as settled.
    Frame();
    EXPECT_TRUE(dialog->IsSettled());
    EXPECT_TRUE(game->IsNavigationLoaded());
}

TEST(LoadedResourceTest, LoadCompletesOnPollUnlessHeld) {
    Game::LoadedResource r;
    // Polling before any Load must not make the resource count as loaded.
    r.Poll();
    EXPECT_FALSE(r.IsLoaded());  // nothing started
    r.Hold(true);
    r.Load();
    r.Poll();
    EXPECT_FALSE(r.IsLoaded());
    // Lifting the hold lets the load that is already under way complete at the next Poll; Load is
    // not called again.
    r.Hold(false);
    r.Poll();
    EXPECT_TRUE(r.IsLoaded());
    r.Unload();
    EXPECT_FALSE(r.IsLoaded());
}

class IdleSceneTest : public GFx::Testing::UiFileTest {
protected:
    // Waits without running frames and lets other threads work between checks. The number of tries
    // is bounded, so a load that never settles ends in a failed check and not in a hang.
    static void Settle(EventIdleScene_Gfx& idle) {
        for (int i = 0; i < 2000000 && !idle.IsResourceSettled(); ++i) std::this_thread::yield();
    }
};

TEST_F(IdleSceneTest, LoadingMovieShowsAndRunsOnlyAfterSixtyFrames) {
    // The movie is a small script that counts its own calls, so the test can read how often it was
    // reset and how many frames it has run.
    WriteEmz("ui/now_loading/now_loading.emz",
             Eva::EmWriteBundle({{"now_loading.gfx",
                                  "resets = 0\nframes = 0\n"
                                  "function Reset() resets = resets + 1 end\n"
                                  "function onFrame() frames = frames + 1 end\n",
                                  true}}));
    EventIdleScene_Gfx idle;
    // Calling this too early leaves the handle invalid but does no lasting harm: the same call
    // succeeds once the resource has loaded.
    idle.CreateMovie();
    EXPECT_FALSE(idle.GetMovie()->IsValid());  // nothing loaded yet
    idle.LoadResource();
    Settle(idle);
    ASSERT_TRUE(idle.GetResource()->IsLoaded());
    idle.CreateMovie();
    ASSERT_TRUE(idle.GetMovie()->IsValid());
    GFx::MovieRecord* movie = idle.GetMovie()->GetRecord();
    // The address is the path of the bundle, a dot, and the name of the movie inside it.
    EXPECT_EQ(movie->url, "ui\\now_loading\\now_loading.emz.now_loading.gfx");
    auto number = [&](const char* name) {
        GFx::Value v;
        idle.GetMovie()->GetVariable(name, &v);
        return v.GetNumber();
    };
    idle.Start();
    EXPECT_EQ(number("resets"), 1);
    for (int i = 0; i < 60; ++i) {
        idle.Update();
        idle.Render(0);
    }
    // A scene that loads within 60 frames never shows the movie.
    EXPECT_EQ(ui->GetPendingDisplayCount(), 0u);
    EXPECT_EQ(number("frames"), 0);
    // Sixty updates and draws have shown nothing, and the movie's script has not advanced. Draw 61
    // is the first to put the movie on display.
    idle.Render(0);
    EXPECT_EQ(ui->GetPendingDisplayCount(), 1u);
    // Starting again sets the countdown back to 60 and resets the movie, so the next slow scene
    // gets the full delay too.
    idle.Start();
    EXPECT_EQ(idle.GetCountdown(), 60);
    EXPECT_EQ(number("resets"), 2);
}

TEST_F(IdleSceneTest, AMissingLoadingMovieIsNotWaitedFor) {
    EventIdleScene_Gfx idle;
    // No file was written for this test, so the load fails. A failure counts as settled, otherwise
    // a wait for this resource would never end, and CreateMovie then leaves the handle invalid.
    idle.LoadResource();
    Settle(idle);
    EXPECT_TRUE(idle.IsResourceSettled());
    EXPECT_TRUE(idle.GetResource()->HasFailed());
    idle.CreateMovie();
    EXPECT_FALSE(idle.GetMovie()->IsValid());
}

}  // namespace
}  // namespace Prelk::GameEvents
