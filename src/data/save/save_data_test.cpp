/*
 * Builds save images in memory, checks their bytes at fixed offsets and reads them back.
 * `FirstImage` ties an image to its three records: `Write` yields the bytes, and `Read` on another
 * instance loads them, so values set in the writer cannot pass for loaded ones. The refusal test
 * spoils copies of a good image. An edited image that should still pass its checksum needs
 * `FixCrc` after the last edit.
 */
#include "data/save/save_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/save/kept_record.h"
#include "engine/em_crc32.h"

namespace Prelk::Game {
namespace {

// Copying with memcpy lets `at` be unaligned. The value is in the host's byte order, and the
// caller must keep `at + 4` within the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void PutU32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    std::memcpy(b->data() + at, &v, 4);
}
// The checksum fills bytes 0 to 3 and covers byte 4 to the end, so storing it does not change its
// own input. With fewer than four bytes the length would wrap.
void FixCrc(std::vector<uint8_t>* b) {
    PutU32(b, 0, Eva::EmCrc32(b->data() + 4, static_cast<int>(b->size() - 4)));
}

// The first image as the game registers it: "OPT", "PGR" and "ULM".
struct FirstImage {
    FirstImage() {
        // "ULM" goes in first, yet the layout test finds "OPT" at the front: registration order
        // does not decide the layout.
        image.Register(&ulm);
        image.Register(&opt);
        image.Register(&pgr);
    }
    std::vector<uint8_t> Write() {
        // The non-zero fill exposes any byte the writer leaves untouched, such as in the tail that
        // must read as zero.
        std::vector<uint8_t> out(image.GetImageSize(), 0xAB);
        EXPECT_EQ(image.WriteToBuffer("save.dat", out.data(), static_cast<uint32_t>(out.size())),
                  1);
        return out;
    }
    int Read(const std::vector<uint8_t>& bytes) {
        return image.ReadFromBuffer("save.dat", bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    SaveData image{"K71", 1, 1};
    KeptRecord opt{"OPT", 128, 1, 0};
    KeptRecord pgr{"PGR", 32768, 1, 0};
    KeptRecord ulm{"ULM", 400, 1, 0};
};

TEST(SaveDataTest, TheFirstImageHasItsFixedLayoutAndReadsBack) {
    FirstImage first;
    first.opt.GetBytes()[0] = 0x5A;
    first.ulm.GetBytes()[399] = 0x3C;
    const std::vector<uint8_t> bytes = first.Write();
    // 24 bytes up to and including the record count, three record headers of 16, payloads of 128 +
    // 32768 + 400, and a tail of 40960: 24 + 48 + 33296 + 40960 = 74328.
    ASSERT_EQ(bytes.size(), 74328u);
    EXPECT_EQ(U32(bytes, 0), Eva::EmCrc32(bytes.data() + 4, 74324));
    // The tag is stored as a blob, so its length, 4, stands before it.
    EXPECT_EQ(U32(bytes, 4), 4u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 8), "K71");
    EXPECT_EQ(U32(bytes, 12), 74328u);
    EXPECT_EQ(U32(bytes, 16), 0x00010001u);  // major 1, minor 1
    EXPECT_EQ(U32(bytes, 20), 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 28), "OPT");
    // The first payload starts at 24 + 16 = 40, right after its record's header.
    EXPECT_EQ(bytes[40], 0x5A);
    for (size_t i = bytes.size() - 40960; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;

    FirstImage again;
    ASSERT_EQ(again.Read(bytes), 1);
    EXPECT_EQ(again.image.IsLoaded(), 1);
    EXPECT_EQ(again.opt.GetBytes()[0], 0x5A);
    EXPECT_EQ(again.ulm.GetBytes()[399], 0x3C);
    EXPECT_EQ(again.Write(), bytes);
}

TEST(SaveDataTest, RefusedImagesLeaveEveryRecordAtItsDefaults) {
    FirstImage first;
    first.opt.GetBytes()[0] = 1;
    const std::vector<uint8_t> good = first.Write();
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>*);
    } cases[] = {
        {"last tail byte changed", [](std::vector<uint8_t>* b) { b->back() = 1; }},
        {"minor version 1.0",
         [](std::vector<uint8_t>* b) {
             (*b)[18] = 0;
             // With the checksum valid again, only the version is left as a ground for refusal.
             FixCrc(b);
         }},
        {"major version 2",
         [](std::vector<uint8_t>* b) {
             (*b)[16] = 2;
             FixCrc(b);
         }},
        {"declared size 4", [](std::vector<uint8_t>* b) { PutU32(b, 12, 4); }},
        {"declared size with the top bit",
         [](std::vector<uint8_t>* b) { PutU32(b, 12, 0x80000010u); }},
        {"declared size past the bytes read",
         [](std::vector<uint8_t>* b) { b->resize(b->size() - 1); }},
        {"cut in the header", [](std::vector<uint8_t>* b) { b->resize(10); }},
    };
    // Each case gets a fresh copy and a fresh reader, so no damage or loaded state carries over to
    // the next.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.spoil(&bytes);
        FirstImage reader;
        reader.opt.GetBytes()[0] = 9;  // whatever was there before the load goes
        EXPECT_EQ(reader.Read(bytes), 0) << c.what;
        EXPECT_EQ(reader.image.IsLoaded(), 0) << c.what;
        EXPECT_EQ(reader.opt.GetBytes()[0], 0) << c.what;
        EXPECT_EQ(reader.opt.IsLoaded(), 0) << c.what;
    }
}

TEST(SaveDataTest, TheImageTagIsNotComparedAndForeignRecordsAreKept) {
    SaveData newer("ZZZ", 1, 1);
    KeptRecord opt("OPT", 128, 1, 0), extra("XTR", 32, 1, 3);
    newer.Register(&opt);
    newer.Register(&extra);
    extra.GetBytes()[31] = 0x77;
    std::vector<uint8_t> bytes(newer.GetImageSize());
    ASSERT_EQ(newer.WriteToBuffer("save.dat", bytes.data(), static_cast<uint32_t>(bytes.size())),
              1);

    SaveData mine("K71", 1, 1);
    KeptRecord myOpt("OPT", 128, 1, 0);
    mine.Register(&myOpt);
    ASSERT_EQ(mine.ReadFromBuffer("save.dat", bytes.data(), static_cast<uint32_t>(bytes.size())),
              1);
    // The foreign "XTR" record adds its 32 payload bytes and a 16-byte header, 48 in all.
    EXPECT_EQ(mine.GetImageSize(), bytes.size());  // grew by the foreign record only
    std::vector<uint8_t> again(mine.GetImageSize());
    ASSERT_EQ(mine.WriteToBuffer("save.dat", again.data(), static_cast<uint32_t>(again.size())), 1);
    // Only the tag differs (and so the CRC).
    std::memcpy(again.data() + 8, "ZZZ", 3);
    // The tag lies inside the checksummed range, so the patch above needs a new checksum before
    // the images can match. The records line up because foreign ones are written after the
    // registered ones, and "XTR" already stood behind "OPT".
    FixCrc(&again);
    EXPECT_EQ(again, bytes);
}

TEST(SaveDataTest, AWriteThatDoesNotFitFails) {
    FirstImage first;
    // One byte short is enough: the write must report failure, not a truncated image.
    std::vector<uint8_t> small(first.image.GetImageSize() - 1);
    EXPECT_EQ(
        first.image.WriteToBuffer("save.dat", small.data(), static_cast<uint32_t>(small.size())),
        0);
}

}  // namespace
}  // namespace Prelk::Game
