// The nodes of a playing effect: the contexts handed down the node tree, the particle object
// (also an emitter's own moving state), the node base with its intrusive lists and snapshot, the
// emitters (sphere, cone, rectangle, ring), the particle systems (plain, rotating, stretched and
// oriented quads) and the modifiers they apply, and the node and particle pools every instance
// shares. Nodes and particles live in the effect manager's fixed pools; contexts live on the
// stack; nothing here allocates while an effect plays.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/em_math.h"
#include "engine/em_random.h"
#include "engine/em_sync.h"

namespace Prelk::Eva {

class EmRenderView;
class EmFixedPool;
class EmEffectNodePools;

// Particle flags.
inline constexpr uint32_t kEmParticleKeysEnded = 0x1u;
inline constexpr uint32_t kEmParticleFlipped = 0x2u;
inline constexpr uint32_t kEmParticleFlipU = 0x4u;
inline constexpr uint32_t kEmParticleFlipV = 0x8u;

// Node flags.
inline constexpr uint32_t kEmNodeFollows = 0x1u;
inline constexpr uint32_t kEmNodeSubSystem = 0x2u;
inline constexpr uint32_t kEmNodeStop = 0x4u;
inline constexpr uint32_t kEmNodeFinished = 0x8u;
inline constexpr uint32_t kEmNodeEndless = 0x10u;
inline constexpr uint32_t kEmNodeFlip = 0x20u;
inline constexpr uint32_t kEmNodeMirror = 0x40u;

// Creation flags of a context.
inline constexpr uint8_t kEmCreateFollows = 0x1u;
inline constexpr uint8_t kEmCreateBare = 0x2u;  // emitter: a template; particles: wait
inline constexpr uint8_t kEmCreateSubSystem = 0x4u;
inline constexpr uint8_t kEmCreateFlip = 0x8u;
inline constexpr uint8_t kEmCreateMirror = 0x10u;

// The fields of a particle that its snapshot copies, in their saved order: a base part (flags,
// age, position, velocity, matrix: 112 bytes) and the rest of the full part (272 bytes).
struct alignas(16) EmEffectParticleData {
    uint32_t flags = 0;
    float age = 0.0f;
    uint32_t pad0[2] = {};
    EmVector4 position{0, 0, 0, 1};
    EmVector4 velocity{0, 0, 0, 1};
    EmMatrix matrix;
    float rect[4] = {};   // u0, v0, u1, v1
    float rect2[4] = {};  // the second sampler's
    float width = 0.0f, height = 0.0f, sizeFactor = 0.0f, size4 = 0.0f;
    uint32_t color = 0;     // stretched quads: the near colour
    uint32_t farColor = 0;  // stretched quads only
    float angle = 0.0f, angularSpeed = 0.0f;
    float keyTime = 0.0f;
    int32_t keyIndex = 0;
    float spinSpeed = 0.0f;
    uint32_t pad1 = 0;
    EmVector4 sourcePosition{0, 0, 0, 1};
    EmVector4 spinAxis{0, 0, 0, 0};
    EmVector4 birthRotation[3];  // the world rotation an oriented quad was born under
};
inline constexpr uint32_t kEmParticleBaseStateSize = 112;
inline constexpr uint32_t kEmParticleStateSize = 272;
static_assert(offsetof(EmEffectParticleData, rect) == kEmParticleBaseStateSize);
static_assert(sizeof(EmEffectParticleData) == kEmParticleStateSize);

// A particle as the walks over the live particles read it, in an order of its own: with the
// pool's particles on 64-byte boundaries, ageing a camera-facing quad reads and writes the first
// cache line only (the link, age, size factor, position, velocity, sizes, colour and angle) and
// drawing it reads that line and the texture rectangles at the start of the second. Its snapshot
// is EmEffectParticleData's layout, field by field.
class EmEffectParticle {
public:
    uint32_t GetStateSize() const { return kEmParticleStateSize; }
    void SaveState(uint8_t*& stream) const;
    void RestoreState(const uint8_t*& stream);

    EmEffectParticle* next = nullptr;
    float age = 0.0f;
    float sizeFactor = 0.0f;
    EmVector4 position{0, 0, 0, 1};
    EmVector4 velocity{0, 0, 0, 1};
    float width = 0.0f, height = 0.0f;
    uint32_t color = 0;  // stretched quads: the near colour
    float angle = 0.0f;

    EmEffectParticle* prev = nullptr;
    uint32_t flags = 0;
    float angularSpeed = 0.0f;
    float rect[4] = {};     // u0, v0, u1, v1
    float rect2[4] = {};    // the second sampler's
    uint32_t farColor = 0;  // stretched quads only
    float size4 = 0.0f;
    float keyTime = 0.0f;
    int32_t keyIndex = 0;

    EmMatrix matrix;
    EmVector4 sourcePosition{0, 0, 0, 1};
    EmVector4 spinAxis{0, 0, 0, 0};
    EmVector4 birthRotation[3];  // the world rotation an oriented quad was born under
    float spinSpeed = 0.0f;
    uint32_t pad0[2] = {};  // kept for the snapshot
    uint32_t pad1 = 0;
};
static_assert(offsetof(EmEffectParticle, angle) + 4 == 64 &&
              offsetof(EmEffectParticle, prev) == 64);
static_assert(offsetof(EmEffectParticle, rect) + 16 <= 128);

// An intrusive list in append order.
template <typename T>
struct EmEffectList {
    T* head = nullptr;
    T* tail = nullptr;
    uint32_t count = 0;

    void Append(T* item) {
        item->next = nullptr;
        item->prev = tail;
        if (tail != nullptr)
            tail->next = item;
        else
            head = item;
        tail = item;
        ++count;
    }
    void Remove(T* item) {
        if (item->prev != nullptr)
            item->prev->next = item->next;
        else
            head = item->next;
        if (item->next != nullptr)
            item->next->prev = item->prev;
        else
            tail = item->prev;
        item->prev = item->next = nullptr;
        --count;
    }
};

// What node initialisation, update and spawning are handed, built on the stack per call.
struct EmEffectContext {
    EmEffectContext() {
        world.SetIdentity();
        camera.SetIdentity();
    }
    float frameStep = 1.0f;
    float secondsPerStep = 1.0f / 60.0f;
    float scale = 1.0f;
    int32_t alpha = 256;
    EmVector4 positionOffset{0, 0, 0, 1};
    EmMatrix world;
    EmMatrix camera;
    EmVector4 drift{0, 0, 0, 1};
    EmRandom* random = nullptr;
    EmRandom own{0};
    EmVector4 spawnPosition{0, 0, 0, 1};
    EmVector4 spawnVelocity{0, 0, 0, 1};
    EmVector4 sourcePosition{0, 0, 0, 1};
    EmVector4 sourceVelocity{0, 0, 0, 1};
    uint32_t sourceFlags = 0;
    const uint8_t* sourceRecord = nullptr;
    const uint8_t* block = nullptr;
    const uint8_t* record = nullptr;
    EmEffectNodePools* pools = nullptr;
    uint8_t creation = 0;

    EmRandom& Random() { return random != nullptr ? *random : own; }
    // [0, 1).
    float R() { return Random().NextFloat(); }
    uint32_t Word() { return Random().Next(); }
};

// The manager's draw settings: flags (bit 0 the filtered draw; the rest choose what it draws),
// kind mask (bits 0-4 particle kinds, 5-8 emitter kinds), shrink factor, override colour and the
// nine debug colours.
struct EmEffectDrawSettings {
    uint32_t flags = 0x27E;
    uint32_t kindMask = 0xFFFFFFFFu;
    float shrink = 1.0f;
    uint32_t overrideColor = 0xFFFFFFFFu;
    uint32_t debugColors[9] = {0xFFEC6110u, 0xFFFFF100u, 0xFF07AF7Bu, 0xFF3169B3u, 0xFFF5A101u,
                               0xFF68C8F2u, 0xFFEF908Au, 0xFF8A3B2Cu, 0xFFA53D92u};
};
static_assert(sizeof(EmEffectDrawSettings) == 52);
namespace EmDrawSetting {
inline constexpr uint32_t kFiltered = 1u << 0, kParticles = 1u << 1, kOutlines = 1u << 2,
                          kShapes = 1u << 3, kFinishedShapes = 1u << 4, kKeepBlend = 1u << 5,
                          kKeepTextures = 1u << 6, kShrink = 1u << 7, kOverride = 1u << 8,
                          kDebugColors = 1u << 9;
}

// What node drawing is handed.
struct EmEffectDrawContext {
    EmEffectDrawContext() {
        wvp.SetIdentity();
        invWv.SetIdentity();
        invWvp.SetIdentity();
        world.SetIdentity();
    }
    EmRenderView* view = nullptr;
    bool screenScale = false;
    float screen[4] = {};  // 1/z, 1/z, 0, w of the reference point
    EmMatrix wvp;          // world x view x projection
    EmMatrix invWv;        // inverse(world x view): rows 0-2 the camera axes, 3 its position
    EmMatrix invWvp;
    EmVector4 position{0, 0, 0, 1};
    EmMatrix world;
    EmVector4 heading{0, 0, 0, 0};  // projected onto the screen plane
    float headingSpeed = 0.0f;
    EmEffectDrawSettings settings;
    // The view's material 0 has the low-resolution flags (0x0C00): alternative blend words.
    bool lowRez = false;
    // No material set is in force: the particles draw with the built-in programs of their
    // vertices (colour, or colour and texture), not with whatever program the draw before left.
    bool ownPrograms = false;
};

// One node of an effect's tree.
class EmEffectNode {
public:
    EmEffectNode() = default;
    virtual ~EmEffectNode() { ReleaseAll(); }
    EmEffectNode(const EmEffectNode&) = delete;
    EmEffectNode& operator=(const EmEffectNode&) = delete;

    virtual bool Init(EmEffectContext& context);
    // Every child node, the emitter state and every particle back to the pools.
    void ReleaseAll();
    virtual bool Spawn(EmEffectContext&) { return true; }
    virtual void Finish();
    virtual void Update(EmEffectContext& context);
    virtual void Draw(EmEffectDrawContext& context);
    virtual void DrawFiltered(EmEffectDrawContext& context);
    virtual int32_t GetCount() const { return 0; }
    virtual void SetFlags(uint32_t mask, bool on);
    void SetPosition(const EmVector4& position, const EmMatrix& world);
    void SetMatrix(const EmMatrix& matrix, bool withRecord);
    void Translate(const EmVector4& v);
    void Rotate(const EmMatrix& m);
    // Snapshot: a header, the pending and live particles, the emitter state, every child.
    uint32_t GetStateSize() const;
    void SaveState(uint8_t*& stream) const;
    void RestoreState(const uint8_t*& stream);
    // Moves past one saved node state without reading it into a node.
    static void SkipState(const uint8_t*& stream);
    static uint32_t PeekRecordOffset(const uint8_t* stream);

    bool IsDone() const;
    bool IsFinished() const { return (flags & kEmNodeFinished) != 0; }
    int32_t GetKind() const { return kind; }
    uint32_t GetRecordOffset() const { return static_cast<uint32_t>(record - block); }

    EmEffectNode* prev = nullptr;
    EmEffectNode* next = nullptr;
    uint32_t flags = 0;
    float time = 0.0f;
    int32_t spawnCounter = 0;
    int32_t word3 = 0;  // particle systems: the vertex layout letter
    int32_t kind = 0;
    const uint8_t* block = nullptr;
    const uint8_t* record = nullptr;
    EmEffectNodePools* pools = nullptr;
    EmEffectParticle* state = nullptr;
    EmEffectList<EmEffectParticle> pending;  // list A
    EmEffectList<EmEffectParticle> live;     // list B
    EmEffectList<EmEffectNode> children;     // list C

protected:
    // Whether the transform operations move this node (follows the instance and not detached by
    // the record bit).
    bool Follows(uint32_t detachBit) const;
    template <typename F>
    void ForEachParticle(F&& f);
    void UpdateChildren(EmEffectContext& context);
};

// Sphere, cone, rectangle and ring emitters.
class EmEffectEmitter final : public EmEffectNode {
public:
    bool Init(EmEffectContext& context) override;
    bool Spawn(EmEffectContext& context) override;
    void Update(EmEffectContext& context) override;
    void DrawFiltered(EmEffectDrawContext& context) override;
    int32_t GetCount() const override { return static_cast<int32_t>(children.count); }

    void InitShape(EmEffectContext& context);
    // 0 not started, 1 running, 2 expired.
    int32_t Advance(EmEffectContext& context);
    bool Emit(EmEffectContext& context);
    void DrawShape(EmEffectDrawContext& context, uint32_t color);

private:
    // The spawn position and velocity of one emission of this shape.
    void Place(EmEffectContext& spawn, EmEffectNode* child);
};

// Particle systems: plain (0x200), rotating (0x201), stretched (0x202) and oriented (0x203)
// quads.
class EmEffectParticles final : public EmEffectNode {
public:
    bool Init(EmEffectContext& context) override;
    bool Spawn(EmEffectContext& context) override;
    void Finish() override;
    void Update(EmEffectContext& context) override;
    void Draw(EmEffectDrawContext& context) override;
    void DrawFiltered(EmEffectDrawContext& context) override;
    int32_t GetCount() const override { return static_cast<int32_t>(pending.count + live.count); }
    void SetFlags(uint32_t mask, bool on) override;

    void InitParticle(EmEffectParticle* p, EmEffectContext& context);
    // 0 pending, 1 alive, 2 dead.
    int32_t AdvanceParticle(EmEffectParticle* p, EmEffectContext& context);
    void SetupDraw(EmRenderView* view, bool lowRez);
    // Applies the built-in program that fits the particles' vertices and uploads the world,
    // view and projection it reads.
    void UseOwnProgram(EmRenderView* view) const;
    // The four corners (position, colour) and, for the lit layouts, their normals.
    void BuildQuad(EmVector4 corners[4], uint32_t colors[4], EmVector4 normals[4],
                   const EmEffectDrawContext& context, const EmEffectParticle& p) const;
    // Bytes per vertex of the node's layout letter, and its vertex format.
    uint32_t GetStride() const;
    int32_t GetVertexFormat() const;

private:
    // Spawns into every child with the particle as the source, then releases it.
    void EmitDeath(EmEffectParticle* p, EmEffectContext& context);
    // Writes the quads of `count` live particles from `first` as vertices; the next particle.
    EmEffectParticle* WriteVertices(uint8_t* out, EmEffectParticle* first, uint32_t count,
                                    const EmEffectDrawContext& context, bool filtered);
};

// Applies one modifier record to a position and velocity.
struct EmEffectModifier {
    static void Apply(EmVector4& position, EmVector4& velocity, const uint8_t* record,
                      EmEffectContext& context);
    // Every modifier child record of `record` to the particle.
    static void ApplyAll(EmVector4& position, EmVector4& velocity, const uint8_t* block,
                         const uint8_t* record, EmEffectContext& context);
};

// The node pool and the particle pool every instance shares, each under its own lock.
class EmEffectNodePools {
public:
    static constexpr uint32_t kNodeItemSize =
        static_cast<uint32_t>((sizeof(EmEffectParticles) > sizeof(EmEffectEmitter)
                                   ? sizeof(EmEffectParticles)
                                   : sizeof(EmEffectEmitter)) +
                              15) &
        ~15u;
    // Whole cache lines, so that every particle of a 64-byte aligned pool starts one.
    static constexpr uint32_t kParticleItemSize =
        static_cast<uint32_t>(sizeof(EmEffectParticle) + 63) & ~63u;

    void Attach(EmFixedPool* nodes, EmFixedPool* particles) {
        nodes_ = nodes;
        particles_ = particles;
    }
    // A node of the record's kind, initialised from the context; null for no record, no pool,
    // an unknown kind, a full pool or a failed initialisation (the node then goes back).
    EmEffectNode* CreateNode(EmEffectContext& context);
    // Ignored for null or a node not taken from this pool.
    void ReleaseNode(EmEffectNode* node);
    EmEffectParticle* AllocParticle();
    void FreeParticle(EmEffectParticle* particle);

private:
    EmFixedPool* nodes_ = nullptr;
    EmFixedPool* particles_ = nullptr;
    EmCriticalSection nodeLock_;
    EmCriticalSection particleLock_;
};

// Vector helpers shared by the effect code.
namespace EmFx {
inline EmVector4 Add(const EmVector4& a, const EmVector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline EmVector4 Sub(const EmVector4& a, const EmVector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline EmVector4 Scale(const EmVector4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline EmVector4 Scale3(const EmVector4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, 1.0f};
}
inline float Dot3(const EmVector4& a, const EmVector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline EmVector4 Cross(const EmVector4& a, const EmVector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float Length3(const EmVector4& a) {
    return std::sqrt(Dot3(a, a));
}
// xyz / length (unchanged when the length is 0), w kept.
inline EmVector4 Normalize3(const EmVector4& a) {
    const float l = Length3(a);
    if (l == 0.0f) return a;
    const float k = 1.0f / l;
    return {a.x * k, a.y * k, a.z * k, a.w};
}
// v x m with all four components.
EmVector4 Transform(const EmVector4& v, const EmMatrix& m);
// (x, y, z, 0) x m.
EmVector4 Rotate(const EmVector4& v, const EmMatrix& m);
EmMatrix FromQuaternion(const uint8_t* record, uint32_t at);
EmMatrix FromQuaternion(float x, float y, float z, float w);
EmVector4 ReadVector3(const uint8_t* record, uint32_t at, float w);
// The rotation part of m (translation cleared).
EmMatrix RotationOf(const EmMatrix& m);
inline EmVector4 Point(float x, float y, float z) {
    return {x, y, z, 1.0f};
}
}  // namespace EmFx

}  // namespace Prelk::Eva
