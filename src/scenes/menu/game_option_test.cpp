// The option scene as the root controller runs it, over scripted movies in the option archives:
// the flow between its screens with their fades, what leaving copies back (and marks for the
// save), the edition switch, the player title and icon buttons, the cursor memory, and the data
// entry's wait for a running save.
#include "scenes/menu/game_option.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"
#include "engine/em_emz_writer.h"
#include "platform/afx_system.h"
#include "render/core/em_bundle.h"
#include "scene/event_controller.h"
#include "scene/scene_test_support.h"
#include "scenes/menu/option_events.h"
#include "scenes/menu/option_hud.h"
#include "scenes/menu/option_menu.h"
#include "scenes/menu/option_youtube.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/menu/option_pages_test_support.h"
#include "ui/message_box_queue.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Event::Testing::RecordingTransition;
using Testing::Arrivals;

// ---- the flow table alone, over scenes that only stand there ----

// Notes each fade it begins under its name.
class NamedFade final : public Event::ITransition {
public:
    // Both fades of the flow test write to one shared log, so the order in which they begin shows
    // even when different fades follow each other.
    NamedFade(const char* name, std::vector<std::string>* log) : name_(name), log_(log) {}
    void Begin() override { log_->push_back(name_); }
    // Keeps the first progress value of the first fade begun since the log was cleared. That value
    // is one frame's step, which gives the fade's length: 1.0 means one frame, about 0.033 means
    // 30. A second fade finds two names in the log and records nothing.
    void SetProgress(float value) override {
        if (log_->size() == 1 && first_ < 0.0f) first_ = value;
    }
    void Draw(float) override {}
    float first_ = -1.0f;

private:
    // The name is borrowed and must outlive the fade; the tests pass literals.
    const char* name_;
    std::vector<std::string>* log_;
};

TEST(OptionFlowTest, EachRowLeadsToItsScreenWithItsFades) {
    Event::Testing::SceneWorld world;
    Event::Testing::CurrentWorld() = &world;
    Event::EventControllerParam param{nullptr, "Option"};
    Event::EventController* child = Event::EventController::Create(nullptr, -1, &param);
    std::vector<std::string> fades;
    NamedFade nop("NOP", &fades), black("BLACK", &fades);
    child->RegisterTransition("NOP", &nop);
    child->RegisterTransition("BLACK", &black);
    for (const char* name : {"MENU", "CONTROLLER", "SOUND", "DISPLAY", "DISPLAY_FROM_HUD", "VOICE",
                             "HUD", "DATA", "YOUTUBE", "GFX"})
        child->RegisterCreator(name, &Event::Testing::CreateTestScene);
    // The option scene's own set-up of its controller (its creators come after the test's).
    GameOption::PrepareController(child);
    // The fade out of the row, then the fade in that the row gives the arriving screen ("" none),
    // and the frames the fade out takes.
    const struct {
        // Read a row as: leaving "from" with "code" arrives at "to". For example, HUD with code 0
        // arrives at DISPLAY_FROM_HUD, fading out over 30 frames through BLACK and in again
        // through BLACK.
        const char* from;
        int32_t code;
        const char* to;
        const char* out;
        const char* in;
        float frames;
    } rows[] = {{"MENU", 0, "CONTROLLER", "NOP", "NOP", 1},
                {"MENU", 1, "SOUND", "NOP", "", 1},
                {"MENU", 2, "DISPLAY", "NOP", "", 1},
                {"MENU", 3, "DATA", "NOP", "", 1},
                {"MENU", 4, "YOUTUBE", "NOP", "", 1},
                {"MENU", 5, "GFX", "NOP", "", 1},
                {"CONTROLLER", 0, "MENU", "NOP", "NOP", 1},
                {"SOUND", 0, "VOICE", "NOP", "NOP", 1},
                {"SOUND", 1, "MENU", "NOP", "", 1},
                {"DISPLAY", 0, "HUD", "BLACK", "NOP", 30},
                {"DISPLAY", 1, "MENU", "NOP", "", 1},
                {"DISPLAY_FROM_HUD", 0, "HUD", "BLACK", "BLACK", 30},
                {"DISPLAY_FROM_HUD", 1, "MENU", "NOP", "", 1},
                {"GFX", 0, "MENU", "NOP", "NOP", 1},
                {"DATA", 0, "MENU", "NOP", "NOP", 1},
                {"YOUTUBE", 0, "MENU", "NOP", "NOP", 1},
                {"VOICE", 0, "SOUND", "NOP", "NOP", 1},
                {"HUD", 0, "DISPLAY_FROM_HUD", "BLACK", "BLACK", 30}};
    // Each row enters its starting screen directly, so the rows do not depend on one another.
    // Their order matters at the end, though: the last row leaves DISPLAY_FROM_HUD current, and
    // the check after the loop uses that screen, which has rows for codes 0 and 1 but none for 2.
    for (const auto& r : rows) {
        child->ChangeEvent(r.from, 0, 0, 0);
        child->ActivateNext();
        // 80 updates are well above the longest fade-out in the table, 30 frames, so the screen
        // has arrived before it is checked.
        for (int i = 0; i < 80; ++i) child->Update();
        ASSERT_STREQ(child->GetCurrentEvent()->GetName(), r.from);
        // Forgets the fades and progress that belong to reaching the starting screen; what is
        // logged from here on belongs to the exit under test.
        fades.clear();
        nop.first_ = black.first_ = -1.0f;
        // ExitCurrent answers 1 when the flow has a row for the code, and 0 when it has none.
        ASSERT_EQ(child->ExitCurrent(r.code, 0, 0, 0, 1), 1) << r.from << " " << r.code;
        for (int i = 0; i < 80; ++i) child->Update();
        EXPECT_STREQ(child->GetCurrentEvent()->GetName(), r.to) << r.from << " " << r.code;
        std::vector<std::string> expected{r.out};
        // An empty "in" expects a single logged fade: MENU with code 1 gives {"NOP"}, while
        // CONTROLLER with code 0 gives {"NOP", "NOP"}.
        if (*r.in != '\0') expected.push_back(r.in);
        EXPECT_EQ(fades, expected) << r.from << " " << r.code;
        // The fade-out begins first, so its object holds the recorded value. With out "BLACK" and
        // 30 frames the expected step is 1/30; with "NOP" and one frame it is 1.
        const float first = std::string(r.out) == "NOP" ? nop.first_ : black.first_;
        EXPECT_NEAR(first, 1.0f / r.frames, 1e-5f) << r.from << " " << r.code;
    }
    // A code without a row leaves the screen running.
    EXPECT_EQ(child->ExitCurrent(2, 0, 0, 0, 1), 0) << "the display page has no exit 2";
    // The controller needs updates to run its scenes down after StopAll, so it is released after
    // they have gone. The count is bounded so that a scene that never ends cannot hang the test.
    child->StopAll();
    for (int i = 0; i < 50 && child->IsEmpty() == 0; ++i) child->Update();
    child->Release();
    // The world is a local of this test, so the shared pointer to it must not outlive the
    // function.
    Event::Testing::CurrentWorld() = nullptr;
}

// ---- the whole scene ----

class TestRoot final : public IRootServices {
public:
    // Most services answer null, which the option scene has to live with here. Real objects are
    // given for what the tests observe: the notice queue and the three fades.
    MessageBoxUtil* GetMessageBox() override { return nullptr; }
    MessageBoxUtil* GetOverlayMessageBox() override { return nullptr; }
    MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() override { return &notices; }
    MessageBoxResource* GetMessageBoxResource() override { return nullptr; }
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
    // Names other than the three known fades give null.
    Event::ITransition* GetTransition(const char* name) override {
        const std::string n = name;
        return n == "NOP" ? &nop : n == "BLACK" ? &black : n == "WHITE" ? &white : nullptr;
    }
    // These count how often they begin, which the HUD test reads from black.
    RecordingTransition nop, black, white;
    MessageBoxQueueWrapper notices{dtl::shared_ptr<MessageBoxQueue>(new MessageBoxQueue(nullptr))};
};

// The data sources are lambdas without captures and cannot reach the fixture's members, so they go
// through these pointers. SetUp points them at the current test's objects, and TearDown clears the
// sources.
Game::ProgressData* progress = nullptr;
Game::OptionData* gameOptions = nullptr;

// Packs the same scripted movie under each given name. The screens ask for their own file names,
// yet all of them can then be driven through the same movie functions.
std::string Archive(const std::vector<const char*>& movies) {
    std::vector<Eva::EmBundleEntry> entries;
    for (const char* name : movies) entries.push_back({name, Testing::kOptionPageMovie, true});
    const std::string bundle = Eva::EmWriteBundle(entries, true);
    const std::vector<uint8_t> packed = Eva::EmPackEmz(bundle.data(), bundle.size());
    return std::string(packed.begin(), packed.end());
}

class GameOptionTest : public GFx::Testing::UiFileTest {
protected:
    // Files, records, save, pads and services are set up before the controller, because the scene
    // looks them up as soon as it is created and updated.
    void SetUp() override {
        UiFileTest::SetUp();
        Write("ui/option/option_bg.emz", Archive({"option_bg.gfx"}));
        Write("ui/option/option_tu03.emz",
              Archive({"option_menu.gfx", "option_display.gfx", "option_sound.gfx",
                       "option_voice_locked.gfx", "option_voice_unlocked.gfx",
                       "option_title_font.gfx", "option_youtube.gfx"}));
        Write("ui/option/option.emz", Archive({"option_transparent_bg.gfx"}));
        Write("ui/option/option_hud_tu03.emz", Archive({"option_hud.gfx"}));
        // Fixes the frame time at 1/60 second, so that progress per update does not depend on the
        // machine's speed.
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
        progress = &progress_;
        Game::SetRootProgressDataSource([] { return progress; });
        options_.CreateSettings();
        gameOptions = &options_;
        Game::SetRootOptionDataSource([] { return gameOptions; });
        save_.Initialize();
        save_.SetSaveEnabled(1);
        source_.pads = &pads_;
        Game::SetPadQuerySource(&source_);
        SetRootServices(&root_);
        // The arrivals list is shared by the whole program, so entries of an earlier test must go
        // before this one reads it.
        Arrivals().clear();
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        // This is the outer flow, from the option scene to other scenes: code 0 goes to MainMenu,
        // 1 to the title settings and 2 to the icon settings. The flow between the option screens
        // lives on the scene's child controller instead.
        controller_->GetEventFlow()->Load(
            "Option, 0, MainMenu\nOption, 1, PlayerTitleSetting\nOption, 2, PlayerIconSetting\n");
        controller_->RegisterCreator("Option", &Event::CreateScene<GameOption>);
        for (const char* name : {"MainMenu", "PlayerTitleSetting", "PlayerIconSetting"})
            controller_->RegisterCreator(name, &Event::CreateScene<Testing::MarkerScene>);
    }
    // A queued scene is cancelled first so that it does not start during the shutdown. Services
    // and data sources are taken away after the controller is released, since stopping scenes may
    // still ask for them.
    void TearDown() override {
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 200 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        SetRootServices(nullptr);
        Game::SetPadQuerySource(nullptr);
        save_.Finalize();
        Game::SetRootOptionDataSource(nullptr);
        Game::SetRootProgressDataSource(nullptr);
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 0.0f);
        UiFileTest::TearDown();
    }
    // One update of the root controller counts as one frame.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) controller_->Update();
    }
    // Null as soon as another scene is current, which the tests also use to see that the options
    // were left.
    GameOption* Option() {
        return dynamic_cast<GameOption*>(controller_->GetCurrentEvent());
    }
    // The screen is the current scene of the option scene's child controller; it is null outside
    // the options and while no screen is current.
    Event::EventBase* Screen() {
        GameOption* option = Option();
        Event::IEventController* child = option != nullptr ? option->GetChildController() : nullptr;
        return child != nullptr ? child->GetCurrentEvent() : nullptr;
    }
    std::string ScreenName() {
        Event::EventBase* s = Screen();
        return s != nullptr ? s->GetName() : "";
    }
    // Runs until the screen of that name runs its page.
    bool WaitFor(const std::string& name) {
        // The name alone is too early: the screen can be current while its movie is still loading,
        // and Go or Send need a valid movie.
        return Until([&] { return ScreenName() == name && Page() != nullptr && Page()->IsValid(); });
    }
    // Updates until the condition holds (frames then go on for three more); the files arrive
    // on the loader's thread, so a loaded machine is waited for by time.
    template <class F>
    bool Until(F done) {
        // Limits the wait to 20 seconds on a steady clock, which changes of the system time do not
        // move.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            controller_->Update();
            if (done()) {
                // The condition is not tested again after these frames, so it must be one that
                // lasts at least that long.
                Frames(3);
                return true;
            }
            // Gives the loader's thread time to work between the updates.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Timed out. Some callers ignore this result and assert the expected state themselves on
        // the next line.
        return false;
    }
    // Finds the movie by the kind of the current screen, trying the types in turn. A screen of
    // none of these kinds gives null, so WaitFor can never succeed on it.
    GFx::MovieHandle* Page() {
        Event::EventBase* s = Screen();
        if (auto* menu = dynamic_cast<OptionMenuEvent*>(s))
            return menu->GetPage() != nullptr ? menu->GetPage()->GetMovie() : nullptr;
        if (auto* page = dynamic_cast<OptionPageEvent*>(s)) {
            if (auto* value = dynamic_cast<OptionValuePage*>(page->GetPage()))
                return value->GetMovie();
            if (auto* video = dynamic_cast<OptionUIYoutube*>(page->GetPage()))
                return video->GetMovie();
        }
        if (auto* data = dynamic_cast<OptionDataEvent*>(s)) return data->GetMovie();
        return nullptr;
    }
    // Sets the state, exit code and selected item that the scripted movie reports to its page. A
    // failed assertion in here returns from this helper alone; the calling test goes on.
    void Go(const char* state, const char* code, int item = 0) {
        ASSERT_NE(Page(), nullptr);
        Page()->Invoke("Go", {GFx::Value(state), GFx::Value(code), GFx::Value::Number(item)},
                       nullptr);
    }
    // The page leaves by its exit code.
    void Leave(const char* code, int item = 0) {
        // Leaving takes two steps with frames between them: first the movie reports that it is
        // closing, with no code yet, then that it sleeps, with the code. The page thus sees both
        // states in separate updates, as it would from a real movie.
        Go("EXITINGNOW", "", item);
        Frames(2);
        Go("SLEEPING", code, item);
        Frames(2);
    }
    // Sends a command name followed by numbers, in the way a movie reports edited settings to its
    // page.
    void Send(const char* name, std::vector<double> values) {
        GFx::ValueArray args{GFx::Value(name)};
        for (double v : values) args.push_back(GFx::Value::Number(v));
        Page()->Invoke("Send", args, nullptr);
    }
    // Enters the options directly, without a main menu before them, and returns once the first
    // page can be driven.
    void Enter() {
        ASSERT_EQ(controller_->ChangeEvent("Option", 0, 0, 0), 1);
        controller_->ActivateNext();
        ASSERT_TRUE(WaitFor("MENU"));
    }
    // Gives the name of the first marker scene entered since the list was cleared, or an empty
    // string when none came in time. A test that leaves the options repeatedly must clear the list
    // between rounds.
    std::string Arrived() {
        Until([] { return !Arrivals().empty(); });
        return Arrivals().empty() ? "" : Arrivals().front().name;
    }
    bool Dirty() const { return save_.GetImpl()->IsDirty(); }

    Game::ProgressData progress_;
    Game::OptionData options_;
    Game::SaveDataController save_;
    TestRoot root_;
    Game::Testing::ScriptedPads pads_;
    // Reports pad 0 as the active one, which is why the tests press buttons through trigger[0].
    struct Source final : Game::PadQuerySource {
        Pad::ISystem* GetPadSystem() override { return pads; }
        int32_t GetActivePad() override { return 0; }
        bool IsOverlayActive() override { return false; }
        Pad::ISystem* pads = nullptr;
    } source_;
    Event::EventController* controller_ = nullptr;
};

// With nothing edited the working copy equals the game's options, so the end of the flow has
// nothing to copy and the save data stays unmarked.
TEST_F(GameOptionTest, LeavingWithoutChangesCopiesNothingAndMarksNothing) {
    Enter();
    Leave("EXIT_OPTION");
    EXPECT_EQ(Arrived(), "MainMenu");
    EXPECT_FALSE(Dirty());
}

TEST_F(GameOptionTest, AChangeOnAPageReachesTheGameOnlyWhenTheFlowEnds) {
    Enter();
    Leave("GOTO_DISPLAY", 1);
    ASSERT_TRUE(WaitFor("DISPLAY"));
    // The first value is one higher in the movie than in the record: the 8 sent here ends up
    // stored as 7, where the game's options still hold 4.
    Send("DISPLAY_SETTING", {8, 1, 1, 1, 0, 1, 1});
    EXPECT_EQ(options_.GetDisplaySetting()->GetParam1(), 4) << "only the working copy holds it";
    EXPECT_NEAR(Game::GetLastAppliedGamma(), 0.88f, 1e-5f) << "but it is seen at once";
    Leave("BACKTO_MENU");
    ASSERT_TRUE(WaitFor("MENU"));
    // Returning to the menu page is not the end of the flow, so nothing may be marked yet.
    EXPECT_FALSE(Dirty());
    Leave("EXIT_OPTION");
    EXPECT_EQ(Arrived(), "MainMenu");
    EXPECT_EQ(options_.GetDisplaySetting()->GetParam1(), 7);
    EXPECT_TRUE(Dirty());
}

TEST_F(GameOptionTest, TheVideoEntryOpensItsPageAndTheSizeReachesTheGameWhenTheFlowEnds) {
    Enter();
    Leave("GOTO_YOUTUBE", 6);
    ASSERT_TRUE(WaitFor("YOUTUBE"));
    // A 1 from the movie is stored as state 2; until the flow ends, the game's options keep state
    // 1.
    Send("YOUTUBE_SETTING", {1});
    EXPECT_EQ(options_.GetYoutubeSetting()->GetState(), 1) << "only the working copy holds it";
    Leave("BACKTO_MENU");
    ASSERT_TRUE(WaitFor("MENU"));
    Leave("EXIT_OPTION");
    EXPECT_EQ(Arrived(), "MainMenu");
    EXPECT_EQ(options_.GetYoutubeSetting()->GetState(), 2);
    EXPECT_TRUE(Dirty());
}

TEST_F(GameOptionTest, TheHUDPageArrivesWithoutAFadeAndGoesBackThroughBlack) {
    Enter();
    Leave("GOTO_DISPLAY");
    ASSERT_TRUE(WaitFor("DISPLAY"));
    // Entering the options may have used black too, so the count starts again for the transition
    // under test.
    root_.black.begins = 0;
    Leave("GOTO_HUD", 2);
    // Waits for the name alone, because Page() does not serve this screen; its movie is reached
    // through the HUD event further down.
    Until([&] { return ScreenName() == "HUD"; });
    ASSERT_EQ(ScreenName(), "HUD");
    EXPECT_EQ(root_.black.begins, 1) << "out through black; the HUD page arrives without a fade";
    EXPECT_EQ(progress_.GetMenuCursors().versusMenu, 2);
    Frames(5);
    auto* hud = dynamic_cast<OptionHUDEvent*>(Screen());
    ASSERT_NE(hud, nullptr);
    // The button is held for a single frame and then cleared, so the page sees one press.
    pads_.trigger[0] = kOptionButtonY;
    Frames(1);
    pads_.trigger[0] = 0;
    hud->GetPage()->GetMovie()->Invoke(
        "Go", {GFx::Value("SLEEPING"), GFx::Value("BACKTO_DISPLAY")}, nullptr);
    ASSERT_TRUE(WaitFor("DISPLAY_FROM_HUD"));
    // One begin from the way into the HUD page, plus the fade-out and fade-in of the way back,
    // makes 3.
    EXPECT_EQ(root_.black.begins, 3) << "out and in through black";
    GFx::Value calls;
    // The scripted movie keeps a log of the functions called on it, and Calls returns it as text.
    Page()->Invoke("Calls", {}, &calls);
    EXPECT_NE(calls.GetString().find("SetInitialIndex 2"), std::string::npos)
        << "the page starts at the item it was left from";
    Leave("BACKTO_MENU");
    ASSERT_TRUE(WaitFor("MENU"));
    Leave("EXIT_OPTION");
    EXPECT_EQ(Arrived(), "MainMenu");
    const auto* position = options_.GetHUDPositionSetting();
    // The position was edited in the working copy two screens ago, so these values also show that
    // it survived DISPLAY_FROM_HUD and the menu page.
    EXPECT_EQ(position->GetX(), -20);
    EXPECT_EQ(position->GetY(), 40);
    EXPECT_EQ(position->GetZ(), -60);
}

TEST_F(GameOptionTest, TheMenuRemembersItsItemWhileTheOptionsRunAndForgetsItOnLeaving) {
    Enter();
    Leave("GOTO_SOUND", 1);
    ASSERT_TRUE(WaitFor("SOUND"));
    EXPECT_EQ(progress_.GetMenuCursors().topList, 1);
    Leave("BACKTO_MENU");
    ASSERT_TRUE(WaitFor("MENU"));
    GFx::Value calls;
    Page()->Invoke("Calls", {}, &calls);
    EXPECT_NE(calls.GetString().find("SetInitialIndex 1"), std::string::npos);
    // Leaves with item 1 selected on purpose: the cursor must still be 0 afterwards, so it is
    // reset rather than stored again.
    Leave("EXIT_OPTION", 1);
    EXPECT_EQ(Arrived(), "MainMenu");
    EXPECT_EQ(progress_.GetMenuCursors().topList, 0);
}

// Edits on two pages gather in the same working copy, and a single commit at the end brings both
// to the game.
TEST_F(GameOptionTest, TheSoundAndVoicePagesLeadToEachOther) {
    Enter();
    Leave("GOTO_SOUND");
    ASSERT_TRUE(WaitFor("SOUND"));
    // The first two values are stored one lower than sent: 3 becomes 2 and 10 becomes 9.
    Send("SOUND_SETTING", {3, 10, 8, 8, 0, 0});
    Leave("GOTO_VOICE");
    ASSERT_TRUE(WaitFor("VOICE"));
    Send("VOICE_SETTING", {1, 0});
    Leave("BACKTO_SOUND");
    ASSERT_TRUE(WaitFor("SOUND"));
    Leave("BACKTO_MENU");
    ASSERT_TRUE(WaitFor("MENU"));
    Leave("EXIT_OPTION");
    EXPECT_EQ(Arrived(), "MainMenu");
    EXPECT_EQ(options_.GetSoundSetting()->GetParam1(), 2);
    EXPECT_EQ(options_.GetSoundSetting()->GetParam2(), 9);
    EXPECT_EQ(options_.GetVoiceSetting()->GetParam2(), 0);
    EXPECT_TRUE(Dirty());
}

TEST_F(GameOptionTest, TheDataEntryFadesAndReturns) {
    Enter();
    Leave("SELECTED_DATA");
    Until([&] { return ScreenName() == "DATA"; });
    ASSERT_EQ(ScreenName(), "DATA");
    Frames(3);
    // The data screen ends by its END state without an exit code, so Leave is not used here.
    Go("END", "");
    ASSERT_TRUE(WaitFor("MENU"));
    EXPECT_EQ(progress_.GetMenuCursors().topList, 0);
}

TEST_F(GameOptionTest, LeavingTheDataEntryWhileASaveRunsWaitsWithANoticeAndKeepsTheData) {
    Enter();
    Leave("SELECTED_DATA");
    ASSERT_TRUE(Until([&] { return ScreenName() == "DATA"; }));
    auto* data = dynamic_cast<OptionDataEvent*>(Screen());
    ASSERT_NE(data, nullptr);
    // The save advances only through its own Update, which the frames below do not call. It
    // therefore stays busy until the loop further down drives it.
    save_.RequestSave(0);
    ASSERT_TRUE(save_.IsBusy());
    Go("END", "");
    Frames(10);
    const int32_t notice = data->GetNotice();
    ASSERT_NE(notice, 0) << "the notice shows while the save runs";
    EXPECT_EQ(root_.notices.GetQueue()->GetWaitingCount(), 1u);
    EXPECT_EQ(ScreenName(), "DATA") << "the screen waits for the save";
    EXPECT_FALSE(save_.IsDiscardRequested()) << "the loaded data is kept";
    // Drives the save to its end by hand, with a limit so that a stuck save fails the assertion
    // below instead of hanging.
    for (int i = 0; i < 20 && save_.IsBusy(); ++i) save_.Update();
    ASSERT_FALSE(save_.IsBusy());
    ASSERT_TRUE(WaitFor("MENU"));
    EXPECT_FALSE(root_.notices.IsStillWanted(notice)) << "withdrawn once the save ended";
    EXPECT_FALSE(save_.IsDiscardRequested());
}

TEST_F(GameOptionTest, TheTitleAndIconButtonsLeaveOnlyWithThePanelShown) {
    const struct {
        uint32_t button;
        int32_t panel;
        const char* scene;
    } rows[] = {{kOptionButtonY, 0, ""},
                {kOptionButtonY, 1, "PlayerTitleSetting"},
                {kOptionButtonX, 1, "PlayerIconSetting"}};
    for (const auto& r : rows) {
        Arrivals().clear();
        progress_.SetStatusPanelFlag(r.panel);
        Enter();
        // Puts the menu on item 3, so that the remembered cursor can be told from its default of
        // 0.
        Go("RUNNING", "", 3);
        pads_.trigger[0] = r.button;
        Frames(1);
        pads_.trigger[0] = 0;
        // With the panel hidden the button must do nothing. Ten frames give a wrong exit time to
        // show, after which the scene is left in the ordinary way.
        if (r.scene[0] == '\0') {
            Frames(10);
            EXPECT_TRUE(Arrivals().empty()) << "the panel is hidden";
            ASSERT_NE(Option(), nullptr);
            Leave("EXIT_OPTION");
            EXPECT_EQ(Arrived(), "MainMenu");
            continue;
        }
        EXPECT_EQ(Arrived(), r.scene) << r.button;
        EXPECT_EQ(Arrivals().front().word1, 1) << "it starts knowing it came from the options";
        EXPECT_EQ(progress_.GetMenuCursors().topList, 3) << "the menu item is remembered";
        // Empties the controller of the marker scene, so that the next row enters the options
        // afresh.
        controller_->StopAll();
        for (int i = 0; i < 100 && controller_->IsEmpty() == 0; ++i) controller_->Update();
    }
}

TEST_F(GameOptionTest, TheEditionSwitchAloneCopiesNothingButMarksTheSave) {
    // The game's flags change under the running scene as the menu's switch changes them.
    Enter();
    GameOption* option = Option();
    ASSERT_NE(option, nullptr);
    // Works on a copy of the flags, because the same changed value has to be written in two
    // places.
    Game::OptionDLC2Setting flags = *options_.GetEditionFlags();
    // The latest edition off, the previous one switched off.
    flags.SetFlagByte(0xC);
    options_.SetEditionFlags(flags);
    // With both sides holding the same flags, the comparison at the end of the flow finds no
    // difference and copies nothing. The mark must then come from the scene comparing the edition
    // with the one it started with.
    option->GetWorkingCopy()->SetEditionFlags(flags);
    Leave("EXIT_OPTION");
    EXPECT_EQ(Arrived(), "MainMenu");
    EXPECT_TRUE(Dirty()) << "the scene's Stop saw the switch";
    EXPECT_EQ(options_.GetEditionFlags()->GetFlagByte(), 0xC);
}

}  // namespace
}  // namespace Prelk::GameEvents
