// The fighter's per-frame steps that the fighter unit runs in its tasks: the collision
// preparation (timers, hit shake, floor, gauge regeneration by the set-up modes, recovery time,
// per-fighter command-state bits), the post-state step (frames until the fighter may act), the
// command step, the timed step (end report, script-driven facing, sweeps of unmarked script
// entries), and the floor, camera-focus and throw-attachment steps.
//
// Per-fighter cases by id: 24 (command-state bit 0 while no projectile of kind 1 is active),
// 25 (fighting style from the recogniser), 28 (bit 1 cleared), 30, 35 and 36 (bits by the first
// timed gauge).
#include <algorithm>
#include <cmath>

#include "battle/action/engine.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/command/command.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/fighter/actor/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr int32_t kSettingSuperRate = 31;
constexpr int32_t kSettingLevelRate = 34;
constexpr int32_t kGaugeModeRegain = 8;
constexpr int32_t kRecoveryTimeCap = 30000 * kFixedOne;
constexpr int32_t kFramesUnknown = 1000;
constexpr float kHalfPi = 1.57079632679f;

int32_t FixedMul(int32_t a, int32_t b) {
    const int64_t p = (static_cast<int64_t>(a) * b) >> 16;
    return static_cast<int32_t>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
}

int32_t CountDown(int32_t value, int32_t step) {
    return static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(value) - step, 0));
}

int32_t PartOrZero(int32_t part) {
    return part >= 0 && part < kPartCount ? part : 0;
}

// Frames until a body at height y with velocity v and acceleration a (per frame) comes down to
// height 0: the larger root of y + v t + a t^2 / 2 = 0; without acceleration or without a real
// root the answer is "cannot tell" (1000).
int32_t FramesToGround(float y, float v, float a) {
    if (a == 0.0f) return kFramesUnknown;
    const float discriminant = v * v - 2.0f * a * y;
    if (!(discriminant >= 0.0f)) return kFramesUnknown;
    const float root = std::sqrt(discriminant);
    const float t = std::max((-v + root) / a, (-v - root) / a);
    if (!(t < static_cast<float>(kFramesUnknown))) return kFramesUnknown;
    return static_cast<int32_t>(t);
}

}  // namespace

// ---- Collision preparation ----

void Actor::PrepareCollision() {
    ActorFields& f = fields_;
    ISystem* system = ISystem::GetInstance();
    const int32_t t = GetTimeStep(this, 0);
    const int32_t global = system->GetSideTimeScale(-1);
    // 1.
    f.stateJustEntered = 0;
    f.gimmickChangedBefore = f.gimmickChanged;
    f.gimmickChanged = 0;
    // 2. The stop (hit stop) and shake timers run here, every frame, so a hit stop also ends for
    // a fighter whose timed step waits for it.
    Action::TickStopTimer(this, t);
    Action::TickShakeTimer(this, t);
    UpdateHitShake(t);
    // 3.
    UpdateFloorHeight();
    // 4.
    if (system->IsFighting()) {
        VitalityStep(global);
        SuperGaugeStep(global);
        LevelGaugeStep(global);
        UpdateStun(global);
        ItemStep(global);
    }
    // 5.
    if (!system->IsSlowMotion()) {
        UpdateTimedGaugeA(global);
        UpdateTimedGaugeB(global);
    }
    UpdateTimedGaugeC(global);
    // 6.
    if (!IsStopTimerActive()) {
        const int32_t kind = f.stateKind;
        const bool reacting =
            (kind >= ToInt(StateKind::GetUp) && kind <= ToInt(StateKind::AirHit)) ||
            (kind == ToInt(StateKind::Landing) &&
             f.previousStateKind == ToInt(StateKind::HitStun) && f.state.hasControl == 0);
        if (!(reacting && ResetRecoveryTime()))
            f.recoveryTime = static_cast<int32_t>(
                std::min<int64_t>(static_cast<int64_t>(f.recoveryTime) + t, kRecoveryTimeCap));
        f.state.landingRecovery = CountDown(f.state.landingRecovery, t);
    }
    // 7.
    CommandStateStep();
}

void Actor::VitalityStep(int32_t t) {
    ActorFields& f = fields_;
    const bool free = f.stateKind >= 0 && f.stateKind <= ToInt(StateKind::Move);
    if (free) f.damageDelay = CountDown(f.damageDelay, t);
    UpdateVitalitySetting(t);
    UpdateRecoverableSetting(t);
    // Half a point a frame back up to the recoverable mark.
    if (free && f.damageDelay == 0) AddVitality(t / 2, kGaugeHealToMark);
}

void Actor::SuperGaugeStep(int32_t t) {
    ActorFields& f = fields_;
    f.superRegainDelay = CountDown(f.superRegainDelay, t);
    const int32_t mode = GaugeSetupValue(kSetupSuperMode);
    if (mode == kGaugeModeEmpty) {
        f.superGauge = 0;
        return;
    }
    if (mode == kGaugeModeFull) {
        f.superGauge = f.superGaugeMax;
        return;
    }
    int32_t base = IntToFixed(GaugeSetupValue(kSettingSuperRate)) / 60;
    if (mode == kGaugeModeRegain && f.superRegainDelay == 0) base += f.superGaugeMax / 100;
    const int32_t g = FixedMul(base, t);
    if (g > 0) AddSuperGauge(g, kGaugeNoDelay, 0);
    if (g < 0) SubSuperGauge(-g, kGaugeNoDelay);
}

void Actor::LevelGaugeStep(int32_t t) {
    ActorFields& f = fields_;
    f.levelRegainDelay = CountDown(f.levelRegainDelay, t);
    const int32_t mode = GaugeSetupValue(kSetupLevelMode);
    if (mode == kGaugeModeEmpty) {
        f.levelGauge = 0;
        return;
    }
    if (mode == kGaugeModeFull) {
        f.levelGauge = f.levelGaugeMax;
        return;
    }
    int32_t base = IntToFixed(GaugeSetupValue(kSettingLevelRate)) / 60;
    if (mode == kGaugeModeRegain && f.levelRegainDelay == 0) base += f.levelGaugeMax / 100;
    const int32_t g = FixedMul(base, t);
    if (g > 0) AddLevelGauge(g, kGaugeNoDelay);
    if (g < 0) SubLevelGauge(-g, 0);
}

void Actor::ItemStep(int32_t t) {
    ActorFields& f = fields_;
    f.members.itemRegainDelay = CountDown(f.members.itemRegainDelay, t);
    if (f.members.itemRegainDelay != 0) return;
    for (int i = 0; i < 2; ++i)
        f.itemValue[i] = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(f.itemValue[i]) + t, f.itemValue2[i]));
}

void Actor::CommandStateStep() {
    ActorFields& f = fields_;
    switch (f.charaId) {
        case 24: {
            // Cleared while one of the player's projectiles of kind 1 is active.
            SetCommandStateBits(1);
            const auto* effects = CachedCast<const IProjectileStateSource>(
                ISystem::GetInstance()->GetUnit(kUnitEffect));
            if (effects != nullptr && effects->HasActiveProjectile(f.playerIndex, 1))
                ClearCommandStateBits(1);
            break;
        }
        case 28:
            ClearCommandStateBits(2);
            break;
        case 30:
            if (f.timedGaugeA == 0) {
                SetCommandStateBits(1);
                ClearCommandStateBits(2);
            } else {
                ClearCommandStateBits(1);
                SetCommandStateBits(2);
            }
            break;
        case 35:
        case 36:
            if (f.timedGaugeA == 0) {
                SetCommandStateBits(1);
            } else {
                ClearCommandStateBits(1);
            }
            break;
        default:
            break;
    }
}

// ---- Post-state and command steps ----

void Actor::PostStateStep() {
    ActorFields& f = fields_;
    Action::IEngine* engine = CurrentEngine();
    if (engine == nullptr) return;
    const int32_t step = GetTimeStep(this, 0);
    const int32_t posture = GetPostureClass(engine->GetActionFlags());
    int32_t frames = 0;
    if (posture == 2) {
        frames = FramesToGround(position_[1] - f.floorHeight, physics_.velocity[1],
                                physics_.acceleration[1]);
    } else if (posture >= 3 && posture <= 5) {
        frames = kFramesUnknown;
    } else {
        frames = step > 0 ? engine->CountUpdatesToPhase3(step, -1) : 0;
        const bool stunned =
            f.stateKind == ToInt(StateKind::HitStun) || f.stateKind == ToInt(StateKind::GuardStun);
        if (stunned && f.queuedMove == nullptr && IsStopTimerActive())
            frames +=
                FixedMul(GetStopTimerRemaining(), ISystem::GetInstance()->GetSideTimeScale(-1)) >>
                16;
    }
    // Frames until the playing action lets the fighter act: none while it has control (the
    // idle, walk and guard loops never reach an end phase, and the fighter leaves them at
    // will); else the frames counted above. The action's length is not added: a fighter that
    // can act must read 0, which the computer's recovery-timed decisions wait for.
    f.recoveryLeft = f.state.hasControl != 0 ? 0 : IntToFixed(static_cast<int16_t>(frames));
    // Just back in control near the end of a reaction: the reversal list is armed.
    const bool reaction =
        f.stateKind >= ToInt(StateKind::GetUp) && f.stateKind <= ToInt(StateKind::GuardStun);
    if (f.recoveryTime < kFixedOne && step > 0 && !IsInThrowHold() && reaction && frames < 4)
        SetCommandMode(4, 0);
}

void Actor::CommandStep() {
    ActorFields& f = fields_;
    if (f.commandRecognizer == nullptr) return;
    RecognizeMove();
    MoveInputCheck();
    if (f.charaId == 25 && f.inputEnabled != 0)
        f.actionVariantSetDefault =
            f.commandRecognizer->SelectByTripleButton(f.actionVariantSetDefault);
}

// ---- Timed step ----

void Actor::TimedStep(int32_t) {
    ActorFields& f = fields_;
    if (Action::IEngine* engine = CurrentEngine()) {
        if ((engine->GetStatus() & Action::kStatusPhase3) != 0) f.actionEnded = 1;
        const uint32_t flags = GetScriptFlags();
        f.turnPending = (flags >> 6) & 1u;
        if ((flags & (1u << 7)) != 0 && f.desiredFacing != GetInputFacing())
            SetFacing(f.desiredFacing);
        if ((flags & (1u << 8)) == 0) {
            f.turnLatch = 1;
        } else if (f.turnLatch != 0) {
            // One turn per rising edge of the bit.
            SetFacing(1 - f.facing);
            f.turnLatch = 0;
        }
        f.state.facingInvertOnEntry = (flags >> 22) & 1u;
    }
    SweepScriptEntries();
    float* euler = f.members.facingEuler;
    euler[0] = euler[2] = euler[3] = 0.0f;
    euler[1] = ((f.facing ^ f.turnPending) & 1) == 1 ? kHalfPi : -kHalfPi;
}

// ---- Floor, camera focus, throw attachment ----

void Actor::UpdateFloorHeight() {
    ActorFields& f = fields_;
    if (IsStopTimerActive()) return;
    RefreshPartPositions(1u << kPartCentre);
    const auto* stage =
        CachedCast<const IStageFloorSource>(ISystem::GetInstance()->GetUnit(kUnitStage));
    f.floorHeight = stage != nullptr ? stage->GetFloorHeight(f.partPositions[kPartCentre]) : 0.0f;
}

void Actor::UpdateCameraFocusPoint() {
    float* focus = fields_.cameraFocusPoint;
    const float* centre = fields_.partPositions[kPartCentre];
    // The first point after a reset snaps; later ones follow by 30 percent a frame.
    const float k = focus[3] == 0.0f ? 1.0f : 0.3f;
    for (int c = 0; c < 3; ++c) focus[c] += (centre[c] - focus[c]) * k;
    focus[3] = 1.0f;
}

void Actor::AttachToThrow() {
    ActorFields& f = fields_;
    RefreshPartPositions(1u << kPartLanding);
    float p[4] = {position_[0], position_[1], position_[2], position_[3]};
    const float landing = f.partPositions[kPartLanding][1];
    if (landing <= f.floorHeight && p[1] < f.floorHeight) p[1] += f.floorHeight - landing;
    SetPosition(p);
    const Actor* other = GetOpponent();
    if (other == nullptr) return;
    const bool follows = (f.heldInThrow != 0 && !other->HasThrowTarget()) ||
                         (f.holdingThrow != 0 && HasThrowTarget());
    if (follows && f.stateKind == ToInt(StateKind::ScriptedAction)) {
        const float* q = other->GetPosition();
        const float to[4] = {q[0], q[1], q[2], q[3]};
        SetPosition(to);
    }
    std::copy(position_, position_ + 4, p);
    if (HasThrowTarget()) {
        // Parts outside the table are part 0; each side's part is mirrored by its own facing.
        const int32_t own = PartOrZero(GetFacingPart(PartOrZero(f.throwTarget[1])));
        const int32_t theirs = PartOrZero(other->GetFacingPart(PartOrZero(f.throwTarget[2])));
        if (own < 32) RefreshPartPositions(1u << own);
        const float* a = f.partPositions[own];
        const float* b = other->GetPartPosition(theirs);
        for (int c = 0; c < 3; ++c)
            if ((f.throwTarget[0] & (1 << c)) != 0) p[c] += b[c] - a[c];
    } else {
        p[2] = 0.0f;
    }
    SetPosition(p);
}

}  // namespace Prelk::Game::Battle::Chara
