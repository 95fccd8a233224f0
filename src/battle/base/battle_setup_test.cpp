// The set-up record's defaults, its 1592-byte image and the range check of unpacked values.
#include "battle/base/battle_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/system/mode_rule.h"

namespace Prelk::Game {
namespace {

// The offset counts bytes from the start of the image, not words. Copying the four bytes avoids
// reading an int32_t through a byte pointer, and the value comes out in the machine's own byte
// order, just as the writer stored it.
int32_t WordAt(const std::vector<uint8_t>& image, std::size_t offset) {
    int32_t value;
    std::memcpy(&value, image.data() + offset, sizeof(value));
    return value;
}

std::vector<uint8_t> Image(const BattleSetup& setup) {
    // The buffer starts as 0xCD rather than 0, so a byte the writer skips shows up where a test
    // expects a zero in padding or in a pointer word.
    std::vector<uint8_t> bytes(kBattleSetupBytes, 0xCD);
    WriteBattleSetup(setup, bytes.data());
    return bytes;
}

// Every field of a set-up filled with a value of its own, pointers included.
BattleSetup FilledSetup() {
    // Static, because the returned set-up keeps the addresses of these two objects after the
    // function has ended.
    static struct : Battle::IUiLayer {
        void Draw() override {}
    } ui;
    static struct : Battle::IRoundListener {
        void OnRoundSide(int32_t, const Battle::RoundSideReport&) override {}
    } roundListener;
    BattleSetup s;
    // One counter runs through both sides and the battle block, so two fields swapped on the way
    // in or out would change a value. Side 0 takes 100 to 254, side 1 starts at 255 and the battle
    // block at 410.
    int32_t next = 100;
    for (int32_t side = 0; side < kSideCount; ++side) {
        BattlePlayerSetup& p = s.Players[side];
        for (int32_t* field :
             {&p.Fighter,      &p.Costume,     &p.Color,       &p.Selection3,  &p.Selection4,
              &p.VoiceFlag,    &p.Selection6,  &p.ControlKind, &p.PadIndex,    &p.FinishSelect,
              &p.ControlFlags, &p.SideParam21, &p.SideParam22, &p.SideParam23, &p.SideParam24,
              &p.ComLevel,     &p.SpecialFlag, &p.SideParam27, &p.SideParam28, &p.SideParam29,
              &p.SideParam30,  &p.SideParam32, &p.SideParam33, &p.SideParam34, &p.SideParam35,
              &p.SideParam36,  &p.SideParam37, &p.SideParam38, &p.Regulation})
            *field = next++;
        // Multiplying by 0x10001 puts the number into both 16-bit halves: the first one, 129,
        // becomes 0x00810081, so a lost half would be noticed.
        for (Fixed16* field :
             {&p.Vitality, &p.MaxVitality, &p.Vitality2, &p.MaxVitality2, &p.SuperGauge,
              &p.MaxSuperGauge, &p.RevengeGauge, &p.MaxRevengeGauge, &p.Stun, &p.MaxStun})
            field->raw = next++ * 0x10001;
        // Negative, so that the sign has to survive in the 16-bit field; side 0 gets -139.
        p.SideParam31 = static_cast<int16_t>(-next++);
        // Fills all 32 characters and leaves the terminator at index 32 alone. Both bytes of each
        // character are non-zero, and side 1 starts one character later, so the two names differ.
        for (int32_t i = 0; i < kPlayerNameLength; ++i)
            p.PlayerName[i] = static_cast<char16_t>(0x3041 + i + side);
        // Eight different bytes, so a half lost or exchanged is visible. The last byte is EF for
        // side 0 and F0 for side 1.
        p.UserId = 0x0123456789ABCDEFull + side;
        for (int32_t& v : p.BehaviourSettings) v = next++;
        for (int32_t& v : p.ExtraWords) v = -(next++);
    }
    BattleBlock& b = s.Block;
    // Only the int32_t fields fit this list; the time limit, the two floats and the pointers are
    // set one by one after it. A new int32_t field of the block has to be added here to be covered
    // by the round trip.
    for (int32_t* field : {&b.DisplayOptions.DisplaySetting,
                           &b.DisplayOptions.HudX,
                           &b.DisplayOptions.HudY,
                           &b.DisplayOptions.HudZ,
                           &b.DisplayOptions.HudNegatedZ,
                           &b.DisplayOptions.DisplayFlag0,
                           &b.DisplayOptions.DisplayFlag1,
                           &b.Rule.ComDifficulty,
                           &b.Rule.TimerSpeed,
                           &b.Rule.DamageLevel,
                           &b.Rule.BattleKind,
                           &b.Rule.Variant,
                           &b.Rule.RivalNumber,
                           &b.Rule.SpeedLevel,
                           &b.Rule.RoundCount,
                           &b.Rule.RuleParam9,
                           &b.Rule.OnlineBattle,
                           &b.Rule.ReplayMode,
                           &b.Rule.ContinueAllowed,
                           &b.Rule.WinTarget,
                           &b.Rule.Language,
                           &b.Rule.RuleParam15,
                           &b.Rule.MaxInputDelay,
                           &b.Rule.TrainingSource,
                           &b.Rule.RuleRegulation,
                           &b.Rule.RuleParam20,
                           &b.Rule.InputDelay,
                           &b.PlayerCount,
                           &b.Stage,
                           &b.BgmId,
                           &b.ArcadeStageNumber,
                           &b.BattleFlags,
                           &b.RandomSeed,
                           &b.BattleParam36,
                           &b.MainPlayer,
                           &b.NetworkStart,
                           &b.Pair[0],
                           &b.Pair[1],
                           &b.LimitComDifficulty,
                           &b.BattleOptions,
                           &b.BattleParam49})
        *field = next++;
    b.Rule.TimeLimit = Fixed16::FromInt(-2);
    // Both floats have an exact binary form, so they can be compared for equality after the trip.
    b.Rule.RuleParam17 = 2.5f;
    b.Rule.ReplaySpeed = 1.25f;
    b.UiLayer = &ui;
    b.Context2 = reinterpret_cast<TrialStatus*>(&ui);
    // This pointer has no word in the image; it is set so that the round trip can show it is left
    // behind.
    b.Listener = &roundListener;
    // Any address will do: the pointer is only written, never followed.
    b.PauseMenu = reinterpret_cast<Pause::IPauseMenuManager*>(&ui);
    return s;
}

TEST(BattleSetupTest, DefaultsOfAFreshRecord) {
    // Built directly and not through MakeDefaultBattleSetup, so no language hook plays a part.
    const BattleSetup s;
    const BattlePlayerSetup& p = s.Players[0];
    EXPECT_EQ(p.Fighter, -1);
    EXPECT_EQ(p.Vitality, Fixed16::FromInt(-1));
    EXPECT_EQ(p.MaxSuperGauge, Fixed16::FromInt(1000));
    EXPECT_EQ(p.MaxRevengeGauge, Fixed16::FromInt(400));
    EXPECT_EQ(p.ControlFlags, 1);
    EXPECT_EQ(p.Regulation, 4);
    EXPECT_EQ(p.PlayerName[0], 0);
    // A few entries of each range of the behaviour table.
    const struct {
        // The default stands before the minimum and maximum here, unlike in BehaviourSettingRange:
        // {21, 0, -100, 200} means setting 21 starts at 0 and may go from -100 to 200.
        int32_t index, byDefault, min, max;
    } settings[] = {{0, 1, 0, 1},       {7, 1, 0, 2},  {9, 1, 0, 3},       {21, 0, -100, 200},
                    {23, 0, 0, 1},      {26, 0, 0, 9}, {27, 0, -100, 100}, {36, 0, 0, 9},
                    {40, 0, -100, 100}, {42, 1, 0, 1}};
    for (const auto& c : settings) {
        // Names the setting's index in a failure message, since the expectations in the loop look
        // alike for every row.
        SCOPED_TRACE(c.index);
        EXPECT_EQ(p.BehaviourSettings[c.index], c.byDefault);
        EXPECT_EQ(GetBehaviourSettingRange(c.index).min, c.min);
        EXPECT_EQ(GetBehaviourSettingRange(c.index).max, c.max);
    }
    EXPECT_EQ(s.Block.Rule.TimeLimit, Fixed16::FromInt(99));
    EXPECT_EQ(s.Block.Rule.TrainingSource, -1);
    EXPECT_EQ(s.Block.PlayerCount, 2);
    EXPECT_EQ(s.Block.DisplayOptions.DisplayFlag1, 1);
}

TEST(BattleSetupTest, AFilledSetupRoundTripsByteIdentically) {
    const BattleSetup filled = FilledSetup();
    const std::vector<uint8_t> first = Image(filled);
    BattleSetup back;
    // Stops the test on a refusal, because the comparisons after it would only look at a default
    // record.
    ASSERT_TRUE(ReadBattleSetup(first.data(), first.size(), &back));
    // Writing the record again and comparing the bytes covers every field that travels, without a
    // comparison operator for the set-up.
    EXPECT_EQ(Image(back), first);

    // Pointers travel as zero words and come back null; everything else comes back.
    for (std::size_t offset = BattleSetupOffset::kPointers; offset < 1580; offset += 4) {
        // The loop visits the eight words from 1548 to 1576. The two at 1556 and 1560 are Pair,
        // plain numbers in the middle of the pointers, so they are left out.
        if (offset != 1556 && offset != 1560) {
            EXPECT_EQ(WordAt(first, offset), 0) << offset;
        }
    }
    EXPECT_EQ(back.Block.UiLayer, nullptr);
    EXPECT_EQ(back.Block.Context2, nullptr);
    EXPECT_EQ(back.Block.Listener, nullptr);
    EXPECT_EQ(back.Block.PauseMenu, nullptr);
    // Equal images do not prove enough: a field that the writer leaves out would be missing from
    // both. These checks therefore compare with the set-up the first image was made from.
    EXPECT_EQ(back.Block.Pair[1], filled.Block.Pair[1]);
    EXPECT_EQ(back.Players[1].UserId, filled.Players[1].UserId);
    EXPECT_EQ(std::u16string(back.Players[0].PlayerName),
              std::u16string(filled.Players[0].PlayerName));
    EXPECT_EQ(back.Block.Rule.ReplaySpeed, 1.25f);
}

TEST(BattleSetupTest, TheImagePutsFieldsWhereOtherPartsReadThem) {
    BattleSetup s;
    // Each value set here differs from its default, so finding it at the offset shows that the
    // field itself was written there.
    s.Players[1].ControlKind = 2;
    s.Players[1].Regulation = 14;
    s.Players[0].ExtraWords[3] = 77;
    s.Block.Rule.Variant = 3;
    s.Block.Rule.RoundCount = 5;
    s.Block.PlayerCount = 1;
    s.Block.Stage = 12;
    s.Block.RandomSeed = 0x1234567;
    const std::vector<uint8_t> image = Image(s);
    // Player offsets count from the start of a block, so side 1 needs the size of one block added:
    // 696 + 28 is byte 724.
    EXPECT_EQ(WordAt(image, kBattlePlayerSetupBytes + BattleSetupOffset::kControlKind), 2);
    EXPECT_EQ(WordAt(image, kBattlePlayerSetupBytes + BattleSetupOffset::kRegulation), 14);
    // Entry 3 lies 3 * 4 = 12 bytes into the array, at byte 416 of the image.
    EXPECT_EQ(WordAt(image, BattleSetupOffset::kExtraWords + 12), 77);
    // Battle block offsets already count from the start of the image, so nothing is added: 1440 is
    // 1392 for the block, 28 for the display options and 20 for five rule words.
    EXPECT_EQ(WordAt(image, BattleSetupOffset::kVariant), 3);
    EXPECT_EQ(WordAt(image, BattleSetupOffset::kRoundCount), 5);
    EXPECT_EQ(WordAt(image, BattleSetupOffset::kPlayerCount), 1);
    EXPECT_EQ(WordAt(image, BattleSetupOffset::kStage), 12);
    EXPECT_EQ(WordAt(image, BattleSetupOffset::kRandomSeed), 0x1234567);
    // The padding after the 16-bit value and after the name is written as zero.
    EXPECT_EQ(image[126], 0);
    EXPECT_EQ(image[127], 0);
    // The name's 33 characters take bytes 156 to 221; these two bytes bring UserId to 224.
    EXPECT_EQ(image[222], 0);
    EXPECT_EQ(image[223], 0);
}

TEST(BattleSetupTest, ReadingRefusesShortImagesAndTerminatesNames) {
    std::vector<uint8_t> image = Image(FilledSetup());
    BattleSetup untouched;
    // A value that is not the default, so a reader that wrote to the record before refusing would
    // be caught.
    untouched.Block.Stage = 9;
    EXPECT_FALSE(ReadBattleSetup(image.data(), kBattleSetupBytes - 1, &untouched));
    EXPECT_EQ(untouched.Block.Stage, 9);
    // The size is sufficient this time, which leaves the null pointer as the only reason to
    // refuse.
    EXPECT_FALSE(ReadBattleSetup(nullptr, kBattleSetupBytes, &untouched));

    // A name without its terminating zero in the image still ends inside the field.
    for (std::size_t i = BattleSetupOffset::kPlayerName; i < BattleSetupOffset::kUserId - 2; ++i)
        image[i] = 0x41;
    BattleSetup back;
    ASSERT_TRUE(ReadBattleSetup(image.data(), image.size(), &back));
    // The loop above overwrote bytes 156 to 221, terminator included, so the zero found here can
    // only come from the reader.
    EXPECT_EQ(back.Players[0].PlayerName[kPlayerNameLength], 0);
    // All 32 characters are kept; only the one in the terminator's place is lost.
    EXPECT_EQ(std::u16string(back.Players[0].PlayerName).size(), std::size_t{kPlayerNameLength});
}

TEST(BattleSetupTest, RangeCheckOfUnpackedValues) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*spoil)(BattleSetup&);
    };
    // Each case goes one step past a limit: above the top one, except for player count 0, which
    // lies below the bottom one. The spoiled player fields are spread over both sides, so a check
    // of one side alone would not pass.
    const Case cases[] = {
        {"fighter 44", [](BattleSetup& s) { s.Players[0].Fighter = 44; }},
        {"costume 8", [](BattleSetup& s) { s.Players[1].Costume = 8; }},
        {"colour 12", [](BattleSetup& s) { s.Players[0].Color = 12; }},
        {"voice 2", [](BattleSetup& s) { s.Players[0].VoiceFlag = 2; }},
        {"regulation 17", [](BattleSetup& s) { s.Players[1].Regulation = 17; }},
        {"control kind 4", [](BattleSetup& s) { s.Players[1].ControlKind = 4; }},
        {"player count 3", [](BattleSetup& s) { s.Block.PlayerCount = 3; }},
        {"player count 0", [](BattleSetup& s) { s.Block.PlayerCount = 0; }},
        {"stage 30", [](BattleSetup& s) { s.Block.Stage = 30; }},
        {"music 125", [](BattleSetup& s) { s.Block.BgmId = 125; }},
        {"rounds 8", [](BattleSetup& s) { s.Block.Rule.RoundCount = 8; }},
        {"rival 2", [](BattleSetup& s) { s.Block.Rule.RivalNumber = 2; }},
        {"main player 2", [](BattleSetup& s) { s.Block.MainPlayer = 2; }},
    };
    // Puts several fields at their highest allowed value, which shows that the upper ends belong
    // to the ranges.
    BattleSetup good;
    good.Players[0].Fighter = 43;
    good.Players[0].Costume = 7;
    good.Players[0].Color = 11;
    good.Block.Rule.RoundCount = 7;
    // The cases below rest on this: if the unspoiled record were refused, their refusals would say
    // nothing about the spoiled field.
    EXPECT_TRUE(IsBattleSetupInRange(good));
    for (const Case& c : cases) {
        // A new copy for each case, so exactly one field is wrong at a time.
        BattleSetup s = good;
        c.spoil(s);
        EXPECT_FALSE(IsBattleSetupInRange(s)) << c.name;
    }
}

TEST(BattleSetupTest, VersusNeedsTwoSidesNotSteeredByTheComputer) {
    const struct {
        // The columns are PlayerCount and the ControlKind of sides 0 and 1. In {1, 0, 0, false}
        // the second side is local but lies outside the count; in {2, 3, -1, true} a dummy and an
        // unset side both count as players.
        int32_t count, kind0, kind1;
        bool versus;
    } cases[] = {{2, 0, 0, true},  {2, 0, 1, true},  {2, 0, 2, false},
                 {2, 2, 2, false}, {1, 0, 0, false}, {2, 3, -1, true}};
    for (const auto& c : cases) {
        BattleSetup s;
        s.Block.PlayerCount = c.count;
        s.Players[0].ControlKind = c.kind0;
        s.Players[1].ControlKind = c.kind1;
        EXPECT_EQ(s.IsVersusBattle(), c.versus) << c.count << " " << c.kind0 << " " << c.kind1;
    }
}

}  // namespace
}  // namespace Prelk::Game
