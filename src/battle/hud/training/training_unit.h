// The HUD's training display sub-unit. It acknowledges training snapshots on screen: the HUD
// unit tells it when the battle state was stored or restored.
#pragma once

#include <memory>

#include "battle/hud/base/hud_sub_unit.h"
#include "battle/hud/training/training_view.h"

namespace Prelk::Game::Battle::Hud::Training {

class Unit final : public SubUnit {
public:
    static Unit* Create();
    Unit() : SubUnit(kTrainingTraits) {}

    // The snapshot sign: stored (mode 0) or restored (mode 1).
    void ShowMementoStored();
    void ShowMementoRestored();

    View* GetTrainingView() const { return static_cast<View*>(GetView()); }
    // The sign, null without a view.
    Memento* GetIndicator() const;

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;
};

}  // namespace Prelk::Game::Battle::Hud::Training
