// Reaction kinds 17 to 23: dizzy, knock-down, down, get-up, hit stun, guard stun and air hit,
// with the command checks that belong to them (guard on an arriving hit, quick rise, delayed
// wake-up), the ground push and the air launch of a reaction, and the dizzy mashing.
//
// Per-fighter cases by id: 28 raises command-state bit 1 when it asks for a quick rise.
#include <algorithm>
#include <cstring>

#include "battle/action/action_file.h"
#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/command/command.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr int32_t kStand = ToInt(StateKind::Stand);
constexpr int32_t kStandGuard = ToInt(StateKind::StandGuard);
constexpr int32_t kCrouchGuard = ToInt(StateKind::CrouchGuard);
constexpr int32_t kKnockDown = ToInt(StateKind::KnockDown);
constexpr int32_t kDown = ToInt(StateKind::Down);
constexpr int32_t kGetUp = ToInt(StateKind::GetUp);
constexpr int32_t kGuardStun = ToInt(StateKind::GuardStun);

// Movement-kind masks of the recogniser's GetMoveCommand.
constexpr uint32_t kGuardByHoldingBack = 0x600;     // kinds 9 and 10
constexpr uint32_t kAutomaticGuard = 0x1800;        // kinds 11 and 12
constexpr uint32_t kQuickRiseCommand = 0x2000;      // kind 13
constexpr uint32_t kDelayedWakeUpCommand = 0x4000;  // kind 14

// Common actions and numbers of the reactions.
constexpr int32_t kDizzyAction = 48;
constexpr int32_t kDizzyEndAction = 49;
constexpr int32_t kGetUpAction = 34;  // 35 from lying face down; +2 while dizzy
constexpr int32_t kKnockDownActionBase = 26;
constexpr int32_t kDownActionOffset = 29;  // lying posture p plays p + 29
constexpr int32_t kQuickRiseVoice = 23;
constexpr int32_t kDownFramesWithoutTable = 20;
constexpr int32_t kDelayedWakeUpFrames = 11;
constexpr int32_t kStunFloorEffect = 128;
constexpr float kStunFloorHeight = 0.3f;

// Game manager statistics and scoring events.
constexpr int32_t kStatisticGuardStun = 6;
constexpr int32_t kStatisticDown = 38;
constexpr int32_t kStatisticOpponentDown = 39;
constexpr int32_t kEventQuickRise = 3;
constexpr int32_t kEventDelayedWakeUp = 6;
// The player setting whose value 2 keeps quick rises out of the scoring.
constexpr int32_t kSettingQuickRiseNotice = 8;

// Physics operation words: set velocity and acceleration (x, y, z); then arm x of both to take
// 0 when the velocity turns, so a push stops where it ends.
constexpr uint32_t kOpsSetAll = 0x01110111;
constexpr uint32_t kOpsStopOnTurn = 0x00060006;

// Dizzy mashing: each new input speeds the dizzy action by 0.5 up to 2.5; without input it
// slows by 0.1 a frame back to 1.0.
constexpr float kMashStep = 0.5f;
constexpr float kMashMaximum = 2.5f;
constexpr float kMashDecay = 0.1f;

IGameManager* Manager() {
    return ISystem::GetInstance()->GetGameManager();
}

bool IsHumanControlled(int32_t side) {
    ISystem* system = ISystem::GetInstance();
    return !ISystem::IsInGroup(system->GetComputerSides(), side);
}

int32_t PostureOf(const Actor& actor) {
    const Action::IEngine* engine = actor.GetEngine();
    return engine != nullptr ? GetPostureClass(engine->GetActionFlags()) : 0;
}

// The applied entry, or false without a hit table.
bool ReadAppliedEntry(const Actor& actor, Action::HitReactionEntry* entry) {
    const StateFields& s = actor.Fields().state;
    if (s.hitTable == nullptr || s.appliedHitEntry == nullptr) return false;
    std::memcpy(entry, s.appliedHitEntry, sizeof *entry);
    return true;
}

void ClearHurtMasks(Actor& actor) {
    int32_t* masks = actor.Fields().collisionMasks;
    masks[1] = masks[2] = masks[3] = 0;
}

// ---- Dizzy ----

void DizzyEnter(Actor& actor) {
    actor.ClearCommandMode();
    actor.SetControl(0);
    actor.StartCommonAction(kDizzyAction);
    actor.SetDizzyPhase(2);
    actor.Fields().state.stateStep = 0;
    actor.EndCombo();
}

int32_t DizzyUpdate(Actor& actor) {
    ActorFields& f = actor.Fields();
    if (f.state.stateStep == 0) {
        actor.SetDizzyPhase(3);
        if (ISystem::GetInstance()->IsFighting() && f.dizzyTime > 0) return 0;
        actor.StopOwnEffects();
        actor.SetDizzyPhase(4);
        actor.StartCommonAction(kDizzyEndAction);
        f.state.stateStep = 1;
        if (Actor* opponent = actor.GetOpponent()) opponent->PostSoundMessage(2, 0);
        return 0;
    }
    if (f.state.stateStep == 1 && actor.HasActionEnded()) {
        actor.SetState(kStand, 0);
        return 1;
    }
    return 0;
}

// Mashing drains the dizzy time faster and plays the dizzy action faster.
void DizzyMaskHook(Actor& actor) {
    ActorFields& f = actor.Fields();
    Action::IEngine* engine = actor.GetEngine();
    if (engine == nullptr) return;
    if (f.state.stateStep == 1) {
        engine->SetSpeed(kFixedOne);
        return;
    }
    if (f.state.stateStep != 0) return;
    float e = FixedToFloat(engine->GetSpeed());
    const int32_t m = f.commandRecognizer != nullptr ? f.commandRecognizer->CountNewInputs() : 0;
    if (m >= 1) {
        e = std::min(e + kMashStep * static_cast<float>(m), kMashMaximum);
    } else {
        e = std::max(e - kMashDecay, 1.0f);
    }
    const float scale = ISystem::GetInstance()->GetSideTimeScaleFloat(f.playerIndex);
    const auto drain =
        static_cast<int32_t>((std::max(e - 1.0f, 0.0f) * 4.0f + 1.0f) * scale * 65536.0f);
    f.dizzyTime = std::max(f.dizzyTime - drain, 0);
    engine->SetSpeed(FloatToFixed(e));
}

// ---- Knock-down, down, get-up ----

void KnockDownEnter(Actor& actor) {
    ActorFields& f = actor.Fields();
    const int32_t p = PostureOf(actor);
    actor.ClearCommandMode();
    actor.SetControl(0);
    Action::Physics* physics = actor.GetPhysics();
    float velocity[4];
    float acceleration[4];
    std::copy(std::begin(physics->velocity), std::end(physics->velocity), velocity);
    std::copy(std::begin(physics->acceleration), std::end(physics->acceleration), acceleration);
    actor.StartCommonAction(f.nextActionId);
    f.transitionMark = 1;
    Action::IEngine* engine = actor.GetEngine();
    if ((p == 5 || f.previousStateKind == ToInt(StateKind::AirHit)) && engine != nullptr) {
        // The fall turns into a slide along the floor that stops after the action's slide
        // length; the vertical share of the fall shortens it.
        float vx = velocity[0];
        const float sum = std::abs(vx) + std::abs(velocity[1]);
        if (sum != 0.0f) vx = vx * std::abs(vx) / sum;
        const int32_t g = GetSlideLength(engine->GetActionFlags());
        physics->velocity[0] = g > 0 ? vx : 0.0f;
        physics->velocity[1] = 0.0f;
        physics->velocity[2] = velocity[2];
        physics->acceleration[0] = g > 0 ? -vx / static_cast<float>(g) : 0.0f;
        physics->acceleration[1] = 0.0f;
        physics->acceleration[2] = acceleration[2];
    }
    actor.EndCombo();
    actor.StopOwnEffects();
    f.state.quickRiseTried = 0;
}

int32_t KnockDownUpdate(Actor& actor) {
    ActorFields& f = actor.Fields();
    const int32_t p = PostureOf(actor);
    const int32_t frame = f.state.stateTime >> 16;
    if (frame >= 1 && frame <= 6) {
        if (actor.CheckQuickRiseCommand()) {
            f.nextActionId = p == 4 ? kGetUpAction + 1 : kGetUpAction;
            actor.SetState(kGetUp, 1);
            if (ISystem::GetInstance()->GetPlayerSetting(f.playerIndex, kSettingQuickRiseNotice) !=
                2)
                if (IGameManager* manager = Manager())
                    manager->ReportEvent(f.playerIndex, kEventQuickRise);
            return 1;
        }
        if (actor.CheckDelayedWakeUpCommand()) f.delayedWakeUpRequested = 1;
    }
    if (!actor.HasActionEnded()) return 0;
    f.nextActionId = p == 3 || p == 4 ? kDownActionOffset + p : 0;
    actor.SetState(kDown, 0);
    return 1;
}

void DownEnter(Actor& actor) {
    ActorFields& f = actor.Fields();
    actor.StopOwnEffects();
    actor.ClearCommandMode();
    actor.SetControl(0);
    actor.StartCommonAction(f.nextActionId);
    Action::HitReactionEntry entry;
    int32_t d = ReadAppliedEntry(actor, &entry) ? entry.stunFrames : kDownFramesWithoutTable;
    if (f.delayedWakeUpRequested != 0) {
        f.delayedWakeUpRequested = 0;
        if (IGameManager* manager = Manager())
            manager->ReportEvent(f.playerIndex, kEventDelayedWakeUp);
        d += kDelayedWakeUpFrames;
    }
    f.downTime = IntToFixed(d);
    actor.EndCombo();
    if (IGameManager* manager = Manager()) {
        manager->AddRecord(f.playerIndex, kStatisticDown, 1, false);
        manager->AddRecord(f.opponentIndex, kStatisticOpponentDown, 1, false);
    }
    f.state.delayedWakeUpTried = 0;
}

int32_t DownUpdate(Actor& actor) {
    ActorFields& f = actor.Fields();
    // A knocked-out fighter stays down.
    if (f.knockedOut != 0) return 0;
    // The side's time alone counts: the fighter's own time scale does not hold it down.
    f.downTime -= ISystem::GetInstance()->GetSideTimeScale(f.playerIndex);
    f.downTime = std::max(f.downTime, 0);
    if (f.downTime > 0) return 0;
    const int32_t p = PostureOf(actor);
    f.nextActionId = kGetUpAction + (p == 3 || p == 4 ? p - 3 : 0);
    actor.SetState(kGetUp, 0);
    return 1;
}

// Down and air hit: a dizzy fighter on the ground or in the air cannot be hit or thrown.
void DownMaskHook(Actor& actor) {
    if (actor.IsDizzy()) ClearHurtMasks(actor);
}

void GetUpEnter(Actor& actor) {
    ActorFields& f = actor.Fields();
    actor.ClearCommandMode();
    actor.SetControl(0);
    int32_t a = f.nextActionId;
    if (actor.IsDizzy()) {
        actor.SetDizzyPhase(2);
        if (a == kGetUpAction || a == kGetUpAction + 1) a += 2;
    }
    actor.StartCommonAction(a);
    if ((f.stateParam & 1) != 0 && a == kGetUpAction) actor.PlayStateVoice(kQuickRiseVoice);
    actor.EndCombo();
}

// ---- Hit stun, guard stun, air hit ----

void StunEnter(Actor& actor) {
    ActorFields& f = actor.Fields();
    if (actor.IsDizzy()) actor.SetDizzyPhase(2);
    Action::HitReactionEntry entry;
    const bool hasEntry = ReadAppliedEntry(actor, &entry);
    const bool airborne = actor.IsAirborne(0);
    actor.ClearCommandMode();
    actor.SetControl(0);
    actor.StartCommonAction(f.nextActionId);
    const int32_t r = PostureOf(actor);
    if (r == 2) {
        f.state.stateStep = 1;
        if (hasEntry) actor.Launch(entry.launchVelocity, entry.launchAcceleration);
        f.state.airborneAtHit = airborne ? 1 : 0;
    } else {
        f.state.stateStep = 0;
        if (hasEntry) actor.PushGround(entry.stunFrames, entry.pushDistance);
    }
    f.stateParam = r;
}

void GuardStunEnter(Actor& actor) {
    StunEnter(actor);
    if (IGameManager* manager = Manager())
        manager->AddRecord(actor.Fields().playerIndex, kStatisticGuardStun, 1, false);
}

int32_t StunUpdate(Actor& actor) {
    ActorFields& f = actor.Fields();
    StateFields& s = f.state;
    const int32_t frame = s.stateTime >> 16;
    if (s.stateStep == 0) {
        // Dust at the feet every other pair of frames while a low part nears the floor.
        const int32_t before = s.previousStateTime >> 16;
        if (frame > before && (frame & 2) == 0 &&
            (actor.GetPartPosition(10)[1] < kStunFloorHeight ||
             actor.GetPartPosition(18)[1] < kStunFloorHeight)) {
            const int32_t facing = f.facing;
            const int32_t mirrored = f.mirrored;
            f.facing = 1 - facing;
            f.mirrored = f.facing == 1 ? 1 : 0;
            actor.RaiseEffectSignal(kStunFloorEffect, 0);
            f.facing = facing;
            f.mirrored = mirrored;
        }
        if (s.stateTime >= s.hitStunTime) {
            actor.StopOwnEffects();
            if (Action::IEngine* engine = actor.GetEngine()) engine->SetSpeed(kFixedOne);
            s.stateStep = 1;
        }
    }
    if (s.stateStep != 0 && s.stateStep != 1) return 0;
    const int32_t late = frame - (s.hitStunTime >> 16);
    if (late >= 1 && late <= 6 && actor.CheckDelayedWakeUpCommand()) f.delayedWakeUpRequested = 1;
    return actor.ReturnToNeutral() ? 1 : 0;
}

void AirHitEnter(Actor& actor) {
    ActorFields& f = actor.Fields();
    Action::HitReactionEntry entry;
    const bool hasEntry = ReadAppliedEntry(actor, &entry);
    f.state.airborneAtHit = actor.IsAirborne(0) ? 1 : 0;
    actor.ClearCommandMode();
    actor.SetControl(0);
    actor.StartCommonAction(f.nextActionId);
    // An air hit always comes with an entry; without one the fighter is not thrown anywhere.
    if (hasEntry) actor.Launch(entry.launchVelocity, entry.launchAcceleration);
    if (const auto* owner = dynamic_cast<const Action::Actor*>(HitOwnerOf(f.hit)))
        f.juggleLaunchAction = owner->GetCurrentAction();
}

int32_t AirHitUpdate(Actor& actor) {
    ActorFields& f = actor.Fields();
    if (f.landedThisFrame == 0) return 0;
    const Action::IEngine* engine = actor.GetEngine();
    f.nextActionId = kKnockDownActionBase +
                     (engine != nullptr ? GetKnockDownValue(engine->GetActionFlags()) : 0);
    actor.SetState(kKnockDown, 0);
    return 1;
}

}  // namespace

const StateHandlerRow kReactionHandlers[7] = {
    {&DizzyEnter, &DizzyUpdate, &DizzyMaskHook},   // 17 Dizzy
    {&KnockDownEnter, &KnockDownUpdate, nullptr},  // 18 KnockDown
    {&DownEnter, &DownUpdate, &DownMaskHook},      // 19 Down
    {&GetUpEnter, &FinishToStand, nullptr},        // 20 GetUp
    {&StunEnter, &StunUpdate, nullptr},            // 21 HitStun
    {&GuardStunEnter, &StunUpdate, nullptr},       // 22 GuardStun
    {&AirHitEnter, &AirHitUpdate, &DownMaskHook},  // 23 AirHit
};

// ---- Command checks ----

bool Actor::CheckGuardCommand() {
    ActorFields& f = fields_;
    if (f.inputEnabled == 0 || ISystem::GetInstance()->GetSideTimeScale(f.playerIndex) <= 0 ||
        IsInThrowHold() || f.knockedOut != 0 || IsDizzy() || !IsGuardAllowed() ||
        f.commandRecognizer == nullptr)
        return false;
    f.state.nextStateKind = -1;
    f.state.nextStateParam = 0;
    const bool inGuardStun = f.stateKind == kGuardStun;
    if (!inGuardStun && f.queuedMove != nullptr) return false;
    const int32_t result =
        f.commandRecognizer->GetMoveCommand(inGuardStun ? kAutomaticGuard : kGuardByHoldingBack);
    switch (result) {
        case Command::kMoveGuardStand:
        case Command::kMoveAutoGuardStand:
            f.state.nextStateKind = kStandGuard;
            return true;
        case Command::kMoveGuardCrouch:
        case Command::kMoveAutoGuardCrouch:
            f.state.nextStateKind = kCrouchGuard;
            return true;
        default:
            return false;
    }
}

bool Actor::CheckQuickRiseCommand() {
    ActorFields& f = fields_;
    if (f.queuedMove != nullptr || f.inputEnabled == 0 || ISystem::GetInstance()->IsSlowMotion() ||
        IsInThrowHold() || f.knockedOut != 0 || IsDizzy() || f.state.quickRiseAllowed == 0)
        return false;
    if (f.charaId == 28) SetCommandStateBits(2);
    // A computer-controlled fighter is asked once per knock-down.
    if (!IsHumanControlled(f.playerIndex)) {
        if (f.state.quickRiseTried != 0) return false;
        f.state.quickRiseTried = 1;
    }
    if (f.commandRecognizer == nullptr) return false;
    if (f.commandRecognizer->GetMoveCommand(kQuickRiseCommand) == Command::kMoveDownOrTwoButtons) {
        f.state.nextStateKind = kGetUp;
        f.state.nextStateParam = 1;
        return true;
    }
    f.state.nextStateKind = -1;
    f.state.nextStateParam = 0;
    return false;
}

bool Actor::CheckDelayedWakeUpCommand() {
    ActorFields& f = fields_;
    if (f.queuedMove != nullptr || f.inputEnabled == 0 || ISystem::GetInstance()->IsSlowMotion() ||
        f.knockedOut != 0 || IsDizzy() || f.state.delayedWakeUpAllowed == 0)
        return false;
    if (!IsHumanControlled(f.playerIndex)) {
        if (f.state.delayedWakeUpTried != 0) return false;
        f.state.delayedWakeUpTried = 1;
    }
    if (f.commandRecognizer == nullptr) return false;
    if (f.commandRecognizer->GetMoveCommand(kDelayedWakeUpCommand) == Command::kMoveTwoButtons) {
        f.state.nextStateKind = kDown;
        return true;
    }
    f.state.nextStateKind = -1;
    f.state.nextStateParam = 0;
    return false;
}

// ---- Push and launch ----

void Actor::PushGround(int32_t frames, float distance) {
    ActorFields& f = fields_;
    const int32_t n = std::max(frames, 1);
    // The push covers the distance in n frames and stops: v falls to 0 by a constant a.
    float v = 2.0f * distance / static_cast<float>(n);
    float a = -v / static_cast<float>(n);
    if (f.mirrored == 0) {
        v = -v;
        a = -a;
    }
    const float velocity[3] = {v, 0.0f, 0.0f};
    const float acceleration[3] = {a, 0.0f, 0.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // The sign is already the facing's: the physics does not mirror again.
    physics_.ApplyCommand(velocity, acceleration, kOpsSetAll, false);
    physics_.ApplyCommand(zero, zero, kOpsStopOnTurn, false);
    f.state.hitStunTime = IntToFixed(n);
    // The reaction action is played at the rate that makes it last exactly n frames.
    if (Action::IEngine* engine = GetEngine()) {
        const int64_t rate =
            (static_cast<int64_t>(engine->GetEndFrame()) << 16) / f.state.hitStunTime;
        engine->SetSpeed(static_cast<int32_t>(std::clamp<int64_t>(rate, 0, INT32_MAX)));
    }
}

bool Actor::Launch(const float* velocity, const float* acceleration) {
    ActorFields& f = fields_;
    float v[3] = {velocity[0], velocity[1], velocity[2]};
    float a[3] = {acceleration[0], acceleration[1], acceleration[2]};
    if (f.mirrored == 0) {
        v[0] = -v[0];
        a[0] = -a[0];
    }
    physics_.ApplyCommand(v, a, kOpsSetAll, false);
    // A launch leaves the ground this frame even when the fighter touched it.
    if (f.landedThisFrame != 0 && v[1] > 0.0f) f.landedThisFrame = 0;
    return f.landedThisFrame != 0;
}

}  // namespace Prelk::Game::Battle::Chara
