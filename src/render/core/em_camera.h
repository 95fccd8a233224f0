// The engine camera: eye, target, roll and a perspective turned into a view and a projection
// matrix. Owners write through the setters, which mark what must be rebuilt, and rebuild before
// they read the matrices. Also the 16-bit angle units cameras blend and damp angles in.
#pragma once

#include <cstdint>

#include "engine/em_math.h"

namespace Prelk::Eva {

// Angles as 16-bit units, 65536 per turn: nearest unit with halves away from zero, then the low
// 16 bits. Both peers of a battle must get the same units, hence the fixed constants.
inline constexpr float kEmRadiansToUnits = 10430.378f;
inline constexpr float kEmUnitsToRadians = 0.0000958738f;
int32_t EmAngleToUnits(float radians);
float EmUnitsToAngle(int32_t units);
// The signed shortest step from `from` to `to` in units, -32767..32768.
int32_t EmAngleUnitsDifference(int32_t from, int32_t to);

// One key of a camera animation: which values it sets and the values (angles in degrees).
inline constexpr uint32_t kEmCameraKeyEye = 0x10001;
inline constexpr uint32_t kEmCameraKeyTarget = 0x20002;
inline constexpr uint32_t kEmCameraKeyRollFov = 0x40004;
struct EmCameraKey {
    uint32_t flags = 0;
    EmVector4 eye;
    EmVector4 target;
    float rollDegrees = 0.0f;
    float fovDegrees = 0.0f;
};

// A node of an animation as the camera reads it: its definition (null when the node has none),
// whose kind says what the node animates, and the node's current values with their component
// flags.
inline constexpr uint32_t kEmNodeKindCamera = 1;
inline constexpr uint32_t kEmNodeKindLight = 2;
struct EmAnimationNodeDefinition {
    uint32_t kind = 0;
};
inline constexpr EmAnimationNodeDefinition kEmCameraNodeDefinition{kEmNodeKindCamera};
struct EmAnimationNode {
    const EmAnimationNodeDefinition* definition = nullptr;
    EmCameraKey current;
};

// Dirty bits: 0 view, 1 projection, 2 frustum.
inline constexpr uint32_t kEmCameraDirtyView = 0x1;
inline constexpr uint32_t kEmCameraDirtyProjection = 0x6;
inline constexpr uint32_t kEmCameraDirtyFrustum = 0x4;

// A perspective's culling record: the near rectangle, the clip distances and the unit normals of
// the four side planes in their axis planes (x: left and right, y: top and bottom).
struct EmFrustum {
    float nearWidth = 0.0f;
    float nearHeight = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    float sideXNear = 0.0f;
    float sideXHalf = 0.0f;
    float sideYNear = 0.0f;
    float sideYHalf = 0.0f;
    float aspect = 0.0f;
    float fov = 0.0f;

    void Set(float fovY, float aspectRatio, float nearDistance, float farDistance);
    // The perspective of a left-handed projection matrix.
    void SetFromProjection(const EmMatrix& projection);
};

// The bounding-sphere record of a model or object: centre, radius, squared radius, diameter.
struct EmBoundingSphere {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
    float radiusSquared = 0.0f;
    float diameter = 0.0f;
};
inline constexpr int32_t kEmSphereInside = 1;
inline constexpr int32_t kEmSphereIntersecting = -1;
inline constexpr int32_t kEmSphereOutside = 0;
// The sphere's centre through world and view (written to outViewCentre when not null), tested
// against the frustum: kEmSphereInside, kEmSphereIntersecting or kEmSphereOutside.
int32_t EmFrustumTestSphere(EmVector4* outViewCentre, const EmMatrix& world, const EmMatrix& view,
                            const EmFrustum& frustum, const EmBoundingSphere& sphere);

class EmCamera {
public:
    EmCamera();
    virtual ~EmCamera() = default;
    // Null when the engine heap has no room.
    static EmCamera* Create();
    static void Destroy(EmCamera* camera);

    const EmVector4& GetEye() const { return eye_; }
    const EmVector4& GetTarget() const { return target_; }
    float GetRoll() const { return roll_; }
    float GetFov() const { return fov_; }
    float GetAspect() const { return aspect_; }
    float GetNear() const { return near_; }
    float GetFar() const { return far_; }
    uint32_t GetDirty() const { return dirty_; }
    void SetEye(const EmVector4& eye);
    void SetTarget(const EmVector4& target);
    void SetRoll(float radians);
    void SetFov(float radians);
    void SetAspect(float aspect);
    void SetClipPlanes(float nearPlane, float farPlane);
    void MarkAllDirty() { dirty_ |= kEmCameraDirtyView | kEmCameraDirtyProjection; }

    // The look-at of eye and target with up (0, 1, 0), then the roll about the view axis.
    void UpdateView();
    void UpdateProjection();
    void UpdateFrustum();
    const EmFrustum& GetFrustum() const { return frustum_; }
    // Rebuilds what the dirty bits name and clears them.
    void RebuildIfDirty();
    const EmMatrix& GetView() const { return view_; }
    const EmMatrix& GetProjection() const { return projection_; }

    // Reads a camera node: eye, target, roll and field of view as its flags say. 0 without
    // change for a node without definition or of another kind, else 1.
    int32_t LoadFromNode(const EmAnimationNode& node);
    // this = from blended towards to by t (t <= 0 from, t >= 1 to): eye lerped, the viewing
    // vector lerped and scaled to the lerped length, roll the short way and field of view
    // linearly on 16-bit units.
    void Interpolate(const EmCamera& from, const EmCamera& to, float t);
    void BlendTo(const EmCamera& other, float t) { Interpolate(*this, other, t); }

private:
    EmMatrix view_;
    EmMatrix projection_;
    EmVector4 eye_{0.0f, 0.0f, -3.0f, 1.0f};
    EmVector4 target_{0.0f, 0.0f, 0.0f, 1.0f};
    float roll_ = 0.0f;
    float fov_ = 0.7853982f;
    float aspect_ = 1.7777778f;
    float near_ = 0.1f;
    float far_ = 1000.0f;
    uint32_t dirty_ = 0;
    EmFrustum frustum_;
};

}  // namespace Prelk::Eva
