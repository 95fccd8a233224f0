// The fighter unit (battle unit 0), which runs both fighters. Least form: no fighters; it
// answers the battle system's questions neutrally (no actor, snapshots by key only) and takes
// the flow's commands without effect. Fighter tasks, jobs, collisions and drawing are left out.
#pragma once

#include <cstdint>

#include "battle/fixed16.h"
#include "battle/unit.h"

namespace Prelk::Game::Battle::Chara {

class IActor {
public:
    virtual ~IActor() = default;
    // True once the fighter's scripted action has ended (the time-stop request waits for it).
    virtual bool IsScriptedActionFinished() const = 0;
    // Drops what does not survive a training restore.
    virtual void ResetTransientState() = 0;

    // What the flow and the referee read of a fighter; each answer has a neutral default (a
    // standing fighter with full vitality that shows nothing).
    // The kind of the fighter's action state (0 standing, 19 down).
    virtual int32_t GetStateKind() const { return 0; }
    virtual bool IsKnockedOut() const { return false; }
    // Vitality and recoverable vitality over their maximum (16.16).
    virtual int32_t GetVitalityRatio() const { return kFixedOne; }
    virtual int32_t GetRecoverableVitalityRatio() const { return kFixedOne; }
    // How the fighter was finished (0x20, 0x40, 0x200, ... of the finishing move).
    virtual uint32_t GetFinishingFlags() const { return 0; }
    // Byte 16 of the fighter's current command entry.
    virtual int32_t GetCommandByte16() const { return 0; }
    virtual int32_t GetSuperGauge() const { return 0; }
    virtual int32_t GetFightingStyle() const { return 0; }
    // Vitality, recoverable vitality, super gauge, level gauge and stun (16.16); false leaves
    // them 0.
    virtual bool GetResultGauges(int32_t* /*five*/) const { return false; }
    virtual void PlayKnockOutVoice() {}
    // The fighter's reference point in the world (x, y, z); false while it is hidden.
    virtual bool GetReferencePoint(float* /*xyz*/) const { return false; }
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
