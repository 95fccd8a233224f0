// The engine camera.
#include "render/core/em_camera.h"

#include <new>

namespace Prelk::Eva {

int32_t EmAngleToUnits(float radians) {
    const float scaled = radians * kEmRadiansToUnits;
    // Halves away from zero, the negative side by subtracting just under one half: every peer
    // must use exactly this constant to get the same units.
    const float rounded = scaled >= 0.0f ? scaled + 0.5f : scaled - 0.49999994f;
    return static_cast<int32_t>(static_cast<int64_t>(rounded) & 0xFFFF);
}

float EmUnitsToAngle(int32_t units) {
    return static_cast<float>(units) * kEmUnitsToRadians;
}

int32_t EmAngleUnitsDifference(int32_t from, int32_t to) {
    return ((to - from + 0x7FFF) & 0xFFFF) - 0x7FFF;
}

EmCamera::EmCamera() {
    UpdateView();
    UpdateProjection();
    dirty_ = 0;
}

EmCamera* EmCamera::Create() {
    return new (std::nothrow) EmCamera();
}

void EmCamera::Destroy(EmCamera* camera) {
    delete camera;
}

void EmCamera::SetEye(const EmVector4& eye) {
    eye_ = eye;
    dirty_ |= kEmCameraDirtyView;
}
void EmCamera::SetTarget(const EmVector4& target) {
    target_ = target;
    dirty_ |= kEmCameraDirtyView;
}
void EmCamera::SetRoll(float radians) {
    roll_ = radians;
    dirty_ |= kEmCameraDirtyView;
}
void EmCamera::SetFov(float radians) {
    fov_ = radians;
    dirty_ |= kEmCameraDirtyProjection;
}
void EmCamera::SetAspect(float aspect) {
    aspect_ = aspect;
    dirty_ |= kEmCameraDirtyProjection;
}
void EmCamera::SetClipPlanes(float nearPlane, float farPlane) {
    near_ = nearPlane;
    far_ = farPlane;
    dirty_ |= kEmCameraDirtyProjection;
}

void EmCamera::UpdateView() {
    EmMatrix lookAt;
    EmMatrixLookAtLH(lookAt, eye_, target_, EmVector4{0.0f, 1.0f, 0.0f, 0.0f});
    EmMatrix roll;
    EmMatrixIdentity(roll);
    const float c = EmCos(-roll_);
    const float s = EmSin(-roll_);
    roll.m[0][0] = c;
    roll.m[0][1] = s;
    roll.m[1][0] = -s;
    roll.m[1][1] = c;
    EmMatrixMultiply(view_, lookAt, roll);
}

void EmCamera::UpdateProjection() {
    EmMatrixIdentity(projection_);
    const float m11 = 1.0f / EmTan(fov_ / 2.0f);
    projection_.m[1][1] = m11;
    projection_.m[0][0] = m11 / aspect_;
    projection_.m[2][2] = far_ / (far_ - near_);
    projection_.m[2][3] = 1.0f;
    projection_.m[3][2] = -near_ * far_ / (far_ - near_);
    projection_.m[3][3] = 0.0f;
}

void EmCamera::RebuildIfDirty() {
    if ((dirty_ & kEmCameraDirtyView) != 0) UpdateView();
    if ((dirty_ & kEmCameraDirtyProjection) != 0) UpdateProjection();
    dirty_ = 0;
}

void EmCamera::ApplyKey(const EmCameraKey& key) {
    constexpr float kDegrees = 0.017453292f;
    if ((key.flags & kEmCameraKeyEye) != 0) SetEye(key.eye);
    if ((key.flags & kEmCameraKeyTarget) != 0) SetTarget(key.target);
    if ((key.flags & kEmCameraKeyRollFov) != 0) {
        SetRoll(key.rollDegrees * kDegrees);
        SetFov(key.fovDegrees * kDegrees);
    }
}

void EmCamera::Interpolate(const EmCamera& from, const EmCamera& to, float t) {
    if (t <= 0.0f || t >= 1.0f) {
        const EmCamera& source = t <= 0.0f ? from : to;
        eye_ = source.eye_;
        target_ = source.target_;
        roll_ = source.roll_;
        fov_ = source.fov_;
        dirty_ |= kEmCameraDirtyView | kEmCameraDirtyProjection;
        return;
    }
    // Read everything first: `this` may be `from`.
    const EmVector4 fromEye = from.eye_, toEye = to.eye_;
    const EmVector4 d{from.target_.x - fromEye.x, from.target_.y - fromEye.y,
                      from.target_.z - fromEye.z, 0.0f};
    const EmVector4 e{to.target_.x - toEye.x, to.target_.y - toEye.y, to.target_.z - toEye.z, 0.0f};
    const int32_t fa = EmAngleToUnits(from.fov_), fb = EmAngleToUnits(to.fov_);
    const int32_t ra = EmAngleToUnits(from.roll_), rb = EmAngleToUnits(to.roll_);

    eye_ = EmVector4{fromEye.x + (toEye.x - fromEye.x) * t, fromEye.y + (toEye.y - fromEye.y) * t,
                     fromEye.z + (toEye.z - fromEye.z) * t, fromEye.w + (toEye.w - fromEye.w) * t};
    fov_ = EmUnitsToAngle(
        static_cast<int32_t>(static_cast<float>(fa) + static_cast<float>(fb - fa) * t));
    const int32_t difference = EmAngleUnitsDifference(ra, rb);
    roll_ =
        EmUnitsToAngle((ra + static_cast<int32_t>(static_cast<float>(difference) * t)) & 0xFFFF);

    EmVector4 f{d.x + (e.x - d.x) * t, d.y + (e.y - d.y) * t, d.z + (e.z - d.z) * t, 0.0f};
    const float lengthD = EmSqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float lengthE = EmSqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    const float length = lengthD + (lengthE - lengthD) * t;
    const float lengthF = EmSqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    if (lengthF < 1.1920929e-7f) {
        f = EmVector4{0.0f, -length, 0.0f, 0.0f};
    } else {
        const float scale = length / lengthF;
        f = EmVector4{f.x * scale, f.y * scale, f.z * scale, 0.0f};
    }
    target_ = EmVector4{eye_.x + f.x, eye_.y + f.y, eye_.z + f.z, eye_.w};
    dirty_ |= kEmCameraDirtyView | kEmCameraDirtyProjection;
}

}  // namespace Prelk::Eva
