// The option menu page: its exit codes with the cursor memory, the edition switch through its
// yes/no dialog, a wait that never matches a dialog it did not open, and the version text's
// place and words.
#include "scenes/menu/option_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "platform/afx_display.h"
#include "scenes/menu/option_pages_test_support.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_util.h"
#include "ui/message_box_window.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

// Tests the version text's layout and wording as plain functions, and the menu page against a test
// movie and a real message box with test windows. A page test sets the movie's state and exit code
// with Go, calls PostUpdate once for each step and checks the page state, the result, the stored
// records and the movie's call log. The page has to pass through its first PostUpdate before it
// reacts to the movie, so SetUp ends with it in kRunning.
TEST(OptionVersionTest, TheTextSitsAtTheRightBottomScaledByTheScreen) {
    const struct {
        int32_t mode, width, height;
        float size, right, bottom, shadowRight, shadowBottom;
    } rows[] = {{Afx::kAspect4x3, 960, 720, 18, 888, 487, 891, 490},
                {Afx::kAspect16x9, 1280, 720, 24, 1185, 530, 1189, 534},
                {Afx::kAspectAuto, 1920, 1080, 36, 1777, 795, 1783, 801},
                {Afx::kAspect16x10, 1280, 800, 24, 1185, 541, 1189, 545}};
    for (const auto& r : rows) {
        const OptionVersionLayout l = LayOutOptionVersion(r.mode, r.width, r.height);
        EXPECT_FLOAT_EQ(l.fontSize, r.size) << r.width;
        EXPECT_FLOAT_EQ(l.front[2], r.right) << r.width;
        EXPECT_FLOAT_EQ(l.front[3], r.bottom) << r.width;
        EXPECT_FLOAT_EQ(l.shadow[2], r.shadowRight) << r.width;
        EXPECT_FLOAT_EQ(l.shadow[3], r.shadowBottom) << r.width;
        EXPECT_FLOAT_EQ(l.front[0], 0.0f);
        EXPECT_FLOAT_EQ(l.front[1], 0.0f);
    }
    EXPECT_STREQ(OptionVersionText(true), "ZENTH (1.05)");
    EXPECT_STREQ(OptionVersionText(false), "Ver. 2014 (1.12)");
}

// The data sources below are lambdas without captures, which can't reach the fixture's members, so
// they read these two pointers.
Game::ProgressData* progress = nullptr;
Game::OptionData* gameOptions = nullptr;

class OptionMenuPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Handles start afresh in each test; the test with a foreign dialog relies on the first
        // one being 0.
        MessageBoxUtil::ResetHandleCounter();
        Game::SetPadQuerySource(&source_);
        // The services and data sources are set before the page starts, because Start reads the
        // cursor, the edition mark and the game's options through them.
        SetRootServices(&root_);
        progress = &progress_;
        Game::SetRootProgressDataSource([] { return progress; });
        game_.CreateSettings();
        working_.CreateSettings();
        gameOptions = &game_;
        Game::SetRootOptionDataSource([] { return gameOptions; });
        GFx::FileTableHandle files;
        GFx::FileTable::Create(&files);
        files->SetName("ui\\option\\t");
        files->AddFile("option_menu.gfx", Testing::kOptionPageMovie,
                       static_cast<uint32_t>(std::char_traits<char>::length(
                           Testing::kOptionPageMovie)));
        GFx::TranslationHandle texts;
        GFx::TranslationDesc::Create(&texts);
        page_.CreateMovies(files, texts);
        ASSERT_TRUE(page_.GetMovie()->IsValid());
        page_.Start();
        page_.PostUpdate();
        ASSERT_EQ(page_.GetPageState(), OptionUIMenu::kRunning);
    }
    void TearDown() override {
        // Unloading still asks the root services for the edition mark, so it comes before they are
        // removed.
        page_.UnloadResources();
        Game::SetRootOptionDataSource(nullptr);
        Game::SetRootProgressDataSource(nullptr);
        SetRootServices(nullptr);
        Game::SetPadQuerySource(nullptr);
    }
    // Sets what the movie answers for its state, exit code and item index; the page sees it at its
    // next PostUpdate.
    void Go(const char* state, const char* code, int item = 0) {
        page_.GetMovie()->Invoke(
            "Go", {GFx::Value(state), GFx::Value(code), GFx::Value::Number(item)}, nullptr);
    }
    std::string Calls() {
        GFx::Value out;
        page_.GetMovie()->Invoke("Calls", {}, &out);
        return out.GetString();
    }
    // The edition dialog answered: 0 yes, 1 no.
    void Answer(int32_t answer) {
        // Open only leaves a request; the window to answer exists after this update.
        box_.Update();
        Testing::FinishOpening(box_);
        MessageBoxWindow* window = box_.GetWindow();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(window, nullptr);
        if (answer == 0)
            window->OnOk();
        else
            window->OnCancel();
        window->OnEndAction();
    }

    Testing::DialogMovies movies_;
    // The order of these members matters: the box takes its resource from movies_, the root keeps
    // the box's address, and the page that of working_.
    MessageBoxUtil box_{movies_.GetResource(), -16, 256};
    Testing::DialogOnlyRoot root_{&box_};
    Game::Testing::ScriptedSource source_;
    Game::ProgressData progress_;
    Game::OptionData game_;
    Game::OptionData working_;
    OptionUIMenu page_{&working_};
};

TEST_F(OptionMenuPageTest, EachExitCodeGivesItsResultAndTheCursorMemory) {
    const struct {
        const char* state;
        const char* code;
        int32_t result;
        // The expected cursor: the item 4 given to Go is kept for the option screens, and
        // EXIT_OPTION sets it back to 0.
        int32_t menuWord;
    } rows[] = {{"EXITINGNOW", "GOTO_CONTROLLER", kOptionToController, 4},
                {"EXITINGNOW", "GOTO_SOUND", kOptionToSound, 4},
                {"EXITINGNOW", "GOTO_DISPLAY", kOptionToDisplay, 4},
                {"EXITINGNOW", "GOTO_YOUTUBE", kOptionToYoutube, 4},
                {"EXITINGNOW", "GOTO_GFX", kOptionToGfx, 4},
                {"EXITINGNOW", "SELECTED_DATA", kOptionToData, 4},
                {"EXITINGOPTION", "EXIT_OPTION", kOptionLeave, 0}};
    for (const auto& r : rows) {
        // A page that has closed does not return to kRunning, so each row gets a new one on the
        // same movie.
        OptionUIMenu page(&working_);
        page.AdoptMovie(*page_.GetMovie());
        // The row before left the movie in SLEEPING, so it is set running again before the new
        // page looks at it.
        Go("RUNNING", "");
        page.Start();
        page.PostUpdate();
        // Set after Start, which stores the cursor too. The exit then has to clear the first two
        // and leave the third.
        progress_.GetMenuCursors().versusMenu = 5;
        progress_.GetMenuCursors().further[6] = 5;
        progress_.GetMenuCursors().further[7] = 5;
        // Closing takes two steps: the exit state gives kOptionClosing, and only SLEEPING with a
        // code gives the final result.
        Go(r.state, "", 4);
        page.PostUpdate();
        EXPECT_EQ(page.GetResult(), kOptionClosing) << r.code;
        Go("SLEEPING", r.code, 4);
        page.PostUpdate();
        EXPECT_EQ(page.GetResult(), r.result) << r.code;
        EXPECT_EQ(progress_.GetMenuCursors().topList, r.menuWord) << r.code;
        EXPECT_EQ(progress_.GetMenuCursors().versusMenu, 0) << r.code;
        EXPECT_EQ(progress_.GetMenuCursors().further[6], 0) << r.code;
        EXPECT_EQ(progress_.GetMenuCursors().further[7], 5) << "the 32 bytes end before it";
        page.AdoptMovie({});
    }
}

TEST_F(OptionMenuPageTest, TheEditionSwitchChangesBothCopiesOnlyWhenConfirmed) {
    // (flag byte before, answer, flag byte after): with the latest edition on (bit 3 clear)
    // the previous edition counts as on, so a yes always switches it off.
    const struct {
        // 0x4 is the bit that switches the previous edition off. 0x8 with a yes becomes 0xC, and
        // 0xC goes back to 0x8; 0x0 counts as on and becomes 0x4, while 0x4 also counts as on and
        // so stays. The last row answers no and changes nothing.
        uint8_t before;
        int32_t answer;
        uint8_t after;
    } rows[] = {{0x0, 0, 0x4}, {0x4, 0, 0x4}, {0x8, 0, 0xC}, {0xC, 0, 0x8}, {0x8, 1, 0x8}};
    for (const auto& r : rows) {
        Game::OptionDLC2Setting flags;
        flags.SetFlagByte(r.before);
        game_.SetEditionFlags(flags);
        working_.SetEditionFlags(flags);
        Go("WAITING", "ARCADE_MODE");
        page_.PostUpdate();
        ASSERT_EQ(page_.GetPageState(), OptionUIMenu::kDialog);
        // The movie already runs again, so from here only the open dialog can hold the page in
        // kDialog.
        Go("RUNNING", "");
        // The dialog is still just a request without a window, and the page has to wait for it in
        // this stage as well.
        EXPECT_EQ(box_.GetRequestHandle(), page_.GetDialog());
        page_.PostUpdate();
        EXPECT_EQ(page_.GetPageState(), OptionUIMenu::kDialog) << "it waits for the answer";
        Answer(r.answer);
        // Empties the log, so the check below sees only the calls of the next step.
        Calls();
        page_.PostUpdate();
        // kRunning and not kRefresh, as the status panel is not shown in this fixture.
        EXPECT_EQ(page_.GetPageState(), OptionUIMenu::kRunning);
        EXPECT_EQ(working_.GetEditionFlags()->GetFlagByte(), r.after) << int(r.before);
        EXPECT_EQ(game_.GetEditionFlags()->GetFlagByte(), r.after) << int(r.before);
        EXPECT_EQ(Calls(), "wndRunning;");
        box_.Reset();
    }
}

// Handle 0 belongs to a dialog that something else opened and that stays active throughout. The
// page's own handle is kNoDialog, so it enters kDialog for one step and then returns, telling the
// movie "wndRunning" without looking at the other dialog.
TEST_F(OptionMenuPageTest, AnotherWaitingCodeNeverWaitsOnADialogItDidNotOpen) {
    box_.Open(MessageBoxFlags::Ok, "ID_DLG_0001");
    box_.Update();
    Testing::FinishOpening(box_);
    ASSERT_TRUE(box_.IsActive(0));
    Go("WAITING", "SOMETHING");
    page_.PostUpdate();
    ASSERT_EQ(page_.GetPageState(), OptionUIMenu::kDialog);
    EXPECT_EQ(page_.GetDialog(), OptionUIMenu::kNoDialog);
    Go("RUNNING", "");
    Calls();
    page_.PostUpdate();
    EXPECT_EQ(page_.GetPageState(), OptionUIMenu::kRunning);
    EXPECT_EQ(Calls(), "wndRunning;");
}

}  // namespace
}  // namespace Prelk::GameEvents
