// What hit application and the collision passes tell the rest of the battle (the attack message
// every unit hears is Chara::AttackMessage, battle/base/message.h): the hit-effect requests of
// the visual-effects unit (unit 2), the camera trigger of a long hit stop, and the hit reaction
// entry read from its 80 bytes.
#pragma once

#include <cstdint>

#include "battle/action/action_file.h"
#include "battle/base/message.h"

namespace Prelk::Game::Battle::Action {
class Actor;
}

namespace Prelk::Game::Battle::Chara {

// Reaction types of a hit reaction entry.
inline constexpr int32_t kReactionTypeCount = 8;
// Entry indices: 0-2 hit (stand, crouch, air), 3-5 guard, 6-8 counter hit, 9-11 second set.
inline constexpr int32_t kEntryGuardFirst = 3;
inline constexpr int32_t kEntryCounterOffset = 6;
inline constexpr int32_t kEntrySecondSetOffset = 9;
// A hit stop longer than this many frames shakes the camera.
inline constexpr int32_t kCameraTriggerStop = 8;
// The receiver's hit stop while the opponent holds it in a throw (released by the throw).
inline constexpr int32_t kThrowHoldStop = 10000;

// Entry `i` (0..11) of a 12-entry table; the table's bytes were checked at load.
Action::HitReactionEntry ReadHitEntry(const uint8_t* table, int32_t i);

// The height variant of the nearest reference height to y: 0 upper, 1 middle, 2 lower; the
// middle wins ties.
int32_t SelectNearestHeight(float y, float upper, float middle, float lower);

// Where and for whom a hit effect plays.
struct HitEffectRequest {
    float position[4] = {};
    float direction[4] = {};
    int32_t ownerPlayer = -1;  // -1 without an owner
    int32_t ownerFacing = 0;
    int32_t receiverPlayer = -1;
    const Action::Actor* owner = nullptr;
};

// What hits and clashes ask of the visual-effects unit (unit 2); a unit that does not offer it
// shows nothing.
class IHitEffectTarget {
public:
    virtual ~IHitEffectTarget() = default;
    virtual void PlayEffect(int32_t id, const HitEffectRequest& request, uint32_t parameter,
                            int32_t extra) = 0;
    // An effect bound to `actor` (the armor effects 35 to 37).
    virtual void AttachEffect(const Action::Actor* actor, int32_t id) = 0;
};

// Plays effect `id` through unit 2 when it offers hit effects; a negative id plays nothing.
void PlayHitEffect(int32_t id, const HitEffectRequest& request, uint32_t parameter, int32_t extra);

// The camera unit's (unit 4) shake for a hit stop of `strength` (the stop's frames / 4): a
// trigger without a source actor carrying the script-event record {0, 2, s, 0, 0, min(s, 4) x 5}.
void SendCameraTrigger(int32_t strength);

}  // namespace Prelk::Game::Battle::Chara
