/*
 * Checks how a flag byte passes through an OptionData into its flag record and which options are
 * then on. The first two tests hand a separate record to SetEditionFlags and read the answers back
 * from the data object, which needs CreateSettings first wherever storing is to succeed. The last
 * one works on a record alone.
 */
#include "data/option_data.h"

#include <gtest/gtest.h>

namespace Prelk::Game {
namespace {

TEST(OptionDataTest, EditionFlagByteDecidesTheBalances) {
    // Byte 4 still expects the previous edition on although its bit is set, since the latest
    // edition implies it; 12 and 15 set both bits and turn it off.
    const struct {
        uint8_t byte;
        bool latest, previous, display0, display1;
    } cases[] = {
        {0, true, true, true, true},    {8, false, true, true, true},
        {12, false, false, true, true}, {4, true, true, true, true},
        {3, true, true, false, false},  {15, false, false, false, false},
    };
    OptionData data;
    ASSERT_EQ(data.CreateSettings(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        OptionDLC2Setting record;
        record.SetFlagByte(c.byte);
        EXPECT_EQ(data.SetEditionFlags(record), 1);
        EXPECT_EQ(data.IsLatestEditionEnabled() != 0, c.latest);
        EXPECT_EQ(data.GetEditionFlags()->IsPreviousEditionOn(), c.previous);
        EXPECT_EQ(data.GetEditionFlags()->IsDisplayFlag0On(), c.display0);
        EXPECT_EQ(data.GetEditionFlags()->IsDisplayFlag1On(), c.display1);
    }
}

TEST(OptionDataTest, InvalidOrMissingFlagsFallBackToDefaults) {
    OptionData data;
    OptionDLC2Setting off;
    off.SetFlagByte(8);
    // Without records nothing is stored and the default (on) is answered.
    EXPECT_EQ(data.SetEditionFlags(off), 0);
    EXPECT_EQ(data.GetEditionFlags(), nullptr);
    EXPECT_EQ(data.IsLatestEditionEnabled(), 1);

    data.CreateSettings();
    EXPECT_EQ(data.SetEditionFlags(off), 1);
    EXPECT_EQ(data.IsLatestEditionEnabled(), 0);
    OptionDLC2Setting invalid;
    invalid.SetFlagByte(16);
    EXPECT_EQ(data.SetEditionFlags(invalid), 0);
    EXPECT_EQ(data.GetEditionFlags()->GetFlagByte(), 0);
    EXPECT_EQ(data.IsLatestEditionEnabled(), 1);
}

TEST(OptionDataTest, SettersClearTheirBitOnlyForOne) {
    OptionDLC2Setting flags;
    flags.SetPreviousEdition(0);
    EXPECT_EQ(flags.GetFlagByte(), 4);
    // 2 is not 1, so the option goes off: bit 0x2 joins 4 and gives 6.
    flags.SetDisplayFlag1(2);
    EXPECT_EQ(flags.GetFlagByte(), 6);
    flags.SetPreviousEdition(1);
    flags.SetDisplayFlag1(1);
    EXPECT_EQ(flags.GetFlagByte(), 0);
}

}  // namespace
}  // namespace Prelk::Game
