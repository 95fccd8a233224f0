// The command recogniser: history and charges, list slots and matching, the small queries and
// the snapshot. Movement input is in command_movement.cpp.
#include "battle/command/command_impl.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "battle/base/battle_setup.h"
#include "battle/base/fixed16.h"
#include "battle/command/command_host.h"

namespace Prelk::Game::Battle::Command {

namespace {

// The fighter whose charge-lost rule clears command-state bits of its kick charges.
constexpr int32_t kFighterKickCharges = 34;

// Behaviour settings the matching reads (0 = off).
enum MatchSetting : int32_t {
    kSettingJump = 1,
    kSettingDash = 4,
    kSettingBackdash = 5,
    // Unlike the plain on/off settings, this one has more than two cases: HasRecentButtonInput
    // gives 2 and 3 meanings of their own.
    kSettingRecentButtons = 9,
    kSettingPlainAttacks = 10,
    kSettingSuperMove = 11,
    kSettingEx = 12,
    kSettingSuperCombo = 13,
    kSettingZoruvCombo = 14,
    kSettingThrow = 15,
    kSettingSaving = 16,
    kSettingAppel = 17,
    kSettingTargetCombo = 18,
    // The two InCommand settings count only while the fighter is in a command action; outside one,
    // the general super, EX and super combo settings decide alone.
    kSettingSuperInCommand = 19,
    kSettingSuperComboInCommand = 20,
};

// Categories no entry may have before the fight begins.
constexpr uint32_t kOutsideFightExcluded = 0xF40;

// The state a fighter is in, as entry state masks test it.
uint16_t StateOf(const IFighterView& fighter, bool computer, uint16_t held) {
    // Airborne wins over everything else. A computer side on the ground counts as standing
    // whatever its held word says; only a player's down bit gives a crouch.
    uint16_t state = 0;
    if (fighter.IsAirborne())
        state = kStateAir;
    else if (computer)
        state = kStateStand;
    else
        state = (held & kBitDown) != 0 ? kStateCrouch : kStateStand;
    // These bits are added to the posture, so a fighter knocked down on the ground has both a
    // posture bit and kStateDown, and an entry mask naming either one accepts it.
    if (fighter.IsKnockedDown()) state |= kStateDown;
    if (fighter.IsBeingHit()) state |= kStateDamage;
    return state;
}

// What the candidate filter reads, gathered once per Match.
struct FilterInputs {
    // Category bits that rule an entry out; a single shared bit is enough.
    uint32_t excluded = 0;
    bool noPlainAttacks = false;
    bool noThrows = false;
    // Set when an earlier match is still stored. Candidates must then pass the cancel class
    // comparison against pendingClass.
    bool pending = false;
    uint32_t pendingClass = 0;
    // Absolute distance, so position tests do not depend on which side the opponent is on.
    float distance = 0.0f;
    float height = 0.0f;
    int32_t effects = 0;
    int32_t wall = 0;
    int32_t weapon[2] = {0, 0};
    bool itemNear[2] = {false, false};
    int32_t style = 0;
    uint32_t commandFlags = 0;
    int32_t superGauge = 0;
    int32_t levelGauge = 0;
    int32_t finishSelect = 0;
    uint16_t ownState = 0;
    // Stays 0 when there is no opponent view, and then every entry with a non-zero opponentState
    // mask is refused.
    uint16_t opponentState = 0;
};

// Each flag set on the entry adds one condition and all of them must hold; an entry with no flags
// passes. The weapon On and Off flags test the same state in opposite directions.
bool PassesFlags(const CommandEntry& entry, const FilterInputs& in) {
    const uint16_t flags = entry.flags;
    // The limit is inclusive: with maxEffects 1, one effect still passes and two refuse the entry.
    if ((flags & kEntryExistEffect) != 0 && in.effects > entry.maxEffects) return false;
    if ((flags & kEntryTouchWall) != 0 && in.wall == 0) return false;
    if ((flags & kEntryWeapon0On) != 0 && in.weapon[0] == 0) return false;
    if ((flags & kEntryWeapon0Off) != 0 && in.weapon[0] != 0) return false;
    if ((flags & kEntryWeapon1On) != 0 && in.weapon[1] == 0) return false;
    if ((flags & kEntryWeapon1Off) != 0 && in.weapon[1] != 0) return false;
    if ((flags & kEntryItem0Near) != 0 && !in.itemNear[0]) return false;
    if ((flags & kEntryItem1Near) != 0 && !in.itemNear[1]) return false;
    if ((flags & kEntryFightStyle) != 0 && in.style != entry.fightStyle) return false;
    // A finishSelect of 2 accepts any selector value here. Match may still demand a full level
    // gauge for such an entry later.
    if ((flags & kEntrySelector) != 0 && in.finishSelect != 2 && in.finishSelect != entry.selector)
        return false;
    return true;
}

// NaN thresholds and positions fail every comparison.
bool PassesPosition(const CommandEntry& entry, const FilterInputs& in) {
    const float threshold = entry.positionThreshold;
    switch (entry.positionTest) {
        case kPositionXGe:
            // Limits are inclusive, so a distance of exactly 1.5 passes both the Ge and the Le
            // test for a threshold of 1.5.
            return in.distance >= threshold;
        case kPositionXLe:
            return in.distance <= threshold;
        case kPositionYGe:
            return in.height >= threshold;
        case kPositionYLe:
            return in.height <= threshold;
        default:
            return true;
    }
}

// Directions in the word are masked off first, so down plus one punch counts as 1.
int32_t CountAttackButtons(uint16_t word) {
    return std::popcount(static_cast<unsigned>(word & kAttackButtons));
}

}  // namespace

// The snapshot: the recogniser state, then one charge state per charge record.
class CommandImpl::Memento final : public Game::Memento {
public:
    // The charge count is fixed at construction and describes the tail behind this object, so
    // later copies can limit themselves to the room that was reserved.
    explicit Memento(int32_t chargeCount) : chargeCount_(chargeCount) {}

    RecogniserState state;

    int32_t GetChargeCount() const { return chargeCount_; }
    ChargeState* GetCharges() {
        // The charge states lie directly behind the object in the same block. This holds only for
        // memory of at least GetMementoSize() bytes; a Memento created on its own has no such
        // tail.
        return reinterpret_cast<ChargeState*>(reinterpret_cast<uint8_t*>(this) + sizeof(Memento));
    }

private:
    int32_t chargeCount_;
};

// A null host falls back to the running battle's host. No command data is bound yet, so charges_
// is empty and Reset touches only the history and the stored match.
CommandImpl::CommandImpl(int32_t side, IHost* host)
    : host_(host != nullptr ? host : GetBattleHost()) {
    state_.side = side;
    Reset();
}

CommandImpl::~CommandImpl() {
    mementos_.Release();
}

void CommandImpl::Bind(const BattleSetup& setup) {
    // Snapshots are sized by the charge count of the file.
    mementos_.Release();
    // A side without a command file leaves data_ null. The charges are emptied before the early
    // return below, which keeps the rule that charges_ has elements only while data_ is set; Reset
    // and ClearMatch's group closing lean on data_ in that way.
    data_ = host_->FindCommandData(setup, state_.side);
    charges_.clear();
    scratch_.clear();
    scratchStride_ = 0;
    fighterNumber_ = -1;
    if (data_ == nullptr) return;
    scratchStride_ = data_->GetLongestList();
    // One row per list slot, each as long as the file's longest list. Match can then write every
    // list's candidates without allocating or letting rows overlap.
    scratch_.assign(static_cast<std::size_t>(kListSlotCount) * scratchStride_, 0);
    for (int32_t i = 0; i < data_->GetChargeCount(); ++i) {
        const ChargeRecord& record = data_->GetCharge(i);
        // States are stored in record order, so charges_[i] belongs to record i and a charge
        // element's mask can index charges_ directly. Starting with grace and window used up gives
        // the same closed state as Reset.
        charges_.push_back(ChargeState{i, 0, record.grace, record.window});
    }
    if (state_.side == 0 || state_.side == 1) fighterNumber_ = setup.Players[state_.side].Fighter;
}

// Clears input and match but keeps the side and the list slots, so lists that were set before a
// reset are still offered after it.
void CommandImpl::Reset() {
    state_.history.Reset();
    state_.matchedEntry = -1;
    state_.matchIndex = -1;
    state_.matchedSlot = -1;
    // No charge is open after a reset, and the first frame without holding clears it at once.
    for (ChargeState& charge : charges_) {
        const ChargeRecord& record = data_->GetCharge(charge.record);
        charge.charge = 0;
        charge.grace = record.grace;
        charge.since = record.window;
    }
}

// ---- Neighbours ----

bool CommandImpl::IsComputer() const {
    const BattlePlayerSetup* setup = host_->GetPlayerSetup(state_.side);
    return setup != nullptr && setup->ControlKind == kControlComputer;
}

bool CommandImpl::ComputerAnswers() const {
    // Setting 0 must be -1 or 3 for a computer side to act on its own. With another value
    // GetComSequence returns null, Match finds nothing for that side and the small queries give
    // their fallback answers.
    const int32_t dummy = host_->GetModeSetting(0);
    return dummy == -1 || dummy == 3;
}

Com::ISequence* CommandImpl::GetComSequence() const {
    return ComputerAnswers() ? host_->GetComSequence(state_.side) : nullptr;
}

int32_t CommandImpl::Setting(int32_t index) const {
    return host_->GetPlayerSetting(state_.side, index);
}

int32_t CommandImpl::FighterFacing() const {
    const IFighterView* fighter = host_->GetFighter(state_.side);
    // Without a fighter view the facing is -1, and Feed passes that on to the history.
    return fighter != nullptr ? fighter->GetDisplayFacing() : -1;
}

// ---- History and charges ----

void CommandImpl::Feed(uint32_t battleWord) {
    state_.history.Feed(battleWord, FighterFacing());
}

FrameTestResult CommandImpl::FrameTest(uint16_t mask, uint16_t exclude, uint16_t condition,
                                       int32_t index, bool useLongRelease, bool subset) const {
    return state_.history.FrameTest(mask, exclude, condition, index, useLongRelease, subset);
}

bool CommandImpl::MatchSequence(const InputSequence& sequence, int32_t start) const {
    return Command::MatchSequence(state_.history, sequence, start, charges_.data(),
                                  static_cast<int32_t>(charges_.size()), data_);
}

int32_t CommandImpl::RequiredChargeFrames(const ChargeRecord& record) const {
    // The need depends on the flow's time scale, so it is worked out afresh at each use and not
    // stored in the charge state.
    return Command::RequiredChargeFrames(record.frames, host_->GetFlowTimeScale());
}

bool CommandImpl::IsChargeHeld(const ChargeRecord& record, bool computer) {
    if (computer) {
        Com::ISequence* sequence = GetComSequence();
        // A computer side's charges come from its sequence, not from the input history; without a
        // sequence nothing is held.
        return sequence != nullptr && sequence->IsChargeHeld(record);
    }
    // Both direct bits are forced on whatever the record's own condition says, and the test looks
    // only at the newest frame.
    const uint16_t condition =
        static_cast<uint16_t>(record.condition | kDirectionDirect | kButtonDirect);
    return state_.history.FrameTest(record.mask, record.exclude, condition,
                                    state_.history.GetHead(), true, true) == kFrameMatch;
}

void CommandImpl::OnChargeLost(const ChargeRecord& record) {
    if (fighterNumber_ != kFighterKickCharges) return;
    uint32_t bits = 0;
    // The whole mask is compared, not single bits: a record for LK alone clears 0x2, while one for
    // LK and MK together clears nothing.
    switch (record.mask) {
        case kBitLk:
            bits = 0x2;
            break;
        case kBitMk:
            bits = 0x4;
            break;
        case kBitHk:
            bits = 0x10;
            break;
        default:
            return;
    }
    if (IFighterView* fighter = host_->GetFighter(state_.side))
        fighter->ClearCommandStateBits(bits);
}

void CommandImpl::UpdateCharges() {
    if (data_ == nullptr || charges_.empty()) return;
    const bool computer = IsComputer();
    // A computer-steered side's window closes three times as fast.
    const int32_t sinceStep = computer ? 3 : 1;
    // Example with need 30, grace 2 and window 10: after 30 held frames charge is 30, and the
    // first frame without holding sets it to 0 and opens the window. Let go at 10 instead, and
    // charge stays 10 for two frames, then the third clears it.
    for (ChargeState& charge : charges_) {
        const ChargeRecord& record = data_->GetCharge(charge.record);
        const bool held = IsChargeHeld(record, computer);
        const int32_t need = RequiredChargeFrames(record);
        if (held) {
            // The count stops at the need, so holding longer gains nothing. If the time scale
            // raises the need during a hold, counting goes on from here.
            if (charge.charge < need) ++charge.charge;
            // Holding again refills the whole grace period, so short gaps do not add up.
            charge.grace = 0;
        } else if (charge.charge >= need) {
            charge.charge = 0;  // a full charge released: its window opens
            charge.since = 0;
        } else if (charge.grace < record.grace) {
            ++charge.grace;
        } else {
            // Grace returns to 0, so while the input stays unheld this branch comes round again
            // every record.grace + 1 frames and calls OnChargeLost each time.
            charge.charge = 0;
            charge.grace = 0;
            OnChargeLost(record);
        }
        // This also runs on the frame that opened the window, so since is already 1 after it for a
        // player. With window 10 it closes after ten such steps; a computer side goes 3, 6, 9, 12
        // and closes after four.
        if (charge.since < record.window) charge.since += sinceStep;
    }
}

void CommandImpl::CloseChargeGroup(int32_t group) {
    if (data_ == nullptr) return;
    for (ChargeState& charge : charges_) {
        const ChargeRecord& record = data_->GetCharge(charge.record);
        // A since equal to the window means closed. Only the window is shut; the charge count is
        // kept, so an input that is still held stays charged.
        if (record.group == group) charge.since = record.window;
    }
}

// ---- Newest input ----

uint16_t CommandImpl::GetHeld() const {
    return state_.history.GetHeld(state_.history.GetHead());
}

uint16_t CommandImpl::GetPressed() const {
    return state_.history.GetPressed(state_.history.GetHead());
}

uint16_t CommandImpl::GetReleased() const {
    return state_.history.GetReleased(state_.history.GetHead());
}

// ---- List slots ----

const std::vector<int16_t>* CommandImpl::FindList(int32_t listId) const {
    return data_ != nullptr ? data_->GetList(listId) : nullptr;
}

int32_t CommandImpl::EffectiveListId(int32_t listId) const {
    // A list id the file lacks becomes -1, the mark of an empty slot, so the slots never refer to
    // a missing list.
    return FindList(listId) != nullptr ? listId : -1;
}

void CommandImpl::EmptySlot(int32_t slot) {
    state_.slots[slot] = ListSlot{};
}

void CommandImpl::SetBaseList(int32_t listId) {
    const int32_t id = EffectiveListId(listId);
    // Setting the same list again changes nothing and keeps a pending match. A real change drops
    // the match, because its stored entry index would otherwise limit the search in the new list.
    if (id == state_.slots[kBaseSlot].listId) return;
    state_.slots[kBaseSlot] = ListSlot{id, 0};
    ClearMatch(nullptr);
}

void CommandImpl::ClearExtraLists() {
    // The base slot and the match slot are left alone, so a pending match can go on in its copied
    // list after the extra lists are gone.
    for (int32_t slot = kFirstExtraSlot; slot <= kLastExtraSlot; ++slot) EmptySlot(slot);
}

int32_t CommandImpl::AddList(int32_t listId, int32_t parameter) {
    const int32_t id = EffectiveListId(listId);
    if (id == -1) return -1;
    for (int32_t slot = kFirstExtraSlot; slot <= kLastExtraSlot; ++slot) {
        // The lowest free slot is taken, and its number is what callers put in the slot mask for
        // Match. The same list may occupy several slots, each with its own parameter.
        if (state_.slots[slot].listId == -1) {
            state_.slots[slot] = ListSlot{id, parameter};
            return slot;
        }
    }
    // All extra slots are taken; this is the same answer as for an unknown list.
    return -1;
}

int32_t CommandImpl::RemoveList(int32_t slot) {
    // A slot out of range is ignored, so the -1 of a failed AddList can be passed in. The answer
    // is 1 either way.
    if (slot >= 0 && slot < kListSlotCount) EmptySlot(slot);
    return 1;
}

// ---- Matching ----

int32_t CommandImpl::Match(MatchResult* result, uint32_t slotMask) {
    // Returns 1 and stores the match, or returns 0 and leaves both the caller's result and the
    // stored match as they were.
    IFighterView* fighter = host_->GetFighter(state_.side);
    if (fighter == nullptr || data_ == nullptr) return 0;
    uint32_t selected = slotMask;
    // While a matched command is still active the caller's mask is set aside, and only the copy of
    // the list that gave the match is searched. The follow-up therefore does not depend on lists
    // that scripts have since added or removed.
    if (state_.matchedSlot >= 0 && fighter->HasActiveCommandEntry()) selected = 1u << kMatchSlot;

    const InputHistory& history = state_.history;
    const uint16_t held = history.GetHeld(history.GetHead());
    const BattlePlayerSetup* setup = host_->GetPlayerSetup(state_.side);
    const bool computer = setup != nullptr && setup->ControlKind == kControlComputer;
    const bool inCommandAction = fighter->IsInCommandAction();

    FilterInputs in;
    // The fighter, host and setup are read once here, so every entry is judged against the same
    // values.
    in.distance = std::fabs(fighter->GetDistanceToOpponent());
    in.height = fighter->GetCentreHeight();
    in.effects = host_->GetEffectCount(state_.side);
    in.wall = fighter->GetWallContact();
    in.weapon[0] = fighter->GetWeaponState(0);
    in.weapon[1] = fighter->GetWeaponState(1);
    in.itemNear[0] = fighter->IsItemNear(0);
    in.itemNear[1] = fighter->IsItemNear(1);
    in.style = fighter->GetFightingStyle();
    in.commandFlags = fighter->GetCommandStateBits();
    in.superGauge = fighter->GetSuperGauge();
    in.levelGauge = fighter->GetLevelGauge();
    in.finishSelect = setup != nullptr ? setup->FinishSelect : 0;
    in.ownState = StateOf(*fighter, computer, held);
    // Sides are 0 and 1, so this gives the other one.
    const int32_t other = 1 - state_.side;
    if (const IFighterView* opponent = host_->GetFighter(other)) {
        const BattlePlayerSetup* otherSetup = host_->GetPlayerSetup(other);
        const ICommand* otherCommand = opponent->GetCommand();
        in.opponentState =
            StateOf(*opponent, otherSetup != nullptr && otherSetup->ControlKind == kControlComputer,
                    otherCommand != nullptr ? otherCommand->GetHeld() : 0);
    }

    // The Selection3 test applies only during the fight; before it, the wider exclusion is used
    // instead.
    if (!host_->IsFighting())
        in.excluded |= kOutsideFightExcluded;
    else if (setup != nullptr && setup->Selection3 < 0)
        in.excluded |= kCategoryAppel;
    const auto off = [this](int32_t index) { return Setting(index) == 0; };
    if (off(kSettingJump)) in.excluded |= kCategoryJump;
    if (off(kSettingDash)) in.excluded |= kCategoryDash;
    if (off(kSettingBackdash)) in.excluded |= kCategoryBackdash;
    // One setting governs both super moves and EX moves during a command action, while super
    // combos have their own below.
    const bool superInCommandOff = off(kSettingSuperInCommand) && inCommandAction;
    if (off(kSettingSuperMove) || superInCommandOff) in.excluded |= kCategorySuperMove;
    if (off(kSettingEx) || superInCommandOff) in.excluded |= kCategoryEx;
    if (off(kSettingSuperCombo) || (off(kSettingSuperComboInCommand) && inCommandAction))
        in.excluded |= kCategorySuperCombo;
    if (off(kSettingZoruvCombo)) in.excluded |= kCategoryZoruvCombo;
    if (off(kSettingSaving)) in.excluded |= kCategorySaving;
    if (off(kSettingAppel)) in.excluded |= kCategoryAppel;
    if (off(kSettingTargetCombo)) in.excluded |= kCategoryTargetCombo;
    in.noPlainAttacks = off(kSettingPlainAttacks);
    in.noThrows = off(kSettingThrow);
    // The entry index is checked against the bound file before its categories are read.
    if (state_.matchedSlot >= 0 && state_.matchedEntry >= 0 &&
        state_.matchedEntry < data_->GetEntryCount()) {
        in.pending = true;
        in.pendingClass = data_->GetEntry(state_.matchedEntry).categories & kCancelClassMask;
    }

    const auto isCandidate = [&](int32_t index) {
        const CommandEntry& entry = data_->GetEntry(index);
        const uint32_t categories = entry.categories;
        if ((categories & in.excluded) != 0) return false;
        const uint32_t special = categories & kSpecialCategories;
        // A plain attack is an entry with no special category at all.
        if (in.noPlainAttacks && special == 0) return false;
        // Only entries whose sole special category is the throw are dropped; one that also has
        // another special category passes this test.
        if (in.noThrows && special == kCategoryThrow) return false;
        if (in.pending) {
            // Only an equal or higher cancel class; an equal one needs two buttons.
            const uint32_t cancelClass = categories & kCancelClassMask;
            // Classes compare as numbers: a lower one is refused and a higher one passes with any
            // buttons. At an equal class, a final mask with two attack buttons passes and one with
            // a single button does not.
            if (cancelClass < in.pendingClass) return false;
            if (cancelClass == in.pendingClass && CountAttackButtons(entry.finalMask) < 2)
                return false;
        }
        // Entries give their minimums in whole units while the fighter's gauges are fixed-point,
        // so the minimum is converted before comparing.
        if (in.superGauge < IntToFixed(entry.minSuperGauge)) return false;
        if (in.levelGauge < IntToFixed(entry.minLevelGauge)) return false;
        // A zero state mask means no condition; otherwise one shared bit is enough.
        if (entry.ownState != 0 && (entry.ownState & in.ownState) == 0) return false;
        if (entry.opponentState != 0 && (entry.opponentState & in.opponentState) == 0) return false;
        if (!PassesFlags(entry, in) || !PassesPosition(entry, in)) return false;
        // Here every required bit must be present: an entry needing 0x6 is refused for a fighter
        // with only 0x4.
        if ((in.commandFlags & entry.requiredFlags) != entry.requiredFlags) return false;
        // The cheap charge pre-check before any history search.
        if (const InputSequence* listEntry = data_->GetListEntry(entry.sequenceIndex)) {
            const InputSequence& sequence = *listEntry;
            if (sequence.count > 0 && sequence.elements[0].kind == kElementCharge) {
                const ChargeState& charge = charges_[sequence.elements[0].mask];
                const ChargeRecord& record = data_->GetCharge(charge.record);
                // Either a full charge or an open window lets the entry through. With need 30 and
                // window 10, charge 0 and since 4 pass, while charge 12 and since 10 fail.
                if (charge.charge < RequiredChargeFrames(record) && charge.since >= record.window)
                    return false;
            }
        }
        return true;
    };

    CandidateList lists[kListSlotCount];
    int32_t listCount = 0;
    // Going down from the match slot puts the copied list first and the base list last.
    for (int32_t slot = kMatchSlot; slot >= 0; --slot) {
        if ((selected & (1u << slot)) == 0) continue;
        const ListSlot& listSlot = state_.slots[slot];
        const std::vector<int16_t>* list = FindList(listSlot.listId);
        if (list == nullptr) continue;
        int32_t* out = scratch_.data() + static_cast<std::size_t>(listCount) * scratchStride_;
        int32_t count = 0;
        // Lists are walked from their end, so when a list is in rising order its highest entry is
        // tried first and the lower ones are skipped cheaply once it matches.
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if (isCandidate(*it)) out[count++] = *it;
        // The candidates stay in scratch_ and are only pointed to, so they hold until the next
        // Match overwrites the rows. A list with no candidates is still passed on with count 0.
        lists[listCount++] = CandidateList{slot, listSlot.listId, listSlot.parameter, out, count};
    }
    if (listCount == 0) return 0;

    MatchResult chosen;
    if (computer) {
        Com::ISequence* sequence = GetComSequence();
        if (sequence == nullptr || sequence->ChooseCommand(&chosen, lists, listCount) == 0)
            return 0;
        // The opponent's pick must name an entry and a slot of this recogniser.
        if (chosen.entryIndex < 0 || chosen.entryIndex >= data_->GetEntryCount() ||
            chosen.slot < 0 || chosen.slot >= kListSlotCount)
            return 0;
        const CommandEntry& entry = data_->GetEntry(chosen.entryIndex);
        chosen.entry = &entry;
        chosen.heldButtons = entry.finalMask & kButtonField & held;
    } else {
        // Entry indices act as priority: the highest matching one wins across all lists. With a
        // match pending on entry 9, a candidate 7 is skipped and a 12 can replace it; with none
        // pending the search starts from -1. Equal indices in two lists keep the first list
        // searched.
        int32_t best = state_.matchedEntry;
        const bool useLongRelease = !fighter->HasActiveCommandEntry() && inCommandAction;
        const bool finishNeedsFullLevel =
            in.finishSelect == 2 && setup != nullptr && (setup->ControlFlags & 0xC) != 0;
        const int32_t head = history.GetHead();
        for (int32_t l = 0; l < listCount; ++l) {
            for (int32_t c = 0; c < lists[l].count; ++c) {
                const int32_t index = lists[l].entries[c];
                if (index <= best) continue;
                const CommandEntry& entry = data_->GetEntry(index);
                // The final input on the newest frame is tested before the sequence, so the longer
                // history search runs only for entries that could complete now.
                if (history.FrameTest(entry.finalMask, 0, entry.finalCondition, head,
                                      useLongRelease, false) != kFrameMatch)
                    continue;
                const InputSequence* sequence = data_->GetListEntry(entry.sequenceIndex);
                // An entry without a sequence needs only its final input.
                if (sequence != nullptr && !MatchSequence(*sequence, head)) continue;
                // Failing here moves on to the next candidate, so a lower entry can still win when
                // the level gauge is not full.
                if ((entry.flags & kEntrySelector) != 0 && finishNeedsFullLevel &&
                    in.levelGauge < fighter->GetLevelGaugeMax())
                    continue;
                best = index;
                chosen = MatchResult{
                    &entry,        lists[l].listId,
                    index,         static_cast<uint16_t>(entry.finalMask & kButtonField & held),
                    lists[l].slot, lists[l].parameter};
            }
        }
        if (chosen.entry == nullptr) return 0;
    }

    state_.matchIndex = history.GetHead();
    state_.matchedEntry = chosen.entryIndex;
    state_.matchedSlot = chosen.slot;
    // The list is copied, not just its slot number, so it survives AddList, RemoveList and
    // ClearExtraLists. The next call searches this copy while the command is active.
    state_.slots[kMatchSlot] = state_.slots[chosen.slot];
    if (result != nullptr) *result = chosen;
    return 1;
}

void CommandImpl::ClearMatch(const CommandEntry* entry) {
    const InputSequence* listEntry =
        entry != nullptr && data_ != nullptr ? data_->GetListEntry(entry->sequenceIndex) : nullptr;
    // Matching leaves charge windows open; they close here, and only when the caller passes the
    // entry. Closing the whole group stops one released charge from also serving other records of
    // that group. A null entry just drops the match.
    if (listEntry != nullptr) {
        const InputSequence& sequence = *listEntry;
        if (sequence.count > 0 && sequence.elements[0].kind == kElementCharge &&
            sequence.elements[0].mask < data_->GetChargeCount())
            CloseChargeGroup(data_->GetCharge(sequence.elements[0].mask).group);
    }
    state_.matchedEntry = -1;
    state_.matchIndex = -1;
    state_.matchedSlot = -1;
    EmptySlot(kMatchSlot);
}

int32_t CommandImpl::RematchBaseList(MatchResult* result, int32_t listId) {
    // Both values are saved first because SetBaseList clears them when the list changes.
    const bool pending = state_.matchedSlot >= 0;
    const int32_t matchIndex = state_.matchIndex;
    SetBaseList(listId);
    if (!pending) return 0;
    // The search runs as if the frame of the match were the newest.
    const int32_t head = state_.history.GetHead();
    // Match reads the held word and the sequences back from the head, so moving it is enough to
    // search from the older frame. The charge states are not rewound: they count as they stand
    // now.
    state_.history.SetHead(matchIndex);
    const int32_t matched = Match(result, 1u << kBaseSlot);
    // The real head must come back before the next Feed, which goes on from the history's own
    // position.
    state_.history.SetHead(head);
    // After a failed search this puts back the index that a list change had set to -1.
    state_.matchIndex = matchIndex;
    return matched;
}

// ---- Small queries ----

int32_t CommandImpl::IsNotHeld(int32_t, uint16_t mask) {
    if (IsComputer()) {
        Com::ISequence* sequence = GetComSequence();
        return sequence != nullptr ? sequence->IsNotHeld() : 1;
    }
    // The answer is 0 only when every bit of a non-empty mask is held: for LP and LK with just LP
    // down it is 1, as it is for an empty mask.
    return mask != 0 && (GetHeld() & mask) == mask ? 0 : 1;
}

int32_t CommandImpl::IsHeld(uint16_t mask) {
    if (IsComputer()) return 0;
    // One held bit of the mask is enough, unlike in IsNotHeld, which looks for all of them.
    return (GetHeld() & mask) != 0 ? 1 : 0;
}

int32_t CommandImpl::HasRecentButtonInput(const ButtonSpec& button) {
    const int32_t setting = Setting(kSettingRecentButtons);
    // Settings 0 and 2 fix the answer for players and computer sides alike, before any input is
    // read.
    if (setting == 0) return 0;
    if (setting == 2) return 1;
    if (IsComputer()) {
        Com::ISequence* sequence = GetComSequence();
        return sequence != nullptr ? sequence->HasRecentButtonInput() : 0;
    }
    const InputHistory& history = state_.history;
    int32_t index = history.GetHead();
    // Looks at the newest frame and the eleven before it. Frames skipped for a held up or down
    // under setting 3 still use up one of the twelve.
    for (int32_t k = 0; k < 12; ++k, index = InputHistory::Previous(index)) {
        if (setting == 3 && (history.GetHeld(index) & (kBitUp | kBitDown)) != 0) continue;
        if (history.TestButtons(button.mask, button.condition, index, false, false)) return 1;
    }
    return 0;
}

int32_t CommandImpl::IsSideHeld(int32_t side) {
    if (IsComputer()) {
        Com::ISequence* sequence = GetComSequence();
        return sequence != nullptr ? sequence->IsSideHeld() : 0;
    }
    // Side 0 asks for right and side 1 for left; another side gives 0.
    if (side == 0) return (GetHeld() & kBitRight) != 0 ? 1 : 0;
    if (side == 1) return (GetHeld() & kBitLeft) != 0 ? 1 : 0;
    return 0;
}

int32_t CommandImpl::CountNewInputs() {
    if (IsComputer()) {
        Com::ISequence* sequence = GetComSequence();
        return sequence != nullptr ? sequence->CountNewInputs() : 0;
    }
    const InputHistory& history = state_.history;
    const int32_t head = history.GetHead();
    // Only bits that are down now and were up one frame earlier count. Going from down to down,
    // right, LP and LK gives 2: one for directions and one for buttons, however many of each are
    // new.
    const uint16_t fresh = history.GetHeld(head) & ~history.GetHeld(InputHistory::Previous(head));
    return ((fresh & (kBitUp | kBitDown | kBitLeft | kBitRight)) != 0 ? 1 : 0) +
           ((fresh & kAttackButtons) != 0 ? 1 : 0);
}

int32_t CommandImpl::SelectByTripleButton(int32_t current) {
    if (IsComputer()) {
        Com::ISequence* sequence = GetComSequence();
        return sequence != nullptr ? sequence->SelectByTripleButton(current) : current;
    }
    const auto all = [this](uint16_t buttons) {
        // All three buttons must change on the same newest frame, either all pressed or all
        // released; a mix of the two does not count.
        return (GetPressed() & buttons) == buttons || (GetReleased() & buttons) == buttons;
    };
    // Kicks switch 0 to 1 and punches switch 1 to 0. Repeating the buttons of the current choice
    // changes nothing, and other values pass through.
    if (current == 0) return all(kBitLk | kBitMk | kBitHk) ? 1 : 0;
    if (current == 1) return all(kBitLp | kBitMp | kBitHp) ? 0 : 1;
    return current;
}

// ---- Snapshots ----

int32_t CommandImpl::SaveMemento(const GameMementoKey& key) {
    // Allocation waits for the first save because the block size depends on the charges that Bind
    // loads.
    if (mementos_.IsEmpty()) mementos_.Allocate(this, 1);
    return mementos_.Store(key);
}

int32_t CommandImpl::RestoreMemento(const GameMementoKey& key) {
    return mementos_.Restore(key);
}

uint32_t CommandImpl::GetMementoSize() {
    // Must match the layout GetCharges assumes: with three charge records, the object is followed
    // by three charge states.
    return static_cast<uint32_t>(sizeof(Memento) + charges_.size() * sizeof(ChargeState));
}

void CommandImpl::ConstructMemento(void* memory) {
    // Only the leading object is constructed in place. The charge tail holds nothing meaningful
    // until a save copies into it.
    new (memory) Memento(static_cast<int32_t>(charges_.size()));
}

void CommandImpl::DestroyMemento(void* memory) {
    static_cast<Memento*>(memory)->~Memento();
}

int32_t CommandImpl::SaveMemento(Game::Memento* memento, const GameMementoKey&) {
    if (memento == nullptr) return 0;
    auto* snapshot = static_cast<Memento*>(memento);
    snapshot->state = state_;
    // The smaller count bounds the copy, so neither the snapshot's tail nor charges_ is overrun if
    // they differ.
    const std::size_t count =
        std::min(charges_.size(), static_cast<std::size_t>(snapshot->GetChargeCount()));
    if (count != 0)
        std::memcpy(snapshot->GetCharges(), charges_.data(), count * sizeof(ChargeState));
    return 1;
}

int32_t CommandImpl::RestoreMemento(Game::Memento* memento, const GameMementoKey&) {
    if (memento == nullptr) return 0;
    auto* snapshot = static_cast<Memento*>(memento);
    // Brings back side, history, slots and stored match together. The command data is not part of
    // the snapshot, so the restored indices fit only the file that was bound at the save.
    state_ = snapshot->state;
    const std::size_t count =
        std::min(charges_.size(), static_cast<std::size_t>(snapshot->GetChargeCount()));
    if (count != 0)
        std::memcpy(charges_.data(), snapshot->GetCharges(), count * sizeof(ChargeState));
    return 1;
}

}  // namespace Prelk::Game::Battle::Command
