// The fighter's answers to its command recogniser.
#include "battle/fighter/actor/chara_command_view.h"

#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {

// Passes the recogniser's questions on to the actor at the moment they are asked and returns the
// answers as plain values. The view caches nothing and uses its actor pointer unchecked, so the
// actor must be non-null and outlive the view. Clearing command state bits writes through to the
// actor, so later reads go to the same place.
int32_t CommandView::GetDisplayFacing() const {
    return actor_->GetDisplayFacing();
}

float CommandView::GetDistanceToOpponent() const {
    return actor_->GetDistanceToOpponent(nullptr);
}

float CommandView::GetCentreHeight() const {
    return actor_->GetCentreHeight();
}

bool CommandView::IsAirborne() const {
    return actor_->IsAirborne(0);
}

bool CommandView::IsKnockedDown() const {
    const int32_t kind = actor_->GetStateKind();
    // The lying-down test also counts a fighter whose state kind is none of these three. KnockDown
    // counts as being hit too, so both answers can be true at once.
    return actor_->IsLyingDown() || kind == ToInt(StateKind::KnockDown) ||
           kind == ToInt(StateKind::Down) || kind == ToInt(StateKind::GetUp);
}

bool CommandView::IsBeingHit() const {
    const int32_t kind = actor_->GetStateKind();
    return kind == ToInt(StateKind::HitStun) || kind == ToInt(StateKind::AirHit) ||
           kind == ToInt(StateKind::KnockDown);
}

bool CommandView::IsCrouching() const {
    return actor_->IsCrouching(0);
}

int32_t CommandView::GetWallContact() const {
    return static_cast<int32_t>(actor_->GetWallContact());
}

int32_t CommandView::GetWeaponState(int32_t weapon) const {
    // Only weapons 0 and 1 reach the actor's stock; 2 or -1 answers 0 without a lookup.
    return weapon == 0 || weapon == 1 ? actor_->GetItemStock(weapon) : 0;
}

bool CommandView::IsItemNear(int32_t item) const {
    return actor_->IsItemNear(item);
}

int32_t CommandView::GetFightingStyle() const {
    return actor_->GetFightingStyle();
}

uint32_t CommandView::GetCommandStateBits() const {
    return actor_->GetCommandStateBits();
}

void CommandView::ClearCommandStateBits(uint32_t mask) {
    actor_->ClearCommandStateBits(mask);
}

int32_t CommandView::GetSuperGauge() const {
    return actor_->GetSuperGauge();
}

int32_t CommandView::GetLevelGauge() const {
    // Zero remains the answer if the actor writes nothing through the pointer.
    int32_t value = 0;
    actor_->GetLevelGauge(&value);
    return value;
}

int32_t CommandView::GetLevelGaugeMax() const {
    int32_t value = 0;
    actor_->GetLevelGaugeMax(&value);
    return value;
}

bool CommandView::HasActiveCommandEntry() const {
    return actor_->GetCurrentMoveRecord() != nullptr;
}

bool CommandView::IsInCommandAction() const {
    // Only -1 means no move, so move number 0 counts as an action.
    return actor_->GetCurrentMove() != -1;
}

int32_t CommandView::GetGuardPosture() const {
    return actor_->GetGuardPosture();
}

bool CommandView::WantsGuard() const {
    return actor_->IsGuardAllowed();
}

const Command::ICommand* CommandView::GetCommand() const {
    return actor_->GetCommandRecognizer();
}

}  // namespace Prelk::Game::Battle::Chara
