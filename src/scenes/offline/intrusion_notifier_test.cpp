// The intrusion notices: their files by kind and language, the sample data's three layouts, the
// fade to black from frame 180 (full at frame 201), and a notice without its file counting as
// finished.
#include "scenes/offline/intrusion_notifier.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_test_support.h"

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

// The sample data's notice layouts: each has the node "Intrusion" and every action under it
// runs the notice's 200 frames.
class IntrusionNoticeLayoutTest : public Eva::Testing::SpriteTest {};

TEST_F(IntrusionNoticeLayoutTest, EveryNoticePlaysItsIntrusionNodeFor200Frames) {
    const char* source = std::getenv("PRELK_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "no PRELK_SOURCE_DIR";
    for (const char* notice : {"intrusion.txt", "rival.txt", "secret.txt"}) {
        SCOPED_TRACE(notice);
        std::ifstream in(std::string(source) + "/data-src/ui/sprite/intrusion/" + notice,
                         std::ios::binary);
        ASSERT_TRUE(in.good());
        std::stringstream text;
        text << in.rdbuf();
        const Eva::EmSpriteLayout* layout = Compile(text.str());
        ASSERT_NE(layout, nullptr);
        const int32_t root = Eva::EmSpriteLayout::FindNode(layout, "Intrusion");
        ASSERT_GE(root, 0);
        const uint32_t rootOffset = layout->NodeOffset(root);
        int32_t children = 0;
        for (uint32_t child = layout->NodeAt(rootOffset).firstChild; child != 0;
             child = layout->NodeAt(child).nextSibling) {
            const uint32_t action = layout->NodeAt(child).action;
            ASSERT_NE(action, 0u);
            EXPECT_EQ(layout->ActionAt(action).length, 200);
            ++children;
        }
        EXPECT_GT(children, 0);
    }
}

}  // namespace
}  // namespace Prelk::GameEvents::Arcade
