/*
 * Checks an effect block before it is played and tells how large its records are and where their
 * fields lie. EmeValidate tests the header, then hands the first node's offset to Walker, which
 * follows siblings in a loop and children by recursion. Walker takes the bytes a record needs from
 * EmeRecordSize and EmeKeyCount, which both rest on the layout tables for particle records. The
 * first failure ends the walk and becomes the result.
 */
#include "render/assets/em_effect_format.h"

namespace Prelk::Eva {
namespace {

constexpr EmeParticleLayout kBillboard = {-1, -1,  64, 68,  72,  76,  80,  -1,  88, 96,
                                          -1, 116, -1, 124, 128, 132, 136, 204, 208};
constexpr EmeParticleLayout kRotating = {-1,  -1,  64, 68,  72,  76,  80,  -1,  88, 96,
                                         104, 116, -1, 124, 128, 132, 136, 204, 208};
constexpr EmeParticleLayout kStretched = {-1, -1, 64,  68,  72,  76,  -1,  80,  88, 96,
                                          -1, -1, 104, 120, 124, 128, 132, 200, 204};
constexpr EmeParticleLayout kOriented = {48, 64,  80, 84,  88,  92,  96,  -1,  104, 112,
                                         -1, 120, -1, 128, 132, 136, 140, 208, 212};

struct Walker {
    const uint8_t* bytes;
    std::size_t size;
    uint32_t visited = 0;

    // The chain of records starting at `offset`, each with its subtree.
    EmeCheck Chain(uint32_t offset, uint32_t depth) {
        // Offset 0 ends a chain, so a record at depth 16 passes as long as it has no child.
        if (offset != 0 && depth > kEmeMaxDepth) return EmeCheck::kDepth;
        while (offset != 0) {
            // The count runs across the whole recursion. A sibling chain that loops back never
            // gets deeper, so this is what ends it, at record 4097.
            if (++visited > kEmeMaxRecords) return EmeCheck::kDepth;
            // Testing offset > size first keeps size - offset from wrapping. The 28 bytes cover
            // the common fields, among them the kind that decides the full size.
            if (offset > size || size - offset < kEmeSiblingOffset + 4) return EmeCheck::kOutside;
            const uint8_t* r = bytes + offset;
            const int32_t kind = EmeKind(r);
            const uint32_t need = EmeRecordSize(kind);
            if (need == 0) return EmeCheck::kKind;
            if (size - offset < need) return EmeCheck::kOutside;
            if (EmeIsParticles(kind)) {
                const int32_t keys = EmeKeyCount(r);
                // Multiplied in 64 bits: a key count near 2^31 times 20 would wrap in 32 bits and
                // could pass.
                if (static_cast<uint64_t>(keys) * kEmeKeyframeSize > size - offset - need)
                    return EmeCheck::kOutside;
            }
            // Modifiers are read as leaves: their child field is never followed.
            if (!EmeIsModifier(kind)) {
                const EmeCheck c = Chain(EmeU32(r, kEmeChildOffset), depth + 1);
                if (c != EmeCheck::kOk) return c;
            }
            offset = EmeU32(r, kEmeSiblingOffset);
        }
        return EmeCheck::kOk;
    }
};

}  // namespace

const EmeParticleLayout& EmeGetParticleLayout(int32_t kind) {
    switch (kind) {
        case kEmeRotating:
            return kRotating;
        case kEmeStretched:
            return kStretched;
        case kEmeOriented:
            return kOriented;
        default:
            return kBillboard;
    }
}

uint32_t EmeRecordSize(int32_t kind) {
    if (EmeIsEmitter(kind)) return EmeEmitter::kSize;
    // A vortex reads its axis up to offset 60.
    if (kind == kEmeVortex) return EmeModifier::kVortexSize;
    // Has to follow the vortex test: 0x303 is in the modifier range too and would get 56 bytes
    // instead of 60.
    if (EmeIsModifier(kind)) return EmeModifier::kSize;
    // The keyframes come after the fixed fields, so their offset is also the fixed size, 208 for a
    // billboard.
    if (EmeIsParticles(kind)) return static_cast<uint32_t>(EmeGetParticleLayout(kind).keys);
    return 0;
}

int32_t EmeKeyCount(const uint8_t* record) {
    const int32_t n =
        EmeS32(record, static_cast<uint32_t>(EmeGetParticleLayout(EmeKind(record)).keyCount));
    return n > 0 ? n : 0;
}

EmeCheck EmeValidate(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < kEmeHeaderSize) return EmeCheck::kShort;
    if (std::memcmp(bytes, "#EME", 4) != 0) return EmeCheck::kMagic;
    if ((EmeU32(bytes, kEmeVersionOffset) >> 16) != 1) return EmeCheck::kVersion;
    Walker walker{bytes, size};
    // A first offset of 0 is an effect without nodes and yields kOk.
    return walker.Chain(EmeU32(bytes, kEmeFirstNodeOffset), 1);
}

const char* EmeCheckName(EmeCheck check) {
    switch (check) {
        case EmeCheck::kOk:
            return "ok";
        case EmeCheck::kShort:
            return "too short";
        case EmeCheck::kMagic:
            return "not an effect";
        case EmeCheck::kVersion:
            return "unknown version";
        case EmeCheck::kOutside:
            return "record outside the block";
        case EmeCheck::kKind:
            return "unknown record kind";
        case EmeCheck::kDepth:
            return "records nested too deep or looping";
    }
    return "?";
}

}  // namespace Prelk::Eva
