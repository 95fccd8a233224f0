// Particle drawing: the record's blend, alpha-test, depth and sampler states, one quad (six
// vertices) per live particle written into the command stream's inline data, one user-pointer
// triangle list per node (several when the vertices outgrow one inline block), and the filtered
// draw that shows outlines and overrides colours for inspection.
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/afx_command_buffer.h"
#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_node.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Eva {
namespace {

constexpr uint32_t kTriangleList = 4;
constexpr uint32_t kLineList = 2;
constexpr int32_t kDebugLinesProgram = 48;
// The render view's public programs of particles drawn without a material set: colour, and
// texture times colour.
constexpr int32_t kOwnColourProgram = 1;
constexpr int32_t kOwnTexturedProgram = 3;
constexpr uint32_t kDebugSubGroup = 11;
// Vertices start on a cache line: the pairs' 32-byte stores then never straddle two.
constexpr uint32_t kVertexAlignment = 64;
// The room of one inline block, less its header and the most its alignment can pad.
constexpr uint32_t kInlineBytes = (Afx::kMaxCommandWords - 1 - kVertexAlignment / 4) * 4;
constexpr int kCornerOrder[6] = {0, 1, 2, 2, 1, 3};

uint32_t BlendWord(const uint8_t* record, int32_t kind, bool lowRez) {
    if ((EmeU32(record, kEmeRecordFlagsOffset) & EmeParticleFlag::kBlend) == 0) return kEmBlendOff;
    switch (EmeS32(record, static_cast<uint32_t>(EmeGetParticleLayout(kind).blend))) {
        case 50:
            return lowRez ? 0x06210625u : kEmBlendAlpha;
        case 162:
            return lowRez ? 0x02210225u : kEmBlendAdd;
        case 674:
            return kEmBlendSubtract;
        default:
            return kEmBlendOff;
    }
}

// Device address modes of the record's codes (1 clamp, 2 wrap, 4 mirror); 0 for another code.
uint32_t AddressMode(uint8_t code) {
    switch (code) {
        case 1:
            return 3;
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return 0;
    }
}
uint32_t FilterMode(uint8_t code) {
    return code == 1 ? kEmFilterPoint : (code == 2 ? kEmFilterLinear : 0);
}

EmVector4 Row(const EmMatrix& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f};
}
EmVector4 Madd(const EmVector4& a, const EmVector4& b, float s) {
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, 1.0f};
}


// What every quad of one node's draw shares, read from the record and the draw context once:
// the particle loop then touches only its particle (the record is bytes, so every store into the
// vertex stream would otherwise make the compiler read the record's fields again).
struct QuadFrame {
    QuadFrame(const EmEffectDrawContext& c, const uint8_t* record, int32_t kind)
        : context(c), kind(kind) {
        const EmeParticleLayout& layout = EmeGetParticleLayout(kind);
        camera = Row(c.invWv, 3);
        right = Row(c.invWv, 0);
        up = Row(c.invWv, 1);
        depth = EmeF32(record, static_cast<uint32_t>(layout.depthOffset));
        bend = EmeF32(record, static_cast<uint32_t>(layout.bend));
        toCamera = EmFx::Scale(EmFx::Normalize3(Row(c.invWv, 2)), -1.0f);
        heading = c.heading;
        headingSpeed = c.headingSpeed;
        screenScale = c.screenScale;
    }
    const EmEffectDrawContext& context;
    int32_t kind;
    bool screenScale;
    float depth, bend, headingSpeed;
    EmVector4 camera, right, up, toCamera, heading;
};

// The four corners (position, colour) of a particle's quad and, when Lit, their normals.
template <bool Lit>
[[gnu::always_inline]] inline void BuildCorners(const QuadFrame& f, EmVector4 corners[4], uint32_t colors[4],
                         EmVector4 normals[4], const EmEffectParticle& p) {
    const EmVector4 camera = f.camera;
    const EmVector4 P{p.position.x, p.position.y, p.position.z, 1.0f};
    const EmVector4 n = EmFx::Normalize3(EmFx::Sub(P, camera));
    EmVector4 Q = P;
    if (f.screenScale) {
        const EmEffectDrawContext& c = f.context;
        EmVector4 s = EmFx::Transform(P, c.wvp);
        s.x *= (s.w * c.screen[0] - 1.0f) * c.screen[3] + 1.0f;
        Q = EmFx::Transform(s, c.invWvp);
        if (Q.w != 0.0f && std::isfinite(Q.w)) Q = EmFx::Scale(Q, 1.0f / Q.w);
        Q.w = 1.0f;
    }
    Q = Madd(Q, n, f.depth);
    EmVector4 R = f.right, U = f.up;
    for (int i = 0; i < 4; ++i) colors[i] = p.color;
    switch (f.kind) {
        case kEmeStretched: {
            const EmVector4 v = EmFx::Normalize3({p.velocity.x, p.velocity.y, p.velocity.z, 0});
            const EmVector4 e = EmFx::Normalize3(EmFx::Cross(v, EmFx::Sub(Q, camera)));
            const EmVector4 far = Madd(Q, v, p.size4);
            const EmVector4 S = EmFx::Scale(f.heading, f.headingSpeed * p.size4);
            corners[0] = Madd(Madd(far, e, -p.height), S, 1.0f);
            corners[1] = Madd(Madd(far, e, p.height), S, 1.0f);
            corners[2] = Madd(Q, e, -p.width);
            corners[3] = Madd(Q, e, p.width);
            colors[0] = colors[1] = p.farColor;
            break;
        }
        case kEmeOriented: {
            const float local[4][2] = {{-p.width, p.height},
                                       {p.width, p.height},
                                       {-p.width, -p.height},
                                       {p.width, -p.height}};
            EmMatrix birth;
            birth.SetIdentity();
            for (int r = 0; r < 3; ++r) {
                birth.m[r][0] = p.birthRotation[r].x;
                birth.m[r][1] = p.birthRotation[r].y;
                birth.m[r][2] = p.birthRotation[r].z;
            }
            for (int i = 0; i < 4; ++i) {
                const EmVector4 o =
                    EmFx::Rotate(EmFx::Rotate({local[i][0], local[i][1], 0, 0}, p.matrix), birth);
                corners[i] = Madd(Q, o, 1.0f);
            }
            break;
        }
        default: {
            if (f.kind == kEmeRotating) {
                const float ca = std::cos(p.angle), sa = std::sin(p.angle);
                const EmVector4 r2 = Madd(EmFx::Scale(R, ca), U, sa);
                const EmVector4 u2 = Madd(EmFx::Scale(U, ca), R, -sa);
                R = r2;
                U = u2;
            }
            const EmVector4 F = EmFx::Scale(R, p.width), G = EmFx::Scale(U, p.height);
            const EmVector4 S = EmFx::Scale(f.heading, f.headingSpeed * p.height);
            corners[0] = Madd(Madd(Madd(Q, F, -1.0f), G, 1.0f), S, 1.0f);
            corners[1] = Madd(Madd(Madd(Q, F, 1.0f), G, 1.0f), S, 1.0f);
            corners[2] = Madd(Madd(Q, F, -1.0f), G, -1.0f);
            corners[3] = Madd(Madd(Q, F, 1.0f), G, -1.0f);
            break;
        }
    }
    if constexpr (Lit) {
        const EmVector4 centre = EmFx::Scale(
            EmFx::Add(EmFx::Add(corners[0], corners[1]), EmFx::Add(corners[2], corners[3])), 0.25f);
        for (int i = 0; i < 4; ++i) {
            EmVector4 o = EmFx::Normalize3(EmFx::Sub(corners[i], centre));
            o = Madd(f.toCamera, o, f.bend);
            normals[i] = EmFx::Normalize3({o.x, o.y, o.z, 0.0f});
        }
    }
}

// Writes the quads of `count` particles from `p` in one vertex layout (position, the normal when
// Lit, colour, the texture coordinates when Textured); `filter` is the filtered draw's settings,
// null for the plain draw. Returns the next particle.
template <bool Lit, bool Textured>
EmEffectParticle* WriteQuads(uint8_t* out, EmEffectParticle* p, uint32_t count,
                             const QuadFrame& f, const EmEffectDrawSettings* filter) {
    for (uint32_t n = 0; n < count && p != nullptr; ++n, p = p->next) {
        EmVector4 corners[4], normals[4];
        uint32_t colors[4];
        BuildCorners<Lit>(f, corners, colors, normals, *p);
        if (filter != nullptr) {
            if (filter->flags & EmDrawSetting::kShrink) {
                const EmVector4 centre = EmFx::Scale(
                    EmFx::Add(EmFx::Add(corners[0], corners[1]), EmFx::Add(corners[2], corners[3])),
                    0.25f);
                for (EmVector4& k : corners)
                    k = Madd(k, EmFx::Sub(centre, k), 1.0f - filter->shrink);
            }
            if (filter->flags & EmDrawSetting::kOverride) {
                for (uint32_t& k : colors) k = filter->overrideColor;
            } else if (filter->flags & EmDrawSetting::kDebugColors) {
                for (uint32_t& k : colors) k = filter->debugColors[f.kind - kEmeBillboard];
            }
        }
        const float uv[4][2] = {{p->rect[0], p->rect[1]},
                                {p->rect[2], p->rect[1]},
                                {p->rect[0], p->rect[3]},
                                {p->rect[2], p->rect[3]}};
        // Each value stored straight into the stream: assembling a vertex in memory and copying
        // it would read back as one wide word what was just stored as narrow ones, which
        // stalls.
        auto put = [&out](const void* value) {
            std::memcpy(out, value, 4);
            out += 4;
        };
        // Called with constants, so the corners stay in registers.
        auto vertex = [&](int corner) {
            put(&corners[corner].x);
            put(&corners[corner].y);
            put(&corners[corner].z);
            if constexpr (Lit) {
                put(&normals[corner].x);
                put(&normals[corner].y);
                put(&normals[corner].z);
            }
            put(&colors[corner]);
            if constexpr (Textured) {
                put(&uv[corner][0]);
                put(&uv[corner][1]);
            }
        };
        static_assert(kCornerOrder[0] == 0 && kCornerOrder[1] == 1 && kCornerOrder[2] == 2 &&
                      kCornerOrder[3] == 2 && kCornerOrder[4] == 1 && kCornerOrder[5] == 3);
        vertex(0);
        vertex(1);
        vertex(2);
        vertex(2);
        vertex(1);
        vertex(3);
    }
    return p;
}
#if defined(__SSE2__)
// P + normalise(d) x depth over x, y, z, as BuildCorners moves a quad's centre (d = P - camera;
// a d of length 0 is used as it is).
inline __m128 OffsetTowardsCamera(__m128 P, __m128 d, __m128 depth, __m128 one) {
    const __m128 sq = _mm_mul_ps(d, d);
    const __m128 dot =
        _mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, 1)), _mm_shuffle_ps(sq, sq, 2));
    const __m128 length = _mm_sqrt_ss(dot);
    __m128 normal = d;
    if (_mm_cvtss_f32(length) != 0.0f) {
        const __m128 k = _mm_div_ss(one, length);
        normal = _mm_mul_ps(d, _mm_shuffle_ps(k, k, 0));
    }
    return _mm_add_ps(P, _mm_mul_ps(normal, depth));
}

// A flat quad's centre, moved toward the camera by the depth offset, and its right and up axes,
// turned by the particle's angle when the quads rotate.
[[gnu::always_inline]] inline void FlatQuadFrame(const EmEffectParticle* p, __m128 camera,
                                                 __m128 right, __m128 up, __m128 depth,
                                                 bool noDepth, bool rotating, __m128* Q,
                                                 __m128* R, __m128* U) {
    const __m128 P = _mm_loadu_ps(&p->position.x);
    // n = normalise(P - camera) over x, y, z; unchanged when its length is 0.
    const __m128 d = _mm_sub_ps(P, camera);
    // Without a depth offset, n x 0 is a zero with the sign of n, which is the sign of d,
    // whenever d is finite (its length may still overflow or vanish: n is then d x 0 or d):
    // d x 0 is that zero, and the square root and division are not needed.
    const __m128 signedZero = _mm_mul_ps(d, _mm_setzero_ps());
    if (noDepth && (_mm_movemask_ps(_mm_cmpunord_ps(signedZero, signedZero)) & 7) == 0) {
        *Q = _mm_add_ps(P, signedZero);
    } else {
        *Q = OffsetTowardsCamera(P, d, depth, _mm_set_ss(1.0f));
    }
    *R = right;
    *U = up;
    if (rotating) {
        const __m128 ca = _mm_set1_ps(std::cos(p->angle));
        const __m128 sa = _mm_set1_ps(std::sin(p->angle));
        const __m128 r2 = _mm_add_ps(_mm_mul_ps(right, ca), _mm_mul_ps(up, sa));
        const __m128 u2 =
            _mm_add_ps(_mm_mul_ps(up, ca), _mm_mul_ps(right, _mm_xor_ps(sa, _mm_set1_ps(-0.0f))));
        *R = r2;
        *U = u2;
    }
}

// The plain draw of camera-facing quads (plain and rotating, unlit, not screen-scaled) four
// floats at a time. Every lane does the arithmetic BuildCorners does for its component, in the
// same order, so the vertices are the same bits; what it saves is the per-component work and
// stores: a vertex pair leaves as three 16-byte stores ('E') or two vertices as two ('A').
template <bool Textured>
EmEffectParticle* WriteFlatQuads(uint8_t* out, EmEffectParticle* p, uint32_t count,
                                 const QuadFrame& f) {
    auto load = [](const EmVector4& v) { return _mm_loadu_ps(&v.x); };
    const __m128 camera = load(f.camera), right = load(f.right), up = load(f.up);
    const __m128 heading = load(f.heading);
    const __m128 depth = _mm_set1_ps(f.depth);
    uint32_t depthBits = 0;
    std::memcpy(&depthBits, &f.depth, sizeof depthBits);
    const bool noDepth = depthBits == 0;  // +0 only: -0 would turn the zeros' signs
    const bool rotating = f.kind == kEmeRotating;
    for (uint32_t n = 0; n < count && p != nullptr; ++n, p = p->next) {
        __m128 Q, R, U;
        FlatQuadFrame(p, camera, right, up, depth, noDepth, rotating, &Q, &R, &U);
        const __m128 F = _mm_mul_ps(R, _mm_set1_ps(p->width));
        const __m128 G = _mm_mul_ps(U, _mm_set1_ps(p->height));
        const __m128 S = _mm_mul_ps(heading, _mm_set1_ps(f.headingSpeed * p->height));
        const __m128 minusF = _mm_sub_ps(Q, F), plusF = _mm_add_ps(Q, F);
        const __m128 c0 = _mm_add_ps(_mm_add_ps(minusF, G), S);
        const __m128 c1 = _mm_add_ps(_mm_add_ps(plusF, G), S);
        const __m128 c2 = _mm_sub_ps(minusF, G), c3 = _mm_sub_ps(plusF, G);
        const __m128 color = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(p->color)));
        // (z, colour, ...) and (x, y, z, colour) of each corner, in named registers: arrays of
        // them would go through the stack.
        const __m128 zc0 = _mm_unpackhi_ps(c0, color), zc1 = _mm_unpackhi_ps(c1, color);
        const __m128 zc2 = _mm_unpackhi_ps(c2, color), zc3 = _mm_unpackhi_ps(c3, color);
        const __m128 xyzc0 = _mm_shuffle_ps(c0, zc0, _MM_SHUFFLE(1, 0, 1, 0));
        const __m128 xyzc1 = _mm_shuffle_ps(c1, zc1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m128 xyzc2 = _mm_shuffle_ps(c2, zc2, _MM_SHUFFLE(1, 0, 1, 0));
        auto store = [&out](__m128 v) {
            _mm_storeu_ps(reinterpret_cast<float*>(out), v);
            out += 16;
        };
        if constexpr (Textured) {
            // u0 v0 u1 v1: corner 0 takes (u0, v0), 1 (u1, v0), 2 (u0, v1), 3 (u1, v1).
            const __m128 rect = _mm_loadu_ps(p->rect);
            // Vertices a and b as x y z c u v x y z c u v.
#define PRELK_EFFECT_PAIR(a, ua, va, b, ub, vb)                   \
    store(xyzc##a);                                               \
    store(_mm_shuffle_ps(rect, c##b, _MM_SHUFFLE(1, 0, va, ua))); \
    store(_mm_shuffle_ps(zc##b, rect, _MM_SHUFFLE(vb, ub, 1, 0)));
            PRELK_EFFECT_PAIR(0, 0, 1, 1, 2, 1)
            PRELK_EFFECT_PAIR(2, 0, 3, 2, 0, 3)
            PRELK_EFFECT_PAIR(1, 2, 1, 3, 2, 3)
#undef PRELK_EFFECT_PAIR
        } else {
            const __m128 xyzc3 = _mm_shuffle_ps(c3, zc3, _MM_SHUFFLE(1, 0, 1, 0));
            store(xyzc0);
            store(xyzc1);
            store(xyzc2);
            store(xyzc2);
            store(xyzc1);
            store(xyzc3);
        }
    }
    return p;
}

#if defined(__x86_64__)
// The same quads for processors with the three-operand encoding and lane blends: a vertex's
// position and colour come together in one blend instead of two shuffles, and the width, height
// and colour in one load. Every lane still does the arithmetic WriteFlatQuads does, in the same
// order, so the vertices are the same bits.
template <bool Textured>
[[gnu::target("avx")]] EmEffectParticle* WriteFlatQuadsAvx(uint8_t* out, EmEffectParticle* p,
                                                         uint32_t count, const QuadFrame& f) {
    const __m128 camera = _mm_loadu_ps(&f.camera.x), right = _mm_loadu_ps(&f.right.x);
    const __m128 up = _mm_loadu_ps(&f.up.x), heading = _mm_loadu_ps(&f.heading.x);
    const __m128 depth = _mm_set1_ps(f.depth), headingSpeed = _mm_set1_ps(f.headingSpeed);
    uint32_t depthBits = 0;
    std::memcpy(&depthBits, &f.depth, sizeof depthBits);
    const bool noDepth = depthBits == 0;  // +0 only: -0 would turn the zeros' signs
    const bool rotating = f.kind == kEmeRotating;
    static_assert(offsetof(EmEffectParticle, height) == offsetof(EmEffectParticle, width) + 4 &&
                  offsetof(EmEffectParticle, color) == offsetof(EmEffectParticle, width) + 8);
    for (uint32_t n = 0; n < count && p != nullptr; ++n, p = p->next) {
        __m128 Q, R, U;
        FlatQuadFrame(p, camera, right, up, depth, noDepth, rotating, &Q, &R, &U);
        // Width, height, colour and angle.
        const __m128 sizes = _mm_loadu_ps(&p->width);
        const __m128 height = _mm_shuffle_ps(sizes, sizes, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 F = _mm_mul_ps(R, _mm_shuffle_ps(sizes, sizes, _MM_SHUFFLE(0, 0, 0, 0)));
        const __m128 G = _mm_mul_ps(U, height);
        const __m128 S = _mm_mul_ps(heading, _mm_mul_ps(headingSpeed, height));
        const __m128 color = _mm_shuffle_ps(sizes, sizes, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 minusF = _mm_sub_ps(Q, F), plusF = _mm_add_ps(Q, F);
        // x, y, z and colour of each corner.
        const __m128 v0 = _mm_blend_ps(_mm_add_ps(_mm_add_ps(minusF, G), S), color, 8);
        const __m128 v1 = _mm_blend_ps(_mm_add_ps(_mm_add_ps(plusF, G), S), color, 8);
        const __m128 v2 = _mm_blend_ps(_mm_sub_ps(minusF, G), color, 8);
        const __m128 v3 = _mm_blend_ps(_mm_sub_ps(plusF, G), color, 8);
        auto* to = reinterpret_cast<float*>(out);
        if constexpr (Textured) {
            // u0 v0 u1 v1: corner 0 takes (u0, v0), 1 (u1, v0), 2 (u0, v1), 3 (u1, v1).
            const __m128 rect = _mm_loadu_ps(p->rect);
            // Vertices a and b as x y z c u v x y z c u v.
#define PRELK_EFFECT_PAIR(at, a, ua, va, b, ub, vb)                                      \
    _mm_storeu_ps(to + (at), v##a);                                                      \
    _mm_storeu_ps(to + (at) + 4, _mm_shuffle_ps(rect, v##b, _MM_SHUFFLE(1, 0, va, ua))); \
    _mm_storeu_ps(to + (at) + 8, _mm_shuffle_ps(v##b, rect, _MM_SHUFFLE(vb, ub, 3, 2)));
            PRELK_EFFECT_PAIR(0, 0, 0, 1, 1, 2, 1)
            PRELK_EFFECT_PAIR(12, 2, 0, 3, 2, 0, 3)
            PRELK_EFFECT_PAIR(24, 1, 2, 1, 3, 2, 3)
#undef PRELK_EFFECT_PAIR
            out += 144;
        } else {
            _mm_storeu_ps(to, v0);
            _mm_storeu_ps(to + 4, v1);
            _mm_storeu_ps(to + 8, v2);
            _mm_storeu_ps(to + 12, v2);
            _mm_storeu_ps(to + 16, v1);
            _mm_storeu_ps(to + 20, v3);
            out += 96;
        }
    }
    return p;
}

// Two four-float halves as one register, the first in the low half.
[[gnu::target("avx"), gnu::always_inline]] inline __m256 Pair(__m128 first, __m128 second) {
    return _mm256_set_m128(second, first);
}

// The textured quads two particles at a time, one in each half of the eight-float registers: each
// lane does the arithmetic WriteFlatQuadsAvx does for its particle, in the same order, and the
// pair's 288 bytes leave as nine 32-byte stores. A pair with a depth offset or a component that
// is not finite goes through the one-at-a-time writer.
[[gnu::target("avx")]] EmEffectParticle* WriteTexturedQuadPairs(uint8_t* out, EmEffectParticle* p,
                                                              uint32_t count, const QuadFrame& f) {
    const __m128 camera4 = _mm_loadu_ps(&f.camera.x), right4 = _mm_loadu_ps(&f.right.x);
    const __m128 up4 = _mm_loadu_ps(&f.up.x), heading4 = _mm_loadu_ps(&f.heading.x);
    const __m256 camera = Pair(camera4, camera4), right = Pair(right4, right4);
    const __m256 up = Pair(up4, up4), heading = Pair(heading4, heading4);
    const __m256 headingSpeed = _mm256_set1_ps(f.headingSpeed);
    uint32_t depthBits = 0;
    std::memcpy(&depthBits, &f.depth, sizeof depthBits);
    const bool rotating = f.kind == kEmeRotating;
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    uint32_t n = 0;
    while (depthBits == 0 && n + 2 <= count && p != nullptr && p->next != nullptr) {
        EmEffectParticle* a = p;
        EmEffectParticle* b = p->next;
        const __m256 P = Pair(_mm_loadu_ps(&a->position.x), _mm_loadu_ps(&b->position.x));
        const __m256 d = _mm256_sub_ps(P, camera);
        const __m256 signedZero = _mm256_mul_ps(d, _mm256_setzero_ps());
        if ((_mm256_movemask_ps(_mm256_cmp_ps(signedZero, signedZero, _CMP_UNORD_Q)) & 0x77) != 0) {
            // The one-at-a-time writer takes the first; the second pairs with the one after.
            p = WriteFlatQuadsAvx<true>(out, p, 1, f);
            out += 144;
            ++n;
            continue;
        }
        const __m256 Q = _mm256_add_ps(P, signedZero);
        __m256 R = right, U = up;
        if (rotating) {
            const __m256 ca = Pair(_mm_set1_ps(std::cos(a->angle)), _mm_set1_ps(std::cos(b->angle)));
            const __m256 sa = Pair(_mm_set1_ps(std::sin(a->angle)), _mm_set1_ps(std::sin(b->angle)));
            const __m256 r2 = _mm256_add_ps(_mm256_mul_ps(R, ca), _mm256_mul_ps(U, sa));
            const __m256 u2 =
                _mm256_add_ps(_mm256_mul_ps(U, ca), _mm256_mul_ps(R, _mm256_xor_ps(sa, signBit)));
            R = r2;
            U = u2;
        }
        const __m256 sizes = Pair(_mm_loadu_ps(&a->width), _mm_loadu_ps(&b->width));
        const __m256 height = _mm256_permute_ps(sizes, _MM_SHUFFLE(1, 1, 1, 1));
        const __m256 F = _mm256_mul_ps(R, _mm256_permute_ps(sizes, _MM_SHUFFLE(0, 0, 0, 0)));
        const __m256 G = _mm256_mul_ps(U, height);
        const __m256 S = _mm256_mul_ps(heading, _mm256_mul_ps(headingSpeed, height));
        const __m256 color = _mm256_permute_ps(sizes, _MM_SHUFFLE(2, 2, 2, 2));
        const __m256 minusF = _mm256_sub_ps(Q, F), plusF = _mm256_add_ps(Q, F);
        const __m256 v0 = _mm256_blend_ps(_mm256_add_ps(_mm256_add_ps(minusF, G), S), color, 0x88);
        const __m256 v1 = _mm256_blend_ps(_mm256_add_ps(_mm256_add_ps(plusF, G), S), color, 0x88);
        const __m256 v2 = _mm256_blend_ps(_mm256_sub_ps(minusF, G), color, 0x88);
        const __m256 v3 = _mm256_blend_ps(_mm256_sub_ps(plusF, G), color, 0x88);
        const __m256 rect = Pair(_mm_loadu_ps(a->rect), _mm_loadu_ps(b->rect));
#define PRELK_EFFECT_PIECES(a, ua, va, b, ub, vb)                       \
    v##a, _mm256_shuffle_ps(rect, v##b, _MM_SHUFFLE(1, 0, va, ua)), \
        _mm256_shuffle_ps(v##b, rect, _MM_SHUFFLE(vb, ub, 3, 2))
        const __m256 piece[9] = {PRELK_EFFECT_PIECES(0, 0, 1, 1, 2, 1),
                                 PRELK_EFFECT_PIECES(2, 0, 3, 2, 0, 3),
                                 PRELK_EFFECT_PIECES(1, 2, 1, 3, 2, 3)};
#undef PRELK_EFFECT_PIECES
        auto* to = reinterpret_cast<float*>(out);
        // The first's pieces 0 to 7, its piece 8 beside the second's 0, the second's 1 to 8.
        _mm256_storeu_ps(to, _mm256_permute2f128_ps(piece[0], piece[1], 0x20));
        _mm256_storeu_ps(to + 8, _mm256_permute2f128_ps(piece[2], piece[3], 0x20));
        _mm256_storeu_ps(to + 16, _mm256_permute2f128_ps(piece[4], piece[5], 0x20));
        _mm256_storeu_ps(to + 24, _mm256_permute2f128_ps(piece[6], piece[7], 0x20));
        _mm256_storeu_ps(to + 32, _mm256_blend_ps(piece[8], piece[0], 0xF0));
        _mm256_storeu_ps(to + 40, _mm256_permute2f128_ps(piece[1], piece[2], 0x31));
        _mm256_storeu_ps(to + 48, _mm256_permute2f128_ps(piece[3], piece[4], 0x31));
        _mm256_storeu_ps(to + 56, _mm256_permute2f128_ps(piece[5], piece[6], 0x31));
        _mm256_storeu_ps(to + 64, _mm256_permute2f128_ps(piece[7], piece[8], 0x31));
        out += 288;
        n += 2;
        p = b->next;
    }
    return WriteFlatQuadsAvx<true>(out, p, count - n, f);
}
#endif
#endif

}  // namespace

uint32_t EmEffectParticles::GetStride() const {
    switch (word3) {
        case 'E':
            return 24;
        case 'C':
            return 28;
        case 'G':
            return 36;
        default:
            return 16;
    }
}

int32_t EmEffectParticles::GetVertexFormat() const {
    switch (word3) {
        case 'E':
            return 4;
        case 'C':
            return 11;
        case 'G':
            return 14;
        default:
            return 1;
    }
}

void EmEffectParticles::SetupDraw(EmRenderView* view, bool lowRez) {
    EmRenderState* rs = view->GetRenderState();
    const uint32_t rf = EmeU32(record, kEmeRecordFlagsOffset);
    rs->SetBlendState(0, BlendWord(record, kind, lowRez));
    rs->SetAlphaTestEnable((rf & EmeParticleFlag::kAlphaTest) ? 1 : 0);
    rs->SetDepthState((rf & EmeParticleFlag::kDepthTest) ? 1 : 0,
                      (rf & EmeParticleFlag::kNoDepthWrite) ? 0 : 1);
    EmTextureList* textures =
        (view->viewFlags & kEmViewTextureOverride) != 0 ? view->overrideTextureList : nullptr;
    if ((rf & EmeParticleFlag::kTextured) == 0 || textures == nullptr) return;
    const EmeParticleLayout& L = EmeGetParticleLayout(kind);
    const int32_t count = EmeS16(record, static_cast<uint32_t>(L.samplerCount));
    for (int32_t i = 0; i < count && i < 2; ++i) {
        const uint8_t* s = record + L.samplers + i * kEmeSamplerSize;
        const uint32_t minF = FilterMode(s[2]), magF = FilterMode(s[3]);
        const uint32_t u = AddressMode(s[4]), v = AddressMode(s[5]);
        if (minF == 0 || magF == 0 || u == 0 || v == 0) return;
        rs->SetSamplerAddress(static_cast<uint32_t>(i), u, v);
        rs->SetSamplerFilter(static_cast<uint32_t>(i), minF, magF, kEmFilterLinear, 1);
        // An index beyond the list binds nothing.
        if (const EmTexture* t = textures->GetTexture(s[0]))
            t->Bind(view, static_cast<uint32_t>(i));
    }
}

void EmEffectParticles::UseOwnProgram(EmRenderView* view) const {
    // Vertices with texture coordinates take the texture the set-up bound when the effect has
    // its texture list; the others, and textured ones without a list, their colours alone.
    const bool textured = (word3 == 'E' || word3 == 'G') &&
                          (EmeU32(record, kEmeRecordFlagsOffset) & EmeParticleFlag::kTextured) != 0 &&
                          (view->viewFlags & kEmViewTextureOverride) != 0 &&
                          view->overrideTextureList != nullptr;
    view->UseShader(textured ? kOwnTexturedProgram : kOwnColourProgram);
    view->GetShaderGlobals()->UploadWVP();
}

void EmEffectParticles::BuildQuad(EmVector4 corners[4], uint32_t colors[4], EmVector4 normals[4],
                                  const EmEffectDrawContext& c, const EmEffectParticle& p) const {
    const QuadFrame frame(c, record, kind);
    if (normals != nullptr)
        BuildCorners<true>(frame, corners, colors, normals, p);
    else
        BuildCorners<false>(frame, corners, colors, nullptr, p);
}

EmEffectParticle* EmEffectParticles::WriteVertices(uint8_t* out, EmEffectParticle* p,
                                                   uint32_t count,
                                                   const EmEffectDrawContext& context,
                                                   bool filtered) {
    const QuadFrame frame(context, record, kind);
    const EmEffectDrawSettings* filter = filtered ? &context.settings : nullptr;
#if defined(__SSE2__)
    if (!filtered && !frame.screenScale && (kind == kEmeBillboard || kind == kEmeRotating)) {
#if defined(__x86_64__)
        static const bool avx = __builtin_cpu_supports("avx");
        if (avx && word3 == 'E') return WriteTexturedQuadPairs(out, p, count, frame);
        if (avx && word3 == 'A') return WriteFlatQuadsAvx<false>(out, p, count, frame);
#endif
        if (word3 == 'E') return WriteFlatQuads<true>(out, p, count, frame);
        if (word3 == 'A') return WriteFlatQuads<false>(out, p, count, frame);
    }
#endif
    switch (word3) {
        case 'E':
            return WriteQuads<false, true>(out, p, count, frame, filter);
        case 'C':
            return WriteQuads<true, false>(out, p, count, frame, filter);
        case 'G':
            return WriteQuads<true, true>(out, p, count, frame, filter);
        default:
            return WriteQuads<false, false>(out, p, count, frame, filter);
    }
}

void EmEffectParticles::Draw(EmEffectDrawContext& context) {
    EmRenderView* view = context.view;
    if (view != nullptr && !IsFinished() && live.count > 0) {
        SetupDraw(view, context.lowRez);
        if (context.ownPrograms) UseOwnProgram(view);
        EmRenderState* rs = view->GetRenderState();
        const uint32_t stride = GetStride();
        const uint32_t perBlock = kInlineBytes / (6 * stride);
        EmEffectParticle* p = live.head;
        for (uint32_t left = live.count; left > 0 && p != nullptr;) {
            const uint32_t n = left < perBlock ? left : perBlock;
            auto* out = static_cast<uint8_t*>(rs->AllocCommandData(n * 6 * stride, kVertexAlignment));
            if (out == nullptr) break;
            p = WriteVertices(out, p, n, context, false);
            EmVertexFormatTable::GetInstance()->Apply(view, GetVertexFormat());
            rs->DrawPrimitiveUP(kTriangleList, 2 * n, out, stride);
            left -= n;
        }
    }
    EmEffectNode::Draw(context);
}

void EmEffectParticles::DrawFiltered(EmEffectDrawContext& context) {
    EmRenderView* view = context.view;
    const EmEffectDrawSettings& st = context.settings;
    const uint32_t kindBit = 1u << (kind - kEmeBillboard);
    if (view != nullptr && !IsFinished() && (st.kindMask & kindBit) != 0) {
        EmRenderState* rs = view->GetRenderState();
        SetupDraw(view, context.lowRez);
        if ((st.flags & EmDrawSetting::kKeepBlend) == 0) rs->SetBlendState(0, kEmBlendOff);
        if ((st.flags & EmDrawSetting::kKeepTextures) == 0) {
            rs->SetTexture(0, nullptr);
            rs->SetTexture(1, nullptr);
        }
        const uint32_t stride = GetStride();
        const uint32_t perBlock = kInlineBytes / (6 * stride);
        if ((st.flags & EmDrawSetting::kParticles) && live.count > 0) {
            EmEffectParticle* p = live.head;
            for (uint32_t left = live.count; left > 0 && p != nullptr;) {
                const uint32_t n = left < perBlock ? left : perBlock;
                auto* out = static_cast<uint8_t*>(rs->AllocCommandData(n * 6 * stride, kVertexAlignment));
                if (out == nullptr) break;
                p = WriteVertices(out, p, n, context, true);
                EmVertexFormatTable::GetInstance()->Apply(view, GetVertexFormat());
                rs->DrawPrimitiveUP(kTriangleList, 2 * n, out, stride);
                left -= n;
            }
        }
        if ((st.flags & EmDrawSetting::kOutlines) && live.count > 0) {
            rs->PushSortKey();
            rs->SetSortLayer(3);
            rs->SetSortGroup(rs->GetPassGroup(0));
            rs->SetSortSubGroup(kDebugSubGroup);
            rs->SetSortOrder(0);
            rs->ApplySortKey();
            rs->SetBlendState(0, kEmBlendOff);
            rs->SetAlphaTestEnable(0);
            rs->SetDepthState(0, 0);
            EmDrawSetWorld(view, 1, nullptr);
            if (const EmShaderProgram* program =
                    EmShaderTable::GetInstance()->GetProgram(kDebugLinesProgram))
                program->Apply(view);
            const uint32_t linePerBlock = kInlineBytes / (8 * sizeof(EmColorVertex));
            EmEffectParticle* p = live.head;
            for (uint32_t left = live.count; left > 0 && p != nullptr;) {
                const uint32_t n = left < linePerBlock ? left : linePerBlock;
                auto* out = static_cast<EmColorVertex*>(
                    rs->AllocCommandData(n * 8 * static_cast<uint32_t>(sizeof(EmColorVertex)), 16));
                if (out == nullptr) break;
                for (uint32_t i = 0; i < n && p != nullptr; ++i, p = p->next) {
                    EmVector4 corners[4];
                    uint32_t colors[4];
                    BuildQuad(corners, colors, nullptr, context, *p);
                    uint32_t color = colors[0];
                    if (st.flags & EmDrawSetting::kOverride)
                        color = st.overrideColor;
                    else if (st.flags & EmDrawSetting::kDebugColors)
                        color = st.debugColors[kind - kEmeBillboard];
                    const int edges[8] = {0, 1, 1, 3, 3, 2, 2, 0};
                    for (int e = 0; e < 8; ++e)
                        out[i * 8 + e] = {corners[edges[e]].x, corners[edges[e]].y,
                                          corners[edges[e]].z, color};
                }
                EmVertexFormatTable::GetInstance()->Apply(view, 1);
                rs->DrawPrimitiveUP(kLineList, 4 * n, out, sizeof(EmColorVertex));
                left -= n;
            }
            rs->PopSortKey();
            rs->ApplySortKey();
        }
    }
    EmEffectNode::DrawFiltered(context);
}

}  // namespace Prelk::Eva
