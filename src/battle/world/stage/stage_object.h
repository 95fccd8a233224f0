// A stage object: one animated model of the stage (a building, a spectator, a flag). It plays a
// skeletal and a material motion with a cross-fade between motions, can hang on a bone of
// another object (the hold tree), looks at the fighters with its neck and head and blinks, swings
// its "SWG_" bones like a loose spring, turns its "BBD_" bones toward the camera, can turn toward
// the fight as a whole, and carries an optional reaction controller and the stage collisions
// attached to it. The object manager owns the props and runs their updates in parallel battle
// jobs; an update writes only the object, its children and their collisions, and reads the
// frame's shared inputs (ObjectFrame), which change only between the job groups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/em_math.h"
#include "engine/em_random.h"

namespace Prelk::Eva {
class EmLuaState;
class EmAnimation;
class EmMaterialSet;
class EmModel;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Stage {

class Object;
class ObjectManager;
class Reaction;
class SignalPool;

// Behaviour switches of an object's flag word.
inline constexpr uint32_t kObjectLoop = 0x1;
inline constexpr uint32_t kObjectUpdate = 0x2;
inline constexpr uint32_t kObjectMerge = 0x4;
inline constexpr uint32_t kObjectLookAt = 0x8;
inline constexpr uint32_t kObjectBlink = 0x10;
inline constexpr uint32_t kObjectBillboard = 0x20;
inline constexpr uint32_t kObjectRotateTrace = 0x40;
inline constexpr uint32_t kObjectLighting = 0x100;
inline constexpr uint32_t kObjectCastShadow = 0x200;
inline constexpr uint32_t kObjectReflect = 0x400;
inline constexpr uint32_t kObjectRefract = 0x800;
inline constexpr uint32_t kObjectThroughRender = 0x1000;
inline constexpr uint32_t kObjectRenderVel = 0x2000;
inline constexpr uint32_t kObjectSkinning = 0x4000;
inline constexpr uint32_t kObjectTexOffset = 0x8000;
inline constexpr uint32_t kObjectMergeLight = 0x10000;
inline constexpr uint32_t kObjectColorOffset = 0x20000;
inline constexpr uint32_t kObjectInterval = 0x40000;
inline constexpr uint32_t kObjectNoZTest = 0x100000;
inline constexpr uint32_t kObjectNoZWrite = 0x200000;
inline constexpr uint32_t kObjectInvisible = 0x80000000u;
inline constexpr uint32_t kObjectDefaultFlags =
    kObjectLoop | kObjectUpdate | kObjectLighting | kObjectMergeLight;

// The state word.
inline constexpr uint32_t kObjectTransformChanged = 0x1;
inline constexpr uint32_t kObjectFrameChanged = 0x2;
inline constexpr uint32_t kObjectBlending = 0x10;
inline constexpr uint32_t kObjectBlendSourceTaken = 0x20;

// Layers an object belongs to; the stage's draw mask and each pass select by them.
inline constexpr uint32_t kLayerBase = 1;
inline constexpr uint32_t kLayerGallery = 2;
inline constexpr uint32_t kLayerObject = 4;
inline constexpr uint32_t kLayerEffect = 8;
// The bit of a layer name ("BASE", "GALLERY", "OBJECT", "EFFECT", any case); 0 otherwise.
uint32_t LayerFromName(const char* name);

// Pass kinds of Draw.
inline constexpr int32_t kObjectPassMain = 0;
inline constexpr int32_t kObjectPassShadow = 1;
inline constexpr int32_t kObjectPassReflect = 2;
inline constexpr int32_t kObjectPassReflectSecond = 3;
inline constexpr int32_t kObjectPassVelocity = 4;
// Draw flags.
inline constexpr uint32_t kObjectDrawMaterials = 0x1;
inline constexpr uint32_t kObjectDrawTextures = 0x2;
inline constexpr uint32_t kObjectDrawLit = 0x4;
inline constexpr uint32_t kObjectDrawOpaque = 0x10;
inline constexpr uint32_t kObjectDrawTranslucent = 0x20;

// What every object's update reads of the battle in one frame, gathered on the main thread
// before the object jobs run and left alone while they run.
struct ObjectFrame {
    float step = 1.0f;        // the battle's frame step (1.0 at normal speed)
    int32_t frameCount = 0;   // the stage's frame counter of the round
    Eva::EmMatrix baseMatrix;
    Eva::EmMatrix inverseBaseMatrix;
    bool hasCamera = false;
    Eva::EmVector4 cameraEye;
    Eva::EmVector4 cameraTarget;
    int32_t lookTargetCount = 0;       // fighters whose look point is known
    Eva::EmVector4 lookTargets[2];     // each fighter's point 3
    float basePosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const SignalPool* signals = nullptr;
    int32_t comboCount = 0;
    bool knockOut = false;       // the round ended by a knock-out
    int32_t roundWinner = -1;
    int32_t agglutinateTime = 0;  // 16.16 frames
    uint32_t drawMask = 15;      // the stage's drawn layers (drawing only)
    ObjectFrame();
};
// The frame an object reads before anyone has given it one: identity base, step 1.
const ObjectFrame& DefaultObjectFrame();

// A Coli object hung on a stage object: the object refreshes it after its pose every frame and
// hands it back to its collision manager when the object is cleared.
class ObjectColi {
public:
    virtual ~ObjectColi() = default;
    // Follows the owner's new pose (runs inside the owner's update job).
    virtual void RefreshFromObject(const Object& owner) = 0;
    // The owner is being cleared: the collision leaves it through its manager.
    virtual void ReleaseFromObject(Object& owner) = 0;
    // The collision's script handle (`Object.GetCollision`); nil unless the collision has one.
    virtual void PushHandle(const Eva::EmLuaState& L) const;

private:
    friend class Object;
    Object* coliOwner_ = nullptr;
    ObjectColi* coliPrev_ = nullptr;
    ObjectColi* coliNext_ = nullptr;

public:
    Object* GetColiOwner() const { return coliOwner_; }
    ObjectColi* GetNextColi() const { return coliNext_; }
};

// One "SWG_" bone's child, swinging about X and Z.
struct SwingJoint {
    float restAngles[4] = {};
    float velocity[4] = {};
    int32_t bone = -1;
    float angleX = 0.0f;
    float angleZ = 0.0f;
    float restTranslation[4] = {};
};

class Object {
public:
    // An object outside every manager (the stage base object), seeded from the battle's
    // generator.
    static Object* CreateDetached();
    // Seeds the object's generator with `seed`.
    explicit Object(uint32_t seed);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // ---- resources (data in the stage pack, not owned) ----
    void SetModelData(const uint8_t* data, size_t size);
    void SetMaterialData(const uint8_t* data, size_t size);
    void SetMotionData(const uint8_t* data, size_t size);
    void SetMaterialMotionData(const uint8_t* data, size_t size);
    void SetTextureList(Eva::EmTextureList* list) { textureList_ = list; }
    void SetShadowModelData(const uint8_t* data, size_t size);
    void SetShadowTextureList(Eva::EmTextureList* list) { shadowTextureList_ = list; }
    // Build, then BuildShadowModel.
    void Create();
    // Makes whatever is missing from the data present; a refused file leaves the object
    // without that part.
    void Build();
    void BuildShadowModel();
    // Releases everything and returns to the constructed state (the name, flags, layers and
    // generator stay).
    void Clear();

    // ---- motions ----
    void UpdatePose();
    // Selects a motion (applying a pending position and rotation first for index >= 0). The
    // current motion again, an index beyond the animations or below -1 changes nothing.
    void SetMotion(int32_t index, bool forceBlend);
    void SetMotionFrame(float frame, bool allowBlend);
    void SetMotionSpeed(float speed) { motionSpeed_ = speed; }
    int32_t GetMotion() const { return motionIndex_; }
    float GetMotionFrame() const { return motionFrame_; }
    float GetMotionSpeed() const { return motionSpeed_; }
    // The selected motion's frame count - 1; 0 without one.
    float GetMotionLastFrame() const { return motionLastFrame_; }
    // Frame count of a motion of the data; 0 without a player.
    int32_t GetMotionCount() const;
    // The motion a running cross-fade fades out of; -1 without a fade player.
    int32_t GetBlendSourceMotion() const;
    int32_t FindMotion(const char* name) const;
    void SetMaterialMotion(int32_t index);
    void SetMaterialMotionFrame(float frame);
    int32_t GetMaterialMotion() const { return materialMotionIndex_; }
    float GetMaterialMotionFrame() const { return materialMotionFrame_; }
    // The selected material motion's frame count - 1; -1 when none is selected, 0 without a
    // player.
    float GetMaterialMotionLastFrame() const;
    int32_t FindMaterialMotion(const char* name) const;

    // ---- the frame ----
    void Update(const ObjectFrame& frame);
    // Recomputes the world matrix when the transform changed or the object turns every frame.
    void UpdateTransform();
    void UpdateTransform(const ObjectFrame& frame);
    // Marks the transform changed and recomputes it and the pose.
    void InvalidateTransform();
    // Draws the object into a pass of that kind when its layers meet the pass's and the stage's.
    void Draw(int32_t kind, uint32_t drawFlags, uint32_t mask);

    // ---- placement and switches ----
    const char* GetName() const { return name_; }
    void SetName(const char* name);
    void GetPosition(float out[4]) const;
    void GetRotation(float out[4]) const;
    const float* GetPosition() const { return position_; }
    const float* GetRotation() const { return rotation_; }
    void SetPosition(const float v[4]);
    // Radians.
    void SetRotation(const float v[4]);
    void SetScale(float scale);
    float GetScale() const { return scale_; }
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags);
    void AddFlags(uint32_t bits);
    void RemoveFlags(uint32_t bits);
    void SetLookAtSide(int32_t side) { lookAtSide_ = side; }
    int32_t GetLookAtSide() const { return lookAtSide_; }
    uint32_t GetLayerMask() const { return layerMask_; }
    void SetLayerMask(uint32_t mask) { layerMask_ = mask; }
    uint32_t GetState() const { return state_; }
    // Radians.
    void SetNeckLimits(float minPitch, float maxPitch, float maxYaw);
    void GetNeckLimits(float out[3]) const;
    void ResetNeck();
    const float* GetLookAngles() const { return lookAngles_; }
    float GetLookWeight() const { return lookWeight_; }
    float GetBlinkTimer() const { return blinkTimer_; }
    int32_t GetBlinkState() const { return blinkState_; }
    // interval < 1 becomes 1; the phase is kept inside 0 .. interval - 1.
    void SetInterval(int32_t interval, int32_t phase);
    int32_t GetInterval() const { return interval_; }
    int32_t GetIntervalPhase() const { return intervalPhase_; }
    void SetTexOffset(int32_t slot, float u, float v);
    const float* GetTexOffset(int32_t slot) const { return texOffset_[slot & 1]; }
    void SetColorOffset(int32_t slot, const float rgba[4]);
    const float* GetColorOffset(int32_t slot) const { return colorOffset_[slot & 3]; }
    void SetPendingPosition(const float v[4]);
    // Radians.
    void SetPendingRotation(const float v[4]);
    void ClearPendingTransform() { pendingPositionSet_ = pendingRotationSet_ = 0; }
    bool HasPendingTransform() const { return pendingPositionSet_ != 0 || pendingRotationSet_ != 0; }
    // The culling radius of the model instance; nothing without one.
    void SetRadius(float radius);
    // The model instance's culling radius; 0 without a model instance.
    float GetRadius() const;

    // ---- the hold tree ----
    // Hangs the object on `parent` at `bone`, or back into the update list for a null parent.
    // The object itself or one of its descendants as parent is ignored: the chains would loop.
    void Hold(Object* parent, int32_t bone);
    Object* GetParent() const { return parent_; }
    int32_t GetParentBone() const { return parentBone_; }
    Object* GetFirstChild() const { return firstChild_; }
    Object* GetNextSibling() const { return nextSibling_; }
    bool IsDescendantOf(const Object* other) const;

    // ---- reactions and collisions ----
    // A new reaction with these entry counts (as signed bytes) replaces the old one; null
    // counts do nothing.
    void SetReaction(const int8_t counts[12]);
    Reaction* GetReaction() const { return reaction_; }
    void SetReactionEnabled(bool on) { reactionEnabled_ = on ? 1 : 0; }
    bool IsReactionEnabled() const { return reactionEnabled_ != 0; }
    void AttachColi(ObjectColi* coli);
    void DetachColi(ObjectColi* coli);
    ObjectColi* GetFirstColi() const { return coliHead_; }

    // ---- the model ----
    Eva::EmModel* GetModel() const { return model_; }
    Eva::EmModel* GetShadowModel() const { return shadowModel_; }
    Eva::EmMaterialSet* GetMaterialSet() const { return materialSet_; }
    Eva::EmAnimation* GetMotionPlayer() const { return motion_; }
    Eva::EmTextureList* GetTextureList() const { return textureList_; }
    const uint8_t* GetModelData() const { return modelData_; }
    const uint8_t* GetMotionData() const { return motionData_; }
    const uint8_t* GetMaterialMotionData() const { return materialMotionData_; }
    // Bone b's world matrix (its matrix times the model's world matrix); false without a model
    // or for a bone outside it.
    bool GetBoneWorld(int32_t bone, Eva::EmMatrix* out) const;
    const Eva::EmMatrix* GetWorld() const;
    int32_t GetRootBone() const { return rootBone_; }
    int32_t GetSwingCount() const { return swingCount_; }
    const SwingJoint* GetSwingJoint(int32_t i) const { return &swingJoints_[i]; }
    int32_t GetBillboardCount() const { return billboardCount_; }
    int32_t GetBillboardBone(int32_t i) const { return billboardBones_[i]; }
    Eva::EmRandom& GetRandom() { return random_; }

    // The frame this object reads (its manager's); the default frame until given one.
    void SetFrame(const ObjectFrame* frame) { frame_ = frame != nullptr ? frame : &DefaultObjectFrame(); }
    const ObjectFrame& GetFrame() const { return *frame_; }

    // Bone b's subtree follows its parent from old matrix M (inverse Minv) to new matrix N;
    // b's next siblings too.
    static void ApplyBoneToChildren(Eva::EmModel* model, const Eva::EmMatrix& newParent,
                                    const Eva::EmMatrix& oldParent,
                                    const Eva::EmMatrix& inverseOldParent, int32_t bone);

    // The state the battle's determinism checks cover: motion, transform and reaction.
    template <class Hasher>
    void VisitStateWords(Hasher& h) const;

private:
    friend class ObjectManager;
    void TakeBlendSource();
    void CaptureLookRest();
    void ApplyScale(Eva::EmModel* model);
    void Blink(const ObjectFrame& frame);
    void LookAt(const ObjectFrame& frame);
    void Swing(const ObjectFrame& frame);
    void TurnBillboards(const ObjectFrame& frame);
    void RotateTrace(const ObjectFrame& frame, const Eva::EmMatrix& base);
    void DrawModel(uint32_t drawFlags);
    void DrawShadowCaster(bool velocity);
    void SetUpSwing();
    void SetUpBillboards();
    void LeaveParent();
    void FreeArrays();

    const uint8_t* modelData_ = nullptr;
    size_t modelSize_ = 0;
    const uint8_t* materialData_ = nullptr;
    size_t materialSize_ = 0;
    const uint8_t* motionData_ = nullptr;
    size_t motionSize_ = 0;
    const uint8_t* materialMotionData_ = nullptr;
    size_t materialMotionSize_ = 0;
    const uint8_t* shadowModelData_ = nullptr;
    size_t shadowModelSize_ = 0;
    char name_[32] = {};
    uint32_t state_ = 0;
    uint32_t flags_ = kObjectDefaultFlags;
    uint32_t layerMask_ = kLayerObject;
    Eva::EmModel* model_ = nullptr;
    Eva::EmAnimation* motion_ = nullptr;
    Eva::EmAnimation* materialMotion_ = nullptr;
    Eva::EmMaterialSet* materialSet_ = nullptr;
    Eva::EmTextureList* textureList_ = nullptr;
    Eva::EmModel* shadowModel_ = nullptr;
    Eva::EmTextureList* shadowTextureList_ = nullptr;
    Eva::EmMatrix parentWorld_;
    float position_[4] = {};
    float rotation_[4] = {};
    float scale_ = 1.0f;
    int32_t motionIndex_ = -1;
    float motionFrame_ = 0.0f;
    float motionSpeed_ = 1.0f;
    int32_t materialMotionIndex_ = -1;
    float materialMotionFrame_ = 0.0f;
    float motionLastFrame_ = 0.0f;
    int32_t rootBone_ = -1;
    float lightPositionW_ = 1.0f;
    float texOffset_[2][4] = {};
    float colorOffset_[4][4] = {};
    ObjectColi* coliHead_ = nullptr;
    ObjectColi* coliTail_ = nullptr;
    Object* parent_ = nullptr;
    Object* firstChild_ = nullptr;
    Object* nextSibling_ = nullptr;
    int32_t parentBone_ = -1;
    float blendWeight_ = 0.0f;
    Eva::EmAnimation* blendMotion_ = nullptr;
    int32_t lookAtSide_ = -1;
    Eva::EmMatrix neckRest_;
    Eva::EmMatrix headRest_;
    float lookAngles_[4] = {};
    int32_t chestBone_ = -1;
    int32_t neckBone_ = -1;
    int32_t headBone_ = -1;
    int32_t eyeBone_ = -1;
    float lookWeight_ = 0.0f;
    float minPitch_ = -0.17453292f;
    float maxPitch_ = 0.6981317f;
    float maxYaw_ = 1.2217305f;
    float blinkTimer_ = 0.0f;
    int32_t blinkState_ = -1;
    int32_t swingCount_ = 0;
    SwingJoint* swingJoints_ = nullptr;
    int32_t billboardCount_ = 0;
    int32_t* billboardBones_ = nullptr;
    int32_t reactionEnabled_ = 1;
    Reaction* reaction_ = nullptr;
    Eva::EmRandom random_;
    int32_t interval_ = 1;
    int32_t intervalPhase_ = 0;
    int32_t pendingPositionSet_ = 0;
    int32_t pendingRotationSet_ = 0;
    float pendingPosition_[4] = {};
    float pendingRotation_[4] = {};
    // The manager's lists.
    ObjectManager* manager_ = nullptr;
    Object* allPrev_ = nullptr;
    Object* allNext_ = nullptr;
    Object* updatePrev_ = nullptr;
    Object* updateNext_ = nullptr;
    int32_t updating_ = 0;
    // The script handle's slot and generation in the manager's table.
    uint32_t handleSlot_ = 0;
    uint32_t handleGeneration_ = 0;
    const ObjectFrame* frame_;
};

}  // namespace Prelk::Game::Battle::Stage

#include "battle/world/stage/stage_object_state.h"
