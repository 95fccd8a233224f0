// The display options page: brightness (seen at once), three display toggles and the two display
// flags of the flag byte; it leads back to the option menu or on to the HUD position page.
#pragma once

#include "data/menu/option_ui.h"

namespace Prelk::GameEvents {

class OptionUIDisplay final : public OptionValuePage {
public:
    explicit OptionUIDisplay(Game::OptionData* options);

protected:
    GFx::Value OnSetting(const GFx::ValueArray& args) override;
    void SendParameters(int32_t reset) override;
    void ResetSetting() override;
    int32_t ResultOfExitCode(const std::string& code, bool* deeper) const override;
    void BuildBars(Navigation* bar0, Navigation* bar1) override;
};

}  // namespace Prelk::GameEvents
