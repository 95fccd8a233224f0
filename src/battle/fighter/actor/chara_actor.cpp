/*
 * Keeps a fighter's battle state in one flat block, fields_, which is cleared, saved and restored
 * as plain bytes, while the objects its raw pointers lead to are owned by other members.
 * Construction clears the block and runs the round reset; AttachPlayerSetup fills in the fighter's
 * identity, which later resets read. Selecting an action and advancing a frame put the short-lived
 * words back to their defaults, and the Apply methods then write what the script records of the
 * frame ask for. Messages from the battle can switch modes or force a state, and Release takes the
 * owned objects down in an order that leaves no raw pointer behind.
 */
#include "battle/fighter/actor/chara_actor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "battle/action/collision_pool.h"
#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/command/command_data.h"
#include "battle/command/command_host.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_events.h"
#include "data/tables/fighter_table.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// What GetDistanceToOpponent answers with no opponent and no stage object nearer.
constexpr float kNoOpponentDistance = 1000.0f;
// Heights of an arriving attack (`hitHeight`) that rule one guard posture out.
constexpr int32_t kHitHeightOverhead = 1;
constexpr int32_t kHitHeightLow = 2;

using Command::kGuardPostureCrouching;
using Command::kGuardPostureEither;
using Command::kGuardPostureNone;
using Command::kGuardPostureStanding;

constexpr int32_t kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void SetIdentity(float* m) {
    for (int k = 0; k < 16; ++k) m[k] = static_cast<float>(kIdentity[k]);
}

void Zero4(float* v) {
    v[0] = v[1] = v[2] = v[3] = 0.0f;
}

// The memento's animator state slot that keeps the camera clip's selection and frame.
constexpr int32_t kCameraAnimatorSlot = kAnimatorCount + 1;

// Selects clip `clip` of the camera file at `frame` (clamped to the clip); false when there is
// no player or the file has no such clip.
bool SelectCameraClip(Eva::EmAnimation* camera, int32_t clip, float frame) {
    if (camera == nullptr) return false;
    // Selecting is skipped when the clip is already the current one. A result of 0 means the file
    // lacks the clip, and the frame is then left alone.
    if (camera->GetSelected() != clip && camera->SelectAnimation(clip) == 0) return false;
    // A negative frame is raised to 0 before the cast, because as an unsigned number it would
    // become a huge frame.
    camera->SetFrame(static_cast<uint32_t>(FloatToFixed(std::max(frame, 0.0f))));
    return true;
}

}  // namespace

// Four values are packed above bit 15 of the action flags: bits 16 to 18 here, then 19 to 21, 22
// to 25 and 26 to 31 in the next three functions. For example 0x04C90000 gives posture class 1,
// knock-down value 1, landing value 3 and slide length 1.
int32_t GetPostureClass(uint32_t actionFlags) {
    return static_cast<int32_t>((actionFlags >> 16) & 7);
}
int32_t GetKnockDownValue(uint32_t actionFlags) {
    return static_cast<int32_t>((actionFlags >> 19) & 7);
}
int32_t GetLandingValue(uint32_t actionFlags) {
    return static_cast<int32_t>((actionFlags >> 22) & 15);
}
int32_t GetSlideLength(uint32_t actionFlags) {
    // No mask is needed: the unsigned shift leaves just the top six bits, 0 to 63.
    return static_cast<int32_t>(actionFlags >> 26);
}

// The base actor's memento lies directly behind this one in the same block of memory, so the block
// must have room for both, as GetMementoSize counts it.
Action::Actor::Memento* Actor::Memento::ActionActorMemento() {
    return reinterpret_cast<Action::Actor::Memento*>(reinterpret_cast<uint8_t*>(this) +
                                                     sizeof(Memento));
}

Actor::Actor(int32_t playerIndex) {
    // Clearing sets the player index to -1, so the real index has to be written after it and
    // before the reset, which looks up the setup, the opponent and the box tag by it.
    ClearFields();
    fields_.playerIndex = playerIndex;
    ResetForRound();
}

Actor::~Actor() {
    Release();
    // Release leaves the memento store alone, so its memory is given back here.
    mementoStore_.Release();
}

void Actor::ClearFields() {
    // The whole block is wiped as bytes, so ActorFields must not gain a member that owns memory or
    // needs its constructor.
    std::memset(static_cast<void*>(&fields_), 0, sizeof fields_);
    ActorFields& f = fields_;
    // Indexes get -1 for none, because the 0 left by the wipe would name a real player, node or
    // bone.
    f.playerIndex = -1;
    f.opponentIndex = -1;
    f.charaId = -1;
    f.costumeId = -1;
    f.colorId = -1;
    f.regulation = -1;
    for (int32_t& i : f.partNodeIndex) i = -1;
    for (int32_t& i : f.partBoneIndex) i = -1;
    for (int32_t& i : f.regionBoneIndex) i = -1;
    for (int32_t& i : f.gimmickNodeIndex) i = -1;
    for (int32_t& i : f.gimmickShadowNodeIndex) i = -1;
    for (int32_t& i : f.faceBoneIndex) i = -1;
    f.coreNodeIndex = -1;
    for (NodeSwitchGroup& g : f.nodeSwitchGroups) g = {0, 0, {-1, -1, -1}};
    f.voiceBank = -1;
    f.costumeSoundBank = -1;
    f.drawEnable = 1;
    f.afterimagesEnabled = 1;
    f.dizzySoundHandle.Invalidate();
    f.voiceHandle.Invalidate();
    f.heldSoundHandle.Invalidate();
    for (int32_t& r : f.itemRefs) r = -1;
    // This refers to the block's own array. A byte copy of the fields therefore stays right when
    // it returns to the same fighter, but in another fighter it would still refer to the first
    // one's nodes.
    f.lookAtLimits.partNodes = f.partNodeIndex;
    f.neckOffset[3] = 1.0f;
}

// ---- Round reset ----

void Actor::ResetStateWords() {
    // The words listed here belong to a fight in progress. Identity, node indexes and the
    // vitality, super, level and stun gauges are not among them, so ResetForRound handles the
    // gauges itself.
    ActorFields& f = fields_;
    f.stateKind = 0;
    f.previousStateKind = -1;
    f.stateParam = 0;
    f.previousStateParam = 0;
    f.stateJustEntered = 0;
    f.transitionMark = 0;
    f.turnPending = 0;
    f.eventFlags = 0;
    f.knockedOut = 0;
    f.dizzyPhase = 0;
    f.queuedMove = nullptr;
    f.queuedMoveCancelId = -1;
    f.queuedMoveCancelKind = -1;
    f.queuedMoveExtra = 0;
    f.queuedMoveConditions = 0;
    f.currentMoveRecord = nullptr;
    f.currentMove = -1;
    f.forcedActionId = -1;
    f.forcedActionNow = 0;
    f.recoveryTime = IntToFixed(1000);
    f.recoveryLeft = 0;
    f.landedThisFrame = 0;
    f.tookOffThisFrame = 0;
    f.holdingThrow = 0;
    f.heldInThrow = 0;
    f.throwOwnScript = 0;
    f.throwTarget[0] = 0;
    f.throwTarget[1] = -1;
    f.throwTarget[2] = -1;
    f.throwOptionA = 0;
    f.throwOptionB = 0;
    f.airHitCounter = -1;
    f.nextActionId = -1;
    f.stateChangeObject = nullptr;
    f.actionEnded = 0;
    f.actionEndHandled = 0;
    f.turnLatch = 0;
    f.secondaryState = 0;
    f.knockOutFlags = 0;
    f.knockOutWithReaction = 0;
    f.hitHeight = 0;
    f.wallContact = 0;
    f.reversalMark = 0;
    f.absorbArmorState = 0;
    f.reflexArmorState = 0;
    f.inCombo = 0;
    f.gimmickChanged = 0;
    f.gimmickChangedBefore = 0;
    for (CommandListEntry& e : f.commandLists) e = {-1, 0, -1, -1, 0};
    for (CancelEntry& e : f.cancelEntries) e = {-1, -1, 0};
    ResetFrameBlends();
    for (QuadOverride& q : f.quadOverrides) q = kFreeQuadOverride;
    for (ArmorEntry& a : f.armorEntries) a = kFreeArmorEntry;
    f.moveInputFlag = 0;
    f.hitAttackId = 0;
    ResetHitWords();
    // Masks 0 to 3 start with bits set and 4 to 9 start at 0. The base and effective copies begin
    // equal; records of a frame later narrow the effective copy.
    const int32_t masks[4] = {15, 0x7777F, 7, 0x7777F};
    for (int i = 0; i < 10; ++i)
        f.collisionMasks[i] = f.effectiveCollisionMasks[i] = i < 4 ? masks[i] : 0;
    // Scales rest at 1.0 and not at 0, since a time scale of 0 stands for a frozen fighter.
    f.damageScaleOnce = kFixedOne;
    f.stunScaleOnce = kFixedOne;
    f.timeScale = kFixedOne;
    f.stunRecoveryDelay = 0;
    f.superRegainDelay = 0;
    f.levelRegainDelay = 0;
    f.damageDelay = 0;
    f.dizzyTime = 0;
    f.downTime = 0;
    f.dizzyInCombo = 0;
    f.dizzySoundHandle.Invalidate();
    f.facingLock = 0;
    f.mirrored = 0;
    f.hidden = 0;
    f.drawExcluded = 0;
    f.drawEnable = 1;
    f.commandStateBits = 0;
    Zero4(f.frameVelocity);
    Zero4(f.frameOffset);
    f.vibrationFrom = f.vibrationTo = f.vibrationTime = f.vibrationDuration = 0.0f;
    f.voiceHandle.Invalidate();
    f.voiceReleaseCondition = 0;
    f.heldSoundHandle.Invalidate();
    f.deferredSignal = -1;
    f.deferredVoice = -1;
    f.deferredSound = -1;
    f.commandMode = -1;
    f.commandModeParam = 0;
    f.floorHeight = 0.0f;
    f.previousFloorHeight = 0.0f;
    f.waistHoldPending = 0;
    Zero4(f.motionOrigin);
    f.comboHits = 0;
    f.maxComboHits = 0;
    f.comboScore = 0;
    f.comboBonus = 0;
    f.comboFlags = 0;
    f.comboDamage = 0;
    f.maxComboDamage = 0;
    f.damageRemainder = 0;
    f.lastDamage = 0;
    f.lastDamagePercent = 0;
    f.comboOpen = 0;
    f.pendingHitId = -1;
    f.hitRecordFlags = 0;
    f.finishFlags = 0;
    ClearHitIds();
    ResetStateMachine();
}

void Actor::ResetForRound() {
    // The order matters here: the state words are cleared before state 0 is entered, and the
    // gauges, modes and colour curve are set after it, so that nothing the state entry does to
    // them carries into the round. The setup and round records may be missing, and each use is
    // guarded.
    ISystem* system = ISystem::GetInstance();
    const BattlePlayerSetup* player = system->GetPlayerSetup(fields_.playerIndex);
    const RoundSideRecord* round = system->GetSideRoundRecord(fields_.playerIndex);

    ResetActionState();
    ActorFields& f = fields_;
    // Input is on while the reset enters its first state and is switched off again below, so the
    // round begins without it.
    f.inputEnabled = 1;
    // The two sides are 0 and 1, so each is the other's opponent.
    f.opponentIndex = 1 - f.playerIndex;

    SetIdentity(f.charaWorldMatrix);
    SetIdentity(f.charaWorldMatrix2);
    SetIdentity(f.facingMatrix);
    SetIdentity(f.matrix4);
    for (int i = 0; i < kPartCount; ++i) {
        SetIdentity(f.partMatrices[i]);
        SetIdentity(f.partMatrices2[i]);
        Zero4(f.partPositions[i]);
    }
    for (float(&v)[4] : f.referenceVectors) Zero4(v);
    for (float(&v)[4] : f.partPositions2) Zero4(v);
    Zero4(f.groundPoint);
    Zero4(f.cameraFocusPoint);
    ResetPoseVisibility();

    ResetStateWords();
    // Fighters 6 and 25 take their variant set from the side's round record; the others, and a
    // side without a record, get 0. During construction charaId is still -1, so the answer is 0
    // then too. It is set before state 0 is entered below.
    const bool styleFromRound = (f.charaId == 6 || f.charaId == 25) && round != nullptr;
    f.actionVariantSet = f.actionVariantSetDefault = styleFromRound ? round->words[10] : 0;

    // Each side owns one bit: player 0 gets tag 1 and player 1 gets tag 2. The test keeps a player
    // index of -1 out of the shift, which would be undefined.
    SetBoxOwnerTag(f.playerIndex >= 0 ? 1u << f.playerIndex : 0u);
    // Fighter 9 starts the round holding both items, fighter 28 without its knife.
    ResetItems();
    Zero4(f.lookValue);
    ResetSpecialLook();
    // A fighter that has no engine yet cannot play the state's action, so the state words stay as
    // cleared above.
    if (CurrentEngine() != nullptr) {
        ChangeState(0, 0, -1, nullptr);
        f.transitionMark = 1;
    }
    // Written again so that the round starts from this value whatever the state entry put there.
    f.recoveryTime = IntToFixed(1000);
    f.inputEnabled = 0;

    // The raw fixed-point values are taken over unchanged. Without a setup the gauges keep what
    // they had.
    if (player != nullptr) {
        f.vitality = player->Vitality.raw;
        f.vitalityMax = player->MaxVitality.raw;
        f.recoverableVitality = player->Vitality2.raw;
        f.recoverableVitalityMax = player->MaxVitality2.raw;
        f.superGauge = player->SuperGauge.raw;
        f.superGaugeMax = player->MaxSuperGauge.raw;
        f.levelGauge = player->RevengeGauge.raw;
        f.levelGaugeMax = player->MaxRevengeGauge.raw;
        f.stun = player->Stun.raw;
        f.stunMax = player->MaxStun.raw;
    }
    // With a maximum of 0 the ratio queries for gauges A and B answer 0, so an unused gauge reads
    // as empty.
    f.timedGaugeA = f.timedGaugeAMax = 0;
    f.timedGaugeB = f.timedGaugeBMax = 0;
    f.timedGaugeC = f.timedGaugeCMax = 0;

    f.afterimageModeA = 0;
    f.modeFlagC = 0;
    SetAfterimagesEnabled(1);
    f.afterimagePulse = 0;
    f.afterimagePulseRequest = 0;
    f.juggleLaunchAction = -1;
    f.delayedWakeUpRequested = 0;
    ResetNodeSwitchGroups();
    // Every key of the fighter's own store is forgotten.
    mementoStore_.Release();
    // After the reset's own action: the colour curve starts again without action entries.
    ResetActionColorCurve();
}

void Actor::AttachPlayerSetup(const BattlePlayerSetup* players) {
    ISystem* system = ISystem::GetInstance();
    // The flag keeps a repeated call from registering the fighter twice. Registration comes before
    // the checks below, so a fighter without a setup still receives messages.
    if (!attached_) {
        system->AddReceiver(this);
        attached_ = true;
    }
    if (players == nullptr || fields_.playerIndex < 0 || fields_.playerIndex > 1) return;
    const BattlePlayerSetup& p = players[fields_.playerIndex];
    ActorFields& f = fields_;
    f.charaId = p.Fighter;
    f.costumeId = p.Costume;
    f.colorId = p.Color;
    f.voiceFlag = p.VoiceFlag;
    f.regulation = p.Regulation;
    // The lookups use the fighter, regulation and costume numbers stored just above, so they have
    // to come after them.
    f.charaTableEntry = GetFighterTableEntry(f.charaId, f.regulation);
    f.costumeTableEntry = GetFighterCostumeFlags(f.charaId, f.costumeId);
    const BattleRule* rule = system->GetRule();
    // The boss parameters apply only under rule variant 2 and only to a side the computer
    // controls; otherwise the entry is null.
    f.extraTableEntry = rule != nullptr && rule->Variant == 2 && p.ControlKind == kControlComputer
                            ? GetFighterBossParams(f.charaId)
                            : nullptr;
}

void Actor::Release() {
    ReleaseAfterimages();
    rig_.reset();
    for (int i = 0; i < Action::kBoxPoolCount; ++i) {
        // The base actor's pointer to the pool is dropped before the pool itself is destroyed.
        SetBoxPool(i, nullptr);
        pools_[i].reset();
    }
    for (auto& animator : animatorObjects_) animator.reset();
    for (auto& file : animationFiles_) file.reset();
    // The block holds raw pointers to the animators destroyed above, so they are cleared with
    // them; the queries on the body animator test for null.
    for (Eva::EmAnimator*& a : fields_.animators) a = nullptr;
    fields_.faceAnimator = nullptr;
    fields_.cameraAnimator = nullptr;
    fields_.currentBodyAnimator = fields_.frameFaceAnimator = nullptr;
    fields_.frameCameraAnimator = nullptr;
    fields_.textureList = nullptr;
    // The current engine is unset first, then each engine is detached and destroyed, so nothing
    // reads an engine that is being taken down.
    SetEngine(nullptr);
    for (int i = 0; i < 2; ++i) {
        if (engines_[i]) engines_[i]->Detach();
        engines_[i].reset();
        fields_.actionEngines[i] = nullptr;
    }
    // The flag makes this happen once, even when Release is called by hand and then again by the
    // destructor.
    if (attached_) {
        ISystem::GetInstance()->RemoveReceiver(this);
        attached_ = false;
    }
}

// ---- Queries ----

bool Actor::IsChara30BaseMode() const {
    return fields_.charaId == 30 && (fields_.commandStateBits & 1) == 0;
}
bool Actor::IsChara34VariantMode() const {
    return fields_.charaId == 34 && fields_.actionVariantSet == 1;
}
bool Actor::IsAfterimageModeActive() const {
    // A lasting mode or a passing pulse is enough. The two queries below start from this one, so
    // neither can be true while it is false.
    return fields_.afterimageModeA != 0 || fields_.afterimagePulse != 0;
}
bool Actor::IsAfterimageModeWithFlagC() const {
    return IsAfterimageModeActive() && fields_.modeFlagC != 0;
}
bool Actor::IsAfterimageModeEnabled() const {
    return IsAfterimageModeActive() && fields_.afterimagesEnabled != 0;
}

namespace {
int32_t PartIndex(int32_t i) {
    // An index outside the parts falls back to part 0, so the getters below return readable memory
    // for any number.
    return i >= 0 && i < kPartCount ? i : 0;
}
}  // namespace

const float* Actor::GetPartPosition(int32_t i) const {
    return fields_.partPositions[PartIndex(i)];
}
const float* Actor::GetPartPosition2(int32_t i) const {
    return fields_.partPositions2[PartIndex(i)];
}
const float* Actor::GetPartMatrix(int32_t i) const {
    return fields_.partMatrices[PartIndex(i)];
}
const float* Actor::GetPartMatrix2(int32_t i) const {
    return fields_.partMatrices2[PartIndex(i)];
}

const void* Actor::GetResourceObject(int32_t kind) const {
    // Kinds 1 to 6 have their own slot; every other number reads slot 0.
    const int32_t slot = kind >= 1 && kind <= 6 ? kind : 0;
    return resourceObjects_[slot].data;
}

// The result is null without an opponent index, without an actor on that side, or when that actor
// gives no fighter, so callers have to test it.
Actor* Actor::GetOpponent() const {
    if (fields_.opponentIndex < 0) return nullptr;
    IActor* opponent = ISystem::GetInstance()->GetActor(fields_.opponentIndex);
    return opponent != nullptr ? opponent->AsCharaActor() : nullptr;
}

float Actor::GetDistanceToOpponent(const Actor* other) const {
    if (other == nullptr) other = GetOpponent();
    const float own = fields_.partPositions[kPartCentre][0];
    if (other != nullptr) {
        const float d = other->fields_.partPositions[kPartCentre][0] - own;
        // The distance is signed along the facing. With this fighter at x = 2 and the other at x =
        // -1, d is -3: facing 1 answers 3, in front, and facing 0 answers -3, behind.
        return fields_.facing == 1 ? -d : d;
    }
    // No opponent (a one-fighter bonus stage): the nearest corner of the stage's active
    // object boxes, in x, as far as 1000.
    float nearest = kNoOpponentDistance;
    const auto* stage =
        CachedCast<const IStageCollisions>(ISystem::GetInstance()->GetUnit(kUnitStage));
    if (stage == nullptr) return nearest;
    for (int32_t i = 0; i < stage->GetObjectCount(); ++i) {
        const QuadBox* box = stage->GetObjectBox(i);
        if (box == nullptr) continue;
        for (const float* corner : box->corners)
            nearest = std::min(nearest, std::fabs(corner[0] - own));
    }
    return nearest;
}

int32_t Actor::GetGuardPosture() const {
    const ActorFields& f = fields_;
    // Without a threat the height is not looked at, so a value left in hitHeight cannot ask for a
    // guard.
    if (f.hit.guardThreat == 0) return kGuardPostureNone;
    switch (f.hitHeight) {
        case kHitHeightOverhead:
            return kGuardPostureStanding;
        case kHitHeightLow:
            return kGuardPostureCrouching;
        default:
            return kGuardPostureEither;
    }
}

float Actor::GetHeightAboveOpponent(const Actor* other) const {
    if (other == nullptr) other = GetOpponent();
    if (other == nullptr) return 0.0f;
    // This is the other fighter's height minus this one's: own centre at 1.0 and the other's at
    // 2.5 gives 1.5. With no other fighter the answer is 0, the same as for equal heights.
    return other->fields_.partPositions[kPartCentre][1] - fields_.partPositions[kPartCentre][1];
}

int32_t Actor::GetInputFacing() const {
    // A turn still pending counts as already made, so input is read for the side the fighter is
    // about to face.
    return fields_.turnPending != 0 ? 1 - fields_.facing : fields_.facing;
}

int32_t Actor::GetDisplayFacing() const {
    // The facing lock or script flag bit 9 holds the current facing; otherwise the side the
    // fighter wants to face is shown, even before it has turned.
    if (fields_.facingLock != 0 || (GetScriptFlags() & (1u << 9)) != 0) return fields_.facing;
    return fields_.desiredFacing;
}

int32_t Actor::GetActionFacing() const {
    return (GetScriptFlags2() & (1u << 5)) != 0 ? 1 - fields_.facing : fields_.facing;
}

void Actor::GetActionSpeed(int32_t* out) const {
    *out = CurrentEngine() != nullptr ? CurrentEngine()->GetSpeed() : 0;
}

void Actor::GetBodyAnimationFrame(int32_t* out) const {
    *out = fields_.currentBodyAnimator != nullptr
               ? FloatToFixed(fields_.currentBodyAnimator->GetFrame())
               : 0;
}

int32_t Actor::GetActionLoopCount() const {
    return CurrentEngine() != nullptr ? CurrentEngine()->GetLoopCount() : 0;
}
int32_t Actor::GetActionValue1() const {
    // With no engine this value and the end posture answer -1, while the loop count and value 3
    // answer 0, so the fallbacks are not interchangeable.
    return CurrentEngine() != nullptr ? CurrentEngine()->GetActionValue1() : -1;
}
int32_t Actor::GetEndPosture() const {
    return CurrentEngine() != nullptr ? CurrentEngine()->GetActionValue2() : -1;
}
int32_t Actor::GetActionValue3() const {
    return CurrentEngine() != nullptr ? CurrentEngine()->GetActionValue3() : 0;
}

namespace {
// current << 16 / maximum in 64 bits; a maximum of 0 gives 0.
int32_t Ratio(int32_t current, int32_t maximum) {
    if (maximum == 0) return 0;
    // The result is 16.16 fixed point: 250 of 1000 gives 16384, which is 0.25. The shift is done
    // in 64 bits because a current value above 32767 would overflow 32.
    const int64_t r = (static_cast<int64_t>(current) << 16) / maximum;
    // A quotient too large for the result is held at the limit instead of wrapping: 40000 over a
    // maximum of 1 would be 2621440000.
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}
}  // namespace

void Actor::GetVitalityRatio(int32_t* out) const {
    *out = Ratio(fields_.vitality, fields_.vitalityMax);
}
void Actor::GetRecoverableVitalityRatio(int32_t* out) const {
    *out = Ratio(fields_.recoverableVitality, fields_.recoverableVitalityMax);
}
void Actor::GetSuperGaugeRatio(int32_t* out) const {
    *out = Ratio(fields_.superGauge, fields_.superGaugeMax);
}
void Actor::GetLevelGaugeRatio(int32_t* out) const {
    *out = Ratio(fields_.levelGauge, fields_.levelGaugeMax);
}
void Actor::GetStunRatio(int32_t* out) const {
    *out = Ratio(fields_.stun, fields_.stunMax);
}
void Actor::GetTimedGaugeARatio(int32_t* out) const {
    *out = fields_.timedGaugeAMax > 0 ? Ratio(fields_.timedGaugeA, fields_.timedGaugeAMax) : 0;
}
void Actor::GetTimedGaugeBRatio(int32_t* out) const {
    *out = fields_.timedGaugeBMax > 0 ? Ratio(fields_.timedGaugeB, fields_.timedGaugeBMax) : 0;
}
int32_t Actor::GetVitalityRatio() const {
    int32_t r;
    GetVitalityRatio(&r);
    return r;
}
int32_t Actor::GetRecoverableVitalityRatio() const {
    int32_t r;
    GetRecoverableVitalityRatio(&r);
    return r;
}

bool Actor::IsAirborne(int32_t flag) const {
    // Most states settle the answer themselves; the rest fall through to script flag bit 2. The
    // argument matters in three states: when it is not 0, state 5 counts as airborne and states 21
    // and 22 as grounded, and when it is 0 all three follow the script flag.
    switch (fields_.stateKind) {
        case 2:
            return true;
        case 5:
            if (flag != 0) return true;
            break;
        case 21:
        case 22:
            if (flag != 0) return false;
            break;
        case 0:
        case 1:
        case 3:
        case 4:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 14:
        case 15:
            return false;
        default:
            break;
    }
    return (GetScriptFlags() & (1u << 2)) != 0;
}

bool Actor::IsCrouching(int32_t flag) const {
    // Being airborne rules crouching out, whatever the state or the script flags say. The same
    // argument is passed on, so both answers agree.
    if (IsAirborne(flag)) return false;
    switch (fields_.stateKind) {
        case 1:
        case 8:
        case 15:
            return true;
        case 21:
        case 22:
            // The two low bits of the parameter hold the posture in these states: a parameter of 5
            // gives 1 and counts as crouching, while 4 gives 0 and does not.
            return (fields_.stateParam & 3) == 1;
        default:
            return (GetScriptFlags() & (1u << 1)) != 0;
    }
}

bool Actor::IsLyingDown() const {
    return fields_.stateKind == 19 || (GetScriptFlags() & (1u << 3)) != 0;
}

int32_t Actor::GetCommandByte16() const {
    return fields_.currentMoveRecord != nullptr ? fields_.currentMoveRecord->selector : 0;
}

bool Actor::GetResultGauges(int32_t* five) const {
    const ActorFields& f = fields_;
    five[0] = f.vitality;
    five[1] = f.recoverableVitality;
    five[2] = f.superGauge;
    five[3] = f.levelGauge;
    five[4] = f.stun;
    return true;
}

bool Actor::GetReferencePoint(float* xyz) const {
    // For a hidden fighter the output is left untouched, so it must not be read after a false
    // result.
    if (fields_.hidden != 0) return false;
    for (int k = 0; k < 3; ++k) xyz[k] = fields_.partPositions[kPartCentre][k];
    return true;
}

bool Actor::IsScriptedActionFinished() const {
    // State 24 is the one Receive forces on a stage message; an action that ends in any other
    // state does not count.
    return fields_.stateKind == 24 && HasActionEnded();
}

int32_t Actor::GetVoiceStatus() const {
    if (ISystem::GetInstance()->GetUnit(kUnitSound) == nullptr) return 0;
    return Sound::GetState(fields_.voiceHandle);
}

void Actor::RecoverVitality(int32_t amount) {
    // Recoverable vitality is granted first and the amount added on top: 300 with 500 recoverable
    // is raised to 500 before the amount is handed to AddVitality.
    if (fields_.vitality < fields_.recoverableVitality)
        fields_.vitality = fields_.recoverableVitality;
    AddVitality(amount, kGaugeFullHeal | kGaugeOutsideFight);
}

int32_t Actor::GetItemStock(int32_t i) const {
    if (fields_.charaId == 9) {
        if (i == 0 || i == 1) return fields_.itemStock[i];
        // For fighter 9 item 2 is an alias of item 1. An unknown item, or a fighter without items,
        // answers 0, which ApplyBoxCommand reads as empty hands.
        return i == 2 ? fields_.itemStock[1] : 0;
    }
    if (fields_.charaId == 28 && (i == 0 || i == 1)) return fields_.itemStock[i];
    return 0;
}

int32_t Actor::GetBodyAnimationIndex() const {
    return fields_.currentBodyAnimator != nullptr ? fields_.currentBodyAnimator->GetSelected() : 0;
}

void Actor::PlayKnockOutVoice() {
    if (fields_.knockedOut == 0) return;
    IGameManager* manager = ISystem::GetInstance()->GetGameManager();
    // The 2 is stored and not just passed on, so a later call finds it and does not ask the game
    // manager again.
    if (fields_.knockOutWithReaction == 0 && manager != nullptr && manager->IsMatchDecided())
        fields_.knockOutWithReaction = 2;
    PlayStateVoice(fields_.knockOutWithReaction);
}

// ---- State ----

void Actor::ChangeState(int32_t kind, int32_t param, int32_t action, const void* object) {
    ActorFields& f = fields_;
    // The action and object are stored before SetState runs, because it is given just the kind and
    // parameter and has to find the rest in the fields.
    f.nextActionId = action;
    f.stateChangeObject = object;
    SetState(kind, param);
}

void Actor::SetFacing(int32_t facing) {
    fields_.facing = facing;
    fields_.mirrored = facing == 1 ? 1 : 0;
    float* m = fields_.facingMatrix;
    SetIdentity(m);
    // A yaw of -pi/2 (side 0) or +pi/2 (side 1): cos 0, sin -1 or +1, in row-vector form.
    const float s = facing == 1 ? 1.0f : -1.0f;
    // With row vectors a local (0, 0, 1) comes out as the third row: (-1, 0, 0) for facing 0 and
    // (1, 0, 0) for facing 1. The identity written above supplies the other entries.
    m[0] = 0.0f;
    m[2] = -s;
    m[8] = s;
    m[10] = 0.0f;
}

void Actor::OnActionSelected() {
    // A new action plays at speed 1.0 unless its flags keep the speed (a walk turn's doubled
    // speed must not carry into the next action).
    Action::ApplyActionStartPhysics(this);
    // One answer rules both the motion reset and the freeing of script entries below, so an action
    // that keeps its origin is treated alike in both. Without an engine nothing is kept.
    const int32_t keep =
        CurrentEngine() != nullptr && (CurrentEngine()->GetActionFlags() & kActionKeepOrigin) != 0;
    ResetMotion(keep);
    AdvanceBodyAnimator();
    Action::ClearScriptFlags(this);
    Action::ClearActionState(this);
    FreeScriptEntries(keep != 0);
    fields_.landedThisFrame = 0;
    fields_.tookOffThisFrame = 0;
    ReleaseStateVoice(2);
    fields_.turnLatch = 1;
    fields_.afterimageNewAction = 1;
    // Values above 1 step down to 1 with the new action; 0 and 1 stay as they are.
    if (fields_.secondaryState > 1) fields_.secondaryState = 1;
    StartActionColorCurve();
}

void Actor::OnFrameAdvanced() {
    // Gimmick nodes 0 to 3 are hidden and 4 to 7 shown again unless a record of the frame
    // says otherwise (the per-fighter rules of SetGimmickNodeState apply).
    for (int i = 0; i < kGimmickNodeCount; ++i) SetGimmickNodeState(i, i < 4 ? -1 : 0);
    ResetFrameBlends();
    Action::RollScriptFlags(this);
    MarkBoxesStale(this);
    // List 0 is passed over and stays active across frames; the others must be switched on again
    // by the new frame.
    for (int i = 1; i < kCommandListCount; ++i) fields_.commandLists[i].active = 0;
    // Entries are only marked inactive here and keep their contents, unlike in ResetStateWords,
    // which overwrites them whole.
    for (CancelEntry& e : fields_.cancelEntries) e.active = 0;
    for (QuadOverride& q : fields_.quadOverrides) q.active = 0;
    for (ArmorEntry& a : fields_.armorEntries) a.active = 0;
    fields_.damageScaleOnce = kFixedOne;
    fields_.stunScaleOnce = kFixedOne;
    ClearTint();
    // This undoes the narrowing ApplyStateFlagsCommand did for the frame before, so a mask stays
    // narrowed only while records keep asking for it.
    for (int i = 0; i < 4; ++i) fields_.effectiveCollisionMasks[i] = fields_.collisionMasks[i];
    fields_.eventFlags = 0x1110F;
}

int32_t Actor::ApplyAnimationCommand(const Action::AnimationRecord& record, float frame) {
    // The channel picks an animator slot: 0 to 2 are the body ring, 3 and 4 the thrower's
    // animations, 5 and 6 serve channels 3 and 4, and 7 to 10 serve channels 5 and 6 by side.
    // Every path lets the scan go on, so a record that cannot play is skipped without stopping the
    // rest.
    ActorFields& f = fields_;
    MemberFields& m = f.members;
    const int32_t channel = record.part;
    // The opponent index is checked here because it is added to a slot number below and must be 0
    // or 1 to stay within that pair.
    const bool thrower = m.playsThrowerScript != 0 && f.opponentIndex >= 0 && f.opponentIndex < 2;
    int32_t index = -1;
    switch (channel) {
        case 0:
            // The body ring: layer 0 takes the ring's current animator, a second layer the next
            // (the one the previous action does not hold); the thrower's script plays on the
            // animator of the thrower's animations.
            if (thrower) {
                index = 3 + f.opponentIndex;
            } else {
                // A slot of 3 or more, left by a thrower's script, sends the ring back to 0. With
                // the ring at 2 and one layer placed, the next layer takes (2 + 1) % 3 = 0.
                const int32_t ring = m.bodyAnimatorIndex >= 0 && m.bodyAnimatorIndex < 3
                                         ? m.bodyAnimatorIndex
                                         : 0;
                index = (ring + m.layerCount) % 3;
            }
            break;
        case 1:
            // The face and the camera have animators of their own and return early, so they use up
            // none of the layers.
            f.frameFaceAnimator = f.faceAnimator;
            m.faceFlags = record.flags;
            if (f.faceAnimator != nullptr) f.faceAnimator->Select(record.animation, frame);
            return Action::kScanContinue;
        case 2:
            m.cameraFlags = record.flags;
            // A clip the file does not have plays no camera this frame.
            f.frameCameraAnimator =
                SelectCameraClip(f.cameraAnimator, record.animation, frame) ? f.cameraAnimator
                                                                            : nullptr;
            return Action::kScanContinue;
        case 3:
        case 4:
            // Channel 3 gives slot 5 and channel 4 gives slot 6.
            index = 5 + channel - 3;
            break;
        case 5:
        case 6: {
            const int32_t side = thrower ? f.opponentIndex : f.playerIndex;
            // Each side has two slots: channel 6 on side 1 gives 7 + 2 + 1 = 10. A thrower's
            // script uses the opponent's side, as it does for the body.
            if (side >= 0 && side < 2) index = 7 + 2 * side + channel - 5;
            break;
        }
        default:
            break;
    }
    // A channel without a slot, or a frame whose layers are all taken, drops the record before
    // anything is changed.
    if (index < 0 || index >= kAnimatorCount || m.layerCount >= kAnimationLayerCount)
        return Action::kScanContinue;
    Eva::EmAnimator* animator = f.animators[index];
    if (animator == nullptr) return Action::kScanContinue;
    animator->Select(record.animation, frame);
    m.layers[m.layerCount] = {animator, channel, record.flags, frame, 0};
    // Whichever channel fills layer 0 becomes the current body animator, which the frame and
    // animation queries read.
    if (m.layerCount == 0) {
        f.currentBodyAnimator = animator;
        m.bodyAnimatorIndex = index;
    }
    ++m.layerCount;
    return Action::kScanContinue;
}

int32_t Actor::ApplyScriptFlagsCommand(const Action::ScriptFlagsRecord& record) {
    Action::AddScriptFlags(this, record.wordA, record.wordB);
    // A landing the script marks as no landing (bit 10) is not reported.
    if ((GetScriptFlags() & (1u << 10)) != 0) fields_.landedThisFrame = 0;
    return Action::kScanContinue;
}

int32_t Actor::ApplyPhysicsCommand(const Action::PhysicsRecord& record) {
    Action::ApplyPhysicsRecord(this, record);
    return Action::kScanContinue;
}

int32_t Actor::ApplyStateFlagsCommand(const Action::StateFlagsRecord& record, int32_t key) {
    // The first word chooses which masks change and the second is applied to the base mask, not to
    // the effective one. Two records on one mask therefore do not add up: with a base of 15, a
    // second word of 5 and then one of 8 leaves 8, not 0.
    const uint32_t mask = record.word[0];
    for (int i = 0; i < 10; ++i)
        if ((mask & (1u << i)) != 0)
            fields_.effectiveCollisionMasks[i] =
                fields_.collisionMasks[i] & static_cast<int32_t>(record.word[1]);
    if ((mask & 0xE) != 0) {
        // The signed 16-bit word at byte 12, in percent, truncated toward zero.
        const int16_t percent = static_cast<int16_t>(record.word[3] & 0xFFFF);
        // For example 80 percent gives 52428, just under 0.8 in 16.16 fixed point.
        fields_.damageScaleOnce = static_cast<int32_t>(static_cast<int64_t>(percent) * 65536 / 100);
    }
    // Bits 4 to 9 also register an armor entry, on top of the mask change above.
    if ((mask & 0x3F0) != 0) RegisterArmor(record, key);
    return Action::kScanContinue;
}

int32_t Actor::ApplyBoxCommand(const Action::BoxRecord& record, int32_t key) {
    // A box of the empty-handed form (0x800) waits while an item is held, one of the
    // item-holding form (0x1000) while none is.
    const bool holding = GetItemStock(0) != 0;
    // A record with both bits gives no box in either case, and one with neither passes both tests.
    if ((record.flags & 0x800u) != 0 && holding) return Action::kScanContinue;
    if ((record.flags & 0x1000u) != 0 && !holding) return Action::kScanContinue;
    AddBox(this, record, key);
    return Action::kScanContinue;
}

void Actor::SetThrowHolding(int32_t v) {
    // The state machine's control goes (the flow's input switch stays as the flow set it: the
    // fighter acts again once the throw lets go).
    if (v != 0) SetControl(0);
    fields_.holdingThrow = v;
}

void Actor::SetThrowHeld(int32_t v) {
    if (v != 0) {
        SetControl(0);
    } else {
        // Letting go puts the throw target back to the values of the round reset, so no old target
        // is left for the next throw.
        SetThrowTarget(0, -1, -1);
        fields_.throwOwnScript = 0;
    }
    fields_.heldInThrow = v;
    // The held side also sets the holder's word, so one call keeps the pair in step. Without an
    // opponent just this side changes.
    if (Actor* opponent = GetOpponent()) opponent->SetThrowHolding(v);
}

int32_t Actor::OnScriptEvent(const Action::ScriptEventRecord& record) {
    return DispatchScriptEvent(this, record);
}

// ---- Messages ----

void Actor::Receive(const Message& message) {
    ActorFields& f = fields_;
    if (message.GetKind() == kMessageChara) {
        // The message goes to every receiver, so one for the other player is dropped here, as is
        // one whose class does not match its kind.
        const auto* chara = dynamic_cast<const CharaMessage*>(&message);
        if (chara == nullptr || chara->GetPlayer() != f.playerIndex) return;
        const int32_t type = chara->GetType();
        auto setVariant = [&f](int32_t v) { f.actionVariantSet = f.actionVariantSetDefault = v; };
        // The types come in pairs, the even one switching on and the odd one off, and each pair
        // counts only for its own fighters. For fighter 36 type 0 sets the afterimage mode, flag C
        // and both variant words to 1, and type 1 clears them; fighter 35 leaves flag C alone.
        if ((f.charaId == 35 || f.charaId == 36) && (type == 0 || type == 1)) {
            const int32_t v = type == 0 ? 1 : 0;
            f.afterimageModeA = v;
            setVariant(v);
            if (f.charaId == 36) f.modeFlagC = v;
        } else if (f.charaId == 34 && (type == 2 || type == 3)) {
            setVariant(type == 2 ? 1 : 0);
        } else if (f.charaId == 33 && (type == 4 || type == 5)) {
            setVariant(type == 4 ? 1 : 0);
        }
        return;
    }
    if (message.GetKind() == kMessageStage) {
        const auto* stage = dynamic_cast<const StageMessage*>(&message);
        if (stage == nullptr || stage->GetType() != 0) return;
        // The timers are cleared before the state is forced, so a running stop or shake does not
        // hold the new action up.
        StartStopTimer(0);
        StartShakeTimer(0);
        Action::IEngine* engine = CurrentEngine();
        // Action 5 stands in when the engine lacks action 56. Without an engine the number stays
        // 56.
        const int32_t action = engine != nullptr && !engine->HasAction(56) ? 5 : 56;
        ChangeState(24, 0, action, nullptr);
        StopSound(f.heldSoundHandle);
        ReleaseStateVoice(0);
        StopOwnEffects();
        ISystem* system = ISystem::GetInstance();
        system->EndSlowMotion(f.playerIndex);
        system->UnmarkSlowMotion(f.playerIndex);
    }
}

// ---- Mementos ----

uint32_t Actor::GetMementoSize() {
    return static_cast<uint32_t>(sizeof(Memento)) + Action::Actor::GetMementoSize();
}

void Actor::ConstructMemento(void* memory) {
    // Both mementos are built in memory the caller provides, which must be at least GetMementoSize
    // bytes; nothing is allocated here.
    auto* memento = new (memory) Memento();
    memento->actionActorSize = Action::Actor::GetMementoSize();
    Action::Actor::ConstructMemento(memento->ActionActorMemento());
}

void Actor::DestroyMemento(void* memory) {
    auto* memento = static_cast<Memento*>(memory);
    // The inner memento goes first, since its address is found through the outer one.
    Action::Actor::DestroyMemento(memento->ActionActorMemento());
    memento->~Memento();
}

int32_t Actor::SaveMemento(Game::Memento* base, const GameMementoKey& key) {
    auto* memento = static_cast<Memento*>(base);
    if (memento == nullptr) return 0;
    // The copy includes raw pointers, so a memento is good only for the same fighter and only
    // while the objects they lead to are still there.
    std::memcpy(static_cast<void*>(&memento->image), &fields_, sizeof fields_);
    for (int i = 0; i < kAnimatorCount + 2; ++i)
        memento->animatorStates[i] =
            animatorObjects_[i] ? animatorObjects_[i]->GetState() : Eva::EmAnimator::State{};
    // The camera's slot is also the last one the loop above writes, so this has to come after it
    // or the clip and frame would be lost.
    if (cameraAnimation_ != nullptr)
        memento->animatorStates[kCameraAnimatorSlot] = {
            cameraAnimation_->GetSelected(), FixedToFloat(static_cast<int32_t>(
                                                 cameraAnimation_->GetFrame()))};
    SaveSecondary(&memento->secondary);
    return Action::Actor::SaveMemento(memento->ActionActorMemento(), key);
}

int32_t Actor::RestoreMemento(Game::Memento* base, const GameMementoKey& key) {
    auto* memento = static_cast<Memento*>(base);
    if (memento == nullptr) return 0;
    std::memcpy(static_cast<void*>(&fields_), &memento->image, sizeof fields_);
    for (int i = 0; i < kAnimatorCount + 2; ++i)
        if (animatorObjects_[i]) animatorObjects_[i]->SetState(memento->animatorStates[i]);
    const Eva::EmAnimator::State& camera = memento->animatorStates[kCameraAnimatorSlot];
    // A negative clip number leaves the camera file as it is.
    if (camera.animation >= 0)
        SelectCameraClip(cameraAnimation_.get(), camera.animation, camera.frame);
    // Node visibility lives in the pose, outside the copied block, so it has to be applied again
    // from the restored fields.
    for (int i = 0; i < kGimmickNodeCount; ++i) {
        SetPoseVisibility(fields_.gimmickNodeIndex[i], fields_.gimmickNodeState[i]);
        SetShadowVisibility(fields_.gimmickShadowNodeIndex[i], fields_.gimmickNodeState[i]);
    }
    const int32_t result = Action::Actor::RestoreMemento(memento->ActionActorMemento(), key);
    RestoreSecondary(memento->secondary);
    // The switch groups are applied last, from the restored fields, for the same reason as the
    // gimmick nodes.
    ApplyNodeSwitchGroups();
    return result;
}

void Actor::SaveMementoKey(const GameMementoKey& key) {
    // The memento's size follows the boxes in use, so the one slot is made afresh each time.
    mementoStore_.Allocate(this, 1);
    mementoStore_.Store(key);
    // The afterimages keep their own stores and are saved under the same key, so fighter and
    // afterimages can go back to the same moment together.
    for (Afterimage* afterimage : fields_.afterimages)
        if (afterimage != nullptr) afterimage->SaveMementoKey(key);
}

void Actor::RestoreMementoKey(const GameMementoKey& key) {
    mementoStore_.Restore(key);
    for (Afterimage* afterimage : fields_.afterimages)
        if (afterimage != nullptr) afterimage->RestoreMementoKey(key);
}

bool Actor::HasMementoKey(const GameMementoKey& key) {
    // The store has a single slot, so a new save replaces the key before it, and a round reset
    // forgets it.
    return mementoStore_.Find(key) != nullptr;
}

// ---- Nodes ----

void Actor::ApplyNodeSwitchGroups() {
    // The current node of each group is shown with 0 and the others hidden with -1: three nodes
    // with current 1 give -1, 0, -1. The count is capped at 3, the number of nodes a group holds.
    for (const NodeSwitchGroup& g : fields_.nodeSwitchGroups)
        for (int k = 0; k < g.count && k < 3; ++k)
            SetPoseVisibility(g.nodes[k], k == g.current ? 0 : -1);
}

void Actor::ResetNodeSwitchGroups() {
    // Every group goes back to its first node before the groups are applied, so the pose shows the
    // reset choice at once.
    for (NodeSwitchGroup& g : fields_.nodeSwitchGroups) g.current = 0;
    fields_.nodeSwitchGroupDone = 0;
    ApplyNodeSwitchGroups();
}

}  // namespace Prelk::Game::Battle::Chara
