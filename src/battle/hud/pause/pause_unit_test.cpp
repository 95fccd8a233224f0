// The pause unit over a scripted manager: Open without a manager continues at once, a decision
// is read once per opening and mapped to the battle's codes, Close always leaves no result.
#include "battle/hud/pause/pause_unit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/hud/pause/pause_menu_manager.h"

namespace Prelk::Game::Battle::Pause {
namespace {

// Drives the unit by hand, without a task system. A fake manager logs Open and Close, counts how
// often its result is asked for and returns whatever answer the test sets; InitWith hands it over
// through a BattleSetup. The tests call PollResult themselves, one call standing for one battle
// frame.
class ScriptedManager final : public Game::Pause::IPauseMenuManager {
public:
    void Open(int32_t player, int32_t mode) override {
        log.push_back("open " + std::to_string(player) + " " + std::to_string(mode));
    }
    void Close() override { log.push_back("close"); }
    int32_t GetResult() override {
        ++asked;
        return answer;
    }
    bool IsFullScreen() override { return fullScreen; }

    std::vector<std::string> log;
    int32_t answer = Game::Pause::kResultNone;
    int32_t asked = 0;
    bool fullScreen = false;
};

// The unit keeps the bare pointer, so the manager must outlive its use; the local setup may go
// once Init has read it.
void InitWith(Unit& unit, ScriptedManager* manager) {
    BattleSetup setup;
    setup.Block.PauseMenu = manager;
    unit.Init(setup);
}

TEST(PauseUnitTest, WithoutAManagerThePauseContinuesInTheSameCall) {
    Unit unit;
    unit.Init(BattleSetup{});
    EXPECT_EQ(unit.GetResult(), kResultNone);
    unit.Open(1, 0);
    EXPECT_EQ(unit.GetResult(), kResultResume);
    EXPECT_FALSE(unit.IsOpen());
    // With no manager the poll returns at its first check, so the resume set by Open survives.
    unit.PollResult();
    EXPECT_EQ(unit.GetResult(), kResultResume);
    EXPECT_FALSE(unit.IsFullScreen());
    unit.Close();
    EXPECT_EQ(unit.GetResult(), kResultNone);
}

TEST(PauseUnitTest, TheManagersResultsBecomeTheBattlesCodes) {
    // 0 to 6 walk the whole table, with 3 giving 6 rather than 5; -1 and 7 lie just outside its
    // two ends.
    const struct {
        int32_t manager;
        int32_t unit;
    } cases[] = {{-1, kResultNone}, {0, 2}, {1, 3}, {2, 4}, {3, 6}, {4, 7},
                 {5, 8},            {6, 9}, {7, kResultNone}, {-2, kResultNone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manager);
        EXPECT_EQ(MapManagerResult(c.manager), c.unit);
        ScriptedManager manager;
        Unit unit;
        InitWith(unit, &manager);
        unit.Open(0, 1);
        EXPECT_EQ(manager.log, std::vector<std::string>{"open 0 1"});
        EXPECT_EQ(unit.GetResult(), kResultNone) << "a manager gives nothing in Open";
        manager.answer = c.manager;
        unit.PollResult();
        EXPECT_EQ(unit.GetResult(), c.unit);
    }
}

TEST(PauseUnitTest, OnceDecidedTheManagerIsNotAskedAgainUntilTheNextOpening) {
    ScriptedManager manager;
    Unit unit;
    InitWith(unit, &manager);
    unit.PollResult();
    EXPECT_EQ(manager.asked, 0) << "not asked while closed";
    unit.Open(0, 0);
    unit.PollResult();
    unit.PollResult();
    EXPECT_EQ(manager.asked, 2) << "asked every frame while undecided";
    manager.answer = Game::Pause::kResultExit;
    unit.PollResult();
    // A further question would now be counted. The count stays 3, two undecided polls plus the
    // deciding one, and the exit is kept.
    manager.answer = Game::Pause::kResultContinue;
    unit.PollResult();
    EXPECT_EQ(manager.asked, 3);
    EXPECT_EQ(unit.GetResult(), kResultExit);
    // No Close comes between: Open alone drops the exit and lets polling resume, and the manager's
    // answer is still continue.
    unit.Open(1, 0);
    EXPECT_EQ(unit.GetResult(), kResultNone);
    unit.PollResult();
    EXPECT_EQ(unit.GetResult(), kResultResume);
}

TEST(PauseUnitTest, CloseTerminateAndTheFullScreenQuestion) {
    ScriptedManager manager;
    Unit unit;
    InitWith(unit, &manager);
    unit.Open(0, 0);
    manager.fullScreen = true;
    EXPECT_TRUE(unit.IsFullScreen());
    manager.answer = Game::Pause::kResultRestart;
    unit.PollResult();
    // The restart was already decided, so this shows that Close discards a decision as well as an
    // open menu.
    unit.Close();
    EXPECT_FALSE(unit.IsOpen());
    EXPECT_EQ(unit.GetResult(), kResultNone);
    EXPECT_EQ(manager.log, (std::vector<std::string>{"open 0 0", "close"}));
    // Leaving the battle's tasks closes a menu still open.
    unit.Open(0, 0);
    // RegisterTasks was never called, so the task handle is still empty and only the closing can
    // be seen here.
    unit.UnregisterTasks();
    EXPECT_EQ(manager.log.back(), "close");
    // The manager stays the scene's: the unit only forgets it.
    unit.Terminate();
    EXPECT_EQ(unit.GetManager(), nullptr);
    unit.Open(0, 0);
    EXPECT_EQ(unit.GetResult(), kResultResume);
    // Two openings and two closings; the Open after Terminate adds no entry.
    EXPECT_EQ(manager.log.size(), 4u);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Pause
