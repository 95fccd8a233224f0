/*
 * Samples up to three named bones at the animator's current frame and merges them into one camera
 * key whose flags mark the parts found.
 */
#include "render/assets/em_animation_camera.h"

namespace Prelk::Eva {

bool EmGetCameraKey(const EmAnimator& animator, EmCameraKey* key) {
    *key = EmCameraKey{};
    const EmAnimationFile* file = animator.GetAnimation();
    const int32_t animation = animator.GetSelected();
    if (file == nullptr || animation < 0) return false;
    const float frame = animator.GetFrame();
    float value[3];
    // Calls share one value array, so results must be copied out before the next call; after false
    // it holds nothing for that bone.
    const auto track = [&](const char* name) {
        const int32_t bone = file->FindBone(name);
        if (bone < 0) return false;
        file->GetBoneOffset(animation, bone, frame, value);
        return true;
    };
    if (track(kEmCameraEyeBone)) {
        key->flags |= kEmCameraKeyEye;
        key->eye = EmVector4{value[0], value[1], value[2], 1.0f};
    }
    if (track(kEmCameraTargetBone)) {
        key->flags |= kEmCameraKeyTarget;
        key->target = EmVector4{value[0], value[1], value[2], 1.0f};
    }
    if (track(kEmCameraRollFovBone)) {
        key->flags |= kEmCameraKeyRollFov;
        key->rollDegrees = value[0];
        key->fovDegrees = value[1];
    }
    // One bone is enough: with only the target present, eye, roll and field of view keep their
    // defaults.
    return key->flags != 0;
}

}  // namespace Prelk::Eva
