// The fighter's gauges (vitality and its recoverable mark, super, level and stun gauges), the
// 19-step damage application with its regulation exceptions, the dizzy phases, the combo record
// of the fighter being hit, and the fighter's time step. No gauge leaves its range.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/command/command_data.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_members.h"
#include "engine/em_random.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Thirty units in 16.16. The super, level and stun code all load this one value into their own
// delay fields, so changing it moves all three.
constexpr int32_t kRegainDelay = 30 * kFixedOne;

// Regulations 7, 9, 11, 13 and 15 keep the earlier rules of the later balance versions.
bool IsOddLaterRegulation(int32_t r) {
    // Used as a veto on tests of the form "regulation at least 5": the odd values 7 to 15 pass the
    // comparison but must still take the earlier behaviour.
    return r == 7 || r == 9 || r == 11 || r == 13 || r == 15;
}

// A 16.16 value rounded away from zero to whole units.
int32_t RoundWhole(int32_t v) {
    // Adding 0xFFFF and masking the fraction moves 1.5 (0x18000) to 2.0 (0x20000); negatives are
    // mirrored, so -1.5 becomes -2.0. The 64-bit working value keeps the addition from wrapping
    // near INT32_MAX, where the clamped result is no longer a whole number.
    const int64_t x = v;
    const int64_t whole =
        x >= 0 ? (x + 0xFFFF) & ~int64_t{0xFFFF} : -((-x + 0xFFFF) & ~int64_t{0xFFFF});
    return static_cast<int32_t>(std::clamp<int64_t>(whole, INT32_MIN, INT32_MAX));
}

// v x numerator / denominator in 64 bits.
int32_t Scale(int32_t v, int64_t numerator, int64_t denominator) {
    // A zero denominator yields 0 rather than a division fault. Otherwise the quotient is
    // truncated toward zero and saturated to 32 bits, so repeated calls lose a little of the
    // fraction each time.
    if (denominator == 0) return 0;
    return static_cast<int32_t>(
        std::clamp<int64_t>(v * numerator / denominator, INT32_MIN, INT32_MAX));
}

int32_t ScaleFloat(int32_t v, float factor) {
    return FloatToFixed(FixedToFloat(v) * factor);
}

void SendToHud(const Message& message) {
    // The message is dropped when no HUD unit is registered, so callers need no check of their
    // own.
    if (Battle::IUnit* hud = ISystem::GetInstance()->GetUnit(kUnitHud)) hud->Receive(message);
}

void TellStageComboCount(int32_t count) {
    // The stage takes part only if its unit implements the combo interface; a missing unit or
    // another kind of unit fails the cast and nothing is sent.
    if (auto* stage = dynamic_cast<IStageComboTarget*>(ISystem::GetInstance()->GetUnit(kUnitStage)))
        stage->SetComboCount(count);
}

void Notice(int32_t type, int32_t a, int32_t b, int32_t c) {
    const int32_t words[3] = {a, b, c};
    SendToHud(Hud::NoticeMessage(type, words, 3));
}

}  // namespace

bool Actor::IsFightingPhase() const {
    return ISystem::GetInstance()->IsFighting();
}

int32_t Actor::GaugeSetupValue(int32_t index) const {
    return ISystem::GetInstance()->GetPlayerSetupValue(fields_.playerIndex, index);
}

// Percentage by character id. Ids outside 0 to 43 give 100, which leaves the value unscaled; the
// listed ids give 60 and the remaining valid ones 75.
int32_t GetSpecialOpponentPercent(int32_t charaId) {
    if (charaId < 0 || charaId > 43) return 100;
    switch (charaId) {
        case 5:
        case 7:
        case 17:
        case 19:
        case 20:
        case 21:
        case 24:
        case 33:
        case 42:
        case 43:
            return 60;
        default:
            return 75;
    }
}

namespace {

// The opponent's set-up marks it for the special scales: finish selection 2 with control flag
// bit 0 or 2, while the battle's special option is on.
bool IsMarkedForSpecialScale(const Actor* opponent) {
    // A null opponent answers false here, and SpecialOpponentPercent relies on that when it reads
    // the opponent's character id after a true answer.
    if (opponent == nullptr) return false;
    const ISystem* system = ISystem::GetInstance();
    if (system->GetSpecialOption() == 0) return false;
    const BattlePlayerSetup* setup = system->GetPlayerSetup(opponent->GetPlayerIndex());
    return setup != nullptr && setup->FinishSelect == 2 && (setup->ControlFlags & 5) != 0;
}

bool PlaysSelectorOneMove(const Actor* opponent) {
    const Command::CommandEntry* move = opponent->GetCurrentMoveRecord();
    return move != nullptr && move->selector == 1;
}

}  // namespace

// Joins two conditions: bit 0x40 on the hit this fighter received, and the set-up of the opponent
// who dealt it.
bool Actor::SpecialScaleApplies(const Actor* opponent) const {
    return (fields_.hitRecordFlags & 0x40) != 0 && IsMarkedForSpecialScale(opponent);
}

// Scale for stun, used by AddStun; damage goes through SpecialOpponentPercent instead. Only
// opponents with ids 8, 18 and 25 can lower it, to 0.75, and every other path returns 1.0.
int32_t Actor::SpecialDamageScale() const {
    const Actor* opponent = GetOpponent();
    if (opponent == nullptr) return kFixedOne;
    const int32_t id = opponent->GetCharaId();
    if (id != 8 && id != 25 && id != 18) return kFixedOne;
    const int32_t reduced = FloatToFixed(0.75f);
    // A selector-1 move settles the answer here either way, so the attack id test for character 18
    // below is reached only with other moves. That later test does not ask for bit 0x40 on the
    // hit.
    if (PlaysSelectorOneMove(opponent)) return SpecialScaleApplies(opponent) ? reduced : kFixedOne;
    if (id == 18 && (fields_.hitAttackId == 200 || fields_.hitAttackId == 201) &&
        IsMarkedForSpecialScale(opponent))
        return reduced;
    return kFixedOne;
}

// Returns a 16.16 factor and always writes *applies. 75 percent gives 49152 and 60 percent gives
// 39321, the fraction being cut. ApplyDamage needs the flag as well as the factor, because it
// chooses between per-hit rounding and a carried remainder.
int32_t Actor::SpecialOpponentPercent(bool* applies) const {
    const Actor* opponent = GetOpponent();
    *applies = SpecialScaleApplies(opponent);
    if (!*applies) return kFixedOne;
    return Scale(kFixedOne, GetSpecialOpponentPercent(opponent->GetCharaId()), 100);
}

// Counts below 3 keep the full value. From 3 on the factor is (11 - count) tenths with a floor of
// one tenth: a count of 3 turns 100 into 80, 4 into 70, and 10 or more into 10. ApplyHit raises
// the count before it passes it on, so the current hit is already included.
void Actor::ScaleByCombo(int32_t* value, int32_t count) {
    if (count < 3) return;
    *value = Scale(*value, std::max(11 - count, 1), 10);
}

// With force 0 the cue is dropped once either fighter is knocked out or the fight is not running.
// Any other value skips these tests and broadcasts.
void Actor::PostSoundMessage(int32_t value, int32_t force) {
    ISystem* system = ISystem::GetInstance();
    if (force == 0) {
        const Actor* opponent = GetOpponent();
        if (IsKnockedOut() || (opponent != nullptr && opponent->IsKnockedOut()) ||
            !system->IsFighting())
            return;
    }
    system->Broadcast(SoundMessage(value, fields_.charaId, fields_.playerIndex));
}

bool Actor::CanActDuringOpponentFreeze() const {
    ISystem* system = ISystem::GetInstance();
    const Actor* opponent = GetOpponent();
    // Every condition must hold: this fighter is not in its own stop timer, the slow motion is not
    // on its side, the opponent's box attribute has bit 0x40, and the state kind is at most 16.
    // The knock-down, down and stun kinds (18 and up) are therefore excluded.
    return !IsStopTimerActive() && system->IsSlowMotion() &&
           !system->IsSideSlowMotion(fields_.playerIndex) && opponent != nullptr &&
           (opponent->GetBoxAttribute() & 0x40) != 0 && fields_.stateKind <= 16;
}

int32_t Actor::GetTimeStep(const Actor* fighter, int32_t freezeTest) {
    ISystem* system = ISystem::GetInstance();
    const int32_t side = fighter->fields_.playerIndex;
    // The side's scale times the fighter's own scale, both 16.16, so 0.5 and 0.5 give 0.25.
    const int32_t t = Scale(system->GetSideTimeScale(side), fighter->fields_.timeScale, kFixedOne);
    if (freezeTest != 0 && !fighter->CanActDuringOpponentFreeze()) return t;
    // Reached when no freeze test was asked for or when the fighter may act through the freeze. A
    // step of zero or less is then replaced by a tenth of the other side's scale, for instance 0.1
    // when that side runs at 1.0. The return above passes a zero step through unchanged.
    if (t <= 0) return FloatToFixed(0.1f * system->GetSideTimeScaleFloat(1 - side));
    return t;
}

// ---- Vitality and damage ----

void Actor::AddVitality(int32_t a, uint32_t flags) {
    ActorFields& f = fields_;
    if (!IsFightingPhase() && (flags & kGaugeOutsideFight) == 0) return;
    if (GaugeSetupValue(kSetupVitalityMode) == kGaugeModeEmpty) return;
    f.vitality += a;
    // Vitality is capped before the mark is raised to it, so this heal cannot push the mark above
    // the maximum. With a maximum of 1000, adding 100 to 950 leaves both at 1000.
    if ((flags & 0x30) == kGaugeFullHeal) {
        f.vitality = std::min(f.vitality, f.vitalityMax);
        f.recoverableVitality = std::max(f.recoverableVitality, f.vitality);
    } else if ((flags & 0x30) == kGaugeHealToMark) {
        // This kind of heal gives back only the recoverable part: it stops at the mark and leaves
        // the mark where it is.
        f.vitality = std::min(f.vitality, f.recoverableVitality);
    }
}

// The amounts are raw 16.16 words and are wrapped as such; maxComboHits is a plain count and is
// passed as it is.
Training::DamageFigures Actor::GetDamageFigures() const {
    const ActorFields& f = fields_;
    Training::DamageFigures figures;
    figures.lastDamage = Fixed16{f.lastDamage};
    figures.lastDamagePercent = Fixed16{f.lastDamagePercent};
    figures.comboDamage = Fixed16{f.comboDamage};
    figures.maxComboDamage = Fixed16{f.maxComboDamage};
    figures.maxComboHits = f.maxComboHits;
    figures.stun = Fixed16{f.stun};
    figures.stunMax = Fixed16{f.stunMax};
    return figures;
}

// Takes a 16.16 amount and the combo scaling count, and returns 1 only for the call that sets
// knockedOut. The order of the steps matters: each scale works on the rounded result of those
// before it, and flags rewritten in step 3 steer steps 7, 14, 16 and 17.
int32_t Actor::ApplyDamage(int32_t a, uint32_t flags, int32_t n) {
    ActorFields& f = fields_;
    ISystem* system = ISystem::GetInstance();
    IGameManager* manager = system->GetGameManager();
    const BattlePlayerSetup* player = system->GetPlayerSetup(f.playerIndex);
    const int32_t r = player != nullptr ? player->Regulation : f.regulation;
    // The unscaled request is kept because step 8 tests it for zero and the damage percentages are
    // measured against it.
    const int32_t asked = a;
    // 1.
    if (f.comboHits == 0) {
        // AddComboHit raises comboHits only after this method has run, so a count of 0 still means
        // the first blow of a combo, and the running damage and carried fraction start over here.
        f.comboDamage = 0;
        f.damageRemainder = 0;
    }
    if (!IsFightingPhase()) return 0;
    // 2. The rule's damage level.
    static constexpr int32_t kDamageFactor[4] = {0xC000, 0x10000, 0x12000, 0x14000};
    const BattleRule* rule = system->GetRule();
    const int32_t level = rule != nullptr ? std::clamp(rule->DamageLevel, 0, 3) : 1;
    // Levels 0 to 3 stand for 0.75, 1.0, 1.125 and 1.25, so 100 at level 2 becomes 112.5. A
    // missing rule uses level 1, which changes nothing.
    a = Scale(a, kDamageFactor[level], kFixedOne);
    // 3.
    if ((flags & kGaugeRecoverable) == 0) {
        // The attacker's rating sees only the opening blow of a combo, in whole points, after the
        // damage level but before any later scale.
        if (f.comboHits == 0 && manager != nullptr)
            manager->AddRating(f.opponentIndex, 0, static_cast<int32_t>(f.hitRecordFlags), a >> 16,
                               false);
    } else {
        // The set-up value is an offset from 100 percent: 50 means 150 percent, and anything below
        // -100 is held at zero.
        if ((flags & kGaugeFromHit) != 0)
            a = Scale(a, std::max(GaugeSetupValue(kSetupRecoverableRate) + 100, 0), 100);
        if (GaugeSetupValue(kSetupRecoverableSwitch) == 0) flags |= kGaugeNoDelay;
        // Clearing the recoverable flag sends the amount to real vitality in step 14. The
        // no-follow-up flag set with it makes step 16 keep the recoverable mark instead of pulling
        // it down to vitality.
        if (GaugeSetupValue(kSetupRecoverableToReal) != 0)
            flags = (flags & ~kGaugeRecoverable) | kGaugeNoFollowUp;
        if (manager != nullptr)
            manager->AddRating(f.playerIndex, 2, static_cast<int32_t>(f.hitRecordFlags), a >> 16,
                               false);
    }
    // 4.
    const Actor* opponent = GetOpponent();
    if ((flags & kGaugeFromHit) != 0) {
        if (f.charaId == 9 && GetItemStock(1) == 0)
            a = ScaleFloat(a, IsOddLaterRegulation(r) ? 1.25f : 1.1f);
        if (f.charaId == 33 && f.actionVariantSet == 1) a = ScaleFloat(a, 0.9f);
        if (opponent != nullptr && opponent->fields_.charaId == 9 && opponent->GetItemStock(1) == 0)
            a = ScaleFloat(a, 1.1f);
        const int32_t attack = system->GetPlayerSetupValue(f.opponentIndex, kSetupAttackPercent);
        const int32_t defence = GaugeSetupValue(kSetupDefencePercent);
        // Attack and defence are offsets that cancel: attack 20 against defence 10 gives 110
        // percent. The floor of zero stops a large defence from turning damage into healing.
        a = Scale(a, std::max(attack + 100 - defence, 0), 100);
        ScaleByCombo(&a, n);
    }
    // 5. Guts, by the vitality ratio.
    const float ratio = FixedToFloat(GetVitalityRatio());
    // The ratio is the one before this blow lands. The tests run from the lowest band up and only
    // one applies: at 0.25 an amount of 200 becomes 180.
    if (ratio <= 0.15f) {
        a = ScaleFloat(a, 0.75f);
    } else if (ratio <= 0.3f) {
        a = ScaleFloat(a, 0.9f);
    } else if (ratio <= 0.5f) {
        a = ScaleFloat(a, 0.95f);
    }
    a = RoundWhole(a);
    // 6.
    bool special = false;
    a = Scale(a, SpecialOpponentPercent(&special), kFixedOne);
    // 7. Item wear.
    if (!((flags & kGaugeNoFollowUp) != 0 && !IsOddLaterRegulation(r))) {
        // Wear is a fifth of the damage but at least 2 points, so 100 wears 20 and 5 wears 2. This
        // comes before the zero-request return, so a recoverable request of zero still wears items
        // by 2.
        int32_t w = 0;
        if (a != 0 || (flags & kGaugeRecoverable) != 0) w = std::max(a / 5, IntToFixed(2));
        WearItems(w, flags & kGaugeRecoverable);
    }
    // 8.
    if (asked == 0) return 0;
    // 9, 10.
    if (!special) {
        a = RoundWhole(a);
    } else {
        // The special scale keeps the fraction between hits instead of rounding each hit.
        f.lastDamagePercent = RoundWhole(Scale(a, 100 * int64_t{kFixedOne}, asked));
        // Scaled amount plus the fraction left by the previous hit, cut to whole points toward
        // zero. Two hits of 30.5 give 30.805, so 30 with 0.805 kept, then 31.61, so 31 with 0.61
        // kept. Step 1 clears the remainder when a new combo begins.
        const int64_t x = int64_t{a} * 101 / 100 + f.damageRemainder;
        const int64_t whole = x >= 0 ? x & ~int64_t{0xFFFF} : -((-x) & ~int64_t{0xFFFF});
        f.damageRemainder = static_cast<int32_t>(x - whole);
        a = static_cast<int32_t>(std::clamp<int64_t>(whole, INT32_MIN, INT32_MAX));
    }
    // A request that was not zero costs at least one whole point, however far the scales reduced
    // it.
    a = std::max(a, kFixedOne);
    // 11. Cockpit report: a fresh record (vitality 1.0, edition 5) naming the player hit.
    CockpitRecord report{};
    report.type = 4;
    report.vitalityRatio = 1.0f;
    report.regulation = 5;
    // The player index travels as raw bytes in the record's reserved area, so whoever reads it
    // must copy the same number of bytes back.
    std::memcpy(report.reserved, &f.playerIndex, sizeof f.playerIndex);
    SendToHud(CockpitRecordMessage(report));
    // 12.
    f.lastDamage = a;
    // Dealt over requested, as a 16.16 percentage: 60 dealt from 80 asked gives 75.0. The special
    // path has already stored its figure from the amount before the carried fraction.
    if (!special) f.lastDamagePercent = Scale(a, 100 * int64_t{kFixedOne}, asked);  // 16.16
    // comboHits does not include this blow yet, so a value below 1 starts the total and a higher
    // one extends it.
    f.comboDamage = f.comboHits < 1 ? a : f.comboDamage + a;
    f.maxComboDamage = std::max(f.maxComboDamage, f.comboDamage);
    // 13.
    if (GaugeSetupValue(kSetupVitalityMode) == kGaugeModeFull) return 0;
    // The full gauge mode has just returned, with the damage figures updated but the gauges
    // untouched. This ratio is taken before the gauges move so that step 19 can tell a crossing
    // from a state that already held.
    int32_t before = 0;
    GetRecoverableVitalityRatio(&before);
    // 14.
    if (f.recoverableVitality <= f.vitality) flags &= ~kGaugeRecoverable;
    // The flag was dropped if no recoverable part is left above vitality, and the blow then costs
    // real vitality.
    if ((flags & kGaugeRecoverable) == 0) {
        f.vitality -= a;
    } else {
        // The mark cannot sink below vitality: with vitality 400 and mark 500, a blow of 150 takes
        // only 100.
        f.recoverableVitality = std::max(f.recoverableVitality - a, f.vitality);
    }
    // 15.
    if ((flags & kGaugeKeepDamageDelay) == 0) f.damageDelay = IntToFixed(60);
    // 16.
    if ((flags & kGaugeNoFollowUp) != 0) {
        // What vitality cannot pay is taken from the mark: vitality 100 and mark 300 hit for 150
        // end at 0 and 250.
        if (f.vitality <= 0) {
            f.recoverableVitality += f.vitality;
            f.vitality = 0;
        }
        // Keeps the invariant that vitality never lies above the recoverable mark.
        f.vitality = std::min(f.vitality, f.recoverableVitality);
    } else if ((flags & kGaugeRecoverable) == 0) {
        // An ordinary blow erases the recoverable part by pulling the mark down to vitality.
        f.recoverableVitality = f.vitality;
    }
    // 17. Knock-out.
    int32_t result = 0;
    // Only the first knock-out counts, and kGaugeNoDelay blocks it. The other branch merely holds
    // both values at zero or above.
    if ((flags & kGaugeNoDelay) == 0 && f.knockedOut == 0) {
        // With bit 0x20 or 0x40 on the hit, less than one whole point left is a knock-out.
        // Otherwise vitality must be negative, so a blow that takes exactly the rest leaves the
        // fighter standing at 0.
        const int32_t limit = (f.hitRecordFlags & 0x60) != 0 ? 1 : 0;
        if ((f.vitality >> 16) < limit) {
            f.vitality = 0;
            f.recoverableVitality = 0;
            // In battle kind 2 or vitality mode 8 both gauges are emptied but the fighter is not
            // marked as knocked out and keeps its input.
            if (system->GetBattleKind() != 2 && GaugeSetupValue(kSetupVitalityMode) != 8) {
                f.knockedOut = 1;
                SetInputEnabled(0);
                result = 1;
            }
        }
    } else {
        f.vitality = std::max(f.vitality, 0);
        f.recoverableVitality = std::max(f.recoverableVitality, 0);
    }
    // 18. Level gain; skipped while the maximum is not positive.
    if ((flags & kGaugeNoLevelGain) == 0 && f.vitalityMax > 0) {
        // The share of maximum vitality lost, turned into the same share of the level gauge and
        // raised by an eighth: losing 100 of 1000 with a level maximum of 400 gives 45.
        const float gain =
            FixedToFloat(a) / FixedToFloat(f.vitalityMax) * FixedToFloat(f.levelGaugeMax) * 1.125f;
        AddLevelGauge(FloatToFixed(gain), flags & kGaugeFromHit);
    }
    // 19. Danger.
    int32_t after = 0;
    GetRecoverableVitalityRatio(&after);
    const int32_t danger = FloatToFixed(0.2f);
    // True only for the blow that takes the ratio across 0.2, so the cue is not repeated by later
    // hits. Cue 17 replaces 16 when the opponent is at or below the same limit.
    if (before > danger && after <= danger) {
        int32_t other = kFixedOne;
        if (opponent != nullptr) opponent->GetRecoverableVitalityRatio(&other);
        PostSoundMessage(opponent != nullptr && other <= danger ? 17 : 16, 0);
    }
    return result;
}

// ---- Super and level gauges ----

void Actor::AddSuperGauge(int32_t a, uint32_t flags, int32_t n) {
    ActorFields& f = fields_;
    ISystem* system = ISystem::GetInstance();
    if (!IsFightingPhase() || GaugeSetupValue(kSetupSuperMode) == kGaugeModeEmpty) return;
    if (f.charaId == 30 && (f.commandStateBits & 1) == 0) return;
    if (f.charaId == 34 && f.actionVariantSet == 1) {
        // Below regulation 3 this character variant gains nothing; from 3 on it gains a third.
        if (f.regulation < 3) return;
        a = ScaleFloat(a, 1.0f / 3.0f);
    }
    if ((f.charaId == 35 || f.charaId == 36) && (f.commandStateBits & 1) == 0) return;
    const BattleRule* rule = system->GetRule();
    if (rule != nullptr && rule->Variant == 3) return;
    if ((flags & kGaugeFromHit) != 0) {
        a = Scale(a, GaugeSetupValue(kSetupSuperGain) + 100, 100);
        ScaleByCombo(&a, n);
    }
    // Summed in 64 bits and then capped, so a large gain cannot wrap before it meets the maximum.
    const int32_t s = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(f.superGauge) + a, f.superGaugeMax));
    // The old value must be below the maximum and the new one at it, so the sound and cue come
    // once per filling and not with each further gain.
    if (f.superGauge < f.superGaugeMax && s >= f.superGaugeMax && (flags & kGaugeNoFollowUp) == 0) {
        Action::PlayBattleSound(0, Sound::GetCommonCueSheet(), 134 + f.playerIndex, 0, nullptr);
        const int32_t regulation = rule != nullptr ? rule->RuleRegulation : 0;
        const bool levelFull = f.levelGauge >= f.levelGaugeMax;
        PostSoundMessage(regulation >= 5 && !IsOddLaterRegulation(regulation) && levelFull ? 19 : 4,
                         0);
    }
    f.superGauge = s;
}

void Actor::SubSuperGauge(int32_t a, uint32_t flags) {
    ActorFields& f = fields_;
    if (!IsFightingPhase() || GaugeSetupValue(kSetupSuperMode) == kGaugeModeFull) return;
    f.superGauge = std::max(f.superGauge - a, 0);
    if ((flags & kGaugeNoDelay) == 0) f.superRegainDelay = kRegainDelay;
}

void Actor::AddLevelGauge(int32_t a, uint32_t flags) {
    ActorFields& f = fields_;
    ISystem* system = ISystem::GetInstance();
    if (!IsFightingPhase() || GaugeSetupValue(kSetupLevelMode) == kGaugeModeEmpty) return;
    if (f.currentMoveRecord != nullptr && (f.currentMoveRecord->categories & 0x200000) != 0)
        a = Scale(a, 2, 1);
    if ((flags & kGaugeFromHit) != 0) a = Scale(a, GaugeSetupValue(kSetupLevelGain) + 100, 100);
    const int32_t l = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(f.levelGauge) + a, f.levelGaugeMax));
    // A level is 200 units: going from 190 to 210 changes the level from 0 to 1. A gain that jumps
    // from 0 straight to 2 plays only the sound of level 2.
    const int32_t levelBefore = f.levelGauge / IntToFixed(200);
    const int32_t levelAfter = l / IntToFixed(200);
    if (levelAfter > levelBefore && (flags & kGaugeNoFollowUp) == 0) {
        if (levelAfter == 1) {
            Action::PlayBattleSound(0, Sound::GetCommonCueSheet(), 136 + f.playerIndex, 0, nullptr);
            const BattleRule* rule = system->GetRule();
            const int32_t regulation = rule != nullptr ? rule->RuleRegulation : 0;
            const bool superFull = f.superGauge >= f.superGaugeMax;
            PostSoundMessage(
                regulation >= 5 && !IsOddLaterRegulation(regulation) && superFull ? 19 : 5, 0);
        } else if (levelAfter == 2) {
            Action::PlayBattleSound(0, Sound::GetCommonCueSheet(), 129 + f.playerIndex, 0, nullptr);
        }
    }
    f.levelGauge = l;
}

void Actor::SubLevelGauge(int32_t a, uint32_t flags) {
    ActorFields& f = fields_;
    if (!IsFightingPhase() || GaugeSetupValue(kSetupLevelMode) == kGaugeModeFull) return;
    f.levelGauge = std::max(f.levelGauge - a, 0);
    if ((flags & kGaugeNoDelay) != 0) f.levelRegainDelay = kRegainDelay;
}

// ---- Stun and dizziness ----

void Actor::SubStun(int32_t a) {
    ActorFields& f = fields_;
    if (!IsFightingPhase() || GaugeSetupValue(kSetupStunMode) == kGaugeModeFull) return;
    f.stun = std::max(f.stun - a, 0);
}

// Besides adding stun, this is how a blow ends dizziness. The phase test comes before the test for
// a zero amount, so a blow without stun wakes the fighter too.
void Actor::AddStun(int32_t a, uint32_t flags, int32_t n) {
    ActorFields& f = fields_;
    if (f.dizzyPhase == 2 || f.dizzyPhase == 3 || (f.dizzyPhase == 1 && f.knockedOut != 0)) {
        SetDizzyPhase(4);
        return;
    }
    // While the dizzy fighter is still in phase 1, blows neither add stun nor end the phase.
    if (f.dizzyPhase == 1) return;
    // dizzyInCombo stays set until EndCombo clears it, which limits a combo to one dizziness.
    if (!IsFightingPhase() || GaugeSetupValue(kSetupStunMode) == kGaugeModeEmpty || a == 0 ||
        f.knockedOut != 0 || f.dizzyInCombo != 0)
        return;
    if ((flags & kGaugeFromHit) != 0) {
        a = Scale(a, GaugeSetupValue(kSetupStunGain) + 100, 100);
        ScaleByCombo(&a, n);
    }
    a = Scale(a, SpecialDamageScale(), kFixedOne);
    a = std::max(RoundWhole(a), kFixedOne);
    const int32_t s =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(f.stun) + a, f.stunMax));
    // Phase 1 does not write the stun value, so the gauge is left full by the store below. If the
    // set-up forbids dizziness, the phase change returns without effect and the gauge is still
    // filled.
    if (s >= f.stunMax && (flags & kGaugeNoFollowUp) == 0) SetDizzyPhase(1);
    f.stun = s;
    if ((flags & kGaugeNoDelay) == 0) f.stunRecoveryDelay = kRegainDelay;
}

// Phase 0 resets without sound or signal, 1 starts the dizziness, 2 starts the timers, 3 only
// records the phase, and 4 ends it. Other numbers are ignored.
void Actor::SetDizzyPhase(int32_t phase) {
    ActorFields& f = fields_;
    ISystem* system = ISystem::GetInstance();
    switch (phase) {
        case 0:
            f.dizzyTime = f.downTime = f.stun = 0;
            f.dizzyPhase = 0;
            break;
        case 1: {
            if (GaugeSetupValue(kSetupDizzyAllowed) == 0) return;
            f.dizzyInCombo = 1;
            // The dizzy kind from the battle's generator: 1 for half the draws, else 0 or 2.
            const int16_t draw = static_cast<int16_t>(system->GetRandom()->Next() & 0xFFFF);
            // Widening to 32 bits before abs keeps -32768 representable. Remainders 0 to 4 give
            // kind 1, 5 to 7 kind 0, and 8 and 9 kind 2; a draw of -7 thus gives kind 0.
            const int32_t r = std::abs(static_cast<int32_t>(draw)) % 10;
            const int32_t kind = r <= 4 ? 1 : (r <= 7 ? 0 : 2);
            f.dizzyKind = kind;
            RaiseEffectSignal(1004, kind);
            // The handle is kept because phase 4 has to stop this sound.
            f.dizzySoundHandle = PlayCommonSound(121 + kind, 6, f.partPositions[kPartHeadTop]);
            if (Actor* opponent = GetOpponent()) opponent->PostSoundMessage(1, 0);
            Notice(6, f.playerIndex, 0, 0);
            if (IGameManager* manager = system->GetGameManager()) {
                manager->AddRecord(f.playerIndex, 40, 1, false);
                manager->AddRecord(f.opponentIndex, 41, 1, false);
                manager->AddRating(f.opponentIndex, 1, 0, 0, false);
            }
            f.dizzyPhase = 1;
            break;
        }
        case 2:
            // Asking for phase 2 again must not restart the 180-unit timers or the voice.
            if (f.dizzyPhase != 2) {
                f.dizzyTime = IntToFixed(180);
                f.downTime = IntToFixed(180);
                PlayStateVoice(87);
            }
            f.dizzyPhase = 2;
            break;
        case 3:
            f.dizzyPhase = 3;
            break;
        case 4: {
            RaiseEffectSignal(1005, 0);
            StopSound(f.dizzySoundHandle);
            f.dizzySoundHandle.Invalidate();
            if (system->GetOption(4) != 1) {
                // Each recovery raises the stun limit by a fifth of its whole part, up to 10000:
                // 1000 becomes 1200, then 1440. Option 4 set to 1 turns this off.
                const int32_t m = f.stunMax >> 16;
                f.stunMax = IntToFixed(std::min(m + m / 5, 10000));
            }
            f.dizzyTime = f.downTime = f.stun = 0;
            f.dizzyPhase = 0;
            break;
        }
        default:
            break;
    }
}

// ---- Combo record ----

void Actor::AddComboHit(Actor* attacker, int32_t score, int32_t hits) {
    ActorFields& f = fields_;
    IGameManager* manager = ISystem::GetInstance()->GetGameManager();
    if (attacker != nullptr && manager != nullptr)
        manager->AddScore(attacker->fields_.playerIndex, score, false);
    f.comboHits += hits;
    f.comboScore += score;
    f.maxComboHits = std::max(f.maxComboHits, f.comboHits);
    // Flags are gathered over the whole combo, unlike hitRecordFlags, which the other methods read
    // for the current hit.
    f.comboFlags |= f.hitRecordFlags;
    if (attacker != nullptr) {
        if (attacker->fields_.timedGaugeA != 0) f.comboFlags |= 0x24;
        if (attacker->fields_.timedGaugeB != 0) f.comboFlags |= 0x44;
    }
    TellStageComboCount(f.comboHits);
}

// A ring in which head equal to tail means empty, so it holds kHitIdCount - 1 ids. Returns false,
// changing nothing, for an id already in it.
bool Actor::RememberHitId(int32_t id) {
    ActorFields& f = fields_;
    for (int32_t i = f.hitIdHead; i != f.hitIdTail; i = (i + 1) % kHitIdCount)
        if (f.hitIds[i] == id) return false;
    f.hitIds[f.hitIdTail] = id;
    f.hitIdTail = (f.hitIdTail + 1) % kHitIdCount;
    // The tail has caught up with the head, which would read as empty; moving the head on drops
    // the oldest id instead.
    if (f.hitIdTail == f.hitIdHead) f.hitIdHead = (f.hitIdHead + 1) % kHitIdCount;
    return true;
}

void Actor::ClearHitIds() {
    for (int32_t& id : fields_.hitIds) id = -1;
    fields_.hitIdHead = fields_.hitIdTail = 0;
}

void Actor::CountComboHitId(Actor* attacker, int32_t bonus) {
    ActorFields& f = fields_;
    // A repeated attack stops here, so it adds neither bonus nor statistic.
    if (!RememberHitId(f.pendingHitId)) return;
    f.comboBonus += bonus;
    IGameManager* manager = ISystem::GetInstance()->GetGameManager();
    if (attacker == nullptr || manager == nullptr) return;
    const uint32_t h = f.hitRecordFlags;
    // The bits are tested in order and the first match wins: 0x40 beats 0x20, and 0x110 gives 21.
    // Value 2 must match exactly, without any other bit.
    int32_t statistic = 19;
    if ((h & 0x40) != 0) {
        statistic = 23;
    } else if ((h & 0x20) != 0) {
        statistic = 22;
    } else if ((h & 0x10) != 0) {
        statistic = (h & 0x100) != 0 ? 21 : 20;
    } else if ((h & 0x80) != 0) {
        statistic = 25;
    } else if (h == 2) {
        statistic = 24;
    }
    manager->AddRecord(attacker->fields_.playerIndex, statistic, 1, false);
}

void Actor::EndCombo() {
    ActorFields& f = fields_;
    f.airHitCounter = -1;
    // A dizzy fighter can still be hit within the same combo, so everything except the juggle
    // counter stays as it is.
    if (IsDizzy()) return;
    ISystem* system = ISystem::GetInstance();
    IGameManager* manager = system->GetGameManager();
    // The combo is over: the next blow scales from full damage again, and the forced counter
    // hit of training applies to it.
    f.comboOpen = 0;
    f.inCombo = 0;
    f.hit.comboScaling = 0;
    if (f.comboHits < 1) return;
    Actor* opponent = GetOpponent();
    const int32_t other = f.opponentIndex;
    if (f.comboHits > 1) {
        // Added on top of what AddComboHit has credited per hit: 3 different attacks and a score
        // of 1200 make 2700.
        const int32_t total = f.comboBonus * 500 + f.comboScore;
        if (manager != nullptr) {
            manager->AddScore(other, total, false);
            manager->AddRecord(other, 10, f.comboBonus, false);
            manager->SetRecord(other, 42, f.maxComboHits, 3, false);  // at least
        }
        Notice(0, other, f.comboHits, total);
        int32_t notice = -1;
        // At least three different attacks are needed for a cue; below five hits it is 13,
        // otherwise 14.
        if (f.comboBonus > 2) notice = f.comboHits < 5 ? 13 : 14;
        // No finish notice is given when both fighters are knocked out.
        if (f.knockedOut != 0 && (opponent == nullptr || !opponent->IsKnockedOut())) {
            if ((f.finishFlags & 0x40) != 0) {
                Notice(8, other, 0, 0);
            } else if ((f.finishFlags & 0x20) != 0) {
                Notice(7, other, 0, 0);
            }
        }
        if (notice >= 0 && opponent != nullptr) opponent->PostSoundMessage(notice, 0);
    }
    TellStageComboCount(0);
    // The maxima are left alone, and comboDamage waits for the next ApplyDamage, which sees the
    // zero count and restarts it. The figures of the finished combo can be read until then.
    f.comboHits = 0;
    f.comboScore = 0;
    f.dizzyInCombo = 0;
    f.comboBonus = 0;
    f.comboFlags = 0;
    ClearHitIds();
}

}  // namespace Prelk::Game::Battle::Chara
