/*
 * Reads the skeleton block of a model file in place and answers questions about its bones, names,
 * node groups and mirror partners. Read does the checking once: table bounds, name terminators,
 * bone indices and the shape of the hierarchy. The accessors then decode straight from the file's
 * bytes on each call, so those bytes must outlive the skeleton and every copy of it. A skeleton
 * that was never read, or whose Read failed, is empty: its counts are 0 and its table pointers
 * null, which the getters rely on for their fallback answers.
 */
#include "render/assets/em_model_skeleton.h"

#include <vector>

namespace Prelk::Eva {
namespace {

// Folds only the letters A to Z and leaves other bytes alone, so the result does not depend on the
// locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether [offset, offset + length) of a block at `base` lies inside the file.
bool Inside(const uint8_t* file, std::size_t size, const uint8_t* base, uint64_t offset,
            uint64_t length) {
    // Widening to 64 bits keeps the sum from wrapping, and `length` is held against the room left
    // rather than added to `start`. With size 64 and start 60, length 4 fits and length 5 does
    // not.
    const uint64_t start = static_cast<uint64_t>(base - file) + offset;
    return start <= size && length <= size - start;
}

}  // namespace

// Ignores ASCII letter case. Both strings must be non-null and terminated.
bool EmNamesEqual(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (Lower(*a) != Lower(*b)) return false;
        // Testing `a` alone is enough: the characters were just found equal, so `b` ends here too.
        if (*a == '\0') return true;
    }
}

// For a first name that is a piece of a longer text and need not be terminated; `b` must be.
bool EmNamesEqual(const char* a, std::size_t lengthA, const char* b) {
    for (std::size_t i = 0; i < lengthA; ++i)
        if (b[i] == '\0' || Lower(a[i]) != Lower(b[i])) return false;
    // Rejects a `b` that goes on after the match: "Arm" with length 3 passes the loop against
    // "arms", but b[3] is 's'. Against "ar" the loop itself stops at b[2], so nothing is read
    // behind the terminator.
    return b[lengthA] == '\0';
}

// Name offsets count from the skeleton block, not from the start of the file.
bool EmSkeleton::CheckName(uint32_t nameOffset) const {
    // Asking for one byte makes `room` below at least 1.
    if (!Inside(file_, size_, block_, nameOffset, 1)) return false;
    const uint8_t* name = block_ + nameOffset;
    const std::size_t room = size_ - static_cast<std::size_t>(name - file_);
    return std::memchr(name, '\0', room) != nullptr;
}

// Tests just the bone indices that the record's type and subtype call for. Read has already proved
// that `recordSize` bytes are inside the file.
bool EmSkeleton::CheckIkRecord(const uint8_t* record, uint32_t recordSize) const {
    const auto bone = [&](uint32_t at) {
        const int16_t index = EmReadS16(record + at);
        return index >= 0 && index < boneCount_;
    };
    const int16_t type = EmReadS16(record);
    if (type == kEmIkChain) {
        const uint8_t subtype = record[4];
        if (subtype == kEmIkAim) return bone(6) && bone(8) && bone(12);
        if (subtype == kEmIkTwoBone) return bone(6) && bone(8) && bone(10) && bone(12) && bone(14);
        return true;  // other subtypes do nothing
    }
    // The size test stands first, so a blend record that is too short is refused before its bones
    // are read.
    if (type == kEmIkBlend)
        return recordSize >= kEmIkBlendRecordSize && bone(6) && bone(8) && bone(10);
    // Unknown types are accepted, and Read steps over them by their record size.
    return true;  // skipped
}

bool EmSkeleton::Read(const void* file, std::size_t size, uint32_t offset) {
    *this = EmSkeleton{};
    // Everything is gathered in a local and copied to the object only at the end, so a failure at
    // any step leaves the object empty rather than half read.
    EmSkeleton s;
    s.file_ = static_cast<const uint8_t*>(file);
    s.size_ = size;
    if (file == nullptr || !Inside(s.file_, size, s.file_, offset, kEmSkeletonBlockSize))
        return false;
    s.block_ = s.file_ + offset;
    const uint8_t* b = s.block_;
    s.boneCount_ = EmReadS16(b);
    s.nodeGroupCount_ = EmReadS16(b + 2);
    s.ikCount_ = EmReadS16(b + 4);
    // Counts are signed in the file; a negative one would turn into a huge length when widened for
    // the bounds checks.
    if (s.boneCount_ < 0 || s.nodeGroupCount_ < 0 || s.ikCount_ < 0) return false;
    const uint32_t bones = EmReadU32(b + 8), names = EmReadU32(b + 12);
    const uint32_t groups = EmReadU32(b + 16), groupNames = EmReadU32(b + 20);
    const uint32_t mirror = EmReadU32(b + 24), inverse = EmReadU32(b + 28);
    const uint32_t ik = EmReadU32(b + 32);
    s.cullingBone_ = EmReadS16(b + kEmSkeletonCullingBone);
    s.identity_[0] = EmReadU32(b + kEmSkeletonIdentity);
    s.identity_[1] = EmReadU32(b + kEmSkeletonIdentity + 4);
    const int32_t n = s.boneCount_;
    // Stores the table's address only when the whole table fits. Offsets count from the skeleton
    // block.
    const auto table = [&](uint32_t at, uint64_t length, const uint8_t** out) {
        if (!Inside(s.file_, size, b, at, length)) return false;
        *out = b + at;
        return true;
    };
    if (n > 0) {
        // A zero offset means no bone records, which is allowed: the bones then have names but no
        // links, and their local matrices are identity. The name table has no such exception.
        if (bones != 0 && !table(bones, uint64_t{kEmBoneRecordSize} * n, &s.bones_)) return false;
        if (!table(names, uint64_t{4} * n, &s.names_)) return false;
        for (int32_t i = 0; i < n; ++i)
            if (!s.CheckName(EmReadU32(s.names_ + 4 * i))) return false;
        // The mirror and inverse bind tables are optional too; zero leaves the pointer null.
        if (mirror != 0 && !table(mirror, uint64_t{kEmMirrorRecordSize} * n, &s.mirror_))
            return false;
        if (inverse != 0 && !table(inverse, uint64_t{64} * n, &s.inverseBinds_)) return false;
    }
    // A negative partner passes, so callers must test for it before using the value as an index.
    if (s.mirror_ != nullptr)
        for (int32_t i = 0; i < n; ++i)
            if (s.GetMirrorPartner(i) >= n) return false;
    if (s.nodeGroupCount_ > 0) {
        const int32_t g = s.nodeGroupCount_;
        if (!table(groups, uint64_t{kEmNodeGroupRecordSize} * g, &s.groups_) ||
            !table(groupNames, uint64_t{4} * g, &s.groupNames_))
            return false;
        for (int32_t i = 0; i < g; ++i) {
            if (!s.CheckName(EmReadU32(s.groupNames_ + 4 * i))) return false;
            const uint8_t* record = s.groups_ + static_cast<std::size_t>(i) * 8;
            const int16_t count = EmReadS16(record);
            const uint32_t members = EmReadU32(record + 4);
            // The member offset counts from the group's own 8-byte record, unlike the name
            // offsets, which count from the block.
            if (count < 0 || !Inside(s.file_, size, record, members, uint64_t{2} * count))
                return false;
            for (int32_t m = 0; m < count; ++m) {
                const int16_t bone = EmReadS16(record + members + 2 * m);
                if (bone < 0 || bone >= n) return false;
            }
        }
    }
    if (s.ikCount_ > 0) {
        if (!Inside(s.file_, size, b, ik, kEmIkRecordMinSize)) return false;
        s.ik_ = b + ik;
        const uint8_t* record = s.ik_;
        // Records vary in length, so each can be found only through the size of the one before it.
        // The fixed minimum is proved before the size field is read.
        for (int32_t i = 0; i < s.ikCount_; ++i) {
            if (!Inside(s.file_, size, record, 0, kEmIkRecordMinSize)) return false;
            const int16_t recordSize = EmReadS16(record + 2);
            // The minimum also keeps the walk moving forward: a size of zero would stay on the
            // same record and a negative one would step back.
            if (recordSize < static_cast<int16_t>(kEmIkRecordMinSize) ||
                !Inside(s.file_, size, record, 0, static_cast<uint64_t>(recordSize)) ||
                !s.CheckIkRecord(record, static_cast<uint32_t>(recordSize)))
                return false;
            record += recordSize;
        }
    }
    if (s.bones_ != nullptr) {
        // Links in range, and the first-child and next-sibling links form a forest: each bone
        // is reached by at most one link and no chain comes back to itself, so walks down the
        // hierarchy end and visit every bone at most once.
        std::vector<uint8_t> reached(static_cast<std::size_t>(n), 0);
        for (int32_t i = 0; i < n; ++i) {
            // The getters work on `s` here because its record table is set, but the values are raw
            // until this loop has tested them. Any negative link means none.
            const int32_t links[3] = {s.GetParent(i), s.GetFirstChild(i), s.GetNextSibling(i)};
            for (int k = 0; k < 3; ++k)
                if (links[k] >= n) return false;
            // Starts at 1 to leave out the parent link: siblings share a parent, so counting it
            // would refuse ordinary skeletons.
            for (int k = 1; k < 3; ++k) {
                if (links[k] < 0) continue;
                if (reached[links[k]] != 0 || links[k] == i) return false;
                reached[links[k]] = 1;
            }
        }
        // In-degree at most one: a cycle would be a loop with no way in, so every bone of a
        // cycle is reached; walking from the unreached bones must then cover all of them.
        std::vector<uint8_t> seen(static_cast<std::size_t>(n), 0);
        std::vector<int32_t> stack;
        int32_t visited = 0;
        for (int32_t i = 0; i < n; ++i) {
            // For bone 0 with child 1 and 1 with sibling 2, only 0 is unreached, and the walk from
            // it visits all 3. If bones 1 and 2 were each other's child, both would be reached, no
            // walk would start at them and `visited` would fall short of `n`.
            if (reached[i] != 0) continue;
            stack.push_back(i);
            while (!stack.empty()) {
                const int32_t bone = stack.back();
                stack.pop_back();
                if (seen[bone] != 0) return false;
                seen[bone] = 1;
                ++visited;
                const int32_t child = s.GetFirstChild(bone), sibling = s.GetNextSibling(bone);
                if (child >= 0) stack.push_back(child);
                if (sibling >= 0) stack.push_back(sibling);
            }
        }
        // Proves only the child and sibling links; the parent links are a separate set and get
        // their own walk below.
        if (visited != n) return false;
        // Parent chains end at a root: walks up the hierarchy (a bone computed after its
        // parents) must stop. 1 marks a chain being walked, 2 a bone known to reach a root.
        std::vector<uint8_t> state(static_cast<std::size_t>(n), 0);
        for (int32_t i = 0; i < n; ++i) {
            int32_t bone = i;
            // Stops at a root, at a bone already known to be good, or at a bone of this same walk.
            while (bone >= 0 && state[bone] == 0) {
                state[bone] = 1;
                bone = s.GetParent(bone);
            }
            // Meeting a 1 means the walk has come back to itself. With parents 1 to 2 and 2 to 1,
            // the walk from 1 marks both and arrives at 1 again.
            if (bone >= 0 && state[bone] == 1) return false;
            // Goes over the same chain again and settles it as 2, so later walks stop there and no
            // chain is climbed in full twice.
            for (bone = i; bone >= 0 && state[bone] == 1; bone = s.GetParent(bone)) state[bone] = 2;
        }
    }
    *this = s;
    return true;
}

// Gives a negative value for a root, and -1 for every bone when the file has no records. `bone` is
// not range-checked here or in the other record getters.
int32_t EmSkeleton::GetParent(int32_t bone) const {
    return bones_ != nullptr ? EmReadS16(GetBoneRecord(bone)) : -1;
}

int32_t EmSkeleton::GetFirstChild(int32_t bone) const {
    return bones_ != nullptr ? EmReadS16(GetBoneRecord(bone) + 2) : -1;
}

int32_t EmSkeleton::GetNextSibling(int32_t bone) const {
    return bones_ != nullptr ? EmReadS16(GetBoneRecord(bone) + 4) : -1;
}

uint16_t EmSkeleton::GetFileFlags(int32_t bone) const {
    return bones_ != nullptr ? EmReadU16(GetBoneRecord(bone) + 10) : 0;
}

float EmSkeleton::GetLength(int32_t bone) const {
    return bones_ != nullptr ? EmReadF32(GetBoneRecord(bone) + 12) : 0.0f;
}

void EmSkeleton::GetLocalMatrix(int32_t bone, float out[16]) const {
    if (bones_ == nullptr) {
        // Elements 0, 5, 10 and 15 are the diagonal, so a bone without a record gets the identity
        // matrix.
        for (int k = 0; k < 16; ++k) out[k] = (k % 5 == 0) ? 1.0f : 0.0f;
        return;
    }
    // A byte copy, because the record may lie at an address not aligned for floats.
    std::memcpy(out, GetBoneRecord(bone) + 16, 64);
}

// An index out of range gives an empty string, never null, so the result can go straight into
// EmNamesEqual.
const char* EmSkeleton::GetBoneName(int32_t bone) const {
    if (bone < 0 || bone >= boneCount_) return "";
    return reinterpret_cast<const char*>(block_ + EmReadU32(names_ + 4 * bone));
}

// A linear search in which the lowest index wins among equal names; null finds nothing.
int32_t EmSkeleton::FindBone(const char* name) const {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < boneCount_; ++i)
        if (EmNamesEqual(GetBoneName(i), name)) return i;
    return -1;
}

const char* EmSkeleton::GetNodeGroupName(int32_t group) const {
    if (group < 0 || group >= nodeGroupCount_) return "";
    return reinterpret_cast<const char*>(block_ + EmReadU32(groupNames_ + 4 * group));
}

int32_t EmSkeleton::FindNodeGroup(const char* name) const {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < nodeGroupCount_; ++i)
        if (EmNamesEqual(GetNodeGroupName(i), name)) return i;
    return -1;
}

// The 0 for an unknown group is also what guards GetNodeGroupMember.
int32_t EmSkeleton::GetNodeGroupMemberCount(int32_t group) const {
    if (group < 0 || group >= nodeGroupCount_) return 0;
    return EmReadS16(groups_ + static_cast<std::size_t>(group) * 8);
}

int32_t EmSkeleton::GetNodeGroupMember(int32_t group, int32_t member) const {
    // Covers a bad group as well: its member count is 0, so no member index is below it and the
    // record is not touched.
    if (member < 0 || member >= GetNodeGroupMemberCount(group)) return -1;
    const uint8_t* record = groups_ + static_cast<std::size_t>(group) * 8;
    return EmReadS16(record + EmReadU32(record + 4) + 2 * member);
}

// Returns 0 without a mirror table. `bone` must be in range, as only the table's presence is
// tested.
uint32_t EmSkeleton::GetMirrorCodes(int32_t bone) const {
    return mirror_ != nullptr ? EmReadU32(mirror_ + static_cast<std::size_t>(bone) * 8) : 0;
}

// The partner sits 4 bytes into the 8-byte record, behind the codes: for bone 3 that is byte 28 of
// the table. Read calls this on every bone to check the upper limit.
int32_t EmSkeleton::GetMirrorPartner(int32_t bone) const {
    return mirror_ != nullptr ? EmReadS16(mirror_ + static_cast<std::size_t>(bone) * 8 + 4) : -1;
}

}  // namespace Prelk::Eva
