/*
 * Plays keyframe animation files: it binds a file, works out the selected animation at one frame
 * and can mirror or blend the result. SetData checks the file's offsets and indexes once, and
 * later calls follow them without checking again. Evaluate turns tracks into records, one per bone
 * or a single one without a skeleton, in the current output buffer; Mirror, Blend and the getters
 * work on that buffer. Changing the frame or the selection marks the result stale, so Evaluate
 * must run again before records are read. The file is not copied and must outlive the binding.
 */
#include "render/assets/em_animation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/em_heap.h"
#include "render/core/em_camera.h"
#include "render/core/em_light_pool.h"

namespace Prelk::Eva {
namespace {

constexpr float kFrameFraction = 1.5259022e-05f;  // nearest float to 1/65535, not 1/65536
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32.
constexpr std::size_t Align16(std::size_t n) {
    return (n + 15) & ~std::size_t{15};
}

// Compares length with the space left instead of adding it to start, so a huge length cannot wrap
// around and pass. An empty range at the very end is inside.
bool Inside(std::size_t size, uint64_t start, uint64_t length) {
    return start <= size && length <= size - start;
}

uint32_t LoadU32(const uint8_t* p) {
    return EmReadU32(p);
}
void StoreU32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
// A record is a row of 16-byte slots. Slot 0 holds the flag word and, at byte 4, the animated
// word; component c lies in slot c + 1.
float* Slot(uint8_t* record, int32_t slot) {
    return reinterpret_cast<float*>(record + 16 * slot);
}
const float* Slot(const uint8_t* record, int32_t slot) {
    return reinterpret_cast<const float*>(record + 16 * slot);
}

// One track's view, read from a checked file.
struct Track {
    const uint8_t* base;
    int32_t record;
    int32_t component;
    uint8_t flags;
    int32_t keyCount;
    int32_t Key(int32_t i) const {
        return (flags & kEmTrackWideKeys) != 0 ? EmReadU16(base + 8 + 2 * i) : base[8 + i];
    }
    // The value index and tangent step of key i.
    void Entry(int32_t i, uint32_t* index, uint32_t* step) const {
        const uint8_t* entries = base + EmReadU16(base + 6);
        if ((flags & kEmTrackWideEntries) != 0) {
            const uint32_t e = EmReadU32(entries + 4 * i);
            *index = e & 0x3FFFFFFFu;
            *step = e >> 30;
        } else {
            // The top two bits are the step: 0x4005 gives index 5 and step 1. Step 0 means that
            // the key has no tangents.
            const uint32_t e = EmReadU16(entries + 2 * i);
            *index = e & 0x3FFFu;
            *step = e >> 14;
        }
    }
};

// Offsets are relative to the animation record, not to the file. Nothing is checked here, so the
// track header must already be known to lie inside the file.
Track ReadTrack(const uint8_t* record, int32_t t) {
    Track track;
    track.base = record + EmReadU32(record + 20 + 4 * t);
    track.record = EmReadS16(track.base);
    track.component = track.base[2];
    track.flags = track.base[3];
    track.keyCount = EmReadU16(track.base + 4);
    return track;
}

// The key at or before frame f whose successor exists: a binary search that stops on a key
// equal to f or on a pair around it. A track that breaks the key rule (f before its first key
// or at or after its last) still gets a pair inside the track.
int32_t FindKey(const Track& track, int32_t f) {
    // With keys 0, 10, 20, 30 and f = 15 the first probe is key 10, whose successor 20 lies beyond
    // f, so 1 is returned. For f = 30 the search ends on index 3 and the clamp gives 2, so that
    // the caller can read key i + 1. The clamp needs at least two keys, which CheckFile demands.
    int32_t lo = 0, hi = track.keyCount, i = (track.keyCount - 1) / 2;
    while (lo < hi) {
        i = lo + (hi - lo - 1) / 2;
        const int32_t k = track.Key(i);
        if (k == f) break;
        if (i + 1 < track.keyCount) {
            const int32_t next = track.Key(i + 1);
            if ((k - f < 0) != (next - f < 0) && next != f) break;
        }
        if (k < f)
            lo = i + 1;
        else
            hi = i;
    }
    return std::clamp(i, 0, track.keyCount - 2);
}

// Gathers the lanes of one component of one record. A track drives a single lane, so a translation
// in x, y and z takes three tracks that meet here before they are interpolated.
struct Segment {
    float v0[4], m0[4], t0[4], v1[4], m1[4], t1[4];
    float t;
    int32_t record;
    int32_t component;
    uint8_t flags;
    void Start(int32_t r, int32_t c, float frame) {
        for (int k = 0; k < 4; ++k) {
            v0[k] = v1[k] = k == 3 ? 1.0f : 0.0f;
            m0[k] = m1[k] = 0.0f;
            t0[k] = 0.0f;
            // A lane that no track fills has equal values at both ends and a nonzero span, so each
            // mode returns its default: 0, or 1 in the fourth lane.
            t1[k] = 65536.0f;
        }
        v0[0] = v0[1] = v0[2] = 0.0f;
        v1[0] = v1[1] = v1[2] = 0.0f;
        t = frame;
        record = r;
        component = c;
        flags = 0;
    }
};

void Interpolate(const Segment& s, int32_t mode, float out[4]) {
    for (int k = 0; k < 4; ++k) {
        const float span = s.t1[k] - s.t0[k];
        if (mode == kEmInterpolationStep) {
            out[k] = s.v0[k];
        } else if (mode == kEmInterpolationLinear) {
            // Two keys on the same frame have no span; the first value is taken instead of
            // dividing by zero.
            out[k] = span != 0.0f ? s.v0[k] + (s.v1[k] - s.v0[k]) * (s.t - s.t0[k]) / span : s.v0[k];
        } else {
            // A cubic Hermite curve. u runs from 0 to 1 over the pair, while h is the time in
            // frames, so the tangents are slopes per frame. Halfway through a 10-frame span from 0
            // to 4, zero tangents give 2, and an m0 of 1 adds 5 * 0.25 = 1.25.
            const float u = span != 0.0f ? (s.t - s.t0[k]) / span : 0.0f;
            const float h = s.t - s.t0[k];
            out[k] = s.v0[k] + (3.0f * u * u - 2.0f * u * u * u) * (s.v1[k] - s.v0[k]) +
                     h * (u - 1.0f) * (u - 1.0f) * s.m0[k] + h * u * (u - 1.0f) * s.m1[k];
        }
    }
}

void EulerToQuaternion(const float degrees[4], EmQuaternion* q) {
    EmQuaternionFromEuler(*q, EmVector4{degrees[0] * kDegreesToRadians,
                                        degrees[1] * kDegreesToRadians,
                                        degrees[2] * kDegreesToRadians, 0.0f});
}

void QuaternionToEuler(const EmQuaternion& q, float degrees[4]) {
    float x, y, z;
    EmQuaternionToEulerXYZ(q, &x, &y, &z);
    degrees[0] = x * kRadiansToDegrees;
    degrees[1] = y * kRadiansToDegrees;
    degrees[2] = z * kRadiansToDegrees;
}

// Mirrors one angle in degrees by a code from the skeleton: 30 becomes -30, 150 or -210 for codes
// 1, 2 and 3 and stays 30 for other codes.
float FlipAngle(uint32_t code, float v) {
    switch (code) {
        case 1: return -v;
        case 2: return 180.0f - v;
        case 3: return -180.0f - v;
        default: return v;
    }
}

}  // namespace

// The object is built in memory from EmHeap, so it must end in Destroy and not in delete. Returns
// null when the allocation fails.
EmAnimation* EmAnimation::Create(int32_t kind) {
    void* memory = EmHeap::GetInstance()->Alloc(sizeof(EmAnimation), "EmAnimation", __LINE__);
    if (memory == nullptr) return nullptr;
    return new (memory) EmAnimation(kind);
}

// The new object shares the file and the selection of other but starts at frame 0 with nothing
// evaluated; CopyStateFrom can carry over the rest.
EmAnimation* EmAnimation::CreateLike(const EmAnimation& other) {
    EmAnimation* animation = Create(other.GetKind());
    if (animation != nullptr && other.data_ != nullptr &&
        animation->SetData(other.data_, other.size_) != 0) {
        Destroy(animation);
        return nullptr;
    }
    if (animation != nullptr && other.selected_ >= 0) animation->SelectAnimation(other.selected_);
    return animation;
}

void EmAnimation::Destroy(EmAnimation* animation) {
    if (animation == nullptr) return;
    animation->~EmAnimation();
    EmHeap::GetInstance()->Free(animation);
}

EmAnimation::EmAnimation(int32_t kind)
    : kind_(kind >= kEmAnimationSkeletal && kind <= kEmAnimationLight ? kind : -1) {}

EmAnimation::~EmAnimation() {
    Unbind();
}

void EmAnimation::Unbind() {
    // The bone map cache was built inside block_, so it is released before the block is freed. The
    // output buffers are parts of the same block and are not freed on their own.
    if (boneMaps_ != nullptr) boneMaps_->Release();
    boneMaps_ = nullptr;
    EmHeap::GetInstance()->Free(block_);
    block_ = nullptr;
    buffers_[0] = buffers_[1] = nullptr;
    data_ = nullptr;
    size_ = 0;
    skeleton_ = EmSkeleton{};
    animationCount_ = 0;
    selected_ = -1;
    recordCount_ = 0;
    evaluated_ = mirrored_ = false;
    bufferIndex_ = 0;
}

// Needs a bound file and an index below animationCount_. The table holds offsets from the start of
// the file.
const uint8_t* EmAnimation::Animation(int32_t index) const {
    const uint16_t table = EmReadU16(data_ + 6);
    return data_ + EmReadU32(data_ + table + 4 * index);
}

// Each size is checked before the fields behind it are read, so the order of the tests matters.
// Sums are made in 64 bits, where the file's 32-bit offsets cannot wrap.
bool EmAnimation::CheckFile(const uint8_t* file, std::size_t size, int32_t records,
                            int32_t components) const {
    const uint16_t table = EmReadU16(file + 6);
    const uint16_t count = EmReadU16(file + 16);
    if (!Inside(size, table, uint64_t{4} * count)) return false;
    for (uint32_t a = 0; a < count; ++a) {
        const uint32_t at = EmReadU32(file + table + 4 * a);
        if (!Inside(size, at, kEmAnimationRecordSize)) return false;
        const uint8_t* record = file + at;
        const uint16_t tracks = EmReadU16(record + 2);
        if (!Inside(size, at, kEmAnimationRecordSize + uint64_t{4} * tracks)) return false;
        const uint64_t name = uint64_t{at} + EmReadU32(record + 12);
        // A name block has its length in byte 10 and its text from byte 11, so the length byte
        // must be inside the file before it is used.
        if (!Inside(size, name, 11) || !Inside(size, name + 11, file[name + 10])) return false;
        const uint64_t values = uint64_t{at} + EmReadU32(record + 16);
        if (values > size) return false;
        const uint64_t valueCount = (size - values) / 4;
        for (int32_t t = 0; t < tracks; ++t) {
            const uint64_t trackAt = uint64_t{at} + EmReadU32(record + 20 + 4 * t);
            if (!Inside(size, trackAt, kEmTrackHeaderSize)) return false;
            const Track track = ReadTrack(record, t);
            // Interpolation needs a pair of keys, and record and component must fit the output
            // buffers, which SetData sizes from the same two limits.
            if (track.keyCount < 2 || track.record < 0 || track.record >= records ||
                track.component >= components)
                return false;
            const uint64_t keyBytes = uint64_t{(track.flags & kEmTrackWideKeys) != 0 ? 2u : 1u} *
                                      track.keyCount;
            const uint64_t entryBytes =
                uint64_t{(track.flags & kEmTrackWideEntries) != 0 ? 4u : 2u} * track.keyCount;
            if (!Inside(size, trackAt + kEmTrackHeaderSize, keyBytes) ||
                !Inside(size, trackAt + EmReadU16(track.base + 6), entryBytes))
                return false;
            for (int32_t k = 0; k < track.keyCount; ++k) {
                uint32_t index, step;
                track.Entry(k, &index, &step);
                if (uint64_t{index} >= valueCount) return false;
                // Evaluate reads a key's outgoing tangent at index + step and its incoming one at
                // index + 1. With 10 values, index 8 passes with step 1 but fails with step 2,
                // which would read value 10.
                if (step != 0 && (uint64_t{index} + step >= valueCount || uint64_t{index} + 1 >= valueCount))
                    return false;
            }
        }
    }
    return true;
}

// Returns 0 on success, also for null, which just unbinds. The old file is given up before the new
// one is checked, so after an error nothing is bound. Binding the same pointer and size again
// skips the check and goes back to animation 0 and frame 0.
int32_t EmAnimation::SetData(const void* data, std::size_t size) {
    const auto* file = static_cast<const uint8_t*>(data);
    if (file != data_ || size != size_) {
        Unbind();
        if (file == nullptr) return 0;
        if (size < kEmAnimationHeaderSize || std::memcmp(file, "#EMA", 4) != 0 ||
            EmReadU16(file + 4) != 0xFFFE)
            return kEmAnimationBadData;
        EmSkeleton skeleton;
        const uint32_t skeletonAt = EmReadU32(file + 12);
        if (skeletonAt != 0 && !skeleton.Read(file, size, skeletonAt)) return kEmAnimationBadData;
        const int32_t records = skeleton.IsValid() ? std::max(skeleton.GetBoneCount(), 1) : 1;
        const int32_t components = std::max<int32_t>(EmReadU16(file + 18), 1);
        if (!CheckFile(file, size, records, components)) return kEmAnimationBadData;
        // Two output buffers when the skeleton can mirror, then the bone map cache.
        const std::size_t bufferBytes = static_cast<std::size_t>(records) * (components + 1) * 16;
        const int32_t bufferCount = skeleton.HasMirrorTable() ? 2 : 1;
        const std::size_t mapBytes = skeleton.IsValid() ? EmBoneMapCache::GetSize(skeleton) : 0;
        // One block holds it all. 20 bones with 3 components need 20 * 4 * 16 = 1280 bytes per
        // buffer, the extra slot being the flag slot; a mirror table doubles that, and the map
        // cache follows.
        auto* block = static_cast<uint8_t*>(EmHeap::GetInstance()->Alloc(
            bufferBytes * bufferCount + Align16(mapBytes), "EmAnimation", __LINE__));
        if (block == nullptr) return kEmAnimationNoMemory;
        std::memset(block, 0, bufferBytes * bufferCount);
        data_ = file;
        size_ = size;
        // The cache below gets the address of this member, which outlives the call, unlike the
        // local skeleton.
        skeleton_ = skeleton;
        block_ = block;
        buffers_[0] = block;
        buffers_[1] = bufferCount == 2 ? block + bufferBytes : nullptr;
        if (skeleton_.IsValid())
            boneMaps_ = EmBoneMapCache::Create(block + bufferBytes * bufferCount, &skeleton_);
        recordCount_ = records;
        components_ = components;
        stride_ = components + 1;
        animationCount_ = EmReadU16(file + 16);
        kind_ = animationCount_ > 0 ? Animation(0)[8] : -1;
        bufferIndex_ = 0;
    }
    if (animationCount_ > 0 && selected_ != 0) {
        selected_ = 0;
        evaluated_ = false;
    }
    // Unbind leaves frame_ alone, so a frame from the previous file is dropped here. If the same
    // file already stands at animation 0 and frame 0, its evaluated result is kept.
    if (selected_ >= 0 && frame_ != 0) {
        frame_ = 0;
        evaluated_ = false;
    }
    return 0;
}

// Swaps in another camera or light file without allocating. The tests come before the first
// assignment, so a refusal returns 0 and leaves the old file bound. The result reads the other way
// round from SetData: 1 means success.
int32_t EmAnimation::ReplaceData(const void* data, std::size_t size) {
    const auto* file = static_cast<const uint8_t*>(data);
    if (file == nullptr || block_ == nullptr || recordCount_ != 1 ||
        (kind_ != kEmAnimationCamera && kind_ != kEmAnimationLight))
        return 0;
    if (size < kEmAnimationHeaderSize || std::memcmp(file, "#EMA", 4) != 0 ||
        EmReadU16(file + 4) != 0xFFFE || EmReadU32(file + 12) != 0)
        return 0;
    const int32_t components = std::max<int32_t>(EmReadU16(file + 18), 1);
    // The buffers keep the size they got from SetData, so the new file may have fewer components
    // but not more. The kind byte can be read only after the count is known to be nonzero and
    // CheckFile has passed.
    if (components > components_ || EmReadU16(file + 16) == 0 ||
        !CheckFile(file, size, 1, components) ||
        file[EmReadU32(file + EmReadU16(file + 6)) + 8] != kind_)
        return 0;
    data_ = file;
    size_ = size;
    animationCount_ = EmReadU16(file + 16);
    selected_ = 0;
    frame_ = 0;
    evaluated_ = mirrored_ = false;
    return 1;
}

// Stored names carry a length, which the comparison is given. The first match wins when two
// animations share a name.
int32_t EmAnimation::FindAnimation(const char* name) const {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < animationCount_; ++i) {
        const uint8_t* record = Animation(i);
        const uint8_t* block = record + EmReadU32(record + 12);
        if (EmNamesEqual(reinterpret_cast<const char*>(block + 11), block[10], name)) return i;
    }
    return -1;
}

std::string EmAnimation::GetAnimationName(int32_t index) const {
    if (data_ == nullptr || index < 0 || index >= animationCount_) return {};
    const uint8_t* record = Animation(index);
    const uint8_t* block = record + EmReadU32(record + 12);
    return std::string(reinterpret_cast<const char*>(block + 11), block[10]);
}

// Returns 0 and changes nothing for an index out of range. Choosing the current animation again
// rewinds it, and at frame 0 keeps the evaluated result.
int32_t EmAnimation::SelectAnimation(int32_t index) {
    if (data_ == nullptr || index < 0 || index >= animationCount_) return 0;
    if (index != selected_) {
        selected_ = index;
        evaluated_ = false;
    }
    if (frame_ != 0) {
        frame_ = 0;
        evaluated_ = false;
    }
    return 1;
}

// Each animation record has a kind byte of its own, so the selected one comes before kind_, which
// SetData takes from the first.
int32_t EmAnimation::GetKind() const {
    return selected_ >= 0 ? Animation(selected_)[8] : kind_;
}

int32_t EmAnimation::GetFrameCount() const {
    return selected_ >= 0 ? EmReadU16(Animation(selected_)) : 0;
}

int32_t EmAnimation::GetLightType() const {
    return selected_ >= 0 ? Animation(selected_)[9] : 0;
}

// The whole frame is in the upper 16 bits and the fraction in the lower. With 31 frames the last
// position is 30 << 16, so 0x1E8000, frame 30.5, becomes 0x1E0000.
int32_t EmAnimation::SetFrame(uint32_t frame) {
    if (selected_ < 0) return 0;
    const uint32_t last = static_cast<uint32_t>(GetFrameCount() - 1) << 16;
    frame = std::min(frame, last);
    if (frame != frame_) {
        frame_ = frame;
        evaluated_ = false;
    }
    return 1;
}

// Bit 0 of flags forces the work even when the result is up to date. Tracks are read in file order
// and gathered in s while record and component stay the same; a change writes the finished segment
// out. Returns 0 without a selected animation.
int32_t EmAnimation::Evaluate(uint32_t flags) {
    if (selected_ < 0) return 0;
    if (evaluated_ && (flags & 1) == 0) return 1;
    uint8_t* buffer = Buffer(bufferIndex_);
    const bool skeletal = GetKind() == kEmAnimationSkeletal;
    for (int32_t r = 0; r < recordCount_; ++r) {
        uint8_t* record = Record(buffer, r);
        // Clearing the two words marks the record as empty. Translation and rotation values are
        // left over from before, so a reader must look at the flags first.
        StoreU32(record, 0);
        StoreU32(record + 4, 0);
        if (skeletal && stride_ > 3) {
            float* scale = Slot(record, 3);
            scale[0] = scale[1] = scale[2] = scale[3] = 1.0f;
        }
    }
    const uint8_t* anim = Animation(selected_);
    const int32_t f = static_cast<int32_t>(frame_ >> 16);
    const float t = static_cast<float>(f) + static_cast<float>(frame_ & 0xFFFF) * kFrameFraction;
    const uint8_t* values = anim + EmReadU32(anim + 16);
    const auto value = [values](uint32_t index) { return EmReadF32(values + 4 * index); };
    Segment s{};
    // s is zeroed and so looks like record 0, component 0; open tells this empty start from a real
    // segment when the first track comes.
    bool open = false;
    int32_t segments = 0;
    const auto finish = [&]() {
        uint8_t* record = Record(buffer, s.record);
        Interpolate(s, mode_, Slot(record, s.component + 1));
        StoreU32(record + 4, 1);
        // The flag word has sixteen bits per kind: a file may declare more components than
        // that, whose values are written but carry no flag.
        if (s.component < 16) {
            // Component 1 sets 0x2, or 0x20000 when one of its tracks is marked absolute.
            const uint32_t bit = (s.flags & kEmTrackAbsolute) != 0 ? 0x10000u << s.component
                                                                    : 1u << s.component;
            StoreU32(record, LoadU32(record) | bit);
        }
    };
    const int32_t tracks = EmReadU16(anim + 2);
    for (int32_t i = 0; i < tracks; ++i) {
        const Track track = ReadTrack(anim, i);
        const int32_t k = FindKey(track, f);
        // Tracks of one component must stand next to each other: if it comes back after another, a
        // new segment starts from the defaults and overwrites all four lanes.
        if (!open || track.record != s.record || track.component != s.component) {
            if (open) finish();
            s.Start(track.record, track.component, t);
            open = true;
            ++segments;
        }
        const int32_t lane = track.flags & 3;
        uint32_t index, step;
        track.Entry(k, &index, &step);
        s.v0[lane] = value(index);
        // The left key gives its outgoing tangent, the right key below its incoming one at index +
        // 1. A step of 2 stores the two apart; a step of 1 shares one value.
        s.m0[lane] = step != 0 ? value(index + step) : 0.0f;
        s.t0[lane] = static_cast<float>(track.Key(k));
        track.Entry(k + 1, &index, &step);
        s.v1[lane] = value(index);
        s.m1[lane] = step != 0 ? value(index + 1) : 0.0f;
        s.t1[lane] = static_cast<float>(track.Key(k + 1));
        s.flags |= track.flags;
    }
    if (open) finish();
    segmentCount_ = segments;
    if (GetKind() == kEmAnimationLight && stride_ > 2) {
        // The target becomes a direction from the light's position.
        uint8_t* record = Record(buffer, 0);
        // The flags were cleared at the start, so these bits are set only when the target was
        // written in this pass. Without the test a direction left from the last pass would have
        // the position taken off again.
        if ((LoadU32(record) & (kEmBoneRotation | kEmBoneRotationAbsolute)) != 0) {
            float* target = Slot(record, 2);
            const float* position = Slot(record, 1);
            for (int k = 0; k < 4; ++k) target[k] -= position[k];
        }
    }
    evaluated_ = true;
    mirrored_ = false;
    return 1;
}

// Writes the mirrored pose to the other buffer and makes that one current. Partners swap records,
// so in place the first copy would overwrite what the second still has to read. Calling it again
// on a mirrored pose changes nothing.
int32_t EmAnimation::Mirror() {
    if (!skeleton_.HasMirrorTable() || buffers_[1] == nullptr) return 0;
    if (mirrored_) return 1;
    uint8_t* from = Buffer(bufferIndex_);
    uint8_t* to = Buffer(bufferIndex_ ^ 1);
    const int32_t bones = std::min(recordCount_, skeleton_.GetBoneCount());
    for (int32_t i = 0; i < bones; ++i) {
        const int32_t partner = skeleton_.GetMirrorPartner(i);
        uint8_t* record = Record(to, i);
        std::memcpy(record, Record(from, partner >= 0 ? partner : i), static_cast<std::size_t>(stride_) * 16);
        if (partner < 0 || stride_ < 3) continue;
        const uint32_t codes = skeleton_.GetMirrorCodes(i);
        const uint32_t flags = LoadU32(record);
        float* translation = Slot(record, 1);
        float* rotation = Slot(record, 2);
        // Absolute values are reflected across the plane x = 0. The others follow the bone's
        // codes, five bits per axis: rotation from bit 0, translation from bit 16, so the y
        // translation uses bits 21 to 25.
        if ((flags & kEmBoneTranslationAbsolute) != 0) {
            translation[0] = -translation[0];
        } else if ((flags & kEmBoneTranslation) != 0) {
            for (int k = 0; k < 3; ++k)
                if (((codes >> (16 + 5 * k)) & 0x1F) != 0) translation[k] = -translation[k];
        }
        if ((flags & kEmBoneRotationAbsolute) != 0) {
            rotation[1] = -rotation[1];
            rotation[2] = -rotation[2];
        } else if ((flags & kEmBoneRotation) != 0) {
            for (int k = 0; k < 3; ++k) rotation[k] = FlipAngle((codes >> (5 * k)) & 0x1F, rotation[k]);
        }
    }
    bufferIndex_ ^= 1;
    mirrored_ = true;
    return 1;
}

// Where both poses have a value, a weight of 0 keeps this one and 1 takes the other's.
int32_t EmAnimation::BlendWith(EmAnimation& other, float weight) {
    EmAnimationBlend blend;
    blend.weight = weight;
    return Blend(other, blend);
}

// w is the share of this pose, one minus the caller's weight. dA and dB are the root translations
// before blending, point is the blended root. A translation or rotation that just other has is
// taken whole, whatever w is; where one side is absolute and the other is not, this pose keeps its
// own.
void EmAnimation::BlendBones(EmAnimation& other, const IEmBoneMap& map, int32_t bone, float w,
                             const float dA[4], const float dB[4], const float point[4],
                             const EmQuaternion& q) {
    const int32_t mapped = map.GetTrack(bone);
    if (mapped < 0 || mapped >= other.recordCount_ || bone >= recordCount_) return;
    uint8_t* a = Record(Buffer(bufferIndex_), bone);
    const uint8_t* b = other.Record(other.Buffer(other.bufferIndex_), mapped);
    uint32_t fa = LoadU32(a);
    const uint32_t fb = LoadU32(b);
    // Bit 0 comes from Evaluate; bit 1 records that a blend brought in an animated bone.
    if (LoadU32(b + 4) != 0) StoreU32(a + 4, LoadU32(a + 4) | 2u);
    float* at = Slot(a, 1);
    const float* bt = Slot(b, 1);
    const auto rotateFromRoot = [&](float out[4]) {
        EmVector4 e{bt[0] - dB[0], bt[1] - dB[1], bt[2] - dB[2], 0.0f};
        EmQuaternionRotateVector(e, q);
        out[0] = e.x;
        out[1] = e.y;
        out[2] = e.z;
    };
    const uint32_t translationBits = kEmBoneTranslation | kEmBoneTranslationAbsolute;
    if (bone == skeleton_.GetCullingBone()) {
        for (int k = 0; k < 3; ++k) at[k] = point[k];
        at[3] = 1.0f;
    } else if ((fb & translationBits) != 0) {
        // Offsets from the root are blended, then attached to the blended root. On one axis, with
        // point 10, this bone at 14, its root at 12, e = 4 and w = 0.25: 10 + 4 + (14 - 12 - 4) *
        // 0.25 = 13.5.
        if ((fa & kEmBoneTranslationAbsolute) != 0 && (fb & kEmBoneTranslationAbsolute) != 0) {
            float e[4];
            rotateFromRoot(e);
            for (int k = 0; k < 3; ++k) at[k] = point[k] + e[k] + (at[k] - dA[k] - e[k]) * w;
        } else if ((fa & kEmBoneTranslation) != 0 && (fb & kEmBoneTranslation) != 0) {
            for (int k = 0; k < 3; ++k) at[k] = bt[k] + (at[k] - bt[k]) * w;
        } else if ((fa & translationBits) == 0) {
            if ((fb & kEmBoneTranslationAbsolute) != 0) {
                float e[4];
                rotateFromRoot(e);
                for (int k = 0; k < 3; ++k) at[k] = point[k] + e[k];
            } else {
                for (int k = 0; k < 3; ++k) at[k] = bt[k];
            }
            fa |= fb & translationBits;
        }
        at[3] = 1.0f;
    }
    const uint32_t rotationBits = kEmBoneRotation | kEmBoneRotationAbsolute;
    if ((fb & rotationBits) != 0 && stride_ > 2 && other.stride_ > 2) {
        float* ar = Slot(a, 2);
        const float* br = Slot(b, 2);
        if ((fa & fb & rotationBits) != 0) {
            // Angles are mixed as quaternions, since averaging degrees breaks at the wrap: 350 and
            // 10 would give 180 although they lie 20 degrees apart.
            EmQuaternion qa, qb;
            EulerToQuaternion(ar, &qa);
            EulerToQuaternion(br, &qb);
            if ((fa & fb & kEmBoneRotationAbsolute) != 0) EmQuaternionMultiply(q, qb, qb);
            EmQuaternion result;
            EmQuaternionSlerp(result, qb, qa, w);
            QuaternionToEuler(result, ar);
        } else if ((fa & rotationBits) == 0) {
            if ((fb & kEmBoneRotationAbsolute) != 0) {
                EmQuaternion qb;
                EulerToQuaternion(br, &qb);
                EmQuaternionMultiply(q, qb, qb);
                QuaternionToEuler(qb, ar);
            } else {
                for (int k = 0; k < 3; ++k) ar[k] = br[k];
            }
            fa |= fb & rotationBits;
        }
    }
    const uint32_t scaleBits = kEmBoneScale | kEmBoneScaleAbsolute;
    if ((fb & scaleBits) != 0 && stride_ > 3 && other.stride_ > 3) {
        float* as = Slot(a, 3);
        const float* bs = Slot(b, 3);
        // A bone without a scale track still blends correctly, because Evaluate has filled its
        // scale with ones: 1 here, 2 in other and w = 0.5 give 1.5.
        for (int k = 0; k < 4; ++k) as[k] = bs[k] + (as[k] - bs[k]) * w;
        if ((fa & scaleBits) == 0) fa |= fb & scaleBits;
    }
    StoreU32(a, fa);
}

// Changes the records of this object in place and only reads those of other. Both must be skeletal
// and evaluated; otherwise it returns 0 with nothing changed.
int32_t EmAnimation::Blend(EmAnimation& other, const EmAnimationBlend& blend) {
    if (selected_ < 0 || other.selected_ < 0 || GetKind() != kEmAnimationSkeletal ||
        other.GetKind() != kEmAnimationSkeletal || !skeleton_.IsValid() ||
        !other.skeleton_.IsValid() || boneMaps_ == nullptr || !evaluated_ || !other.evaluated_)
        return 0;
    const float a = std::clamp(blend.weight, 0.0f, 1.0f);
    const float w = 1.0f - a;
    const IEmBoneMap& map = *boneMaps_->Get(other.skeleton_);
    const int32_t root = skeleton_.GetCullingBone();
    float dA[4] = {0.0f, 0.0f, 0.0f, 1.0f}, dB[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (root >= 0 && root < recordCount_) {
        // Copied, because the loops below overwrite the root's record while other bones still need
        // its old position.
        std::memcpy(dA, Slot(Record(Buffer(bufferIndex_), root), 1), sizeof dA);
        const int32_t mapped = map.GetTrack(root);
        if (mapped >= 0 && mapped < other.recordCount_)
            std::memcpy(dB, Slot(other.Record(other.Buffer(other.bufferIndex_), mapped), 1), sizeof dB);
    }
    float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        const bool pinned = (blend.flags & (kEmBlendPinX << k)) != 0;
        // A pinned axis stays at this pose's root. Otherwise, with rootOffset 1, dB 5, dA 2 and w
        // = 0.25, the target 6 moves a quarter of the way back: 6 + (2 - 6) * 0.25 = 5.
        point[k] = pinned ? dA[k] : blend.rootOffset[k] + dB[k];
        point[k] += (dA[k] - point[k]) * w;
    }
    if ((blend.flags & kEmBlendNodeGroups) != 0) {
        int32_t group = 0;
        for (int32_t e = 0; e < blend.entryCount && blend.entries != nullptr; ++e) {
            // Steps add up: 2, 1, 3 name the groups 2, 3 and 6. Bones in none of the listed groups
            // keep this pose, and blend.weight then affects just the root point.
            group += blend.entries[e].step;
            const float groupWeight = 1.0f - std::clamp(blend.entries[e].weight, 0.0f, 1.0f);
            const int32_t members = skeleton_.GetNodeGroupMemberCount(group);
            for (int32_t m = 0; m < members; ++m)
                BlendBones(other, map, skeleton_.GetNodeGroupMember(group, m), groupWeight, dA, dB,
                           point, blend.rotation);
        }
    } else {
        for (int32_t bone = 0; bone < recordCount_; ++bone)
            BlendBones(other, map, bone, w, dA, dB, point, blend.rotation);
    }
    // The buffer no longer matches the file at this frame, so the next Evaluate rebuilds it. Until
    // then the blended records can be read, but another Blend with this object on either side
    // returns 0.
    evaluated_ = false;
    mirrored_ = false;
    return 1;
}

void EmAnimation::GetRootEndTranslation(EmVector4* out) const {
    *out = EmVector4{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t root = skeleton_.IsValid() ? skeleton_.GetCullingBone() : -1;
    if (selected_ < 0 || root < 0) return;
    const uint8_t* anim = Animation(selected_);
    const int32_t tracks = EmReadU16(anim + 2);
    if (tracks == 0) return;
    // The scan finds the first root track and stops at the next track of another record, so the
    // root's tracks must stand side by side.
    int32_t i = 0;
    while (i < tracks && ReadTrack(anim, i).record != root) ++i;
    float lanes[4] = {};
    const uint8_t* values = anim + EmReadU32(anim + 16);
    for (; i < tracks; ++i) {
        const Track track = ReadTrack(anim, i);
        if (track.record != root) break;
        if (track.component != 0) continue;
        uint32_t index, step;
        // The stored value of the second-to-last key is taken as it is, without interpolation.
        track.Entry(track.keyCount - 2, &index, &step);
        lanes[track.flags & 3] = EmReadF32(values + 4 * index);
    }
    *out = EmVector4{lanes[0], lanes[1], lanes[2], lanes[3]};
}

// The pointer leads into the current buffer: Evaluate and Blend rewrite it, Mirror makes the other
// buffer current, and binding another file frees it.
const float* EmAnimation::GetRecord(int32_t record) const {
    if (record < 0 || record >= recordCount_ || Buffer(bufferIndex_) == nullptr) return nullptr;
    return Slot(Record(Buffer(bufferIndex_), record), 0);
}

uint32_t EmAnimation::GetRecordFlags(int32_t record) const {
    const float* r = GetRecord(record);
    return r != nullptr ? LoadU32(reinterpret_cast<const uint8_t*>(r)) : 0;
}

uint32_t EmAnimation::GetRecordAnimated(int32_t record) const {
    const float* r = GetRecord(record);
    return r != nullptr ? LoadU32(reinterpret_cast<const uint8_t*>(r) + 4) : 0;
}

bool EmAnimation::ReadBoneRecord(int32_t record, EmBoneControl* out) const {
    const float* r = GetRecord(record);
    if (r == nullptr) return false;
    *out = EmBoneControl{};
    // Copies no more than either side has: a file with one component has 32 bytes per record, and
    // what is not covered keeps its defaults.
    std::memcpy(static_cast<void*>(out), r, std::min<std::size_t>(sizeof *out, static_cast<std::size_t>(stride_) * 16));
    return true;
}

// Reads the current record and does not evaluate. The node is reset first, so without a selected
// camera animation it comes back with its defaults.
void EmAnimation::GetCameraNode(EmAnimationNode* node) const {
    *node = EmAnimationNode{};
    if (selected_ < 0 || GetKind() != kEmAnimationCamera || GetRecord(0) == nullptr) return;
    node->definition = &kEmCameraNodeDefinition;
    const uint8_t* record = Record(Buffer(bufferIndex_), 0);
    uint32_t flags = LoadU32(record);
    const auto vector = [&](int32_t slot) {
        const float* v = Slot(record, slot);
        return EmVector4{v[0], v[1], v[2], v[3]};
    };
    // Components the file does not have are not given.
    if (stride_ < 4) flags &= ~(kEmBoneScale | kEmBoneScaleAbsolute);
    if (stride_ < 3) flags &= ~(kEmBoneRotation | kEmBoneRotationAbsolute);
    node->current.flags = flags & (kEmCameraKeyEye | kEmCameraKeyTarget | kEmCameraKeyRollFov);
    if (stride_ > 1) node->current.eye = vector(1);
    if (stride_ > 2) node->current.target = vector(2);
    if (stride_ > 3) {
        node->current.rollDegrees = Slot(record, 3)[0];
        node->current.fovDegrees = Slot(record, 3)[1];
    }
}

void EmAnimation::GetLightNode(EmLightAnimationNode* node) const {
    *node = EmLightAnimationNode{};
    if (selected_ < 0 || GetKind() != kEmAnimationLight || GetRecord(0) == nullptr) return;
    node->definition = &kEmLightNodeDefinition;
    node->lightType = GetLightType();
    const uint8_t* record = Record(Buffer(bufferIndex_), 0);
    const uint32_t flags = LoadU32(record);
    for (int32_t c = 0; c < 4 && c + 1 < stride_; ++c) {
        const float* v = Slot(record, c + 1);
        node->values[c] = EmVector4{v[0], v[1], v[2], v[3]};
        // The mask keeps both bits of component c: for c = 1 it is 0x20002.
        node->flags |= flags & (0x10001u << c);
    }
}

std::size_t EmAnimation::GetStateSize() const {
    return kEmAnimationStateHeaderSize + (buffers_[0] != nullptr ? BufferBytes() : 0) +
           (buffers_[1] != nullptr ? BufferBytes() : 0);
}

namespace {
// The words of a saved state. Both flags share the last word, so the 64-bit data pointer still
// fits the 48 bytes.
struct SavedState {
    uint32_t bufferBytes[2];
    // Kept for comparison and never followed: RestoreState accepts the state only while the same
    // file address is bound.
    uint64_t data;
    int32_t kind, mode, selected;
    uint32_t frame;
    int32_t recordCount, segmentCount, bufferIndex;
    uint32_t flags;  // bit 0 evaluated, bit 1 mirrored
};
static_assert(sizeof(SavedState) == kEmAnimationStateHeaderSize);
}  // namespace

// The buffer must hold GetStateSize() bytes: the header, then the output buffers that exist, in
// order. A stored size of 0 marks a buffer that does not exist.
void EmAnimation::SaveState(void* buffer) const {
    SavedState s{};
    s.bufferBytes[0] = buffers_[0] != nullptr ? static_cast<uint32_t>(BufferBytes()) : 0;
    s.bufferBytes[1] = buffers_[1] != nullptr ? static_cast<uint32_t>(BufferBytes()) : 0;
    s.data = reinterpret_cast<uintptr_t>(data_);
    s.kind = kind_;
    s.mode = mode_;
    s.selected = selected_;
    s.frame = frame_;
    s.recordCount = recordCount_;
    s.segmentCount = segmentCount_;
    s.bufferIndex = bufferIndex_;
    s.flags = (evaluated_ ? 1u : 0u) | (mirrored_ ? 2u : 0u);
    auto* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, &s, sizeof s);
    out += sizeof s;
    for (int b = 0; b < 2; ++b) {
        if (s.bufferBytes[b] == 0) continue;
        std::memcpy(out, buffers_[b], s.bufferBytes[b]);
        out += s.bufferBytes[b];
    }
}

int32_t EmAnimation::RestoreState(const void* buffer) {
    SavedState s;
    const auto* in = static_cast<const uint8_t*>(buffer);
    std::memcpy(&s, in, sizeof s);
    const uint32_t own[2] = {buffers_[0] != nullptr ? static_cast<uint32_t>(BufferBytes()) : 0u,
                             buffers_[1] != nullptr ? static_cast<uint32_t>(BufferBytes()) : 0u};
    // The tests come before the first change, so a refused state leaves the object as it was.
    // Selection and buffer index are checked because later calls use them as indexes. The length
    // of the input is not known here; the caller must pass a whole state.
    if (s.data != reinterpret_cast<uintptr_t>(data_) || s.bufferBytes[0] != own[0] ||
        s.bufferBytes[1] != own[1] || s.selected >= animationCount_ || (s.bufferIndex & ~1) != 0 ||
        (s.bufferIndex == 1 && buffers_[1] == nullptr))
        return 0;
    kind_ = s.kind;
    mode_ = s.mode;
    selected_ = s.selected < 0 ? -1 : s.selected;
    frame_ = s.frame;
    segmentCount_ = s.segmentCount;
    bufferIndex_ = s.bufferIndex;
    evaluated_ = (s.flags & 1) != 0;
    mirrored_ = (s.flags & 2) != 0;
    in += sizeof s;
    for (int b = 0; b < 2; ++b) {
        if (own[b] == 0) continue;
        std::memcpy(buffers_[b], in, own[b]);
        in += own[b];
    }
    return 1;
}

// Both objects must be bound to the same file, by address and size. Taking bufferIndex_ and
// mirrored_ along with the buffers keeps a mirrored pose mirrored.
int32_t EmAnimation::CopyStateFrom(const EmAnimation& other) {
    if (&other == this) return 1;
    if (other.data_ != data_ || other.size_ != size_) return 0;
    kind_ = other.kind_;
    mode_ = other.mode_;
    selected_ = other.selected_;
    frame_ = other.frame_;
    segmentCount_ = other.segmentCount_;
    bufferIndex_ = other.bufferIndex_;
    evaluated_ = other.evaluated_;
    mirrored_ = other.mirrored_;
    for (int b = 0; b < 2; ++b)
        if (buffers_[b] != nullptr) std::memcpy(buffers_[b], other.buffers_[b], BufferBytes());
    return 1;
}

}  // namespace Prelk::Eva
