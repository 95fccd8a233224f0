// Particle systems: a particle's birth from the spawn values of its emitter, its ageing, motion,
// size, colour and texture animation, death emission into the sub-system, and the modifiers of
// the record applied to every live particle.
#include <cmath>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_node.h"

namespace Prelk::Eva {
namespace {

constexpr float kTurn = 6.2831855f;
// Modifiers under one system that its update applies during the ageing walk; more take a walk
// of their own.
constexpr int32_t kMaxMergedModifiers = 8;

const uint8_t* Sampler(const uint8_t* record, const EmeParticleLayout& l, int32_t i) {
    return record + l.samplers + i * kEmeSamplerSize;
}

void SwapU(float r[4]) {
    std::swap(r[0], r[2]);
}
void SwapV(float r[4]) {
    std::swap(r[1], r[3]);
}

uint32_t ScaleAlpha(uint32_t color, int32_t alpha) {
    // The usual full alpha leaves the colour as it is (x * 256 >> 8 is x).
    if (alpha == 256) return color;
    const int64_t a = (static_cast<int64_t>(alpha) * static_cast<int64_t>(color >> 24)) >> 8;
    const uint32_t clamped = a < 0 ? 0u : (a > 255 ? 255u : static_cast<uint32_t>(a));
    return (color & 0x00FFFFFFu) | clamped << 24;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

EmVector4 RandomAxis(EmEffectContext& c) {
    const float r1 = c.R(), r2 = c.R(), r3 = c.R();
    EmVector4 v = EmFx::Normalize3({r1 - 0.5f, r2 - 0.5f, r3 - 0.5f, 0.0f});
    if (EmFx::Length3(v) == 0.0f) v = {0, 1, 0, 0};
    return v;
}

EmMatrix AxisAngle(const EmVector4& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return EmFx::FromQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}


// What ageing every particle of one update shares, read from the record and the context once
// (the record is bytes: every store into a particle would otherwise make the compiler read its
// fields again). Only the fields of the node's kind are read.
struct AgeFrame {
    AgeFrame(const uint8_t* record, int32_t kind, uint32_t nodeFlags, const EmEffectContext& c)
        : record(record), kind(kind), nodeFlags(nodeFlags) {
        const EmeParticleLayout& L = EmeGetParticleLayout(kind);
        layout = &L;
        rf = EmeU32(record, kEmeRecordFlagsOffset);
        life = EmeF32(record, static_cast<uint32_t>(L.lifetime));
        if (life > 0.001f) {
        } else if (life < -0.001f) {
            life = 3.4028235e38f;
        } else {
            life = 0.0f;
        }
        frameStep = c.frameStep;
        dt = c.secondsPerStep;
        scale = c.scale;
        alpha = c.alpha;
        auto pair = [&](int32_t at, float out[2]) {
            out[0] = EmeF32(record, static_cast<uint32_t>(at));
            out[1] = EmeF32(record, static_cast<uint32_t>(at) + 4);
        };
        pair(L.width, width);
        pair(L.height, height);
        if (kind == kEmeStretched) {
            pair(L.length, length);
            near.Set(EmeU32(record, static_cast<uint32_t>(L.nearColor)),
                     EmeU32(record, static_cast<uint32_t>(L.nearColor) + 4));
            far.Set(EmeU32(record, static_cast<uint32_t>(L.nearColor) + 8),
                    EmeU32(record, static_cast<uint32_t>(L.nearColor) + 12));
        } else {
            near.Set(EmeU32(record, static_cast<uint32_t>(L.color)),
                     EmeU32(record, static_cast<uint32_t>(L.color) + 4));
        }
        keys = EmeKeyCount(record);
    }

    // The channels of a colour ramp's two ends as floats.
    struct Ramp {
        alignas(16) float from[4];
        alignas(16) float to[4];
        void Set(uint32_t a, uint32_t b) {
            for (int i = 0; i < 4; ++i) {
                from[i] = static_cast<float>((a >> (8 * i)) & 0xFFu);
                to[i] = static_cast<float>((b >> (8 * i)) & 0xFFu);
            }
        }
        // Each channel blended by t, clamped to a byte and cut to an integer.
        uint32_t At(float t) const {
#if defined(__SSE2__)
            // The four channels side by side, each lane computing what the loop below does
            // (the maximum against 0 also turns NaN into 0).
            const __m128 c = _mm_add_ps(_mm_mul_ps(_mm_load_ps(from), _mm_set1_ps(1.0f - t)),
                                        _mm_mul_ps(_mm_load_ps(to), _mm_set1_ps(t)));
            const __m128 clamped =
                _mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(255.0f));
            const __m128i bytes = _mm_cvttps_epi32(clamped);
            const __m128i words = _mm_packs_epi32(bytes, bytes);
            return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
            uint32_t out = 0;
            const float s = 1.0f - t;
            for (int i = 0; i < 4; ++i) {
                float c = from[i] * s + to[i] * t;
                c = c > 0.0f ? (c > 255.0f ? 255.0f : c) : 0.0f;  // NaN too
                out |= static_cast<uint32_t>(c) << (8 * i);
            }
            return out;
#endif
        }
    };

    const uint8_t* record;
    const EmeParticleLayout* layout;
    int32_t kind;
    uint32_t nodeFlags;
    uint32_t rf;
    float life, frameStep, dt, scale;
    int32_t alpha;
    float width[2], height[2], length[2] = {};
    Ramp near, far{};
    int32_t keys;
};

float Widen(const float ends[2], float t, float s, float k) {
    return Lerp(ends[0], ends[1], t) * s * k;
}

// Whether a system's particles age the plain way: camera-facing quads (plain or rotating) with
// no keyframes and no scrolling, so the ageing walk can leave those branches out.
bool AgesPlainly(const AgeFrame& f) {
    return (f.kind == kEmeBillboard || f.kind == kEmeRotating) &&
           !((f.rf & EmeParticleFlag::kKeyframes) && f.keys > 0) &&
           (f.rf & EmeParticleFlag::kScroll) == 0;
}

// 0 pending, 1 alive, 2 dead. Inlined into the update's walk, where the frame stays in
// registers. Plain: AgesPlainly(f) holds.
template <bool Plain = false>
[[gnu::always_inline]] inline int32_t Age(const AgeFrame& f, EmEffectParticle* p) {
    const EmeParticleLayout& L = *f.layout;
    const uint8_t* record = f.record;
    const uint32_t rf = f.rf;
    const float life = f.life;
    p->age += f.frameStep;
    if (p->age <= 0.0f) return 0;
    if (p->age >= life) return 2;
    const float dt = f.dt;
#if defined(__SSE2__)
    _mm_storeu_ps(&p->position.x,
                  _mm_add_ps(_mm_loadu_ps(&p->position.x),
                             _mm_mul_ps(_mm_set1_ps(dt), _mm_loadu_ps(&p->velocity.x))));
#else
    p->position.x += dt * p->velocity.x;
    p->position.y += dt * p->velocity.y;
    p->position.z += dt * p->velocity.z;
#endif
    p->position.w = 1.0f;
    const float t = life >= 3.4028235e38f ? 0.0f : p->age / life;
    const float s = f.scale;
    if (!Plain && f.kind == kEmeOriented) {
        const float h = p->spinSpeed * dt * 0.5f;
        const float sh = std::sin(h);
        const EmMatrix spin = EmFx::FromQuaternion(p->spinAxis.x * sh, p->spinAxis.y * sh,
                                                   p->spinAxis.z * sh, std::cos(h));
        EmMatrixMultiply(p->matrix, spin, p->matrix);
    }
    if (!Plain && f.kind == kEmeStretched) {
        p->size4 = Widen(f.length, t, s, 1.0f);
        p->width = Widen(f.width, t, s, 1.0f);
        p->height = Widen(f.height, t, s, 1.0f);
        p->color = ScaleAlpha(f.near.At(t), f.alpha);
        p->farColor = ScaleAlpha(f.far.At(t), f.alpha);
    } else {
        p->width = Widen(f.width, t, s, p->sizeFactor);
        p->height = Widen(f.height, t, s, p->sizeFactor);
        p->color = ScaleAlpha(f.near.At(t), f.alpha);
        if (f.kind == kEmeRotating) {
            p->angle += p->angularSpeed * dt;
            if (p->keyIndex < 0) p->keyIndex = 0;
        }
    }
    if constexpr (Plain) return 1;
    const int32_t keys = f.keys;
    if ((rf & EmeParticleFlag::kKeyframes) && keys > 0) {
        if (p->keyIndex >= keys || p->keyIndex < 0) p->keyIndex = 0;
        auto duration = [&](int32_t i) {
            return EmeF32(record, static_cast<uint32_t>(L.keys) + i * kEmeKeyframeSize);
        };
        if ((p->flags & kEmParticleKeysEnded) == 0) {
            while (duration(p->keyIndex) <= p->keyTime) {
                p->keyTime -= duration(p->keyIndex);
                if (p->keyIndex + 1 < keys) {
                    ++p->keyIndex;
                } else if (rf & EmeParticleFlag::kLoop) {
                    p->keyIndex = 0;
                    break;
                } else {
                    p->flags |= kEmParticleKeysEnded;
                    break;
                }
            }
            p->keyTime += f.frameStep;
        }
        const uint32_t k = static_cast<uint32_t>(L.keys) + p->keyIndex * kEmeKeyframeSize + 4;
        for (int i = 0; i < 4; ++i) p->rect[i] = p->rect2[i] = EmeF32(record, k + 4 * i);
        if (p->flags & kEmParticleFlipU) {
            SwapU(p->rect);
            SwapU(p->rect2);
        }
        if (p->flags & kEmParticleFlipV) {
            SwapV(p->rect);
            SwapV(p->rect2);
        }
        if (f.nodeFlags & kEmNodeMirror) {
            SwapU(p->rect);
            SwapU(p->rect2);
        }
    } else if (rf & EmeParticleFlag::kScroll) {
        float* rects[2] = {p->rect, p->rect2};
        for (int r = 0; r < 2; ++r) {
            const uint8_t* sampler = Sampler(record, L, r);
            float us = EmeF32(sampler, 24), vs = EmeF32(sampler, 28);
            if (p->flags & kEmParticleFlipU) us = -us;
            if (f.nodeFlags & kEmNodeMirror) us = -us;
            if (p->flags & kEmParticleFlipV) vs = -vs;
            rects[r][0] += us * dt;
            rects[r][2] += us * dt;
            rects[r][1] += vs * dt;
            rects[r][3] += vs * dt;
        }
    }
    return 1;
}

#if defined(__SSE2__)
// What ageing a plainly ageing system's particles several at a time shares, broadcast once per
// walk instead of once per run.
struct PlainAgeing {
    explicit PlainAgeing(const AgeFrame& f)
        : frameStep(_mm_set1_ps(f.frameStep)),
          life(_mm_set1_ps(f.life)),
          scale(_mm_set1_ps(f.scale)),
          widthFrom(_mm_set1_ps(f.width[0])),
          widthSpan(_mm_set1_ps(f.width[1] - f.width[0])),
          heightFrom(_mm_set1_ps(f.height[0])),
          heightSpan(_mm_set1_ps(f.height[1] - f.height[0])),
          dt(_mm_set1_ps(f.dt)),
          endless(f.life >= 3.4028235e38f),
          rotating(f.kind == kEmeRotating),
          alpha(f.alpha) {
        for (int c = 0; c < 4; ++c) {
            from[c] = _mm_set1_ps(f.near.from[c]);
            to[c] = _mm_set1_ps(f.near.to[c]);
        }
    }
    __m128 frameStep, life, scale, widthFrom, widthSpan, heightFrom, heightSpan, dt;
    __m128 from[4], to[4];
    bool endless, rotating;
    int32_t alpha;
};

// Writes what Age<true> writes into each of the particles from the lanes' ages, sizes and
// colours; then the position and the angle.
template <int N, bool Rotating, bool FullAlpha>
[[gnu::always_inline]] inline void StoreAged(const PlainAgeing& a, EmEffectParticle* const q[N],
                                             const float age[N], const float width[N],
                                             const float height[N], const uint32_t color[N]) {
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i) {
        EmEffectParticle* p = q[i];
        p->age = age[i];
        _mm_storeu_ps(&p->position.x, _mm_add_ps(_mm_loadu_ps(&p->position.x),
                                                 _mm_mul_ps(a.dt, _mm_loadu_ps(&p->velocity.x))));
        p->position.w = 1.0f;
        p->width = width[i];
        p->height = height[i];
        p->color = FullAlpha ? color[i] : ScaleAlpha(color[i], a.alpha);
        if (Rotating) {
            p->angle += p->angularSpeed * _mm_cvtss_f32(a.dt);
            if (p->keyIndex < 0) p->keyIndex = 0;
        }
    }
}

// Ages four live particles of a plainly ageing system side by side when all four stay alive
// (ages, lifetime fractions, sizes and colours four at a time); false, with nothing changed, when
// one of them is still pending or dies, for the one-by-one walk to take them. Each lane computes
// what Age<true> does for its particle, in the same order, so the particles get the same bits.
template <bool Rotating, bool FullAlpha>
[[gnu::always_inline]] inline bool AgeFourPlainly(const PlainAgeing& a,
                                                  EmEffectParticle* const q[4]) {
    const __m128 ages =
        _mm_add_ps(_mm_setr_ps(q[0]->age, q[1]->age, q[2]->age, q[3]->age), a.frameStep);
    // A NaN age is neither: it lives on, as in Age.
    const __m128 notAlive =
        _mm_or_ps(_mm_cmple_ps(ages, _mm_setzero_ps()), _mm_cmpge_ps(ages, a.life));
    if (_mm_movemask_ps(notAlive) != 0) return false;
    const __m128 t = a.endless ? _mm_setzero_ps() : _mm_div_ps(ages, a.life);
    const __m128 k =
        _mm_setr_ps(q[0]->sizeFactor, q[1]->sizeFactor, q[2]->sizeFactor, q[3]->sizeFactor);
    // Lerp(a, b, t) x s x k, as Widen has it.
    auto widen = [&](__m128 from, __m128 span) {
        return _mm_mul_ps(_mm_mul_ps(_mm_add_ps(from, _mm_mul_ps(span, t)), a.scale), k);
    };
    // The ramp's colour at each particle's fraction, a channel at a time over the four, as
    // Ramp::At has it for one: blended, clamped to a byte (NaN to 0) and cut to an integer.
    const __m128 rest = _mm_sub_ps(_mm_set1_ps(1.0f), t);
    auto channel = [&](int c) {
        const __m128 blend = _mm_add_ps(_mm_mul_ps(a.from[c], rest), _mm_mul_ps(a.to[c], t));
        const __m128 clamped =
            _mm_min_ps(_mm_max_ps(blend, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        return _mm_cvttps_epi32(clamped);
    };
    const __m128i colors = _mm_or_si128(
        _mm_or_si128(channel(0), _mm_slli_epi32(channel(1), 8)),
        _mm_or_si128(_mm_slli_epi32(channel(2), 16), _mm_slli_epi32(channel(3), 24)));
    alignas(16) float age[4], width[4], height[4];
    alignas(16) uint32_t color[4];
    _mm_store_ps(age, ages);
    _mm_store_ps(width, widen(a.widthFrom, a.widthSpan));
    _mm_store_ps(height, widen(a.heightFrom, a.heightSpan));
    _mm_store_si128(reinterpret_cast<__m128i*>(color), colors);
    StoreAged<4, Rotating, FullAlpha>(a, q, age, width, height, color);
    return true;
}

// The first n particles from p in list order, as far as the list goes; the count found.
template <int N>
[[gnu::always_inline]] inline int TakeRun(EmEffectParticle* p, EmEffectParticle* q[N]) {
    int n = 0;
#pragma GCC unroll 8
    for (; n < N && p != nullptr; ++n, p = p->next) q[n] = p;
    return n;
}

// The merged modifiers (which draw no random numbers and move only their own particle, so
// following each run's ageing changes nothing) on a run that aged.
template <int N>
[[gnu::always_inline]] inline void ModifyRun(EmEffectParticle* const q[N],
                                             const uint8_t* const* modifiers,
                                             int32_t modifierCount, EmEffectContext& context) {
    if (modifierCount == 0) return;
    for (int i = 0; i < N; ++i) {
        for (int32_t m = 0; m < modifierCount; ++m)
            EmEffectModifier::Apply(q[i]->position, q[i]->velocity, modifiers[m], context);
    }
}

// One of the four forms of Runs for the system: rotating or not, at full alpha or not.
template <template <bool, bool> class Runs>
EmEffectParticle* AgeRunsOfKind(const AgeFrame& f, EmEffectParticle* p,
                                const uint8_t* const* modifiers, int32_t modifierCount,
                                EmEffectContext& context) {
    const PlainAgeing a(f);
    if (a.rotating)
        return a.alpha == 256 ? Runs<true, true>::Age(a, p, modifiers, modifierCount, context)
                              : Runs<true, false>::Age(a, p, modifiers, modifierCount, context);
    return a.alpha == 256 ? Runs<false, true>::Age(a, p, modifiers, modifierCount, context)
                          : Runs<false, false>::Age(a, p, modifiers, modifierCount, context);
}

// Ages runs of four from p while all four of a run live on, each run then moved by the merged
// modifiers; returns the first particle of the run it stopped at, null at the end of the list.
// The caller takes that run one by one.
template <bool Rotating, bool FullAlpha>
struct RunsOfFour {
    static EmEffectParticle* Age(const PlainAgeing& a, EmEffectParticle* p,
                                 const uint8_t* const* modifiers, int32_t modifierCount,
                                 EmEffectContext& context) {
        while (p != nullptr) {
            EmEffectParticle* q[4];
            if (TakeRun<4>(p, q) < 4 || !AgeFourPlainly<Rotating, FullAlpha>(a, q)) return p;
            ModifyRun<4>(q, modifiers, modifierCount, context);
            p = q[3]->next;
        }
        return nullptr;
    }
};

#if defined(__x86_64__)
[[gnu::target("avx"), gnu::always_inline]] inline __m256 Both(__m128 v) {
    return _mm256_set_m128(v, v);
}

// Eight at a time, for processors with eight-float registers: as AgeFourPlainly, each lane the
// arithmetic of its particle in the same order.
template <bool Rotating, bool FullAlpha>
[[gnu::target("avx"), gnu::always_inline]] inline bool AgeEightPlainly(
    const PlainAgeing& a, EmEffectParticle* const q[8]) {
    const __m256 life = Both(a.life);
    const __m256 ages = _mm256_add_ps(
        _mm256_setr_ps(q[0]->age, q[1]->age, q[2]->age, q[3]->age, q[4]->age, q[5]->age,
                       q[6]->age, q[7]->age),
        Both(a.frameStep));
    const __m256 notAlive = _mm256_or_ps(_mm256_cmp_ps(ages, _mm256_setzero_ps(), _CMP_LE_OS),
                                         _mm256_cmp_ps(ages, life, _CMP_GE_OS));
    if (_mm256_movemask_ps(notAlive) != 0) return false;
    const __m256 t = a.endless ? _mm256_setzero_ps() : _mm256_div_ps(ages, life);
    const __m256 k = _mm256_setr_ps(q[0]->sizeFactor, q[1]->sizeFactor, q[2]->sizeFactor,
                                    q[3]->sizeFactor, q[4]->sizeFactor, q[5]->sizeFactor,
                                    q[6]->sizeFactor, q[7]->sizeFactor);
    const __m256 scale = Both(a.scale);
    const __m256 width = _mm256_mul_ps(
        _mm256_mul_ps(_mm256_add_ps(Both(a.widthFrom), _mm256_mul_ps(Both(a.widthSpan), t)),
                      scale),
        k);
    const __m256 height = _mm256_mul_ps(
        _mm256_mul_ps(_mm256_add_ps(Both(a.heightFrom), _mm256_mul_ps(Both(a.heightSpan), t)),
                      scale),
        k);
    const __m256 rest = _mm256_sub_ps(_mm256_set1_ps(1.0f), t);
    __m128i colors[2];
    {
        __m256i channels[4];
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            const __m256 blend = _mm256_add_ps(_mm256_mul_ps(Both(a.from[c]), rest),
                                               _mm256_mul_ps(Both(a.to[c]), t));
            const __m256 clamped = _mm256_min_ps(_mm256_max_ps(blend, _mm256_setzero_ps()),
                                                 _mm256_set1_ps(255.0f));
            channels[c] = _mm256_cvttps_epi32(clamped);
        }
        // Bytes into words a half at a time (whole-register integer shifts need AVX2).
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            __m128i half[4];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
                half[c] = h == 0 ? _mm256_castsi256_si128(channels[c])
                                 : _mm256_extractf128_si256(channels[c], 1);
            colors[h] = _mm_or_si128(
                _mm_or_si128(half[0], _mm_slli_epi32(half[1], 8)),
                _mm_or_si128(_mm_slli_epi32(half[2], 16), _mm_slli_epi32(half[3], 24)));
        }
    }
    alignas(32) float age[8], widths[8], heights[8];
    alignas(32) uint32_t color[8];
    _mm256_store_ps(age, ages);
    _mm256_store_ps(widths, width);
    _mm256_store_ps(heights, height);
    _mm_store_si128(reinterpret_cast<__m128i*>(color), colors[0]);
    _mm_store_si128(reinterpret_cast<__m128i*>(color + 4), colors[1]);
    StoreAged<8, Rotating, FullAlpha>(a, q, age, widths, heights, color);
    return true;
}

// Runs of eight, a run of four where eight do not all live on; as RunsOfFour otherwise.
template <bool Rotating, bool FullAlpha>
struct RunsOfEight {
    [[gnu::target("avx")]] static EmEffectParticle* Age(const PlainAgeing& a, EmEffectParticle* p,
                                                        const uint8_t* const* modifiers,
                                                        int32_t modifierCount,
                                                        EmEffectContext& context) {
        while (p != nullptr) {
            EmEffectParticle* q[8];
            const int n = TakeRun<8>(p, q);
            if (n == 8 && AgeEightPlainly<Rotating, FullAlpha>(a, q)) {
                ModifyRun<8>(q, modifiers, modifierCount, context);
                p = q[7]->next;
            } else if (n >= 4 && AgeFourPlainly<Rotating, FullAlpha>(a, q)) {
                ModifyRun<4>(q, modifiers, modifierCount, context);
                p = q[3]->next;
            } else {
                return p;
            }
        }
        return nullptr;
    }
};

#endif

// Runs of eight where the processor has eight-float registers, of four otherwise.
EmEffectParticle* AgeRunsPlainly(const AgeFrame& f, EmEffectParticle* p,
                                 const uint8_t* const* modifiers, int32_t modifierCount,
                                 EmEffectContext& context) {
#if defined(__x86_64__)
    static const bool eight = __builtin_cpu_supports("avx");
    if (eight) return AgeRunsOfKind<RunsOfEight>(f, p, modifiers, modifierCount, context);
#endif
    return AgeRunsOfKind<RunsOfFour>(f, p, modifiers, modifierCount, context);
}
#endif
}  // namespace

bool EmEffectParticles::Init(EmEffectContext& context) {
    if (!EmEffectNode::Init(context)) return false;
    if (!EmeIsParticles(kind)) return false;
    const uint32_t recordFlags = EmeU32(record, kEmeRecordFlagsOffset);
    word3 = (recordFlags & EmeParticleFlag::kTextured) ? 'E' : 'A';
    if (EmeU32(block, kEmeFlagsOffset) & kEmeFlagLit) word3 += 2;
    EmEffectContext sub = context;
    sub.creation = static_cast<uint8_t>(context.creation | kEmCreateBare | kEmCreateSubSystem);
    for (uint32_t at = EmeU32(record, kEmeChildOffset); at != 0;) {
        const uint8_t* child = block + at;
        if (EmeIsParticles(EmeKind(child))) {
            sub.record = child;
            EmEffectNode* node = pools->CreateNode(sub);
            if (node == nullptr) {
                ReleaseAll();
                return false;
            }
            children.Append(node);
            break;
        }
        at = EmeU32(child, kEmeSiblingOffset);
    }
    if (context.creation & kEmCreateSubSystem) flags |= kEmNodeSubSystem;
    if ((context.creation & kEmCreateBare) == 0) {
        // Placed directly in the effect: one particle, and the node ends when it dies.
        flags |= kEmNodeStop;
        Spawn(context);
    }
    return true;
}

bool EmEffectParticles::Spawn(EmEffectContext& context) {
    if (pools == nullptr) return false;
    if (IsFinished()) return true;
    EmEffectParticle* p = pools->AllocParticle();
    if (p == nullptr) return false;
    InitParticle(p, context);
    if (p->age < 0.0f)
        pending.Append(p);
    else
        live.Append(p);
    return true;
}

void EmEffectParticles::InitParticle(EmEffectParticle* p, EmEffectContext& context) {
    const EmeParticleLayout& L = EmeGetParticleLayout(kind);
    const uint32_t rf = EmeU32(record, kEmeRecordFlagsOffset);
    const float lifetime = EmeF32(record, static_cast<uint32_t>(L.lifetime));
    if (lifetime < 0.0f) flags |= kEmNodeEndless;
    p->flags = 0;
    p->age = -EmeF32(record, static_cast<uint32_t>(L.delay)) - context.frameStep;
    p->position = EmFx::Add(
        EmFx::Add(EmFx::Transform(EmFx::ReadVector3(record, kEmePositionOffset,
                                                    EmeF32(record, kEmePositionOffset + 12)),
                                  context.world),
                  context.spawnPosition),
        context.sourcePosition);
    p->position.w = 1.0f;
    p->sourcePosition = context.sourcePosition;
    p->sourcePosition.w = 1.0f;
    p->velocity = EmFx::Add(
        EmFx::Scale(context.sourceVelocity, EmeF32(record, static_cast<uint32_t>(L.factor))),
        context.spawnVelocity);
    p->velocity.w = 1.0f;
    p->matrix.SetIdentity();
    p->angle = p->angularSpeed = p->keyTime = p->spinSpeed = 0.0f;
    p->keyIndex = 0;
    p->spinAxis = {0, 0, 0, 0};
    const EmMatrix worldRotation = EmFx::RotationOf(context.world);
    for (int i = 0; i < 3; ++i)
        p->birthRotation[i] = {worldRotation.m[i][0], worldRotation.m[i][1], worldRotation.m[i][2],
                               0.0f};
    auto sizes = [&]() {
        const float f = context.R() * EmeF32(record, static_cast<uint32_t>(L.sizeBase) + 4) +
                        EmeF32(record, static_cast<uint32_t>(L.sizeBase));
        p->width = EmeF32(record, static_cast<uint32_t>(L.width)) * f;
        p->height = EmeF32(record, static_cast<uint32_t>(L.height)) * f;
        p->sizeFactor = f;
        p->size4 = 0.0f;
        p->color = EmeU32(record, static_cast<uint32_t>(L.color));
        p->farColor = p->color;
    };
    switch (kind) {
        case kEmeBillboard:
            sizes();
            break;
        case kEmeRotating: {
            sizes();
            const uint32_t t = static_cast<uint32_t>(L.turn);
            p->angle = context.R() * EmeF32(record, t + 4) + EmeF32(record, t);
            if (flags & kEmNodeFlip) {
                p->angle = -p->angle;
                p->flags |= kEmParticleFlipped;
            }
            if (rf & EmeParticleFlag::kRandomTurn) {
                if (context.Word() & 0x10000u)
                    p->flags |= kEmParticleFlipped;
                else
                    p->flags &= ~kEmParticleFlipped;
            }
            p->angularSpeed = EmeF32(record, t + 8);
            if (p->flags & kEmParticleFlipped) p->angularSpeed = -p->angularSpeed;
            break;
        }
        case kEmeStretched:
            p->size4 = EmeF32(record, static_cast<uint32_t>(L.length));
            p->width = EmeF32(record, static_cast<uint32_t>(L.width));
            p->height = EmeF32(record, static_cast<uint32_t>(L.height));
            p->sizeFactor = 1.0f;
            p->color = EmeU32(record, static_cast<uint32_t>(L.nearColor));
            p->farColor = EmeU32(record, static_cast<uint32_t>(L.nearColor) + 8);
            break;
        case kEmeOriented: {
            if (rf & EmeParticleFlag::kRandomTurn) {
                const EmVector4 axis = RandomAxis(context);
                p->matrix = AxisAngle(axis, context.R() * kTurn);
            } else {
                p->matrix = EmFx::FromQuaternion(record, static_cast<uint32_t>(L.quaternion));
            }
            const uint32_t s = static_cast<uint32_t>(L.spin);
            p->spinSpeed = EmeF32(record, s + 12);
            p->spinAxis = (rf & EmeParticleFlag::kRandomSpin) ? RandomAxis(context)
                                                              : EmFx::ReadVector3(record, s, 0.0f);
            sizes();
            break;
        }
        default:
            break;
    }
    // Texture rectangles.
    const int32_t keys = EmeKeyCount(record);
    if ((rf & EmeParticleFlag::kKeyframes) && keys > 0) {
        if (rf & EmeParticleFlag::kRandomFirstKey)
            p->keyIndex =
                static_cast<int32_t>((context.Word() >> 16) % static_cast<uint32_t>(keys));
        const uint32_t k = static_cast<uint32_t>(L.keys) + p->keyIndex * kEmeKeyframeSize + 4;
        for (int i = 0; i < 4; ++i) p->rect[i] = p->rect2[i] = EmeF32(record, k + 4 * i);
    } else if (rf & EmeParticleFlag::kFixedRects) {
        for (int i = 0; i < 4; ++i) {
            p->rect[i] = EmeF32(Sampler(record, L, 0), 8 + 4 * i);
            p->rect2[i] = EmeF32(Sampler(record, L, 1), 8 + 4 * i);
        }
    } else {
        const float unit[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (int i = 0; i < 4; ++i) p->rect[i] = p->rect2[i] = unit[i];
    }
    if ((rf & EmeParticleFlag::kFlipU) ||
        ((rf & EmeParticleFlag::kRandomFlipU) && (context.Word() & 0x10000u))) {
        SwapU(p->rect);
        SwapU(p->rect2);
        p->flags |= kEmParticleFlipU;
    }
    if ((rf & EmeParticleFlag::kFlipV) ||
        ((rf & EmeParticleFlag::kRandomFlipV) && (context.Word() & 0x10000u))) {
        SwapV(p->rect);
        SwapV(p->rect2);
        p->flags |= kEmParticleFlipV;
    }
    if (flags & kEmNodeMirror) {
        SwapU(p->rect);
        SwapU(p->rect2);
    }
    // A sub-system's particle takes on the flips of the particle it came from.
    if ((flags & kEmNodeSubSystem) && context.sourceRecord != nullptr &&
        EmeIsParticles(EmeKind(context.sourceRecord))) {
        const uint32_t sf = EmeU32(context.sourceRecord, kEmeRecordFlagsOffset);
        const uint32_t src = context.sourceFlags;
        if ((rf & sf & EmeParticleFlag::kRandomFlipU) && ((p->flags ^ src) & kEmParticleFlipU)) {
            SwapU(p->rect);
            SwapU(p->rect2);
            p->flags ^= kEmParticleFlipU;
        }
        if ((rf & sf & EmeParticleFlag::kRandomFlipV) && ((p->flags ^ src) & kEmParticleFlipV)) {
            SwapV(p->rect);
            SwapV(p->rect2);
            p->flags ^= kEmParticleFlipV;
        }
        if (kind == kEmeRotating && (rf & sf & EmeParticleFlag::kRandomTurn) &&
            ((p->flags ^ src) & kEmParticleFlipped)) {
            p->flags ^= kEmParticleFlipped;
            p->angularSpeed = -p->angularSpeed;
        }
    }
}

int32_t EmEffectParticles::AdvanceParticle(EmEffectParticle* p, EmEffectContext& context) {
    const AgeFrame frame(record, kind, flags, context);
    return Age(frame, p);
}

void EmEffectParticles::EmitDeath(EmEffectParticle* p, EmEffectContext& context) {
    if (children.head != nullptr) {
        EmEffectContext death = context;
        death.spawnPosition = {0, 0, 0, 1};
        death.spawnVelocity = {0, 0, 0, 1};
        death.sourcePosition = p->position;
        death.sourceVelocity = p->velocity;
        death.sourceFlags = p->flags;
        death.sourceRecord = record;
        for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->Spawn(death);
    }
    pools->FreeParticle(p);
}

void EmEffectParticles::Finish() {
    if (flags & kEmNodeEndless) flags |= kEmNodeFinished;
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->flags |= kEmNodeStop;
}

void EmEffectParticles::SetFlags(uint32_t mask, bool on) {
    const uint32_t before = flags;
    EmEffectNode::SetFlags(mask, on);
    if (kind == kEmeRotating && ((before ^ flags) & kEmNodeFlip) != 0) {
        for (EmEffectList<EmEffectParticle>* list : {&pending, &live})
            for (EmEffectParticle* p = list->head; p != nullptr; p = p->next)
                p->angularSpeed = -p->angularSpeed;
    }
}

void EmEffectParticles::Update(EmEffectContext& context) {
    if (IsFinished() && (flags & kEmNodeEndless)) {
        while (pending.head != nullptr) {
            EmEffectParticle* p = pending.head;
            pending.Remove(p);
            pools->FreeParticle(p);
        }
        while (live.head != nullptr) {
            EmEffectParticle* p = live.head;
            live.Remove(p);
            EmitDeath(p, context);
        }
        flags &= ~kEmNodeEndless;
    }
    if ((flags & kEmNodeStop) && GetCount() == 0) {
        flags |= kEmNodeFinished;
        for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->flags |= kEmNodeStop;
    } else {
        for (EmEffectParticle* p = pending.head; p != nullptr;) {
            EmEffectParticle* following = p->next;
            p->age += context.frameStep;
            if (p->age >= 0.0f) {
                pending.Remove(p);
                p->age -= context.frameStep;
                live.Append(p);
            }
            p = following;
        }
        const AgeFrame frame(record, kind, flags, context);
        // The modifiers move each particle on its own. Only a jitter draws random numbers, and
        // so do the births a death sets off: without a jitter the modifiers can follow each
        // particle's ageing at once, one walk over the particles instead of two, and every
        // random number is still drawn in the same order.
        const uint8_t* modifiers[kMaxMergedModifiers];
        int32_t modifierCount = 0;
        bool merged = true;
        for (uint32_t at = EmeU32(record, kEmeChildOffset); at != 0 && merged;) {
            const uint8_t* child = block + at;
            const int32_t childKind = EmeKind(child);
            if (EmeIsModifier(childKind)) {
                if (childKind == kEmeJitter || modifierCount == kMaxMergedModifiers)
                    merged = false;
                else
                    modifiers[modifierCount++] = child;
            }
            at = EmeU32(child, kEmeSiblingOffset);
        }
        auto walk = [&](auto plain) {
            // One particle; the one that followed it.
            auto one = [&](EmEffectParticle* p) {
                EmEffectParticle* following = p->next;
                if (Age<decltype(plain)::value>(frame, p) == 2) {
                    live.Remove(p);
                    EmitDeath(p, context);
                } else if (merged) {
                    for (int32_t m = 0; m < modifierCount; ++m)
                        EmEffectModifier::Apply(p->position, p->velocity, modifiers[m], context);
                }
                return following;
            };
            EmEffectParticle* p = live.head;
#if defined(__SSE2__)
            if constexpr (decltype(plain)::value) {
                // Runs of particles that all live on age side by side, their merged modifiers
                // following each run.
                const int32_t runModifiers = merged ? modifierCount : 0;
                while (p != nullptr) {
                    p = AgeRunsPlainly(frame, p, modifiers, runModifiers, context);
                    // A run with a pending or dying particle, or the last few.
                    for (int i = 0; i < 4 && p != nullptr; ++i) p = one(p);
                }
            }
#endif
            while (p != nullptr) p = one(p);
        };
        if (AgesPlainly(frame))
            walk(std::true_type{});
        else
            walk(std::false_type{});
        if (!merged) {
            for (EmEffectParticle* p = live.head; p != nullptr; p = p->next)
                EmEffectModifier::ApplyAll(p->position, p->velocity, block, record, context);
        }
    }
    UpdateChildren(context);
}

}  // namespace Prelk::Eva
