// Container writers over zlib's raw deflate.
#include "engine/em_emz_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "engine/em_emz.h"

namespace Prelk::Eva {
namespace {

// Appends the lowest byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t Crc(const void* data, std::size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(data);
    while (size > 0) {
        // zlib takes the length as a uInt, so larger data goes through in pieces of at most 1 GiB,
        // each continuing from the CRC so far. Empty data skips the loop and gives 0.
        const uInt n = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, p, n);
        p += n;
        size -= n;
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace

std::vector<std::uint8_t> EmDeflateRaw(const void* data, std::size_t size, int level) {
    z_stream s{};
    // Window bits of -15 give deflate data without a zlib wrapper, which a reader has to open with
    // -15 as well.
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The bound depends on the level and window just set, so it is asked for after the init. A
    // buffer of that size lets one Z_FINISH call take the whole input.
    std::vector<std::uint8_t> out(deflateBound(&s, static_cast<uLong>(size)) + 16);
    s.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(data));
    s.avail_in = static_cast<uInt>(size);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&s, Z_FINISH);
    // The stream is ended before the result is checked, so the throw below doesn't leak zlib's
    // state.
    const std::size_t produced = s.total_out;
    deflateEnd(&s);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    out.resize(produced);
    return out;
}

std::vector<std::uint8_t> EmPackEmz(const void* data, std::size_t size, int level) {
    // The header's size field has 32 bits; 0xFFFFFFFF is the largest size accepted.
    if (size > 0xFFFFFFFFu) throw std::length_error("#EMZ data above 4 GiB");
    std::vector<std::uint8_t> out(kEmzMagic, kEmzMagic + sizeof(kEmzMagic));
    PutU32(out, Crc(data, size));
    PutU32(out, static_cast<std::uint32_t>(size));
    PutU32(out, 0);
    const std::vector<std::uint8_t> body = EmDeflateRaw(data, size, level);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> EmPackGzip(const void* data, std::size_t size,
                                     const EmGzipOptions& options) {
    // The flags byte starts as 0 and is filled in once the optional fields are known; 0xFF in the
    // last byte stands for an unknown operating system.
    std::vector<std::uint8_t> out = {kGzipId1, kGzipId2, kGzipMethodDeflate, 0, 0, 0, 0, 0, 0,
                                     0xFF};
    std::uint8_t flags = 0;
    // The format fixes the order as extra, name, comment, header CRC, since only the flag bits
    // tell a reader which are present. An extra field of "xx" is stored as 02 00 78 78.
    if (options.extra) {
        flags |= kGzipFlagExtra;
        const auto n = static_cast<std::uint16_t>(options.extra->size());
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.insert(out.end(), options.extra->begin(), options.extra->begin() + n);
    }
    if (options.name) {
        flags |= kGzipFlagName;
        out.insert(out.end(), options.name->begin(), options.name->end());
        out.push_back(0);
    }
    if (options.comment) {
        flags |= kGzipFlagComment;
        out.insert(out.end(), options.comment->begin(), options.comment->end());
        out.push_back(0);
    }
    if (options.headerCrc) flags |= kGzipFlagHeaderCrc;
    // The flags must be in place before the header CRC is taken, because it covers them too.
    out[kGzipFlagsOffset] = flags;
    if (options.headerCrc) {
        // Only the low 16 bits of the CRC-32 over the header bytes so far are stored.
        const std::uint32_t crc = Crc(out.data(), out.size());
        out.push_back(static_cast<std::uint8_t>(crc));
        out.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    const std::vector<std::uint8_t> body = EmDeflateRaw(data, size, options.level);
    out.insert(out.end(), body.begin(), body.end());
    PutU32(out, Crc(data, size));
    PutU32(out, static_cast<std::uint32_t>(size));
    return out;
}

}  // namespace Prelk::Eva
