// The secondary-motion file (".bsr"): chains of mass points hanging from costume bones, their
// joints and the body colliders they meet, part by part. Little-endian, offsets in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Prelk::Game::Chara {

struct BsrHeader {
    char signature[4];    // "#BSR"
    uint16_t mark;        // 0xFFFE
    uint16_t headerSize;  // 36
    uint16_t major;       // 1
    uint16_t minor;       // 2
    uint32_t partCount;
    int32_t partTableOffset;  // one 32-bit offset per part, from the start of the file
    uint32_t nameCountA;      // the compiler's count of table A (the game does not read it)
    int32_t nameTableA;       // particles, joints and roots
    uint32_t nameCountB;      // the compiler's count of table B (the game does not read it)
    int32_t nameTableB;       // colliders
};
static_assert(sizeof(BsrHeader) == 36);

struct BsrPart {
    float gravity;
    float damping;
    float unused;
    float floorHeight;
    int32_t rootCount;
    int32_t rootOffset;  // all offsets from the start of the part
    int32_t particleCount;
    int32_t particleOffset;
    int32_t jointCount;
    int32_t jointOffset;
    int32_t colliderCount;
    int32_t colliderOffset;
};
static_assert(sizeof(BsrPart) == 48);

struct BsrRoot {
    int32_t name;  // table A
    float angleA;  // radians: rest orientation Ry(a) x Rz(b) of a pinned particle at this bone
    float angleB;
};
static_assert(sizeof(BsrRoot) == 12);

struct BsrParticle {
    int32_t name;  // table A
    float mass;
    float radius;
    float stiffness;       // toward the animated bone position
    float push;            // away from the chain root
    float followPosition;  // share of the root's displacement added to the position
    float followVelocity;  // share added to the velocity
    float followRotation;  // share of the root's rotation followed (as clamp(1 - value, 0, 1))
    float unused;
};
static_assert(sizeof(BsrParticle) == 36);

inline constexpr uint16_t kBsrJointDistance = 0;
inline constexpr uint16_t kBsrJointBending = 2;

struct BsrJoint {
    uint16_t type;  // 0 distance spring, 2 bending spring, other types invalid
    uint8_t nameA;  // table A
    uint8_t nameB;
    float factorA;  // distance stiffness, or the linear bending factor
    float factorB;  // quadratic bending factor
    float unused;
    union {
        float restScale;    // distance
        int32_t limitMode;  // bending: 0 cone, 1 two axes, other values no limit
    };
    float limit1;  // distance: maximum-length factor; bending: cone angle or first-axis limit
    float limit2;  // distance: minimum-length factor; bending: second-axis limit
};
static_assert(sizeof(BsrJoint) == 28);

inline constexpr uint16_t kBsrColliderSphere = 0;
inline constexpr uint16_t kBsrColliderCapsule = 1;

struct BsrCollider {
    uint16_t type;    // 0 sphere, 1 capsule
    uint8_t name[2];  // sphere: 16-bit index; capsule: two signed 8-bit indexes (-1: parent)
    uint8_t unused[8];
    float point1[3];  // centre or end point 1, in the first bone's space
    float radius;
    float point2[3];  // capsule end point 2, in the second bone's space
};
static_assert(sizeof(BsrCollider) == 40);

inline constexpr uint8_t kBsrSignature[12] = {'#', 'B', 'S', 'R', 0xFE, 0xFF, 36, 0, 1, 0, 2, 0};

// Whether the first twelve bytes are the signature; a file without it builds an empty simulation.
bool HasSecondarySignature(const uint8_t* bytes, std::size_t size);

// The one check at load: the file starts with the signature (anything else is not a
// secondary-motion file and is refused), the header, the part table, the parts and their
// records, and both name tables (every name NUL-terminated inside the file) lie inside the
// file, and every name index lies inside its table; collider types are 0 or 1.
bool CheckSecondaryFile(const uint8_t* bytes, std::size_t size, std::string* error);

}  // namespace Prelk::Game::Chara
