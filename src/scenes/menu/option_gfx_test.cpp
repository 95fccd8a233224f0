// The graphics page's lists and checks: one resolution entry per size with the first mode's
// rate, the anti-aliasing list from the capability record, the refusal of values the page
// cannot show, and the question's countdown at two frame steps.
#include "scenes/menu/option_gfx.h"

#include <gtest/gtest.h>

#include <limits>

namespace Prelk::GameEvents {
namespace {

TEST(OptionGfxListTest, EqualSizesWithTwoRatesGiveOneEntryWithTheFirstMode) {
    const Afx::DisplayMode modes[] = {{800, 600, 60.0f, 0},   {1024, 768, 60.0f, 0},
                                      {1024, 768, 75.0f, 0},  {1280, 720, 60.0f, 0},
                                      {1280, 720, 50.0f, 0},  {1920, 1080, 60.0f, 0}};
    const GfxResolutionList list = BuildGfxResolutionList(modes, 6, 1280, 720);
    EXPECT_EQ(list.text, "800x600,1024x768,1280x720,1920x1080;");
    EXPECT_EQ(list.firstMode, (std::vector<uint32_t>{0, 1, 3, 5}));
    EXPECT_EQ(list.index, 2);
    EXPECT_FLOAT_EQ(modes[list.firstMode[1]].refreshRate, 60.0f) << "the first rate applies";
    EXPECT_EQ(BuildGfxResolutionList(modes, 6, 640, 480).index, -1) << "a size not listed";
    EXPECT_EQ(BuildGfxResolutionList(nullptr, 0, 640, 480).text, ";");
}

TEST(OptionGfxListTest, TheAntiAliasingListFollowsTheCapabilities) {
    const struct {
        std::vector<int> available;
        const char* text;
    } cases[] = {{{0}, "ID_OPT_NONE"},
                 {{0, 1, 2}, "ID_OPT_NONE,2x,4x"},
                 {{0, 2, 3, 4, 5, 7, 8}, "ID_OPT_NONE,4x,8x,16x,C8x,C16x,C16xQ"},
                 {{2}, "4x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Afx::DeviceCaps caps;
        for (int k : c.available) caps.multiSample[k] = 1;
        const GfxAntiAliasList list = BuildGfxAntiAliasList(caps);
        EXPECT_EQ(list.text, c.text);
        EXPECT_EQ(list.kinds, std::vector<int32_t>(c.available.begin(), c.available.end()));
    }
    EXPECT_EQ(kGfxAntiAliasTable[2].samples, 4);
    EXPECT_STREQ(kGfxAntiAliasTable[2].stored, "4x");
    EXPECT_EQ(kGfxAntiAliasTable[8].quality, 16);
}

TEST(OptionGfxCheckTest, ValuesOutsideTheirRangeOrListChangeNothing) {
    const std::array<int32_t, kGfxItemCount> current = {2, 1, 1, 1, 0, 2, 1, 1, 1, 1, 1, 0};
    auto N = [](double v) { return GFx::Value::Number(v); };
    const struct {
        const char* what;
        int item;
        double value;
        int expect;
    } cases[] = {
        {"a listed resolution", 0, 3, 3},       {"past the resolution list", 0, 4, 2},
        {"a negative resolution", 0, -1, 2},    {"vertical sync off", 1, 0, 0},
        {"vertical sync 2", 1, 2, 1},           {"frame rate smooth", 2, 2, 2},
        {"frame rate 3", 2, 3, 1},              {"past the anti-aliasing list", 3, 2, 1},
        {"the last anti-aliasing entry", 3, 1, 1}, {"texture filter 16x", 4, 5, 5},
        {"texture filter 6", 4, 6, 0},          {"stage quality 2", 6, 2, 1},
        {"soft shadow extreme", 7, 4, 4},       {"particles 4", 10, 4, 1},
        {"extra touch posterization", 11, 3, 3}, {"extra touch 4", 11, 4, 0},
        {"not finite", 5, std::numeric_limits<double>::infinity(), 2},
        {"0.9 truncated", 1, 0.9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GFx::ValueArray args;
        for (int i = 0; i < kGfxItemCount; ++i) args.push_back(N(current[i]));
        args[c.item] = N(c.value);
        const auto out = CheckGfxDisplaySetting(args, current, 4, 2);
        for (int i = 0; i < kGfxItemCount; ++i)
            EXPECT_EQ(out[i], i == c.item ? c.expect : current[i]) << i;
    }
    // Too few arguments, or text where numbers belong: the missing items keep their values.
    const auto out = CheckGfxDisplaySetting({N(1), GFx::Value("x")}, current, 4, 2);
    EXPECT_EQ(out[0], 1);
    for (int i = 1; i < kGfxItemCount; ++i) EXPECT_EQ(out[i], current[i]);
}

TEST(OptionGfxCheckTest, TheQuestionWaitsFifteenSecondsAtEitherFrameStep) {
    EXPECT_EQ(GfxConfirmCountdown(1 << 16), 900);
    EXPECT_EQ(GfxConfirmCountdown(2 << 16), 450);
    EXPECT_EQ(GfxConfirmCountdown(0), 900);
}

}  // namespace
}  // namespace Prelk::GameEvents
