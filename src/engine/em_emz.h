// The compressed containers the data uses: the engine's own #EMZ container and single-member
// gzip. Both hold raw deflate data followed (gzip) or preceded (#EMZ) by the CRC-32 and size of
// the uncompressed bytes. Header parsing works on the bytes read from the start of the file, so
// it can be checked (and fuzzed) without any file.
#pragma once

#include <cstdint>

namespace Prelk::Eva {

// #EMZ header, little-endian on disk.
struct EmEmzHeader {
    char magic[4];         // "#EMZ"
    std::uint32_t crc;     // CRC-32 of the uncompressed data
    std::uint32_t size;    // bytes of uncompressed data
    std::uint32_t unused;  // not read; the packer writes 0
};
static_assert(sizeof(EmEmzHeader) == 16);

inline constexpr char kEmzMagic[4] = {'#', 'E', 'M', 'Z'};
inline constexpr std::uint32_t kEmzHeaderSize = sizeof(EmEmzHeader);
inline constexpr std::uint32_t kEmzCrcOffset = 4;
inline constexpr std::uint32_t kEmzSizeOffset = 8;

// gzip member (RFC 1952): ID1 ID2 CM FLG MTIME(4) XFL OS, optional fields, deflate data, then
// CRC-32 and ISIZE.
inline constexpr std::uint8_t kGzipId1 = 0x1F;
inline constexpr std::uint8_t kGzipId2 = 0x8B;
inline constexpr std::uint8_t kGzipMethodDeflate = 8;
inline constexpr std::uint32_t kGzipFlagsOffset = 3;
inline constexpr std::uint32_t kGzipFixedHeaderSize = 10;
inline constexpr std::uint32_t kGzipTrailerSize = 8;
inline constexpr std::uint8_t kGzipFlagHeaderCrc = 0x02;
inline constexpr std::uint8_t kGzipFlagExtra = 0x04;
inline constexpr std::uint8_t kGzipFlagName = 0x08;
inline constexpr std::uint8_t kGzipFlagComment = 0x10;
// The extra field is refused from this length up.
inline constexpr std::uint32_t kGzipExtraLimit = 0x8000;

// How many bytes of the file the header check looks at; every header field lies within them.
inline constexpr std::uint32_t kEmContainerProbeSize = 256;
// Deflate cannot expand its input by more than this factor (a run of 258 bytes costs at least
// two bits), so a stated size beyond it cannot be genuine.
inline constexpr std::uint64_t kEmDeflateMaxRatio = 1032;

enum class EmContainerKind { kNone, kEmz, kGzip };

struct EmContainerInfo {
    EmContainerKind kind = EmContainerKind::kNone;
    std::uint32_t readOffset = 0;   // first byte of the deflate data
    std::uint32_t endOffset = 0;    // one past its last byte
    std::uint32_t expectedCrc = 0;  // CRC-32 of the uncompressed data
    std::uint32_t size = 0;         // bytes of uncompressed data
};

// The kind the first bytes announce ("#EMZ", or 1F 8B 08); kNone for anything else.
EmContainerKind EmDetectContainer(const std::uint8_t* head, std::uint32_t headLength);

// Reads the header of a container of `kind` from `head` (the first min(256, fileSize) bytes of a
// file of fileSize bytes) and, for gzip, the last eight bytes of the file in `trailer`. Every
// length is checked against the file before it is used: a file too short for its header and
// trailer, optional fields that run past the probed bytes or a size no deflate stream of that
// length can produce give false (the data is corrupt).
bool EmParseContainerHeader(EmContainerKind kind, const std::uint8_t* head,
                            std::uint32_t headLength, std::uint32_t fileSize,
                            const std::uint8_t* trailer, EmContainerInfo* out);

// The trailer offset of a gzip file, or false when the file cannot hold one after its header.
bool EmGzipTrailerOffset(std::uint32_t fileSize, std::uint32_t* offset);

}  // namespace Prelk::Eva
