// The unlock data: item kinds, the title and icon tables at every edge of their runs, colours and
// appeals by sort key, completion shares, seen marks and the stored form.
#include "data/records/unlock_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/records/roster_facts.h"

namespace Prelk::Game {
namespace {

// Rows pair the last item of one range with the first of the next, so a bound moved by one fails:
// 280 is kind 1 and 281 is kind 2. Kinds do not rise with the items, as 1095 is kind 7 but 1264 is
// kind 6. Items in the gaps, past the last range or below 0 give -1.
TEST(UnlockDataTest, EveryItemHasTheKindOfItsRange) {
    const struct {
        int32_t item, kind;
    } cases[] = {{0, 0},      {1, 1},       {280, 1},     {281, 2},     {595, 2},   {596, 3},
                 {597, 4},    {598, 5},     {599, 5},     {600, 7},     {1095, 7},  {1096, 8},
                 {1263, 8},   {1264, 6},    {1265, -1},   {1999, -1},   {2000, 10}, {2063, 10},
                 {2064, -1},  {2999, -1},   {3000, 11},   {3060, 11},   {3061, -1}, {4000, -1},
                 {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(GetUnlockKind(c.item), c.kind) << c.item;
}

// Both ends of every run (and one inside the long ones).
TEST(UnlockDataTest, TheTitleTableByItsRuns) {
    // Between the shared runs the rows fit a fixed distance from title to item: titles 1 to 25 add
    // 599, 182 to 604 add 460 and 615 to 644 add 451. Title 0 gives -1 but a number outside the
    // table gives -2, so the two answers must stay distinct.
    const struct {
        int32_t title, item;
    } cases[] = {
        {0, -1},     {1, 600},     {25, 624},    {26, 624},    {30, 624},   {31, 625},
        {36, 625},   {37, 626},    {42, 626},    {43, 627},    {48, 627},   {49, 628},
        {58, 628},   {59, 629},    {68, 629},    {69, 630},    {78, 630},   {79, 631},
        {88, 631},   {89, 632},    {98, 632},    {99, 633},    {108, 633},  {109, 634},
        {118, 634},  {119, 635},   {128, 635},   {129, 636},   {138, 636},  {139, 637},
        {148, 637},  {149, 638},   {159, 638},   {160, 639},   {164, 639},  {165, 640},
        {176, 640},  {177, 641},   {181, 641},   {182, 642},   {400, 860},  {604, 1064},
        {605, 1064}, {608, 1064},  {609, 1065},  {614, 1065},  {615, 1066}, {644, 1095},
        {645, -2},   {-1, -2},
    };
    for (const auto& c : cases) EXPECT_EQ(GetTitleUnlockItem(c.title), c.item) << c.title;
}

TEST(UnlockDataTest, TheIconTableByItsRuns) {
    // Icons 11 to 165 fit item = icon + 1086, so 100 gives 1186. After that the runs are ten icons
    // long from 175 and twelve long from 215, and icon 299 has the last item to itself.
    const struct {
        int32_t icon, item;
    } cases[] = {
        {0, -1},     {1, 1096},   {10, 1096},  {11, 1097},  {100, 1186}, {165, 1251},
        {166, 1251}, {174, 1251}, {175, 1252}, {184, 1252}, {185, 1253}, {194, 1253},
        {195, 1254}, {204, 1254}, {205, 1255}, {214, 1255}, {215, 1256}, {226, 1256},
        {227, 1257}, {238, 1257}, {239, 1258}, {250, 1258}, {251, 1259}, {262, 1259},
        {263, 1260}, {274, 1260}, {275, 1261}, {286, 1261}, {287, 1262}, {298, 1262},
        {299, 1263}, {300, -2},
    };
    for (const auto& c : cases) EXPECT_EQ(GetIconUnlockItem(c.icon), c.item) << c.icon;
}

TEST(UnlockDataTest, ColoursAndAppealsFollowTheirItemsByTheFightersSortKey) {
    // The sort key differs from the index for fighters 19 to 26 (20 has key 19).
    RosterFacts::InstallSortKey([](int32_t f) { return f == 20 ? 19 : f == 19 ? 25 : f; });
    UnlockData unlock;
    // On fresh data fighter 20 has colour slots 0, 1, 10 and 11 open, while 2 and 9 wait for an
    // item. Slot 0 is the one tested appeal of that fighter that starts open. Fighters 44 and -1
    // are refused even for slot 0.
    const struct {
        int32_t fighter, slot;
        bool colour, appeal;
    } fresh[] = {{20, 0, true, true},   {20, 1, true, false},  {20, 2, false, false},
                 {20, 9, false, false}, {20, 10, true, false}, {20, 11, true, false},
                 {20, 12, false, false}, {20, -1, false, false}, {40, 5, true, true},
                 {35, 9, true, true},   {44, 0, false, false}, {-1, 0, false, false}};
    for (const auto& c : fresh) {
        EXPECT_EQ(unlock.IsColorUnlocked(c.fighter, c.slot), c.colour) << c.fighter << " " << c.slot;
        EXPECT_EQ(unlock.IsAppealUnlocked(c.fighter, c.slot), c.appeal) << c.fighter << " " << c.slot;
    }
    // Colour slots from 2 up take eight items per sort key and appeal slots from 1 up take nine,
    // after item 280. With key 19 these are items 156 and 458; using the index 20 instead would
    // give 164 and 467, and the checks below would fail.
    unlock.SetItem(8 * 19 + 5 - 1, true);
    unlock.SetItem(280 + 9 * 19 + 7, true);
    EXPECT_TRUE(unlock.IsColorUnlocked(20, 5));
    EXPECT_FALSE(unlock.IsColorUnlocked(20, 6));
    EXPECT_TRUE(unlock.IsAppealUnlocked(20, 7));
    EXPECT_FALSE(unlock.IsColorUnlocked(19, 5)) << "fighter 19 has another key";
    // The installed function belongs to RosterFacts and not to `unlock`, so without this line the
    // swapped keys would outlast the test.
    RosterFacts::InstallSortKey(nullptr);
}

TEST(UnlockDataTest, CompletionCountsAvailableTitlesAndIcons) {
    UnlockData unlock;
    EXPECT_EQ(unlock.GetTitleCompletion(), 0.0f);
    EXPECT_EQ(unlock.GetIconCompletion(), 0.0f);
    // Item 624 opens titles 25..30, item 1096 icons 1..10.
    unlock.SetItem(624, true);
    unlock.SetItem(1096, true);
    // The divisors are the counted entries, titles 1 to 614 and icons 1 to 299; entry 0 has no
    // item and is left out.
    EXPECT_FLOAT_EQ(unlock.GetTitleCompletion(), 6.0f / 614.0f);
    EXPECT_FLOAT_EQ(unlock.GetIconCompletion(), 10.0f / 299.0f);
    // Items 1066.. open titles 615 and above, which are not counted.
    unlock.SetItem(1066, true);
    EXPECT_FLOAT_EQ(unlock.GetTitleCompletion(), 6.0f / 614.0f);
    // Item 1066 is still set from above, so this also shows that the share stops at 1. An equal
    // count and divisor divide to exactly 1.0f, which is why EXPECT_EQ is enough here.
    for (int32_t item = 600; item <= 1065; ++item) unlock.SetItem(item, true);
    for (int32_t item = 1096; item <= 1263; ++item) unlock.SetItem(item, true);
    EXPECT_EQ(unlock.GetTitleCompletion(), 1.0f);
    EXPECT_EQ(unlock.GetIconCompletion(), 1.0f);
}

TEST(UnlockDataTest, SeenMarksAndTheStoredForm) {
    UnlockData unlock;
    EXPECT_TRUE(unlock.IsMarkSet(UnlockData::kTitleMarkBase));
    EXPECT_TRUE(unlock.IsMarkSet(UnlockData::kIconMarkBase));
    EXPECT_TRUE(unlock.IsNoticeNew(0));
    EXPECT_TRUE(unlock.IsNoticeNew(1));
    EXPECT_FALSE(unlock.IsNoticeNew(2));
    unlock.MarkNoticeSeen(1);
    unlock.MarkNoticeSeen(2);  // not a notice
    unlock.MarkLastMarkSeen();
    unlock.SetFlag(1264, 1);
    unlock.GetExtensionFlag().value = 1;
    std::vector<uint8_t> bytes(UnlockData::kStoredBytes + 1, 0xEE);
    Cmn::Serializer writer;
    writer.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(unlock.Serialize(writer), 1);
    // The form is 1265 flag bytes, for items 0 to 1264, followed by 948 mark bytes, which makes
    // 2213. The last mark is therefore at offset 1265 + 947 = 2212.
    EXPECT_EQ(writer.GetPosition(), 2213);
    EXPECT_EQ(bytes[1264], 1);
    EXPECT_EQ(bytes[1265 + 1], 1);
    EXPECT_EQ(bytes[1265 + 2], 1);
    EXPECT_EQ(bytes[1265 + 3], 0);
    EXPECT_EQ(bytes[1265 + 947], 1);
    // A mark byte with bit 0 clear is not seen, whatever else it holds; a flag byte other than
    // 0 is unlocked.
    bytes[1265 + 1] = 0xFE;
    bytes[7] = 0x40;
    UnlockData read;
    Cmn::Deserializer reader;
    reader.Attach(bytes.data(), 2213);
    ASSERT_EQ(read.Deserialize(reader), 1);
    EXPECT_TRUE(read.IsNoticeNew(1));
    EXPECT_TRUE(read.IsItemSet(7));
    EXPECT_FALSE(read.IsLastMarkNew());
    EXPECT_EQ(read.GetExtensionFlag().value, 0) << "stored elsewhere";
    read.Reset();
    EXPECT_FALSE(read.IsItemSet(1264));
    EXPECT_TRUE(read.IsLastMarkNew());
    EXPECT_TRUE(read.IsMarkSet(UnlockData::kIconMarkBase));
    // One byte short of the form is refused.
    reader.Attach(bytes.data(), 2212);
    EXPECT_EQ(read.Deserialize(reader), 0);
}

}  // namespace
}  // namespace Prelk::Game
