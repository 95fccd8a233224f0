// What the camera, the lights and the world step read of the other battle units. The fighters,
// the stage, the visual effects, the HUD and the sound unit implement these next to their own
// interfaces; a unit or fighter that does not is simply left out of the step (no fighter, no
// draw switch, no tension). The battle reaches them by unit index through the battle system.
#pragma once

#include <cstdint>

#include "battle/sound/sound_world_link.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle {

// A fighter as the world sees it. The defaults describe a fighter at the origin that does
// nothing of note.
class IWorldFighter {
public:
    virtual ~IWorldFighter() = default;
    // The smoothed body centre the camera frames.
    virtual Eva::EmVector4 GetCameraFocusPoint() const { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    // The fighter's position on the ground.
    virtual Eva::EmVector4 GetWorldPosition() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // A body part's world position (2 the chest, 25 the hips, 30 the head).
    virtual Eva::EmVector4 GetPartPosition(int32_t) const { return GetCameraFocusPoint(); }
    virtual bool IsHeldInThrow() const { return false; }
    virtual bool IsHidden() const { return false; }
    virtual int32_t GetTimedGaugeB() const { return 0; }
    virtual uint32_t GetBoxAttribute() const { return 0; }
    // Gauge value over its maximum (guarded by the fighter: 0 for a zero maximum).
    virtual float GetLevelGaugeFraction() const { return 1.0f; }
    virtual float GetRecoverableVitalityFraction() const { return 1.0f; }
    // The per-fighter display bits the display mask is ANDed with.
    virtual uint32_t GetEventFlags() const { return 0xFFFFFFFFu; }
    virtual void SetDrawEnabled(int32_t) {}
};

// Where the world finds fighter `side` (0 or 1): by default the battle's fighters, as the battle
// system installs them (SetBattleWorldFighterSource: the fighter unit's actors). Tests and tools
// install their own; null restores the default.
using WorldFighterSource = IWorldFighter* (*)(int32_t side);
void SetWorldFighterSource(WorldFighterSource source);
void SetBattleWorldFighterSource(WorldFighterSource source);
IWorldFighter* GetWorldFighter(int32_t side);

// Stage unit (unit 1).
class IStageWorldLink {
public:
    virtual ~IStageWorldLink() = default;
    virtual void SetSlowMotionFade(float level) = 0;  // 0..1
    virtual void SetDrawSwitch(int32_t flags) = 0;    // 15 draws everything, 0 nothing
    // The id of the stage area at x (the effects' area signals add it); 0 outside every area.
    virtual int32_t GetAreaId(float) const { return 0; }
};

// Visual-effects unit (unit 2).
class IVfxWorldLink {
public:
    virtual ~IVfxWorldLink() = default;
    // Whether any effect actor of either side has one of these bits in its box attribute.
    virtual bool HasEffectWithBoxAttribute(uint32_t bits) const = 0;
    virtual void SetDrawSwitch(int32_t which, bool on) = 0;
};

// HUD unit (unit 3).
class IHudWorldLink {
public:
    virtual ~IHudWorldLink() = default;
    virtual void SetDrawSwitch(bool on) = 0;
};

// The running battle's units as the links above; null when absent or not linked.
IStageWorldLink* FindStageLink();
IVfxWorldLink* FindVfxLink();
IHudWorldLink* FindHudLink();
ISoundWorldLink* FindSoundLink();

}  // namespace Prelk::Game::Battle
