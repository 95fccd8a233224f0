// Movement kinds 0 to 16: standing, crouching, jumping, landing, turning, walking, dashing,
// guarding and performing a move; the movement check that turns the recogniser's basic command
// into a proposed state, the guard permission and the start of a queued move.
//
// Per-fighter rules by id: 14 (an opponent that makes a standing fighter turn at once), 28
// (guard allowed in its action 310), 34 and 40 ("ZORUV COMBO" variants), 35 (costume variants of
// "APPEL" moves).
#include <algorithm>

#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/command/command.h"
#include "battle/command/command_data.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Allowed movement kinds of the update handlers' checks: all of 0 to 10, 0 to 8 (no guard), and
// only the two diagonal jumps.
constexpr int32_t kMaskAll = 2047;
constexpr int32_t kMaskNoGuard = 511;
constexpr int32_t kMaskDiagonalJumps = 24;
constexpr int32_t kGuardBits = 0x600;

// Command entry categories read here.
constexpr uint32_t kCategoryThrow = 0x40;
constexpr uint32_t kCategorySaving = 0x80;
constexpr uint32_t kCategoryAppeal = 0x100;
constexpr uint32_t kCategorySuperMove = 0x200;
constexpr uint32_t kCategorySuperCombo = 0x400;
constexpr uint32_t kCategoryZoruvCombo = 0x800;
constexpr uint32_t kCategoryEx = 0x1000;
constexpr uint32_t kCategoryBit21 = 0x200000;
// The entry's word at offset 30 that marks a variant of a "ZORUV COMBO" move.
constexpr uint16_t kZoruvVariantMark = 2000;

// Game manager statistics counted on entry.
constexpr int32_t kStatCrouch = 0;
constexpr int32_t kStatJump = 1;
constexpr int32_t kStatWalkForward = 2;
constexpr int32_t kStatWalkBackward = 3;
constexpr int32_t kStatDashForward = 4;
constexpr int32_t kStatDashBackward = 5;
constexpr int32_t kEventReversal = 2;

// A move is confirmed once it has played this long (16.16 frames).
constexpr int32_t kConfirmTime = 2 * kFixedOne;

constexpr int32_t K(StateKind kind) {
    return ToInt(kind);
}

const Command::CommandEntry* CurrentMoveEntry(const ActorFields& f) {
    return f.currentMove != -1 ? f.state.currentMoveEntry : nullptr;
}

bool IsAppealMove(const ActorFields& f) {
    const Command::CommandEntry* move = CurrentMoveEntry(f);
    return move != nullptr && (move->categories & kCategoryAppeal) != 0;
}

bool IsFinished(const Actor& a) {
    return a.HasActionEnded();
}

void CountStatistic(const Actor& a, int32_t n) {
    IGameManager* manager = ISystem::GetInstance()->GetGameManager();
    if (manager != nullptr) manager->AddRecord(a.GetPlayerIndex(), n, 1, false);
}

bool IsHumanControlled(int32_t side) {
    const ISystem* system = ISystem::GetInstance();
    return !ISystem::IsInGroup(system->GetComputerSides(), side);
}

const BattlePlayerSetup* PlayerSetup(const Actor& a) {
    return ISystem::GetInstance()->GetPlayerSetup(a.GetPlayerIndex());
}

// Enter kind k with parameter 0; the state changed.
int32_t Enter(Actor& a, StateKind kind) {
    a.SetState(K(kind), 0);
    return 1;
}

// The proposal of the last check, as SetState would take it.
int32_t Apply(Actor& a, int32_t kind) {
    a.SetState(kind, a.Fields().state.nextStateParam);
    return 1;
}

// A dash proposed while the fighter needs to turn toggles the pending turn; the dash's entry then
// faces the opponent.
void ToggleTurnForDash(ActorFields& f, int32_t kind, bool t) {
    if (t && (kind == K(StateKind::DashForward) || kind == K(StateKind::DashBackward)))
        f.turnPending = f.turnPending != 0 ? 0 : 1;
}

// The crouch rule: a crouch becomes a crouching turn or the move down into the crouch.
int32_t ApplyCrouchRule(Actor& a, bool t) {
    ActorFields& f = a.Fields();
    int32_t k = f.state.nextStateKind;
    if (k == K(StateKind::Crouch))
        k = t ? K(StateKind::CrouchTurn) : K(StateKind::StandToCrouch);
    else
        ToggleTurnForDash(f, k, t);
    return Apply(a, k);
}

// The stand rule: standing up becomes a standing turn or the move up out of the crouch.
int32_t ApplyStandRule(Actor& a, bool t) {
    ActorFields& f = a.Fields();
    int32_t k = f.state.nextStateKind;
    if (k == K(StateKind::Stand))
        k = t ? K(StateKind::StandTurn) : K(StateKind::CrouchToStand);
    else
        ToggleTurnForDash(f, k, t);
    return Apply(a, k);
}

// Whether the last check proposed something other than `kind`.
bool Proposes(Actor& a, int32_t mask, StateKind keep) {
    return a.CheckMovementCommand(mask) && a.Fields().state.nextStateKind != K(keep);
}

void SetEngineFrame(Actor& a, int32_t frame) {
    Action::IEngine* engine = a.GetEngine();
    if (engine != nullptr) engine->SetFrame(frame, frame - 1);  // one tick before, as a start
}

// A turn continued by another turn keeps the frame the first had reached.
void StartTurnAction(Actor& a, int32_t action) {
    const ActorFields& f = a.Fields();
    const int32_t prev = f.previousStateKind;
    const bool carry = prev == K(StateKind::StandTurn) || prev == K(StateKind::CrouchTurn) ||
                       prev == K(StateKind::WalkTurn);
    Action::IEngine* before = a.GetEngine();
    const int32_t frame = carry && before != nullptr ? before->GetFrame() : 0;
    a.StartCommonAction(action);
    if (carry) SetEngineFrame(a, frame);
}

// ---- Entry handlers ----

void EnterRest(Actor& a, int32_t action) {
    a.SetCommandMode(0, 0);
    a.SetControl(1);
    a.StartCommonAction(action);
    SetEngineFrame(a, FloatToFixed(a.Fields().idleFrame));
    a.EndCombo();
}

void EnterStand(Actor& a) {
    EnterRest(a, 0);
}

void EnterCrouch(Actor& a) {
    EnterRest(a, 1);
}

constexpr int32_t JumpAction(int32_t param, int32_t neutral) {
    const int32_t direction = param & 3;
    return neutral + 3 * (direction <= 2 ? direction : 0);
}

void EnterJump(Actor& a) {
    a.StartCommonAction(JumpAction(a.Fields().stateParam, 5));
    a.Fields().state.stateStep = 0;
    CountStatistic(a, kStatJump);
}

void EnterStandToCrouch(Actor& a) {
    a.SetCommandMode(0, 0);
    a.SetControl(1);
    a.StartCommonAction(2);
    CountStatistic(a, kStatCrouch);
}

void EnterCrouchToStand(Actor& a) {
    a.SetCommandMode(0, 0);
    a.SetControl(1);
    a.StartCommonAction(3);
}

void EnterJumpStart(Actor& a) {
    ActorFields& f = a.Fields();
    a.StartCommonAction(JumpAction(f.stateParam, 4));
    f.stateParam = (f.stateParam & ~4) | (a.IsJustRecovered(false) ? 4 : 0);
}

void EnterLanding(Actor& a) {
    ActorFields& f = a.Fields();
    a.StopOwnEffects();
    a.SetCommandMode(0, 0);
    float v = a.GetPhysics()->velocity[0];
    if (f.mirrored != 0) v = -v;
    a.StartCommonAction(v > 0.02f ? 9 : v < -0.02f ? 12 : 6);
    a.EndCombo();
}

void EnterPostureTurn(Actor& a, int32_t action) {
    const ActorFields& f = a.Fields();
    // Under the early regulations the turn drops a queued move; later ones keep it.
    if (f.regulation < 3 || f.queuedMove == nullptr) a.SetCommandMode(0, 0);
    a.SetControl(1);
    StartTurnAction(a, action);
}

void EnterStandTurn(Actor& a) {
    EnterPostureTurn(a, 13);
}

void EnterCrouchTurn(Actor& a) {
    EnterPostureTurn(a, 14);
}

void EnterWalkTurn(Actor& a) {
    a.SetCommandMode(0, 0);
    a.SetControl(1);
    StartTurnAction(a, 15);
    Action::IEngine* engine = a.GetEngine();
    if (engine != nullptr) engine->SetSpeed(engine->GetSpeed() * 2);
}

// The walk start: the walk action from its first frame, its animation played as fast as its
// scripted movement.
void StartWalk(Actor& a, int32_t action) {
    a.StartCommonAction(action);
    a.MatchAnimationSpeed();
}

void EnterWalkForward(Actor& a) {
    a.SetCommandMode(0, 0);
    a.SetControl(1);
    StartWalk(a, 16);
    CountStatistic(a, kStatWalkForward);
}

void EnterWalkBackward(Actor& a) {
    a.SetCommandMode(0, 0);
    a.SetControl(1);
    StartWalk(a, 17);
    CountStatistic(a, kStatWalkBackward);
}

void EnterDashForward(Actor& a) {
    a.SetCommandMode(-1, 0);
    a.SetControl(0);
    a.StartCommonAction(18);
    CountStatistic(a, kStatDashForward);
}

void EnterDashBackward(Actor& a) {
    a.SetCommandMode(-1, 0);
    a.SetControl(0);
    a.StartCommonAction(19);
    CountStatistic(a, kStatDashBackward);
}

void EnterStandGuard(Actor& a) {
    a.SetCommandMode(0, 0);
    a.SetControl(1);
    a.StartCommonAction(21);
}

void EnterCrouchGuard(Actor& a) {
    a.SetCommandMode(0, 0);
    a.SetControl(1);
    a.StartCommonAction(24);
}

// The move-flag word of a move: throw, saving, EX and the super classes, as boxes and hit rules
// read them.
int32_t MoveFlagWord(const Command::CommandEntry* move) {
    if (move == nullptr) return 0;
    const uint32_t c = move->categories;
    int32_t w = 0;
    if ((c & kCategoryThrow) != 0) w |= 2;
    if ((c & kCategorySaving) != 0) w |= 0x80;
    if ((c & kCategoryEx) != 0) w |= 0x100;
    if ((c & kCategorySuperMove) != 0)
        w |= 0x10;
    else if ((c & kCategorySuperCombo) != 0)
        w |= 0x20;
    else if ((c & kCategoryZoruvCombo) != 0)
        w |= move->raw30 == kZoruvVariantMark ? 0x440 : 0x40;
    if ((c & kCategoryBit21) != 0 && (c & kCategoryEx) != 0) w |= 0x900;
    return w;
}

// The "ZORUV COMBO" variants chosen by the level gauge when the player picked finish 2.
void SelectZoruvVariant(ActorFields& f) {
    if (f.charaId == 40) {  // fighter 40
        const bool full = f.levelGauge == f.levelGaugeMax;
        if (f.nextActionId == 451 && full) f.nextActionId = 456;
        if (f.nextActionId == 453 && !full) f.nextActionId = 457;
    } else if (f.charaId == 34 && f.nextActionId == 436) {  // fighter 34
        static constexpr int32_t kActions[6] = {459, 460, 461, 462, 463, 437};
        const int32_t whole = f.levelGauge >> 16;
        const int32_t index = std::clamp((whole - 200) / 40, 0, 5);
        f.nextActionId = kActions[index];
        f.levelGauge = IntToFixed(200 + 40 * index);
    }
}

// The end test of a move: confirmed two frames in, at once when it cancelled another move, and
// at once for the computer. Until then the fighter keeps control so that another queued move can
// replace it.
void ConfirmMove(Actor& a) {
    const ActorFields& f = a.Fields();
    if (f.currentMoveRecord == nullptr) return;
    const bool due =
        f.previousStateKind == K(StateKind::Move) ||
        (f.state.previousStateTime < kConfirmTime && f.state.stateTime >= kConfirmTime) ||
        !IsHumanControlled(f.playerIndex);
    if (!due) return;
    a.SetCommandMode(-1, 0);
    a.SetControl(0);
    a.FinishMove();
}

void EnterMove(Actor& a) {
    ActorFields& f = a.Fields();
    a.StopOwnEffects();
    a.SetControl(1);
    const Command::CommandEntry* move = CurrentMoveEntry(f);
    const int32_t w = MoveFlagWord(move);
    const BattlePlayerSetup* player = PlayerSetup(a);
    if (move != nullptr && (move->categories & kCategoryZoruvCombo) != 0 && player != nullptr &&
        player->FinishSelect == 2)
        SelectZoruvVariant(f);
    a.SetBoxAttribute(w);
    f.stateChangeObject = nullptr;  // the request word ChangeState set
    f.deferredSignal = -1;
    f.deferredVoice = -1;
    f.deferredSound = -1;
    a.StartCommonAction(f.nextActionId);
    a.EndCombo();
    if (a.IsJustRecovered(true)) {
        IGameManager* manager = ISystem::GetInstance()->GetGameManager();
        if (manager != nullptr) manager->ReportEvent(f.playerIndex, kEventReversal);
        f.reversalMark = 1;
    } else {
        f.reversalMark = 0;
    }
    f.state.moveCounter = (f.state.moveCounter + 1) & 0xFF;
    a.SetScaleA(kFixedOne);
    a.SetScaleB(kFixedOne);
    ConfirmMove(a);
}

// ---- Update handlers ----

// Standing or crouching with nothing proposed: the idle loop restarts when its action ends, or
// the fighter turns.
int32_t RestOrTurn(Actor& a, bool t, int32_t action, StateKind turn) {
    ActorFields& f = a.Fields();
    if (!t || IsAppealMove(f)) {
        if (!IsFinished(a)) return 0;
        if (f.turnPending != 0) {
            a.FlipFacing();
            f.turnPending = 0;
        }
        f.currentMove = -1;
        f.state.currentMoveEntry = nullptr;
        f.moveInputFlag = 0;
        f.state.currentCancelId = -1;
        f.state.currentCancelKind = -1;
        f.state.currentCancelExtra = 0;
        a.StartCommonAction(action);
        SetEngineFrame(a, FloatToFixed(f.idleFrame));
        a.CommitPosition(5);
        return 1;
    }
    return Enter(a, turn);
}

int32_t UpdateStand(Actor& a) {
    ActorFields& f = a.Fields();
    const bool t = a.NeedsTurn();
    const Actor* opponent = a.GetOpponent();
    // fighter 14: facing it, a standing fighter turns without waiting for its loop.
    if (IsLaterRegulation(f.regulation, 5) && opponent != nullptr && opponent->GetCharaId() == 14 &&
        t && !IsAppealMove(f))
        return Enter(a, StateKind::StandTurn);
    if (Proposes(a, kMaskAll, StateKind::Stand)) return ApplyCrouchRule(a, t);
    return RestOrTurn(a, t, 0, StateKind::StandTurn);
}

int32_t UpdateCrouch(Actor& a) {
    const bool t = a.NeedsTurn();
    if (Proposes(a, kMaskAll, StateKind::Crouch)) return ApplyStandRule(a, t);
    return RestOrTurn(a, t, 1, StateKind::CrouchTurn);
}

int32_t UpdateStandToCrouch(Actor& a) {
    const bool t = a.NeedsTurn();
    if (Proposes(a, kMaskAll, StateKind::Crouch)) return ApplyStandRule(a, t);
    if (t) return Enter(a, StateKind::CrouchTurn);
    if (IsFinished(a)) return Enter(a, StateKind::Crouch);
    return 0;
}

int32_t UpdateCrouchToStand(Actor& a) {
    const bool t = a.NeedsTurn();
    if (Proposes(a, kMaskAll, StateKind::Stand)) return ApplyCrouchRule(a, t);
    if (t) return Enter(a, StateKind::StandTurn);
    if (IsFinished(a)) return Enter(a, StateKind::Stand);
    return 0;
}

int32_t UpdateJumpStart(Actor& a) {
    ActorFields& f = a.Fields();
    if (f.commandMode < 1 || f.commandMode > 3) {
        if (f.state.stateTime == 0) return 0;  // the entry frame
        a.SetCommandMode(1 + (f.stateParam & 3), 0);
        a.SetControl(0);
    }
    // A neutral jump still takes a direction until the jump start ends.
    if ((f.stateParam & 3) == 0 && a.CheckMovementCommand(kMaskDiagonalJumps)) {
        const int32_t direction = f.state.nextStateParam & 3;
        f.stateParam = (f.stateParam & ~3) | direction;
        a.RequestCommandMode(1 + direction, 0);
    }
    if (IsFinished(a)) a.SetState(K(StateKind::Jump), f.stateParam);
    return 0;
}

int32_t UpdateJump(Actor& a) {
    ActorFields& f = a.Fields();
    a.SetControl(1);
    if (f.state.stateStep == 0 && a.GetPhysics()->velocity[1] < 0.0f) f.state.stateStep = 1;
    if (f.state.stateStep == 1 && f.landedThisFrame != 0) return Enter(a, StateKind::Landing);
    return 0;
}

int32_t UpdateLanding(Actor& a) {
    ActorFields& f = a.Fields();
    bool t = false;
    if (f.state.stateTime > 0 && f.previousStateKind == K(StateKind::HitStun)) {
        t = a.NeedsTurn();
        a.SetControl(1);
        if (a.CheckMovementCommand(kMaskAll)) {
            const int32_t k = f.state.nextStateKind;
            if (k != K(StateKind::Stand) && k != K(StateKind::Crouch)) {
                ToggleTurnForDash(f, k, t);
                return Apply(a, k);
            }
        }
    }
    if (t) return Enter(a, StateKind::CrouchTurn);
    if (IsFinished(a)) return Enter(a, StateKind::Crouch);
    return 0;
}

int32_t UpdateStandTurn(Actor& a) {
    ActorFields& f = a.Fields();
    if (Proposes(a, kMaskNoGuard, StateKind::Stand)) {
        int32_t k = f.state.nextStateKind;
        if (k == K(StateKind::Crouch)) {
            k = K(StateKind::CrouchTurn);
            f.turnPending = 0;
        }
        return Apply(a, k);
    }
    if (IsFinished(a)) return Enter(a, StateKind::Stand);
    return 0;
}

int32_t UpdateCrouchTurn(Actor& a) {
    ActorFields& f = a.Fields();
    if (Proposes(a, kMaskNoGuard, StateKind::Crouch)) {
        int32_t k = f.state.nextStateKind;
        if (k == K(StateKind::Stand)) {
            k = K(StateKind::StandTurn);
            f.turnPending = 0;
        }
        return Apply(a, k);
    }
    if (IsFinished(a)) return Enter(a, StateKind::Crouch);
    return 0;
}

// previousStateKind tells where the turn came from: 11 a forward request, 10 a backward one.
int32_t UpdateWalkTurn(Actor& a) {
    ActorFields& f = a.Fields();
    if (a.CheckMovementCommand(kMaskAll)) {
        const int32_t k = f.state.nextStateKind;
        const int32_t prev = f.previousStateKind;
        const bool fromForward = prev == K(StateKind::WalkBackward);
        const bool fromBackward = prev == K(StateKind::WalkForward);
        const bool dropped =
            (k == K(StateKind::WalkForward) && fromForward) ||
            (k == K(StateKind::WalkBackward) && fromBackward) ||
            ((k == K(StateKind::StandGuard) || k == K(StateKind::CrouchGuard)) && fromBackward);
        if (!dropped) {
            int32_t target = k;
            if (k == K(StateKind::Stand) || k == K(StateKind::StandGuard)) {
                target = K(StateKind::StandTurn);
                f.turnPending = 0;
            } else if (k == K(StateKind::Crouch) || k == K(StateKind::CrouchGuard)) {
                target = K(StateKind::CrouchTurn);
                f.turnPending = 0;
            }
            return Apply(a, target);
        }
    }
    if (IsFinished(a)) return Enter(a, StateKind::Stand);
    return 0;
}

int32_t UpdateWalk(Actor& a, StateKind keep, StateKind opposite) {
    ActorFields& f = a.Fields();
    const bool t = a.NeedsTurn();
    if (a.CheckMovementCommand(kMaskAll)) {
        const int32_t k = f.state.nextStateKind;
        if (k == K(keep) && !t) return 0;
        if (!(k == K(opposite) && t)) return ApplyCrouchRule(a, t);
    } else if (!t) {
        return 0;
    }
    return Enter(a, StateKind::WalkTurn);
}

int32_t UpdateWalkForward(Actor& a) {
    return UpdateWalk(a, StateKind::WalkForward, StateKind::WalkBackward);
}

// The stage wall behind the fighter (bit 0 the left wall, bit 1 the right; facing 0 looks
// toward +x, so its back is to the left wall).
bool IsBlockedAtStageEdge(const ActorFields& f) {
    return (f.wallContact & (f.facing == 0 ? 1u : 2u)) != 0;
}

int32_t UpdateWalkBackward(Actor& a) {
    ActorFields& f = a.Fields();
    if (IsBlockedAtStageEdge(f) && f.state.stateTime >= 0) {
        a.SetState(K(StateKind::WalkTurn), 0);
        return 0;  // the turn's update waits for the next frame
    }
    return UpdateWalk(a, StateKind::WalkBackward, StateKind::WalkForward);
}

int32_t UpdateStandGuard(Actor& a) {
    const bool t = a.NeedsTurn();
    if (Proposes(a, kMaskAll, StateKind::StandGuard)) return ApplyCrouchRule(a, t);
    if (t) return Enter(a, StateKind::StandTurn);
    return 0;
}

int32_t UpdateCrouchGuard(Actor& a) {
    const bool t = a.NeedsTurn();
    if (Proposes(a, kMaskAll, StateKind::CrouchGuard)) return ApplyStandRule(a, t);
    if (t) return Enter(a, StateKind::CrouchTurn);
    return 0;
}

int32_t UpdateMove(Actor& a) {
    ConfirmMove(a);
    return a.ReturnToNeutral() ? 1 : 0;
}

// The hit condition of a queued move against the fighter's contact flags of this frame: bits 1-2
// need a hit or guarded contact of those kinds, bit 3 also lets a whiff pass, bit 5 lets a
// contact of bit 5 pass.
bool PassesHitCondition(int32_t conditions, uint32_t contact) {
    const uint32_t c = static_cast<uint32_t>(conditions);
    bool passed = (c & 6) != 0 && (contact & c & 6) != 0;
    if ((c & 8) != 0 && (contact & 6) == 0) passed = true;
    if ((c & 0x20) != 0) return (contact & 0x20) != 0 || passed;
    return passed;
}

// The opponent's record of which of this fighter's attack boxes hit it: a new move forgets it.
template <class H>
void ForgetHitOwnerBox(H& hit) {
    if constexpr (requires { hit.hitOwnerBoxIndex = -1; }) hit.hitOwnerBoxIndex = -1;
}

bool HasActiveCancel(const ActorFields& f, int32_t id) {
    for (int32_t i = kCancelEntryCount - 1; i >= 0; --i)
        if (f.cancelEntries[i].active != 0 && f.cancelEntries[i].id == id) return true;
    return false;
}

}  // namespace

const StateHandlerRow kMovementHandlers[17] = {
    {&EnterStand, &UpdateStand, nullptr},
    {&EnterCrouch, &UpdateCrouch, nullptr},
    {&EnterJump, &UpdateJump, nullptr},
    {&EnterStandToCrouch, &UpdateStandToCrouch, nullptr},
    {&EnterCrouchToStand, &UpdateCrouchToStand, nullptr},
    {&EnterJumpStart, &UpdateJumpStart, nullptr},
    {&EnterLanding, &UpdateLanding, &LandingMaskHook},
    {&EnterStandTurn, &UpdateStandTurn, nullptr},
    {&EnterCrouchTurn, &UpdateCrouchTurn, nullptr},
    {&EnterWalkTurn, &UpdateWalkTurn, nullptr},
    {&EnterWalkForward, &UpdateWalkForward, nullptr},
    {&EnterWalkBackward, &UpdateWalkBackward, nullptr},
    {&EnterDashForward, &FinishToStand, nullptr},
    {&EnterDashBackward, &FinishToStand, nullptr},
    {&EnterStandGuard, &UpdateStandGuard, nullptr},
    {&EnterCrouchGuard, &UpdateCrouchGuard, nullptr},
    {&EnterMove, &UpdateMove, nullptr},
};

bool Actor::CheckMovementCommand(int32_t mask) {
    ActorFields& f = fields_;
    const ISystem* system = ISystem::GetInstance();
    if (f.queuedMove != nullptr || system->GetSideTimeScale(f.playerIndex) <= 0 ||
        system->IsSlowMotion() || IsInThrowHold() || f.knockedOut != 0 || IsDizzy())
        return false;
    if (f.inputEnabled == 0) {
        if ((mask & 1) == 0) return false;
        f.state.nextStateKind = K(StateKind::Stand);
        f.state.nextStateParam = 0;
        return true;
    }
    if (!IsGuardAllowed()) mask &= ~kGuardBits;
    if (f.commandRecognizer == nullptr) return false;
    // Recogniser result -> proposed kind and parameter.
    static constexpr int32_t kKinds[11][2] = {
        {0, 0},  {1, 0},  {5, 0},  {5, 1},  {5, 2},  {10, 0},
        {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0},
    };
    const int32_t r = f.commandRecognizer->GetMoveCommand(static_cast<uint32_t>(mask));
    if (r < 0 || r > 10) {
        f.state.nextStateKind = -1;
        f.state.nextStateParam = 0;
        return false;
    }
    f.state.nextStateKind = kKinds[r][0];
    f.state.nextStateParam = kKinds[r][1];
    return true;
}

bool Actor::IsGuardAllowed() const {
    const ActorFields& f = fields_;
    if (f.hit.guardThreat == 0 || IsAirborne(0) || f.state.landingRecovery > 0) return false;
    switch (f.stateKind) {
        case K(StateKind::Jump):
        case K(StateKind::JumpStart):
        case K(StateKind::DashForward):
        case K(StateKind::DashBackward):
        case K(StateKind::KnockDown):
        case K(StateKind::Down):
        case K(StateKind::GetUp):
        case K(StateKind::HitStun):
            return false;
        case K(StateKind::Dizzy):
            return !IsDizzy();
        case K(StateKind::Move): {
            // fighter 28: its action 310 can be guarded out of.
            const Action::IEngine* engine = GetEngine();
            return f.charaId == 28 && engine != nullptr && engine->GetAction() == 310 &&
                   IsLaterRegulation(f.regulation, 3);
        }
        default:
            return f.stateKind <= K(StateKind::GuardStun);
    }
}

void Actor::StartQueuedMove() {
    ActorFields& f = fields_;
    const Command::CommandEntry* move = f.queuedMove;
    if (move == nullptr || IsInThrowHold() || f.knockedOut != 0 || IsDizzy() || IsStopTimerActive())
        return;
    const int32_t kind = f.queuedMoveCancelKind;
    const bool allowed = kind == 16 || (kind != 0 && HasActiveCancel(f, f.queuedMoveCancelId)) ||
                         (kind == 0 && f.state.hasControl != 0);
    if (!allowed) return;
    if ((f.queuedMoveConditions & 0x3E) != 0 &&
        !PassesHitCondition(f.queuedMoveConditions, GetStateFlags(1)))
        return;

    int32_t n = move->action;
    if ((move->categories & kCategoryAppeal) != 0) {
        const BattlePlayerSetup* player = PlayerSetup(*this);
        if (player != nullptr) n += player->Selection3;
        // fighter 35: costumes 0 to 2 have their own appeal actions ten apart when scripted.
        if (f.charaId == 35 && f.costumeId >= 0 && f.costumeId < 3) {
            const int32_t variant = n + 10 * f.costumeId;
            const Action::Engine* own =
                f.playerIndex >= 0 && f.playerIndex < 2 ? f.actionEngines[f.playerIndex] : nullptr;
            if (own != nullptr && own->HasAction(variant)) n = variant;
        }
    }

    const bool wasPerformingMove = f.stateKind == K(StateKind::Move);
    f.currentMoveRecord = move;
    f.currentMove = f.queuedMoveCancelId >= 0 ? f.queuedMoveCancelId : 0;
    f.state.currentMoveEntry = move;
    f.state.currentCancelId = f.queuedMoveCancelId;
    f.state.currentCancelKind = f.queuedMoveCancelKind;
    f.state.currentCancelExtra = f.queuedMoveExtra;
    f.moveInputFlag = 0;
    ClearQueuedMove();
    if (n < 0) return;
    f.nextActionId = n;
    SetState(K(StateKind::Move), 0);
    if (Actor* opponent = GetOpponent()) ForgetHitOwnerBox(opponent->Fields().hit);
    if (wasPerformingMove) f.transitionMark = 1;
}

}  // namespace Prelk::Game::Battle::Chara
