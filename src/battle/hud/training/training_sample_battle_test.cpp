// A training battle of the two sample fighters through the real battle system: storing the
// battle state, changing both fighters' gauges and restoring gives the cockpit's super and zoruv
// gauges back as they were stored, and the training display acknowledges both with its signs;
// a motion of the first side's pad reaches the training display's input rows.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "battle/base/memento.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/hud/cockpit/cockpit_unit.h"
#include "battle/hud/hud_sample_battle_test_support.h"
#include "battle/hud/hud_unit.h"
#include "battle/hud/training/training_unit.h"
#include "battle/system/training_manager.h"
#include "input/pad_types.h"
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

TEST_F(TrainingSampleBattleTest, DownDownForwardForwardWithLightPunchFillTheTopThreeRows) {
    Battle::Training::Manager::GetInstance()->SetSetting(Training::kSettingInputs, 1);
    BeginTraining();
    Training::View* view = hud_->GetTraining()->GetTrainingView();
    ASSERT_NE(view, nullptr);
    // Side 0 faces right: forward is right; the light punch is X.
    for (uint32_t hold : {uint32_t{Pad::Down}, uint32_t{Pad::Down}, uint32_t{Pad::Down | Pad::Right},
                          uint32_t{Pad::Down | Pad::Right}, uint32_t{Pad::Right | Pad::X}, 0u}) {
        pads_.hold[0] = hold;
        Frames(1);
    }
    pads_.Clear();
    Frames(2);
    const Training::KeyDisplay* keys = view->GetKeyDisplay(0);
    // Forward (frame 5) with LP (frame 9), down-forward (2), down (1); nothing older.
    EXPECT_EQ(keys->GetRow(0), 0x020u | 0x200u);
    EXPECT_EQ(keys->GetRow(1), 0x004u);
    EXPECT_EQ(keys->GetRow(2), 0x002u);
    EXPECT_EQ(keys->GetRow(3), 0u);
    const uint32_t shown = view->GetDisplayMasks().masks[Training::kShownSwitch];
    EXPECT_NE(shown & Training::kLayerKeys0, 0u);
    EXPECT_EQ(shown & (Training::kLayerKeys1 | Training::kLayerAttack0), 0u);
}

// Setting 8 at 2 shows the second side's attack data: the dummy's figures, taken from its
// fighter, once side 0 has walked up to it and a jab has landed.
TEST_F(TrainingSampleBattleTest, AJabThatLandsShowsTheDummysDamageOnItsAttackData) {
    Battle::Training::Manager::GetInstance()->SetSetting(Training::kSettingAttackData, 2);
    BeginTraining();
    Training::View* view = hud_->GetTraining()->GetTrainingView();
    ASSERT_NE(view, nullptr);
    const auto distance = [this] {
        return Fighter(1)->GetPartPosition(25)[0] - Fighter(0)->GetPartPosition(25)[0];
    };
    for (int32_t i = 0; i < 300 && distance() > 1.0f; ++i) {
        pads_.hold[0] = Pad::Right;
        Frames(1);
    }
    ASSERT_LE(distance(), 1.0f) << "side 0 walked up to the dummy";
    const int32_t before = Vitality(1);
    for (int32_t i = 0; i < 300 && Vitality(1) == before; ++i) {
        pads_.hold[0] = i % 12 == 0 ? static_cast<uint32_t>(Pad::X) : 0u;
        Frames(1);
    }
    pads_.Clear();
    ASSERT_LT(Vitality(1), before) << "a jab landed";
    Frames(2);

    const Chara::Actor* dummy = Fighter(1);
    int32_t last = 0, percent = 0, combo = 0, best = 0, stun = 0, stunMax = 0;
    dummy->GetLastDamage(&last);
    dummy->GetLastDamagePercent(&percent);
    dummy->GetComboDamage(&combo);
    dummy->GetMaxComboDamage(&best);
    dummy->GetStun(&stun);
    dummy->GetStunMax(&stunMax);
    const uint32_t expected[7] = {
        static_cast<uint32_t>(last >> 16),  static_cast<uint32_t>(percent >> 16),
        static_cast<uint32_t>(combo >> 16), static_cast<uint32_t>(best >> 16),
        static_cast<uint32_t>(dummy->GetMaxComboHits()), static_cast<uint32_t>(stun >> 16),
        static_cast<uint32_t>(stunMax >> 16)};
    const Training::AttackData* shown = view->GetAttackData(1);
    ASSERT_NE(shown, nullptr);
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(shown->GetValue(i), expected[i]) << i;
    EXPECT_GT(shown->GetValue(0), 0u) << "the jab's damage";
    EXPECT_GE(shown->GetValue(4), 1u) << "its combo counts the hit";
    EXPECT_GT(shown->GetValue(6), 0u) << "the stun limit";
    const uint32_t switches = view->GetDisplayMasks().masks[Training::kShownSwitch];
    EXPECT_NE(switches & Training::kLayerAttack1, 0u);
    EXPECT_EQ(switches & Training::kLayerAttack0, 0u);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud
