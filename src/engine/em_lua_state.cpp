// Forwarding bodies of the Lua call interface. Every operation checks the held state first so a
// host function handed an empty wrapper does nothing instead of crashing.
#include "engine/em_lua_state.h"

#include <type_traits>

namespace Prelk::Eva {

// Runs stack, table, conversion, comparison and call operations of the Lua C API on the one
// lua_State pointer the wrapper holds. Methods are const because they alter the Lua stack, not the
// pointer, so copies of a wrapper act on the same stack. Without a state, results are zero, false,
// null or an empty wrapper, except that CPCall answers LUA_ERRERR and Type answers LUA_TNONE;
// Yield makes no such test. Nothing here closes a state, so its owner must outlive the wrappers.
// Standard layout places the pointer at the wrapper's own address, which using a lua_State
// parameter's address as a wrapper depends on.
static_assert(std::is_standard_layout_v<EmLuaState>);

// The call is unprotected: a Lua error inside it unwinds past this frame to the nearest protected
// call. The function and its nargs arguments are popped and replaced by nresults values.
void EmLuaState::Call(int nargs, int nresults) const {
    if (state_ != nullptr) lua_call(state_, nargs, nresults);
}

// The function finds user as a light userdata, the only value on its stack. Zero means success and
// any values it returns are dropped; on failure the error object is left on the stack.
int EmLuaState::CPCall(lua_CFunction function, void* user) const {
    return state_ != nullptr ? lua_cpcall(state_, function, user) : LUA_ERRERR;
}

int EmLuaState::CheckStack(int extra) const {
    return state_ != nullptr ? lua_checkstack(state_, extra) : 0;
}

int EmLuaState::GetTop() const {
    return state_ != nullptr ? lua_gettop(state_) : 0;
}

void EmLuaState::SetTop(int index) const {
    if (state_ != nullptr) lua_settop(state_, index);
}

void EmLuaState::Insert(int index) const {
    if (state_ != nullptr) lua_insert(state_, index);
}

void EmLuaState::Remove(int index) const {
    if (state_ != nullptr) lua_remove(state_, index);
}

void EmLuaState::Replace(int index) const {
    if (state_ != nullptr) lua_replace(state_, index);
}

void EmLuaState::Concat(int n) const {
    if (state_ != nullptr) lua_concat(state_, n);
}

// Drops n values by naming the new top relative to the old one: Pop(2) becomes settop(-3), so five
// values leave three.
void EmLuaState::Pop(int n) const {
    if (state_ != nullptr) lua_settop(state_, -n - 1);
}

void EmLuaState::PushBoolean(int b) const {
    if (state_ != nullptr) lua_pushboolean(state_, b);
}

void EmLuaState::PushCFunction(lua_CFunction function) const {
    if (state_ != nullptr) lua_pushcclosure(state_, function, 0);
}

void EmLuaState::PushInteger(lua_Integer n) const {
    if (state_ != nullptr) lua_pushinteger(state_, n);
}

void EmLuaState::PushLightUserdata(void* pointer) const {
    if (state_ != nullptr) lua_pushlightuserdata(state_, pointer);
}

void EmLuaState::PushNil() const {
    if (state_ != nullptr) lua_pushnil(state_);
}

// Widening is exact but keeps the float's rounding, so 0.1f reaches Lua as about 0.100000001, not
// as the double 0.1.
void EmLuaState::PushNumber(float n) const {
    if (state_ != nullptr) lua_pushnumber(state_, static_cast<lua_Number>(n));
}

// Lua makes its own copy of the text, so the caller's buffer may go away afterwards; a null text
// pushes nil.
void EmLuaState::PushString(const char* text) const {
    if (state_ != nullptr) lua_pushstring(state_, text);
}

void EmLuaState::PushValue(int index) const {
    if (state_ != nullptr) lua_pushvalue(state_, index);
}

void EmLuaState::CreateTable(int narr, int nrec) const {
    if (state_ != nullptr) lua_createtable(state_, narr, nrec);
}

// The key on top is replaced by the value found, and an __index metamethod may run; RawGet does
// the same without metamethods.
void EmLuaState::GetTable(int index) const {
    if (state_ != nullptr) lua_gettable(state_, index);
}

void EmLuaState::GetField(int index, const char* key) const {
    if (state_ != nullptr) lua_getfield(state_, index, key);
}

// Takes the value from the top and the key just below it, then pops both. A relative index is
// counted while they are still on the stack.
void EmLuaState::SetTable(int index) const {
    if (state_ != nullptr) lua_settable(state_, index);
}

void EmLuaState::SetField(int index, const char* key) const {
    if (state_ != nullptr) lua_setfield(state_, index, key);
}

// Pops a key and pushes the next key and value, or pushes nothing and returns 0 at the end. An
// empty wrapper also returns 0, so a loop on Next stops at once.
int EmLuaState::Next(int index) const {
    return state_ != nullptr ? lua_next(state_, index) : 0;
}

// A result of 0 also means nothing was pushed, so pop only after a nonzero answer.
int EmLuaState::GetMetatable(int index) const {
    return state_ != nullptr ? lua_getmetatable(state_, index) : 0;
}

int EmLuaState::SetMetatable(int index) const {
    return state_ != nullptr ? lua_setmetatable(state_, index) : 0;
}

void EmLuaState::RawGet(int index) const {
    if (state_ != nullptr) lua_rawget(state_, index);
}

void EmLuaState::RawGetI(int index, int n) const {
    if (state_ != nullptr) lua_rawgeti(state_, index, n);
}

void EmLuaState::RawSet(int index) const {
    if (state_ != nullptr) lua_rawset(state_, index);
}

void EmLuaState::RawSetI(int index, int n) const {
    if (state_ != nullptr) lua_rawseti(state_, index, n);
}

int EmLuaState::ToBoolean(int index) const {
    return state_ != nullptr ? lua_toboolean(state_, index) : 0;
}

lua_Integer EmLuaState::ToInteger(int index) const {
    return state_ != nullptr ? lua_tointeger(state_, index) : 0;
}

float EmLuaState::ToNumber(int index) const {
    return state_ != nullptr ? static_cast<float>(lua_tonumber(state_, index)) : 0.0f;
}

// A number at this index is turned into a string in place, which confuses Next when done to a key
// during a traversal. The pointer is Lua's memory and holds only while the string stays reachable.
const char* EmLuaState::ToString(int index) const {
    return state_ != nullptr ? lua_tolstring(state_, index, nullptr) : nullptr;
}

void* EmLuaState::ToUserdata(int index) const {
    return state_ != nullptr ? lua_touserdata(state_, index) : nullptr;
}

lua_CFunction EmLuaState::ToCFunction(int index) const {
    return state_ != nullptr ? lua_tocfunction(state_, index) : nullptr;
}

// A value that is not a thread gives a null pointer from Lua, so the result is an empty wrapper in
// that case too; test it with IsValid.
EmLuaState EmLuaState::ToThread(int index) const {
    return state_ != nullptr ? EmLuaState(lua_tothread(state_, index)) : EmLuaState();
}

const void* EmLuaState::ToPointer(int index) const {
    return state_ != nullptr ? lua_topointer(state_, index) : nullptr;
}

int EmLuaState::Equal(int index1, int index2) const {
    return state_ != nullptr ? lua_equal(state_, index1, index2) : 0;
}

int EmLuaState::LessThan(int index1, int index2) const {
    return state_ != nullptr ? lua_lessthan(state_, index1, index2) : 0;
}

int EmLuaState::RawEqual(int index1, int index2) const {
    return state_ != nullptr ? lua_rawequal(state_, index1, index2) : 0;
}

int EmLuaState::Type(int index) const {
    return state_ != nullptr ? lua_type(state_, index) : LUA_TNONE;
}

const char* EmLuaState::TypeName(int type) const {
    return state_ != nullptr ? lua_typename(state_, type) : nullptr;
}

// An index beyond the top has type LUA_TNONE, not LUA_TNIL, so an absent argument is not reported
// as nil.
bool EmLuaState::IsNil(int index) const {
    return state_ != nullptr ? lua_type(state_, index) == LUA_TNIL : false;
}

bool EmLuaState::IsBoolean(int index) const {
    return state_ != nullptr ? lua_type(state_, index) == LUA_TBOOLEAN : false;
}

// Numeric strings pass as well, and IsString likewise accepts numbers; compare Type when the exact
// type matters.
int EmLuaState::IsNumber(int index) const {
    return state_ != nullptr ? lua_isnumber(state_, index) : 0;
}

int EmLuaState::IsString(int index) const {
    return state_ != nullptr ? lua_isstring(state_, index) : 0;
}

bool EmLuaState::IsTable(int index) const {
    return state_ != nullptr ? lua_type(state_, index) == LUA_TTABLE : false;
}

int EmLuaState::IsUserdata(int index) const {
    return state_ != nullptr ? lua_isuserdata(state_, index) : 0;
}

bool EmLuaState::IsLightUserdata(int index) const {
    return state_ != nullptr ? lua_type(state_, index) == LUA_TLIGHTUSERDATA : false;
}

bool EmLuaState::IsFunction(int index) const {
    return state_ != nullptr ? lua_type(state_, index) == LUA_TFUNCTION : false;
}

int EmLuaState::IsCFunction(int index) const {
    return state_ != nullptr ? lua_iscfunction(state_, index) : 0;
}

bool EmLuaState::IsThread(int index) const {
    return state_ != nullptr ? lua_type(state_, index) == LUA_TTHREAD : false;
}

// The block belongs to Lua and is pushed as a full userdata; it may be collected once no Lua value
// refers to it.
void* EmLuaState::NewUserdata(size_t size) const {
    return state_ != nullptr ? lua_newuserdata(state_, size) : nullptr;
}

size_t EmLuaState::ObjLen(int index) const {
    return state_ != nullptr ? lua_objlen(state_, index) : 0;
}

int EmLuaState::GC(int what, int data) const {
    return state_ != nullptr ? lua_gc(state_, what, data) : 0;
}

// The new thread is also pushed on this stack. The returned wrapper does not keep it alive, so Lua
// must hold a reference for as long as it is used.
EmLuaState EmLuaState::NewThread() const {
    return state_ != nullptr ? EmLuaState(lua_newthread(state_)) : EmLuaState();
}

const char* EmLuaState::ToLString(int index, size_t* length) const {
    return state_ != nullptr ? lua_tolstring(state_, index, length) : nullptr;
}

// The result has to be the host function's own return value, since that is how Lua learns that the
// coroutine is yielding.
int EmLuaState::Yield(int nresults) const {
    return lua_yield(state_, nresults);
}

void XMove(const EmLuaState* from, const EmLuaState* to, int n) {
    // Lua also requires both stacks to belong to the same global state, as a main state and its
    // coroutines do. The values are popped from the source and keep their order.
    if (from != nullptr && to != nullptr && from->IsValid() && to->IsValid()) {
        lua_xmove(from->Get(), to->Get(), n);
    }
}

}  // namespace Prelk::Eva
