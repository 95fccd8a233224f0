// What an effect actor asks of the visual-effects unit's object container to show its model: a
// VFX actor object (object number n of its fighter's bank) that it creates on a model key, moves
// every frame and ends when it shows another object or goes back to its pool. The container
// lives in the visual-effects unit, above this folder, which offers it through
// `IActorObjectContainerSource`; without one the actor shows no model.
#pragma once

#include <cstdint>

#include "engine/em_math.h"

namespace Prelk::Eva {
class EmCamera;
}

namespace Prelk::Game::Battle::Action {
class Actor;
}

namespace Prelk::Game::Battle::Effect {

// Where an actor object starts and whose it is (the spawn request's words an actor fills).
struct ActorObjectSpawn {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float direction[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t ownerPlayer = -1;     // the actor's side
    int32_t resourcePlayer = -1;  // the launching player, whose bank holds the object
    int32_t ownerSide = 0;        // the facing (1 mirrored)
    int32_t ownerFighter = -1;
    int32_t attachment = 0;
    const Action::Actor* owner = nullptr;
};

// The frame's placement of an actor object.
struct ActorObjectPose {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t animation = -1;
    int32_t frame = 0;  // 16.16
};

class IActorObjectContainer {
public:
    virtual ~IActorObjectContainer() = default;
    // The handle of a new actor object, -1 when refused (no such object, no free slot).
    virtual int32_t CreateActorObject(int32_t number, const ActorObjectSpawn& spawn) = 0;
    virtual void UpdateActorObject(int32_t handle, const ActorObjectPose& pose,
                                   const Eva::EmCamera* camera) = 0;
    // Ends the object; end code 4 (landed) plays the landing variant signalBase + 204 where the
    // object's last motion crosses the floor.
    virtual void KillActorObject(int32_t handle, int32_t endCode, int32_t signalBase) = 0;
    // The object's current world matrix; false for a handle that names no live object.
    virtual bool GetActorObjectMatrix(int32_t handle, Eva::EmMatrix* out) const = 0;
    // The actor objects of a player's bank and the animation of one of them (null when none).
    virtual int32_t GetActorObjectCount(int32_t player) const = 0;
    virtual const void* GetActorObjectAnimation(int32_t number, int32_t player) const = 0;
};

// The visual-effects unit's side that hands out its object container (null before its banks).
class IActorObjectContainerSource {
public:
    virtual ~IActorObjectContainerSource() = default;
    virtual IActorObjectContainer* GetActorObjectContainer() = 0;
};

}  // namespace Prelk::Game::Battle::Effect
