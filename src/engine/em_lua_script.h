// A Lua script: one Lua state with one coroutine thread. Set-up code (libraries, host functions,
// files and buffers) runs on the main state at once; the body runs on the thread and is resumed
// once per frame until it finishes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/em_lua_state.h"
#include "lua/lua_limits.h"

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

// Memory one data script's state may hold; the sample stage scripts use well under 1 MiB.
inline constexpr size_t kEmLuaDataMemoryCap = 64u << 20;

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
// state holds at most kEmLuaDataMemoryCap bytes, the library functions that loop in C and xpcall
// are guarded (lua/lua_guards.h). No script gets `newproxy` (a finaliser runs with hooks off, out
// of reach of any budget or deadline; lua/lua_libraries.h). Full access adds package, io, os and
// debug.
enum class EmLuaLibraryAccess {
    Data,
    Full,
};
inline constexpr uint32_t kEmLuaDataLibraries =
    kEmLuaLibBase | kEmLuaLibString | kEmLuaLibTable | kEmLuaLibMath;

// Allocator of every script's Lua state: all Lua memory goes through the engine heap. Data
// scripts' states reach it beneath their limits' cap (lua/lua_limits.h); `user` is unused.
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
    // The cap of data scripts' states made after the call (0: kEmLuaDataMemoryCap again). Fuzz
    // runs lower it: a script that grows a string to the cap copies it over and over, and at the
    // game's cap such scripts set the pace of a run of millions.
    static void SetDataMemoryCapForTesting(size_t cap);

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
    // Starts the limits of everything the state runs from now on, coroutines included: a budget
    // of `instructions` Lua instructions and a deadline of `time` of processor time, counted
    // from the next Run (or DoBuffer, DoFile) on the thread that makes it (0: none of that
    // kind). No pcall, xpcall handler or coroutine goes on once either is spent
    // (lua/lua_limits.h); Run then fails with the reason. Call again before each stretch of work
    // that gets limits of its own. Data scripts only.
    void StartLimits(uint64_t instructions, std::chrono::microseconds time);
    // The data script's limits (memory, instructions, time); null for full access.
    const Lua::Limits* GetLimits() const;
    // Why the last run stopped, "" when it was not stopped by its limits.
    std::string GetStopText() const;
    bool IsRunning() const { return running_; }

private:
    void CloseStates();
    int Fail(int status);
    int RunOnMain(int loadStatus);
    // The deadline of limits started by StartLimits begins with the work that follows them.
    void BeginPendingLimits();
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
    Lua::Limits limits_;
    // Registry references of the stop's error texts (budget, deadline), made while the limits
    // start: a run that ends stopped must not allocate outside a protected call.
    int stopMessages_[2] = {LUA_NOREF, LUA_NOREF};
    bool limitsPending_ = false;  // StartLimits was called; the next run starts them
    bool running_ = false;           // inside Run: the states must not be closed
    bool terminatePending_ = false;  // Terminate asked for while running
};

// A new script (engine heap, with the tag and line), state 1; state -1 with error 4 when the Lua
// states cannot be created. Null only when the object itself cannot be allocated.
IEmLuaScript* EmCreateLuaScript(const char* tag, int line,
                                EmLuaLibraryAccess access = EmLuaLibraryAccess::Data);

}  // namespace Prelk::Eva
