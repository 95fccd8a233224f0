// The look-at: targets and weights follow the opponent's head, then the neck, head and eyes turn
// toward them. Quaternions carry the turns; Euler angles appear only to clamp them to their
// windows. Single precision throughout, transcendentals through the engine's functions, so
// both peers turn every head alike.
#include "battle/fighter/actor/chara_look.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/base/fixed16.h"
#include "battle/base/system_link.h"
#include "battle/fighter/body/bone_tweaks.h"
#include "battle/fighter/actor/chara_actor.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle::Chara {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29577951f;
// Above this cosine the angle between two quaternions is under about half a thousandth of a
// radian, where dividing by its sine would lose precision.
constexpr float kNearlyParallel = 0.9999999f;
constexpr int32_t kPartChest = 2;
constexpr int32_t kPartLeftEye = 26;
constexpr int32_t kPartRightEye = 27;
// Where each captured opponent part sits in LookFields::targetParts.
constexpr int32_t kTargetStomach = 0;
constexpr int32_t kTargetChest = 1;
constexpr int32_t kTargetHead = 2;
constexpr int32_t kTargetNeck = 3;
// The order must match the four slot constants above: CaptureLookTargets fills slot k from part
// kTargetPartIds[k], and StepLookTargets searches this table for the height part.
constexpr int32_t kTargetPartIds[kLookTargetPartCount] = {kPartStomach, kPartChest, kPartHead,
                                                          kPartNeck};

// The Hamilton product p x q. Callers pass the parent's rotation as `p` and the local turn as `q`
// to get the combined rotation. The four results are held in locals first, so `out` may be either
// input.
void Multiply(const float p[4], const float q[4], float out[4]) {
    const float x = p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1];
    const float y = p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0];
    const float z = p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3];
    const float w = p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// Unit length; a zero quaternion becomes the identity.
void Normalise(float q[4]) {
    const float square = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (square == 0.0f) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    const float inverse = 1.0f / EmSqrt(square);
    for (int k = 0; k < 4; ++k) q[k] *= inverse;
}

// Spherical interpolation the short way round; nearly equal rotations interpolate linearly.
void Slerp(const float a[4], const float b[4], float t, float out[4]) {
    float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float to[4] = {b[0], b[1], b[2], b[3]};
    // q and -q are the same rotation, so a negative dot product means the other sign is nearer.
    // With c = -0.5 the target is flipped and c becomes 0.5.
    if (c < 0.0f) {
        c = -c;
        for (float& v : to) v = -v;
    }
    float wa = 1.0f - t;
    float wb = t;
    // A cosine that rounding pushed to 1 or above takes the linear weights, so the root below
    // never sees a negative number and `s` is never zero. For c = 0.5 the angle is 60 degrees, and
    // t = 0.5 gives both weights 0.5 / 0.866 = 0.577.
    if (c < kNearlyParallel) {
        const float angle = EmAtan2(EmSqrt(1.0f - c * c), c);
        const float s = EmSin(angle);
        wa = EmSin((1.0f - t) * angle) / s;
        wb = EmSin(t * angle) / s;
    }
    for (int k = 0; k < 4; ++k) out[k] = a[k] * wa + to[k] * wb;
}

// The rotation of q as matrix rows (row-vector convention), scaled by `scale` per row. A
// quaternion off unit length still gives a pure rotation.
void RotationRows(const float q[4], const float scale[3], float m[16]) {
    const float square = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // Dividing by the squared length removes any scale of q: (0, 2, 0, 2) has square 8 and s =
    // 0.25, which yields an exact quarter turn about y. A zero quaternion gives s = 0 and so the
    // identity.
    const float s = square > 0.0f ? 2.0f / square : 0.0f;
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float r[3][3] = {
        {1.0f - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y)},
        {s * (x * y - w * z), 1.0f - s * (x * x + z * z), s * (y * z + w * x)},
        {s * (x * z + w * y), s * (y * z - w * x), 1.0f - s * (x * x + y * y)},
    };
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) m[row * 4 + c] = r[row][c] * scale[row];
        // Row 3 is left untouched; ComposeWorld writes the translation there.
        m[row * 4 + 3] = 0.0f;
    }
}

// The rotation of a matrix whose rows may carry a scale, as a unit quaternion.
void RotationOf(const float m[16], float q[4]) {
    Eva::EmMatrix rows;
    for (int row = 0; row < 3; ++row) {
        Eva::EmVector4 axis{m[row * 4], m[row * 4 + 1], m[row * 4 + 2], 0.0f};
        // The scale sits on the rows, so bringing each row to unit length removes it before the
        // quaternion is taken.
        EmVector3Normalize(axis, axis);
        rows.m[row][0] = axis.x;
        rows.m[row][1] = axis.y;
        rows.m[row][2] = axis.z;
    }
    rows.m[3][3] = 1.0f;
    Eva::EmQuaternion result;
    EmQuaternionFromMatrix(result, rows);
    q[0] = result.x;
    q[1] = result.y;
    q[2] = result.z;
    q[3] = result.w;
    Normalise(q);
}

// With row vectors the product applies `a` first, then `b`. The work happens on copies, so `out`
// may be one of the inputs; TransformSubtree relies on that.
void Multiply16(const float a[16], const float b[16], float out[16]) {
    Eva::EmMatrix ma;
    Eva::EmMatrix mb;
    std::memcpy(ma.m, a, sizeof ma.m);
    std::memcpy(mb.m, b, sizeof mb.m);
    EmMatrixMultiply(ma, ma, mb);
    std::memcpy(out, ma.m, sizeof ma.m);
}

void Inverse16(const float a[16], float out[16]) {
    Eva::EmMatrix m;
    std::memcpy(m.m, a, sizeof m.m);
    EmMatrixInverse(m, m);
    std::memcpy(out, m.m, sizeof m.m);
}

// p x M with all four components.
void TransformPoint(const float p[4], const float m[16], float out[4]) {
    float r[4];
    // A point with w = 1 picks up the translation in row 3, a direction with w = 0 only turns. The
    // result is gathered in `r` so that `out` may be `p`.
    for (int c = 0; c < 4; ++c)
        r[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + p[3] * m[12 + c];
    std::memcpy(out, r, sizeof r);
}

// Each axis is clamped on its own, in radians, the unit QuaternionToEuler returns.
void ClampEuler(float euler[3], const float* minimum, const float* maximum) {
    for (int k = 0; k < 3; ++k) {
        if (euler[k] < minimum[k]) euler[k] = minimum[k];
        if (euler[k] > maximum[k]) euler[k] = maximum[k];
    }
}

// Part tables mark an absent part with a node outside the model, such as -1, so callers test
// indices here before using them.
bool IsNode(const LookModel& model, int32_t node) {
    return node >= 0 && node < model.count;
}

// Whether `node` lies under `root` (not `root` itself). Parents come before children, so the
// walk up is bounded by the node count.
bool IsUnder(const LookModel& model, int32_t node, int32_t root) {
    int32_t at = model.nodes[node].parent;
    for (int32_t steps = 0; IsNode(model, at) && steps < model.count; ++steps) {
        if (at == root) return true;
        at = model.nodes[at].parent;
    }
    return false;
}

// Every node under `root` but outside `skip`'s subtree (and not `skip`) follows the change from
// `before` to `after` of `root`'s matrix.
void TransformSubtree(LookModel& model, int32_t root, int32_t skip, const float before[16],
                      const float after[16]) {
    float change[16];
    Inverse16(before, change);
    // The change takes a matrix into the root's old frame and out through its new one, so nodes
    // keep their place relative to the root. If the root moves from x = 1 to x = 3, a child at 1.5
    // lands at 3.5.
    Multiply16(change, after, change);
    // One pass in node order: a node whose parent comes before it is under `root` exactly when
    // its parent is `root` or under it, already known. A node out of that order (data that
    // breaks the rule) or a model too large for the marks walks up as before.
    constexpr int32_t kMarkedNodes = 512;
    const bool marked = model.count <= kMarkedNodes;
    bool underRoot[kMarkedNodes];
    bool underSkip[kMarkedNodes];
    for (int32_t n = 0; n < model.count; ++n) {
        const int32_t parent = model.nodes[n].parent;
        bool inRoot;
        bool inSkip;
        // Marks exist only for nodes already passed, hence the test that the parent comes before
        // `n`. A top node with parent -1 takes the walk, which ends at once.
        if (marked && parent >= 0 && parent < n) {
            inRoot = parent == root || underRoot[parent];
            inSkip = skip >= 0 && (parent == skip || underSkip[parent]);
        } else {
            inRoot = IsUnder(model, n, root);
            inSkip = skip >= 0 && IsUnder(model, n, skip);
        }
        // The marks are stored before the early exits below, because the children of a node that
        // is not moved still read them.
        if (marked) {
            underRoot[n] = inRoot;
            underSkip[n] = inSkip;
        }
        if (!inRoot) continue;
        if (skip >= 0 && (n == skip || inSkip)) continue;
        // The root's own matrix is not written here; the caller stores it after this call.
        Multiply16(model.nodes[n].world, change, model.nodes[n].world);
    }
}

void EulerDegreesToQuaternion(const float degrees[3], float q[4]) {
    const float radians[3] = {degrees[0] * kDegreesToRadians, degrees[1] * kDegreesToRadians,
                              degrees[2] * kDegreesToRadians};
    EulerToQuaternion(radians, q);
}

// The turn of `from` by `angles` x `share`, clamped to the window, then interpolated by t.
void TurnWithin(const float from[4], const float angles[3], float share, const float* minimum,
                const float* maximum, float t, float out[4]) {
    // The clamp applies to the whole turned angle, not to the part added. From no turn, a look of
    // 40 degrees with share 0.25 asks for 10; a maximum of 6 cuts it to 6, and t = 0.5 ends at 3.
    // With t = 0 the result is `from`, even outside the window.
    const float part[3] = {angles[0] * share, angles[1] * share, angles[2] * share};
    float turn[4];
    EulerToQuaternion(part, turn);
    float turned[4];
    Multiply(from, turn, turned);
    float euler[3];
    QuaternionToEuler(turned, euler);
    ClampEuler(euler, minimum, maximum);
    float limited[4];
    EulerToQuaternion(euler, limited);
    Slerp(from, limited, t, out);
}

// The node's matrix: its record's scale times the rotation, at `translation`.
void ComposeWorld(const LookNode& node, const float rotation[4], const float translation[4],
                  float out[16]) {
    // Only the first three components of `translation` are used. Scale comes from the node and not
    // from its old matrix, so it has to match what the pose was built with.
    RotationRows(rotation, node.scale, out);
    out[12] = translation[0];
    out[13] = translation[1];
    out[14] = translation[2];
    out[15] = 1.0f;
}

}  // namespace

// ---- Helpers ----

void QuaternionToEuler(const float source[4], float euler[3]) {
    float q[4] = {source[0], source[1], source[2], source[3]};
    Normalise(q);
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // `m` is the negated sine of the y angle, which therefore lies between -90 and 90 degrees.
    // Rounding can push m * m past 1; the guard below then takes the root as 0 and yields exactly
    // a quarter turn.
    const float m = 2.0f * (z * x - w * y);
    const float rest = 1.0f - m * m;
    euler[1] = EmAtan2(-m, rest > 0.0f ? EmSqrt(rest) : 0.0f);
    const float o = 2.0f * (z * w + y * x);
    const float p = 1.0f - 2.0f * (y * y + z * z);
    const float length = EmSqrt(o * o + p * p);
    // With y at a quarter turn both `o` and `p` vanish and the x and z angles cannot be told
    // apart. z is then taken as 0 and x carries the whole turn.
    float sz = 0.0f;
    float cz = 1.0f;
    if (length != 0.0f) {
        sz = o / length;
        cz = p / length;
    }
    euler[2] = EmAtan2(sz, cz);
    const float r02 = 2.0f * (x * z + w * y);
    const float r12 = 2.0f * (y * z - w * x);
    const float r11 = 1.0f - 2.0f * (x * x + z * z);
    const float r01 = 2.0f * (x * y - w * z);
    // The x angle is read after the z turn has been taken back out, which keeps the pair
    // consistent near the quarter turn. For (0.7071, 0, 0, 0.7071) this is atan2(1, 0), 90 degrees
    // about x.
    euler[0] = EmAtan2(r02 * sz - r12 * cz, r11 * cz - r01 * sz);
}

// Angles are in radians. TurnWithin and LookAtEyes go to Euler angles and back through this and
// QuaternionToEuler, so the two must keep the same axis order.
void EulerToQuaternion(const float euler[3], float q[4]) {
    Eva::EmQuaternion result;
    EmQuaternionRotationXYZ(result, euler[0], euler[1], euler[2]);
    q[0] = result.x;
    q[1] = result.y;
    q[2] = result.z;
    q[3] = result.w;
}

// Expects unit vectors. The cross and dot products of `a` with the halfway vector are the sine and
// cosine of half the angle, just what a quaternion holds. From (0, 0, -1) to (0, 1, 0) it gives
// (0.7071, 0, 0, 0.7071), a quarter turn about x. Exactly opposite vectors have no halfway vector
// and give all zeros, which QuaternionToEuler reads as no turn.
void ShortestArc(const float a[4], const float b[4], float q[4]) {
    float h[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    const float length = EmSqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (length != 0.0f)
        for (float& v : h) v /= length;
    q[0] = a[1] * h[2] - a[2] * h[1];
    q[1] = a[2] * h[0] - a[0] * h[2];
    q[2] = a[0] * h[1] - a[1] * h[0];
    q[3] = a[0] * h[0] + a[1] * h[1] + a[2] * h[2];
}

float Distance3(const float* a, const float* b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return EmSqrt(dx * dx + dy * dy + dz * dz);
}

// Moves a window just far enough to contain the animated angle and keeps its width, so the later
// clamp does not drag the animation back. The window -0.2 to 0.4 with angle 0.7 becomes 0.1 to
// 0.7.
void SlideLimitWindow(float minimum[3], float maximum[3], const float angle[3]) {
    for (int k = 0; k < 3; ++k) {
        if (minimum[k] > angle[k]) {
            // The maximum is computed first because it needs the old minimum.
            maximum[k] = maximum[k] - minimum[k] + angle[k];
            minimum[k] = angle[k];
        } else if (angle[k] > maximum[k]) {
            minimum[k] = angle[k] - (maximum[k] - minimum[k]);
            maximum[k] = angle[k];
        }
    }
}

// Chooses the opponent's part whose height the head aims at, by the id of the fighter who looks.
// The answer has to be one of kTargetPartIds; otherwise StepLookTargets keeps the head's height.
int32_t GetLookHeightPart(int32_t charaId) {
    switch (charaId) {
        case 20:
        case 28:
        case 31:
        case 33:
        case 34:
        case 38:
            return kPartChest;
        case 27:
        case 29:
        case 32:
            return kPartStomach;
        case 30:
            return kPartNeck;
        default:
            return kPartHead;
    }
}

void StepLookTargets(LookFields& look, int32_t selection, float t, int32_t charaId,
                     float ownHeadX) {
    const float* head = look.targetParts[kTargetHead];
    const int32_t heightPart = GetLookHeightPart(charaId);
    int32_t height = kTargetHead;
    for (int32_t k = 0; k < kLookTargetPartCount; ++k)
        if (kTargetPartIds[k] == heightPart) height = k;
    // The aim drops with the horizontal distance between the heads: by 0.04 at 0.5 or nearer, 0.24
    // at 1 and 0.44 at 1.5 or farther.
    const float d = std::clamp(std::fabs(head[0] - ownHeadX), 0.5f, 1.5f);
    const float aim[4] = {head[0], look.targetParts[height][1] - (d - 0.4f) * 0.4f, head[2],
                          head[3]};

    // The targets jump only when both bits are set. With one of them the matching weight still
    // jumps below, but the heights ease.
    if ((selection & (kLookHeadJump | kLookEyesJump)) == (kLookHeadJump | kLookEyesJump)) {
        std::memcpy(look.headLookTarget, aim, sizeof aim);
        std::memcpy(look.eyeLookTarget, head, sizeof look.eyeLookTarget);
    } else {
        const float headY = look.headLookTarget[1];
        const float eyeY = look.eyeLookTarget[1];
        // x and z follow at once and just the height eases, by a tenth of the gap per unit of t: a
        // gap of 0.5 shrinks by 0.05 at t = 1. w is set to 1 so that TransformPoint applies the
        // translation.
        look.headLookTarget[0] = aim[0];
        look.headLookTarget[1] = headY + (aim[1] - headY) * t * 0.1f;
        look.headLookTarget[2] = aim[2];
        look.headLookTarget[3] = 1.0f;
        look.eyeLookTarget[0] = head[0];
        look.eyeLookTarget[1] = eyeY + (head[1] - eyeY) * t * 0.1f;
        look.eyeLookTarget[2] = head[2];
        look.eyeLookTarget[3] = 1.0f;
    }

    // A jump bit sets the weight to 1 or 0 at once. Otherwise it rises slowly and falls four times
    // faster: at t = 1 a full rise takes 40 steps and a full fall 10.
    const auto follow = [&](float weight, int32_t looks, int32_t jumps) {
        if ((selection & jumps) != 0) return (selection & looks) != 0 ? 1.0f : 0.0f;
        weight += (selection & looks) != 0 ? t * 0.025f : -(t * 0.1f);
        return std::clamp(weight, 0.0f, 1.0f);
    };
    look.headLookWeight = follow(look.headLookWeight, kLookHead, kLookHeadJump);
    look.eyeLookWeight = follow(look.eyeLookWeight, kLookEyes, kLookEyesJump);
}

// ---- The turns ----

void LookAtHead(LookModel& model, const LookAtLimits& limits, const float target[4], float weight) {
    if (limits.partNodes == nullptr) return;
    const int32_t neck = limits.partNodes[kPartNeck];
    const int32_t head = limits.partNodes[kPartHead];
    const int32_t chest = limits.partNodes[kPartChest];
    if (!IsNode(model, neck) || !IsNode(model, head) || !IsNode(model, chest) || neck == head)
        return;
    LookNode& n = model.nodes[neck];
    LookNode& k = model.nodes[head];

    // The windows follow the animated angles (on copies; the limits keep their values).
    float neckAnimated[4];
    float headAnimated[4];
    EulerDegreesToQuaternion(n.localEuler, neckAnimated);
    EulerDegreesToQuaternion(k.localEuler, headAnimated);
    float window[4][3];
    // The first four vectors are the neck's minimum and maximum, then the head's.
    for (int v = 0; v < 4; ++v) std::memcpy(window[v], limits.vectors[v], sizeof window[v]);
    float angles[3];
    QuaternionToEuler(neckAnimated, angles);
    SlideLimitWindow(window[0], window[1], angles);
    QuaternionToEuler(headAnimated, angles);
    SlideLimitWindow(window[2], window[3], angles);

    // The target in the head's frame, flattened onto its y-z plane.
    float inverse[16];
    Inverse16(k.world, inverse);
    float v[4];
    TransformPoint(target, inverse, v);
    // Without the x part the arc below is a turn about the x axis alone, so neck and head nod up
    // or down but do not turn sideways.
    v[0] = 0.0f;
    const float length = EmSqrt(v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0f) {
        v[1] /= length;
        v[2] /= length;
    }
    // A target behind is pulled toward the front, straight behind to no turn at all.
    const float a[3] = {0.0f, 0.0f, -1.0f};
    const float ahead = -v[2];
    if (ahead < 0.0f) {
        // Forward is -z. A target at (0, 0.6, 0.8) has ahead = -0.8 and pull = 0.4, and moves to
        // (0, 0.36, 0.08), which makes the turn smaller.
        const float pull = -0.5f * ahead;
        for (int c = 0; c < 3; ++c) v[c] += (a[c] - v[c]) * pull;
    }
    const float arcFrom[4] = {a[0], a[1], a[2], 0.0f};
    const float arcTo[4] = {v[0], v[1], v[2], 0.0f};
    float turn[4];
    ShortestArc(arcFrom, arcTo, turn);
    float look[3];
    QuaternionToEuler(turn, look);

    // The look fades out for near targets: nothing up to a distance of 0.25, half at 0.45, full
    // from 0.65 on, all times the weight.
    const float reach = std::min(std::max(length - 0.25f, 0.0f) * 2.5f, 1.0f) * weight;

    // Neck: a quarter of the look, in the chest's frame.
    float neckTurn[4];
    // The neck leads: its share is complete at a reach of 0.5, while the head starts past 0.25 and
    // is complete at 1. At a reach of 0.5 the neck is at 1 and the head at a third.
    TurnWithin(neckAnimated, look, 0.25f, window[0], window[1], 2.0f * std::min(reach, 0.5f),
               neckTurn);
    float neckRotation[4];
    Multiply(model.nodes[chest].rotation, neckTurn, neckRotation);
    float oldNeck[16];
    std::memcpy(oldNeck, n.world, sizeof oldNeck);
    float newNeck[16];
    // The neck turns in place, keeping its old position.
    ComposeWorld(n, neckRotation, &oldNeck[12], newNeck);

    // Head: 0.625 of the look on top of the neck, kept at its distance along the neck's y axis.
    float headTurn[4];
    TurnWithin(headAnimated, look, 0.625f, window[2], window[3],
               std::max(reach - 0.25f, 0.0f) * 1.3333334f, headTurn);
    float headRotation[4];
    // The head builds on the neck's new rotation, so it carries the neck's turn as well as its
    // own.
    Multiply(neckRotation, headTurn, headRotation);
    float oldHead[16];
    std::memcpy(oldHead, k.world, sizeof oldHead);
    const float distance = Distance3(&oldNeck[12], &oldHead[12]);
    Eva::EmVector4 up{newNeck[4], newNeck[5], newNeck[6], 0.0f};
    // The y row may carry the node's scale; without unit length the head would slide along the
    // neck.
    EmVector3Normalize(up, up);
    const float headAt[4] = {oldNeck[12] + up.x * distance, oldNeck[13] + up.y * distance,
                             oldNeck[14] + up.z * distance, 1.0f};
    float newHead[16];
    ComposeWorld(k, headRotation, headAt, newHead);

    // The neck's nodes move without the head's subtree, which then moves by the head's own change;
    // otherwise it would be moved twice. Both calls take the matrices saved before the turn.
    TransformSubtree(model, neck, head, oldNeck, newNeck);
    std::memcpy(n.world, newNeck, sizeof newNeck);
    TransformSubtree(model, head, -1, oldHead, newHead);
    std::memcpy(k.world, newHead, sizeof newHead);
}

void LookAtEyes(LookModel& model, const LookAtLimits& limits, const float target[4], float weight) {
    if (limits.partNodes == nullptr) return;
    const int32_t head = limits.partNodes[kPartHead];
    if (!IsNode(model, head)) return;
    const int32_t eyes[2] = {limits.partNodes[kPartLeftEye], limits.partNodes[kPartRightEye]};
    // The head's rotation and inverse serve both eyes; made again only when the first eye's
    // turn moved the head (a head under an eye).
    float headWorld[16];
    float headRotation[4];
    float headInverse[16];
    bool headKnown = false;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t eye = eyes[side];
        // A missing eye is passed over and the other still turns.
        if (!IsNode(model, eye) || eye == head) continue;
        const LookNode& k = model.nodes[head];
        LookNode& e = model.nodes[eye];
        if (!headKnown || std::memcmp(headWorld, k.world, sizeof headWorld) != 0) {
            std::memcpy(headWorld, k.world, sizeof headWorld);
            RotationOf(k.world, headRotation);
            Inverse16(k.world, headInverse);
            headKnown = true;
        }

        // The eye's rotation relative to the head.
        float relative[16];
        // Taking the head's matrix out of the eye's leaves the local rotation, which is what the
        // eye's window limits.
        Multiply16(e.world, headInverse, relative);
        float local[4];
        RotationOf(relative, local);

        float eyeInverse[16];
        Inverse16(e.world, eyeInverse);
        float v[4];
        // Unlike the head, the eye keeps all three axes of the direction and so can turn sideways
        // too.
        TransformPoint(target, eyeInverse, v);
        v[3] = 0.0f;
        const float length = EmSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length != 0.0f)
            for (int c = 0; c < 3; ++c) v[c] /= length;
        const float forward[4] = {0.0f, 0.0f, -1.0f, 0.0f};
        float arc[4];
        ShortestArc(forward, v, arc);
        float wanted[4];
        // The arc is measured in the eye's own frame, so it goes on the right of the local
        // rotation.
        Multiply(local, arc, wanted);
        float euler[3];
        QuaternionToEuler(wanted, euler);
        // Vectors 4 and 5 limit the left eye, 6 and 7 the right. These windows stay fixed and are
        // not slid to the animated angle.
        ClampEuler(euler, limits.vectors[4 + side * 2], limits.vectors[5 + side * 2]);
        EulerToQuaternion(euler, wanted);
        float turned[4];
        // The clamped turn is blended by weight: 0 keeps the posed rotation, 1 reaches the limit
        // or the target.
        Slerp(local, wanted, weight, turned);

        float rotation[4];
        Multiply(headRotation, turned, rotation);
        float before[16];
        std::memcpy(before, e.world, sizeof before);
        float after[16];
        ComposeWorld(e, rotation, &before[12], after);
        TransformSubtree(model, eye, -1, before, after);
        std::memcpy(e.world, after, sizeof after);
    }
}

// ---- The fighter's steps ----

void Actor::CaptureLookTargets(const Actor* opponent) {
    LookFields& look = fields_.look;
    look.hasTargetParts = opponent != nullptr ? 1 : 0;
    if (opponent == nullptr) return;
    for (int32_t k = 0; k < kLookTargetPartCount; ++k)
        std::memcpy(look.targetParts[k], opponent->fields_.partPositions[kTargetPartIds[k]],
                    sizeof look.targetParts[k]);
}

void Actor::UpdateLookAt(int32_t selection) {
    if (Eva::EmModel* skeletal = GetSkeletalModel()) {
        UpdateSkeletalLookAt(skeletal, selection);
        return;
    }
    // The turns start from the pose the model job applied this frame.
    Eva::EmRecordPose* pose = modelPose_.get();
    const Eva::EmRecordModel* model = pose != nullptr ? pose->GetModel() : nullptr;
    // Without a pose or model the count is 0: the targets and weights still step, and no node is
    // turned.
    const int32_t count = model != nullptr ? pose->GetNodeCount() : 0;
    if (static_cast<int32_t>(lookNodes_.size()) != count) lookNodes_.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        LookNode& node = lookNodes_[i];
        std::memcpy(node.world, pose->GetNodeMatrix(i), sizeof node.world);
        // The model library poses by translation: no animated or recorded rotation, unit scale.
        node.localEuler[0] = node.localEuler[1] = node.localEuler[2] = 0.0f;
        node.rotation[0] = node.rotation[1] = node.rotation[2] = 0.0f;
        node.rotation[3] = 1.0f;
        node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
        node.parent = model->GetParent(i);
    }
    UpdateLookTargets(selection);
    for (int32_t i = 0; i < count; ++i) pose->SetNodeMatrix(i, lookNodes_[i].world);
    // The tweaks come last so that they start from the turned matrices, not the animated ones.
    ApplyBoneTweaksToPose();
}

void Actor::ApplyBoneTweaksToPose() {
    Eva::EmRecordPose* pose = modelPose_.get();
    const int32_t count = pose != nullptr ? pose->GetNodeCount() : 0;
    if (count == 0) return;
    ActorFields& f = fields_;
    lookMatrices_.resize(static_cast<std::size_t>(count) * 16);
    lookVisibility_.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        std::memcpy(&lookMatrices_[static_cast<std::size_t>(i) * 16], pose->GetNodeMatrix(i),
                    16 * sizeof(float));
        lookVisibility_[i] = pose->GetVisibility(i);
    }
    BoneTweakNodes nodes;
    // A view into the member buffer, valid for as long as `lookMatrices_` is not resized.
    nodes.matrices = reinterpret_cast<float(*)[16]>(lookMatrices_.data());
    nodes.visibility = lookVisibility_.data();
    nodes.count = count;
    nodes.leftOption = f.partNodeIndex[20];
    nodes.rightOption = f.partNodeIndex[22];
    nodes.core = f.coreNodeIndex;
    BoneTweakContext context;
    context.charaId = f.charaId;
    // True while the fighter runs on an engine other than its own player's. A player index outside
    // 0 and 1 counts as its own.
    const bool playsOther =
        f.playerIndex >= 0 && f.playerIndex < 2 && GetEngine() != f.actionEngines[f.playerIndex];
    context.swap = ComputeBoneSwap(f.mirrored, playsOther, GetScriptFlags2());
    context.actionVariantSet = f.actionVariantSet;
    // Fighter 16's core turns by the special look's third angle.
    context.coreAngle = f.events.lookTarget[2];
    ApplyBoneTweaks(context, nodes);
    for (int32_t i = 0; i < count; ++i) {
        pose->SetNodeMatrix(i, &lookMatrices_[static_cast<std::size_t>(i) * 16]);
        if (lookVisibility_[i] != pose->GetVisibility(i))
            pose->SetVisibility(i, lookVisibility_[i]);
    }
}

void Actor::UpdateSkeletalLookAt(Eva::EmModel* model, int32_t selection) {
    // Without an opponent's parts to look at the turns change nothing.
    if (fields_.look.hasTargetParts == 0) {
        UpdateLookTargets(selection);
        ApplyBoneTweaksToModel(model);
        return;
    }
    // The turns start from the bones the model job posed this frame: their model-space matrices
    // and rotations, and each bone's animated local turn (its bind turn when the frame leaves
    // the bone's rotation alone).
    Eva::EmMatrix* bones = model->GetBoneMatrices();
    const int32_t count = bones != nullptr ? model->GetBoneCount() : 0;
    if (static_cast<int32_t>(lookNodes_.size()) != count) lookNodes_.resize(count);
    const Eva::EmSkeleton& skeleton = model->GetSkeleton();
    // Only the neck and the head turn from their animated angles.
    const int32_t* parts = fields_.lookAtLimits.partNodes;
    const int32_t neck = parts != nullptr ? parts[kPartNeck] : -1;
    const int32_t head = parts != nullptr ? parts[kPartHead] : -1;
    for (int32_t i = 0; i < count; ++i) {
        LookNode& node = lookNodes_[i];
        std::memcpy(node.world, &bones[i].m[0][0], sizeof node.world);
        const Eva::EmBoneControl* control = model->GetBoneControl(i);
        if (i != neck && i != head) {
            node.localEuler[0] = node.localEuler[1] = node.localEuler[2] = 0.0f;
        } else if ((control->flags & (Eva::kEmBoneRotation | Eva::kEmBoneRotationAbsolute)) != 0) {
            // Taken over in degrees, the unit LookAtHead expects in `localEuler`; the branch below
            // converts its radians for the same reason.
            for (int k = 0; k < 3; ++k) node.localEuler[k] = control->rotation[k];
        } else {
            Eva::EmMatrix local;
            skeleton.GetLocalMatrix(i, &local.m[0][0]);
            Eva::EmQuaternion q;
            EmQuaternionFromMatrix(q, local);
            const float quaternion[4] = {q.x, q.y, q.z, q.w};
            float radians[3];
            QuaternionToEuler(quaternion, radians);
            for (int k = 0; k < 3; ++k) node.localEuler[k] = radians[k] * kDegreesPerRadian;
        }
        // LookAtHead reads the chest's rotation from here, and ComposeWorld uses the scale to
        // rebuild turned bones.
        const Eva::EmBoneTransform* transform = model->GetBoneTransform(i);
        std::memcpy(node.rotation, transform->rotation, sizeof node.rotation);
        for (int k = 0; k < 3; ++k) node.scale[k] = transform->scale[k];
        node.parent = skeleton.GetParent(i);
    }
    UpdateLookTargets(selection);
    // 64 bytes are the sixteen floats of one matrix.
    for (int32_t i = 0; i < count; ++i) std::memcpy(&bones[i].m[0][0], lookNodes_[i].world, 64);
    ApplyBoneTweaksToModel(model);
}

void Actor::ApplyBoneTweaksToModel(Eva::EmModel* model) {
    Eva::EmMatrix* bones = model->GetBoneMatrices();
    if (bones == nullptr || model->GetBoneCount() == 0) return;
    const int32_t count = model->GetBoneCount();
    ActorFields& f = fields_;
    lookMatrices_.resize(static_cast<std::size_t>(count) * 16);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&lookMatrices_[static_cast<std::size_t>(i) * 16], &bones[i].m[0][0], 64);
    BoneTweakNodes nodes;
    nodes.matrices = reinterpret_cast<float(*)[16]>(lookMatrices_.data());
    // These are the pose's own words, so visibility changes take effect in place; the matrices are
    // worked on as copies and written back below.
    nodes.visibility = model->GetCurrentPose()->GetMeshWords();
    nodes.count = count;
    nodes.visibilityCount = nodes.visibility != nullptr ? model->GetMeshCount() : 0;
    nodes.leftOption = f.partNodeIndex[20];
    nodes.rightOption = f.partNodeIndex[22];
    nodes.core = f.coreNodeIndex;
    nodes.rightOptionAnimated = model->IsBoneAnimated(nodes.rightOption) != 0;
    BoneTweakContext context;
    context.charaId = f.charaId;
    const bool playsOther =
        f.playerIndex >= 0 && f.playerIndex < 2 && GetEngine() != f.actionEngines[f.playerIndex];
    context.swap = ComputeBoneSwap(f.mirrored, playsOther, GetScriptFlags2());
    context.actionVariantSet = f.actionVariantSet;
    context.coreAngle = f.events.lookTarget[2];
    ApplyBoneTweaks(context, nodes);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&bones[i].m[0][0], &lookMatrices_[static_cast<std::size_t>(i) * 16], 64);
}

void Actor::UpdateLookTargets(int32_t selection) {
    ActorFields& f = fields_;
    LookFields& look = f.look;
    if (look.hasTargetParts == 0) return;
    const ISystem* system = ISystem::GetInstance();
    const float t = FixedToFloat(GetTimeStep(this, 0));
    // During a stop, or slow motion that is not this side's, targets and weights hold still. The
    // turns below run all the same, since each frame starts from a freshly posed model.
    if (!IsStopTimerActive() &&
        (!system->IsSlowMotion() || system->IsSideSlowMotion(f.playerIndex)))
        StepLookTargets(look, selection, t, f.charaId, f.partPositions[kPartHead][0]);

    if (lookNodes_.empty()) return;
    LookModel model{lookNodes_.data(), static_cast<int32_t>(lookNodes_.size())};
    float toModel[16];
    // The targets are kept in world space and the node matrices in model space, so the fighter's
    // world matrix is inverted to bring the targets over.
    Inverse16(f.charaWorldMatrix, toModel);
    float headTarget[4];
    float eyeTarget[4];
    TransformPoint(look.headLookTarget, toModel, headTarget);
    TransformPoint(look.eyeLookTarget, toModel, eyeTarget);
    // The head goes first because the eyes are measured against the turned head. They use the
    // larger weight so they never lag behind it: head 0.6 and eyes 0.2 turn the eyes by 0.6.
    LookAtHead(model, f.lookAtLimits, headTarget, look.headLookWeight);
    LookAtEyes(model, f.lookAtLimits, eyeTarget, std::max(look.headLookWeight, look.eyeLookWeight));
}

}  // namespace Prelk::Game::Battle::Chara
