// The pause unit (battle unit 11): the bridge between the battle and the pause menu of the
// running mode. It creates no menu: the scene's pause-menu manager comes with the set-up. The
// battle opens it when a player pauses; every battle frame its task "PAUSE" asks the manager for
// a decision and turns it into the battle's pause result code, which the battle acts on.
#pragma once

#include <cstdint>

#include "battle/base/unit.h"
#include "engine/em_task.h"

namespace Prelk::Game::Pause {
class IPauseMenuManager;
}

namespace Prelk::Game::Battle::Pause {

// The battle's pause results: -1 none yet; 2 resume; 3 exit, 4 character change and 7 next trial
// end the battle with that code; 6 restart; 8 and 9 the next and the previous replay round.
inline constexpr int32_t kResultNone = -1;
inline constexpr int32_t kResultResume = 2;
inline constexpr int32_t kResultExit = 3;
inline constexpr int32_t kResultCharacterChange = 4;
inline constexpr int32_t kResultRestart = 6;
inline constexpr int32_t kResultNextTrial = 7;
inline constexpr int32_t kResultNextRound = 8;
inline constexpr int32_t kResultPreviousRound = 9;

// The task "PAUSE" runs after every HUD task, in a group the battle's halt leaves running.
inline constexpr uint32_t kPauseTaskPriority = 0x8000000;
inline constexpr uint32_t kPauseTaskGroup = 0x4000;
inline constexpr uint32_t kPauseTaskFlags = 256;

// The battle's code for a manager result 0..6; -1 for any other value.
int32_t MapManagerResult(int32_t managerResult);

class IUnit : public Battle::IUnit {
public:
    virtual void Open(int32_t player, int32_t mode) = 0;
    virtual void Close() = 0;
    virtual int32_t GetResult() = 0;
    virtual bool IsFullScreen() = 0;
};

class Unit : public IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }

    // The manager of the set-up's battle block (not owned).
    void Init(const BattleSetup& setup) override;
    void RegisterTasks() override;
    // Closes a menu still open, then kills the task.
    void UnregisterTasks() override;
    // Forgets the manager, which stays the scene's.
    void Terminate() override;

    // With a manager: opens it, result -1; without: result 2 (continue) at once.
    void Open(int32_t player, int32_t mode) override;
    // Open 0, result -1 in every case.
    void Close() override;
    int32_t GetResult() override { return result_; }
    bool IsFullScreen() override;

    // The task's step: asks the manager once per frame until it has decided.
    void PollResult(Eva::EmTaskHandle* handle = nullptr);

    Game::Pause::IPauseMenuManager* GetManager() const { return manager_; }
    bool IsOpen() const { return open_ != 0; }
    const Eva::EmTaskHandle& GetTask() const { return task_; }

private:
    Game::Pause::IPauseMenuManager* manager_ = nullptr;
    int32_t open_ = 0;
    int32_t result_ = kResultNone;
    Eva::EmTaskHandle task_;
};

}  // namespace Prelk::Game::Battle::Pause
