// The commit record of a cloud save: its bytes, and the damaged records that are refused.
#include "services/save_commit_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/em_crc32.h"

namespace Prelk::CsSys {
namespace {

// Two entries with names of different lengths (10 and 6 bytes), so the second starts at an offset
// that depends on the first: 12 + 12 + 10 = 34. The offsets patched in the damage test rest on
// this layout.
std::vector<uint8_t> Sample() {
    return BuildSaveCommitRecord({{"A\\save.dat", 8, 0x11223344u}, {"A\\LIST", 3, 7}});
}

// Lowest byte first: 0x11223344 is stored as 44 33 22 11. The caller must leave four bytes from
// `at`, as nothing here checks the bounds.
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Rewrites the trailing CRC so that only the damage under test is left.
std::vector<uint8_t> Resealed(std::vector<uint8_t> bytes) {
    // Needs at least four bytes, or the subtraction wraps around.
    const size_t body = bytes.size() - 4;
    PutLe32(bytes, body, Eva::EmCrc32(bytes.data(), static_cast<int>(body)));
    return bytes;
}

TEST(SaveCommitRecord, BytesAreTheHeaderTheEntriesAndTheirCrc) {
    const std::vector<uint8_t> bytes = Sample();
    const uint8_t expected[] = {
        'X', 'K',  'C', 'R', 1,    0,    0,    0,    2,   0,   0, 0,  // header
        8,   0,    0,   0,   0x44, 0x33, 0x22, 0x11, 10,  0,   0, 0,  // size, CRC, name length
        'A', '\\', 's', 'a', 'v',  'e',  '.',  'd',  'a', 't',        //
        3,   0,    0,   0,   7,    0,    0,    0,    6,   0,   0, 0, 'A', '\\', 'L', 'I', 'S', 'T'};
    // Must stop the test on a mismatch, because the memcmp below reads 52 bytes from the record.
    ASSERT_EQ(bytes.size(), sizeof expected + 4);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);
    // Resealing changes nothing only if the stored trailer is already the CRC of all the bytes
    // before it.
    EXPECT_EQ(bytes, Resealed(bytes));
    std::vector<SaveCommitEntry> entries;
    ASSERT_TRUE(ParseSaveCommitRecord(bytes.data(), bytes.size(), &entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "A\\save.dat");
    EXPECT_EQ(entries[0].size, 8u);
    EXPECT_EQ(entries[0].crc, 0x11223344u);
    EXPECT_EQ(entries[1].name, "A\\LIST");
}

TEST(SaveCommitRecord, EntriesThatCannotBeRecordedMakeNoRecord) {
    EXPECT_TRUE(BuildSaveCommitRecord({{"", 1, 0}}).empty());
    EXPECT_TRUE(BuildSaveCommitRecord({{"a", 0, 0}}).empty());
    // The explicit length 3 keeps the NUL inside the name; the bare literal would end at "a", a
    // valid name.
    EXPECT_TRUE(BuildSaveCommitRecord({{std::string("a\0b", 3), 1, 0}}).empty());
    EXPECT_TRUE(BuildSaveCommitRecord({{std::string(kSaveCommitMaxName + 1, 'n'), 1, 0}}).empty());
    // The name alone makes a duplicate, even though the sizes differ.
    EXPECT_TRUE(BuildSaveCommitRecord({{"a", 1, 0}, {"a", 2, 0}}).empty());
    EXPECT_FALSE(BuildSaveCommitRecord({}).empty());  // an empty set is a valid record
}

TEST(SaveCommitRecord, DamagedRecordsAreRefusedWhole) {
    const std::vector<uint8_t> good = Sample();
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return Resealed(b);
    };
    auto count = [&](uint32_t n) {
        std::vector<uint8_t> b = good;
        PutLe32(b, 8, n);
        return Resealed(b);
    };
    auto nameLength = [&](uint32_t n) {
        std::vector<uint8_t> b = good;
        // Offset 20 is the first entry's name length, after the 12-byte header, its size and its
        // CRC.
        PutLe32(b, 20, n);
        return Resealed(b);
    };
    auto duplicate = [] {
        // The builder refuses equal names, so the record is built with LISX and patched to LIST
        // afterwards.
        std::vector<uint8_t> b = BuildSaveCommitRecord({{"A\\LIST", 3, 7}, {"A\\LISX", 3, 7}});
        b[b.size() - 5] = 'T';  // the second name's last byte
        return Resealed(b);
    };
    std::vector<uint8_t> flipped = good;
    flipped[30] ^= 1;  // a name byte, CRC left as it was
    std::vector<uint8_t> extra = good;
    // Goes in ahead of the trailer, so the CRC covers it once resealed and only the surplus byte
    // is wrong.
    extra.insert(extra.end() - 4, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than a header and trailer",
         std::vector<uint8_t>(good.begin(), good.begin() + 15)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"crc mismatch", flipped},
        {"magic", with(0, 'Y')},
        {"version", with(4, 2)},
        {"more entries than bytes", count(3)},
        {"fewer entries than bytes", count(1)},
        {"too many entries", count(kSaveCommitMaxEntries + 1)},
        {"name length past the end", nameLength(0xFFFFFFF0u)},
        {"zero size", with(12, 0)},
        {"bytes after the entries", Resealed(extra)},
        {"name listed twice", duplicate()},
    };
    for (const Case& c : cases) {
        // Starts out filled, so the check for empty proves that a refusal clears the caller's
        // list.
        std::vector<SaveCommitEntry> entries{{"left over", 1, 1}};
        EXPECT_FALSE(ParseSaveCommitRecord(c.bytes.data(), c.bytes.size(), &entries)) << c.what;
        EXPECT_TRUE(entries.empty()) << c.what;
    }
}

}  // namespace
}  // namespace Prelk::CsSys
