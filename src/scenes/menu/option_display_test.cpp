// The display page and, through it, the pattern every value page follows: what Start sends, the
// callbacks' answers, the "X" reset, the closing handshake with the cursor memory.
#include "scenes/menu/option_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "scenes/menu/option_pages_test_support.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

// Drives the display page with a scripted movie, scripted pads and real option records, then
// checks both what the movie was told and what was stored. StartPage gives the page its movies,
// Setting plays the movie's callback, Go sets the state and exit code the movie reports, and
// PostUpdate lets the page react. The progress data source is a lambda without captures, so it
// reaches the fixture's record through this pointer, which SetUp must set before a page starts.
Game::ProgressData* progress = nullptr;

class OptionDisplayTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        progress = &progress_;
        Game::SetRootProgressDataSource([] { return progress; });
        options_.CreateSettings();
        Game::SetPadQuerySource(&source_);
        source_.pads = &pads_;
    }
    // The sources are taken away first, because they lead to members of the fixture that are about
    // to be destroyed.
    void TearDown() override {
        Game::SetPadQuerySource(nullptr);
        Game::SetRootProgressDataSource(nullptr);
        progress = nullptr;
        UiTest::TearDown();
    }
    OptionUIDisplay& StartPage() {
        page_.AdoptMovies(Movie(Testing::kOptionPageMovie), Movie(Testing::kOptionPageMovie));
        page_.Start();
        return page_;
    }
    // Gives the calls the movie recorded since the last read, as reading also empties the record.
    std::string Calls() {
        GFx::Value out;
        page_.GetMovie()->Invoke("Calls", {}, &out);
        return out.GetString();
    }
    std::string TitleCalls() {
        GFx::Value out;
        page_.GetTitle()->Invoke("Calls", {}, &out);
        return out.GetString();
    }
    // Sets what the movie will answer: its state, its exit code and the item under the cursor. The
    // page notices nothing until its next PostUpdate.
    void Go(const char* state, const char* code, int item = 0) {
        page_.GetMovie()->Invoke(
            "Go", {GFx::Value(state), GFx::Value(code), GFx::Value::Number(item)}, nullptr);
    }
    static GFx::Value N(double v) { return GFx::Value::Number(v); }
    GFx::Value Setting(GFx::ValueArray args) { return page_.Dispatch("DISPLAY_SETTING", args); }
    const Game::OptionDisplaySetting& Display() const { return *options_.GetDisplaySetting(); }

    Game::ProgressData progress_;
    Game::OptionData options_;
    // Declared after options_, whose address it keeps, so it is built later and destroyed earlier.
    OptionUIDisplay page_{&options_};
    Game::Testing::ScriptedPads pads_;
    struct Source final : Game::PadQuerySource {
        Pad::ISystem* GetPadSystem() override { return pads; }
        int32_t GetActivePad() override { return 0; }
        bool IsOverlayActive() override { return false; }
        Pad::ISystem* pads = nullptr;
    } source_;
};

TEST_F(OptionDisplayTest, StartSendsTheValuesTheRememberedCursorAndTheTitle) {
    // The remembered cursor of 3 has to come out as SetInitialIndex 3, and the 9 is there to be
    // cleared by Start.
    progress_.GetMenuCursors().versusMenu = 3;
    progress_.GetMenuCursors().further[0] = 9;
    Game::OptionDLC2Setting flags;
    // Switching off only the second flag makes the last two elements differ, so a swap of the two
    // would show.
    flags.SetDisplayFlag1(0);
    options_.SetEditionFlags(flags);
    StartPage();
    // Element 5 carries nothing and is sent as 0.
    EXPECT_EQ(Calls(), "SetParameters 0,5,1,1,1,0,1,0;SetInitialIndex 3;");
    EXPECT_EQ(TitleCalls(), "Communicate SET_TITLE ID_MEN_2223;Communicate FADEIN ;");
    EXPECT_EQ(page_.GetShownBar(), 1) << "the movie's answer picks the bar";
    EXPECT_EQ(progress_.GetMenuCursors().further[0], 0) << "the bytes after the word are cleared";
    EXPECT_EQ(page_.GetResult(), kOptionRunning);
}

// Gamma falls by 0.04 a level from 1.16: level 9 gives 1.16 - 0.36 = 0.80 and level 7 gives 0.88.
// The rows run in order on one page, so the refused 0 and 11 must leave the 7 from the row before
// them.
TEST_F(OptionDisplayTest, GammaFollowsTheLevelAndALevelOutsideTheRangeIsRefused) {
    StartPage();
    const struct {
        double sent;
        int level;
        float gamma;
    } rows[] = {{1, 0, 1.16f}, {10, 9, 0.80f}, {8, 7, 0.88f}, {0, 7, 0.88f}, {11, 7, 0.88f}};
    for (const auto& r : rows) {
        EXPECT_EQ(Setting({N(r.sent), N(1), N(1), N(1), N(0), N(1), N(1)}).GetString(), "");
        EXPECT_EQ(Display().GetParam1(), r.level) << r.sent;
        EXPECT_NEAR(Game::GetLastAppliedGamma(), r.gamma, 1e-5f) << r.sent;
    }
}

TEST_F(OptionDisplayTest, NumbersThatAreNotFiniteOrBeyondTheIntRangeAreRefusedFieldByField) {
    StartPage();
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (double b : bad) {
        // Bad numbers are mixed with two good zeros, for the third toggle argument's neighbour at
        // index 2 and the second flag at index 6. Only those two may change.
        Setting({N(b), N(b), N(0), N(b), N(0), N(b), N(0)});
        EXPECT_EQ(Display().GetParam1(), 4) << b;
        EXPECT_EQ(Display().GetParam2(), 1) << b;
        EXPECT_EQ(Display().GetParam3(), 0) << "the good field is stored " << b;
        EXPECT_EQ(Display().GetParam4(), 1) << b;
        EXPECT_TRUE(options_.GetEditionFlags()->IsDisplayFlag0On()) << b;
        EXPECT_FALSE(options_.GetEditionFlags()->IsDisplayFlag1On()) << b;
        // Puts the defaults back, so the next bad number again has something to change and
        // something to keep.
        Setting({N(5), N(1), N(1), N(1), N(0), N(1), N(1)});
    }
    // Too few arguments and strings change nothing either.
    Setting({GFx::Value("3")});
    // The string "3" would have given level 2 had it been converted; the level stays at 4.
    EXPECT_EQ(Display().GetParam1(), 4);
    EXPECT_TRUE(Display().IsValid());
}

TEST_F(OptionDisplayTest, AFlagAloneWritesTheFlagByteAndKeepsTheEditionBits) {
    StartPage();
    Game::OptionDLC2Setting flags;
    // Uses a bit that belongs to neither display flag, to show that both a change and a reset
    // leave it alone.
    flags.SetFlagByte(0x8);
    options_.SetEditionFlags(flags);
    Setting({N(5), N(1), N(1), N(1), N(0), N(0), N(1)});
    // A display flag that is off is stored as a set bit: switching off the first one turns 0x8
    // into 0x8 + 0x1 = 0x9, and the reset below clears that bit again.
    EXPECT_EQ(options_.GetEditionFlags()->GetFlagByte(), 0x9);
    EXPECT_EQ(Display().GetParam1(), 4);
    // "X" alone resets the record and switches both display flags on; the edition bits stay.
    Setting({N(10), N(0), N(0), N(0), N(0), N(0), N(0)});
    // Empties the record, so the last check sees only the call made by the reset.
    Calls();
    pads_.trigger[0] = kOptionButtonX;
    page_.PostUpdate();
    page_.PostUpdate();
    EXPECT_EQ(Display().GetParam1(), 4);
    EXPECT_EQ(Display().GetParam2(), 1);
    EXPECT_EQ(options_.GetEditionFlags()->GetFlagByte(), 0x8);
    // The default level 4 gives 1.16 - 4 x 0.04 = 1.00.
    EXPECT_NEAR(Game::GetLastAppliedGamma(), 1.0f, 1e-5f);
    // The leading 1 tells the movie that this is a reset; Start sends 0 there.
    EXPECT_EQ(Calls(), "SetParameters 1,5,1,1,1,0,1,1;");
}

TEST_F(OptionDisplayTest, XWithAnotherButtonDoesNotReset) {
    StartPage();
    Setting({N(10), N(1), N(1), N(1), N(0), N(1), N(1)});
    // X must be the only button triggered. The 10 sent above is stored as level 9 and has to
    // survive both updates.
    pads_.trigger[0] = kOptionButtonX | 0x40;
    page_.PostUpdate();
    page_.PostUpdate();
    EXPECT_EQ(Display().GetParam1(), 9);
}

// Bars 0 and 1 exist, and the page starts with 1 shown. A refused row must leave that bar in
// place, the string "0" included, since only numbers are taken; the last row then proves that
// switching still works.
TEST_F(OptionDisplayTest, TheGuideBarIsSwitchedOnlyToBarsThatExist) {
    StartPage();
    const struct {
        GFx::ValueArray args;
        const char* answer;
        int shown;
    } rows[] = {{{N(1)}, "OK.", 1},  {{N(1)}, "OK.", 1},          {{N(2)}, "ERROR", 1},
                {{N(-1)}, "ERROR", 1}, {{GFx::Value("0")}, "ERROR", 1}, {{}, "ERROR", 1},
                {{N(std::nan(""))}, "ERROR", 1}, {{N(0)}, "OK.", 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(page_.Dispatch("OPENAVI_ID", r.args).GetString(), r.answer);
        EXPECT_EQ(page_.GetShownBar(), r.shown);
    }
}

// The closing goes in stages: EXITINGNOW starts it and fades the title out, CLOSING already
// carries the exit code but is not acted on, and only SLEEPING ends the page.
TEST_F(OptionDisplayTest, ClosingWaitsForSleepingAndGoingToTheHUDRemembersTheItem) {
    StartPage();
    page_.PostUpdate();
    Go("EXITINGNOW", "");
    page_.PostUpdate();
    EXPECT_EQ(page_.GetStep(), 2);
    EXPECT_EQ(page_.GetResult(), kOptionClosing);
    EXPECT_NE(TitleCalls().find("Communicate FADEOUT ;"), std::string::npos);
    // Planted so that the clearing can be seen: storing item 4 for the way to the HUD page also
    // zeroes the cursors below it.
    progress_.GetMenuCursors().further[3] = 7;
    Go("CLOSING", "GOTO_HUD", 4);
    page_.PostUpdate();
    EXPECT_EQ(page_.GetResult(), kOptionClosing) << "not asleep yet";
    Go("SLEEPING", "GOTO_HUD", 4);
    page_.PostUpdate();
    EXPECT_EQ(page_.GetResult(), kOptionToHUD);
    EXPECT_EQ(progress_.GetMenuCursors().versusMenu, 4);
    EXPECT_EQ(progress_.GetMenuCursors().further[3], 0);
}

// Going back does not set the deeper mark, so item 5 is not stored and the cursor stays at 2.
TEST_F(OptionDisplayTest, BackToTheMenuKeepsTheCursorAndAnUnknownCodeKeepsClosing) {
    StartPage();
    progress_.GetMenuCursors().versusMenu = 2;
    page_.PostUpdate();
    Go("EXITINGNOW", "");
    page_.PostUpdate();
    // An unknown code leaves the page closing even when the movie sleeps, and a known code sent
    // later still ends it.
    Go("SLEEPING", "SOMEWHERE", 5);
    page_.PostUpdate();
    EXPECT_EQ(page_.GetResult(), kOptionClosing);
    Go("SLEEPING", "BACKTO_MENU", 5);
    page_.PostUpdate();
    EXPECT_EQ(page_.GetResult(), kOptionBackToMenu);
    EXPECT_EQ(progress_.GetMenuCursors().versusMenu, 2);
}

}  // namespace
}  // namespace Prelk::GameEvents
