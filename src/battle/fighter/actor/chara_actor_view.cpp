// The fighter's answers to its scripts and to the computer opponent: script conditions, the
// part mirror, the frame-ranged script records (blends, command lists and cancel entries,
// keyed quad overrides) with their mark-and-sweep tables, and the throw-hold command.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/action/action_file.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/command/command.h"
#include "battle/command/command_data.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/items/item.h"

namespace Prelk::Game::Battle::Chara {

namespace {

// Registers `key` in a table: an entry with the key is only marked again; otherwise the free
// entry (key -1) of the lowest index is filled. Returns the entry, or null when the table is
// full; `fresh` tells whether the entry is new.
template <typename Entry, typename Fill>
Entry* Register(Entry* entries, int32_t count, int32_t key, bool* fresh, Fill fill) {
    *fresh = false;
    // Key -1 is the mark of a free entry. Without this test it would match the first free slot in
    // the search below and come back as a registered entry whose contents were never filled.
    if (key == -1) return nullptr;
    // The whole table is searched for the key before any free entry is taken. With keys {-1, 5},
    // key 5 must find entry 1; filling the gap at entry 0 first would register it twice.
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].key == key) {
            entries[i].active = 1;
            return &entries[i];
        }
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].key == -1) {
            // The callback only has to set the payload, since key and mark are written after it.
            // It doesn't run for an entry that is already registered, so a later record with the
            // same key changes nothing but the mark.
            fill(entries[i]);
            entries[i].key = key;
            entries[i].active = 1;
            *fresh = true;
            return &entries[i];
        }
    // A full table drops the registration without a signal other than null, and `fresh` stays
    // false, so callers must test the result before using it.
    return nullptr;
}

}  // namespace

namespace {

IEffectSignalTarget* FindEffectSignalTarget() {
    return CachedCast<IEffectSignalTarget>(ISystem::GetInstance()->GetUnit(kUnitVfx));
}

}  // namespace

// Only slots 0 and 1 exist in itemRefs, so the index is checked before it is used. The stored
// reference is then resolved by the collection.
Item* Actor::GetItem(int32_t i) const {
    if (i < 0 || i > 1 || itemCollection_ == nullptr) return nullptr;
    return itemCollection_->GetItem(fields_.itemRefs[i]);
}

void Actor::StopOwnEffects() {
    if (IEffectSignalTarget* vfx = FindEffectSignalTarget()) vfx->StopActorEffects(this, -1);
}

void Actor::RaiseEffectSignal(int32_t signal, int32_t parameter) {
    if (IEffectSignalTarget* vfx = FindEffectSignalTarget())
        vfx->RaiseSignal(signal, this, parameter);
}

// Sets up both afterimages from one set of values. With facing 0, s is 0.5 * 4 * 0.5 = +1 for
// image 0 and -1 for image 1; facing 1 swaps the signs. A delay of 40 is clamped to 32 and gives
// lags of 32 and 64. `offset` must point to four floats.
void Actor::StartAfterimages(int32_t mode, int32_t delay, float spread, const float* offset) {
    for (int32_t i = 0; i < 2; ++i) {
        Afterimage* afterimage = fields_.afterimages[i];
        if (afterimage == nullptr) continue;
        // +1 or -1: the two images drift to opposite sides, swapped by the facing.
        const float s =
            (0.5f - static_cast<float>(fields_.facing)) * 4.0f * (0.5f - static_cast<float>(i));
        // The images lag delay and 2 x delay samples; clamping first keeps the product in range
        // (the afterimage clamps to its ring depth anyway).
        afterimage->SetDelay(std::clamp(delay, -1, 32) * (i + 1));
        // The second value is the first divided by -45, so it always has the opposite sign: with s
        // = 1, a spread of 45 passes 45 and -1.
        afterimage->SetSpread(s * spread, s * spread * (-1.0f / 45.0f));
        afterimage->SetMode(mode);
        // Only the x component takes the side's sign; the other three are the same for both
        // images.
        const float moved[4] = {s * offset[0], offset[1], offset[2], offset[3]};
        afterimage->SetBaseOffset(moved);
    }
}

int32_t Actor::GetMirroredPart(int32_t part) const {
    return GetMirroredBoneIndex(part);
}

// The result is the low eight bits of the flags, 0 to 255, so -1 can't be confused with a real
// value and means that no move is current.
int32_t Actor::GetCurrentMoveFlags() const {
    const Command::CommandEntry* move = fields_.currentMoveRecord;
    return move != nullptr ? static_cast<int32_t>(move->flags & 0xFF) : -1;
}

// The move record holds only an index, which has meaning within this player's own command data.
// Each missing link on the way (move, data source, commands) ends in null.
const Command::InputSequence* Actor::GetCurrentMoveInput() const {
    const Command::CommandEntry* move = fields_.currentMoveRecord;
    if (move == nullptr) return nullptr;
    const auto* source =
        CachedCast<const Com::IFighterDataSource>(ISystem::GetInstance()->GetUnit(kUnitChara));
    const Command::CommandData* data =
        source != nullptr ? source->GetFighterData(fields_.playerIndex).commands : nullptr;
    return data != nullptr ? data->GetListEntry(move->sequenceIndex) : nullptr;
}

// Kinds 7 to 18 are answered here from the fighter's state, and the rest fall through to the base
// evaluation. An actor or recogniser that is absent makes its condition false.
int32_t Actor::CheckActionCondition(const Action::ConditionRecord& condition) {
    const ActorFields& f = fields_;
    const int32_t argument = condition.argument;
    switch (condition.kind) {
        case 7:
            return f.tookOffThisFrame != 0;
        case 8:
            return f.landedThisFrame != 0;
        // Argument 0 asks about this fighter and 1 about the opponent; other arguments are false.
        // Input facing 0 tests bit 1 and facing 1 tests bit 0. A facing above 1 would make the
        // shift count negative.
        case 9: {
            // The wall behind the actor: bit (1 - input facing) of its wall contact.
            const Actor* actor = argument == 0 ? this : argument == 1 ? GetOpponent() : nullptr;
            if (actor == nullptr) return 0;
            return (actor->fields_.wallContact >> (1 - actor->GetInputFacing()) & 1u) != 0;
        }
        // The argument is in thousandths, so 1500 means a distance of at most 1.5, limit included.
        // The absolute value makes the side on which the opponent stands irrelevant.
        case 10:
            return std::fabs(GetDistanceToOpponent(nullptr)) <=
                   static_cast<float>(argument) * 0.001f;
        case 11:
            return f.moveInputFlag != 0;
        case 12:
        case 13:
        case 14:
            return f.commandRecognizer != nullptr &&
                   f.commandRecognizer->IsHeld(static_cast<uint16_t>(argument)) != 0;
        case 15:
            return f.absorbArmorState == 2;
        case 16:
            return f.reflexArmorState == 2;
        case 17: {
            const Actor* opponent = GetOpponent();
            return opponent != nullptr && opponent->IsKnockedOut();
        }
        case 18:
            return f.actionVariantSet == argument;
        default:
            return Action::EvaluateBaseCondition(this, condition);
    }
}

void Actor::ResetFrameBlends() {
    ActorFields& f = fields_;
    f.blendValue = -1;
    for (float& w : f.blendWeights) w = 1.0f;
    f.faceBlend = {-1, 1.0f, 0.0f};
    f.cameraBlend = {-1, 1.0f, 0.0f};
    f.members.layerCount = 0;
    f.frameFaceAnimator = nullptr;
    f.frameCameraAnimator = nullptr;
    f.members.faceFlags = 0;
    f.members.cameraFlags = 0;
    f.members.cameraAnimationWeight = 1.0f;
}

// Null weights mean different things by channel: channel 0 keeps the weights it already has, while
// channels 1 and 2 fall back to 1.0. Unknown channels are ignored, and the scan continues in every
// case.
int32_t Actor::ApplyBlendCommand(const Action::BlendRecord& record, const float* weights,
                                 float elapsed) {
    ActorFields& f = fields_;
    switch (record.channel) {
        case 0:
            f.blendValue = record.value;
            if (weights != nullptr) std::memcpy(f.blendWeights, weights, sizeof f.blendWeights);
            f.idleFrame = elapsed;
            break;
        case 1:
        case 2: {
            ChannelBlend& blend = record.channel == 1 ? f.faceBlend : f.cameraBlend;
            blend.value = record.value;
            blend.weight = weights != nullptr ? weights[0] : 1.0f;
            blend.rate = record.rates[0];
            break;
        }
        default:
            break;
    }
    return Action::kScanContinue;
}

int32_t Actor::ApplyEffectCommand(const Action::EffectRecord& record, int32_t key) {
    ActorFields& f = fields_;
    bool fresh = false;
    // Bit 0 of the flags chooses the table: set, the record becomes a cancel entry and no command
    // list is added for it.
    if ((record.flags & 1u) != 0) {
        Register(f.cancelEntries, kCancelEntryCount, key, &fresh,
                 [&](CancelEntry& e) { e.id = record.id; });
        return Action::kScanContinue;
    }
    // Entry 0 is the command mode; scripts register into entries 1 to 15.
    CommandListEntry* entry =
        Register(f.commandLists + 1, kCommandListCount - 1, key, &fresh, [&](CommandListEntry& e) {
            e.listId = record.id;
            e.parameter = static_cast<int32_t>(record.flags);
            e.slot = -1;
        });
    // Only a new entry adds its list to the recogniser. A record seen again with the same key just
    // renews the mark, otherwise the list would be added each time. Without a recogniser the slot
    // stays -1, which the release code reads as nothing to remove.
    if (entry != nullptr && fresh && f.commandRecognizer != nullptr)
        entry->slot = f.commandRecognizer->AddList(record.id, static_cast<int32_t>(record.flags));
    return Action::kScanContinue;
}

// The fields are taken from the record by byte offset, which needs a record of at least 32 bytes.
// Bytes 8 to 11 and 20 to 23 are not used. Copying through memcpy keeps the reads free of
// alignment and aliasing trouble.
int32_t Actor::ApplyKeyedCommand(const Action::KeyedRecord& record, int32_t key) {
    bool fresh = false;
    Register(fields_.quadOverrides, kQuadOverrideCount, key, &fresh, [&](QuadOverride& q) {
        uint8_t bytes[sizeof record];
        std::memcpy(bytes, &record, sizeof bytes);
        std::memcpy(&q.x, bytes + 0, 4);
        std::memcpy(&q.y, bytes + 4, 4);
        std::memcpy(&q.width, bytes + 12, 4);
        std::memcpy(&q.height, bytes + 16, 4);
        std::memcpy(&q.quadSetMask, bytes + 24, 4);
        std::memcpy(&q.flags, bytes + 28, 2);
        q.part = static_cast<int8_t>(bytes[30]);
        q.secondPart = static_cast<int8_t>(bytes[31]);
    });
    return Action::kScanContinue;
}

// Has its own search instead of using Register, because finding the key must not always renew the
// mark.
void Actor::RegisterArmor(const Action::StateFlagsRecord& record, int32_t key) {
    uint8_t bytes[sizeof record];
    std::memcpy(bytes, &record, sizeof bytes);
    const auto flagBit = static_cast<int8_t>(bytes[8]);
    if (key == -1) return;
    // A negative flag bit means no condition. Bits 0 to 31 need their bit set in the mask word, so
    // 5 tests 0x20. Larger values are refused before the shift, which would be undefined for them.
    if (flagBit >= 0 && (flagBit > 31 || (GetMaskWord() & (1u << flagBit)) == 0)) return;
    ActorFields& f = fields_;
    for (ArmorEntry& a : f.armorEntries)
        if (a.key == key) {
            // A spent armor stays unmarked until its range ends.
            if (a.remainingHits >= 1) a.active = 1;
            return;
        }
    for (ArmorEntry& a : f.armorEntries)
        if (a.key == -1) {
            a.hitKindMask = record.word[0];
            // The mask keeps bits 0 to 6, 8 to 10, 12 to 14 and 16 to 18, and drops the others.
            a.hurtBoxMask = record.word[1] & 0x7777Fu;
            a.flagBit = flagBit;
            a.startValue = static_cast<int8_t>(bytes[9]);
            a.remainingHits = static_cast<int8_t>(bytes[10]);
            a.conditions = bytes[11];
            std::memcpy(&a.damagePercent, bytes + 12, 2);
            std::memcpy(&a.secondValue, bytes + 14, 2);
            a.key = key;
            a.active = 1;
            return;
        }
}

// Releases command lists and cancel entries whose mark is 0. The marks are not cleared here, so an
// entry that is still marked survives each sweep until something else resets it.
void Actor::SweepScriptEntries() {
    ActorFields& f = fields_;
    for (int32_t i = 1; i < kCommandListCount; ++i) {
        CommandListEntry& e = f.commandLists[i];
        if (e.key == -1 || e.active != 0) continue;
        // The list must leave the recogniser before the entry is overwritten, because the entry
        // holds the slot number needed to remove it.
        if (e.slot != -1 && f.commandRecognizer != nullptr) f.commandRecognizer->RemoveList(e.slot);
        e = {-1, 0, -1, -1, 0};
    }
    for (CancelEntry& e : f.cancelEntries)
        if (e.key != -1 && e.active == 0) e = {-1, -1, 0};
}

// Frees entries whether marked or not, except command list entry 0, which holds the command mode.
// With keepMasks the mask bits and the two armor states survive, but the armor entries themselves
// are still freed.
void Actor::FreeScriptEntries(bool keepMasks) {
    ActorFields& f = fields_;
    for (ArmorEntry& a : f.armorEntries) a = kFreeArmorEntry;
    if (!keepMasks) {
        SetAllMaskBits();
        f.absorbArmorState = 0;
        f.reflexArmorState = 0;
    }
    for (QuadOverride& q : f.quadOverrides) q = kFreeQuadOverride;
    for (int32_t i = 1; i < kCommandListCount; ++i) {
        CommandListEntry& e = f.commandLists[i];
        if (e.slot != -1 && f.commandRecognizer != nullptr) f.commandRecognizer->RemoveList(e.slot);
        e = {-1, 0, -1, -1, 0};
    }
    for (CancelEntry& e : f.cancelEntries) e = {-1, -1, 0};
}

void Actor::ApplyOpponentCommand(const Action::OpponentRecord& record) {
    Actor* opponent = GetOpponent();
    if (opponent == nullptr) return;
    const int32_t w1 = static_cast<int32_t>(record.word[1]);
    const int32_t w2 = static_cast<int32_t>(record.word[2]);
    const int32_t w3 = static_cast<int32_t>(record.word[3]);
    switch (record.word[0]) {
        case 0:
            opponent->SetThrowHeld(0);
            SetThrowHeld(0);
            break;
        case 1:
            // An opponent already held and playing the wanted action gets that action started
            // again, without going through the state change and the throw setup below.
            if (opponent->IsHeldInThrow() && opponent->GetCurrentAction() == w1) {
                Action::Actor::StartAction(opponent, w1);
                break;
            }
            opponent->SetThrowHeld(1);
            // Option A is the inverse of the record's word: 0 gives 1, and other values give 0.
            opponent->SetThrowOptionA(w2 == 0 ? 1 : 0);
            opponent->SetThrowOptionB(w3);
            opponent->Fields().throwOwnScript = w3;
            opponent->StartStopTimer(0);
            opponent->StartShakeTimer(0);
            opponent->ChangeState(24, 0, w1, nullptr);
            break;
        case 2:
            opponent->SetThrowTarget(0, -1, -1);
            break;
        case 3:
            // A negative sign on either number selects 7 instead of 3, and only the magnitudes are
            // passed on. Words of -4 and 2 give (7, 4, 2).
            opponent->SetThrowTarget(w2 < 0 || w3 < 0 ? 7 : 3, std::abs(w2), std::abs(w3));
            break;
        default:
            break;
    }
}

}  // namespace Prelk::Game::Battle::Chara
