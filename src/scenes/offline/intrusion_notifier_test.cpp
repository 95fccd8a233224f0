// The challenger notice: its files by kind and language, the fade to black from frame 180 (full
// at frame 201), and a notice without its file counting as finished.
#include "scenes/offline/intrusion_notifier.h"

#include <gtest/gtest.h>

namespace Prelk::GameEvents::Arcade {
namespace {

TEST(IntrusionNotifierTest, EachKindLoadsItsFileTheSecretBossFromTheCommonFolder) {
    EXPECT_EQ(IntrusionNoticePath(kNoticeChallenger, "ENG"), "ui\\intrusion\\ENG\\intrusion.emz");
    EXPECT_EQ(IntrusionNoticePath(kNoticeRival, "JPN"), "ui\\intrusion\\JPN\\rival.emz");
    EXPECT_EQ(IntrusionNoticePath(kNoticeSecretBoss, "ENG"), "ui\\intrusion\\CMN\\secret.emz");
    EXPECT_EQ(IntrusionNoticePath(3, "ENG"), "");
}

TEST(IntrusionNotifierTest, TheScreenFadesToBlackFromFrame180AndIsBlackAtFrame201) {
    EXPECT_EQ(IntrusionFadeColour(0), 0u);
    EXPECT_EQ(IntrusionFadeColour(179), 0u);
    EXPECT_EQ(IntrusionFadeColour(180) >> 24, 0u);
    const uint32_t middle = IntrusionFadeColour(190) >> 24;
    EXPECT_GT(middle, 100u);
    EXPECT_LT(middle, 140u);
    EXPECT_EQ(IntrusionFadeColour(201), 0xFF000000u);
    EXPECT_EQ(IntrusionFadeColour(400), 0xFF000000u);
}

TEST(IntrusionNotifierTest, WithoutItsFileTheNoticeIsFinishedAndDrawsNothing) {
    IntrusionNotifier notice;
    EXPECT_TRUE(notice.IsFinished());
    EXPECT_FALSE(notice.IsReady());
    notice.Update();
    EXPECT_EQ(notice.GetFrame(), 0);
    notice.Load(9);  // no such kind: nothing requested
    EXPECT_FALSE(notice.IsLoaded());
}

}  // namespace
}  // namespace Prelk::GameEvents::Arcade
