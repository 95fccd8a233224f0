/*
 * Drives the character-select control through whole selections with simulated button presses and
 * checks the state it reaches and what it writes into the shared record. Each test fills the
 * record first, then Make creates, initializes and starts the control on it, and Step feeds one
 * press through PostUpdate. The pad system is a singleton shared by the tests, so presses are
 * cleared after every step and at teardown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "data/menu/menu_resources.h"
#include "data/menu/select/chara_select_control.h"
#include "data/tables/fighter_table.h"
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
        // The control works on info_ itself, so flags and remembered choices must be in the record
        // before it is created.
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
        // Releasing at once keeps one Step to one press; a later PostUpdate would otherwise see
        // the buttons again.
        Press(0);
    }
    CharaSelect::SelectInfo info_;
    Game::Menu::SoundPlayer sound_;
    CharaSelect::Control* control_ = nullptr;
};

TEST_F(CharaSelectTest, EmptyCodesTakeTheDefaultsAndTheCursorStartsThere) {
    CharaSelect::SetCode(info_.player[1].fighterCode, Game::GetFighterCode(12));
    // 0xB803 is both players taking part (0x3), the custom, super-move and handicap windows
    // (0x800, 0x1000, 0x2000) and kMayBackOut (0x8000).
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
    // 0xB807 adds kSharedController (0x4) to 0xB803, which is why one press settles only one side
    // here.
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
    // The press reaches both pads, but only player 0 can decide, so the control keeps waiting for
    // the other side.
    Step(Pad::A);
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateSelecting);
    control_->SetPlayerActive(1, true);
    Step(Pad::A);
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateFinished);
}

TEST_F(CharaSelectTest, BackingOutNeedsItsFlag) {
    // 0x3803 is 0xB803 without kMayBackOut (0x8000).
    Make(0x3803);
    Step(Pad::B);
    EXPECT_EQ(control_->GetState(), CharaSelect::kStateSelecting);
    control_->Delete();
    // Cleared so that TearDown cannot delete the same control twice.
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
    // The drawn code goes to fighterCode while cursorCode keeps "RND". With both editions masked,
    // the fighter's index has to stay below 35.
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
    // A fresh record's regulation is 4, so reading 13 afterwards shows that the remembered byte
    // was really applied.
    info_.player[0].custom[mav].bytes[8] = 13;
    Make(0xB803);
    EXPECT_EQ(info_.player[0].costume, 4);
    EXPECT_EQ(info_.player[0].colour, 6);
    EXPECT_EQ(info_.player[0].regulation, 13);
}

}  // namespace
}  // namespace Prelk::GameEvents
