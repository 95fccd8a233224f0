// The `Sound` script library over the stage unit's stage sound; the pans and the distance read
// the battle camera (0 without one).
#include "battle/world/stage/stage_sound_library.h"

#include <cstring>

#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_object.h"
#include "battle/world/stage/stage_sound.h"
#include "battle/world/stage/stage_unit.h"
#include "engine/em_lua_state.h"

namespace Prelk::Game::Battle::Stage {

namespace {

using Eva::EmLuaState;

// Looks the sound up afresh on each call instead of caching it, and gives null without a stage
// unit. The script functions test for that null, so a call made without a stage clears its
// arguments and has no other effect.
Sound* StageSound() {
    Unit* unit = GetStageUnit();
    return unit != nullptr ? unit->GetStageSound() : nullptr;
}

// Empties the Lua stack and reports no results, so the callers read their arguments before they
// return through it.
int Done(const EmLuaState& L) {
    L.SetTop(0);
    return 0;
}

Eva::EmVector4 ArgPoint(const EmLuaState& L, int first) {
    return {ArgNumber(L, first), ArgNumber(L, first + 1), ArgNumber(L, first + 2), 1.0f};
}

int Init(lua_State* state) {
    const EmLuaState L(state);
    if (Sound* sound = StageSound()) sound->InitCueInfo(ArgInteger(L, 1));
    return Done(L);
}

int Play(lua_State* state) {
    const EmLuaState L(state);
    const Eva::EmVector4 p = ArgPoint(L, 2);
    const float position[4] = {p.x, p.y, p.z, 1.0f};
    if (Sound* sound = StageSound()) sound->Play(ArgInteger(L, 1), position);
    return Done(L);
}

int Stop(lua_State* state) {
    const EmLuaState L(state);
    if (Sound* sound = StageSound()) sound->Stop(ArgInteger(L, 1));
    return Done(L);
}

// The name is cut to 31 characters, the same limit SetParamInfo applies to the stored one.
int SetParameter(lua_State* state) {
    const EmLuaState L(state);
    const char* name = ArgString(L, 2);
    char copied[32] = {};
    // strncpy writes no terminator when it cuts a name; the zeroed last byte of the buffer
    // supplies it.
    if (name != nullptr) std::strncpy(copied, name, sizeof copied - 1);
    if (Sound* sound = StageSound(); sound != nullptr && name != nullptr)
        sound->SetParameter(ArgInteger(L, 1), copied, ArgNumber(L, 3));
    return Done(L);
}

// One body serves three script functions, with the formula picked at compile time: 0 gives the 3D
// pan, 1 the 2D pan, 2 the distance.
template <int Which>
int CameraFunction(lua_State* state) {
    const EmLuaState L(state);
    const Eva::EmVector4 p = ArgPoint(L, 1);
    Eva::EmVector4 eye;
    Eva::EmVector4 target;
    float result = 0.0f;
    const Unit* unit = GetStageUnit();
    if (unit != nullptr && unit->GetCameraPoints(&eye, &target)) {
        if constexpr (Which == 0) result = Sound::Calc3DPan(p, eye);
        if constexpr (Which == 1) result = Sound::Calc2DPan(p, eye, target);
        if constexpr (Which == 2) result = Sound::CalcDistance(p, eye);
    }
    // The arguments are dropped before the push, which leaves the result alone on the stack to
    // match the returned count of 1.
    L.SetTop(0);
    L.PushNumber(result);
    return 1;
}

int SetCueInfo(lua_State* state) {
    const EmLuaState L(state);
    Sound* sound = StageSound();
    Sound::CueInfo* info = sound != nullptr ? sound->GetCueInfo(ArgInteger(L, 1)) : nullptr;
    if (info != nullptr) {
        info->voice = ArgInteger(L, 2);
        // The flags are replaced, not merged with earlier ones. The fifth argument is optional:
        // SetCueInfo(3, -1, 0, 2, true) gives kCueKeepVolume, and without the last argument the
        // flags would be 0.
        info->flags = (ArgInteger(L, 3) != 0 ? kCueLooped : 0u) |
                      (L.GetTop() >= 5 && ArgBoolean(L, 5) ? kCueKeepVolume : 0u);
        // The list is rebuilt with blank parameters, which discards earlier ones, so scripts call
        // SetParamInfo after SetCueInfo. Zero and negative counts also give an empty list.
        const int32_t count = ArgInteger(L, 4);
        // Too many parameters act as a failed allocation: none.
        info->params.assign(count > 0 && count <= kMaxCueInfos ? static_cast<size_t>(count) : 0,
                            Sound::CueParam{});
    }
    return Done(L);
}

int SetParamInfo(lua_State* state) {
    const EmLuaState L(state);
    Sound* sound = StageSound();
    Sound::CueInfo* info = sound != nullptr ? sound->GetCueInfo(ArgInteger(L, 1)) : nullptr;
    // The index counts from 0, and one outside the size set by SetCueInfo is ignored without a
    // script error.
    const int32_t index = ArgInteger(L, 2);
    if (info != nullptr && index >= 0 && index < static_cast<int32_t>(info->params.size())) {
        Sound::CueParam& p = info->params[static_cast<size_t>(index)];
        // Starting from a blank parameter drops the source of an earlier call and zeroes the name,
        // so that a 31-character copy still ends in a terminator.
        p = Sound::CueParam{};
        if (const char* name = ArgString(L, 3)) std::strncpy(p.name, name, sizeof p.name - 1);
        // Scripts may give the kind as a number or as a name, so 5 and 'X POS' mean the same.
        p.kind = ArgIsNumber(L, 4) ? ArgInteger(L, 4) : CueParamKindFromName(ArgString(L, 4));
        // The prop is kept as slot and generation instead of a pointer, so the parameter holds no
        // address that could dangle. Without an object the source stays unheld and the voice's
        // position is used.
        if (const Object* source = ArgObject(L, 5)) {
            p.source.held = true;
            ObjectManager::GetHandle(source, &p.source.slot, &p.source.generation);
        }
        p.node = ArgInteger(L, 6);
        p.range = ArgNumber(L, 7);
    }
    return Done(L);
}

}  // namespace

// The pair of nulls ends the table; Lua's registration functions walk it up to there.
const luaL_Reg kSoundLibrary[] = {
    {"Init", &Init},
    {"Play", &Play},
    {"Stop", &Stop},
    {"SetParameter", &SetParameter},
    {"Calc3DPan", &CameraFunction<0>},
    {"Calc2DPan", &CameraFunction<1>},
    {"CalcDistance", &CameraFunction<2>},
    {"SetCueInfo", &SetCueInfo},
    {"SetParamInfo", &SetParamInfo},
    {nullptr, nullptr},
};

}  // namespace Prelk::Game::Battle::Stage
