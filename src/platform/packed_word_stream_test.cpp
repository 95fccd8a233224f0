// Tests of the replay's per-round input stream: repeats, the 61,440-byte limit and loading.
#include "platform/packed_word_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace Prelk {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies only the used bytes and not the whole buffer, so comparing the result checks the length
// as well as the content.
Bytes Stored(const PackedWordStream& stream) {
    return Bytes(stream.GetData(), stream.GetData() + stream.GetByteLength());
}

TEST(PackedWordStreamTest, SameWordForManyFramesIsOneValueAndOneRepeat) {
    struct Case {
        uint32_t word;
        Bytes bytes;
    };
    // 599 = 0x257; 600 = 0x258.
    const Case cases[] = {
        {0x155, {0x55, 0x01, 0x00, 0x57, 0x02, 0x40}},
        {0, {0x58, 0x02, 0x40}},
    };
    // Records are little-endian 24-bit words in which bit 22 marks a repeat: 57 02 40 is 0x400257,
    // 599 more frames of the value before it. The zero word needs no value record, because a
    // repeat at the very start stands for zeros; all 600 frames are then in one record, 0x400258.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        PackedWordStream stream;
        ASSERT_EQ(stream.Create(), 0);
        stream.Clear();
        for (int frame = 0; frame < 600; ++frame) stream.Append(c.word);
        // The length of a run is known only when the run ends, so the flush has to come before the
        // bytes are compared.
        stream.Flush();
        EXPECT_EQ(Stored(stream), c.bytes);
        EXPECT_EQ(stream.GetFrameCount(), 600u);
        EXPECT_EQ(stream.GetValue(599), c.word);
    }
}

TEST(PackedWordStreamTest, AppendsThatDoNotFitAreDroppedAndTheRestPlaysBack) {
    PackedWordStream stream;
    ASSERT_EQ(stream.Create(), 0);
    stream.Clear();
    // Every frame a new value: one 3-byte record per frame.
    const uint32_t fits = PackedWordStream::kBufferBytes / PackedWordStream::kRecordBytes;
    // 61,440 / 3 = 20,480 frames fit and 100 more are offered. Even frames hold 0x155 and odd ones
    // 0x2AA, so no two neighbours are equal and no repeat record makes the stream shorter.
    for (uint32_t frame = 0; frame < fits + 100; ++frame) stream.Append(frame & 1 ? 0x2AA : 0x155);
    stream.Flush();
    EXPECT_EQ(stream.GetFrameCount(), fits);
    EXPECT_EQ(stream.GetByteLength(), PackedWordStream::kBufferBytes);

    PackedWordStream loaded;
    ASSERT_EQ(loaded.Create(), 0);
    // Load reports success as 1, while Create reports it as 0.
    ASSERT_EQ(loaded.Load(stream.GetData(), stream.GetByteLength()), 1);
    EXPECT_EQ(loaded.GetFrameCount(), fits);
    // The last frame that fits is 20,479, an odd one, so it holds 0x2AA.
    for (uint32_t frame : {0u, 1u, fits - 1}) {
        EXPECT_EQ(loaded.GetValue(frame), frame & 1 ? 0x2AAu : 0x155u) << frame;
    }
}

TEST(PackedWordStreamTest, LoadedStreamIsFullUntilCleared) {
    // Value 5, then 0x400002 for two repeats of it, then value 7: 1 + 2 + 1 = 4 frames.
    const Bytes image = {0x05, 0x00, 0x00, 0x02, 0x00, 0x40, 0x07, 0x00, 0x00};
    PackedWordStream stream;
    ASSERT_EQ(stream.Create(), 0);
    ASSERT_EQ(stream.Load(image.data(), static_cast<uint32_t>(image.size())), 1);
    EXPECT_EQ(stream.GetFrameCount(), 4u);
    // 7 would continue the last value and 8 would need a new record; a loaded stream must drop
    // both.
    stream.Append(7);
    stream.Append(8);
    EXPECT_EQ(stream.GetFrameCount(), 4u);
    EXPECT_EQ(Stored(stream), image);

    stream.ResetCounts();
    EXPECT_EQ(stream.GetFrameCount(), 0u);
    EXPECT_EQ(stream.GetByteLength(), 0u);
    // Clear opens the stream for writing again after the load, so the 8 that was dropped before is
    // now stored.
    stream.Clear();
    stream.Append(8);
    stream.Flush();
    EXPECT_EQ(Stored(stream), (Bytes{0x08, 0x00, 0x00}));
}

TEST(PackedWordStreamTest, BytesAreThoseOfTheRunLengthValueStream) {
    // The mix has a zero run at the start and another in the middle, a short run of 0x3FF, and
    // single values of up to 21 bits.
    const std::vector<uint32_t> frames = {0, 0, 0x3FF, 0x3FF, 0x400, 0, 0, 0, 0x1FFFFF};
    PackedWordStream packed;
    Afx::ValueStream generic;
    ASSERT_EQ(packed.Create(), 0);
    ASSERT_EQ(generic.Create(PackedWordStream::kCapacityWords, Afx::kValueCodecRunWord24), 0);
    packed.Clear();
    generic.BeginWrite();
    for (uint32_t v : frames) {
        packed.Append(v);
        generic.Put(v);
    }
    packed.Flush();
    generic.EndWrite();
    EXPECT_EQ(Stored(packed),
              Bytes(generic.GetBuffer(), generic.GetBuffer() + generic.GetUsedBytes()));
    EXPECT_EQ(packed.GetFrameCount(), frames.size());
}

TEST(PackedWordStreamTest, WithoutABufferNothingHappens) {
    PackedWordStream stream;
    EXPECT_FALSE(stream.IsCreated());
    stream.Clear();
    stream.Append(5);
    stream.Flush();
    EXPECT_EQ(stream.GetFrameCount(), 0u);
    EXPECT_EQ(stream.GetValue(0), 0u);
    const uint8_t byte = 1;
    // A failed Load gives 0, the opposite of Create's convention.
    EXPECT_EQ(stream.Load(&byte, 1), 0);
    ASSERT_EQ(stream.Create(), 0);
    // A stream that has its buffer refuses a second one with -3.
    EXPECT_EQ(stream.Create(), -3);
    stream.Destroy();
    EXPECT_FALSE(stream.IsCreated());
}

}  // namespace
}  // namespace Prelk
