// The fighter's script events: routing by category, the deferral of voices, sounds and signal
// 20 while a move starts, and the 33 fighter event kinds.
#include "battle/fighter/actor/chara_events.h"

#include <algorithm>
#include <cmath>

#include "battle/action/action_actor.h"
#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/command/command.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/view/camera_unit.h"
#include "battle/view/render_param.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Physics operation word that sets x and y of both the velocity and the acceleration.
constexpr uint32_t kSetVelocityAndAcceleration = 0x1110111;
// Common sounds a starting move holds back until its start-up is processed.
constexpr int32_t kDeferredSoundFirst = 138;
constexpr int32_t kDeferredSoundLast = 140;
constexpr int32_t kBreakThrowSound = 115;
constexpr int32_t kBreakThrowEffect = 35;
constexpr int32_t kBreakThrowFrames = 16;
constexpr int32_t kSetupThrowBreak = 9;  // 0 off, 2 automatic, others by input
constexpr int32_t kThrowBreakAutomatic = 2;
// Reported to the game manager for a break made by input; an automatic one goes unreported.
constexpr int32_t kBattleEventThrowBreak = 4;
// The basic command's walk kinds under the mask 0x60.
constexpr uint32_t kWalkKinds = 0x60;
constexpr int32_t kMoveForward = 5;
constexpr int32_t kMoveBackward = 6;
constexpr int32_t kOpenCollisionMask = 0x7777F;
// Counted in floats from the start of the block. The static_assert in BattleEvent ties it to the
// offset of Far, so a change of layout stops the build instead of writing another value.
constexpr int32_t kShadowMapFarIndex = 42;  // the float of shadow-map block 0 kind 8 sets
// Taken from a negative frame count before truncation, so that a fraction rounds away from zero:
// -20.5 becomes about -21.5 and counts as 21 frames once its sign is dropped.
constexpr float kTruncationStep = 0.9999999f;
constexpr int32_t kMaxActionId = 0x7FFF;
constexpr int32_t kVariantSetLimit = 1000;

using Args = const int32_t*;
using Handler = void (*)(Actor& fighter, Args a);

// Script arguments are whole numbers, so lengths and speeds come in thousandths: 1500 gives 1.5.
float PerMille(int32_t v) {
    return static_cast<float>(v) * 0.001f;
}
float Percent(int32_t v) {
    return static_cast<float>(v) * 0.01f;
}
// The low 16 bits as a signed whole number in 16.16.
int32_t Amount16(int32_t v) {
    // The upper half of the word is ignored: 0x10005 gives 5, and 0xFFFF gives -1.
    return IntToFixed(static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)));
}
// The amount of -v (the negation wraps as the script's 32-bit word does).
int32_t NegatedAmount16(int32_t v) {
    // Negating through unsigned keeps the lowest 32-bit value defined. An argument of -5 comes out
    // as 5 in 16.16, which the callers hand to functions that subtract.
    return Amount16(static_cast<int32_t>(0u - static_cast<uint32_t>(v)));
}
// a + b, at most `cap`, without overflowing on the way.
int32_t AddCapped(int32_t a, int32_t b, int32_t cap) {
    // The limit works upward only; a negative sum passes through unchanged.
    return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(a) + b, cap));
}
// Product of two 16.16 numbers. It needs 64 bits before the shift drops the extra 16 fraction
// bits: 0x8000 (0.5) times 0x20000 (2.0) gives 0x10000 (1.0).
int32_t MulFixed(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}
// Part p, or its mirror when the fighter is mirrored.
int32_t Mirror(const Actor& f, int32_t p) {
    return f.IsMirrored() != 0 ? f.GetMirroredPart(p) : p;
}
// Part 0 and numbers outside this range mean that the sound names no part. Each caller then
// chooses its own fallback: no position, or the fighter's centre.
bool IsSoundPart(int32_t p) {
    return p >= 1 && p <= 31;
}
float CentreX(const Actor& f) {
    return f.GetPartPosition(kPartCentre)[0];
}
float CentreY(const Actor& f) {
    return f.GetPartPosition(kPartCentre)[1];
}
// While this holds, a voice, one of the deferred sounds or the deferred signal is written to its
// field instead of being acted on. Each has a single slot, so a later one replaces an earlier one
// that is still waiting.
bool IsMovePending(const Actor& f) {
    return f.GetCurrentMoveRecord() != nullptr;
}

// Replaces the motion in x and y. Horizontal acceleration is zero, so the horizontal speed stays
// constant and callers can get it by dividing the distance by the number of frames.
void SetMotion(Actor& f, float vx, float vy, float ay) {
    const float velocity[3] = {vx, vy, 0.0f};
    const float acceleration[3] = {0.0f, ay, 0.0f};
    // The values are world directions already: no mirroring.
    f.GetPhysics()->ApplyCommand(velocity, acceleration, kSetVelocityAndAcceleration, false);
}

// The first physics record of action 5 (the jump): its vertical velocity and acceleration.
bool FindJumpPhysics(const Actor& f, float* vy, float* ay) {
    // The outputs are written only on success, so callers must test the result before using them.
    const uint8_t* table = f.FindCommandTable(5, Action::kCommandPhysics);
    if (table == nullptr) return false;
    const Action::CommandList list = Action::GetCommandList(table);
    if (list.count == 0 || list.records == nullptr) return false;
    const auto record = Action::ReadRecord<Action::PhysicsRecord>(list.Record(0));
    *vy = record.velocity[1];
    *ay = record.acceleration[1];
    return true;
}

// The basic walk command of the recogniser, asked as if the fighter faced its facing side;
// -1 without recogniser.
int32_t AskWalkCommand(Actor& f) {
    ActorFields& w = f.Fields();
    if (w.commandRecognizer == nullptr) return -1;
    // The recogniser reads the fighter's own field, so the field is changed for this one question
    // and must be put back before returning.
    const int32_t kept = w.facingTowardOther;
    w.facingTowardOther = w.facing;
    const int32_t r = w.commandRecognizer->GetMoveCommand(kWalkKinds);
    w.facingTowardOther = kept;
    return r;
}

void Broadcast(const Message& message) {
    ISystem::GetInstance()->Broadcast(message);
}

// Null when there is no effect unit and also when that unit does not offer the launcher interface,
// so each caller tests the result.
IProjectileLauncher* FindProjectileLauncher() {
    return dynamic_cast<IProjectileLauncher*>(ISystem::GetInstance()->GetUnit(kUnitEffect));
}

// ---- Fighter event kinds ----

void PlaySound(Actor& f, Args a) {
    const int32_t costume = f.GetCostumeId();
    // a2 is a mask of costumes that stay silent: with costume 3, a value of 8 mutes the sound. The
    // range test keeps the shift valid, and a costume outside 0 to 31 is not muted.
    if (costume >= 0 && costume < 32 && (static_cast<uint32_t>(a[2]) & (1u << costume)) != 0)
        return;
    const float* at = IsSoundPart(a[1]) ? f.GetPartPosition(Mirror(f, a[1])) : nullptr;
    f.PlayFighterSound(a[0], 4, at);
}

void PlayVoice(Actor& f, Args a) {
    if (IsMovePending(f))
        f.Fields().deferredVoice = a[0];
    else
        f.PlayStateVoice(a[0]);
}

// The boost is spent only when a projectile flies.
void LaunchProjectile(Actor& f, Args a) {
    IProjectileLauncher* launcher = FindProjectileLauncher();
    if (launcher == nullptr) return;
    ActorFields& w = f.Fields();
    ProjectileLaunch launch;
    // The part is mirrored first, so a script written for one side launches from the matching hand
    // or foot on the other.
    const float* at = f.GetPartPosition(Mirror(f, a[1]));
    for (int c = 0; c < 4; ++c) launch.position[c] = at[c];
    launch.player = w.playerIndex;
    launch.facing = w.facing;
    launch.action = a[0];
    launch.scaleA = f.GetScaleA();
    launch.auxValue2 = f.GetAuxValue2();
    launch.scaleB = f.GetScaleB();
    int32_t& boost = w.events.projectileBoost;
    if (boost > 0) {
        // Each boost step adds 0.05 in 16.16 to both scales: a boost of 3 adds 9830, about 0.15.
        // It is added, not multiplied, and goes into the launch data alone, so the fighter's own
        // scales keep their values.
        const auto b = static_cast<int32_t>(static_cast<float>(boost) * 0.05f * 65536.0f);
        launch.scaleA += b;
        launch.scaleB += b;
    }
    launch.boxAttribute = f.GetBoxAttribute();
    launch.auxValue = f.GetAuxValue();
    if (!launcher->LaunchProjectile(launch)) return;
    if (boost > 0) boost = 0;
}

// A nonzero a0 ends the slow motion and also removes the mark, whether or not the start had set
// one. Otherwise it starts with a1 and a2, and a3 of 0 marks it for this player.
void SlowMotion(Actor& f, Args a) {
    ISystem* system = ISystem::GetInstance();
    const int32_t player = f.GetPlayerIndex();
    if (a[0] != 0) {
        system->EndSlowMotion(player);
        system->UnmarkSlowMotion(player);
        return;
    }
    system->BeginSlowMotion(player, a[1], a[2]);
    if (a[3] == 0) system->MarkSlowMotion(player);
}

// Ends a throw for both fighters at once. All tests come before the first change, so a refused
// break leaves both untouched.
void BreakThrow(Actor& f, Args) {
    Actor* opponent = f.GetOpponent();
    if (opponent == nullptr) return;
    ISystem* system = ISystem::GetInstance();
    ActorFields& w = f.Fields();
    const int32_t setting = system->GetPlayerSetupValue(w.playerIndex, kSetupThrowBreak);
    if (setting == 0 || !f.CanBreakThrow()) return;
    // The recogniser offers no breakable-move query: only a ready break counts.
    if (w.hit.throwBreakReady == 0) return;
    f.PlayCommonSound(kBreakThrowSound, 0, nullptr);
    // Both sides get the same 16 frames of stop and shake, so neither starts moving before the
    // other.
    for (Actor* side : {&f, opponent}) {
        side->StartStopTimer(IntToFixed(kBreakThrowFrames));
        side->StartShakeTimer(IntToFixed(kBreakThrowFrames));
    }
    f.RaiseEffectSignal(kBreakThrowEffect, opponent->GetPlayerIndex());
    f.SetThrowHeld(0);
    // The fighter is turned to the side opposite the opponent's facing (1 gives 0) before the
    // state change, so the new state begins with the right facing.
    w.facing = 1 - opponent->Fields().facing;
    f.ChangeState(24, 0, 41, nullptr);
    opponent->SetThrowHeld(0);
    opponent->ChangeState(24, 0, 40, nullptr);
    // The pose and the part data are brought up to date after the state change; otherwise later
    // reads of part positions would still see the pose of the throw.
    f.ApplyBodyPose();
    f.RefreshPartMatrices(~0u);
    f.RefreshPartPositions(~0u);
    f.UpdateGroundPoint();
    if (setting != kThrowBreakAutomatic)
        if (IGameManager* manager = system->GetGameManager())
            manager->ReportEvent(w.playerIndex, kBattleEventThrowBreak);
}

void ResetOpponentAirHits(Actor& f, Args) {
    Actor* opponent = f.GetOpponent();
    if (opponent != nullptr && opponent->Fields().airHitCounter > 0)
        opponent->Fields().airHitCounter = 0;
}

void GainLevelGaugeTick(Actor& f, Args) {
    // Adds 1/400 of the full gauge per event at a time scale of 1.0 (0x10000), and half of that at
    // 0x8000, so the gain follows slowed time.
    const int32_t rate = ISystem::GetInstance()->GetTimeScale();
    f.AddLevelGauge(MulFixed(rate, f.Fields().levelGaugeMax / 400), 0);
}

void SetGimmickNode(Actor& f, Args a) {
    // The arguments come in pairs, one for each side: a0 and a2 when not mirrored, a1 and a3 when
    // mirrored.
    const bool mirrored = f.IsMirrored() != 0;
    const int32_t g = mirrored ? a[1] : a[0];
    int32_t v = mirrored ? a[3] : a[2];
    if (g < 0 || g >= kGimmickNodeCount) return;
    // Nodes above 3 know one off value, so zero and every negative number become -1. Nodes 0 to 3
    // receive the value as written.
    if (g > 3 && v <= 0) v = -1;
    f.SetGimmickNodeState(g, v);
    f.Fields().gimmickChanged = 1;
}

void WallAction(Actor& f, Args a) {
    ActorFields& w = f.Fields();
    // Action ids are 16-bit in the script file: a larger argument names no action.
    if (a[0] < 0 || a[0] > kMaxActionId) return;
    // Needs player input and a centre at least one unit high, so a fighter near the ground does
    // not start the wall action.
    if (w.inputEnabled == 0 || CentreY(f) < 1.0f) return;
    for (int32_t d = 0; d < 2; ++d) {
        // Bit d of the contact word and the side held on the stick must agree: touching a wall
        // without pressing toward that same side does nothing.
        if ((w.wallContact & (1u << d)) == 0 || w.commandRecognizer == nullptr) continue;
        if (w.commandRecognizer->IsSideHeld(d) == 0) continue;
        f.SetFacing(d);
        f.SetCommandMode(-1, 0);
        f.ChangeState(16, 0, a[0], nullptr);
    }
}

void InputWalk(Actor& f, Args a) {
    ActorFields& w = f.Fields();
    if (w.inputEnabled == 0 || w.commandRecognizer == nullptr) return;
    const int32_t r = AskWalkCommand(f);
    // Forward counts as positive and backward as negative for a fighter that is not mirrored;
    // mirroring flips the sign. With a0 of 50, walking forward gives 0.05, or -0.05 when mirrored.
    // Any other answer adds nothing.
    float v = r == kMoveForward ? PerMille(a[0]) : r == kMoveBackward ? -PerMille(a[1]) : 0.0f;
    if (f.IsMirrored() != 0) v = -v;
    w.frameVelocity[0] += v;
}

void JumpOntoOpponent(Actor& f, Args) {
    float vy = 0.0f;
    float ay = 0.0f;
    // Without a downward pull the jump never comes back: no movement.
    if (!FindJumpPhysics(f, &vy, &ay) || ay == 0.0f) return;
    // Frames until the jump is back at its start height. A velocity of 0.5 with an acceleration of
    // -0.0625 gives 16 frames, so an opponent 4 units away needs a horizontal speed of 0.25.
    float t = -(2.0f * vy) / ay;
    if (t < 0.0f) t -= kTruncationStep;
    // At least one frame, since the distance is divided by n.
    const float n = std::max(std::trunc(std::fabs(t)), 1.0f);
    const Actor* opponent = f.GetOpponent();
    const float target = opponent != nullptr ? CentreX(*opponent) : 0.0f;
    SetMotion(f, (target - CentreX(f)) / n, vy, ay);
}

// Jumps in a0 frames with a peak of a1 thousandths, at least one frame and one unit. s is the side
// aimed at, 0 for left and 1 for right.
void JumpToScreenEdge(Actor& f, Args a) {
    const float n = std::max(static_cast<float>(a[0]), 1.0f);
    const float h = std::max(PerMille(a[1]), 1.0f);
    const bool mirrored = f.IsMirrored() != 0;
    int32_t rule = a[4];
    int32_t s = -1;
    // a4 of 1 forces forward and 2 forces backward; any other value asks the held direction. An
    // answer of -1, as given without a recogniser, picks the side from the sign of the relative
    // position.
    if (rule != 1 && rule != 2) {
        const int32_t r = AskWalkCommand(f);
        if (r == kMoveForward) rule = 1;
        if (r == kMoveBackward) rule = 2;
        if (r == -1) s = f.GetRelativePosition()[0] < 0.0f ? 0 : 1;
    }
    // Forward and backward become left or right only here, because they depend on mirroring:
    // forward is right for a fighter that is not mirrored and left for a mirrored one.
    if (rule == 1) s = mirrored ? 0 : 1;
    if (rule == 2) s = mirrored ? 1 : 0;
    const Camera::AreaLimits& limits = Camera::GetAreaLimits();
    const float origin = ISystem::GetInstance()->GetOriginVector()[0];
    const float target =
        origin + 2.0f * (s == 0 ? limits.CameraLeftLimit : limits.CameraRightLimit);
    // Up to h at n / 2 frames and back to the start height at n frames.
    SetMotion(f, (target - CentreX(f)) / n, 4.0f * h / n, -(8.0f * h / (n * n)));
    // Turns the fighter away from the edge it jumps to, unless a3 is set or no side was chosen.
    if (a[3] == 0 && s >= 0) f.SetFacing(1 - s);
}

void HopToOpponent(Actor& f, Args) {
    float vy = 0.0f;
    float ay = 0.0f;
    if (!FindJumpPhysics(f, &vy, &ay)) return;
    // Scaling velocity and pull alike keeps the jump's time on level ground and lowers its peak to
    // three quarters.
    vy *= 0.75f;
    ay *= 0.75f;
    const float y = CentreY(f);
    // Discriminant of y + vy * t + ay * t * t / 2 = 0, the moment when the centre reaches height
    // 0. Starting above that height makes the flight longer than the jump's own time.
    const float root = vy * vy - 2.0f * ay * y;
    // No landing time without a pull or with a negative root: no movement.
    if (ay == 0.0f || root < 0.0f) return;
    const float r = std::sqrt(root);
    // The two roots lie on either side of the peak; the larger one is the landing. From height 0
    // with 0.5 and -0.0625 they are 0 and 16.
    float t = std::max((-vy + r) / ay, (-vy - r) / ay);
    if (t < 0.0f) t -= kTruncationStep;
    const float n = std::max(std::trunc(t), 1.0f);
    const Actor* opponent = f.GetOpponent();
    const float d = (opponent != nullptr ? CentreX(*opponent) : 0.0f) - CentreX(f);
    // Lands one unit short of the opponent's centre.
    const float vx = d >= 0.0f ? (d - 1.0f) / n : (d + 1.0f) / n;
    SetMotion(f, vx, vy, ay);
}

void OffsetToTarget(Actor& f, Args a) {
    const Actor* opponent = f.GetOpponent();
    // 0 picks the fighter's own centre and 1 the opponent's; any other choice, or a missing
    // opponent, gives the world's zero. Each axis chooses for itself, and with the own centre only
    // the offset from a2 or a3 remains.
    const auto source = [&](int32_t which, int32_t axis) {
        if (which == 0) return f.GetPartPosition(kPartCentre)[axis];
        if (which == 1 && opponent != nullptr) return opponent->GetPartPosition(kPartCentre)[axis];
        return 0.0f;
    };
    float dx = PerMille(a[2]);
    if (f.IsMirrored() != 0) dx = -dx;
    ActorFields& w = f.Fields();
    // Added to the frame's offset, so several such events in one frame sum up.
    w.frameOffset[0] += (source(a[0], 0) - CentreX(f)) + dx;
    w.frameOffset[1] += (source(a[1], 1) - CentreY(f)) + PerMille(a[3]);
}

void SetSpecialLook(Actor& f, Args a) {
    ActorFields& w = f.Fields();
    EventFields& e = w.events;
    // Kept as the plain number here; character 38 replaces it below with a percentage.
    e.lookRate = static_cast<float>(a[0]);
    e.lookScripted = 1;
    switch (w.charaId) {
        case 24:
            // Arguments of 0 to 255 become 0.0 to 1.0 and go straight into the shown values, while
            // the two other characters fill targets.
            for (int i = 0; i < 3; ++i) w.lookValue[i] = static_cast<float>(a[1 + i]) / 255.0f;
            break;
        case 33:
            for (int i = 0; i < 3; ++i) e.lookTarget[i] = Percent(a[1 + i]);
            break;
        case 38: {
            // Mirroring swaps the values within each pair: a1 to a4 fill targets 0, 1, 2, 3
            // normally and 1, 0, 3, 2 when mirrored.
            const int32_t m = f.IsMirrored() != 0 ? 1 : 0;
            e.lookTarget[m] = Percent(a[1]);
            e.lookTarget[1 - m] = Percent(a[2]);
            e.lookTarget[2 + m] = Percent(a[3]);
            e.lookTarget[3 - m] = Percent(a[4]);
            e.lookRate = Percent(a[0]);
            e.lookParamA = Percent(a[5]);
            e.lookParamB = Percent(a[6]);
            e.lookTime = 0.0f;
            e.lookPhase = 0.0f;
            break;
        }
        default:
            break;
    }
}

void ChangeGauges(Actor& f, Args a) {
    ActorFields& w = f.Fields();
    ISystem* system = ISystem::GetInstance();
    // The timed gauges are handled first, so their start amounts come from the super and level
    // gauges as they stood before this event adds to or takes from them.
    if (a[4] > 0) {
        w.timedGaugeAMax = Amount16(a[4]);
        int32_t ratio = 0;
        f.GetSuperGaugeRatio(&ratio);
        // The new maximum is stored first because it scales the gain and also caps it. With a4 of
        // 100, a super gauge at one half and 20 left over, the gauge starts at 70.
        w.timedGaugeA =
            AddCapped(w.timedGaugeA, MulFixed(w.timedGaugeAMax, ratio), w.timedGaugeAMax);
        Broadcast(CharaMessage(0, w.playerIndex));
    }
    if (a[5] > 0) {
        w.timedGaugeBMax = Amount16(a[5]);
        int32_t ratio = 0;
        f.GetLevelGaugeRatio(&ratio);
        w.timedGaugeB =
            AddCapped(w.timedGaugeB, MulFixed(w.timedGaugeBMax, ratio), w.timedGaugeBMax);
        Broadcast(CharaMessage(2, w.playerIndex));
    }
    // Bit 6 of the box attribute applies scale A to the vitality change alone; the super, level
    // and stun amounts below stay unscaled.
    const bool scaled = (f.GetBoxAttribute() & (1 << 6)) != 0;
    const auto scale = [&](int32_t amount) {
        return scaled ? MulFixed(amount, f.GetScaleA()) : amount;
    };
    if (a[0] > 0) {
        const int32_t amount = scale(Amount16(a[0]));
        // Healing needs a running fight and a vitality mode other than empty. The loss branch
        // below makes no such test here and leaves the amount to ApplyDamage.
        if (system->IsFighting() &&
            system->GetPlayerSetupValue(w.playerIndex, kSetupVitalityMode) != kGaugeModeEmpty) {
            w.vitality = AddCapped(w.vitality, amount, w.vitalityMax);
            // Recoverable vitality must not fall below the current vitality, so healing lifts it
            // when it would be overtaken.
            w.recoverableVitality = std::max(w.recoverableVitality, w.vitality);
        }
    } else if (a[0] < 0) {
        f.ApplyDamage(scale(NegatedAmount16(a[0])), 0, 0);
    }
    if (a[1] > 0) f.AddSuperGauge(Amount16(a[1]), 0, 0);
    if (a[1] < 0) f.SubSuperGauge(NegatedAmount16(a[1]), 0);
    if (a[2] > 0) f.AddLevelGauge(Amount16(a[2]), 0);
    if (a[2] < 0) f.SubLevelGauge(NegatedAmount16(a[2]), 0);
    if (a[3] > 0) f.AddStun(Amount16(a[3]), 0, 0);
    if (a[3] < 0) f.SubStun(NegatedAmount16(a[3]));
}

void DropItem(Actor& f, Args a) {
    // Item sides are 0 and 1; a1 set keeps the item at hand instead of throwing it away.
    if (a[0] < 0 || a[0] > 1) return;
    f.DropItem(a[0], a[1] == 0);
}

// Straight line with no acceleration that arrives after a0 frames. a1 is a height above the
// world's zero, not above the opponent: from (1, 0) to an opponent at x 4 with 30 and 1500, the
// velocity is (0.1, 0.05).
void MoveToOpponent(Actor& f, Args a) {
    const float n = std::max(static_cast<float>(a[0]), 1.0f);
    const Actor* opponent = f.GetOpponent();
    const float tx = opponent != nullptr ? CentreX(*opponent) : 0.0f;
    const float ty = std::max(PerMille(a[1]), 0.0f);
    const float* p = f.GetPosition();
    SetMotion(f, (tx - p[0]) / n, (ty - p[1]) / n, 0.0f);
}

void PlaySharedVoice(Actor& f, Args a) {
    f.PlaySharedVoice(a[0]);
}

// a1 and a2 are the start and end strengths in percent, held to 0 to 100, over a0 frames. A
// nonzero a3 sends them to the opponent, and nothing happens if there is none.
void StartVibration(Actor& f, Args a) {
    const float n = std::max(static_cast<float>(a[0]), 1.0f);
    const float from = std::clamp(Percent(a[1]), 0.0f, 1.0f);
    const float to = std::clamp(Percent(a[2]), 0.0f, 1.0f);
    Actor* target = a[3] != 0 ? f.GetOpponent() : &f;
    if (target != nullptr) target->SetVibration(from, to, n);
}

void SetFlagBit(Actor& f, Args a) {
    // The mask keeps the shift within 32 bits, so 35 sets bit 3.
    f.SetCommandStateBits(1u << (a[0] & 31));
}

void ClearFlagBit(Actor& f, Args a) {
    f.ClearCommandStateBits(1u << (a[0] & 31));
}

// A plain comparison is not enough, because five numbers above the start do not count as later.
// From 2 on, that leaves 2 to 6, 8, 10, 12, 14 and everything from 16.
bool IsLaterRegulation(int32_t regulation, int32_t from) {
    return regulation >= from && regulation != 7 && regulation != 9 && regulation != 11 &&
           regulation != 13 && regulation != 15;
}

void StartTimedGaugeC(Actor& f, Args a) {
    ActorFields& w = f.Fields();
    const int32_t d = Amount16(a[0]);
    const int32_t l = Amount16(a[1]);
    int32_t v = d;
    if (IsLaterRegulation(w.regulation, 2)) {
        // The limit is never below what is left, so a restart cannot lower the gauge: 300 left
        // plus 200 with a limit of 400 gives 400, while 500 left stays 500. Other regulations
        // start afresh at a0.
        const int32_t c = std::max(w.timedGaugeC, l);
        v = AddCapped(w.timedGaugeC, d, c);
    }
    // Value and maximum are set together, so the gauge counts as full whenever it starts.
    w.timedGaugeC = w.timedGaugeCMax = v;
    f.Receive(CharaMessage(4, w.playerIndex));
}

void OpenOpponentCollision(Actor& f, Args) {
    // Runs even without an opponent. LaunchProjectile copies this value into its launch data, so a
    // later projectile carries the last damage.
    f.SetAuxValue2(f.Fields().lastDamage);
    if (Actor* opponent = f.GetOpponent()) {
        opponent->Fields().collisionMasks[1] = kOpenCollisionMask;
        opponent->Fields().effectiveCollisionMasks[1] = kOpenCollisionMask;
    }
}

void PickUpItem(Actor& f, Args a) {
    if (a[0] < 0 || a[0] > 1) return;
    f.PickUpItem(a[0]);
}

void SetActionVariantSet(Actor& f, Args a) {
    // A set's actions are numbered set x 1000 + id; sets beyond that range name no action.
    if (a[0] < 0 || a[0] >= kVariantSetLimit) return;
    f.Fields().actionVariantSet = f.Fields().actionVariantSetDefault = a[0];
}

// Tells listeners about characters 37 and 38 and stays silent for others. The kind differs between
// on (630) and off (1008), while the first argument is 630 in both cases.
void AnnounceAfterimages(Actor& fighter, int32_t on) {
    const int32_t id = fighter.GetCharaId();
    if (id != 37 && id != 38) return;
    Action::ScriptEventRecord record{};
    record.category = kEventCategoryEffectSignal;
    record.kind = static_cast<uint16_t>(on != 0 ? 630 : 1008);
    record.argument[0] = 630;
    Broadcast(Action::ScriptTriggerMessage(&fighter, record));
}

void SetAfterimages(Actor& f, Args a) {
    Actor* opponent = f.GetOpponent();
    // Both fighters are switched before either is announced, so a listener that looks at the pair
    // finds both new settings.
    f.SetAfterimagesEnabled(a[0]);
    if (opponent != nullptr) opponent->SetAfterimagesEnabled(a[1]);
    AnnounceAfterimages(f, a[0]);
    if (opponent != nullptr) AnnounceAfterimages(*opponent, a[1]);
}

void StartAfterimages(Actor& f, Args a) {
    // Afterimages already running in mode A are left as they are instead of being restarted.
    if (f.Fields().afterimageModeA != 0) return;
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    f.StartAfterimages(a[0], a[1], Percent(a[2]), zero);
}

void PulseAfterimages(Actor& f, Args) {
    f.Fields().afterimagePulseRequest = 1;
}

void AdvanceNodeSwitch(Actor& f, Args a) {
    ActorFields& w = f.Fields();
    // Chosen by the facing side, not by mirroring. The range test must come before the advance,
    // and a group that does not advance sends no signal.
    const int32_t k = w.facing == 0 ? a[0] : a[1];
    if (k < 0 || k >= kNodeSwitchGroupCount || !f.AdvanceNodeSwitchGroup(k)) return;
    // Group 1 alone keeps a done flag, worked out again after each step: it is set once the
    // current position reaches the count.
    if (k == 1) {
        const NodeSwitchGroup& g = w.nodeSwitchGroups[1];
        w.nodeSwitchGroupDone = g.current >= g.count ? 1 : 0;
    }
    Action::ScriptEventRecord record{};
    record.category = kEventCategoryEffectSignal;
    // Each group has its own signal: group 2 sends 642.
    record.kind = static_cast<uint16_t>(640 + k);
    Broadcast(Action::ScriptTriggerMessage(&f, record));
}

void Nothing(Actor&, Args) {}

// The position in this table is the event kind, so entries must not be moved or removed. Nothing
// holds the places of kinds 3, 4 and 16. Raising the count without adding a handler would leave a
// null entry that DispatchScriptEvent would call.
constexpr Handler kFighterEvents[kFighterEventKindCount] = {
    PlaySound,
    PlayVoice,
    LaunchProjectile,
    Nothing,
    Nothing,
    SlowMotion,
    BreakThrow,
    ResetOpponentAirHits,
    GainLevelGaugeTick,
    SetGimmickNode,
    WallAction,
    InputWalk,
    JumpOntoOpponent,
    JumpToScreenEdge,
    HopToOpponent,
    OffsetToTarget,
    Nothing,
    SetSpecialLook,
    ChangeGauges,
    DropItem,
    MoveToOpponent,
    PlaySharedVoice,
    StartVibration,
    SetFlagBit,
    ClearFlagBit,
    StartTimedGaugeC,
    OpenOpponentCollision,
    PickUpItem,
    SetActionVariantSet,
    SetAfterimages,
    StartAfterimages,
    PulseAfterimages,
    AdvanceNodeSwitch,
};

// ---- Categories ----

void DefaultRoute(Actor& f, const Action::ScriptEventRecord& record) {
    Action::HandleScriptEventDefault(&f, record);
}

void BattleEvent(Actor& f, const Action::ScriptEventRecord& record) {
    const int32_t* a = record.argument;
    ISystem* system = ISystem::GetInstance();
    ActorFields& w = f.Fields();
    // Every kind except the two sounds goes on to the default route after its own step, including
    // kinds that have no case here.
    switch (record.kind) {
        case 0:
        case 1:
            if (a[0] >= kDeferredSoundFirst && a[0] <= kDeferredSoundLast && IsMovePending(f)) {
                w.deferredSound = a[0];
            } else if (IsSoundPart(a[1])) {
                f.PlayCommonSound(a[0], 4, f.GetPartPosition(Mirror(f, a[1])));
            } else {
                f.PlayCommonSound(a[0], 0, nullptr);
            }
            return;  // the sound kinds end here
        case 2:
            system->SetFocusTrackerFlags(static_cast<uint32_t>(a[0]));
            break;
        case 3:
            system->StartBattleMusic();
            break;
        case kBattleEventClearDisplay: {
            const auto clear = [&w](bool on, int32_t bit) {
                // The range test keeps the shift valid when a player index is not a usable bit
                // number.
                if (on && bit >= 0 && bit < 32) w.eventFlags &= ~(1u << bit);
            };
            clear(a[0] != 0, w.playerIndex);
            clear(a[1] != 0, w.opponentIndex);
            clear(a[2] != 0, 8);
            clear(a[3] != 0, 12);
            clear(a[4] != 0, 16);
            if (IProjectileLauncher* effects = FindProjectileLauncher()) {
                if (a[5] != 0) effects->ClearProjectiles(w.playerIndex, true);
                if (a[6] != 0) effects->ClearProjectiles(w.opponentIndex, true);
            }
            break;
        }
        case 7:
            system->RequestFighterHold();
            break;
        case 8: {
            RenderParam::ShadowMapParam param;
            // The block is read, changed in one value and written back, so its other settings
            // survive. If it cannot be read, nothing is written.
            if (RenderParam::GetShadowMapParam(0, &param)) {
                static_assert(offsetof(RenderParam::ShadowMapParam, Far) ==
                              kShadowMapFarIndex * sizeof(float));
                param.Far = static_cast<float>(a[0]);
                RenderParam::SetShadowMapParam(0, param);
            }
            break;
        }
        default:
            // 5 and 6 steer the music channels, which the sound unit does not have yet.
            break;
    }
    DefaultRoute(f, record);
}

void StageSound(Actor& f, const Action::ScriptEventRecord& record) {
    const int32_t* a = record.argument;
    if (record.kind > 1) {
        DefaultRoute(f, record);
        return;
    }
    // Unlike a battle sound, a stage sound without a part still gets a position, the fighter's
    // centre.
    if (IsSoundPart(a[1]))
        f.PlayStageSound(a[0], 4, f.GetPartPosition(Mirror(f, a[1])));
    else
        f.PlayStageSound(a[0], 0, f.GetPartPosition(kPartCentre));
}

void EffectSignal(Actor& f, const Action::ScriptEventRecord& record) {
    // A dropped signal ends here and does not reach the default route. The deferred one is held
    // back only while a move is pending; otherwise it is handled at once.
    if (record.kind == kSignalDropped) return;
    if (record.kind == kSignalDeferred && IsMovePending(f)) {
        f.Fields().deferredSignal = kSignalDeferred;
        return;
    }
    DefaultRoute(f, record);
}

}  // namespace

// The result is the same in every case, a null fighter included, so no event handled here stops
// the scan of the script.
int32_t DispatchScriptEvent(Actor* fighter, const Action::ScriptEventRecord& record) {
    if (fighter == nullptr) return Action::kScanContinue;
    switch (record.category) {
        case kEventCategoryFighter: {
            // The kind is read with sign extension: a negative one counts as above 32.
            const auto kind = static_cast<int16_t>(record.kind);
            // A kind outside the table is ignored without reaching the default route. The test
            // also guards the table access, since the kind comes straight from the script record.
            if (kind >= 0 && kind < kFighterEventKindCount)
                kFighterEvents[kind](*fighter, record.argument);
            break;
        }
        case kEventCategoryBattle:
            BattleEvent(*fighter, record);
            break;
        case kEventCategoryStageSound:
            StageSound(*fighter, record);
            break;
        case kEventCategoryEffectSignal:
            EffectSignal(*fighter, record);
            break;
        default:
            DefaultRoute(*fighter, record);
            break;
    }
    return Action::kScanContinue;
}

}  // namespace Prelk::Game::Battle::Chara
