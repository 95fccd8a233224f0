// The option data's stored forms ("OPT" and the records of the second image), its checks on
// load, the controller layouts and what ApplySettings pushes into pads, sound and display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/records/option_data.h"
#include "data/save/save_data.h"
#include "engine/em_crc32.h"
#include "input/pad_world_test_support.h"
#include "platform/afx_system.h"
#include "sound/sound_manager.h"
#include "sound/sound_test_support.h"

namespace Prelk::Game {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes a record writes into an area of its declared size.
Bytes Written(const SerialObject& record) {
    // The 0xEE fill makes untouched bytes visible. The golden test expects zeros after byte 78,
    // and those cannot come from this buffer's starting content.
    Bytes area(record.GetHeader().GetSize(), 0xEE);
    Cmn::Serializer writer;
    writer.Attach(area.data(), static_cast<int32_t>(area.size()));
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(record.Serialize(writer), 1);
    return area;
}

// Reads the bytes into the record as the container does: cleared first, cleared again on
// failure. Answers whether the read succeeded.
bool Load(SerialObject& record, const Bytes& bytes) {
    Cmn::Deserializer reader;
    reader.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    record.SetLoadedHeader(record.GetHeader());
    // Clearing first means that values set before the load cannot pass for loaded ones. For the
    // option data this takes back whole setting records, including what the slices store.
    record.Clear();
    if (record.Deserialize(reader) != 0) {
        record.SetLoaded(1);
        return true;
    }
    record.Clear();
    return false;
}

// Spells out the 79 bytes of untouched options by hand, independent of the serializer: 22 for the
// players, 5 for sound, 2 for the voice language and mode, 39 fighter flags and 11 for display,
// HUD and edition flags.
Bytes FreshOptBytes() {
    Bytes bytes;
    for (int player = 0; player < 2; ++player)
        for (uint8_t b : {0, 0, 0, 1, 2, 4, 5, 10, 11, 3, 6}) bytes.push_back(b);
    for (uint8_t b : {7, 7, 7, 7, 0}) bytes.push_back(b);
    bytes.push_back(1);
    bytes.push_back(1);
    bytes.insert(bytes.end(), 39, 1);
    // The display bytes are 4, 1, 1, 1; then come three 16-bit HUD positions of 0 and the flag
    // byte 0.
    for (uint8_t b : {4, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}) bytes.push_back(b);
    return bytes;
}

// Gives each test a full set of default options and installs them as the root options, so that
// code asking for the root scene's options sees the same object the test edits.
class OptionRecordsTest : public ::testing::Test {
protected:
    OptionRecordsTest() {
        data_.CreateSettings();
        root = &data_;
        // The source is a plain function pointer, so the lambda cannot capture the fixture and
        // reaches the options through the static pointer.
        SetRootOptionDataSource([] { return root; });
    }
    // Runs before data_ is destroyed, so no later lookup can reach the dead object.
    ~OptionRecordsTest() override { SetRootOptionDataSource(nullptr); }

    static OptionData* root;
    OptionData data_;
};
OptionData* OptionRecordsTest::root = nullptr;

TEST_F(OptionRecordsTest, FreshRecordsWriteTheirGoldenBytes) {
    Bytes opt = FreshOptBytes();
    ASSERT_EQ(opt.size(), 79u);
    opt.resize(OptionData::kDeclaredBytes, 0);
    EXPECT_EQ(Written(data_), opt);
    // Slots 8 to 10 are 0 for both players by default, and the five later fighters start at 1 like
    // the earlier ones.
    EXPECT_EQ(Written(*data_.GetControllerSerializer()), Bytes(6, 0));
    EXPECT_EQ(Written(*data_.GetSoundSerializer()), Bytes(1, 0));
    EXPECT_EQ(Written(*data_.GetVoiceSerializer()), Bytes(5, 1));
    // The account takes 249 bytes: two text fields of 124 and the state byte, whose default is 1.
    Bytes account(249, 0);
    account[248] = 1;
    EXPECT_EQ(Written(*data_.GetYoutubeSetting()), account);
}

TEST_F(OptionRecordsTest, ChangedValuesLandAtTheirOffsetsAndReadBack) {
    OptionControllerSetting* controller = data_.GetControllerSetting();
    controller->SetVibration(1, 1);
    // Also moves player 0 to preset 3, which is why offset 1 is expected to hold 3 although slot 9
    // itself is not in "OPT".
    controller->SetButton(0, 9, 13);  // slot 9 lives in "SCS"
    data_.GetSoundSetting()->SetParam2(3);
    data_.GetSoundSetting()->SetParam5(1);
    // Setting one fighter's flag moves the voice mode to 2, seen at offset 28. Fighter 40 is the
    // second byte of "SVS", while fighter 2 lands at 29 + 2 = 31.
    data_.GetVoiceSetting()->SetFighterVoiceFlag(40, 0);
    data_.GetVoiceSetting()->SetFighterVoiceFlag(2, 0);
    data_.GetDisplaySetting()->SetParam1(2);
    data_.GetHUDPositionSetting()->SetX(-300);
    data_.GetEditionFlags()->SetDisplayFlag0(0);
    const Bytes opt = Written(data_);
    const struct {
        size_t offset;
        uint8_t value;
    } expected[] = {{1, 3}, {12, 0}, {13, 1}, {23, 3}, {28, 2}, {31, 0},
                    {68, 2}, {72, 0xD4}, {73, 0xFE}, {78, 1}};
    // Offsets 72 and 73 hold -300 as D4 FE, and 78 holds the bit that switches display flag 0 off.
    // Player 1 starts at 11, so its vibration is at 13.
    for (const auto& e : expected) EXPECT_EQ(opt[e.offset], e.value) << e.offset;
    EXPECT_EQ(Written(*data_.GetControllerSerializer()), (Bytes{0, 13, 0, 0, 0, 0}));
    EXPECT_EQ(Written(*data_.GetSoundSerializer()), Bytes{1});
    EXPECT_EQ(Written(*data_.GetVoiceSerializer()), (Bytes{1, 0, 1, 1, 1}));

    OptionData copy;
    copy.CreateSettings();
    // "OPT" has to be loaded before the slices, because clearing it resets the records the slices
    // write into.
    ASSERT_TRUE(Load(copy, opt));
    ASSERT_TRUE(Load(*copy.GetControllerSerializer(), Written(*data_.GetControllerSerializer())));
    ASSERT_TRUE(Load(*copy.GetSoundSerializer(), Written(*data_.GetSoundSerializer())));
    ASSERT_TRUE(Load(*copy.GetVoiceSerializer(), Written(*data_.GetVoiceSerializer())));
    EXPECT_TRUE(copy.Equals(data_));
    EXPECT_EQ(copy.GetControllerSetting()->GetPreset(0), 3);
    // Slot 3 was never set by hand. Its 5 comes from the row of preset 0, copied when SetButton
    // moved the player to the custom row.
    EXPECT_EQ(copy.GetControllerSetting()->GetButton(0, 3), 5);
}

TEST_F(OptionRecordsTest, SettingAButtonMovesThePlayerToTheCustomRow) {
    // Each row lists what slots 0 to 10 answer after the call. The last case stores 14, the
    // highest value a slot takes.
    const struct {
        int preset, slot, value, result, presetAfter;
        int8_t row[11];
    } cases[] = {
        // The current row of preset 1 becomes the custom row, then slot 5 takes the value.
        {1, 5, 9, 1, 3, {1, 2, 4, 5, 3, 9, 6, 11, 0, 0, 0}},
        // The value already held: nothing moves.
        {1, 5, 10, 1, 1, {1, 2, 4, 5, 3, 10, 6, 11, 0, 0, 0}},
        // Out of range: the row moved, the old value stays.
        {2, 0, 15, 0, 3, {2, 3, 4, 1, 11, 5, 10, 6, 0, 0, 0}},
        {0, 10, 14, 1, 3, {1, 2, 4, 5, 10, 11, 3, 6, 0, 0, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.preset) + " " + std::to_string(c.slot));
        OptionControllerSetting controller;
        ASSERT_EQ(controller.SetPreset(1, c.preset), 1);
        EXPECT_EQ(controller.SetButton(1, c.slot, c.value), c.result);
        EXPECT_EQ(controller.GetPreset(1), c.presetAfter);
        for (int slot = 0; slot < 11; ++slot) {
            EXPECT_EQ(controller.GetButton(1, slot), c.row[slot]) << slot;
            // Only preset 3 reads from the custom row, so the stored row is compared just for the
            // cases that ended there.
            if (c.presetAfter == 3) {
                EXPECT_EQ(controller.At(1).custom[slot], c.row[slot]) << slot;
            }
        }
        // The other player is untouched.
        EXPECT_EQ(controller.GetPreset(0), 0);
    }
    OptionControllerSetting controller;
    // A slot outside 0 to 10 answers -1, which keeps it apart from the 0 of a refused value.
    EXPECT_EQ(controller.SetButton(0, 11, 1), -1);
    EXPECT_EQ(controller.SetButton(0, -1, 1), -1);
    EXPECT_EQ(controller.GetButton(0, 11), -1);
    // Presets run from 0 to 3 and device kinds from 0 to 1; the refused calls leave the preset at
    // 0.
    EXPECT_EQ(controller.SetPreset(0, 4), 0);
    EXPECT_EQ(controller.SetDeviceKind(0, 2), 0);
    EXPECT_EQ(controller.GetPreset(0), 0);
}

TEST_F(OptionRecordsTest, AnInvalidPartOfTheRecordLoadsEveryDefault) {
    // Each case overwrites the fresh bytes at one offset with a value just out of range. The
    // 16-bit ones are low byte first: 2500 is 0x09C4 and -2001 is 0xF82F. Offset 20 is player 1's
    // custom slot 6, as that player's slots begin at 14.
    const struct {
        const char* what;
        size_t offset;
        Bytes bytes;
    } cases[] = {
        {"device kind 2", 11, {2}},      {"custom slot 15", 20, {15}},  {"music level 10", 22, {10}},
        {"by fighter 2", 26, {2}},       {"voice mode 3", 28, {3}},     {"fighter 38 voice 2", 67, {2}},
        {"brightness 12", 68, {12}},     {"subtitles 2", 70, {2}},      {"HUD Z 2500", 76, {0xC4, 0x09}},
        {"HUD X -2001", 72, {0x2F, 0xF8}}, {"flag byte 16", 78, {16}},
    };
    OptionData defaults;
    defaults.CreateSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes opt = FreshOptBytes();
        std::memcpy(opt.data() + c.offset, c.bytes.data(), c.bytes.size());
        OptionData loaded;
        loaded.CreateSettings();
        // Values away from the defaults are set first, so equality with the defaults afterwards
        // shows that the failed load cleared everything, the account included.
        loaded.GetSoundSetting()->SetParam1(2);
        loaded.GetHUDPositionSetting()->SetY(9);
        loaded.GetYoutubeSetting()->SetAuthorization("Bearer x");
        EXPECT_FALSE(Load(loaded, opt));
        EXPECT_TRUE(loaded.Equals(defaults));
        EXPECT_EQ(loaded.IsLoaded(), 0);
    }
    // A record cut off inside an entry leaves nothing of it behind, though the custom row
    // outlives the reset.
    for (size_t cut : {size_t{16}, size_t{21}, size_t{5}}) {
        SCOPED_TRACE(cut);
        Bytes cutOff = FreshOptBytes();
        // 0x7F is no valid slot value, so a single byte of it reaching the custom row would show
        // in the checks below. The cuts leave player 1 with 5 or 10 of its 11 bytes, or end inside
        // player 0's entry.
        std::memset(cutOff.data() + 14, 0x7F, 8);  // player 1's custom slots 0..7
        cutOff.resize(cut);
        OptionData loaded;
        loaded.CreateSettings();
        EXPECT_FALSE(Load(loaded, cutOff));
        EXPECT_TRUE(loaded.GetControllerSetting()->IsValid());
        EXPECT_TRUE(loaded.Equals(defaults));
    }
    // The edge values themselves are fine.
    Bytes opt = FreshOptBytes();
    // 9 is the highest brightness level, 0x07D0 is the HUD limit of 2000, and 15 has all four flag
    // bits set.
    opt[68] = 9;
    opt[76] = 0xD0;
    opt[77] = 0x07;
    opt[78] = 15;
    OptionData loaded;
    loaded.CreateSettings();
    EXPECT_TRUE(Load(loaded, opt));
    EXPECT_EQ(loaded.GetDisplaySetting()->GetParam1(), 9);
    EXPECT_EQ(loaded.GetHUDPositionSetting()->GetZ(), 2000);
}

TEST_F(OptionRecordsTest, SlicesOfTheSecondImageTakeOnlyValuesInRange) {
    // Values out of range come back as the default of their own field: 15 and 200 become 0, while
    // voice flags 2 and 0xFF become 1. The valid neighbours keep their values.
    const struct {
        const char* what;
        SerialObject* (OptionData::*record)();
        Bytes stored;
        Bytes readBack;
    } cases[] = {
        {"controller slots", &OptionData::GetControllerSerializer, {14, 0, 12, 15, 200, 3},
         {14, 0, 12, 0, 0, 3}},
        {"voice chat off", &OptionData::GetSoundSerializer, {1}, {1}},
        {"voice chat off 5", &OptionData::GetSoundSerializer, {5}, {0}},
        {"later voices", &OptionData::GetVoiceSerializer, {0, 2, 1, 0xFF, 0}, {0, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OptionData loaded;
        loaded.CreateSettings();
        // The load must succeed even with bad values, in contrast to "OPT", where one of them
        // fails the whole record.
        ASSERT_TRUE(Load(*(loaded.*c.record)(), c.stored));
        EXPECT_EQ(Written(*(loaded.*c.record)()), c.readBack);
    }
    // A short area fails the slice alone.
    OptionData loaded;
    loaded.CreateSettings();
    // Three bytes are half of the six the controller slice needs.
    EXPECT_FALSE(Load(*loaded.GetControllerSerializer(), Bytes{1, 2, 3}));
}

// The tokens live in memory only: the written account has zeros in both text fields and keeps
// nothing but the state.
TEST_F(OptionRecordsTest, AccountTokensNeverReachTheSaveData) {
    OptionYoutubeSetting* account = data_.GetYoutubeSetting();
    account->SetState(2);
    EXPECT_EQ(account->SetAuthorization("Bearer abc"), 1);
    EXPECT_EQ(account->SetRefreshToken("refresh"), 1);
    Bytes expected(249, 0);
    expected[248] = 2;
    EXPECT_EQ(Written(*account), expected);

    // A text field holds 124 bytes including the closing NUL, so 123 characters fit and 124 are
    // refused. A refused or null text leaves the earlier one in place.
    const std::string longest(123, 'a');
    EXPECT_EQ(account->SetAuthorization(longest.c_str()), 1);
    EXPECT_EQ(std::string(account->GetAuthorization()), longest);
    EXPECT_EQ(account->SetAuthorization(std::string(124, 'b').c_str()), 0);
    EXPECT_EQ(account->SetAuthorization(nullptr), 0);
    EXPECT_EQ(std::string(account->GetAuthorization()), longest);
    // State 3 is not taken, so the 2 set above stays.
    account->SetState(3);
    EXPECT_EQ(account->GetState(), 2);

    // A stored field without a NUL reads as empty; one with a NUL reads as far as it.
    Bytes stored(249, 'x');
    // The second field starts at 124, so its NUL after five characters leaves "xxxxx". The first
    // field has no NUL in its 124 bytes and reads as empty.
    stored[124 + 5] = 0;
    stored[248] = 1;
    OptionYoutubeSetting loaded;
    ASSERT_TRUE(Load(loaded, stored));
    EXPECT_STREQ(loaded.GetAuthorization(), "");
    EXPECT_STREQ(loaded.GetRefreshToken(), "xxxxx");
    EXPECT_EQ(loaded.GetState(), 1);
}

TEST_F(OptionRecordsTest, ACopyEqualsItsSourceAndEveryEditDiffers) {
    using Edit = void (*)(OptionData&);
    // One edit for each setting record and the account, with values from both images, so a field
    // forgotten in Equals or CopyFrom shows up under its own name. The lambdas capture nothing and
    // convert to plain function pointers.
    const struct {
        const char* what;
        Edit edit;
    } edits[] = {
        {"custom slot 10", [](OptionData& d) { d.GetControllerSetting()->SetButton(1, 10, 2); }},
        {"vibration", [](OptionData& d) { d.GetControllerSetting()->SetVibration(0, 1); }},
        {"voice chat off", [](OptionData& d) { d.GetSoundSetting()->SetParam5(1); }},
        {"fighter 43 voice", [](OptionData& d) { d.GetVoiceSetting()->SetFighterVoiceFlag(43, 0); }},
        {"online notices", [](OptionData& d) { d.GetDisplaySetting()->SetParam2(0); }},
        {"HUD Z", [](OptionData& d) { d.GetHUDPositionSetting()->SetZ(-1); }},
        {"flags", [](OptionData& d) { d.GetEditionFlags()->SetDisplayFlag1(0); }},
        {"account", [](OptionData& d) { d.GetYoutubeSetting()->SetRefreshToken("t"); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        OptionData source;
        source.CreateSettings();
        OptionData copy;
        copy.CreateSettings();
        e.edit(source);
        EXPECT_TRUE(copy.Differs(source));
        copy.CopyFrom(source);
        EXPECT_TRUE(copy.Equals(source));
        // The copy owns its records: editing the source again shows.
        source.Reset();
        // Reset leaves the custom rows alone, so the slot edited for player 1 has to be taken back
        // separately. The copy must still hold the edit and therefore differ.
        source.GetControllerSetting()->RestorePlayer(1);
        EXPECT_TRUE(copy.Differs(source));
    }
    OptionData self;
    self.CreateSettings();
    OptionControllerSetting* held = self.GetControllerSetting();
    self.CopyFrom(self);
    // An unchanged address shows that copying onto itself did not replace the records.
    EXPECT_EQ(self.GetControllerSetting(), held);
}

TEST_F(OptionRecordsTest, VoiceModeFlagsAndHudLimits) {
    OptionVoiceSetting voice;
    EXPECT_EQ(voice.GetParam2(), 1);
    // Choosing mode 0 sets the flags of all 44 fighters to 0 at once. Changing a single fighter
    // afterwards moves the mode to 2.
    EXPECT_EQ(voice.SetParam2(0), 1);
    for (int f = 0; f < 44; ++f) EXPECT_EQ(voice.GetFighterVoiceFlag(f), 0) << f;
    EXPECT_EQ(voice.SetFighterVoiceFlag(40, 1), 1);
    EXPECT_EQ(voice.GetParam2(), 2);
    EXPECT_EQ(voice.SpeaksSecondLanguage(40), 1);
    EXPECT_EQ(voice.SpeaksSecondLanguage(39), 0);
    // Fighters run from 0 to 43. A number outside that range answers -1, while a refused mode
    // answers 0.
    EXPECT_EQ(voice.SetFighterVoiceFlag(44, 1), -1);
    EXPECT_EQ(voice.GetFighterVoiceFlag(-1), -1);
    EXPECT_EQ(voice.SetParam2(3), 0);

    OptionHUDPositionSetting hud;
    // Gives the position -20, 40, -60. The two refused calls that follow must leave it unchanged,
    // and 2000 itself is still accepted.
    hud.SetPreset();
    EXPECT_EQ(hud.SetZ(2500), 0);
    EXPECT_EQ(hud.SetX(-2001), 0);
    EXPECT_EQ(hud.GetX(), -20);
    EXPECT_EQ(hud.GetY(), 40);
    EXPECT_EQ(hud.GetZ(), -60);
    EXPECT_EQ(hud.SetZ(2000), 1);
    EXPECT_EQ(hud.GetZ(), 2000);
}

// ApplySettings on the stand-ins: a pad system with a pad for player 0, the sound manager and a
// platform of the test's own.
class ApplySettingsTest : public Prelk::Testing::PadWorldTest {
protected:
    ApplySettingsTest() {
        data_.CreateSettings();
        root = &data_;
        SetRootOptionDataSource([] { return root; });
        // The platform object belongs to the test, so that it can read back what the brightness
        // setting did to it.
        Afx::System::SetInstanceOverride(&platform_);
    }
    ~ApplySettingsTest() override {
        // Both overrides point at members of this fixture and must be gone before those members
        // are destroyed.
        Afx::System::SetInstanceOverride(nullptr);
        SetRootOptionDataSource(nullptr);
    }

    static OptionData* root;
    OptionData data_;
    Afx::System platform_;
    Prelk::Testing::ScopedSoundLayer sound_;
};
OptionData* ApplySettingsTest::root = nullptr;

TEST_F(ApplySettingsTest, StoredValuesReachPadsSoundAndDisplay) {
    // The controller is plugged in before the pads start. No device is assigned to a player yet,
    // which the checks below depend on.
    WinInput::XInputPlug(0);
    StartPads();
    // Before a device is assigned the player's own slot is configured.
    ASSERT_NE(pad->GetKeyConfig(0), nullptr);
    EXPECT_EQ(pad->GetKeyConfig(0), pad->GetDeviceBindings(0)->leading);
    EXPECT_EQ(pad->GetKeyConfig(2), nullptr);
    OptionControllerSetting* controller = data_.GetControllerSetting();
    controller->SetPreset(0, 2);
    // Player 0 already has preset 2, whose row becomes the custom row here; slot 7 then takes 12
    // in place of 6.
    controller->SetButton(0, 7, 12);
    controller->SetVibration(0, 1);
    data_.GetSoundSetting()->SetParam1(0);
    data_.GetSoundSetting()->SetParam2(9);
    data_.GetSoundSetting()->SetParam3(3);
    data_.GetDisplaySetting()->SetParam1(2);

    // The stored 12 counts only while the latest edition is on. With it off, GetButton answers 0
    // and the pad's slot 7 has no bits, while the other seven slots stay the same.
    const struct {
        uint8_t flags;
        uint32_t slot7;
    } editions[] = {{0, 0xB0}, {OptionDLC2Setting::kLatestEditionOff, 0}};
    for (const auto& e : editions) {
        SCOPED_TRACE(static_cast<int>(e.flags));
        data_.GetEditionFlags()->SetFlagByte(e.flags);
        data_.ApplySettings(pad.get());
        const uint32_t* config = pad->GetKeyConfig(0);
        const uint32_t expected[8] = {0x20, 0x400, 0x40, 0x10, 0x8C0, 0x80, 0x430, e.slot7};
        // The eight button slots begin at index 4 of the key configuration.
        for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(config[4 + slot], expected[slot]) << slot;
        EXPECT_EQ(controller->GetButton(0, 7), e.slot7 == 0 ? 0 : 12);
    }
    // Both players on one device: the first player's layout holds.
    pad->AssignDevice(0, 0);
    pad->AssignDevice(1, 0);
    data_.ApplySettings(pad.get());
    // 0x20 is player 0's slot 0. Player 1 still uses preset 0, whose slot 0 would give 0x10, so
    // this shows that player 0's layout was applied last.
    EXPECT_EQ(pad->GetKeyConfig(1)[4], 0x20u);
    EXPECT_EQ(pad->IsVibrationEnabled(0), 1);
    EXPECT_EQ(pad->IsVibrationEnabled(1), 0);
    // Music level 0 silences category 0 and level 9 is full volume for category 1. Level 3 reaches
    // both category 2 and category 5 as 3/9.
    const float volumes[6] = {0.0f, 1.0f, 3.0f / 9.0f, 1.0f, 1.0f, 3.0f / 9.0f};
    for (int category = 0; category < 6; ++category)
        EXPECT_FLOAT_EQ(Sound::GetCategoryVolume(category), volumes[category]) << category;
    // Brightness level 2 stands for a gamma of 1.08, both in the platform's settings and in the
    // value last applied.
    EXPECT_FLOAT_EQ(platform_.GetDisplaySettings()->adjustment, 1.08f);
    EXPECT_FLOAT_EQ(GetLastAppliedGamma(), 1.08f);

    // Without every record nothing is applied.
    data_.GetDisplaySetting()->SetParam1(9);
    OptionData partial;
    partial.CopyFrom(data_);
    // The copy holds every record and then loses them all. Had it applied brightness level 9, the
    // last gamma would now be 0.80.
    partial.DeleteSettings();
    partial.ApplySettings(pad.get());
    EXPECT_FLOAT_EQ(GetLastAppliedGamma(), 1.08f);
}

TEST(OptionGammaTest, EveryLevelHasItsGamma) {
    // The gamma falls by 0.04 per level from 1.16, so the default level 4 is the neutral 1.00.
    // Levels outside 0 to 9 answer that same 1.0.
    const float gammas[] = {1.16f, 1.12f, 1.08f, 1.04f, 1.00f, 0.96f, 0.92f, 0.88f, 0.84f, 0.80f};
    for (int level = 0; level < 10; ++level)
        EXPECT_FLOAT_EQ(OptionDisplaySetting::GammaOfLevel(level), gammas[level]) << level;
    EXPECT_FLOAT_EQ(OptionDisplaySetting::GammaOfLevel(10), 1.0f);
    EXPECT_FLOAT_EQ(OptionDisplaySetting::GammaOfLevel(-1), 1.0f);
}

}  // namespace
}  // namespace Prelk::Game
