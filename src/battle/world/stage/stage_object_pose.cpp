// Stage object posing: the motion with its cross-fade, the scale on "TRS", the blink of "EYE",
// the look-at of "CHEST"/"NECK"/"HEAD", the spring of the "SWG_" bones' children and the
// "BBD_" bones turned to the camera. Bone matrices are the model's (model space); a bone's world
// matrix is its matrix times the model's world matrix.
#include <algorithm>
#include <cmath>
#include <new>
#include <strings.h>

#include "battle/world/stage/stage_euler.h"
#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_object_pose.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_model_instance.h"

namespace Prelk::Game::Battle::Stage {

namespace {

constexpr float kDegrees = 0.017453292f;
// The neck and head turn back to their captured rest over 16 frames.
constexpr float kLookHandOver = 0.0625f;
// Share of the remaining angle the look closes per unit of step.
constexpr float kLookFollow = 0.05f;
constexpr float kLookScale = 0.8f;
constexpr float kBlinkDegrees = 25.0f;
constexpr float kBlinkLength = 10.0f;
// 20 degrees in radians, the furthest a joint swings to either side.
constexpr float kSwingLimit = 0.34906584f;

Eva::EmMatrix Inverse(const Eva::EmMatrix& m) {
    Eva::EmMatrix out;
    EmMatrixInverse(out, m);
    return out;
}

// Translations sit in row 3, so the left matrix acts first: a bone relative to its parent, times
// the parent, gives the bone in model space.
Eva::EmMatrix Mul(const Eva::EmMatrix& a, const Eva::EmMatrix& b) {
    Eva::EmMatrix out;
    Eva::EmMatrixMultiply(out, a, b);
    return out;
}

// Rotation about X, then Y, then Z with a translation row.
Eva::EmMatrix RotationWith(float x, float y, float z, const float* translation) {
    Eva::EmMatrix m;
    EmMatrixRotationXYZ(m, x, y, z);
    if (translation != nullptr)
        for (int c = 0; c < 3; ++c) m.m[3][c] = translation[c];
    m.m[3][3] = 1.0f;
    return m;
}

// Compares exactly four characters, ignoring case, so a prefix passed here has to be four long. A
// bone without a name never matches.
bool HasPrefix(const char* name, const char* prefix) {
    return name != nullptr && strncasecmp(name, prefix, 4) == 0;
}

float Length3(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void Normalize3(float* v) {
    const float length = Length3(v);
    if (length == 0.0f) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// The result is built in locals first, so out may be one of the inputs.
void Cross3(const float* a, const float* b, float* out) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The parent's bone matrix, identity for a root bone.
Eva::EmMatrix ParentBone(const Eva::EmModel& model, int32_t bone) {
    const int32_t parent = model.GetSkeleton().GetParent(bone);
    if (parent >= 0 && parent < model.GetBoneCount()) return model.GetBoneMatrices()[parent];
    Eva::EmMatrix identity;
    EmMatrixIdentity(identity);
    return identity;
}

// Replaces bone b's matrix and carries its subtree along.
void SetBoneKeepingChildren(Eva::EmModel* model, int32_t bone, const Eva::EmMatrix& matrix) {
    Eva::EmMatrix* bones = model->GetBoneMatrices();
    // A copy, because the children are moved by the difference between the old and the new matrix.
    const Eva::EmMatrix old = bones[bone];
    const int32_t child = model->GetSkeleton().GetFirstChild(bone);
    if (child >= 0) Object::ApplyBoneToChildren(model, matrix, old, Inverse(old), child);
    bones[bone] = matrix;
}

// Yaw and pitch of a direction as the look-at turns them: yaw = acos(-z) of the horizontal
// part (negated for x > 0), pitch = asin of the vertical part; straight up or down gives a
// pitch of 90 degrees and no yaw.
void DirectionAngles(const float d[3], float* pitch, float* yaw) {
    // The direction need not have unit length. (0, 0, -1) gives no turn at all, (1, 0, 0) a yaw of
    // -90 degrees, and (0, 1, -1) a pitch of 45 degrees. A zero vector takes the early return too,
    // so nothing is divided by zero.
    const float horizontal = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    if (horizontal == 0.0f) {
        *pitch = 90.0f * kDegrees;
        *yaw = 0.0f;
        return;
    }
    const float hz = d[2] / horizontal;
    *yaw = std::acos(std::clamp(-hz, -1.0f, 1.0f));
    if (d[0] > 0.0f) *yaw = -*yaw;
    const float length = std::sqrt(horizontal * horizontal + d[1] * d[1]);
    *pitch = std::asin(std::clamp(d[1] / length, -1.0f, 1.0f));
}

}  // namespace

// Blends axes and position linearly, then makes the axes perpendicular and of unit length again,
// so any scale in the inputs is lost. The result is built in a copy and stored last, which lets
// LookAt pass the same matrix as a and out.
void BlendMatrix(const Eva::EmMatrix& a, const Eva::EmMatrix& b, float t, Eva::EmMatrix* out) {
    Eva::EmMatrix r = a;
    // Row 2 is left out because the cross product of rows 0 and 1 replaces it below.
    for (int row : {0, 1, 3})
        for (int c = 0; c < 4; ++c) r.m[row][c] = a.m[row][c] + (b.m[row][c] - a.m[row][c]) * t;
    Normalize3(r.m[0]);
    Cross3(r.m[0], r.m[1], r.m[2]);
    r.m[2][3] = r.m[0][3];
    // Row 0 keeps its blended direction, and row 1 is rebuilt at right angles to the other two.
    // Cross3 writes three components, hence the separate copies of the fourth.
    Cross3(r.m[2], r.m[0], r.m[1]);
    r.m[1][3] = r.m[2][3];
    Normalize3(r.m[1]);
    Normalize3(r.m[2]);
    *out = r;
}

// Takes the first child of the moved bone and handles all its siblings with their subtrees. A
// negative bone means there are no children and changes nothing.
void Object::ApplyBoneToChildren(Eva::EmModel* model, const Eva::EmMatrix& newParent,
                                 const Eva::EmMatrix& oldParent,
                                 const Eva::EmMatrix& inverseOldParent, int32_t bone) {
    (void)oldParent;
    if (model == nullptr) return;
    const Eva::EmSkeleton& skeleton = model->GetSkeleton();
    Eva::EmMatrix* bones = model->GetBoneMatrices();
    // Siblings are independent of each other: a loop; the depth of the recursion is the
    // skeleton's, whose parent chains the reader has checked for loops.
    for (int32_t b = bone; b >= 0 && b < model->GetBoneCount(); b = skeleton.GetNextSibling(b)) {
        const Eva::EmMatrix old = bones[b];
        // Keeps the child's place relative to its parent: with no rotation, a parent moved from x
        // = 2 to x = 5 takes a child at x = 3 to 3 - 2 + 5 = 6.
        const Eva::EmMatrix moved = Mul(Mul(old, inverseOldParent), newParent);
        const int32_t child = skeleton.GetFirstChild(b);
        if (child >= 0) ApplyBoneToChildren(model, moved, old, Inverse(old), child);
        bones[b] = moved;
    }
}

// Counts the joints first, then fills an array of that size. The pose the bone matrices hold at
// this moment becomes the rest the springs return to.
void Object::SetUpSwing() {
    const int32_t count = model_->GetBoneCount();
    const Eva::EmSkeleton& skeleton = model_->GetSkeleton();
    int32_t joints = 0;
    for (int32_t b = 0; b < count; ++b)
        if (HasPrefix(skeleton.GetBoneName(b), "SWG_"))
            for (int32_t c = skeleton.GetFirstChild(b); c >= 0; c = skeleton.GetNextSibling(c))
                ++joints;
    if (joints == 0) return;
    swingJoints_ = new (std::nothrow) SwingJoint[joints];
    if (swingJoints_ == nullptr) return;
    const Eva::EmMatrix* bones = model_->GetBoneMatrices();
    for (int32_t b = 0; b < count; ++b) {
        if (!HasPrefix(skeleton.GetBoneName(b), "SWG_")) continue;
        const Eva::EmMatrix inverse = Inverse(bones[b]);
        for (int32_t c = skeleton.GetFirstChild(b); c >= 0; c = skeleton.GetNextSibling(c)) {
            SwingJoint& joint = swingJoints_[swingCount_++];
            const Eva::EmMatrix rest = Mul(bones[c], inverse);
            for (int k = 0; k < 3; ++k) joint.restTranslation[k] = rest.m[3][k];
            joint.restTranslation[3] = 1.0f;
            MatrixToEuler(rest, joint.restAngles);
            joint.bone = c;
            // The joints start slightly off rest: a draw of 0.75 gives (0.75 - 0.5) * 3 = 0.75
            // degrees. The draws come from the object's own generator, so their order is part of
            // its repeatable state.
            joint.angleX = (random_.NextFloat() - 0.5f) * 3.0f * kDegrees;
            joint.angleZ = (random_.NextFloat() - 0.5f) * 3.0f * kDegrees;
        }
    }
}

void Object::SetUpBillboards() {
    const int32_t count = model_->GetBoneCount();
    const Eva::EmSkeleton& skeleton = model_->GetSkeleton();
    int32_t found = 0;
    for (int32_t b = 0; b < count; ++b) found += HasPrefix(skeleton.GetBoneName(b), "BBD_");
    if (found == 0) return;
    billboardBones_ = new (std::nothrow) int32_t[found];
    if (billboardBones_ == nullptr) return;
    for (int32_t b = 0; b < count; ++b)
        if (HasPrefix(skeleton.GetBoneName(b), "BBD_")) billboardBones_[billboardCount_++] = b;
}

// Remembers the neck relative to the chest and the head relative to the neck, and sets the full
// weight from which LookAt fades this pose out. If one of the three bones is absent, nothing is
// captured.
void Object::CaptureLookRest() {
    if (model_ == nullptr || chestBone_ < 0 || neckBone_ < 0 || headBone_ < 0) return;
    const Eva::EmMatrix* bones = model_->GetBoneMatrices();
    neckRest_ = Mul(bones[neckBone_], Inverse(bones[chestBone_]));
    headRest_ = Mul(bones[headBone_], Inverse(bones[neckBone_]));
    lookWeight_ = 1.0f;
}

void Object::ApplyScale(Eva::EmModel* model) {
    if (model == nullptr || scale_ == 1.0f) return;
    const int32_t root = model->FindBone("TRS");
    if (root < 0) return;
    Eva::EmMatrix scale;
    EmMatrixIdentity(scale);
    scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = scale_;
    // With the scale on the left the root's own position stays put and the subtree grows around
    // it. It multiplies whatever the bone holds, so a second call on the same matrices would scale
    // twice.
    SetBoneKeepingChildren(model, root, Mul(scale, model->GetBoneMatrices()[root]));
}

void Object::UpdatePose() {
    if (model_ == nullptr) return;
    const ObjectFrame& frame = *frame_;
    // With interval_ 4 and intervalPhase_ 1 the pose is worked out on frames 1, 5, 9 and so on;
    // frame 0 is never skipped. The material motion and the commits below run on skipped frames
    // too.
    const bool skipped = (flags_ & kObjectInterval) != 0 && frame.frameCount != 0 &&
                         frame.frameCount % interval_ != intervalPhase_;
    if (!skipped) {
        // The flag is cleared only after the motion has been applied, so a change that falls on a
        // skipped frame waits for the next posed one.
        if (motion_ != nullptr && motionIndex_ >= 0 && (state_ & kObjectFrameChanged) != 0) {
            // Forced: a cross-fade blended the last output in place.
            motion_->Evaluate(1);
            if ((state_ & kObjectBlending) != 0) {
                // The source motion gets what the new one leaves: a blendWeight_ of 0.25 passes
                // 0.75.
                motion_->BlendWith(*blendMotion_, 1.0f - blendWeight_);
                state_ &= ~kObjectBlendSourceTaken;
            }
            // The shadow model gets the motion and the scale, but not the blink, look, swing or
            // billboard turns, which edit model_ alone.
            for (Eva::EmModel* model : {model_, shadowModel_}) {
                if (model == nullptr) continue;
                model->ApplyAnimation(*motion_);
                ApplyScale(model);
            }
            state_ &= ~kObjectFrameChanged;
        }
        // The steps below edit bone matrices on top of the motion, and their order matters: the
        // look carries the head's children along, the swing builds on parents already turned, and
        // the billboards cancel whatever turn their parents ended up with.
        model_->AdvancePose(Eva::kEmPoseAll);
        if ((flags_ & kObjectBlink) != 0) Blink(frame);
        // A captured rest still has to fade out when the look-at flag is off, so LookAt runs until
        // the weight reaches 0.
        if ((flags_ & kObjectLookAt) != 0 || lookWeight_ > 0.0f)
            LookAt(frame);
        else
            std::fill(lookAngles_, lookAngles_ + 4, 0.0f);
        Swing(frame);
        TurnBillboards(frame);
    }
    if (materialMotion_ != nullptr && materialMotionIndex_ >= 0) {
        materialMotion_->Evaluate(1);
        model_->ApplyAnimation(*materialMotion_);
    }
    model_->CommitPose();
    if (shadowModel_ != nullptr) shadowModel_->CommitPose();
}

// A negative state means not started, 0 waiting and 1 blinking. The wait is 30 plus 120 times a
// random draw, so a draw of 0.5 waits 90.
void Object::Blink(const ObjectFrame& frame) {
    if (blinkState_ < 0) {
        blinkState_ = 0;
        blinkTimer_ = 30.0f + 120.0f * random_.NextFloat();
    } else if (blinkState_ == 0) {
        blinkTimer_ -= frame.step;
        if (blinkTimer_ <= 0.0f) {
            blinkState_ = 1;
            blinkTimer_ = 0.0f;
        }
    } else {
        blinkTimer_ += frame.step;
        if (blinkTimer_ >= kBlinkLength) {
            blinkState_ = 0;
            blinkTimer_ = 30.0f + 120.0f * random_.NextFloat();
        }
    }
    // Checked after the timer, so a model without the eye bone still uses up the same random
    // draws.
    if (eyeBone_ < 0 || eyeBone_ >= model_->GetBoneCount()) return;
    float degrees = 0.0f;
    if (blinkState_ == 1) {
        // Rises to the middle of the blink and falls again: at 5 the angle is 5 * 0.2 * 25 = 25
        // degrees, at 7 it is 3 * 0.2 * 25 = 15.
        const float t = blinkTimer_ <= kBlinkLength * 0.5f ? blinkTimer_ : kBlinkLength - blinkTimer_;
        degrees = t * 0.2f * kBlinkDegrees;
    }
    const Eva::EmMatrix parent = ParentBone(*model_, eyeBone_);
    const Eva::EmMatrix relative = Mul(model_->GetBoneMatrices()[eyeBone_], Inverse(parent));
    // Only the translation of the old relative matrix is kept. The rotation is set, not added, so
    // frames without new motion do not pile up turns.
    const Eva::EmMatrix turned = RotationWith(-degrees * kDegrees, 0.0f, 0.0f, relative.m[3]);
    SetBoneKeepingChildren(model_, eyeBone_, Mul(turned, parent));
}

void Object::LookAt(const ObjectFrame& frame) {
    if (chestBone_ < 0 || neckBone_ < 0 || headBone_ < 0) return;
    Eva::EmMatrix* bones = model_->GetBoneMatrices();
    const Eva::EmMatrix& world = *model_->GetCurrentPose()->GetWorld();
    const Eva::EmMatrix chest = bones[chestBone_];
    const bool looking = (flags_ & kObjectLookAt) != 0;
    // The neck in the chest's space: where the look is measured from, and what it turns.
    Eva::EmMatrix neckRelative = Mul(bones[neckBone_], Inverse(chest));
    if (looking) {
        float target[3] = {0.0f, 0.0f, 0.0f};
        float angles[2] = {0.0f, 0.0f};
        // Without targets both wanted angles stay 0, and the look eases back to straight ahead.
        if (frame.lookTargetCount > 0) {
            for (int32_t i = 0; i < frame.lookTargetCount; ++i) {
                target[0] += frame.lookTargets[i].x;
                target[1] += frame.lookTargets[i].y;
                target[2] += frame.lookTargets[i].z;
            }
            // Several targets are looked at as one point, their average: x = -1 and x = 1 give 0.
            for (float& v : target) v /= static_cast<float>(frame.lookTargetCount);
            const Eva::EmMatrix inverseChest = Inverse(Mul(chest, world));
            const Eva::EmVector4 local =
                EmVector4Transform({target[0], target[1], target[2], 1.0f}, inverseChest);
            const float d[3] = {local.x - neckRelative.m[3][0], local.y - neckRelative.m[3][1],
                                local.z - neckRelative.m[3][2]};
            float pitch = 0.0f;
            float yaw = 0.0f;
            DirectionAngles(d, &pitch, &yaw);
            // The scale comes before the limits: a target 60 degrees to the side asks for 48,
            // which is then held within maxYaw_.
            angles[0] = std::clamp(pitch * kLookScale, minPitch_, maxPitch_);
            angles[1] = std::clamp(yaw * kLookScale, -maxYaw_, maxYaw_);
        }
        // At a step of 1, 0.95 of the gap remains: from 0 towards 40 degrees the angle goes to 2,
        // then 3.9.
        const float keep = 1.0f - frame.step * kLookFollow;
        for (int i = 0; i < 2; ++i) lookAngles_[i] = angles[i] + (lookAngles_[i] - angles[i]) * keep;
    }
    // Read before the neck is rewritten, since the head's relative matrix needs the old neck and
    // its children need the old head.
    const Eva::EmMatrix oldHead = bones[headBone_];
    Eva::EmMatrix headRelative = Mul(oldHead, Inverse(bones[neckBone_]));
    if (looking) {
        // The neck and the head share the turn: 30 degrees of pitch split into 10 and 20, and yaw
        // goes 0.8 to the neck and 0.2 to the head.
        neckRelative = RotationWith(lookAngles_[0] / 3.0f, lookAngles_[1] * 0.8f, 0.0f,
                                    neckRelative.m[3]);
        headRelative = RotationWith(lookAngles_[0] * 2.0f / 3.0f, lookAngles_[1] * 0.2f, 0.0f,
                                    headRelative.m[3]);
    }
    // At weight 1 the result is the captured rest; as the weight falls, the look, or the animated
    // pose when not looking, takes over.
    if (lookWeight_ > 0.0f) {
        BlendMatrix(neckRelative, neckRest_, lookWeight_, &neckRelative);
        BlendMatrix(headRelative, headRest_, lookWeight_, &headRelative);
        lookWeight_ = std::max(lookWeight_ - frame.step * kLookHandOver, 0.0f);
    }
    // The neck comes first because the head is placed from the new neck matrix.
    bones[neckBone_] = Mul(neckRelative, chest);
    const Eva::EmMatrix head = Mul(headRelative, bones[neckBone_]);
    const int32_t child = model_->GetSkeleton().GetFirstChild(headBone_);
    if (child >= 0) ApplyBoneToChildren(model_, head, oldHead, Inverse(oldHead), child);
    bones[headBone_] = head;
}

void Object::Swing(const ObjectFrame& frame) {
    const float dt = frame.step / 60.0f;
    const float max = kSwingLimit;
    for (int32_t i = 0; i < swingCount_; ++i) {
        SwingJoint& joint = swingJoints_[i];
        if (joint.bone < 0 || joint.bone >= model_->GetBoneCount()) continue;
        const float r1 = random_.NextFloat();
        const float r2 = random_.NextFloat();
        // Each angle pulls itself back through the velocity that drives it: a positive angleZ
        // pushes velocity[0] up, which lowers angleZ below. At the limit the pull is 50, against a
        // random push of about 1.
        float force[3] = {2.0f * (r1 - 0.5f) + 50.0f * joint.angleZ / max, 0.0f,
                          2.0f * (r2 - 0.5f) - 50.0f * joint.angleX / max};
        for (int k = 0; k < 3; ++k) {
            // Drag against the current velocity, which lets the swing die down.
            force[k] -= 0.1f * joint.velocity[k];
            joint.velocity[k] += dt * 0.05f * force[k];
        }
        joint.angleX = std::clamp(joint.angleX + joint.velocity[2] * dt, -max, max);
        joint.angleZ = std::clamp(joint.angleZ - joint.velocity[0] * dt, -max, max);
        const Eva::EmMatrix rest = RotationWith(joint.restAngles[0], joint.restAngles[1],
                                                joint.restAngles[2], joint.restTranslation);
        // The swing acts in the joint's own space, before the rest turn and offset, so the joint
        // pivots about its own origin.
        const Eva::EmMatrix relative = Mul(RotationWith(joint.angleX, 0.0f, joint.angleZ, nullptr), rest);
        SetBoneKeepingChildren(model_, joint.bone, Mul(relative, ParentBone(*model_, joint.bone)));
    }
}

void Object::TurnBillboards(const ObjectFrame& frame) {
    if (billboardCount_ == 0) return;
    const Eva::EmMatrix& world = *model_->GetCurrentPose()->GetWorld();
    float view[3] = {0.0f, 0.0f, -1.0f};
    if (frame.hasCamera) {
        // Points from the target back to the eye: eye (0, 3, 12) and target (0, 1, 0) give (0, 2,
        // 12). Every billboard uses this one direction, wherever it stands.
        view[0] = frame.cameraEye.x - frame.cameraTarget.x;
        view[1] = frame.cameraEye.y - frame.cameraTarget.y;
        view[2] = frame.cameraEye.z - frame.cameraTarget.z;
    }
    for (int32_t i = 0; i < billboardCount_; ++i) {
        const int32_t bone = billboardBones_[i];
        const int32_t parentBone = model_->GetSkeleton().GetParent(bone);
        // A root bone has no parent frame to turn in and is left as it is.
        if (parentBone < 0 || bone >= model_->GetBoneCount()) continue;
        const Eva::EmMatrix parent = Mul(model_->GetBoneMatrices()[parentBone], world);
        Eva::EmMatrix turn = Inverse(parent);
        // The fourth component is 0, so the direction is turned but not shifted by the parent's
        // position.
        const Eva::EmVector4 local = EmVector4Transform({view[0], view[1], view[2], 0.0f}, turn);
        const float d[3] = {local.x, local.y, local.z};
        float pitch = 0.0f;
        float yaw = 0.0f;
        DirectionAngles(d, &pitch, &yaw);
        // The turn is made in the parent's frame, so the bone faces the camera however the
        // parent is turned.
        Eva::EmMatrix parentTurn = parent;
        parentTurn.m[3][0] = parentTurn.m[3][1] = parentTurn.m[3][2] = 0.0f;
        Eva::EmMatrix boneWorld = Mul(RotationWith(pitch, yaw, 0.0f, nullptr), parentTurn);
        const Eva::EmMatrix current = Mul(model_->GetBoneMatrices()[bone], world);
        // Only the orientation is replaced; the bone keeps the world position its current matrix
        // gives it.
        for (int c = 0; c < 3; ++c) boneWorld.m[3][c] = current.m[3][c];
        boneWorld.m[3][3] = 1.0f;
        model_->SetBoneWorldMatrix(boneWorld, bone);
    }
}

}  // namespace Prelk::Game::Battle::Stage
