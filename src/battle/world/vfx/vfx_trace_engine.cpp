// The trace engine's slots, trace creation with its capacity and mirroring rules, the point ring
// (emit, collapse, age) and the per-frame update of width, drift, wave and colour.
#include "battle/world/vfx/vfx_trace_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "battle/action/battle_actor.h"
#include "battle/fighter/actor/afterimage.h"
#include "render/core/em_camera.h"
#include "render/core/em_render_state.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Game::Battle::Vfx {

using Eva::EmMatrix;
using Eva::EmVector4;

namespace {

constexpr float kPi = 3.14159265f;

// Mirror words: angles y and z and offset x negated; angles x and y and offset z negated.
constexpr uint32_t kMirrorArm = 0x61101001u;
constexpr uint32_t kMirrorLeg = 0x30114100u;
// Indexed by the attachment before it is swapped to its mirrored partner. Entries 26 and 27 are 0,
// so ribbons on those attachments keep their angles and offset when mirrored.
constexpr uint32_t kMirrorTable[kMirrorTableSize] = {
    kMirrorArm, kMirrorArm, kMirrorArm, kMirrorArm, kMirrorLeg, kMirrorLeg, kMirrorLeg, kMirrorLeg,
    kMirrorLeg, kMirrorLeg, kMirrorArm, kMirrorArm, kMirrorLeg, kMirrorLeg, kMirrorLeg, kMirrorLeg,
    kMirrorLeg, kMirrorLeg, kMirrorArm, kMirrorArm, kMirrorLeg, kMirrorArm, kMirrorLeg, kMirrorArm,
    kMirrorArm, kMirrorArm, 0,          0,          kMirrorLeg, kMirrorArm, kMirrorArm};

EmVector4 Sub(const EmVector4& a, const EmVector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
EmVector4 Scale(const EmVector4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, 0.0f};
}
float Length(const EmVector4& a) {
    return EmSqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
// Unit length unless the vector is zero.
EmVector4 Normalise(const EmVector4& a) {
    // Returning the zero vector unchanged avoids a division by zero, and callers then get no eye
    // shift or drift instead of NaN.
    const float l = Length(a);
    return l != 0.0f ? Scale(a, 1.0f / l) : EmVector4{a.x, a.y, a.z, 0.0f};
}
// Moves a point along the side vector by s and adds a ready-scaled eye shift. The two edges of a
// point come from calls with -halfWidth and +halfWidth, and w is set to 1 so that the result is a
// position.
EmVector4 Edge(const EmVector4& p, const EmVector4& side, float s, const EmVector4& eye) {
    return {p.x + side.x * s + eye.x, p.y + side.y * s + eye.y, p.z + side.z * s + eye.z, 1.0f};
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// At t == 0 the start colour passes through exactly, even if negative. Past that each channel is
// floored at 0 but has no upper limit: from 1 to -1 at t = 0.75 gives -0.5, stored as 0.
EmVector4 LerpColour(const float* from, const float* to, float t) {
    float c[4];
    for (int i = 0; i < 4; ++i) c[i] = t == 0.0f ? from[i] : std::max(Lerp(from[i], to[i], t), 0.0f);
    return {c[0], c[1], c[2], c[3]};
}
EmVector4 Load3(const float* p, float w) {
    return {p[0], p[1], p[2], w};
}

// Kind 1 negates, kinds 2 and 3 reflect about a quarter turn to either side, and any other kind
// leaves the value alone. With kind 2, an angle of 0.5 becomes about 2.64.
float MirrorValue(float v, uint32_t kind) {
    switch (kind) {
        case 1:
            return -v;
        case 2:
            return kPi - v;
        case 3:
            return -kPi - v;
        default:
            return v;
    }
}

bool IsFighter(const Action::Actor* actor) {
    return actor != nullptr && actor->GetActorType() == kActorTypeFighter;
}

// The owner's world position of an attachment point.
EmVector4 PartPosition(const Action::Actor* owner, int32_t attachment) {
    // An attachment without a position of its own falls back to the owner's position, so a ribbon
    // still has somewhere to start.
    const float* p = owner->GetPartPosition(attachment);
    if (p == nullptr) p = owner->GetPosition();
    return {p[0], p[1], p[2], 1.0f};
}

// The attachment's world matrix: a fighter's part matrices are in its model's space and go
// through its world matrix; every other actor answers world matrices already.
EmMatrix PartMatrix(const Action::Actor* owner, int32_t attachment) {
    EmMatrix part;
    std::memcpy(part.m, owner->GetPartMatrix(attachment), sizeof part.m);
    if (!IsFighter(owner)) return part;
    EmMatrix world;
    std::memcpy(world.m, owner->GetWorldMatrix(), sizeof world.m);
    return part.Multiply(world);
}

// The slot's storage stays for the next trace.
void Release(TraceHandle& slot) {
    // The ribbons were built with placement new inside the slot's byte storage, so their
    // destructors must be called by hand. The null test makes a second release of the same slot
    // harmless.
    for (int32_t i = 0; slot.ribbons != nullptr && i < slot.ribbonCount; ++i)
        slot.ribbons[i].~TraceRibbon();
    // A null array is what marks the slot as free for Create and Reserve, so it is cleared only
    // after the destructors have run.
    slot.ribbons = nullptr;
    slot.ribbonCount = 0;
    slot.owner = nullptr;
    slot.origin = {0.0f, 0.0f, 0.0f, 1.0f};
    slot.shaderProgram = -1;
}

// The saved block of one ribbon before its points.
struct RibbonState {
    BtrRibbonRecord record;
    float uv[kMaxTextureLayers][4];
    EmMatrix sideRotation;
    float elapsed;
    int32_t count;
    int32_t head;
    int32_t emitting;
    int32_t pushPending;
    int32_t vertexKind;
    // Brings the block up to a multiple of 16 bytes, which the assertion below holds to. Adjust it
    // when a field is added or removed.
    uint8_t pad[8];
};
static_assert(sizeof(RibbonState) % 16 == 0);

// Rounds up to the next multiple of 16: 1 gives 16, 16 stays 16 and 17 gives 32.
std::size_t Round16(std::size_t n) {
    return (n + 15) & ~static_cast<std::size_t>(15);
}

// More ribbons than a template could sensibly carry are refused before anything is sized.
constexpr int32_t kMaxRibbons = 1 << 16;

// The ribbon's record as the trace holds it: normals where the shader wants them, its texture
// layers, the duration after the length percent, the capacity, the subdivisions and the vertex
// kind. False when a used layer has no offset or the capacity rule refuses the timing.
bool PrepareRibbon(TraceRibbon& r, const uint8_t* record, bool wantsNormals,
                   int16_t lengthPercent) {
    // The ribbon works on its own copy, so the changes below and the later mirroring never reach
    // the template, and a template can be used again for the next trace.
    std::memcpy(&r.record, record, sizeof r.record);
    // Must come before the vertex kind is chosen at the end, because kind and stride follow from
    // the format code. Shape tests the same bit to decide whether to compute normals.
    if (wantsNormals && (r.record.formatCode & kFormatNormal) == 0)
        r.record.formatCode |= kFormatNormal;
    if (r.record.layerCount < 0 || r.record.layerCount > kMaxTextureLayers) return false;
    for (int32_t l = 0; l < r.record.layerCount; ++l) {
        if (r.record.layerOffsets[l] == 0) return false;
        // Layer offsets count from the start of this ribbon's record, not of the template. The
        // pointer leads into the template's bytes, which must therefore outlive the trace.
        r.layers[l] = record + r.record.layerOffsets[l];
        // Every used layer starts with 0, 0, 1, 1. Only a layer of the constant kind replaces
        // these with the four floats of its payload.
        const float constant[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        std::memcpy(r.uv[l], constant, sizeof constant);
        if (ReadU16(r.layers[l] + kLayerKindOffset) == kLayerConstant)
            for (int32_t c = 0; c < 4; ++c)
                r.uv[l][c] = ReadF32(r.layers[l] + kLayerPayloadOffset + 4 * c);
    }
    int32_t capacity = 0;
    float duration = 0.0f;
    // The length percent is applied to the template's duration, freshly copied above. Create can
    // thus run this function twice on one record without scaling the duration twice.
    if (!ComputeRibbonCapacity(r.record, lengthPercent, &capacity, &duration)) return false;
    r.record.duration = duration;
    r.capacity = capacity;
    if (r.record.subdivisions <= 0) r.record.subdivisions = 4;
    TraceEngine::GetVertexKind(r.record.formatCode, &r.vertexKind, &r.stride);
    return true;
}

}  // namespace

TraceEngine* TraceEngine::GetInstance() {
    static TraceEngine engine;
    return &engine;
}

TraceEngine::TraceEngine() : lowRezBlend_{0x06210625u, 0x02210225u, 0x02650265u} {}

// Grows the storage of idle slots ahead of time so that a later Create need not allocate. Live
// slots are skipped because their ribbons, points and vertices lie inside the storage that would
// be replaced. If an allocation fails the slot's size is set to 0, and Create tries again when it
// needs the slot.
void TraceEngine::Reserve(std::size_t bytes) {
    for (TraceHandle& slot : slots_) {
        if (slot.ribbons != nullptr || slot.storageSize >= bytes) continue;
        slot.storage.reset(new (std::nothrow) uint8_t[bytes]);
        slot.storageSize = slot.storage != nullptr ? bytes : 0;
    }
}

// An attachment outside the table gives 0, which MirrorRibbon reads as no change to angles or
// offset.
uint32_t TraceEngine::GetMirrorWord(int32_t attachment) {
    return attachment >= 0 && attachment < kMirrorTableSize ? kMirrorTable[attachment] : 0;
}

int32_t TraceEngine::GetLiveCount() const {
    int32_t n = 0;
    for (const TraceHandle& slot : slots_) n += slot.ribbons != nullptr ? 1 : 0;
    return n;
}

// Works in two passes: the first prepares each record in a temporary ribbon to check and size it,
// the second builds the ribbons in the slot. A refusal in the first pass leaves the slot free,
// because its ribbon array is still null. Returns null for missing input, a refused template, no
// free slot or failed memory.
TraceHandle* TraceEngine::Create(const uint8_t* templateData, int32_t shaderProgram,
                                 const Action::Actor* owner, int16_t lengthPercent) {
    if (templateData == nullptr || owner == nullptr) return nullptr;
    BtrHeader header;
    std::memcpy(&header, templateData, sizeof header);
    if (header.ribbonCount < 0 || header.ribbonCount > kMaxRibbons) return nullptr;
    TraceHandle* trace = nullptr;
    // The search starts at the slot taken last and wraps round. The cursor stays on the chosen
    // slot, so a trace that has ended by the next call gives up its slot and its storage first.
    for (int32_t i = 0; i < kTraceSlots; ++i) {
        const int32_t s = (cursor_ + i) % kTraceSlots;
        if (slots_[s].ribbons == nullptr) {
            cursor_ = s;
            trace = &slots_[s];
            break;
        }
    }
    if (trace == nullptr) return nullptr;
    // A shader that does not take colour-only decals needs normals.
    bool wantsNormals = false;
    // With a negative program, or one without a name, nothing is forced and the record's own
    // format code decides about normals.
    if (shaderProgram >= 0) {
        const char* name = Eva::EmShaderTable::GetInstance()->GetName(shaderProgram);
        wantsNormals = name != nullptr && std::strstr(name, "DecalColor") == nullptr;
    }
    const std::size_t count = static_cast<std::size_t>(header.ribbonCount);
    auto recordOf = [&](std::size_t i) {
        return templateData + header.ribbonOffset + i * sizeof(BtrRibbonRecord);
    };
    // The slot's storage: the ribbon array, then each ribbon's ring and vertices. The records
    // are prepared once to size it; a template the rules refuse takes nothing.
    // A template without ribbons still takes a little storage: a null ribbon array marks a free
    // slot, and an empty trace must not look like one.
    std::size_t need = std::max<std::size_t>(Round16(count * sizeof(TraceRibbon)), 16);
    for (std::size_t i = 0; i < count; ++i) {
        TraceRibbon probe;
        if (!PrepareRibbon(probe, recordOf(i), wantsNormals, lengthPercent) ||
            static_cast<uint64_t>(probe.VertexBytes()) > kMaxRibbonVertexBytes)
            return nullptr;
        need += RibbonBufferBytes(probe);
    }
    // Storage only ever grows here: a slot that once held a larger trace serves a smaller one
    // without allocating. Replacing it is allowed because the slot is free and nothing points into
    // it.
    if (trace->storageSize < need) {
        trace->storage.reset(new (std::nothrow) uint8_t[need]);
        trace->storageSize = trace->storage != nullptr ? need : 0;
        if (trace->storage == nullptr) return nullptr;
    }
    uint8_t* cursor = trace->storage.get();
    const uint8_t* end = cursor + trace->storageSize;
    trace->ribbons = reinterpret_cast<TraceRibbon*>(cursor);
    // All ribbons are constructed before any of them is set up, so that Destroy can run every
    // destructor if a later step of the setup fails.
    for (std::size_t i = 0; i < count; ++i) new (cursor + i * sizeof(TraceRibbon)) TraceRibbon();
    cursor += Round16(count * sizeof(TraceRibbon));
    trace->ribbonCount = header.ribbonCount;
    trace->owner = owner;
    trace->shaderProgram = shaderProgram;
    trace->origin = {0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < count; ++i) {
        TraceRibbon& r = trace->ribbons[i];
        // The result is not tested because the same record and arguments already passed in the
        // sizing pass.
        PrepareRibbon(r, recordOf(i), wantsNormals, lengthPercent);
        // Mirroring has to precede the side rotation below, which is built from the mirrored
        // angles.
        if ((r.record.flags & kRibbonNeverMirrored) == 0 && IsFighter(owner) &&
            owner->GetFacing() == 1)
            MirrorRibbon(r, owner);
        r.emitting = 1;
        // With head at -1 the first AddPoint lands on index 0.
        r.head = -1;
        r.count = 0;
        EmMatrixRotationXYZ(r.sideRotation, r.record.angles[0], r.record.angles[1],
                            r.record.angles[2]);
        if (!AllocateRibbonBuffers(r, &cursor, end)) {
            Destroy(trace);
            return nullptr;
        }
        // A ribbon that starts at once gets its first point here, where the owner stands at
        // creation. No camera is at hand, so this point has neither the eye shift nor the turn
        // towards the camera.
        if (r.record.start < 0.001f) {
            AddPoint(r);
            EmitPoint(r, *trace, nullptr);
        }
        // Set after the block above because AddPoint clears it. The first emitting Update then
        // opens a new point and leaves the one laid here behind as the start of the tail.
        r.pushPending = 1;
    }
    return trace;
}

void TraceEngine::Destroy(TraceHandle* trace) {
    if (trace != nullptr) Release(*trace);
}

// The word holds, from the top, three enable bits for the angles (28 to 30), three 4-bit angle
// kinds (from 16), three enable bits for the offset (12 to 14) and three 4-bit offset kinds (from
// 0). With the arm word, angles 0.1, 0.2, 0.3 become 0.1, -0.2, -0.3 and offset 1, 2, 3 becomes
// -1, 2, 3.
void TraceEngine::MirrorRibbon(TraceRibbon& ribbon, const Action::Actor* owner) {
    if (!IsFighter(owner)) return;
    BtrRibbonRecord& r = ribbon.record;
    const uint32_t w = GetMirrorWord(r.attachment);
    float correction[3] = {};
    for (int32_t a = 0; a < 3; ++a) {
        if ((w & (1u << (28 + a))) == 0) continue;
        const uint32_t kind = (w >> (16 + 4 * a)) & 0xF;
        r.angles[a] = MirrorValue(r.angles[a], kind);
        // Kinds 2 and 3 add a half turn about the axis, so the offset is turned by the same half
        // turn before its own mirroring. With no such kind the rotation below is the identity.
        if (kind == 2 || kind == 3) correction[a] = kPi;
    }
    EmMatrix rotation;
    EmMatrixRotationXYZ(rotation, correction[0], correction[1], correction[2]);
    const EmVector4 o = EmVector4Transform({r.offset[0], r.offset[1], r.offset[2], 0.0f}, rotation);
    r.offset[0] = o.x;
    r.offset[1] = o.y;
    r.offset[2] = o.z;
    for (int32_t a = 0; a < 3; ++a)
        if ((w & (1u << (12 + a))) != 0) r.offset[a] = MirrorValue(r.offset[a], (w >> (4 * a)) & 0xF);
    // Swapped last, since the mirror word above had to be looked up with the original attachment.
    r.attachment = static_cast<int16_t>(Chara::GetMirroredBoneIndex(r.attachment));
    r.flags |= kRibbonMirrored;
}

// Only moves the ring on; the caller must follow with EmitPoint, as the new entry still holds old
// data. When the ring is full the oldest point is overwritten: with capacity 8 and head 7, head
// becomes 0 and count stays 8.
void TraceEngine::AddPoint(TraceRibbon& ribbon) {
    ribbon.head = static_cast<int16_t>(ribbon.head + 1 >= ribbon.capacity ? 0 : ribbon.head + 1);
    ribbon.count = static_cast<int16_t>(std::min<int32_t>(ribbon.count + 1, ribbon.capacity));
    ribbon.pushPending = 0;
}

// Rewrites the newest point from the owner's current pose. Update calls this in each emitting
// frame, so the newest point rides on the attachment until AddPoint opens another and leaves it
// behind. Positions are stored relative to the trace's origin.
void TraceEngine::EmitPoint(TraceRibbon& ribbon, const TraceHandle& trace,
                            const Eva::EmCamera* camera) {
    const BtrRibbonRecord& r = ribbon.record;
    TracePoint& p = ribbon.Point(0);
    const Action::Actor* owner = trace.owner;
    const EmVector4 world = PartPosition(owner, r.attachment);
    const EmMatrix m = PartMatrix(owner, r.attachment);
    EmVector4 pos = Sub(world, trace.origin);
    // The offset is measured along the attachment's axes, which are the first three rows of its
    // matrix. The translation row is left out because the position was already fetched above.
    for (int32_t c = 0; c < 3; ++c) {
        pos.x += r.offset[c] * m.m[c][0];
        pos.y += r.offset[c] * m.m[c][1];
        pos.z += r.offset[c] * m.m[c][2];
    }
    pos.w = 1.0f;
    p.position = pos;
    // The ribbon widens along the second axis of the attachment after the ribbon's own rotation.
    // FaceCamera below may replace it.
    const EmMatrix sideMatrix = ribbon.sideRotation.Multiply(m);
    p.side = Load3(sideMatrix.m[1], 0.0f);
    if ((r.flags & kRibbonFaceCamera) != 0 && camera != nullptr) FaceCamera(ribbon, 0, camera);
    EmVector4 eye{};
    // Shifts both edges towards the camera by eyeBias units, whatever the distance. The origin is
    // subtracted from the eye because the point is relative to it, and the stored position itself
    // is not shifted.
    if (camera != nullptr) {
        const EmVector4& e = camera->GetEye();
        eye = Scale(Normalise({e.x - trace.origin.x - pos.x, e.y - trace.origin.y - pos.y,
                               e.z - trace.origin.z - pos.z, 0.0f}),
                    r.eyeBias);
    }
    p.edgeA = Edge(pos, p.side, -r.halfWidth0, eye);
    p.edgeB = Edge(pos, p.side, r.halfWidth0, eye);
    // The point goes back into world space before the difference, so a moved origin still
    // drifts away from the reference attachment.
    const EmVector4 reference = PartPosition(owner, r.driftAttachment);
    p.drift = Normalise({pos.x + trace.origin.x - reference.x, pos.y + trace.origin.y - reference.y,
                         pos.z + trace.origin.z - reference.z, 0.0f});
    p.colour0 = Load3(r.colour0, r.colour0[3]);
    p.colour1 = Load3(r.colour1, r.colour1[3]);
    // Reset at each rewrite, so a point does not begin to age until it is no longer the one being
    // emitted.
    p.age = 0.0f;
}

// Keeps an owner that barely moves from filling the ring. The newest point is copied over the one
// before it, age 0 included, and then the head steps back, in that order because Point counts from
// the head. The pending push makes the next frame open a fresh point. Ribbons of two points or
// fewer are left alone, so a strip can still be drawn.
void TraceEngine::CollapsePoint(TraceRibbon& ribbon) {
    if (ribbon.count <= 2) return;
    const TracePoint& newest = ribbon.Point(0);
    TracePoint& previous = ribbon.Point(1);
    if (Length(Sub(newest.position, previous.position)) >= kCollapseDistance) return;
    previous = newest;
    ribbon.head = static_cast<int16_t>(ribbon.head == 0 ? ribbon.capacity - 1 : ribbon.head - 1);
    --ribbon.count;
    ribbon.pushPending = 1;
}

// Returns whether the point is still alive; a point whose age reaches the life exactly is dead.
// The two early true results keep a point alive without ageing it.
bool TraceEngine::AgePoint(TracePoint& point, float dt, const TraceRibbon& ribbon) {
    const BtrRibbonRecord& r = ribbon.record;
    if (ribbon.emitting != 0 && (r.flags & kRibbonNoAgeWhileEmitting) != 0) return true;
    if (ribbon.emitting == 0 && (r.flags & kRibbonHoldTail) != 0) {
        if (ribbon.count <= 0) {
            point.age = r.life;
            return false;
        }
        // The tail waits for the newest point: once that one has aged past it, both age on
        // together, and the ribbon dies as one piece.
        if (point.age > ribbon.Point(0).age) return true;
    }
    point.age += dt;
    return point.age < r.life;
}

// Each ribbon runs through the same order: advance its clock, emit or rewrite the newest point,
// age and move the others, then rebuild the vertices from the result. Nothing happens, not even to
// the clocks, without a camera.
void TraceEngine::Update(TraceHandle* trace, float dt, const Eva::EmCamera* camera) {
    if (trace == nullptr || trace->ribbons == nullptr || trace->owner == nullptr ||
        camera == nullptr)
        return;
    const EmVector4& cameraEye = camera->GetEye();
    const EmVector4 eyeRel = Sub(cameraEye, trace->origin);
    for (int32_t i = 0; i < trace->ribbonCount; ++i) {
        TraceRibbon& ribbon = trace->ribbons[i];
        const BtrRibbonRecord& r = ribbon.record;
        float next = 0.0f;
        // Finds the next push time from the clock before dt is added. With start 0.1, interval
        // 0.05 and elapsed 0.17, 0.07 / 0.05 truncates to 1, so next is 0.1 + 2 * 0.05 = 0.2. For
        // an interval under 0.001 next stays 0 and every emitting frame asks for a new point.
        if (r.interval >= 0.001f) {
            next = r.start > ribbon.elapsed
                       ? r.start
                       : r.start + (std::trunc((ribbon.elapsed - r.start) / r.interval) + 1.0f) *
                                       r.interval;
        }
        ribbon.elapsed += dt;
        if (r.start > ribbon.elapsed) continue;
        // The duration already includes the length percent. Emission stays off from here on, while
        // the remaining points go on to live out their time.
        if (ribbon.elapsed > r.start + r.duration) ribbon.emitting = 0;
        bool emitted = false;
        if (ribbon.emitting != 0) {
            if (ribbon.pushPending != 0) AddPoint(ribbon);
            EmitPoint(ribbon, *trace, camera);
            CollapsePoint(ribbon);
            // The push is a flag and not a count, so a long frame that spans several intervals
            // still adds a single point.
            if (ribbon.elapsed >= next) ribbon.pushPending = 1;
            emitted = true;
        }
        // One shift, taken from the newest point, serves all the older points of the ribbon.
        EmVector4 eyeOffset{};
        if (ribbon.count >= 1)
            eyeOffset = Scale(Normalise(Sub(eyeRel, ribbon.Point(0).position)), r.eyeBias);
        // A point life of 0 kills every ageing point at once; its parameters then stay 0.
        const float inverseLife = r.life > 0.0f ? 1.0f / r.life : 0.0f;
        const int32_t n = ribbon.count;
        const float s = n >= 2 ? 1.0f / static_cast<float>(n) : 0.0f;
        // Walking from the oldest point lets a dead tail point be dropped by lowering the count,
        // with nothing moved in the ring. The newest point is left out if it was emitted in this
        // frame, since EmitPoint has just filled it.
        for (int32_t k = n - 1; k >= (emitted ? 1 : 0); --k) {
            if (k >= ribbon.count) return;
            TracePoint& p = ribbon.Point(k);
            if (!AgePoint(p, dt, ribbon)) {
                --ribbon.count;
                continue;
            }
            if ((r.flags & kRibbonFaceCamera) != 0) FaceCamera(ribbon, k, camera);
            const float a = p.age * inverseLife;
            // Position along the ribbon, as an alternative to age. With 4 points, k = 0 to 3 gives
            // 0.25, 0.5, 0.75, 1; the tent form gives 0.5, 1, 0.5, 0, which peaks mid-ribbon.
            float t = static_cast<float>(k + 1) * s;
            if ((r.flags & kRibbonTent) != 0) {
                t = static_cast<float>(2 * k + 2) * s;
                if (t > 1.0f) t = 2.0f - t;
            }
            const float hw = Lerp(r.halfWidth0, r.halfWidth1,
                                  (r.flags & kRibbonWidthByPosition) != 0 ? t : a);
            const float v =
                Lerp(r.drift0, r.drift1, (r.flags & kRibbonDriftByPosition) != 0 ? t : a);
            // The direction was fixed when the point was emitted; only the speed changes over age
            // or position. The move is added to the stored position and so builds up from frame to
            // frame.
            p.position.x += v * p.drift.x * dt;
            p.position.y += v * p.drift.y * dt;
            p.position.z += v * p.drift.z * dt;
            p.edgeA = Edge(p.position, p.side, -hw, eyeOffset);
            p.edgeB = Edge(p.position, p.side, hw, eyeOffset);
            // Both edges move by the same amount along the side, so the strip sways without
            // changing its width. Only the edges are touched: they are rebuilt from the position
            // each frame, so the wave does not accumulate.
            if ((r.flags & kRibbonWave) != 0) {
                const float w = EmSin(r.waveFrequency * p.age) * Lerp(r.wave0, r.wave1, a);
                p.edgeA = Edge(p.edgeA, p.side, w, {});
                p.edgeB = Edge(p.edgeB, p.side, w, {});
            }
            p.colour0 = LerpColour(r.colour0, r.endColour0, a);
            p.colour1 = LerpColour(r.colour1, r.endColour1, a);
        }
        if (ribbon.count >= 2) Shape(ribbon, eyeRel, dt);
    }
}

// Needs at least two points. The inner loops cover indices 1 to n - 2 and are empty for two
// points, while the ends have their own functions because they have a neighbour on one side only.
// The vertices are built last, once normals, tangents and texture coordinates are current.
void TraceEngine::Shape(TraceRibbon& ribbon, const EmVector4& eye, float dt) {
    const int32_t n = ribbon.count;
    if ((ribbon.record.formatCode & kFormatNormal) != 0) {
        for (int32_t k = 1; k <= n - 2; ++k) ComputeInnerNormals(ribbon, k, eye);
        ComputeEndNormals(ribbon, 0, eye);
        ComputeEndNormals(ribbon, n - 1, eye);
    }
    for (int32_t k = 1; k <= n - 2; ++k) ComputeInnerTangents(ribbon, k);
    ComputeEndTangents(ribbon, 0);
    ComputeEndTangents(ribbon, n - 1);
    UpdateUvLayers(ribbon, dt);
    BuildVertices(ribbon);
}

// With keepWorld the points are shifted against the move and stay put in the world: for an origin
// going from 0 to 10, a point at 12 becomes 2. Without it the whole ribbon travels with the
// origin. Only positions are changed here; Update derives the edges from them again.
void TraceEngine::SetOrigin(TraceHandle* trace, const EmVector4& origin, bool keepWorld) {
    if (trace == nullptr || trace->ribbons == nullptr) return;
    if (keepWorld) {
        const EmVector4 d = Sub(origin, trace->origin);
        for (int32_t i = 0; i < trace->ribbonCount; ++i) {
            TraceRibbon& r = trace->ribbons[i];
            for (int32_t k = 0; k < r.count; ++k) {
                EmVector4& p = r.Point(k).position;
                p.x -= d.x;
                p.y -= d.y;
                p.z -= d.z;
            }
        }
    }
    trace->origin = origin;
}

// Moves the points into world space and resets the origin to zero, so the ribbon stays where it is
// and fades out. With emission off, Update no longer asks the owner for its pose, though it still
// requires the owner pointer to be set.
void TraceEngine::Detach(TraceHandle* trace) {
    if (trace == nullptr || trace->ribbons == nullptr) return;
    const EmVector4 o = trace->origin;
    for (int32_t i = 0; i < trace->ribbonCount; ++i) {
        TraceRibbon& r = trace->ribbons[i];
        r.emitting = 0;
        for (int32_t k = 0; k < r.count; ++k) {
            TracePoint& p = r.Point(k);
            for (EmVector4* v : {&p.position, &p.edgeA, &p.edgeB}) {
                v->x += o.x;
                v->y += o.y;
                v->z += o.z;
            }
        }
        // Edges have just changed, so the vertices are rebuilt at once to agree with the new
        // origin without waiting for an Update.
        if (r.count >= 2) BuildVertices(r);
    }
    trace->origin = {0.0f, 0.0f, 0.0f, 1.0f};
}

bool TraceEngine::IsFinished(const TraceHandle* trace) const {
    if (trace == nullptr || trace->ribbons == nullptr) return true;
    for (int32_t i = 0; i < trace->ribbonCount; ++i) {
        const TraceRibbon& r = trace->ribbons[i];
        // An empty ribbon counts as finished only once its start time has passed; before that it
        // is empty because it has not begun.
        if (!(r.record.start < r.elapsed) || r.count != 0) return false;
    }
    return true;
}

float TraceEngine::GetLifetime(const TraceHandle* trace) {
    float longest = 0.0f;
    if (trace == nullptr || trace->ribbons == nullptr) return longest;
    for (int32_t i = 0; i < trace->ribbonCount; ++i) {
        const BtrRibbonRecord& r = trace->ribbons[i].record;
        // A last point laid when emission ends still lives its full life: start 0.1, duration 0.5
        // and life 0.3 give 0.9.
        longest = std::max(longest, r.start + r.duration + r.life);
    }
    return longest;
}

// Must follow the layout written by SaveState step by step. The whole ring is counted, not just
// the live points, so the size stays the same for as long as the trace lives.
std::size_t TraceEngine::GetStateSize(const TraceHandle* trace) const {
    if (trace == nullptr || trace->ribbons == nullptr) return 0;
    std::size_t size = sizeof(EmVector4);
    for (int32_t i = 0; i < trace->ribbonCount; ++i) {
        const TraceRibbon& r = trace->ribbons[i];
        size += sizeof(RibbonState) + static_cast<std::size_t>(r.capacity) * sizeof(TracePoint) +
                Round16(r.VertexBytes());
    }
    return size;
}

// The buffer must hold at least GetStateSize bytes. The ring is copied in raw order together with
// head and count, so no reordering is needed on restore.
void TraceEngine::SaveState(const TraceHandle* trace, uint8_t* buffer) const {
    if (trace == nullptr || trace->ribbons == nullptr || buffer == nullptr) return;
    std::memcpy(buffer, &trace->origin, sizeof(EmVector4));
    buffer += sizeof(EmVector4);
    for (int32_t i = 0; i < trace->ribbonCount; ++i) {
        const TraceRibbon& r = trace->ribbons[i];
        // Zeroed first so that the pad bytes are saved as zeros and not as leftovers from the
        // stack.
        RibbonState s{};
        s.record = r.record;
        std::memcpy(s.uv, r.uv, sizeof s.uv);
        s.sideRotation = r.sideRotation;
        s.elapsed = r.elapsed;
        s.count = r.count;
        s.head = r.head;
        s.emitting = r.emitting;
        s.pushPending = r.pushPending;
        s.vertexKind = r.vertexKind;
        std::memcpy(buffer, &s, sizeof s);
        buffer += sizeof s;
        const std::size_t points = static_cast<std::size_t>(r.capacity) * sizeof(TracePoint);
        std::memcpy(buffer, r.points, points);
        buffer += points;
        std::memcpy(buffer, r.vertices, r.VertexBytes());
        buffer += Round16(r.VertexBytes());
    }
}

// Expects a state saved from a trace of the same template and length percent, since the steps
// through the buffer are computed from this trace's own capacity and vertex size. Owner, shader
// and layer pointers are not part of the state and stay as they are.
void TraceEngine::RestoreState(TraceHandle* trace, const uint8_t* buffer) {
    if (trace == nullptr || trace->ribbons == nullptr || buffer == nullptr) return;
    std::memcpy(&trace->origin, buffer, sizeof(EmVector4));
    buffer += sizeof(EmVector4);
    for (int32_t i = 0; i < trace->ribbonCount; ++i) {
        TraceRibbon& r = trace->ribbons[i];
        RibbonState s;
        std::memcpy(&s, buffer, sizeof s);
        buffer += sizeof s;
        // The ring's size stays the one this trace was made with.
        const int16_t subdivisions = r.record.subdivisions;
        r.record = s.record;
        r.record.subdivisions = subdivisions;
        std::memcpy(r.uv, s.uv, sizeof r.uv);
        r.sideRotation = s.sideRotation;
        r.elapsed = s.elapsed;
        // Count and head are held to this ring's range so that later indexing stays inside it. A
        // head of -1 is valid and means that no point has been added yet.
        r.count = static_cast<int16_t>(std::clamp<int32_t>(s.count, 0, r.capacity));
        r.head = static_cast<int16_t>(std::clamp<int32_t>(s.head, -1, r.capacity - 1));
        // Without a head there is no newest point to count back from, so such a ribbon is restored
        // as empty.
        if (r.head < 0 && r.count > 0) r.count = 0;
        r.emitting = s.emitting;
        r.pushPending = s.pushPending;
        const std::size_t points = static_cast<std::size_t>(r.capacity) * sizeof(TracePoint);
        std::memcpy(r.points, buffer, points);
        buffer += points;
        std::memcpy(r.vertices, buffer, r.VertexBytes());
        buffer += Round16(r.VertexBytes());
    }
}

}  // namespace Prelk::Game::Battle::Vfx
