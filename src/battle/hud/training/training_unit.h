// The HUD's training display sub-unit. Every battle frame it reads the training manager through
// its battle host and shows what the training settings ask for: setting 8 the sides whose attack
// data shows, setting 9 the sides whose inputs show (1 the first side, 2 the second, 3 both);
// the recording sign follows the dummy recording, and the HUD unit tells it when the battle
// state was stored or restored.
#pragma once

#include <memory>

#include "battle/hud/base/hud_sub_unit.h"
#include "battle/hud/training/training_view.h"

namespace Prelk::Game::Battle::Hud::Training {

// The settings the display reads.
inline constexpr int32_t kSettingAttackData = 8;
inline constexpr int32_t kSettingInputs = 9;
// Recording states of the training manager the sign shows.
inline constexpr int32_t kRecordStateRecording = 2;
inline constexpr int32_t kRecordStateExists = 4;

// Whether a display setting (0 none, 1 first side, 2 second side, 3 both) shows that side.
bool IsSideShown(int32_t setting, int32_t side);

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

    // One battle frame, with the view present: reads the battle and updates the view.
    void UpdateDisplay() override;
    // Draws the view in the fight's flow states (1 to 3) only.
    void RenderDisplay() override;

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;
};

}  // namespace Prelk::Game::Battle::Hud::Training
