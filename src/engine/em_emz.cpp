// Header parsing of the #EMZ and gzip containers.
#include "engine/em_emz.h"

#include <cstring>

#include "engine/em_bytes.h"

namespace Prelk::Eva {
namespace {

// Skips a zero-terminated field starting at *at; false when no terminator lies in the head.
bool SkipText(const std::uint8_t* head, std::uint32_t headLength, std::uint32_t* at) {
    // An extra field may already have moved *at past the head; the unsigned subtraction below
    // would then wrap.
    if (*at >= headLength) return false;
    const void* end = std::memchr(head + *at, 0, headLength - *at);
    if (end == nullptr) return false;
    *at = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - head) + 1;
    return true;
}

// Rejects a stated size that the compressed bytes could not expand to. The product is formed in 64
// bits so it cannot wrap, and the + 1 keeps the limit above zero for empty data.
bool SizePlausible(std::uint32_t size, std::uint32_t compressedBytes) {
    return static_cast<std::uint64_t>(size) <=
           (static_cast<std::uint64_t>(compressedBytes) + 1) * kEmDeflateMaxRatio;
}

}  // namespace

EmContainerKind EmDetectContainer(const std::uint8_t* head, std::uint32_t headLength) {
    // The length is tested before the bytes in both cases below, so a very short head simply gives
    // kNone.
    if (head == nullptr) return EmContainerKind::kNone;
    if (headLength >= sizeof(kEmzMagic) && std::memcmp(head, kEmzMagic, sizeof(kEmzMagic)) == 0)
        return EmContainerKind::kEmz;
    if (headLength >= 3 && head[0] == kGzipId1 && head[1] == kGzipId2 &&
        head[2] == kGzipMethodDeflate)
        return EmContainerKind::kGzip;
    return EmContainerKind::kNone;
}

// When this returns false the offset is left untouched.
bool EmGzipTrailerOffset(std::uint32_t fileSize, std::uint32_t* offset) {
    if (fileSize < kGzipFixedHeaderSize + kGzipTrailerSize) return false;
    *offset = fileSize - kGzipTrailerSize;
    return true;
}

bool EmParseContainerHeader(EmContainerKind kind, const std::uint8_t* head,
                            std::uint32_t headLength, std::uint32_t fileSize,
                            const std::uint8_t* trailer, EmContainerInfo* out) {
    if (head == nullptr || out == nullptr || headLength > fileSize) return false;
    // Filled locally and copied out at the very end, so a failed parse leaves *out as it was.
    EmContainerInfo info;
    info.kind = kind;
    if (kind == EmContainerKind::kEmz) {
        if (fileSize < kEmzHeaderSize || headLength < kEmzHeaderSize) return false;
        info.expectedCrc = EmReadLe32(head + kEmzCrcOffset);
        info.size = EmReadLe32(head + kEmzSizeOffset);
        info.readOffset = kEmzHeaderSize;
        // This container has no trailer: the compressed data runs to the end of the file.
        info.endOffset = fileSize;
    } else if (kind == EmContainerKind::kGzip) {
        std::uint32_t trailerOffset = 0;
        if (trailer == nullptr || !EmGzipTrailerOffset(fileSize, &trailerOffset)) return false;
        if (headLength < kGzipFixedHeaderSize) return false;
        const std::uint8_t flags = head[kGzipFlagsOffset];
        // Walks over the optional fields in the order gzip stores them. With only the name flag
        // and the name a.txt, it goes from 10 to 16.
        std::uint32_t at = kGzipFixedHeaderSize;
        if (flags & kGzipFlagExtra) {
            if (headLength < at + 2) return false;
            const std::uint32_t extra = head[at] | static_cast<std::uint32_t>(head[at + 1]) << 8;
            if (extra >= kGzipExtraLimit) return false;
            // May move past the probed bytes; SkipText and the range test below catch that.
            at += 2 + extra;
        }
        if ((flags & kGzipFlagName) && !SkipText(head, headLength, &at)) return false;
        if ((flags & kGzipFlagComment) && !SkipText(head, headLength, &at)) return false;
        if (flags & kGzipFlagHeaderCrc) at += 2;
        // The whole header lies in the probed bytes and before the trailer.
        if (at > headLength || at > trailerOffset) return false;
        info.readOffset = at;
        info.endOffset = trailerOffset;
        // The gzip trailer holds the CRC first and the uncompressed size after it, so eight bytes
        // must be readable.
        info.expectedCrc = EmReadLe32(trailer);
        info.size = EmReadLe32(trailer + 4);
    } else {
        return false;
    }
    // Both branches ensure readOffset <= endOffset, so the subtraction cannot wrap.
    if (!SizePlausible(info.size, info.endOffset - info.readOffset)) return false;
    *out = info;
    return true;
}

}  // namespace Prelk::Eva
