// Ribbon geometry and drawing: per-point tangents and normals, camera-facing sides, animated
// texture layers, the Hermite vertex builders of the eight vertex kinds, and the strip's draw
// with its blend, depth, sampler and texture states. Vertices are rebuilt in place each update;
// a draw copies them into the command stream, so no device buffer is kept per ribbon.
#include <algorithm>
#include <cstring>

#include "battle/world/vfx/vfx_trace_engine.h"
#include "render/assets/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_camera.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Game::Battle::Vfx {

using Eva::EmVector4;

namespace {

constexpr uint32_t kTriangleStrip = 5;
// The most vertex bytes one inline draw carries (its size field counts 16-bit words of four
// bytes); longer strips are drawn in pieces that share their joining pair of vertices.
constexpr uint32_t kInlineVertexBytes = (Afx::kMaxCommandWords - 8) * 4;

// One row per vertex layout, and the stride is the sum of its parts: 12 bytes of position, 12 for
// a normal, 4 of colour, 8 for each texture layer and 12 for a tangent. Kind 20 is 12 + 12 + 4 + 8
// + 12 = 48. BuildVertices writes by the flags while Draw steps by the stride, so a row whose sum
// does not match would skew each vertex after the first.
struct VertexKind {
    int32_t kind;
    uint32_t stride;
    bool normal;
    int32_t uvLayers;
    bool tangent;
};
// The first row doubles as the fallback that FindKind returns, so it has to stay first.
constexpr VertexKind kKinds[] = {
    {1, 16, false, 0, false},  {4, 24, false, 1, false},  {9, 32, false, 2, false},
    {11, 28, true, 0, false},  {14, 36, true, 1, false},  {17, 44, true, 2, false},
    {20, 48, true, 1, true},   {23, 56, true, 2, true},
};

// Never returns null: a kind missing from the table gets the plain position and colour row, which
// lets callers dereference the result unchecked.
const VertexKind* FindKind(int32_t kind) {
    for (const VertexKind& k : kKinds)
        if (k.kind == kind) return &k;
    return &kKinds[0];
}

// The vector helpers return w = 0 because they work on directions; anything whose w matters, such
// as a colour's alpha, has to go through Lerp instead.
EmVector4 Sub(const EmVector4& a, const EmVector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
EmVector4 Add(const EmVector4& a, const EmVector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
EmVector4 Scale(const EmVector4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, 0.0f};
}
float Dot(const EmVector4& a, const EmVector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
EmVector4 Cross(const EmVector4& a, const EmVector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Length(const EmVector4& a) {
    return EmSqrt(Dot(a, a));
}
// A zero vector comes back as zero rather than dividing by its length, so coincident points yield
// a zero direction and not NaN.
EmVector4 Normalise(const EmVector4& a) {
    const float l = Length(a);
    return l != 0.0f ? Scale(a, 1.0f / l) : EmVector4{a.x, a.y, a.z, 0.0f};
}
// Interpolates w as well, since BuildVertices uses it for colours, whose alpha must fade along
// with the rest.
EmVector4 Lerp(const EmVector4& a, const EmVector4& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
}
// u + f (w - u), f the share of |u| in |u| + |w|: the curve's direction through the middle
// point, leaning toward the longer side.
EmVector4 Blend(const EmVector4& u, const EmVector4& w) {
    // With |u| = 1 and |w| = 3, f is 0.25 and the result is 0.75u + 0.25w; both terms then have
    // length 0.75, so the direction halves the angle between the two. When both are zero f stays 0
    // and the result is zero.
    const float lu = Length(u), lw = Length(w);
    const float f = lu + lw != 0.0f ? lu / (lw + lu) : 0.0f;
    return Add(u, Scale(Sub(w, u), f));
}

// The normal of the triangle spanned by a and b, turned toward the eye, leaned outward.
EmVector4 FacingNormal(const EmVector4& a, const EmVector4& b, const EmVector4& toEye,
                       const EmVector4& outward, float tilt) {
    // The order of a and b does not matter to the caller, as the sign is settled by the eye test.
    // The normal is made unit length before the lean is added, so tilt is a ratio: 1 with a unit
    // outward vector in the triangle's plane leans it by 45 degrees. For a triangle without area
    // only the outward part remains.
    EmVector4 n = Cross(a, b);
    if (Dot(n, toEye) <= 0.0f) n = Scale(n, -1.0f);
    n = Normalise(n);
    return Normalise(Add(n, Scale(outward, tilt)));
}

// Returns a reference into the point, as does TangentOf, so the tangent passes can run one loop
// over both edges and assign through it. 0 is edge A and any other value edge B.
EmVector4& EdgeOf(TracePoint& p, int32_t e) {
    return e == 0 ? p.edgeA : p.edgeB;
}
EmVector4& TangentOf(TracePoint& p, int32_t e) {
    return e == 0 ? p.tangentA : p.tangentB;
}

// Only the lower bound is applied here, which keeps negative channels from reaching the packing.
uint32_t PackColour(const EmVector4& c) {
    Eva::EmColor32 packed;
    packed.Set(std::max(c.x, 0.0f), std::max(c.y, 0.0f), std::max(c.z, 0.0f), std::max(c.w, 0.0f));
    return packed.value;
}

// Address and filter nibbles beyond 2 have no mode of their own and count as 0.
uint32_t Nibble(uint32_t v) {
    return v > 2 ? 0 : v;
}

// Cursor over the vertex buffer. It has no end check, so the buffer must already hold every sample
// of the ribbon.
struct Writer {
    uint8_t* at;
    void Float3(const EmVector4& v) {
        const float f[3] = {v.x, v.y, v.z};
        std::memcpy(at, f, 12);
        at += 12;
    }
    void Word(uint32_t w) {
        std::memcpy(at, &w, 4);
        at += 4;
    }
    // The cursor moves on even when nothing is written; the old coordinates stay in the buffer and
    // the following fields still land at their own offsets.
    void Uv(float u, float v, bool write) {
        if (write) {
            const float f[2] = {u, v};
            std::memcpy(at, f, 8);
        }
        at += 8;
    }
};

}  // namespace

// The whole code has to match. A combination outside the list, such as 0x49, becomes kind 1 with
// 16 bytes. The stride is looked up from the kind instead of being listed again here, so the two
// cannot disagree.
void TraceEngine::GetVertexKind(uint32_t formatCode, int32_t* kind, uint32_t* stride) {
    int32_t k = 1;
    switch (formatCode) {
        case 0x45: k = 4; break;
        case 0x4D: k = 9; break;
        case 0x43: k = 11; break;
        case 0x47: k = 14; break;
        case 0x4F: k = 17; break;
        case 0xC7: k = 20; break;
        case 0xCF: k = 23; break;
        default: break;
    }
    *kind = k;
    *stride = FindKind(k)->stride;
}

// A ring of points followed by the vertices, with the vertex part rounded up to 16 bytes: 280
// bytes of vertices take 288. AllocateRibbonBuffers advances its cursor by exactly this amount, so
// both must keep the same layout.
std::size_t TraceEngine::RibbonBufferBytes(const TraceRibbon& ribbon) {
    const std::size_t ring = static_cast<std::size_t>(ribbon.capacity) * sizeof(TracePoint);
    return ring + ((ribbon.VertexBytes() + 15) & ~static_cast<std::size_t>(15));
}

// Carves one ribbon's points and vertices out of a shared block. The ribbon does not own the
// memory. On failure the cursor and the two pointers are left as they were, though kind and stride
// have already been set.
bool TraceEngine::AllocateRibbonBuffers(TraceRibbon& ribbon, uint8_t** cursor,
                                        const uint8_t* end) {
    GetVertexKind(ribbon.record.formatCode, &ribbon.vertexKind, &ribbon.stride);
    if (ribbon.capacity <= 0) return false;
    if (static_cast<uint64_t>(ribbon.VertexBytes()) > kMaxRibbonVertexBytes) return false;
    const std::size_t bytes = RibbonBufferBytes(ribbon);
    // The remaining room is cast to unsigned, so the cursor must not be past the end when this is
    // called.
    if (*cursor == nullptr || static_cast<std::size_t>(end - *cursor) < bytes) return false;
    // Zeroing gives the texture coordinates a defined value even if BuildVertices is told to keep
    // what the buffer holds before it has ever written them.
    std::memset(*cursor, 0, bytes);
    ribbon.points = reinterpret_cast<TracePoint*>(*cursor);
    ribbon.vertices = *cursor + static_cast<std::size_t>(ribbon.capacity) * sizeof(TracePoint);
    *cursor += bytes;
    return true;
}

// Reads both neighbours, so k must lie between 1 and count - 2; the two ends go through
// ComputeEndTangents. The length follows the spacing of the points, and BuildVertices uses the
// result as its Hermite tangent.
void TraceEngine::ComputeInnerTangents(TraceRibbon& ribbon, int32_t k) {
    for (int32_t e = 0; e < 2; ++e) {
        const EmVector4 u = Sub(EdgeOf(ribbon.Point(k), e), EdgeOf(ribbon.Point(k - 1), e));
        const EmVector4 w = Sub(EdgeOf(ribbon.Point(k + 1), e), EdgeOf(ribbon.Point(k), e));
        TangentOf(ribbon.Point(k), e) = Scale(Blend(u, w), ribbon.record.tangentScale);
    }
}

// Any k other than 0 is treated as the oldest point, and at least two points are needed. The
// difference is normalised, so an end tangent has a fixed length whatever the spacing: a
// tangentScale of 2 gives 0.2.
void TraceEngine::ComputeEndTangents(TraceRibbon& ribbon, int32_t k) {
    const int32_t n = ribbon.count;
    const float s = ribbon.record.tangentScale * 0.1f;
    for (int32_t e = 0; e < 2; ++e) {
        const EmVector4 d = k == 0 ? Sub(EdgeOf(ribbon.Point(1), e), EdgeOf(ribbon.Point(0), e))
                                   : Sub(EdgeOf(ribbon.Point(n - 1), e),
                                         EdgeOf(ribbon.Point(n - 2), e));
        TangentOf(ribbon.Point(k), e) = Scale(Normalise(d), s);
    }
}

// Needs the next older point, so k must be below count - 1. The quad toward that point is split
// into the triangles A, B, older A and B, older A, older B, one for each edge's normal. Outward
// points from the opposite edge, so a positive tilt spreads the two normals apart across the
// ribbon.
void TraceEngine::ComputeInnerNormals(TraceRibbon& ribbon, int32_t k, const EmVector4& eye) {
    TracePoint& p = ribbon.Point(k);
    const TracePoint& older = ribbon.Point(k + 1);
    const float tilt = ribbon.record.normalTilt;
    p.normalA = FacingNormal(Sub(p.edgeB, p.edgeA), Sub(older.edgeA, p.edgeA), Sub(eye, p.edgeA),
                             Normalise(Sub(p.edgeA, p.edgeB)), tilt);
    p.normalB = FacingNormal(Sub(older.edgeA, p.edgeB), Sub(older.edgeB, p.edgeB),
                             Sub(eye, p.edgeB), Normalise(Sub(p.edgeB, p.edgeA)), tilt);
}

// The newest point uses the quad toward its older neighbour, any other k the quad toward its newer
// one, so at least two points are needed. Outward is the reverse of the two spanning sides added
// together, which leans the normal away from the strip along its length as well as across it.
void TraceEngine::ComputeEndNormals(TraceRibbon& ribbon, int32_t k, const EmVector4& eye) {
    TracePoint& p = ribbon.Point(k);
    const float tilt = ribbon.record.normalTilt;
    EmVector4 a0, b0, a1, b1;
    if (k == 0) {
        const TracePoint& older = ribbon.Point(1);
        a0 = Sub(p.edgeB, p.edgeA);
        b0 = Sub(older.edgeA, p.edgeA);
        a1 = Sub(older.edgeA, p.edgeB);
        b1 = Sub(older.edgeB, p.edgeB);
    } else {
        const TracePoint& newer = ribbon.Point(k - 1);
        a0 = Sub(newer.edgeB, p.edgeA);
        b0 = Sub(newer.edgeA, p.edgeA);
        a1 = Sub(p.edgeA, p.edgeB);
        b1 = Sub(newer.edgeB, p.edgeB);
    }
    p.normalA = FacingNormal(a0, b0, Sub(eye, p.edgeA), Normalise(Scale(Add(a0, b0), -1.0f)), tilt);
    p.normalB = FacingNormal(a1, b1, Sub(eye, p.edgeB), Normalise(Scale(Add(a1, b1), -1.0f)), tilt);
}

// Sets the point's side vector perpendicular both to the ribbon's run and to the view direction,
// so that the width lies flat to the camera. One view direction, eye to target, serves all points.
// Without a camera or with fewer than two points the old side is kept.
void TraceEngine::FaceCamera(TraceRibbon& ribbon, int32_t k, const Eva::EmCamera* camera) {
    const int32_t n = ribbon.count;
    if (camera == nullptr || n < 2) return;
    const EmVector4 v = Normalise(Sub(camera->GetTarget(), camera->GetEye()));
    EmVector4 d;
    if (k == 0)
        d = Sub(ribbon.Point(1).position, ribbon.Point(0).position);
    else if (k == n - 1)
        d = Sub(ribbon.Point(k).position, ribbon.Point(k - 1).position);
    else
        d = Blend(Sub(ribbon.Point(k).position, ribbon.Point(k - 1).position),
                  Sub(ribbon.Point(k + 1).position, ribbon.Point(k).position));
    EmVector4 side = Cross(Normalise(d), v);
    // Both signs are perpendicular to the view; the mirrored flag decides which way edge A and
    // edge B fall.
    if ((ribbon.record.flags & kRibbonMirrored) == 0) side = Scale(side, -1.0f);
    ribbon.Point(k).side = Normalise(side);
}

// Each uv entry holds offset U, offset V, scale U and scale V. A scrolling layer adds its speed
// times dt to the offsets and so depends on being called once per step, while a keyed layer
// overwrites all four from the ribbon's age and can be repeated freely. Other layer kinds keep
// their values.
void TraceEngine::UpdateUvLayers(TraceRibbon& ribbon, float dt) {
    for (int32_t l = 0; l < ribbon.record.layerCount && l < kMaxTextureLayers; ++l) {
        const uint8_t* layer = ribbon.layers[l];
        if (layer == nullptr) continue;
        const uint8_t* payload = layer + kLayerPayloadOffset;
        const uint16_t kind = ReadU16(layer + kLayerKindOffset);
        if (kind == kLayerScroll) {
            ribbon.uv[l][0] += ReadF32(payload) * dt;
            ribbon.uv[l][1] += ReadF32(payload + 4) * dt;
        } else if (kind == kLayerKeyed) {
            const float period = ReadF32(payload);
            const int16_t count = static_cast<int16_t>(ReadU16(payload + kKeyBlockCountOffset));
            const uint32_t offset = ReadU32(payload + kKeyBlockKeysOffset);
            // The key offset counts from the payload's start, so 0 would point back at the header;
            // it is taken as having no keys.
            if (count <= 0 || offset == 0) continue;
            const uint8_t* keys = payload + offset;
            float x = ribbon.elapsed - ribbon.record.start;
            // A period of about zero means no looping, and skipping the remainder also avoids
            // dividing by zero.
            if (period > 0.001f) x = EmFmod(x, period);
            // Starting at 0 makes a time before the first key use the first key.
            int32_t chosen = 0;
            // The scan does not stop early: the last key in file order whose time is reached wins,
            // so keys need ascending times.
            for (int32_t i = 0; i < count; ++i)
                if (ReadF32(keys + i * kTraceKeySize) <= x) chosen = i;
            for (int32_t c = 0; c < 4; ++c)
                ribbon.uv[l][c] = ReadF32(keys + chosen * kTraceKeySize + 4 + 4 * c);
        }
    }
}

// Writes an A and B pair for each of sub + 1 samples per segment, newest segment first, then one
// closing pair. Two points with four subdivisions give 5 + 1 pairs, or 12 vertices. Tangents, and
// normals where the kind has them, must be up to date before this runs.
void TraceEngine::BuildVertices(TraceRibbon& ribbon) {
    const int32_t n = ribbon.count;
    if (n < 2 || ribbon.vertices == nullptr) return;
    const VertexKind& kind = *FindKind(ribbon.vertexKind);
    const uint32_t flags = ribbon.record.flags;
    const int32_t sub = ribbon.record.subdivisions;
    // Repeating also changes how the samples are spaced, so it is ignored for kinds that have no
    // coordinates to repeat.
    const bool repeat = (flags & kRibbonRepeatV) != 0 && kind.uvLayers > 0;
    // The frozen twin keeps the coordinates already in the buffer.
    const bool writeUv = !(ribbon.emitting == 0 && (flags & kRibbonFreezeUv) != 0);
    const bool flipOlder = kind.normal && kind.kind != 11;
    const bool mirrored = (flags & kRibbonMirrored) != 0;
    Writer out{ribbon.vertices};
    // The order of the fields here is the vertex layout itself and has to agree with the strides
    // in kKinds.
    auto write = [&](const EmVector4& position, const EmVector4& normal, const EmVector4& colour,
                     float v, int32_t edge, const EmVector4& tangent, bool oldest) {
        out.Float3(position);
        if (kind.normal) out.Float3(normal);
        out.Word(PackColour(colour));
        for (int32_t l = 0; l < kind.uvLayers; ++l) {
            const float* uv = ribbon.uv[l];
            // Along the ribbon V spans the scale once; per segment it repeats whole; the oldest
            // point ends at offset + scale either way.
            const float along = oldest ? uv[3] : repeat ? v : v * uv[3];
            out.Uv(edge == 0 ? uv[0] : uv[0] + uv[2], uv[1] + along, writeUv);
        }
        if (kind.tangent) out.Float3(tangent);
    };
    // With sub = 4, the samples lie at 0, 0.2, 0.4, 0.6 and 0.8, and the next segment supplies the
    // end. When V repeats they lie at 0, 0.25, 0.5, 0.75 and 1: the last one shares its position
    // with the next segment's first, so V can jump from 1 back to 0 without a stretched band.
    const float steps = repeat ? static_cast<float>(sub) : static_cast<float>(sub + 1);
    for (int32_t i = 0; i <= n - 2; ++i) {
        TracePoint& p0 = ribbon.Point(i);
        TracePoint& p1 = ribbon.Point(i + 1);
        for (int32_t j = 0; j <= sub; ++j) {
            const float t = static_cast<float>(j) / steps;
            const float t2 = t * t, t3 = t2 * t;
            // Hermite weights: t = 0 gives the newer point and t = 1 the older one exactly.
            // Halfway the points weigh 0.5 each and the tangents 0.125 and -0.125, which is how
            // tangentScale controls the bulge.
            const float h00 = 2 * t3 - 3 * t2 + 1, h01 = 3 * t2 - 2 * t3;
            const float h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
            // V runs once along the ribbon, or once per segment.
            const float v = repeat ? t : (static_cast<float>(i) + t) / static_cast<float>(n - 1);
            for (int32_t e = 0; e < 2; ++e) {
                const EmVector4& a = EdgeOf(p0, e);
                const EmVector4& b = EdgeOf(p1, e);
                const EmVector4& ta = TangentOf(p0, e);
                const EmVector4& tb = TangentOf(p1, e);
                const EmVector4 position{
                    h00 * a.x + h01 * b.x + h10 * ta.x + h11 * tb.x,
                    h00 * a.y + h01 * b.y + h10 * ta.y + h11 * tb.y,
                    h00 * a.z + h01 * b.z + h10 * ta.z + h11 * tb.z, 1.0f};
                const EmVector4& c0 = e == 0 ? p0.colour0 : p0.colour1;
                const EmVector4& c1 = e == 0 ? p1.colour0 : p1.colour1;
                const EmVector4 colour = t == 0.0f ? c0 : Lerp(c0, c1, t);
                EmVector4 normal{};
                if (kind.normal) {
                    const EmVector4 na = e == 0 ? p0.normalA : p0.normalB;
                    EmVector4 nb = e == 0 ? p1.normalA : p1.normalB;
                    // Neighbouring normals can face opposite ways, and blending those would pass
                    // through zero halfway. Turning the older one first avoids that; kind 11
                    // blends them as they are.
                    if (flipOlder && Dot(na, nb) <= 0.0f) nb = Scale(nb, -1.0f);
                    normal = Normalise(Lerp(na, nb, t));
                }
                EmVector4 tangent{};
                if (kind.tangent) {
                    tangent = Normalise(Lerp(ta, tb, t));
                    if (mirrored) tangent = Scale(tangent, -1.0f);
                }
                write(position, normal, colour, v, e, tangent, false);
            }
        }
    }
    // Without subdivision reaching t = 1, the loops stop short of the oldest point, so this pair
    // closes the strip.
    TracePoint& last = ribbon.Point(n - 1);
    write(last.edgeA, last.normalA, last.colour0, 1.0f, 0, last.tangentA, true);
    write(last.edgeB, last.normalB, last.colour1, 1.0f, 1, last.tangentB, true);
}

void TraceEngine::ApplyRibbonStates(const TraceRibbon& ribbon, Eva::EmRenderView* view,
                                    bool lowRez) const {
    static constexpr uint32_t kNormal[3] = {Eva::kEmBlendAlpha, Eva::kEmBlendAdd,
                                            Eva::kEmBlendSubtract};
    Eva::EmRenderState* state = view->GetRenderState();
    const uint32_t flags = ribbon.record.flags;
    // A ribbon can turn either face to the camera, so neither is culled.
    state->SetCullMode(Eva::kEmCullNone);
    if ((flags & kRibbonBlend) != 0) {
        const uint32_t mode = flags & kRibbonBlendModeMask;
        // Other modes leave the blend state as the draws before set it.
        if (mode <= 2) {
            const uint32_t word = lowRez ? lowRezBlend_[mode] : kNormal[mode];
            state->SetBlendState(0, word);
            state->SetBlendState(1, word);
        }
    } else {
        // Only target 0 is switched off; target 1 keeps the word it had.
        state->SetBlendState(0, Eva::kEmBlendOff);
    }
    state->SetDepthState((flags & kRibbonDepthTest) != 0 ? 1 : 0,
                         (flags & kRibbonDepthWrite) != 0 ? 1 : 0);
}

// The layer's index is also its sampler index, so a missing layer leaves a gap and does not shift
// the later ones.
void TraceEngine::BindRibbonTextures(const TraceRibbon& ribbon, Eva::EmRenderView* view) {
    Eva::EmRenderState* state = view->GetRenderState();
    for (int32_t l = 0; l < ribbon.record.layerCount && l < kMaxTextureLayers; ++l) {
        const uint8_t* layer = ribbon.layers[l];
        if (layer == nullptr) continue;
        const uint32_t sampler = static_cast<uint32_t>(l);
        const uint8_t address = layer[kLayerAddressOffset];
        const uint8_t filter = layer[kLayerFilterOffset];
        // The high nibble is for U and the low one for V, moved from 0..2 to 1..3: 0x12 sets 2 and
        // 3.
        state->SetSamplerAddress(sampler, Nibble(address >> 4) + 1, Nibble(address & 0xF) + 1);
        state->SetSamplerFilter(sampler, Nibble(filter >> 4), Nibble(filter & 0xF),
                                Eva::kEmFilterLinear, 1);
        // Sampler states are set even when there is no texture list; only the binding is skipped,
        // and the sampler then keeps its earlier texture.
        if (view->overrideTextureList == nullptr) continue;
        if (const Eva::EmTexture* texture =
                view->overrideTextureList->GetTexture(layer[kLayerTextureOffset]))
            texture->Bind(view, sampler);
    }
}

// Expects BuildVertices to have filled the buffers. An override material, if the view asks for
// one, is applied once before all ribbons and restored after them, so there must be no early
// return in between.
void TraceEngine::Draw(TraceHandle* trace) {
    if (trace == nullptr || trace->ribbons == nullptr) return;
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    Eva::EmRenderState* state = view->GetRenderState();
    Eva::EmMaterial* material = nullptr;
    if ((view->viewFlags & 2u) != 0 && view->overrideMaterialSet != nullptr) {
        material = view->overrideMaterialSet->GetMaterial(0);
        if (material != nullptr) {
            material->Apply(view, nullptr);
            material->ApplyShader(view, 3);
        }
    }
    const bool lowRez =
        material != nullptr && (material->flags.flags & (Eva::EmMaterialFlags::kLowRez |
                                                         Eva::EmMaterialFlags::kLowRezSmoke)) != 0;
    for (int32_t i = 0; i < trace->ribbonCount; ++i) {
        const TraceRibbon& r = trace->ribbons[i];
        // A single point has no segment, and its vertex buffer has not been built.
        if (r.count < 2) continue;
        ApplyRibbonStates(r, view, lowRez);
        BindRibbonTextures(r, view);
        Eva::EmVertexFormatTable::GetInstance()->Apply(view, r.vertexKind);
        const uint32_t vertices = 2u * static_cast<uint32_t>(r.Samples(r.count));
        // Whole pairs per piece; each piece after the first starts on the last pair of the one
        // before, so the strip stays joined and keeps its winding.
        const uint32_t perPiece = std::max<uint32_t>(4, (kInlineVertexBytes / r.stride) & ~1u);
        // With 1000 vertices per piece and 1500 in the strip, the pieces start at 0 and 998 and
        // hold 1000 and 502. The test stops once only the shared pair is left, and the minimum of
        // 4 above guarantees that each step moves forward.
        for (uint32_t first = 0; first + 2 < vertices; first += perPiece - 2) {
            const uint32_t count = std::min(perPiece, vertices - first);
            state->DrawPrimitiveUPCopy(kTriangleStrip, count - 2,
                                       r.vertices + static_cast<std::size_t>(first) * r.stride,
                                       r.stride);
        }
    }
    if (material != nullptr) material->Restore(view);
}

}  // namespace Prelk::Game::Battle::Vfx
