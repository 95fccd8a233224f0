// Models, poses, animations and animators made from "#EMO" and "#EMA"
// files. A version 1 file is the least form: its header only, counts checked against the bytes.
// A version 2 file carries the records below: named nodes with parents and bind translations
// (models) and named animations over one named bone table with bone groups (animations)
// (material libraries are em_material_set.h's). An animator evaluates its
// clip into per-bone pose entries (flags, translation, Euler angles) that its owner may change
// before a pose applies them. Poses hold node matrices (translations only: the least renderer
// has no rotations) and node visibility. Loading is safe from any thread; poses and animators
// belong to the one object that made them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Eva {

// The header every file starts with (little-endian).
struct EmLeastHeader {
    char signature[4];    // "#EMO", "#EMM" or "#EMA"
    uint32_t version;     // 1 (header only) or 2 (records)
    uint32_t count;       // nodes (models), materials or animations
    uint32_t recordSize;  // bytes per record after the header
};
static_assert(sizeof(EmLeastHeader) == 16);

inline constexpr char kEmModelSignature[4] = {'#', 'E', 'M', 'O'};
inline constexpr char kEmMaterialSignature[4] = {'#', 'E', 'M', 'M'};
inline constexpr char kEmAnimationSignature[4] = {'#', 'E', 'M', 'A'};
inline constexpr uint32_t kEmLeastVersion = 1;
inline constexpr uint32_t kEmRecordVersion = 2;
inline constexpr uint32_t kEmNameLength = 32;  // NUL-padded; a full field has no NUL
inline constexpr int32_t kEmShaderParameterCount = 81;

// Version 2 model record. A parent comes before its children.
struct EmNodeRecord {
    char name[kEmNameLength];
    int32_t parent;  // -1: a root
    float translation[3];
};
static_assert(sizeof(EmNodeRecord) == 48);

// Version 2 animation record. After the records: u32 bone count, that many EmBoneRecord, u32
// group count, that many 32-byte group names. Each animation's data (at dataOffset from the
// file start): per bone six floats, its offset from the bind translation at frame 0 and at the
// last frame; frames between are linear.
struct EmAnimationRecord {
    char name[kEmNameLength];
    int32_t frameCount;
    uint32_t dataOffset;
    uint32_t reserved[2];
};
static_assert(sizeof(EmAnimationRecord) == 48);

struct EmBoneRecord {
    char name[kEmNameLength];
    int32_t group;  // index into the group names, -1 none
};
static_assert(sizeof(EmBoneRecord) == 36);

// One bone of an animator's evaluated pose. The least form's animations carry offsets only: the
// translation is the bone's offset from its bind placement and the Euler angles stay zero.
struct EmBonePose {
    uint32_t flags;  // kEmPoseAnimated, kEmPoseFollowsRoot
    float translation[4];
    float euler[3];  // degrees
};
// The clip moves the bone; a pose applies the translation only to bones with this bit.
inline constexpr uint32_t kEmPoseAnimated = 1u << 0;
// The bone carries the root's travel in its own translation (so taking the travel out of the
// root must take it out of this bone too).
inline constexpr uint32_t kEmPoseFollowsRoot = 1u << 16;

// Whether `bytes` start with a header of that signature whose records fit in `size`.
bool EmCheckLeastFile(const void* bytes, std::size_t size, const char (&signature)[4]);

class EmRecordModel {
public:
    // Null when the bytes are not a model (bad header, a name without room, a parent that does
    // not come before its node, a record past the end).
    static EmRecordModel* Create(const void* bytes, std::size_t size, int32_t parameter);
    uint32_t GetPartCount() const { return partCount_; }
    int32_t GetParameter() const { return parameter_; }

    int32_t GetNodeCount() const { return static_cast<int32_t>(nodes_.size()); }
    // -1 when no node has that name. Every node is also a bone of the least model.
    int32_t FindNode(const char* name) const;
    int32_t FindBone(const char* name) const { return FindNode(name); }
    // Empty name, parent -1 and a zero translation for an index outside the table.
    const char* GetNodeName(int32_t node) const;
    int32_t GetParent(int32_t node) const;
    const float* GetBindTranslation(int32_t node) const;
    // The skeletal "#EMO" file this record form was read from (its owner keeps the bytes);
    // null and 0 for a model read from a record file.
    const void* GetSkeletalBytes() const { return skeletalBytes_; }
    std::size_t GetSkeletalSize() const { return skeletalSize_; }

private:
    struct Node {
        std::string name;
        int32_t parent = -1;
        float translation[3] = {};
    };
    EmRecordModel(uint32_t partCount, int32_t parameter) : partCount_(partCount), parameter_(parameter) {}
    uint32_t partCount_;
    int32_t parameter_;
    std::vector<Node> nodes_;
    const void* skeletalBytes_ = nullptr;
    std::size_t skeletalSize_ = 0;
};

class EmAnimationFile {
public:
    // Null when the bytes are not an animation file or a record, name or data block does not
    // fit.
    static EmAnimationFile* Load(const void* bytes, std::size_t size);

    int32_t GetAnimationCount() const { return static_cast<int32_t>(animations_.size()); }
    // -1 / empty / 0 outside the table.
    int32_t FindAnimation(const char* name) const;
    const char* GetAnimationName(int32_t index) const;
    int32_t GetFrameCount(int32_t index) const;
    int32_t GetBoneCount() const { return static_cast<int32_t>(bones_.size()); }
    int32_t FindBone(const char* name) const;
    // As FindBone, letters compared without case (names written in either case by the tools).
    int32_t FindBoneIgnoringCase(const char* name) const;
    const char* GetBoneName(int32_t bone) const;
    // The root bone: the first bone of the file, the one that carries a clip's travel (the
    // bones after it follow it); -1 without bones.
    int32_t GetRootBone() const { return bones_.empty() ? -1 : 0; }
    // Whether that animation moves the bone (a key not zero); false outside the tables.
    bool MovesBone(int32_t index, int32_t bone) const;
    // The index of the named bone group, -1 when none.
    int32_t FindBoneGroup(const char* name) const;
    int32_t GetBoneGroup(int32_t bone) const;
    // The bone's offset from its bind translation in that animation at `frame` (clamped to the
    // animation); zero outside the tables.
    void GetBoneOffset(int32_t index, int32_t bone, float frame, float out[3]) const;
    // A number no other animation file of this process has: what a pose's cached node-to-bone
    // map is keyed on (an address may come back for another file after a free).
    uint64_t GetSerial() const { return serial_; }

private:
    EmAnimationFile();
    struct Clip {
        std::string name;
        int32_t frameCount = 0;
        uint64_t keyOffset = 0;  // into bytes_: bones x 6 floats
    };
    // The bone's six keys (start and end offsets) of a clip; indices already checked.
    void ReadKeys(const Clip& clip, int32_t bone, float out[6]) const;
    struct Bone {
        std::string name;
        int32_t group = -1;
    };
    std::vector<Clip> animations_;
    std::vector<Bone> bones_;
    // The bone indices in name order (equal names by index): FindBone is a binary search, since
    // a pose maps every node of its model by name each time its animation file changes.
    std::vector<int32_t> bonesByName_;
    std::vector<std::string> groups_;
    uint64_t serial_;
    // One copy of the file: clips may share or overlap their key blocks, so copying a block per
    // clip would let a small file ask for memory growing with the square of its size.
    std::vector<uint8_t> bytes_;
};

// Plays one animation of an animation file at a frame. Its state is two words that saves copy;
// the evaluated pose (one EmBonePose per bone of the file) is rebuilt from them, so a restored
// state evaluates to the same pose.
class EmAnimator {
public:
    struct State {
        int32_t animation = -1;
        float frame = 0.0f;
    };

    explicit EmAnimator(const EmAnimationFile* animation);
    const EmAnimationFile* GetAnimation() const { return animation_; }
    // An index outside the file selects nothing (-1). Selecting, setting the frame or the state
    // makes the pose stale.
    void Select(int32_t index, float frame);
    void SetFrame(float frame) {
        state_.frame = frame;
        poseCurrent_ = false;
    }
    int32_t GetSelected() const { return state_.animation; }
    float GetFrame() const { return state_.frame; }
    // The selected animation's frame count, 0 when none is selected.
    int32_t GetFrameCount() const;
    const State& GetState() const { return state_; }
    void SetState(const State& state) {
        state_ = state;
        poseCurrent_ = false;
    }

    // Builds the pose of the selected animation at the frame when it is stale; true when it was
    // (the pose was just built), false when the pose was already current and is left as it is
    // (with whatever changes were made to it since). Per bone: kEmPoseAnimated when the clip
    // moves the bone; kEmPoseFollowsRoot on every bone after the root, whose translation then
    // also carries the root's offset when the clip moves the root. Nothing selected: every bone
    // unmoved.
    bool Evaluate();
    bool IsPoseCurrent() const { return poseCurrent_; }
    int32_t GetBonePoseCount() const { return static_cast<int32_t>(poses_.size()); }
    EmBonePose* GetBonePoses() { return poses_.data(); }
    const EmBonePose* GetBonePoses() const { return poses_.data(); }
    // Null outside the pose.
    EmBonePose* GetBonePose(int32_t bone);

private:
    const EmAnimationFile* animation_;
    State state_;
    bool poseCurrent_ = false;
    std::vector<EmBonePose> poses_;
};

// One object's pose of a model: a 4x4 matrix (row 3 the translation) and a visibility entry
// (0 shown, -1 hidden) per node.
class EmRecordPose {
public:
    explicit EmRecordPose(const EmRecordModel* model);
    const EmRecordModel* GetModel() const { return model_; }
    int32_t GetNodeCount() const { return static_cast<int32_t>(visibility_.size()); }
    // The bind pose, every node shown; the bones keep the nodes the last Apply matched.
    void Reset();
    // The bind pose moved by the animator's pose (evaluated first when stale), bones matched to
    // nodes by name. Also remembers which node each bone of that animation file drives.
    void Apply(EmAnimator& animator);
    // The bind pose moved by `poses` (`count` bones of `file`): a node whose bone is animated
    // takes the bone's translation as its offset from its bind placement under its parent; other
    // nodes keep their bind placement under their parent. The root's travel reaches the
    // following bones through their own translations, not through the node hierarchy.
    void Apply(const EmAnimationFile* file, const EmBonePose* poses, int32_t count);
    // Null outside the table.
    const float* GetNodeMatrix(int32_t node) const;
    // Replaces a node's matrix (a head or eye turned after the animation); writes outside the
    // table are ignored. The next Apply or Reset rebuilds it.
    void SetNodeMatrix(int32_t node, const float* matrix);
    // The matrix of the node the bone drove in the last Apply; null when none.
    const float* GetBoneMatrix(int32_t bone) const;
    // -1 outside the table; writes outside it are ignored.
    int32_t GetVisibility(int32_t node) const;
    void SetVisibility(int32_t node, int32_t value);

private:
    const EmRecordModel* model_;
    std::vector<float> matrices_;  // nodes x 16
    std::vector<int32_t> visibility_;
    std::vector<int32_t> boneNodes_;
    // Each node's bone in the animation file the map was made for (matched by name once per
    // file, not every frame); -1 for none.
    std::vector<int32_t> nodeBones_;
    uint64_t mappedSerial_ = 0;  // 0: no file mapped yet
    // Each node's share of the root's travel that its matrix carries (nodes x 3).
    std::vector<float> carried_;
    void MapBones(const EmAnimationFile* file);
};

}  // namespace Prelk::Eva
