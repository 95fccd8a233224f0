// A fighter's words for hits received and collisions of the frame: the guard threat the
// collision passes raise, push and wall contacts, and the pending hit. Part of the fighter's
// memento block.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Action {
class Actor;
}

namespace Prelk::Game::Battle::Chara {

// `hitRequestKind` values.
inline constexpr int32_t kHitRequestNone = -1;
inline constexpr int32_t kHitRequestThrow = 2;

struct HitFields {
    int32_t guardThreat;    // an attack box reached the fighter this frame
    uint32_t pushContacts;  // bit per player index pushed against this frame

    // ---- The pending hit (the collision passes write it, the next frame applies it) ----
    int32_t hitRequestKind;  // -1 none, 2 a throw, else a strike
    int32_t hitAttributes;   // the attack box's flags
    // The actor whose action owns the attack; null for an ownerless hit. It stays after the hit
    // is consumed: the corner push-back of the same frame asks who hit the fighter.
    Action::Actor* hitOwner;
    int32_t hitOwnerBoxIndex;  // the owner's attack group, -1 none
    int32_t hitStartValue;     // the box's start value, -1 none
    int32_t hitJuggleAdd;
    // The contact point (its y decides the height variant) and the push direction of the hit.
    float hitPosition[2][4];

    // ---- Written when the hit is applied and consumed ----
    int32_t kindAtHit;
    int32_t paramAtHit;
    int32_t throwBreakReady;
    // The combo scaling count the hits raise (reset with the combo).
    int32_t comboScaling;
    // Per-fighter flag bits (bit 0 read by fighters 30 and 36 when a hit lands).
    uint32_t fighterFlags;
};

}  // namespace Prelk::Game::Battle::Chara
