// The small fighter-select window: the movie's messages turned into events, the grid bound of
// each mode, the START abort, the parameters kept over a null opening, the movie sets chosen by
// the edition options, and a window without a movie.
#include "data/menu/simple_chara_select_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/records/fight_request.h"
#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "input/pad_types.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/navigation.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

// The movie sends what a test asks through "Fire", and logs the game's calls.
constexpr const char* kScript =
    "stage(1280, 720, 60)\n"
    "function Fire(...) return external('EI_CALL_BACK', ...) end\n"
    "function SetCharacterId(k) end\n"
    "function Input(name) end\n";

// Kept at file scope so that the source lambda in SetUp can read it without a capture.
Game::OptionData* rootOptions = nullptr;

// Puts scripted pads and a local set of options behind the game's global queries, so that each
// test controls the buttons and editions the window sees.
class SimpleCharaSelectWindowTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Game::SetPadQuerySource(&pads_);
        options_.CreateSettings();
        rootOptions = &options_;
        Game::SetRootOptionDataSource([] { return rootOptions; });
        Game::FightRequestPause = 0;
    }
    void TearDown() override {
        // Both sources point into this fixture, so they are taken away before its members are
        // destroyed.
        Game::SetRootOptionDataSource(nullptr);
        rootOptions = nullptr;
        Game::SetPadQuerySource(nullptr);
        Game::FightRequestPause = 0;
        UiTest::TearDown();
    }
    // With a null param a new window starts on the struct's defaults: pad 0, fighter 0, no guide
    // and no START abort.
    void Open(SimpleCharaSelectWindow& window, const SimpleCharaSelectParam* param = nullptr) {
        window.OpenWithMovie(Movie(kScript), param);
    }
    // Goes the whole way round: the script's Fire calls the external callback, which lands in the
    // window's OnMessage. The tests rely on that having happened when Invoke returns.
    static void Fire(SimpleCharaSelectWindow& window, const GFx::ValueArray& args) {
        window.GetMovie()->Invoke("Fire", args, nullptr);
    }
    // The position is a double because the tests also send fractions, NaN and values beyond int32.
    static GFx::ValueArray Message(const char* message, double position = 0.0) {
        return {GFx::Value(kSimpleCharaSelectWindowId), GFx::Value(message),
                GFx::Value::Number(position)};
    }
    void SetEditions(bool latest, bool previous) {
        Game::OptionDLC2Setting flags;
        // The option bits switch editions off, so a wanted edition leaves its bit clear: latest on
        // and previous off sets kPreviousEditionOff alone.
        flags.SetFlagByte(
            static_cast<uint8_t>((latest ? 0 : Game::OptionDLC2Setting::kLatestEditionOff) |
                                 (previous ? 0 : Game::OptionDLC2Setting::kPreviousEditionOff)));
        options_.SetEditionFlags(flags);
    }

    Game::Testing::ScriptedSource pads_;
    Game::OptionData options_;
};

// The two last cases pin that an unknown name gives no event and that names are matched with their
// case.
TEST_F(SimpleCharaSelectWindowTest, MessagesBecomeEventsOnce) {
    const struct {
        const char* message;
        int32_t event;
    } cases[] = {{"GO_NEXT", 1}, {"GO_BACK", 2}, {"MSG_FINISHED", 3}, {"ABORT", 4},
                 {"OTHER", 0},   {"go_next", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh window for each case, so no event or selection carries over.
        SimpleCharaSelectWindow window(1);
        Open(window);
        Fire(window, Message(c.message, 3));
        EXPECT_EQ(window.Update(), c.event);
        EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kNothing) << "reported once";
    }
}

TEST_F(SimpleCharaSelectWindowTest, DecidedPositionsWithinTheModesGrid) {
    const struct {
        int32_t mode;
        double position;
        // Fractions are cut toward zero, so 12.9 gives 12 and -0.5 gives 0, while -1 is refused.
        // Both sides of each bound are tried: 34 and 35 for mode 0, 43 and 44 for mode 1. NaN and
        // 1e12 do not fit an int32 and select nothing.
        int32_t selected;  // sort key kept, -1 none
    } cases[] = {{0, 12.9, 12}, {0, 34, 34}, {0, 35, -1}, {1, 43, 43}, {2, 43, 43},
                 {1, 44, -1},   {2, -1, -1}, {2, -0.5, 0}, {1, NAN, -1}, {1, 1e12, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.position));
        SimpleCharaSelectWindow window(c.mode);
        Open(window);
        Fire(window, Message("GO_NEXT", c.position));
        // Expected for refused positions too: a bad position costs the selection, not the
        // decision.
        EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kDecided);
        // The window returns a roster index, so the expected sort key goes through the same lookup
        // before the two are compared.
        EXPECT_EQ(window.GetSelectedIndex(),
                  c.selected < 0 ? -1 : Game::FindFighterBySortKey(c.selected));
    }
    // An out-of-grid decision keeps the fighter decided before.
    SimpleCharaSelectWindow window(0);
    Open(window);
    Fire(window, Message("GO_NEXT", 5));
    // Sent before any Update, so one event covers both messages; 35 is the first position outside
    // mode 0's grid and 5 must survive it.
    Fire(window, Message("GO_NEXT", 35));
    EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kDecided);
    EXPECT_EQ(window.GetSelectedIndex(), Game::FindFighterBySortKey(5));
    // Without a position: still a decision.
    Fire(window, {GFx::Value(kSimpleCharaSelectWindowId), GFx::Value("GO_NEXT")});
    EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kDecided);
}

TEST_F(SimpleCharaSelectWindowTest, TheLaterOfTwoMessagesInAFrameIsReported) {
    SimpleCharaSelectWindow window(2);
    Open(window);
    Fire(window, Message("GO_NEXT", 7));
    // Overwrites the pending kDecided. An owner that polls once a frame then sees kFinished alone,
    // which is why the selection has to be stored apart from the event.
    Fire(window, Message("MSG_FINISHED"));
    EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kFinished);
    EXPECT_EQ(window.GetSelectedIndex(), Game::FindFighterBySortKey(7)) << "the choice stays";
}

TEST_F(SimpleCharaSelectWindowTest, OtherWindowsMessagesAreIgnored) {
    SimpleCharaSelectWindow window(2);
    Open(window);
    // Three ways to fail the check at the top of OnMessage: another window's id, a first argument
    // that is no string, and a message with no name after the id.
    Fire(window, {GFx::Value("ID_SCR_WND"), GFx::Value("GO_NEXT"), GFx::Value::Number(3)});
    Fire(window, {GFx::Value::Number(1), GFx::Value("GO_BACK")});
    Fire(window, {GFx::Value(kSimpleCharaSelectWindowId)});
    EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kNothing);
    EXPECT_EQ(window.GetSelectedIndex(), -1);
}

TEST_F(SimpleCharaSelectWindowTest, StartAloneAbortsWhenTheOpenerAsked) {
    const struct {
        uint32_t pressed;
        int32_t startAborts;
        // Whether the press alone makes the window send ABORT to the movie; the movie's own ABORT
        // message is accepted in all four cases.
        bool aborts;
    } cases[] = {{Pad::Start, 1, true},
                 {Pad::Start | Pad::A, 1, false},
                 {Pad::Start, 0, false},
                 {Pad::A, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        SimpleCharaSelectWindow window(0);
        const SimpleCharaSelectParam param{0, 0, 0, c.startAborts};
        Open(window, &param);
        // The param's player is 0, so this is the pad whose trigger the window reads.
        pads_.pads.trigger[0] = c.pressed;
        window.Update();
        // Released again so that the second Update below does not see another press.
        pads_.pads.trigger[0] = 0;
        int told = 0;
        // The log writes string arguments with their quotes, hence the escaped ones here; numbers
        // appear bare, as in the -1 checked further down.
        for (const auto& e : *window.GetMovie()->GetCallLog())
            if (e.name == "Input" && !e.args.empty() && e.args[0] == "\"ABORT\"") ++told;
        EXPECT_EQ(told, c.aborts ? 1 : 0);
        // The movie answers the abort with its message, which ends the caller's pause.
        Fire(window, Message("ABORT"));
        // The script's Input does nothing, so the test sends the movie's answer itself. It works
        // with startAborts 0 as well, since that setting governs the START button and not the
        // message.
        EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kAborted);
        EXPECT_EQ(Game::FightRequestPause, Game::kFightRequestResume);
        // Cleared so that the next case cannot pass on the value this one left.
        Game::FightRequestPause = 0;
    }
}

TEST_F(SimpleCharaSelectWindowTest, OpeningStartsTheMovieOnTheFighterAndNullKeepsTheParameters) {
    SimpleCharaSelectWindow window(3);
    const SimpleCharaSelectParam param{1, 5, 0, 1};
    Open(window, &param);
    // The second opening passes no parameters, so the calls logged by its movie show whether those
    // of the first were kept.
    Open(window, nullptr);
    EXPECT_EQ(window.GetParam().player, 1);
    EXPECT_EQ(window.GetParam().fighter, 5);
    EXPECT_EQ(window.GetParam().startAborts, 1);
    const auto& log = *window.GetMovie()->GetCallLog();
    ASSERT_FALSE(log.empty());
    bool sent = false;
    // Each SetCharacterId entry overwrites sent, so the last one in the log decides.
    for (const auto& e : log)
        if (e.name == "SetCharacterId")
            sent = e.args == std::vector<std::string>{std::to_string(Game::GetFighterSortKey(5))};
    EXPECT_TRUE(sent);
    // A fighter beyond the roster opens on no cursor.
    const SimpleCharaSelectParam beyond{0, 44, 0, 0};
    Open(window, &beyond);
    std::string last;
    for (const auto& e : *window.GetMovie()->GetCallLog())
        if (e.name == "SetCharacterId" && !e.args.empty()) last = e.args[0];
    EXPECT_EQ(last, "-1");
}

// Modes 0 to 2 are given editions that disagree with them, to show that a fixed mode ignores the
// options. In the last row mode 3 falls back to the base archive but keeps 44, since its bound is
// the selectable fighter count.
TEST_F(SimpleCharaSelectWindowTest, MovieSetsByModeAndEdition) {
    const struct {
        int32_t mode;
        bool latest, previous;
        const char* archive;
        int32_t bound;
    } cases[] = {
        {0, true, true, "simple_chara_select.emz", 35},
        {1, false, false, "simple_chara_select_tu03.emz", 44},
        {2, false, false, "simple_chara_select_vrim.emz", 44},
        {3, true, true, "simple_chara_select_vrim.emz", 44},
        {3, false, true, "simple_chara_select_tu03.emz", 44},
        {3, false, false, "simple_chara_select.emz", 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.latest ? " latest" : "") +
                     (c.previous ? " previous" : ""));
        SetEditions(c.latest, c.previous);
        const SimpleCharaSelectSet set = GetSimpleCharaSelectSet(c.mode);
        const std::string archive = set.archive;
        EXPECT_EQ(archive, std::string(kSimpleCharaSelectFolder) + "\\" + c.archive);
        // The extra text table must come with the two later archives and be absent for the base
        // one.
        EXPECT_EQ(set.extraTexts != nullptr, archive.find("_tu03") != std::string::npos ||
                                                 archive.find("_vrim") != std::string::npos);
        // The window is built after SetEditions and without loading anything: the bound is known
        // from the constructor on.
        EXPECT_EQ(SimpleCharaSelectWindow(c.mode).GetBound(), c.bound);
    }
}

TEST_F(SimpleCharaSelectWindowTest, WithoutAMovieUpdateSaysSoAndNothingIsDrawn) {
    SimpleCharaSelectWindow window(0);
    EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kNoMovie);
    window.Open(nullptr);  // nothing loaded: no movie
    // Opening without loaded resources is not an error: the handle stays invalid and Update keeps
    // answering kNoMovie.
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kNoMovie);
    // Must return before it draws, as there is no movie to queue.
    window.Render(16);
    Open(window);
    // kNothing, not kNoMovie: an owner can tell an idle window from a closed one.
    EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kNothing);
    window.Close();
    EXPECT_EQ(window.Update(), SimpleCharaSelectWindow::kNoMovie);
}

TEST_F(SimpleCharaSelectWindowTest, TheGuideShowsDecideAndBackAndFadesOnTheChoice) {
    SimpleCharaSelectWindow window(0);
    const SimpleCharaSelectParam param{0, 0, 1, 0};
    Open(window, &param);
    // The lines below use the pointer, so the test has to stop here if the guide was not made.
    ASSERT_NE(window.GetGuide(), nullptr);
    // The scripted pads decide with 0x40 and cancel with 0x80: the bar names those buttons.
    ASSERT_EQ(window.GetGuide()->GetCount(), 4);
    // The bar holds icon, text, icon, text, so decide sits at index 0 and cancel at index 2.
    EXPECT_EQ(window.GetGuide()->GetKind(0), 0);
    EXPECT_EQ(window.GetGuide()->GetKind(2), 1);
    EXPECT_EQ(window.GetGuide()->IsHidden(), 0);
    Fire(window, Message("GO_BACK"));
    // Hidden as soon as the message is handled, with no Update in between.
    EXPECT_EQ(window.GetGuide()->IsHidden(), 1);
}

}  // namespace
}  // namespace Prelk::GameEvents
