// Skeletal posing of a model instance: bones composed from their control records, their bind
// placement and their parents, then the inverse-kinematics records (aim, two-bone chain, blend
// constraint) adjust chains of bones. Every walk of the hierarchy uses the instance's scratch
// entries instead of recursion, so posing allocates nothing and a deep skeleton cannot exhaust
// the stack.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "render/assets/em_model_instance.h"

namespace Prelk::Eva {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
// Compared with a squared distance in SolveAim. For unit vectors, a squared gap of 1.19e-7 is a
// gap of about 0.000345, roughly 0.02 degrees.
constexpr float kEpsilon = 1.1920929e-7f;
// A bone with one of these bits is passed over by UpdateDescendants together with everything below
// it, so a solver's result is not posed over.
constexpr uint32_t kIkBits = kEmBoneIkControlled | kEmBoneIkPole | kEmBoneIkSolved;
// What an IK solution leaves on a bone: solved, computed, translation and rotation absolute.
constexpr uint32_t kIkSolution = 0xC0030000u;

struct Vec3 {
    float x, y, z;
};
Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero vector stays zero.
Vec3 Normalize(const Vec3& v) {
    const float length = EmSqrt(Dot(v, v));
    return length != 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}
Vec3 Row(const EmMatrix& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2]};
}
void SetRow(EmMatrix& m, int r, const Vec3& v, float w) {
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
    m.m[r][3] = w;
}
// The w of 1 brings in the matrix's translation row; the resulting w is dropped.
Vec3 TransformPoint(const Vec3& p, const EmMatrix& m) {
    const EmVector4 v = EmVector4Transform(EmVector4{p.x, p.y, p.z, 1.0f}, m);
    return {v.x, v.y, v.z};
}
// diag(scale) x m: rows 0 to 2 scaled.
EmMatrix ScaleRows(const float scale[4], const EmMatrix& m) {
    EmMatrix out = m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] *= scale[r];
    return out;
}
// The clamp keeps 1 - cos * cos from going negative under the square root in SolveTwoBone, both
// for rounding and for lengths that form no triangle. A zero denominator counts as an angle of
// zero.
float ClampCos(float numerator, float denominator) {
    if (denominator == 0.0f) return 1.0f;
    return std::clamp(numerator / denominator, -1.0f, 1.0f);
}

}  // namespace

// Writes the transform and the matrix together, because children read both: translation goes
// through the parent's matrix, rotation and scale through its transform. Flags are left to the
// caller, and s[3] reaches only the transform.
void EmModel::StoreBone(int32_t bone, const float t[4], const EmQuaternion& r, const float s[4]) {
    EmBoneTransform& transform = transforms_[bone];
    std::memcpy(transform.translation, t, 16);
    transform.rotation[0] = r.x;
    transform.rotation[1] = r.y;
    transform.rotation[2] = r.z;
    transform.rotation[3] = r.w;
    std::memcpy(transform.scale, s, 16);
    // EmMatrixFromQuaternion's rows scaled by s, written in place: the same floats without two
    // matrix copies per bone. Column 3 keeps its 0 x scale (a negative scale gives -0 there).
    float rotation[3][3];
    EmQuaternionRotationRows(r, rotation);
    EmMatrix& m = GetBoneMatrices()[bone];
#if defined(__SSE2__)
    // One vector store a row: the child bones read this matrix back a row at a time straight
    // away, and a row stored as scalars would stall each such load until the stores retire.
    // Lane by lane the products are the scalar ones.
    for (int row = 0; row < 3; ++row)
        _mm_storeu_ps(m.m[row],
                      _mm_mul_ps(_mm_setr_ps(rotation[row][0], rotation[row][1], rotation[row][2],
                                             0.0f),
                                 _mm_set1_ps(s[row])));
    _mm_storeu_ps(m.m[3], _mm_loadu_ps(t));
#else
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) m.m[row][c] = rotation[row][c] * s[row];
        m.m[row][3] = 0.0f * s[row];
    }
    m.m[3][0] = t[0];
    m.m[3][1] = t[1];
    m.m[3][2] = t[2];
    m.m[3][3] = t[3];
#endif
}

// Reads the parent's transform and matrix without checking that they are current, so callers must
// have posed the parent first. It does not look at the computed flag either, which lets
// UpdateDescendants pose a bone again.
void EmModel::ComputeBone(int32_t bone) {
    const BindBone& bind = binds_[bone];
    EmBoneControl& control = controls_[bone];
    const uint32_t flags = control.flags;
    float t[4];
    // Either flag selects the control record over the bind value; only the absolute one also keeps
    // the parent out below. The same holds for rotation and for scale, whose fallback is 1.
    if ((flags & (kEmBoneTranslation | kEmBoneTranslationAbsolute)) != 0)
        std::memcpy(t, control.translation, 16);
    else
        std::memcpy(t, bind.translation, 16);
    EmQuaternion r;
    if ((flags & (kEmBoneRotation | kEmBoneRotationAbsolute)) != 0)
        EmQuaternionFromEuler(r, EmVector4{control.rotation[0] * kDegreesToRadians,
                                           control.rotation[1] * kDegreesToRadians,
                                           control.rotation[2] * kDegreesToRadians, 0.0f});
    else
        r = bind.rotation;
    float s[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if ((flags & (kEmBoneScale | kEmBoneScaleAbsolute)) != 0) std::memcpy(s, control.scale, 16);
    const int32_t parent = bind.parent;
    if (parent >= 0) {
        const EmBoneTransform& p = transforms_[parent];
        if ((flags & kEmBoneTranslationAbsolute) == 0) {
            // The parent's matrix carries its scale, so offsets stretch with it: under an
            // unrotated parent at x = 10 with scale 2, a local x of 3 lands at 16.
            const EmVector4 v =
                EmVector4Transform(EmVector4{t[0], t[1], t[2], 1.0f}, GetBoneMatrices()[parent]);
            t[0] = v.x;
            t[1] = v.y;
            t[2] = v.z;
            t[3] = v.w;
        }
        if ((flags & kEmBoneRotationAbsolute) == 0) {
            const EmQuaternion pr{p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]};
            // The result goes to the last argument, unlike EmMatrixMultiply, which takes its
            // result first. Here r is both operand and result.
            EmQuaternionMultiply(pr, r, r);
        }
        // Scales multiply component by component and apply along the bone's own axes in StoreBone,
        // so an uneven parent scale does not shear the child.
        if ((flags & kEmBoneScaleAbsolute) == 0)
            for (int k = 0; k < 4; ++k) s[k] *= p.scale[k];
    }
    StoreBone(bone, t, r, s);
    control.flags |= kEmBoneComputed;
}

// Poses one bone without climbing: 0 means the index is out of range or the parent is not computed
// yet, 1 means the bone is current. UpdateBoneChain is the variant that poses the missing
// ancestors too.
int32_t EmModel::UpdateBone(int32_t bone) {
    if (bone < 0 || bone >= boneCount_) return 0;
    if ((controls_[bone].flags & kEmBoneComputed) != 0) return 1;
    const int32_t parent = GetSkeleton().GetParent(bone);
    if (parent >= 0 && (controls_[parent].flags & kEmBoneComputed) == 0) return 0;
    ComputeBone(bone);
    return 1;
}

int32_t EmModel::UpdateBoneChain(int32_t bone) {
    if (bone < 0 || bone >= boneCount_) return 0;
    // The uncomputed ancestors, nearest first; then computed from the top down.
    int32_t count = 0;
    const EmSkeleton& skeleton = GetSkeleton();
    // Stops at the first computed ancestor, trusting that its stored pose is current. For a chain
    // 0, 2, 5 with 0 computed, asking for 5 stores 5 then 2, and the loop below computes 2 before
    // 5.
    for (int32_t at = bone; at >= 0 && (controls_[at].flags & kEmBoneComputed) == 0;
         at = skeleton.GetParent(at))
        scratch_[count++] = at;
    while (count > 0) ComputeBone(scratch_[--count]);
    return 1;
}

void EmModel::UpdateBones() {
    // UpdateBone for each posed bone, with the skeleton's words read from the bind entries.
    for (int32_t b = 0; b < boneCount_; ++b) {
        const BindBone& bind = binds_[b];
        if ((bind.fileFlags & kEmBoneFileNotPosed) != 0) continue;
        if ((controls_[b].flags & kEmBoneComputed) != 0) continue;
        // There is one ascending pass, so a bone is skipped if its parent is still uncomputed when
        // its turn comes, whether the parent has a higher index or is itself not posed.
        if (bind.parent >= 0 && (controls_[bind.parent].flags & kEmBoneComputed) == 0) continue;
        ComputeBone(b);
    }
}

// Poses first, its later siblings and all they lead to, even where already marked computed, since
// a solver has just moved the bone above. Callers pass a first child; a negative index, for a bone
// with no children, does nothing.
void EmModel::UpdateDescendants(int32_t first) {
    if (first < 0 || first >= boneCount_) return;
    const EmSkeleton& skeleton = GetSkeleton();
    // Child and sibling links form a forest, so each bone is pushed at most once.
    int32_t count = 0;
    scratch_[count++] = first;
    while (count > 0) {
        const int32_t bone = scratch_[--count];
        const int32_t sibling = skeleton.GetNextSibling(bone);
        // The sibling is pushed before the skip test, so a bone held by IK or a root does not cut
        // off the siblings after it.
        if (sibling >= 0) scratch_[count++] = sibling;
        if (skeleton.GetParent(bone) < 0 || (controls_[bone].flags & kIkBits) != 0) continue;
        ComputeBone(bone);
        const int32_t child = skeleton.GetFirstChild(bone);
        // Pushed only after the bone itself is computed, so a child finds its parent's new pose.
        if (child >= 0) scratch_[count++] = child;
    }
}

// Makes the transform follow a matrix that a solver wrote directly. The transform's scale stays as
// it was, and the control's translation and rotation values are not updated, so running
// ComputeBone on the bone afterwards would replace the solution with those values.
void EmModel::TakeMatrix(int32_t bone) {
    const EmMatrix& m = GetBoneMatrices()[bone];
    EmBoneTransform& transform = transforms_[bone];
    std::memcpy(transform.translation, m.m[3], 16);
    EmQuaternion q;
    EmQuaternionFromMatrix(q, m);
    transform.rotation[0] = q.x;
    transform.rotation[1] = q.y;
    transform.rotation[2] = q.z;
    transform.rotation[3] = q.w;
    controls_[bone].flags = (controls_[bone].flags & ~(kEmBoneTranslation | kEmBoneRotation)) | kIkSolution;
}

// Records are solved in stored order, so a later one sees the poses left by earlier ones.
void EmModel::ApplyIk() {
    const EmSkeleton& skeleton = GetSkeleton();
    const uint8_t* record = skeleton.GetFirstIkRecord();
    for (int32_t i = 0; i < skeleton.GetIkCount(); ++i) {
        const int16_t type = EmReadS16(record);
        if (type == kEmIkChain) {
            // Only the aim and two-bone subtypes have their bones checked; the others do nothing
            // and name no bone this may touch.
            const bool solved = record[4] == kEmIkAim || record[4] == kEmIkTwoBone;
            // Marked before solving, because the solver ends by reposing descendants and must not
            // move its own target on that walk.
            if (solved) controls_[EmReadS16(record + 12)].flags |= kEmBoneIkControlled;
            if (record[4] == kEmIkAim)
                SolveAim(record);
            else if (record[4] == kEmIkTwoBone)
                SolveTwoBone(record);
        } else if (type == kEmIkBlend) {
            SolveBlend(record);
        }
        // Each record gives its own size in bytes at offset 2, which lets types not handled here
        // be stepped over.
        record += EmReadS16(record + 2);
    }
}

// Turns the aimed bone's x axis toward the target and places it at the origin bone's position.
// Only the aimed bone's chain is brought up to date; origin and target are read as they stand, so
// they must be posed already.
void EmModel::SolveAim(const uint8_t* record) {
    const int32_t origin = EmReadS16(record + 6), aimed = EmReadS16(record + 8);
    const int32_t target = EmReadS16(record + 12);
    UpdateBoneChain(aimed);
    const EmMatrix* bones = GetBoneMatrices();
    const Vec3 c{transforms_[origin].translation[0], transforms_[origin].translation[1],
                 transforms_[origin].translation[2]};
    const float length = transforms_[aimed].scale[0] * GetSkeleton().GetLength(aimed);
    const Vec3 g = Normalize(Sub(TransformPoint({length, 0.0f, 0.0f}, bones[origin]), c));
    const Vec3 goal{transforms_[target].translation[0], transforms_[target].translation[1],
                    transforms_[target].translation[2]};
    const Vec3 l = Normalize(Sub(goal, c));
    const Vec3 diff = Sub(l, g);
    // When the current and wanted directions nearly coincide, their difference gives no reliable
    // turning axis, so the matrix is kept as posed.
    if (Dot(diff, diff) > kEpsilon) {
        const Vec3 d = Normalize(diff);
        // Lies along g x l, the axis that turns the current direction toward the wanted one.
        const Vec3 z = Cross(l, d);
        EmMatrix& m = GetBoneMatrices()[aimed];
        SetRow(m, 0, l, 0.0f);
        SetRow(m, 1, Cross(z, l), 0.0f);
        SetRow(m, 2, z, 0.0f);
        SetRow(m, 3, c, 1.0f);
    }
    // Runs even when no turn was needed, so the bone is marked solved in both cases.
    TakeMatrix(aimed);
    UpdateDescendants(GetSkeleton().GetFirstChild(aimed));
}

// Places two bones of known length so that they reach from origin toward the goal, bending in the
// plane that contains the pole. Origin, goal and pole positions are read without being updated
// here.
void EmModel::SolveTwoBone(const uint8_t* record) {
    const EmSkeleton& skeleton = GetSkeleton();
    const bool flip = (record[5] & 1) != 0;
    const int32_t origin = EmReadS16(record + 6), upper = EmReadS16(record + 8);
    const int32_t lower = EmReadS16(record + 10), goal = EmReadS16(record + 12);
    const int32_t pole = EmReadS16(record + 14);
    controls_[pole].flags |= kEmBoneIkPole;
    UpdateBoneChain(upper);
    UpdateBoneChain(lower);
    const auto position = [&](int32_t bone) {
        return Vec3{transforms_[bone].translation[0], transforms_[bone].translation[1],
                    transforms_[bone].translation[2]};
    };
    const Vec3 o = position(origin);
    const Vec3 d = Sub(position(goal), o);
    const Vec3 s = Sub(position(pole), o);
    Vec3 n = Cross(s, d);
    // Perpendicular to d and pointing away from the pole: with d = (1,0,0) and s = (0,1,0), n is
    // (0,0,-1) and e is (0,-1,0).
    Vec3 e = Cross(n, d);
    // Negating both vectors keeps the frame's handedness and mirrors the bend to the other side of
    // the origin-goal line.
    if (flip) {
        n = {-n.x, -n.y, -n.z};
        e = {-e.x, -e.y, -e.z};
    }
    EmMatrix frame;
    EmMatrixIdentity(frame);
    SetRow(frame, 0, Normalize(d), 0.0f);
    SetRow(frame, 1, Normalize(e), 0.0f);
    SetRow(frame, 2, Normalize(n), 0.0f);
    SetRow(frame, 3, o, 1.0f);
    const float l1 = transforms_[upper].scale[0] * skeleton.GetLength(upper);
    const float l2 = transforms_[lower].scale[0] * skeleton.GetLength(lower);
    const float span = EmSqrt(Dot(d, d));
    // Law of cosines: A is the angle at the origin, B the inner angle at the elbow. Lengths 3 and
    // 4 with span 5 give cosA = 18/30 = 0.6 and cosB = 0, a right angle. Lengths 1 and 1 with span
    // 3 clamp to 1 and -1, a straight limb.
    const float cosA = ClampCos(span * span + l1 * l1 - l2 * l2, 2.0f * l1 * span);
    const float cosB = ClampCos(l1 * l1 + l2 * l2 - span * span, 2.0f * l1 * l2);
    const float sinA = EmSqrt(1.0f - cosA * cosA), sinB = EmSqrt(1.0f - cosB * cosB);
    const EmVector4 axis{0.0f, 0.0f, -1.0f, 0.0f};
    EmMatrix turn, mu;
    EmMatrixRotationAxis(turn, axis, sinA, cosA);
    EmMatrixMultiply(mu, turn, frame);
    EmMatrix* bones = GetBoneMatrices();
    // Stored before mu's position row is overwritten with the elbow, so the upper bone stays at
    // the origin.
    bones[upper] = ScaleRows(transforms_[upper].scale, mu);
    const Vec3 along = Row(mu, 0);
    const Vec3 elbow{o.x + l1 * along.x, o.y + l1 * along.y, o.z + l1 * along.z};
    SetRow(mu, 3, elbow, 1.0f);
    EmMatrix bend, ml;
    // Negating both sine and cosine turns by B plus 180 degrees, since B is measured from the
    // upper bone's reversed direction. A straight limb has cosB = -1 and so gets no turn.
    EmMatrixRotationAxis(bend, axis, -sinB, -cosB);
    EmMatrixMultiply(ml, bend, mu);
    bones[lower] = ScaleRows(transforms_[lower].scale, ml);
    TakeMatrix(upper);
    TakeMatrix(lower);
    // The goal moves to the tip of the lower bone.
    const Vec3 tip = TransformPoint({skeleton.GetLength(lower), 0.0f, 0.0f}, bones[lower]);
    EmBoneControl& g = controls_[goal];
    g.translation[0] = tip.x;
    g.translation[1] = tip.y;
    g.translation[2] = tip.z;
    g.translation[3] = 1.0f;
    std::memcpy(transforms_[goal].translation, g.translation, 16);
    SetRow(bones[goal], 3, tip, 1.0f);
    // Control, transform and matrix now hold the same point, and the absolute flag makes a later
    // ComputeBone use it without the parent.
    g.flags = (g.flags & ~kEmBoneTranslation) | kEmBoneTranslationAbsolute;
    UpdateDescendants(skeleton.GetFirstChild(upper));
    // Needed besides the call above, which skips the lower bone as solved and so never reaches its
    // children.
    UpdateDescendants(skeleton.GetFirstChild(lower));
}

// Sets a bone from two others, a and b, where weight 0 gives a and weight 1 gives b. Flag bits 1,
// 2 and 4 choose blending for position, rotation and scale separately; the bone's own control
// values are not read.
void EmModel::SolveBlend(const uint8_t* record) {
    const EmSkeleton& skeleton = GetSkeleton();
    const uint8_t flags = record[5];
    const int32_t bone = EmReadS16(record + 6), a = EmReadS16(record + 8), b = EmReadS16(record + 10);
    const float positionWeight = EmReadF32(record + 12);
    const float rotationWeight = EmReadF32(record + 16);
    const float scaleWeight = EmReadF32(record + 20);
    UpdateBoneChain(a);
    UpdateBoneChain(b);
    const int32_t parent = skeleton.GetParent(bone);
    if (parent >= 0) UpdateBoneChain(parent);
    EmMatrix local;
    skeleton.GetLocalMatrix(bone, &local.m[0][0]);
    EmMatrix placed = local;
    // Fallback placement for the parts that are not blended: the skeleton's local matrix carried
    // through the parent's current one.
    if (parent >= 0) EmMatrixMultiply(placed, local, GetBoneMatrices()[parent]);
    const EmBoneTransform& ta = transforms_[a];
    const EmBoneTransform& tb = transforms_[b];
    float t[4] = {placed.m[3][0], placed.m[3][1], placed.m[3][2], 1.0f};
    if ((flags & 1) != 0)
        for (int k = 0; k < 4; ++k)
            t[k] = ta.translation[k] + (tb.translation[k] - ta.translation[k]) * positionWeight;
    EmQuaternion r;
    if ((flags & 2) != 0) {
        const EmQuaternion qa{ta.rotation[0], ta.rotation[1], ta.rotation[2], ta.rotation[3]};
        const EmQuaternion qb{tb.rotation[0], tb.rotation[1], tb.rotation[2], tb.rotation[3]};
        EmQuaternionSlerp(r, qa, qb, rotationWeight);
    } else {
        EmQuaternionFromMatrix(r, placed);
    }
    float s[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if ((flags & 4) != 0)
        for (int k = 0; k < 4; ++k) s[k] = ta.scale[k] + (tb.scale[k] - ta.scale[k]) * scaleWeight;
    else if (parent >= 0)
        std::memcpy(s, transforms_[parent].scale, 16);
    // All three parts are finished in locals before this write, since ta and tb refer into the
    // same array.
    StoreBone(bone, t, r, s);
    EmBoneControl& control = controls_[bone];
    // Unlike TakeMatrix, the result also goes into the control record, with angles in degrees as
    // ComputeBone expects.
    std::memcpy(control.translation, t, 16);
    float x, y, z;
    EmQuaternionToEulerXYZ(r, &x, &y, &z);
    control.rotation[0] = x * kRadiansToDegrees;
    control.rotation[1] = y * kRadiansToDegrees;
    control.rotation[2] = z * kRadiansToDegrees;
    std::memcpy(control.scale, s, 16);
    // Not interchangeable with kIkSolution: this mask sets 0x00040000 as well and does not set
    // 0x40000000.
    control.flags = (control.flags & ~(kEmBoneTranslation | kEmBoneRotation | kEmBoneScale)) | 0x80070000u;
    UpdateDescendants(skeleton.GetFirstChild(bone));
}

}  // namespace Prelk::Eva
