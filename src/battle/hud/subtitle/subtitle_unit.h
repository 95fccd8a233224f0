// The HUD's subtitle sub-unit: the fighters' spoken lines as pictures, one side's at a time.
// Its view exists once both sides' line pictures (HUD packages 17 and 18) have loaded; a
// fighter's script trigger (the HUD's category, kind 0 show, 1 hide) and the battle's subtitle
// messages show and hide the lines, display messages switch them off and on.
#pragma once

#include <memory>

#include "battle/hud/base/hud_sub_unit.h"
#include "battle/hud/subtitle/subtitle_view.h"

namespace Prelk::Game::Battle::Hud::Subtitle {

// The script trigger kinds of the HUD's category the subtitles take (its value is the line).
inline constexpr int32_t kTriggerShow = 0;
inline constexpr int32_t kTriggerHide = 1;

class Unit final : public SubUnit {
public:
    static Unit* Create();
    Unit() : SubUnit(kSubtitleTraits) {}

    View* GetSubtitleView() const { return static_cast<View*>(GetView()); }

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;
    void OnMessage(const Message& message) override;
};

}  // namespace Prelk::Game::Battle::Hud::Subtitle
