// A versus battle of the two sample fighters through the real battle system: a fighter's move
// whose script names its zoruv combo reaches the cockpit as a script trigger, and the name shows
// on that fighter's own side only, with the picture the script asks for.
#include <gtest/gtest.h>

#include "battle/action/action_actor.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/hud/cockpit/cockpit_unit.h"
#include "battle/hud/hud_sample_battle_test_support.h"
#include "battle/hud/hud_unit.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

// The sample fighter VAQ's super projectile; its script names picture 2 (300 pixels wide) of
// the fighter's zoruv combo names on its first frame.
constexpr int32_t kNamingMove = 213;
constexpr float kNameWidth = 300.0f;

class CockpitSampleBattleTest : public Testing::HudSampleBattleTest {};

TEST_F(CockpitSampleBattleTest, AFightersScriptNamesItsZoruvComboOnItsOwnSide) {
    LoadCommonHud();
    // VAQ on side 1: a trigger taken as side 0's, or as no side's, shows the wrong name or none.
    Begin(0, 1, 21);
    for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frames(1);
    ASSERT_TRUE(system_->IsFighting());
    auto* hud = dynamic_cast<Hud::Unit*>(system_->GetUnit(kUnitHud));
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->GetCockpit(), nullptr);
    Cockpit::View* view = hud->GetCockpit()->GetCockpitView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsStarted());
    const DrawList* list = view->GetDrawList();
    for (int32_t side = 0; side < 2; ++side) {
        ASSERT_NE(view->GetUcName(side)->GetNode(), nullptr) << side;
        ASSERT_FALSE(list->Contains(view->GetUcName(side)->GetNode().get())) << side;
    }

    Action::Actor::StartAction(Fighter(1), kNamingMove);
    Frames(2);
    EXPECT_TRUE(list->Contains(view->GetUcName(1)->GetNode().get()));
    EXPECT_EQ(view->GetUcName(1)->GetFx()->GetWidth(), kNameWidth);
    EXPECT_FALSE(list->Contains(view->GetUcName(0)->GetNode().get()));
    // The same move of side 0's fighter (ZEB has no naming line) shows nothing there.
    Action::Actor::StartAction(Fighter(0), kNamingMove);
    Frames(2);
    EXPECT_FALSE(list->Contains(view->GetUcName(0)->GetNode().get()));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Cockpit
