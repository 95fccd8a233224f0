// The fighter's 25 action-state kinds and the rows of the state machine's three handler tables.
// The movement kinds 0 to 16, the reactions 17 to 23 and the scripted pose 24 each live in their
// own file; the state machine reaches them through these rows.
#pragma once

#include <concepts>
#include <cstdint>

#include "battle/action/battle_actor.h"

namespace Prelk::Game::Battle::Chara {

class Actor;

enum class StateKind : int32_t {
    Stand = 0,
    Crouch = 1,
    Jump = 2,
    StandToCrouch = 3,
    CrouchToStand = 4,
    JumpStart = 5,
    Landing = 6,
    StandTurn = 7,
    CrouchTurn = 8,
    WalkTurn = 9,
    WalkForward = 10,
    WalkBackward = 11,
    DashForward = 12,
    DashBackward = 13,
    StandGuard = 14,
    CrouchGuard = 15,
    Move = 16,
    Dizzy = 17,
    KnockDown = 18,
    Down = 19,
    GetUp = 20,
    HitStun = 21,
    GuardStun = 22,
    AirHit = 23,
    ScriptedAction = 24,
};
inline constexpr int32_t kStateKindCount = 25;

constexpr int32_t ToInt(StateKind kind) {
    return static_cast<int32_t>(kind);
}

// One kind's handlers. `enter` runs inside SetState once the state fields are set; `update`
// returns nonzero when it changed the state; `maskHook` adjusts the frame's collision masks.
// A null handler does nothing.
struct StateHandlerRow {
    void (*enter)(Actor& actor);
    int32_t (*update)(Actor& actor);
    void (*maskHook)(Actor& actor);
};

extern const StateHandlerRow kMovementHandlers[17];  // kinds 0 to 16
extern const StateHandlerRow kReactionHandlers[7];   // kinds 17 to 23

// The row of any kind 0 to 24; a kind outside that range has an empty row.
const StateHandlerRow& GetStateHandlers(int32_t kind);

// Shared handlers the movement and reaction rows use (chara_state.cpp).
// Finish-to-stand: once the playing action has finished, enters Stand and answers 1.
int32_t FinishToStand(Actor& actor);
// Landing's mask hook: a landing out of a hit stun without control cannot be hit or thrown.
void LandingMaskHook(Actor& actor);

// A later regulation from n: the regulation id is at least n and is none of 7, 9, 11, 13 and 15,
// the ids that keep the earlier rules.
bool IsLaterRegulation(int32_t regulation, int32_t n);

// The actor whose attack the pending hit came from (the hit words' `hitOwner`), null without one.
template <class HitWords>
const Battle::Actor* HitOwnerOf(const HitWords& hit) {
    if constexpr (requires {
                      { hit.hitOwner } -> std::convertible_to<const Battle::Actor*>;
                  }) {
        return hit.hitOwner;
    } else {
        return nullptr;
    }
}

}  // namespace Prelk::Game::Battle::Chara
