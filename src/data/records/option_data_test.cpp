/*
 * Checks the edition flags and the sound setting, both alone and through the option data that
 * holds them. The edition tests feed raw flag bytes through SetEditionFlags and read back what the
 * balances, regulation id and level make of them. The sound tests walk the ranges and the byte
 * order, then store records through SetSoundSetting. Option data starts without setting records,
 * so tests that expect a value to be stored call CreateSettings first.
 */
#include "data/records/option_data.h"

#include <gtest/gtest.h>

namespace Prelk::Game {
namespace {

// A set bit switches something off: 1 and 2 the two display flags, 4 the previous edition, 8 the
// latest. Byte 4 still reports the previous edition as on, because the latest one includes it;
// only 12 turns both off.
TEST(OptionDataTest, EditionFlagByteDecidesTheBalances) {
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
    // 16 lies just above the four known bits. The refusal also wipes the stored 8, so the latest
    // edition is on again afterwards.
    invalid.SetFlagByte(16);
    EXPECT_EQ(data.SetEditionFlags(invalid), 0);
    EXPECT_EQ(data.GetEditionFlags()->GetFlagByte(), 0);
    EXPECT_EQ(data.IsLatestEditionEnabled(), 1);
}

TEST(OptionDataTest, SettersClearTheirBitOnlyForOne) {
    OptionDLC2Setting flags;
    flags.SetPreviousEdition(0);
    EXPECT_EQ(flags.GetFlagByte(), 4);
    // Only the argument 1 clears the bit; 2 sets it just as 0 would, taking the byte from 4 to 6.
    flags.SetDisplayFlag1(2);
    EXPECT_EQ(flags.GetFlagByte(), 6);
    flags.SetPreviousEdition(1);
    flags.SetDisplayFlag1(1);
    EXPECT_EQ(flags.GetFlagByte(), 0);
}

TEST(OptionDataTest, EditionDecidesTheRegulationIdAndLevel) {
    const struct {
        uint8_t byte;
        int32_t regulation, level;
        bool previous;
    } cases[] = {
        {0, 14, 2, true}, {4, 14, 2, true}, {8, 4, 1, true}, {12, 1, 0, false}, {3, 14, 2, true},
    };
    OptionData data;
    // Without a flag record the defaults (both editions on) hold.
    EXPECT_EQ(data.GetEditionRegulationId(), 14);
    EXPECT_EQ(data.GetEditionLevel(), 2);
    data.CreateSettings();
    // Byte 3 touches only the display bits, so it gives the same id and level as byte 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        OptionDLC2Setting record;
        record.SetFlagByte(c.byte);
        ASSERT_EQ(data.SetEditionFlags(record), 1);
        EXPECT_EQ(data.GetEditionRegulationId(), c.regulation);
        EXPECT_EQ(data.GetEditionLevel(), c.level);
        EXPECT_EQ(data.IsPreviousEditionEnabled() != 0, c.previous);
    }
}

TEST(OptionDataTest, SoundSettingRangesAndStoredOrder) {
    OptionSoundSetting sound;
    // Defaults: volumes 7, both toggles off.
    const int8_t defaults[OptionSoundSetting::kBytes] = {7, 7, 7, 7, 0, 0};
    for (int i = 0; i < OptionSoundSetting::kBytes; ++i) EXPECT_EQ(sound.GetByte(i), defaults[i]);
    // Pairs each setter and getter with the byte it must land in. The numbering crosses over at
    // the end: parameter 6 is byte 4 and parameter 5 is byte 5.
    struct Case {
        int (OptionSoundSetting::*set)(int);
        int8_t (OptionSoundSetting::*get)() const;
        int byte;
        int maximum;
    };
    const Case cases[] = {
        {&OptionSoundSetting::SetParam1, &OptionSoundSetting::GetParam1, 0, 9},
        {&OptionSoundSetting::SetParam2, &OptionSoundSetting::GetParam2, 1, 9},
        {&OptionSoundSetting::SetParam3, &OptionSoundSetting::GetParam3, 2, 9},
        {&OptionSoundSetting::SetParam4, &OptionSoundSetting::GetParam4, 3, 9},
        {&OptionSoundSetting::SetParam6, &OptionSoundSetting::GetParam6, 4, 1},  // by fighter
        {&OptionSoundSetting::SetParam5, &OptionSoundSetting::GetParam5, 5, 1},  // chat off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ((sound.*c.set)(c.maximum), 1);
        EXPECT_EQ((sound.*c.get)(), c.maximum);
        EXPECT_EQ(sound.GetByte(c.byte), c.maximum);
        // A refused value, one above the maximum or -1, must leave the earlier one in place, which
        // the last check of the loop confirms.
        EXPECT_EQ((sound.*c.set)(c.maximum + 1), 0);
        EXPECT_EQ((sound.*c.set)(-1), 0);
        EXPECT_EQ((sound.*c.get)(), c.maximum);
    }
    const struct {
        int level;
        float rate;
    } rates[] = {{0, 0.0f}, {1, 0.2f}, {7, 0.8f}, {9, 1.0f}};
    // Level 0 is silent, while the other levels tested give (level + 1) / 10, so 7 becomes 0.8.
    for (const auto& r : rates) {
        sound.SetParam1(r.level);
        EXPECT_FLOAT_EQ(sound.GetBgmVolumeRate(), r.rate) << r.level;
    }
}

TEST(OptionDataTest, InvalidSoundRecordFallsBackToDefaults) {
    OptionData data;
    OptionSoundSetting record;
    record.SetParam6(1);
    EXPECT_EQ(data.SetSoundSetting(record), 0);  // no record yet
    data.CreateSettings();
    EXPECT_EQ(data.SetSoundSetting(record), 1);
    EXPECT_EQ(data.GetSoundSetting()->GetParam6(), 1);
    // The voice-chat-off byte is not checked; the others are.
    record.SetByte(5, 7);
    EXPECT_EQ(data.SetSoundSetting(record), 1);
    record.SetByte(4, 2);
    // One bad byte resets the whole record, so the stored 1 of parameter 6 and the unchecked 7 of
    // byte 5 are both gone.
    EXPECT_EQ(data.SetSoundSetting(record), 0);
    EXPECT_EQ(data.GetSoundSetting()->GetParam6(), 0);
    EXPECT_EQ(data.GetSoundSetting()->GetParam5(), 0);
    EXPECT_EQ(data.GetSoundSetting()->GetParam1(), 7);
}

}  // namespace
}  // namespace Prelk::Game
