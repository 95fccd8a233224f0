/*
 * Tests the container header parser against files built in memory by the pack functions, with no
 * file system involved. The helper for parsing goes from magic detection through the gzip trailer
 * lookup to the header check, and the helper for inflating then decodes the range that check
 * reports. Well-formed files must give back the original text, while damaged ones keep their magic
 * and must be turned down by the header check itself.
 */
#include "engine/em_emz.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/em_emz_writer.h"

namespace Prelk::Eva {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Parses a whole in-memory file as the file object does: the first 256 bytes and, for gzip, the
// last eight.
bool Parse(const Bytes& file, EmContainerInfo* info) {
    const auto size = static_cast<std::uint32_t>(file.size());
    const std::uint32_t probe = std::min<std::uint32_t>(size, kEmContainerProbeSize);
    const EmContainerKind kind = EmDetectContainer(file.data(), probe);
    if (kind == EmContainerKind::kNone) return false;
    const std::uint8_t* trailer = nullptr;
    std::uint32_t at = 0;
    // A gzip file too short for a trailer leaves the pointer null and is still passed on, so that
    // the parser is what rejects it.
    if (kind == EmContainerKind::kGzip && EmGzipTrailerOffset(size, &at)) trailer = file.data() + at;
    return EmParseContainerHeader(kind, file.data(), probe, size, trailer, info);
}

Bytes Inflate(const Bytes& file, const EmContainerInfo& info) {
    Bytes out(info.size);
    z_stream z{};
    // Negative window bits select raw deflate, so zlib looks for no wrapper and checks no CRC; a
    // readOffset that is off by even one byte would feed it header bytes.
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(file.data() + info.readOffset);
    z.avail_in = info.endOffset - info.readOffset;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // The output buffer holds exactly info.size bytes, so Z_STREAM_END in this single call also
    // shows that the stated size is large enough for the whole stream.
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

TEST(EmContainer, DetectsByMagicOnly) {
    const struct {
        std::string head;
        EmContainerKind kind;
    } cases[] = {
        {"#EMZ", EmContainerKind::kEmz},
        {"#EMZxxxxxxxx", EmContainerKind::kEmz},
        {std::string("\x1F\x8B\x08", 3), EmContainerKind::kGzip},
        {std::string("\x1F\x8B\x07", 3), EmContainerKind::kNone},  // not deflate
        {"#EM", EmContainerKind::kNone},
        {"plain text", EmContainerKind::kNone},
        {"", EmContainerKind::kNone},
    };
    for (const auto& c : cases) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.head.data());
        EXPECT_EQ(EmDetectContainer(p, static_cast<std::uint32_t>(c.head.size())), c.kind) << c.head;
    }
}

TEST(EmContainer, EmzAndGzipHeadersGiveTheDeflateDataAndItsChecks) {
    const std::string data = "the quick brown fox jumps over the lazy dog, again and again and again";
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                                               static_cast<uInt>(data.size())));
    EmGzipOptions all;
    all.name = "fox.txt";
    all.comment = "a comment";
    all.extra = "xx";
    all.headerCrc = true;
    // The order matters: index 0 (#EMZ) and index 2 (gzip with all four optional fields) are
    // looked up again after the loop.
    const Bytes files[] = {EmPackEmz(data.data(), data.size()), EmPackGzip(data.data(), data.size()),
                           EmPackGzip(data.data(), data.size(), all)};
    for (const Bytes& file : files) {
        EmContainerInfo info;
        ASSERT_TRUE(Parse(file, &info));
        EXPECT_EQ(info.size, data.size());
        EXPECT_EQ(info.expectedCrc, crc);
        const Bytes out = Inflate(file, info);
        EXPECT_EQ(std::string(out.begin(), out.end()), data);
    }
    EmContainerInfo info;
    ASSERT_TRUE(Parse(files[0], &info));
    EXPECT_EQ(info.readOffset, kEmzHeaderSize);
    EXPECT_EQ(info.endOffset, files[0].size());
    // With its terminator "fox.txt" takes 8 bytes and "a comment" 10, so the deflate data starts
    // at byte 34.
    ASSERT_TRUE(Parse(files[2], &info));
    // Fixed header, extra length and field, name and comment with terminators, header CRC.
    EXPECT_EQ(info.readOffset, 10u + 2 + 2 + 8 + 10 + 2);
    EXPECT_EQ(info.endOffset, files[2].size() - kGzipTrailerSize);
}

TEST(EmContainer, HeadersThatDoNotFitTheFileAreCorrupt) {
    const std::string data(1000, 'z');
    const Bytes emz = EmPackEmz(data.data(), data.size());
    const Bytes gzip = EmPackGzip(data.data(), data.size());
    // Splices optional fields in behind the fixed header. This works because the source was packed
    // without options, so its deflate data starts right at byte 10.
    auto gzipWith = [&](std::uint8_t flags, const Bytes& fields) {
        Bytes file(gzip.begin(), gzip.begin() + 10);
        file[3] = flags;
        file.insert(file.end(), fields.begin(), fields.end());
        file.insert(file.end(), gzip.begin() + 10, gzip.end());
        return file;
    };
    // Bytes 8 to 11 hold the size, which becomes 0xFFFFFFFF; at 1032 to 1 that would take over
    // four million bytes of deflate data.
    Bytes overlongSize = emz;
    overlongSize[8] = overlongSize[9] = overlongSize[10] = overlongSize[11] = 0xFF;
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"#EMZ shorter than its header", Bytes(emz.begin(), emz.begin() + 12)},
        {"gzip shorter than header and trailer", Bytes(gzip.begin(), gzip.begin() + 17)},
        {"gzip of only the magic", Bytes(gzip.begin(), gzip.begin() + 3)},
        {"name without terminator in 256 bytes", gzipWith(kGzipFlagName, Bytes(300, 'n'))},
        {"comment without terminator in 256 bytes", gzipWith(kGzipFlagComment, Bytes(300, 'c'))},
        {"extra field past 256 bytes", gzipWith(kGzipFlagExtra, [] {
             // The length reads as 255, so the field would end at 10 + 2 + 255 = 267, past the 256
             // probed bytes.
             Bytes f = {0xFF, 0x00};
             f.resize(2 + 0xFF, 'e');
             return f;
         }())},
        {"extra length from 0x8000", gzipWith(kGzipFlagExtra, Bytes{0x00, 0x80})},
        {"size no deflate data of its length can give", overlongSize},
    };
    for (const auto& c : cases) {
        EmContainerInfo info;
        EXPECT_FALSE(Parse(c.file, &info)) << c.what;
    }
}

}  // namespace
}  // namespace Prelk::Eva
