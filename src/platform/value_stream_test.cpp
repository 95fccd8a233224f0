// Tests of the value streams: the exact bytes of each codec, round trips of random streams for
// every kind, full buffers, truncated and oversized stored data.
#include "platform/value_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Prelk::Afx {
namespace {

using Bytes = std::vector<uint8_t>;

// EndWrite has to run before the copy: a run still pending is neither in the buffer nor in the
// used bytes. The stream must already be created.
Bytes Record(ValueStream& stream, const std::vector<uint32_t>& values) {
    stream.BeginWrite();
    for (uint32_t v : values) stream.Put(v);
    stream.EndWrite();
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetUsedBytes());
}

// One input with its exact stored bytes. Some indices in gets lie past the end, where the last
// value is expected.
struct ByteCase {
    const char* name;
    int kind;
    std::vector<uint32_t> values;
    Bytes bytes;
    std::vector<std::pair<uint32_t, uint32_t>> gets;  // index, value
};

TEST(ValueStreamTest, CodecsWriteTheExactBytes) {
    // One value followed by 300 equal ones. A kind 3 count stops at 255, so the repeats take two
    // records, 255 and 45.
    std::vector<uint32_t> uThenV(301, 0x00ABCDEF);
    uThenV[0] = 0x00000102;
    // In kind 4, 5 5 5 7 becomes the value 5, a run of 2 as 2 | 0x400000 (bytes 02 00 40), then
    // the value 7. In kind 2, 3 3 3 becomes 3 << 2 = 0x0C and a run (2 << 2) | 1 = 0x09. Writing
    // starts with a previous value of 0, so leading zeros form a run with no value record before
    // it.
    const ByteCase cases[] = {
        {"kind 0", 0, {0x11223344, 5}, {0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0}, {{1, 5}, {9, 5}}},
        {"kind 1 keeps the low 24 bits",
         1,
         {0x11223344, 0x00FFFFFF},
         {0x44, 0x33, 0x22, 0xFF, 0xFF, 0xFF},
         {{0, 0x223344}, {1, 0xFFFFFF}}},
        {"kind 4 value, run, value",
         4,
         {5, 5, 5, 7},
         {0x05, 0x00, 0x00, 0x02, 0x00, 0x40, 0x07, 0x00, 0x00},
         {{0, 5}, {2, 5}, {3, 7}, {10, 7}}},
        {"kind 4 leading zeros are a run",
         4,
         {0, 0, 3},
         {0x02, 0x00, 0x40, 0x03, 0x00, 0x00},
         {{0, 0}, {1, 0}, {2, 3}}},
        {"kind 4 payload is 22 bits", 4, {0x00FFFFFF}, {0xFF, 0xFF, 0x3F}, {{0, 0x3FFFFF}}},
        {"kind 3 u then 300 v",
         3,
         uThenV,
         {0x01, 0x02, 0x01, 0x00, 0xFF, 0xEF, 0xCD, 0xAB, 45, 0xEF, 0xCD, 0xAB},
         {{0, 0x102}, {1, 0xABCDEF}, {300, 0xABCDEF}}},
        {"kind 3 leading zeros", 3, {0, 0, 9}, {0x02, 0, 0, 0, 0x01, 9, 0, 0}, {{1, 0}, {2, 9}}},
        {"kind 2 loses the top two bits", 2, {0x40000001}, {0x04, 0x00, 0x00, 0x00}, {{0, 1}}},
        {"kind 2 value, run", 2, {3, 3, 3}, {0x0C, 0, 0, 0, 0x09, 0, 0, 0}, {{2, 3}}},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ValueStream stream;
        ASSERT_EQ(stream.Create(512, c.kind), 0);
        EXPECT_EQ(Record(stream, c.values), c.bytes);
        // Counts values, not records: the 301 values of the long kind 3 case sit in three records.
        EXPECT_EQ(stream.GetCount(), c.values.size());
        for (auto [index, value] : c.gets) EXPECT_EQ(stream.Get(index), value) << index;

        // The stored bytes read back the same way.
        ValueStream loaded;
        ASSERT_EQ(loaded.Create(512, c.kind), 0);
        // Loads the literal bytes from the table, so reading is checked against the format and not
        // against whatever the writer produced.
        ASSERT_EQ(loaded.Load(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), 1);
        EXPECT_EQ(loaded.GetCount(), c.values.size());
        EXPECT_EQ(loaded.GetUsedBytes(), c.bytes.size());
        for (auto [index, value] : c.gets) EXPECT_EQ(loaded.Get(index), value) << index;
    }
}

// Values that a kind stores without loss.
uint32_t KindMask(int kind) {
    // Kind 2 shifts values left by two and so loses the top two bits, kind 4 has a 22-bit payload,
    // and kinds 1 and 3 share the 24-bit default. Unmasked random values would fail the round trip
    // for a loss that belongs to the format.
    switch (kind) {
        case 0:
            return 0xFFFFFFFF;
        case 2:
            return 0x3FFFFFFF;
        case 4:
            return 0x3FFFFF;
        default:
            return 0xFFFFFF;
    }
}

// Input-like values: long runs, some zeros, occasional changes.
std::vector<uint32_t> RandomStream(std::mt19937& random, int kind, size_t length) {
    std::vector<uint32_t> values;
    std::uniform_int_distribution<uint32_t> any;
    std::uniform_int_distribution<int> runLength(1, 300);
    while (values.size() < length) {
        uint32_t v = any(random) & KindMask(kind);
        if (any(random) % 4 == 0) v = 0;
        // About a third of the runs are single values; the others reach up to 300, past the 255 at
        // which kind 3 must split.
        const int run = any(random) % 3 == 0 ? 1 : runLength(random);
        // The second condition cuts the last run, so the stream has exactly the requested length.
        for (int i = 0; i < run && values.size() < length; ++i) values.push_back(v);
    }
    return values;
}

TEST(ValueStreamTest, RandomStreamsRoundTripForEveryKind) {
    // The fixed seed lets a failing trial be repeated with the same standard library.
    std::mt19937 random(20261213);
    for (int kind = 0; kind < kValueCodecKindCount; ++kind) {
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " trial " << trial);
            const std::vector<uint32_t> values = RandomStream(random, kind, 3000);
            ValueStream stream;
            // 15360 values give 61440 bytes. 3000 values take at most one record of 4 bytes each,
            // 12000 in all, so no Put is refused for lack of room.
            ASSERT_EQ(stream.Create(15360, kind), 0);
            const Bytes bytes = Record(stream, values);
            ASSERT_EQ(stream.GetCount(), values.size());

            ValueStream loaded;
            ASSERT_EQ(loaded.Create(15360, kind), 0);
            ASSERT_EQ(loaded.Load(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
            ASSERT_EQ(loaded.GetCount(), values.size());
            // Asking for each index in turn crosses all run boundaries, where an off-by-one in the
            // run-length walk would show.
            for (size_t i = 0; i < values.size(); ++i) {
                ASSERT_EQ(loaded.Get(static_cast<uint32_t>(i)), values[i]) << i;
            }
            EXPECT_EQ(loaded.Get(static_cast<uint32_t>(values.size()) + 50), values.back());
        }
    }
}

TEST(ValueStreamTest, FullBufferKeepsEveryCountedValueDecodable) {
    // Small buffers, including sizes that are not a multiple of the record size: whatever was
    // counted must come back from the stored bytes, and nothing is written past the buffer.
    std::mt19937 random(7);
    for (int kind = 0; kind < kValueCodecKindCount; ++kind) {
        // Capacities count values of 4 bytes, so the buffers hold 4 to 64 bytes. With 3-byte
        // records, 4 bytes leave 1 unused and 8 leave 2, while 12 divide evenly.
        for (uint32_t capacity : {1u, 2u, 3u, 5u, 16u}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " capacity " << capacity);
            ValueStream stream;
            ASSERT_EQ(stream.Create(capacity, kind), 0);
            std::vector<uint32_t> accepted;
            stream.BeginWrite();
            // Four possible values give both repeats and changes, and include the 0 that matches
            // the codec's initial previous value.
            std::uniform_int_distribution<uint32_t> pick(0, 3);
            for (int i = 0; i < 400; ++i) {
                const uint32_t v = pick(random);
                const uint32_t before = stream.GetCount();
                stream.Put(v);
                // Put returns nothing, so a refusal shows as an unchanged count. An accepted value
                // may follow a refused one: with kind 4 in 4 bytes, a 0 opens a run, a 1 would
                // need 6 bytes and is refused, and another 0 still joins the open run.
                if (stream.GetCount() != before) accepted.push_back(v);
                ASSERT_LE(stream.GetUsedBytes(), stream.GetBufferSize());
            }
            // Writes the pending run into room that Put held back for it, so the size limit must
            // still hold afterwards.
            stream.EndWrite();
            ASSERT_LE(stream.GetUsedBytes(), stream.GetBufferSize());
            ASSERT_EQ(stream.GetCount(), accepted.size());

            const Bytes bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetUsedBytes());
            ValueStream loaded;
            ASSERT_EQ(loaded.Create(capacity, kind), 0);
            loaded.Load(bytes.data(), static_cast<uint32_t>(bytes.size()));
            ASSERT_EQ(loaded.GetCount(), accepted.size());
            for (size_t i = 0; i < accepted.size(); ++i) {
                ASSERT_EQ(loaded.Get(static_cast<uint32_t>(i)), accepted[i]) << i;
            }
        }
    }
}

TEST(ValueStreamTest, LongRunsAreSplitAtTheFormatLimitInsteadOfWrapping) {
    // Kind 4 runs hold at most 0x3FFFFF repeats.
    const uint32_t repeats = kRunWord24MaxRun + 2;
    ValueStream stream;
    ASSERT_EQ(stream.Create(repeats + 16, kValueCodecRunWord24), 0);
    stream.BeginWrite();
    // This first 9 becomes the value record; the 0x400001 repeats that follow are what the run
    // records hold.
    stream.Put(9);
    for (uint32_t i = 0; i < repeats; ++i) stream.Put(9);
    stream.Put(4);
    stream.EndWrite();
    // The repeats split into 0x3FFFFF and 2. The full run is 0x3FFFFF | 0x400000 = 0x7FFFFF,
    // stored as FF FF 7F, and the rest is 02 00 40. Without the split, the larger count would run
    // into the flag bit.
    const Bytes expected = {0x09, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x02, 0x00, 0x40, 0x04, 0x00, 0x00};
    EXPECT_EQ(Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetUsedBytes()), expected);
    EXPECT_EQ(stream.GetCount(), repeats + 2);
    // Index 0 is the first 9, so the last repeat sits at index repeats and the 4 right after it.
    EXPECT_EQ(stream.Get(repeats), 9u);
    EXPECT_EQ(stream.Get(repeats + 1), 4u);

    // Kind 3 splits at 255 and starts a new count.
    ValueStream counted;
    ASSERT_EQ(counted.Create(64, kValueCodecCountedRun), 0);
    // 256 zeros fill one record with 255 and leave a count of 1 for the next.
    const Bytes bytes = Record(counted, std::vector<uint32_t>(256, 0));
    EXPECT_EQ(bytes, (Bytes{0xFF, 0, 0, 0, 0x01, 0, 0, 0}));
}

TEST(ValueStreamTest, TruncatedDataStopsAtTheLastCompleteRecord) {
    struct Case {
        int kind;
        Bytes bytes;
        uint32_t count;
        uint32_t firstValue;
        uint32_t lastValue;
    };
    // The last record is cut in all of these. In kind 3, two 7s are complete and the five 8s are
    // lost with their fourth byte, so the count is 2. In kind 2, the value 3 stays but its run is
    // cut, leaving a count of 1. A lone byte of kind 4 holds no record and reads as an empty
    // stream.
    const Case cases[] = {
        {0, {1, 0, 0, 0, 2, 0}, 1, 1, 1},
        {1, {1, 0, 0, 2, 0}, 1, 1, 1},
        {2, {0x0C, 0, 0, 0, 0x09, 0}, 1, 3, 3},
        {3, {0x02, 7, 0, 0, 0x05, 8, 0}, 2, 7, 7},
        {4, {0x05, 0x00, 0x00, 0x02, 0x00, 0x40, 0x07, 0x00}, 3, 5, 5},
        {4, {0x09, 0x00, 0x00, 0x06, 0x00}, 1, 9, 9},
        {4, {0x05}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.bytes.size() << " bytes");
        ValueStream stream;
        ASSERT_EQ(stream.Create(16, c.kind), 0);
        ASSERT_EQ(stream.Load(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), 1);
        EXPECT_EQ(stream.GetCount(), c.count);
        EXPECT_EQ(stream.Get(0), c.firstValue);
        // Index 1000 is past the end in all cases and must give the last complete value, or 0 when
        // there is none.
        EXPECT_EQ(stream.Get(1000), c.lastValue);
    }
}

TEST(ValueStreamTest, EmptyStreamsAnswerZero) {
    for (int kind = 0; kind < kValueCodecKindCount; ++kind) {
        SCOPED_TRACE(kind);
        ValueStream stream;
        EXPECT_EQ(stream.Get(0), 0u);  // not created
        ASSERT_EQ(stream.Create(4, kind), 0);
        // Created but never written: the codec answers here, while the check above ends in the
        // stream itself.
        EXPECT_EQ(stream.Get(0), 0u);
        stream.BeginWrite();
        stream.EndWrite();
        EXPECT_EQ(stream.GetUsedBytes(), 0u);
        EXPECT_EQ(stream.Get(3), 0u);
        // Load refuses null data, so a real address is needed to show that length 0 is accepted as
        // an empty stream.
        const uint8_t nothing = 0;
        EXPECT_EQ(stream.Load(&nothing, 0), 1);
        EXPECT_EQ(stream.GetCount(), 0u);
        EXPECT_EQ(stream.Get(0), 0u);
    }
}

TEST(ValueStreamTest, LoadKeepsOnlyWhatFitsAndFillsTheBuffer) {
    ValueStream stream;
    ASSERT_EQ(stream.Create(2, kValueCodecWord32), 0);  // 8 bytes
    const Bytes bytes = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    ASSERT_EQ(stream.Load(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    // 8 of the 12 bytes fit, which makes two whole values; the third is dropped and index 5
    // answers with the second.
    EXPECT_EQ(stream.GetUsedBytes(), 8u);
    EXPECT_EQ(stream.GetCount(), 2u);
    EXPECT_EQ(stream.Get(5), 2u);
    // A loaded stream is full until writing starts again.
    stream.Put(9);
    EXPECT_EQ(stream.GetCount(), 2u);
    stream.BeginWrite();
    stream.Put(9);
    // BeginWrite starts over at the front, so the loaded values are gone and the 9 is at index 0.
    EXPECT_EQ(stream.GetCount(), 1u);
    EXPECT_EQ(stream.Get(0), 9u);

    ValueStream empty;
    EXPECT_EQ(empty.Load(bytes.data(), 4), 0);  // no buffer
    EXPECT_EQ(stream.Load(nullptr, 4), 0);
}

TEST(ValueStreamTest, CreateChecksItsArgumentsAndDestroyReleases) {
    ValueStream stream;
    EXPECT_EQ(stream.Create(0, 0), -3);
    EXPECT_EQ(stream.Create(8, -1), -3);
    // 5 equals kValueCodecKindCount, the first number past the known kinds.
    EXPECT_EQ(stream.Create(8, 5), -3);
    EXPECT_EQ(stream.Create(0x40000000, 0), -3);  // byte size would not fit 32 bits
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    ASSERT_EQ(stream.Create(8, 4), 0);
    // The size is 4 bytes per value for kind 4 too, although its records take 3.
    EXPECT_EQ(stream.GetBufferSize(), 32u);
    EXPECT_EQ(stream.GetKind(), 4);
    EXPECT_EQ(stream.Create(8, 4), -3);  // already created

    stream.BeginWrite();
    stream.Put(1);
    stream.Put(2);
    // Clears the counts that the stream reports; the buffer and codec stay in place.
    EXPECT_EQ(stream.ResetCounts(), 0);
    EXPECT_EQ(stream.GetCount(), 0u);
    EXPECT_EQ(stream.GetUsedBytes(), 0u);

    stream.Destroy();
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    stream.Put(1);  // ignored without a buffer
    EXPECT_EQ(stream.GetCount(), 0u);
    // A destroyed stream can be created again, here with another capacity and kind.
    EXPECT_EQ(stream.Create(4, 1), 0);
}

}  // namespace
}  // namespace Prelk::Afx
