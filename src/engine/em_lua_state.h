// The call interface between engine host functions and Lua: a thin wrapper over one lua_State
// pointer that forwards each operation and answers a neutral value when the pointer is null.
// Numbers cross it as single-precision floats, which is what scripts observe of the engine.
#pragma once

#include <cstddef>

extern "C" {
#include <lua.h>
}

namespace Prelk::Eva {

class EmLuaState {
public:
    EmLuaState() = default;
    explicit EmLuaState(lua_State* state) : state_(state) {}

    lua_State* Get() const { return state_; }
    bool IsValid() const { return state_ != nullptr; }

    // Stack and calls.
    void Call(int nargs, int nresults) const;
    int CPCall(lua_CFunction function, void* user) const;
    int CheckStack(int extra) const;
    int GetTop() const;
    void SetTop(int index) const;
    void Insert(int index) const;
    void Remove(int index) const;
    void Replace(int index) const;
    void Concat(int n) const;
    void Pop(int n) const;

    // Pushing values.
    void PushBoolean(int b) const;
    void PushCFunction(lua_CFunction function) const;
    void PushInteger(lua_Integer n) const;
    void PushLightUserdata(void* pointer) const;
    void PushNil() const;
    void PushNumber(float n) const;
    void PushString(const char* text) const;
    void PushValue(int index) const;

    // Tables and metatables.
    void CreateTable(int narr, int nrec) const;
    void GetTable(int index) const;
    void GetField(int index, const char* key) const;
    void SetTable(int index) const;
    void SetField(int index, const char* key) const;
    int Next(int index) const;
    int GetMetatable(int index) const;
    int SetMetatable(int index) const;
    void RawGet(int index) const;
    void RawGetI(int index, int n) const;
    void RawSet(int index) const;
    void RawSetI(int index, int n) const;

    // Reading values.
    int ToBoolean(int index) const;
    lua_Integer ToInteger(int index) const;
    float ToNumber(int index) const;
    const char* ToLString(int index, size_t* length) const;
    const char* ToString(int index) const;
    void* ToUserdata(int index) const;
    lua_CFunction ToCFunction(int index) const;
    EmLuaState ToThread(int index) const;
    const void* ToPointer(int index) const;

    // Comparisons and types.
    int Equal(int index1, int index2) const;
    int LessThan(int index1, int index2) const;
    int RawEqual(int index1, int index2) const;
    int Type(int index) const;
    const char* TypeName(int type) const;
    bool IsNil(int index) const;
    bool IsBoolean(int index) const;
    int IsNumber(int index) const;
    int IsString(int index) const;
    bool IsTable(int index) const;
    int IsUserdata(int index) const;
    bool IsLightUserdata(int index) const;
    bool IsFunction(int index) const;
    int IsCFunction(int index) const;
    bool IsThread(int index) const;

    // Objects, coroutines and the collector.
    void* NewUserdata(size_t size) const;
    size_t ObjLen(int index) const;
    // The state must be valid: a host function ends with `return lua.Yield(n);`.
    int Yield(int nresults) const;
    int GC(int what, int data) const;
    EmLuaState NewThread() const;

private:
    lua_State* state_ = nullptr;
};

// Host functions receive a lua_State pointer; the wrapper has exactly its layout, so the address
// of that parameter may be used as a wrapper.
static_assert(sizeof(EmLuaState) == sizeof(lua_State*));
static_assert(alignof(EmLuaState) == alignof(lua_State*));

// Moves n values from one state's stack to the other's; nothing unless both hold a state.
void XMove(const EmLuaState* from, const EmLuaState* to, int n);

}  // namespace Prelk::Eva
