// The HUD's view of the battle set-up: each field comes from its own word of the record, zero
// only where the record holds zero, and the online match type from the session's mode word.
#include "battle/hud/base/hud_setup_view.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Prelk::Game::Battle::Hud {
namespace {

// A record whose per-player words differ from each other and between the players, so that a
// field read from the wrong word shows.
BattleSetup Filled() {
    BattleSetup setup;
    for (int32_t side = 0; side < kSideCount; ++side) {
        BattlePlayerSetup& p = setup.Players[side];
        const int32_t base = 100 * (side + 1);
        p.SideParam21 = base + 21;
        p.SideParam22 = base + 22;
        p.SideParam23 = base + 23;
        p.SideParam24 = base + 24;
        p.SideParam27 = base + 27;
        p.SideParam28 = base + 28;
        p.SideParam29 = base + 29;
        p.SideParam30 = base + 30;
        p.SideParam32 = base + 32;
        p.SideParam33 = base + 33;
        p.SideParam34 = base + 34;
        p.SideParam35 = base + 35;
        p.SideParam36 = base + 36;
        p.SideParam37 = base + 37;
    }
    setup.Block.Pair[0] = 6;
    setup.Block.Pair[1] = 1;
    setup.Block.BattleParam49 = 1;
    return setup;
}

TEST(HudSetupViewTest, EveryPlayerFieldComesFromItsWord) {
    const BattleSetup setup = Filled();
    const SetupView v = MakeSetupView(setup);
    for (int32_t side = 0; side < kSideCount; ++side) {
        SCOPED_TRACE(side);
        const SetupView::Player& p = v.players[side];
        const uint32_t base = 100u * static_cast<uint32_t>(side + 1);
        EXPECT_EQ(p.score, base + 21);
        EXPECT_EQ(p.highScore, base + 22);
        EXPECT_EQ(p.winCount, base + 24);
        EXPECT_EQ(p.playerPoints, base + 28);
        EXPECT_EQ(p.battlePoints, base + 29);
        EXPECT_EQ(p.playerPointRank, base + 32);
        EXPECT_EQ(p.battlePointRank, base + 33);
        EXPECT_EQ(p.titleId, static_cast<int32_t>(base) + 34);
        EXPECT_EQ(p.area1, static_cast<int32_t>(base) + 35);
        EXPECT_EQ(p.area2, static_cast<int32_t>(base) + 36);
        EXPECT_EQ(p.areaId, static_cast<int32_t>(base) + 37);
    }
    EXPECT_EQ(v.trialNumber, 6);
    EXPECT_EQ(v.trialCleared, 1);
    EXPECT_EQ(v.editionFlag, 1);
    // A default record says zero, and so does the view.
    const SetupView empty = MakeSetupView(BattleSetup{});
    EXPECT_EQ(empty.players[0].highScore, 0u);
    EXPECT_EQ(empty.players[1].playerPointRank, 0u);
    EXPECT_EQ(empty.trialNumber, 0);
    EXPECT_EQ(empty.editionFlag, 0);
}

// An online battle's match type is the session's mode word of the rule block; an offline
// battle has none whatever that word holds.
TEST(HudSetupViewTest, TheMatchTypeIsTheSessionsModeWord) {
    struct Case {
        int32_t online;
        int32_t mode;
        int32_t matchType;
        bool onlineView;
    };
    const Case cases[] = {
        {1, kMatchRanked, kMatchRanked, true},
        {1, kMatchOnlineTraining, kMatchOnlineTraining, true},
        {1, 1, 1, true},
        {1, kMatchNone, kMatchNone, true},
        {0, kMatchOnlineTraining, kMatchNone, false},
        {0, kMatchRanked, kMatchNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.online << " " << c.mode);
        BattleSetup setup;
        setup.Block.Rule.OnlineBattle = c.online;
        setup.Block.Rule.TrainingSource = c.mode;
        const SetupView v = MakeSetupView(setup);
        EXPECT_EQ(v.onlineMatchType, c.matchType);
        EXPECT_EQ(v.IsOnline(), c.onlineView);
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud
