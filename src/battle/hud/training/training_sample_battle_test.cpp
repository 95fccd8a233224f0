// A training battle of the two sample fighters through the real battle system: storing the
// battle state, changing both fighters' gauges and restoring gives the cockpit's super and zoruv
// gauges back as they were stored, and the training display acknowledges both with its signs.
#include <gtest/gtest.h>

#include <string>

#include "battle/base/memento.h"
#include "battle/fighter/chara_actor.h"
#include "battle/hud/cockpit/cockpit_unit.h"
#include "battle/hud/hud_sample_battle_test_support.h"
#include "battle/hud/hud_unit.h"
#include "battle/hud/training/training_unit.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud {
namespace {

class TrainingSampleBattleTest : public Testing::HudSampleBattleTest {
protected:
    void BeginTraining() {
        LoadCommonHud();
        request_ = Battle::Testing::MakeSampleVersusRequest(0, 1, 21);
        ASSERT_NE(request_, nullptr);
        request_->SetBattleKind(kBattleKindTraining);
        request_->RequestAll();
        StartLoaded();
        for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frames(1);
        ASSERT_TRUE(system_->IsFighting());
        hud_ = dynamic_cast<Unit*>(system_->GetUnit(kUnitHud));
        ASSERT_NE(hud_, nullptr);
        ASSERT_NE(hud_->GetCockpit(), nullptr);
        view_ = hud_->GetCockpit()->GetCockpitView();
        ASSERT_NE(view_, nullptr);
        ASSERT_TRUE(view_->IsStarted());
        ASSERT_NE(hud_->GetTraining(), nullptr);
        ASSERT_NE(hud_->GetTraining()->GetIndicator(), nullptr);
    }
    // What both players' gauges show: states, values and every attached node.
    std::string Picture() const {
        std::string out;
        const DrawList* list = view_->GetDrawList();
        for (int32_t p = 0; p < 2; ++p) {
            const Cockpit::Sc* sc = view_->GetSc(p);
            const Cockpit::Uc* uc = view_->GetUc(p);
            out += std::to_string(sc->GetState()) + " " + std::to_string(sc->GetStocksShown()) +
                   " " + std::to_string(sc->GetGauge().current) + " " +
                   std::to_string(uc->GetState()) + " " + std::to_string(uc->GetGauge().current) +
                   " ";
            for (int32_t n = 0; n < Cockpit::Sc::kNodeCount; ++n)
                out += list->Contains(sc->GetNode(n).get()) ? '1' : '0';
            for (int32_t i = 0; i < Cockpit::Sc::kStocks; ++i) {
                out += list->Contains(sc->GetPart(i).get()) ? 'p' : '-';
                out += list->Contains(sc->GetPartOn(i).get()) ? 'o' : '-';
            }
            for (int32_t n = 0; n < Cockpit::Uc::kNodeCount; ++n)
                out += list->Contains(uc->GetNode(n).get()) ? '1' : '0';
            out += "|";
        }
        return out;
    }

    Unit* hud_ = nullptr;
    Cockpit::View* view_ = nullptr;
};

TEST_F(TrainingSampleBattleTest, StoreChangeRestoreGivesTheStoredGaugesAndPlaysBothSigns) {
    BeginTraining();
    Frames(30);
    ASSERT_TRUE(system_->SaveState());
    const std::string stored = Picture();
    Training::Memento* sign = hud_->GetTraining()->GetIndicator();
    EXPECT_EQ(sign->GetMode(), Training::Memento::kStored);
    EXPECT_EQ(sign->GetState(), Training::Memento::kFadingIn);
    const DrawList* signs = hud_->GetTraining()->GetTrainingView()->GetDrawList();
    EXPECT_TRUE(signs->Contains(sign->GetNode(0).get()));

    // Both fighters' super and revenge gauges fill: the cockpit shows full gauges.
    for (int32_t side = 0; side < 2; ++side) {
        Fighter(side)->FillSuperGauge();
        Fighter(side)->FillLevelGauge();
    }
    Frames(40);
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(view_->GetSc(p)->GetGauge().current, 1.0f) << p;
        EXPECT_NE(view_->GetSc(p)->GetState(), Cockpit::Sc::kNormal) << p;
        EXPECT_EQ(view_->GetUc(p)->GetState(), Cockpit::Uc::kFull) << p;
    }
    ASSERT_NE(Picture(), stored);

    ASSERT_TRUE(system_->RestoreState());
    EXPECT_EQ(Picture(), stored);
    EXPECT_EQ(sign->GetMode(), Training::Memento::kRestored);
    EXPECT_EQ(sign->GetState(), Training::Memento::kFadingIn);
    EXPECT_TRUE(signs->Contains(sign->GetNode(2).get()));
    EXPECT_FALSE(signs->Contains(sign->GetNode(0).get()));
    // The battle goes on from the stored gauges: the fighters report them again.
    Frames(20);
    for (int32_t p = 0; p < 2; ++p) EXPECT_LT(view_->GetSc(p)->GetGauge().target, 1.0f) << p;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud
