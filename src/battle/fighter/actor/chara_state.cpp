// The fighter's action-state machine: the handler rows of the 25 kinds, the ordered state change,
// the per-frame update with its one follow-up call, the end of an action, the return to a
// neutral state, the frame's collision masks, facing, control and the recovery tests, and the
// scripted-action kind that plays the poses the flow and the fighter unit ask for.
#include <algorithm>

#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr int32_t kStand = ToInt(StateKind::Stand);
constexpr int32_t kCrouch = ToInt(StateKind::Crouch);
constexpr int32_t kJump = ToInt(StateKind::Jump);
constexpr int32_t kJumpStart = ToInt(StateKind::JumpStart);
constexpr int32_t kLanding = ToInt(StateKind::Landing);
constexpr int32_t kWalkTurn = ToInt(StateKind::WalkTurn);
constexpr int32_t kWalkForward = ToInt(StateKind::WalkForward);
constexpr int32_t kWalkBackward = ToInt(StateKind::WalkBackward);
constexpr int32_t kDashForward = ToInt(StateKind::DashForward);
constexpr int32_t kDashBackward = ToInt(StateKind::DashBackward);
constexpr int32_t kMove = ToInt(StateKind::Move);
constexpr int32_t kDizzy = ToInt(StateKind::Dizzy);
constexpr int32_t kKnockDown = ToInt(StateKind::KnockDown);
constexpr int32_t kDown = ToInt(StateKind::Down);
constexpr int32_t kHitStun = ToInt(StateKind::HitStun);
constexpr int32_t kAirHit = ToInt(StateKind::AirHit);
constexpr int32_t kScripted = ToInt(StateKind::ScriptedAction);

// The knock-out collapse: 147 ending upright, 148 ending otherwise.
constexpr int32_t kKnockOutAction = 147;
constexpr int32_t kKnockOutCollapse = 148;
// The action of a knock-down is this plus the ending action's knock-down value.
constexpr int32_t kKnockDownActionBase = 26;
// A lying end posture p (3 or 4) plays action p + 29 (32 or 33) in Down.
constexpr int32_t kDownActionOffset = 29;

// Queued-move condition bits 1 to 5: a move waiting on a hit or guard condition.
constexpr int32_t kQueuedConditionBits = 0x3E;
// Move-flag word classes that make a reversal ("SUPER MOVE", "SUPER COMBO", "ZORUV COMBO").
constexpr int32_t kReversalMoveFlags = 0x70;

// Masks of a frame before the hooks: pushable, hurt, throwable, hurt (second set).
constexpr int32_t kDefaultMasks[4] = {15, 0x7777F, 7, 0x7777F};

// Commit flags of a state entry: x and z, plus y for an airborne action.
constexpr uint32_t kCommitGround = 5;
constexpr uint32_t kCommitAir = 7;

int32_t MultiplyFixed(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

int32_t PostureOf(const Actor& actor) {
    const Action::IEngine* engine = actor.GetEngine();
    return engine != nullptr ? GetPostureClass(engine->GetActionFlags()) : 0;
}

int32_t LandingValueOf(const Actor& actor) {
    const Action::IEngine* engine = actor.GetEngine();
    return engine != nullptr ? GetLandingValue(engine->GetActionFlags()) : 0;
}

int32_t KnockDownValueOf(const Actor& actor) {
    const Action::IEngine* engine = actor.GetEngine();
    return engine != nullptr ? GetKnockDownValue(engine->GetActionFlags()) : 0;
}

void ScriptedEnter(Actor& actor) {
    actor.ClearCommandMode();
    actor.SetControl(0);
    actor.StartCommonAction(actor.Fields().nextActionId);
}

int32_t ScriptedUpdate(Actor& actor) {
    if (actor.CheckDelayedWakeUpCommand()) actor.Fields().delayedWakeUpRequested = 1;
    return actor.ReturnToNeutral() ? 1 : 0;
}

constexpr StateHandlerRow kScriptedActionRow = {&ScriptedEnter, &ScriptedUpdate, nullptr};
constexpr StateHandlerRow kEmptyRow = {nullptr, nullptr, nullptr};

int32_t RunUpdate(Actor& actor) {
    const StateHandlerRow& row = GetStateHandlers(actor.Fields().stateKind);
    return row.update != nullptr ? row.update(actor) : 0;
}

}  // namespace

bool IsLaterRegulation(int32_t regulation, int32_t n) {
    return regulation >= n && regulation != 7 && regulation != 9 && regulation != 11 &&
           regulation != 13 && regulation != 15;
}

const StateHandlerRow& GetStateHandlers(int32_t kind) {
    if (kind >= 0 && kind <= kMove) return kMovementHandlers[kind];
    if (kind >= kDizzy && kind <= kAirHit) return kReactionHandlers[kind - kDizzy];
    if (kind == kScripted) return kScriptedActionRow;
    return kEmptyRow;
}

int32_t FinishToStand(Actor& actor) {
    if (!actor.HasActionEnded()) return 0;
    actor.SetState(kStand, 0);
    return 1;
}

void LandingMaskHook(Actor& actor) {
    ActorFields& f = actor.Fields();
    if (f.previousStateKind == kHitStun && f.state.hasControl == 0)
        f.collisionMasks[1] = f.collisionMasks[2] = f.collisionMasks[3] = 0;
}

// ---- Round reset ----

void Actor::ResetStateMachine() {
    ActorFields& f = fields_;
    StateFields& s = f.state;
    f.stateKind = -1;
    f.previousStateKind = -1;
    f.stateParam = 0;
    f.previousStateParam = 0;
    s.stateTime = 0;
    s.previousStateTime = 0;
    s.stateStep = 0;
    s.nextStateKind = -1;
    s.nextStateParam = 0;
    s.facingInvertOnEntry = 0;
    s.hasControl = 0;
    s.landingRecovery = 0;
    s.currentCancelId = -1;
    s.currentCancelKind = -1;
    s.currentCancelExtra = 0;
    s.appliedHitEntry = nullptr;
    s.hitTable = nullptr;
    s.hitEntryIndex = -1;
    s.hitStunTime = 0;
    s.airborneAtHit = 0;
    s.quickRiseAllowed = 0;
    s.delayedWakeUpAllowed = 0;
    s.quickRiseTried = 0;
    s.delayedWakeUpTried = 0;
}

// ---- The state change ----

void Actor::SetState(int32_t kind, int32_t param) {
    ActorFields& f = fields_;
    StateFields& s = f.state;

    // 1. Facing: a pending turn flips; otherwise the rotation is rebuilt as it stands.
    bool turned;
    if (f.turnPending != 0) {
        FlipFacing();
        f.turnPending = 0;
        turned = true;
    } else {
        SetFacing(f.facing);
        turned = NeedsTurn();
    }
    // 2.
    const bool invertFacing = s.facingInvertOnEntry != 0;
    s.facingInvertOnEntry = 0;
    // 3. A delayed wake-up asked for lasts only into Down.
    if (kind != kDown) {
        f.delayedWakeUpRequested = 0;
        s.delayedWakeUpTried = 0;
    }
    s.airborneAtHit = 0;

    // 4. Kind-specific preparation.
    bool markAfterEntry = false;
    switch (kind) {
        case kStand:
        case kCrouch:
            if (IsDizzy()) {
                kind = kDizzy;
            } else if (f.knockedOut != 0) {
                f.nextActionId = kKnockOutCollapse;
                kind = kScripted;
            } else {
                ResetActionVariant();
            }
            break;
        case kJumpStart:
            // After an ended action the previous kind recorded below is the one before it.
            if (f.actionEndHandled != 0) f.stateKind = f.previousStateKind;
            FaceDesiredSide();
            break;
        case kDashForward:
        case kDashBackward:
            FaceDesiredSide();
            break;
        case kLanding: {
            int32_t r = 0;
            if (f.stateKind == kMove) r = std::max(LandingValueOf(*this), 3);
            SetLandingRecovery(IntToFixed(r));
            break;
        }
        case kWalkForward:
        case kWalkBackward:
            if (NeedsTurn()) {
                f.stateKind = kind == kWalkForward ? kWalkBackward : kWalkForward;
                kind = kWalkTurn;
            }
            break;
        case kMove:
            if (f.stateKind == kJump) {
                if (IsLaterRegulation(f.regulation, 5)) ResetActionVariant();
            } else if (turned &&
                       (f.stateKind != kMove || f.actionEnded != 0 || f.actionEndHandled != 0 ||
                        f.nextActionId % 1000 == 18 || f.nextActionId % 1000 == 19)) {
                FaceDesiredSide();
                markAfterEntry = true;
            }
            break;
        case kHitStun:
        case ToInt(StateKind::GuardStun):
        case kAirHit: {
            int32_t side = f.facing;
            if (const Battle::Actor* owner = HitOwnerOf(f.hit)) {
                const Actor* opponent = GetOpponent();
                side = owner == opponent ? 1 - opponent->GetFacingTowardOther()
                                         : 1 - owner->GetFacing();
            }
            SetFacing(invertFacing ? 1 - side : side);
            break;
        }
        default:
            break;
    }

    // 5.
    f.previousStateKind = f.stateKind;
    f.previousStateParam = f.stateParam;
    f.stateKind = kind;
    f.stateParam = param;
    s.stateTime = 0;
    s.previousStateTime = 0;
    s.stateStep = 0;
    s.nextStateKind = -1;
    s.nextStateParam = 0;
    f.stateJustEntered = 1;
    SetBoxAttribute(0);
    // 6. Only a move keeps the move being performed.
    if (kind != kMove) {
        f.currentMoveRecord = nullptr;
        f.currentMove = -1;
        s.currentCancelId = -1;
        s.currentCancelKind = -1;
        s.currentCancelExtra = 0;
        f.moveInputFlag = 0;
        f.reversalMark = 0;
    }
    // 7.
    if (const auto enter = GetStateHandlers(kind).enter) enter(*this);
    // 8.
    if (IsDizzy())
        f.stateParam = static_cast<int32_t>(static_cast<uint32_t>(f.stateParam) | 1u << 31);
    // 9. The first entry of a round keeps the position it was given.
    if (f.previousStateKind != -1)
        CommitPosition(PostureOf(*this) == 2 ? kCommitAir : kCommitGround);
    // 10.
    ReleaseStateVoice(1);
    // 11.
    if (markAfterEntry) f.transitionMark = 1;
}

// ---- The frame ----

void Actor::UpdateState() {
    ActorFields& f = fields_;
    StateFields& s = f.state;
    bool ended = HandleActionEnd();
    // A pose the fighter unit asks for waits until a standing fighter needs no turn.
    if (f.forcedActionId != -1 &&
        (f.forcedActionNow != 0 || (f.stateKind == kStand && !NeedsTurn()))) {
        f.nextActionId = f.forcedActionId;
        f.forcedActionId = -1;
        f.forcedActionNow = 0;
        SetState(kScripted, 0);
        ended = false;
    }
    s.previousStateTime = s.stateTime;
    const int32_t sideScale = ISystem::GetInstance()->GetSideTimeScale(f.playerIndex);
    s.stateTime += MultiplyFixed(sideScale, f.timeScale);
    if (ended) return;
    // A handler that changed the state gets the new kind's update once more; never a third.
    if (RunUpdate(*this) != 0) RunUpdate(*this);
}

bool Actor::HandleActionEnd() {
    ActorFields& f = fields_;
    if (f.actionEnded == 0) return false;
    if (!IsAirborne(0)) {
        if (IsDizzy()) {
            SetState(kDizzy, 0);
            return false;
        }
        if (f.knockedOut != 0) {
            f.nextActionId = kKnockOutAction + (GetEndPosture() != 0 ? 1 : 0);
            SetState(kScripted, 0);
            return false;
        }
    }
    ResetActionVariant();
    EndCombo();
    StopOwnEffects();
    const int32_t p = GetEndPosture();
    if (p != kStand && p != kCrouch) {
        // The update handler takes the fighter on from an airborne or lying end.
        f.actionEnded = 0;
        f.actionEndHandled = 1;
        return false;
    }
    // Standing or crouching again without an entry: a queued move may start this very frame.
    f.previousStateKind = f.stateKind;
    f.stateKind = p;
    bool result = true;
    if (f.queuedMove == nullptr || (f.queuedMoveConditions & kQueuedConditionBits) != 0) {
        SetCommandMode(0, 0);
        result = false;
    }
    SetControl(1);
    f.actionEnded = 0;
    f.actionEndHandled = 1;
    return result;
}

bool Actor::ReturnToNeutral() {
    ActorFields& f = fields_;
    const int32_t p = GetEndPosture();
    if (p == 2) {
        if (f.landedThisFrame == 0) return false;
        f.nextActionId = -1;
        SetState(kLanding, 0);
        return true;
    }
    if (!HasActionEnded()) return false;
    switch (p) {
        case 0:
            SetState(kStand, 0);
            return true;
        case 1:
            SetState(kCrouch, 0);
            return true;
        case 3:
        case 4:
            f.nextActionId = p + kDownActionOffset;
            SetState(kDown, 0);
            return true;
        case 5:
            f.nextActionId = kKnockDownActionBase + KnockDownValueOf(*this);
            SetState(kKnockDown, 0);
            return true;
        default:
            return false;
    }
}

void Actor::UpdateStateMasks() {
    ActorFields& f = fields_;
    for (int i = 0; i < 4; ++i) f.collisionMasks[i] = kDefaultMasks[i];
    if (const auto hook = GetStateHandlers(f.stateKind).maskHook) hook(*this);
    if (IsRecoveringThrowProtected()) f.collisionMasks[2] = 0;
    if (IsHoldingThrow()) f.collisionMasks[1] = f.collisionMasks[2] = f.collisionMasks[3] = 0;
}

// ---- Facing ----

void Actor::FaceDesiredSide() {
    SetFacing(fields_.desiredFacing);
}

void Actor::FlipFacing() {
    SetFacing(1 - fields_.facing);
}

void Actor::FaceLikeOpponent() {
    if (!IsHeldInThrow()) return;
    if (const Actor* opponent = GetOpponent()) SetFacing(opponent->GetFacing());
}

void Actor::SetDesiredFacing(int32_t side) {
    fields_.desiredFacing = side;
}

bool Actor::NeedsTurn() const {
    return fields_.desiredFacing != GetInputFacing();
}

// ---- Control, queue and recovery ----

void Actor::ClearQueuedMove() {
    ActorFields& f = fields_;
    f.queuedMove = nullptr;
    f.queuedMoveCancelId = -1;
    f.queuedMoveCancelKind = -1;
    f.queuedMoveExtra = 0;
}

void Actor::SetControl(int32_t on) {
    fields_.state.hasControl = on;
}

void Actor::SetLandingRecovery(int32_t time) {
    fields_.state.landingRecovery = time;
}

bool Actor::IsJustRecovered(bool forMove) const {
    const ActorFields& f = fields_;
    if (f.recoveryTime >= kFixedOne) return false;
    if (!forMove) return true;
    return f.reversalMark == 0 && f.stateKind == kMove &&
           (GetBoxAttribute() & kReversalMoveFlags) != 0;
}

bool Actor::IsRecoveringThrowProtected() const {
    return fields_.recoveryTime < 2 * kFixedOne;
}

void Actor::ResetActionVariant() {
    if (fields_.queuedMove == nullptr) fields_.actionVariantSet = fields_.actionVariantSetDefault;
}

}  // namespace Prelk::Game::Battle::Chara
