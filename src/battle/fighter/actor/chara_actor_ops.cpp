// The fighter's operations on itself: sounds and voices, common actions, the command modes and
// move recognition, finishing a move, the part refresh and the per-frame movement and floor
// checks.
#include <algorithm>

#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/command/command.h"
#include "battle/command/command_data.h"
#include "battle/fighter/actor/chara_actor.h"
#include "data/tables/fighter_table.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Operations on one fighter, working through its field block and its position and physics state.
// RecognizeMove stores a match in the queuedMove fields, which RequestCommandMode may replace and
// SetCommandMode drops, while FinishMove settles the costs, deferred sounds and records of
// currentMoveRecord. For the pose, SavePreviousPose must copy the old values before anything
// refreshes them, and part matrices must be current before part positions are derived from them.
// CheckFloorDrop hands work to a later RefreshPartMatrices through waistHoldPending and the saved
// waist position.
constexpr int32_t kSoundBankBase = 4;
constexpr int32_t kVoiceBankBase = 6;
constexpr int32_t kHeldSoundBase = 1000;
constexpr int32_t kCostumeSoundId = 55;

bool HasSoundUnit() {
    return ISystem::GetInstance()->GetUnit(kUnitSound) != nullptr;
}

// A negative id or an absent sound unit yields a default handle, so callers can store the result
// without a check of their own.
Sound::Handle Play(int32_t bank, int32_t sheet, int32_t id, int32_t flags, const float* p) {
    if (id < 0 || !HasSoundUnit()) return {};
    return Sound::Play(bank, sheet, id, flags, p);
}

// Stage sound ids 1000 to 1010: base, plus a with the fighter-table flag, plus b with the
// costume flag.
constexpr int32_t kStageSoundRows[11][3] = {{0, 1, 2}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0},
                                            {7, 0, 0}, {8, 0, 0}, {9, 0, 0}, {0, 1, 0},
                                            {0, 0, 2}, {0, 5, 0}, {3, 0, 2}};

}  // namespace

// Returns -1 outside 1000 to 1010. Id 1000 with both flags gives 0 + 1 + 2 = 3; id 1009 gives 5
// with the fighter flag and 0 without it.
int32_t MapStageSoundId(int32_t id, bool charaFlag, bool costumeFlag) {
    const int32_t row = id - 1000;
    if (row < 0 || row > 10) return -1;
    return kStageSoundRows[row][0] + (charaFlag ? kStageSoundRows[row][1] : 0) +
           (costumeFlag ? kStageSoundRows[row][2] : 0);
}

// ---- Sounds and voices ----

Sound::Handle Actor::PlayFighterSound(int32_t id, int32_t flags, const float* p) {
    ActorFields& f = fields_;
    if (p == nullptr) p = f.partPositions[kPartWaist];
    const bool held = id >= kHeldSoundBase;
    // Ids from 1000 up are held sounds: the previous one stops first, the thousands are dropped
    // and the new handle is kept. Id 1055 therefore plays as 55, costume handling included,
    // because the reduction comes before that test.
    if (held) {
        StopSound(f.heldSoundHandle);
        id %= kHeldSoundBase;
        flags |= 2;
    }
    Sound::Handle handle;
    // A costume with its own bank plays cue 0 of that bank. Otherwise the cue is offset by costume
    // in the ordinary bank, so costume 3 plays cue 58.
    if (id == kCostumeSoundId && f.costumeSoundBank != -1) {
        handle = Play(kSoundBankBase + f.playerIndex, f.costumeSoundBank, 0, flags, p);
    } else {
        if (id == kCostumeSoundId) id = kCostumeSoundId + f.costumeId;
        handle = Play(kSoundBankBase + f.playerIndex, GetSoundBank(), id, flags, p);
    }
    if (held) f.heldSoundHandle = handle;
    return handle;
}

Sound::Handle Actor::PlayCommonSound(int32_t id, int32_t flags, const float* p) {
    ActorFields& f = fields_;
    if (p == nullptr) p = f.partPositions[kPartWaist];
    const bool held = id >= kHeldSoundBase;
    // The held handle is shared with PlayFighterSound, so a held sound started by either method
    // stops the one started by the other.
    if (held) {
        StopSound(f.heldSoundHandle);
        id %= kHeldSoundBase;
        flags |= 2;
    }
    // For this fighter, ids 0 to 4 become 190 to 194 while the first item stock is not zero. The
    // test follows the held reduction, so 1003 becomes 3 and then 193.
    if (f.charaId == 9 && id >= 0 && id <= 4 && GetItemStock(0) != 0) id += 190;
    const Sound::Handle handle =
        Play(kSoundBankBase + f.playerIndex, Sound::GetCommonCueSheet(), id, flags, p);
    if (held) f.heldSoundHandle = handle;
    return handle;
}

Sound::Handle Actor::PlayStageSound(int32_t id, int32_t flags, const float* p) {
    ActorFields& f = fields_;
    if (id < 0) return {};
    // Only ids 1000 to 1999 go through the table; lower and higher ids are used as they are.
    if (id >= 1000 && id <= 1999) {
        const bool charaFlag = f.charaTableEntry != nullptr && (f.charaTableEntry->flags & 1) != 0;
        const bool costumeFlag = f.costumeTableEntry != nullptr && (*f.costumeTableEntry & 1) != 0;
        // Ids past the table's eleven rows play nothing.
        id = MapStageSoundId(id, charaFlag, costumeFlag);
        if (id < 0) return {};
    }
    if (p == nullptr) p = f.partPositions[kPartCentre];
    if (ISystem::GetInstance()->GetUnit(kUnitStage) == nullptr) return {};
    // Mapped ids lie between 0 and 9, so each variant has its own block of ten cues: id 3 with
    // variant 2 plays cue 23.
    return Play(kSoundBankBase + f.playerIndex, Sound::GetStageSoundSheet(),
                id + 10 * Sound::GetStageSoundVariant(), flags, p);
}

// The stored condition decides whether the reason given may stop the voice. Conditions 0 to 2
// yield to reason 0 or to their own number, so a condition 2 voice survives reason 1. Condition 3
// holds for as long as the throw hold lasts, and any other value always yields.
void Actor::ReleaseStateVoice(int32_t reason) {
    ActorFields& f = fields_;
    const int32_t c = f.voiceReleaseCondition;
    const bool release = c < 0 || (c == 3 && !IsInThrowHold()) || c > 3 ||
                         (c >= 0 && c <= 2 && (reason == 0 || reason == c));
    if (!release) return;
    StopSound(f.voiceHandle);
    f.voiceReleaseCondition = 0;
}

// The id packs two values: the thousands are the release condition and the rest is the cue, so
// 2015 plays cue 15 with condition 2. A negative id plays nothing but still stops the current
// voice, unless that voice has condition 3 during a throw hold.
void Actor::PlayStateVoice(int32_t id) {
    ActorFields& f = fields_;
    if (!(f.voiceReleaseCondition == 3 && IsInThrowHold())) {
        StopSound(f.voiceHandle);
        f.voiceReleaseCondition = 0;
    }
    if (id < 0) return;
    f.voiceReleaseCondition = id / 1000;
    f.voiceHandle = Play(kVoiceBankBase + f.playerIndex, GetSoundBank(), id % 1000, 4,
                         f.partPositions[kPartHead]);
}

void Actor::PlaySharedVoice(int32_t id) {
    ActorFields& f = fields_;
    if (!(f.voiceReleaseCondition == 3 && IsInThrowHold())) {
        StopSound(f.voiceHandle);
        f.voiceReleaseCondition = 0;
    }
    if (id < 0) return;
    // Ids are not split here as in PlayStateVoice. Condition 0 means ReleaseStateVoice stops this
    // voice for reason 0 only.
    f.voiceReleaseCondition = 0;
    f.voiceHandle = Play(kVoiceBankBase + f.playerIndex, Sound::GetPlayerVoiceSheet(f.playerIndex),
                         id, 4, f.partPositions[kPartHead]);
}

// ---- Actions and commands ----

void Actor::StartCommonAction(int32_t id) {
    ActorFields& f = fields_;
    // While held in a throw that does not use this fighter's own script, the action comes from the
    // opponent's engine, and no variant of the id is looked up.
    const bool ownScript = !(f.heldInThrow != 0 && f.throwOwnScript == 0);
    const int32_t engineIndex = ownScript ? f.playerIndex : f.opponentIndex;
    Action::Engine* engine =
        engineIndex >= 0 && engineIndex < 2 ? f.actionEngines[engineIndex] : nullptr;
    // The engine must be set before StartAction below, since the id belongs to that engine's
    // actions.
    if (engine != nullptr) SetEngine(engine);
    if (ownScript && engine != nullptr) {
        // Variants sit at multiples of 1000 above the common id. Variant set 2 turns action 55
        // into 2055, or 3055 with an extra table entry; if the engine lacks that action, the plain
        // 55 is used.
        int32_t v = f.actionVariantSet * 1000 + id;
        if (f.extraTableEntry != nullptr) v += 1000;
        if (v != id && engine->HasAction(v)) id = v;
    }
    Action::Actor::StartAction(this, id);
    f.actionEnded = 0;
    f.actionEndHandled = 0;
    f.transitionMark = 0;
}

void Actor::ResetMotion(int32_t keepOrigin) {
    ActorFields& f = fields_;
    Action::IEngine* engine = CurrentEngine();
    // Without an engine there are no action flags to read, so only the physics are reset; position
    // and motionOrigin stay as they were.
    if (engine == nullptr) {
        Action::ResetPhysics(this);
        return;
    }
    // The new action's start clears only what its flags do not keep: a kick started in a jump
    // keeps the jump's arc and comes down to land.
    Action::ApplyActionStartPhysics(this);
    const uint32_t flags = engine->GetActionFlags();
    const int32_t posture = GetPostureClass(flags);
    float p[4] = {position_[0], position_[1], position_[2], position_[3]};
    // Every posture class but 2 is put on the floor. Class 2 keeps its height, or with the Y snap
    // flag takes the landing part's height, raised to the floor if it lies below.
    if (posture != 2) p[1] = f.floorHeight;
    if ((flags & kActionSnapX) != 0) p[0] = f.partPositions[kPartLanding][0];
    if (posture == 2 && (flags & kActionSnapY) != 0)
        p[1] = std::max(f.partPositions[kPartLanding][1], f.floorHeight);
    p[2] = 0.0f;
    SetPosition(p);
    // A nonzero keepOrigin leaves motionOrigin at the value from before this reset.
    if (keepOrigin == 0)
        for (int k = 0; k < 4; ++k) f.motionOrigin[k] = p[k];
}

void Actor::SetCommandMode(int32_t mode, int32_t param) {
    ActorFields& f = fields_;
    // In mode 4 a queued move blocks the whole call: the mode, the recogniser's list and the queue
    // all stay unchanged.
    if (f.commandMode == 4 && f.queuedMove != nullptr) return;
    f.queuedMove = nullptr;
    f.queuedMoveCancelId = -1;
    f.queuedMoveCancelKind = -1;
    f.queuedMoveExtra = 0;
    if (f.commandRecognizer != nullptr) f.commandRecognizer->SetBaseList(mode);
    f.commandMode = mode;
    f.commandModeParam = param;
    // Entry 0 is the recogniser's base list (its slot 0); without a mode it offers nothing.
    CommandListEntry& base = f.commandLists[0];
    // Slot -1 keeps the base list out of the mask that RecognizeMove builds.
    base.slot = f.commandRecognizer != nullptr && mode != -1 ? 0 : -1;
    base.key = 0;
}

void Actor::RequestCommandMode(int32_t mode, int32_t param) {
    ActorFields& f = fields_;
    if (f.commandRecognizer == nullptr) return;
    // The cancel kind is the slot the queued move matched in. With -1 nothing is queued and the
    // mode switches at once. With 0 the move came from the base list, so it is matched again in
    // the new mode's list and replaced if found; otherwise the mode switches and the queue is
    // dropped. A move from any other slot stays queued and the request is ignored.
    if (f.queuedMoveCancelKind == -1) {
        SetCommandMode(mode, param);
    } else if (f.queuedMoveCancelKind == 0) {
        Command::MatchResult match;
        if (f.commandRecognizer->RematchBaseList(&match, mode) != 0 && match.entry != nullptr) {
            f.queuedMove = match.entry;
            f.queuedMoveCancelId = match.entryIndex;
            f.queuedMoveCancelKind = match.slot;
        } else {
            SetCommandMode(mode, param);
        }
    }
}

void Actor::RecognizeMove() {
    ActorFields& f = fields_;
    ISystem* system = ISystem::GetInstance();
    // Leaving here, or finding no match below, does not clear a move queued earlier.
    if (f.inputEnabled == 0 || IsInThrowHold() || f.knockedOut != 0 || IsDizzy() ||
        system->GetSideTimeScale(f.playerIndex) <= 0 || system->IsSlowMotion() ||
        f.commandRecognizer == nullptr)
        return;
    // The recogniser selects by its slot numbers, which need not follow the entries' order (a
    // script's list takes the first free slot).
    uint32_t mask = 0;
    // Slots 0 and 3 give mask 0x9. The range check skips unused entries at -1 and keeps the shift
    // within 32 bits.
    for (const CommandListEntry& e : f.commandLists)
        if (e.slot >= 0 && e.slot < 32) mask |= 1u << e.slot;
    Command::MatchResult match;
    if (f.commandRecognizer->Match(&match, mask) == 0 || match.entry == nullptr) return;
    // Conditions come from the list entry that owns the matched slot, and stay 0 if none does.
    f.queuedMoveConditions = 0;
    for (const CommandListEntry& e : f.commandLists)
        if (e.slot == match.slot) {
            f.queuedMoveConditions = e.parameter;
            break;
        }
    f.queuedMoveCancelKind = match.slot;
    f.queuedMove = match.entry;
    f.queuedMoveCancelId = match.entryIndex;
    f.queuedMoveExtra = match.heldButtons;
}

void Actor::FinishMove() {
    ActorFields& f = fields_;
    // This runs before the null check, so the recogniser is told even when there is no current
    // move.
    if (f.commandRecognizer != nullptr) f.commandRecognizer->ClearMatch(f.currentMoveRecord);
    const Command::CommandEntry* move = f.currentMoveRecord;
    if (move == nullptr) return;
    // Each deferred request is set back to -1 once raised, so it fires for one move only.
    if (f.deferredSignal >= 0) {
        RaiseEffectSignal(f.deferredSignal, 0);
        f.deferredSignal = -1;
    }
    if (f.deferredVoice >= 0) {
        PlayStateVoice(f.deferredVoice);
        f.deferredVoice = -1;
    }
    if (f.deferredSound >= 0) {
        PlayCommonSound(f.deferredSound, 0, nullptr);
        f.deferredSound = -1;
    }
    ApplyMoveDamageScale();
    // The sign selects cost or gain: 20 takes 20 from the gauge, while -20 adds 20. Only a gain is
    // scaled by the extra table entry, so a scale of 1.5 would add 30.
    const int32_t s = move->minSuperGauge;
    if (s > 0) {
        SubSuperGauge(IntToFixed(s), 0);
    } else if (s < 0) {
        int32_t gain = IntToFixed(-s);
        if (f.extraTableEntry != nullptr)
            gain = FloatToFixed(FixedToFloat(gain) * f.extraTableEntry->scale[0]);
        AddSuperGauge(gain, 0, 0);
    }
    if (move->minLevelGauge > 0) SubLevelGauge(IntToFixed(move->minLevelGauge), 0);
    SetScaleB(kFixedOne);
    const uint32_t flags = move->categories;
    int32_t kind = -1;
    // The first matching test wins, so the order sets the priority: categories 0xA00 give kind 14,
    // not 11, and 0x1200 gives 12. Kind 10 is for moves with none of the 0x1FC000 bits; a move
    // with only 0x4000 set matches no test, keeps -1 and adds no record.
    if ((flags & 0x800) != 0) {
        kind = 14;
    } else if ((flags & 0x400) != 0) {
        kind = 13;
    } else if ((flags & 0x200) != 0) {
        kind = (flags & 0x1000) != 0 ? 12 : 11;
    } else if ((flags & 0x100) != 0) {
        kind = 17;
    } else if ((flags & 0x80) != 0) {
        kind = 16;
    } else if ((flags & 0xE40) == 0x40) {
        kind = 15;
    } else if ((flags & 0x1FC000) == 0) {
        kind = 10;
    } else if ((flags & 0x10000) != 0) {
        kind = 1;
    } else if ((flags & 0x80000) != 0) {
        kind = 4;
    } else if ((flags & 0x100000) != 0) {
        kind = 5;
    }
    ISystem* system = ISystem::GetInstance();
    IGameManager* manager = system->GetGameManager();
    if (kind >= 0 && manager != nullptr) {
        manager->AddRecord(f.playerIndex, kind, 1, false);
        // Kind 14 also counts per fight style: style 0 adds record 0x45 and style 1 adds 0x46.
        if (kind == 14 && move->fightStyle <= 1) {
            manager->AddRecord(f.playerIndex, 0x45 + move->fightStyle, 1, false);
            PostSoundMessage(6, 0);
        }
        if (kind == 17 && system->GetPlayerFlag(f.opponentIndex))
            manager->AddRecord(f.playerIndex, 18, 1, false);
    }
    // With the record cleared, a second call stops after ClearMatch and charges nothing twice. The
    // cancel kind of -1 lets RequestCommandMode switch modes directly.
    f.currentMoveRecord = nullptr;
    f.queuedMoveCancelId = -1;
    f.queuedMoveCancelKind = -1;
}

// ---- Pose ----

void Actor::SavePreviousPose() {
    // Must run before the frame's movement and refreshes, or the saved values would equal the new
    // ones. CheckFloorDrop, for one, finds a drop by comparing the floor height with the copy made
    // here.
    ActorFields& f = fields_;
    Action::SavePreviousPosition(this);
    Action::SavePreviousRelativePosition(this);
    Action::RollStopTimer(this);
    Action::RollShakeTimer(this);
    std::copy(std::begin(f.charaWorldMatrix), std::end(f.charaWorldMatrix), f.charaWorldMatrix2);
    std::copy(std::begin(f.facingMatrix), std::end(f.facingMatrix), f.matrix4);
    // partPositions2 has 48 rows, but only the first 37 are written here.
    for (int i = 0; i < kPartCount; ++i) {
        std::copy(std::begin(f.partPositions[i]), std::end(f.partPositions[i]),
                  f.partPositions2[i]);
        std::copy(std::begin(f.partMatrices[i]), std::end(f.partMatrices[i]), f.partMatrices2[i]);
    }
    f.previousFloorHeight = f.floorHeight;
}

void Actor::RefreshPartPositions(uint32_t mask) {
    ActorFields& f = fields_;
    // Part 21 is never refreshed from its bone, whatever the caller's mask says;
    // RefreshPartMatrices drops the same bit.
    mask &= ~(1u << 21);
    const float* m = f.facingMatrix;
    // The mask has 32 bits, so parts 32 to 36 are out of this loop's reach.
    for (int i = 0; i < 32; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        // Elements 12 to 14 are the part's translation, which is turned by the facing matrix and
        // then moved by the fighter's position. With an identity facing matrix, a part at (0.5, 1,
        // 0) on a fighter at (2, 0, 0) ends at (2.5, 1, 0).
        const float* t = &f.partMatrices[i][12];
        float* out = f.partPositions[i];
        out[0] = t[0] * m[0] + t[1] * m[4] + t[2] * m[8] + position_[0];
        out[1] = t[0] * m[1] + t[1] * m[5] + t[2] * m[9] + position_[1];
        out[2] = t[0] * m[2] + t[1] * m[6] + t[2] * m[10] + position_[2];
        out[3] = 1.0f;
    }
    // The head top has no bit of its own. It follows the neck's bit and must come after the loop,
    // since it adds neckOffset to the neck position just computed.
    if ((mask & (1u << 24)) != 0) {
        for (int k = 0; k < 3; ++k)
            f.partPositions[kPartHeadTop][k] = f.partPositions[kPartNeck][k] + f.neckOffset[k];
        f.partPositions[kPartHeadTop][3] = 1.0f;
    }
}

void Actor::RefreshPartMatrices(uint32_t mask) {
    ActorFields& f = fields_;
    mask &= ~(1u << 21);
    for (int i = 0; i < 32; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        const float* bone = PoseBoneMatrix(f.partBoneIndex[i]);
        // A part without a bone matrix keeps the matrix it had.
        if (bone != nullptr) std::copy(bone, bone + 16, f.partMatrices[i]);
    }
    // A one-time correction that keeps the waist in place when a new pose would shift it. It needs
    // the new matrices, so it follows the loop. If the saved waist x is 1.0 and the new pose puts
    // it at 1.3, the fighter moves by -0.3; the height is corrected likewise but never goes below
    // the floor.
    if (f.waistHoldPending != 0) {
        f.waistHoldPending = 0;
        RefreshPartPositions(1u << kPartWaist);
        float p[4] = {position_[0], position_[1], position_[2], position_[3]};
        p[0] += f.partPositions2[kPartWaist][0] - f.partPositions[kPartWaist][0];
        p[1] = std::max(p[1] + f.partPositions2[kPartWaist][1] - f.partPositions[kPartWaist][1],
                        f.floorHeight);
        SetPosition(p);
    }
}

void Actor::ApplyBodyPose() {
    if (modelPose_ && fields_.currentBodyAnimator != nullptr)
        modelPose_->Apply(*fields_.currentBodyAnimator);
}

void Actor::RefreshCentre() {
    // Depends on the centre part's matrix being current; the result is the centre measured from
    // the system's origin vector.
    RefreshPartPositions(1u << kPartCentre);
    const float* origin = ISystem::GetInstance()->GetOriginVector();
    for (int k = 0; k < 4; ++k)
        relativePosition_[k] = fields_.partPositions[kPartCentre][k] - origin[k];
}

void Actor::CommitPosition(uint32_t flags) {
    // Moves the fighter to where the pose has carried its landing part: bit 1 takes x, and bit 2
    // takes y, not below the floor. Depth returns to 0 whatever the flags.
    const ActorFields& f = fields_;
    float p[4] = {position_[0], position_[1], position_[2], position_[3]};
    if ((flags & 1) != 0) p[0] = f.partPositions[kPartLanding][0];
    if ((flags & 2) != 0) p[1] = std::max(f.partPositions[kPartLanding][1], f.floorHeight);
    p[2] = 0.0f;
    SetPosition(p);
}

void Actor::ApplyFrameMovement(int32_t step) {
    ActorFields& f = fields_;
    const float dt = FixedToFloat(step);
    f.landedThisFrame = 0;
    f.tookOffThisFrame = 0;
    Action::IntegratePhysics(this, step);
    float p[4];
    // The velocity scales with the step but the offset does not: at half a step, velocity 0.1 and
    // offset 0.05 move the fighter 0.1. This comes on top of what IntegratePhysics has already
    // done to the position.
    for (int k = 0; k < 4; ++k) p[k] = position_[k] + f.frameVelocity[k] * dt + f.frameOffset[k];
    p[3] = 1.0f;
    SetPosition(p);
    // Both are contributions for one call, so anything left here would be applied again next time.
    for (int k = 0; k < 4; ++k) f.frameVelocity[k] = f.frameOffset[k] = 0.0f;
    // The floor test below needs the landing part at the position just set.
    RefreshPartPositions(1u << kPartLanding);
    // The y velocity counts only while it is not locked.
    const float v = (GetScriptFlags() & Action::kLockVelocityY) != 0 ? 0.0f : physics_.velocity[1];
    if (previousPosition_[1] <= f.floorHeight && position_[1] > f.floorHeight && v > 0.0f)
        f.tookOffThisFrame = 1;
    // Landing is judged by the landing part, not the fighter's own position, and only while
    // falling; a locked y velocity counts as 0 and so never lands. The fighter is lifted until
    // that part touches the floor: with the floor at 0, the part at -0.3 and the fighter at 0.5,
    // it ends at 0.8. Script flag bit 10 suppresses the landing mark but not the lift.
    if (f.partPositions[kPartLanding][1] <= f.floorHeight && v < 0.0f) {
        if ((GetScriptFlags() & (1u << 10)) == 0) f.landedThisFrame = 1;
        p[0] = position_[0];
        p[1] = position_[1] + (f.floorHeight - f.partPositions[kPartLanding][1]);
        p[2] = position_[2];
        p[3] = position_[3];
        SetPosition(p);
    }
}

void Actor::CheckFloorDrop() {
    ActorFields& f = fields_;
    Action::IEngine* engine = CurrentEngine();
    if (engine == nullptr) return;
    const int32_t posture = GetPostureClass(engine->GetActionFlags());
    // Only posture classes 0 and 1 can lose the floor under them; other postures are left to their
    // own movement.
    if (posture != 0 && posture != 1) return;
    if (f.charaId == 24 && (GetStateFlags(0) & 1) != 0) return;
    if (!(f.floorHeight < f.previousFloorHeight)) return;
    SetFacing(f.partPositions[kPartCentre][0] <= 0.0f ? 1 : 0);
    // Action 55 is optional in an engine, and 8 takes its place when it is absent.
    const int32_t action = engine->HasAction(55) ? 55 : 8;
    f.turnPending = 0;
    ChangeState(24, 1, action, nullptr);
    // Prepares the correction that the next RefreshPartMatrices applies, so the new action's pose
    // starts at the old height. A SavePreviousPose in between would overwrite these waist values.
    // With the previous floor at 1.0, a landingLift of 0.8 and a waist at 1.5, the height held is
    // 1.8.
    f.waistHoldPending = 1;
    f.partPositions2[kPartWaist][0] = f.partPositions[kPartLanding][0];
    f.partPositions2[kPartWaist][1] =
        std::max(f.partPositions2[kPartWaist][1], f.landingLift + f.previousFloorHeight);
    Action::ClearStopTimer(this);
    Action::ClearShakeTimer(this);
    StopSound(f.heldSoundHandle);
    f.heldSoundHandle.Invalidate();
    // Reason 0 stops the voice under every condition except 3 during a throw hold.
    ReleaseStateVoice(0);
    StopOwnEffects();
    ISystem* system = ISystem::GetInstance();
    system->EndSlowMotion(f.playerIndex);
    system->UnmarkSlowMotion(f.playerIndex);
}

}  // namespace Prelk::Game::Battle::Chara
