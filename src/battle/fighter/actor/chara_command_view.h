// The fighter as its command recogniser sees it.
#pragma once

#include <cstdint>

#include "battle/command/command_host.h"

namespace Prelk::Game::Battle::Chara {

class Actor;

// Answers the recogniser's questions from the fighter's fields. A separate object rather than a
// base of the actor: several of its names already mean other things on the actor (the wall
// contact word, the gauge getters that write through a pointer).
class CommandView final : public Command::IFighterView {
public:
    explicit CommandView(Actor* actor) : actor_(actor) {}
    CommandView(const CommandView&) = delete;
    CommandView& operator=(const CommandView&) = delete;

    int32_t GetDisplayFacing() const override;
    float GetDistanceToOpponent() const override;
    float GetCentreHeight() const override;
    bool IsAirborne() const override;
    // Lying on the floor, or in the knock-down and get-up states around it.
    bool IsKnockedDown() const override;
    // In a hit reaction (hit stun, a hit in the air, the fall of a knock-down).
    bool IsBeingHit() const override;
    bool IsCrouching() const override;
    int32_t GetWallContact() const override;
    // The fighter's item stock of that weapon.
    int32_t GetWeaponState(int32_t weapon) const override;
    bool IsItemNear(int32_t item) const override;
    int32_t GetFightingStyle() const override;
    uint32_t GetCommandStateBits() const override;
    void ClearCommandStateBits(uint32_t mask) override;
    int32_t GetSuperGauge() const override;
    int32_t GetLevelGauge() const override;
    int32_t GetLevelGaugeMax() const override;
    // The started command's entry is still the current move record.
    bool HasActiveCommandEntry() const override;
    // The fighter plays a command's action (its move number is set).
    bool IsInCommandAction() const override;
    int32_t GetGuardPosture() const override;
    // A threat the fighter may guard against now.
    bool WantsGuard() const override;
    const Command::ICommand* GetCommand() const override;

private:
    Actor* actor_;
};

}  // namespace Prelk::Game::Battle::Chara
