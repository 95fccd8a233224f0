// What ties the presentation pieces to a live fighter and battle: the fighter as an
// afterimage's source, and whether a fighter's vibration may reach its pad.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/fighter/actor/afterimage.h"

namespace Prelk::Game::Battle::Chara {

class Actor;

// The fighter's answers for its afterimages. The battle's side time scale comes from the
// battle system, the effect stop goes to the visual-effects unit when it takes it, and the
// drawn-frame count is the fighter unit's (0 without the unit).
class FighterAfterimageSource final : public AfterimageSource {
public:
    explicit FighterAfterimageSource(const Actor* fighter) : fighter_(fighter) {}

    const Action::Actor* GetActionActor() const override;
    int32_t GetTimeScale() const override;
    int32_t GetSideTimeScale() const override;
    bool IsAfterimageModeActive() const override;
    bool IsAfterimageModeWithFlagC() const override;
    bool IsAfterimageModeEnabled() const override;
    bool IsDrawable() const override;
    // The skeletal model's frame being written (bones and mesh words); a fighter bound from
    // record files alone gives its record pose.
    AfterimagePoseView GetModelPose() const override;
    const Eva::EmMaterialSet* GetModelMaterials() const override;
    int32_t GetDrawCount() const override;
    void StopActorEffects(const Action::Actor* actor) override;

private:
    const Actor* fighter_;
    // The record pose's visibility entries, gathered for the view.
    mutable std::vector<int32_t> recordVisibility_;
};

// Not under mode setting 0 at 5, not in replay playback, only for a local side.
bool CanSideVibrate(int32_t side);

}  // namespace Prelk::Game::Battle::Chara
