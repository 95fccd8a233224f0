/*
 * Loads "#EMO" and "#EMA" bytes into node and clip tables, then turns a clip and a frame into one
 * matrix per node. Files with a byte-order mark are first rewritten in memory as version 2 records
 * and passed back to the same loader. An animator interpolates two keys per bone into pose
 * entries; a pose matches bones to nodes by name and adds translations down the tree, parents
 * first. Evaluation adds the root's travel to the bones after it and the pose takes it off what
 * their parents carry, so the two must change together. Poses and animators borrow their model or
 * file, which must outlive them.
 */
#include "render/assets/em_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#include "render/assets/em_animation.h"
#include "render/assets/em_model_resource.h"

namespace Prelk::Eva {
namespace {

const uint8_t* Bytes(const void* p) {
    return static_cast<const uint8_t*>(p);
}

// A fixed name field as a string; false when the field has no NUL (no room for the end).
bool ReadName(const char (&field)[kEmNameLength], std::string* out) {
    // The search is bounded by the field, so a name without an end is never read past. The longest
    // name that passes has 31 characters.
    const void* end = std::memchr(field, '\0', kEmNameLength);
    if (end == nullptr) return false;
    out->assign(field, static_cast<const char*>(end) - field);
    return true;
}

bool ReadHeader(const void* bytes, std::size_t size, const char (&signature)[4],
                EmLeastHeader* header) {
    if (!EmCheckLeastFile(bytes, size, signature)) return false;
    std::memcpy(header, bytes, sizeof *header);
    return true;
}

// Whether [offset, offset + length) lies inside `size`.
bool Inside(uint64_t offset, uint64_t length, std::size_t size) {
    // Subtracting instead of adding keeps a huge offset plus length from wrapping. With size 100,
    // offset 90 takes length 10 but not 11, and offset 100 takes only length 0.
    return offset <= size && length <= size - offset;
}

// Stands in for a bind translation outside the table and for the travel carried by a node without
// a parent, so those reads need no null test.
const float kZero[3] = {};

// The most clip-by-bone key blocks a skeletal animation file may ask of its record form (48 MiB
// of keys); fighters' files hold a few hundred thousand.
constexpr uint64_t kMaxRecordKeyBlocks = uint64_t{1} << 21;

// Skeletal files carry a byte-order mark after the signature where record files keep their
// version word.
bool IsSkeletalFile(const void* bytes, std::size_t size) {
    // The size test comes first because bytes 4 and 5 are read. Version words 1 and 2 cannot give
    // 0xFFFE there, so record files do not match.
    return bytes != nullptr && size >= 6 && EmReadU16(Bytes(bytes) + 4) == 0xFFFE;
}

void AppendBytes(std::string* out, const void* p, std::size_t n) {
    out->append(static_cast<const char*>(p), n);
}

// False when the name does not fit a record's name field.
bool FillName(const char* name, char (&field)[kEmNameLength]) {
    const std::size_t length = std::strlen(name);
    // A length of 31 is the limit: ReadName refuses a field without a NUL when the record is read
    // back.
    if (length >= kEmNameLength) return false;
    // Clears the whole field, since a caller may pass an uninitialised array whose bytes all go
    // into the output.
    std::memset(field, 0, kEmNameLength);
    std::memcpy(field, name, length);
    return true;
}

// The record form of a skeletal model: its bones as nodes, each placed at its local
// translation. Empty when the file is refused, a name is too long or a parent follows its child.
std::string RecordModelFromSkeleton(const void* bytes, std::size_t size) {
    EmSkeleton skeleton;
    int32_t lists = 0;
    if (!EmModelFactory::CheckModelFile(bytes, size, &skeleton, &lists)) return {};
    const int32_t bones = skeleton.GetBoneCount();
    EmLeastHeader header{};
    std::memcpy(header.signature, kEmModelSignature, 4);
    header.version = kEmRecordVersion;
    header.count = static_cast<uint32_t>(bones);
    header.recordSize = sizeof(EmNodeRecord);
    std::string out;
    AppendBytes(&out, &header, sizeof header);
    for (int32_t b = 0; b < bones; ++b) {
        EmNodeRecord record{};
        if (!FillName(skeleton.GetBoneName(b), record.name)) return {};
        record.parent = skeleton.GetParent(b);
        // Create applies the same order rule to the finished record, so bone 0 has to be a root.
        if (record.parent >= b) return {};
        float local[16];
        skeleton.GetLocalMatrix(b, local);
        // Elements 12 to 14 are the translation row. Any rotation or scale in the local matrix is
        // dropped, as the record has no field for it.
        std::memcpy(record.translation, local + 12, sizeof record.translation);
        AppendBytes(&out, &record, sizeof record);
    }
    return out;
}

// The record form of a skeletal animation file: per animation and bone the offset of the
// bone's translation from its bind translation at frame 0 and at the last frame, bones in
// skeleton order, each bone in the first node group that holds it. Empty when refused.
std::string RecordAnimationsFromSkeleton(const void* bytes, std::size_t size) {
    EmAnimation* player = EmAnimation::Create(kEmAnimationSkeletal);
    if (player == nullptr) return {};
    std::string out;
    // The steps run inside a lambda so that each early return still reaches the one Destroy call
    // below.
    const bool ok = [&] {
        if (player->SetData(bytes, size) != 0 || player->GetSkeleton() == nullptr) return false;
        const EmSkeleton& skeleton = *player->GetSkeleton();
        const int32_t bones = skeleton.GetBoneCount();
        const int32_t count = player->GetAnimationCount();
        EmLeastHeader header{};
        std::memcpy(header.signature, kEmAnimationSignature, 4);
        header.version = kEmRecordVersion;
        header.count = static_cast<uint32_t>(count);
        header.recordSize = sizeof(EmAnimationRecord);
        const uint64_t groupBlock = 4 + uint64_t{kEmNameLength} * skeleton.GetNodeGroupCount();
        // Offsets are written before the data exists, so this sum must match the order and sizes
        // of the appends below. One animation, two bones and one group give 16 + 48 + 4 + 72 + 36
        // = 176.
        const uint64_t dataStart = sizeof header + uint64_t{sizeof(EmAnimationRecord)} * count + 4 +
                                   uint64_t{sizeof(EmBoneRecord)} * bones + groupBlock;
        const uint64_t clipBytes = uint64_t{24} * bones;
        // Every clip gets a key block over every bone: a small file naming many clips and many
        // bones would ask for memory growing with the square of its size.
        if (static_cast<uint64_t>(count) * static_cast<uint64_t>(bones) > kMaxRecordKeyBlocks)
            return false;
        std::string records, data;
        for (int32_t a = 0; a < count; ++a) {
            EmAnimationRecord record{};
            // The selection must come first: the frame count, the frame set and the evaluation
            // below all concern the selected animation.
            player->SelectAnimation(a);
            record.frameCount = player->GetFrameCount();
            // With two bones a clip takes 48 bytes, so if the data starts at 176, clip 1 starts at
            // 224.
            record.dataOffset = static_cast<uint32_t>(dataStart + clipBytes * a);
            const std::string name = player->GetAnimationName(a);
            // A name with a NUL inside could not be found again under the name it shows.
            if (name.find('\0') != std::string::npos || !FillName(name.c_str(), record.name))
                return false;
            AppendBytes(&records, &record, sizeof record);
            // Bones the loop below skips keep zero keys, which later read as "stays at its bind
            // translation".
            std::vector<float> keys(static_cast<std::size_t>(bones) * 6, 0.0f);
            // A clip of 30 frames is sampled at 0 and 29. With 0 or 1 frames both samples fall on
            // frame 0, so start and end keys agree.
            const uint32_t last =
                record.frameCount > 1 ? static_cast<uint32_t>(record.frameCount - 1) : 0;
            for (int end = 0; end < 2; ++end) {
                // The player takes whole frames above the low 16 bits, so frame 29 is passed as 29
                // << 16 = 1900544.
                player->SetFrame(end == 0 ? 0 : last << 16);
                player->Evaluate(1);
                // The player may hold fewer records than the skeleton has bones, so both counts
                // bound the loop.
                for (int32_t b = 0; b < bones && b < player->GetRecordCount(); ++b) {
                    EmBoneControl control;
                    if (!player->ReadBoneRecord(b, &control) ||
                        (control.flags & kEmBoneTranslation) == 0)
                        continue;
                    float local[16];
                    skeleton.GetLocalMatrix(b, local);
                    // End 0 fills floats 0 to 2 of the bone's block and end 1 fills 3 to 5; bone
                    // 2's x at the last frame is keys[15].
                    for (int k = 0; k < 3; ++k)
                        keys[static_cast<std::size_t>(b) * 6 + 3 * end + k] =
                            control.translation[k] - local[12 + k];
                }
            }
            AppendBytes(&data, keys.data(), keys.size() * sizeof(float));
        }
        // Header, records, bones, groups, then data: Load reads them in this order, and each
        // dataOffset relies on it.
        AppendBytes(&out, &header, sizeof header);
        out += records;
        const uint32_t boneCount = static_cast<uint32_t>(bones);
        AppendBytes(&out, &boneCount, 4);
        for (int32_t b = 0; b < bones; ++b) {
            EmBoneRecord bone{};
            if (!FillName(skeleton.GetBoneName(b), bone.name)) return false;
            bone.group = -1;
            // The outer loop stops once a group is found, so a bone held by several groups gets
            // the lowest one; a bone in no group keeps -1.
            for (int32_t g = 0; g < skeleton.GetNodeGroupCount() && bone.group < 0; ++g)
                for (int32_t m = 0; m < skeleton.GetNodeGroupMemberCount(g); ++m)
                    if (skeleton.GetNodeGroupMember(g, m) == b) bone.group = g;
            AppendBytes(&out, &bone, sizeof bone);
        }
        const uint32_t groupCount = static_cast<uint32_t>(skeleton.GetNodeGroupCount());
        AppendBytes(&out, &groupCount, 4);
        for (int32_t g = 0; g < skeleton.GetNodeGroupCount(); ++g) {
            char name[kEmNameLength];
            if (!FillName(skeleton.GetNodeGroupName(g), name)) return false;
            AppendBytes(&out, name, kEmNameLength);
        }
        out += data;
        return true;
    }();
    EmAnimation::Destroy(player);
    // A late failure can leave part of the file in `out`, so it is dropped rather than returned.
    return ok ? out : std::string();
}

}  // namespace

bool EmCheckLeastFile(const void* bytes, std::size_t size, const char (&signature)[4]) {
    // This test also keeps the subtraction at the end from wrapping below zero.
    if (bytes == nullptr || size < sizeof(EmLeastHeader)) return false;
    EmLeastHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.signature, signature, 4) != 0) return false;
    // Multiplied in 64 bits: 65536 records of 65536 bytes would come to 0 in 32 bits and pass.
    // Three records of 48 bytes need a file of at least 160.
    const uint64_t records = static_cast<uint64_t>(header.count) * header.recordSize;
    return records <= size - sizeof(EmLeastHeader);
}

// ---- Models ----

EmRecordModel* EmRecordModel::Create(const void* bytes, std::size_t size, int32_t parameter) {
    if (IsSkeletalFile(bytes, size)) {
        const std::string record = RecordModelFromSkeleton(bytes, size);
        // Recurses once only, as the rebuilt bytes hold version 2 where the mark was. The string
        // may die afterwards because Create copies the names and translations it keeps.
        EmRecordModel* model =
            record.empty() ? nullptr : Create(record.data(), record.size(), parameter);
        if (model != nullptr) {
            // Only the pointer is stored, so the caller's buffer must stay alive for as long as
            // these bytes are used.
            model->skeletalBytes_ = bytes;
            model->skeletalSize_ = size;
        }
        return model;
    }
    EmLeastHeader header;
    if (!ReadHeader(bytes, size, kEmModelSignature, &header)) return nullptr;
    EmRecordModel* model = new (std::nothrow) EmRecordModel(header.count, parameter);
    // Any other version yields a model with the header's count as its part count but no nodes.
    if (model == nullptr || header.version != kEmRecordVersion) return model;
    // The header check used the file's own record size, so the loop below stays in bounds only
    // when that equals the struct's size.
    if (header.recordSize != sizeof(EmNodeRecord)) {
        delete model;
        return nullptr;
    }
    model->nodes_.resize(header.count);
    for (uint32_t i = 0; i < header.count; ++i) {
        EmNodeRecord record;
        std::memcpy(&record, Bytes(bytes) + sizeof header + i * sizeof record, sizeof record);
        Node& node = model->nodes_[i];
        // Parents are limited to -1 through i - 1. Reset and Apply rely on this, walking the nodes
        // upwards and reading a parent's matrix that is already finished.
        if (!ReadName(record.name, &node.name) || record.parent < -1 ||
            record.parent >= static_cast<int32_t>(i)) {
            delete model;
            return nullptr;
        }
        node.parent = record.parent;
        std::memcpy(node.translation, record.translation, sizeof node.translation);
    }
    return model;
}

// A linear search in file order, so of several nodes with the same name the first is found.
int32_t EmRecordModel::FindNode(const char* name) const {
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

const char* EmRecordModel::GetNodeName(int32_t node) const {
    return node >= 0 && node < GetNodeCount() ? nodes_[node].name.c_str() : "";
}

int32_t EmRecordModel::GetParent(int32_t node) const {
    return node >= 0 && node < GetNodeCount() ? nodes_[node].parent : -1;
}

const float* EmRecordModel::GetBindTranslation(int32_t node) const {
    return node >= 0 && node < GetNodeCount() ? nodes_[node].translation : kZero;
}

// ---- Animations ----

EmAnimationFile::EmAnimationFile() {
    static std::atomic<uint64_t> lastSerial{0};
    // Adding 1 makes serials start at 1 and leaves 0 to mean "no file" in MapBones. Relaxed order
    // is enough because only uniqueness matters.
    serial_ = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

EmAnimationFile* EmAnimationFile::Load(const void* bytes, std::size_t size) {
    if (IsSkeletalFile(bytes, size)) {
        const std::string record = RecordAnimationsFromSkeleton(bytes, size);
        return record.empty() ? nullptr : Load(record.data(), record.size());
    }
    EmLeastHeader header;
    if (!ReadHeader(bytes, size, kEmAnimationSignature, &header)) return nullptr;
    EmAnimationFile* file = new (std::nothrow) EmAnimationFile();
    // Any other version gives a file with no animations and no bones, whatever count its header
    // states.
    if (file == nullptr || header.version != kEmRecordVersion) return file;
    auto fail = [file]() -> EmAnimationFile* {
        delete file;
        return nullptr;
    };
    if (header.recordSize != sizeof(EmAnimationRecord)) return fail();
    const uint8_t* base = Bytes(bytes);
    uint64_t at = sizeof header + static_cast<uint64_t>(header.count) * sizeof(EmAnimationRecord);
    uint32_t boneCount = 0;
    if (!Inside(at, 4, size)) return fail();
    std::memcpy(&boneCount, base + at, 4);
    at += 4;
    // The count is checked against the bytes left before the resize, so a false count cannot cause
    // a huge allocation.
    if (!Inside(at, static_cast<uint64_t>(boneCount) * sizeof(EmBoneRecord), size)) return fail();
    file->bones_.resize(boneCount);
    for (uint32_t b = 0; b < boneCount; ++b, at += sizeof(EmBoneRecord)) {
        EmBoneRecord record;
        std::memcpy(&record, base + at, sizeof record);
        if (!ReadName(record.name, &file->bones_[b].name)) return fail();
        file->bones_[b].group = record.group;
    }
    uint32_t groupCount = 0;
    if (!Inside(at, 4, size)) return fail();
    std::memcpy(&groupCount, base + at, 4);
    at += 4;
    if (!Inside(at, static_cast<uint64_t>(groupCount) * kEmNameLength, size)) return fail();
    file->groups_.resize(groupCount);
    for (uint32_t g = 0; g < groupCount; ++g, at += kEmNameLength) {
        char name[kEmNameLength];
        std::memcpy(name, base + at, kEmNameLength);
        if (!ReadName(name, &file->groups_[g])) return fail();
    }
    // Groups follow the bones in the file, so bone groups can be checked only now. Without groups,
    // only -1 passes.
    for (Bone& bone : file->bones_)
        if (bone.group < -1 || bone.group >= static_cast<int32_t>(groupCount)) return fail();
    file->bonesByName_.resize(boneCount);
    for (uint32_t b = 0; b < boneCount; ++b) file->bonesByName_[b] = static_cast<int32_t>(b);
    const std::vector<Bone>& bones = file->bones_;
    // Equal names are ordered by index, so the lower bound in FindBone lands on the first bone of
    // that name.
    std::sort(file->bonesByName_.begin(), file->bonesByName_.end(), [&](int32_t a, int32_t b) {
        const int order = bones[a].name.compare(bones[b].name);
        return order != 0 ? order < 0 : a < b;
    });
    file->animations_.resize(header.count);
    const uint64_t keyBytes = static_cast<uint64_t>(boneCount) * 6 * sizeof(float);
    for (uint32_t i = 0; i < header.count; ++i) {
        EmAnimationRecord record;
        std::memcpy(&record, base + sizeof header + i * sizeof record, sizeof record);
        Clip& clip = file->animations_[i];
        // Checks the clip's whole key block, 24 bytes per bone, which lets ReadKeys copy without a
        // bounds test.
        if (!ReadName(record.name, &clip.name) || record.frameCount < 0 ||
            !Inside(record.dataOffset, keyBytes, size))
            return fail();
        clip.frameCount = record.frameCount;
        clip.keyOffset = record.dataOffset;
    }
    // Key offsets count from the start of the file, so the whole file is copied unshifted. After
    // this the caller's buffer is no longer needed.
    file->bytes_.assign(base, base + size);
    return file;
}

int32_t EmAnimationFile::FindAnimation(const char* name) const {
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < animations_.size(); ++i)
        if (animations_[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

const char* EmAnimationFile::GetAnimationName(int32_t index) const {
    return index >= 0 && index < GetAnimationCount() ? animations_[index].name.c_str() : "";
}

int32_t EmAnimationFile::GetFrameCount(int32_t index) const {
    return index >= 0 && index < GetAnimationCount() ? animations_[index].frameCount : 0;
}

int32_t EmAnimationFile::FindBone(const char* name) const {
    if (name == nullptr) return -1;
    // The first bone of that name: the lowest index among the equal names.
    const std::string_view wanted(name);
    const auto before = [&](int32_t bone, std::string_view key) {
        return std::string_view(bones_[bone].name) < key;
    };
    const auto at = std::lower_bound(bonesByName_.begin(), bonesByName_.end(), wanted, before);
    // The lower bound may land on the next greater name, so equality still has to be tested.
    if (at == bonesByName_.end() || bones_[*at].name != wanted) return -1;
    return *at;
}

// Scans in file order because the sorted index is case-sensitive. Only A to Z are folded; other
// bytes must match exactly.
int32_t EmAnimationFile::FindBoneIgnoringCase(const char* name) const {
    if (name == nullptr) return -1;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        const std::string& bone = bones_[i].name;
        if (bone.size() != length) continue;
        std::size_t k = 0;
        while (k < length && lower(bone[k]) == lower(name[k])) ++k;
        if (k == length) return static_cast<int32_t>(i);
    }
    return -1;
}

// Tests for any offset, not for change: a bone held at a constant non-zero offset counts as moved,
// as its pose differs from the bind.
bool EmAnimationFile::MovesBone(int32_t index, int32_t bone) const {
    if (index < 0 || index >= GetAnimationCount() || bone < 0 || bone >= GetBoneCount())
        return false;
    float key[6];
    ReadKeys(animations_[index], bone, key);
    return std::any_of(key, key + 6, [](float v) { return v != 0.0f; });
}

void EmAnimationFile::ReadKeys(const Clip& clip, int32_t bone, float out[6]) const {
    const uint64_t at = clip.keyOffset + static_cast<uint64_t>(bone) * 6 * sizeof(float);
    // Copied bytewise because the data offset need not be a multiple of four. With keys at 176,
    // bone 1 is read from 200.
    std::memcpy(out, bytes_.data() + at, 6 * sizeof(float));
}

const char* EmAnimationFile::GetBoneName(int32_t bone) const {
    return bone >= 0 && bone < GetBoneCount() ? bones_[bone].name.c_str() : "";
}

int32_t EmAnimationFile::FindBoneGroup(const char* name) const {
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i] == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t EmAnimationFile::GetBoneGroup(int32_t bone) const {
    return bone >= 0 && bone < GetBoneCount() ? bones_[bone].group : -1;
}

void EmAnimationFile::GetBoneOffset(int32_t index, int32_t bone, float frame, float out[3]) const {
    out[0] = out[1] = out[2] = 0.0f;
    if (index < 0 || index >= GetAnimationCount() || bone < 0 || bone >= GetBoneCount()) return;
    const Clip& clip = animations_[index];
    float key[6];
    ReadKeys(clip, bone, key);
    const float last = clip.frameCount > 1 ? static_cast<float>(clip.frameCount - 1) : 0.0f;
    float t = 0.0f;
    // Clamps to 0 through 1: in a clip of 22 frames, frame 10.5 gives 10.5 / 21 = 0.5. Negative
    // and NaN frames fail the test and give the start key.
    if (last > 0.0f && frame > 0.0f) t = frame >= last ? 1.0f : frame / last;
    // The step from the start key; when two far-apart keys make that step overflow, the keys
    // themselves at the ends and the weighted sum between them, which stay finite.
    for (int k = 0; k < 3; ++k) {
        const float step = key[3 + k] - key[k];
        // Keys 3e38 and -3e38 overflow the step to minus infinity, while the weighted sum at t =
        // 0.5 gives 0. A key that is itself not finite takes the plain formula and passes through.
        if (std::isfinite(step) || !std::isfinite(key[k]) || !std::isfinite(key[3 + k]))
            out[k] = key[k] + step * t;
        else if (t <= 0.0f)
            out[k] = key[k];
        else if (t >= 1.0f)
            out[k] = key[3 + k];
        else
            out[k] = key[k] * (1.0f - t) + key[3 + k] * t;
    }
}

EmAnimator::EmAnimator(const EmAnimationFile* animation) : animation_(animation) {
    // The pose is sized once from the file; without a file it stays empty.
    poses_.resize(animation != nullptr ? animation->GetBoneCount() : 0, EmBonePose{});
}

void EmAnimator::Select(int32_t index, float frame) {
    const bool valid =
        animation_ != nullptr && index >= 0 && index < animation_->GetAnimationCount();
    state_.animation = valid ? index : -1;
    // The frame is kept even when the index is refused.
    state_.frame = frame;
    poseCurrent_ = false;
}

bool EmAnimator::Evaluate() {
    // Leaves a current pose untouched, so the owner's changes last until a new selection, frame or
    // state makes it stale.
    if (poseCurrent_) return false;
    poseCurrent_ = true;
    const int32_t count = GetBonePoseCount();
    // Also covers a null file, whose pose is empty, so the code below can use animation_ freely.
    if (count == 0) return true;
    const int32_t clip = state_.animation;
    const int32_t root = animation_->GetRootBone();
    const bool rootMoves = animation_->MovesBone(clip, root);
    float travel[3] = {};
    if (rootMoves) animation_->GetBoneOffset(clip, root, state_.frame, travel);
    for (int32_t b = 0; b < count; ++b) {
        EmBonePose& pose = poses_[b];
        animation_->GetBoneOffset(clip, b, state_.frame, pose.translation);
        pose.translation[3] = 0.0f;
        pose.flags = animation_->MovesBone(clip, b) ? kEmPoseAnimated : 0u;
        // With root offset (0, 2, 0) and own offset (1, 0, 0) the bone gets (1, 2, 0). The travel
        // is added even to bones without the animated bit, whose translation EmRecordPose ignores.
        if (b > root) {
            pose.flags |= kEmPoseFollowsRoot;
            if (rootMoves)
                for (int k = 0; k < 3; ++k) pose.translation[k] += travel[k];
        }
        pose.euler[0] = pose.euler[1] = pose.euler[2] = 0.0f;
    }
    return true;
}

EmBonePose* EmAnimator::GetBonePose(int32_t bone) {
    return bone >= 0 && bone < GetBonePoseCount() ? &poses_[bone] : nullptr;
}

int32_t EmAnimator::GetFrameCount() const {
    return animation_ != nullptr ? animation_->GetFrameCount(state_.animation) : 0;
}

// ---- Poses ----

EmRecordPose::EmRecordPose(const EmRecordModel* model) : model_(model) {
    const int32_t count = model != nullptr ? model->GetNodeCount() : 0;
    matrices_.resize(static_cast<std::size_t>(count) * 16);
    visibility_.resize(count);
    carried_.resize(static_cast<std::size_t>(count) * 3);
    // Runs last because Reset takes the node count from visibility_ and writes into the arrays
    // sized above.
    Reset();
}

void EmRecordPose::MapBones(const EmAnimationFile* file) {
    const uint64_t serial = file != nullptr ? file->GetSerial() : 0;
    const int32_t nodeCount = GetNodeCount();
    // The size test matters on a first call without a file: the serial already matches at 0, but
    // the maps have not been sized.
    if (serial == mappedSerial_ && static_cast<int32_t>(nodeBones_.size()) == nodeCount) return;
    mappedSerial_ = serial;
    nodeBones_.assign(nodeCount, -1);
    boneNodes_.assign(file != nullptr ? file->GetBoneCount() : 0, -1);
    if (file == nullptr) return;
    for (int32_t n = 0; n < nodeCount; ++n) {
        const int32_t bone = file->FindBone(model_->GetNodeName(n));
        nodeBones_[n] = bone;
        // When several nodes share a name they all follow the same bone, and the last of them is
        // the one GetBoneMatrix returns.
        if (bone >= 0) boneNodes_[bone] = n;
    }
}

void EmRecordPose::Reset() {
    const int32_t count = GetNodeCount();
    for (int32_t n = 0; n < count; ++n) {
        float* m = &matrices_[static_cast<std::size_t>(n) * 16];
        // Elements 0, 5, 10 and 15 form the diagonal, so this writes the identity.
        for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
        const float* bind = model_->GetBindTranslation(n);
        const float* parent = GetNodeMatrix(model_->GetParent(n));
        // A bind y of 5 under a parent standing at 10 gives 15; a node without a parent uses its
        // bind translation alone.
        for (int k = 0; k < 3; ++k)
            m[12 + k] = bind[k] + (parent != nullptr ? parent[12 + k] : 0.0f);
        visibility_[n] = 0;
    }
}

void EmRecordPose::Apply(EmAnimator& animator) {
    // Does nothing when the pose is current, so changes made to the entries since the last
    // evaluation reach the nodes.
    animator.Evaluate();
    Apply(animator.GetAnimation(), animator.GetBonePoses(), animator.GetBonePoseCount());
}

void EmRecordPose::Apply(const EmAnimationFile* file, const EmBonePose* poses, int32_t count) {
    const int32_t nodeCount = GetNodeCount();
    if (poses == nullptr) count = 0;
    MapBones(file);
    std::fill(carried_.begin(), carried_.end(), 0.0f);
    const int32_t root = file != nullptr ? file->GetRootBone() : -1;
    // The travel the root and its followers carry in their own translations.
    float travel[3] = {};
    // Taken from the entries, not from the file, so a root translation changed by the owner is
    // what gets subtracted below.
    if (root >= 0 && root < count && (poses[root].flags & kEmPoseAnimated) != 0)
        std::copy(poses[root].translation, poses[root].translation + 3, travel);
    for (int32_t n = 0; n < nodeCount; ++n) {
        const int32_t bone = nodeBones_[n];
        const EmBonePose* pose = bone >= 0 && bone < count ? &poses[bone] : nullptr;
        const bool animated = pose != nullptr && (pose->flags & kEmPoseAnimated) != 0;
        // A travelling node takes the root's travel from its own translation, so what its
        // parent carries of it is taken off.
        const bool travels = animated && (bone == root || (pose->flags & kEmPoseFollowsRoot) != 0);
        float* m = &matrices_[static_cast<std::size_t>(n) * 16];
        // Rows 0 to 2 drop whatever turn was set on the last pose.
        for (int k = 0; k < 12; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
        const float* bind = model_->GetBindTranslation(n);
        const int32_t parentNode = model_->GetParent(n);
        const float* parent = GetNodeMatrix(parentNode);
        const float* parentCarried =
            parent != nullptr ? &carried_[static_cast<std::size_t>(parentNode) * 3] : kZero;
        float* carried = &carried_[static_cast<std::size_t>(n) * 3];
        for (int k = 0; k < 3; ++k) {
            const float offset = animated ? pose->translation[k] : 0.0f;
            // Root bind 10 and travel 2 put the root at 12. A following child with bind 5 and own
            // offset 1 has 3 in its entry, so 5 + 3 + (12 - 2) = 18, with the travel counted once.
            const float base =
                parent != nullptr ? parent[12 + k] - (travels ? parentCarried[k] : 0.0f) : 0.0f;
            m[12 + k] = bind[k] + offset + base;
            // A node that does not travel still inherits the travel inside its parent's position,
            // so it passes that share on for a travelling descendant to take off.
            carried[k] = travels ? travel[k] : parentCarried[k];
        }
    }
}

const float* EmRecordPose::GetNodeMatrix(int32_t node) const {
    return node >= 0 && node < GetNodeCount() ? &matrices_[static_cast<std::size_t>(node) * 16]
                                              : nullptr;
}

void EmRecordPose::SetNodeMatrix(int32_t node, const float* matrix) {
    if (node < 0 || node >= GetNodeCount()) return;
    // Copies 16 floats and leaves child nodes where they are, since their matrices were built from
    // the earlier parent matrix.
    std::copy(matrix, matrix + 16, matrices_.begin() + static_cast<std::ptrdiff_t>(node) * 16);
}

const float* EmRecordPose::GetBoneMatrix(int32_t bone) const {
    if (bone < 0 || bone >= static_cast<int32_t>(boneNodes_.size())) return nullptr;
    // An unmatched bone maps to -1, which GetNodeMatrix turns into null. Before the first Apply
    // the map is empty and the range test above returns null.
    return GetNodeMatrix(boneNodes_[bone]);
}

int32_t EmRecordPose::GetVisibility(int32_t node) const {
    return node >= 0 && node < GetNodeCount() ? visibility_[node] : -1;
}

void EmRecordPose::SetVisibility(int32_t node, int32_t value) {
    // Apply leaves visibility alone, so a value set here lasts until Reset shows every node again.
    if (node >= 0 && node < GetNodeCount()) visibility_[node] = value;
}

}  // namespace Prelk::Eva
