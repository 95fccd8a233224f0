// The "#EME" effect data: a block header and a tree of node records (emitters, particle systems
// and the modifiers they apply), every offset counted from the block start, little-endian. The
// field offsets below are the data's; Validate is the one check a block passes before it reaches
// the effect manager, so that playing it never reads outside the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Prelk::Eva {

// Block header.
inline constexpr uint32_t kEmeVersionOffset = 4;
inline constexpr uint32_t kEmeFirstNodeOffset = 12;
inline constexpr uint32_t kEmeFlagsOffset = 16;
inline constexpr uint32_t kEmeHeaderSize = 20;
// Effect flags.
inline constexpr uint32_t kEmeFlagLit = 0x1u;
inline constexpr uint32_t kEmeFlagMoving = 0x1000u;
inline constexpr uint32_t kEmeHighFlagsMask = 0xFF000000u;

// Common node header.
inline constexpr uint32_t kEmeKindOffset = 2;
inline constexpr uint32_t kEmeRecordFlagsOffset = 4;
inline constexpr uint32_t kEmeChildOffset = 20;
inline constexpr uint32_t kEmeSiblingOffset = 24;
inline constexpr uint32_t kEmePositionOffset = 32;

// Node kinds.
inline constexpr int32_t kEmeSphere = 0x100;
inline constexpr int32_t kEmeCone = 0x101;
inline constexpr int32_t kEmeRectangle = 0x102;
inline constexpr int32_t kEmeRing = 0x103;
inline constexpr int32_t kEmeBillboard = 0x200;
inline constexpr int32_t kEmeRotating = 0x201;
inline constexpr int32_t kEmeStretched = 0x202;
inline constexpr int32_t kEmeOriented = 0x203;
inline constexpr int32_t kEmeAccelerate = 0x300;
inline constexpr int32_t kEmePush = 0x301;
inline constexpr int32_t kEmeAttract = 0x302;
inline constexpr int32_t kEmeVortex = 0x303;
inline constexpr int32_t kEmeRadial = 0x304;
inline constexpr int32_t kEmeJitter = 0x305;
inline bool EmeIsEmitter(int32_t k) {
    return k >= kEmeSphere && k <= kEmeRing;
}
inline bool EmeIsParticles(int32_t k) {
    return k >= kEmeBillboard && k <= kEmeOriented;
}
inline bool EmeIsModifier(int32_t k) {
    return k >= kEmeAccelerate && k <= kEmeJitter;
}

// Emitter record.
namespace EmeEmitter {
inline constexpr uint32_t kQuaternion = 48, kFactor = 64, kLifetime = 68, kDelay = 72, kSizeA = 76,
                          kSizeB = 80, kSpeed = 84, kSpeedRange = 88, kMaximum = 92, kRate = 96,
                          kShape0 = 100, kShape0Change = 104, kShape1 = 108, kShape1Change = 112,
                          kSize = 116;
// Record flags.
inline constexpr uint32_t kEdge = 0x1u, kEven = 0x2u, kDetachPosition = 0x4000000u,
                          kDetachRotation = 0x8000000u;
}  // namespace EmeEmitter

// Modifier record.
namespace EmeModifier {
inline constexpr uint32_t kVector = 32, kStrength = 48, kExponent = 52, kSize = 56,
                          kVortexSize = 60;
inline constexpr uint32_t kNoDrift = 0x1u, kWorldSpace = 0x2u;
}  // namespace EmeModifier

// Particle-system record flags.
namespace EmeParticleFlag {
inline constexpr uint32_t kBlend = 1u << 0, kAlphaTest = 1u << 1, kRandomTurn = 1u << 2,
                          kRandomSpin = 1u << 3, kTextured = 1u << 12, kFixedRects = 1u << 13,
                          kScroll = 1u << 14, kKeyframes = 1u << 15, kLoop = 1u << 16,
                          kRandomFlipU = 1u << 17, kRandomFlipV = 1u << 18,
                          kRandomFirstKey = 1u << 19, kFlipU = 1u << 20, kFlipV = 1u << 21,
                          kDepthTest = 1u << 24, kNoDepthWrite = 1u << 25;
}

// Where a particle-system kind keeps its fields (-1: the kind has none).
struct EmeParticleLayout {
    int32_t quaternion, spin, depthOffset, factor, lifetime, delay, sizeBase, length, width, height,
        turn, color, nearColor, blend, bend, samplerCount, samplers, keyCount, keys;
};
const EmeParticleLayout& EmeGetParticleLayout(int32_t kind);
inline constexpr uint32_t kEmeSamplerSize = 32;
inline constexpr uint32_t kEmeKeyframeSize = 20;

// The record size a node of that kind needs (keyframes not counted); 0 for an unknown kind.
uint32_t EmeRecordSize(int32_t kind);

// Unaligned little-endian reads of a checked block.
inline float EmeF32(const uint8_t* p, uint32_t at) {
    float v;
    std::memcpy(&v, p + at, 4);
    return v;
}
inline uint32_t EmeU32(const uint8_t* p, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}
inline int32_t EmeS32(const uint8_t* p, uint32_t at) {
    return static_cast<int32_t>(EmeU32(p, at));
}
inline int32_t EmeKind(const uint8_t* record) {
    int16_t v;
    std::memcpy(&v, record + kEmeKindOffset, 2);
    return v;
}
inline int32_t EmeS16(const uint8_t* p, uint32_t at) {
    int16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
}

// A particle system's keyframe count as played: none at 0 or below.
int32_t EmeKeyCount(const uint8_t* record);

inline constexpr uint32_t kEmeMaxDepth = 16;
inline constexpr uint32_t kEmeMaxRecords = 4096;

// Results of Validate.
enum class EmeCheck : int32_t {
    kOk = 0,
    kShort,    // no room for the magic and header
    kMagic,    // not "#EME"
    kVersion,  // high 16 bits of the version not 1
    kOutside,  // a record (at its kind's full size) or its keyframes outside the block
    kKind,     // a record of no known kind, or a modifier where a node must be
    kDepth,    // nesting deeper than kEmeMaxDepth, a chain that loops, or too many records
};
// Checks a whole block: the header, every record reachable from the first node at its kind's
// full size, known kinds, and acyclic chains at most kEmeMaxDepth deep.
EmeCheck EmeValidate(const void* data, std::size_t size);
const char* EmeCheckName(EmeCheck check);

}  // namespace Prelk::Eva
