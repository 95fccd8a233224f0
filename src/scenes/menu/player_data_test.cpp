// The player data scene without a controller, its windows on scripted movies and its frames
// stepped in task order: each result in each state gives its pending transition and mask, the
// transition step's rows move the windows between their slots, openers stop at an occupied
// slot, X and Y lead to the setting scenes only from the shown and active panel, the masked
// frame is one frame, and leaving waits for the menu's closing.
#include "scenes/menu/player_data.h"

#include <gtest/gtest.h>

#include <string>

#include "data/menu/simple_chara_select_window.h"
#include "data/records/progress_data.h"
#include "data/tables/fighter_table.h"
#include "input/pad_types.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

constexpr const char* kScript =
    "stage(1280, 720, 60)\n"
    "index = 0\n"
    "function Fire(name, ...) return external(name, ...) end\n"
    "function GetIndex() return index end\n";

class PlayerDataSceneTest;
PlayerDataSceneTest* fixture = nullptr;
Game::ProgressData* rootProgress = nullptr;

class PlayerDataSceneTest : public GFx::Testing::UiTest {
public:
    GFx::MovieHandle Make() { return Movie(kScript); }

protected:
    void SetUp() override {
        UiTest::SetUp();
        fixture = this;
        rootProgress = &progress_;
        Game::SetRootProgressDataSource([] { return rootProgress; });
        Game::SetPadQuerySource(&pads_);
        SetPlayerDataMovieMaker([](const char*) { return fixture->Make(); });
        progress_.SetStatusPanelFlag(1);
    }
    void TearDown() override {
        scene_.reset();
        SetPlayerDataMovieMaker(nullptr);
        Game::SetPadQuerySource(nullptr);
        Game::SetRootProgressDataSource(nullptr);
        rootProgress = nullptr;
        fixture = nullptr;
        UiTest::TearDown();
    }
    // The scene started, its menu shown (the page effect without a movie ends its action at
    // once).
    PlayerData& Started() {
        param_.name = "PlayerData";
        scene_ = std::make_unique<PlayerData>(&param_);
        scene_->Initialize();
        scene_->Start();
        scene_->StepState();
        EXPECT_EQ(scene_->GetStep(), PlayerData::kStepMenu);
        return *scene_;
    }
    void Frame() {
        scene_->StepMainWindow();
        scene_->StepState();
        scene_->StepSubWindows();
        scene_->RenderFrame();
    }
    static GFx::MovieHandle* MovieOf(IPlayerDataUI* window) {
        auto* movie = dynamic_cast<PlayerDataMovieWindow*>(window);
        return movie != nullptr ? movie->GetMovie() : nullptr;
    }
    // The main window's movie sends the command, and the frame runs.
    void Send(const char* id, const char* command) {
        IPlayerDataUI* main = scene_->GetMainWindow();
        if (auto* select = dynamic_cast<PlayerDataUISimpleCharacterSelect*>(main)) {
            (void)select;
            scene_->GetSelectWindow()->GetMovie()->Invoke(
                "Fire", {GFx::Value("EI_CALL_BACK"), GFx::Value(kSimpleCharaSelectWindowId),
                         GFx::Value(command), GFx::Value::Number(decided_)},
                nullptr);
        } else {
            MovieOf(main)->Invoke("Fire", {GFx::Value("EI_CALL_BACK"), GFx::Value(id), GFx::Value(command)},
                                  nullptr);
        }
        Frame();
    }
    // A page opened by a command: the outgoing window's closing ends, then the swap.
    void Finish() {
        Send(scene_->GetPageState() == PlayerData::kStepMenu ? "ID_MENU" : "ID_SCR_WND",
             "MSG_FINISHED");
        Frame();
    }
    // The select opened by the scene gets a scripted movie (its own file is not there).
    void GiveSelectAMovie() {
        SimpleCharaSelectWindow* window = scene_->GetSelectWindow();
        ASSERT_NE(window, nullptr);
        window->OpenWithMovie(Make(), nullptr);
    }
    void ToSelect() {
        Send("ID_MENU", "GOTO_CHARACTER_SELECT");
        GiveSelectAMovie();
        Finish();
        ASSERT_EQ(scene_->GetPageState(), PlayerData::kStepSelect);
    }
    void ToCharacterRecord(int32_t sortKey) {
        ToSelect();
        decided_ = sortKey;
        Send(nullptr, "GO_NEXT");
        Send(nullptr, "MSG_FINISHED");
        Frame();
        ASSERT_EQ(scene_->GetPageState(), PlayerData::kStepCharacterRecord);
    }

    Game::ProgressData progress_;
    Game::Testing::ScriptedSource pads_;
    Event::EventCreateParam param_;
    std::unique_ptr<PlayerData> scene_;
    double decided_ = 0;
};

TEST_F(PlayerDataSceneTest, EachMenuResultSetsItsPendingTransitionAndMask) {
    const struct {
        const char* command;
        int32_t pending, exit;
        uint32_t mask;
        bool opens;
    } cases[] = {{"EXIT_PLAYER_DATA", 2, 0, 0, false},
                 {"GOTO_PLAYER_RECORD", 0, 0, kSkipMain, true},
                 {"GOTO_CHARACTER_SELECT", 1, 0, kSkipMain, true},
                 {"GOTO_REPLAY_CHANNEL", 3, 1, 0, false},
                 {"GOTO_LOCAL_BATTLE_LOG", 13, 4, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        PlayerData& scene = Started();
        Frame();
        EXPECT_TRUE(scene.IsPanelActive());
        Send("ID_MENU", c.command);
        EXPECT_EQ(scene.GetPendingTransition(), c.pending);
        EXPECT_EQ(scene.GetRenderSkipMask(), c.mask);
        EXPECT_FALSE(scene.IsPanelActive());
        EXPECT_EQ(scene.GetPendingMainWindow() != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(scene.GetExitCode(), c.exit);
        }
        // Nothing changes page or leaves before the menu's closing has ended.
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(scene.GetStep(), PlayerData::kStepMenu);
        EXPECT_FALSE(scene.HasLeft());
        if (c.opens) {
            GiveSelectAMovie();
            Finish();
            EXPECT_EQ(scene.GetPageState(), c.pending == 0 ? PlayerData::kStepPlayerRecord
                                                           : PlayerData::kStepSelect);
        } else {
            Finish();
            EXPECT_TRUE(scene.HasLeft());
            EXPECT_EQ(PlayerData::FadesMusic(c.pending), c.exit == 1 || c.exit == 4);
        }
    }
}

TEST_F(PlayerDataSceneTest, ThePlayerRecordPagesStepAndGoBack) {
    PlayerData& scene = Started();
    Send("ID_MENU", "GOTO_PLAYER_RECORD");
    IPlayerDataUI* record = scene.GetPendingMainWindow();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(scene.GetWindowTitle(), nullptr);
    ASSERT_NE(scene.GetPageTitle(), nullptr);
    ASSERT_NE(scene.GetSubGuide(), nullptr);
    Finish();
    EXPECT_EQ(scene.GetMainWindow(), record) << "row 0: the pending window became the main one";
    EXPECT_EQ(scene.GetPendingMainWindow(), nullptr);
    EXPECT_EQ(dynamic_cast<PlayerDataRecordWindow*>(record)->GetInputFlag(), 1);
    EXPECT_EQ(scene.GetShownText(), "0:00,0,0.00 %,0,0");

    // The next window: row 6 swaps the main window and the window title.
    IPlayerDataUI* title = scene.GetWindowTitle();
    Send("ID_SCR_WND", "GOTO_NEXT_WND");
    EXPECT_EQ(scene.GetPendingTransition(), 6);
    EXPECT_EQ(scene.GetRenderSkipMask(), kSkipMain | kSkipWndTitle);
    ASSERT_NE(scene.GetNextWindowTitle(), nullptr);
    IPlayerDataUI* nextTitle = scene.GetNextWindowTitle();
    Finish();
    EXPECT_EQ(scene.GetPageState(), PlayerData::kStepPlayerRecord);
    EXPECT_EQ(scene.GetMainWindow()->GetPageParam()->window, 1);
    EXPECT_EQ(scene.GetWindowTitle(), nextTitle);
    EXPECT_NE(scene.GetWindowTitle(), title);
    EXPECT_EQ(scene.GetNextWindowTitle(), nullptr);

    // Back: row 7 drops the captions and the guide and gives the panel back.
    Send("ID_SCR_WND", "GOTO_MENU");
    EXPECT_EQ(scene.GetPendingTransition(), 7);
    EXPECT_EQ(scene.GetRenderSkipMask(), kSkipMain | kSkipWndTitle | kSkipPageTitle | kSkipSubGuide);
    Finish();
    EXPECT_EQ(scene.GetPageState(), PlayerData::kStepMenu);
    EXPECT_EQ(scene.GetWindowTitle(), nullptr);
    EXPECT_EQ(scene.GetPageTitle(), nullptr);
    EXPECT_EQ(scene.GetSubGuide(), nullptr);
    EXPECT_TRUE(scene.IsPanelActive());
}

TEST_F(PlayerDataSceneTest, TheCharacterRecordPagesFightersAndTheWayBack) {
    PlayerData& scene = Started();
    ToCharacterRecord(0);
    EXPECT_EQ(scene.GetShownSortKey(), 0);
    EXPECT_NE(scene.GetCharaImage(), nullptr);
    EXPECT_NE(scene.GetReplayIcon(), nullptr);
    EXPECT_NE(scene.GetSubGuide(), nullptr) << "row 8 swapped the guide in";
    EXPECT_EQ(scene.GetNextSubGuide(), nullptr);

    Send("ID_SCR_WND", "GOTO_NEXT_WND");
    EXPECT_EQ(scene.GetPendingTransition(), 10);
    Finish();
    EXPECT_EQ(scene.GetMainWindow()->GetPageParam()->window, 1);

    // The next fighter: row 11 swaps the picture and the icon, the window stays.
    IPlayerDataUI* image = scene.GetCharaImage();
    Send("ID_SCR_WND", "GOTO_NEXT_CHARA");
    EXPECT_EQ(scene.GetPendingTransition(), 11);
    EXPECT_EQ(scene.GetRenderSkipMask(), kSkipMain | kSkipCharaImage | kSkipReplayIcon);
    Finish();
    EXPECT_EQ(scene.GetShownSortKey(), 1);
    EXPECT_EQ(scene.GetMainWindow()->GetPageParam()->window, 1);
    EXPECT_NE(scene.GetCharaImage(), image);
    EXPECT_EQ(scene.GetNextCharaImage(), nullptr);

    // Back to the select (row 12): on the fighter shown, every page window gone.
    Send("ID_SCR_WND", "GOTO_MENU");
    EXPECT_EQ(scene.GetPendingTransition(), 12);
    EXPECT_EQ(scene.GetRenderSkipMask(), kSkipAll);
    GiveSelectAMovie();
    Finish();
    EXPECT_EQ(scene.GetPageState(), PlayerData::kStepSelect);
    EXPECT_EQ(scene.GetSelectWindow()->GetParam().fighter, Game::FindFighterBySortKey(1));
    for (IPlayerDataUI* gone : {scene.GetWindowTitle(), scene.GetPageTitle(), scene.GetCharaImage(),
                                scene.GetReplayIcon()})
        EXPECT_EQ(gone, nullptr);

    // Cancelled, the select goes back to the menu (row 9).
    Send(nullptr, "GO_BACK");
    EXPECT_EQ(scene.GetPendingTransition(), 9);
    EXPECT_EQ(scene.GetRenderSkipMask(), kSkipMain | kSkipSubGuide);
    Send(nullptr, "MSG_FINISHED");
    Frame();
    EXPECT_EQ(scene.GetPageState(), PlayerData::kStepMenu);
    EXPECT_EQ(scene.GetSubGuide(), nullptr);
}

TEST_F(PlayerDataSceneTest, ADecisionOnNoFighterKeepsTheSelect) {
    PlayerData& scene = Started();
    ToSelect();
    decided_ = 99;  // outside the grid: nothing was ever decided
    Send(nullptr, "GO_NEXT");
    EXPECT_EQ(scene.GetPendingMainWindow(), nullptr);
    Send(nullptr, "MSG_FINISHED");
    Frame();
    EXPECT_EQ(scene.GetPageState(), PlayerData::kStepSelect);
    EXPECT_EQ(scene.GetStep(), PlayerData::kStepSelect);
    EXPECT_NE(scene.GetMainWindow(), nullptr) << "the select is still there";
}

// A page's result while another page waits to come in would swap the waiting window in under
// the other page's state: the waiting page wins.
TEST_F(PlayerDataSceneTest, AResultWhileAPageWaitsChangesNothing) {
    PlayerData& scene = Started();
    Send("ID_MENU", "GOTO_PLAYER_RECORD");
    IPlayerDataUI* pending = scene.GetPendingMainWindow();
    IPlayerDataUI* title = scene.GetWindowTitle();
    Send("ID_MENU", "GOTO_CHARACTER_SELECT");
    EXPECT_EQ(scene.GetPendingMainWindow(), pending);
    EXPECT_EQ(scene.GetWindowTitle(), title);
    EXPECT_EQ(scene.GetPendingTransition(), 0);
    EXPECT_EQ(scene.GetRenderSkipMask(), kSkipMain);
    Finish();
    EXPECT_EQ(scene.GetPageState(), PlayerData::kStepPlayerRecord);
    EXPECT_EQ(scene.GetMainWindow(), pending);

    // The same on a page: the next window waits, going back is not taken.
    Send("ID_SCR_WND", "GOTO_NEXT_WND");
    IPlayerDataUI* next = scene.GetPendingMainWindow();
    Send("ID_SCR_WND", "GOTO_MENU");
    EXPECT_EQ(scene.GetPendingTransition(), 6);
    Finish();
    EXPECT_EQ(scene.GetPageState(), PlayerData::kStepPlayerRecord);
    EXPECT_EQ(scene.GetMainWindow(), next);
    EXPECT_NE(dynamic_cast<PlayerDataUIPlayerRecord*>(scene.GetMainWindow()), nullptr);
}

TEST_F(PlayerDataSceneTest, XAndYLeadToTheSettingsOnlyFromTheShownActivePanel) {
    const struct {
        int32_t flag;
        bool active;
        uint32_t pressed;
        int32_t exit;  // -1: stays
    } cases[] = {{1, true, 0x20, 2},  {1, true, 0x10, 3},   {1, true, 0x30, -1},
                 {1, true, 0x11, -1}, {0, true, 0x10, -1},  {1, false, 0x10, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag) + " " + std::to_string(c.active) + " " +
                     std::to_string(c.pressed));
        progress_.SetStatusPanelFlag(c.flag);
        PlayerData& scene = Started();
        Frame();
        scene.GetStatus()->SetButtonEnabled(c.active);
        progress_.GetMenuCursors().topList = 0;
        MovieOf(scene.GetMainWindow())->SetVariable("index", GFx::Value::Number(2));
        pads_.pads.trigger[0] = c.pressed;
        Frame();
        pads_.pads.trigger[0] = 0;
        if (c.exit < 0) {
            EXPECT_EQ(scene.GetStep(), PlayerData::kStepMenu);
            continue;
        }
        EXPECT_EQ(scene.GetExitCode(), c.exit);
        EXPECT_EQ(progress_.GetMenuCursors().topList, 2) << "the menu stored its cursor";
        EXPECT_FALSE(scene.IsMaskedRender()) << "no masked frame on this way out";
        Frame();
        EXPECT_TRUE(scene.HasLeft());
        EXPECT_EQ(scene.GetPendingTransition(), c.exit == 2 ? 4 : 5);
    }
}

TEST_F(PlayerDataSceneTest, TheMaskedFrameLeavesOutTheOutgoingWindowsOnce) {
    PlayerData& scene = Started();
    Send("ID_MENU", "GOTO_PLAYER_RECORD");
    Finish();
    Frame();
    EXPECT_EQ(scene.GetLastDrawn() & (kSkipMain | kSkipWndTitle | kSkipPageTitle),
              kSkipMain | kSkipWndTitle | kSkipPageTitle);
    Send("ID_SCR_WND", "GOTO_NEXT_WND");
    // The outgoing page's closing ends: the frame that starts the transition is drawn masked.
    MovieOf(scene.GetMainWindow())
        ->Invoke("Fire", {GFx::Value("EI_CALL_BACK"), GFx::Value("ID_SCR_WND"), GFx::Value("MSG_FINISHED")},
                 nullptr);
    scene.StepMainWindow();
    scene.StepState();
    EXPECT_TRUE(scene.IsMaskedRender());
    scene.RenderFrame();
    EXPECT_EQ(scene.GetLastDrawn() & (kSkipMain | kSkipWndTitle), 0u);
    EXPECT_NE(scene.GetLastDrawn() & kSkipPageTitle, 0u) << "what the mask does not name is drawn";
    EXPECT_FALSE(scene.IsMaskedRender());
    EXPECT_EQ(scene.GetRenderSkipMask(), 0u);
    Frame();
    EXPECT_EQ(scene.GetLastDrawn() & (kSkipMain | kSkipWndTitle), kSkipMain | kSkipWndTitle);
}

TEST_F(PlayerDataSceneTest, AClosingNobodyAskedForChangesNoPage) {
    PlayerData& scene = Started();
    IPlayerDataUI* menu = scene.GetMainWindow();
    Finish();
    EXPECT_EQ(scene.GetMainWindow(), menu);
    EXPECT_EQ(scene.GetPageState(), PlayerData::kStepMenu);
    EXPECT_EQ(scene.GetStep(), PlayerData::kStepMenu);
}

}  // namespace
}  // namespace Prelk::GameEvents
