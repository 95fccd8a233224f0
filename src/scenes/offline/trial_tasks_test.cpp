/*
 * Drives the step list with a scripted movie in place of the archive and compares the calls that
 * movie receives, in order. The fixture compiles a two-step trial from text, and the tests create
 * the movie, list those steps or report progress, then read back what was told. The record is read
 * from the movie held at that moment, so a remade movie starts with an empty one. The count of
 * movies made tells a replaced movie from one that was kept.
 */
#include "scenes/offline/trial_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "battle/hud/pause/pause_panels_test_support.h"
#include "scenes/offline/trial_file.h"
#include "scenes/offline/trial_file_compiler.h"

namespace Prelk::Game {
namespace {

using Pause::Testing::ScriptedMovie;

class TrialTasksTest : public Pause::Testing::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Each movie gets its own archive name from the counter, tasks1 and then tasks2, and knows
        // just the four functions the list invokes.
        tasks_.SetMovieMakerForTesting([this] {
            ++made_;
            return PanelMovie(
                ScriptedMovie({"SetTask", "ClearAllTask", "SetPosition", "SetTaskCursor"}),
                "ui\\trial_mode\\tasks" + std::to_string(made_) + ".emz");
        });
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CompileTrialFile(
            "trial a\n  list 0\n"
            "    step action 200 text \"ID_CMD_@CODE@_000\" \"ID_CMD_@CODE@_051\"\n"
            "    step hit 2 text \"ID_CMD_@CODE@_001\" \"ID_CMD_@CODE@_052\" "
            "\"ID_CMD_@CODE@_040\"\n"
            "  end\nend\n",
            "ZIK", &bytes, &error))
            << error;
        file_.AdoptBytes(bytes, 41);
    }
    void TearDown() override {
        // The movie is released before the base fixture is torn down.
        tasks_.Unload();
        PanelTest::TearDown();
    }
    std::vector<std::string> Told() { return PanelTest::Told(*tasks_.GetMovie()); }
    // What the movie was told after its first `count` calls.
    std::vector<std::string> ToldSince(size_t count) {
        // The start is clamped to the record's size, so a count beyond its end yields an empty
        // list instead of an invalid range.
        const std::vector<std::string> all = Told();
        return std::vector<std::string>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end());
    }

    TrialTasks tasks_;
    TrialFile file_;
    int made_ = 0;
};

TEST_F(TrialTasksTest, TheStepsAreListedWithTheirResolvedTextsAndAnEmptyFourth) {
    ASSERT_TRUE(tasks_.CreateIfLoaded());
    ListTrialSteps(&tasks_, file_, 0);
    // The text ids ending in 051 and 052 resolve to NAME01 and NAME02, while 000, 001 and 040 keep
    // their numbers. The first step has no third text, so it shows as empty.
    EXPECT_EQ(Told(),
              (std::vector<std::string>{
                  "ClearAllTask()", "SetTask(0,\"ID_CMD_ZIK_000\",\"ID_CMD_ZIK_NAME01\",\"\",\"\")",
                  "SetTask(1,\"ID_CMD_ZIK_001\",\"ID_CMD_ZIK_NAME02\",\"ID_CMD_ZIK_040\",\"\")"}));
    // A level the file does not hold only clears the list.
    const size_t before = Told().size();
    ListTrialSteps(&tasks_, file_, 5);
    EXPECT_EQ(ToldSince(before), (std::vector<std::string>{"ClearAllTask()"}));
}

TEST_F(TrialTasksTest, OfTwoStepsReportedInOneFrameTheSecondShows) {
    ASSERT_TRUE(tasks_.CreateIfLoaded());
    tasks_.OnStep(1);
    tasks_.OnStep(2);
    EXPECT_TRUE(Told().empty()) << "the cursor moves at the update";
    tasks_.Update(1.0f / 60);
    // The second update shows that the cursor call is sent once and not repeated each frame.
    tasks_.Update(1.0f / 60);
    EXPECT_EQ(Told(), (std::vector<std::string>{"SetTaskCursor(2)"}));
    tasks_.OnStep(1);
    tasks_.ResetCursor();
    tasks_.Update(1.0f / 60);
    EXPECT_EQ(Told(), (std::vector<std::string>{"SetTaskCursor(2)", "SetTaskCursor(0)"}))
        << "a reset drops the pending step";
}

TEST_F(TrialTasksTest, AfterAReloadTheStepsVanishUntilTheSceneListsThemAgain) {
    ASSERT_TRUE(tasks_.CreateIfLoaded());
    ListTrialSteps(&tasks_, file_, 0);
    tasks_.OnStep(1);
    tasks_.RequestReload();
    EXPECT_FALSE(tasks_.IsRebuilt());
    tasks_.Update(1.0f / 60);
    ASSERT_TRUE(tasks_.HasMovie());
    // The first movie came from CreateIfLoaded, the second from the reload.
    EXPECT_EQ(made_, 2);
    EXPECT_TRUE(tasks_.IsRebuilt());
    // The new movie has no steps yet; the pending cursor still reaches it.
    EXPECT_EQ(Told(), (std::vector<std::string>{"SetTaskCursor(1)"}));
    ListTrialSteps(&tasks_, file_, 0);
    tasks_.ClearRebuilt();
    // Four calls: the cursor call from the update, one clear and two steps.
    EXPECT_EQ(Told().size(), 4u);
    tasks_.Update(1.0f / 60);
    EXPECT_EQ(made_, 2) << "one reload makes one movie";
    EXPECT_FALSE(tasks_.IsRebuilt());
}

TEST_F(TrialTasksTest, ARebuildMakesAFreshMoviePlacedWhereTheSceneShowsIt) {
    ASSERT_TRUE(tasks_.CreateIfLoaded());
    ListTrialSteps(&tasks_, file_, 0);
    tasks_.Rebuild();
    EXPECT_EQ(made_, 2);
    // The steps listed before went with the old movie, and a rebuild does not list them again.
    EXPECT_EQ(Told(), (std::vector<std::string>{"SetPosition(150,310)"}));
}

}  // namespace
}  // namespace Prelk::Game
