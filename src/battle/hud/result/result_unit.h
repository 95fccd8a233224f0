// The HUD's result sub-unit: it builds the single player's or the versus view from the result
// packages once the battle's resources are bound, fills and starts it when the battle sends a
// result, and stops it when the battle hides the result.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_setup_view.h"
#include "battle/hud/base/hud_sub_unit.h"
#include "battle/hud/result/result_view.h"

namespace Prelk::Game::Battle::Hud::Result {

// Which view a battle shows: the single view (variant 0 arcade, 1 bonus stage 22, 2 bonus stage
// 23) for one player's arcade or bonus battle, the versus view for everything else.
struct ViewChoice {
    bool single = false;
    int32_t variant = 0;
    bool bonusBattle = false;
};
ViewChoice ChooseView(const SetupView& setup);

class Unit final : public SubUnit {
public:
    static Unit* Create();
    Unit() : SubUnit(kResultTraits) {}

    // Shown from a result's start to its stop.
    bool IsShowing();
    // Whether the battle may go on: true without a view.
    bool IsFinished();

    View* GetResultView() const { return static_cast<View*>(GetView()); }

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;
    void OnMessage(const Message& message) override;
    // A result message starts the view, not the battle's start.
    bool StartsWithTasks() const override { return false; }

private:
    ResourceSet resources_;
};

}  // namespace Prelk::Game::Battle::Hud::Result
