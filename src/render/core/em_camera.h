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

// Dirty bits: 0 view, 1 projection, 2 frustum.
inline constexpr uint32_t kEmCameraDirtyView = 0x1;
inline constexpr uint32_t kEmCameraDirtyProjection = 0x6;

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
    // Rebuilds what the dirty bits name and clears them.
    void RebuildIfDirty();
    const EmMatrix& GetView() const { return view_; }
    const EmMatrix& GetProjection() const { return projection_; }

    // Applies an animation key: eye, target, roll and field of view as its flags say.
    void ApplyKey(const EmCameraKey& key);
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
};

}  // namespace Prelk::Eva
