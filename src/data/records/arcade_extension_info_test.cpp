// The arcade extension info: its choices and numberings, the id ranges of its sets and marks,
// and the stored forms of its base part and its six records.
#include "data/records/arcade_extension_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/records/option_data.h"

namespace Prelk::Game {
namespace {

using Bytes = std::vector<uint8_t>;

// The size is only the capacity handed to the writer; the result is cut to the writer's position,
// so its length is what the record really wrote. The 0xEE fill keeps a byte the record skips from
// passing for a stored zero. The check is an EXPECT because gtest's ASSERT macros need a function
// that returns void.
Bytes Write(const Cmn::ISerializable& record, size_t size) {
    Bytes bytes(size, 0xEE);
    Cmn::Serializer writer;
    writer.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(record.Serialize(writer), 1);
    bytes.resize(static_cast<size_t>(writer.GetPosition()));
    return bytes;
}

// The length of the vector is the reader's limit, so a test makes a short save by shrinking the
// bytes before the call. The answer is returned unchecked because some tests expect the failure.
bool Read(Cmn::ISerializable& record, const Bytes& bytes) {
    Cmn::Deserializer reader;
    reader.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    return record.Deserialize(reader) != 0;
}

// Overwrites four bytes in host byte order. An offset such as 21 is not aligned for a uint32_t,
// hence memcpy; at + 4 must not pass the end of the vector.
void PutWord(Bytes* bytes, size_t at, uint32_t value) {
    std::memcpy(bytes->data() + at, &value, 4);
}

// Offsets inside the base part and "VRI".
constexpr size_t kBaseFollowAt = 21;
constexpr size_t kBaseHistoryAt = 129;
// The offset of a bit set is that of its count byte, so word i starts at offset + 1 + 4 * i.
constexpr size_t kBaseTitleMarksAt = 1243;
constexpr size_t kBaseLatestIconsAt = 1264;
constexpr size_t kVriExtraItemsAt = 441;
// The sum, 956, follows from what is stored before this set: 253 is a count byte plus 63 words of
// 4 bytes, the form of the extra items. A change in the size of an earlier set moves this offset.
constexpr size_t kVriLatestTitlesAt = 441 + 253 + 253 + 9;

// The root options with the latest edition switched on or off for one test.
class LatestEdition {
public:
    // The lambda captures nothing, so it reaches the options through the static pointer, which is
    // set before the source is installed. Keep one object alive at a time: the destructor clears
    // the shared pointer and source no matter which object set them.
    explicit LatestEdition(bool on) {
        options_.CreateSettings();
        options_.GetEditionFlags()->SetFlagByte(on ? 0 : OptionDLC2Setting::kLatestEditionOff);
        current = &options_;
        SetRootOptionDataSource([] { return current; });
    }
    // Runs before options_ is destroyed, so the source never hands out a pointer to options that
    // are gone.
    ~LatestEdition() {
        SetRootOptionDataSource(nullptr);
        current = nullptr;
    }

private:
    OptionData options_;
    static inline OptionData* current = nullptr;
};

TEST(ArcadeExtensionInfoTest, TheTitleAndIconInForceFollowTheChoicesAndTheEdition) {
    LatestEdition on(true);
    ArcadeExtensionInfo info;
    EXPECT_EQ(info.GetTitle(), kDefaultLatestTitle);
    EXPECT_EQ(info.GetIcon(), kDefaultLatestIcon);
    // An explicit 0 is a choice of its own and replaces the default of a fresh record.
    info.SetTitle(0);
    info.SetIcon(0);
    EXPECT_EQ(info.GetTitle(), 0);
    EXPECT_EQ(info.GetIcon(), 0);
    // The last call wins, whichever range it falls in: 15 after 3012 answers 15, and icon 2005
    // answers again after 40 has been chosen in between.
    info.SetTitle(3012);
    EXPECT_EQ(info.GetTitle(), 3012);
    info.SetTitle(15);
    EXPECT_EQ(info.GetTitle(), 15);
    info.SetIcon(2005);
    info.SetIcon(40);
    EXPECT_EQ(info.GetIcon(), 40);
    info.SetIcon(2005);
    EXPECT_EQ(info.GetIcon(), 2005);
    EXPECT_TRUE(IsDefaultTitle(0));
    EXPECT_TRUE(IsDefaultTitle(3060));
    EXPECT_FALSE(IsDefaultTitle(3059));
}

// Title 3012 belongs to the latest edition, so with it off the earlier choice still answers, here
// the untouched 0. Icon 33 is an earlier choice and shows at once.
TEST(ArcadeExtensionInfoTest, WithTheLatestEditionOffTheEarlierChoicesHold) {
    LatestEdition off(false);
    ArcadeExtensionInfo info;
    EXPECT_EQ(info.GetTitle(), 0);
    info.SetTitle(3012);
    EXPECT_EQ(info.GetTitle(), 0);
    info.SetIcon(33);
    EXPECT_EQ(info.GetIcon(), 33);
}

// Up to 67 both numberings agree. 68 to 72 have no earlier number and give 0, 73 to 111 lie five
// higher than before (80 is the earlier 75), and 112 again has none. Negative values pass
// unchanged.
TEST(ArcadeExtensionInfoTest, MenuSelectionsInBothNumberings) {
    const struct {
        int32_t set;
        int32_t latest, earlier;
        int32_t readOff, readOn;
    } cases[] = {
        {5, 5, 5, 5, 5},       {28, 28, 28, 28, 28}, {29, 29, 29, 29, 29},
        {67, 67, 67, 67, 67},  {68, 68, 0, 0, 68},   {70, 70, 0, 0, 70},
        {72, 72, 0, 0, 72},    {73, 73, 68, 73, 73}, {80, 80, 75, 80, 80},
        {111, 111, 106, 111, 111}, {112, 112, 0, 0, 112}, {-4, -4, -4, -4, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        ArcadeExtensionInfo info;
        // No option source is installed at this point, so the stored selection cannot depend on
        // the edition; the edition matters only when GetMenuSelection reads it below.
        info.SetMenuSelection(c.set);
        EXPECT_EQ(info.GetLatestMenuSelection(), c.latest);
        EXPECT_EQ(info.GetEarlierMenuSelection(), c.earlier);
        {
            // The inner block ends this object before the next one is built, so the two never
            // share the static pointer.
            LatestEdition off(false);
            EXPECT_EQ(info.GetMenuSelection(), c.readOff);
        }
        LatestEdition on(true);
        EXPECT_EQ(info.GetMenuSelection(), c.readOn);
    }
}

TEST(ArcadeExtensionInfoTest, ItemsTitlesAndIconsByTheirRanges) {
    ArcadeExtensionInfo info;
    // The latest titles a fresh record has: all but 3000 + 0, 1, 12, 13, 24, 25, 36, 37, 48, 49.
    for (int32_t n = 0; n <= 60; ++n) {
        // The remainder test alone would also lock n = 60, since 60 % 12 is 0; the n > 49 in the
        // check below takes it out again, because title 3060 is open from the start.
        const bool locked = n % 12 == 0 || n % 12 == 1;
        EXPECT_EQ(info.IsLatestTitleUnlocked(3000 + n), !locked || n > 49) << n;
    }
    // Ids just outside 3000 to 3060 answer false instead of reaching past the set.
    EXPECT_FALSE(info.IsLatestTitleUnlocked(3061));
    EXPECT_FALSE(info.IsLatestTitleUnlocked(2999));
    info.SetLatestIconBit(2064, 1);
    info.SetLatestIconBit(2065, 1);  // ignored
    info.SetLatestTitleBit(3002, 0);
    info.SetLatestTitleBit(3000, 2);  // any value but 1 clears
    const struct {
        int32_t item;
        bool unlocked;
    } items[] = {{4000, true},  {5999, true},  {6000, false}, {3999, false}, {3002, false},
                 {3003, true},  {3060, true},  {3061, false}, {2064, true},  {2063, false},
                 {2065, false}, {1999, false}, {0, false}};
    // 4000 and 5999 count as unlocked although nothing was marked as obtained here, so this answer
    // does not rest on the obtained marks. 3002 is locked only because its bit was cleared above,
    // and 2064 is open only because its bit was set.
    for (const auto& c : items) EXPECT_EQ(info.IsExtItemUnlocked(c.item), c.unlocked) << c.item;
    const struct {
        int32_t title;
        bool available;
    } titles[] = {{4500, true}, {9000, true},   {3003, true},  {3002, false}, {3500, false},
                  {1000, true}, {1999, true},   {2064, true},  {2063, false}, {2500, false},
                  {999, false}};
    // Titles have wider ranges than items: 9000 is available while item 6000 is not unlocked, and
    // 1000 to 1999 need no bit. Title 2064 is available through the bit set with SetLatestIconBit.
    for (const auto& c : titles)
        EXPECT_EQ(info.IsExtTitleAvailable(c.title), c.available) << c.title;
}

TEST(ArcadeExtensionInfoTest, SeenMarksByTheirRanges) {
    ArcadeExtensionInfo info;
    // Titles with a mark are new until marked; the others are never new and are not marked.
    const struct {
        int32_t title;
        bool marked;
    } titles[] = {{4000, true},  {5999, true},  {6000, false}, {3000, true}, {3060, true},
                  {3061, false}, {2000, true},  {2063, true},  {2112, false}, {1000, true},
                  {1047, true},  {1048, false}, {1050, false}, {999, false}};
    // One record serves all rows, so no two marked rows may share a bit. A row for 2111 placed
    // before 1047 would make 1047 seen already.
    for (const auto& c : titles) {
        EXPECT_EQ(info.IsExtTitleNew(c.title), c.marked) << c.title;
        info.MarkExtTitleSeen(c.title);
        EXPECT_FALSE(info.IsExtTitleNew(c.title)) << c.title;
    }
    // Titles 1000..1047 share bits 64..111 with titles 2064..2111.
    ArcadeExtensionInfo shared;
    // Title 1000 maps to bit 1000 - 1000 + 64 = 64, and title 2064 to 2064 - 2000 = 64, so marking
    // one marks both. Title 2063 is bit 63 and stays new.
    shared.MarkExtTitleSeen(1000);
    EXPECT_FALSE(shared.IsExtTitleNew(2064));
    EXPECT_TRUE(shared.IsExtTitleNew(2063));
    EXPECT_TRUE(shared.GetTitleMarks().Test(64));
    EXPECT_TRUE(shared.IsExtTitleNew(1047));
    // The sharing works the other way as well: 2111 is bit 111, which is also 47 + 64 for title
    // 1047.
    shared.MarkExtTitleSeen(2111);
    EXPECT_FALSE(shared.IsExtTitleNew(1047));

    const struct {
        int32_t icon;
        bool marked;
    } icons[] = {{1000, true}, {1015, true},  {1016, false}, {2000, true},
                 {4020, true}, {4021, false}, {1999, false}, {0, false}};
    for (const auto& c : icons) {
        EXPECT_EQ(info.IsExtIconNew(c.icon), c.marked) << c.icon;
        info.MarkExtIconSeen(c.icon, 1);
        EXPECT_FALSE(info.IsExtIconNew(c.icon)) << c.icon;
    }
    // Unlike titles, icons take a value with the mark, and 0 makes a seen icon new again.
    info.MarkExtIconSeen(1015, 0);
    info.MarkExtIconSeen(2500, 1);
    info.MarkExtIconSeen(2500, 0);
    EXPECT_TRUE(info.IsExtIconNew(1015));
    EXPECT_TRUE(info.IsExtIconNew(2500));
}

TEST(ArcadeExtensionInfoTest, ObtainedItemsAreListedAscending) {
    ArcadeExtensionInfo info;
    // The offsets go in unsorted. 31 and 32 lie on either side of a word border, 0 and 1999 are
    // the ends of the set, and 2000 and -1 fall outside and are ignored. The list answers ids,
    // 4000 plus the offset.
    for (int32_t n : {1999, 0, 31, 32, 2000, -1}) info.SetObtained(n, true);
    EXPECT_EQ(info.GetObtainedItems(), (std::vector<int32_t>{4000, 4031, 4032, 5999}));
    EXPECT_TRUE(info.IsObtained(31));
    EXPECT_FALSE(info.IsObtained(2000));
    info.SetObtained(31, false);
    EXPECT_FALSE(info.IsObtained(31));
}

TEST(ArcadeExtensionInfoTest, TheEarlierFollowListIsEmptiedOnceASaveData) {
    ArcadeExtensionInfo info;
    GameEvents::Network::ReplayFollowerList list;
    list.SetEntry(2, {1, 77, 0x1122334455667788ull, true});
    info.SetFollowList(list);
    // The earlier list is read from a base part that holds an entry.
    Bytes base = Write(info, ArcadeExtensionInfo::kBaseBytes);
    // A 1 in the first word of an entry makes the reader count that entry, which gives the earlier
    // list something to lose.
    PutWord(&base, kBaseFollowAt, 1);
    ASSERT_TRUE(Read(info, base));
    ASSERT_EQ(info.GetEarlierFollowList().GetCount(), 1);
    // GetFollowInfo has a side effect: its first call empties the earlier list and raises
    // followFlag. That is why the count of 1 is checked before this line.
    EXPECT_EQ(info.GetFollowInfo(), list);
    EXPECT_EQ(info.GetEarlierFollowList().GetCount(), 0);
    EXPECT_EQ(info.GetVrimInfo().followFlag, 1);
    // Reading the base part again brings the earlier entry back but leaves followFlag raised, so
    // the next GetFollowInfo does not empty the list.
    ASSERT_TRUE(Read(info, base));
    info.GetFollowInfo();
    EXPECT_EQ(info.GetEarlierFollowList().GetCount(), 1) << "emptied a second time";
}

TEST(ArcadeExtensionInfoTest, StoredFormsRoundTripAtTheirSizes) {
    ArcadeExtensionInfo info;
    info.SetReplayChannelChoice(7);
    info.SetMenuSelection(80);
    // The values reach both ends of a signed byte, and the marks below use the last id of their
    // ranges, such as 2111, 2064 and 1999, so a set stored one word short would show.
    info.GetEditionParams(1).values = {-1, 5, 127, -128};
    info.GetParamList(0).value = -7;
    info.GetSearchHistory().Add("eve");
    info.GetSearchHistory().Add("adam");
    info.MarkExtTitleSeen(2111);
    info.MarkExtIconSeen(1003, 1);
    info.SetLatestIconBit(2064, 1);
    info.SetObtained(1999, true);
    info.MarkExtTitleSeen(3060);
    info.MarkExtIconSeen(4020, 1);
    info.SetTitle(3012);
    info.SetIcon(44);
    info.GetEditionRecord(1).points = 12345;
    info.GetEditionRecord(2).entries[43].grade = 6;
    // Called for its effect on followFlag, so the flag is raised before "VRI" is written.
    info.GetFollowInfo();

    // The capacity is larger than needed, so the size of 1734 comes from the record and not from
    // the end of the buffer.
    const Bytes base = Write(info, 2000);
    ASSERT_EQ(base.size(), 1734u);
    EXPECT_EQ(base[0], 11);
    EXPECT_EQ(base[kBaseHistoryAt], 33) << "each history text is a 33-byte blob";
    // The newest text comes first: "adam" was added after "eve". The blob's length word takes the
    // four bytes before it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&base[kBaseHistoryAt + 4])), "adam");
    // Bit sets: the count byte, then the words, bit 32i + j in bit j of word i.
    EXPECT_EQ(base[kBaseTitleMarksAt], 4);
    // 111 = 3 * 32 + 15, so the bit is in word 3, twelve bytes after the count byte, and bit 15 is
    // the top bit of that word's second byte.
    EXPECT_EQ(base[kBaseTitleMarksAt + 1 + 12 + 1], 0x80);  // bit 111
    EXPECT_EQ(base[kBaseLatestIconsAt], 3);
    EXPECT_EQ(base[kBaseLatestIconsAt + 1 + 8], 1);  // bit 64
    ArcadeExtensionInfo::VrimInfo& vrim = info.GetVrimInfo();
    const Bytes vri = Write(vrim, 1235);
    ASSERT_EQ(vri.size(), 1235u);
    EXPECT_EQ(vri[kVriExtraItemsAt], 63);
    // 2000 bits need 63 words; 1999 = 62 * 32 + 15 falls in the last one.
    EXPECT_EQ(vri[kVriExtraItemsAt + 1 + 62 * 4 + 1], 0x80);  // bit 1999
    EXPECT_EQ(vri[kVriLatestTitlesAt], 2);
    // These are the defaults of a fresh record as bytes: 0xFC clears bits 0 and 1, 0xCF clears 12
    // and 13, and the pattern repeats every 24 bits. The last byte, 0x1F, holds bits 56 to 60.
    EXPECT_EQ(Bytes(vri.begin() + kVriLatestTitlesAt + 1, vri.begin() + kVriLatestTitlesAt + 9),
              (Bytes{0xFC, 0xCF, 0xFF, 0xFC, 0xCF, 0xFF, 0xFC, 0x1F}));

    std::vector<SerialObject*> records;
    info.RegisterRecords(&records);
    const std::vector<std::pair<const char*, size_t>> expected = {
        {"VRI", 1235}, {"VFI", 100}, {"CUS", 1}, {"CRE", 1}, {"SIS", 55}, {"RPR", 55}};
    ASSERT_EQ(records.size(), expected.size());
    ArcadeExtensionInfo loaded;
    std::vector<SerialObject*> into;
    loaded.RegisterRecords(&into);
    // Records are paired by index, so both objects must register theirs in the same order. Each is
    // written into a buffer of exactly the size its header names, which fails if the header is too
    // small.
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_STREQ(records[i]->GetHeader().GetTag(), expected[i].first);
        const Bytes bytes = Write(*records[i], records[i]->GetHeader().GetSize());
        EXPECT_EQ(bytes.size(), expected[i].second) << expected[i].first;
        ASSERT_TRUE(Read(*into[i], bytes)) << expected[i].first;
    }
    // The value -7 is stored as its low byte: 256 - 7 = 249, or 0xF9.
    EXPECT_EQ(Write(*into[2], 1), (Bytes{0xF9}));
    // The base part is read after the six records, and the checks below show that neither reading
    // undoes the other.
    ASSERT_TRUE(Read(loaded, base));
    EXPECT_EQ(Write(loaded, 2000), base);
    EXPECT_EQ(Write(loaded.GetVrimInfo(), 1235), vri);
    EXPECT_EQ(loaded.GetParamList(0).value, -7);
    EXPECT_EQ(loaded.GetEditionParams(1).values[3], -128);
    // No option source is installed in this test, and the latest choice is still the one that
    // answers.
    EXPECT_EQ(loaded.GetTitle(), 3012);
    EXPECT_EQ(loaded.GetEditionRecord(2).entries[43].grade, 6);
    EXPECT_EQ(loaded.GetSearchHistory().GetAt(1), std::string("eve"));
}

TEST(ArcadeExtensionInfoTest, ABasePartOfAnotherFormatKeepsEveryValue) {
    ArcadeExtensionInfo info;
    info.SetReplayChannelValue(17);
    info.SetTitle(22);
    Bytes base = Write(info, 2000);
    base[0] = 10;
    ArcadeExtensionInfo loaded;
    loaded.SetTitle(5);
    // A different format number is no failure: the read succeeds but takes nothing over, so 17 and
    // 22 are dropped and the target keeps its default 3000 and its own title 5.
    ASSERT_TRUE(Read(loaded, base));
    EXPECT_EQ(loaded.GetReplayChannelValue(), 3000);
    EXPECT_EQ(loaded.GetEarlierTitle(), 5);
    // A short part fails.
    base[0] = 11;
    // One byte less than the full 1734.
    base.resize(1733);
    EXPECT_FALSE(Read(loaded, base));
}

TEST(ArcadeExtensionInfoTest, ACountAboveItsSetOrAnIdBlobOfAnotherLengthFailsTheRecord) {
    ArcadeExtensionInfo info;
    const Bytes base = Write(info, 2000);
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
        bool read;
    } cases[] = {
        {"title marks of five words", kBaseTitleMarksAt, 5, false},
        {"title marks of four words", kBaseTitleMarksAt, 4, true},
        {"latest icons of 255 words", kBaseLatestIconsAt, 255, false},
        {"an id blob of 9 bytes", kBaseFollowAt + 8, 9, false},
        {"an id blob of 7 bytes", kBaseFollowAt + 8, 7, false},
    };
    // Each case changes one byte of a good base part. The row with four words writes the proper
    // count and shows that the patching itself does not cause the failures.
    for (const auto& c : cases) {
        Bytes bytes = base;
        bytes[c.at] = c.value;
        ArcadeExtensionInfo loaded;
        EXPECT_EQ(Read(loaded, bytes), c.read) << c.what;
    }
    // A shorter count reads the words it names; the set's other words read as 0, and the set
    // keeps only its own bits.
    ArcadeExtensionInfo::VrimInfo vrim;
    Bytes vri = Write(vrim, 1235);
    vri[kVriLatestTitlesAt] = 1;
    // Removes the second word, the four bytes after the count byte and first word, so the fields
    // behind the set still line up with the shorter count.
    vri.erase(vri.begin() + kVriLatestTitlesAt + 5, vri.begin() + kVriLatestTitlesAt + 9);
    ASSERT_TRUE(Read(vrim, vri));
    EXPECT_TRUE(vrim.latestTitles.Test(31));
    // Bit 34 was set in this same object before the read, so a false here proves that the unnamed
    // word is cleared and not left as it was.
    EXPECT_FALSE(vrim.latestTitles.Test(34));
    SavedBitSet<61> set;
    Bytes words = {2, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    Cmn::Deserializer reader;
    reader.Attach(words.data(), static_cast<int32_t>(words.size()));
    ASSERT_EQ(set.Read(reader), 1);
    EXPECT_TRUE(set.Test(60));
    EXPECT_FALSE(set.Test(61));
    // The second word covers bits 32 to 60, which is 29 bits, so 0xFFFFFFFF is cut to 0x1FFFFFFF.
    EXPECT_EQ(set.GetWord(1), 0x1FFFFFFFu);
}

TEST(ArcadeExtensionInfoTest, AResetKeepsTheSetsListsAndTheLatestRecord) {
    ArcadeExtensionInfo info;
    info.SetReplayChannelChoice(4);
    info.GetEditionParams(0).values[0] = 9;
    info.GetParamList(1).value = 1;
    info.GetSearchHistory().Add("x");
    info.SetOneTimeFlag(1, 1);
    info.MarkExtTitleSeen(2000);
    info.SetLatestIconBit(2001, 1);
    info.MarkExtIconSeen(1001, 1);
    // Two calls fill both choices: 3014 goes to the latest title and 8 to the earlier one, which
    // Reset has to bring back to 0.
    info.SetTitle(3014);
    info.SetTitle(8);
    info.GetEditionRecord(1).points = 5;
    info.GetEditionRecord(2).points = 6;
    GameEvents::Network::ReplayFollowerList list;
    list.SetEntry(0, {1, 0, 99, true});
    info.SetFollowList(list);
    info.GetVrimInfo().SetLoaded(1);
    info.Reset();
    EXPECT_EQ(info.GetReplayChannelChoice(), 1);
    EXPECT_EQ(info.GetEditionParams(0).values[0], 2);
    EXPECT_EQ(info.GetSearchHistory().GetCount(), 0);
    EXPECT_EQ(info.GetOneTimeFlag(1), 0);
    EXPECT_EQ(info.GetEarlierTitle(), 0);
    EXPECT_EQ(info.GetEditionRecord(1).points, 0u);
    // The loaded mark is dropped although the values of "VRI" stay, as the checks below show.
    EXPECT_EQ(info.GetVrimInfo().IsLoaded(), 0);
    // Kept:
    EXPECT_EQ(info.GetParamList(1).value, 1);
    EXPECT_FALSE(info.IsExtTitleNew(2000));
    EXPECT_TRUE(info.IsExtItemUnlocked(2001));
    EXPECT_FALSE(info.IsExtIconNew(1001));
    EXPECT_EQ(info.GetEditionRecord(2).points, 6u);
    EXPECT_EQ(info.GetFollowInfo(), list);
    // Clearing "VRI" (its read failed) keeps its values too.
    info.GetVrimInfo().Clear();
    EXPECT_EQ(info.GetEditionRecord(2).points, 6u);
}

}  // namespace
}  // namespace Prelk::Game
