// The `Reaction` script library. Every setter ignores a null object, an object without a
// reaction, a kind outside 0..11 or without a slot and an entry outside its slot.
#include "battle/world/stage/stage_script_reaction.h"

#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_reaction.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_object.h"

namespace Prelk::Game::Battle::Stage {

namespace {

using Eva::EmLuaState;

// The library functions read their arguments from the Lua stack, find the object or the slot of
// one reaction kind, and pass the values on. Clearing the stack drops the arguments, so it has to
// come after the last read. The returned number tells Lua how many results there are: setters end
// here with none, getters end in PushInteger with one.
int Done(const EmLuaState& L) {
    L.SetTop(0);
    return 0;
}

// The value travels as a float, which is exact for the small kind numbers and the -1 sent here.
int PushInteger(const EmLuaState& L, int32_t value) {
    L.SetTop(0);
    L.PushNumber(static_cast<float>(value));
    return 1;
}

// A kind by number or name; -1 for anything else.
int32_t ArgKind(const EmLuaState& L, int index) {
    // A number is passed on without a range check, so the function that receives the kind has to
    // deal with one outside the table.
    if (ArgIsNumber(L, index)) return ArgInteger(L, index);
    return ReactionKindFromName(ArgString(L, index));
}

// The slot of the kind (argument 2) of the object's reaction (argument 1).
ReactionParam* ArgParam(const EmLuaState& L, Object** object = nullptr) {
    // The object is handed back even when there is no slot. A returned slot, however, means that
    // the object is not null.
    Object* o = ArgObject(L, 1);
    if (object != nullptr) *object = o;
    Reaction* reaction = o != nullptr ? o->GetReaction() : nullptr;
    return reaction != nullptr ? reaction->GetParam(ArgKind(L, 2)) : nullptr;
}

int Create(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // Starts at zero, one count per kind. The count of kind k is argument 2 + k, since
        // argument 1 is the object.
        int8_t counts[kReactionKindCount] = {};
        // Counts travel as bytes: 200 reads as -56 and makes no slot.
        for (int k = 0; k < kReactionKindCount; ++k)
            counts[k] = static_cast<int8_t>(static_cast<uint8_t>(ArgInteger(L, 2 + k) & 0xFF));
        object->SetReaction(counts);
    }
    return Done(L);
}

// An unknown bone reaches SetBaseBone as -1.
int SetBase(lua_State* state) {
    const EmLuaState L(state);
    Object* object = ArgObject(L, 1);
    if (Reaction* reaction = object != nullptr ? object->GetReaction() : nullptr)
        reaction->SetBaseBone(ArgNode(L, 2, object));
    return Done(L);
}

int SetParam(lua_State* state) {
    const EmLuaState L(state);
    Object* object = nullptr;
    if (ReactionParam* param = ArgParam(L, &object)) {
        // A number is taken as the motion's index; a name is looked up in this object's own
        // motions. The object needs no null check, since a slot was found through it.
        const int32_t motion =
            ArgIsNumber(L, 5) ? ArgInteger(L, 5) : object->FindMotion(ArgString(L, 5));
        param->SetEntry(ArgInteger(L, 3), ArgNumber(L, 4), motion);
    }
    return Done(L);
}

// This switch belongs to the object, so no reaction is looked up here.
int SetEnable(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->SetReactionEnabled(ArgBoolean(L, 2));
    return Done(L);
}

// The comparison also stops the -1 of an unknown name before any slot is looked up.
int SetEnableAction(lua_State* state) {
    const EmLuaState L(state);
    // IDLE is always on.
    if (ArgKind(L, 2) > kReactionIdle)
        if (ReactionParam* param = ArgParam(L)) param->enabled = ArgBoolean(L, 3);
    return Done(L);
}

// The kind is requested, not stored, so the reaction itself decides whether to take it up.
int SetReaction(lua_State* state) {
    const EmLuaState L(state);
    Object* object = ArgObject(L, 1);
    if (Reaction* reaction = object != nullptr ? object->GetReaction() : nullptr)
        reaction->Request(ArgKind(L, 2));
    return Done(L);
}

// -1 stands for no object or no reaction; a real kind is 0 or more.
int GetReaction(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    const Reaction* reaction = object != nullptr ? object->GetReaction() : nullptr;
    return PushInteger(L, reaction != nullptr ? reaction->GetKind() : -1);
}

int SetLoopFrames(lua_State* state) {
    const EmLuaState L(state);
    if (ReactionParam* param = ArgParam(L))
        param->SetLoopFrames(ArgInteger(L, 3), ArgNumber(L, 4), ArgNumber(L, 5));
    return Done(L);
}

int SetRadius(lua_State* state) {
    const EmLuaState L(state);
    if (ReactionParam* param = ArgParam(L)) param->radius = ArgNumber(L, 3);
    return Done(L);
}

int SetNeckControl(lua_State* state) {
    const EmLuaState L(state);
    if (ReactionParam* param = ArgParam(L))
        param->SetNeckControl(ArgInteger(L, 3), ArgBoolean(L, 4) ? 1 : 0);
    return Done(L);
}

int SetPlayerId(lua_State* state) {
    const EmLuaState L(state);
    if (ReactionParam* param = ArgParam(L)) param->SetPlayerId(ArgInteger(L, 3), ArgInteger(L, 4));
    return Done(L);
}

// Needs no object. A script can keep the number and pass it wherever a kind is expected; an
// unknown name gives -1.
int ToId(lua_State* state) {
    const EmLuaState L(state);
    return PushInteger(L, ReactionKindFromName(ArgString(L, 1)));
}

}  // namespace

// The names are the ones scripts call. Lua reads the table up to the pair of nulls, so that pair
// must stay last.
const luaL_Reg kReactionLibrary[] = {
    {"Create", &Create},           {"SetBase", &SetBase},
    {"SetParam", &SetParam},       {"SetEnable", &SetEnable},
    {"SetEnableAction", &SetEnableAction}, {"SetReaction", &SetReaction},
    {"GetReaction", &GetReaction}, {"SetLoopFrames", &SetLoopFrames},
    {"SetRadius", &SetRadius},     {"SetNeckControl", &SetNeckControl},
    {"SetPlayerId", &SetPlayerId}, {"ToId", &ToId},
    {nullptr, nullptr},
};

}  // namespace Prelk::Game::Battle::Stage
