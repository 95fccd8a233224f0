// The engine camera.
#include "render/core/em_camera.h"

#include <cmath>
#include <initializer_list>
#include <new>

namespace Prelk::Eva {

int32_t EmAngleToUnits(float radians) {
    const float scaled = radians * kEmRadiansToUnits;
    // Halves away from zero, the negative side by subtracting just under one half: every peer
    // must use exactly this constant to get the same units.
    const float rounded = scaled >= 0.0f ? scaled + 0.5f : scaled - 0.49999994f;
    // The cast drops the fraction, which completes the rounding, and the mask wraps negative
    // values: -30 degrees is about -5461.3 units, becomes -5461 and ends as 60075.
    return static_cast<int32_t>(static_cast<int64_t>(rounded) & 0xFFFF);
}

float EmUnitsToAngle(int32_t units) {
    // No wrapping happens here, so units from EmAngleToUnits come back as 0 to just under a full
    // turn: -30 degrees returns as about 330.
    return static_cast<float>(units) * kEmUnitsToRadians;
}

int32_t EmAngleUnitsDifference(int32_t from, int32_t to) {
    // The bias shifts the wrapped range so that a half turn stays positive. From 65000 to 100:
    // -64900 + 32767 = -32133, masked 33403, less 32767 gives 636.
    return ((to - from + 0x7FFF) & 0xFFFF) - 0x7FFF;
}

// Builds both matrices and the frustum from the member defaults, so a new camera can be read
// without a rebuild.
EmCamera::EmCamera() {
    UpdateView();
    UpdateProjection();
    UpdateFrustum();
    dirty_ = 0;
}

void EmFrustum::Set(float fovY, float aspectRatio, float nearDistance, float farDistance) {
    fov = fovY;
    aspect = aspectRatio;
    nearPlane = nearDistance;
    farPlane = farDistance;
    nearHeight = EmTan(fovY / 2.0f) * 2.0f * nearDistance;
    nearWidth = nearHeight * aspectRatio;
    const float halfWidth = nearWidth / 2.0f, halfHeight = nearHeight / 2.0f;
    // Dividing by the length of (half width, near distance) makes the side normals unit vectors,
    // so the dot products in EmFrustumTestSphere are true distances to compare with a radius.
    const float kx = 1.0f / EmSqrt(halfWidth * halfWidth + nearDistance * nearDistance);
    const float ky = 1.0f / EmSqrt(halfHeight * halfHeight + nearDistance * nearDistance);
    sideXNear = nearDistance * kx;
    sideXHalf = halfWidth * kx;
    sideYNear = nearDistance * ky;
    sideYHalf = halfHeight * ky;
}

void EmFrustum::SetFromProjection(const EmMatrix& projection) {
    const float m22 = projection.m[2][2];
    // Undoes UpdateProjection's depth terms. For near 1 and far 11, m22 is 1.1 and m32 is -1.1:
    // near is 1.1 / 1.1 = 1 and far is -1.1 / (1 - 1.1) = 11.
    const float nearDistance = -projection.m[3][2] / m22;
    const float farDistance = -(nearDistance * m22) / (1.0f - m22);
    const float fovY = 2.0f * EmAtan(1.0f / projection.m[1][1]);
    Set(fovY, projection.m[1][1] / projection.m[0][0], nearDistance, farDistance);
}

int32_t EmFrustumTestSphere(EmVector4* outViewCentre, const EmMatrix& world, const EmMatrix& view,
                            const EmFrustum& frustum, const EmBoundingSphere& sphere) {
    // Only the centre is transformed; the radius is used as stored, whatever scale the matrices
    // hold.
    const EmVector4 centre = EmVector4Transform(
        EmVector4Transform(EmVector4{sphere.x, sphere.y, sphere.z, 1.0f}, world), view);
    if (outViewCentre != nullptr) *outViewCentre = centre;
    const float r = sphere.radius;
    // How far the sphere's deepest point lies beyond the near plane. Negative means wholly in
    // front of it; the value is used again for the crossing test at the end.
    const float t = centre.z - frustum.nearPlane + r;
    if (t < 0.0f) return kEmSphereOutside;
    if (centre.z - frustum.farPlane - r > 0.0f) return kEmSphereOutside;
    // Signed distances to the left, right, bottom and top planes, positive towards the inside. The
    // planes pass through the eye, so they need no constant term.
    const float sides[4] = {
        frustum.sideXNear * centre.x + frustum.sideXHalf * centre.z,
        frustum.sideXHalf * centre.z - frustum.sideXNear * centre.x,
        frustum.sideYNear * centre.y + frustum.sideYHalf * centre.z,
        frustum.sideYHalf * centre.z - frustum.sideYNear * centre.y,
    };
    // Wholly outside one side plane first: a sphere that crosses another plane is still out.
    for (const float d : sides)
        if (d < 0.0f && d * d - r * r >= 0.0f) return kEmSphereOutside;
    // No plane has the sphere wholly outside by now, so a distance smaller than the radius on
    // either side means it crosses that plane.
    for (const float d : sides)
        if (d * d - r * r < 0.0f) return kEmSphereIntersecting;
    // Both tests ask whether the centre is nearer than one radius to the near or far plane. With
    // far 100, radius 1 and z 99.5, the diameter 2 exceeds 100 + 1 - 99.5 = 1.5, so it crosses.
    if (sphere.diameter > t || sphere.diameter > frustum.farPlane + r - centre.z)
        return kEmSphereIntersecting;
    return kEmSphereInside;
}

EmCamera* EmCamera::Create() {
    // A failed allocation gives null instead of an exception. The caller owns the camera and ends
    // it with Destroy.
    return new (std::nothrow) EmCamera();
}

void EmCamera::Destroy(EmCamera* camera) {
    delete camera;
}

// Like the other setters, this only stores and marks; GetView keeps returning the old matrix until
// RebuildIfDirty or UpdateView runs.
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
    // The mark covers two bits, because the culling frustum is derived from the same values as the
    // projection.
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
    // Turns the view's x and y by the negative roll. A quarter roll gives c = 0 and s = -1, which
    // takes the view point (0, 1) to (1, 0).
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
    // Depth maps near to 0 and far to 1 after the division by w. With near 1 and far 11, z = 11
    // gives (12.1 - 1.1) / 11 = 1. Near and far must differ.
    projection_.m[2][2] = far_ / (far_ - near_);
    projection_.m[2][3] = 1.0f;
    projection_.m[3][2] = -near_ * far_ / (far_ - near_);
    // The identity left a 1 here; it must go so that w is exactly the view depth.
    projection_.m[3][3] = 0.0f;
}

void EmCamera::UpdateFrustum() {
    frustum_.Set(fov_, aspect_, near_, far_);
}

void EmCamera::RebuildIfDirty() {
    if ((dirty_ & kEmCameraDirtyView) != 0) UpdateView();
    // Tests the single bit, since kEmCameraDirtyProjection is 0x6 and would also match a mark for
    // the frustum alone.
    if ((dirty_ & 0x2) != 0) UpdateProjection();
    if ((dirty_ & kEmCameraDirtyFrustum) != 0) UpdateFrustum();
    dirty_ = 0;
}

int32_t EmCamera::LoadFromNode(const EmAnimationNode& node) {
    if (node.definition == nullptr || node.definition->kind != kEmNodeKindCamera) return 0;
    constexpr float kDegrees = 0.017453292f;
    const EmCameraKey& key = node.current;
    // A part whose values are no numbers (a damaged clip between its checked ends) is not
    // taken: the camera, and the fighters' room to move that follows it, keep their place.
    const auto finite = [](std::initializer_list<float> values) {
        for (const float v : values)
            if (!std::isfinite(v)) return false;
        return true;
    };
    // Each key flag has two bits and either one is enough to select the part.
    if ((key.flags & kEmCameraKeyEye) != 0 && finite({key.eye.x, key.eye.y, key.eye.z}))
        SetEye(key.eye);
    if ((key.flags & kEmCameraKeyTarget) != 0 &&
        finite({key.target.x, key.target.y, key.target.z}))
        SetTarget(key.target);
    // Roll and field of view share one flag and one check, so a bad value in either keeps both as
    // they were.
    if ((key.flags & kEmCameraKeyRollFov) != 0 && finite({key.rollDegrees, key.fovDegrees})) {
        SetRoll(key.rollDegrees * kDegrees);
        SetFov(key.fovDegrees * kDegrees);
    }
    // Reports that the node was a camera node, even when none of its parts was taken.
    return 1;
}

void EmCamera::Interpolate(const EmCamera& from, const EmCamera& to, float t) {
    // At the ends the values are copied exactly, without a round trip through angle units. Aspect
    // and clip planes are not blended in either branch and stay this camera's own.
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
    // Field of view needs no wrapping. From 40 to 60 degrees, 7282 and 10923 units, halfway is
    // 9102.5, cut to 9102, about 50 degrees.
    fov_ = EmUnitsToAngle(
        static_cast<int32_t>(static_cast<float>(fa) + static_cast<float>(fb - fa) * t));
    // Roll follows the signed short step. From 350 to 10 degrees, 63716 to 1820 units, the step is
    // 3640; half of it gives 65536, which the mask turns into 0.
    const int32_t difference = EmAngleUnitsDifference(ra, rb);
    roll_ =
        EmUnitsToAngle((ra + static_cast<int32_t>(static_cast<float>(difference) * t)) & 0xFFFF);

    // Lerping alone would shorten the vector between differing directions: two perpendicular ones
    // of length 2 meet halfway at about 1.41. Scaling to the lerped length brings it back to 2.
    EmVector4 f{d.x + (e.x - d.x) * t, d.y + (e.y - d.y) * t, d.z + (e.z - d.z) * t, 0.0f};
    const float lengthD = EmSqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float lengthE = EmSqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    const float length = lengthD + (lengthE - lengthD) * t;
    const float lengthF = EmSqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    // Opposite viewing vectors can cancel, leaving no direction and a division by zero. The view
    // then looks straight down at the blended length.
    if (lengthF < 1.1920929e-7f) {
        f = EmVector4{0.0f, -length, 0.0f, 0.0f};
    } else {
        const float scale = length / lengthF;
        f = EmVector4{f.x * scale, f.y * scale, f.z * scale, 0.0f};
    }
    // The target is placed from the blended eye, so the distance between the two is the blended
    // length.
    target_ = EmVector4{eye_.x + f.x, eye_.y + f.y, eye_.z + f.z, eye_.w};
    dirty_ |= kEmCameraDirtyView | kEmCameraDirtyProjection;
}

}  // namespace Prelk::Eva
