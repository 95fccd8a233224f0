// The fighter unit (battle unit 0), which runs both fighters. Least form: no fighters; it
// answers the battle system's questions neutrally (no actor, snapshots by key only) and takes
// the flow's commands without effect. Fighter tasks, jobs, collisions and drawing are left out.
#pragma once

#include <cstdint>

#include "battle/unit.h"

namespace Prelk::Game::Battle::Chara {

class IActor {
public:
    virtual ~IActor() = default;
    // True once the fighter's scripted action has ended (the time-stop request waits for it).
    virtual bool IsScriptedActionFinished() const = 0;
    // Drops what does not survive a training restore.
    virtual void ResetTransientState() = 0;
};

class IUnit : public Battle::IUnit, public KeyedSnapshot {
public:
    virtual IActor* GetActor(int32_t side) const = 0;
    // Whether training may save the battle now.
    virtual bool CanSaveState() const = 0;
    // What the flow tells the fighters to show (input enable, poses, continue, ...).
    virtual void Command(int32_t index, int32_t value) = 0;
};

class Unit final : public IUnit {
public:
    IActor* GetActor(int32_t) const override { return nullptr; }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

inline Battle::IUnit* CreateUnit() {
    return new Unit();
}

}  // namespace Prelk::Game::Battle::Chara
