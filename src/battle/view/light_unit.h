// The battle light unit (battle unit 5): the battle's dynamic lights, each bound to a light node
// of the renderer's pool. The stage's main light "MAIN", the lights stage scripts create by
// name and the short-lived lights of visual effects. Every frame each light advances its
// animation, is placed in the world (optionally relative to the stage's transform) and written
// into its node. Lights die by their lifetime mode or at the flow changes of their group.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <mutex>

#include "battle/base/unit.h"
#include "engine/em_math.h"
#include "engine/em_task.h"

namespace Prelk::Eva {
class EmAnimation;
class EmLightManager;
struct EmLight;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Light {

// Lifetime modes.
inline constexpr int32_t kModePersistent = 0;
inline constexpr int32_t kModeOneAnimation = 1;
inline constexpr int32_t kModeAllAnimations = 2;
inline constexpr int32_t kModeTimed = 3;
// Groups: 0 survives everything; 1 and 2 go at the flow changes and task (un)registration.
inline constexpr int32_t kGroupPermanent = 0;
inline constexpr int32_t kGroupScript = 1;
inline constexpr int32_t kGroupEffect = 2;
// Flag bits.
inline constexpr uint32_t kFlagAlive = 1u << 31;
inline constexpr uint32_t kFlagScript = 1u << 29;
inline constexpr uint32_t kFlagFirstFrame = 1u << 8;
inline constexpr uint32_t kFlagPendingLoop = 1u << 2;
inline constexpr uint32_t kFlagLoop = 1u << 1;
inline constexpr uint32_t kFlagBound = 1u << 0;

inline constexpr int32_t kNameCapacity = 32;  // 31 characters and the terminating zero
inline constexpr uint32_t kLightTaskPriority = 0x6000000;
inline constexpr uint32_t kLightTaskGroup = 512;

// The state record a light's state is exchanged through (byte-exact, 16-byte aligned vectors).
struct StateRecord {
    char name[kNameCapacity];
    int32_t attach;
    int32_t mode;
    int32_t group;
    alignas(16) float position[4];  // the vectors sit on 16-byte boundaries
    float direction[4];
    float offset[4];
    float rotation[4];
    int32_t currentAnimation;
    float speed;
    float frame;
    float lastFrame;
    uint32_t flags;
    int32_t pendingAnimation;
    float timeLeft;
};
static_assert(sizeof(StateRecord) == 144);

class Unit;

// A light of the unit.
class Instance {
public:
    virtual ~Instance() = default;
    virtual void Release() = 0;
    virtual int32_t GetStateSize() const = 0;
    virtual int32_t SaveState(StateRecord* record) const = 0;
    virtual int32_t LoadState(const StateRecord* record) = 0;
    // "#EMA" light animation data of `size` bytes (kept by the caller); null unbinds.
    virtual void BindAnimation(const void* data, std::size_t size) = 0;
    virtual void SetAnimation(int32_t index) = 0;
    virtual void SetAnimationByName(const char* name) = 0;
    virtual void SetFrame(float frame) = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual void SetPendingAnimation(int32_t index, bool loop) = 0;
    virtual int32_t GetCurrentAnimation() const = 0;
    virtual float GetFrame() const = 0;
    virtual float GetSpeed() const = 0;
    virtual int32_t GetAnimationCount() const = 0;
    virtual float GetLastFrame() const = 0;
    virtual const char* GetName() const = 0;
    virtual Eva::EmLight* GetNode() const = 0;
    virtual int32_t GetMode(float* timeLeft) const = 0;
    virtual const Eva::EmVector4* GetPosition() const = 0;
    virtual const Eva::EmVector4* GetDirection() const = 0;
    virtual const Eva::EmVector4* GetOffset() const = 0;
    virtual const Eva::EmVector4* GetRotation() const = 0;
    virtual void GetWorldPosition(Eva::EmVector4* out) const = 0;
    virtual void GetWorldDirection(Eva::EmVector4* out) const = 0;
    virtual void SetName(const char* name) = 0;
    virtual void SetMode(int32_t mode, float time) = 0;
    virtual void SetPosition(const Eva::EmVector4& v) = 0;
    virtual void SetDirection(const Eva::EmVector4& v) = 0;
    virtual void SetOffset(const Eva::EmVector4& v) = 0;
    virtual void SetRotation(const Eva::EmVector4& v) = 0;
};

class InstanceImpl final : public Instance {
public:
    InstanceImpl(Unit* unit, Eva::EmLight* node, int32_t attach, int32_t group);
    ~InstanceImpl() override;

    void Release() override;
    int32_t GetStateSize() const override { return sizeof(StateRecord); }
    int32_t SaveState(StateRecord* record) const override;
    int32_t LoadState(const StateRecord* record) override;
    void BindAnimation(const void* data, std::size_t size) override;
    void SetAnimation(int32_t index) override;
    void SetAnimationByName(const char* name) override;
    void SetFrame(float frame) override { frame_ = frame; }
    void SetSpeed(float speed) override { speed_ = speed; }
    void SetLoop(bool loop) override;
    void SetPendingAnimation(int32_t index, bool loop) override;
    int32_t GetCurrentAnimation() const override { return currentAnimation_; }
    float GetFrame() const override { return frame_; }
    float GetSpeed() const override { return speed_; }
    int32_t GetAnimationCount() const override;
    float GetLastFrame() const override;
    const char* GetName() const override { return name_; }
    Eva::EmLight* GetNode() const override { return node_; }
    int32_t GetMode(float* timeLeft) const override;
    const Eva::EmVector4* GetPosition() const override { return &position_; }
    const Eva::EmVector4* GetDirection() const override { return &direction_; }
    const Eva::EmVector4* GetOffset() const override { return &offset_; }
    const Eva::EmVector4* GetRotation() const override { return &rotation_; }
    void GetWorldPosition(Eva::EmVector4* out) const override;
    void GetWorldDirection(Eva::EmVector4* out) const override;
    void SetName(const char* name) override;
    void SetMode(int32_t mode, float time) override;
    void SetPosition(const Eva::EmVector4& v) override { position_ = v; }
    void SetDirection(const Eva::EmVector4& v) override { direction_ = v; }
    void SetOffset(const Eva::EmVector4& v) override { offset_ = v; }
    void SetRotation(const Eva::EmVector4& v) override { rotation_ = v; }

    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    int32_t GetGroup() const { return group_; }
    int32_t GetAttach() const { return attach_; }
    int32_t GetPendingAnimation() const { return pendingAnimation_; }
    bool IsAlive() const { return (flags_ & kFlagAlive) != 0; }
    void Kill() { flags_ &= ~kFlagAlive; }

    // The next light of the unit's list.
    InstanceImpl* GetNext() const { return next_; }
    // Visual effects put their short-lived lights in group 2.
    void SetGroup(int32_t group) { group_ = group; }

    // One frame of the light's life: mode, animation advance and placement.
    void Step(float frameStep);
    // Places the light in the world and writes its node.
    void Place();

private:
    friend class Unit;
    // Whether the current animation has run to its end (backward when the speed is negative).
    bool HasEnded() const;
    float WrapFrame(float frame) const;

    Unit* unit_;
    char name_[kNameCapacity] = {};
    Eva::EmLight* node_;
    Eva::EmAnimation* animation_ = nullptr;
    int32_t attach_;
    int32_t mode_ = kModePersistent;
    int32_t group_;
    Eva::EmVector4 position_{0.0f, 0.0f, 0.0f, 1.0f};
    Eva::EmVector4 direction_;
    Eva::EmVector4 offset_;
    Eva::EmVector4 rotation_;
    int32_t currentAnimation_ = 0;
    float speed_ = 1.0f;
    float frame_ = 0.0f;
    float lastFrame_ = 0.0f;
    uint32_t flags_ = kFlagAlive | kFlagFirstFrame;
    int32_t pendingAnimation_ = -1;
    float timeLeft_ = 0.0f;
    InstanceImpl* prev_ = nullptr;
    InstanceImpl* next_ = nullptr;
};

class IUnit : public Battle::IUnit {
public:
    virtual Instance* CreateInstance(int32_t attach) = 0;
    virtual void DestroyInstance(Instance* instance) = 0;
    virtual Instance* FindInstance(const char* name) const = 0;
    virtual void SetStageMatrix(const Eva::EmMatrix& matrix) = 0;
    virtual const Eva::EmMatrix* GetStageMatrix() const = 0;
    virtual const Eva::EmMatrix* GetStageMatrixInverse() const = 0;
    virtual void SetSharedValue(int32_t value) = 0;
    virtual int32_t GetSharedValue() const = 0;
};

class Unit final : public IUnit {
public:
    // Null when there is no room or no light pool.
    static Battle::IUnit* Create();
    Unit();
    ~Unit() override;

    void Receive(const Message& message) override;
    // A battle with a stage unit gets the stage's main light here, so even the least flat
    // stage lights the fighters and the shadow fitting has its light.
    void Init(const BattleSetup& setup) override;
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    // A light on a free node of the pool (group 1, appended to the list); null when the pool is
    // exhausted.
    Instance* CreateInstance(int32_t attach) override;
    void DestroyInstance(Instance* instance) override;
    // The first light whose name matches, without regard to case, over the given name's length
    // (at most 31 characters); null for a null name.
    Instance* FindInstance(const char* name) const override;
    void SetStageMatrix(const Eva::EmMatrix& matrix) override;
    const Eva::EmMatrix* GetStageMatrix() const override { return &stageMatrix_; }
    const Eva::EmMatrix* GetStageMatrixInverse() const override { return &stageMatrixInverse_; }
    void SetSharedValue(int32_t value) override;
    int32_t GetSharedValue() const override { return sharedValue_.load(std::memory_order_acquire); }
    // What the battle system reports as the light state.
    int32_t GetLightState() const { return GetSharedValue(); }

    // The stage's permanent main light: "MAIN", attach 1, group 0. Returns the existing one when
    // it is there already; null when the pool is exhausted.
    Instance* CreateStageMainLight();

    Eva::EmLightManager* GetLightManager() const { return lightManager_; }
    int32_t GetCount() const { return count_; }
    InstanceImpl* GetFirst() const { return first_; }

    // "LIGHT MAIN": every light's step, then the dead ones go.
    void MainTask(Eva::EmTaskHandle* handle);
    // The frame step the lights advance by when no battle runs (tests).
    static void SetFrameStepForTesting(float step);
    static void SetTaskListsForTesting(Eva::EmTaskList* update, Eva::EmTaskList* render);

private:
    void KillGroups(bool group1, bool group2);
    void DestroyAll();
    void Unlink(InstanceImpl* light);

    Eva::EmMatrix stageMatrix_;
    Eva::EmMatrix stageMatrixInverse_;
    Eva::EmLightManager* lightManager_ = nullptr;
    InstanceImpl* first_ = nullptr;
    InstanceImpl* last_ = nullptr;
    int32_t count_ = 0;
    std::atomic<int32_t> sharedValue_{0};
    std::mutex lock_;
};

// Unit 5 of the running battle; null without it.
Unit* GetLightUnit();
// Its light pool; null without the unit.
Eva::EmLightManager* GetLightManager();
// Places a light (the free form of InstanceImpl::Place).
void PlaceLight(InstanceImpl* light);

}  // namespace Prelk::Game::Battle::Light
