// The continue sub-unit: it builds the continue view from HUD package 5 and hands the referee's
// continue messages to it.
#pragma once

#include "battle/hud/base/hud_sub_unit.h"
#include "battle/hud/continue/continue_view.h"

namespace Prelk::Game::Battle::Hud {
struct ContinueFields;
}

namespace Prelk::Game::Battle::Hud::Continue {

// Continue message types.
inline constexpr int32_t kShowContinue = 0;
inline constexpr int32_t kHideContinue = 1;
inline constexpr int32_t kSetCount = 2;
inline constexpr int32_t kShowGameOver = 3;
inline constexpr int32_t kHideGameOver = 4;

class Unit final : public SubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit() : SubUnit(kContinueTraits) {}

    View* GetContinueView() const { return static_cast<View*>(GetView()); }

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;
    void OnMessage(const Message& message) override;
};

// Applies one continue message to the view.
void Apply(View* view, const ContinueFields& fields);

}  // namespace Prelk::Game::Battle::Hud::Continue
