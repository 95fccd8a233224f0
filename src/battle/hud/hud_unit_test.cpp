// The HUD unit's request log: word requests of every kind are kept newest first, other
// messages are not, and only the newest requests stay.
#include "battle/hud/hud_unit.h"

#include <gtest/gtest.h>

#include <memory>

namespace Prelk::Game::Battle::Hud {
namespace {

TEST(HudUnitTest, KeepsTheNewestWordRequestsOnly) {
    std::unique_ptr<Unit> unit(static_cast<Unit*>(Unit::Create()));
    EXPECT_EQ(unit->GetLogged(0), nullptr);
    const int32_t words[3] = {1, 5, 700};
    unit->Receive(NoticeMessage(0, words, 3));
    unit->Receive(DisplayMessage(4, 1, 2));  // not a word request
    unit->Receive(SubtitleMessage(1));
    unit->Receive(CockpitMessage(4, words, 2));
    ASSERT_EQ(unit->GetLoggedCount(), 2u);
    const LoggedRequest* newest = unit->GetLogged(0);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->hudKind, kHudCockpit);
    EXPECT_EQ(newest->count, 2);
    EXPECT_EQ(newest->words[2], 0);  // past the count
    const LoggedRequest* notice = unit->GetLogged(1);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->hudKind, kHudNotice);
    EXPECT_EQ(notice->kind, 0);
    EXPECT_EQ(notice->words[2], 700);
    EXPECT_EQ(unit->GetLogged(2), nullptr);
    EXPECT_EQ(unit->GetLogged(-1), nullptr);

    // A frame's cockpit request each frame: the oldest fall out of the ring.
    for (int32_t i = 0; i < 100; ++i) {
        const int32_t frame[1] = {i};
        unit->Receive(CockpitMessage(4, frame, 1));
    }
    EXPECT_EQ(unit->GetLoggedCount(), 102u);
    EXPECT_EQ(unit->GetLogged(0)->words[0], 99);
    EXPECT_EQ(unit->GetLogged(kRequestLogSize - 1)->words[0], 100 - kRequestLogSize);
    EXPECT_EQ(unit->GetLogged(kRequestLogSize), nullptr);
    unit->ClearLog();
    EXPECT_EQ(unit->GetLogged(0), nullptr);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud
