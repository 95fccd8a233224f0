// The skeleton block that "#EMO" models and "#EMA" animations share: bone records, bone names,
// node groups, the mirror table, inverse bind matrices and inverse-kinematics records, read in
// place from the file. Check() proves every offset, count and index inside the file once, so the
// per-frame readers (posing, evaluation, bone maps) can trust them without further tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Prelk::Eva {

// Little-endian fields read without casting unaligned pointers.
inline uint16_t EmReadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline int16_t EmReadS16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t EmReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float EmReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Skeleton block layout (offsets from the block's start).
inline constexpr uint32_t kEmSkeletonBlockSize = 64;
inline constexpr uint32_t kEmSkeletonCullingBone = 54;  // s16; also an animation's root bone
inline constexpr uint32_t kEmSkeletonIdentity = 56;     // two u32 words
inline constexpr uint32_t kEmBoneRecordSize = 80;
inline constexpr uint32_t kEmNodeGroupRecordSize = 8;
inline constexpr uint32_t kEmMirrorRecordSize = 8;
inline constexpr uint32_t kEmIkRecordMinSize = 16;
inline constexpr uint32_t kEmIkBlendRecordSize = 24;
// IK record types and chain subtypes.
inline constexpr int16_t kEmIkChain = 0;
inline constexpr int16_t kEmIkBlend = 1;
inline constexpr uint8_t kEmIkAim = 0;
inline constexpr uint8_t kEmIkTwoBone = 2;
// Bone record file flags that keep a bone out of the skeletal update.
inline constexpr uint16_t kEmBoneFileNotPosed = 0x4 | 0x8000;

// Equal case-insensitive names (ASCII letters only, as the tools write them).
bool EmNamesEqual(const char* a, const char* b);
bool EmNamesEqual(const char* a, std::size_t lengthA, const char* b);

class EmSkeleton {
public:
    // Reads the block at `offset` of a file of `size` bytes; false (and an empty skeleton) when
    // anything lies outside the file or an index is out of range: a parent, child or sibling
    // outside the bones, a sibling chain that loops, a node-group member, a mirror partner, an IK
    // record shorter than 16 bytes or running past the file, an IK bone outside the bones, or a
    // name without its terminating NUL inside the file, or a parent chain that loops. A parent
    // listed after its child is allowed.
    bool Read(const void* file, std::size_t size, uint32_t offset);
    bool IsValid() const { return block_ != nullptr; }

    int32_t GetBoneCount() const { return boneCount_; }
    int32_t GetNodeGroupCount() const { return nodeGroupCount_; }
    int32_t GetIkCount() const { return ikCount_; }
    // The culling bone of a model, the root bone of an animation; negative for none.
    int32_t GetCullingBone() const { return cullingBone_; }
    const uint32_t* GetIdentity() const { return identity_; }
    bool HasIdentity(const uint32_t identity[2]) const {
        return identity_[0] == identity[0] && identity_[1] == identity[1];
    }

    // Null without bone records.
    const uint8_t* GetBoneRecord(int32_t bone) const {
        return bones_ != nullptr ? bones_ + static_cast<std::size_t>(bone) * kEmBoneRecordSize
                                 : nullptr;
    }
    int32_t GetParent(int32_t bone) const;
    int32_t GetFirstChild(int32_t bone) const;
    int32_t GetNextSibling(int32_t bone) const;
    uint16_t GetFileFlags(int32_t bone) const;
    float GetLength(int32_t bone) const;
    // The local matrix (16 floats, row-major) of the bone; identity without bone records.
    void GetLocalMatrix(int32_t bone, float out[16]) const;

    const char* GetBoneName(int32_t bone) const;
    int32_t FindBone(const char* name) const;
    int32_t FindNodeGroup(const char* name) const;
    const char* GetNodeGroupName(int32_t group) const;
    int32_t GetNodeGroupMemberCount(int32_t group) const;
    int32_t GetNodeGroupMember(int32_t group, int32_t member) const;

    bool HasMirrorTable() const { return mirror_ != nullptr; }
    uint32_t GetMirrorCodes(int32_t bone) const;
    int32_t GetMirrorPartner(int32_t bone) const;

    // Null when the model is not skinned.
    const uint8_t* GetInverseBinds() const { return inverseBinds_; }
    // The IK records follow each other from here; each record's size is checked.
    const uint8_t* GetFirstIkRecord() const { return ik_; }

private:
    bool CheckName(uint32_t nameOffset) const;
    bool CheckIkRecord(const uint8_t* record, uint32_t recordSize) const;
    const uint8_t* file_ = nullptr;
    std::size_t size_ = 0;
    const uint8_t* block_ = nullptr;
    const uint8_t* bones_ = nullptr;
    const uint8_t* names_ = nullptr;       // bone name offsets
    const uint8_t* groups_ = nullptr;      // node group records
    const uint8_t* groupNames_ = nullptr;  // node group name offsets
    const uint8_t* mirror_ = nullptr;
    const uint8_t* inverseBinds_ = nullptr;
    const uint8_t* ik_ = nullptr;
    int32_t boneCount_ = 0;
    int32_t nodeGroupCount_ = 0;
    int32_t ikCount_ = 0;
    int32_t cullingBone_ = -1;
    uint32_t identity_[2] = {};
};

}  // namespace Prelk::Eva
