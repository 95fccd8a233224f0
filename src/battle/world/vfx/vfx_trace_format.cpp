// The "#BTR" template's one check at bank build, and the capacity rule both it and the engine
// use.
#include "battle/world/vfx/vfx_trace_format.h"

#include <algorithm>
#include <cmath>

namespace Prelk::Game::Battle::Vfx {
namespace {

// The unlimited duration the engine stores for a negative one.
constexpr float kUnlimited = 1879048192.0f;

// Returns false in each case, so a check can refuse and give its reason in one return statement; a
// null `why` drops the reason.
bool Fail(std::string* why, const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
}

// Subtracting after the first test avoids offset + length, which could wrap round and pass. For
// size 100 and offset 90, a length of 10 fits and 20 does not.
bool Inside(uint64_t offset, uint64_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

}  // namespace

bool ComputeRibbonCapacity(const BtrRibbonRecord& ribbon, int16_t lengthPercent,
                           int32_t* capacity, float* duration) {
    if (!std::isfinite(ribbon.start) || !std::isfinite(ribbon.duration) ||
        !std::isfinite(ribbon.interval) || !std::isfinite(ribbon.life) || ribbon.life < 0.0f)
        return false;
    float d = ribbon.duration;
    // A percent of 0 or below leaves the duration as it is. Scaling a negative duration keeps it
    // negative, so it still becomes unlimited on the next line.
    if (lengthPercent > 0) d = d * static_cast<float>(lengthPercent) * 0.01f;
    if (d < 0.0f) d = kUnlimited;
    // The exact float comparison works because d was assigned this very constant. Without the
    // test, the flag would choose the unlimited value as the larger one and no such ribbon would
    // get a ring.
    const bool limited = d != kUnlimited;
    const float points = (ribbon.flags & kRibbonNoAgeWhileEmitting) != 0 && limited
                             ? std::max(d, ribbon.life)
                             : std::min(d, ribbon.life);
    // The float is checked before it becomes an integer: a huge life must not wrap the ring.
    if (!(points + 3.0f <= static_cast<float>(kMaxTraceCapacity))) return false;
    *capacity = (static_cast<int32_t>(points) + 3) & ~1;
    *duration = d;
    return true;
}

bool ValidateTraceTemplate(const uint8_t* data, std::size_t size, std::string* why) {
    if (data == nullptr || size < sizeof(BtrHeader)) return Fail(why, "too short for a header");
    BtrHeader header;
    std::memcpy(&header, data, sizeof header);
    if (std::memcmp(header.magic, kBtrMagic, 4) != 0) return Fail(why, "no \"#BTR\" tag");
    if (header.version != kBtrVersion) return Fail(why, "wrong version");
    if (header.ribbonCount < 0) return Fail(why, "negative ribbon count");
    // The product is formed in 64 bits, so even the largest count cannot wrap to a small size.
    // With no ribbons the offset is never used and may hold anything.
    const uint64_t records = static_cast<uint64_t>(header.ribbonCount) * sizeof(BtrRibbonRecord);
    if (header.ribbonCount > 0 && !Inside(header.ribbonOffset, records, size))
        return Fail(why, "ribbon records outside the template");
    for (int32_t i = 0; i < header.ribbonCount; ++i) {
        const uint64_t at = header.ribbonOffset + static_cast<uint64_t>(i) * sizeof(BtrRibbonRecord);
        BtrRibbonRecord r;
        std::memcpy(&r, data + at, sizeof r);
        const std::string which = "ribbon " + std::to_string(i) + ": ";
        int32_t capacity = 0;
        float duration = 0.0f;
        if (!ComputeRibbonCapacity(r, 0, &capacity, &duration))
            return Fail(why, which + "timing out of range");
        // A subdivision count of 0 or below is sized as 4. Capacity is at least 2, since (0 + 3) &
        // ~1 = 2, so capacity - 1 stays positive. Capacity 12 gives 12 + 4 * 11 = 56 samples, and
        // two vertices of 56 bytes for each make 6272 bytes.
        const int32_t sub = r.subdivisions > 0 ? r.subdivisions : 4;
        const uint64_t samples = static_cast<uint64_t>(capacity) +
                                 static_cast<uint64_t>(sub) * static_cast<uint64_t>(capacity - 1);
        if (samples * 2 * kMaxVertexStride > kMaxRibbonVertexBytes)
            return Fail(why, which + "vertex buffer too large");
        if (r.layerCount < 0 || r.layerCount > kMaxTextureLayers)
            return Fail(why, which + "more than two texture layers");
        for (int32_t l = 0; l < r.layerCount; ++l) {
            if (r.layerOffsets[l] == 0) return Fail(why, which + "texture layer without offset");
            // Layer offsets count from the ribbon's own record, not from the template's start. The
            // 12 fixed bytes must be inside before the kind at byte 10 can be read.
            const uint64_t layer = at + r.layerOffsets[l];
            if (!Inside(layer, kLayerPayloadOffset, size))
                return Fail(why, which + "texture layer outside the template");
            const uint16_t kind = ReadU16(data + layer + kLayerKindOffset);
            const uint64_t payload = layer + kLayerPayloadOffset;
            if (kind == kLayerConstant && !Inside(payload, kLayerConstantSize, size))
                return Fail(why, which + "constant layer cut short");
            if (kind == kLayerScroll && !Inside(payload, kLayerScrollSize, size))
                return Fail(why, which + "scroll layer cut short");
            // Constant and scroll layers are done here, and a kind outside the three known ones
            // passes with no payload check. Only keyed layers have a further block to follow.
            if (kind != kLayerKeyed) continue;
            if (!Inside(payload, kKeyBlockSize, size))
                return Fail(why, which + "key block outside the template");
            const int16_t count = static_cast<int16_t>(ReadU16(data + payload + kKeyBlockCountOffset));
            const uint32_t keys = ReadU32(data + payload + kKeyBlockKeysOffset);
            if (!std::isfinite(ReadF32(data + payload))) return Fail(why, which + "bad key period");
            if (count < 0) return Fail(why, which + "negative key count");
            // Keys are found from the key block, so three keys need 60 bytes from payload + keys.
            // With a count of 0 the keys offset is not looked at.
            if (count > 0 && (keys == 0 || !Inside(payload + keys,
                                                   static_cast<uint64_t>(count) * kTraceKeySize,
                                                   size)))
                return Fail(why, which + "keys outside the template");
        }
    }
    return true;
}

}  // namespace Prelk::Game::Battle::Vfx
