// Hit application: the pending hit the collision passes recorded becomes guard, armor or
// damage, stun and gauges, sounds, voices and effects, the attack message, the hit stops of both
// sides and the proposed reaction (ApplyHit); ConsumeHit enters that reaction.
#include "battle/fighter/actor/chara_hit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/action/action_actor.h"
#include "battle/base/fixed16.h"
#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/base/unit.h"
#include "battle/command/command_data.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/body/vibration.h"
#include "data/tables/fighter_table.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// State kinds the hit application names.
constexpr int32_t kKindStandGuard = 14;
constexpr int32_t kKindCrouchGuard = 15;
constexpr int32_t kKindMove = 16;
constexpr int32_t kKindKnockDown = 18;
constexpr int32_t kKindDown = 19;
constexpr int32_t kKindHitStun = 21;
constexpr int32_t kKindGuardStun = 22;
constexpr int32_t kKindAirHit = 23;

constexpr int32_t kActionAirKnockOut = 192;
// What a combo's bonus grows by for each attack it uses for the first time.
constexpr int32_t kComboBonusPerAttack = 1;
// Setting index that lets a guarded hit without damage of its own cost a quarter of the matching
// hit entry's damage.
constexpr int32_t kSetupGuardChip = 23;

// Hit entry flag bits.
constexpr uint32_t kEntryDamageNoDelay = 0x1;
constexpr uint32_t kEntryDamageNoFollowUp = 0x2;
constexpr uint32_t kEntryQuickRise = 0x4;
constexpr uint32_t kEntryNoQuickRise = 0x8;
// Honoured only under the regulations that ConsumeHit's laterFrom(5) accepts.
constexpr uint32_t kEntryDelayedWakeUp = 0x10;

// v x f (both 16.16), truncated toward zero.
int32_t MulFixed(int32_t v, int32_t f) {
    const int64_t x = int64_t{v} * f / kFixedOne;
    return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

int32_t MulFloat(int32_t v, float f) {
    return FloatToFixed(FixedToFloat(v) * f);
}

// Up to the next whole point.
int32_t CeilWhole(int32_t v) {
    // Rounds toward positive infinity, so 1.25 becomes 2.0 but -1.5 becomes -1.0. Any positive
    // fraction of damage or stun therefore counts as a full point.
    const int64_t x = (int64_t{v} + 0xFFFF) & ~int64_t{0xFFFF};
    return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

// Whether the posture class of the fighter's action is a lying or falling one (3 to 5); false
// for an action the script lacks (then no rule applies).
bool HasAction(const Actor& r, int32_t v) {
    return v >= 0 && r.GetActionScript(v) != nullptr;
}
bool IsDownPosture(const Actor& r, int32_t v) {
    // Reads the script record straight away, so callers test HasAction first; the action may have
    // no script.
    const auto script = Action::ReadRecord<Action::ActionScriptRecord>(r.GetActionScript(v));
    const int32_t posture = GetPostureClass(script.flags);
    return posture >= 3 && posture <= 5;
}

// The same bits go into all three state flag words of the actor.
void SetContactFlags(Action::Actor* actor, uint32_t level) {
    for (int32_t i = 0; i < 3; ++i) actor->SetStateFlagBits(i, level);
}

}  // namespace

// Plain byte arithmetic without a bounds check, so the caller must pass an index within the table.
// Entries 0 to 2 are for a hit fighter standing, crouching and airborne, and 3 to 5 for guarding
// in the same postures.
Action::HitReactionEntry ReadHitEntry(const uint8_t* table, int32_t i) {
    return Action::ReadRecord<Action::HitReactionEntry>(table +
                                                        i * sizeof(Action::HitReactionEntry));
}

// Returns 0, 1 or 2 for upper, middle and lower. With heights 1.6, 1.0 and 0.5, y = 1.4 lies 0.2,
// 0.4 and 0.9 away and gives 0. A tie between the middle and the nearer outer height goes to the
// middle.
int32_t SelectNearestHeight(float y, float upper, float middle, float lower) {
    const float du = std::fabs(y - upper);
    const float dm = std::fabs(y - middle);
    const float dl = std::fabs(y - lower);
    if (dl > du) return dm > du ? 0 : 1;
    return dm > dl ? 2 : 1;
}

void PlayHitEffect(int32_t id, const HitEffectRequest& request, uint32_t parameter, int32_t extra) {
    // Negative ids mean no effect, and a visual effects unit that is missing or lacks the
    // interface is skipped as well.
    if (id < 0) return;
    if (auto* vfx = dynamic_cast<IHitEffectTarget*>(ISystem::GetInstance()->GetUnit(kUnitVfx)))
        vfx->PlayEffect(id, request, parameter, extra);
}

void SendCameraTrigger(int32_t strength) {
    Battle::IUnit* camera = ISystem::GetInstance()->GetUnit(kUnitCamera);
    if (camera == nullptr) return;
    Action::ScriptEventRecord record{};
    record.category = 0;
    record.kind = 2;
    record.argument[0] = strength;
    // Grows by 5 for each step of strength and stops at 20: strength 3 gives 15, strength 9 gives
    // 20.
    record.argument[3] = std::min(strength, 4) * 5;
    camera->Receive(Action::ScriptTriggerMessage(nullptr, record));
}

// Full reset of the hit state, with -1 as "none" for indices and heights. It goes further than the
// clearing at the end of ConsumeHit, which leaves the owner, the combo scaling and the state
// recorded at the hit.
void Actor::ResetHitWords() {
    ActorFields& f = fields_;
    HitFields& h = f.hit;
    h.guardThreat = 0;
    h.pushContacts = 0;
    h.hitRequestKind = kHitRequestNone;
    h.hitAttributes = 0;
    h.hitOwner = nullptr;
    h.hitOwnerBoxIndex = -1;
    h.hitStartValue = -1;
    h.hitJuggleAdd = 0;
    std::memset(h.hitPosition, 0, sizeof h.hitPosition);
    h.kindAtHit = 0;
    h.paramAtHit = 0;
    h.throwBreakReady = 0;
    h.comboScaling = 0;
    h.fighterFlags = 0;
    f.hitHeight = -1;
    f.state.hitTable = nullptr;
    f.state.appliedHitEntry = nullptr;
    f.state.hitEntryIndex = -1;
}

// Returns 1.0 in 16.16 on every path. Apart from a dropped hit, the request stays pending when it
// returns, and ConsumeHit clears it; running this twice for one request would deal the damage
// twice.
int32_t Actor::ApplyHit() {
    ActorFields& f = fields_;
    HitFields& h = f.hit;
    if (h.hitRequestKind == kHitRequestNone) return kFixedOne;
    // A hit without a reaction table cannot be applied: it is dropped.
    if (f.state.hitTable == nullptr) {
        h.hitRequestKind = kHitRequestNone;
        return kFixedOne;
    }
    ISystem* system = ISystem::GetInstance();
    IGameManager* manager = system->GetGameManager();
    const int32_t side = f.playerIndex;
    Action::Actor* owner = h.hitOwner;
    Actor* opponent = GetOpponent();
    // Stays null when the hit came from something other than a fighter, so adjustments that depend
    // on the attacking character are skipped for those owners.
    Actor* ownerFighter = owner != nullptr && owner->GetActorType() == kActorTypeFighter
                              ? dynamic_cast<Actor*>(owner)
                              : nullptr;
    const int32_t ownerKind = owner != nullptr ? owner->GetActorType() : kActorTypeNone;

    // 1. The time-scale and freeze requests of this side end; the opponent leaves this fighter's
    // throw.
    system->EndSlowMotion(side);
    system->UnmarkSlowMotion(side);
    if (opponent != nullptr) opponent->SetThrowHeld(0);

    // 2. - 4.
    const bool airborne = IsAirborne(0);
    const bool crouching = IsCrouching(0);
    const bool isThrow = h.hitRequestKind == kHitRequestThrow;
    // Attribute bit 4 makes a hit unguardable, except for a fighter who is already in guard stun.
    bool guarded = CheckGuardCommand() && ((h.hitAttributes & 4) == 0 || IsGuardStun());
    bool absorbed = false;
    bool armorBroken = false;
    bool reflex = false;
    // States 1 and 3 are requests, and 2 and 4 mark them as taken, so one armor event affects one
    // hit only.
    if (f.absorbArmorState == 1) {
        f.absorbArmorState = 2;
        absorbed = true;
    } else if (f.absorbArmorState == 3) {
        f.absorbArmorState = 4;
        armorBroken = true;
    }
    if (f.reflexArmorState == 1) {
        f.reflexArmorState = 2;
        reflex = true;
    } else if (f.reflexArmorState == 3) {
        f.reflexArmorState = 4;
    }

    // 5. The entry index.
    const int32_t guardKind = f.state.nextStateKind;
    // The guard's proposal was read from nextStateKind just above, because step 26 overwrites that
    // field with the reaction.
    int32_t i = -1;
    bool counter = false;
    if (absorbed) {
        i = airborne ? 5 : (crouching ? 4 : 3);
        guarded = true;
    } else if (guarded) {
        if (guardKind == kKindStandGuard) {
            // A standing guard fails against hit height 2 and a crouching one against height 1;
            // the hit then uses the unguarded entry of that posture. Other heights are blocked.
            if (f.hitHeight == 2) {
                i = 0;
                guarded = false;
            } else {
                i = 3;
            }
        } else if (guardKind == kKindCrouchGuard) {
            if (f.hitHeight == 1) {
                i = 1;
                guarded = false;
            } else {
                i = 4;
            }
        } else {
            // A guard that proposed neither guard kind takes the guard entry of its posture.
            i = airborne ? 5 : (crouching ? 4 : 3);
        }
    } else {
        i = airborne ? 2 : (crouching ? 1 : 0);
        counter = (GetScriptFlags() & 0x10) != 0;
        // The forced counter applies only while no combo is open, hence to the first hit. A
        // counter also takes precedence over the second entry set selected by script flag 0x20.
        if (f.inCombo == 0 && system->ForcesCounterHit(side)) {
            i += kEntryCounterOffset;
            counter = true;
        } else if (counter) {
            i += kEntryCounterOffset;
        } else if ((GetScriptFlags() & 0x20) != 0) {
            i += kEntrySecondSetOffset;
        }
    }

    // 6.
    const uint8_t* table = f.state.hitTable;
    int32_t entryIndex = i;  // the entry e is; i may still turn into the air knock-out's
    Action::HitReactionEntry e = ReadHitEntry(table, i);
    // The unguarded entry of the same posture: indices 3, 4 and 5 map to 0, 1 and 2. Absorbed hits
    // and guard damage take their numbers from it.
    const Action::HitReactionEntry eh = ReadHitEntry(table, i % 3);
    // Only reaction types 2 and 3 are guard reactions. An entry of another type cancels the guard
    // and both armors, and the blow lands in full.
    if (guarded && e.reactionType != 2 && e.reactionType != 3) guarded = absorbed = reflex = false;
    int32_t damage = e.damage;
    int32_t stun = e.stun;
    uint32_t damageFlags = kGaugeFromHit;
    uint32_t stunFlags = kGaugeFromHit;

    // 7. Owner adjustments.
    if (ownerFighter != nullptr && ownerFighter->GetCharaId() == 36 &&
        ownerFighter->GetActionVariantSet() == 1)
        stun -= stun / 4;
    // An afterimage deals a quarter of the damage in integer division, so 3 becomes 0 and then
    // counts as no damage in step 8.
    if (ownerKind == kActorTypeAfterimage) {
        damage /= 4;
        stun = 0;
    }

    // 8.
    if (absorbed) {
        damage = eh.damage;
        stun = eh.stun;
        damageFlags = stunFlags = 6;
    } else if (reflex) {
        stunFlags = 6;
    }
    if ((e.flags & kEntryDamageNoDelay) != 0) damageFlags += 8;
    if ((e.flags & kEntryDamageNoFollowUp) != 0) damageFlags += 4;
    // Taken before guard damage is added, so it reflects the entry's own damage. It decides
    // whether the hit counts for combo scaling and the combo hit count.
    const bool noDamage = damage < 1;

    // 9. Guard damage.
    if (guarded) {
        if (!absorbed) {
            damageFlags |= 0x100;
            // With the setting on, a guard entry worth 0 facing a hit entry worth 100 costs 25. A
            // guard entry with damage of its own keeps it.
            if (system->GetPlayerSetting(side, kSetupGuardChip) != 0 && damage == 0)
                damage = eh.damage / 4;
        }
        stunFlags |= 4;
    }

    // 10. Combo scaling, and the attack counted once per combo for the attacker: each attack
    // the combo has not used yet adds one to its bonus.
    if (!noDamage && !guarded && !isThrow && !absorbed && !reflex) {
        // An ordinary hit adds 1, bit 0x80 makes it 2, and bit 0x40 adds one more. Since this
        // precedes ApplyDamage, the third ordinary hit is scaled with a count of 3, to 80 percent.
        int32_t n = (f.hitRecordFlags & 0x80) != 0 ? 2 : 1;
        if ((f.hitRecordFlags & 0x40) != 0) n += 1;
        h.comboScaling += n;
        f.pendingHitId = f.hitAttackId;
        CountComboHitId(opponent, kComboBonusPerAttack);
    }

    // 11. Damage.
    int32_t d = IntToFixed(damage);
    if (opponent != nullptr) {
        if (const FighterBossParams* extra = opponent->Fields().extraTableEntry)
            d = MulFloat(d, extra->scale[0]);
        if (opponent->GetCharaId() == 30 && (opponent->Fields().hit.fighterFlags & 1) == 0)
            d = MulFloat(d, 1.25f);
    }
    // A factor for one hit only; step 26 sets it back to 1.0.
    d = MulFixed(d, f.damageScaleOnce);
    if (owner != nullptr) {
        // The owner's factor comes first and its flat 16.16 amount is added afterwards, unscaled.
        // Scale A is then reset so that the owner's next hit does not inherit it.
        d = MulFixed(d, owner->GetScaleA()) + owner->GetAuxValue2();
        owner->SetScaleA(kFixedOne);
    }
    d = CeilWhole(d);
    // Must run before AddComboHit in step 22, since ApplyDamage reads the hit count as it stood
    // before this blow. koNow is true only for the blow that knocks out.
    const bool koNow = ApplyDamage(d, damageFlags, h.comboScaling) != 0;

    // 12. Vibration.
    {
        VibrationRamp ramp{f.vibrationFrom, f.vibrationTo, f.vibrationTime, f.vibrationDuration};
        // The strength follows the damage handed to ApplyDamage, before that method's own scales
        // for guts, combo and set-up.
        SetHitVibration(ramp, FixedToFloat(d));
        f.vibrationFrom = ramp.vibrationFrom;
        f.vibrationTo = ramp.vibrationTo;
        f.vibrationTime = ramp.vibrationTime;
        f.vibrationDuration = ramp.vibrationDuration;
    }

    // 13. Stun.
    int32_t s = IntToFixed(stun);
    if (opponent != nullptr) {
        if (const FighterBossParams* extra = opponent->Fields().extraTableEntry)
            s = MulFloat(s, extra->scale[1]);
        if (opponent->GetCharaId() == 34 && opponent->GetActionVariantSet() == 1) s = 0;
    }
    if (owner != nullptr) s = MulFixed(s, owner->GetScaleB());
    s = CeilWhole(s);
    // Comes after the damage so that AddStun sees a knock-out by this same blow, which adds no
    // stun and ends a running dizziness.
    AddStun(s, stunFlags, h.comboScaling);

    // 14. A knock-out counts a guard entry as its hit entry.
    if (koNow) {
        // Entry 4, crouching guard, becomes entry 1. From here on reaction, sounds and hit stops
        // come from the hit entry, while the damage already dealt stays as it was.
        if (i >= 3 && i <= 5) {
            i -= 3;
            entryIndex = i;
            e = ReadHitEntry(table, i);
        }
        uint32_t flags = f.hitRecordFlags;
        if (opponent != nullptr && opponent->Fields().timedGaugeA > 0) flags |= 0x20;
        if (opponent != nullptr && opponent->Fields().timedGaugeB > 0) flags |= 0x40;
        // Has to be recorded before guarded is cleared below, as nothing later can tell that the
        // knock-out went through a guard.
        if (guarded && !absorbed && !reflex) flags |= 0x200;
        f.knockOutFlags = flags;
        guarded = absorbed = false;
    }

    // 15. The reaction.
    const int32_t u = e.reactionAction;
    int32_t nextKind = -1;
    // A negative base skips the whole selection and is carried through; step 24 looks for -1.
    int32_t v = u;
    if (u >= 0) {
        const float y = h.hitPosition[0][1];
        const auto nearest = [&] {
            return SelectNearestHeight(y, f.headHeight, f.stomachHeight, f.halfStomachHeight);
        };
        int32_t b;
        if (guarded) {
            if (guardKind == kKindStandGuard)
                b = nearest();
            else if (guardKind == kKindCrouchGuard)
                b = 3;
            else
                b = crouching ? 3 : nearest();
        } else {
            // The variant number: 0 to 2 for the struck height of a standing fighter, 3 crouching,
            // 4 airborne.
            b = airborne ? 4 : (crouching ? 3 : nearest());
        }
        const auto juggle = [&](bool needsAirVariant) {
            // A running juggle grows by the hit's own amount. Otherwise it starts from the entry's
            // value, for types 0 and 1 only when the fighter is airborne, for types 4 and 5 in any
            // posture. EndCombo puts the counter back to -1.
            if (f.airHitCounter >= 0)
                f.airHitCounter += h.hitJuggleAdd;
            else if (!needsAirVariant || b == 4)
                f.airHitCounter = e.juggleStart;
        };
        switch (e.reactionType) {
            case 0:
                nextKind = kKindHitStun;
                // Each variant owns three consecutive actions from 128: base 1 at middle height
                // gives 1 + 3 + 128 = 132, and in the air 141.
                v = u + 3 * b + 128;
                juggle(true);
                break;
            case 1:
                nextKind = kKindHitStun;
                juggle(true);
                break;
            case 2:
                nextKind = kKindGuardStun;
                // The same layout from 64: base 2 on a crouching guard gives 2 + 9 + 64 = 75.
                v = u + 3 * b + 64;
                break;
            case 3:
                nextKind = kKindGuardStun;
                break;
            case 4:
                nextKind = kKindAirHit;
                v = u + 192;
                juggle(false);
                break;
            case 5:
                nextKind = kKindAirHit;
                juggle(false);
                break;
            case 6:
                v = u + 26;
                // Actions 32 and 33 put the fighter straight into the down state, so base 6
                // becomes 32 and down, while base 0 becomes 26 and a knock-down.
                nextKind = v == 32 || v == 33 ? kKindDown : kKindKnockDown;
                break;
            case 7:
                nextKind = v == 32 || v == 33 ? kKindDown : kKindKnockDown;
                break;
            default:
                // A type outside the table proposes no reaction.
                v = -2;
                break;
        }
        if (e.reactionType != 2 && e.reactionType != 3) guarded = false;

        if (IsKnockedOut()) {
            if (nextKind != kKindAirHit && v >= 0) {
                if (koNow && (f.knockOutFlags & 0x70) == 0) {
                    // These are base 0 at the three standing heights, and 137 below is its
                    // crouching variant; the finishing blow swaps them for actions 147 and 148.
                    if (v == 128 || v == 131 || v == 134)
                        v = 147;
                    else if (v == 137)
                        v = 148;
                    if (v == 147 || v == 148) f.knockOutWithReaction = 1;
                }
                // A knocked-out fighter must not end in an upright reaction, so any action without
                // a lying or falling posture becomes the air knock-out. An action without a script
                // is left alone.
                if (HasAction(*this, v) && !IsDownPosture(*this, v)) {
                    v = kActionAirKnockOut;
                    nextKind = kKindAirHit;
                    i = 2;
                }
            }
        } else if (IsDizzy() && nextKind != kKindAirHit && !IsHeldInThrow() &&
                   HasAction(*this, v)) {
            // A dizzy fighter is knocked into the air by any grounded reaction that would leave it
            // upright; 147 and 148 are replaced whatever their posture. Thrown fighters are exempt
            // through the test above.
            if (v == 147 || v == 148 || !IsDownPosture(*this, v)) {
                v = kActionAirKnockOut;
                nextKind = kKindAirHit;
                i = 2;
            }
        }
    }

    // 16. - 18. Voice, sounds and effects.
    const float* at = h.hitPosition[0];
    if (IsKnockedOut() && koNow) ReleaseStateVoice(0);
    // The reflex armor suppresses the voice, the sounds and the effects of the hit together.
    if (!reflex) {
        bool playHitSounds = true;
        if (!IsKnockedOut() && !absorbed) PlayStateVoice(e.receiverVoice);
        if (!absorbed) StopSound(f.heldSoundHandle);
        if (absorbed && !IsKnockedOut()) {
            PlayCommonSound(127, 0, at);
            playHitSounds = false;
        }
        if (playHitSounds) {
            if (armorBroken) PlayCommonSound(132, 0, at);
            for (int32_t id : e.hitSound) {
                if (id < 0) continue;
                // On a knocked-out fighter sounds 10 to 59 move to 60 to 109. The loop works on a
                // copy, so the entry keeps its ids.
                if (IsKnockedOut() && id >= 10 && id <= 59) id += 50;
                if (!IsKnockedOut() && id >= 110 && id <= 113 && f.itemValue[0] != 0) id = 114;
                PlayCommonSound(id, 0, at);
            }
        }
        HitEffectRequest request;
        std::memcpy(request.position, h.hitPosition[0], sizeof request.position);
        std::memcpy(request.direction, h.hitPosition[1], sizeof request.direction);
        request.ownerPlayer = owner != nullptr ? owner->GetPlayerIndex() : -1;
        // Without an owner the attacker is taken to face the opposite way to the receiver.
        request.ownerFacing = owner != nullptr ? owner->GetFacing() : 1 - f.facing;
        request.receiverPlayer = side;
        request.owner = owner;
        auto* vfx = dynamic_cast<IHitEffectTarget*>(system->GetUnit(kUnitVfx));
        if (vfx != nullptr) {
            bool playEntryEffects = true;
            if (absorbed) {
                const bool marked = f.currentMoveRecord != nullptr &&
                                    (f.currentMoveRecord->categories & 0x200000) != 0;
                vfx->AttachEffect(this, marked ? 37 : 35);
                // On absorbed hits the entry's own effects appear only if the owner is an effect
                // actor.
                playEntryEffects = ownerKind == kActorTypeEffect;
            } else {
                if (armorBroken) vfx->AttachEffect(this, 36);
                StopOwnEffects();
            }
            if (playEntryEffects)
                for (const Action::HitEffect& effect : e.effect)
                    if (effect.id >= 0)
                        vfx->PlayEffect(effect.id, request, effect.parameter, effect.extra);
        }
    }

    // 19. The owner's contact flags.
    if (owner != nullptr) {
        // Level 4 reports a hit that was guarded or reflected and 2 one that connected. Since a
        // knock-out clears the guard, a finishing blow through a guard reports 2.
        const uint32_t level = guarded || reflex ? 4u : 2u;
        SetContactFlags(owner, level);
        if (ownerKind == kActorTypeEffect && level == 2 && opponent != nullptr)
            SetContactFlags(opponent, 32);
        if (h.hitOwnerBoxIndex >= 0) owner->SetFlagWordBits(h.hitOwnerBoxIndex, level);
    }

    // 20. Super gauge.
    if (opponent != nullptr) {
        int32_t gain = IntToFixed(std::max<int32_t>(e.attackerGain, 0));
        if (const FighterBossParams* extra = opponent->Fields().extraTableEntry)
            gain = MulFloat(gain, extra->scale[2]);
        opponent->AddSuperGauge(gain, kGaugeFromHit, h.comboScaling);
    }
    AddSuperGauge(IntToFixed(std::max<int32_t>(e.receiverGain, 0)), kGaugeFromHit, h.comboScaling);

    // 21. The attack message and report.
    const int32_t attacker = opponent != nullptr ? opponent->GetPlayerIndex() : -1;
    // For the same reason a knock-out through a guard is still broadcast as an attack, unlike
    // other guarded hits.
    if (!guarded) {
        system->Broadcast(AttackMessage(attacker, side, f.hitRecordFlags, f.hitAttackId));
        if (manager != nullptr) manager->TrialHitEvent(attacker, f.hitAttackId);
    }

    // 22. Notices, combo and the attacker's voice cues.
    if (opponent != nullptr && !guarded && !isThrow && !absorbed && !reflex) {
        if (manager != nullptr) {
            manager->ReportEvent(attacker, 0);
            if (counter) manager->ReportEvent(attacker, 1);
        }
        if (!noDamage) AddComboHit(opponent, e.comboScore, 1);
        // Cues are only for the opponent's own body hitting while it has no hit pending itself.
        // The comparison with 1 below relies on AddComboHit having just counted this blow.
        if (owner == opponent && !opponent->HasPendingHit()) {
            if ((f.hitRecordFlags & 0x80) != 0 && (h.hitAttributes & 4) != 0)
                opponent->PostSoundMessage(10, 0);
            else if (opponent->Fields().reversalMark != 0 && f.comboHits == 1)
                opponent->PostSoundMessage(3, 0);
        }
    }

    // 23. Hit stops.
    int32_t as = e.attackerHitStop;
    int32_t ak = e.attackerShake;
    int32_t rs = e.receiverHitStop;
    int32_t rk = e.receiverShake;
    if (ownerKind == kActorTypeAfterimage) {
        as = ak = rs = rk = 0;
    } else if (ownerFighter != nullptr && ownerFighter->GetCharaId() == 36 &&
               (ownerFighter->Fields().hit.fighterFlags & 1) == 0) {
        as >>= 1;
        ak >>= 1;
        rs >>= 1;
        rk >>= 1;
    }
    if (absorbed) {
        // Absorbing shortens the receiver's stop and shake by 2, never below zero.
        rs = std::max(rs - 2, 0);
        rk = std::max(rk - 2, 0);
    } else if (reflex && rs >= as) {
        as = std::max(as, 1);
        // The reflecting fighter always comes out of the stop one unit before the attacker: 10 and
        // 10 become 10 and 9. The attacker's minimum of 1 keeps this from going negative.
        rs = as - 1;
    }
    const int32_t longest = std::max(as, rs);
    if (longest > kCameraTriggerStop) SendCameraTrigger(longest >> 2);

    // 24. A reaction base of -1 from the opponent's own attack is a throw: the opponent holds
    // this fighter until the throw lets it go.
    const bool ownScript =
        side >= 0 && side < 2 && GetEngine() != nullptr && GetEngine() == f.actionEngines[side];
    // Reaction types outside the table use -2 so that they are not taken for a throw here.
    if (v == -1 && owner != nullptr && owner == opponent && ownScript) {
        opponent->SetThrowHolding(1);
        rs = kThrowHoldStop;
    }

    // 25.
    if (owner != nullptr && (owner != opponent || !opponent->HasPendingHit())) {
        // An opponent with a hit of its own pending keeps its timers untouched here. The
        // receiver's timers are always started.
        owner->StartStopTimer(IntToFixed(as));
        owner->StartShakeTimer(IntToFixed(ak));
    }
    StartStopTimer(IntToFixed(rs));
    StartShakeTimer(IntToFixed(rk));

    // 26. The proposal.
    f.state.nextStateKind = nextKind;
    // With -1 ConsumeHit enters no new state, so an absorbed or reflected hit lets the current
    // action continue.
    f.nextActionId = absorbed || reflex ? -1 : v;
    f.state.hitEntryIndex = i;
    // Built from entryIndex, because i may have been set to 2 for the air knock-out while the
    // applied entry stayed the same. It points into the hit table, which must outlive the call to
    // ConsumeHit.
    f.state.appliedHitEntry = table + entryIndex * sizeof(Action::HitReactionEntry);
    f.damageScaleOnce = kFixedOne;
    f.stunScaleOnce = kFixedOne;
    // A guard does not open a combo either (a guarded hit leaves the forced counter hit of the
    // next one in place).
    if (!guarded && !absorbed && !reflex) f.inCombo = f.comboOpen = 1;
    return kFixedOne;
}

// Second half of the hit: ApplyHit has left its proposal in the state fields, and this turns it
// into a state change and then clears the request. Nothing happens without a pending request.
void Actor::ConsumeHit() {
    ActorFields& f = fields_;
    HitFields& h = f.hit;
    if (h.hitRequestKind == kHitRequestNone) return;
    const int32_t regulation = f.regulation;
    const auto laterFrom = [regulation](int32_t n) {
        // For n = 5 this accepts 5, 6, 8 and 16 but not 7 or 15; the odd values from 7 to 15 keep
        // the earlier behaviour.
        return regulation >= n && !(regulation >= 7 && regulation <= 15 && (regulation & 1) != 0);
    };

    // 1.
    h.kindAtHit = f.stateKind;
    // Recorded before SetState replaces them, as they describe what the fighter was doing when
    // struck.
    h.paramAtHit = f.stateParam;
    const uint8_t* script = GetActionScript(GetCurrentAction());
    const uint32_t actionFlags =
        script != nullptr ? Action::ReadRecord<Action::ActionScriptRecord>(script).flags : 0;
    h.throwBreakReady =
        f.stateKind == kKindMove && GetBoxAttribute() == 2 && (actionFlags & 0x40) == 0 ? 1 : 0;

    // 2., 3.
    SetLandingRecovery(0);
    const int32_t next = f.state.nextStateKind;
    const bool knock = next == kKindKnockDown || next == kKindDown;
    // Default: no quick rise from knock-downs or from hits with any of the bits 0x62. The entry's
    // flags may override this either way, and the allowing flag wins if both are set.
    bool quickRise = !knock && (f.hitRecordFlags & 0x62) == 0;
    bool delayedWakeUp = false;
    if (f.state.appliedHitEntry != nullptr) {
        const auto applied = Action::ReadRecord<Action::HitReactionEntry>(f.state.appliedHitEntry);
        if ((applied.flags & kEntryQuickRise) != 0)
            quickRise = true;
        else if ((applied.flags & kEntryNoQuickRise) != 0)
            quickRise = false;
        delayedWakeUp = laterFrom(5) && (applied.flags & kEntryDelayedWakeUp) != 0;
    }
    f.state.quickRiseAllowed = quickRise ? 1 : 0;
    f.state.delayedWakeUpAllowed = delayedWakeUp ? 1 : 0;

    // 4., 5.
    if (regulation < 2) ClearQueuedMove();
    if (f.nextActionId >= 0) {
        if (laterFrom(2)) ClearQueuedMove();
        // The throw hold and the old state change object are dropped first, so that SetState
        // starts without them.
        SetThrowHeld(0);
        f.stateChangeObject = nullptr;
        SetState(next, 0);
    }

    // 6.
    h.hitRequestKind = kHitRequestNone;
    f.hitHeight = -1;
    h.hitAttributes = 0;
    h.hitStartValue = -1;
    h.hitOwnerBoxIndex = -1;
    h.hitJuggleAdd = 0;
    f.state.hitTable = nullptr;
    f.state.appliedHitEntry = nullptr;
    f.transitionMark = knock ? 1 : 0;
}

}  // namespace Prelk::Game::Battle::Chara
