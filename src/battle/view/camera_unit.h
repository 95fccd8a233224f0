// The battle camera (battle unit 4). Every frame it frames the two fighters side on, pulls back
// and rises as they separate, zooms in on fighters marked for a slow-motion close-up, follows
// the battle's focus points with damped motion and a slight roll, shakes on request, and blends
// into a fighter's camera animation. It publishes this and the previous frame's view and
// projection matrices. The single-player set-up uses a fixed camera instead.
#pragma once

#include <cstdint>

#include "battle/base/memento.h"
#include "battle/base/unit.h"
#include "engine/em_math.h"
#include "engine/em_task.h"

namespace Prelk::Eva {
class EmCamera;
class EmAnimation;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Camera {

// Battle area limits, shared with the fighters, effects and the focus tracker. The battle
// start writes the current values from the defaults; the fixed camera rewrites the camera ones.
struct AreaLimits {
    float StageHalfWidth = 5.0f;
    float StageLeftEdge = -5.0f;
    float StageRightEdge = 5.0f;
    float CameraHalfRange = 2.5f;  // also the distance below which fighters count as close
    float CameraLeftLimit = -2.5f;
    float CameraRightLimit = 2.5f;
    float ZoomOutDistance = 5.0f;  // separation at which the camera is fully pulled back
};
AreaLimits& GetAreaLimits();
void ResetAreaLimits();

// Eye and target of the current camera (x, y, z, w), as the battle's time control reads them.
struct State {
    float eye[4] = {0.0f, 1.0f, -3.0f, 1.0f};
    float target[4] = {0.0f, 1.0f, 0.0f, 1.0f};
};

// The trigger record category and kind that start a shake.
inline constexpr int32_t kCameraTriggerCategory = 7;
inline constexpr int32_t kCameraTriggerShake = 2;
inline constexpr uint32_t kCameraTaskPriority = 0x3100000;
inline constexpr uint32_t kCameraPostPriority = 0xFFFFFFF;
inline constexpr uint32_t kCameraTaskGroup = 8;

// The vertical field of view that keeps the horizontal angle of 40 degrees at 16:9 on a
// display of this aspect ratio (16:9 when the ratio is not positive).
float FieldOfViewForAspect(float aspect);

// Applies the camera node of the animation's evaluated key (a fighter's camera clip of an
// "#EMA" camera file) to the camera and places it in the world by the matrix; facing 1 mirrors
// it in z so the cinematic camera stays on the viewer's side.
void ApplyCameraAnimation(Eva::EmCamera* camera, const Eva::EmAnimation* animation,
                          const Eva::EmMatrix& world, int32_t facing);

// What the framing of one frame reads of the battle.
struct FramingInput {
    int32_t flowState = 0;
    bool present[2] = {false, false};
    Eva::EmVector4 focusPoint[2];     // camera focus points
    Eva::EmVector4 position[2];       // positions on the ground
    bool marked[2] = {false, false};  // slow-motion close-up
    Eva::EmVector4 cameraAnchor{0.0f, 0.0f, 0.0f, 1.0f};
    Eva::EmVector4 stageFocus;
    float aspect = 16.0f / 9.0f;
};
// The previous frame's camera and the result.
struct FramingCamera {
    Eva::EmVector4 eye;
    Eva::EmVector4 target;
    float roll = 0.0f;  // radians
    float fov = 0.0f;   // radians
};
// One framing step. `snapNext` is read and cleared; tracking-less flow states set it first.
FramingCamera UpdateFraming(const FramingInput& input, const FramingCamera& previous,
                            int32_t* snapNext, const AreaLimits& limits);

class IUnit : public Battle::IUnit {
public:
    virtual Eva::EmCamera* GetCurrentCamera() const = 0;
    virtual const Eva::EmMatrix* GetViewMatrix() const = 0;
    virtual const Eva::EmMatrix* GetPreviousViewMatrix() const = 0;
    virtual const Eva::EmMatrix* GetProjectionMatrix() const = 0;
    virtual const Eva::EmMatrix* GetPreviousProjectionMatrix() const = 0;
    virtual void PlayCameraAnimation(const Eva::EmAnimation* animation, const Eva::EmMatrix& world,
                                     int32_t facing, float weight) = 0;
};

class Unit final : public IUnit, public IMementoable, public ISnapshotUnit {
public:
    // Null when there is no room.
    static Battle::IUnit* Create();
    Unit();
    ~Unit() override;

    void Receive(const Message& message) override;
    void RegisterTasks() override;
    void UnregisterTasks() override;

    Eva::EmCamera* GetCurrentCamera() const override { return currentCamera_; }
    const Eva::EmMatrix* GetViewMatrix() const override { return &viewMatrix_; }
    const Eva::EmMatrix* GetPreviousViewMatrix() const override { return &previousViewMatrix_; }
    const Eva::EmMatrix* GetProjectionMatrix() const override { return &projectionMatrix_; }
    const Eva::EmMatrix* GetPreviousProjectionMatrix() const override {
        return &previousProjectionMatrix_;
    }
    void PlayCameraAnimation(const Eva::EmAnimation* animation, const Eva::EmMatrix& world,
                             int32_t facing, float weight) override;
    // Whether a fighter asked for the animation camera since the last main task, and its weight.
    bool IsAnimationRequested() const { return animationRequested_ != 0; }
    float GetAnimationWeight() const { return animationWeight_; }
    // Eye and target of the current camera; null without one.
    const State* GetCurrentState() const;

    // Training snapshots (one slot).
    int32_t StoreMemento(const GameMementoKey& key);
    int32_t RestoreMemento(const GameMementoKey& key);
    int32_t PushMemento(const GameMementoKey& key) override { return StoreMemento(key); }
    int32_t PopMemento(const GameMementoKey& key) override { return RestoreMemento(key); }
    bool HasMemento(const GameMementoKey& key) const override;

    // IMementoable.
    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    int32_t SaveMemento(Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Memento* memento, const GameMementoKey& key) override;

    // The task bodies, also run directly by tests.
    void MainTask(Eva::EmTaskHandle* handle);
    void FixedMainTask(Eva::EmTaskHandle* handle);
    void PostTask(Eva::EmTaskHandle* handle);
    void ShakeTask(Eva::EmTaskHandle* handle);
    // A shake: duration in frames (0 or less: 8), amplitudes in hundredths of a unit (all 0:
    // 0.1 in y).
    void StartShake(int32_t duration, int32_t x, int32_t y, int32_t z);
    bool IsShaking() const { return !shakeTask_.IsNull(); }
    const Eva::EmVector4& GetShakeOffset() const { return shakeOffset_; }
    Eva::EmCamera* GetMainCamera() const { return mainCamera_; }
    Eva::EmCamera* GetAnimationCamera() const { return animationCamera_; }
    Eva::EmCamera* GetBlendCamera() const { return blendCamera_; }
    int32_t GetFlowState() const { return flowState_; }

    // The display aspect ratio the cameras use; 0 or less reads the platform's again.
    static void SetAspectRatioOverride(float aspect);
    // The task lists the unit uses when the battle has none (tests).
    static void SetTaskListsForTesting(Eva::EmTaskList* update, Eva::EmTaskList* render);

    class Memento;

private:
    struct ShakeWork {
        int32_t elapsed;   // 16.16 frames
        int32_t duration;  // 16.16 frames
        int32_t sign;
        float amplitude[3];
    };
    static_assert(sizeof(ShakeWork) == 24);

    void KillShake();
    void WriteAspectAndFov();
    void Publish(float fadeFactor);
    FramingInput ReadFramingInput() const;

    Eva::EmMatrix viewMatrix_;
    Eva::EmMatrix previousViewMatrix_;
    Eva::EmMatrix projectionMatrix_;
    Eva::EmMatrix previousProjectionMatrix_;
    Eva::EmTaskHandle shakeTask_;
    Eva::EmVector4 shakeOffset_;
    Eva::EmCamera* currentCamera_ = nullptr;
    Eva::EmCamera* mainCamera_ = nullptr;
    Eva::EmCamera* animationCamera_ = nullptr;
    Eva::EmCamera* blendCamera_ = nullptr;
    int32_t snapNext_ = 1;
    int32_t flowState_ = 0;
    int32_t animationRequested_ = 0;
    int32_t animationRequestedLastFrame_ = 0;
    float animationWeight_ = 1.0f;
    MementoStore mementoStore_;
    mutable State state_;
};

}  // namespace Prelk::Game::Battle::Camera
