// The fighter's per-frame members: the training-type gauge settings, stun upkeep, the timed
// gauges and their messages, the cockpit record, the damage scale of a confirmed move, the hit
// shake, the vibration ramp, the execution phase's facing lock and moved test, the root
// transform, afterimage pulses, gimmick nodes, the secondary-motion step, the colour fade, the
// move-input check, look selection and the small operations around them.
//
// Per-fighter cases by id: 6 and 33 (variant 1 shows gimmick node 0), 8 (its selector-1 level
// moves keep 1.0), 9 (gimmick nodes 4 to 7 follow its item stock), 28 (gimmick node 0 follows
// item stock 0).
#include "battle/fighter/actor/chara_members.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/command/command.h"
#include "battle/command/command_data.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/body/vibration.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Player settings of the gauge upkeep (mode, then rate in points a second).
constexpr int32_t kSettingVitalityMode = 26;
constexpr int32_t kSettingVitalityRate = 27;
constexpr int32_t kSettingRecoverableMode = 28;
constexpr int32_t kSettingRecoverableRate = 29;
constexpr int32_t kSettingStunMode = 36;
constexpr int32_t kSettingStunRate = 37;
constexpr int32_t kGaugeModeRegain = 8;

// At a step of 1.0 this lasts 60 calls, since UpdateStun takes off only half of dt each time.
constexpr int32_t kStunRecoveryDelay = 30 * kFixedOne;
constexpr int32_t kStunFall = 6 * kFixedOne;

// Multiplies in 64 bits, then shifts back to 16.16: 1.5 x 2.0 is 98304 x 131072 >> 16 = 196608, or
// 3.0. The shift rounds down, so a tiny negative product becomes -1, not 0. Results out of range
// saturate.
int32_t FixedMul(int32_t a, int32_t b) {
    const int64_t p = (static_cast<int64_t>(a) * b) >> 16;
    return static_cast<int32_t>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
}

// The sum is formed in 64 bits because a signed 32-bit overflow would be undefined; callers get
// the nearest limit instead of a wrapped sign.
int32_t ClampAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

// Regulation r is a later one from n: at least n, but 7, 9, 11, 13 and 15 keep the earlier rules.
bool IsLaterRegulationFrom(int32_t r, int32_t n) {
    // With n = 5 the regulations 5, 6, 8, 10, 12, 14 and everything from 16 up pass.
    return r >= n && r != 7 && r != 9 && r != 11 && r != 13 && r != 15;
}

// The rate per frame of a setting in points a second, plus a hundredth of `maximum` in the regain
// mode while `delay` ran out; then the gauge moves by rate x dt within 0..cap.
int32_t SettingStep(int32_t gauge, int32_t mode, int32_t rate, int32_t maximum, int32_t cap,
                    bool delayOver, int32_t dt) {
    // Converted to 16.16 before the division so the fraction survives: 30 points a second gives
    // 0.5 a frame, where an integer division would give 0.
    int32_t r = IntToFixed(rate) / 60;
    if (mode == kGaugeModeRegain && delayOver) r = ClampAdd(r, maximum / 100);
    // The upper bound is raised to at least 0 because std::clamp is undefined when its bounds
    // cross. A negative rate drains the gauge and stops at 0.
    return std::clamp(ClampAdd(gauge, FixedMul(r, dt)), 0, std::max(cap, 0));
}

// Copies raw bytes starting 8 into the record, so the words depend on the field order and sizes of
// CockpitRecord. Moving or resizing a field there changes what each word carries.
std::array<int32_t, Hud::kHudWordCount> CockpitWords(const CockpitRecord& record) {
    std::array<int32_t, Hud::kHudWordCount> words{};
    std::memcpy(words.data(), reinterpret_cast<const uint8_t*>(&record) + 8, sizeof words);
    return words;
}

}  // namespace

// The word array is a temporary that lives until the base constructor call ends; its pointer is
// not valid after that.
CockpitRecordMessage::CockpitRecordMessage(const CockpitRecord& record)
    : Hud::CockpitMessage(record.type, CockpitWords(record).data(), Hud::kHudWordCount),
      record_(record) {}

// Returns `tie` for values within 2^-23 of each other, else 0 when a is smaller and 1 otherwise.
// The tolerance is absolute: from 2.0 up, neighbouring floats lie further apart than that, so
// there only equal values tie. A NaN gives 1.
int32_t CompareWithTolerance(float a, float b, int32_t tie) {
    if (std::fabs(a - b) <= 1.0f / 8388608.0f) return tie;
    return a < b ? 0 : 1;
}

// ---- Gauge settings, stun and timed gauges ----

void Actor::UpdateVitalitySetting(int32_t dt) {
    ActorFields& f = fields_;
    const int32_t mode = GaugeSetupValue(kSettingVitalityMode);
    if (mode == kGaugeModeEmpty) {
        f.vitality = 0;
    } else if (mode == kGaugeModeFull) {
        f.vitality = f.vitalityMax;
    } else {
        // The cap is the recoverable vitality, not the maximum, so vitality cannot climb past it
        // and is pulled down when it falls lower. The regain hundredth is still taken from
        // vitalityMax, and waits for damageDelay to reach 0.
        f.vitality = SettingStep(f.vitality, mode, GaugeSetupValue(kSettingVitalityRate),
                                 f.vitalityMax, f.recoverableVitality, f.damageDelay == 0, dt);
    }
}

void Actor::UpdateRecoverableSetting(int32_t dt) {
    ActorFields& f = fields_;
    const int32_t mode = GaugeSetupValue(kSettingRecoverableMode);
    if (mode == kGaugeModeEmpty) {
        f.recoverableVitality = 0;
    } else if (mode == kGaugeModeFull) {
        f.recoverableVitality = f.recoverableVitalityMax;
    } else {
        // Here the gauge's own maximum is both the cap and the base of the regain hundredth.
        f.recoverableVitality =
            SettingStep(f.recoverableVitality, mode, GaugeSetupValue(kSettingRecoverableRate),
                        f.recoverableVitalityMax, f.recoverableVitalityMax, f.damageDelay == 0, dt);
    }
}

void Actor::UpdateStun(int32_t dt) {
    ActorFields& f = fields_;
    // While a dizzy phase runs, both the stun and its recovery delay stay frozen.
    if (f.dizzyPhase != 0) return;
    // State kinds above Move reload the delay in full and leave before the setting is read, so
    // even the empty and full modes wait until the fighter is back in a lower kind.
    if (f.stateKind > ToInt(StateKind::Move)) {
        f.stunRecoveryDelay = kStunRecoveryDelay;
        return;
    }
    f.stunRecoveryDelay = std::max(f.stunRecoveryDelay - dt / 2, 0);
    const int32_t mode = GaugeSetupValue(kSettingStunMode);
    if (mode == kGaugeModeEmpty) {
        f.stun = 0;
        return;
    }
    if (mode == kGaugeModeFull) {
        f.stun = f.stunMax;
        return;
    }
    int32_t r = IntToFixed(GaugeSetupValue(kSettingStunRate)) / 60;
    // The setting's rate applies during the delay too; only the regain and the natural fall wait
    // for it. With a stunMax of 1000, regain mode and rate 0, a frame gives 10 - 6 = +4 points.
    if (f.stunRecoveryDelay == 0) {
        if (mode == kGaugeModeRegain) r = ClampAdd(r, f.stunMax / 100);
        r = ClampAdd(r, -kStunFall);
    }
    f.stun = std::clamp(ClampAdd(f.stun, FixedMul(r, dt)), 0, std::max(f.stunMax, 0));
}

void Actor::UpdateTimedGaugeA(int32_t dt) {
    ActorFields& f = fields_;
    // An empty gauge leaves at once, so the message below goes out once, on the call that empties
    // it.
    if (f.timedGaugeA == 0) return;
    f.timedGaugeA = ClampAdd(f.timedGaugeA, -dt);
    // A knockout ends the gauge early, whatever time is left, and sends the same message.
    if (f.knockedOut != 0 || f.timedGaugeA <= 0) {
        f.timedGaugeA = 0;
        ISystem::GetInstance()->Broadcast(CharaMessage(1, f.playerIndex));
    }
}

void Actor::UpdateTimedGaugeB(int32_t dt) {
    ActorFields& f = fields_;
    if (f.timedGaugeB == 0) return;
    f.timedGaugeB = ClampAdd(f.timedGaugeB, -dt);
    if (f.knockedOut != 0 || f.timedGaugeB <= 0) {
        f.timedGaugeB = 0;
        ISystem::GetInstance()->Broadcast(CharaMessage(3, f.playerIndex));
    }
}

void Actor::UpdateTimedGaugeC(int32_t dt) {
    ActorFields& f = fields_;
    if (f.timedGaugeC == 0) return;
    f.timedGaugeC = ClampAdd(f.timedGaugeC, -dt);
    // Unlike gauges A and B, a knockout does not cut this one short.
    if (f.timedGaugeC <= 0) {
        f.timedGaugeC = 0;
        // Only the fighter itself hears that its third gauge ran out.
        Receive(CharaMessage(5, f.playerIndex));
    }
}

// ---- Cockpit ----

void Actor::MakeCockpitRecord(CockpitRecord* record) const {
    const ActorFields& f = fields_;
    ISystem* system = ISystem::GetInstance();
    *record = CockpitRecord{};
    record->type = 1;
    record->playerIndex = f.playerIndex;
    // One variable serves all the ratio getters, so each result has to be converted before the
    // next call.
    int32_t ratio = 0;
    GetVitalityRatio(&ratio);
    record->vitalityRatio = FixedToFloat(ratio);
    GetRecoverableVitalityRatio(&ratio);
    record->recoverableVitalityRatio = FixedToFloat(ratio);
    GetSuperGaugeRatio(&ratio);
    record->superGaugeRatio = FixedToFloat(ratio);
    GetTimedGaugeARatio(&ratio);
    record->timedGaugeARatio = FixedToFloat(ratio);
    GetLevelGaugeRatio(&ratio);
    record->levelGaugeRatio = FixedToFloat(ratio);
    GetTimedGaugeBRatio(&ratio);
    record->timedGaugeBRatio = FixedToFloat(ratio);
    if (const IGameManager* manager = system->GetGameManager())
        record->sideCounter = manager->GetSideWord(f.playerIndex, kSideCounter);
    record->regulation = f.regulation;
    const BattlePlayerSetup* player = system->GetPlayerSetup(f.playerIndex);
    record->controlKind = player != nullptr ? player->ControlKind : 0;
}

void Actor::SendCockpitMessage() {
    Battle::IUnit* hud = ISystem::GetInstance()->GetUnit(kUnitHud);
    // Without a HUD unit the record is not even built.
    if (hud == nullptr) return;
    CockpitRecord record;
    MakeCockpitRecord(&record);
    hud->Receive(CockpitRecordMessage(record));
}

// ---- Damage scale, hit shake and vibration ----

void Actor::ApplyMoveDamageScale() {
    const ActorFields& f = fields_;
    int32_t scale = kFixedOne;
    if ((GetBoxAttribute() & 0x40) != 0) {
        const bool selectorMove =
            f.currentMoveRecord != nullptr && f.currentMoveRecord->selector == 1;
        // The bonus grows over the part of the gauge above 200. With a maximum of 1000 and a level
        // of 600 the scale is 1 + 400 / 800 / 2 = 1.25; a full gauge gives 1.5.
        const float span = FixedToFloat(f.levelGaugeMax) - 200.0f;
        // A level gauge whose maximum does not pass 200 gives no bonus.
        if (!(f.charaId == 8 && IsLaterRegulationFrom(f.regulation, 5) && selectorMove) &&
            span > 0.0f)
            scale = FloatToFixed(1.0f + (FixedToFloat(f.levelGauge) - 200.0f) / span / 2.0f);
    }
    // Written on every call, so a move without the bonus puts the scale back to 1.0 instead of
    // keeping the last move's.
    SetScaleA(scale);
    SetAuxValue2(0);
}

void Actor::UpdateHitShake(int32_t) {
    MemberFields& m = fields_.members;
    // Cleared before the early returns so no old offset stays on the model. At time scale 0 the
    // side is not flipped either.
    m.shakeOffset = 0.0f;
    if (ISystem::GetInstance()->GetTimeScale() == 0) return;
    float c = 0.0f;
    float b = 1.0f;
    if (IsShakeTimerActive()) {
        c = FixedToFloat(std::max(GetShakeTimerRemaining(), 0));
        // A peak of at least 1.0 keeps the division below from hitting zero.
        b = std::max(FixedToFloat(GetShakeTimerPeak()), 1.0f);
    } else if (m.quiver != 0) {
        c = 0.5f;
    } else {
        return;
    }
    // A quarter sine wave eases the shake out: 0.025 with the timer at its peak, about 0.0177 at
    // half of it, 0 at the end. The quiver's 0.5 / 1.0 also gives 0.0177.
    const float offset = 0.025f * EmSin(c / b * 1.57079632679f);
    m.shakeOffset = m.shakeToggle != 0 ? -offset : offset;
    m.shakeToggle = m.shakeToggle != 0 ? 0 : 1;
}

void Actor::SetVibration(float from, float to, float frames) {
    VibrationRamp ramp;
    SetVibrationRamp(ramp, from, to, frames);
    fields_.vibrationFrom = ramp.vibrationFrom;
    fields_.vibrationTo = ramp.vibrationTo;
    fields_.vibrationTime = ramp.vibrationTime;
    fields_.vibrationDuration = ramp.vibrationDuration;
}

void Actor::ClearVibration() {
    fields_.vibrationFrom = fields_.vibrationTo = 0.0f;
    fields_.vibrationTime = fields_.vibrationDuration = 0.0f;
}

// ---- Execution phase: facing lock and the moved test ----

void Actor::RememberDesiredSide() {
    // LockFacingOnGuardTurn compares against this copy, so it has to be taken before the desired
    // facing can change in the phase. The previous phase's lock is dropped here too.
    fields_.members.desiredSideAtFrameStart = fields_.desiredFacing;
    fields_.facingLock = 0;
}

void Actor::LockFacingOnGuardTurn() {
    // Relies on RememberDesiredSide, RememberPosition and MarkMoved having run for this phase. It
    // only sets the lock and never clears it.
    ActorFields& f = fields_;
    if (IsLaterRegulationFrom(f.regulation, 5) && f.members.movedThisFrame != 0 &&
        f.desiredFacing != f.members.desiredSideAtFrameStart &&
        f.stateKind == ToInt(StateKind::StandGuard) && f.hitAttackId != 0)
        f.facingLock = 1;
}

void Actor::RememberPosition() {
    std::copy(position_, position_ + 4, fields_.members.previousPosition);
}

void Actor::MarkMoved() {
    // An exact comparison of x, y and z with the copy from RememberPosition: the smallest change
    // counts, but moving away and back does not. The fourth component is ignored.
    const float* before = fields_.members.previousPosition;
    fields_.members.movedThisFrame =
        position_[0] != before[0] || position_[1] != before[1] || position_[2] != before[2];
}

void Actor::ClampToBounds(float limit) {
    // Only x is limited. `limit` must not be negative, or the clamp bounds would cross.
    float p[4] = {std::clamp(position_[0], -limit, limit), position_[1], position_[2],
                  position_[3]};
    SetPosition(p);
}

void Actor::UpdateGroundPoint() {
    float* g = fields_.groundPoint;
    // x and z follow the centre of the body bounds while the height stays that of the root
    // position.
    g[0] = fields_.look.bodyBoundsCentre[0];
    g[1] = position_[1];
    g[2] = fields_.look.bodyBoundsCentre[2];
    g[3] = 1.0f;
}

void Actor::UpdateRootTransform() {
    ActorFields& f = fields_;
    // The first twelve floats take over the facing rotation; the last four hold the translation,
    // which is the position plus reference vector 0. The facing matrix must therefore be current
    // before this runs.
    std::copy(f.facingMatrix, f.facingMatrix + 12, f.charaWorldMatrix);
    for (int k = 0; k < 3; ++k)
        f.charaWorldMatrix[12 + k] = position_[k] + f.referenceVectors[0][k];
    f.charaWorldMatrix[15] = 1.0f;
}

// ---- Afterimages, gimmick nodes, node-switch groups ----

void Actor::UpdateAfterimages() {
    ActorFields& f = fields_;
    // Leaving here keeps the pulse request and the new-action mark pending until the stop ends.
    if (IsStopTimerActive()) return;
    // A request turns into a pulse that lasts one call: the next one without a new request sets it
    // back to 0.
    if (f.afterimagePulseRequest != 0) {
        f.afterimagePulse = 1;
        f.afterimagePulseRequest = 0;
    } else {
        f.afterimagePulse = 0;
    }
    for (Afterimage* afterimage : f.afterimages)
        if (afterimage != nullptr) afterimage->Step(f.afterimageNewAction);
    // Cleared after the loop so that every afterimage sees the same mark.
    f.afterimageNewAction = 0;
}

void Actor::SetGimmickNodeState(int32_t index, int32_t value) {
    ActorFields& f = fields_;
    if (index < 0 || index >= kGimmickNodeCount) return;
    if ((f.charaId == 6 || f.charaId == 33) && f.actionVariantSet == 1 && index == 0) value = 0;
    // Node 4 + n follows stock n: with stock 1 empty, node 5 is forced to -1, hidden, whatever was
    // asked for.
    if (f.charaId == 9 && index >= 4 && GetItemStock(index - 4) == 0) value = -1;
    // This only forces the node to show; with an empty stock the caller's value stands.
    if (f.charaId == 28 && index == 0 && GetItemStock(0) != 0) value = 0;
    SetPoseVisibility(f.gimmickNodeIndex[index], value);
    SetShadowVisibility(f.gimmickShadowNodeIndex[index], value);
    // Keeps the value after the overrides above, not the one requested.
    f.gimmickNodeState[index] = value;
}

bool Actor::AdvanceNodeSwitchGroup(int32_t group) {
    if (group < 0 || group >= kNodeSwitchGroupCount) return false;
    NodeSwitchGroup& g = fields_.nodeSwitchGroups[group];
    const int32_t count = std::min(g.count, 3);
    // With three nodes and `current` at -1, three calls show nodes 0, 1 and 2 in turn. The fourth
    // hides node 2, shows nothing and still returns true; the fifth returns false.
    if (g.current >= count) return false;
    if (g.current >= 0) SetPoseVisibility(g.nodes[g.current], -1);
    ++g.current;
    if (g.current >= 0 && g.current < count) SetPoseVisibility(g.nodes[g.current], 0);
    return true;
}

// ---- Secondary motion step, colour fade, special look ----

void Actor::SecondaryStep(int32_t dt) {
    ActorFields& f = fields_;
    const int32_t cap = 2 * kFixedOne;
    const int32_t s = std::min(dt, cap);
    switch (f.secondaryState) {
        case 0:
            // State 0 starts the motion and marks a settle as pending, which LookSelection reports
            // as bits 12.
            f.secondaryState = 2;
            f.members.secondaryStep = s;
            f.members.secondaryReset = 1;
            break;
        case 1:
            f.secondaryState = 2;
            // This state ignores dt and takes the system time scale times the fighter's own, under
            // the same cap of 2.0, then passes on to state 2.
            f.members.secondaryStep =
                std::min(FixedMul(ISystem::GetInstance()->GetTimeScale(), f.timeScale), cap);
            break;
        case 2:
            // The step drops to 0 only when both stop tests hold; with just one of them true the
            // motion still advances.
            f.members.secondaryStep = IsStopTimerActive() && WasStopTimerActive() ? 0 : s;
            break;
        default:
            break;
    }
}

void Actor::CopyColourFade() {
    ActorFields& f = fields_;
    const auto* source =
        CachedCast<const IColourFadeSource>(ISystem::GetInstance()->GetUnit(kUnitVfx));
    const bool active = source != nullptr && source->GetColourFade(f.playerIndex, f.colourFade);
    f.members.colourFadeActive = active ? 1 : 0;
    // Zeroes the record whenever there is no active fade, so earlier values do not linger.
    if (!active) std::fill(std::begin(f.colourFade), std::end(f.colourFade), 0.0f);
}

void Actor::ClearTint() {
    fields_.events.lookRate = 0.0f;
    fields_.events.lookScripted = 0;
}

// ---- Commands, look selection, animators ----

void Actor::MoveInputCheck() {
    ActorFields& f = fields_;
    ISystem* system = ISystem::GetInstance();
    // Once the flag is 1 this check leaves it alone. It also keeps its value without a move
    // record, while the side's time is stopped, or in slow motion.
    if (f.moveInputFlag == 1 || f.currentMoveRecord == nullptr ||
        system->GetSideTimeScale(f.playerIndex) <= 0 || system->IsSlowMotion())
        return;
    // Disabled input or a missing recognizer counts as the move's input not being held.
    if (f.inputEnabled == 0 || f.commandRecognizer == nullptr) {
        f.moveInputFlag = 1;
        return;
    }
    f.moveInputFlag = f.commandRecognizer->IsNotHeld(
                          f.currentMove, static_cast<uint16_t>(f.state.currentCancelExtra)) != 0
                          ? 1
                          : 0;
}

int32_t Actor::LookSelection() const {
    const ActorFields& f = fields_;
    const uint32_t flags2 = GetScriptFlags2();
    int32_t bits = 0;
    const int32_t kind = f.stateKind;
    if (kind >= 0 && kind <= 15) {
        bits = 3;
    } else if (kind == 16 || kind == 22) {
        bits = 2;
    } else if (kind == 21 || kind == 23) {
        bits = 12;
    } else if (kind == 20) {
        bits = IsDizzy() ? 0 : 2;
    } else {
        // Other kinds take their bits from the script: flag bit 2 becomes bit 0 and flag bit 0
        // becomes bit 1, so flags of 5 give 3.
        bits = static_cast<int32_t>(((flags2 >> 2) & 1u) | ((flags2 & 1u) << 1));
    }
    // The script's two masks come after the kind's choice and so override it. Kind 5 with flags of
    // 8 and a pending settle goes 3, then 2, then 14.
    if ((flags2 & 8u) != 0) bits &= ~1;
    if ((flags2 & 2u) != 0) bits &= ~2;
    if (f.members.secondaryReset != 0) bits |= 12;
    return bits;
}

void Actor::DispatchActionEventsFor() {
    Action::DispatchActionEvents(this);
}

void Actor::AdvanceBodyAnimator() {
    ActorFields& f = fields_;
    f.members.playsThrowerScript = f.heldInThrow != 0 && f.throwOwnScript == 0;
    // With no current animator the ring stays put, so calling this again before a new one is set
    // does not skip a slot or lose the previous index.
    if (f.currentBodyAnimator == nullptr) return;
    f.members.previousBodyAnimatorIndex = f.members.bodyAnimatorIndex;
    f.members.bodyAnimatorIndex = (f.members.bodyAnimatorIndex + 1) % 3;
    f.currentBodyAnimator = nullptr;
}

// ---- Boxes and recovery ----

void Actor::SaveBoxesAsPrevious() {
    ActorFields& f = fields_;
    // Has to run before the new hurt quads are written, or the previous ones would equal the
    // current.
    std::copy(std::begin(f.hurtQuads1), std::end(f.hurtQuads1), f.previousHurtQuads1);
    std::copy(std::begin(f.hurtQuads2), std::end(f.hurtQuads2), f.previousHurtQuads2);
    std::copy(std::begin(f.hurtQuads3), std::end(f.hurtQuads3), f.previousHurtQuads3);
}

void Actor::SavePushBoxesAsPrevious() {
    std::copy(std::begin(fields_.pushQuads), std::end(fields_.pushQuads),
              fields_.previousPushQuads);
}

bool Actor::CanBreakThrow() const {
    const ActorFields& f = fields_;
    // No break is possible while the state time is still zero.
    if (f.state.stateTime == 0) return false;
    switch (f.hit.kindAtHit) {
        case 0:
        case 1:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 14:
        case 15:
        case 20:
        case 22:
            // Not when the hit found the fighter dizzy.
            return f.hit.paramAtHit >= 0;
        case 16:
            // Kind 16 goes by its own ready word instead of paramAtHit.
            return f.hit.throwBreakReady != 0;
        default:
            return false;
    }
}

bool Actor::ResetRecoveryTime() {
    const int32_t posture = GetEndPosture();
    // A dizzy fighter or an end posture of 3 to 5 keeps its recovery time and hit record flags;
    // false tells the caller nothing was reset.
    if (IsDizzy() || (posture >= 3 && posture <= 5)) return false;
    fields_.recoveryTime = 0;
    fields_.hitRecordFlags = 0;
    return true;
}

}  // namespace Prelk::Game::Battle::Chara
