// The stage unit (battle unit 1): the stage's texture pool, lens flare, signals and running
// scripts, the stage pack it takes from the stage loader, its base transform (placed by the
// set-up scripts), the areas along X, the raised floor, the turn-enable area, the ground slope,
// the bonus stage's clear state, the scripts' event flags, the fade toward a colour and the
// battle-time counters the scripts read. Every frame "STAGE MAIN" resumes the running scripts,
// then runs the stage's jobs group by group on the battle's job manager; its render task loads
// the fog and fade colours, or draws three grey boxes in place of the stage at the low stage
// quality. The quality only changes the drawing: the update runs in full either way, so a
// graphics option never changes a fight, a replay or a peer. Its effects update in their job
// group and draw under their sort group; its collision manager updates in the collision group
// and answers the fighters (objects, hazards and barrier walls are its pools; attacks and hurt
// boxes meet its Coli objects); its sound plays and fades after the jobs. The floor is at 0
// unless a raised floor is set, and the walls are the battle bounds plus the barriers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "battle/base/job_manager.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/view/world_links.h"
#include "battle/world/stage/stage_collisions.h"
#include "battle/world/stage/stage_object_manager.h"
#include "engine/em_math.h"

namespace Prelk::Eva {
class EmTaskHandle;
class EmRenderState;
class EmRenderView;
class EmShaderGlobals;
}

namespace Prelk::Game::Battle {
class Job;
}

namespace Prelk::Game::Battle::Stage {

class EffectManager;
class Sound;
struct SoundFrame;
class LensFlare;
class ScriptHost;
class SignalPool;
class TexturePool;

// The graphics option's stage quality: 0 low, 1 high.
inline constexpr int32_t kStageQualityLow = 0;
inline constexpr int32_t kStageQualityHigh = 1;
// Where the stage reads the option; the application installs it (null: high).
using StageQualitySource = int32_t (*)();
void SetStageQualitySource(StageQualitySource source);
int32_t GetStageQuality();

// The stage's job groups, run one after the other.
inline constexpr int32_t kStageJobGroupObjects = 0x310000;
inline constexpr int32_t kStageJobGroupEffects = 0x320000;
inline constexpr int32_t kStageJobGroupCollisions = 0x330000;

// The type of the stage message that makes the fighters jump off the raised floor. It is the
// message's type, not its kind (every stage message is of the stage kind): fighters jump on type 0.
inline constexpr int32_t kStageMessageForceJump = 0;

// One X range with its area id.
struct StageArea {
    float min = 0.0f;
    float max = 0.0f;
    int32_t id = 0;
};

class Unit final : public Battle::IUnit,
                   public IStageWorldLink,
                   public Chara::IStageComboTarget,
                   public Chara::IStageFloorSource,
                   public Chara::IStageGroundSource,
                   public Chara::IStageCollisions,
                   public ISnapshotUnit,
                   public IStageScoreSink,
                   public IPropNodes {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    ~Unit() override;

    // Creates the texture pool, the signal pool, the lens flare and the script host, remembers
    // the stage and becomes the running stage unit.
    void Init(const BattleSetup& setup) override;
    // Takes the built stage pack from the stage loader and resumes the running scripts once.
    void BindResources(const BattleSetup& setup) override;
    // The stage's build has finished or is not running.
    bool IsReady() override;
    // Hands the lights the base matrix, adds "STAGE MAIN" to the battle's update and render
    // lists and resets the battle counters.
    void RegisterTasks() override;
    void UnregisterTasks() override;
    // Ends the stage's build and waits until it is gone before the pool and the flare go.
    void Terminate() override;
    // Flow state 14 starts a round, flow value 17 the battle; a fighter's trigger of category 4
    // and a hit become stage signals.
    void Receive(const Message& message) override;

    // Runs and draws in full: the high stage quality, or a bonus stage whatever the quality.
    bool IsFullQuality() const;
    // Draws the stage's objects into a pass of the given kind (0 main scene, 1 shadow casters,
    // 2 and 3 reflection, 4 velocity); full quality only.
    void DrawObjects(int32_t kind, uint32_t drawFlags, uint32_t layerMask);
    // The main scene's three draws (opaque objects, then the base object and the translucent
    // objects under sub-group 2), the key restored after them.
    void DrawMainObjects();
    // The current fog with its defaults loaded into the globals as it is: no fade, no colour
    // constants.
    void ApplyFog(Eva::EmShaderGlobals* globals) const;
    // The base matrix T x R from the base translation and rotation and its inverse, handed to
    // the lights and the lens flare.
    void RecomputeBaseTransform();
    void SetBaseTranslation(float x, float y, float z);
    // Radians.
    void SetBaseRotation(float x, float y, float z);
    const float* GetBaseTranslation() const { return baseTranslation_; }
    const float* GetBaseRotation() const { return baseRotation_; }
    const Eva::EmMatrix& GetInverseBaseMatrix() const { return inverseBaseMatrix_; }
    void SetFadeMultColor(float r, float g, float b);
    void SetFadeAddColor(float r, float g, float b);
    const float* GetFadeMultColor() const { return fadeMultColor_; }
    const float* GetFadeAddColor() const { return fadeAddColor_; }

    // Appends an area; a ninth is ignored.
    void AddArea(int32_t id, float min, float max);
    // The id of the first area whose range holds x (both ends inside); 0 when none.
    int32_t GetAreaId(float x) const override;
    int32_t GetAreaCount() const { return areaCount_; }
    const StageArea& GetArea(int32_t i) const { return areas_[i & 7]; }

    // The bonus stage's end: 9 a complete clear, 10 a clear.
    void SendStageClear(bool complete);
    bool IsStageCleared() const { return stageCleared_ != 0; }
    int32_t GetClearKind() const { return clearKind_; }
    // The scripts' 32 event flags; bits outside 0..31 change nothing and read false.
    void SetUserEvent(int32_t bit, bool on);
    bool CheckUserEvent(int32_t bit) const;
    int32_t GetRoundNumber() const { return roundNumber_; }

    SignalPool* GetSignalPool() const { return signalPool_; }
    ScriptHost* GetScriptHost() const { return scriptHost_; }
    // The fog's two colours as the last render loaded them (pixel constants 54 and 55).
    const float* GetFogConstants() const { return fogConstants_; }
    // The fog's enable word, near and far distances as the last render loaded them.
    int32_t GetFogEnabled() const { return fogEnabled_; }
    const float* GetFogRange() const { return fogRange_; }

    // The state the battle's determinism checks cover: the areas, the floor, the turn area, the
    // slope, the clear state and the event flags (the frame counters follow the battle's own).
    template <class Hasher>
    void VisitStateWords(Hasher& h) const;
    // The collisions, which (unlike the rest of the stage) the training snapshot holds.
    template <class Hasher>
    void VisitCollisionWords(Hasher& h) const;

    // ISnapshotUnit: the collisions alone.
    int32_t PushMemento(const GameMementoKey& key) override;
    int32_t PopMemento(const GameMementoKey& key) override;
    bool HasMemento(const GameMementoKey& key) const override;
    // IStageScoreSink: a scored hit on an object goes to the main player.
    void AddStageScore(int32_t kind, int32_t amount) override;

    // A Coli object, hung on the owner's list when an owner is given (the owner's clearing
    // removes it); -1 when all are in use.
    int32_t CreateColi(Object* owner);
    // The Coli object leaves its owner and the manager; nothing for a slot not in use.
    void RemoveColi(int32_t slot);
    // IPropNodes: the stage's props (and its base object) by their handles.
    bool GetPropNode(const PropRef& holder, int32_t node, float out[3]) const override;

    // The prop objects and the stage base object (made on the scripts' first request; never in
    // the manager's lists, though its handle is in the manager's table).
    ObjectManager* GetObjectManager() const { return objects_; }
    Object* GetStageBase() const { return stageBase_; }
    Object* GetOrCreateStageBase();

    // Tests: one frame of the update and render tasks.
    void UpdateForTesting() { Update(nullptr); }
    void RenderForTesting() { Render(nullptr); }
    // What the stage sound would be handed this frame.
    SoundFrame GetSoundFrameForTesting() const;

    // What the world step sets every frame.
    void SetSlowMotionFade(float level) override { slowMotionFade_ = level; }
    // The running combo's hit count the fighters report (no stage reacts to it yet).
    void SetComboCount(int32_t count) override { comboCount_ = count; }
    int32_t GetComboCount() const { return comboCount_; }
    void SetDrawSwitch(int32_t flags) override { drawSwitch_ = flags; }
    float GetSlowMotionFade() const { return slowMotionFade_; }
    int32_t GetDrawSwitch() const { return drawSwitch_; }
    // The stage's placement in the world.
    const Eva::EmMatrix& GetBaseMatrix() const { return baseMatrix_; }
    int32_t GetFrameCount() const { return frameCount_; }
    float GetBattleFrame() const { return battleFrame_; }
    float GetRoundFrame() const { return roundFrame_; }

    TexturePool* GetTexturePool() const { return texturePool_; }
    LensFlare* GetLensFlare() const { return lensFlare_; }
    EffectManager* GetEffectManager() const { return effects_; }
    Sound* GetStageSound() const { return sound_; }
    // The stage's common cue sheet ("SND_CMN.csb") the fighters play stage sounds from; -1
    // without one.
    int32_t GetSoundCueSheet() const;
    // The battle camera's eye and target; false without one.
    bool GetCameraPoints(Eva::EmVector4* eye, Eva::EmVector4* target) const;
    int32_t GetStage() const { return stage_; }
    // The stage pack (owned by the stage loader). A fresh pack (a new build) ends the props made
    // from the pack before it even at the same address: the loader may have freed the old pack
    // and read the new one into the same memory.
    void SetStagePack(const uint8_t* data, size_t size, bool fresh = false);
    const uint8_t* GetStagePack() const { return pack_; }
    size_t GetStagePackSize() const { return packSize_; }
    void SetLensFlarePosition(const float position[4]);
    const float* GetLensFlarePosition() const { return lensFlarePosition_; }

    // ---- What the fighters ask (stage_unit_collisions.cpp) ----
    // The raised floor: `height` over min <= x <= max (both ends inside).
    void SetFloorArea(float height, float min, float max);
    // Chara::IStageFloorSource: the raised floor's height when x (the point's first word) lies
    // in its range, which marks the floor hit for this frame; else 0.
    float GetFloorHeight(const float* point) const override;
    bool IsFloorHit() const { return floorHit_.load(std::memory_order_relaxed) != 0; }

    // The turn-enable area: inside it (both ends included) a fighter keeps the facing its input
    // gives instead of turning toward the opponent. Off until set.
    void SetTurnArea(float min, float max);
    // Chara::IStageGroundSource.
    bool IsInTurnArea(float x) const override;
    // The ground's slope angle in radians (0 until set); items lying on the two sloped stages
    // follow it.
    void SetGroundSlope(float radians) { groundSlope_ = radians; }
    float GetGroundSlope() const override { return groundSlope_; }

    CollisionManager& GetCollisions() { return collisions_; }
    const CollisionManager& GetCollisions() const { return collisions_; }
    // Chara::IStageCollisions: object collisions are the objects, attack collisions the
    // hazards, barrier collisions the solid walls; attack boxes and hurt quads meet the Coli
    // objects.
    void ReactToAttackBox(const BoxEntry& box) override;
    void ReactToHurtBoxes(const Chara::Actor& fighter, const QuadBox* quads, int32_t mask,
                          int32_t stateKind, int32_t secondMask) override;
    int32_t GetObjectCount() const override { return collisions_.GetSlotLimit(kCollisionObject); }
    const QuadBox* GetObjectBox(int32_t i) const override {
        return collisions_.GetActiveBox(kCollisionObject, i);
    }
    bool IsGuardedObject(int32_t i) const override;
    void DamageObject(int32_t i, int32_t damage) override;
    void DamageObjectFrom(int32_t i, const QuadBox& attacker, int32_t damage) override;
    int32_t GetHazardCount() const override { return collisions_.GetSlotLimit(kCollisionAttack); }
    const QuadBox* GetHazardBox(int32_t i) const override {
        return collisions_.GetActiveBox(kCollisionAttack, i);
    }
    // Side 0: touched from the left of its centre.
    void OnHazardContact(int32_t i, int32_t side) override;
    int32_t GetSolidCount() const override { return collisions_.GetSlotLimit(kCollisionBarrier); }
    const QuadBox* GetSolidBox(int32_t i) const override {
        return collisions_.GetActiveBox(kCollisionBarrier, i);
    }
    // The scripts' forced jump: one stage message when a grounded fighter stands over the
    // raised floor this frame; false when none was sent.
    bool SendForceJumpEvent();
    // Whether a grounded fighter stands over the raised floor this frame.
    bool IsHitHeightArea() const;
    // The first present fighter's side word as 1 or -1; 0 without fighters.
    int32_t GetCharaSide() const;
    // How many attack boxes and hurt-box sets the passes have shown the stage.
    uint32_t GetAttackBoxReports() const { return attackBoxReports_; }
    uint32_t GetHurtReports() const { return hurtReports_; }

private:
    Unit();
    void Update(Eva::EmTaskHandle* task);
    void Render(Eva::EmTaskHandle* task);
    void ResetForRound();
    void ResetForBattle();
    // Queues or runs the stage's three jobs and the scripts in their order.
    void RunJobs();
    void ObjectJob(Job* job);
    void EffectJob(Job* job);
    void CollisionJob(Job* job);
    void DrawReduced();
    // The battle's frame step of the world (1.0 at normal speed, 0 in a time stop), which every
    // part of the stage runs on; 1.0 without a battle.
    static float BattleStep();
    // What the stage sound reads of the battle this frame.
    SoundFrame MakeSoundFrame() const;
    // The stage effects under their sort group, when the draw switch lets them.
    void DrawEffects(Eva::EmRenderView* view);
    // Shadow-map block 1 as the shader globals' shadow-map light camera with its texture bias,
    // and the view's culling record from the camera the globals hold.
    static void LoadBackgroundShadowProjection(Eva::EmRenderView* view);
    // The depth fade of the stage glare block over the depth-of-field range.
    static void EnableDepthFade(Eva::EmShaderGlobals* globals);
    // The frame's shared inputs of the objects' updates (stage_unit_objects.cpp).
    void PrepareObjectFrame();
    // Every prop and the stage base object go.
    void ReleaseObjects();
    void SyncObjectBase();
    void LoadFog();
    void BindStageSamplers(Eva::EmRenderState* state) const;

    int32_t stage_ = -1;
    int32_t variant_ = 0;
    TexturePool* texturePool_ = nullptr;
    SignalPool* signalPool_ = nullptr;
    ScriptHost* scriptHost_ = nullptr;
    LensFlare* lensFlare_ = nullptr;
    EffectManager* effects_ = nullptr;
    Sound* sound_ = nullptr;
    const uint8_t* pack_ = nullptr;
    size_t packSize_ = 0;
    float lensFlarePosition_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Eva::EmMatrix baseMatrix_;
    Eva::EmMatrix inverseBaseMatrix_;
    float baseTranslation_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float baseRotation_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float fadeMultColor_[4] = {0.3f, 0.3f, 0.3f, 0.0f};
    float fadeAddColor_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float fogConstants_[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float fogRange_[2] = {10.0f, 200.0f};
    int32_t fogEnabled_ = 0;
    StageArea areas_[8];
    int32_t areaCount_ = 0;
    int32_t stageCleared_ = 0;
    int32_t clearKind_ = 0;
    uint32_t userEvents_ = 0;
    int32_t roundNumber_ = -1;
    float slowMotionFade_ = 0.0f;
    int32_t comboCount_ = 0;
    int32_t drawSwitch_ = 15;
    int32_t frameCount_ = 0;
    float battleFrame_ = 0.0f;
    float roundFrame_ = 0.0f;
    CollisionManager collisions_;
    ObjectManager* objects_ = nullptr;
    Object* stageBase_ = nullptr;
    // The collisions as the training snapshot took them.
    CollisionManager savedCollisions_;
    bool collisionsSaved_ = false;
    GameMementoKey savedKey_;
    float jobFrameStep_ = 1.0f;
    uint32_t attackBoxReports_ = 0;
    uint32_t hurtReports_ = 0;
    bool floorEnabled_ = false;
    float floorHeight_ = 0.0f;
    float floorMin_ = 0.0f;
    float floorMax_ = 0.0f;
    bool turnAreaEnabled_ = false;
    float turnAreaMin_ = 0.0f;
    float turnAreaMax_ = 0.0f;
    float groundSlope_ = 0.0f;
    // Set by the fighters' floor queries (from their jobs), cleared by the update.
    mutable std::atomic<int32_t> floorHit_{0};
    // A Coli object on its owner's list: the owner's clearing removes it through the unit.
    // Outside the collision manager, whose plain values the training snapshot copies; a link
    // whose Coli object the snapshot took back finds nothing by its generation.
    class ColiLink final : public ObjectColi {
    public:
        // The collision group reads the owner's bones after every prop has updated.
        void RefreshFromObject(const Object&) override {}
        void ReleaseFromObject(Object& owner) override;
        void PushHandle(const Eva::EmLuaState& L) const override;
        Unit* unit = nullptr;
        int32_t slot = -1;
        uint32_t generation = 0;
    };
    ColiLink coliLinks_[kCollisionPoolSize];
    // The jobs' functors, made with the unit and lent to the jobs every frame.
    JobFunctor<Unit> jobFunctors_[3] = {
        {this, &Unit::ObjectJob}, {this, &Unit::EffectJob}, {this, &Unit::CollisionJob}};
};

template <class Hasher>
void Unit::VisitStateWords(Hasher& h) const {
    const auto word = [&h](auto v) {
        uint32_t bits = 0;
        static_assert(sizeof v == 4);
        __builtin_memcpy(&bits, &v, 4);
        h.Word(bits);
    };
    word(areaCount_);
    for (int32_t i = 0; i < areaCount_; ++i) {
        word(areas_[i].min);
        word(areas_[i].max);
        word(areas_[i].id);
    }
    word(static_cast<int32_t>(floorEnabled_));
    word(floorHeight_);
    word(floorMin_);
    word(floorMax_);
    word(static_cast<int32_t>(turnAreaEnabled_));
    word(turnAreaMin_);
    word(turnAreaMax_);
    word(groundSlope_);
    word(stageCleared_);
    word(clearKind_);
    word(userEvents_);
    if (objects_ != nullptr) objects_->VisitStateWords(h);
    word(stageBase_ != nullptr ? 1 : 0);
    if (stageBase_ != nullptr) stageBase_->VisitStateWords(h);
}

template <class Hasher>
void Unit::VisitCollisionWords(Hasher& h) const {
    collisions_.VisitStateWords(h);
}

}  // namespace Prelk::Game::Battle::Stage

namespace Prelk::Game::Battle {
// The running stage unit (between its Init and its Terminate); null otherwise. The stage cache
// reads it on the resource thread while a build runs, which the unit's Terminate waits out.
Stage::Unit* GetStageUnit();
}  // namespace Prelk::Game::Battle
