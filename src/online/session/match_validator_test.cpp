// The match validator's load ends after its scripted frames in its scripted state (3 unless
// scripted), and the title storage configuration grants exactly what it lists, once received.
#include "online/session/match_validator.h"

#include <gtest/gtest.h>

#include <map>

namespace Prelk::NetUtil {
namespace {

TEST(MatchValidatorTest, ALoadIsBusyForItsFramesThenEndsInItsState) {
    MatchValidator unscripted;
    unscripted.StartLoad();
    EXPECT_TRUE(unscripted.IsBusy());
    unscripted.Update();
    EXPECT_FALSE(unscripted.IsBusy());
    EXPECT_EQ(unscripted.GetState(), MatchValidator::kNoRecord);

    MatchRecord record;
    record.kinds[2].word = 99;
    MatchValidator validator;
    validator.ScriptLoad(3, MatchValidator::kLoaded, record);
    validator.Update();  // no load yet: nothing happens
    EXPECT_EQ(validator.GetState(), MatchValidator::kNoRecord);
    validator.StartLoad();
    for (int frame = 1; frame < 3; ++frame) {
        validator.Update();
        EXPECT_TRUE(validator.IsBusy()) << frame;
    }
    validator.Update();
    EXPECT_EQ(validator.GetState(), MatchValidator::kLoaded);
    EXPECT_EQ(validator.GetRecord().kinds[2].word, 99);
    EXPECT_EQ(validator.GetLoadCount(), 1);
}

TEST(TitleStorageConfTest, GrantsWhatItListsInBothRangesOnlyOnceReceived) {
    TitleStorageConf conf;
    std::map<int32_t, bool> seen;
    const auto set = [&seen](int32_t id, bool listed) {
        seen[id] = listed;
        return listed;  // each grant is a change here
    };
    EXPECT_EQ(conf.Apply(10, 12, 20, 21, set), 0);
    EXPECT_TRUE(seen.empty()) << "nothing before the configuration arrived";
    conf.Receive({11, 21, 30});
    EXPECT_EQ(conf.Apply(10, 12, 20, 21, set), 2);
    const std::map<int32_t, bool> expected = {
        {10, false}, {11, true}, {12, false}, {20, false}, {21, true}};
    EXPECT_EQ(seen, expected) << "30 lies outside both ranges";
}

}  // namespace
}  // namespace Prelk::NetUtil
