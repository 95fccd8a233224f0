// The animation player over "#EMA" data: binds one file, selects one of its animations, holds
// the frame as 16.16 fixed point and evaluates the tracks into records (for skeletal animations
// one EmBoneControl per skeleton bone; for camera, light and material animations one record of
// the header's component count). Players mirror their output through the skeleton's mirror
// table, blend a second skeletal player in, and save and restore their state for rollback.
//
// Binding checks the whole file once (tracks, keys, value entries with both tangent indices,
// names, mirror partners, node groups), so evaluation reads nothing outside it and allocates
// nothing: every buffer lives in one engine-heap block made at binding.
//
// A light animation's record carries the light type in byte 9, after its kind byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/em_math.h"
#include "render/assets/em_bone_map_cache.h"
#include "render/assets/em_model_skeleton.h"
#include "render/assets/em_pose.h"

namespace Prelk::Eva {

struct EmAnimationNode;
struct EmLightAnimationNode;

inline constexpr int32_t kEmAnimationSkeletal = 0;
inline constexpr int32_t kEmAnimationCamera = 1;
inline constexpr int32_t kEmAnimationLight = 2;
inline constexpr int32_t kEmAnimationMaterial = 3;
// Interpolation modes.
inline constexpr int32_t kEmInterpolationHermite = 0;
inline constexpr int32_t kEmInterpolationStep = 4;
inline constexpr int32_t kEmInterpolationLinear = 8;
// SetData results.
inline constexpr int32_t kEmAnimationBadData = -3;
inline constexpr int32_t kEmAnimationNoMemory = -5;
// "#EMA" header and records.
inline constexpr uint32_t kEmAnimationHeaderSize = 20;
inline constexpr uint32_t kEmAnimationRecordSize = 20;  // plus 4 per track
inline constexpr uint32_t kEmTrackHeaderSize = 8;
inline constexpr uint8_t kEmTrackAbsolute = 0x10;
inline constexpr uint8_t kEmTrackWideKeys = 0x20;
inline constexpr uint8_t kEmTrackWideEntries = 0x40;
// Size of a saved state before the output buffers.
inline constexpr std::size_t kEmAnimationStateHeaderSize = 48;

struct EmAnimationBlendEntry {
    int32_t step = 0;  // node-group records from the previous entry's group
    float weight = 0.0f;
};

struct EmAnimationBlend {
    float rootOffset[4] = {};
    EmQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t flags = 0;  // kEmBlendNodeGroups; kEmBlendPinX/Y/Z
    int32_t entryCount = 0;
    float weight = 0.0f;
    const EmAnimationBlendEntry* entries = nullptr;
};
inline constexpr uint32_t kEmBlendNodeGroups = 0x2;
inline constexpr uint32_t kEmBlendPinX = 0x4;
inline constexpr uint32_t kEmBlendPinY = 0x8;
inline constexpr uint32_t kEmBlendPinZ = 0x10;

class EmAnimation {
public:
    // A player of that kind (0 skeletal, 1 camera, 2 light; anything else is stored as -1) from
    // the engine heap; null when the heap has no room.
    static EmAnimation* Create(int32_t kind = -1);
    // A player of the other's selected kind bound to the other's data.
    static EmAnimation* CreateLike(const EmAnimation& other);
    static void Destroy(EmAnimation* animation);
    virtual ~EmAnimation();
    EmAnimation(const EmAnimation&) = delete;
    EmAnimation& operator=(const EmAnimation&) = delete;

    // Binds data of `size` bytes (null unbinds): 0, kEmAnimationBadData for a wrong magic or
    // byte-order mark or a file that fails the checks, kEmAnimationNoMemory; the player is
    // unbound after a failure. Animation 0 is selected at frame 0.
    int32_t SetData(const void* data, std::size_t size);
    // Rebinds data of the same single-record kind (1 or 2) into the buffers already made: 1, or
    // 0 (nothing changed) when it is not such data or needs more room.
    int32_t ReplaceData(const void* data, std::size_t size);
    const void* GetData() const { return data_; }
    std::size_t GetDataSize() const { return size_; }
    const EmSkeleton* GetSkeleton() const { return skeleton_.IsValid() ? &skeleton_ : nullptr; }

    int32_t GetAnimationCount() const { return animationCount_; }
    // Index by name (case-insensitive), -1 when absent.
    int32_t FindAnimation(const char* name) const;
    // The name of animation `index`; empty outside the file.
    std::string GetAnimationName(int32_t index) const;
    // 0 for no data or a bad index; else selects it (a change makes the output stale), sets
    // frame 0 and returns 1.
    int32_t SelectAnimation(int32_t index);
    int32_t GetSelected() const { return selected_; }
    // The selected animation's kind, frame count and light type; -1 / 0 / 0 without one.
    int32_t GetKind() const;
    int32_t GetFrameCount() const;
    int32_t GetLightType() const;
    // 0 without a selected animation; clamps to (frame count - 1) << 16; 1.
    int32_t SetFrame(uint32_t frame);
    uint32_t GetFrame() const { return frame_; }
    void SetInterpolation(int32_t mode) { mode_ = mode; }
    int32_t GetInterpolation() const { return mode_; }
    int32_t FindBone(const char* name) const { return skeleton_.FindBone(name); }
    int32_t FindNodeGroup(const char* name) const { return skeleton_.FindNodeGroup(name); }

    // Evaluates the tracks unless already evaluated (flags bit 0 forces): 0 without a selected
    // animation, else 1.
    int32_t Evaluate(uint32_t flags = 0);
    // Swaps left and right through the mirror table into the other buffer: 0 without a mirror
    // table; 1 otherwise (mirrors once per evaluation).
    int32_t Mirror();
    int32_t BlendWith(EmAnimation& other, float weight);
    // 0 unless both players have a skeletal animation selected and evaluated; else 1. This
    // player's output must be evaluated again afterwards for the unblended pose.
    int32_t Blend(EmAnimation& other, const EmAnimationBlend& blend);
    // The root's end translation (each translation axis's second-to-last key); (0, 0, 0, 1)
    // without a skeleton, root or tracks.
    void GetRootEndTranslation(EmVector4* out) const;

    bool IsEvaluated() const { return evaluated_; }
    bool IsMirrored() const { return mirrored_; }
    int32_t GetRecordCount() const { return recordCount_; }
    // Four-float slots per record (components + 1).
    int32_t GetStride() const { return stride_; }
    // The current output's record; null outside the records or without buffers. Slot 0 holds
    // the flags and animated words (read them with GetRecordFlags / GetRecordAnimated).
    const float* GetRecord(int32_t record) const;
    uint32_t GetRecordFlags(int32_t record) const;
    uint32_t GetRecordAnimated(int32_t record) const;
    // The record as a bone control record (stride 4); false outside the records.
    bool ReadBoneRecord(int32_t record, EmBoneControl* out) const;
    // The current output of a camera animation as the node the camera loads from; a node
    // without definition for other kinds.
    void GetCameraNode(EmAnimationNode* node) const;
    // The current output of a light animation as the node a light loads from (the target already
    // made a direction by Evaluate); a node without definition for other kinds.
    void GetLightNode(EmLightAnimationNode* node) const;

    virtual std::size_t GetStateSize() const;
    // Writes GetStateSize() bytes: the two buffer sizes, the data pointer, the player's words,
    // then the buffers.
    virtual void SaveState(void* buffer) const;
    // Reads a state saved from a player bound to the same data: 1, or 0 (nothing changed) when
    // the state belongs to other data or buffers.
    virtual int32_t RestoreState(const void* buffer);
    // Copies another player's words and buffers; 0 unless it is bound to the same data.
    int32_t CopyStateFrom(const EmAnimation& other);

private:
    explicit EmAnimation(int32_t kind);
    void Unbind();
    const uint8_t* Animation(int32_t index) const;
    bool CheckFile(const uint8_t* file, std::size_t size, int32_t records, int32_t components) const;
    uint8_t* Buffer(int32_t index) const { return buffers_[index]; }
    uint8_t* Record(uint8_t* buffer, int32_t record) const {
        return buffer + static_cast<std::size_t>(record) * stride_ * 16;
    }
    std::size_t BufferBytes() const { return static_cast<std::size_t>(recordCount_) * stride_ * 16; }
    void BlendBones(EmAnimation& other, const IEmBoneMap& map, int32_t bone, float w,
                    const float dA[4], const float dB[4], const float point[4],
                    const EmQuaternion& rotation);

    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    EmSkeleton skeleton_;
    uint8_t* block_ = nullptr;  // engine heap: buffers, then the bone map cache
    uint8_t* buffers_[2] = {};
    EmBoneMapCache* boneMaps_ = nullptr;
    int32_t animationCount_ = 0;
    int32_t components_ = 1;
    int32_t stride_ = 2;
    int32_t kind_ = -1;
    int32_t mode_ = kEmInterpolationHermite;
    int32_t selected_ = -1;
    uint32_t frame_ = 0;
    int32_t recordCount_ = 0;
    int32_t segmentCount_ = -1;
    int32_t bufferIndex_ = 0;
    bool evaluated_ = false;
    bool mirrored_ = false;
};

}  // namespace Prelk::Eva
