// What a fighter asks of the battle's visual-effects unit (unit 2), stage unit (unit 1) and
// effect unit (unit 7, its projectiles). The fighter finds them on the units; a unit that does
// not offer them receives nothing.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Action {
class Actor;
}

namespace Prelk::Game::Battle::Chara {

class IEffectSignalTarget {
public:
    virtual ~IEffectSignalTarget() = default;
    // Signals 1004 (stunned, parameter the dizzy kind) and 1005 (recovering), and the signals
    // a finished move defers.
    virtual void RaiseSignal(int32_t signal, const Action::Actor* source, int32_t parameter) = 0;
    // Stops the effects bound to `actor`; kind -1 stops them all.
    virtual void StopActorEffects(const Action::Actor* actor, int32_t kind) = 0;
};

// A projectile the fighter fires: where, whose, which entry of the player's projectile table, and
// the fighter's scales, values and box attribute it carries (16.16 where scales).
struct ProjectileLaunch {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t player = 0;
    int32_t facing = 0;  // 1 mirrored
    int32_t action = 0;
    int32_t scaleA = 0;
    int32_t scaleB = 0;
    int32_t auxValue = 0;
    int32_t auxValue2 = 0;
    int32_t boxAttribute = 0;
};

// A projectile the fighter turns back: a copy of the incoming one, flying from `position` for
// the reflecting player, its scales raised by `scaleBoost`.
struct ProjectileReflect {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t player = 0;
    int32_t facing = 0;
    int32_t mode = 1;  // 1 reflected, 2 reflected upward
    int32_t scaleBoost = 0;
    int32_t auxValue = 0;
    int32_t boxAttribute = 0;
};

// The side of ClearProjectiles that names both sides.
inline constexpr int32_t kProjectilesOfBothSides = -2;

class IProjectileLauncher {
public:
    virtual ~IProjectileLauncher() = default;
    // False when the player has no free projectile left; nothing flies then.
    virtual bool LaunchProjectile(const ProjectileLaunch& launch) = 0;
    // False when `source` is not one of the unit's projectiles or the player has none left.
    virtual bool ReflectProjectile(const Action::Actor* source,
                                   const ProjectileReflect& reflect) = 0;
    // Side kProjectilesOfBothSides, 0 or 1; any other side does nothing.
    virtual void ClearProjectiles(int32_t side, bool keepItemDrops) = 0;
};

// The visual-effects unit's reset: every effect it shows ends (intros, round resets and the
// win and end poses start from a clear screen).
class IEffectResetTarget {
public:
    virtual ~IEffectResetTarget() = default;
    virtual void ResetEffects() = 0;
};

class IStageComboTarget {
public:
    virtual ~IStageComboTarget() = default;
    // The running combo's hit count, 0 when it ends.
    virtual void SetComboCount(int32_t count) = 0;
};

}  // namespace Prelk::Game::Battle::Chara
