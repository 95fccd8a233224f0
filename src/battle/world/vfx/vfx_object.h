// VFX objects: small animated models played as effects (a shock ring, a flash plane, a thrown
// projectile's model). An object is both a battle actor of kind 3, whose five nodes (its root and
// four attachment nodes) other effects follow, and an effect (owner, record, speed, events, time
// line). It plays its element's model with up to two animations: the first a sequence of clips
// played one after another (its total length is the object's life), the second spread over the
// whole sequence. The element's model and animations are shared by every object of the element:
// each object poses the shared model for itself, one at a time on the main thread, and keeps the
// result in a pose of its own.
//
// The container keeps 32 objects started by signals and events (handles: the slot) and 16 actor
// objects that the effect actors start and drive with their own transform (handles 0x40000 |
// slot), each pool with its cursor and its active list between two sentinels.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/base/battle_setup.h"
#include "battle/world/effect/effect_object_link.h"
#include "battle/world/vfx/vfx_effect.h"
#include "battle/world/vfx/vfx_effect_container.h"
#include "battle/world/vfx/vfx_resource.h"

namespace Prelk::Eva {
class EmPose;
}

namespace Prelk::Game::Battle::Vfx {

inline constexpr uint32_t kObjectCapacity = 32;
inline constexpr uint32_t kActorObjectCapacity = 16;
inline constexpr int32_t kActorObjectHandle = 0x40000;
inline constexpr int32_t kObjectNodeCount = 5;
// The fighter bank's screen plane (group 2, item 4): drawn just in front of the camera.
inline constexpr uint32_t kScreenPlaneId = 0x20020400;
// Objects that face the camera.
inline constexpr uint32_t kEffectFaceCamera = 0x20000000;
// The second animation steps between its keys.
inline constexpr uint32_t kEffectStepSecondAnimation = 0x10000000;
// The effect-actor landing variant: signal base + 204.
inline constexpr int32_t kLandingVariantOffset = 204;

// What an effect actor hands its projectile's object each frame.
struct ActorObjectTransform {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float direction[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    int32_t animation = 0;
    int32_t frame = 0;  // 16.16
};

class Object final : public Action::Actor, public Effect, public IObjectOwner {
public:
    Object();
    ~Object() override;

    // The actor side: kind 3, the owner's player, the request's position, the nodes.
    int32_t GetActorType() const override { return kActorTypeVfxObject; }
    int32_t GetPlayerIndex() const override { return GetRequest().ownerPlayer; }
    int32_t GetFacing() const override { return GetRequest().ownerSide; }
    const float* GetPosition() const override { return GetRequest().position; }
    const float* GetPreviousPosition() const override { return GetPreviousMatrix().m[3]; }
    const float* GetWorldMatrix() const override { return &GetMatrix().m[0][0]; }
    // Node n (0 the root, 1 to 4 the attachment nodes); the origin or identity beyond them.
    const float* GetPartPosition(int32_t node) const override;
    const float* GetPartMatrix(int32_t node) const override;

    // IObjectOwner: attachment n is node n.
    bool IsObjectActive() const override { return IsActive(); }
    const float* GetObjectAttachmentPoint(int32_t attachment) const override;
    int32_t GetObjectVisible() const override { return IsVisible(); }
    int32_t GetObjectAnimation(float* frame) const override;

    uint32_t GetResourceId() const override { return element_ != nullptr ? element_->ResourceId : 0; }

    // Takes the element (shared engine objects), computes the life length, clocks to 0; the
    // pose is made for the element's model when the object has none that fits.
    void Bind(const ObjectElement* element);
    // Frees (and remakes) the object's pose for these sizes; sizes not above 0 take the model's.
    void CreatePose(int32_t bones, int32_t meshes, int32_t slots);
    void Kill(int32_t flag);
    int32_t Update(const Eva::EmCamera* camera);
    void UpdateActorTransform(const ActorObjectTransform& transform, const Eva::EmCamera* camera);
    void Draw(const Eva::EmCamera* camera);
    using Action::Actor::Draw;
    void Stop();
    bool IsActive() const { return element_ != nullptr && element_->Model != nullptr; }
    void ResetClocks() { lifeClock_ = 0; animationFrame_ = 0; animationIndex_ = 0; }
    int32_t GetAnimationIndex() const { return animationIndex_; }
    int32_t GetAnimationFrame() const { return animationFrame_; }
    int32_t GetLifeClock() const { return lifeClock_; }
    int32_t GetLifeLength() const { return lifeLength_; }
    const ObjectElement* GetElement() const { return element_; }
    const Eva::EmPose* GetPose() const { return pose_; }
    // 1 to go on; 0 once the animation sequence has ended.
    int32_t AdvanceObjectAnimation();

    Object* prevObject = nullptr;
    Object* nextObject = nullptr;

    // What a snapshot keeps of an object.
    struct Saved {
        const ObjectElement* element = nullptr;
        struct Node {
            Eva::EmMatrix local;
            Eva::EmMatrix previousLocal;
            float world[4];
            float previousWorld[4];
        } nodes[kObjectNodeCount];
        int32_t lifeLength = 0;
        int32_t animationIndex = 0;
        int32_t animationFrame = 0;
        int32_t lifeClock = 0;
        Effect::Memento effect{};
    };
    void Save(Saved* out) const;
    void Restore(const Saved& in);

private:
    struct Node {
        int32_t bone = -1;
        Eva::EmMatrix local;
        Eva::EmMatrix previousLocal;
        float world[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float previousWorld[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    };
    void ComputeLength();
    void AdvanceClock();
    // The sum of the first animation's clips before the current one, plus its frame (16.16).
    int32_t GetSequenceTime() const;
    // 0 when the owner object this one hangs on has ended.
    int32_t UpdateOrientation(const Eva::EmCamera* camera);
    void PoseModel(const Eva::EmCamera* camera);
    void UpdateNodes();
    void FindNodes();

    const ObjectElement* element_ = nullptr;
    std::array<Node, kObjectNodeCount> nodes_{};
    int32_t lifeLength_ = 0;
    Eva::EmPose* pose_ = nullptr;
    int32_t animationIndex_ = 0;
    int32_t animationFrame_ = 0;
    int32_t lifeClock_ = 0;
    mutable Eva::EmMatrix partMatrix_;
};

class ObjectContainer final
    : public EffectContainer<Object, &Object::nextObject, &Object::prevObject>,
      public Battle::Effect::IActorObjectContainer {
public:
    ObjectContainer();
    ~ObjectContainer() override;

    void Init(int32_t capacity) override;
    void SetBattleSetup(const BattleSetup* setup) override;
    void Shutdown() override;
    int32_t GetKind() const override { return kElementObject; }
    void ClearAll() override;
    void DrawAll(const Eva::EmCamera* camera) override;
    int32_t Emit(uint32_t resourceId, const SpawnRequest& request, const EffectRecord* record,
                 const Eva::EmCamera* camera) override;
    void KillByHandle(int32_t handle, int32_t flag) override;
    Effect* Get(int32_t handle) override;
    void SaveSnapshot(const GameMementoKey& key) override;
    void RestoreSnapshot(const GameMementoKey& key) override;

    // Actor objects (the effect actors' projectiles): group 4 of the owner's fighter bank.
    int32_t GetActorObjectCount(int32_t player) const override;
    int32_t CreateActorObject(int32_t n, const SpawnRequest& request);
    void UpdateActorObject(int32_t handle, const ActorObjectTransform& transform,
                           const Eva::EmCamera* camera);
    // End kind 4 plays the landing variant (signal base + 204) where the object's last motion
    // crossed the floor.
    void KillActorObject(int32_t handle, int32_t endKind, int32_t signalBase) override;
    // The first animation's bytes of item n of the player's group 4; null when none.
    const uint8_t* GetActorObjectAnimation(int32_t n, int32_t player, std::size_t* size) const;
    const char* GetActorObjectName(int32_t n, int32_t player) const;
    // The effect actors' side of the same operations.
    int32_t CreateActorObject(int32_t number,
                              const Battle::Effect::ActorObjectSpawn& spawn) override;
    void UpdateActorObject(int32_t handle, const Battle::Effect::ActorObjectPose& pose,
                           const Eva::EmCamera* camera) override;
    bool GetActorObjectMatrix(int32_t handle, Eva::EmMatrix* out) const override;
    const void* GetActorObjectAnimation(int32_t number, int32_t player) const override;
    void ClearActorObjects();

    // Where elements, the fighters' signal tables and their group-4 counts come from: the
    // visual-effects loader unless replaced (tests and fuzz targets use elements they built).
    struct Sources {
        std::function<const ObjectElement*(uint32_t id, int32_t owner)> element;
        std::function<const BVS_HEADER*(int32_t fighter)> fighterTable;
        std::function<int32_t(int32_t fighter)> actorObjectCount;
    };
    void SetSources(Sources sources) { sources_ = std::move(sources); }

    Object* GetObject(int32_t handle);
    uint32_t GetActorActiveCount() const;
    uint32_t GetActorCursor() const { return actorCursor_; }

private:
    const EffectRow* FighterRow(int32_t player, uint32_t id) const;
    const ObjectElement* FindElement(uint32_t id, int32_t owner) const;

    Sources sources_;
    // The actor objects' own pool and chain; the main objects are the container's.
    std::vector<std::unique_ptr<Object>> actors_;
    Object actorHead_, actorTail_;
    uint32_t actorCursor_ = 0;

    struct SavedSlot {
        bool actor = false;
        uint32_t slot = 0;
        Object::Saved object;
    };
    bool saved_ = false;
    GameMementoKey savedKey_{};
    BattleSetup savedSetup_{};
    uint32_t savedCursor_ = 0;
    uint32_t savedActorCursor_ = 0;
    std::vector<SavedSlot> savedObjects_;  // actor list first, then the main list, in order
};

}  // namespace Prelk::Game::Battle::Vfx
