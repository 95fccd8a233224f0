// The cockpit sub-unit: it builds the cockpit view from the HUD packages and the players' user
// texts, decides from the set-up which controls are shown, and routes the battle's messages to
// the controls.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base/memento.h"
#include "battle/hud/base/hud_setup_view.h"
#include "battle/hud/base/hud_sub_unit.h"
#include "battle/hud/cockpit/cockpit_view.h"

namespace Prelk::Game::Battle::Hud {
struct CockpitFields;
}

namespace Prelk::Game::Battle::Hud::Cockpit {

// What the battle's set-up lets the cockpit show (mask 1), before the HUD switch.
uint32_t ComputeLayoutMask(const SetupView& setup);
// A player's part of it: a user name replaces the fighter's name (and shows the points plate
// when the set-up's points flag is on); a title replaces the pilot label.
uint32_t HidePlayerLayers(uint32_t mask, int32_t player, bool hasName, bool hasTitle,
                          bool pointsFlag);

class Unit final : public SubUnit {
public:
    static Unit* Create();
    Unit() : SubUnit(kCockpitTraits) {}

    bool IsReady() override;
    void SaveMemento(const GameMementoKey& key);
    void RestoreMemento(const GameMementoKey& key);

    View* GetCockpitView() const { return static_cast<View*>(GetView()); }

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;
    void OnMessage(const Message& message) override;
    void OnTasksRegistered() override;

private:
    void OnFlow(int32_t state);
    void OnCockpit(const CockpitFields& f);
    void ApplyRoundSetup();

    SetupView setup_;
    UserTextHandle names_[2];
    UserTextureHandle titles_[2];
};

}  // namespace Prelk::Game::Battle::Hud::Cockpit
