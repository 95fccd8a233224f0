// The costume-and-colour window: what it offers, what it writes back, and the per-player
// windows' shared life cycle it follows.
#include "data/menu/select/movie_custom_window.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "data/menu/select/chara_select_window_test_support.h"
#include "data/records/unlock_data.h"
#include "data/tables/fighter_table.h"
#include "input/pad_types.h"

namespace Prelk::GameEvents::CharaSelect {
namespace {

constexpr uint32_t kTwoPlayers = kPlayer0Takes | kPlayer1Takes | kCustomWindow | kMayBackOut;

class CustomTest : public Testing::WindowTest {
protected:
    // Opens player 0's window on the fighter and lets it take input.
    bool Make(const char* code, bool editionSelectable = true) {
        Flags(kTwoPlayers);
        SetCode(info_.player[0].fighterCode, code);
        window_ =
            std::make_unique<DLC4::MovieCustomWindow>(Files(), nullptr, 0, 0, editionSelectable);
        window_->SetUnlockData(&unlock_);
        if (!window_->Open(&context_)) return false;
        window_->Start();
        window_->ProcessInput();
        Fire(window_->GetMovie(), "CUSTOM_SELECT", GFx::ValueArray{GFx::Value::Number(1)});
        return window_->GetState() == kWindowInput;
    }
    void Frame(uint32_t trigger, uint32_t repeat = 0) {
        Pad(0, trigger, repeat);
        window_->ProcessInput();
        NoPads();
    }
    // Moves the cursor to the row (rows only go up and down).
    void Row(int32_t row) {
        while (window_->GetRow() != row) Frame(0, Pad::Down);
    }

    Game::UnlockData unlock_;
    std::unique_ptr<DLC4::MovieCustomWindow> window_;
};

TEST_F(CustomTest, ColoursFollowTheStandardCostumeCountAndTheUnlockData) {
    const int32_t zeb = Game::FindFighterByCode("ZEB");
    ASSERT_EQ(Game::GetFighterStandardCostumeCount(zeb), 4);
    unlock_.SetItem(8 * Game::GetFighterSortKey(zeb) + 5 - 1, true);    // colour 5
    unlock_.SetItem(280 + 9 * Game::GetFighterSortKey(zeb) + 4, true);  // appeal 4
    ASSERT_TRUE(Make("ZEB"));
    struct Case {
        int32_t costume;
        int32_t colour;
        bool offered;
    };
    for (const Case& c : {
             Case{0, 0, true}, Case{0, 1, true},   // come with the fighter
             Case{0, 2, false}, Case{0, 5, true},  // earned: the first costume follows the data
             Case{0, 10, true}, Case{0, 12, false}, Case{1, 2, true},
             Case{3, 9, true},  // later standard costumes: 0..11
             Case{3, 11, true}, Case{3, 12, false}, Case{4, 12, true},
             Case{7, 21, true},  // the four pack costumes: all 22
         })
        EXPECT_EQ(window_->IsColourAvailable(c.costume, c.colour), c.offered)
            << "costume " << c.costume << " colour " << c.colour;
    EXPECT_TRUE(window_->IsAppealAvailable(-1));
    EXPECT_TRUE(window_->IsAppealAvailable(0));
    EXPECT_FALSE(window_->IsAppealAvailable(3));
    EXPECT_TRUE(window_->IsAppealAvailable(4));

    // Seven costumes, three standard: the last costume offers no colour at all.
    ASSERT_TRUE(Make("MAV"));
    ASSERT_EQ(Game::GetFighterStandardCostumeCount(Game::FindFighterByCode("MAV")), 3);
    EXPECT_FALSE(window_->IsColourAvailable(2, 12));
    EXPECT_TRUE(window_->IsColourAvailable(3, 21));
    EXPECT_TRUE(window_->IsColourAvailable(6, 21));
    EXPECT_FALSE(window_->IsColourAvailable(7, 0));
}

TEST_F(CustomTest, TheLatestCastOpensAStoredVersionFourOnVersionFiveAndWritesFourteen) {
    info_.player[0].regulation = 4;
    ASSERT_TRUE(Make("TOZ"));
    EXPECT_EQ(window_->GetVersion(), 5);
    EXPECT_EQ(LastCall(window_->GetMovie(), "this.wnd.setVersion"), "5,false");
    // Right from 6 wraps past 0..4, which this fighter does not offer.
    Row(DLC4::kRowVersion);
    Frame(0, Pad::Right);
    EXPECT_EQ(window_->GetVersion(), 6);
    Frame(0, Pad::Right);
    EXPECT_EQ(window_->GetVersion(), 5);
    Frame(Pad::A);
    EXPECT_EQ(window_->GetState(), kWindowDecided);
    EXPECT_EQ(info_.player[0].regulation, 14);
}

TEST_F(CustomTest, ACostumeWithoutTheColourMovesTheColourDown) {
    info_.player[0].costume = 4;
    info_.player[0].colour = 15;
    ASSERT_TRUE(Make("ZEB"));
    ASSERT_EQ(window_->GetCostume(), 4);
    ASSERT_EQ(window_->GetColour(), 15);
    Frame(0, Pad::Left);  // costume 3 has colours 0..11 only
    EXPECT_EQ(window_->GetCostume(), 3);
    EXPECT_EQ(window_->GetColour(), 11);
    EXPECT_EQ(LastCall(window_->GetMovie(), "this.wnd.setColor"), "11,true");
    Frame(0, Pad::Right);  // back on costume 4 colour 11 is offered and stays
    EXPECT_EQ(window_->GetColour(), 11);
    // Costume 0 with nothing earned offers colours 0, 1, 10 and 11.
    info_.player[0].costume = 0;
    info_.player[0].colour = 6;
    ASSERT_TRUE(Make("ZEB"));
    EXPECT_EQ(window_->GetColour(), 0) << "an unoffered colour leaves the start value";
    Frame(0, Pad::Right);
    Frame(0, Pad::Left);
    EXPECT_EQ(window_->GetCostume(), 0);
    Row(DLC4::kRowColour);
    Frame(0, Pad::Left);  // 0 wraps to 21, 12..21 and 2..9 are not offered: 11
    EXPECT_EQ(window_->GetColour(), 11);
}

// The costume window takes no buttons while a dialog waits for an answer or the update
// information is open.
TEST_F(CustomTest, ADialogWaitingOrTheUpdateInformationOpenHoldsTheWindow) {
    Testing::InputGateHooks gate;
    for (const auto& c : Testing::InputGateHooks::kCases) {
        SCOPED_TRACE(c.what);
        info_.player[0].costume = 4;
        ASSERT_TRUE(Make("ZEB"));
        Testing::InputGateHooks::Set(c.dialogWaiting, c.updateInfoIdle);
        Frame(0, Pad::Left);
        EXPECT_EQ(window_->GetCostume(), c.takesInput ? 3 : 4);
        Testing::InputGateHooks::Set(false, true);
    }
}

TEST_F(CustomTest, CancelWritesTheVersionNumberAndTheNextOpeningReadsItBack) {
    info_.player[0].regulation = 16;
    info_.player[0].appeal = 0;
    info_.player[0].comment = 10;
    ASSERT_TRUE(Make("ZEB"));
    EXPECT_EQ(window_->GetVersion(), 6);
    Row(DLC4::kRowComment);
    Frame(0, Pad::Right);  // after 10 comes -1
    EXPECT_EQ(window_->GetComment(), -1);
    Frame(Pad::B);
    EXPECT_EQ(window_->GetState(), kWindowCancelled);
    EXPECT_EQ(info_.player[0].regulation, 6);
    EXPECT_EQ(info_.player[0].comment, -1);
    ASSERT_TRUE(Make("ZEB"));
    EXPECT_EQ(window_->GetVersion(), 6);
    // Without the version row the cursor wraps from the comment row to the costume row.
    ASSERT_TRUE(Make("ZEB", false));
    Row(DLC4::kRowComment);
    Frame(0, Pad::Down);
    EXPECT_EQ(window_->GetRow(), DLC4::kRowCostume);
}

TEST_F(CustomTest, ACodeThatNamesNoFighterSkipsTheWindow) {
    for (const char* code : {"XYZ", "RND", ""}) {
        EXPECT_FALSE(Make(code)) << code;
        EXPECT_EQ(window_->GetState(), kWindowDone) << code;
        EXPECT_TRUE(Calls(window_->GetMovie(), "this.wnd.SetCharaId").empty()) << code;
    }
}

class PlayerWindowTest : public Testing::WindowTest {};

TEST_F(PlayerWindowTest, ASkippedWindowIgnoresStartAndClose) {
    Flags(kTwoPlayers);
    SetCode(info_.player[0].fighterCode, "ZEB");
    DLC4::MovieCustomWindow window(Files(), nullptr, 0, 0, true);
    ASSERT_TRUE(window.GetMovie().IsValid());
    context_.randomBits = 1;  // player 0 drew at random: the window skips itself
    EXPECT_FALSE(window.Open(&context_));
    EXPECT_EQ(window.GetState(), kWindowDone);
    EXPECT_FALSE(window.Start());
    EXPECT_TRUE(window.Close());
    window.ProcessInput();
    EXPECT_EQ(window.GetState(), kWindowDone);
    EXPECT_TRUE(Calls(window.GetMovie(), "this.gotoAndPlay").empty());

    context_.randomBits = 0;
    ASSERT_TRUE(window.Open(&context_));
    EXPECT_TRUE(window.Start());
    window.ProcessInput();
    EXPECT_EQ(LastCall(window.GetMovie(), "this.gotoAndPlay"), "\"framein\"");
    EXPECT_EQ(window.GetState(), kWindowFading);
}

TEST_F(PlayerWindowTest, TheMoviesProgressEventsSetTheStateAndOddNumbersAreIgnored) {
    Flags(kTwoPlayers);
    SetCode(info_.player[1].fighterCode, "VAQ");
    DLC4::MovieCustomWindow window(Files(), nullptr, 1, 1, true);
    ASSERT_TRUE(window.Open(&context_));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double event;
        int32_t state;
    };
    for (const Case& c : {Case{1, kWindowInput}, Case{6, kWindowWaiting}, Case{nan, kWindowWaiting},
                          Case{4294967297.0, kWindowWaiting}, Case{0, kWindowOpened},
                          Case{2.5, kWindowInput}, Case{3, kWindowInput}, Case{7, kWindowDone}}) {
        Fire(window.GetMovie(), "CUSTOM_SELECT", GFx::ValueArray{GFx::Value::Number(c.event)});
        EXPECT_EQ(window.GetState(), c.state) << c.event;
    }
}

}  // namespace
}  // namespace Prelk::GameEvents::CharaSelect
