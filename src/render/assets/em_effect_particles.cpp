// Particle systems: a particle's birth from the spawn values of its emitter, its ageing, motion,
// size, colour and texture animation, death emission into the sub-system, and the modifiers of
// the record applied to every live particle.
#include <cmath>
#include <utility>

#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_node.h"

namespace Prelk::Eva {
namespace {

constexpr float kTurn = 6.2831855f;

const uint8_t* Sampler(const uint8_t* record, const EmeParticleLayout& l, int32_t i) {
    return record + l.samplers + i * kEmeSamplerSize;
}

void SwapU(float r[4]) {
    std::swap(r[0], r[2]);
}
void SwapV(float r[4]) {
    std::swap(r[1], r[3]);
}

uint32_t LerpColor(uint32_t from, uint32_t to, float t) {
    uint32_t out = 0;
    const float s = 1.0f - t;
    for (int shift = 0; shift < 32; shift += 8) {
        const float p = static_cast<float>((from >> shift) & 0xFFu);
        const float q = static_cast<float>((to >> shift) & 0xFFu);
        float c = p * s + q * t;
        c = c > 0.0f ? (c > 255.0f ? 255.0f : c) : 0.0f;  // NaN too
        out |= static_cast<uint32_t>(c) << shift;
    }
    return out;
}

uint32_t ScaleAlpha(uint32_t color, int32_t alpha) {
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
    const EmeParticleLayout& L = EmeGetParticleLayout(kind);
    const uint32_t rf = EmeU32(record, kEmeRecordFlagsOffset);
    float life = EmeF32(record, static_cast<uint32_t>(L.lifetime));
    if (life > 0.001f) {
    } else if (life < -0.001f) {
        life = 3.4028235e38f;
    } else {
        life = 0.0f;
    }
    p->age += context.frameStep;
    if (p->age <= 0.0f) return 0;
    if (p->age >= life) return 2;
    const float dt = context.secondsPerStep;
    p->position.x += dt * p->velocity.x;
    p->position.y += dt * p->velocity.y;
    p->position.z += dt * p->velocity.z;
    p->position.w = 1.0f;
    const float t = life >= 3.4028235e38f ? 0.0f : p->age / life;
    const float s = context.scale;
    auto w = [&](int32_t at, float k) {
        return Lerp(EmeF32(record, static_cast<uint32_t>(at)),
                    EmeF32(record, static_cast<uint32_t>(at) + 4), t) *
               s * k;
    };
    if (kind == kEmeOriented) {
        const float h = p->spinSpeed * dt * 0.5f;
        const float sh = std::sin(h);
        const EmMatrix spin = EmFx::FromQuaternion(p->spinAxis.x * sh, p->spinAxis.y * sh,
                                                   p->spinAxis.z * sh, std::cos(h));
        EmMatrixMultiply(p->matrix, spin, p->matrix);
    }
    if (kind == kEmeStretched) {
        p->size4 = w(L.length, 1.0f);
        p->width = w(L.width, 1.0f);
        p->height = w(L.height, 1.0f);
        p->color = ScaleAlpha(LerpColor(EmeU32(record, static_cast<uint32_t>(L.nearColor)),
                                        EmeU32(record, static_cast<uint32_t>(L.nearColor) + 4), t),
                              context.alpha);
        p->farColor =
            ScaleAlpha(LerpColor(EmeU32(record, static_cast<uint32_t>(L.nearColor) + 8),
                                 EmeU32(record, static_cast<uint32_t>(L.nearColor) + 12), t),
                       context.alpha);
    } else {
        p->width = w(L.width, p->sizeFactor);
        p->height = w(L.height, p->sizeFactor);
        p->color = ScaleAlpha(LerpColor(EmeU32(record, static_cast<uint32_t>(L.color)),
                                        EmeU32(record, static_cast<uint32_t>(L.color) + 4), t),
                              context.alpha);
        if (kind == kEmeRotating) {
            p->angle += p->angularSpeed * dt;
            if (p->keyIndex < 0) p->keyIndex = 0;
        }
    }
    const int32_t keys = EmeKeyCount(record);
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
            p->keyTime += context.frameStep;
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
        if (flags & kEmNodeMirror) {
            SwapU(p->rect);
            SwapU(p->rect2);
        }
    } else if (rf & EmeParticleFlag::kScroll) {
        float* rects[2] = {p->rect, p->rect2};
        for (int r = 0; r < 2; ++r) {
            const uint8_t* sampler = Sampler(record, L, r);
            float us = EmeF32(sampler, 24), vs = EmeF32(sampler, 28);
            if (p->flags & kEmParticleFlipU) us = -us;
            if (flags & kEmNodeMirror) us = -us;
            if (p->flags & kEmParticleFlipV) vs = -vs;
            rects[r][0] += us * dt;
            rects[r][2] += us * dt;
            rects[r][1] += vs * dt;
            rects[r][3] += vs * dt;
        }
    }
    return 1;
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
        for (EmEffectParticle* p = live.head; p != nullptr;) {
            EmEffectParticle* following = p->next;
            if (AdvanceParticle(p, context) == 2) {
                live.Remove(p);
                EmitDeath(p, context);
            }
            p = following;
        }
        for (EmEffectParticle* p = live.head; p != nullptr; p = p->next)
            EmEffectModifier::ApplyAll(p->position, p->velocity, block, record, context);
    }
    UpdateChildren(context);
}

}  // namespace Prelk::Eva
