// The pause-menu movie objects on scripted movies: what each item asks, which dialogs confirm,
// and that every choice reaches the manager only once the menu's fade-out has ended.
#include "battle/hud/pause/menu_movie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/hud/pause/mode_menus.h"
#include "battle/hud/pause/offline_menus.h"
#include "battle/hud/pause/pause_menu_test_support.h"
#include "input/pad_types.h"

namespace Prelk::Game::Pause {
namespace {

using Kinds = std::vector<int32_t>;

// Picks the menu setup a test case runs on. Online training has no class of its own: it is a
// TrainingMenu switched to online, so seven kinds stand for six classes. A new kind needs a case
// in both Name and Make, or it ends at "?" and a null pointer that Opened would dereference.
enum class Kind { kArcade, kBonus, kReplay, kTraining, kOnlineTraining, kTrial, kVersus };

// The name goes into the trace of each looped test, so a failed check tells which menu it belongs
// to.
const char* Name(Kind kind) {
    switch (kind) {
        case Kind::kArcade:
            return "arcade";
        case Kind::kBonus:
            return "bonus stage";
        case Kind::kReplay:
            return "replay";
        case Kind::kTraining:
            return "training";
        case Kind::kOnlineTraining:
            return "online training";
        case Kind::kTrial:
            return "trial";
        case Kind::kVersus:
            return "versus";
    }
    return "?";
}

std::unique_ptr<MenuMovie> Make(Kind kind) {
    switch (kind) {
        case Kind::kArcade:
            return std::make_unique<ArcadeMenu>();
        case Kind::kBonus:
            return std::make_unique<BonusStageMenu>();
        case Kind::kReplay:
            return std::make_unique<ReplayOffLineMenu>();
        case Kind::kTraining:
            return std::make_unique<TrainingMenu>();
        case Kind::kOnlineTraining: {
            // The flag is set before Opened makes the menu ready and opens it, so both steps
            // already run as online training.
            auto menu = std::make_unique<TrainingMenu>();
            menu->SetOnline(true);
            return menu;
        }
        case Kind::kTrial:
            return std::make_unique<TrialMenu>();
        case Kind::kVersus:
            return std::make_unique<VersusMenu>();
    }
    return nullptr;
}

class MenuMovieTest : public Testing::PauseMenuTest {
protected:
    // Loads and opens a menu, then empties the shared observer's log. The looped tests need this:
    // the reports an earlier pass left behind would otherwise count towards the next menu's.
    std::unique_ptr<MenuMovie> Opened(Kind kind, int32_t player = 0) {
        std::unique_ptr<MenuMovie> menu = Make(kind);
        Ready(*menu);
        menu->Open(player, &observer);
        observer.kinds.clear();
        return menu;
    }
    // The fade-out's end.
    static void FadeEnds(MenuMovie& menu) { EXPECT_STREQ(menu.OnEndAction("backout"), "end_action"); }
};

// Takes each menu through a no and then a yes to the same item, which also shows that a refused
// exit can be chosen again.
TEST_F(MenuMovieTest, AConfirmedExitReportsOneThenTheCloseOnlyAfterTheFadeAndNoStaysOpen) {
    const struct {
        Kind kind;
        const char* dialog;
    } cases[] = {{Kind::kArcade, "ID_DLG_2011"},         {Kind::kBonus, "ID_DLG_2000"},
                 {Kind::kReplay, "ID_DLG_1520"},         {Kind::kTraining, "ID_DLG_2000"},
                 {Kind::kOnlineTraining, "ID_DLG_2010"}, {Kind::kTrial, "ID_DLG_2004"},
                 {Kind::kVersus, "ID_DLG_2000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.kind));
        std::unique_ptr<MenuMovie> menu = Opened(c.kind);
        EXPECT_STREQ(menu->OnEnter("exit"), "enter");
        // Choosing the item only asks for the dialog; its text and cursor can be read once it is
        // up. The second round below reads neither and answers straight away.
        ShowDialog();
        EXPECT_EQ(dialogs_->GetShownTextId(), c.dialog);
        EXPECT_EQ(DialogCursor(), kCursorSecond) << "the cursor starts on no";
        AnswerDialog(false);
        // Answering changes nothing in the menu by itself: the menu polls its dialog in Update, so
        // this call is where the no takes effect.
        menu->Update(true);
        EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 0) << "no: the menu stays";
        // The offline training menu only forgets the dialog: the next choice replaces it.
        if (c.kind != Kind::kTraining) {
            EXPECT_EQ(menu->GetSelection(), -1);
        }
        EXPECT_EQ(menu->GetDialog(), 0);

        menu->OnEnter("exit");
        AnswerDialog(true);
        menu->Update(true);
        EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 1);
        EXPECT_EQ(observer.kinds, Kinds{}) << "nothing before the fade has ended";
        // An end action other than "backout" must neither report nor lose the pending exit, which
        // the real fade end below still has to deliver.
        menu->OnEndAction("fadein");
        EXPECT_EQ(observer.kinds, Kinds{}) << "another end action";
        FadeEnds(*menu);
        // The whole list is compared, so the order counts as well as the content: the choice comes
        // first, the close last, each exactly once.
        EXPECT_EQ(observer.kinds, (Kinds{kNotifyExit, kNotifyMenuClosed}));
        // All the menus share one dialog service; resetting it keeps this kind's answered dialog
        // away from the next pass.
        dialogs_->Reset();
    }
}

// The two items that lead to a panel report at different moments. The replay menu is left out
// because "command_list" is not in its table, as OnlyTheItemsOfItsTableDoAnything checks.
TEST_F(MenuMovieTest, ButtonConfigReportsAtOnceAndTheCommandListAfterTheFade) {
    for (Kind kind : {Kind::kArcade, Kind::kBonus, Kind::kTraining, Kind::kTrial, Kind::kVersus}) {
        SCOPED_TRACE(Name(kind));
        std::unique_ptr<MenuMovie> menu = Opened(kind);
        menu->OnEnter("button_config");
        EXPECT_EQ(observer.kinds, Kinds{kNotifyOpenButtonConfig}) << "at once";
        EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 1);
        FadeEnds(*menu);
        // The end of the fade adds the close alone. Reporting the button config again here would
        // make three entries instead of two.
        EXPECT_EQ(observer.kinds, (Kinds{kNotifyOpenButtonConfig, kNotifyMenuClosed}));

        observer.kinds.clear();
        // The same menu object comes back after the panel. The earlier choice must not survive
        // this, or the next fade would report the button config along with the fighter select.
        menu->Reshow();
        menu->OnEnter("command_list");
        EXPECT_EQ(observer.kinds, Kinds{});
        FadeEnds(*menu);
        EXPECT_EQ(observer.kinds, (Kinds{kNotifyOpenFighterSelect, kNotifyMenuClosed}));
    }
}

TEST_F(MenuMovieTest, OpeningSoundsAndCancellingContinuesWithItsOwnSound) {
    for (Kind kind : {Kind::kArcade, Kind::kBonus, Kind::kReplay, Kind::kTraining, Kind::kTrial,
                      Kind::kVersus}) {
        SCOPED_TRACE(Name(kind));
        // Reading the cues also empties them, so this call drops whatever came before. It is also
        // why the check after the cancel expects the cancel sound alone and not the opening sound
        // again.
        SoundCues();
        std::unique_ptr<MenuMovie> menu = Make(kind);
        Ready(*menu);
        // Player 1 rather than 0, so that the first "Start" argument checked below cannot pass by
        // being the default.
        menu->Open(1, &observer);
        EXPECT_EQ(SoundCues(), std::vector<int64_t>{kOpenSound});
        const std::vector<std::string> opening = Signals(*menu);
        ASSERT_EQ(opening.size(), 2u);
        // The movie is put back to its beginning before it fades in, and the order is checked: a
        // reset after the fade-in would undo it.
        EXPECT_EQ(opening[0], "\"RESET\"");
        EXPECT_EQ(opening[1], "\"FADE_IN\"");
        ASSERT_EQ(Calls(*menu, "Start").size(), 1u);
        // Recorded arguments are compared as text: numbers and booleans appear plain, as 1 or
        // true, while strings keep their quotes, as in "FADE_IN".
        EXPECT_EQ(Calls(*menu, "Start")[0][0], "1") << "the player who paused";
        // Decide and back, each a symbol (the pads' decide and cancel buttons, 0 and 1) and
        // its text.
        ASSERT_EQ(menu->GetGuide().GetCount(), 4);
        EXPECT_EQ(menu->GetGuide().GetKind(0), 0);
        EXPECT_EQ(menu->GetGuide().GetKind(2), 1);

        EXPECT_STREQ(menu->OnCancel(), "cancel");
        EXPECT_EQ(SoundCues(), std::vector<int64_t>{kCancelSound});
        EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 1);
        EXPECT_EQ(observer.kinds, Kinds{});
        FadeEnds(*menu);
        // Backing out ends with the same two reports as the training menu's "continue" item, so
        // the manager needs no separate case for a cancel.
        EXPECT_EQ(observer.kinds, (Kinds{kNotifyContinue, kNotifyMenuClosed}));
        observer.kinds.clear();
    }
}

// Nearly all these names are real items of some other menu, such as "next_level" of the trial and
// "off_fight_req" of the arcade. That shows each menu goes by its own table and not by a common
// one.
TEST_F(MenuMovieTest, OnlyTheItemsOfItsTableDoAnything) {
    const struct {
        Kind kind;
        const char* item;
    } cases[] = {{Kind::kArcade, "character_change"}, {Kind::kVersus, "restart"},
                 {Kind::kTrial, "character_change"},  {Kind::kBonus, "off_fight_req"},
                 {Kind::kReplay, "command_list"},     {Kind::kTraining, "next_level"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.kind));
        std::unique_ptr<MenuMovie> menu = Opened(c.kind);
        EXPECT_STREQ(menu->OnEnter(c.item), "enter");
        // An empty name is handled like an unknown item: the movie still gets its answer, and
        // nothing is chosen.
        EXPECT_STREQ(menu->OnEnter(""), "enter");
        EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 0);
        EXPECT_EQ(menu->GetDialog(), 0);
        // The selection has to stay at -1 as well. An unknown item that was remembered could be
        // reported by a later fade-out.
        EXPECT_EQ(menu->GetSelection(), -1);
        EXPECT_EQ(observer.kinds, Kinds{});
    }
}

// Each menu's confirmations: their dialog, cursor and what yes reports.
TEST_F(MenuMovieTest, ConfirmedItemsAskTheirDialogOnTheirCursor) {
    const struct {
        Kind kind;
        const char* item;
        const char* dialog;
        // Restarts and the next level begin on the first answer, character changes on the second,
        // which is no.
        int32_t cursor;
        uint32_t flags;
        int32_t reported;
    } cases[] = {
        {Kind::kBonus, "restart", "ID_DLG_2007", kCursorFirst, kConfirmFlags, kNotifyRestart},
        {Kind::kBonus, "character_change", "ID_DLG_2002", kCursorSecond, kConfirmFlags,
         kNotifyCharacterChange},
        {Kind::kReplay, "restart", "ID_DLG_2007", kCursorFirst, kConfirmFlags, kNotifyRestart},
        {Kind::kTraining, "restart", "ID_DLG_2007", kCursorFirst, kConfirmFlags, kNotifyRestart},
        {Kind::kTrial, "restart", "ID_DLG_2007", kCursorFirst, kConfirmFlags, kNotifyRestart},
        {Kind::kTrial, "next_level", "ID_DLG_2008", kCursorFirst, kConfirmFlags,
         kNotifyNextTrial},
        {Kind::kVersus, "character_change", "ID_DLG_2002", kCursorSecond, kConfirmFlags,
         kNotifyCharacterChange},
        {Kind::kOnlineTraining, "character_change", "ID_DLG_2002", kCursorSecond, kConfirmFlags,
         kNotifyCharacterChange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.kind)) + " " + c.item);
        std::unique_ptr<MenuMovie> menu = Opened(c.kind);
        menu->OnEnter(c.item);
        ShowDialog();
        EXPECT_EQ(dialogs_->GetShownTextId(), c.dialog);
        EXPECT_EQ(DialogCursor(), c.cursor);
        AnswerDialog(true);
        // No pad input is passed here, yet the yes must be acted on: polling the dialog does not
        // depend on takeInput.
        menu->Update(false);
        FadeEnds(*menu);
        EXPECT_EQ(observer.kinds, (Kinds{c.reported, kNotifyMenuClosed}));
        dialogs_->Reset();
    }
    // The arcade's restart asks nothing.
    std::unique_ptr<MenuMovie> arcade = Opened(Kind::kArcade);
    // With no dialog to wait for, the choice starts the fade inside OnEnter, so no Update is
    // needed before the fade's end.
    arcade->OnEnter("restart");
    EXPECT_EQ(arcade->GetDialog(), 0);
    FadeEnds(*arcade);
    EXPECT_EQ(observer.kinds, (Kinds{kNotifyRestart, kNotifyMenuClosed}));
}

// Three steps for each menu: the right pad without the input, the wrong pad with it, then the
// right pad with it. Only the last may reach the movie.
TEST_F(MenuMovieTest, PadInputGoesToTheMovieOnlyWithTheInputAndFromTheMenusPads) {
    const struct {
        Kind kind;
        int32_t pads;  // whose presses the menu of player 1 reads
        const char* sent;
    } cases[] = {{Kind::kArcade, 1, "\"DECIDE\""}, {Kind::kVersus, 1, "\"DECIDE\""},
                 {Kind::kTraining, 1, "\"DECIDE\""}, {Kind::kTrial, 0, "\"DECIDE\""},
                 {Kind::kBonus, 0, "\"DECIDE\""},    {Kind::kReplay, 0, "\"DECIDE\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.kind));
        // Opening for player 1 tells the two groups apart: arcade, versus and training follow the
        // player who paused, while trial, bonus stage and replay read pad 0 whoever paused. With
        // player 0 both groups would look the same.
        std::unique_ptr<MenuMovie> menu = Opened(c.kind, 1);
        Press(Pad::A, c.pads);
        menu->Update(false);
        EXPECT_TRUE(Calls(*menu, "Input").empty()) << "without the input";
        Release();
        // The other one of the two pads: 1 - 1 = 0 for the arcade, 1 - 0 = 1 for the trial.
        Press(Pad::A, 1 - c.pads);
        menu->Update(true);
        EXPECT_TRUE(Calls(*menu, "Input").empty()) << "the other pads";
        Release();
        Press(Pad::A, c.pads);
        menu->Update(true);
        // Exactly one call also proves that the two presses ignored before were not kept and sent
        // late.
        ASSERT_EQ(Calls(*menu, "Input").size(), 1u);
        EXPECT_EQ(Calls(*menu, "Input")[0][0], c.sent);
        Release();
    }
}

// Storing and restoring both end as a continue, but they touch the battle at different times: the
// store inside OnEnter, the restore in the step between the fade's end and the report.
TEST_F(MenuMovieTest, TrainingStoresTheSnapshotAtOnceAndRestoresItOnceTheMenuHasGone) {
    std::unique_ptr<MenuMovie> menu = Opened(Kind::kTraining);
    menu->OnEnter("store_memento");
    EXPECT_EQ(battle.saves, 1) << "at once";
    FadeEnds(*menu);
    EXPECT_EQ(observer.kinds, (Kinds{kNotifyContinue, kNotifyMenuClosed}));

    observer.kinds.clear();
    // The same object is opened again on purpose, to check that it carries no choice over from one
    // opening to the next.
    menu->Open(0, &observer);
    menu->OnEnter("restore_memento");
    EXPECT_EQ(battle.restores, 0) << "not while the menu fades";
    FadeEnds(*menu);
    EXPECT_EQ(battle.restores, 1);
    EXPECT_EQ(observer.kinds, (Kinds{kNotifyContinue, kNotifyMenuClosed}));
    // A later opening restores nothing of its own.
    menu->Open(0, &observer);
    FadeEnds(*menu);
    EXPECT_EQ(battle.restores, 1);
}

TEST_F(MenuMovieTest, TheTrainingMenuClearsTheLatchedShortcutsWhenItDraws) {
    std::unique_ptr<MenuMovie> menu = Opened(Kind::kTraining);
    // Draw is called without an Update before it, so the clearing cannot be the work of the
    // update.
    menu->Draw();
    EXPECT_EQ(battle.latch, 0u) << "buttons pressed in the menu store and restore nothing after";
}

// Continuing sets the shared word to 2 at the end of the fade; a switch-off of the waiting
// session keeps it 1; with no session the switch-off changes nothing and the pause ends.
TEST_F(MenuMovieTest, TrainingFightRequestWordAfterContinueAndAfterASwitchOff) {
    std::unique_ptr<MenuMovie> menu = Opened(Kind::kTraining);
    // The word is shared state that outlives any single menu, so the test sets it itself instead
    // of relying on what ran before.
    FightRequestPause = kFightRequestSuspended;
    menu->OnEnter("continue");
    EXPECT_EQ(FightRequestPause, kFightRequestSuspended) << "not before the fade has ended";
    FadeEnds(*menu);
    EXPECT_EQ(FightRequestPause, kFightRequestResume);

    // Confirmed without a session: the pause ends with result 0 and the fight-request record
    // stays as it is.
    FightRequest before = progress.GetFightRequest();
    // Both fields are set to 1 because a switch-off writes 0 to them. Only with a value other than
    // 0 can the checks below tell an untouched record from a cleared one.
    before.Reserved = 1;
    before.Setting0 = 1;
    progress.SetFightRequest(before, false);
    // The new menu is loaded and open before the swap. The temporary then holds the old menu and
    // destroys it at the end of the statement.
    Opened(Kind::kTraining).swap(menu);
    observer.kinds.clear();
    menu->OnEnter("off_fight_req");
    ShowDialog();
    EXPECT_EQ(dialogs_->GetShownTextId(), "ID_DLG_1702");
    EXPECT_EQ(DialogCursor(), kCursorSecond);
    AnswerDialog(true);
    menu->Update(false);
    EXPECT_EQ(progress.GetFightRequest().Reserved, before.Reserved);
    EXPECT_EQ(progress.GetFightRequest().Setting0, before.Setting0);
    EXPECT_TRUE(Calls(*menu, "SetFightReq").empty());
    EXPECT_EQ(sessionLeaves, 0);
    // Even with nothing switched off, the yes has started the fade, and its end reports a plain
    // continue.
    FadeEnds(*menu);
    EXPECT_EQ(observer.kinds, (Kinds{kNotifyContinue, kNotifyMenuClosed}));
    EXPECT_EQ(progress.GetFightRequest().Reserved, before.Reserved);

    // With the session waiting alone: it is left and fight requests go off.
    sessionMembers = 1;
    Opened(Kind::kTraining).swap(menu);
    observer.kinds.clear();
    menu->OnEnter("off_fight_req");
    AnswerDialog(true);
    menu->Update(false);
    EXPECT_EQ(FightRequestPause, kFightRequestSuspended);
    EXPECT_EQ(progress.GetFightRequest().Reserved, 0);
    EXPECT_EQ(progress.GetFightRequest().Setting0, 0);
    // The movie is told of the change too, through its own call, so its item list can follow the
    // record.
    const auto fightReq = Calls(*menu, "SetFightReq");
    ASSERT_EQ(fightReq.size(), 1u);
    EXPECT_EQ(fightReq[0][0], "false");
    EXPECT_EQ(sessionLeaves, 1);
    FadeEnds(*menu);
    // This is the difference from "continue", which turns the word from 1 to 2 at the same point.
    // The report is the same for both, so only the word tells them apart.
    EXPECT_EQ(FightRequestPause, kFightRequestSuspended) << "switched off: it stays 1";
    EXPECT_EQ(observer.kinds, (Kinds{kNotifyContinue, kNotifyMenuClosed}));
}

// Case A (a restart; an exit or character change online) needs only the yes; case B (the
// offline exit, character change and switch-off) also looks at the fight-request session.
TEST_F(MenuMovieTest, TrainingDialogCasesAAndB) {
    // A: a restart with a session waiting alone and fight requests on takes the requests up
    // again and leaves the session.
    sessionMembers = 1;
    std::unique_ptr<MenuMovie> menu = Opened(Kind::kTraining);
    menu->OnEnter("restart");
    AnswerDialog(true);
    menu->Update(false);
    EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 1);
    ASSERT_EQ(Calls(*menu, "SetFightReq").size(), 1u);
    // The argument is "true" here, against "false" for a switch-off: a restart leaves the session
    // but keeps fight requests on.
    EXPECT_EQ(Calls(*menu, "SetFightReq")[0][0], "true");
    EXPECT_EQ(sessionLeaves, 1);
    FadeEnds(*menu);
    EXPECT_EQ(observer.kinds, (Kinds{kNotifyRestart, kNotifyMenuClosed}));
    EXPECT_EQ(FightRequestPause, kFightRequestResume) << "a restart goes back to the battle";

    // B: an opponent connected keeps the confirmed exit waiting, asked again every frame.
    observer.kinds.clear();
    dialogs_->Reset();
    // The counter only goes up, and the restart above has already left it at 1, so it starts again
    // from 0 for this part.
    sessionLeaves = 0;
    sessionMembers = 2;
    Opened(Kind::kTraining).swap(menu);
    menu->OnEnter("exit");
    AnswerDialog(true);
    // Several frames, because one would not show that the yes is kept: the menu must neither drop
    // the answer nor fade while the opponent is there.
    for (int i = 0; i < 3; ++i) menu->Update(false);
    EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 0);
    EXPECT_NE(menu->GetDialog(), 0) << "still pending";
    // With the opponent gone, the yes given earlier is enough. The player is not asked again, and
    // the next update fades out.
    sessionMembers = 1;
    menu->Update(false);
    EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 1);
    EXPECT_EQ(menu->GetDialog(), 0);
    EXPECT_EQ(progress.GetFightRequest().Reserved, 0) << "the exit switched fight requests off";
    EXPECT_EQ(sessionLeaves, 1);
    EXPECT_EQ(FightRequestPause, kFightRequestSuspended);
    FadeEnds(*menu);
    EXPECT_EQ(observer.kinds, (Kinds{kNotifyExit, kNotifyMenuClosed}));

    // B: a character change keeps them on.
    observer.kinds.clear();
    dialogs_->Reset();
    // The exit above has left the record at 0. It is switched on again so that the character
    // change has something it could wrongly clear.
    FightRequest on = progress.GetFightRequest();
    on.Reserved = 1;
    progress.SetFightRequest(on, false);
    Opened(Kind::kTraining).swap(menu);
    menu->OnEnter("character_change");
    AnswerDialog(true);
    menu->Update(false);
    EXPECT_EQ(progress.GetFightRequest().Reserved, 1);
    EXPECT_TRUE(Calls(*menu, "SetFightReq").empty());
    FadeEnds(*menu);
    EXPECT_EQ(observer.kinds, (Kinds{kNotifyCharacterChange, kNotifyMenuClosed}));

    // B without progress data: the answer stays pending.
    dialogs_->Reset();
    // Set before the menu is opened, so it has no progress data at any point. Case B cannot finish
    // its work without it and keeps the dialog open instead of leaving.
    withProgress = false;
    Opened(Kind::kTraining).swap(menu);
    menu->OnEnter("exit");
    AnswerDialog(true);
    menu->Update(false);
    EXPECT_NE(menu->GetDialog(), 0);
    EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 0);

    // A online: no is the menu staying open, with nothing chosen.
    dialogs_->Reset();
    withProgress = true;
    Opened(Kind::kOnlineTraining).swap(menu);
    menu->OnEnter("exit");
    AnswerDialog(false);
    menu->Update(false);
    // The online menu clears its selection on a no. The offline one keeps it and forgets only the
    // dialog, which is why the exit test skips this check for it.
    EXPECT_EQ(menu->GetSelection(), -1);
    EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 0);
}

// Offline training, each frame: a session waiting alone for fight requests is held while the
// menu is open; once suspended (or with an opponent) nothing more is done.
TEST_F(MenuMovieTest, TheOfflineTrainingMenuSuspendsAWaitingFightRequest) {
    const struct {
        const char* what;
        // The players in the fight-request session: -1 for no session, 1 for the player waiting
        // alone, 2 with an opponent in it.
        int32_t members;
        int32_t word;
        bool online;
        bool suspends;
    } cases[] = {
        {"waiting alone", 1, kFightRequestWaiting, false, true},
        {"an opponent", 2, kFightRequestWaiting, false, false},
        {"no session", -1, kFightRequestWaiting, false, false},
        {"already suspended", 1, kFightRequestSuspended, false, false},
        {"online training", 1, kFightRequestWaiting, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sessionMembers = c.members;
        // The counters and the list belong to the fixture, not to the menu, so each case clears
        // them or it would count the suspension of an earlier one.
        searchStops = 0;
        detectorsOff = 0;
        matching.clear();
        FightRequestPause = c.word;
        std::unique_ptr<MenuMovie> menu = Opened(c.online ? Kind::kOnlineTraining : Kind::kTraining);
        // One frame without pad input is enough: the suspension belongs to the frame update, not
        // to anything the player chooses.
        menu->Update(false);
        EXPECT_EQ(detectorsOff, c.suspends ? 1 : 0);
        EXPECT_EQ(searchStops, c.suspends ? 1 : 0);
        const std::vector<int32_t> pair = c.suspends ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{};
        // A suspension records 0 and then 1, in that order and once. Each of the other cases must
        // leave the list empty.
        EXPECT_EQ(matching, pair);
        // Where nothing is suspended, the word must keep the value it had, whether that was
        // waiting or suspended already.
        EXPECT_EQ(FightRequestPause, c.suspends ? kFightRequestSuspended : c.word);
    }
}

// Unlike the training menu, the arcade menu leaves the session as soon as it opens, and it stays
// open after a switch-off instead of ending the pause.
TEST_F(MenuMovieTest, TheArcadeSwitchesFightRequestsOffAndTellsItsStart) {
    std::unique_ptr<MenuMovie> menu = Opened(Kind::kArcade);
    ASSERT_EQ(Calls(*menu, "Start").size(), 1u);
    EXPECT_EQ(Calls(*menu, "Start")[0][1], "true") << "fight requests on";
    EXPECT_EQ(sessionLeaves, 1) << "the pause leaves the fight-request session";
    menu->OnEnter("off_fight_req");
    ShowDialog();
    EXPECT_EQ(dialogs_->GetShownTextId(), "ID_DLG_1702");
    AnswerDialog(true);
    menu->Update(false);
    EXPECT_EQ(progress.GetFightRequest().Reserved, 0);
    EXPECT_EQ(progress.GetFightRequest().Setting0, 0);
    ASSERT_EQ(Calls(*menu, "SetFightReq").size(), 1u);
    EXPECT_EQ(Calls(*menu, "SetFightReq")[0][0], "false");
    EXPECT_EQ(Count(Signals(*menu), "\"FADE_OUT\""), 0) << "the menu stays open";
    EXPECT_EQ(observer.kinds, Kinds{});
    dialogs_->Reset();
    // A new menu reads the record again when it opens, so the switch-off made in the first menu
    // shows in the second one's "Start".
    Opened(Kind::kArcade).swap(menu);
    EXPECT_EQ(Calls(*menu, "Start")[0][1], "false") << "off now";
}

TEST_F(MenuMovieTest, TheReplayMenuMovesRoundsThatExistAndSavesOnlyFromTheChannel) {
    // Rounds count from 0, so with three of them round 2 is the last: it has a previous round but
    // no next one.
    battle.rounds = 3;
    battle.round = 2;
    auto replay = std::make_unique<ReplayOffLineMenu>();
    Ready(*replay);
    replay->Open(0, &observer);
    const auto start = Calls(*replay, "Start");
    ASSERT_EQ(start.size(), 1u);
    // The player, then whether a next round exists, then whether a previous one does.
    EXPECT_EQ(start[0], (std::vector<std::string>{"0", "false", "true"}));
    replay->OnEnter("next_round");
    EXPECT_EQ(observer.kinds, Kinds{}) << "the last round has no next";
    EXPECT_EQ(Count(Signals(*replay), "\"FADE_OUT\""), 0);
    replay->OnEnter("prev_round");
    // Like the button config, a change of round is reported before the fade, and only the close
    // waits for its end.
    EXPECT_EQ(observer.kinds, Kinds{kNotifyPreviousRound}) << "at once";
    EXPECT_EQ(Count(Signals(*replay), "\"FADE_OUT\""), 1);
    FadeEnds(*replay);
    EXPECT_EQ(observer.kinds, (Kinds{kNotifyPreviousRound, kNotifyMenuClosed}));

    // Variant 0 (the player's own list) saves nothing; the channel's asks first.
    observer.kinds.clear();
    replay->Open(0, &observer);
    replay->OnEnter("replay_save_exit");
    EXPECT_EQ(replay->GetDialog(), 0);
    auto channel = std::make_unique<ReplayOffLineMenu>();
    // The variant is given with the load and still decides, once the menu is open, whether
    // "replay_save_exit" does anything.
    channel->LoadResources(1);
    EXPECT_STREQ(channel->GetArchivePath(), "ui\\pause_menu\\replay_off_line.emz");
    Ready(*channel);
    channel->Open(0, &observer);
    channel->OnEnter("replay_save_exit");
    ShowDialog();
    EXPECT_EQ(dialogs_->GetShownTextId(), "ID_DLG_1531");
    AnswerDialog(true);
    channel->Update(false);
    FadeEnds(*channel);
    EXPECT_EQ(observer.kinds, (Kinds{kNotifySaveAndExit, kNotifyMenuClosed}));
    auto fallback = std::make_unique<ReplayOffLineMenu>();
    fallback->LoadResources(7);
    EXPECT_EQ(fallback->GetVariant(), 0) << "another variant counts as 0";
}

TEST_F(MenuMovieTest, TheReplayOptionsComeFromTheTrainingSettingsAndGoBackClamped) {
    // Entries 8 and 9 are the two replay options, in the order "SetOptions" sends them. The values
    // differ so that swapped arguments would show.
    battle.settings[8] = 2;
    battle.settings[9] = 1;
    auto replay = std::make_unique<ReplayOffLineMenu>();
    Ready(*replay);
    const auto options = Calls(*replay, "SetOptions");
    ASSERT_EQ(options.size(), 1u) << "sent with the load report";
    EXPECT_EQ(options[0], (std::vector<std::string>{"2", "1"}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double a, b;
        int32_t stored[2];
    } cases[] = {{1.9, -0.5, {1, 0}},
                 {nan, 3.0, {0, 3}},
                 {inf, -inf, {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}},
                 {1e300, -1e300, {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}}};
    // The movie hands over doubles. Fractions are cut towards zero, so 1.9 gives 1 and -0.5 gives
    // 0; NaN gives 0; values out of range stop at the limits of int32_t. Converting such values
    // with a plain cast would be undefined behaviour in C++.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_STREQ(replay->OnSetOptions(c.a, c.b), "set_options");
        EXPECT_EQ(battle.settings[8], c.stored[0]);
        EXPECT_EQ(battle.settings[9], c.stored[1]);
        // Each option is kept in two places, the training settings and the player's progress, and
        // both must hold the same clamped value.
        EXPECT_EQ(progress.GetReplayDisplayOption(0), c.stored[0]);
        EXPECT_EQ(progress.GetReplayDisplayOption(1), c.stored[1]);
    }
}

TEST_F(MenuMovieTest, TheTrialTellsItsStartWhetherANextLevelExists) {
    // Trials count from 0 and 23 is the last: 22 is the highest with a next level, 23 the first
    // without.
    for (int32_t trial : {0, 22, 23}) {
        SCOPED_TRACE(trial);
        battle.trial = trial;
        std::unique_ptr<MenuMovie> menu = Opened(Kind::kTrial);
        ASSERT_EQ(Calls(*menu, "Start").size(), 1u);
        EXPECT_EQ(Calls(*menu, "Start")[0][1], trial < 23 ? "true" : "false");
    }
}

TEST_F(MenuMovieTest, DroppingADialogClosesTheOneShown) {
    std::unique_ptr<MenuMovie> menu = Opened(Kind::kArcade);
    menu->DropDialog();
    EXPECT_EQ(dialogs_->GetState(), GameEvents::MessageBoxState::Idle) << "none asked";
    menu->OnEnter("exit");
    ShowDialog();
    // An assertion, because the check at the end means nothing unless a dialog is really up at
    // this point.
    ASSERT_TRUE(dialogs_->IsActive(0));
    menu->DropDialog();
    // Dropping only asks for the close: the service is in its closing state here and not yet idle.
    EXPECT_EQ(dialogs_->GetState(), GameEvents::MessageBoxState::CloseRequested);
}

TEST_F(MenuMovieTest, WithoutAMovieNothingHappens) {
    VersusMenu menu;
    EXPECT_FALSE(menu.IsReady());
    menu.LoadResources();
    EXPECT_FALSE(menu.IsReady()) << "no archive in this folder";
    // None of these calls may touch the missing movie. Open has to stop before its sound too,
    // which the empty cue list below confirms.
    menu.Open(0, &observer);
    menu.Update(true);
    menu.Draw();
    menu.Reshow();
    EXPECT_EQ(SoundCues(), std::vector<int64_t>{});
    EXPECT_EQ(observer.kinds, Kinds{});
}

}  // namespace
}  // namespace Prelk::Game::Pause
