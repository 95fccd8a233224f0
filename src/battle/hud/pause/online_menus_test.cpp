/*
 * Drives the three online menus through scripted movies and checks both directions of their
 * traffic: what the menu tells its movie, and what the movie's callbacks make the menu report,
 * store or return. Most tests adopt a ready-made movie, fire callbacks by name as the script
 * would, then read the movie's log, the listener's notices and the value of Update. The order
 * matters, since a menu counts as ready only after onLoadComplete and each reading of the notices
 * empties them. One test plays the sample menu script with real inputs, and the last reads
 * archives written to disk to check their paths and the names their movies get.
 */
#include "battle/hud/pause/online_menus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <thread>

#include "battle/hud/pause/pause_panels_test_support.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "render/core/em_bundle.h"

namespace Prelk::Game::Pause {
namespace {

using Testing::ScriptedMovie;

// What a mode hears: "kind id" per notice.
class ListenerDouble final : public IOnlineMenuListener {
public:
    // Kind and id are joined into one text, so a mute of player 7 is heard as "0 7" and leaving as
    // "2 0".
    void Notify(int32_t kind, uint64_t id) override {
        heard.push_back(std::to_string(kind) + " " + std::to_string(id));
    }
    // Hands over the notices and leaves the list empty, so each expectation covers only what came
    // since the previous Take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }
    std::vector<std::string> heard;
};

// The functions the scripted movie offers to the menus: the calls the menus make, and Input for
// the pad.
const std::vector<std::string> kMenuFunctions = {"Signal", "AddPlayer", "RemovePlayer",
                                                 "SetSpeakerIcon", "SetPlayerNum", "SetOptions",
                                                 "Input"};

class OnlineMenusTest : public Testing::PanelTest {
protected:
    // The menu with a scripted movie that has reported its load, prepared and listened to.
    template <class Menu>
    void Ready(Menu& menu) {
        menu.AdoptMovie(PanelMovie(ScriptedMovie(kMenuFunctions), "ui\\pause_menu\\online.emz"));
        // The scripted movie is made to report its load here; IsReady stays false until that
        // callback has run.
        Fire(*menu.GetMovie(), {GFx::Value("onLoadComplete")});
        ASSERT_TRUE(menu.IsReady());
        menu.SetListener(&listener_);
    }
    static std::vector<std::string> Signals(const GFx::MovieHandle& movie) {
        std::vector<std::string> out;
        // Keeps just the fade signals, in order, so that Input and player calls in the log don't
        // disturb the comparison.
        for (const std::string& line : Told(movie))
            if (line.rfind("Signal(", 0) == 0) out.push_back(line);
        return out;
    }
    ListenerDouble listener_;
};

TEST_F(OnlineMenusTest, ExitReportsLeavingAtOnceAndTheNextUpdateAnswersOneOnce) {
    OnlineMenu menu;
    Ready(menu);
    menu.Prepare(0);
    menu.FadeIn();
    EXPECT_EQ(Fire(*menu.GetMovie(), {GFx::Value("onEnter"), GFx::Value("exit")}).GetString(), "enter");
    // The notice comes from inside the callback, before any Update; the 1 from Update is a second,
    // separate report of the same choice.
    EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"2 0"}));
    EXPECT_EQ(menu.Update(), 1);
    EXPECT_EQ(menu.Update(), 0);
    // "continue" and cancel close the menu and say so.
    Fire(*menu.GetMovie(), {GFx::Value("onEnter"), GFx::Value("continue")});
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(Fire(*menu.GetMovie(), {GFx::Value("onCancel")}).GetString(), "cancel");
    // An unknown item is still answered with "enter" but adds no notice, so the two "3 0" below
    // come from continue and cancel alone.
    EXPECT_EQ(Fire(*menu.GetMovie(), {GFx::Value("onEnter"), GFx::Value("other")}).GetString(), "enter");
    EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"3 0", "3 0"}));
    EXPECT_EQ(menu.Update(), 0);
}

TEST_F(OnlineMenusTest, TheSpectatorMenuLeavesOnlyOnceTheDialogIsAnsweredYes) {
    SpectatorMenu menu;
    Ready(menu);
    menu.Prepare(1);
    menu.FadeIn();
    Fire(*menu.GetMovie(), {GFx::Value("onEnter"), GFx::Value("exit")});
    // Choosing exit opens only the question. The mode must hear nothing until an Update sees the
    // answer.
    EXPECT_TRUE(listener_.Take().empty());
    ASSERT_NE(menu.GetDialog(), 0);
    ShowDialog();
    EXPECT_EQ(dialogs_->GetShownTextId(), "ID_DLG_1218");
    EXPECT_EQ(menu.Update(), 0) << "the dialog waits";
    AnswerDialog(false);
    EXPECT_EQ(menu.Update(), 0);
    // A no clears the handle, so the next exit can open a fresh question, and the menu stays
    // shown.
    EXPECT_EQ(menu.GetDialog(), 0);
    EXPECT_TRUE(menu.IsShown()) << "no keeps the menu";
    EXPECT_TRUE(listener_.Take().empty());
    // Asked again, and answered yes.
    ShowDialog();
    ShowDialog();
    Fire(*menu.GetMovie(), {GFx::Value("onEnter"), GFx::Value("exit")});
    AnswerDialog(true);
    EXPECT_EQ(menu.Update(), 1);
    EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"2 0"}));
    // Yes hides the menu in the same Update that returns 1, unlike the replay menu, which leaves
    // the fade to its mode.
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(Signals(*menu.GetMovie()).back(), "Signal(\"FADE_OUT\")");
}

TEST_F(OnlineMenusTest, ShowingAndHidingSignalOnceAndTheTournamentMenuLeavesWithoutADialog) {
    OnlineMenu online;
    Ready(online);
    online.Prepare(0);
    // Prepare left the menu hidden, so this Close must add no FADE_OUT to the log.
    online.Close();  // hidden: nothing
    online.FadeIn();
    online.FadeIn();
    online.Close();
    online.Close();
    EXPECT_EQ(Signals(*online.GetMovie()),
              (std::vector<std::string>{"Signal(\"FADE_IN\")", "Signal(\"FADE_OUT\")"}));

    TournamentSpectatorMenu tournament;
    Ready(tournament);
    tournament.FadeIn();
    // Clears shown_ without signalling, which is why the log below has two FADE_IN in a row.
    tournament.SetListener(&listener_);  // also hides it
    tournament.FadeIn();
    Fire(*tournament.GetMovie(), {GFx::Value("onEnter"), GFx::Value("exit")});
    EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"2 0"}));
    EXPECT_EQ(dialogs_->GetRequestHandle(), 0) << "no dialog";
    Fire(*tournament.GetMovie(), {GFx::Value("onEnter"), GFx::Value("continue")});
    // The second continue finds the menu hidden: a second "3 0" is heard, but no second FADE_OUT
    // is sent.
    Fire(*tournament.GetMovie(), {GFx::Value("onEnter"), GFx::Value("continue")});
    EXPECT_EQ(Signals(*tournament.GetMovie()),
              (std::vector<std::string>{"Signal(\"FADE_IN\")", "Signal(\"FADE_IN\")",
                                        "Signal(\"FADE_OUT\")"}));
    EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"3 0", "3 0"}));
}

TEST_F(OnlineMenusTest, PlayersTravelAsIdTextsAndTheirSoundsPlayOnlyWhileShown) {
        SpectatorMenu menu;
    Ready(menu);
    menu.Prepare(0);
    // The largest 64-bit id shows that ids reach the movie whole; as a double it would round up to
    // 18446744073709551616.
    menu.AddPlayer(UINT64_MAX, 2, "Ann", true, false, true);
    menu.RemovePlayer(5);
    EXPECT_TRUE(SoundCues().empty()) << "hidden: silent";
    menu.FadeIn();
    menu.AddPlayer(7, 1, "Bo", false, false, false);
    menu.RemovePlayer(7);
    menu.SetSpeakerIcon(UINT64_MAX, 3);
    menu.SetPlayerNum(4);
    // One sound each for adding and removing player 7. The two calls made while hidden left
    // nothing, and the speaker icon and player count have no sound.
    EXPECT_EQ(SoundCues(), (std::vector<int64_t>{27, 3}));
    const std::vector<std::string> told = Told(*menu.GetMovie());
    const std::vector<std::string> expected = {
        "AddPlayer(\"18446744073709551615\",2,\"Ann\",true,false,true)",
        "RemovePlayer(\"5\")",
        "AddPlayer(\"7\",1,\"Bo\",false,false,false)",
        "RemovePlayer(\"7\")",
        "SetSpeakerIcon(\"18446744073709551615\",3)",
        "SetPlayerNum(4)",
    };
    std::vector<std::string> players;
    // Fades and the test's own Fire calls are left out, so only the player list's calls are
    // compared, including the ones made while hidden.
    for (const std::string& line : told)
        if (line.rfind("Signal", 0) != 0 && line.rfind("Fire", 0) != 0) players.push_back(line);
    EXPECT_EQ(players, expected);
    // Ids the movie hands back: the largest one whole, anything not a decimal id as nobody.
    struct Case {
        GFx::Value id;
        const char* heard;
    } const cases[] = {
        {GFx::Value("18446744073709551615"), "18446744073709551615"},
        {GFx::Value("18446744073709551616"), "0"},
        {GFx::Value("-1"), "0"},
        {GFx::Value("12a"), "0"},
        {GFx::Value::Number(12), "0"},
    };
    // Each id goes through both callbacks, which must agree: 18446744073709551616 is one past the
    // 64-bit range and is heard as 0, and so is the number 12, since only text counts as an id.
    for (const Case& c : cases) {
        EXPECT_EQ(Fire(*menu.GetMovie(), {GFx::Value("onMute"), c.id}).GetString(), "mute");
        EXPECT_EQ(Fire(*menu.GetMovie(), {GFx::Value("onPlayerInfo"), c.id}).GetString(), "player_info");
        EXPECT_EQ(listener_.Take(), (std::vector<std::string>{std::string("0 ") + c.heard,
                                                              std::string("1 ") + c.heard}));
    }
    // Without a listener the callbacks still answer.
    menu.ClearListener();
    EXPECT_EQ(Fire(*menu.GetMovie(), {GFx::Value("onMute"), GFx::Value("3")}).GetString(), "mute");
    // A null listener is ignored rather than stored, so after ClearListener there is still none.
    menu.SetListener(nullptr);
    EXPECT_EQ(menu.GetListener(), nullptr);
}

TEST_F(OnlineMenusTest, TheReplayMenuShowsAndKeepsItsDisplayOptionsInRange) {
    // Set before the load is reported, because the menu reads the two settings only at that
    // moment.
    battle.settings[8] = 2;
    battle.settings[9] = 1;
    OnlineMenu menu;
    menu.AdoptMovie(PanelMovie(ScriptedMovie(kMenuFunctions), "ui\\pause_menu\\online.emz"));
    EXPECT_EQ(Fire(*menu.GetMovie(), {GFx::Value("onLoadComplete")}).GetString(), "load_comp");
    EXPECT_EQ(Told(*menu.GetMovie()).back(), "SetOptions(2,1)");
    struct Case {
        double a, b;
        int32_t stored[2];
    } const cases[] = {
        {1.9, 0, {1, 0}},
        {std::nan(""), 1e300, {0, INT32_MAX}},
        {-HUGE_VAL, 2, {INT32_MIN, 2}},
    };
    // Each pair must arrive unchanged in both stores, the battle's settings and the progress data.
    // Not a number becomes 0, and minus infinity stops at INT32_MIN.
    for (const Case& c : cases) {
        EXPECT_EQ(Fire(*menu.GetMovie(), {GFx::Value("onSetOptions"), GFx::Value::Number(c.a),
                                          GFx::Value::Number(c.b)})
                      .GetString(),
                  "set_options");
        EXPECT_EQ(battle.settings[8], c.stored[0]);
        EXPECT_EQ(battle.settings[9], c.stored[1]);
        EXPECT_EQ(progress.GetReplayDisplayOption(0), c.stored[0]);
        EXPECT_EQ(progress.GetReplayDisplayOption(1), c.stored[1]);
    }
}

// The sample data's online menu script filled in as the build fills it ("" without the source
// folder).
std::string SampleMenu(bool options) {
    std::string script = Testing::SampleScript("pause_menu/online_menu.gfx.in");
    if (script.empty()) return script;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"@OPTIONS@", options ? "true" : "false"},
                                     {"@WHAT@", "menu"}, {"@MOVIE@", "menu.gfx"}, {"@OPTION_TEXT@", ""}})
        for (size_t at = script.find(key); at != std::string::npos; at = script.find(key))
            script.replace(at, key.size(), value);
    return script;
}

TEST_F(OnlineMenusTest, TheSampleMenusAnswerTheirItemsOptionsAndPlayers) {
    const std::string script = SampleMenu(true);
    // Without the sample script there is nothing to play, so the test is skipped rather than
    // failed.
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    OnlineMenu menu;
    menu.AdoptMovie(PanelMovie(script, "ui\\pause_menu\\replay_on_line.emz"));
    GFx::MovieHandle* movie = menu.GetMovie();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) movie->Advance(1.0f / 60.0f);
    };
    // One frame is enough for this script to report its load by itself; no callback is fired by
    // hand here.
    frames(1);
    ASSERT_TRUE(menu.IsReady());
    menu.SetListener(&listener_);
    menu.Prepare(0);
    menu.FadeIn();
    // This id lies above 2^53, where doubles are 16 apart: as a number it would come back as
    // 76561197960265728.
    menu.AddPlayer(76561197960265729ull, 1, "Ann", true, false, false);
    frames(8);
    auto input = [&](const char* name) {
        movie->Invoke("Input", GFx::ValueArray{GFx::Value(name)}, nullptr);
    };
    // continue, exit, the two options, then the player.
    input("DOWN");
    input("DOWN");
    // Two steps down from continue pass exit and reach the first option, so RIGHT changes setting
    // 8 and leaves 9 at 0.
    input("RIGHT");
    EXPECT_EQ(battle.settings[8], 1);
    EXPECT_EQ(battle.settings[9], 0);
    input("DOWN");
    input("DOWN");
    input("DECIDE");
    input("RIGHT");
    // Two more steps reach the player, where DECIDE asks for mute (kind 0) and RIGHT for the
    // player's details (kind 1).
    EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"0 76561197960265729", "1 76561197960265729"}));
    // Three steps up from the player pass both options and stop on exit.
    input("UP");
    input("UP");
    input("UP");
    input("DECIDE");
    EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"2 0"}));
    EXPECT_EQ(menu.Update(), 1);
    input("CANCEL");
    EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"3 0"}));
}

// The archives read, and the names their tables are kept under.
class OnlineMenuArchiveTest : public GFx::Testing::UiFileTest {};

TEST_F(OnlineMenuArchiveTest, EachArchiveIsReadAndItsTableKeptUnderTheBaseArchivesName) {
    const std::string script = ScriptedMovie(kMenuFunctions);
    // The argument is the host flag for the replay menu and the role for the spectator menu. The
    // competitor row differs from the others: its table takes the spectator host's name instead of
    // its own.
    struct Case {
        int32_t argument;
        bool online;
        const char *file, *under, *movie;
    } const cases[] = {
        {0, true, "replay_on_line_dlc4", "replay_on_line", "replay_on_line.gfx"},
        {1, true, "replay_on_line_host_dlc4", "replay_on_line_host", "replay_on_line.gfx"},
        {0, false, "spectator_host_dlc4", "spectator_host", "spectator_menu.gfx"},
        {1, false, "spectator_guest_dlc4", "spectator_guest", "spectator_menu.gfx"},
        {3, false, "competitor_dlc4", "spectator_host", "spectator_menu.gfx"},
    };
    for (const Case& c : cases) {
        WriteEmz(std::string("ui/pause_menu/") + c.file + ".emz",
                 Eva::EmWriteBundle({{c.movie, script, true}}));
        // Fresh menus for each row, so no movie or archive is carried over from the one before.
        OnlineMenu online;
        SpectatorMenu spectator;
        // The cast gives both branches the base type, so the reference binds to the menu itself
        // and makes no copy. Load isn't part of the base, hence the branch below.
        OnlineMenuMovie& menu = c.online ? static_cast<OnlineMenuMovie&>(online) : spectator;
        if (c.online)
            online.Load(c.argument);
        else
            spectator.Load(c.argument);
        // IsReady is what builds the movie once the archive is in, so it has to be polled. The
        // bound turns an archive that never arrives into a failed check instead of an endless
        // loop.
        for (int i = 0; i < 2000000 && !menu.GetMovie()->IsValid(); ++i) {
            menu.IsReady();
            std::this_thread::yield();
        }
        ASSERT_TRUE(menu.GetMovie()->IsValid()) << c.file;
        EXPECT_EQ(menu.GetResource().GetUtil()->GetRequestPath(),
                  std::string("ui\\pause_menu\\") + c.file + ".emz");
        // The request path carries the archive's real name and the address the base one: role 3
        // reads competitor_dlc4.emz but gives ui\pause_menu\spectator_host.emz.spectator_menu.gfx.
        EXPECT_EQ(menu.GetMovie()->GetRecord()->url,
                  std::string("ui\\pause_menu\\") + c.under + ".emz." + c.movie);
        EXPECT_EQ(menu.GetResource().GetTextTables().back(), "ui\\pause_menu\\localize\\ENG\\pause_menu.m4s");
    }
    EXPECT_EQ(SpectatorMenuArchive(2).archive, nullptr);
}

}  // namespace
}  // namespace Prelk::Game::Pause
