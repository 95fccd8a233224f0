// The character-select control over its movies read from a real archive: loading, the order of
// the players' windows, the listeners, the countdown, the leave dialog, the key-configuration
// page and the remote operations.
#include "data/menu/select/chara_select_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/menu/option_ui_controller.h"
#include "data/menu/select/chara_select_listener.h"
#include "data/menu/select/chara_select_window_test_support.h"
#include "data/menu/select/movie_custom_window.h"
#include "data/menu/select/movie_selector_window.h"
#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "input/em_keyboard_manager.h"
#include "input/input_world_test_support.h"
#include "input/pad_types.h"
#include "platform/afx_system.h"
#include "render/core/em_bundle.h"
#include "ui/message_box_test_support.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents::CharaSelect {
namespace {

using Testing::kWindowMovieScript;

constexpr uint32_t kVersusFlags = 0xB803;  // both sides, the three windows, backing out
constexpr int32_t kMav = 34;
constexpr int32_t kDeq = 33;

std::string Bundle(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<Eva::EmBundleEntry> e;
    for (const auto& [name, data] : entries) e.push_back({name, data, true});
    return Eva::EmWriteBundle(e, true);
}

struct Heard {
    std::vector<std::string> calls;
};

class RecordingListener final : public IControlListener {
public:
    explicit RecordingListener(Heard* heard) : heard_(heard) {}
    void OnCursorFighter(int32_t player, const char* code) override {
        heard_->calls.push_back("cursor " + std::to_string(player) + " " + code);
    }
    void OnDecideFighter(int32_t player, const char* code, int32_t costume, int32_t colour,
                         int32_t appeal, int32_t comment, int32_t regulation) override {
        heard_->calls.push_back("decide " + std::to_string(player) + " " + code + " " +
                                std::to_string(costume) + "," + std::to_string(colour) + "," +
                                std::to_string(appeal) + "," + std::to_string(comment) + "," +
                                std::to_string(regulation));
    }
    void OnSuperMove(int32_t player, int32_t superMove) override {
        heard_->calls.push_back("super " + std::to_string(player) + " " +
                                std::to_string(superMove));
    }

private:
    Heard* heard_;
};

// The root scene's dialogs as the control finds them.
MessageBoxUtil* rootDialogs = nullptr;

class ControlTest : public Testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        folder_.emplace(dir_.Path());
        Eva::EmSetBaseFolder(nullptr);
        Eva::EmAssetSignList::SetForTesting({});
        Eva::EmFileLoader::Initialize(nullptr);
        Game::SetUiLanguageSource(nullptr, nullptr);
        Game::SetRootOptionDataSource([] { return options; });
        options = &options_;
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
        Game::Menu::MenuHooks hooks;
        hooks.getRootDialogs = [] { return rootDialogs; };
        Game::Menu::SetMenuHooks(hooks);
        // The handicap window reads only a controller whose menu input is on.
        pads_.pads.SetPlayerEnabled(0, 1);
        pads_.pads.SetPlayerEnabled(1, 1);
    }
    void TearDown() override {
        if (control_ != nullptr) {
            control_->Stop();
            control_->Delete();
        }
        Game::Menu::SetMenuHooks(Game::Menu::MenuHooks{});
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 0.0f);
        rootDialogs = nullptr;
        Game::SetRootOptionDataSource(nullptr);
        options = nullptr;
        Eva::EmFileLoader::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        Eva::EmSetBaseFolder(nullptr);
        folder_.reset();
        WindowTest::TearDown();
    }

    void WriteArchive(bool withBackground = true) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const char* name : Testing::kWindowMovies)
            entries.push_back({name, kWindowMovieScript});
        if (withBackground) entries.push_back({"CharaSelectBg.gfx", kWindowMovieScript});
        dir_.Write("ui/chara_select/chara_select_dlc4_tu.emz",
                   Eva::Testing::AsString(Eva::EmPackEmz(Bundle(entries).data(),
                                                          Bundle(entries).size())));
    }
    // Makes, initialises and loads the control; false when it never got ready.
    bool Load(uint32_t flags, bool editionSelectable = true) {
        Flags(flags);
        control_ = static_cast<ControlDLC4*>(CreateControl(&info_, &sound_, &portraits_));
        control_->Initialize(editionSelectable);
        for (int i = 0; i < 2000000; ++i) {
            if (control_->IsReady()) return true;
            Wake();
        }
        return false;
    }
    // What the game's frame end does for the file thread.
    static void Wake() {
        Eva::EmFileLoader::GetInstance()->WakeIfBusy();
        std::this_thread::yield();
    }
    // Loads, starts, and lets the grid report itself ready: the players choose.
    void Open(uint32_t flags) {
        WriteArchive();
        ASSERT_TRUE(Load(flags));
        control_->Start();
        Frame();
        Fire(Selector(), "CHARA_SELECT", GFx::ValueArray{GFx::Value::Number(2)});
        Frame();
        ASSERT_EQ(control_->GetState(), kStateSelecting);
    }
    // One frame of the scene's tasks with the pad input.
    void Frame(int32_t pad = 0, uint32_t trigger = 0, uint32_t repeat = 0) {
        NoPads();
        Pad(pad, trigger, repeat);
        control_->Update();
        control_->PostUpdate();
        NoPads();
    }
    const GFx::MovieHandle& Selector() {
        return static_cast<DLC4::MovieSelectorWindow*>(control_->GetSelector())->GetMovie();
    }
    const GFx::MovieHandle& Custom(int32_t side) {
        return static_cast<DLC4::MovieCustomWindow*>(control_->GetCustomWindow(side))->GetMovie();
    }
    // The costume window of the side has played its opening and takes input.
    void CustomOpened(int32_t side) {
        Fire(Custom(side), "CUSTOM_SELECT", GFx::ValueArray{GFx::Value::Number(1)});
    }
    // The side's current window has played its opening: it takes input (1) or waits (6).
    void CurrentOpened(int32_t side, double event = 1) {
        IMovieWindow* current = control_->GetCurrentWindow(side);
        ASSERT_NE(current, nullptr);
        const char* callback = current == control_->GetCustomWindow(side)      ? "CUSTOM_SELECT"
                               : current == control_->GetSuperMoveWindow(side) ? "UC_SELECT"
                                                                               : "HANDICAP_SELECT";
        Fire(static_cast<PlayerMovieWindow*>(current)->GetMovie(), callback,
             GFx::ValueArray{GFx::Value::Number(event)});
    }
    std::vector<std::string> SelectorCommands(const char* path) { return Calls(Selector(), path); }
    // The last cursor display the grid was given for the player.
    std::string CursorDisplay(int32_t player) {
        const std::string prefix = std::to_string(player) + ",";
        std::string last = "(none)";
        for (const std::string& call : SelectorCommands("this.wnd.SetCsrState"))
            if (call.rfind(prefix, 0) == 0) last = call.substr(prefix.size());
        return last;
    }

    static inline Game::OptionData* options = nullptr;
    Game::OptionData options_;
    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> folder_;
    Testing::RecordingPortraits portraits_;
    ControlDLC4* control_ = nullptr;
};

TEST_F(ControlTest, EmptyCodesTakeTheDefaultsAndRandomCodesTheRandomPortrait) {
    struct Case {
        const char* code0;
        const char* code1;
        const char* expected0;
        const char* expected1;
        int32_t portrait0;
        int32_t portrait1;
    };
    for (const Case& c : {Case{"", "", "MAV", "DEQ", kMav, kDeq},
                          Case{"RND", "RN2", "RND", "RN2", DLC4::kRandomPortrait,
                               DLC4::kRandomPortrait}}) {
        SCOPED_TRACE(c.expected0);
        SelectInfo info;
        info.flags = kVersusFlags;
        SetCode(info.player[0].fighterCode, c.code0);
        SetCode(info.player[1].fighterCode, c.code1);
        // Remembered choices of fighter 0: a random code applies none of them.
        info.player[0].custom[0].bytes[1] = 5;
        Testing::RecordingPortraits portraits;
        Control* control = CreateControl(&info, &sound_, &portraits);
        control->Initialize(true);
        EXPECT_STREQ(info.player[0].fighterCode, c.expected0);
        EXPECT_STREQ(info.player[1].fighterCode, c.expected1);
        EXPECT_EQ(portraits.fighter[0], c.portrait0);
        EXPECT_EQ(portraits.fighter[1], c.portrait1);
        EXPECT_EQ(info.player[0].costume, 0);
        control->Stop();
        control->Delete();
    }
}

TEST_F(ControlTest, TheRememberedChoicesAreAppliedAndTheRegulationOnlyWhenEditionsAreSelectable) {
    for (const bool selectable : {true, false}) {
        SCOPED_TRACE(selectable);
        SelectInfo info;
        info.flags = kVersusFlags;
        Game::CharaCustomData& mav = info.player[0].custom[kMav];
        mav.bytes[1] = 4;
        mav.bytes[2] = 6;
        mav.bytes[4] = 2;
        mav.bytes[5] = 7;
        mav.bytes[6] = 1;
        mav.bytes[8] = 13;
        auto* control = static_cast<ControlDLC4*>(CreateControl(&info, &sound_, nullptr));
        control->Initialize(selectable);
        const PlayerSelection& record = info.player[0];
        EXPECT_EQ(record.costume, 4);
        EXPECT_EQ(record.colour, 6);
        EXPECT_EQ(record.appeal, 2);
        EXPECT_EQ(record.comment, 7);
        EXPECT_EQ(record.superMove, 1);
        EXPECT_EQ(record.regulation, selectable ? 13 : 4);
        control->Stop();
        control->Delete();
    }
}

TEST_F(ControlTest, ListenersAreKeptOnceAndOnlyFromInitializeOn) {
    Heard heard;
    RecordingListener listener(&heard);
    Flags(kVersusFlags);
    Control* control = CreateControl(&info_, &sound_, nullptr);
    EXPECT_TRUE(control->AddListener(&listener));
    control->Initialize(false);
    auto* dlc4 = static_cast<ControlDLC4*>(control);
    EXPECT_EQ(dlc4->GetListenerCount(), 0u) << "added before Initialize: dropped";
    EXPECT_FALSE(control->AddListener(nullptr));
    EXPECT_TRUE(control->AddListener(&listener));
    EXPECT_FALSE(control->AddListener(&listener));
    EXPECT_EQ(dlc4->GetListenerCount(), 1u);
    control->RemoveListener(nullptr);
    control->RemoveListener(&listener);
    EXPECT_EQ(dlc4->GetListenerCount(), 0u);
    control->Stop();
    control->Delete();
}

TEST_F(ControlTest, EachSideIsChosenWithItsController) {
    struct Case {
        uint32_t flags;
        int32_t controller0;
        int32_t controller1;
    };
    for (const Case& c : {Case{0x3, 0, 1}, Case{0x7, 0, 0}, Case{0xB, -1, 0}, Case{0x13, 0, -1},
                          Case{0x1B, -1, -1}}) {
        SCOPED_TRACE(c.flags);
        SelectInfo info;
        info.flags = c.flags;
        auto* control = static_cast<ControlDLC4*>(CreateControl(&info, &sound_, nullptr));
        EXPECT_EQ(control->SideController(0), c.controller0);
        EXPECT_EQ(control->SideController(1), c.controller1);
        control->Delete();
    }
}

TEST_F(ControlTest, TheCommandListIsWarmedOnlyWithThePreviousEditionOn) {
    WriteArchive();
    dir_.Write("ui/command_list/command_list_tu03.emz", "warm");
    options_.SetPreviousEditionEnabled(0);
    ASSERT_TRUE(Load(kVersusFlags));
    EXPECT_FALSE(control_->IsPreloading());
    control_->Stop();
    control_->Delete();
    options_.SetPreviousEditionEnabled(1);
    control_ = static_cast<ControlDLC4*>(CreateControl(&info_, &sound_, nullptr));
    control_->Initialize(true);
    EXPECT_TRUE(control_->IsPreloading());
    for (int i = 0; i < 2000000 && !control_->IsReady(); ++i) Wake();
    EXPECT_TRUE(control_->IsReady());
    EXPECT_FALSE(control_->IsPreloading()) << "released once read";
}

TEST_F(ControlTest, AMissingArchiveOrBackgroundLeavesTheScreen) {
    for (const bool archive : {false, true}) {
        SCOPED_TRACE(archive);
        if (archive) WriteArchive(false);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Load(kVersusFlags));
        EXPECT_TRUE(control_->IsReady());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(control_->GetState(), kStateLeft);
        EXPECT_EQ(log.find("character select:"), log.rfind("character select:")) << "logged once";
        EXPECT_NE(log.find("character select:"), std::string::npos);
        control_->Stop();
        control_->Delete();
        control_ = nullptr;
    }
}

TEST_F(ControlTest, EachPlayerWalksCostumeCommitSuperMoveNoticeAndHandicapToTheEnd) {
    Heard heard;
    RecordingListener listener(&heard);
    Open(kVersusFlags);
    ASSERT_TRUE(control_->AddListener(&listener));
    EXPECT_EQ(sound_.GetUses(), 2) << "the fixture's use and the screen's";
    // Player 0 decides "MAV" on the grid: its costume window opens, the grid shows it decided.
    Frame(0, Pad::A);
    EXPECT_EQ(control_->GetCurrentWindow(0), control_->GetCustomWindow(0));
    EXPECT_EQ(control_->GetStepIndex(0), 1);
    EXPECT_EQ(CursorDisplay(0), "1") << "shown decided";
    CurrentOpened(0);
    Frame(0, 0, Pad::Right);  // the next costume
    ASSERT_EQ(static_cast<DLC4::MovieCustomWindow*>(control_->GetCustomWindow(0))->GetCostume(), 1);
    Frame(0, Pad::A);
    // Decided: the commit told the listeners and stored the choice; the super-move window
    // opens, with 11 more seconds on the clock.
    EXPECT_EQ(control_->GetCurrentWindow(0), control_->GetSuperMoveWindow(0));
    EXPECT_EQ(control_->GetStepIndex(0), 3);
    EXPECT_TRUE(control_->IsCommitted(0));
    EXPECT_FLOAT_EQ(control_->GetCountdown(), 41.0f);
    EXPECT_EQ(info_.player[0].costume, 1);
    EXPECT_EQ(info_.player[0].custom[kMav].bytes[1], 1) << "stored in the record's list";
    ASSERT_EQ(heard.calls.size(), 2u);
    EXPECT_EQ(heard.calls[0], "cursor 0 MAV");
    EXPECT_EQ(heard.calls[1].rfind("decide 0 MAV 1,", 0), 0u) << heard.calls[1];
    // Its movie waits for both fighters; player 1's decision shows it.
    CurrentOpened(0, kWindowWaiting);
    Frame();
    EXPECT_EQ(control_->GetCurrentWindow(0)->GetState(), kWindowWaiting);
    Frame(1, Pad::A);
    EXPECT_EQ(control_->GetCurrentWindow(1), control_->GetCustomWindow(1));
    EXPECT_EQ(control_->GetCurrentWindow(0)->GetState(), kWindowInput);
    EXPECT_EQ(LastCall(static_cast<PlayerMovieWindow*>(control_->GetSuperMoveWindow(0))->GetMovie(),
                       "this.wnd.SetVisible"),
              "true");
    // The second variant, decided: the notice tells it, and the handicap window opens.
    Frame(0, 0, Pad::Down);
    Frame(0, Pad::A);
    EXPECT_EQ(control_->GetCurrentWindow(0), control_->GetHandicapWindow(0));
    EXPECT_EQ(control_->GetStepIndex(0), 6);
    EXPECT_EQ(heard.calls.back(), "super 0 1");
    EXPECT_EQ(info_.player[0].custom[kMav].bytes[6], 1);
    CurrentOpened(0);
    Frame(0, 0, Pad::Left);  // level 1: handicap 4
    Frame(0, Pad::A);
    EXPECT_EQ(control_->GetCurrentWindow(0), nullptr);
    EXPECT_EQ(control_->GetStepIndex(0), 0) << "ran to the end";
    EXPECT_EQ(info_.player[0].handicap, 4);
    EXPECT_EQ(info_.player[0].superMove, 1);
    // Player 1 through the same three windows, deciding as each opens; then both have finished.
    for (IMovieWindow* window : {control_->GetCustomWindow(1), control_->GetSuperMoveWindow(1),
                                 control_->GetHandicapWindow(1)}) {
        ASSERT_EQ(control_->GetCurrentWindow(1), window);
        CurrentOpened(1);
        Frame(1, Pad::A);
    }
    EXPECT_EQ(control_->GetCurrentWindow(1), nullptr);
    EXPECT_TRUE(control_->IsCommitted(1));
    EXPECT_EQ(heard.calls.size(), 6u);
    EXPECT_EQ(heard.calls.back(), "super 1 0");
    EXPECT_EQ(control_->GetState(), kStateSelecting);
    Frame();
    EXPECT_EQ(control_->GetState(), kStateFadingOut);
    EXPECT_EQ(LastCall(control_->GetBackground(), "SendSignal"), "\"FADE_OUT\",0");
    Fire(control_->GetBackground(), "EVENT_NEXT", GFx::ValueArray{});
    EXPECT_EQ(control_->GetState(), kStateFinished);
}

TEST_F(ControlTest, BackingOutOfTheSuperMoveWindowReturnsThePlayerToTheGrid) {
    Open(kVersusFlags);
    Frame(0, Pad::A);
    CurrentOpened(0);
    Frame(0, Pad::A);
    ASSERT_EQ(control_->GetCurrentWindow(0), control_->GetSuperMoveWindow(0));
    CurrentOpened(0);
    Frame(0, Pad::B);
    EXPECT_EQ(control_->GetCurrentWindow(0), nullptr);
    EXPECT_EQ(control_->GetStepIndex(0), 0);
    EXPECT_EQ(static_cast<DLC4::MovieSelectorWindow*>(control_->GetSelector())->GetCursorState(0),
              DLC4::kCursorSelecting)
        << "the grid was told to let the player choose again";
    Frame();
    EXPECT_EQ(CursorDisplay(0), "0");
    // Chosen again, the player starts over at the costume window.
    Frame(0, 0, Pad::Right);
    Frame(0, Pad::A);
    EXPECT_EQ(control_->GetCurrentWindow(0), control_->GetCustomWindow(0));
    EXPECT_STRNE(info_.player[0].fighterCode, "MAV");
}

TEST_F(ControlTest, BackingOutOfAWindowReturnsThePlayerToTheGridWithItsChoiceKept) {
    Open(kVersusFlags);
    Frame(0, Pad::A);
    CustomOpened(0);
    Frame(0, 0, Pad::Right);
    Frame(0, Pad::B);
    EXPECT_EQ(control_->GetCurrentWindow(0), nullptr);
    EXPECT_EQ(control_->GetStepIndex(0), 0);
    EXPECT_EQ(control_->GetWorkingCopy(0, kMav).bytes[1], 1) << "captured";
    EXPECT_EQ(info_.player[0].custom[kMav].bytes[1], 0) << "not stored before the commit";
    Frame();
    EXPECT_EQ(CursorDisplay(0), "0") << "selects again";
    // The next opening starts on the choice kept.
    Frame(0, Pad::A);
    EXPECT_EQ(static_cast<DLC4::MovieCustomWindow*>(control_->GetCustomWindow(0))->GetCostume(), 1);
}

TEST_F(ControlTest, WithEveryWindowOffADecisionEndsThePlayerAndTheListenersStillHear) {
    Heard heard;
    RecordingListener listener(&heard);
    Open(kPlayer0Takes | kPlayer1Takes | kMayBackOut);
    control_->AddListener(&listener);
    Frame(0, Pad::A);
    EXPECT_EQ(control_->GetCurrentWindow(0), nullptr);
    EXPECT_EQ(control_->GetStepIndex(0), 0) << "ran to the end";
    // The remembered choices of a fighter never chosen: the defaults of the record's list.
    const PlayerSelection& record = info_.player[0];
    const std::string decided = "decide 0 MAV " + std::to_string(record.costume) + "," +
                                std::to_string(record.colour) + "," + std::to_string(record.appeal) +
                                "," + std::to_string(record.comment) + "," +
                                std::to_string(record.regulation);
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"cursor 0 MAV", decided, "super 0 0"}));
}

TEST_F(ControlTest, TheCountdownForcesTheDecisionsAndASuperMoveStepRestartsIt) {
    Open(kVersusFlags | kCountdown);
    // Two seconds: the grid is told each new whole second.
    for (int i = 0; i < 120; ++i) Frame();
    std::vector<std::string> seconds = SelectorCommands("this.timer.SetTime");
    ASSERT_GE(seconds.size(), 2u);
    EXPECT_EQ(seconds[0], "29");
    EXPECT_EQ(seconds[1], "28");
    // A frame time that is not a finite, non-negative number counts nothing.
    const float left = control_->GetCountdown();
    for (const float bad : {-std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity(), std::nanf(""), -1.0f}) {
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, bad);
        Frame();
        EXPECT_EQ(control_->GetCountdown(), left) << bad;
    }
    Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
    for (int i = 0; i < 28 * 60 + 10 && control_->GetCountdown() > 0.0f; ++i) Frame();
    ASSERT_LE(control_->GetCountdown(), 0.0f);
    // Time is up: the grid decided both players by force. Player 0's costume step is skipped
    // with no time left; its super-move step adds 11 seconds, so its super-move window and
    // player 1's costume window open.
    Frame();
    EXPECT_EQ(control_->GetCurrentWindow(0), control_->GetSuperMoveWindow(0));
    EXPECT_TRUE(control_->IsCommitted(0));
    EXPECT_EQ(control_->GetCurrentWindow(1), control_->GetCustomWindow(1));
    EXPECT_GT(control_->GetCountdown(), 10.0f);
    // The countdown runs again and the grid shows its seconds.
    for (int i = 0; i < 60; ++i) Frame();
    seconds = SelectorCommands("this.timer.SetTime");
    ASSERT_GE(seconds.size(), 2u);
    // The last second shown before time was up, then the first whole second passed since.
    EXPECT_EQ(seconds[seconds.size() - 2], "0");
    EXPECT_EQ(seconds.back(), "9");
    // Up again: player 0's super move is decided as it stands and the listeners hear it; with
    // no time left its handicap step is skipped and it has finished. Player 1's costume window
    // takes its values as they stand, and its super-move step gives the clock 11 seconds.
    Testing::TimeUpListener timeUps;
    control_->AddListener(&timeUps);
    CurrentOpened(0);
    for (int i = 0; i < 12 * 60 && control_->GetCountdown() > 0.0f; ++i) Frame();
    Frame();
    EXPECT_EQ(timeUps.heard, std::vector<int32_t>{1});
    EXPECT_EQ(control_->GetCurrentWindow(0), nullptr);
    EXPECT_EQ(control_->GetStepIndex(0), 0);
    EXPECT_EQ(control_->GetCurrentWindow(1), control_->GetSuperMoveWindow(1));
    EXPECT_GT(control_->GetCountdown(), 10.0f);
}

TEST_F(ControlTest, TheLeaveDialogAsksAndItsAnswerLeavesOrResumes) {
    GameEvents::Testing::DialogMovies movies;
    MessageBoxUtil dialogs(movies.GetResource(), -16, 256);
    rootDialogs = &dialogs;
    enum class Answer { kNo, kYes, kReplaced };
    struct Case {
        Answer answer;
        int32_t state;
    };
    for (const Case& c : {Case{Answer::kNo, kStateSelecting}, Case{Answer::kYes, kStateLeft},
                          Case{Answer::kReplaced, kStateSelecting}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        Open(kVersusFlags | kLeaveDialogAltText);
        Frame(0, Pad::B);
        ASSERT_NE(control_->GetLeaveDialog(), 0);
        EXPECT_EQ(control_->GetLeaveDialogPlayer(), 0);
        // Until the service has made its window the dialog is still the one asked.
        Frame();
        ASSERT_NE(control_->GetLeaveDialog(), 0);
        dialogs.Update();
        GameEvents::Testing::FinishOpening(dialogs);
        EXPECT_EQ(dialogs.GetShownTextId(), "ID_DLG_2011");
        switch (c.answer) {
            case Answer::kYes:
                dialogs.GetWindow()->OnOk();
                break;
            case Answer::kNo:
                dialogs.GetWindow()->OnCancel();
                break;
            case Answer::kReplaced:
                // Another question takes the service's window: ours is gone unanswered.
                dialogs.Open(MessageBoxFlags::Ok, "ID_DLG_0003");
                dialogs.Update();
                break;
        }
        dialogs.GetWindow()->OnEndAction();
        if (c.answer == Answer::kReplaced) {
            dialogs.Update();
            ASSERT_NE(dialogs.GetCurrentHandle(), control_->GetLeaveDialog());
        }
        Frame();
        EXPECT_EQ(control_->GetState(), c.state);
        if (c.answer != Answer::kYes) {
            EXPECT_EQ(control_->GetLeaveDialog(), 0);
            Frame();
            EXPECT_EQ(CursorDisplay(0), "0") << "selects again";
        }
        // The window closes and gives the input back.
        if (c.answer == Answer::kReplaced) {
            GameEvents::Testing::FinishOpening(dialogs);
            dialogs.GetWindow()->OnOk();
            dialogs.GetWindow()->OnEndAction();
        }
        dialogs.Update();
        dialogs.Update();
        control_->Stop();
        control_->Delete();
        control_ = nullptr;
    }
}

TEST_F(ControlTest, ARemoteSideNeverOpensTheLeaveDialogAndItsChoicesComeThroughTheControl) {
    GameEvents::Testing::DialogMovies movies;
    MessageBoxUtil dialogs(movies.GetResource(), -16, 256);
    rootDialogs = &dialogs;
    // As the online screen runs it: no handicap window.
    Open((kVersusFlags & ~kHandicapWindow) | kPlayer1Remote);
    Frame(0, Pad::B);
    EXPECT_EQ(control_->GetLeaveDialog(), 0);
    control_->SelectRemoteFighter(1, "ZEB");
    control_->SelectRemoteFighter(2, "ZEB");
    control_->SelectRemoteFighter(1, nullptr);
    Frame();
    EXPECT_STREQ(info_.player[1].cursorCode, "ZEB");
    control_->DecideRemoteFighter(-1);
    control_->DecideRemoteFighter(1);
    Frame();
    // A remote side runs no costume window but the super-move window, unseen; it takes the
    // other side's variant. (Its fighter code is the other side's to send.)
    EXPECT_TRUE(control_->IsCommitted(1));
    ASSERT_EQ(control_->GetCurrentWindow(1), control_->GetSuperMoveWindow(1));
    CurrentOpened(1, kWindowWaiting);
    control_->SelectRemoteSuperMove(1, 1);
    control_->SelectRemoteSuperMove(1, 7);
    control_->SelectRemoteSuperMove(3, 0);
    EXPECT_EQ(info_.player[1].superMove, 1);
    // The first decision ends the window, the second its stand-in; then the side has finished.
    control_->DecideRemoteSuperMove(1);
    Frame();
    EXPECT_EQ(control_->GetCurrentWindow(1), control_->GetDummyWindow(1));
    Frame();
    EXPECT_EQ(control_->GetCurrentWindow(1), control_->GetDummyWindow(1)) << "waits";
    control_->DecideRemoteSuperMove(-1);
    control_->DecideRemoteSuperMove(0);
    Frame();
    EXPECT_EQ(control_->GetCurrentWindow(1), control_->GetDummyWindow(1));
    control_->DecideRemoteSuperMove(1);
    Frame();
    EXPECT_EQ(control_->GetCurrentWindow(1), nullptr);
    EXPECT_EQ(control_->GetStepIndex(1), 0);
    // The dialog movies go with this test.
    control_->Stop();
    control_->Delete();
    control_ = nullptr;
}

// The keyboard the game reads, with one keyboard plugged in.
class KeyboardScope : public Prelk::Testing::InputWorldTest {
public:
    void TestBody() override {}
    KeyboardScope() {
        Eva::EmSetInputHost(&host_);
        device_ = WinInput::RawPlugDevice(WinInput::kRimTypeKeyboard,
                                          u"\\\\?\\HID#VID_046D&PID_C31C&MI_00#7&2a&0&0000#{884b96c3}");
        keyboard()->Initialize();
        keyboard()->SetEnabled(1);
    }
    ~KeyboardScope() override {
        keyboard()->ClearStates();
        keyboard()->Finalize();
    }
    static Eva::EmKeyboardManager* keyboard() { return Eva::EmKeyboardManager::GetInstance(); }
    void Key(uint16_t virtualKey, bool down) {
        Afx::RawKeyEvent event;
        event.virtualKey = virtualKey;
        event.flags = down ? 0 : Afx::kRawKeyReleased;
        event.device = device_;
        host_.raw.OnRawKeyEvent(event);
        keyboard()->Update();
    }

private:
    Prelk::Testing::FakeInputHost host_;
    WinInput::RawDeviceHandle device_{};
};

TEST_F(ControlTest, HeldF1OpensTheKeyPageForPlayer1AndItClosesOnBackOrNearTheEnd) {
    KeyboardScope keys;
    keys.Key(0x70, true);
    Open(kVersusFlags | kCountdown);
    // Start cleared the key held while the screen opened.
    Frame();
    EXPECT_EQ(control_->GetPageState(), ControlDLC4::kPageIdle);
    keys.Key(0x70, false);
    keys.Key(0x70, true);
    Frame();
    // Requested, loaded (its movie file on the file thread), opened, the windows frozen
    // meanwhile.
    EXPECT_EQ(control_->GetPagePlayer(), 1);
    for (int i = 0; i < 200000 && control_->GetPageState() != 4; ++i) {
        Frame();
        std::this_thread::yield();
    }
    EXPECT_EQ(control_->GetPageState(), 4);
    Frame(0, Pad::A);
    EXPECT_EQ(control_->GetCurrentWindow(0), nullptr) << "the grid is frozen";
    // Player 1 leaves it with cancel: closing, then gone and the grid takes input again.
    keys.Key(0x70, false);
    Frame(1, Pad::B);
    EXPECT_EQ(control_->GetPageState(), 5);
    Frame();
    Frame();
    EXPECT_EQ(control_->GetPageState(), ControlDLC4::kPageIdle);
    EXPECT_EQ(control_->GetPage(), nullptr);
    Frame(0, Pad::A);
    EXPECT_EQ(control_->GetCurrentWindow(0), control_->GetCustomWindow(0));

    // Opened again, it closes by itself once the countdown is down to two seconds.
    keys.Key(0x70, true);
    Frame();
    keys.Key(0x70, false);
    for (int i = 0; i < 200000 && control_->GetPageState() != 4; ++i) {
        Frame();
        std::this_thread::yield();
    }
    ASSERT_EQ(control_->GetPageState(), 4);
    for (int i = 0; i < 60 * 60 && control_->GetPageState() == 4; ++i) Frame();
    EXPECT_LE(control_->GetCountdown(), ControlDLC4::kPageClosingSeconds);
    Frame();
    EXPECT_EQ(control_->GetPageState(), ControlDLC4::kPageIdle);
}

}  // namespace
}  // namespace Prelk::GameEvents::CharaSelect
