// The fighter actor: one fighter of a battle. It plays its action scripts through the action
// actor it derives from and its two action engines (its own script, and the opponent's while it
// is held in a throw), binds its loaded files by name (models, animations, materials, banks),
// and offers its state to the rest of the battle: identity, parts, gauges, facing, sounds,
// commands and the combo record. All of its own state is one block (ActorFields); the memento
// saves that block byte for byte, then the animators, the action actor and the engines.
//
// Per-fighter cases by id (see chara_actor.cpp, chara_bind.cpp, chara_gauge.cpp): 9 items and
// damage, 15 eye shader, 16 hatching and core node, 24 hatching and floor drop, 25 mask node and
// fighting style, 6 fighting style, 28 knife, 30 gauge lock and hatching, 33 and 34 variants,
// 35 and 36 afterimage modes, 37 and 38 external forces, 39 to 43 head length, 43 glow text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/engine.h"
#include "battle/base/damage_source.h"
#include "battle/base/memento.h"
#include "battle/base/message_hub.h"
#include "battle/com/com_host.h"
#include "battle/fighter/actor/afterimage_fighter.h"
#include "battle/fighter/actor/chara_actor_fields.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/fighter/actor/chara_command_view.h"
#include "battle/fighter/loading/chara_loader.h"
#include "battle/fighter/actor/chara_look.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/extras/ex_force.h"
#include "battle/fighter/body/fighter_look.h"
#include "battle/fighter/body/fighter_rig.h"
#include "battle/fighter/items/item_handling.h"
#include "battle/fighter/body/motion_blend.h"
#include "battle/fighter/extras/secondary.h"
#include "battle/fighter/extras/secondary_resource.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_mesh_draw.h"
#include "render/assets/em_model.h"
#include "render/assets/em_texture_list.h"

namespace Prelk::Game {
struct BattlePlayerSetup;
}

namespace Prelk::Game::Battle::Chara {

// The 37 part names; 21, 23 and 36 repeat 10, 18 and 30 and bind to the same nodes.
extern const char* const kPartNames[kPartCount];
// Bone regions as bone groups of the body animation.
extern const char* const kRegionNames[6];
extern const char* const kFaceBoneNames[4];
// Hatching shaders in the renderer's shader library, entries 0 to 7.
extern const char* const kHatchingShaderNames[8];

// Gauge-operation flag bits (one word shared by every gauge operation).
inline constexpr uint32_t kGaugeFromHit = 0x2;
inline constexpr uint32_t kGaugeNoFollowUp = 0x4;  // damage: guard damage
inline constexpr uint32_t kGaugeNoDelay = 0x8;     // damage: no knock-out
inline constexpr uint32_t kGaugeFullHeal = 0x10;
inline constexpr uint32_t kGaugeHealToMark = 0x20;
inline constexpr uint32_t kGaugeNoLevelGain = 0x40;
inline constexpr uint32_t kGaugeKeepDamageDelay = 0x80;
inline constexpr uint32_t kGaugeRecoverable = 0x100;
inline constexpr uint32_t kGaugeOutsideFight = 0x200;

// Player set-up values the gauge operations read.
inline constexpr int32_t kSetupRecoverableRate = 21;
inline constexpr int32_t kSetupRecoverableSwitch = 22;
inline constexpr int32_t kSetupRecoverableToReal = 24;
inline constexpr int32_t kSetupDizzyAllowed = 25;
inline constexpr int32_t kSetupVitalityMode = 26;
inline constexpr int32_t kSetupSuperMode = 30;
inline constexpr int32_t kSetupSuperGain = 32;
inline constexpr int32_t kSetupLevelMode = 33;
inline constexpr int32_t kSetupLevelGain = 35;
inline constexpr int32_t kSetupStunMode = 36;
inline constexpr int32_t kSetupStunGain = 38;
inline constexpr int32_t kSetupAttackPercent = 39;
inline constexpr int32_t kSetupDefencePercent = 40;
inline constexpr int32_t kGaugeModeEmpty = 6;  // additions ignored
inline constexpr int32_t kGaugeModeFull = 7;   // subtractions ignored

// Fighter-read bits of an action's flags word, and the posture class (bits 16-18), knock-down
// value (19-21), landing value (22-25) and slide length in frames (26-31) packed above them.
inline constexpr uint32_t kActionKeepOrigin = 1u << 3;
inline constexpr uint32_t kActionSnapX = 1u << 7;
inline constexpr uint32_t kActionSnapY = 1u << 8;
int32_t GetPostureClass(uint32_t actionFlags);
int32_t GetKnockDownValue(uint32_t actionFlags);
int32_t GetLandingValue(uint32_t actionFlags);
int32_t GetSlideLength(uint32_t actionFlags);  // whole frames

// The hatching shader entry for a material name under the first rule that applies; -1 leaves
// the material unchanged ("Emission" and "YORN_GLARE" materials, fighter 33's "Scroll",
// fighters 37 and 38's "BrushEmiMaskConst").
int32_t SelectHatchingShader(int32_t charaId, const char* materialName);
// Scale of the fighter's eye look-at limits.
void GetLookAtScale(int32_t charaId, float* sx, float* sy);
// The stage sound of ids 1000 to 1010 by the fighter-table and costume flags; -1 for others.
int32_t MapStageSoundId(int32_t id, bool charaFlag, bool costumeFlag);

// The renderer's glow settings that fighter 43's glow text sets.
struct GlowSettings {
    float glareIntensity = 0.0f;
    float glareEyesIntensity = 0.0f;
    float baseIntensity = 0.0f;
    float glareParameters1[4] = {};
    float glareParameters2[4] = {};
    float globalEyesColor[4] = {};
    float globalColor[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float baseColor[4] = {};
};
using GlareTable = std::map<std::string, std::vector<float>>;
// Reads the glow text within `size` bytes, up to "DATA_END" when it is there.
void ParseGlowText(const char* text, std::size_t size, GlowSettings* settings, GlareTable* table);
// The one set of glow settings of the renderer.
GlowSettings& GetGlowSettings();
// The colour-curve parameters of the blades and eyes from the glow settings: blade colour A is
// the glare colour at the glare intensity, blade colour B the base colour at the base intensity,
// the two glare parameter vectors the blades' constants C and D, and the eyes take the eye
// colour at the eye intensity (each intensity scales all four components).
void LoadColorCurveParameters(const GlowSettings& settings, Eva::EmMeshColorCurve* curve);
// The renderer's hatching switch of each player (colour 11).
bool IsHatchingEnabled(int32_t player);

// One side's loaded files as binding reads them (views; the resource set keeps them alive).
struct ByteView {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};
struct BindSide {
    const Eva::EmRecordModel* model = nullptr;
    const Eva::EmRecordModel* shadowModel = nullptr;
    const Eva::EmRecordModel* skeletonModel = nullptr;
    const Eva::EmRecordModel* extraModels[2] = {};
    const Eva::EmMaterialSet* materials = nullptr;
    const Eva::EmMaterialSet* skeletonMaterials = nullptr;
    const Eva::EmTextureList* colorTextures = nullptr;
    const Eva::EmTextureList* normalTextures = nullptr;
    ByteView bodyAnimations;
    ByteView faceAnimations;
    ByteView cameraAnimations;
    ByteView demoAnimations[2];
    ByteView ucAnimations[2];
    ByteView glowText;
    ByteView actionScript;
    // The costume's built secondary motion (null without one or before it is built).
    Game::Chara::SecondaryResource* secondaryResource = nullptr;
    int32_t voiceSheet = -1;
    int32_t costumeSheet = -1;
};
// The views of a loaded resource set (empty where a handle is empty or not built).
BindSide MakeBindSide(const ResourceSet& set);

class Item;
class ItemCollection;
struct CockpitRecord;  // chara_members.h

inline constexpr ArmorEntry kFreeArmorEntry = {0, 0, 0, 0, 0, 0, 0, 0, -1, 0};
// A free quad-override entry.
inline constexpr QuadOverride kFreeQuadOverride = {0.0f, 0.0f, 0.0f, 0.0f, -1, -1,
                                                   {},   0,    0,    {},   -1, 0};

// The battle's fighter option that turns on the special scales against marked opponents.
inline constexpr int32_t kOptionSpecialScale = 5;
// The special opponent percent of a fighter id (75, or 60 for the listed fighters; 100 outside
// 0..43).
int32_t GetSpecialOpponentPercent(int32_t charaId);

class Actor : public Action::Actor,
              public IActor,
              public IMessageReceivable,
              public Com::IFighterState,
              public Training::IDamageSource {
public:
    // The byte image and its size word, then the states of the animators, the action actor's
    // memento; engines keep themselves under the same key.
    class Memento : public Game::Memento {
    public:
        ActorFields image;
        uint32_t actionActorSize = 0;
        Eva::EmAnimator::State animatorStates[kAnimatorCount + 2];
        // The secondary motion's snapshots (chara_extras.cpp). Presentation only: held on the
        // heap, so a hash of the memento's bytes sees the buffer's address, not the particles.
        std::vector<uint8_t> secondary;
        Action::Actor::Memento* ActionActorMemento();
    };

    explicit Actor(int32_t playerIndex);
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // ---- Life cycle ----
    // Joins the battle's message hub and copies the identity of player `playerIndex`.
    void AttachPlayerSetup(const BattlePlayerSetup* players);
    // Takes both players' resource sets from the fighter loader and binds them.
    void BindResources(int32_t argument);
    // The same with the two sides' files given; the views must outlive the fighter.
    void Bind(const BindSide sides[2]);
    void ResetForRound();
    void Release();

    ActorFields& Fields() { return fields_; }
    const ActorFields& Fields() const { return fields_; }
    const ResourceSet& GetResourceSet() const { return resourceSet_; }
    const GlareTable& GetGlareTable() const { return glareTable_; }
    // The fighter's colour-curve record, which its model's drawing reads: the glare table while
    // the fighter has one, the action entries of its latest action and the blade and eye colours.
    const Eva::EmMeshColorCurve* GetColorCurve() const { return &colorCurve_; }
    const Eva::EmRecordPose* GetModelPose() const { return modelPose_.get(); }
    const Eva::EmRecordPose* GetShadowPose() const { return shadowPose_.get(); }
    Eva::EmRecordPose* GetModelPose() { return modelPose_.get(); }
    // The skeletal model and its players (null before binding or without a skeletal model).
    const FighterRig* GetRig() const { return rig_.get(); }
    // The posed skeletal model (null without one): what the fight reads its bones from. A
    // fighter bound from record files only (tests' least models) reads the record pose instead.
    Eva::EmModel* GetSkeletalModel() const { return rig_ ? rig_->GetModel() : nullptr; }
    // The posed skeletal shadow model (null without one): the gimmick nodes show and hide in
    // its mesh words. A fighter bound from record files only keeps its record shadow pose.
    Eva::EmModel* GetSkeletalShadowModel() const { return rig_ ? rig_->GetShadowModel() : nullptr; }
    // The texture list `textureList` points at (null without textures).
    Eva::EmTextureList* GetTextureListObject() const { return textureListObject_.get(); }
    // The effect job's model steps: the frame's world matrix and, while held in a throw, the
    // attachment matrices into the bones (before the look-at); then the pose frame closed.
    void ApplyHeldPose();
    void CommitModelPose();

    bool IsChara30BaseMode() const;
    bool IsChara34VariantMode() const;
    bool IsAfterimageModeActive() const;
    bool IsAfterimageModeWithFlagC() const;
    bool IsAfterimageModeEnabled() const;
    // Starts both afterimages (those present): afterimage i trails by delay x (i + 1) and drifts
    // sideways to its own side of the facing, slowing over 45 frames; the offset's x is
    // mirrored the same way.
    void StartAfterimages(int32_t mode, int32_t delay, float spread, const float* offset);
    void FillLevelGauge() { fields_.levelGauge = fields_.levelGaugeMax; }
    void FillSuperGauge() { fields_.superGauge = fields_.superGaugeMax; }

    // ---- The action actor's operations ----
    int32_t GetActorType() const override { return kActorTypeFighter; }
    int32_t GetPlayerIndex() const override { return fields_.playerIndex; }
    int32_t GetFacing() const override { return fields_.facing; }
    const float* GetWorldMatrix() const override { return fields_.charaWorldMatrix; }
    const float* GetWorldMatrix2() const override { return fields_.charaWorldMatrix2; }
    // Any index outside 0..36, negative ones too, gives entry 0.
    const float* GetPartPosition(int32_t i) const override;
    const float* GetPartPosition2(int32_t i) const override;
    const float* GetPartMatrix(int32_t i) const override;
    const float* GetPartMatrix2(int32_t i) const override;
    int32_t GetActorSubtype() const override { return 7; }
    const void* GetResourceObject(int32_t kind) const override;
    int32_t IsMirrored() const override { return fields_.mirrored; }
    int32_t GetSoundBank() const override { return fields_.voiceBank; }
    // The left/right mirror of a part (the afterimage's map).
    int32_t GetMirroredPart(int32_t part) const override;
    // The fighter's script conditions 7 to 18; others are the action actor's.
    int32_t CheckActionCondition(const Action::ConditionRecord& condition) override;
    // Channel 0 the body blend of the frame, 1 the face's, 2 the camera's; others nothing.
    int32_t ApplyBlendCommand(const Action::BlendRecord& record, const float* weights,
                              float elapsed) override;
    // Flag bit 0: a cancel entry; else a command list that takes a recogniser slot when new.
    int32_t ApplyEffectCommand(const Action::EffectRecord& record, int32_t key) override;
    // A quad override from the record's words.
    int32_t ApplyKeyedCommand(const Action::KeyedRecord& record, int32_t key) override;
    // The throw hold: type 0 ends it on both sides, 1 takes the opponent into action w1, 2
    // clears and 3 sets the opponent's throw target.
    void ApplyOpponentCommand(const Action::OpponentRecord& record) override;
    void OnActionSelected() override;
    void OnFrameAdvanced() override;
    int32_t ApplyAnimationCommand(const Action::AnimationRecord& record, float frame) override;
    int32_t ApplyScriptFlagsCommand(const Action::ScriptFlagsRecord& record) override;
    int32_t ApplyPhysicsCommand(const Action::PhysicsRecord& record) override;
    int32_t ApplyStateFlagsCommand(const Action::StateFlagsRecord& record, int32_t key) override;
    // Boxes go to the pools as the action actor places them (the fighter's record filter is
    // a later part's).
    int32_t ApplyBoxCommand(const Action::BoxRecord& record, int32_t key) override;
    int32_t OnScriptEvent(const Action::ScriptEventRecord& record) override;

    // ---- The fighter interface ----
    void Destroy() { delete this; }
    int32_t GetCharaId() const { return fields_.charaId; }
    int32_t GetCostumeId() const { return fields_.costumeId; }
    int32_t GetColorId() const { return fields_.colorId; }
    int32_t GetRegulation() const { return fields_.regulation; }
    int32_t GetOpponentIndex() const { return fields_.opponentIndex; }
    // What the effect signals ask of a fighter. Its occupied count: the holds on it (the
    // opponent's throw holding it), during which its own effects that do not say otherwise stay
    // off. Its gate: argument 0 passes while the fighter is drawn (an effect at its head top
    // shows only on a fighter that shows); other arguments pass. Its alternate form: while its
    // timed gauge A runs (the timed form the gauge measures). Its stance: its action variant
    // set, the fighting style its scripts switch.
    virtual int32_t GetOccupiedCount() const { return fields_.heldInThrow != 0 ? 1 : 0; }
    virtual int32_t QueryEffectGate(int32_t argument) const {
        return argument != 0 || IsDrawable() ? 1 : 0;
    }
    virtual bool IsAlternateForm() const { return fields_.timedGaugeA > 0; }
    virtual int32_t GetStanceIndex() const { return fields_.actionVariantSet; }
    // The fighter of the opponent's side from the fighter unit; null when absent.
    Actor* GetOpponent() const;
    float GetDistanceToOpponent(const Actor* other) const;
    float GetHeightAboveOpponent(const Actor* other) const;
    float GetCentreHeight() const { return fields_.partPositions[kPartCentre][1]; }
    int32_t GetDizzyPhase() const { return fields_.dizzyPhase; }
    int32_t GetDesiredFacing() const { return fields_.desiredFacing; }
    int32_t GetInputFacing() const;
    int32_t GetDisplayFacing() const;
    int32_t GetActionFacing() const;
    int32_t GetFacingTowardOther() const { return fields_.facingTowardOther; }
    const float* GetGroundPoint() const { return fields_.groundPoint; }
    const float* GetCameraFocusPoint() const { return fields_.cameraFocusPoint; }
    void GetActionSpeed(int32_t* out) const;
    void GetBodyAnimationFrame(int32_t* out) const;
    int32_t GetActionLoopCount() const;
    int32_t GetActionValue1() const;
    int32_t GetEndPosture() const;
    int32_t GetActionValue3() const;
    void GetVitality(int32_t* out) const { *out = fields_.vitality; }
    void GetVitalityMax(int32_t* out) const { *out = fields_.vitalityMax; }
    void GetRecoverableVitality(int32_t* out) const { *out = fields_.recoverableVitality; }
    void GetRecoverableVitalityMax(int32_t* out) const { *out = fields_.recoverableVitalityMax; }
    void GetSuperGauge(int32_t* out) const { *out = fields_.superGauge; }
    void GetSuperGaugeMax(int32_t* out) const { *out = fields_.superGaugeMax; }
    void GetTimedGaugeA(int32_t* out) const { *out = fields_.timedGaugeA; }
    void GetTimedGaugeAMax(int32_t* out) const { *out = fields_.timedGaugeAMax; }
    void GetLevelGauge(int32_t* out) const { *out = fields_.levelGauge; }
    void GetLevelGaugeMax(int32_t* out) const { *out = fields_.levelGaugeMax; }
    void GetTimedGaugeB(int32_t* out) const { *out = fields_.timedGaugeB; }
    void GetTimedGaugeBMax(int32_t* out) const { *out = fields_.timedGaugeBMax; }
    void GetStun(int32_t* out) const { *out = fields_.stun; }
    void GetStunMax(int32_t* out) const { *out = fields_.stunMax; }
    void GetVitalityRatio(int32_t* out) const;
    void GetRecoverableVitalityRatio(int32_t* out) const;
    void GetSuperGaugeRatio(int32_t* out) const;
    void GetLevelGaugeRatio(int32_t* out) const;
    void GetStunRatio(int32_t* out) const;
    // 0 while the timed gauge's maximum is not positive.
    void GetTimedGaugeARatio(int32_t* out) const;
    void GetTimedGaugeBRatio(int32_t* out) const;
    int32_t GetItemValue(int32_t i) const { return i >= 0 && i < 2 ? fields_.itemValue[i] : 0; }
    int32_t GetItemValue2(int32_t i) const { return i >= 0 && i < 2 ? fields_.itemValue2[i] : 0; }
    int32_t GetItemValueMax(int32_t i) const {
        return i >= 0 && i < 2 ? fields_.itemValueMax[i] : 0;
    }
    uint32_t GetKnockOutFlags() const { return fields_.knockOutFlags; }
    const Command::CommandEntry* GetQueuedMove() const { return fields_.queuedMove; }
    const Command::CommandEntry* GetCurrentMoveRecord() const { return fields_.currentMoveRecord; }
    int32_t GetCurrentMove() const { return fields_.currentMove; }
    void GetLastDamage(int32_t* out) const { *out = fields_.lastDamage; }
    void GetLastDamagePercent(int32_t* out) const { *out = fields_.lastDamagePercent; }
    void GetComboDamage(int32_t* out) const { *out = fields_.comboDamage; }
    void GetMaxComboDamage(int32_t* out) const { *out = fields_.maxComboDamage; }
    int32_t GetComboHits() const { return fields_.comboHits; }
    int32_t GetMaxComboHits() const { return fields_.maxComboHits; }
    // The training display's figures: the last damage taken, its share of what was asked, the
    // combo's damage, the best combo's damage and hits, and the stun gauge.
    Training::DamageFigures GetDamageFigures() const override;
    int32_t GetHitHeight() const { return fields_.hitHeight; }
    // The whole-frame parts of recoveryLeft and recoveryTime, as signed 16-bit values.
    float GetRecoveryLeft() const override {
        return static_cast<float>(static_cast<int16_t>(fields_.recoveryLeft >> 16));
    }
    int32_t GetRecoveryTime() const override {
        return static_cast<int16_t>(fields_.recoveryTime >> 16);
    }
    int32_t GetAirHitCounter() const override { return fields_.airHitCounter; }
    const float* GetColourFade() const { return fields_.colourFade; }
    bool IsAirborne(int32_t flag) const;
    bool IsGrounded(int32_t flag) const { return !IsAirborne(flag); }
    bool IsStanding(int32_t flag) const { return !IsAirborne(flag) && !IsCrouching(flag); }
    bool IsCrouching(int32_t flag) const;
    bool IsLyingDown() const override;
    bool IsLandedThisFrame() const { return fields_.landedThisFrame != 0; }
    bool HasTookOffThisFrame() const { return fields_.tookOffThisFrame != 0; }
    bool IsDizzy() const override { return fields_.dizzyPhase >= 1; }
    uint32_t GetWallContact() const { return fields_.wallContact; }
    int32_t GetPreviousStateKind() const { return fields_.previousStateKind; }
    uint32_t GetStateParam() const override { return static_cast<uint32_t>(fields_.stateParam); }
    // Stores the next action and the object (the request word), then SetState.
    void ChangeState(int32_t kind, int32_t param, int32_t action, const void* object);

    // ---- Action-state machine (chara_state.cpp) ----
    // The state words of a round reset: no kind yet, so the first entry commits no position.
    void ResetStateMachine();
    void SetState(int32_t kind, int32_t param);
    void UpdateState();
    bool HandleActionEnd();
    bool ReturnToNeutral();
    void UpdateStateMasks();
    void FaceDesiredSide();
    void FlipFacing();
    void FaceLikeOpponent();
    void SetDesiredFacing(int32_t side);
    bool NeedsTurn() const;
    void ClearQueuedMove();
    void SetControl(int32_t on);
    void SetLandingRecovery(int32_t time);
    bool IsJustRecovered(bool forMove) const;
    bool IsRecoveringThrowProtected() const;
    void ResetActionVariant();
    // ---- Reaction states (chara_reaction.cpp) ----
    bool CheckGuardCommand();
    bool CheckQuickRiseCommand();
    bool CheckDelayedWakeUpCommand();
    void PushGround(int32_t frames, float distance);
    bool Launch(const float* velocity, const float* acceleration);
    // ---- Movement states and move start (chara_movement.cpp) ----
    bool CheckMovementCommand(int32_t mask);
    bool IsGuardAllowed() const;
    void StartQueuedMove();
    // ---- Hit application (chara_hit.cpp; the collision passes are in chara_collision.cpp) ----
    // Turns the pending hit into guard, armor or damage, gauges, sounds, effects and hit stops
    // and proposes the reaction; nothing without a pending hit. Returns 1.0 (16.16).
    int32_t ApplyHit();
    // Enters the proposed reaction state and clears the pending hit.
    void ConsumeHit();
    bool HasPendingHit() const { return fields_.hit.hitRequestKind != kHitRequestNone; }
    // The pending hit and the hit words back to none (round reset).
    void ResetHitWords();
    bool IsInputEnabled() const override { return fields_.inputEnabled != 0; }
    void SetInputEnabled(int32_t v) { fields_.inputEnabled = v; }
    bool IsHoldingThrow() const { return fields_.holdingThrow != 0; }
    bool IsHeldInThrow() const { return fields_.heldInThrow != 0; }
    bool IsInThrowHold() const { return IsHoldingThrow() || IsHeldInThrow(); }
    // Taking hold stops the fighter's control; being let go clears the throw target; the
    // opponent holds while this fighter is held.
    void SetThrowHolding(int32_t v);
    void SetThrowHeld(int32_t v);
    bool HasThrowTarget() const { return fields_.throwTarget[0] != 0; }
    void SetThrowTarget(int32_t a, int32_t b, int32_t c) {
        fields_.throwTarget[0] = a;
        fields_.throwTarget[1] = b;
        fields_.throwTarget[2] = c;
    }
    int32_t GetThrowOptionA() const { return fields_.throwOptionA; }
    void SetThrowOptionA(int32_t v) { fields_.throwOptionA = v; }
    int32_t GetThrowOptionB() const { return fields_.throwOptionB; }
    void SetThrowOptionB(int32_t v) { fields_.throwOptionB = v; }
    uint32_t GetEventFlags() const { return fields_.eventFlags; }
    bool IsDrawEnabled() const { return fields_.drawEnable != 0; }
    void SetDrawEnabled(int32_t v) { fields_.drawEnable = v; }
    bool IsHidden() const { return fields_.hidden != 0; }
    void SetIsHidden(int32_t v) { fields_.hidden = v; }
    bool IsDrawable() const {
        return fields_.drawExcluded == 0 && fields_.hidden == 0 && fields_.drawEnable != 0;
    }
    bool IsGuardStun() const { return fields_.stateKind == 22; }
    bool IsRecentlyRecovered() const { return fields_.recoveryTime < 20 * kFixedOne; }
    int32_t GetVoiceStatus() const;
    // Stops the state voice unless it is bound to a throw hold that still runs (condition 3).
    void ReleaseStateVoice(int32_t condition);
    int32_t GetActionVariantSet() const override { return fields_.actionVariantSet; }
    void RecoverVitality(int32_t amount);
    int32_t GetItemStock(int32_t i) const;
    // The effects bound to this fighter stop (the visual-effects unit's StopActorEffects, -1).
    // The item of itemRefs[i] in the battle's item collection; null for i outside 0..1 or
    // without a collection.
    Item* GetItem(int32_t i) const;
    void SetItemCollection(ItemCollection* items) { itemCollection_ = items; }
    void StopOwnEffects();
    void RaiseEffectSignal(int32_t signal, int32_t parameter);
    bool IsGimmickChanging() const {
        return fields_.gimmickChanged != fields_.gimmickChangedBefore;
    }
    uint32_t GetCommandStateBits() const { return fields_.commandStateBits; }
    void SetCommandStateBits(uint32_t mask) { fields_.commandStateBits |= mask; }
    void ClearCommandStateBits(uint32_t mask) { fields_.commandStateBits &= ~mask; }
    void ResetCommandStateBits() { fields_.commandStateBits = 0; }
    bool IsInCombo() const { return fields_.inCombo != 0; }
    const Eva::EmRecordModel* GetModel() const { return fields_.modelInstance; }
    const Eva::EmMaterialSet* GetModelMaterials() const { return fields_.modelMaterials; }
    void SetAfterimagesEnabled(int32_t v) { fields_.afterimagesEnabled = v; }
    bool IsNodeSwitchGroup1Exhausted() const { return fields_.nodeSwitchGroupDone != 0; }
    int32_t GetBodyAnimationIndex() const;
    void SaveMementoKey(const GameMementoKey& key);
    void RestoreMementoKey(const GameMementoKey& key);
    bool HasMementoKey(const GameMementoKey& key);

    // What the flow and the referee read (the battle's view of a fighter).
    bool IsScriptedActionFinished() const override;
    Actor* AsCharaActor() override { return this; }
    const Actor* AsCharaActor() const override { return this; }
    void ResetTransientState() override {}
    int32_t GetStateKind() const override { return fields_.stateKind; }
    bool IsKnockedOut() const override { return fields_.knockedOut != 0; }
    int32_t GetVitalityRatio() const override;
    int32_t GetRecoverableVitalityRatio() const override;
    uint32_t GetFinishingFlags() const override { return fields_.finishFlags; }
    int32_t GetCommandByte16() const override;
    int32_t GetSuperGauge() const override { return fields_.superGauge; }
    int32_t GetFightingStyle() const override { return fields_.actionVariantSet; }
    bool GetResultGauges(int32_t* five) const override;
    void PlayKnockOutVoice() override;
    // The body centre (part 25); false while the fighter is hidden.
    bool GetReferencePoint(float* xyz) const override;

    // ---- What the computer opponent reads (the flag-taking tests with flag 0) ----
    using Action::Actor::GetStateFlags;
    float GetDistanceToOpponent() const override { return GetDistanceToOpponent(nullptr); }
    float GetHeightAboveOpponent() const override { return GetHeightAboveOpponent(nullptr); }
    float GetBodyX() const override { return fields_.partPositions[kPartCentre][0]; }
    float GetVelocityY() const override { return physics_.velocity[1]; }
    bool IsStateJustEntered() const override { return fields_.stateJustEntered != 0; }
    uint32_t GetStateFlags() const override { return GetStateFlags(0); }
    uint32_t GetActionFlags() const override { return GetScriptFlags(); }
    // The low byte of the current move's flags; -1 without a move.
    int32_t GetCurrentMoveFlags() const override;
    // The current move's input sequence in the side's command data (the fighter unit's);
    // null without a move, a sequence or the data.
    const Command::InputSequence* GetCurrentMoveInput() const override;
    bool IsStanding() const override { return IsStanding(0); }
    bool IsCrouching() const override { return IsCrouching(0); }
    bool IsAirborne() const override { return IsAirborne(0); }
    // The guard the attack reaching the fighter asks for: -1 none reaches it, 1 standing
    // against an overhead, 2 crouching against a low attack, 0 either (by the crouch test).
    int32_t GetGuardPosture() const override;
    bool HasAbsorbArmorTriggered() const override { return fields_.absorbArmorState == 2; }
    bool HasReflexArmorTriggered() const { return fields_.reflexArmorState == 2; }

    // ---- What the command recogniser reads (chara_command_view.cpp) ----
    Command::IFighterView* GetCommandView() { return &commandView_; }
    const Command::ICommand* GetCommandRecognizer() const { return fields_.commandRecognizer; }

    // ---- Script-record tables ----
    // Frees the command lists and cancel entries no record marked this frame (the timed step).
    void SweepScriptEntries();
    // The armor of a state-flag record (its mask has a bit of 4 to 9): registered for the key
    // when its flag bit is negative or set in the action actor's mask word.
    void RegisterArmor(const Action::StateFlagsRecord& record, int32_t key);
    // Frees every entry (a new action); without `keepMasks` the action actor's mask bits are
    // all set again and the armor states cleared.
    void FreeScriptEntries(bool keepMasks = true);
    void ResetFrameBlends();

    // ---- Sounds and voices ----
    Sound::Handle PlayFighterSound(int32_t id, int32_t flags, const float* position);
    Sound::Handle PlayCommonSound(int32_t id, int32_t flags, const float* position);
    Sound::Handle PlayStageSound(int32_t id, int32_t flags, const float* position);
    void PlayStateVoice(int32_t id);
    void PlaySharedVoice(int32_t id);

    // ---- Actions and commands ----
    void StartCommonAction(int32_t id);
    void ResetMotion(int32_t keepOrigin);
    void SetCommandMode(int32_t mode, int32_t param);
    void ClearCommandMode() { SetCommandMode(-1, 0); }
    void RequestCommandMode(int32_t mode, int32_t param);
    void RecognizeMove();
    void FinishMove();
    // The yaw of the facing: -pi/2 for side 0, +pi/2 for side 1.
    void SetFacing(int32_t facing);

    // ---- Pose ----
    void SavePreviousPose();
    void RefreshPartPositions(uint32_t mask);
    void RefreshPartMatrices(uint32_t mask);
    void RefreshCentre();
    void CommitPosition(uint32_t flags);
    void ApplyFrameMovement(int32_t step);
    void CheckFloorDrop();
    // The body animator's pose applied to the model (the model job's motion step, least form).
    void ApplyBodyPose();
    // The frame's layers, blend and face applied to the skeletal model.
    void PoseRig();
    // What PoseRig hands the rig: the frame's layers, body blend and face, each with its slot,
    // state and blend word.
    RigMotion MakeRigMotion() const;
    // The weight the frame's face joins the body at (see FaceBlendWeight).
    float FaceJoinWeight() const;
    // Body animator 0 to 2; null outside them.
    Eva::EmAnimator* BodyAnimator(int32_t index) const;
    // The idle blend's animator set to the first animation of the end posture's idle action at
    // its frame plus `idleFrame`; false when the script has no animation for it.
    bool SelectIdleAnimation(Eva::EmAnimator* animator);
    // The animator slot of an animator object of this fighter; -1 for none.
    int32_t AnimatorSlot(const Eva::EmAnimator* animator) const;
    // Shows node `current` of each switch group and hides the others.
    void ApplyNodeSwitchGroups();
    void ResetNodeSwitchGroups();
    // ---- The pose the fight reads (chara_pose.cpp) ----
    // The model-space matrix of a bone of the frame's pose (the part bone indices); null
    // outside the bones.
    const float* PoseBoneMatrix(int32_t bone) const;
    // The model-space matrix of a part node (partNodeIndex: the skeletal model's bones); null
    // outside them.
    const float* PoseNodeMatrix(int32_t node) const;
    // Shows (0) or hides (-1) a node of the model: a mesh of the skeletal model. Outside the
    // table nothing changes.
    void SetPoseVisibility(int32_t node, int32_t value);
    // The same for a node of the shadow model (gimmickShadowNodeIndex).
    void SetShadowVisibility(int32_t node, int32_t value);
    // Every node of the model and the shadow model shown again.
    void ResetPoseVisibility();
    // The body animator's pose on the skeletal model alone (the bind-pose measures).
    void PoseRigWithAnimator(const Eva::EmAnimator* animator);

    // ---- Gauges, damage, stun and combo ----
    void AddVitality(int32_t amount, uint32_t flags);
    int32_t ApplyDamage(int32_t amount, uint32_t flags, int32_t comboCount);
    void AddSuperGauge(int32_t amount, uint32_t flags, int32_t comboCount);
    void SubSuperGauge(int32_t amount, uint32_t flags);
    void AddLevelGauge(int32_t amount, uint32_t flags);
    void SubLevelGauge(int32_t amount, uint32_t flags);
    void AddStun(int32_t amount, uint32_t flags, int32_t comboCount);
    void SubStun(int32_t amount);
    void SetDizzyPhase(int32_t phase);
    void AddComboHit(Actor* attacker, int32_t score, int32_t hits);
    void CountComboHitId(Actor* attacker, int32_t bonus);
    bool RememberHitId(int32_t id);
    void ClearHitIds();
    void EndCombo();
    static int32_t GetTimeStep(const Actor* fighter, int32_t freezeTest);
    // The special scales against a marked opponent: whether they apply, the damage and stun
    // scale (16.16: 1.0 or 0.75) and the opponent percent (16.16; `applies` says whether it
    // applied).
    bool SpecialScaleApplies(const Actor* opponent) const;
    int32_t SpecialDamageScale() const;
    int32_t SpecialOpponentPercent(bool* applies) const;
    // n < 3 leaves v; else v x max(11 - n, 1) / 10.
    static void ScaleByCombo(int32_t* value, int32_t count);
    // A SoundMessage {value, player, fighter} unless either fighter is knocked out or the fight
    // is not on (force overrides).
    void PostSoundMessage(int32_t value, int32_t force);
    bool CanActDuringOpponentFreeze() const;
    // The item wear of a damage call (chara_extras.cpp); the amount is kept for the tests.
    void WearItems(int32_t amount, uint32_t recoverable);
    int32_t GetLastItemWear() const { return lastItemWear_; }

    // ---- Per-frame members (chara_members.cpp) ----
    // The training-type settings of vitality (26/27) and recoverable vitality (28/29): mode 6
    // empties, 7 fills, 8 regains by a hundredth of the maximum a frame once the damage delay
    // ran out; the rate is in points a second.
    void UpdateVitalitySetting(int32_t dt);
    void UpdateRecoverableSetting(int32_t dt);
    // Stun falls by 6 a frame once 60 frames passed outside reactions (settings 36/37 change it).
    void UpdateStun(int32_t dt);
    // Each timed gauge runs down; running out sends the fighter's CharaMessage 1, 3 or 5 once.
    void UpdateTimedGaugeA(int32_t dt);
    void UpdateTimedGaugeB(int32_t dt);
    void UpdateTimedGaugeC(int32_t dt);
    void MakeCockpitRecord(CockpitRecord* record) const;
    void SendCockpitMessage();
    // The damage scale of a confirmed move: 1.0 to 1.5 by the level gauge for a level-gauge move.
    void ApplyMoveDamageScale();
    void UpdateHitShake(int32_t dt);
    void SetVibration(float from, float to, float frames);
    void ClearVibration();
    void RememberDesiredSide();
    void LockFacingOnGuardTurn();
    void RememberPosition();
    void MarkMoved();
    void ClampToBounds(float limit);
    void UpdateRootTransform();
    void UpdateAfterimages();
    // Indices outside 0..7 are ignored.
    void SetGimmickNodeState(int32_t index, int32_t value);
    void SecondaryStep(int32_t dt);
    void CopyColourFade();
    void ClearTint();
    void MoveInputCheck();
    int32_t LookSelection() const;
    int32_t GetComboScaling() const { return fields_.hit.comboScaling; }
    // The throw-break test: by the kind the hit found the fighter in.
    bool CanBreakThrow() const;
    void UpdateGroundPoint();
    // Moves a node-switch group (0..5) on to its next node; false when it is at its end.
    bool AdvanceNodeSwitchGroup(int32_t group);
    void DispatchActionEventsFor();
    void AdvanceBodyAnimator();
    void SaveBoxesAsPrevious();
    void SavePushBoxesAsPrevious();
    // Unless dizzy or lying (end posture 3 to 5): recoveryTime and hitRecordFlags := 0, true.
    bool ResetRecoveryTime();
    // ---- Per-frame steps (chara_steps.cpp) ----
    // The collision preparation: timers, hit shake, floor, gauges and their regeneration,
    // recovery time and the per-fighter command-state bits.
    void PrepareCollision();
    // recoveryLeft, and the reversal command mode near the end of a reaction.
    void PostStateStep();
    void CommandStep();
    // End report, script-driven facing, the sweeps of unmarked entries and the facing yaw.
    void TimedStep(int32_t step);
    void UpdateFloorHeight();
    void UpdateCameraFocusPoint();
    void AttachToThrow();

    // ---- Look-at (chara_look.cpp) and body quads (chara_quads.cpp) ----
    // Copies the opponent's stomach, chest, head and neck positions for this frame's look-at
    // (null: no opponent, the look-at rests). Called before the frame's jobs start, so the
    // look-at never reads the opponent's parts while the opponent's job rewrites them.
    void CaptureLookTargets(const Actor* opponent);
    // The look-at step of the effect job: targets and weights with the look-selection bits,
    // then the neck, head and eye turns on the model pose.
    void UpdateLookAt(int32_t selection);
    void UpdateLookTargets(int32_t selection);
    // Rebuilds pushQuads, hurtQuads1 to 3 (each copied to its previous array first) and the
    // body bounds; a mirrored fighter's masks swap left and right first.
    void RefreshBodyQuads();
    // Sets 1 and 3: 24 segment quads; sets 0 and 2: the feet, waist, trunk and head boxes.
    // `built`, when given, holds the quads of set `builtSet` from the same part positions:
    // segments whose sizes and ends the two sets share are copied from it.
    void BuildSegmentQuads(QuadBox* quads, int32_t set, const QuadBox* built = nullptr,
                           int32_t builtSet = -1);
    void BuildBoxQuads(QuadBox* quads, int32_t set);
    // The push quads again after the fighter moved (the separation).
    void RebuildPushQuads();
    const LookFields& GetLook() const { return fields_.look; }

    // ---- Presentation (chara_presentation.cpp) ----
    // The two afterimages of this fighter, made when its resources are bound (null before).
    void CreateAfterimages();
    Afterimage* GetAfterimage(int32_t i) const {
        return i >= 0 && i < 2 ? fields_.afterimages[i] : nullptr;
    }
    // One frame of the special look by the fighter's 16.16 time step; the reset clears it to
    // the fighter's starting values.
    void UpdateSpecialLook(int32_t step);
    void ResetSpecialLook();
    SpecialLook GetSpecialLook() const;
    // The pad vibration of the frame: the ramp's strength to the fighter's pad (when the
    // battle lets it through), then the ramp moves on; `halted` drops the ramp first.
    void StepVibration(bool halted);
    // The model job's motion: the frame's layers, the body blend, the pose on the model and
    // whether the fighter is drawn at all.
    void ApplyMotion();
    void BlendBodyLayers();
    // The region blend the last BlendBodyLayers handed to the animation library; null when
    // none was made since the last ApplyMotion.
    const RegionBlendParams* GetRegionBlend() const {
        return hasRegionBlend_ ? &regionBlend_ : nullptr;
    }
    // The walk's animation plays as fast as its scripted movement; false when the speed stays.
    bool MatchAnimationSpeed();
    // The unit job's camera step (chara_camera_step.cpp): the frame's camera animator to the
    // battle camera, unless the opponent's camera animation of this frame wins.
    void PlayCameraAnimationStep();

    // ---- Extras (chara_extras.cpp) ----
    // Secondary motion (null without a ".bsr") and the external forces that push it.
    Game::Chara::ISecondary* GetSecondary() const { return secondary_; }
    const Game::Chara::ExForce& GetExForce() const { return exForce_; }
    // The unit's placed-item handle, which a fighter 28 fills with the battle's knife.
    void SetPlacedItemIndex(int32_t* index) { placedItemIndex_ = index; }
    ItemCollection* GetItemCollection() const { return itemCollection_; }
    // Settles after a reset, else steps by the secondary step and turns the chain bones.
    void UpdateSecondary();
    void SettleSecondary();
    // The frame's external forces of the playing animation to the secondary motion.
    void ApplyExternalForces();
    void DropItem(int32_t side, bool throwAway);
    void RetakeItem(int32_t side, bool withSound, bool withNotice);
    void ResetItems();
    void UpdateItemSounds();
    // The item side of the pick-up event: fighter 9 takes back an item lying on the floor;
    // fighter 28 takes its knife from the floor with its sound, unless the other fighter 28 of
    // a mirror match already holds it. Nothing for other fighters or sides outside 0..1.
    void PickUpItem(int32_t side);
    // The routing task's item rules after the separation, by the distance along x from the
    // body point to each of the fighter's items lying on the stage. Fighter 9: an item it does
    // not hold within 0.25 is taken back while the fighter stands on the floor in a movement
    // state; under regulation 5 and later one within 0.625 sets bit 0 of the fighter flags.
    // Fighter 28: bit 0 is set while a lying knife is within 0.5 (0.75 from regulation 2).
    // Both clear the bit first; other fighters are left alone.
    void UpdateItemProximity();
    // The fighter's own item of that side lies on the floor, where it can be seen, within the
    // reach that lets a move pick it up: the knife's reach of the fighter flags (0.5, 0.75 from
    // regulation 2), the claw fighter's 0.625. False for other fighters and sides.
    bool IsItemNear(int32_t side) const;
    // 1 when this fighter's cancel box takes the opponent's projectile (absorbed or sent back).
    int32_t ReflectProjectile(const BoxEntry* cancelBox, const BoxEntry* projectileBox);
    // The world matrix of a part's model node (the model's pose on the fighter's world matrix).
    Eva::EmMatrix GetPartNodeWorldMatrix(int32_t part) const;
    bool IsBoneSwapHeld() const;

    // IMessageReceivable.
    void Receive(const Message& message) override;

    // IMementoable: the fighter's whole memento.
    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    void DestroyMemento(void* memory) override;
    int32_t SaveMemento(Game::Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Game::Memento* memento, const GameMementoKey& key) override;

private:
    // The fighter's own item of that side while it lies on the floor unheld, with the distance
    // along x from the body point; null for any other item, side or fighter.
    const impl::Item* LyingItem(int32_t side, float* distance) const;
    float KnifeReach() const;
    void ClearFields();
    void ResetStateWords();
    void CreateAnimators(const BindSide sides[2]);
    void BindNames();
    void MeasureBindPose(int32_t action, uint32_t mask);
    void BindHatching();
    // A new list of the colour textures and then the normal maps of the own side (null without
    // either).
    const void* MakeTextureList(const BindSide& own);
    Eva::EmAnimator* MakeAnimator(int32_t slot, const ByteView& bytes);
    // The camera clips' player over a camera "#EMA" file; null for none or another kind.
    Eva::EmAnimation* MakeCameraAnimation(const ByteView& bytes);
    Action::IEngine* CurrentEngine() const { return GetEngine(); }
    // The colour-curve record's action entries from the new action's first animation record
    // (chara_presentation.cpp); the record's reset after the round's, the table kept.
    void StartActionColorCurve();
    void ResetActionColorCurve();
    int32_t GaugeSetupValue(int32_t index) const;
    bool IsFightingPhase() const;
    // ---- Per-frame step parts (chara_steps.cpp) ----
    void VitalityStep(int32_t t);
    void SuperGaugeStep(int32_t t);
    void LevelGaugeStep(int32_t t);
    void ItemStep(int32_t t);
    void CommandStateStep();

    ActorFields fields_;
    ResourceSet resourceSet_;
    GlareTable glareTable_;
    // Draw state only (not saved in mementos nor part of the battle's state): it points at
    // glareTable_, so it is declared after it.
    Eva::EmMeshColorCurve colorCurve_;
    MementoStore mementoStore_;
    // Owned objects the block links to.
    std::unique_ptr<Eva::EmAnimationFile> animationFiles_[kAnimatorCount + 2];
    std::unique_ptr<Eva::EmAnimator> animatorObjects_[kAnimatorCount + 2];
    // The camera clips' player (animator slot kAnimatorCount + 1 keeps its selection in the
    // memento).
    std::unique_ptr<Eva::EmAnimation, void (*)(Eva::EmAnimation*)> cameraAnimation_{
        nullptr, &Eva::EmAnimation::Destroy};
    std::unique_ptr<Eva::EmRecordPose> modelPose_;
    std::unique_ptr<Eva::EmRecordPose> shadowPose_;
    std::unique_ptr<Eva::EmMaterialSet> materialCopy_;
    std::unique_ptr<Eva::EmMaterialSet> skeletonMaterialCopy_;
    // The fighter's own texture list: the colour textures, then the normal maps, each held once
    // more by this list (textureList points at it). Declared after resourceSet_, so it lets go
    // of the textures before the resources do.
    std::unique_ptr<Eva::EmTextureList> textureListObject_;
    // The skeletal model over the resource set's files and the material copies: declared after
    // both, so it lets go of them first.
    std::unique_ptr<FighterRig> rig_;
    // The body blend's blend-in of the frame, for the rig (slot -1: none).
    RigLayer rigBlendIn_;
    std::unique_ptr<Action::Engine> engines_[2];
    std::unique_ptr<CollisionPool> pools_[Action::kBoxPoolCount];
    // The action scripts the engines play (views into the resource sets' bytes).
    Action::ActionFile actionFiles_[2];
    ResourceSet engineSets_[2];
    ByteView resourceObjects_[7];  // body, face, camera, demo 1 and 2, cinematic 1 and 2
    bool attached_ = false;
    int32_t lastItemWear_ = 0;
    ItemCollection* itemCollection_ = nullptr;  // not owned
    // ---- chara_extras.cpp ----
    void BindExtras(const BindSide& own);
    void SaveSecondary(std::vector<uint8_t>* out) const;
    // Restores the snapshots of the same simulation; the joints apply their constraints again.
    void RestoreSecondary(const std::vector<uint8_t>& in);
    // Runs an item operation over the fighter's item words.
    template <class Op>
    void RunItemHandling(Op op);
    Game::Chara::ExForce exForce_;
    // The costume resource's simulation, pointed at this fighter's pose while bound (the
    // resource set, declared earlier, keeps the resource). Letting go of the view turns it back
    // to the model's bind pose, so the resource never reads a pose the fighter has freed.
    struct DetachModelView {
        void operator()(Game::Chara::SecondaryModelView* view) const;
    };
    std::unique_ptr<Game::Chara::SecondaryModelView, DetachModelView> secondaryView_;
    Game::Chara::ISecondary* secondary_ = nullptr;
    void DetachSecondary();
    int32_t* placedItemIndex_ = nullptr;  // the unit's
    // ---- chara_look.cpp, chara_quads.cpp ----
    // The box-size table of the own action script (zero rows without one).
    void LoadBoxSizes(Action::BoxSizeRow rows[Action::kBoxSizeRowCount]) const;
    std::vector<LookNode> lookNodes_;  // the look-at's view of the model pose
    // The bone tweaks' copies of the pose's matrices (16 floats a node) and visibility.
    std::vector<float> lookMatrices_;
    std::vector<int32_t> lookVisibility_;
    void ApplyBoneTweaksToPose();
    // The same two steps on the skeletal model's bones and meshes.
    void UpdateSkeletalLookAt(Eva::EmModel* model, int32_t selection);
    void ApplyBoneTweaksToModel(Eva::EmModel* model);
    // ---- chara_presentation.cpp ----
    void UpdateMotionLayers();
    void ReleaseAfterimages();
    std::unique_ptr<FighterAfterimageSource> afterimageSource_;
    std::unique_ptr<Afterimage> afterimageObjects_[2];
    RegionBlendParams regionBlend_;
    bool hasRegionBlend_ = false;
    // What the frame's body blend asks of the rig, which finishes regionBlend_ from its players'
    // root angles.
    RigBodyBlend rigBodyBlend_;
    // ---- chara_command_view.cpp ----
    CommandView commandView_{this};
};

}  // namespace Prelk::Game::Battle::Chara
