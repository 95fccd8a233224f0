#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "data/menu/menu_resources.h"
#include "data/menu/select/chara_select_control.h"
#include "data/menu/select/stage_select_control.h"
#include "data/menu/select/versus_control.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "input/pad_system.h"
#include "input/pad_types.h"

namespace Prelk::GameEvents {
namespace {

// Both players' new presses until the next call.
void Press(uint32_t buttons) {
    Pad::System::GetInstance()->ResetInput(0, buttons, 0, 0, 0);
}

class CharaSelectTest : public ::testing::Test {
protected:
    void TearDown() override {
        Press(0);
        if (control_ != nullptr) control_->Delete();
    }
    void Make(uint32_t flags) {
        info_.flags = flags;
        control_ = CharaSelect::CreateControl(&info_, &sound_, nullptr);
        ASSERT_NE(control_, nullptr);
        control_->Initialize(true);
        ASSERT_TRUE(control_->IsReady());
        control_->Start();
    }
    void Step(uint32_t buttons) {
        Press(buttons);
        control_->PostUpdate();
        Press(0);
    }
    CharaSelect::SelectInfo info_;
    Game::Menu::SoundPlayer sound_;
    CharaSelect::Control* control_ = nullptr;
};

TEST_F(CharaSelectTest, EmptyCodesTakeTheDefaultsAndTheCursorStartsThere) {
    CharaSelect::SetCode(info_.player[1].fighterCode, Game::GetFighterCode(12));
    Make(0xB803);
    EXPECT_STREQ(info_.player[0].fighterCode, "MAV");
    EXPECT_STREQ(info_.player[1].fighterCode, Game::GetFighterCode(12));
    EXPECT_STREQ(info_.player[0].cursorCode, "MAV");
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateSelecting);
    EXPECT_EQ(sound_.GetUses(), 1);
    control_->Stop();
    EXPECT_EQ(sound_.GetUses(), 0);
}

TEST_F(CharaSelectTest, OneSharedPadDecidesTheFirstSideThenTheSecond) {
    Make(0xB807);
    Step(Pad::A);
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateSelecting);
    Step(Pad::A);
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateFinished);
    EXPECT_STREQ(info_.player[0].fighterCode, "MAV");
    EXPECT_STREQ(info_.player[1].fighterCode, "DEQ");
}

TEST_F(CharaSelectTest, ASideThatHasNotJoinedDecidesNothing) {
    Make(0xB803);
    control_->SetPlayerActive(1, false);
    Step(Pad::A);
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateSelecting);
    control_->SetPlayerActive(1, true);
    Step(Pad::A);
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateFinished);
}

TEST_F(CharaSelectTest, BackingOutNeedsItsFlag) {
    Make(0x3803);
    Step(Pad::B);
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateSelecting);
    control_->Delete();
    control_ = nullptr;
    Make(0xB803);
    Step(Pad::B);
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateLeft);
}

TEST_F(CharaSelectTest, TheRandomCellDrawsARealFighterOutsideTheMaskedEditions) {
    CharaSelect::SetCode(info_.player[0].cursorCode, "RND");
    CharaSelect::SetCode(info_.player[1].cursorCode, "RND");
    Make(0xB803 | CharaSelect::kPreviousEditionMasked | CharaSelect::kLatestEditionMasked);
    Step(Pad::A);
    ASSERT_EQ(control_->GetState(), CharaSelect::kStateFinished);
    for (int side = 0; side < 2; ++side) {
        const int32_t fighter = Game::FindFighterByCode(info_.player[side].fighterCode);
        EXPECT_GE(fighter, 0);
        EXPECT_LT(fighter, 35) << info_.player[side].fighterCode;
        EXPECT_STREQ(info_.player[side].cursorCode, "RND");
    }
}

TEST_F(CharaSelectTest, TheRememberedChoicesOfTheFighterAreApplied) {
    const int32_t mav = Game::FindFighterByCode("MAV");
    info_.player[0].custom[mav].bytes[1] = 4;
    info_.player[0].custom[mav].bytes[2] = 6;
    info_.player[0].custom[mav].bytes[8] = 13;
    Make(0xB803);
    EXPECT_EQ(info_.player[0].costume, 4);
    EXPECT_EQ(info_.player[0].colour, 6);
    EXPECT_EQ(info_.player[0].regulation, 13);
}

class StageSelectTest : public ::testing::Test {
protected:
    void Make(const char* cell, uint32_t flags = 0) {
        info_.flags = flags;
        std::snprintf(info_.cellCode, sizeof info_.cellCode, "%s", cell);
        control_ = std::make_unique<StageSelect::ControlDlc4>(&info_, &sound_, 1);
        control_->Initialize();
        ASSERT_TRUE(control_->IsReady());
        control_->Start();
    }
    StageSelect::SelectInfo info_;
    Game::Menu::SoundPlayer sound_;
    std::unique_ptr<StageSelect::ControlDlc4> control_;
};

TEST_F(StageSelectTest, TheCursorStartsOnTheScenesCellAndDecidesIt) {
    Make("KOR");
    EXPECT_EQ(control_->GetCursor(), 3);
    control_->Input(Pad::Down);
    EXPECT_EQ(control_->GetState(), StageSelect::kStateSelecting);
    control_->Input(Pad::A);
    EXPECT_EQ(control_->GetState(), StageSelect::kStateDecided);
    EXPECT_STREQ(info_.decidedCode, "KOR");
    EXPECT_STREQ(info_.cellCode, "KOR");
}

TEST_F(StageSelectTest, ARandomCellIsResolvedToARealStage) {
    for (const char* cell : {"RND", "RN2"}) {
        Make(cell);
        control_->Input(Pad::A);
        EXPECT_STREQ(info_.cellCode, cell);
        const int32_t stage = Game::FindStageByCode(info_.decidedCode);
        EXPECT_GE(stage, 0) << info_.decidedCode;
    }
}

TEST_F(StageSelectTest, WithoutInputTheCellIsOnlyShown) {
    Make("KOR", StageSelect::kNoInput);
    EXPECT_EQ(control_->GetCursor(), 0);
    control_->Input(Pad::A);
    EXPECT_EQ(control_->GetState(), StageSelect::kStateSelecting);
    EXPECT_STREQ(info_.decidedCode, "TRN");
}

TEST(VersusScreen, FinishesSixtyUpdatesAfterItWasGivenThePlayers) {
    Game::Menu::SoundPlayer sound;
    Versus::Control control(&sound, nullptr);
    control.Load(0);
    ASSERT_TRUE(control.IsReady());
    Versus::MatchInfo info;
    std::snprintf(info.stageCode, sizeof info.stageCode, "USA");
    control.SetupPlayers(info);
    EXPECT_EQ(control.GetProgress(), Versus::kProgressSkippable);
    for (int i = 0; i < Versus::kScreenFrames - 1; ++i) control.Update();
    EXPECT_EQ(control.GetProgress(), Versus::kProgressSkippable);
    control.Update();
    EXPECT_EQ(control.GetProgress(), Versus::kProgressFinished);
    EXPECT_STREQ(control.GetMatchInfo().stageCode, "USA");
    control.Unload();
    EXPECT_EQ(sound.GetUses(), 0);
}

}  // namespace
}  // namespace Prelk::GameEvents
