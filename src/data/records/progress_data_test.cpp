// The progress record "PGR" with its nested list record and the records of the second image:
// fresh bytes, version refusal, the wrong list tag, where the unlock data and the extension part
// sit, and the accessors' ranges.
#include "data/records/progress_data.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "data/records/option_data.h"
#include "services/achievement.h"

namespace Prelk::Game {
namespace {

using Bytes = std::vector<uint8_t>;

// Offsets inside the "PGR" payload.
constexpr size_t kVersusAt = 172;
// Each offset is the one before plus the stored size of its block: 43 arcade words put the versus
// records at 172, and three records of three words (36 bytes) put the battle settings at 208.
constexpr size_t kBattleAt = 208;
constexpr size_t kNetworkAAt = 252;
// The 80 bytes from here to the earlier lists are four records of five words, as in the first set;
// the tests step through both with a stride of 20.
constexpr size_t kNetworkBAt = 332;
constexpr size_t kEarlierListsAt = 412;
// Two earlier lists of 39 fighters at six bytes each take 468 bytes, so 412 becomes 880.
constexpr size_t kPlayerAt = 880;
constexpr size_t kStatusAt = 19540;
constexpr size_t kUnlockAt = 19584;
constexpr size_t kCustomAt = 21797;
// The nested list record takes 484 bytes, a 16-byte header and two lists of 234, so this moves if
// either list's stored form grows.
constexpr size_t kExtensionAt = 22281;

// Writes a record into a buffer of its full declared size. The 0xEE filling makes a byte that
// Serialize leaves untouched visible, which a zeroed buffer would hide in the checks for zero
// tails.
Bytes Write(const SerialObject& record) {
    Bytes bytes(record.GetHeader().GetSize(), 0xEE);
    Cmn::Serializer writer;
    writer.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(record.Serialize(writer), 1);
    return bytes;
}

// As the container reads: the found header, cleared first and again on failure.
bool Load(SerialObject& record, const Bytes& bytes, uint16_t major = 1, uint16_t minor = 0) {
    // The record judges the version it was loaded under, so the header is rebuilt from its own tag
    // and size with the version the test asks for. This has to be set before Deserialize runs.
    const SerialObjectHeader& own = record.GetHeader();
    record.SetLoadedHeader(SerialObjectHeader(own.GetTag(), own.GetSize(), major, minor));
    record.Clear();
    Cmn::Deserializer reader;
    reader.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Zero from Deserialize means failure. The record is then cleared again, so whatever was read
    // before the failure does not stay behind.
    if (record.Deserialize(reader) != 0) return true;
    record.Clear();
    return false;
}

int32_t WordAt(const Bytes& bytes, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The play time stands still, so a record written twice gives the same bytes.
struct StillClock {
    // The destructor puts the null source back, so the fixed time of 7 does not reach the tests
    // that run afterwards.
    StillClock() { SetPlayClockSource([] { return uint64_t{7}; }); }
    ~StillClock() { SetPlayClockSource(nullptr); }
};

// Pins the byte layout of an unedited record. A failure here means that save data already written
// would be read differently, not merely that a default has changed.
TEST(ProgressDataTest, FreshRecordWritesItsDefaults) {
    ProgressData progress;
    const Bytes pgr = Write(progress);
    // 0x00630000 is 99 in 16.16 fixed point (99 << 16), the default time limit.
    const int32_t arcade[4] = {3, 3, 0x00630000, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(WordAt(pgr, 4 * i), arcade[i]) << i;
    // Words 4 to 42 are the rival choices of fighters 0 to 38, one word each at 4 + fighter. Those
    // of fighters 39 to 43 and the replay word 48 do not fit in the 43 stored words and travel in
    // "SPD".
    for (int i = 4; i < 43; ++i) EXPECT_EQ(WordAt(pgr, 4 * i), 1) << i;
    for (int r = 0; r < 3; ++r)
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(WordAt(pgr, kVersusAt + 12 * r + 4 * w), arcade[w]) << r << " " << w;
    for (int w = 0; w < 9; ++w) EXPECT_EQ(WordAt(pgr, kBattleAt + 4 * w), w == 8 ? 3 : 0) << w;
    const int32_t networkA[5] = {0, 0, 1, 0, 0};
    const int32_t networkB[5] = {6, 2, 3, 1, 1};
    for (int w = 0; w < 5; ++w) {
        EXPECT_EQ(WordAt(pgr, kNetworkAAt + 20 * 3 + 4 * w), networkA[w]) << w;
        EXPECT_EQ(WordAt(pgr, kNetworkBAt + 20 * 3 + 4 * w), networkB[w]) << w;
    }
    // The stored six bytes are bytes 1 to 5 and then byte 6 modulo 2, so the default comment of -1
    // in byte 5 shows up as 0xFF at index 4. Bytes 0, 7 and 8 are not written here.
    const Bytes choice = {0, 0, 0, 0, 0xFF, 0};
    EXPECT_EQ(Bytes(pgr.begin() + kEarlierListsAt, pgr.begin() + kEarlierListsAt + 6), choice);
    EXPECT_EQ(WordAt(pgr, kPlayerAt + 44 + 8), -1);  // fighter 0's difficulty
    const int32_t request[7] = {-1, 2, 3, 1, 0, 1, -1};
    for (int w = 0; w < 7; ++w) EXPECT_EQ(WordAt(pgr, kStatusAt + 12 + 4 * w), request[w]) << w;
    // Nothing unlocked, nothing seen but title 0 and icon 0.
    Bytes unlock(2213, 0);
    // The 1265 item flags come first and the 948 seen marks follow. Within the marks, two menu
    // notices precede the titles, which puts title 0 at 2 and icon 0 at 647.
    unlock[1265 + 2] = unlock[1265 + 647] = 1;
    EXPECT_EQ(Bytes(pgr.begin() + kUnlockAt, pgr.begin() + kCustomAt), unlock);
    // Numbers are little-endian: the size 1280 is 0x0500 and appears as 0, 5, 0, 0. The last four
    // bytes are the major and minor version, two bytes each.
    const Bytes header = {4, 0, 0, 0, 'C', 'C', 'D', 0, 0, 5, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(Bytes(pgr.begin() + kCustomAt, pgr.begin() + kCustomAt + 16), header);
    // The extension part: its format byte, the replay channel's choice and value, the earlier
    // menu selection, the eight edition values, then the first follow entry's id blob.
    const Bytes extension = {11, 1, 0, 0, 0, 0xB8, 0x0B, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2,
                             0,  0, 0, 0, 0, 0,    0,    0, 8, 0, 0, 0};
    EXPECT_EQ(Bytes(pgr.begin() + kExtensionAt, pgr.begin() + kExtensionAt + extension.size()),
              extension);
    // The record declares 32768 bytes but fills 24015. The remaining 8753 must come out as zeros,
    // and since the buffer started as 0xEE, Serialize has to write them itself.
    EXPECT_EQ(Bytes(pgr.begin() + ProgressData::kWrittenBytes, pgr.end()),
              Bytes(32768 - 24015, 0));

    const Bytes spd = Write(*progress.GetParamRecord());
    // These six words continue the arcade block where "PGR" stops: words 43 to 47, the rival
    // choices of fighters 39 to 43, and word 48, the replay-saving word.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(WordAt(spd, 4 * i), 1) << i;
    EXPECT_EQ(WordAt(spd, 24), 1);  // versus record 0's fourth word
    EXPECT_EQ(spd[92 + 39 + 4], 0xFF);  // fighter 39's comment in list 0
    EXPECT_EQ(Bytes(spd.begin() + 239, spd.end()), Bytes(1091 - 239, 0));
    EXPECT_EQ(Write(*progress.GetDelayStandingRecord()), Bytes(4, 0));
    EXPECT_EQ(Write(*progress.GetBalanceSwitchRecord()), Bytes(4, 0));
}

// Sends edits through both images. Several are chosen because "PGR" alone cannot hold them: arcade
// word 45 lies past the 43 stored words, fighter 41 past the 39 stored fighters, and a super move
// of 5 does not fit modulo 2.
TEST(ProgressDataTest, EditsSurviveAWriteAndARead) {
    StillClock clock;
    ProgressData progress;
    progress.SetArcadeWord(0, 6);
    progress.SetArcadeWord(45, 0);
    progress.SetVersusWord(2, 4, 0);
    ProgressData::BattleSettings settings = progress.GetBattleSettings();
    settings[1] = 2;
    settings[9] = 5;
    settings[10] = 7;
    progress.SetBattleSettings(settings);
    progress.SetReplayDisplayOptions(1, 1);
    // The 9s mark words 0 and 5, which are not stored, so a wrongly shifted read would bring one
    // of them back.
    const int32_t networkB[9] = {9, 1, 1, 1, 1, 9, 1, 1, 1};
    progress.SetNetworkMenuRecordB(4, networkB);
    CharaCustomData choice;
    choice.bytes[1] = 3;
    choice.bytes[6] = 2;
    progress.SetCharaCustomData(1, 41, choice);
    choice.bytes[6] = 5;
    progress.SetCharaCustomData(0, 2, choice);
    progress.SetBalanceSwitch(1);
    progress.GetPlayerRecord().SetFighterWord(5, PlayerRecord::kWins, 4);
    progress.SetUnlockFlag(1264, 1);
    progress.MarkTitleSeen(9);
    progress.GetExtensionInfo().SetTitle(15);
    progress.GetExtensionInfo().SetLatestIconBit(2064, 1);

    ProgressData loaded;
    // "PGR" has to be loaded before the records of the second image. It stores fighter 2's super
    // move as 5 % 2 = 1, and "SPD" then replaces that with 5; in the other order the 1 would win.
    ASSERT_TRUE(Load(loaded, Write(progress)));
    for (SerialObject* (ProgressData::*record)() :
         {&ProgressData::GetParamRecord, &ProgressData::GetBalanceSwitchRecord,
          &ProgressData::GetDelayStandingRecord})
        ASSERT_TRUE(Load(*(loaded.*record)(), Write(*(progress.*record)()), 1, 2));
    EXPECT_EQ(loaded.GetArcadeWord(0), 6);
    EXPECT_EQ(loaded.GetArcadeWord(45), 0);
    EXPECT_EQ(loaded.GetVersusWord(2, 4), 0);
    EXPECT_EQ(loaded.GetBattleSettings(), settings);
    EXPECT_EQ(loaded.GetReplayDisplayOption(1), 1);
    // Words 0 and 5 of a second-set record are not stored.
    EXPECT_EQ(loaded.GetNetworkMenuWordB(4, 0), 0);
    EXPECT_EQ(loaded.GetNetworkMenuWordB(4, 5), 0);
    EXPECT_EQ(loaded.GetNetworkMenuWordB(4, 6), 1);
    EXPECT_EQ(loaded.GetCharaCustomData(1, 41)->bytes[1], 3);
    EXPECT_EQ(loaded.GetCharaCustomData(1, 41)->bytes[6], 2);
    // The super move of an earlier fighter travels whole in "SPD".
    EXPECT_EQ(loaded.GetCharaCustomData(0, 2)->bytes[6], 5);
    EXPECT_EQ(loaded.GetBalanceSwitch(), 1);
    EXPECT_EQ(loaded.GetPlayerRecord().GetFighterWord(5, PlayerRecord::kWins), 4);
    EXPECT_TRUE(loaded.IsItemUnlocked(1264));
    EXPECT_FALSE(loaded.IsTitleNew(9));
    // SetTitle and SetIcon also fill the earlier title and icon, the ones that "PGR" itself
    // carries.
    EXPECT_EQ(loaded.GetExtensionInfo().GetEarlierTitle(), 15);
    EXPECT_TRUE(loaded.IsItemUnlocked(2064));
    // The fight request's first setting reads back as 0 or 1, the stored value kept beside it.
    EXPECT_EQ(loaded.GetFightRequest().Setting0, 0);
    EXPECT_EQ(loaded.GetFightRequest().RawSetting0, -1);
    // The loaded record writes the fight request's first setting as the 0 it read, whereas the
    // first writing holds -1. Those four bytes are set to 0 in the older copy, and everything else
    // must match byte for byte. The still clock is what makes the play time agree.
    Bytes again = Write(loaded);
    Bytes before = Write(progress);
    before[kStatusAt + 12] = before[kStatusAt + 13] = before[kStatusAt + 14] =
        before[kStatusAt + 15] = 0;
    EXPECT_TRUE(again == before);
}

// A refused or truncated record must leave nothing of itself behind. Arcade word 1 is 5 in the
// bytes, ahead of both cuts, so a partly read record would differ from a fresh one.
TEST(ProgressDataTest, AnotherVersionOrAShortRecordLoadsAllDefaults) {
    StillClock clock;
    ProgressData edited;
    edited.SetArcadeWord(1, 5);
    const Bytes pgr = Write(edited);
    const ProgressData fresh;
    const struct {
        const char* what;
        uint16_t major, minor;
        size_t size;
    } cases[] = {{"version 1.1", 1, 1, pgr.size()},
                 {"version 2.0", 2, 0, pgr.size()},
                 {"cut in the player record", 1, 0, kPlayerAt + 100},
                 {"cut in the extension part", 1, 0, ProgressData::kWrittenBytes - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressData loaded;
        // Makes the target differ from the defaults beforehand, so the comparison also shows that
        // earlier contents are gone and not just that nothing was read.
        loaded.SetArcadeWord(2, 9);
        EXPECT_FALSE(Load(loaded, Bytes(pgr.begin(), pgr.begin() + c.size), c.major, c.minor));
        EXPECT_EQ(Write(loaded), Write(fresh));
    }
}

// When the nested record's tag is not "CCD", its contents are dropped and the lists are rebuilt
// from the earlier ones stored ahead of it, while the rest of "PGR" still loads.
TEST(ProgressDataTest, AListRecordUnderAnotherTagStartsFromTheEarlierLists) {
    ProgressData progress;
    CharaCustomData choice;
    choice.bytes[2] = 4;
    progress.SetCharaCustomData(0, 7, choice);
    progress.GetPlayerRecord().SetFighterWord(1, PlayerRecord::kBattles, 3);
    progress.GetExtensionInfo().SetIcon(9);
    Bytes pgr = Write(progress);
    // The earlier list's fighter 7 says colour 1; the latest list (colour 4) sits under "XYZ".
    pgr[kEarlierListsAt + 7 * 6 + 1] = 1;
    // The tag starts four bytes into the nested header. Only its three letters change, so the
    // record keeps its length.
    std::memcpy(pgr.data() + kCustomAt + 4, "XYZ", 3);
    ProgressData loaded;
    ASSERT_TRUE(Load(loaded, pgr));
    EXPECT_EQ(loaded.GetCharaCustomData(0, 7)->bytes[2], 1);
    // Bytes 0 and 8 are not among the six stored per fighter, so a rebuilt entry must show their
    // defaults, -1 and 14.
    EXPECT_EQ(loaded.GetCharaCustomData(0, 7)->bytes[0], -1);
    EXPECT_EQ(loaded.GetCharaCustomData(0, 7)->bytes[8], 14);
    // The player record lies before the nested record and the extension part after it. Reading
    // both correctly shows that the foreign record was stepped over at its full length.
    EXPECT_EQ(loaded.GetPlayerRecord().GetFighterWord(1, PlayerRecord::kBattles), 3);
    EXPECT_EQ(loaded.GetExtensionInfo().GetEarlierIcon(), 9);
    // Written again under its own tag.
    const Bytes again = Write(loaded);
    EXPECT_EQ(Bytes(again.begin() + kCustomAt + 4, again.begin() + kCustomAt + 7),
              (Bytes{'C', 'C', 'D'}));

    // "CCD" of another version fails the whole record.
    pgr = Write(progress);
    // Byte 12 is the low byte of the major version, so this turns 1.0 into 2.0. Unlike a foreign
    // tag, this is not recovered from.
    pgr[kCustomAt + 12] = 2;
    EXPECT_FALSE(Load(loaded, pgr));
}

TEST(ProgressDataTest, TheUnlockDataAndTheExtensionPartAreReadWhereThePgrPutsThem) {
    ProgressData progress;
    Bytes pgr = Write(progress);
    pgr[kUnlockAt + 600] = 1;             // item 600's flag
    // 0x5A is 01011010 in binary. Only bit 0 counts as seen, so a nonzero byte with that bit clear
    // still leaves the mark new.
    pgr[kUnlockAt + 1265 + 947] = 0x5A;   // the last mark: bit 0 is not set
    // Icon marks start at 647 among the seen marks, so icon 299 is at 647 + 299 = 946, just before
    // the last mark at 947.
    pgr[kUnlockAt + 1265 + 948 - 2] = 1;  // icon 299 seen
    pgr[kExtensionAt + 1726] = 7;         // the earlier icon
    ProgressData loaded;
    ASSERT_TRUE(Load(loaded, pgr));
    EXPECT_TRUE(loaded.IsItemUnlocked(600));
    // Title 1 is unlocked through item 600, the flag set above.
    EXPECT_TRUE(loaded.IsTitleUnlocked(1));
    EXPECT_TRUE(loaded.GetUnlockData().IsLastMarkNew());
    EXPECT_FALSE(loaded.IsIconNew(299));
    EXPECT_EQ(loaded.GetExtensionInfo().GetEarlierIcon(), 7);
    // An extension part of another format ends the read there: it keeps its values.
    pgr[kExtensionAt] = 10;
    ProgressData other;
    other.GetExtensionInfo().SetMenuSelection(80);
    // A foreign format byte in the extension part does not fail the load: the blocks ahead of it,
    // such as the unlock data, are kept. The selection of 80 set before the load outlives it too,
    // and the icon 7 in the bytes is not taken.
    ASSERT_TRUE(Load(other, pgr));
    EXPECT_EQ(other.GetExtensionInfo().GetEarlierIcon(), 0);
    EXPECT_EQ(other.GetExtensionInfo().GetLatestMenuSelection(), 80);
    EXPECT_TRUE(other.IsItemUnlocked(600));
}

// The source is installed as a lambda without captures, which cannot reach a local variable, so
// the options go through this pointer.
OptionData* rootOptions = nullptr;

// The setting is replaced while reading, not while writing: the same bytes give 3 or 0 depending
// only on the edition flag at load time.
TEST(ProgressDataTest, ALatestEditionBattleSettingReadsAsNoneWhileThatEditionIsOff) {
    OptionData options;
    options.CreateSettings();
    rootOptions = &options;
    SetRootOptionDataSource([] { return rootOptions; });
    ProgressData progress;
    ProgressData::BattleSettings settings = progress.GetBattleSettings();
    settings[1] = 3;
    progress.SetBattleSettings(settings);
    const Bytes pgr = Write(progress);
    const struct {
        uint8_t flags;
        int32_t w1;
    } cases[] = {{0, 3}, {OptionDLC2Setting::kLatestEditionOff, 0}};
    for (const auto& c : cases) {
        options.GetEditionFlags()->SetFlagByte(c.flags);
        ProgressData loaded;
        ASSERT_TRUE(Load(loaded, pgr));
        EXPECT_EQ(loaded.GetBattleSettings()[1], c.w1) << static_cast<int>(c.flags);
    }
    // The options are local to this test, so the source is withdrawn before they go out of scope.
    SetRootOptionDataSource(nullptr);
}

TEST(ProgressDataTest, AccessorsIgnoreWhatIsOutOfRange) {
    ProgressData progress;
    EXPECT_EQ(progress.GetFighterPoints(0, -2), 0);
    progress.SetFighterPoints(1, 5, 1000);
    // A value one above the limit of 99,999,999 is dropped and not clamped, so the 1000 stored
    // before it stays.
    progress.SetFighterPoints(1, 5, 100000000);
    EXPECT_EQ(progress.GetFighterPoints(1, 5), 1000);
    progress.SetFighterPoints(0, 44, 5);
    progress.SetFighterPoints(3, 5, 5);
    EXPECT_EQ(progress.GetFighterPoints(3, 5), 0);
    progress.SetBestPoints(0, 99999999);
    progress.SetBestPoints(0, 100000000);
    EXPECT_EQ(progress.GetBestPoints(0), 99999999u);
    // The counter is one byte wide. 0x1FF ends as 0xFF whether it is cut to its low byte or
    // stopped at 255, so this row does not tell the two apart.
    progress.SetFighterTopGrade(0, 3, 1, 0x1FF);
    EXPECT_EQ(progress.GetFighterTopGrade(0, 3, 1), 0xFF);
    progress.SetFighterPoints(0, 3, 40);
    progress.SetFighterPoints(0, 4, 2);
    // 40 + 2. The 5 offered for fighter 44 must not be in the sum, nor the 1000 that belongs to
    // kind 1.
    EXPECT_EQ(progress.GetFighterPointsSum(0), 42u);
    progress.SetFighterPoints(2, 43, 9);
    EXPECT_EQ(progress.GetFighterPointsSum(2), 9u);

    CharaCustomData choice;
    choice.bytes[1] = 6;
    progress.SetCharaCustomData(2, 5, choice);
    progress.SetCharaCustomData(0, 44, choice);
    EXPECT_EQ(progress.GetCharaCustomData(2, 5), nullptr);
    EXPECT_EQ(progress.GetCharaCustomData(0, 44), nullptr);
    // List 0 is looked at because an index wrapped to 0 or 1 would have turned the refused list 2
    // into it and left a 6 here.
    EXPECT_EQ(progress.GetCharaCustomData(0, 5)->bytes[1], 0);

    // The two sets of trials have separate masks, one bit per trial. Trial 3 is cleared only in
    // the earlier set and trial 4 only in the latest, so each check depends on which mask the
    // trial-set flag selects.
    progress.GetPlayerRecord().SetFighterWord(6, PlayerRecord::kTrialMask, 1 << 3);
    progress.GetPlayerRecord().SetFighterWord(6, PlayerRecord::kLatestTrialWord, 1 << 4);
    EXPECT_TRUE(progress.IsTrialCleared(6, 3));
    EXPECT_FALSE(progress.IsTrialCleared(6, 4));
    progress.SetTrialSetFlag(1);
    EXPECT_TRUE(progress.IsTrialCleared(6, 4));
    EXPECT_FALSE(progress.IsTrialCleared(6, 24));

    progress.SetFighterState(8, 4);
    // State 4 is refused without marking a change. This also expects that none of the points,
    // top-grade and choice setters called above marks the save data.
    EXPECT_FALSE(progress.IsChanged());
    progress.SetFighterState(8, 2);
    EXPECT_TRUE(progress.IsChanged());
    EXPECT_EQ(progress.GetPlayerRecord().GetFighterWord(8, PlayerRecord::kOnlineState), 2);
}

// Setters that compare first must not ask for a save when nothing relevant differs, yet they still
// copy the whole status: lastWord arrives as 5 although it alone does not count as a change.
TEST(ProgressDataTest, OnlyAChangedRecordMarksTheSaveDataChanged) {
    ProgressData progress;
    progress.SetBattleSettings(progress.GetBattleSettings());
    PlayerStatus status = progress.GetPlayerStatus();
    status.lastWord = 5;  // not compared
    progress.SetPlayerStatus(status);
    EXPECT_FALSE(progress.IsChanged());
    EXPECT_EQ(progress.GetPlayerStatus().lastWord, 5);
    status.commentId = 2;
    progress.SetPlayerStatus(status);
    EXPECT_TRUE(progress.IsChanged());
    progress.ClearChanged();
    ProgressData::BattleSettings settings = progress.GetBattleSettings();
    settings[10] = 1;
    progress.SetBattleSettings(settings);
    EXPECT_TRUE(progress.IsChanged());
}

// A goal is reached at exactly its count, as 80000 against 79999 for id 24 and 365 against 364 for
// id 12 show. Ids 3 and 55 stay unreached even at large counts, and so does the invalid id -1.
TEST(AchievementGoalTest, GoalsOfTheProgressRecords) {
    const struct {
        int32_t id, count;
        bool reached;
    } cases[] = {{24, 80000, true}, {24, 79999, false}, {55, 1000000, false}, {3, 1000, false},
                 {12, 365, true},   {12, 364, false},   {41, 1, true},        {42, 9, false},
                 {49, 30, true},    {-1, 5, false},     {27, 1, true},        {39, 299, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CsSys::AchievementInfo::IsGoalReached(c.id, c.count), c.reached)
            << c.id << " " << c.count;
}

// ---- the versus settings as the versus scenes read them ----

struct VersusWordsCase {
    const char* what;
    std::array<int32_t, ProgressData::kVersusWords> words;
    VersusSettings read;
};

// GoogleTest finds this overload through the parameter's namespace, so it has to stay beside the
// type. Without it a failing row would be printed as raw bytes instead of its description.
void PrintTo(const VersusWordsCase& c, std::ostream* out) {
    *out << c.what;
}

class VersusSettingsTest : public ::testing::TestWithParam<VersusWordsCase> {};

TEST_P(VersusSettingsTest, WordsOutsideTheMenusValuesReadAsDefaults) {
    ProgressData progress;
    // Kind 1 is selected first because the current settings come from the selected kind's record;
    // with kind 0 still selected, the words stored in record 1 would never be read.
    progress.SetVersusKind(1);
    progress.SetVersusRecord(1, GetParam().words);
    const VersusSettings s = progress.GetCurrentVersusSettings();
    const VersusSettings& e = GetParam().read;
    EXPECT_EQ(s.comLevel, e.comLevel);
    EXPECT_EQ(s.rounds, e.rounds);
    EXPECT_EQ(s.timeLimit, e.timeLimit);
    EXPECT_EQ(s.replaySaving, e.replaySaving);
    EXPECT_EQ(s.versionChoice, e.versionChoice);
}

// This is -2 in 16.16 fixed point, that is -131072. It is written as a bit pattern because
// shifting a negative number left is undefined before C++20.
constexpr int32_t kNoLimit = static_cast<int32_t>(0xFFFE0000);

// A bad word falls back alone and its neighbours are kept: level 8 becomes 3 while five rounds and
// 60 seconds stay. A plain 30 is not 30 seconds, which is 30 << 16, so it reads as the default of
// 99 seconds.
INSTANTIATE_TEST_SUITE_P(
    Rows, VersusSettingsTest,
    ::testing::Values(
        VersusWordsCase{"as stored", {7, 1, 30 << 16, 0, 0}, {7, 1, 30 << 16, 0, 0}},
        VersusWordsCase{"no time limit", {0, 7, kNoLimit, 1, 1}, {0, 7, kNoLimit, 1, 1}},
        VersusWordsCase{"level 8", {8, 5, 60 << 16, 1, 1}, {3, 5, 60 << 16, 1, 1}},
        VersusWordsCase{"level -1", {-1, 3, 99 << 16, 1, 1}, {3, 3, 99 << 16, 1, 1}},
        VersusWordsCase{"two rounds", {2, 2, 99 << 16, 1, 1}, {2, 3, 99 << 16, 1, 1}},
        VersusWordsCase{"45 seconds", {2, 3, 45 << 16, 1, 1}, {2, 3, 99 << 16, 1, 1}},
        VersusWordsCase{"30 whole units", {2, 3, 30, 1, 1}, {2, 3, 99 << 16, 1, 1}},
        VersusWordsCase{"flags of 2", {2, 3, 99 << 16, 2, -1}, {2, 3, 99 << 16, 1, 1}}));

// ---- the arcade settings as the arcade scenes read them ----

struct ArcadeWordsCase {
    const char* what;
    std::array<int32_t, 5> words;  // level, rounds, time, bonus stages, replay saving
    ArcadeSettings read;
};

void PrintTo(const ArcadeWordsCase& c, std::ostream* out) {
    *out << c.what;
}

class ArcadeSettingsTest : public ::testing::TestWithParam<ArcadeWordsCase> {};

TEST_P(ArcadeSettingsTest, WordsOutsideTheMenusValuesReadAsDefaults) {
    ProgressData progress;
    // The five words do not lie together in the arcade block. The first four go to words 0 to 3
    // and the fifth to word 48, since word 4 is already fighter 0's rival choice.
    progress.SetArcadeSettings(GetParam().words);
    const ArcadeSettings s = progress.GetArcadeSettings();
    const ArcadeSettings& e = GetParam().read;
    EXPECT_EQ(s.level, e.level);
    EXPECT_EQ(s.rounds, e.rounds);
    EXPECT_EQ(s.timeLimit, e.timeLimit);
    EXPECT_EQ(s.bonusStages, e.bonusStages);
    EXPECT_EQ(s.replaySaving, e.replaySaving);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArcadeSettingsTest,
    ::testing::Values(
        ArcadeWordsCase{"as stored", {0, 1, 30 << 16, 0, 0}, {0, 1, 30 << 16, 0, 0}},
        ArcadeWordsCase{"no time limit", {7, 7, kNoLimit, 1, 1}, {7, 7, kNoLimit, 1, 1}},
        ArcadeWordsCase{"level 8", {8, 5, 60 << 16, 1, 1}, {3, 5, 60 << 16, 1, 1}},
        ArcadeWordsCase{"level -1", {-1, 3, 99 << 16, 1, 1}, {3, 3, 99 << 16, 1, 1}},
        ArcadeWordsCase{"two rounds", {2, 2, 99 << 16, 1, 1}, {2, 3, 99 << 16, 1, 1}},
        ArcadeWordsCase{"45 seconds", {2, 3, 45 << 16, 1, 1}, {2, 3, 99 << 16, 1, 1}},
        ArcadeWordsCase{"flags of 2", {2, 3, 99 << 16, 2, -1}, {2, 3, 99 << 16, 1, 1}}));

TEST(ProgressDataTest, ARivalChoiceOtherThanZeroReadsAsTheSecondRival) {
    ProgressData progress;
    EXPECT_EQ(progress.GetRivalChoice(4), 1);
    progress.SetRivalChoice(4, 0);
    EXPECT_EQ(progress.GetRivalChoice(4), 0);
    progress.SetRivalChoice(4, 9);
    EXPECT_EQ(progress.GetRivalChoice(4), 1);
    // Outside the roster nothing is stored.
    progress.SetRivalChoice(44, 0);
    EXPECT_EQ(progress.GetRivalChoice(44), 1);
    // Fighter 44 would map to word 4 + 44 = 48, the replay-saving word. Without the range check,
    // the 0 passed above would have switched replay saving off.
    EXPECT_EQ(progress.GetArcadeWord(ProgressData::kArcadeReplayWord), 1);
}

TEST(ProgressDataTest, AVersusKindOutsideTheThreeCountsAsTwoPlayers) {
    ProgressData progress;
    // Records 0 and 2 get round counts other than the default 3, so the checks below can tell a
    // stored record from a default.
    progress.SetVersusRecord(0, {1, 1, 30 << 16, 0, 0});
    progress.SetVersusRecord(2, {5, 5, 60 << 16, 0, 0});
    progress.SetVersusKind(2);
    EXPECT_EQ(progress.GetCurrentVersusKind(), VersusKind::kComputers);
    EXPECT_EQ(progress.GetCurrentVersusSettings().comLevel, 5);
    // The setter refuses other kinds; a loaded word can still hold one.
    progress.SetVersusKind(3);
    EXPECT_EQ(progress.GetCurrentVersusKind(), VersusKind::kComputers);
    // An invalid kind passed in directly gives the default of 3 rounds, not the 1 stored in record
    // 0.
    EXPECT_EQ(progress.GetVersusSettings(static_cast<VersusKind>(7)).rounds, 3);
}

TEST(ProgressDataTest, AFightersUseIsCountedOnlyForTheRoster) {
    ProgressData progress;
    progress.ClearChanged();
    // Fighter 43 is the last of the roster and lies beyond the first 35 that earn rewards, so only
    // the counter and the change mark are involved.
    progress.CountFighterUse(43);
    progress.CountFighterUse(43);
    EXPECT_EQ(progress.GetPlayerRecord().GetFighterWord(43, PlayerRecord::kUseCount), 2);
    EXPECT_TRUE(progress.IsChanged());
    progress.ClearChanged();
    for (const int32_t outside : {-1, 44, -2}) progress.CountFighterUse(outside);
    EXPECT_FALSE(progress.IsChanged());
    // At INT32_MAX one more use must leave the counter as it is, since adding to it would overflow
    // a signed integer.
    progress.GetPlayerRecord().SetFighterWord(0, PlayerRecord::kUseCount, INT32_MAX);
    progress.CountFighterUse(0);
    EXPECT_EQ(progress.GetPlayerRecord().GetFighterWord(0, PlayerRecord::kUseCount), INT32_MAX);
}

}  // namespace
}  // namespace Prelk::Game
