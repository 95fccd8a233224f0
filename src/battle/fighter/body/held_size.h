// Motion fitting of a fighter: the held fighter's waist lowered in the thrower's animation to
// fit the held fighter's size (two 44-entry size tables, one for throwers below id 39 and one
// for the others), and the walk's animation speed matched to its scripted movement.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {
namespace Action {
class IEngine;
struct PhysicsRecord;
}  // namespace Action

namespace Chara {

inline constexpr int32_t kHeldSizeCount = 44;
extern const float kHeldSizeTableA[kHeldSizeCount];  // thrower id below 39
extern const float kHeldSizeTableB[kHeldSizeCount];  // thrower id 39 or above

// The waist's new translation y for a fighter of id `ownId` held by a thrower of id
// `opponentId`, from the thrower animation's waist translation (x, y) and Euler angles in
// degrees. The waist does not go below the floor value of that pair, and a waist already below
// it stays where it is; ids outside the tables leave y unchanged.
float AdjustHeldWaist(int32_t ownId, int32_t opponentId, float x, float y,
                      const float eulerDegrees[3]);

// The engine speed (16.16) that makes an animation whose root travels `distance` horizontally
// over the action's end frame (16.16) play as fast as the action's first physics record moves:
// |velocity x| / (distance / end frame). False, and the speed left alone, without a physics
// record, without travel, or with an end frame of 0 or less.
bool ComputeMatchedSpeed(float distance, int32_t endFrame, const Action::PhysicsRecord* physics,
                         int32_t* speed);
// The same applied to the engine's speed; false when nothing changed.
bool MatchAnimationSpeed(Action::IEngine* engine, float distance,
                         const Action::PhysicsRecord* physics);

// The horizontal (x and z) distance between two root offsets.
float HorizontalDistance(const float from[3], const float to[3]);

}  // namespace Chara
}  // namespace Prelk::Game::Battle
