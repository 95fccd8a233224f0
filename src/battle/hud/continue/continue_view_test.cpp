// The continue sub-unit over the sample package: the referee's messages as the view shows them,
// the countdown digit's hand-over, the side's layers and the display masks in recorded frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/base/message.h"
#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/continue/continue_unit.h"
#include "render/core/em_render_state.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Continue {
namespace {

// Where the sample package draws a side's banner and digit, and the game-over banner.
constexpr float kSideX[2] = {400.0f, 880.0f};
constexpr float kBannerY = 300.0f;
constexpr float kDigitY = 380.0f;
constexpr float kGameOverY = 360.0f;

// The whole frame a node's action has reached (its furthest track).
int32_t FrameOf(const Eva::EmSpriteNode* node) {
    const Eva::EmSpriteActionPlayer* player = node != nullptr ? node->GetPlayer() : nullptr;
    if (player == nullptr) return -1;
    // A one-key track holds at frame 0; the colour track runs the whole action.
    int32_t frame = -1;
    for (int32_t t = 0; t < 8; ++t)
        if (const Eva::EmSpriteKeyTrack* track = player->GetTrack(t); track && track->IsPresent())
            frame = std::max(frame, track->frame >> 16);
    return frame;
}

class ContinueTest : public Testing::HudSpriteTest {
protected:
    void SetUp() override {
        Testing::HudSpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        unit_.reset(Unit::Create());
        unit_->BindResources(BattleSetup{});
        view_ = unit_->GetContinueView();
        ASSERT_NE(view_, nullptr);
        ASSERT_TRUE(view_->StartView());
    }
    void TearDown() override {
        unit_.reset();
        Testing::HudSpriteTest::TearDown();
    }
    void Send(int32_t type, int32_t value = 0) {
        const int32_t words[1] = {value};
        unit_->Receive(ContinueMessage(type, words, 1));
    }
    void Updates(int32_t n) {
        for (int32_t i = 0; i < n; ++i) view_->Update();
    }
    // The centres of the quads one render draws.
    struct Centre {
        float x, y;
    };
    std::vector<Centre> Drawn() {
        ClearArena();
        view_->Render();
        std::vector<Centre> centres;
        for (const Eva::Testing::Quad& q : Eva::Testing::ArenaQuads(arena_, true))
            centres.push_back({(q[0].x + q[3].x) * 0.5f, (q[0].y + q[3].y) * 0.5f});
        return centres;
    }
    static bool Has(const std::vector<Centre>& drawn, float x, float y) {
        return std::any_of(drawn.begin(), drawn.end(), [&](const Centre& c) {
            return std::fabs(c.x - x) < 1.0f && std::fabs(c.y - y) < 1.0f;
        });
    }

    std::unique_ptr<Unit> unit_;
    Continue::View* view_ = nullptr;
};

TEST_F(ContinueTest, CountsShowAtMostNine) {
    struct Case {
        int32_t value;
        uint32_t digit;
    } cases[] = {{12, 9}, {-1, 9}, {INT32_MIN, 9}, {9, 9}, {3, 3}, {0, 0}};
    Count* count = view_->GetCountControl(0);
    for (const Case& c : cases) {
        count->SetWanted(c.value);
        EXPECT_EQ(count->GetWantedDigit(), c.digit) << c.value;
    }
    // The same through the messages: type 2's count is the first word.
    Send(kShowContinue, 0);
    Send(kSetCount, 12);
    Updates(1);
    EXPECT_EQ(count->GetShownDigit(), 9u);
    EXPECT_TRUE(view_->GetDrawList()->Contains(count->GetDigitNode(9)));
    // Drawn with digit 9's glyph: the sample's cell from 180/255 across the texture.
    Updates(12);
    ClearArena();
    view_->Render();
    const std::vector<Eva::Testing::Quad> quads = Eva::Testing::ArenaQuads(arena_, true);
    EXPECT_TRUE(std::any_of(quads.begin(), quads.end(), [](const Eva::Testing::Quad& q) {
        return std::fabs(q[0].u - 180.0f / 255.0f) < 1e-4f && std::fabs(q[0].y - 356.0f) < 0.5f;
    }));
}

TEST_F(ContinueTest, ASidesBannerAndDigitDrawOnItsLayersAndPlace) {
    Send(kShowContinue, 1);
    Send(kSetCount, 7);
    Updates(12);
    EXPECT_EQ(view_->GetContinueControl(1)->GetLayer(), 0x20000u);
    EXPECT_EQ(view_->GetCountControl(1)->GetLayer(), 0x40000u);
    EXPECT_EQ(view_->GetGameOverControl()->GetLayer(), 0x10001u);
    EXPECT_TRUE(view_->GetContinueControl(1)->IsStarted());
    EXPECT_TRUE(view_->GetCountControl(1)->IsStarted());
    EXPECT_FALSE(view_->GetContinueControl(0)->IsStarted());
    const std::vector<Centre> drawn = Drawn();
    EXPECT_TRUE(Has(drawn, kSideX[1], kBannerY));
    EXPECT_TRUE(Has(drawn, kSideX[1], kDigitY));
    EXPECT_FALSE(Has(drawn, kSideX[0], kBannerY));
    // One pass at layer 3, group 33, sub-group 12, order 0.
    bool keyed = false;
    for (const Afx::CommandListEntry* e = arena_.GetListBegin(); e != arena_.GetListEnd(); ++e)
        keyed = keyed || e->sortKey == Eva::EmPackSortKey({3, 33, 12, 0});
    EXPECT_TRUE(keyed);
}

TEST_F(ContinueTest, ANewDigitSendsTheOldOneIntoItsEndingAtFrame70) {
    Send(kShowContinue, 0);
    Send(kSetCount, 5);
    Updates(20);
    Count* count = view_->GetCountControl(0);
    Eva::EmSpriteNode* five = count->GetDigitNode(5);
    Eva::EmSpriteNode* four = count->GetDigitNode(4);
    EXPECT_TRUE(view_->GetDrawList()->Contains(five));
    EXPECT_FALSE(view_->GetDrawList()->Contains(four));
    EXPECT_NEAR(FrameOf(five), 20, 1);

    Send(kSetCount, 4);
    Updates(1);
    // The old digit jumped to its ending and stays until it has played; the new one restarted.
    EXPECT_NEAR(FrameOf(five), 70, 1);
    EXPECT_NEAR(FrameOf(four), 0, 1);
    EXPECT_TRUE(view_->GetDrawList()->Contains(five));
    EXPECT_TRUE(view_->GetDrawList()->Contains(four));
    Updates(15);
    EXPECT_FALSE(view_->GetDrawList()->Contains(five));
    EXPECT_TRUE(view_->GetDrawList()->Contains(four));

    // A second "continue" for the shown side plays the shown digit from the start again.
    EXPECT_NEAR(FrameOf(four), 16, 1);
    Send(kShowContinue, 0);
    EXPECT_EQ(FrameOf(four), 0);
}

TEST_F(ContinueTest, TheFirstSideStaysAndOtherSidesAreIgnored) {
    Send(kShowContinue, 7);  // no such side
    EXPECT_FALSE(view_->IsActive());
    Send(kShowContinue, 0);
    Send(kShowContinue, 1);
    Send(kSetCount, 3);
    Updates(2);
    EXPECT_EQ(view_->GetActiveSide(), 0);
    EXPECT_TRUE(view_->GetCountControl(0)->IsStarted());
    EXPECT_FALSE(view_->GetCountControl(1)->IsStarted());
    EXPECT_FALSE(view_->GetContinueControl(1)->IsStarted());
    // Hidden, the side's controls stop and leave the list.
    Send(kHideContinue);
    Updates(1);
    EXPECT_FALSE(view_->GetCountControl(0)->IsStarted());
    EXPECT_EQ(view_->GetDrawList()->GetCount(), 0u);
    // Once hidden, the next "continue" may name the other side.
    Send(kShowContinue, 1);
    Updates(1);
    EXPECT_EQ(view_->GetActiveSide(), 1);
}

TEST_F(ContinueTest, GameOverReplacesTheBannerAndOneMaskHidesEverything) {
    Send(kShowContinue, 0);
    Send(kSetCount, 2);
    Updates(12);
    EXPECT_TRUE(Has(Drawn(), kSideX[0], kBannerY));

    // A display message for another sub-unit changes nothing; one for bit 0x20 hides all.
    unit_->Receive(DisplayMessage(0x10, 0, kMaskFlow));
    EXPECT_FALSE(Drawn().empty());
    unit_->Receive(DisplayMessage(kDisplayContinue, 0, kMaskFlow));
    EXPECT_TRUE(Drawn().empty());
    unit_->Receive(DisplayMessage(kDisplayContinue, 1, kMaskFlow));

    Send(kShowGameOver);
    Updates(25);
    EXPECT_FALSE(view_->IsActive());
    std::vector<Centre> drawn = Drawn();
    EXPECT_TRUE(Has(drawn, 640.0f, kGameOverY));
    EXPECT_FALSE(Has(drawn, kSideX[0], kBannerY));
    unit_->Receive(DisplayMessage(-1, 0, kMaskVisible));
    EXPECT_TRUE(Drawn().empty());
    unit_->Receive(DisplayMessage(-1, 1, kMaskVisible));

    Send(kHideGameOver);
    Updates(1);
    EXPECT_TRUE(Drawn().empty());
    // Types past 4 are not messages of the display.
    Send(5, 1);
    Updates(1);
    EXPECT_FALSE(view_->IsActive());
    EXPECT_FALSE(view_->IsGameOver());
}

TEST_F(ContinueTest, AfterStopNothingShowsUntilANewMessage) {
    Send(kShowContinue, 1);
    Send(kSetCount, 6);
    Updates(3);
    Send(kShowGameOver);
    view_->StopView();
    EXPECT_FALSE(view_->IsStarted());
    EXPECT_EQ(view_->GetDrawList()->GetCount(), 0u);
    // Stopped, the view neither updates nor draws.
    Send(kShowContinue, 1);
    Updates(3);
    EXPECT_FALSE(view_->GetCountControl(1)->IsStarted());
    Send(kHideContinue);

    ASSERT_TRUE(view_->StartView());
    Updates(12);
    EXPECT_TRUE(Drawn().empty());
    Send(kShowGameOver);
    Updates(25);
    EXPECT_TRUE(Has(Drawn(), 640.0f, kGameOverY));
}

TEST_F(ContinueTest, NoViewWithoutThePackage) {
    packages_.factories[kPackageContinue].reset();
    std::unique_ptr<Unit> unit(Unit::Create());
    unit->BindResources(BattleSetup{});
    EXPECT_EQ(unit->GetContinueView(), nullptr);
    // Silent for the battle: messages and tasks find nothing to do.
    const int32_t words[1] = {0};
    unit->Receive(ContinueMessage(kShowContinue, words, 1));
    unit->RegisterTasks();
    EXPECT_FALSE(unit->HasUpdateTask());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Continue
