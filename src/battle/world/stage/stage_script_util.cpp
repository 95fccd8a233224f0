// The `Util` library: what a stage script asks of the running battle (counters, speed, random
// numbers, positions, rounds, the referee, the set-up), the stage signals and the scripts' own
// event flags. Only SetGroundRotate and SetUserEvent write (the stage unit).
#include "battle/action/battle_actor.h"
#include "battle/base/battle_setup.h"
#include "battle/base/system_link.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/world/stage/stage_battle_host.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_tables.h"
#include "battle/world/stage/stage_signals.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/stage/stage_util_rules.h"
#include "data/tables/fighter_table.h"
#include "engine/em_random.h"

namespace Prelk::Game::Battle::Stage {

namespace {

using Eva::EmLuaState;

// The battle-type word of the set-up (the rule's variant) of a rival battle.
constexpr int32_t kVariantRival = 1;
// Either of these two flow values counts as a continue, and IsContinue looks for both in the
// current and in the previous flow state.
constexpr int32_t kFlowContinueA = 8;
constexpr int32_t kFlowContinueB = 9;
// IsStartDemo answers true for this value and for kFlowFirstRound. As 0 is a real state here, a
// missing system has to be tested separately and can't be read as flow 0.
constexpr int32_t kFlowIntroduction = 0;
constexpr int32_t kFlowFirstRound = 10;

// The push helpers return the number of values they pushed, which is what Lua expects from a C
// function, so a library function can end with `return PushNumber(...)`.
int PushNumber(const EmLuaState& L, float value) {
    L.PushNumber(value);
    return 1;
}
// The value passes through a float, so it is exact only up to 16777216 in magnitude: 16777217
// would reach the script as 16777216.
int PushInteger(const EmLuaState& L, int32_t value) {
    L.PushNumber(static_cast<float>(value));
    return 1;
}
// Pushes a real Lua boolean, so a false answer fails an `if` in the script, which a 0 from
// PushInteger does not.
int PushBoolean(const EmLuaState& L, bool value) {
    L.PushBoolean(value ? 1 : 0);
    return 1;
}
// Gives three results in every case. A null vector becomes 0, 0, 0, so a script can't tell a
// missing position from one at the origin.
int PushXYZ(const EmLuaState& L, const float* v) {
    for (int i = 0; i < 3; ++i) L.PushNumber(v != nullptr ? v[i] : 0.0f);
    return 3;
}

// Null without a system as well as when the system has no set-up. Callers test the result before
// they read it.
const BattleSetup* Setup() {
    ISystem* system = ISystem::GetInstance();
    return system != nullptr ? system->GetSetup() : nullptr;
}

// A value of the stage unit, or nil without one.
template <class Value>
int PushUnitValue(lua_State* state, Value (Unit::*get)() const,
                  int (*push)(const EmLuaState&, Value)) {
    // Value is deduced from both the getter and the push function, so the two must agree exactly:
    // an int32_t getter passed with PushNumber does not compile.
    const EmLuaState L(state);
    L.SetTop(0);
    const Unit* unit = GetStageUnit();
    // Nil rather than 0 lets a script tell "no stage unit" from a counter that stands at 0.
    if (unit == nullptr) {
        L.PushNil();
        return 1;
    }
    return push(L, (unit->*get)());
}

int GetFrame(lua_State* state) {
    return PushUnitValue(state, &Unit::GetBattleFrame, &PushNumber);
}

int GetRoundFrame(lua_State* state) {
    return PushUnitValue(state, &Unit::GetRoundFrame, &PushNumber);
}

int GetRoundCount(lua_State* state) {
    return PushUnitValue(state, &Unit::GetRoundNumber, &PushInteger);
}

// A number, which Lua takes as true even when it is 0.
int CheckRoundFinal(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    // GetBattleHost is used without a null test throughout this library, so it has to give a host
    // even when no battle runs. End states -3 and -2 both answer 1, and any other state answers 0.
    const int32_t end = GetBattleHost()->GetRoundEndState();
    return PushInteger(L, end == -3 || end == -2 ? 1 : 0);
}

int GetSpeed(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    ISystem* system = ISystem::GetInstance();
    // Without a system the factor is 1, so a script that multiplies by it keeps its own pace
    // instead of stopping.
    return PushNumber(L, system != nullptr ? system->GetSideTimeScaleFloat(-1) : 1.0f);
}

int GetBasePosition(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    ISystem* system = ISystem::GetInstance();
    return PushXYZ(L, system != nullptr ? system->GetOriginVector() : nullptr);
}

// The side comes straight from a script, so it is checked before it reaches GetActor. The cast
// also gives null for an actor of another type, and callers need only one null test.
const Battle::Actor* FighterActor(int32_t side) {
    ISystem* system = ISystem::GetInstance();
    if (system == nullptr || side < 0 || side >= kSideCount) return nullptr;
    return dynamic_cast<const Battle::Actor*>(system->GetActor(side));
}

int GetCharaPosition(lua_State* state) {
    const EmLuaState L(state);
    // Arguments have to be read before SetTop(0), which empties the stack they lie on. A side out
    // of range, such as 7, ends as 0, 0, 0.
    const int32_t side = ArgInteger(L, 1);
    L.SetTop(0);
    const Battle::Actor* actor = FighterActor(side);
    return PushXYZ(L, actor != nullptr ? actor->GetPartPosition(0) : nullptr);
}

// 24 bits of the battle's generator, so the value stays exact in a float.
int GetRandom(lua_State* state) {
    const EmLuaState L(state);
    // The number of arguments chooses the form: one is a maximum, two are a minimum and a maximum,
    // any other count gives the raw 24 bits. It must be taken before the stack is cleared, or it
    // would read 0.
    const int count = L.GetTop();
    const int32_t a = ArgInteger(L, 1);
    const int32_t b = ArgInteger(L, 2);
    L.SetTop(0);
    ISystem* system = ISystem::GetInstance();
    Eva::EmRandom* random = system != nullptr ? system->GetRandom() : nullptr;
    // Without a generator the word is 0, so the answer is the low end of the range: GetRandom(5)
    // gives 0 and GetRandom(3, 9) gives 3.
    const uint32_t raw = random != nullptr ? random->Next() : 0;
    return PushNumber(L, static_cast<float>(ScriptRandom(raw, count, a, b)));
}

int GetFltRandom(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    ISystem* system = ISystem::GetInstance();
    Eva::EmRandom* random = system != nullptr ? system->GetRandom() : nullptr;
    return PushNumber(L, random != nullptr ? random->NextFloat() : 0.0f);
}

// A script may name a signal kind by number or by text. Callers take a negative kind as no kind at
// all and leave the pool alone.
int32_t ArgSignalKind(const EmLuaState& L, int index) {
    if (ArgIsNumber(L, index)) return ArgInteger(L, index);
    return SignalKindFromName(ArgString(L, index));
}

int CheckSignal(lua_State* state) {
    const EmLuaState L(state);
    // A fifth argument selects the radius form, even when it is nil, because the count of
    // arguments decides and not their values.
    const bool withRadius = L.GetTop() > 4;
    const int32_t kind = ArgSignalKind(L, 1);
    const float point[4] = {ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4), 1.0f};
    const float radius = ArgNumber(L, 5);
    L.SetTop(0);
    const SignalPool* pool = GetSignalPool();
    int32_t result = -1;
    if (pool != nullptr && kind >= 0) {
        // The radius form only says found (0) or not found (-1), while the other form passes on
        // what FindInRange returns. Lua takes both 0 and -1 as true, so scripts have to compare
        // the number.
        if (withRadius)
            result = pool->FindWithin(kind, point, radius) ? 0 : -1;
        else
            result = pool->FindInRange(kind, point);
    }
    return PushInteger(L, result);
}

int SearchSignal(lua_State* state) {
    const EmLuaState L(state);
    const int32_t kind = ArgSignalKind(L, 1);
    const int32_t start = ArgInteger(L, 2);
    L.SetTop(0);
    const SignalPool* pool = GetSignalPool();
    // The conditional keeps Search from being called without a pool or with a negative kind; both
    // cases answer -1, as in CheckSignal.
    return PushInteger(L, pool != nullptr && kind >= 0 ? pool->Search(kind, start) : -1);
}

int GetSignalPosition(lua_State* state) {
    const EmLuaState L(state);
    const int32_t index = ArgInteger(L, 1);
    L.SetTop(0);
    const SignalPool* pool = GetSignalPool();
    // An index for which the pool has no signal gives 0, 0, 0, the same answer as a signal at the
    // origin.
    const Signal* signal = pool != nullptr ? pool->Get(index) : nullptr;
    return PushXYZ(L, signal != nullptr ? signal->position : nullptr);
}

int CheckCombo(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    Unit* unit = GetStageUnit();
    // Answers 0 without a stage unit, where the frame and round counters answer nil, so a script
    // can compare the count at any time.
    return PushInteger(L, unit != nullptr ? unit->GetComboCount() : 0);
}

int CheckKO(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    return PushBoolean(L, GetBattleHost()->GetKnockOutWord() != 0);
}

int GetRoundWinnerId(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    return PushInteger(L, GetBattleHost()->GetRoundWinner());
}

int CheckFinish(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    const IBattleHost* host = GetBattleHost();
    const int32_t winner = host->GetRoundWinner();
    // A winner that is not a side answers false here, before the value is used to ask for a
    // vitality.
    if (winner < 0 || winner >= kSideCount) return PushBoolean(L, false);
    // True when the winner kept at least half of the maximum. The division is whole: with a
    // maximum of 1000 the limit is 500, so 500 passes and 499 does not.
    return PushBoolean(L, host->GetVitality(winner) >= host->GetMaxVitality(winner) / 2);
}

int GetAgglutinateTime(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    const IBattleHost* host = GetBattleHost();
    if (!host->HasGameManager()) return PushNumber(L, 0.0f);
    const int32_t fixed = host->GetAgglutinateTime();
    // The time is 16.16 fixed point with a signed upper half. 0x00018000 gives 0.5 + 1 = 1.5, and
    // 0xFFFF8000 gives 0.5 - 1 = -0.5. The lower half is always added as a positive fraction,
    // which is right for negative values too.
    return PushNumber(L, static_cast<float>(fixed & 0xFFFF) / 65536.0f +
                             static_cast<float>(static_cast<int16_t>(fixed >> 16)));
}

int GetBgmVolume(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    // The host is asked for the volume only when a system exists; otherwise the answer is 0.
    return PushNumber(L,
                      ISystem::GetInstance() != nullptr ? GetBattleHost()->GetBgmVolume() : 0.0f);
}

int IsStartDemo(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    ISystem* system = ISystem::GetInstance();
    if (system == nullptr) return PushBoolean(L, false);
    const int32_t flow = system->GetFlowState();
    return PushBoolean(L, flow == kFlowIntroduction || flow == kFlowFirstRound);
}

int IsContinue(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    ISystem* system = ISystem::GetInstance();
    if (system == nullptr) return PushBoolean(L, false);
    const auto isContinue = [](int32_t flow) {
        return flow == kFlowContinueA || flow == kFlowContinueB;
    };
    // Looking at the previous state too keeps the answer true through the state that directly
    // follows a continue, for example after the flow has moved on from 9.
    return PushBoolean(L, isContinue(system->GetFlowState()) ||
                              isContinue(GetBattleHost()->GetPreviousFlowState()));
}

int CheckWarning(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    ISystem* system = ISystem::GetInstance();
    const BattleSetup* setup = Setup();
    if (system == nullptr || setup == nullptr) return PushBoolean(L, false);
    const int32_t side = FindComputerSide(*setup);
    // FindComputerSide may find no side, so the sign is tested before the actor is looked up. The
    // rule gets only the fact that the computer's fighter exists.
    return PushBoolean(
        L, IsFinalBossWarning(*setup, system->GetFlowState(), system->GetPlayerCount(),
                              side >= 0 && FighterActor(side) != nullptr, *GetBattleHost()));
}

int CheckFinalBattle(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    const BattleSetup* setup = Setup();
    // Rests on the set-up alone, so it can be true while CheckWarning is false, for example while
    // the boss still has full vitality.
    return PushBoolean(L, setup != nullptr && IsFinalBattle(*setup));
}

int SetGroundRotate(lua_State* state) {
    const EmLuaState L(state);
    const float angle = ArgNumber(L, 1);
    L.SetTop(0);
    // Scripts give degrees and the unit takes radians: 180 becomes about 3.14159. Without a stage
    // unit the call does nothing and raises no error.
    if (Unit* unit = GetStageUnit()) unit->SetGroundSlope(angle * kDegreesToRadians);
    return 0;
}

int CheckCharacter(lua_State* state) {
    const EmLuaState L(state);
    const char* code = ArgString(L, 1);
    const int32_t side = L.GetTop() > 1 ? ArgInteger(L, 2) : -1;
    // The code is looked up before SetTop(0), because Lua guarantees a string's pointer only while
    // the string is on the stack. A nil code becomes -1.
    const int32_t fighter = code != nullptr ? FindFighterByCode(code) : -1;
    L.SetTop(0);
    const BattleSetup* setup = Setup();
    if (setup == nullptr) return PushBoolean(L, false);
    // Only 0 and 1 pick a single player, which also keeps the array index in range. A missing side
    // or any other, such as 5, asks whether either player has the fighter.
    if (side == 0 || side == 1) return PushBoolean(L, setup->Players[side].Fighter == fighter);
    return PushBoolean(
        L, setup->Players[0].Fighter == fighter || setup->Players[1].Fighter == fighter);
}

int GetCollaboType(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    return PushInteger(L, 0);
}

int IsRivalBattle(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    const BattleSetup* setup = Setup();
    return PushBoolean(L, setup != nullptr && setup->Block.Rule.Variant == kVariantRival);
}

int SetUserEvent(lua_State* state) {
    const EmLuaState L(state);
    const int32_t bit = ArgInteger(L, 1);
    const bool on = ArgBoolean(L, 2);
    L.SetTop(0);
    // The bit goes on unchecked, since the unit itself drops numbers outside its flags: setting 32
    // or -1 leaves nothing to read back.
    if (Unit* unit = GetStageUnit()) unit->SetUserEvent(bit, on);
    return 0;
}

int CheckUserEvent(lua_State* state) {
    const EmLuaState L(state);
    const int32_t bit = ArgInteger(L, 1);
    L.SetTop(0);
    Unit* unit = GetStageUnit();
    return PushBoolean(L, unit != nullptr && unit->CheckUserEvent(bit));
}

int IsOnlineBattle(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    const BattleSetup* setup = Setup();
    return PushBoolean(L, setup != nullptr && setup->Block.Rule.OnlineBattle != 0);
}

int CheckCharaCostume(lua_State* state) {
    const EmLuaState L(state);
    const int32_t side = ArgInteger(L, 1);
    const int32_t costume = ArgInteger(L, 2);
    L.SetTop(0);
    const BattleSetup* setup = Setup();
    // Unlike CheckCharacter, a side other than 0 or 1 is simply false. The side test has to stand
    // before the array access.
    return PushBoolean(
        L, setup != nullptr && (side == 0 || side == 1) && setup->Players[side].Costume == costume);
}

}  // namespace

// luaL_register reads these pairs until it meets a null name, so the empty pair must stay last.
// The names are what scripts call: a new function is invisible to them until it is listed, and a
// renamed entry breaks the scripts that use it.
const luaL_Reg kUtilLibrary[] = {
    {"GetFrame", &GetFrame},
    {"GetRoundFrame", &GetRoundFrame},
    {"GetRoundCount", &GetRoundCount},
    {"CheckRoundFinal", &CheckRoundFinal},
    {"GetSpeed", &GetSpeed},
    {"GetBasePosition", &GetBasePosition},
    {"GetCharaPosition", &GetCharaPosition},
    {"GetRandom", &GetRandom},
    {"GetFltRandom", &GetFltRandom},
    {"CheckSignal", &CheckSignal},
    {"SearchSignal", &SearchSignal},
    {"GetSignalPosition", &GetSignalPosition},
    {"CheckCombo", &CheckCombo},
    {"CheckKO", &CheckKO},
    {"GetRoundWinnerId", &GetRoundWinnerId},
    {"CheckFinish", &CheckFinish},
    {"GetAgglutinateTime", &GetAgglutinateTime},
    {"GetBgmVolume", &GetBgmVolume},
    {"IsStartDemo", &IsStartDemo},
    {"IsContinue", &IsContinue},
    {"CheckWarning", &CheckWarning},
    {"CheckFinalBattle", &CheckFinalBattle},
    {"SetGroundRotate", &SetGroundRotate},
    {"CheckCharacter", &CheckCharacter},
    {"GetCollaboType", &GetCollaboType},
    {"IsRivalBattle", &IsRivalBattle},
    {"SetUserEvent", &SetUserEvent},
    {"CheckUserEvent", &CheckUserEvent},
    {"IsOnlineBattle", &IsOnlineBattle},
    {"CheckCharaCostume", &CheckCharaCostume},
    {nullptr, nullptr},
};

}  // namespace Prelk::Game::Battle::Stage
