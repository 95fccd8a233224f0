// The edition mark's steps: nothing before it is loaded, the last show before an update wins,
// a fade-out takes it away, a cancel drops the step not run yet.
#include "scenes/offline/screen_marks.h"

#include <gtest/gtest.h>

namespace Prelk::GameEvents {
namespace {

TEST(EditionMarkTest, StepsRunAtTheNextUpdateAndOnlyOnceLoaded) {
    EditionMark mark;
    mark.Show(1);
    mark.FadeOut();
    mark.Update();
    EXPECT_EQ(mark.GetShown(), "") << "nothing before it is loaded";
    EXPECT_FALSE(mark.IsReady());
    mark.Load();
    EXPECT_TRUE(mark.IsReady());
    mark.Show(1);
    mark.Show(2);
    EXPECT_EQ(mark.GetPendingStep(), "show 2");
    mark.Update();
    EXPECT_EQ(mark.GetShown(), "show 2") << "only the last type shows";
    mark.FadeOut();
    mark.Cancel();
    mark.Update();
    EXPECT_EQ(mark.GetShown(), "show 2") << "the cancelled fade never ran";
    mark.FadeOut();
    mark.Update();
    EXPECT_EQ(mark.GetShown(), "");
}

TEST(EditionMarkTest, TheRecordOfRequestsKeepsTheLatestOnly) {
    EditionMark mark;
    for (size_t i = 0; i < EditionMark::kKeptRequests + 5; ++i) mark.Show(static_cast<int32_t>(i));
    EXPECT_EQ(mark.GetRequests().size(), EditionMark::kKeptRequests);
    EXPECT_EQ(mark.GetRequests().back(), "Show " + std::to_string(EditionMark::kKeptRequests + 4));
}

}  // namespace
}  // namespace Prelk::GameEvents
