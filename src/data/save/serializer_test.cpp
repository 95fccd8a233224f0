/*
 * Checks the writer and reader on small local buffers, then the text conversions on tables of
 * cases. The bounds tests put one byte in front of the tested room, because Attach refuses a size
 * of 0 and a room of 0 is one of the cases. Most write first and then read the same buffer back,
 * looking at the result, the cursor and the bytes or values that a failure must leave alone. The
 * conversion tests start from an output of "kept", so an untouched output can be told from an
 * emptied one.
 */
#include "data/save/serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Prelk::Cmn {
namespace {

TEST(SerializerTest, AttachZeroesAndSkipLeavesZeroBytes) {
    uint8_t buffer[16];
    // Starts from nonzero bytes so that the zeroing by Attach is visible.
    std::memset(buffer, 0xAB, sizeof(buffer));
    Serializer writer;
    EXPECT_EQ(writer.Attach(nullptr, 4), 0);
    EXPECT_EQ(writer.Attach(buffer, 0), 0);
    ASSERT_EQ(writer.Attach(buffer, sizeof(buffer)), 1);
    for (uint8_t b : buffer) EXPECT_EQ(b, 0);
    // At the start there is nothing to step back over.
    EXPECT_EQ(writer.Skip(-1), 0);
    EXPECT_EQ(writer.Skip(0), 1);
    // The next byte lands at index 10 and the cursor at 11.
    ASSERT_EQ(writer.Skip(10), 1);
    ASSERT_EQ(writer.WriteU8(0x7F), 1);
    EXPECT_EQ(buffer[10], 0x7F);
    EXPECT_EQ(writer.GetPosition(), 11);
}

TEST(SerializerTest, WordRunsAreLittleEndianAndAllOrNothing) {
    // -2 is stored as FE FF FF FF, which checks that the sign survives, and the first word shows
    // the byte order as 1, 2, 3, 4.
    const int32_t words[3] = {0x04030201, -2, 0x7F};
    // `room` counts the bytes behind the skipped one. Three words need 12, so 11 must refuse the
    // whole run although two words would fit.
    const struct {
        int32_t room;
        int ok;
    } cases[] = {{12, 1}, {11, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        uint8_t buffer[13] = {};
        Serializer writer;
        ASSERT_EQ(writer.Attach(buffer, c.room + 1), 1);
        // The skipped byte also puts the words at an odd offset, so neither side may rely on
        // alignment within the buffer.
        ASSERT_EQ(writer.Skip(1), 1);
        EXPECT_EQ(writer.WriteWords(words, 3), c.ok);
        EXPECT_EQ(writer.GetPosition(), c.ok ? 13 : 1);
        const uint8_t expected[12] = {1, 2, 3, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0};
        if (c.ok) {
            EXPECT_EQ(std::memcmp(buffer + 1, expected, 12), 0);
        }

        // With too little room the reader is refused on the size alone, so it does not matter that
        // the buffer holds no words then.
        Deserializer reader;
        ASSERT_EQ(reader.Attach(buffer, c.room + 1), 1);
        ASSERT_EQ(reader.Skip(1), 1);
        // The nines show whether a refused read touched the destination.
        int32_t back[3] = {9, 9, 9};
        EXPECT_EQ(reader.ReadWords(back, 3), c.ok);
        EXPECT_EQ(reader.GetPosition(), c.ok ? 13 : 1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], c.ok ? words[i] : 9) << i;
    }
    Serializer writer;
    uint8_t buffer[4] = {};
    writer.Attach(buffer, 4);
    EXPECT_EQ(writer.WriteWords(words, -1), 0);
    EXPECT_EQ(writer.WriteWords(nullptr, 1), 0);
}

TEST(SerializerTest, BoundsAreExactForEachWidth) {
    // Pairs a room one byte short with an exact one for the widths 2, 4 and 8; width 1 is tested
    // with no room at all.
    const struct {
        int32_t room;
        int width;
        int ok;
    } cases[] = {{3, 4, 0}, {4, 4, 1}, {1, 2, 0}, {2, 2, 1}, {7, 8, 0}, {8, 8, 1}, {0, 1, 0}};
    for (const auto& c : cases) {
        // Puts both numbers in the trace: 34 is a room of 3 and a width of 4.
        SCOPED_TRACE(c.room * 10 + c.width);
        uint8_t buffer[9] = {};
        Serializer writer;
        ASSERT_EQ(writer.Attach(buffer, c.room + 1), 1);
        ASSERT_EQ(writer.Skip(1), 1);
        // The lowest byte is 1 in the value of every width, so one check of buffer[1] serves all
        // four writers.
        const uint64_t wide = 0x0807060504030201ull;
        int result = c.width == 1   ? writer.WriteU8(1)
                     : c.width == 2 ? writer.WriteU16(0x0201)
                     : c.width == 4 ? writer.WriteU32(0x04030201)
                                    : writer.WriteU64(wide);
        EXPECT_EQ(result, c.ok);
        EXPECT_EQ(writer.GetPosition(), 1 + (c.ok ? c.width : 0));
        EXPECT_EQ(buffer[1], c.ok ? 1 : 0);

        Deserializer reader;
        ASSERT_EQ(reader.Attach(buffer, c.room + 1), 1);
        ASSERT_EQ(reader.Skip(1), 1);
        uint64_t value = 99;
        // Just the last but one case offers 8 bytes. In the others the 8-byte read must fail and
        // leave the 99 alone, even where the narrower write succeeded.
        EXPECT_EQ(reader.ReadU64(&value), c.width == 8 && c.ok ? 1 : 0);
        if (c.width == 8 && c.ok) {
            EXPECT_EQ(value, wide);
        } else {
            EXPECT_EQ(value, 99u);
        }
    }
}

}  // namespace
}  // namespace Prelk::Cmn

namespace Prelk::Cmn {
namespace {

TEST(SerializerTest, BlobsKeepTheLengthWordWhenTheirBytesDoNotFit) {
    uint8_t buffer[8];
    Serializer w;
    ASSERT_EQ(w.Attach(buffer, 8), 1);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    // The length takes 4 of the 8 bytes, which leaves 4 for a blob of 6.
    EXPECT_EQ(w.WriteBlob(six, 6), 0);
    EXPECT_EQ(w.GetPosition(), 4);
    EXPECT_EQ(buffer[0], 6);

    // One whole blob of two bytes, then a length word of 0x80000000 that ends the image with
    // nothing behind it.
    uint8_t image[10] = {2, 0, 0, 0, 0xAA, 0xBB, 0, 0, 0, 0x80};
    Deserializer r;
    ASSERT_EQ(r.Attach(image, 10), 1);
    const uint8_t* data = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(r.ReadBlob(&data, &count), 1);
    EXPECT_EQ(count, 2u);
    // The blob is handed out as a pointer into the image, just behind its length word.
    EXPECT_EQ(data, image + 4);
    EXPECT_EQ(r.GetPosition(), 6);
    // A stated length with the top bit set never fits; the cursor stays after the length.
    EXPECT_EQ(r.ReadBlob(&data, &count), 0);
    EXPECT_EQ(count, 0x80000000u);
    EXPECT_EQ(r.GetPosition(), 10);
}

}  // namespace
}  // namespace Prelk::Cmn

namespace Prelk::Cmn {
namespace {

// U+3042, three bytes of UTF-8; U+1F600, a surrogate pair and four bytes.
const std::u16string kKana = u"\u3042";
// One character, but two char16_t units, so its size() is 2.
const std::u16string kFace = u"\U0001F600";
const std::string kKanaUtf8 = "\xE3\x81\x82";
const std::string kFaceUtf8 = "\xF0\x9F\x98\x80";

std::u16string Repeat(const std::u16string& text, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(TextConversionTest, WideToUtf8StopsAtTheFirstNulAndLeavesTheOutputForNothing) {
    // The inputs with a NUL inside are built with an explicit length, since a string made from the
    // bare literal would end at that NUL.
    const struct {
        const char* what;
        std::u16string wide;
        std::string expected;  // "kept" means the output was not touched
    } cases[] = {
        {"plain", u"Replay 1", "Replay 1"},
        {"to the first NUL", std::u16string(u"ab\0cd", 5), "ab"},
        {"three-byte characters", Repeat(kKana, 2), Repeat(kKanaUtf8, 2)},
        {"a surrogate pair", u"x" + kFace, "x" + kFaceUtf8},
        {"empty", u"", "kept"},
        {"a NUL first", std::u16string(u"\0x", 2), "kept"},
    };
    for (const auto& c : cases) {
        std::string out = "kept";
        WideToUtf8(c.wide, &out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(TextConversionTest, WideToUtf8LimitedDropsWholeCharactersUntilTheBytesFit) {
    // The limit applies to units and then to bytes. Five pairs with a limit of 7 are cut to 7
    // units, lose the lone high half, and the remaining three pairs shrink from 12 bytes over 8 to
    // 4. "ab" and three kana take 11 bytes, then 8, then 5, the first size within 7.
    const struct {
        const char* what;
        std::u16string wide;
        int32_t limit;
        std::string expected;
    } cases[] = {
        {"ten three-byte characters into 20 bytes", Repeat(kKana, 10), 20, Repeat(kKanaUtf8, 6)},
        {"25 letters: 20 characters", std::u16string(25, u'a'), 20, std::string(20, 'a')},
        {"exactly the limit", std::u16string(20, u'b'), 20, std::string(20, 'b')},
        {"pairs are never halved", Repeat(kFace, 5), 7, kFaceUtf8},
        {"five pairs fill 20 bytes", Repeat(kFace, 5), 20, Repeat(kFaceUtf8, 5)},
        {"mixed widths", u"ab" + Repeat(kKana, 3), 7, "ab" + kKanaUtf8},
        {"to the first NUL", std::u16string(u"ab\0cd", 5), 20, "ab"},
        {"not even one character fits", kKana, 2, "kept"},
        {"a limit of 0", u"abc", 0, "kept"},
        {"a negative limit", u"abc", -1, "kept"},
        {"empty", u"", 20, "kept"},
    };
    for (const auto& c : cases) {
        std::string out = "kept";
        WideToUtf8Limited(c.wide, &out, c.limit);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(TextConversionTest, Utf8ToWideStopsAtTheFirstNulAndLeavesTheOutputForNothing) {
    // Four bytes of UTF-8 come back as two units, the reverse of the pair case above.
    const struct {
        const char* what;
        std::string utf8;
        std::u16string expected;
    } cases[] = {
        {"plain", "Replay 1", u"Replay 1"},
        {"to the first NUL", std::string("ab\0cd", 5), u"ab"},
        {"three-byte characters", Repeat(kKanaUtf8, 2), Repeat(kKana, 2)},
        {"four bytes to a pair", kFaceUtf8, kFace},
        {"empty", "", u"kept"},
        {"a NUL first", std::string("\0x", 2), u"kept"},
    };
    for (const auto& c : cases) {
        std::u16string out = u"kept";
        Utf8ToWide(c.utf8, &out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

}  // namespace
}  // namespace Prelk::Cmn
