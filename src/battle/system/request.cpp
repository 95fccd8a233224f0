// The battle request: defaults, setters with their withdrawals, and the load requests.
#include "battle/system/request.h"

#include <new>

#include "battle/resource/load_request.h"
#include "battle/resource/loader_traverser.h"
#include "data/records/option_data.h"
#include "engine/em_heap.h"

namespace Prelk::Game {

namespace {

// Holds a battle set-up being edited and keeps its load requests in step with it. The bits in
// flags_ record which loads are currently acquired from the loader traverser: the Request methods
// acquire a load only when its bit is clear, and the withdrawal methods release it and clear the
// bit. Release requests are built from the set-up as it stands, so a setter has to withdraw before
// it writes the new value. Objects come from Create and end with Destroy, whose destructor call
// releases what is still held.
const BattlePlayerSetup& DefaultPlayer() {
    static const BattlePlayerSetup player;
    return player;
}

Battle::LoaderTraverser* Loaders() {
    return Battle::LoaderTraverser::GetInstance();
}

// The options' regulation id, as the request stores it (a signed byte). 14, the latest
// edition's id, while no root scene offers its options.
int32_t DefaultRegulation() {
    const OptionData* options = GetRootOptionData();
    const int32_t id = options != nullptr ? options->GetEditionRegulationId() : 14;
    // The narrowing keeps 14 as 14, but an id above 127 would turn negative: 200 becomes -56.
    return static_cast<int8_t>(id);
}

}  // namespace

// Builds the object in a block from the engine heap and returns null when the allocation fails.
// Such an object must be ended with Destroy, not delete, so that the block returns to the same
// heap.
Request* Request::Create(const char* sourceTag, int line) {
    void* block = Eva::EmHeap::GetInstance()->Alloc(sizeof(Request), sourceTag, line);
    if (block == nullptr) return nullptr;
    Request* request = new (block) Request();
    request->Reset();
    return request;
}

void Request::Destroy() {
    this->~Request();
    Eva::EmHeap::GetInstance()->Free(this);
}

Request::Request() : setup_(MakeDefaultBattleSetup()) {}

// Reset is used for its withdrawals: through OnAllChanged it releases the loads still held.
Request::~Request() {
    Reset();
}

void Request::Reset() {
    // Must run before the defaults overwrite the set-up, because both the releases and the number
    // of sides visited are taken from the old values.
    OnAllChanged();
    setup_ = MakeDefaultBattleSetup();
    const int32_t regulation = DefaultRegulation();
    for (int32_t side = 0; side < kSideCount; ++side) {
        SetControlKind(side, kControlLocal);
        // Side 0 gets pad 0 and side 1 gets pad 1.
        SetPadIndex(side, side);
        setup_.Players[side].Regulation = regulation;
    }
}

// A side out of range reads the shared default player, so the getters built on this need no null
// check.
const BattlePlayerSetup& Request::player(int32_t side) const {
    return IsSide(side) ? setup_.Players[side] : DefaultPlayer();
}

// Clamps the stored player count for use as a loop bound: -1 gives 0, and anything above
// kSideCount gives kSideCount.
int32_t Request::SideLimit() const {
    const int32_t count = setup_.Block.PlayerCount;
    return count < 0 ? 0 : (count > kSideCount ? kSideCount : count);
}

const int16_t* Request::GetSideParam31(int32_t side) const {
    return IsSide(side) ? &setup_.Players[side].SideParam31 : nullptr;
}

// An empty name and a side out of range both give null, so callers cannot tell them apart.
const char16_t* Request::GetPlayerName(int32_t side) const {
    if (!IsSide(side) || setup_.Players[side].PlayerName[0] == 0) return nullptr;
    return setup_.Players[side].PlayerName;
}

const int32_t* Request::GetBehaviourSettings(int32_t side) const {
    return IsSide(side) ? setup_.Players[side].BehaviourSettings : nullptr;
}

int32_t Request::GetBehaviourSetting(int32_t side, int32_t index) const {
    // The unsigned comparison also catches negative indexes, as -1 becomes a huge value. A bad
    // index answers -1, whereas a bad side reads the default player's setting.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kBehaviourSettingCount)) return -1;
    return player(side).BehaviourSettings[index];
}

const int32_t* Request::GetExtraWords(int32_t side) const {
    return IsSide(side) ? setup_.Players[side].ExtraWords : nullptr;
}

int32_t Request::GetExtraWord(int32_t side, int32_t index) const {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kExtraWordCount)) return 0;
    return player(side).ExtraWords[index];
}

void Request::SetLanguage(int32_t value) {
    OnAllChanged();
    setup_.Block.Rule.Language = value;
}

void Request::CopySetup(const BattleSetup& setup) {
    OnAllChanged();
    setup_ = setup;
}

void Request::SetPlayerCount(int32_t value) {
    OnRuleChanged();
    setup_.Block.PlayerCount = value;
}

void Request::SetControlFlags(int32_t side, int32_t value) {
    if (IsSide(side)) setup_.Players[side].ControlFlags = value;
}

void Request::SetSideParam31(int32_t side, const int16_t* value) {
    if (!IsSide(side) || value == nullptr) return;
    WithdrawAll();
    setup_.Players[side].SideParam31 = *value;
}

void Request::SetSideParams35And36(int32_t side, int32_t value35, int32_t value36) {
    if (!IsSide(side)) return;
    WithdrawAll();
    setup_.Players[side].SideParam35 = value35;
    setup_.Players[side].SideParam36 = value36;
}

void Request::SetPlayerName(int32_t side, const char16_t* text) {
    if (!IsSide(side)) return;
    WithdrawAll();
    char16_t* name = setup_.Players[side].PlayerName;
    int32_t n = 0;
    // Copies at most kPlayerNameLength units and cuts off the rest. The terminator goes to
    // name[n], so the array needs one element beyond that length. Null text leaves n at 0 and
    // stores an empty name.
    if (text != nullptr)
        for (; n < kPlayerNameLength && text[n] != 0; ++n) name[n] = text[n];
    name[n] = 0;
}

void Request::SetUserId(int32_t side, uint32_t low, uint32_t high) {
    if (!IsSide(side)) return;
    WithdrawAll();
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x100000002.
    setup_.Players[side].UserId = (static_cast<uint64_t>(high) << 32) | low;
}

void Request::SetBehaviourSettings(int32_t side, const int32_t* table) {
    if (!IsSide(side)) return;
    WithdrawAll();
    // A null table puts every setting back to its default.
    for (int32_t i = 0; i < kBehaviourSettingCount; ++i)
        setup_.Players[side].BehaviourSettings[i] =
            table != nullptr ? table[i] : GetBehaviourSettingRange(i).byDefault;
}

void Request::SetBehaviourSetting(int32_t side, int32_t index, int32_t value) {
    if (!IsSide(side)) return;
    WithdrawAll();
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kBehaviourSettingCount)) return;
    const BehaviourSettingRange& range = GetBehaviourSettingRange(index);
    // -2 asks for the default and is tested before the range. Other values outside the range leave
    // the old setting in place, though the load for everything has already been withdrawn by then.
    if (value == -2) {
        value = range.byDefault;
    } else if (value < range.min || value > range.max) {
        return;
    }
    setup_.Players[side].BehaviourSettings[index] = value;
}

void Request::SetExtraWords(int32_t side, const int32_t* words) {
    if (!IsSide(side)) return;
    WithdrawAll();
    for (int32_t i = 0; i < kExtraWordCount; ++i)
        setup_.Players[side].ExtraWords[i] = words != nullptr ? words[i] : 0;
}

void Request::SetExtraWord(int32_t side, int32_t index, int32_t value) {
    if (!IsSide(side)) return;
    WithdrawAll();
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kExtraWordCount)) return;
    setup_.Players[side].ExtraWords[index] = value;
}

void Request::SetStage(int32_t value) {
    // Choosing the current stage again keeps the loads held and avoids a needless release and
    // reload.
    if (setup_.Block.Stage == value) return;
    OnStageChanged();
    setup_.Block.Stage = value;
}

void Request::SetPair(int32_t first, int32_t second) {
    WithdrawAll();
    setup_.Block.Pair[0] = first;
    setup_.Block.Pair[1] = second;
}

bool Request::RequestCommon() {
    // The bit makes repeated calls harmless: one acquire is matched by one release later.
    if ((flags_ & kRequestedCommon) == 0) {
        Loaders()->Acquire(Battle::MakeLoadRequest(Battle::kLoadCommon, setup_));
        flags_ |= kRequestedCommon;
    }
    return true;
}

bool Request::RequestFighter(int32_t side) {
    // A side out of range has nothing to load and counts as done.
    if (!IsSide(side)) return true;
    if ((flags_ & RequestedFighterBit(side)) == 0) {
        Battle::LoadRequest request = Battle::MakeLoadRequest(Battle::kLoadFighter, setup_, side);
        request.OpponentFighter = setup_.Players[1 - side].Fighter;
        Loaders()->Acquire(request);
        flags_ |= RequestedFighterBit(side);
    }
    return true;
}

bool Request::RequestFighters() {
    for (int32_t side = 0; side < SideLimit(); ++side) RequestFighter(side);
    return true;
}

bool Request::RequestStage() {
    if ((flags_ & kRequestedStage) == 0) {
        Loaders()->Acquire(Battle::MakeLoadRequest(Battle::kLoadStage, setup_));
        flags_ |= kRequestedStage;
    }
    return true;
}

// Acquires just what is not held yet. After SetStage, for instance, the stage and the load for
// everything are acquired again, while fighters and common data that were already held stay
// untouched.
bool Request::RequestAll() {
    RequestStage();
    RequestFighters();
    if ((flags_ & kRequestedAll) == 0) {
        Loaders()->Acquire(Battle::MakeLoadRequest(Battle::kLoadAll, setup_));
        flags_ |= kRequestedAll;
    }
    RequestCommon();
    return true;
}

// Releases only the kLoadAll request; the common, fighter and stage loads remain held. The other
// withdrawal methods call this first, so a change to any one part also drops the combined load.
void Request::WithdrawAll() {
    if ((flags_ & kRequestedAll) == 0) return;
    Loaders()->Release(Battle::MakeLoadRequest(Battle::kLoadAll, setup_));
    flags_ &= ~kRequestedAll;
}

void Request::OnRuleChanged() {
    WithdrawAll();
    if ((flags_ & kRequestedCommon) == 0) return;
    Loaders()->Release(Battle::MakeLoadRequest(Battle::kLoadCommon, setup_));
    flags_ &= ~kRequestedCommon;
}

void Request::OnPlayerChanged(int32_t side) {
    WithdrawAll();
    if (!IsSide(side) || (flags_ & RequestedFighterBit(side)) == 0) return;
    Loaders()->Release(Battle::MakeLoadRequest(Battle::kLoadFighter, setup_, side));
    flags_ &= ~RequestedFighterBit(side);
}

void Request::OnPlayersChanged() {
    for (int32_t side = 0; side < SideLimit(); ++side) OnPlayerChanged(side);
}

void Request::OnStageChanged() {
    WithdrawAll();
    if ((flags_ & kRequestedStage) == 0) return;
    Loaders()->Release(Battle::MakeLoadRequest(Battle::kLoadStage, setup_));
    flags_ &= ~kRequestedStage;
}

// Each step may call WithdrawAll again, which does nothing once its bit is clear.
void Request::OnAllChanged() {
    OnRuleChanged();
    WithdrawAll();
    OnPlayersChanged();
    OnStageChanged();
}

bool Request::IsFighterRequested(int32_t side) const {
    return IsSide(side) && (flags_ & RequestedFighterBit(side)) != 0;
}

bool Request::AreFightersRequested() const {
    // With a player count of zero or less the loop does not run and the answer is true.
    for (int32_t side = 0; side < SideLimit(); ++side)
        if (!IsFighterRequested(side)) return false;
    return true;
}

bool Request::IsAllRequested() const {
    const uint32_t needed = kRequestedAll | kRequestedCommon | kRequestedStage;
    // Comparing with the whole mask demands all three bits; a plain non-zero test would accept any
    // one of them.
    return (flags_ & needed) == needed && AreFightersRequested();
}

// Tells two identical-looking sides apart by recolouring one. It acts only when fighter, costume
// and colour all match: two sides in colour 0 leave one in colour 1, and two in colour 4 leave one
// in colour 0.
void Request::ResolveSameLook() {
    const BattlePlayerSetup& a = setup_.Players[0];
    const BattlePlayerSetup& b = setup_.Players[1];
    if (a.Fighter != b.Fighter || a.Costume != b.Costume || a.Color != b.Color) return;
    const int32_t color = a.Color == 0 ? 1 : 0;
    int32_t computers = 0;
    int32_t players = 0;
    for (const BattlePlayerSetup& p : setup_.Players) {
        if (p.ControlKind == kControlComputer)
            ++computers;
        else
            ++players;
    }
    // Side 1 also changes when both sides are computers or both are players.
    int32_t side = 1;
    // Exactly one computer side: that one changes; otherwise side 1.
    if (players <= 1 && computers == 1) side = a.ControlKind == kControlComputer ? 0 : 1;
    SetColor(side, color);
}

}  // namespace Prelk::Game
