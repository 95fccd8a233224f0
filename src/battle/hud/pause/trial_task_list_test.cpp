/*
 * Checks the trial task list from loading to closing, against a trial record held in memory. Some
 * tests use a scripted movie that logs the calls it gets, so they can compare the list's commands
 * in order; others run the sample movie and look at what it shows. The fixture supplies the pads,
 * progress data, observer and sound log that the list works with. In the tests that show tasks,
 * Load comes before AdoptMovie and Open last, because Load unloads whatever movie the list had.
 */
#include "battle/hud/pause/trial_task_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "battle/hud/pause/pause_panels_test_support.h"

namespace Prelk::Game::Pause {
namespace {

using Testing::SampleScript;
using Testing::ScriptedMovie;

// A trial record: trials of tasks, each field as many bytes as a record may hand out.
class TrialDouble final : public ITrialRecord {
public:
    int32_t GetFighter() const override { return fighter; }
    int32_t GetTrialNumber() const override { return number; }
    int32_t GetTrialCount() const override { return static_cast<int32_t>(tasks.size()); }
    // A trial number out of range has no tasks, so GetTaskField can rely on this count to reject a
    // bad trial as well.
    int32_t GetTaskCount(int32_t trial) const override {
        return trial >= 0 && trial < GetTrialCount() ? static_cast<int32_t>(tasks[trial].size()) : 0;
    }
    // Returns the raw bytes, which have no NUL when the text filled the field.
    const char* GetTaskField(int32_t trial, int32_t task, int32_t field) const override {
        if (task < 0 || task >= GetTaskCount(trial) || field < 0 || field >= kTaskFields) return nullptr;
        return tasks[trial][task][field].data();
    }
    // A field of exactly kTaskFieldBytes bytes from the text, zero-filled.
    static std::array<char, kTaskFieldBytes> Field(const std::string& text) {
        std::array<char, kTaskFieldBytes> f{};
        // Copies at most 48 bytes: a text of 60 characters is cut and leaves no NUL, while "a"
        // leaves 47 zero bytes behind it.
        std::memcpy(f.data(), text.data(), std::min(text.size(), f.size()));
        return f;
    }
    using Task = std::array<std::array<char, kTaskFieldBytes>, kTaskFields>;
    // Open to the tests, which change them between openings. With the default number 0 and no
    // tasks, the record does not hold the current trial, so the list stays empty.
    int32_t fighter = 3;
    int32_t number = 0;
    std::vector<std::vector<Task>> tasks;
};

// Gives each test a fresh list on top of the shared panel fixture.
class TrialTaskListTest : public Testing::PanelTest {
protected:
    void TearDown() override {
        // Its requests go before the file loader does.
        list_.Unload();
        PanelTest::TearDown();
    }
    // The order matters: Load drops the current movie and the trial, so a movie adopted earlier
    // would be lost. The names are the functions the list calls on its movie.
    void Adopt(TrialDouble* trial) {
        list_.Load(trial);
        list_.AdoptMovie(PanelMovie(ScriptedMovie({"SetLanguage", "SetAction", "ClearAllTask", "SetTask",
                                                   "UpdateTasks"}),
                                    "ui\\trial_mode\\test.emz"));
    }
    // Leaves out the language call made by the set-up and the lines logged for fired callbacks, so
    // the last entry is the list's latest command.
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        for (const std::string& line : Told(*list_.GetMovie()))
            if (line.rfind("SetLanguage", 0) != 0 && line.rfind("Fire", 0) != 0) out.push_back(line);
        return out;
    }
    TrialTaskList list_;
};

TEST_F(TrialTaskListTest, TheTrialsTasksAreListedWithTextsThatStopAtTheirFields) {
    TrialDouble trial;
    const std::string full(60, 'x');  // fills its bytes, no NUL
    // Trial 0 exists but has no tasks, and trial 1 has two. An empty trial can thus be compared
    // with numbers outside the record.
    trial.tasks = {{}, {{TrialDouble::Field("ID_CMD_ZEB_1"), TrialDouble::Field("CMD_236,P"),
                         TrialDouble::Field(""), TrialDouble::Field(full)},
                        {TrialDouble::Field("Hop"), TrialDouble::Field("K"), TrialDouble::Field("a"),
                         TrialDouble::Field("b")}}};
    // The expected calls for each trial number. Clearing and updating happen even when there is
    // nothing to list, and the 60-character text arrives as 48 characters.
    struct Case {
        int32_t number;
        std::vector<std::string> listed;
    } const cases[] = {
        {0, {"SetAction(0)", "ClearAllTask()", "UpdateTasks()"}},
        {1,
         {"SetAction(0)", "ClearAllTask()",
          "SetTask(0,\"ID_CMD_ZEB_1\",\"CMD_236,P\",\"\",\"" + std::string(ITrialRecord::kTaskFieldBytes, 'x') + "\")",
          "SetTask(1,\"Hop\",\"K\",\"a\",\"b\")", "UpdateTasks()"}},
        // A trial number the record does not hold lists nothing.
        {2, {"SetAction(0)", "ClearAllTask()", "UpdateTasks()"}},
        {-1, {"SetAction(0)", "ClearAllTask()", "UpdateTasks()"}},
    };
    for (const Case& c : cases) {
        trial.number = c.number;
        // A new movie for each case starts a new log, so Listed holds only this case's calls.
        Adopt(&trial);
        list_.Open(0, &observer);
        EXPECT_EQ(Listed(), c.listed) << c.number;
        // No end action has been fired yet, so the opening still counts as running.
        EXPECT_TRUE(list_.IsBusy());
    }
}

TEST_F(TrialTaskListTest, TheButtonClosesOnlyOnceTheFadeInEndedAndTheFadeOutEndsThePause) {
    // A record without tasks is enough here, since only the fades, sounds and notices are checked.
    TrialDouble trial;
    Adopt(&trial);
    list_.Open(1, &observer);
    EXPECT_EQ(SoundCues(), (std::vector<int64_t>{20}));
    // The trigger stays set for the rest of the test, so only the busy state and the input flag
    // decide whether an Update closes the list.
    pads.trigger[1] = kTrialTaskCloseButton;
    list_.Update(true);
    EXPECT_EQ(Listed().back(), "UpdateTasks()") << "busy: the button does nothing";
    // The first value names the callback and the second is the action it receives.
    EXPECT_EQ(Fire(*list_.GetMovie(), {GFx::Value("onEndAction"), GFx::Value("fadein")}).GetString(),
              "end_action");
    EXPECT_FALSE(list_.IsBusy());
    list_.Update(false);
    EXPECT_EQ(Listed().back(), "UpdateTasks()") << "no input";
    list_.Update(true);
    EXPECT_EQ(Listed().back(), "SetAction(1)");
    EXPECT_TRUE(list_.IsBusy());
    // Only the closing sound is expected although the opening sound was played earlier, so
    // SoundCues returns what came since its last call.
    EXPECT_EQ(SoundCues(), (std::vector<int64_t>{3}));
    // The button alone tells the observer nothing; the notices wait for the fade-out to end.
    EXPECT_TRUE(Notices().empty());
    Fire(*list_.GetMovie(), {GFx::Value("onEndAction"), GFx::Value("fadeout")});
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyTaskListClosed, kNotifyContinue}));
    // Shown again: the same tasks.
    list_.Reshow();
    // The earlier SetAction(1) is no longer the last command: a refill ends with UpdateTasks even
    // without tasks.
    EXPECT_EQ(Listed().back(), "UpdateTasks()");
}

// No movie is needed. The archive and text tables are read from the resource right after Load,
// without polling IsReady.
TEST_F(TrialTaskListTest, TheLatestTrialSetReadsItsArchiveAndTheCommonTexts) {
    TrialDouble trial;
    trial.fighter = 0;
    battle.kind = 5;
    for (const int32_t set : {0, 1}) {
        progress.SetTrialSetFlag(set);
        // The same list is loaded twice. Each Load unloads first, so the second round must not
        // still hold the first round's text tables.
        list_.Load(&trial);
        // An assertion, because the next line dereferences the pointer.
        ASSERT_NE(list_.GetResource().GetUtil(), nullptr);
        EXPECT_EQ(list_.GetResource().GetUtil()->GetRequestPath(),
                  set == 1 ? kLatestTrialTaskArchive : kTrialTaskArchive);
        std::vector<std::string> expected;
        // The common table stands first because Load adds it before it requests the archive and
        // the fighter's own texts.
        if (set == 1) expected.push_back("ui\\command_list\\localize\\ENG\\command_list_common.m4s");
        expected.push_back(set == 1 ? "ui\\command_list\\localize\\ENG\\command_list_zeb_vrim.m4s"
                                    : "ui\\command_list\\localize\\ENG\\command_list_zeb_xkvvii.m4s");
        EXPECT_EQ(list_.GetResource().GetTextTables(), expected);
    }
}

TEST_F(TrialTaskListTest, TheSampleMovieListsTheTasksWithTheirIconsAndFades) {
    const std::string script = SampleScript("trial_mode/trial_pause_tasks.gfx");
    // Without the script there is no movie to run, so the test is skipped instead of failing.
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    GameEvents::ImageArchive icons;
    Testing::AcceptTestIcons(&icons);
    // The icons' load options go in when the movie is made. AdoptMovie takes a finished movie, so
    // the list's own icons play no part here.
    GFx::MovieHandle movie = PanelMovie(script, "ui\\trial_mode\\trial_pause_tasks.emz", &icons.GetLoadOptions());
    ASSERT_TRUE(movie.IsValid());
    TrialDouble trial;
    trial.tasks = {{{TrialDouble::Field("Rising Shot"), TrialDouble::Field("CMD_236,P"),
                     TrialDouble::Field("x1"), TrialDouble::Field("")}}};
    list_.Load(&trial);
    list_.AdoptMovie(movie);
    list_.Open(0, &observer);
    // Advances the movie through the test's own handle. The list's handle refers to the same
    // movie, so the end actions still reach the list. Ten frames at 1/60 second make about 0.17
    // seconds, which must cover a fade.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) movie.Advance(1.0f / 60.0f);
    };
    frames(10);
    EXPECT_FALSE(list_.IsBusy()) << "the fade-in ended";
    const auto snapshot = movie.GetRecord()->view->TakeSnapshot();
    size_t pictures = 0;
    // Counts only the quads that carry an image. The notation "CMD_236,P" has two parts, and each
    // is expected as one picture.
    for (const auto& q : snapshot->quads) pictures += q.image != nullptr ? 1 : 0;
    EXPECT_EQ(pictures, 2u) << "the task's notation";
    pads.trigger[0] = kTrialTaskCloseButton;
    // This Update starts the fade-out, and the frames after it let the movie reach the end action
    // that sends the notices.
    list_.Update(true);
    frames(10);
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyTaskListClosed, kNotifyContinue}));
}

TEST_F(TrialTaskListTest, TheSampleMovieShowsTextIdsAsKeysAndANamedNotationAsText) {
    const std::string script = SampleScript("trial_mode/trial_pause_tasks.gfx");
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    // What a row's fields hold, read from inside the movie: each text field's key (translated by
    // the kit) and text, and whether the notation line and its first icon show.
    const std::string peek =
        "\nfunction PeekRow(r)\n"
        "  local row, out = rows[r], {}\n"
        "  for _, t in ipairs({row.name, row.notation, row.note}) do\n"
        "    out[#out + 1] = tostring(t.key) .. '=' .. tostring(t.text) .. (t.visible and '' or ' hidden')\n"
        "  end\n"
        "  out[#out + 1] = row.icons[1].visible and 'icons' or 'no icons'\n"
        "  return table.concat(out, ', ')\n"
        "end\n";
    GameEvents::ImageArchive icons;
    Testing::AcceptTestIcons(&icons);
    // The four texts of one task and the row they should give, as key=text for each line. A text
    // id fills the key and leaves the text empty. A notation with icons hides its text line. The
    // third and fourth texts share one line, so "a" and "b" become "a b".
    struct Case {
        const char* name;
        const char* notation;
        const char* note;
        const char* more;
        const char* row;
    } const cases[] = {
        {"ID_CMD_ZEB_000", "ID_CMD_ZEB_051", "ID_TRIAL_NOTE", "",
         "ID_CMD_ZEB_000=, ID_CMD_ZEB_051=, ID_TRIAL_NOTE=, no icons"},
        {"Rising Shot", "CMD_236,P", "x1", "", "=Rising Shot, nil= hidden, =x1, icons"},
        {"Hop", "K", "a", "b", "=Hop, nil= hidden, =a b, icons"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding the function to the script puts it inside the movie, where it can see the rows.
        // Each case gets its own movie, so no row carries over.
        GFx::MovieHandle movie = PanelMovie(script + peek, "ui\\trial_mode\\trial_pause_tasks.emz",
                                            &icons.GetLoadOptions());
        ASSERT_TRUE(movie.IsValid());
        TrialDouble trial;
        trial.tasks = {{{TrialDouble::Field(c.name), TrialDouble::Field(c.notation),
                         TrialDouble::Field(c.note), TrialDouble::Field(c.more)}}};
        list_.Load(&trial);
        list_.AdoptMovie(movie);
        list_.Open(0, &observer);
        for (int i = 0; i < 10; ++i) movie.Advance(1.0f / 60.0f);
        GFx::Value row;
        // The script counts rows from 1, so row 1 is the task the list sent with index 0.
        ASSERT_TRUE(movie.Invoke("PeekRow", GFx::ValueArray{GFx::Value::Number(1)}, &row));
        // A result that is not a string is compared as empty text, so it shows up as a mismatch
        // under the case's name.
        EXPECT_EQ(row.GetType() == GFx::Value::kString ? row.GetString() : "", c.row);
    }
}

}  // namespace
}  // namespace Prelk::Game::Pause
