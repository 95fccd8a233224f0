// The "#BTR" trail template: a 20-byte header, consecutive 192-byte ribbon records, and the
// texture layer records (with their key blocks) the ribbons point at. The bank build checks a
// template once with ValidateTraceTemplate; the trace engine then reads it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Prelk::Game::Battle::Vfx {

inline constexpr char kBtrMagic[4] = {'#', 'B', 'T', 'R'};
inline constexpr uint16_t kBtrVersion = 0xFFFE;

struct BtrHeader {
    char magic[4];
    uint16_t version;
    uint8_t unread[6];
    int32_t ribbonCount;    // negative: invalid
    uint32_t ribbonOffset;  // from the template's start
};
static_assert(sizeof(BtrHeader) == 20);

// One ribbon as the template stores it; the engine copies it whole into its ribbon.
struct BtrRibbonRecord {
    uint32_t flags;
    int16_t attachment;       // emitting point
    int16_t driftAttachment;  // drift reference point
    uint32_t formatCode;      // vertex format
    float normalTilt;
    float colour0[4];  // edge A at age 0
    float colour1[4];  // edge B at age 0
    float halfWidth0;  // at parameter 0
    float drift0;
    float wave0;  // amplitude at age 0
    float unread0;
    float endColour0[4];
    float endColour1[4];
    float halfWidth1;  // at parameter 1
    float drift1;
    float wave1;  // amplitude at the end of life
    float unread1;
    float offset[4];  // emitting offset in the attachment's axes (w unread)
    float angles[3];  // side rotation
    float unread2;
    float start;     // frames after creation
    float interval;  // below 0.001: a point every update
    float duration;  // negative: unlimited
    float life;      // of a point
    int16_t subdivisions;
    int16_t layerCount;
    uint32_t layerOffsets[2];  // from the ribbon record
    float tangentScale;
    float eyeBias;
    float waveFrequency;  // radians per frame of age
    uint8_t unread3[8];
};
static_assert(sizeof(BtrRibbonRecord) == 192);

// Ribbon flag bits; the blend mode sits in bits 0-3.
inline constexpr uint32_t kRibbonBlendModeMask = 0xF;
inline constexpr uint32_t kRibbonBlend = 0x10;
inline constexpr uint32_t kRibbonDepthWrite = 0x40;
inline constexpr uint32_t kRibbonDepthTest = 0x80;
inline constexpr uint32_t kRibbonFaceCamera = 0x100;
inline constexpr uint32_t kRibbonTent = 0x200;
inline constexpr uint32_t kRibbonHoldTail = 0x400;
inline constexpr uint32_t kRibbonWave = 0x800;
inline constexpr uint32_t kRibbonWidthByPosition = 0x1000;
inline constexpr uint32_t kRibbonDriftByPosition = 0x2000;
inline constexpr uint32_t kRibbonNoAgeWhileEmitting = 0x4000;
inline constexpr uint32_t kRibbonRepeatV = 0x10000;
inline constexpr uint32_t kRibbonFreezeUv = 0x20000;
inline constexpr uint32_t kRibbonNeverMirrored = 0x100000;
inline constexpr uint32_t kRibbonMirrored = 0x10000000;  // set by the engine

// Vertex format code bits on top of the base 0x41.
inline constexpr uint32_t kFormatBase = 0x41;
inline constexpr uint32_t kFormatNormal = 0x02;
inline constexpr uint32_t kFormatUv0 = 0x04;
inline constexpr uint32_t kFormatUv1 = 0x08;
inline constexpr uint32_t kFormatTangent = 0x80;

// A texture layer record: bytes 0 and 4-9 unread.
inline constexpr uint32_t kLayerTextureOffset = 1;
inline constexpr uint32_t kLayerAddressOffset = 2;  // high nibble U, low nibble V
inline constexpr uint32_t kLayerFilterOffset = 3;   // high nibble min, low nibble mag
inline constexpr uint32_t kLayerKindOffset = 10;
inline constexpr uint32_t kLayerPayloadOffset = 12;
inline constexpr uint16_t kLayerConstant = 0;
inline constexpr uint16_t kLayerScroll = 1;
inline constexpr uint16_t kLayerKeyed = 2;
// Payload sizes: four constant floats, two speeds, a key block header.
inline constexpr uint32_t kLayerConstantSize = 16;
inline constexpr uint32_t kLayerScrollSize = 8;
inline constexpr uint32_t kKeyBlockSize = 16;
inline constexpr uint32_t kKeyBlockCountOffset = 10;
inline constexpr uint32_t kKeyBlockKeysOffset = 12;  // from the key block
inline constexpr uint32_t kTraceKeySize = 20;        // time, u offset, v offset, u scale, v scale
inline constexpr int32_t kMaxTextureLayers = 2;

// Trace point rings count with signed 16-bit heads, so no ribbon may hold more points.
inline constexpr int32_t kMaxTraceCapacity = 32766;
// The widest vertex (position, normal, colour, two uv pairs, tangent) and the most vertex bytes
// one ribbon may hold: a larger buffer counts as one that cannot be allocated.
inline constexpr uint32_t kMaxVertexStride = 56;
inline constexpr uint64_t kMaxRibbonVertexBytes = 16u << 20;

inline float ReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Whether the ribbon's timing fields give a ring the engine can hold: finite start, duration,
// interval and life, a life not below 0, and (after the length percent) a capacity of at most
// kMaxTraceCapacity points. Writes the capacity and the scaled duration when accepted.
bool ComputeRibbonCapacity(const BtrRibbonRecord& ribbon, int16_t lengthPercent,
                           int32_t* capacity, float* duration);

// The whole template, header to key blocks, lies inside `size` bytes and keeps to the limits
// the engine relies on: at most two texture layers, every used layer offset non-zero, layer
// payloads and keys inside the template, timing fields that ComputeRibbonCapacity accepts at
// the full length. False with the reason otherwise.
bool ValidateTraceTemplate(const uint8_t* data, std::size_t size, std::string* why);

}  // namespace Prelk::Game::Battle::Vfx
