// The trace engine: turns "#BTR" templates into live ribbons. Every update each ribbon of a trace
// emits a point at its owner's attachment, ages and moves its older points, shapes them by the
// width, drift, wave and colour curves, and rebuilds its triangle strip (vfx_trace_geometry.cpp
// holds the geometry and the drawing). One process-wide engine holds 32 trace slots; the trace
// effects are its only client. Times are frames of effect time.
//
// Nothing is allocated after Create: each ribbon's point ring is sized from its duration and
// point life, and its vertex buffer for the full ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "battle/world/vfx/vfx_trace_format.h"
#include "engine/em_math.h"

namespace Prelk::Eva {
class EmCamera;
class EmRenderView;
}  // namespace Prelk::Eva
namespace Prelk::Game::Battle::Action {
class Actor;
}

namespace Prelk::Game::Battle::Vfx {

inline constexpr int32_t kTraceSlots = 32;
inline constexpr int32_t kMirrorTableSize = 31;
inline constexpr int32_t kTraceBuilderKinds = 36;
// A ribbon's positions stay put when the newest point lies this close to the one before.
inline constexpr float kCollapseDistance = 0.01f;
// What each slot holds ready: room for a sample trail of two textured ribbons.
inline constexpr std::size_t kTraceSlotReserve = 16 * 1024;

struct TracePoint {
    Eva::EmVector4 position;  // relative to the trace origin
    Eva::EmVector4 edgeA;
    Eva::EmVector4 edgeB;
    Eva::EmVector4 normalA;
    Eva::EmVector4 normalB;
    Eva::EmVector4 tangentA;
    Eva::EmVector4 tangentB;
    Eva::EmVector4 colour0;
    Eva::EmVector4 colour1;
    Eva::EmVector4 drift;
    Eva::EmVector4 side;
    float age = 0.0f;
};

struct TraceRibbon {
    BtrRibbonRecord record{};
    const uint8_t* layers[kMaxTextureLayers] = {};
    float uv[kMaxTextureLayers][4] = {};  // u offset, v offset, u scale, v scale
    Eva::EmMatrix sideRotation;
    float elapsed = 0.0f;
    int32_t capacity = 0;
    TracePoint* points = nullptr;  // capacity points in the slot's storage
    int16_t count = 0;
    int16_t head = -1;
    int32_t emitting = 0;
    int32_t pushPending = 0;
    int32_t vertexKind = 1;
    uint32_t stride = 16;
    uint8_t* vertices = nullptr;  // VertexBytes() in the slot's storage

    // Point k (0 the newest) of the ring.
    TracePoint& Point(int32_t k) { return points[(head - k + capacity) % capacity]; }
    const TracePoint& Point(int32_t k) const { return points[(head - k + capacity) % capacity]; }
    int32_t Subdivisions() const { return record.subdivisions; }
    // Vertex samples of n points.
    int32_t Samples(int32_t n) const { return n + record.subdivisions * (n - 1); }
    // The buffer's bytes for the full ring.
    std::size_t VertexBytes() const {
        return 2u * static_cast<std::size_t>(Samples(capacity)) * stride;
    }
};

struct TraceHandle {
    Eva::EmVector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t ribbonCount = 0;
    TraceRibbon* ribbons = nullptr;  // null: the slot is free
    const Action::Actor* owner = nullptr;
    int32_t shaderProgram = -1;
    // The slot's memory for ribbons, rings and vertices, kept from one trace to the next.
    std::unique_ptr<uint8_t[]> storage;
    std::size_t storageSize = 0;
};

class ITraceEngine {
public:
    virtual std::size_t GetStateSize(const TraceHandle* trace) const = 0;
    virtual void SaveState(const TraceHandle* trace, uint8_t* buffer) const = 0;
    virtual void RestoreState(TraceHandle* trace, const uint8_t* buffer) = 0;
    virtual TraceHandle* Create(const uint8_t* templateData, int32_t shaderProgram,
                                const Action::Actor* owner, int16_t lengthPercent) = 0;
    virtual void Destroy(TraceHandle* trace) = 0;
    virtual void SetOrigin(TraceHandle* trace, const Eva::EmVector4& origin, bool keepWorld) = 0;
    virtual void Detach(TraceHandle* trace) = 0;
    virtual void Update(TraceHandle* trace, float dt, const Eva::EmCamera* camera) = 0;
    virtual void Draw(TraceHandle* trace) = 0;
    virtual bool IsFinished(const TraceHandle* trace) const = 0;
    virtual void Nothing() {}
    virtual ~ITraceEngine() = default;
};

class TraceEngine final : public ITraceEngine {
public:
    static TraceEngine* GetInstance();

    // The bytes SaveState writes: the origin, then per ribbon its saved fields, its full ring
    // and its vertex bytes (rounded up to 16); 0 for null.
    std::size_t GetStateSize(const TraceHandle* trace) const override;
    void SaveState(const TraceHandle* trace, uint8_t* buffer) const override;
    // Into a trace made from the same template: capacities, buffers and layers stay.
    void RestoreState(TraceHandle* trace, const uint8_t* buffer) override;
    // Null for a null template or owner, a negative ribbon count, a full slot table, a used
    // texture layer without offset, timing the capacity rule refuses, or a failed allocation.
    // The template must have passed ValidateTraceTemplate.
    TraceHandle* Create(const uint8_t* templateData, int32_t shaderProgram,
                        const Action::Actor* owner, int16_t lengthPercent) override;
    void Destroy(TraceHandle* trace) override;
    // With keepWorld the live points keep their world places.
    void SetOrigin(TraceHandle* trace, const Eva::EmVector4& origin, bool keepWorld) override;
    // Emission ends, the points take their world places and the origin goes back to zero.
    void Detach(TraceHandle* trace) override;
    void Update(TraceHandle* trace, float dt, const Eva::EmCamera* camera) override;
    // Records the ribbons' strips on the render system's view.
    void Draw(TraceHandle* trace) override;
    bool IsFinished(const TraceHandle* trace) const override;

    // Gives every free slot at least `bytes` of storage now, so that the trails of a battle's
    // frames find their memory ready (the visual-effects unit asks at its set-up).
    void Reserve(std::size_t bytes);

    // The largest start + duration + point life over the ribbons (at least 0).
    static float GetLifetime(const TraceHandle* trace);
    // Traces alive now.
    int32_t GetLiveCount() const;
    // The mirror word of an attachment index (0 outside the table).
    static uint32_t GetMirrorWord(int32_t attachment);
    // The engine's own blend word of mode 0 to 2 for low-resolution materials.
    uint32_t GetLowRezBlendWord(int32_t mode) const { return lowRezBlend_[mode]; }

    // Steps of Create and Update, open to the tests.
    static void MirrorRibbon(TraceRibbon& ribbon, const Action::Actor* owner);
    static void AddPoint(TraceRibbon& ribbon);
    static void EmitPoint(TraceRibbon& ribbon, const TraceHandle& trace,
                          const Eva::EmCamera* camera);
    static void CollapsePoint(TraceRibbon& ribbon);
    static bool AgePoint(TracePoint& point, float dt, const TraceRibbon& ribbon);

    // Geometry (vfx_trace_geometry.cpp).
    // The ribbon's ring and vertex buffer, zeroed, taken from `*cursor` (advanced) up to `end`;
    // false when they do not fit.
    static bool AllocateRibbonBuffers(TraceRibbon& ribbon, uint8_t** cursor, const uint8_t* end);
    // The bytes a ribbon's ring and vertex buffer take in a slot's storage.
    static std::size_t RibbonBufferBytes(const TraceRibbon& ribbon);
    static void ComputeInnerTangents(TraceRibbon& ribbon, int32_t k);
    static void ComputeEndTangents(TraceRibbon& ribbon, int32_t k);
    static void ComputeInnerNormals(TraceRibbon& ribbon, int32_t k, const Eva::EmVector4& eye);
    static void ComputeEndNormals(TraceRibbon& ribbon, int32_t k, const Eva::EmVector4& eye);
    static void FaceCamera(TraceRibbon& ribbon, int32_t k, const Eva::EmCamera* camera);
    static void UpdateUvLayers(TraceRibbon& ribbon, float dt);
    // Fills the vertex buffer from the ring (the builder of the ribbon's vertex kind).
    static void BuildVertices(TraceRibbon& ribbon);
    void ApplyRibbonStates(const TraceRibbon& ribbon, Eva::EmRenderView* view,
                           bool lowRez) const;
    static void BindRibbonTextures(const TraceRibbon& ribbon, Eva::EmRenderView* view);
    // The vertex kind and stride of a format code (kind 1 for codes not known).
    static void GetVertexKind(uint32_t formatCode, int32_t* kind, uint32_t* stride);

private:
    TraceEngine();
    // The whole ribbon's shaping after emission and ageing: normals, tangents, uv, vertices.
    static void Shape(TraceRibbon& ribbon, const Eva::EmVector4& eye, float dt);

    TraceHandle slots_[kTraceSlots];
    int32_t cursor_ = 0;
    uint32_t lowRezBlend_[3];
};

}  // namespace Prelk::Game::Battle::Vfx
