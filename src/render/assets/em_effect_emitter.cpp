// Emitters: an emitter's own moving state (age, position, velocity, matrix and its shape values),
// its emission into the child nodes at the rate of its record, the four shapes' spawn points and
// directions, and the wire shapes of the filtered draw.
#include <cmath>

#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_node.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_system.h"

namespace Prelk::Eva {
namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kTurn = 6.2831855f;
constexpr float kRingUnit = 9.58738e-05f;  // 2 pi / 65536
// The limit holds for one child in one update: Emit starts its count again at 0 for the next
// child.
constexpr uint32_t kMaxEmissionsPerUpdate = 4096;

// Shape values kept in the state's size fields.
float& RadiusA(EmEffectParticle* s) {
    // These accessors return references, so InitShape and Advance write the shape through them.
    // Since the fields are shared between shapes, the same field holds an angle for a cone and a
    // length for a rectangle.
    return s->width;
}  // sphere radius A, offsets A
float& RadiusB(EmEffectParticle* s) {
    return s->height;
}  // sphere radius B, offsets B
float& ShapeValue0(EmEffectParticle* s) {
    return s->sizeFactor;
}  // angle, width, tilt
float& ShapeValue1(EmEffectParticle* s) {
    return s->size4;
}  // depth, radius

}  // namespace

// Builds either a bare template or a live emitter. A template stops after the kind check, with no
// state and no children. A live one takes its state from the particle pool, so it competes with
// its own particles for room, and then makes a bare node for each child record.
bool EmEffectEmitter::Init(EmEffectContext& context) {
    if (!EmEffectNode::Init(context)) return false;
    if (!EmeIsEmitter(kind)) return false;
    if (context.creation & kEmCreateBare) return true;
    state = pools->AllocParticle();
    if (state == nullptr) {
        ReleaseAll();
        return false;
    }
    InitShape(context);
    EmEffectContext sub = context;
    // Children are made bare, which ends the recursion at one level: a child emitter gets its own
    // state and children when Spawn makes a live copy of it.
    sub.creation = static_cast<uint8_t>((context.creation & ~kEmCreateFollows) | kEmCreateBare);
    // Child and sibling offsets both count from the start of the block, and 0 ends the chain.
    for (uint32_t at = EmeU32(record, kEmeChildOffset); at != 0;) {
        const uint8_t* child = block + at;
        // Modifier records get no node. Update hands the block and record to ApplyAll instead.
        if (!EmeIsModifier(EmeKind(child))) {
            sub.record = child;
            EmEffectNode* node = pools->CreateNode(sub);
            if (node == nullptr) return false;
            children.Append(node);
        }
        at = EmeU32(child, kEmeSiblingOffset);
    }
    return true;
}

// Sets the start values from the record and the context. Lengths are multiplied by the effect's
// scale, angles are not.
void EmEffectEmitter::InitShape(EmEffectContext& context) {
    EmEffectParticle* s = state;
    // The extra step cancels the one Advance adds before its first test. With a delay of 10 and a
    // step of 1 the age starts at -11, reaches 0 on the 11th update and 1 on the 12th, the first
    // that emits.
    s->age = -EmeF32(record, EmeEmitter::kDelay) - context.frameStep;
    // The offset is turned and moved by the world matrix. The spawn point a parent emitter chose
    // in Place is relative to that parent, so the parent's position is added here.
    s->position = EmFx::Add(
        EmFx::Add(EmFx::Transform(EmFx::ReadVector3(record, kEmePositionOffset,
                                                    EmeF32(record, kEmePositionOffset + 12)),
                                  context.world),
                  context.spawnPosition),
        context.sourcePosition);
    // The additions sum w as well, so it is put back to 1 to keep this a point.
    s->position.w = 1.0f;
    // The record's factor says how much of the source's velocity is inherited; the velocity chosen
    // in Place is added in full.
    s->velocity =
        EmFx::Add(EmFx::Scale(context.sourceVelocity, EmeF32(record, EmeEmitter::kFactor)),
                  context.spawnVelocity);
    s->velocity.w = 1.0f;
    s->matrix = EmFx::FromQuaternion(record, EmeEmitter::kQuaternion);
    const float sc = context.scale;
    RadiusA(s) = EmeF32(record, EmeEmitter::kSizeA) * sc;
    RadiusB(s) = EmeF32(record, EmeEmitter::kSizeB) * sc;
    switch (kind) {
        case kEmeCone:
            ShapeValue0(s) = EmeF32(record, EmeEmitter::kShape0);
            break;
        case kEmeRectangle:
            ShapeValue0(s) = EmeF32(record, EmeEmitter::kShape0) * sc;
            ShapeValue1(s) = EmeF32(record, EmeEmitter::kShape1) * sc;
            break;
        case kEmeRing:
            ShapeValue0(s) = EmeF32(record, EmeEmitter::kShape0);
            ShapeValue1(s) = EmeF32(record, EmeEmitter::kShape1) * sc;
            break;
        default:
            break;
    }
}

// Moves the state on by one step. Returns 0 while the emitter still waits, 1 when it runs and may
// emit, and 2 when its lifetime is over.
int32_t EmEffectEmitter::Advance(EmEffectContext& context) {
    EmEffectParticle* s = state;
    s->age += context.frameStep;
    // An age of exactly 0 still counts as waiting. The test stands before the lifetime test, so
    // even a lifetime of 0 ends the emitter only once its age is positive.
    if (s->age <= 0.0f) return 0;
    const float lifetime = EmeF32(record, EmeEmitter::kLifetime);
    // A negative lifetime means no end. With a lifetime of 0 the first positive age returns 2, so
    // such an emitter finishes without emitting.
    if (lifetime >= 0.0f && s->age >= lifetime) return 2;
    // Motion and shape changes go by seconds, while age, delay, lifetime and rate go by frame
    // steps.
    const float dt = context.secondsPerStep;
    s->position.x += dt * s->velocity.x;
    s->position.y += dt * s->velocity.y;
    s->position.z += dt * s->velocity.z;
    s->position.w = 1.0f;
    const float sc = context.scale;
    // Read again from the record on each running step, so that a changed scale takes effect at
    // once.
    RadiusA(s) = EmeF32(record, EmeEmitter::kSizeA) * sc;
    RadiusB(s) = EmeF32(record, EmeEmitter::kSizeB) * sc;
    const float change0 = EmeF32(record, EmeEmitter::kShape0Change);
    const float change1 = EmeF32(record, EmeEmitter::kShape1Change);
    switch (kind) {
        case kEmeCone:
            ShapeValue0(s) += change0 * dt;
            break;
        case kEmeRectangle:
            // A changing rectangle adds to its current size, so it can't be read again from the
            // record without losing its growth. A constant one is read again and follows the
            // scale. One nonzero change puts both sides in the first group.
            if (change0 != 0.0f || change1 != 0.0f) {
                ShapeValue0(s) += change0 * dt;
                ShapeValue1(s) += change1 * dt;
            } else {
                ShapeValue0(s) = EmeF32(record, EmeEmitter::kShape0) * sc;
                ShapeValue1(s) = EmeF32(record, EmeEmitter::kShape1) * sc;
            }
            break;
        case kEmeRing:
            ShapeValue0(s) += change0 * dt;
            // The tilt is an angle and simply adds up; the radius follows the scale only while it
            // has no change of its own.
            if (change1 != 0.0f)
                ShapeValue1(s) += change1 * dt;
            else
                ShapeValue1(s) = EmeF32(record, EmeEmitter::kShape1) * sc;
            break;
        default:
            break;
    }
    return 1;
}

// Moves, emits and then applies the modifiers, in that order. Children are updated in every case,
// so particles already emitted live on after their emitter has finished.
void EmEffectEmitter::Update(EmEffectContext& context) {
    if (!IsFinished()) {
        if (flags & kEmNodeStop) {
            Finish();
        } else if (state != nullptr) {
            switch (Advance(context)) {
                case 1:
                    // A failed spawn, such as from a full pool, ends this emitter for good and
                    // skips its modifiers.
                    if (!Emit(context)) {
                        Finish();
                    } else {
                        // Runs after the emission, so what was spawned in this update started from
                        // the position and velocity before the modifiers changed them.
                        EmEffectModifier::ApplyAll(state->position, state->velocity, block, record,
                                                   context);
                    }
                    break;
                case 2:
                    Finish();
                    break;
                default:
                    break;
            }
        }
    }
    UpdateChildren(context);
}

// Each child keeps its own fraction of an emission in time. At a rate of 2.5 and a step of 1 the
// time goes to 2.5, emits 2 and keeps 0.5; the next update reaches 3.0 and emits 3. Returns false
// at the first failed spawn, leaving the remaining children without their turn.
bool EmEffectEmitter::Emit(EmEffectContext& context) {
    const float rate = EmeF32(record, EmeEmitter::kRate);
    const float maximum = EmeF32(record, EmeEmitter::kMaximum);
    for (EmEffectNode* child = children.head; child != nullptr; child = child->next) {
        child->time += rate * context.frameStep;
        for (uint32_t emitted = 0; child->time >= 1.0f; ++emitted) {
            // A rate too large to count down one by one: what is beyond one update's worth is
            // dropped (no child could take more than the pools hold anyway).
            if (emitted == kMaxEmissionsPerUpdate) {
                // Infinity less 1 is still infinity and its fmod is not a number, so a time that
                // is not finite starts again at 0. Otherwise the fraction is kept for the next
                // update.
                child->time = std::isfinite(child->time) ? std::fmod(child->time, 1.0f) : 0.0f;
                break;
            }
            // Counted before the test for room, so a full child's counter moves on too, and the
            // first spawn sees 1. Place uses it to space an even ring. The unsigned addition wraps
            // where a signed one would be undefined.
            child->spawnCounter =
                static_cast<int32_t>(static_cast<uint32_t>(child->spawnCounter) + 1u);
            child->time -= 1.0f;
            // A maximum of -1 means that nothing is spawned, not that there is no limit. The
            // negated comparison also treats a maximum that is not a number as full.
            if (maximum == -1.0f || !(static_cast<float>(child->GetCount()) < maximum)) {
                // A full child stays full while nothing is spawned: the turns left only count,
                // so they are counted at once. Below 2^24 taking 1 away n times is exact, so
                // the time is the same as after n turns.
                if (!(child->time >= 1.0f && child->time < 16777216.0f)) continue;
                // The current turn is already counted, hence the + 1. For a time of 5000.25 on a
                // full child, the first turn leaves 4999.25 and left is 4095; taking those leaves
                // 904.25 with emitted at 4095. The loop then reaches 4096 and the limit cuts the
                // time to 0.25.
                const uint32_t left = kMaxEmissionsPerUpdate - (emitted + 1);
                const float whole = std::floor(child->time);
                const uint32_t turns = whole < static_cast<float>(left)
                                           ? static_cast<uint32_t>(whole)
                                           : left;
                child->spawnCounter = static_cast<int32_t>(
                    static_cast<uint32_t>(child->spawnCounter) + turns);
                child->time -= static_cast<float>(turns);
                emitted += turns;
                continue;
            }
            // A fresh copy for each spawn, so the position and velocity Place writes don't carry
            // over to the next one or back to the caller.
            EmEffectContext spawn = context;
            spawn.sourcePosition = state->position;
            spawn.sourceVelocity = state->velocity;
            spawn.sourceFlags = state->flags;
            spawn.sourceRecord = record;
            Place(spawn, child);
            if (!child->Spawn(spawn)) return false;
        }
    }
    return true;
}

// Chooses the start point and velocity of one spawn. The point is relative to the emitter; the
// emitter's own position travels separately as the source position. Draws are taken in a fixed
// order, so moving one changes what the later ones receive.
void EmEffectEmitter::Place(EmEffectContext& spawn, EmEffectNode* child) {
    EmEffectParticle* s = state;
    const uint32_t recordFlags = EmeU32(record, kEmeRecordFlagsOffset);
    const float speed = EmeF32(record, EmeEmitter::kSpeed);
    const float speedRange = EmeF32(record, EmeEmitter::kSpeedRange);
    // The cone uses these record values without the scale. The other shapes read the scaled copies
    // kept in the state.
    const float sizeA = EmeF32(record, EmeEmitter::kSizeA);
    const float sizeB = EmeF32(record, EmeEmitter::kSizeB);
    const EmMatrix quat = EmFx::FromQuaternion(record, EmeEmitter::kQuaternion);
    EmMatrix world;
    world.SetIdentity();
    // With the flag set the matrix stays identity, so neither points nor directions take on the
    // effect's world.
    if ((recordFlags & EmeEmitter::kDetachRotation) == 0) world = spawn.world;
    // Directions get the rotation alone; a translation would bend them.
    const EmMatrix worldRotation = EmFx::RotationOf(world);
    // Each shape calls this last, as it makes the final draw. The speed is the base plus a random
    // share of the range.
    auto finish = [&](const EmVector4& d) {
        spawn.spawnVelocity = EmFx::Scale3(d, spawn.R() * speedRange + speed);
    };
    switch (kind) {
        case kEmeSphere: {
            const float r1 = spawn.R(), r2 = spawn.R(), r3 = spawn.R();
            // Taking 0.5 away centres the draws on 0, so each axis can point either way. The
            // sphere has no use for the quaternion or the world.
            const EmVector4 d = EmFx::Normalize3({r1 - 0.5f, r2 - 0.5f, r3 - 0.5f, 0.0f});
            const float r4 = spawn.R();
            // B is the depth of the shell beyond A, not an outer radius: with A 2, B 1 and a draw
            // of 0.5 the distance is 2.5.
            spawn.spawnPosition = EmFx::Scale3(d, r4 * RadiusB(s) + RadiusA(s));
            finish(d);
            break;
        }
        case kEmeCone: {
            // The angle is measured from the axis to the side. Drawing the height evenly between
            // its cosine and 1 spreads directions evenly over the cap: 60 degrees gives c = 0.5,
            // and a draw of 0.5 gives y = 0.75.
            const float c = std::cos(ShapeValue0(s) * kDegrees);
            const float y = c + spawn.R() * (1.0f - c);
            // Rounding can push y * y just above 1, and the square root of a negative value would
            // not be a number.
            const float t = std::sqrt(std::fmax(0.0f, 1.0f - y * y));
            const float phi = spawn.R() * kTurn;
            EmVector4 d = EmFx::Normalize3({std::cos(phi) * t, y, std::sin(phi) * t, 0.0f});
            d = EmFx::Rotate(EmFx::Rotate(d, quat), worldRotation);
            spawn.spawnPosition = EmFx::Scale3(d, spawn.R() * sizeB + sizeA);
            finish(d);
            break;
        }
        case kEmeRectangle: {
            const float width = ShapeValue0(s), depth = ShapeValue1(s);
            float x = width * spawn.R() - width / 2.0f;
            float z = depth * spawn.R() - depth / 2.0f;
            if (recordFlags & EmeEmitter::kEdge) {
                // One word makes both choices: bit 16 picks the side pair and bit 30 the sign. The
                // other coordinate keeps its random value. For width 2 and depth 4 with both bits
                // set, x becomes -1 and z stays within 2 of the centre.
                const uint32_t k = spawn.Word();
                const float sign = (k & 0x40000000u) ? -1.0f : 1.0f;
                if (k & 0x10000u)
                    x = sign * width / 2.0f;
                else
                    z = sign * depth / 2.0f;
            }
            // The point is rotated with w at 0, then gets w = 1 so that the world's translation
            // applies to it.
            const EmVector4 point = EmFx::Transform(
                EmFx::Add(EmFx::Rotate({x, 0.0f, z, 0.0f}, quat), {0, 0, 0, 1}), world);
            const EmVector4 n = EmFx::Rotate(EmFx::Rotate({0, 1, 0, 0}, quat), worldRotation);
            const float r3 = spawn.R();
            spawn.spawnPosition = EmFx::Add(point, EmFx::Scale(n, r3 * RadiusB(s) + RadiusA(s)));
            spawn.spawnPosition.w = 1.0f;
            finish(n);
            break;
        }
        case kEmeRing: {
            const float maximum = EmeF32(record, EmeEmitter::kMaximum);
            float units;
            const bool edge = (recordFlags & EmeEmitter::kEdge) != 0;
            // Even spacing needs a maximum of at least 1, since it becomes the divisor below.
            if ((recordFlags & EmeEmitter::kEven) && edge && maximum >= 1.0f) {
                // The cap keeps the conversion from float within range.
                const uint32_t m = maximum < 65536.0f ? static_cast<uint32_t>(maximum) : 65536u;
                // Read as unsigned, so the remainder can't be negative after the counter has
                // wrapped. With a maximum of 4 the step is 16383 units: counter 1 gives 32768 -
                // 16383 = 16385, about a quarter turn.
                const uint32_t counter = static_cast<uint32_t>(child->spawnCounter);
                units = static_cast<float>(0x8000 -
                                           static_cast<int32_t>((counter % m) * (0xFFFFu / m)));
            } else {
                // The top 15 bits doubled give even units from 0 to 65534, just short of a full
                // turn.
                units = static_cast<float>((spawn.Word() >> 17) * 2u);
            }
            const float a = units * kRingUnit;
            const float radius = edge ? ShapeValue1(s) : spawn.R() * ShapeValue1(s);
            const EmVector4 p{std::sin(a) * radius, 0.0f, std::cos(a) * radius, 0.0f};
            // The up axis crossed with the point gives the ring's tangent there, about which the
            // direction is tilted.
            EmVector4 axis = EmFx::Normalize3(EmFx::Cross({0, 1, 0, 0}, p));
            // At radius 0 there is no point to cross with. The tangent is then taken from the
            // angle, and equals what any positive radius would give.
            if (EmFx::Length3(axis) == 0.0f) axis = {std::cos(a), 0.0f, -std::sin(a), 0.0f};
            // A quaternion holds the sine and cosine of half its angle.
            const float h = ShapeValue0(s) * kDegrees / 2.0f;
            const float sh = std::sin(h);
            const EmMatrix tilt =
                EmFx::FromQuaternion(axis.x * sh, axis.y * sh, axis.z * sh, std::cos(h));
            EmVector4 dir =
                EmFx::Rotate(EmFx::Rotate(EmFx::Rotate({0, 1, 0, 0}, tilt), quat), worldRotation);
            EmVector4 point = EmFx::Rotate(p, quat);
            point.w = 1.0f;
            point = EmFx::Transform(point, world);
            const float r = spawn.R();
            spawn.spawnPosition = EmFx::Add(point, EmFx::Scale(dir, r * RadiusB(s) + RadiusA(s)));
            spawn.spawnPosition.w = 1.0f;
            finish(dir);
            break;
        }
        default:
            break;
    }
}

// Called by the parent's Emit on a template: makes a live emitter from the same record and appends
// it below the template. A finished template reports success, so that it doesn't end its parent.
bool EmEffectEmitter::Spawn(EmEffectContext& context) {
    if (IsFinished()) return true;
    EmEffectContext copy = context;
    copy.record = record;
    copy.block = block;
    copy.pools = pools;
    // Clearing the bare bit is what gives the copy a state and children. Flip and mirror come from
    // this node's own flags, whatever the context carried.
    copy.creation = static_cast<uint8_t>(
        copy.creation & ~(kEmCreateBare | kEmCreateFlip | kEmCreateMirror | kEmCreateSubSystem));
    if (flags & kEmNodeFlip) copy.creation |= kEmCreateFlip;
    if (flags & kEmNodeMirror) copy.creation |= kEmCreateMirror;
    EmEffectNode* node = pools->CreateNode(copy);
    if (node == nullptr) return false;
    children.Append(node);
    return true;
}

void EmEffectEmitter::DrawFiltered(EmEffectDrawContext& context) {
    const EmEffectDrawSettings& st = context.settings;
    // The four emitter kinds take consecutive mask bits from 0x20 on, in the order of their kind
    // numbers. Init has already refused other kinds.
    const uint32_t kindBit = 0x20u << (kind - kEmeSphere);
    // Templates have no state and so no shape to draw.
    if ((!IsFinished() || (st.flags & EmDrawSetting::kFinishedShapes)) && state != nullptr &&
        (st.flags & EmDrawSetting::kShapes) && (st.kindMask & kindBit) && context.view != nullptr) {
        EmRenderState* rs = context.view->GetRenderState();
        rs->PushSortKey();
        rs->SetSortLayer(3);
        rs->SetSortGroup(rs->GetPassGroup(0));
        rs->SetSortSubGroup(11);
        rs->SetSortOrder(0);
        rs->ApplySortKey();
        rs->SetBlendState(0, kEmBlendOff);
        rs->SetAlphaTestEnable(0);
        rs->SetDepthState(0, 0);
        uint32_t color = 0xFFFFFFFFu;
        // The override colour wins over the debug colours, and white is left when neither is set.
        if (st.flags & EmDrawSetting::kOverride)
            color = st.overrideColor;
        else if (st.flags & EmDrawSetting::kDebugColors)
            color = st.debugColors[5 + (kind - kEmeSphere)];
        DrawShape(context, color);
        rs->PopSortKey();
        // Popping brings back the old key, which must be applied again to take effect.
        rs->ApplySortKey();
    }
    // Runs whatever the filter decided about this emitter's own shape.
    EmEffectNode::DrawFiltered(context);
}

void EmEffectEmitter::DrawShape(EmEffectDrawContext& context, uint32_t color) {
    EmEffectParticle* s = state;
    EmRenderView* view = context.view;
    // The state's position and axes in the effect's space; the view's world takes them on.
    EmMatrix frame = s->matrix;
    frame.m[3][0] = s->position.x;
    frame.m[3][1] = s->position.y;
    frame.m[3][2] = s->position.z;
    const EmVector4 centre = s->position;
    const EmVector4 ax = EmFx::Rotate({1, 0, 0, 0}, frame);
    const EmVector4 ay = EmFx::Rotate({0, 1, 0, 0}, frame);
    const EmVector4 az = EmFx::Rotate({0, 0, 1, 0}, frame);
    // Takes a point in the emitter's own axes to the effect's space.
    auto at = [&](float x, float y, float z) {
        return EmVector4{centre.x + ax.x * x + ay.x * y + az.x * z,
                         centre.y + ax.y * x + ay.y * y + az.y * z,
                         centre.z + ax.z * x + ay.z * y + az.z * z, 1.0f};
    };
    switch (kind) {
        case kEmeSphere:
            // Sizes are drawn at 0.05 or more throughout, so that an emitter of size 0 still
            // shows.
            EmDrawSphere(view, centre, std::fmax(RadiusA(s), 0.05f), color, 16);
            break;
        case kEmeCone: {
            const float length = std::fmax(EmeF32(record, EmeEmitter::kSizeA), 0.05f);
            // The tangent grows without bound towards 90 degrees and is 0 at 0, so the drawn angle
            // is held between 5 and 75. The emission uses the real angle.
            const float half = std::fmin(std::fmax(ShapeValue0(s), 5.0f), 75.0f) * kDegrees;
            const float r = length * std::tan(half);
            const EmVector4 tip = centre;
            const EmVector4 base = at(0.0f, length, 0.0f);
            EmVector4 ra = EmFx::Scale(ax, r), rb = EmFx::Scale(az, r);
            ra.w = rb.w = 0.0f;
            EmDrawCircle(view, base, ra, rb, color, 16);
            for (int i = 0; i < 4; ++i) {
                const float a = static_cast<float>(i) * kTurn / 4.0f;
                EmDrawLine(view, tip, at(std::cos(a) * r, length, std::sin(a) * r), color, color);
            }
            break;
        }
        case kEmeRectangle: {
            const float w = std::fmax(ShapeValue0(s), 0.05f) / 2.0f;
            const float d = std::fmax(ShapeValue1(s), 0.05f) / 2.0f;
            // Three lines each way, at -1, 0 and 1 times the half size, draw the border and a
            // cross through the middle.
            for (int i = 0; i <= 2; ++i) {
                const float t = -1.0f + static_cast<float>(i);
                EmDrawLine(view, at(-w, 0, t * d), at(w, 0, t * d), color, color);
                EmDrawLine(view, at(t * w, 0, -d), at(t * w, 0, d), color, color);
            }
            break;
        }
        case kEmeRing: {
            const float r = std::fmax(ShapeValue1(s), 0.05f);
            EmVector4 ra = EmFx::Scale(ax, r), rb = EmFx::Scale(az, r);
            ra.w = rb.w = 0.0f;
            EmDrawCircle(view, centre, ra, rb, color, 16);
            break;
        }
        default:
            break;
    }
}

}  // namespace Prelk::Eva
