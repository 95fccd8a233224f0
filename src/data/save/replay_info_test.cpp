/*
 * Checks the stored form of replay slots, of the slot list and of the extra record by writing them
 * to byte vectors, patching chosen offsets and loading the result into other objects. The patches
 * rely on fixed sizes, an 8-byte list head and 125 bytes per slot, which the first test pins down.
 * Where both records are loaded the list goes first, because the extra record completes slots that
 * are already there. The last test fills meta info from a battle and the clock, without any stored
 * bytes.
 */
#include "data/save/replay_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace Prelk::Game {
namespace {

// The default room is more than twice the largest record written here, the 37508-byte list, and
// the vector is then cut to the writer's position, so its size is the stored size. The checks are
// EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
template <class T>
std::vector<uint8_t> Bytes(const T& record, size_t room = 80000) {
    std::vector<uint8_t> out(room);
    Cmn::Serializer w;
    EXPECT_EQ(w.Attach(out.data(), static_cast<int32_t>(out.size())), 1);
    EXPECT_EQ(w.Write(record), 1);
    out.resize(static_cast<size_t>(w.GetPosition()));
    return out;
}

// A refused buffer and a refused record both give 0. Bytes left over after the record are not an
// error, which the test with a lowered slot count depends on.
template <class T>
int Load(T* record, const std::vector<uint8_t>& bytes) {
    Cmn::Deserializer r;
    if (r.Attach(bytes.data(), static_cast<int32_t>(bytes.size())) == 0) return 0;
    return r.Read(*record);
}

// The value is copied in the host's byte order, which matches the stored low-byte-first order on a
// little-endian machine.
void PutU32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    std::memcpy(b->data() + at, &v, 4);
}

// A slot with every field set.
ReplayInfo Filled(int32_t file) {
    ReplayInfo info(file);
    info.state = 1;
    // The CRC varies with the file number, so a test can tell which slot's contents it got back.
    info.crc = 0xA1B2C3D4u + static_cast<uint32_t>(file);
    info.size = 40000;
    info.time = 1700000000;
    info.flag = 3;
    info.SetName("Round one");
    info.meta.setting1 = 14;
    info.meta.setting2 = 6;
    info.meta.setting3 = 2;
    info.meta.SetDate(1700000000);
    // A negative number, a short above 0x7FFF and the last of the six bytes would show a lost
    // sign, a narrowed value or a short copy.
    info.meta.players[0].value1 = -5;
    info.meta.players[1].short2 = 0xBEEF;
    info.meta.players[1].bytes[5] = 9;
    // 4 and 13 differ from each other and from setting 1, which is 14, so a test can see where a
    // per-player byte came from.
    info.meta.perPlayer[0] = 4;
    info.meta.perPlayer[1] = 13;
    return info;
}

// A list of 310 slots, `used` of them filled.
ReplayInfoList ListWith(const std::vector<int32_t>& used) {
    ReplayInfoList list;
    list.Reset(kReplaySlots);
    for (int32_t slot : used) {
        ReplayInfo info = Filled(slot);
        // Set by hand because the constructor leaves the position at -1 and SetInfo copies it as
        // it is.
        info.listPosition = slot;
        list.SetInfo(slot, info);
    }
    return list;
}

// Offsets in a serialised list: the 8-byte head, then 125 bytes per slot.
size_t SlotAt(int32_t slot) {
    // The file number is a slot's first field, so this offset addresses it directly: slot 5 starts
    // at 8 + 625 = 633.
    return 8 + static_cast<size_t>(slot) * kReplayInfoBytes;
}

TEST(ReplayInfoTest, RecordsHaveTheirStoredSizes) {
    ReplayDataMetaInfo::Player player;
    EXPECT_EQ(Bytes(player).size(), static_cast<size_t>(kReplayPlayerBytes));
    EXPECT_EQ(Bytes(ReplayDataMetaInfo()).size(), 78u);
    EXPECT_EQ(Bytes(Filled(5)).size(), 125u);
    const ReplayInfoList list = ListWith({0, 299, 305});
    const std::vector<uint8_t> listed = Bytes(list);
    ASSERT_EQ(listed.size(), 37508u);
    EXPECT_EQ(listed[0], 1);  // version 1.0
    EXPECT_EQ(listed[2], 0);
    EXPECT_EQ(listed[4], 44);  // count 300 (0x12C)
    EXPECT_EQ(listed[5], 1);

    // The serializer takes a pointer to a list it may change, so a const list cannot be passed.
    ReplayInfoList copy = list;
    ReplayInfoList::VRIMParamSerializer extra(&copy);
    EXPECT_EQ(Bytes(extra).size(), 1870u);
    EXPECT_LE(Bytes(extra).size(), extra.GetHeader().GetSize());
}

TEST(ReplayInfoTest, ASlotReadsBackEveryFieldButItsPosition) {
    const ReplayInfo written = Filled(17);
    ReplayInfo read(0);
    // 99 is a value that the written slot does not have, so it survives only if the load leaves
    // the position alone.
    read.listPosition = 99;
    ASSERT_EQ(Load(&read, Bytes(written)), 1);
    EXPECT_EQ(read.listPosition, 99);
    EXPECT_EQ(read.fileNumber, 17);
    EXPECT_EQ(read.state, 1);
    EXPECT_EQ(read.crc, written.crc);
    EXPECT_EQ(read.size, 40000u);
    EXPECT_EQ(read.time, 1700000000);
    EXPECT_EQ(read.flag, 3);
    EXPECT_STREQ(read.name, "Round one");
    EXPECT_EQ(read.meta.players[0].value1, -5);
    EXPECT_EQ(read.meta.players[1].short2, 0xBEEF);
    EXPECT_EQ(read.meta.players[1].bytes[5], 9);
    // Filled sets no user id, yet the flag reads as true, because the writer stores 8 bytes of id
    // in any case and the reader goes by the length.
    EXPECT_TRUE(read.meta.players[0].userIdSet);
    // Writing the slot again compares the stored fields that have no check of their own above,
    // such as the date and the settings.
    EXPECT_EQ(Bytes(read), Bytes(written));
}

TEST(ReplayInfoTest, NamesKeepTwentyBytesAndANul) {
    const struct {
        const char* what;
        uint32_t blobLength;
        std::string text;
        std::string expected;
    } cases[] = {
        {"a blob of 30 bytes", 30, std::string(30, 'n'), std::string(20, 'n')},
        {"21 bytes without a NUL", 21, std::string(21, 'm'), std::string(20, 'm')},
        {"stops at a NUL", 21, std::string("ab\0cd", 5) + std::string(16, 'x'), "ab"},
        {"an empty blob", 0, "", ""},
    };
    for (const auto& c : cases) {
        // The slot's fixed fields, then the name blob as the case has it, then a meta info.
        std::vector<uint8_t> bytes(4 + 1 + 4 + 4 + 8 + 1);
        // One length byte and three zeros make the 4-byte length, low byte first, which works for
        // lengths below 256.
        bytes.push_back(static_cast<uint8_t>(c.blobLength));
        bytes.insert(bytes.end(), 3, 0);
        std::string blob = c.text;
        blob.resize(c.blobLength, '\0');
        bytes.insert(bytes.end(), blob.begin(), blob.end());
        const std::vector<uint8_t> meta = Bytes(ReplayDataMetaInfo());
        bytes.insert(bytes.end(), meta.begin(), meta.end());
        ReplayInfo read(0);
        // The earlier name is longer than "ab", so characters left behind by a load would show in
        // the comparison.
        read.SetName("previous");
        ASSERT_EQ(Load(&read, bytes), 1) << c.what;
        EXPECT_EQ(std::string(read.name), c.expected) << c.what;
        EXPECT_EQ(read.name[kReplayNameLength], '\0') << c.what;
    }
    ReplayInfo set(0);
    set.SetName(std::string(25, 'z').c_str());
    EXPECT_EQ(std::string(set.name), std::string(20, 'z'));
}

TEST(ReplayInfoTest, EqualityIsByCrc) {
    ReplayInfo a(3), b(200);
    // Equality looks at the CRC alone, so the different file numbers 3 and 200 do not matter.
    EXPECT_TRUE(a.Equals(b));  // two different empty slots, both CRC 0
    EXPECT_FALSE(a.NotEquals(b));
    b.crc = 1;
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.NotEquals(b));
    EXPECT_TRUE(b.Equals(b));
}

TEST(ReplayInfoTest, AListOfOneHundredTwentyLeavesTheRestEmpty) {
    // Slot 150 is filled in the bytes but lies past the count of 120 patched in below, so it must
    // not reach the list.
    std::vector<uint8_t> bytes = Bytes(ListWith({0, 119, 150}));
    PutU32(&bytes, 4, 120);
    ReplayInfoList read = ListWith({200, 305});  // what a load clears first
    // A load leaves the slots past the count as they are; without this call slots 200 and 305
    // would still be filled.
    read.Clear();
    ASSERT_EQ(Load(&read, bytes), 1);
    EXPECT_EQ(read.GetSlot(0)->state, 1);
    EXPECT_EQ(read.GetSlot(119)->state, 1);
    for (int32_t slot = 120; slot < kReplaySlots; ++slot) {
        ASSERT_EQ(read.GetSlot(slot)->state, 0) << slot;
        ASSERT_EQ(read.GetSlot(slot)->fileNumber, slot) << slot;
        ASSERT_EQ(read.GetSlot(slot)->listPosition, slot) << slot;
    }
    // Written again: still 300 slots, though the list holds 310.
    EXPECT_EQ(Bytes(read).size(), 37508u);
    EXPECT_EQ(read.GetMajor(), 1);
}

TEST(ReplayInfoTest, HostileListsAreRefused) {
    const std::vector<uint8_t> good = Bytes(ListWith({0, 5}));
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        // A patch covers four bytes, so at offset 0 it sets major and minor together: 0x00010001
        // is version 1.1 and 1 is the 1.0 already there. Count 0 is accepted because the untouched
        // slots still name distinct files. The count with the top bit set would pass as a negative
        // number if it were compared as signed.
        bool accepted;
    } const cases[] = {
        {"as written", 0, 1, true},
        {"version 1.1", 0, 0x00010001, false},
        {"version 2.0", 0, 0x00000002, false},
        {"count 0", 4, 0, true},
        {"count 301", 4, 301, false},
        {"count with the top bit", 4, 0x80000001u, false},
        {"a file of 309", SlotAt(5), 309, false},  // slot 309 still names it
        {"a file of 310", SlotAt(5), 310, false},
        {"a negative file", SlotAt(5), 0xFFFFFFFFu, false},
        {"one file twice", SlotAt(5), 0, false},
        {"two slots swapped", SlotAt(5), 6, false},  // 6 is still slot 6's
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        PutU32(&bytes, c.at, c.value);
        // Each case gets a new list, since a refused load may already have changed some slots.
        ReplayInfoList read;
        read.Reset(kReplaySlots);
        EXPECT_EQ(Load(&read, bytes), c.accepted ? 1 : 0) << c.what;
    }
    // A permutation within the files is a list a sort made.
    std::vector<uint8_t> swapped = good;
    // Changing both slots keeps every file named once, unlike the case above that changes slot 5
    // alone.
    PutU32(&swapped, SlotAt(5), 6);
    PutU32(&swapped, SlotAt(6), 5);
    ReplayInfoList read;
    read.Reset(kReplaySlots);
    EXPECT_EQ(Load(&read, swapped), 1);
    // A list of fewer slots than the count refuses it.
    ReplayInfoList small;
    // The count of 300 is within the format's limit, so it is the list's own 100 slots that refuse
    // it.
    small.Reset(100);
    EXPECT_EQ(Load(&small, good), 0);
}

TEST(ReplayInfoTest, TheExtraRecordHoldsTheLastTenSlotsAndThePerPlayerBytes) {
    ReplayInfoList source = ListWith({3, 300, 309});
    // 21 replaces the 4 from Filled, so the value found after loading can only have come from this
    // record.
    source.GetSlot(3)->meta.perPlayer[0] = 21;
    ReplayInfoList::VRIMParamSerializer writer(&source);
    const std::vector<uint8_t> extra = Bytes(writer);

    // A format-1 slot in the list: its per-player bytes come from setting 1 and stay.
    ReplayInfoList list = ListWith({3, 4});
    // The slot is written as format 1 with bytes 4 and 13, which "LIST" does not store; on loading
    // both become setting 1, 14.
    list.GetSlot(4)->meta.formatVersion = 1;
    ReplayInfoList loaded;
    loaded.Reset(kReplaySlots);
    ASSERT_EQ(Load(&loaded, Bytes(list)), 1);
    EXPECT_EQ(loaded.GetSlot(4)->meta.perPlayer[0], 14);
    EXPECT_EQ(loaded.GetSlot(4)->meta.perPlayer[1], 14);
    EXPECT_EQ(loaded.GetSlot(3)->meta.perPlayer[0], 0);  // not in "LIST"

    ReplayInfoList::VRIMParamSerializer reader(&loaded);
    ASSERT_EQ(Load(&reader, extra), 1);
    EXPECT_EQ(loaded.GetSlot(300)->state, 1);
    EXPECT_EQ(loaded.GetSlot(309)->crc, Filled(309).crc);
    // The position is not in the record; it is the one that the loaded list's own slot 300 already
    // had.
    EXPECT_EQ(loaded.GetSlot(300)->listPosition, 300);
    EXPECT_EQ(loaded.GetSlot(3)->meta.perPlayer[0], 21);
    EXPECT_EQ(loaded.GetSlot(3)->meta.perPlayer[1], 13);
    // The record holds zeros for slot 4, which is empty in the source, and they are passed over.
    EXPECT_EQ(loaded.GetSlot(4)->meta.perPlayer[0], 14);  // format 1 keeps setting 1
    EXPECT_EQ(loaded.GetSlot(309)->meta.perPlayer[1], 13);

    reader.Reset();
    EXPECT_EQ(loaded.GetSlot(300)->state, 0);
    EXPECT_EQ(loaded.GetSlot(309)->fileNumber, 309);
    EXPECT_EQ(loaded.GetSlot(3)->state, 1);
}

TEST(ReplayInfoTest, AnExtraRecordNamingAnotherSlotsFileChangesNothing) {
    ReplayInfoList source = ListWith({300});
    // Slots 300, 7 and 70 exchange files in a ring (7, 70, 300), so the source list as a whole has
    // distinct files. The record carries slot 300 but not the file numbers of 7 and 70, so in the
    // other list file 7 is named twice.
    source.GetSlot(300)->fileNumber = 7;  // slot 7 of "LIST" names file 7 too
    source.GetSlot(7)->meta.perPlayer[0] = 99;
    source.GetSlot(7)->fileNumber = 70;
    source.GetSlot(70)->fileNumber = 300;
    ReplayInfoList::VRIMParamSerializer writer(&source);
    const std::vector<uint8_t> extra = Bytes(writer);
    ReplayInfoList loaded = ListWith({7});
    ReplayInfoList::VRIMParamSerializer reader(&loaded);
    EXPECT_EQ(Load(&reader, extra), 0);
    EXPECT_EQ(loaded.GetSlot(300)->state, 0);
    EXPECT_EQ(loaded.GetSlot(300)->fileNumber, 300);
    // The record holds 99 for this byte, so finding 4 shows that the pairs were not applied before
    // the refusal.
    EXPECT_EQ(loaded.GetSlot(7)->meta.perPlayer[0], 4);  // the bytes stay as the list had them
}

TEST(ReplayInfoTest, FilledFromABattleAndTheClock) {
    ReplayPlayerInfo pair[2];
    pair[0].iconId = 11;
    pair[0].titleId = 12;
    pair[0].commentId = 13;
    pair[0].memberValue = 14;
    pair[0].mainFighter = 15;
    pair[0].fighterByte = 16;
    pair[0].kindPoints = 1000;
    pair[0].fighterValue = 2000;
    // More than one byte wide, so the 0x34 expected below shows that the low byte is the one kept.
    pair[0].fighterRecordValue = 0x1234;
    pair[0].totalBattles = 3000;
    // Eight different bytes make the order in userId visible.
    pair[0].userId = 0x0102030405060708ull;
    pair[0].userIdSet = true;
    ReplayBattleRecord battle;
    battle.regulationId = 14;
    battle.modeByte = 7;
    battle.battleKind = 2;
    battle.fighters[0] = 5;
    battle.fighters[1] = 43;
    battle.playerRegulationIds[0] = 13;
    battle.playerRegulationIds[1] = 4;
    ReplayDataMetaInfo meta;
    // The clock is read on both sides of the call, because the minute may change during it; a
    // match with either time passes.
    const std::time_t before = std::time(nullptr);
    meta.SetFromBattle(pair, battle);
    const std::time_t after = std::time(nullptr);
    const ReplayDataMetaInfo::Player& p = meta.players[0];
    EXPECT_EQ(p.value1, 1000);
    EXPECT_EQ(p.value2, 2000);
    EXPECT_EQ(p.value3, 3000);
    EXPECT_EQ(p.short1, 11);
    EXPECT_EQ(p.short2, 12);
    EXPECT_EQ(std::vector<uint8_t>(p.bytes, p.bytes + 6),
              (std::vector<uint8_t>{5, 14, 15, 16, 0x34, 13}));
    EXPECT_EQ(p.userId[0], 0x08);
    EXPECT_EQ(p.userId[7], 0x01);
    EXPECT_TRUE(p.userIdSet);
    EXPECT_EQ(meta.players[1].bytes[0], 43);
    EXPECT_FALSE(meta.players[1].userIdSet);
    EXPECT_EQ(meta.formatVersion, 2);
    EXPECT_EQ(meta.setting1, 14);
    EXPECT_EQ(meta.setting2, 7);
    EXPECT_EQ(meta.setting3, 2);
    EXPECT_EQ(meta.perPlayer[0], 13);
    EXPECT_EQ(meta.perPlayer[1], 4);
    // The date is now's, in UTC.
    bool matches = false;
    for (std::time_t t : {before, after}) {
        std::tm utc{};
        gmtime_r(&t, &utc);
        matches = matches || (meta.year == utc.tm_year + 1900 && meta.month == utc.tm_mon + 1 &&
                              meta.day == utc.tm_mday && meta.hour == utc.tm_hour &&
                              meta.minute == utc.tm_min);
    }
    EXPECT_TRUE(matches);

    // A fixed time checks the fields exactly, including the offsets of year and month, without
    // depending on the clock.
    meta.SetDate(1373891640);  // 2013-07-15 12:34 UTC
    EXPECT_EQ(meta.year, 2013);
    EXPECT_EQ(meta.month, 7);
    EXPECT_EQ(meta.day, 15);
    EXPECT_EQ(meta.hour, 12);
    EXPECT_EQ(meta.minute, 34);
}

}  // namespace
}  // namespace Prelk::Game
