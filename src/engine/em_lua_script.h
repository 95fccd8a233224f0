// A Lua script: one Lua state with one coroutine thread. Set-up code (libraries, host functions,
// files and buffers) runs on the main state at once; the body runs on the thread and is resumed
// once per frame until it finishes.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/em_lua_script_limits.h"
#include "engine/em_lua_state.h"

namespace Prelk::Eva {

// Script states (GetState).
enum EmLuaScriptState : int {
    kEmLuaClosed = 0,
    kEmLuaReady = 1,      // states exist, no body loaded
    kEmLuaStarted = 2,    // body loaded at the bottom of the thread's stack, not run yet
    kEmLuaSuspended = 3,  // the body yielded
    kEmLuaFinished = 4,   // also after Terminate
    kEmLuaPaused = 5,     // reported only: paused while started or suspended
    kEmLuaError = -1,     // GetError holds the Lua status
};

// Status recorded when the Lua states cannot be created (Lua's memory error).
inline constexpr int kEmLuaStatusNoMemory = LUA_ERRMEM;

// Library mask bits, in opening order. Only the low 8 bits count; 0xFF opens every library.
enum EmLuaLibraryBit : uint32_t {
    kEmLuaLibBase = 1u << 0,  // opened under the empty name; brings the coroutine library
    kEmLuaLibPackage = 1u << 1,
    kEmLuaLibString = 1u << 2,
    kEmLuaLibTable = 1u << 3,
    kEmLuaLibMath = 1u << 4,
    kEmLuaLibIo = 1u << 5,
    kEmLuaLibOs = 1u << 6,
    kEmLuaLibDebug = 1u << 7,
    kEmLuaLibAll = 0xFF,
};

// Which libraries a script may open, chosen when it is created. Scripts that come with the game
// data get base (without dofile and loadfile), string (without dump), table and math whatever
// mask they ask for: nothing that reaches files, the OS or native code; and every chunk they
// load, by the engine or by `load` and `loadstring`, must be source text, never bytecode. Their
// state holds at most kEmLuaDataMemoryCap bytes, its pattern searches and string.rep are bounded
// and `newproxy` is gone (a finaliser runs with hooks off, out of reach of any budget). Local
// tools such as the test harness keep the full standard set.
enum class EmLuaLibraryAccess {
    Data,
    Full,
};
inline constexpr uint32_t kEmLuaDataLibraries =
    kEmLuaLibBase | kEmLuaLibString | kEmLuaLibTable | kEmLuaLibMath;

// Allocator of every script's Lua state: all Lua memory goes through the engine heap. `user` is
// the state's EmLuaLimits or null; with limits, a growth past their memory cap is refused (Lua
// raises its memory error) and marked in them.
void* EmLuaAlloc(void* user, void* block, size_t oldSize, size_t newSize);

class IEmLuaScript {
public:
    // Results are 1 for success and 0 for failure unless noted.
    virtual void Release() = 0;
    virtual ~IEmLuaScript() = default;
    // Resumes the body once (not while paused); answers GetState.
    virtual int Run() = 0;
    virtual int OpenLibraries(uint32_t mask) = 0;
    virtual int DoFile(const char* fileName) = 0;
    virtual int DoBuffer(const char* data, size_t size) = 0;
    // Registers host functions as a table of globals named `libraryName` (as globals when null).
    virtual int RegisterLibrary(const luaL_Reg* functions, const char* libraryName) = 0;
    virtual int StartFile(const char* fileName) = 0;
    virtual int StartBuffer(const char* data, size_t size, const char* sourceName) = 0;
    virtual int GetState() const = 0;
    virtual int GetError() const = 0;
    virtual void GetThread(EmLuaState* out) const = 0;
    virtual int GetMemoryUsage() const = 0;
    virtual const char* GetName() const = 0;
    virtual void SetName(const char* name) = 0;
    virtual void Pause() = 0;
    virtual void Unpause() = 0;
    virtual void Terminate() = 0;
};

class EmLuaScript final : public IEmLuaScript {
public:
    static constexpr size_t kNameSize = 32;

    explicit EmLuaScript(EmLuaLibraryAccess access);
    ~EmLuaScript() override;

    // Engine-heap allocation with the caller's source tag and line; null when there is no memory.
    static void* operator new(size_t size, const char* tag, int line) noexcept;
    static void operator delete(void* block, const char* tag, int line) noexcept;
    static void operator delete(void* block) noexcept;

    void Release() override;
    int Run() override;
    int OpenLibraries(uint32_t mask) override;
    int DoFile(const char* fileName) override;
    int DoBuffer(const char* data, size_t size) override;
    int RegisterLibrary(const luaL_Reg* functions, const char* libraryName) override;
    int StartFile(const char* fileName) override;
    int StartBuffer(const char* data, size_t size, const char* sourceName) override;
    int GetState() const override;
    int GetError() const override;
    void GetThread(EmLuaState* out) const override;
    int GetMemoryUsage() const override;
    const char* GetName() const override { return name_; }
    void SetName(const char* name) override;
    void Pause() override { paused_ = 1; }
    void Unpause() override { paused_ = 0; }
    void Terminate() override;

    EmLuaLibraryAccess GetLibraryAccess() const { return access_; }
    // A budget of Lua instructions for everything the state runs from now on, coroutines
    // included (see EmLuaSetInstructionBudget); 0 removes it. Data scripts only.
    void SetInstructionLimit(uint64_t limit);
    // The data script's limits (memory, instructions); null for full access.
    const EmLuaLimits* GetLimits() const;
    bool IsRunning() const { return running_; }

private:
    void CloseStates();
    int Fail(int status);
    int RunOnMain(int loadStatus);
    int StartLoaded(int loadStatus);
    // Data scripts load source text only (see em_lua_chunk.h); full access loads anything Lua does.
    int LoadFile(lua_State* L, const char* fileName) const;
    int LoadBuffer(lua_State* L, const char* data, size_t size, const char* sourceName) const;

    int state_ = kEmLuaClosed;
    int error_ = 0;
    lua_State* main_ = nullptr;
    lua_State* thread_ = nullptr;
    int paused_ = 0;
    char name_[kNameSize] = {};
    EmLuaLibraryAccess access_;
    // The allocator's user data: must stay in place as long as the states (the object never
    // moves).
    EmLuaLimits limits_;
    int budgetMessage_ = LUA_NOREF;  // registry reference of the spent budget's error text
    bool running_ = false;           // inside Run: the states must not be closed
    bool terminatePending_ = false;  // Terminate asked for while running
};

// A new script (engine heap, with the tag and line), state 1; state -1 with error 4 when the Lua
// states cannot be created. Null only when the object itself cannot be allocated.
IEmLuaScript* EmCreateLuaScript(const char* tag, int line,
                                EmLuaLibraryAccess access = EmLuaLibraryAccess::Data);

}  // namespace Prelk::Eva
