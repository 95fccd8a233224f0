// How a fighter shows itself each frame: its two afterimages (made at binding, fed by the
// effect job, saved under the fighter's keys), the special look, the pad vibration, and the
// model job's motion (the frame's animation layers, the body blend, the held fighter's waist,
// whether the fighter is drawn) with the walk's animation speed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/action/action_file.h"
#include "battle/base/fixed16.h"
#include "battle/base/system_link.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/afterimage_fighter.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_draw.h"
#include "battle/fighter/body/held_size.h"
#include "battle/fighter/body/vibration.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Bit 3 of an animation record's flags plays the animation mirrored against the fighter's side.
constexpr uint8_t kAnimationMirrored = 1u << 3;
// Bit 13 of the script flags keeps the fighter out of every draw.
constexpr uint32_t kScriptFlagNoDraw = 1u << 13;
// The face animation the fighter shows while it acts during the opponent's freeze.
constexpr int32_t kFreezeFaceAnimation = 26;

// The first record of command type `type` in the engine's present action that `accept` takes;
// null without one.
template <typename Record, typename Accept>
const Record* FindActionRecord(const Action::IEngine& engine, uint32_t type, Accept accept) {
    const Action::ActionFile* file = engine.GetActionFile();
    if (file == nullptr) return nullptr;
    const uint8_t* script = file->GetActionScript(engine.GetTableIndex(), engine.GetAction());
    if (script == nullptr) return nullptr;
    const Action::CommandTables tables = Action::GetCommandTables(script);
    for (uint32_t t = 0; t < tables.count; ++t) {
        const Action::CommandList list = Action::GetCommandList(tables.At(t));
        if (list.type != type || list.records == nullptr) continue;
        for (uint32_t k = 0; k < list.count; ++k) {
            const auto* record = reinterpret_cast<const Record*>(list.Record(k));
            if (accept(*record)) return record;
        }
    }
    return nullptr;
}

// The Euler angles (degrees) of a bone in an animator's pose, evaluated when stale; zeros for a
// bone outside it.
void RootAngles(Eva::EmAnimator& animator, int32_t bone, float out[3]) {
    animator.Evaluate();
    const Eva::EmBonePose* pose = animator.GetBonePose(bone);
    for (int c = 0; c < 3; ++c) out[c] = pose != nullptr ? pose->euler[c] : 0.0f;
}

// The first channel-0 animation record of the engine's present action; null without one.
const Action::AnimationRecord* FirstBodyAnimation(const Action::IEngine& engine) {
    return FindActionRecord<Action::AnimationRecord>(
        engine, Action::kCommandAnimation,
        [](const Action::AnimationRecord& record) { return record.part == 0; });
}

// The first physics record of the engine's present action; null without one.
const Action::PhysicsRecord* FirstPhysics(const Action::IEngine& engine) {
    return FindActionRecord<Action::PhysicsRecord>(
        engine, Action::kCommandPhysics, [](const Action::PhysicsRecord&) { return true; });
}

}  // namespace

// ---- Afterimages ----

void Actor::CreateAfterimages() {
    ReleaseAfterimages();
    afterimageSource_ = std::make_unique<FighterAfterimageSource>(this);
    for (int32_t i = 0; i < 2; ++i) {
        afterimageObjects_[i] = std::make_unique<Afterimage>(afterimageSource_.get(), i);
        fields_.afterimages[i] = afterimageObjects_[i].get();
    }
}

void Actor::ReleaseAfterimages() {
    for (int32_t i = 0; i < 2; ++i) {
        fields_.afterimages[i] = nullptr;
        afterimageObjects_[i].reset();
    }
    afterimageSource_.reset();
}

// ---- Special look ----

SpecialLook Actor::GetSpecialLook() const {
    const ActorFields& f = fields_;
    const EventFields& e = f.events;
    SpecialLook look{};
    std::copy(std::begin(f.lookValue), std::end(f.lookValue), look.lookValue);
    look.lookRate = e.lookRate;
    look.lookScripted = e.lookScripted;
    look.lookParamA = e.lookParamA;
    look.lookParamB = e.lookParamB;
    std::copy(std::begin(e.lookTarget), std::end(e.lookTarget), look.lookTarget);
    look.lookTime = e.lookTime;
    look.lookPhase = e.lookPhase;
    look.lookAngle = f.members.lookAngle;
    return look;
}

namespace {
void PutSpecialLook(ActorFields& f, const SpecialLook& look) {
    EventFields& e = f.events;
    std::copy(std::begin(look.lookValue), std::end(look.lookValue), f.lookValue);
    e.lookRate = look.lookRate;
    e.lookScripted = look.lookScripted;
    e.lookParamA = look.lookParamA;
    e.lookParamB = look.lookParamB;
    std::copy(std::begin(look.lookTarget), std::end(look.lookTarget), e.lookTarget);
    e.lookTime = look.lookTime;
    e.lookPhase = look.lookPhase;
    f.members.lookAngle = look.lookAngle;
}
}  // namespace

void Actor::UpdateSpecialLook(int32_t step) {
    SpecialLook look = GetSpecialLook();
    SpecialLookContext context;
    context.charaId = fields_.charaId;
    context.stopped = IsStopTimerActive();
    context.knockedOut = fields_.knockedOut != 0;
    context.commandStateBits = fields_.commandStateBits;
    context.actionVariantSet = fields_.actionVariantSet;
    Chara::UpdateSpecialLook(look, context, step);
    PutSpecialLook(fields_, look);
}

void Actor::ResetSpecialLook() {
    SpecialLook look{};
    Chara::ResetSpecialLook(look, fields_.charaId);
    PutSpecialLook(fields_, look);
}

// ---- Vibration ----

void Actor::StepVibration(bool halted) {
    ActorFields& f = fields_;
    VibrationRamp ramp{f.vibrationFrom, f.vibrationTo, f.vibrationTime, f.vibrationDuration};
    if (halted) ramp = VibrationRamp{};
    ISystem* system = ISystem::GetInstance();
    const int32_t side = f.playerIndex;
    Chara::StepVibration(ramp, system->GetSidePad(side), CanSideVibrate(side),
                         system->GetTimeScaleFloat());
    f.vibrationFrom = ramp.vibrationFrom;
    f.vibrationTo = ramp.vibrationTo;
    f.vibrationTime = ramp.vibrationTime;
    f.vibrationDuration = ramp.vibrationDuration;
}

// ---- Motion ----

void Actor::ApplyMotion() {
    ActorFields& f = fields_;
    hasRegionBlend_ = false;
    UpdateMotionLayers();
    // The body blend, then the camera animation's weight by the camera blend.
    BlendBodyLayers();
    f.members.cameraAnimationWeight =
        CameraAnimationWeight(f.cameraBlend.value, f.cameraBlend.weight, f.cameraBlend.rate,
                              f.members.cameraAnimationWeight);
    ApplyBodyPose();
    // A held fighter playing the thrower's animation has its waist fitted to its own size (the
    // skeletal model's by its rig, below).
    const Actor* opponent = GetOpponent();
    if (modelPose_ && GetSkeletalModel() == nullptr && opponent != nullptr && IsHeldInThrow() &&
        f.members.playsThrowerScript != 0 && f.currentBodyAnimator != nullptr) {
        const int32_t node = f.partNodeIndex[kPartWaist];
        if (const float* m = modelPose_->GetNodeMatrix(node)) {
            float adjusted[16];
            std::copy(m, m + 16, adjusted);
            // The stand-in animations carry no turns: the waist stands upright.
            const float euler[3] = {};
            adjusted[13] = AdjustHeldWaist(f.charaId, opponent->GetCharaId(), m[12], m[13], euler);
            modelPose_->SetNodeMatrix(node, adjusted);
        }
    }
    PoseRig();
    f.drawExcluded =
        f.currentBodyAnimator == nullptr || (GetScriptFlags() & kScriptFlagNoDraw) != 0 ? 1 : 0;
}

Eva::EmAnimator* Actor::BodyAnimator(int32_t index) const {
    return index >= 0 && index < 3 ? fields_.animators[index] : nullptr;
}

bool Actor::SelectIdleAnimation(Eva::EmAnimator* animator) {
    const ActorFields& f = fields_;
    const auto hasAction = [](int32_t id, const void* actor) {
        return static_cast<const Actor*>(actor)->FindCommandTable(id, Action::kCommandAnimation) !=
               nullptr;
    };
    const int32_t action = PostureActionId(GetEndPosture(), f.actionVariantSetDefault != 0,
                                           f.extraTableEntry != nullptr, hasAction, this);
    const uint8_t* table = FindCommandTable(action, Action::kCommandAnimation);
    if (table == nullptr) return false;
    const Action::CommandList list = Action::GetCommandList(table);
    if (list.count == 0 || list.records == nullptr) return false;
    Action::AnimationRecord record;
    std::memcpy(&record, list.records, sizeof record);
    animator->Select(record.animation, static_cast<float>(record.firstFrame) + f.idleFrame);
    return true;
}

int32_t Actor::AnimatorSlot(const Eva::EmAnimator* animator) const {
    if (animator == nullptr) return -1;
    for (int32_t i = 0; i < kAnimatorCount + 2; ++i)
        if (animatorObjects_[i].get() == animator) return i;
    return -1;
}

void Actor::PoseRig() {
    if (!rig_ || rig_->GetModel() == nullptr) return;
    rig_->Pose(MakeRigMotion());
}

RigMotion Actor::MakeRigMotion() const {
    const ActorFields& f = fields_;
    const MemberFields& m = f.members;
    RigMotion motion;
    motion.mirrored = f.mirrored != 0;
    for (int32_t i = 0; i < std::min(m.layerCount, kAnimationLayerCount); ++i) {
        const Eva::EmAnimator* animator = m.layers[i].animator;
        if (animator == nullptr) break;
        motion.layers[i] = RigLayer{AnimatorSlot(animator), animator->GetState(),
                                    static_cast<uint32_t>(m.layers[i].blend)};
        motion.layerCount = i + 1;
    }
    if (hasRegionBlend_ && rigBlendIn_.slot >= 0) {
        motion.blendIn = rigBlendIn_;
        motion.blend = &rigBodyBlend_;
    }
    // The face joins the body at 1 - x: x is 1 while stopped, else a quarter of the side's time
    // scale, or, acting in the opponent's freeze, a twentieth of how far the slow motion has
    // ramped in. It is mirrored the other way when its record's bit 3 says so.
    if (f.frameFaceAnimator != nullptr && f.currentBodyAnimator != nullptr) {
        motion.face = RigLayer{AnimatorSlot(f.frameFaceAnimator), f.frameFaceAnimator->GetState(),
                               static_cast<uint32_t>(m.faceFlags)};
        motion.faceWeight = FaceJoinWeight();
    }
    const Actor* opponent = GetOpponent();
    motion.fitHeldWaist = opponent != nullptr && IsHeldInThrow() &&
                          f.members.playsThrowerScript != 0 && f.currentBodyAnimator != nullptr;
    motion.ownId = f.charaId;
    motion.opponentId = opponent != nullptr ? opponent->GetCharaId() : 0;
    motion.waistBone = kPartNames[kPartWaist];
    return motion;
}

float Actor::FaceJoinWeight() const {
    ISystem* system = ISystem::GetInstance();
    return FaceBlendWeight(IsStopTimerActive(), CanActDuringOpponentFreeze(),
                           system->GetSlowMotionElapsed(),
                           system->GetSideTimeScaleFloat(fields_.playerIndex));
}

void Actor::ApplyHeldPose() {
    if (!rig_) return;
    Eva::EmMatrix world;
    std::memcpy(&world, fields_.charaWorldMatrix, sizeof world);
    rig_->Place(world, IsHeldInThrow());
}

void Actor::CommitModelPose() {
    if (rig_) rig_->Commit();
}

void Actor::UpdateMotionLayers() {
    ActorFields& f = fields_;
    MemberFields& m = f.members;
    // The face: the freeze face while acting in the opponent's freeze, else the resting face
    // when the frame chose none and the body's pose moves no face bone.
    if (CanActDuringOpponentFreeze()) {
        f.frameFaceAnimator = f.faceAnimator;
        if (f.faceAnimator != nullptr) f.faceAnimator->Select(kFreezeFaceAnimation, 0.0f);
    } else if (f.frameFaceAnimator == nullptr && f.currentBodyAnimator != nullptr &&
               !AnimatesFaceBone(*f.currentBodyAnimator, f.faceBoneIndex)) {
        f.frameFaceAnimator = f.faceAnimator;
        if (f.faceAnimator != nullptr) f.faceAnimator->Select(0, 0.0f);
    }
    f.currentBodyAnimator = m.layerCount > 0 ? m.layers[0].animator : nullptr;
    // Each layer's pose: root motion out by its blend word, fighter 39's option bone held
    // outside its actions. The body pose applied later takes these changes.
    const int32_t action = GetCurrentAction();
    for (int32_t i = 0; i < std::min(m.layerCount, kAnimationLayerCount); ++i)
        if (m.layers[i].animator != nullptr)
            PrepareLayerPose(*m.layers[i].animator, static_cast<uint32_t>(m.layers[i].blend),
                             f.charaId, action);
}

void Actor::BlendBodyLayers() {
    ActorFields& f = fields_;
    const MemberFields& m = f.members;
    ISystem* system = ISystem::GetInstance();
    BodyBlendInput in;
    in.blendValue = f.blendValue;
    in.transitionMark = f.transitionMark != 0;
    in.layerCount = m.layerCount;
    in.loopCount = GetEngine() != nullptr ? GetEngine()->GetLoopCount() : 0;
    in.previousBodyAnimatorIndex = m.previousBodyAnimatorIndex;
    in.bodyAnimatorIndex = m.bodyAnimatorIndex;
    in.endPosture = GetEndPosture();
    in.slowMotion = system->IsSlowMotion();
    in.sideSlowMotion = system->IsSideSlowMotion(f.playerIndex);
    const BodyBlendChoice choice = ChooseBodyBlend(in);
    rigBlendIn_ = RigLayer{};
    if (choice.storedReference >= 0 && choice.storedReference < 3)
        std::copy(std::begin(f.members.facingEuler), std::end(f.members.facingEuler),
                  f.members.storedReference[choice.storedReference]);
    if (choice.blendIn == BlendIn::kNone || m.layerCount < 1) return;
    Eva::EmAnimator* blendOut = m.layers[0].animator;
    // The blend-in, mirrored as the fighter is (its blend word's bit 3 turns that round).
    Eva::EmAnimator* blendIn = nullptr;
    uint32_t blendInWord = 0;
    switch (choice.blendIn) {
        case BlendIn::kSecondLayer:
            blendIn = m.layers[1].animator;
            blendInWord = static_cast<uint32_t>(m.layers[1].blend);
            break;
        case BlendIn::kPreviousBody:
            blendIn = BodyAnimator(choice.animator);
            break;
        case BlendIn::kIdlePosture:
            blendIn = BodyAnimator(choice.animator);
            if (blendIn != nullptr && !SelectIdleAnimation(blendIn)) blendIn = nullptr;
            // Mirrored when the fighter is about to turn and is not mirrored, or the other way.
            if (f.turnPending != 0) blendInWord = 1u << 3;
            break;
        default:
            break;
    }
    // Without its animator (or, for the idle, without an animation for the posture) nothing is
    // blended.
    if (blendIn == nullptr || blendOut == nullptr) return;
    rigBlendIn_ = RigLayer{AnimatorSlot(blendIn), blendIn->GetState(), blendInWord};
    // The layers play under the fighter's root reference; an earlier body animator under the
    // facing stored for it.
    const float* reference = f.referenceVectors[2];
    const bool stored =
        choice.blendIn != BlendIn::kSecondLayer && choice.animator >= 0 && choice.animator < 3;
    const float* inReference = stored ? f.members.storedReference[choice.animator] : reference;
    // How far apart the two roots face: their Euler angles in the two poses. The skeletal
    // players' poses (the rig's) decide it again where the model is drawn.
    float outRoot[3];
    float inRoot[3];
    RootAngles(*blendOut, f.partBoneIndex[kPartWaist], outRoot);
    RootAngles(*blendIn, f.partBoneIndex[kPartWaist], inRoot);
    const float h = ComputeFacingDifference(outRoot, inRoot, reference[1] - inReference[1]);
    regionBlend_ = MakeRegionBlendParams(f.blendWeights, h, choice.invert, f.regionBoneIndex,
                                         reference, inReference);
    rigBodyBlend_ = RigBodyBlend{f.blendWeights, f.regionBoneIndex, choice.invert,
                                 reference,      inReference,       &regionBlend_};
    hasRegionBlend_ = true;
    f.currentBodyAnimator = blendOut;
}

bool Actor::MatchAnimationSpeed() {
    const ActorFields& f = fields_;
    Action::IEngine* engine = GetEngine();
    const int32_t index = f.members.bodyAnimatorIndex;
    if (engine == nullptr || index < 0 || index >= kAnimatorCount) return false;
    Eva::EmAnimator* animator = f.animators[index];
    if (animator == nullptr || animator->GetAnimation() == nullptr) return false;
    const Action::AnimationRecord* record = FirstBodyAnimation(*engine);
    if (record == nullptr) return false;
    animator->Select(record->animation, animator->GetFrame());
    const int32_t frames = animator->GetFrameCount();
    const int32_t root = f.partBoneIndex[kPartWaist] >= 0 ? f.partBoneIndex[kPartWaist] : 0;
    float from[3];
    float to[3];
    animator->GetAnimation()->GetBoneOffset(record->animation, root, 0.0f, from);
    animator->GetAnimation()->GetBoneOffset(record->animation, root,
                                            static_cast<float>(frames > 0 ? frames - 1 : 0), to);
    return Chara::MatchAnimationSpeed(engine, HorizontalDistance(from, to), FirstPhysics(*engine));
}

// ---- Colour curve ----

void Actor::StartActionColorCurve() {
    // Only the fighter that keeps action entries looks its animation up.
    if (fields_.charaId != kColorCurveCharaId) return;
    const Action::IEngine* engine = CurrentEngine();
    if (engine == nullptr) return;
    // The action's first animation of a body channel (the face's and the camera's are no set of
    // the model's meshes); an action without one leaves the entries of the one before.
    const Action::AnimationRecord* record = FindActionRecord<Action::AnimationRecord>(
        *engine, Action::kCommandAnimation,
        [](const Action::AnimationRecord& r) { return r.part != 1 && r.part != 2; });
    if (record == nullptr) return;
    // Mirrored as the body plays it: the fighter's side, turned round by the record's bit.
    const bool mirrored = (fields_.mirrored != 0) != ((record->flags & kAnimationMirrored) != 0);
    StartColorCurveAction(colorCurve_, fields_.charaId, record->animation,
                          ColorCurveAnimationSet(record->part), record->firstFrame, mirrored);
}

void Actor::ResetActionColorCurve() {
    ResetColorCurve(colorCurve_);
    // The drawing reads the glare table as the curve table while the fighter has curves.
    colorCurve_.table = glareTable_.empty() ? nullptr : &glareTable_;
}

}  // namespace Prelk::Game::Battle::Chara
