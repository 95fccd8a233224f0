// Movement input: which walk, jump, dash, crouch or guard the held input asks for, trimmed by
// the side's behaviour settings; the computer opponent and the training dummy answer for
// computer-steered sides.
#include <bit>

#include "battle/command/command_host.h"
#include "battle/command/command_impl.h"
#include "engine/em_random.h"

namespace Prelk::Game::Battle::Command {

namespace {

// Reduces a mask of offered movement kinds, one bit per kind, to the single kind a side performs.
// GetMoveCommand first strikes the bits the settings switch off and may return early with a forced
// guard or get-up. What remains goes either to the priority walk, which tests each kind against
// the input history, or to GetComputerMove for a computer side. The guard helpers choose from the
// bits still set, so the settings must be applied before they are called. kMoveNone means nothing
// offered was chosen.
constexpr uint32_t Kind(int32_t kind) {
    return 1u << kind;
}

// Behaviour settings of movement (0 = off).
enum MoveSetting : int32_t {
    kSettingCrouch = 0,
    kSettingJump = 1,
    kSettingWalkForward = 2,
    kSettingWalkBack = 3,
    kSettingDashForward = 4,
    kSettingDashBack = 5,
    kSettingGuard = 6,      // 0 never, 1 normal, 2 forced
    kSettingAutoGuard = 7,  // 0 converts auto guards to guards, 2 forced
    kSettingGetUp = 8,      // 0 never, 2 at once
};

// Training settings of the dummy.
constexpr int32_t kTrainingDummyAction = 0;
// Read in GetComputerMove: 1 guards when the fighter wants to, 2 guards regardless, 3 leaves it to
// chance while the fighter reports a guard posture.
constexpr int32_t kTrainingGuard = 1;
// 0 stays down while the get-up kind is offered, 1 answers kMoveDownOrTwoButtons, 2 answers
// kMoveTwoButtons, 3 leaves either one to chance.
constexpr int32_t kTrainingGetUp = 2;

// The first kind in this order that is allowed and asked for wins.
constexpr int32_t kPriority[kMoveKindCount] = {
    kMoveJumpForward, kMoveJumpBack,        kMoveJumpUp,         kMoveDashForward,
    kMoveDashBack,    kMoveGuardCrouch,     kMoveGuardStand,     kMoveCrouch,
    kMoveWalkForward, kMoveWalkBack,        kMoveNeutral,        kMoveDownOrTwoButtons,
    kMoveTwoButtons,  kMoveAutoGuardCrouch, kMoveAutoGuardStand,
};

// The window counts the newest frame, so it spans that frame and the five before it.
constexpr int32_t kRecentFrames = 6;
// The training dummy's random decisions test this bit of the battle's next random number.
constexpr uint32_t kRandomBit = 0x10;

}  // namespace

// A crouching fighter falls through to the standing kinds when no crouching kind is offered, but a
// standing one is never given a crouching guard. Within a posture the plain guard is preferred to
// the auto guard.
int32_t CommandImpl::GuardByPosture(uint32_t allowed, bool crouching) const {
    if (crouching) {
        if ((allowed & Kind(kMoveGuardCrouch)) != 0) return kMoveGuardCrouch;
        if ((allowed & Kind(kMoveAutoGuardCrouch)) != 0) return kMoveAutoGuardCrouch;
    }
    if ((allowed & Kind(kMoveGuardStand)) != 0) return kMoveGuardStand;
    if ((allowed & Kind(kMoveAutoGuardStand)) != 0) return kMoveAutoGuardStand;
    return kMoveNone;
}

// Posture 0 follows the fighter's own crouch, 1 forces standing and 2 forces crouching. Any other
// posture, or no fighter, yields kMoveNone, and the caller then goes on to the ordinary rules.
int32_t CommandImpl::ForcedGuard(uint32_t allowed, const IFighterView* fighter) const {
    switch (fighter != nullptr ? fighter->GetGuardPosture() : -1) {
        case 0:
            return GuardByPosture(allowed, fighter->IsCrouching());
        case 1:
            return GuardByPosture(allowed, false);
        case 2:
            return GuardByPosture(allowed, true);
        default:
            return kMoveNone;
    }
}

bool CommandImpl::TestMoveKind(int32_t kind, const IFighterView* fighter) const {
    const InputHistory& history = state_.history;
    const int32_t head = history.GetHead();
    const uint16_t held = history.GetHeld(head);
    // Forward and back are relative to this: with facing 1, holding LEFT is forward; with any
    // other facing, or no fighter, RIGHT is.
    const bool facingLeft = fighter != nullptr && fighter->GetDisplayFacing() == 1;
    const bool up = (held & kBitUp) != 0;
    const bool down = (held & kBitDown) != 0;
    const bool forward = (held & (facingLeft ? kBitLeft : kBitRight)) != 0;
    const bool back = (held & (facingLeft ? kBitRight : kBitLeft)) != 0;
    // Looks at presses, not holds, and the two attack buttons must share one frame's pressed word.
    // LP pressed in one frame and MP in the next do not count as two.
    const auto recentPress = [&](bool orDown) {
        int32_t index = head;
        for (int32_t k = 0; k < kRecentFrames; ++k, index = InputHistory::Previous(index)) {
            const uint16_t pressed = history.GetPressed(index);
            if (orDown && (pressed & kBitDown) != 0) return true;
            if (std::popcount(static_cast<unsigned>(pressed & kAttackButtons)) >= 2) return true;
        }
        return false;
    };
    switch (kind) {
        // Holds for any input, so in the priority walk the kinds listed after neutral are reached
        // only when neutral is not allowed.
        case kMoveNeutral:
            return true;
        case kMoveCrouch:
            return down;
        // Also true on a diagonal. The forward and back jumps come earlier in the priority order,
        // so up with forward gives this kind only if the forward jump was not allowed.
        case kMoveJumpUp:
            return up;
        case kMoveJumpForward:
            return up && forward;
        case kMoveJumpBack:
            return up && back;
        case kMoveWalkForward:
            return forward;
        case kMoveWalkBack:
            return back;
        case kMoveDashForward:
            return MatchSequence(GetDashSequence(false), head);
        case kMoveDashBack:
            return MatchSequence(GetDashSequence(true), head);
        // Ignores down: with back and down held the crouching guard wins by priority, and this one
        // answers when that kind is not allowed.
        case kMoveGuardStand:
            return back;
        case kMoveGuardCrouch:
            return back && down;
        // Auto guards do not need back held; down alone decides which of the two applies.
        case kMoveAutoGuardStand:
            return !down;
        case kMoveAutoGuardCrouch:
            return down;
        case kMoveDownOrTwoButtons:
            return recentPress(true);
        case kMoveTwoButtons:
            return recentPress(false);
        default:
            return false;
    }
}

int32_t CommandImpl::GetMoveCommand(uint32_t allowedKinds) {
    uint32_t allowed = allowedKinds & kAllMoveKinds;
    // Exactly 0 switches a kind off; any other value, negative ones included, leaves it on.
    const auto off = [this](int32_t index) { return Setting(index) == 0; };
    if (off(kSettingCrouch))
        allowed &= ~(Kind(kMoveCrouch) | Kind(kMoveGuardCrouch) | Kind(kMoveAutoGuardCrouch));
    if (off(kSettingJump))
        allowed &= ~(Kind(kMoveJumpUp) | Kind(kMoveJumpForward) | Kind(kMoveJumpBack));
    if (off(kSettingWalkForward)) allowed &= ~Kind(kMoveWalkForward);
    if (off(kSettingWalkBack)) allowed &= ~Kind(kMoveWalkBack);
    if (off(kSettingDashForward)) allowed &= ~Kind(kMoveDashForward);
    if (off(kSettingDashBack)) allowed &= ~Kind(kMoveDashBack);

    IFighterView* fighter = host_->GetFighter(state_.side);
    constexpr uint32_t kGuards = Kind(kMoveGuardStand) | Kind(kMoveGuardCrouch);
    constexpr uint32_t kAutoGuards = Kind(kMoveAutoGuardStand) | Kind(kMoveAutoGuardCrouch);
    const int32_t guard = Setting(kSettingGuard);
    const int32_t autoGuard = Setting(kSettingAutoGuard);
    if (guard == 0) allowed &= ~(kGuards | kAutoGuards);
    // The whole mask is passed on, so an auto guard can be the answer. With posture 2 and only the
    // standing guard and crouching auto guard offered, the crouching auto guard is returned.
    if (guard == 2 && (allowed & kGuards) != 0) {
        const int32_t forced = ForcedGuard(allowed, fighter);
        if (forced != kMoveNone) return forced;
    }
    // A converted kind needs back held, which the auto guard did not. Converting before the
    // walk-back step below means a converted guard also takes walking back out of the mask.
    if ((guard == 1 || guard == 2) && autoGuard == 0) {
        if ((allowed & Kind(kMoveAutoGuardStand)) != 0)
            allowed = (allowed & ~Kind(kMoveAutoGuardStand)) | Kind(kMoveGuardStand);
        if ((allowed & Kind(kMoveAutoGuardCrouch)) != 0)
            allowed = (allowed & ~Kind(kMoveAutoGuardCrouch)) | Kind(kMoveGuardCrouch);
    }
    if (autoGuard == 2 && (allowed & kAutoGuards) != 0) {
        const int32_t forced = ForcedGuard(allowed, fighter);
        if (forced != kMoveNone) return forced;
    }
    const int32_t getUp = Setting(kSettingGetUp);
    if (getUp == 0) allowed &= ~Kind(kMoveDownOrTwoButtons);
    // Returned without reading input and before the computer branch, so it applies to computer
    // sides as well.
    if (getUp == 2 && (allowed & Kind(kMoveDownOrTwoButtons)) != 0) return kMoveDownOrTwoButtons;
    // Walking back is what a guard-capable fighter does by guarding.
    if ((allowed & kGuards) != 0) allowed &= ~Kind(kMoveWalkBack);

    if (IsComputer()) return GetComputerMove(allowed, fighter);
    for (int32_t kind : kPriority)
        if ((allowed & Kind(kind)) != 0 && TestMoveKind(kind, fighter)) return kind;
    return kMoveNone;
}

int32_t CommandImpl::GetComputerMove(uint32_t allowed, IFighterView* fighter) {
    const int32_t dummy = host_->GetModeSetting(kTrainingDummyAction);
    // These two values hand the choice to the computer opponent's sequence; other values are
    // handled by the training rules further down.
    if (dummy == -1 || dummy == 3) {
        uint32_t offered = allowed & ~Kind(kMoveTwoButtons);
        if ((offered & Kind(kMoveGuardStand)) != 0) offered &= ~Kind(kMoveWalkBack);
        Com::ISequence* sequence = host_->GetComSequence(state_.side);
        const int32_t named =
            sequence != nullptr ? sequence->ChooseMoveCommand(offered) : kMoveNone;
        if (named == kMoveNone || named < 0)
            return (allowed & Kind(kMoveNeutral)) != 0 ? kMoveNeutral : kMoveNone;
        // The range test comes first so that the shift in Kind stays within the known kinds.
        if (named < kMoveKindCount && (offered & Kind(named)) != 0) return named;
        // An answer that was not offered falls back to the lowest-priority kind that was. If jump
        // up, crouch and neutral are offered and the answer is walk forward, neutral is returned.
        for (int32_t i = kMoveKindCount - 1; i >= 0; --i)
            if ((offered & Kind(kPriority[i])) != 0) return kPriority[i];
        return kMoveNone;
    }

    // The training dummy: setting 0 is its stance (0 standing, 1 crouching, 2 jumping). At most
    // one number is drawn per call, and only when a choice is left to chance.
    const int32_t stance = dummy;
    bool drawn = false;
    uint32_t number = 0;
    const auto chance = [&] {
        if (!drawn) {
            Eva::EmRandom* random = host_->GetRandom();
            // Without a generator the number is 0, so chance comes out false.
            number = random != nullptr ? random->Next() : 0;
            drawn = true;
        }
        return (number & kRandomBit) != 0;
    };
    const int32_t getUp = host_->GetModeSetting(kTrainingGetUp);
    // Setting 2 passes through to the two-button test below. Settings 0 and 3 can end the call
    // with kMoveNone even when other kinds are offered.
    if ((allowed & Kind(kMoveDownOrTwoButtons)) != 0) {
        if (getUp == 0) return kMoveNone;
        if (getUp == 1) return kMoveDownOrTwoButtons;
        if (getUp == 3) return chance() ? kMoveDownOrTwoButtons : kMoveNone;
    }
    if ((allowed & Kind(kMoveTwoButtons)) != 0) {
        if (getUp == 2) return kMoveTwoButtons;
        if (getUp == 3) return chance() ? kMoveTwoButtons : kMoveNone;
    }
    const int32_t guardSetting = host_->GetModeSetting(kTrainingGuard);
    const int32_t posture = fighter != nullptr ? fighter->GetGuardPosture() : -1;
    const bool crouching =
        stance == 1 || (stance == 2 && fighter != nullptr && fighter->IsCrouching());
    // The chance test stands last, so a number is drawn only for setting 3 with a known posture.
    const bool guardWanted = guardSetting == 2 ||
                             (guardSetting == 1 && fighter != nullptr && fighter->WantsGuard()) ||
                             (guardSetting == 3 && posture != -1 && chance());
    if (guardWanted) {
        bool crouchGuard = false;
        switch (posture) {
            case 0:
                crouchGuard = crouching;
                break;
            case 1:
                crouchGuard = false;
                break;
            case 2:
                crouchGuard = true;
                break;
            default:
                crouchGuard = crouching && stance != 2;
                break;
        }
        const int32_t guardKind = GuardByPosture(allowed, crouchGuard);
        // When no guard kind is offered, the stance below still decides.
        if (guardKind != kMoveNone) return guardKind;
    }
    const auto pick = [&](int32_t kind) { return (allowed & Kind(kind)) != 0; };
    if (stance == 0) {
        if (pick(kMoveAutoGuardStand)) return kMoveAutoGuardStand;
        if (pick(kMoveNeutral)) return kMoveNeutral;
    } else if (stance == 1) {
        if (pick(kMoveAutoGuardCrouch)) return kMoveAutoGuardCrouch;
        if (pick(kMoveCrouch)) return kMoveCrouch;
    } else if (stance == 2) {
        if (pick(kMoveJumpUp)) return kMoveJumpUp;
    }
    // Reached when the stance's own kinds were not offered, for example a jumping stance without
    // jump up.
    if (crouching && pick(kMoveAutoGuardCrouch)) return kMoveAutoGuardCrouch;
    if (pick(kMoveAutoGuardStand)) return kMoveAutoGuardStand;
    return kMoveNone;
}

}  // namespace Prelk::Game::Battle::Command
