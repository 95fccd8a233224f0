/*
 * Checks a secondary-motion file before use, working from the outside in: signature, header, part
 * table, name tables, then the parts and their records. Each stage proves the range that the next
 * one reads, so the order must hold. Name indices are tested against the table they belong to, A
 * for roots, particles and joints and B for colliders. The first problem ends the check with a
 * message.
 */
#include "battle/fighter/extras/secondary_file.h"

#include <cstdio>
#include <cstring>

#include "battle/fighter/extras/checked_bytes.h"

namespace Prelk::Game::Chara {

namespace {

using CheckedBytes::Inside;
using CheckedBytes::Read;

// `index` is whatever number locates the problem: a table's offset, the position of a name or
// part, or the refused value itself.
bool Fail(std::string* error, const char* what, int64_t index) {
    return CheckedBytes::Fail(error, "secondary-motion file", what, index);
}

bool CheckNameTable(const uint8_t* bytes, std::size_t size, int32_t offset, uint32_t count,
                    std::string* error) {
    if (!Inside(offset, count, 4, size)) return Fail(error, "name table outside the file", offset);
    for (uint32_t i = 0; i < count; ++i) {
        // Widening `i` first keeps the product in 64 bits; in 32 bits, 4 * i would wrap from entry
        // 2^30 on.
        const int64_t at = Read<int32_t>(bytes, offset + 4 * int64_t{i});
        // The range test must come first: it keeps the length given to memchr from underflowing.
        // An offset equal to `size` is refused, and a name must find its zero byte before the file
        // ends.
        if (at < 0 || at >= static_cast<int64_t>(size) ||
            std::memchr(bytes + at, 0, size - static_cast<std::size_t>(at)) == nullptr) {
            return Fail(error, "name outside the file or not terminated", i);
        }
    }
    return true;
}

}  // namespace

// The null and length tests run before memcmp, so null or very short input gives false without a
// read.
bool HasSecondarySignature(const uint8_t* bytes, std::size_t size) {
    return bytes != nullptr && size >= sizeof(kBsrSignature) &&
           std::memcmp(bytes, kBsrSignature, sizeof(kBsrSignature)) == 0;
}

bool CheckSecondaryFile(const uint8_t* bytes, std::size_t size, std::string* error) {
    // The kind of file first: anything else given as a ".bsr" is refused, not played as an
    // empty simulation.
    if (!HasSecondarySignature(bytes, size)) return Fail(error, "no \"#BSR\" signature", 0);
    if (size < sizeof(BsrHeader)) return Fail(error, "shorter than its header", size);
    const auto header = Read<BsrHeader>(bytes, 0);
    if (!Inside(header.partTableOffset, header.partCount, 4, size)) {
        return Fail(error, "part table outside the file", header.partTableOffset);
    }
    if (!CheckNameTable(bytes, size, header.nameTableA, header.nameCountA, error) ||
        !CheckNameTable(bytes, size, header.nameTableB, header.nameCountB, error)) {
        return false;
    }
    // Signed 64-bit copies let a negative index compare as negative instead of turning into a
    // large unsigned number.
    const int64_t namesA = header.nameCountA;
    const int64_t namesB = header.nameCountB;
    for (uint32_t p = 0; p < header.partCount; ++p) {
        const int64_t at = Read<int32_t>(bytes, header.partTableOffset + 4 * int64_t{p});
        if (!Inside(at, 1, sizeof(BsrPart), size)) return Fail(error, "part outside the file", p);
        const auto part = Read<BsrPart>(bytes, at);
        // Record offsets count from the part, and the sums are 64-bit because `at` is. The loops
        // below rely on these four ranges.
        if (!Inside(at + part.rootOffset, part.rootCount, sizeof(BsrRoot), size) ||
            !Inside(at + part.particleOffset, part.particleCount, sizeof(BsrParticle), size) ||
            !Inside(at + part.jointOffset, part.jointCount, sizeof(BsrJoint), size) ||
            !Inside(at + part.colliderOffset, part.colliderCount, sizeof(BsrCollider), size)) {
            return Fail(error, "records outside the file in part", p);
        }
        for (int32_t i = 0; i < part.rootCount; ++i) {
            // The stride 12 must stay equal to sizeof(BsrRoot), which the range test used; the
            // same goes for the 36, 28 and 40 below.
            const auto root = Read<BsrRoot>(bytes, at + part.rootOffset + int64_t{i} * 12);
            if (root.name < 0 || root.name >= namesA)
                return Fail(error, "root name index", root.name);
        }
        for (int32_t i = 0; i < part.particleCount; ++i) {
            const auto particle =
                Read<BsrParticle>(bytes, at + part.particleOffset + int64_t{i} * 36);
            if (particle.name < 0 || particle.name >= namesA) {
                return Fail(error, "particle name index", particle.name);
            }
        }
        for (int32_t i = 0; i < part.jointCount; ++i) {
            const auto joint = Read<BsrJoint>(bytes, at + part.jointOffset + int64_t{i} * 28);
            if (joint.nameA >= namesA || joint.nameB >= namesA) {
                return Fail(error, "joint name index in part", p);
            }
        }
        for (int32_t i = 0; i < part.colliderCount; ++i) {
            const auto collider =
                Read<BsrCollider>(bytes, at + part.colliderOffset + int64_t{i} * 40);
            if (collider.type == kBsrColliderSphere) {
                // Two unsigned bytes, low one first, cannot form a negative index, so the upper
                // bound is enough.
                const int64_t name = collider.name[0] | (collider.name[1] << 8);
                if (name >= namesB) return Fail(error, "sphere name index", name);
            } else if (collider.type == kBsrColliderCapsule) {
                // Capsule bytes are signed: 200 reads as -56 and is refused. In second place 255
                // reads as -1, the compiler's "parent", and passes.
                const int64_t first = static_cast<int8_t>(collider.name[0]);
                const int64_t second = static_cast<int8_t>(collider.name[1]);
                if (first < 0 || first >= namesB || second < -1 || second >= namesB) {
                    return Fail(error, "capsule name index in part", p);
                }
            } else {
                // The type decides how the name bytes are read, so an unknown one cannot be
                // checked and is refused.
                return Fail(error, "collider type", collider.type);
            }
        }
    }
    return true;
}

}  // namespace Prelk::Game::Chara
