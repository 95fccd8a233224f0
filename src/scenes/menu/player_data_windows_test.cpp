// The player data windows: the menu's commands and cursor memory, the record windows' commands
// and page stepping, the fighter-select adapter, the scroll report, the first calls each movie
// gets, the play time's refresh and windows without a movie.
#include "scenes/menu/player_data_windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/menu/simple_chara_select_window.h"
#include "data/records/player_data.h"
#include "data/records/progress_data.h"
#include "data/tables/fighter_table.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GameEvents {
namespace {

// Every window's movie: "Fire" calls the game back, "GetIndex" answers the variable `index`,
// and the functions the windows call are there (the call log keeps what they were told).
constexpr const char* kScript =
    "stage(1280, 720, 60)\n"
    "index = 0\n"
    "function Fire(name, ...) return external(name, ...) end\n"
    "function GetIndex() return index end\n";

// The source functions installed in SetUp capture nothing, so what they read lives here at
// namespace scope. The record and fixture pointers are valid only between SetUp and TearDown, and
// a test moves time by writing clockSeconds.
Game::ProgressData* rootProgress = nullptr;
class PlayerDataWindowsTest;
PlayerDataWindowsTest* fixture = nullptr;
uint64_t clockSeconds = 0;

// Each test gets its own progress record, a clock it can set and a movie maker that hands out
// movies built from kScript. The windows reach these through installed global sources, not
// parameters, which is why TearDown has to uninstall them.
class PlayerDataWindowsTest : public GFx::Testing::UiTest {
public:
    GFx::MovieHandle Make() { return noMovies_ ? GFx::MovieHandle() : Movie(kScript); }

protected:
    // The base class is set up first and torn down last, since the movies come from it. The record
    // exists and rootProgress points to it before the source that returns the pointer is
    // installed.
    void SetUp() override {
        UiTest::SetUp();
        fixture = this;
        clockSeconds = 100;
        Game::SetPlayClockSource([] { return clockSeconds; });
        progress_ = std::make_unique<Game::ProgressData>();
        progress_->GetPlayerRecord().Reset();
        rootProgress = progress_.get();
        Game::SetRootProgressDataSource([] { return rootProgress; });
        SetPlayerDataMovieMaker([](const char*) { return fixture->Make(); });
    }
    // The sources are withdrawn before the pointers they read are cleared, so no call can reach a
    // null fixture through the maker. The record itself is freed later, when the fixture object is
    // destroyed.
    void TearDown() override {
        SetPlayerDataMovieMaker(nullptr);
        Game::SetRootProgressDataSource(nullptr);
        Game::SetPlayClockSource(nullptr);
        rootProgress = nullptr;
        fixture = nullptr;
        UiTest::TearDown();
    }
    // Goes through the script's own Fire function, so the window receives the command by the same
    // external call a movie would make. The window must hold a movie, as the handle is used
    // unchecked.
    static void Fire(PlayerDataMovieWindow& window, const GFx::ValueArray& args) {
        window.GetMovie()->Invoke("Fire", args, nullptr);
    }
    static void Command(PlayerDataMovieWindow& window, const char* id, const char* command) {
        Fire(window, {GFx::Value("EI_CALL_BACK"), GFx::Value(id), GFx::Value(command)});
    }
    // The calls of that name the movie was told, each as its arguments' texts.
    static std::vector<std::vector<std::string>> Told(PlayerDataMovieWindow& window,
                                                      const char* name) {
        // The texts keep the form of the log: a string argument carries its quotes and a number
        // does not, so the expectations have "\"1:02\"" for a string but "2" for a number. Calls
        // stay in the order they were made.
        std::vector<std::vector<std::string>> out;
        for (const auto& e : *window.GetMovie()->GetCallLog())
            if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == name) out.push_back(e.args);
        return out;
    }
    Game::ProgressData::MenuCursors& Cursors() { return progress_->GetMenuCursors(); }
    // Nine is a value no command in the menu test's table stores, so a 9 found afterwards proves
    // the word was left alone and a 0 proves it was cleared.
    void FillCursors() {
        Cursors().topList = 9;
        Cursors().versusMenu = 9;
        for (int32_t& w : Cursors().further) w = 9;
    }

    std::unique_ptr<Game::ProgressData> progress_;
    bool noMovies_ = false;
};

TEST_F(PlayerDataWindowsTest, MenuCommandsSetTheCursorMemoryAndTheResult) {
    // Exit shares cursor 0 with the player record item, and the other items store 1 to 3. The last
    // two rows carry known commands under a wrong id, one differing only in letter case, and must
    // do nothing.
    const struct {
        const char* id;
        const char* command;
        int32_t cursor;  // -1: the memory stays
        int32_t result;
    } cases[] = {
        {"ID_MENU", "EXIT_PLAYER_DATA", 0, kPdExit},
        {"ID_MENU", "GOTO_PLAYER_RECORD", 0, kPdPlayerRecord},
        {"ID_MENU", "GOTO_CHARACTER_SELECT", 1, kPdCharacterSelect},
        {"ID_MENU", "GOTO_REPLAY_CHANNEL", 2, kPdReplayChannel},
        {"ID_MENU", "GOTO_LOCAL_BATTLE_LOG", 3, kPdBattleLog},
        {"ID_MENU", "MSG_FINISHED", -1, kPdFinished},
        {"ID_MENU", "SOMETHING", -1, kPdNothing},
        {"ID_SCR_WND", "EXIT_PLAYER_DATA", -1, kPdNothing},
        {"id_menu", "GOTO_PLAYER_RECORD", -1, kPdNothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.command);
        PlayerDataUIMenu menu(nullptr);
        menu.Create(nullptr);
        // Filled after Create, because opening the menu already clears the words behind the item
        // and would wipe the marks.
        FillCursors();
        Command(menu, c.id, c.command);
        EXPECT_EQ(menu.Update(), c.result);
        EXPECT_EQ(menu.Update(), kPdNothing) << "reported once";
        EXPECT_EQ(Cursors().topList, c.cursor < 0 ? 9 : c.cursor);
        EXPECT_EQ(Cursors().versusMenu, c.cursor < 0 ? 9 : 0);
        // A command that moves the cursor also zeroes versusMenu and the first seven further
        // words. With topList that makes nine words, so further[7] is the tenth and must keep its
        // 9.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(Cursors().further[i], c.cursor < 0 ? 9 : 0) << i;
        EXPECT_EQ(Cursors().further[7], 9) << "the tenth word is not the menu's";
    }
}

TEST_F(PlayerDataWindowsTest, TheMenuOpensOnItsItemAndStoresTheMoviesClampedIndex) {
    FillCursors();
    Cursors().topList = 2;
    PlayerDataUIMenu menu(nullptr);
    menu.Create(nullptr);
    EXPECT_EQ(Told(menu, "SetInitialIndex"), (std::vector<std::vector<std::string>>{{"2"}}));
    EXPECT_EQ(Cursors().versusMenu, 0) << "the words after the item are cleared at once";
    // The fraction is dropped and the result held to 0 to 3: 3.7 gives 3, 4 gives 3 and -2 gives
    // 0. The value 1e300 does not fit an integer and NaN compares with nothing, so both need care
    // before the conversion; they end as 3 and 0.
    const struct {
        double index;
        int32_t stored;
    } cases[] = {{1, 1}, {3.7, 3}, {4, 3}, {-2, 0}, {1e300, 3}, {NAN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        menu.GetMovie()->SetVariable("index", GFx::Value::Number(c.index));
        menu.Signal(PlayerDataSignal::Value(1));
        EXPECT_EQ(Cursors().topList, c.stored);
    }
}

TEST_F(PlayerDataWindowsTest, RecordCommandsStepThePage) {
    // The last three columns are the page expected afterwards. Windows wrap over 0 to 2, so next
    // from 2 gives 0 and previous from 0 gives 2; sort keys wrap over 0 to 43 in the same way.
    // Direction becomes 1 for a next command and 0 for a previous one. The player record ignores
    // the command that steps the character.
    const struct {
        bool character;
        PlayerDataPageParam from;
        const char* command;
        int32_t result;
        int32_t window, sortKey, direction;
    } cases[] = {
        {false, {0, 0, 0, 0, 0, 0}, "GOTO_NEXT_WND", kPdNextPlayerWnd, 1, 0, 1},
        {false, {0, 2, 0, 0, 0, 0}, "GOTO_NEXT_WND", kPdNextPlayerWnd, 0, 0, 1},
        {false, {0, 0, 0, 1, 0, 0}, "GOTO_PREV_WND", kPdNextPlayerWnd, 2, 0, 0},
        {false, {0, 1, 0, 0, 0, 0}, "GOTO_MENU", kPdBack, 1, 0, 0},
        {false, {0, 1, 0, 0, 0, 0}, "GOTO_NEXT_CHARA", kPdNothing, 1, 0, 0},
        {false, {0, 1, 0, 0, 0, 0}, "MSG_FINISHED", kPdFinished, 1, 0, 0},
        {true, {1, 2, 5, 0, 0, 0}, "GOTO_NEXT_WND", kPdNextCharaWnd, 0, 5, 1},
        {true, {1, 0, 5, 1, 0, 0}, "GOTO_PREV_WND", kPdNextCharaWnd, 2, 5, 0},
        {true, {1, 0, 5, 0, 0, 0}, "GOTO_NEXT_CHARA", kPdNextChara, 0, 6, 1},
        {true, {1, 0, 43, 0, 0, 0}, "GOTO_NEXT_CHARA", kPdNextChara, 0, 0, 1},
        {true, {1, 0, 0, 1, 0, 0}, "GOTO_PREV_CHARA", kPdNextChara, 0, 43, 0},
        {true, {1, 1, 3, 0, 0, 0}, "GOTO_MENU", kPdBack, 1, 3, 0},
        {true, {1, 1, 3, 0, 0, 0}, "NOTHING_KNOWN", kPdNothing, 1, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.character ? "character " : "player ") + c.command + " " +
                     std::to_string(c.from.window));
        std::unique_ptr<PlayerDataRecordWindow> window;
        if (c.character)
            window = std::make_unique<PlayerDataUICharacterRecord>(nullptr);
        else
            window = std::make_unique<PlayerDataUIPlayerRecord>(nullptr);
        window->Create(&c.from);
        Command(*window, "ID_SCR_WND", c.command);
        // Another window's commands change nothing, whatever they say.
        Command(*window, "ID_MENU", "GOTO_NEXT_WND");
        EXPECT_EQ(window->Update(), c.result);
        EXPECT_EQ(window->GetPageParam()->window, c.window);
        EXPECT_EQ(window->GetPageParam()->sortKey, c.sortKey);
        EXPECT_EQ(window->GetPageParam()->direction, c.direction);
    }
}

TEST_F(PlayerDataWindowsTest, TheScrollReportNeedsTheWindowAndItsMessage) {
    // The page starts with 7 in both scroll positions, so a 7 afterwards means the report was
    // refused. Accepted numbers lose their fraction towards zero, 3.9 to 3 and -2.5 to -2, while
    // NaN becomes 0 and 1e30 stops at INT32_MAX.
    const struct {
        const char* id;
        const char* message;
        double x, y;
        int32_t scrollX, scrollY;
    } cases[] = {{"ID_SCR_WND", "MSG_SEND_PARAMETERS", 3.9, -2.5, 3, -2},
                 {"ID_SCR_WND", "OTHER", 3, 4, 7, 7},
                 {"ID_MENU", "MSG_SEND_PARAMETERS", 3, 4, 7, 7},
                 {"ID_SCR_WND", "MSG_SEND_PARAMETERS", NAN, 1e30, 0, INT32_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.message);
        PlayerDataUICharacterRecord window(nullptr);
        const PlayerDataPageParam page{1, 0, 0, 0, 7, 7};
        window.Create(&page);
        Fire(window, {GFx::Value("EI_CALL_BACK_PARAMS"), GFx::Value(c.id), GFx::Value(c.message),
                      GFx::Value::Number(c.x), GFx::Value::Number(c.y)});
        EXPECT_EQ(window.GetPageParam()->scrollX, c.scrollX);
        EXPECT_EQ(window.GetPageParam()->scrollY, c.scrollY);
    }
    // The player record takes no scroll report at all.
    PlayerDataUIPlayerRecord player(nullptr);
    const PlayerDataPageParam page{0, 0, 0, 0, 7, 7};
    player.Create(&page);
    Fire(player, {GFx::Value("EI_CALL_BACK_PARAMS"), GFx::Value("ID_SCR_WND"),
                  GFx::Value("MSG_SEND_PARAMETERS"), GFx::Value::Number(1), GFx::Value::Number(1)});
    EXPECT_EQ(player.GetPageParam()->scrollX, 7);
}

TEST_F(PlayerDataWindowsTest, RecordPagesSendTheirGroupPageAndText) {
    PlayerDataUICharacterRecord character(nullptr);
    const PlayerDataPageParam page{1, 0, Game::GetFighterSortKey(12), 1, 4, 5};
    character.Create(&page);
    EXPECT_EQ(Told(character, "SetInitialPosition"), (std::vector<std::vector<std::string>>{{"4", "5"}}));
    EXPECT_EQ(Told(character, "CreateData"),
              (std::vector<std::vector<std::string>>{
                  {"\"GRP_CHARACTER_RECORD\"", "\"CR_GENERAL\"", std::to_string(page.sortKey)}}));
    EXPECT_EQ(Told(character, "SetData"),
              (std::vector<std::vector<std::string>>{{"\"0,0,0 / 24,0,0\""}}));
    EXPECT_EQ(Told(character, "SetInitialAction"),
              (std::vector<std::vector<std::string>>{{"\"BACK_IN_REVERSE\""}}));

    PlayerDataUIPlayerRecord player(nullptr);
    const PlayerDataPageParam general{0, 0, 0, 0, 0, 0};
    player.Create(&general);
    EXPECT_EQ(Told(player, "UnlockTitleUpdateContents"), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(Told(player, "CreateData"),
              (std::vector<std::vector<std::string>>{{"\"GRP_PLAYER_RECORD\"", "\"PR_GENERAL\""}}));
    // The play time leads the text and reads 0:00, as the record was reset and the clock has not
    // moved since.
    EXPECT_EQ(player.GetPageText(), "0:00,0,0.00 %,0,0");
    // A record of another kind gets the unlock only.
    PlayerDataUIPlayerRecord other(nullptr);
    const PlayerDataPageParam kind1{1, 0, 0, 0, 0, 0};
    other.Create(&kind1);
    EXPECT_EQ(Told(other, "UnlockTitleUpdateContents").size(), 1u);
    EXPECT_TRUE(Told(other, "SetData").empty());
}

TEST_F(PlayerDataWindowsTest, ThePlayTimeIsSentOnlyWhenTheShownMinutesChange) {
    // 3700 seconds are 1 hour, 1 minute and 40 seconds, shown as 1:01. The record adds the time
    // the clock source has advanced since, so the test moves the play time through clockSeconds
    // alone.
    progress_->GetPlayerRecord().SetPlayTime(3700);
    PlayerDataUIPlayerRecord player(nullptr);
    const PlayerDataPageParam general{0, 0, 0, 0, 0, 0};
    player.Create(&general);
    EXPECT_EQ(player.GetPlayTimeText(), "1:01");
    player.Update();
    clockSeconds += 19;  // 3719: still 1:01
    player.Update();
    EXPECT_TRUE(Told(player, "SetPlayTime").empty());
    clockSeconds += 1;  // 3720
    player.Update();
    // 3750 seconds still read 1:02, so this update must add no second call to the log.
    clockSeconds += 30;
    player.Update();
    EXPECT_EQ(Told(player, "SetPlayTime"), (std::vector<std::vector<std::string>>{{"\"1:02\""}}));
    // Other windows of the record leave the play time alone.
    PlayerDataUIPlayerRecord network(nullptr);
    const PlayerDataPageParam second{0, 1, 0, 0, 0, 0};
    network.Create(&second);
    // Ten minutes would change the shown text, so the silence comes from the window being number 1
    // and not from an unchanged time.
    clockSeconds += 600;
    network.Update();
    EXPECT_TRUE(Told(network, "SetPlayTime").empty());
}

TEST_F(PlayerDataWindowsTest, TheSelectAdapterMapsTheWindowsEvents) {
    const struct {
        int32_t event, result;
    } cases[] = {{SimpleCharaSelectWindow::kDecided, kPdFighterChosen},
                 {SimpleCharaSelectWindow::kBack, kPdBack},
                 {SimpleCharaSelectWindow::kFinished, kPdFinished},
                 {SimpleCharaSelectWindow::kAborted, kPdNothing},
                 {SimpleCharaSelectWindow::kNothing, kPdNothing},
                 {SimpleCharaSelectWindow::kNoMovie, kPdNothing}};
    for (const auto& c : cases)
        EXPECT_EQ(PlayerDataUISimpleCharacterSelect::MapEvent(c.event), c.result) << c.event;
    // An adapter over no window at all is a case of its own: it reports kPdNoMovie and selection
    // -1, while a window that exists but lacks its movie gives kPdNothing.
    PlayerDataUISimpleCharacterSelect none(nullptr);
    EXPECT_EQ(none.Update(), kPdNoMovie);
    EXPECT_EQ(none.GetSelection(), -1);
    // Over a window without a movie the adapter reports nothing happened.
    SimpleCharaSelectWindow window(2);
    PlayerDataUISimpleCharacterSelect adapter(&window);
    EXPECT_EQ(adapter.Update(), kPdNothing);
}

TEST_F(PlayerDataWindowsTest, FirstCallsOfTheCaptionsPicturesAndIcons) {
    // The word is stored under the fighter while the page carries a sort key, so key 4 is turned
    // into its fighter first; otherwise the icon would read another fighter's word.
    progress_->GetPlayerRecord().SetFighterWord(Game::FindFighterBySortKey(4),
                                                Game::PlayerRecord::kOnlineState, 3);
    const PlayerDataPageParam page{1, 2, 4, 0, 0, 0};
    PlayerDataUIWndTitle title(nullptr);
    title.Create(&page);
    EXPECT_EQ(Told(title, "SetTitleName"), (std::vector<std::vector<std::string>>{{"\"ID_PDT_2002\""}}));
    EXPECT_EQ(Told(title, "SetInitialAction"), (std::vector<std::vector<std::string>>{{"\"BACK_IN\""}}));
    PlayerDataUIReplayIcon icon(nullptr);
    icon.Create(&page);
    EXPECT_EQ(Told(icon, "SetCharacterId"), (std::vector<std::vector<std::string>>{{"3"}}));
    // The record changes after the icon was created. IconValue needs only the sort key and reads
    // the record at the call, so the 7 is seen without a new window.
    progress_->GetPlayerRecord().SetFighterWord(Game::FindFighterBySortKey(4),
                                                Game::PlayerRecord::kOnlineState, 7);
    EXPECT_EQ(PlayerDataUIReplayIcon::IconValue(4), 0) << "no icon has that value";
    PlayerDataUIPageTitle caption(nullptr);
    caption.Create(&page);
    // The text signal leads to the fade in and the empty signal to the fade out. The text X itself
    // reaches no Communicate call.
    caption.Signal(PlayerDataSignal::Text("X"));
    caption.Signal(PlayerDataSignal::None());
    EXPECT_EQ(Told(caption, "Communicate"),
              (std::vector<std::vector<std::string>>{{"\"SET_TITLE\"", "\"ID_MEN_2225\""},
                                                     {"\"FADEIN\"", "\"\""},
                                                     {"\"FADEOUT\"", "\"\""}}));
    const PlayerDataPageParam odd{5, 9, 0, 0, 0, 0};
    PlayerDataUIWndTitle none(nullptr);
    none.Create(&odd);
    EXPECT_TRUE(Told(none, "SetTitleName").empty());
}

TEST_F(PlayerDataWindowsTest, WindowsWithoutAMovieSayMinusOne) {
    // Set before the first window is built, so each of them is handed an empty handle.
    noMovies_ = true;
    const PlayerDataPageParam page{};
    PlayerDataUIMenu menu(nullptr);
    PlayerDataUIPageTitle pageTitle(nullptr);
    PlayerDataUIWndTitle wndTitle(nullptr);
    PlayerDataUICharaImage image(nullptr);
    PlayerDataUIReplayIcon icon(nullptr);
    PlayerDataUITransparentBG background(nullptr);
    PlayerDataUIPlayerRecord player(nullptr);
    PlayerDataUICharacterRecord character(nullptr);
    IPlayerDataUI* windows[] = {&menu, &pageTitle, &wndTitle, &image, &icon, &background, &player,
                                &character};
    // Each window goes through Create and Draw before it is asked, so the test also fails if one
    // of these crashes on the missing movie.
    for (IPlayerDataUI* w : windows) {
        w->Create(&page);
        w->Draw();
        EXPECT_FALSE(w->HasMovie());
        EXPECT_EQ(w->Update(), kPdNoMovie);
    }
}

}  // namespace
}  // namespace Prelk::GameEvents
