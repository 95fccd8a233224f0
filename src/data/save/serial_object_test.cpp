/*
 * Runs the record container through write and read round trips over byte images held in vectors.
 * Probe records stand in for real ones and can write too much, read too much or fail on request;
 * Write and Read wrap the serializers so that a test deals with whole images. A test usually fills
 * one container, writes it, and loads the bytes into a second container with other probes
 * registered, which shows what depends on the image and what on the registered records. Expected
 * offsets follow from a 4-byte count word and then, per record, a 16-byte header with its area
 * behind it.
 */
#include "data/save/serial_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Prelk::Game {
namespace {

// A record of one 32-bit value (default 7) that writes `written` bytes of its area; it can be
// told to fail its read.
class Probe : public SerialObject {
public:
    // The declared size and the number of bytes written are set apart, so a probe can fall short
    // of its area or spill out of it.
    Probe(const char* tag, uint32_t size, int32_t written = 4)
        : SerialObject(tag, size, 1, 0), written_(written) {}
    // Filler starts at byte 4, behind the value: with `written` 10 the value is followed by six
    // 0xEE bytes. They are nonzero so that they stand out from area bytes that were left zero.
    int Serialize(Cmn::Serializer& w) const override {
        if (w.WriteU32(value) == 0) return 0;
        for (int32_t i = 4; i < written_; ++i)
            if (w.WriteU8(0xEE) == 0) return 0;
        return 1;
    }
    int Deserialize(Cmn::Deserializer& r) override {
        // The comma stores the image's value first and then answers 0, so a failed read leaves a
        // changed value behind for Reset to undo.
        if (failRead) return r.ReadU32(&value), 0;
        if (r.ReadU32(&value) == 0) return 0;
        // readBytes includes the 4 bytes of the value, so 5 reads a single byte more and 24 reads
        // twenty more.
        for (int32_t i = 4; i < readBytes; ++i) {
            uint8_t b = 0;
            if (r.ReadU8(&b) == 0) return 0;
        }
        return 1;
    }
    // 7 differs from every value the tests assign, which makes a reset distinguishable from a
    // load.
    void Reset() override { value = 7; }
    uint32_t value = 7;
    bool failRead = false;
    int32_t readBytes = 4;  // what the read consumes

private:
    int32_t written_;
};

// The buffer holds the count word plus the payload, with nothing to spare. The position check
// demands that the cursor ends behind the last record's area even when that record wrote less than
// it declared.
std::vector<uint8_t> Write(const SerialObjectContainer& c) {
    std::vector<uint8_t> out(4 + c.GetPayloadSize());
    Cmn::Serializer w;
    EXPECT_EQ(w.Attach(out.data(), static_cast<int32_t>(out.size())), 1);
    EXPECT_EQ(w.Write(c), 1);
    EXPECT_EQ(w.GetPosition(), static_cast<int32_t>(out.size()));
    return out;
}

// An empty image is refused by Attach, so the container is not touched in that case.
int Read(SerialObjectContainer& c, const std::vector<uint8_t>& bytes) {
    Cmn::Deserializer r;
    if (r.Attach(bytes.data(), static_cast<int32_t>(bytes.size())) == 0) return 0;
    return r.Read(c);
}

// A header begins with the blob length word, so the tag's characters start 4 bytes in. The string
// ends at the tag's NUL, which is there because a tag keeps at most three characters.
std::string TagAt(const std::vector<uint8_t>& bytes, size_t headerOffset) {
    return std::string(reinterpret_cast<const char*>(bytes.data() + headerOffset + 4));
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(SerialObjectContainerTest, RecordsAreWrittenByTagEachInExactlyItsArea) {
    // Registered out of tag order, so the order found in the image must come from the tags.
    Probe ulm("ULM", 400), opt("OPT", 128, 10), pgr("PGR", 64);
    // Declares 8 bytes instead of 128; had it replaced `opt`, the size of the image would change.
    Probe later("OPT", 8);
    SerialObjectContainer c;
    c.Register(&ulm);
    c.Register(&opt);
    c.Register(&pgr);
    c.Register(&later);  // the first object under a tag stays
    c.Register(nullptr);
    opt.value = 0x11223344;
    const std::vector<uint8_t> bytes = Write(c);
    // 4 for the count, 48 for three headers and 592 for the areas: 644 bytes.
    ASSERT_EQ(bytes.size(), 4u + 3 * 16 + 128 + 64 + 400);
    EXPECT_EQ(U32(bytes, 0), 3u);
    // The first header covers bytes 4 to 19: blob length at 4, tag at 8, size at 12, versions at
    // 16. Its area therefore starts at 20.
    EXPECT_EQ(TagAt(bytes, 4), "OPT");
    EXPECT_EQ(U32(bytes, 4), 4u);     // the tag's blob length
    EXPECT_EQ(U32(bytes, 12), 128u);  // declared size
    EXPECT_EQ(U32(bytes, 20), 0x11223344u);
    // 10 bytes written, the other 118 of the area stay zero.
    for (size_t i = 20 + 10; i < 20 + 128; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(TagAt(bytes, 20 + 128), "PGR");
    EXPECT_EQ(TagAt(bytes, 20 + 128 + 16 + 64), "ULM");
}

TEST(SerialObjectContainerTest, ForeignRecordsSurviveALoadAndSaveByteForByte) {
    Probe opt("OPT", 16), extra("ZED", 24);
    SerialObjectContainer newer;
    newer.Register(&opt);
    newer.Register(&extra);
    extra.value = 0xCAFEF00D;
    opt.value = 5;
    const std::vector<uint8_t> written = Write(newer);

    Probe mine("OPT", 16);
    SerialObjectContainer older;
    older.Register(&mine);
    ASSERT_EQ(Read(older, written), 1);
    EXPECT_EQ(mine.value, 5u);
    EXPECT_EQ(mine.IsLoaded(), 1);
    EXPECT_EQ(older.GetForeignCount(), 1u);
    // Registered records first, then the foreign one: "ZED" came last in the newer image too.
    EXPECT_EQ(Write(older), written);
    older.ClearRecords();
    EXPECT_EQ(older.GetForeignCount(), 0u);
    EXPECT_EQ(mine.value, 7u);
    EXPECT_EQ(mine.IsLoaded(), 0);
}

TEST(SerialObjectContainerTest, ReadsStepByTheStoredSizeAndResetFailedRecords) {
    // Written with "AAA" 200 bytes and "BBB" failing nothing; read where "AAA" declares 128.
    Probe a200("AAA", 200), b("BBB", 8), c("CCC", 8);
    SerialObjectContainer writer;
    writer.Register(&a200);
    writer.Register(&b);
    writer.Register(&c);
    a200.value = 1;
    b.value = 2;
    c.value = 3;
    const std::vector<uint8_t> bytes = Write(writer);

    Probe a128("AAA", 128), rb("BBB", 8), rc("CCC", 8);
    // Neither this 99 nor the stored 2 may remain: finding 7 later proves that the failed record
    // was reset, not just skipped.
    rb.value = 99;
    rb.failRead = true;
    SerialObjectContainer reader;
    reader.Register(&a128);
    reader.Register(&rb);
    reader.Register(&rc);
    ASSERT_EQ(Read(reader, bytes), 1);
    EXPECT_EQ(a128.value, 1u);
    EXPECT_EQ(a128.GetLoadedHeader().GetSize(), 200u);
    EXPECT_EQ(rb.value, 7u);  // back to its defaults
    EXPECT_EQ(rb.IsLoaded(), 0);
    EXPECT_EQ(rc.value, 3u);
    EXPECT_EQ(rc.IsLoaded(), 1);
}

TEST(SerialObjectContainerTest, ARecordWritingPastItsAreaFailsTheWholeWrite) {
    // 12 bytes into an area of 8 would run into "BBB"'s header.
    Probe spills("AAA", 8, 12), next("BBB", 8);
    // The image has 52 bytes and the spill ends at byte 32, so the end of the buffer does not stop
    // it; the limit has to be that of the record's own area.
    SerialObjectContainer c;
    c.Register(&spills);
    c.Register(&next);
    std::vector<uint8_t> out(4 + c.GetPayloadSize());
    Cmn::Serializer w;
    ASSERT_EQ(w.Attach(out.data(), static_cast<int32_t>(out.size())), 1);
    // Called directly, because the Write helper expects success.
    EXPECT_EQ(w.Write(c), 0);
    // Exactly its area is fine.
    Probe fits("AAA", 8, 8);
    SerialObjectContainer d;
    d.Register(&fits);
    d.Register(&next);
    EXPECT_EQ(Write(d).size(), 4u + 2 * 16 + 16);
}

TEST(SerialObjectContainerTest, ARecordReadingPastItsStoredAreaFailsAlone) {
    Probe a("AAA", 4), b("BBB", 8);
    a.value = 1;
    b.value = 2;
    SerialObjectContainer writer;
    writer.Register(&a);
    writer.Register(&b);
    const std::vector<uint8_t> bytes = Write(writer);

    // The first area is bytes 20 to 23. Reading 24 bytes would reach byte 43, through the second
    // header and into its area but still inside the image, so a check against the image's end
    // alone would let it pass.
    const struct {
        int32_t reads;
        bool loaded;
    } cases[] = {{4, true}, {5, false}, {24, false}};
    for (const auto& c : cases) {
        Probe ra("AAA", 4), rb("BBB", 8);
        ra.readBytes = c.reads;  // past its 4 bytes it would read "BBB"'s header
        SerialObjectContainer reader;
        reader.Register(&ra);
        reader.Register(&rb);
        ASSERT_EQ(Read(reader, bytes), 1) << c.reads;
        EXPECT_EQ(ra.IsLoaded(), c.loaded ? 1 : 0) << c.reads;
        EXPECT_EQ(ra.value, c.loaded ? 1u : 7u) << c.reads;
        EXPECT_EQ(rb.IsLoaded(), 1) << c.reads;
        EXPECT_EQ(rb.value, 2u) << c.reads;
    }
}

TEST(SerialObjectContainerTest, DamagedContainersFailWithoutReadingPastTheirBytes) {
    Probe a("AAA", 8);
    SerialObjectContainer writer;
    writer.Register(&a);
    // 28 bytes: count at 0, header from 4, area from 20.
    const std::vector<uint8_t> good = Write(writer);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> more = good;
        more[0] = 2;  // a second header that is not there
        cases.push_back({"count larger than the records", more});
    }
    {
        std::vector<uint8_t> foreign = good;
        foreign[8] = 'Z';                        // an unregistered tag...
        // Bytes 12 to 15 then hold 0x7FFFFFFF, the largest signed 32-bit value, so adding anything
        // to it as an int32_t would overflow.
        foreign[12] = 0xFF, foreign[13] = 0xFF;  // ...stating far more bytes than follow
        foreign[14] = 0xFF, foreign[15] = 0x7F;
        cases.push_back({"foreign record larger than the image", foreign});
    }
    {
        std::vector<uint8_t> area = good;
        area[12] = 200;  // a registered record whose stated area runs past the end
        cases.push_back({"area past the end", area});
    }
    // Ten bytes end after the second character of the tag.
    cases.push_back({"cut inside a header", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    for (const Case& c : cases) {
        Probe r("AAA", 8);
        SerialObjectContainer reader;
        reader.Register(&r);
        EXPECT_EQ(Read(reader, c.bytes), 0) << c.what;
        // A failed load must not keep a foreign record that it could not read in full.
        EXPECT_EQ(reader.GetForeignCount(), 0u) << c.what;
    }
}

}  // namespace
}  // namespace Prelk::Game
