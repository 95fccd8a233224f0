// The `Effect` script library: the stage's own effects by id over the stage unit's effect
// manager. Every function taking an id does nothing (or answers false) for an id that is not
// live, so a stale id of a reused slot is harmless.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "battle/world/stage/stage_effect.h"
#include "battle/world/stage/stage_effect_library.h"
#include "battle/world/stage/stage_loader.h"
#include "battle/world/stage/stage_pack.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_object.h"
#include "battle/world/stage/stage_texture_pool.h"
#include "battle/world/stage/stage_unit.h"
#include "data/tables/stage_table.h"
#include "engine/em_lua_state.h"
#include "engine/em_refused_files.h"
#include "render/assets/em_effect_format.h"

namespace Prelk::Game::Battle::Stage {

namespace {

using Eva::EmLuaState;

// The setters end here: the stack is emptied and 0 results are returned, so a script reads their
// answer as nil.
int Done(const EmLuaState& L) {
    L.SetTop(0);
    return 0;
}

// Null without a stage unit. Once `ArgEffect` has returned a slot, the manager is known to exist,
// so callers then use `Manager()` unchecked.
EffectManager* Manager() {
    Unit* unit = GetStageUnit();
    return unit != nullptr ? unit->GetEffectManager() : nullptr;
}

EffectSlot* ArgEffect(const EmLuaState& L, int index) {
    EffectManager* m = Manager();
    if (m == nullptr || !ArgIsNumber(L, index)) return nullptr;
    const double value = L.ToNumber(index);
    // The test is written as a negation so that NaN fails it too. Casting a double outside the
    // range of uint32_t is undefined, so the range is checked before the cast. A fraction is cut
    // off: 257.9 looks up 257, which is slot 0 in generation 1.
    if (!(value >= 1.0 && value < 4294967296.0)) return nullptr;
    return m->Find(static_cast<uint32_t>(value));
}

// A pack file named or numbered by the argument, with its size.
const uint8_t* ArgPackFile(const EmLuaState& L, int index, uint32_t* size) {
    *size = 0;
    Unit* unit = GetStageUnit();
    if (unit == nullptr) return nullptr;
    const uint8_t* pack = unit->GetStagePack();
    const size_t packSize = unit->GetStagePackSize();
    // A number is the entry's index counted from 0, so 2 is the third file. Anything else is
    // looked up by name.
    const int32_t entry = ArgIsNumber(L, index) ? ArgInteger(L, index)
                                                : FindPackEntry(pack, packSize, ArgString(L, index));
    return GetPackEntryAt(pack, packSize, entry, size);
}

// The path names the entry as the script wrote it, not as the pack stores it: "cut.eme" for an
// entry CUT.eme, or `entry 2` when it was numbered. The same block asked for in two ways therefore
// gives two different paths.
void ReportRefusedBlock(const EmLuaState& L, int index, Eva::EmeCheck check) {
    const Unit* unit = GetStageUnit();
    std::string path = MakeStageArchivePath(GetStageCode(unit != nullptr ? unit->GetStage() : -1));
    if (ArgIsNumber(L, index)) {
        path += " entry " + std::to_string(ArgInteger(L, index));
    } else {
        const char* name = ArgString(L, index);
        path += std::string(" entry \"") + (name != nullptr ? name : "") + "\"";
    }
    Eva::EmReportRefusedFile(path.c_str(), std::string("the effect block is refused (") +
                                               Eva::EmeCheckName(check) + "); no effect is made");
}

// Answers nil for fewer than two arguments or no manager, 0 for a refused block or no free slot,
// and otherwise the new id. In Lua 0 counts as true, so a script has to compare with 0 to notice
// the failure.
int Create(lua_State* state) {
    const EmLuaState L(state);
    const int top = L.GetTop();
    EffectManager* m = Manager();
    if (top <= 1 || m == nullptr) {
        L.SetTop(0);
        L.PushNil();
        return 1;
    }
    // The buffer starts zeroed and at most 31 characters are copied, so the name stays terminated;
    // a 40-character name loses its last 9.
    char name[32] = {};
    if (const char* given = ArgString(L, 1)) std::strncpy(name, given, sizeof name - 1);
    uint32_t effectSize = 0;
    const uint8_t* effect = ArgPackFile(L, 2, &effectSize);
    // Only a block that was found and fails the check stops here. A missing file leaves `effect`
    // null and goes on to make a slot without an instance, which lives until the next update.
    if (effect != nullptr && CheckedEffectBlock(effect, effectSize) == nullptr) {
        // A block the particle engine would refuse makes no effect, and the refusal is reported
        // once under the pack's path and the entry's name.
        ReportRefusedBlock(L, 2, Eva::EmeValidate(effect, effectSize));
        // The stack is cleared only after the report, which reads argument 2 again.
        L.SetTop(0);
        L.PushNumber(0.0f);
        return 1;
    }
    uint32_t materialSize = 0;
    const uint8_t* material = top >= 3 ? ArgPackFile(L, 3, &materialSize) : nullptr;
    Eva::EmTextureList* textures = nullptr;
    // A number in fourth place means no texture list. The unit needs no null check, since `m` came
    // from it.
    if (top >= 4 && !L.IsNumber(4))
        if (TexturePool* pool = GetStageUnit()->GetTexturePool())
            textures = pool->FindList(ArgString(L, 4));
    EffectSlot* slot = m->CreateEffect(effect, material, materialSize, textures);
    L.SetTop(0);
    if (slot == nullptr) {
        L.PushNumber(0.0f);
        return 1;
    }
    // Copies all 32 bytes with the terminator, so the slot's name field must be at least as large
    // as this buffer.
    std::memcpy(slot->name, name, sizeof name);
    // Ids exceed a float's exact integers only past 2^24, far above 129 x 256.
    L.PushNumber(static_cast<float>(slot->id));
    return 1;
}

int Release(lua_State* state) {
    const EmLuaState L(state);
    // A released effect still answers to its id until the next update, even if it is playing.
    if (EffectSlot* slot = ArgEffect(L, 1)) Manager()->Release(slot);
    return Done(L);
}

int Kill(lua_State* state) {
    const EmLuaState L(state);
    // Unlike a release, this lets the running instance play out; a looping effect is then not
    // started again.
    if (EffectSlot* slot = ArgEffect(L, 1)) Manager()->Kill(slot);
    return Done(L);
}

int SetBaseType(lua_State* state) {
    const EmLuaState L(state);
    EffectSlot* slot = ArgEffect(L, 1);
    if (slot != nullptr) {
        // A number is stored as given. Of the words, only "WORLD" gives 0, so "RING" gives 1, and
        // with neither a number nor a word the base is kept.
        if (ArgIsNumber(L, 2))
            slot->baseType = ArgInteger(L, 2);
        else if (const char* name = ArgString(L, 2))
            slot->baseType = strcasecmp(name, "WORLD") == 0 ? 0 : 1;
    }
    return Done(L);
}

int SetTranslate(lua_State* state) {
    const EmLuaState L(state);
    if (EffectSlot* slot = ArgEffect(L, 1)) {
        // Arguments 2 to 4 fill the first three components.
        for (int k = 0; k < 3; ++k) slot->translation[k] = ArgNumber(L, 2 + k);
        slot->translation[3] = 1.0f;
    }
    return Done(L);
}

int SetRotate(lua_State* state) {
    const EmLuaState L(state);
    if (EffectSlot* slot = ArgEffect(L, 1)) {
        for (int k = 0; k < 3; ++k) slot->rotation[k] = ArgNumber(L, 2 + k);
        slot->rotation[3] = 0.0f;
    }
    return Done(L);
}

// One body serves three script functions: the flag is a template argument because a library entry
// holds a plain function pointer with no room for data. Only that bit changes, so with loop and
// tmp set, `Loop(fx, 0)` leaves tmp.
template <uint32_t Flag>
int SetFlag(lua_State* state) {
    const EmLuaState L(state);
    if (EffectSlot* slot = ArgEffect(L, 1))
        slot->flags = ArgFlag(L, 2) ? slot->flags | Flag : slot->flags & ~Flag;
    return Done(L);
}

int Hold(lua_State* state) {
    const EmLuaState L(state);
    if (EffectSlot* slot = ArgEffect(L, 1)) {
        // An unknown bone is the holder's first; without a holder the effect keeps its frame.
        const Object* holder = ArgObject(L, 2);
        const int32_t bone = holder != nullptr ? std::max(ArgNode(L, 3, holder), 0) : 0;
        Manager()->Hold(slot, holder, bone);
    }
    return Done(L);
}

int IsAlive(lua_State* state) {
    const EmLuaState L(state);
    // Looked up before the stack is cleared, as the id is read from it.
    const bool alive = ArgEffect(L, 1) != nullptr;
    L.SetTop(0);
    L.PushBoolean(alive ? 1 : 0);
    return 1;
}

int CreatePoolMaterial(lua_State* state) {
    const EmLuaState L(state);
    EffectManager* m = Manager();
    // A negative number is taken as no material and skipped. The reference taken here is not given
    // back by this function, so the set outlasts the effects that share it: the count goes from 1
    // to 2 with an effect and back to 1 when it goes.
    if (m != nullptr && !(ArgIsNumber(L, 1) && ArgInteger(L, 1) < 0)) {
        uint32_t size = 0;
        if (const uint8_t* material = ArgPackFile(L, 1, &size))
            m->GetMaterialPool().Acquire(material, size);
    }
    return Done(L);
}

}  // namespace

// The particle engine reads a block's records at their offsets without sizes of its own.
const uint8_t* CheckedEffectBlock(const uint8_t* block, uint32_t size) {
    // The result is the caller's own pointer, not a copy, so it is valid only as long as the
    // pack's memory.
    if (block == nullptr || Eva::EmeValidate(block, size) != Eva::EmeCheck::kOk) return nullptr;
    return block;
}

// The names are what scripts call on `Effect`. The null pair marks the end of the table, so new
// entries go before it.
const luaL_Reg kEffectLibrary[] = {
    {"Create", &Create},
    {"Release", &Release},
    {"Kill", &Kill},
    {"SetBaseType", &SetBaseType},
    {"SetTranslate", &SetTranslate},
    {"SetRotate", &SetRotate},
    {"Loop", &SetFlag<kEffectLoop>},
    {"MoveAll", &SetFlag<kEffectMoveAll>},
    {"SetTmp", &SetFlag<kEffectTmp>},
    {"Hold", &Hold},
    {"IsAlive", &IsAlive},
    {"CreatePoolMaterial", &CreatePoolMaterial},
    {nullptr, nullptr},
};

}  // namespace Prelk::Game::Battle::Stage
