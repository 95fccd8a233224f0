// Lua script: states created over the engine heap, set-up work run in protected mode so that a
// failing library or chunk turns into the script's error state instead of ending the program.
#include "engine/em_lua_script.h"

#include <algorithm>
#include <atomic>
#include <cstring>

extern "C" {
#include <lualib.h>
}

#include "engine/em_heap.h"
#include "engine/em_lua_chunk.h"
#include "lua/lua_guards.h"
#include "lua/lua_libraries.h"

namespace Prelk::Eva {
namespace {

std::atomic<size_t> g_dataMemoryCap{kEmLuaDataMemoryCap};

// Indexed by library mask bit; the lists themselves are the ones every Lua host uses.
constexpr const Lua::Library* kLibraries[8] = {
    &Lua::kBaseLibraries[0],  &Lua::kLocalLibraries[0], &Lua::kBaseLibraries[1],
    &Lua::kBaseLibraries[2],  &Lua::kBaseLibraries[3],  &Lua::kLocalLibraries[1],
    &Lua::kLocalLibraries[2], &Lua::kLocalLibraries[3],
};

// Base functions removed for data scripts besides those no host offers (lua_libraries.h): they
// read files from disk.
constexpr const char* kDataRemovedGlobals[] = {"dofile", "loadfile"};

struct OpenRequest {
    uint32_t mask;
    EmLuaLibraryAccess access;
};

int OpenLibrariesProtected(lua_State* L) {
    const auto* request = static_cast<const OpenRequest*>(lua_touserdata(L, 1));
    uint32_t mask = request->mask & kEmLuaLibAll;
    if (request->access == EmLuaLibraryAccess::Data) mask &= kEmLuaDataLibraries;
    for (uint32_t bit = 0; bit < 8; ++bit) {
        if ((mask & (1u << bit)) != 0) Lua::OpenLibrary(L, *kLibraries[bit]);
    }
    if ((mask & kEmLuaLibBase) != 0) {
        for (const char* name : Lua::kRemovedBaseFunctions) {
            lua_pushnil(L);
            lua_setfield(L, LUA_GLOBALSINDEX, name);
        }
    }
    if (request->access != EmLuaLibraryAccess::Data) return 0;
    if ((mask & kEmLuaLibBase) != 0) {
        for (const char* name : kDataRemovedGlobals) {
            lua_pushnil(L);
            lua_setfield(L, LUA_GLOBALSINDEX, name);
        }
        EmLuaInstallTextLoaders(L);
    }
    if ((mask & kEmLuaLibString) != 0) {
        // Without it a data script cannot make bytecode; the loaders refuse what it could spell
        // out by hand. Strings reach the same table through their metatable.
        lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
        lua_pushnil(L);
        lua_setfield(L, -2, "dump");
        lua_pop(L, 1);
    }
    return Lua::InstallGuards(L);
}

struct RegisterRequest {
    const luaL_Reg* functions;
    const char* name;
};

int RegisterLibraryProtected(lua_State* L) {
    const auto* request = static_cast<const RegisterRequest*>(lua_touserdata(L, 1));
    if (request->name == nullptr) lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_register(L, request->name, request->functions);
    return 0;
}

// Creates the thread and anchors it in the registry so that the collector keeps it.
int NewThreadProtected(lua_State* L) {
    auto** out = static_cast<lua_State**>(lua_touserdata(L, 1));
    *out = lua_newthread(L);
    luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

struct StopMessagesRequest {
    Lua::Limits limits;  // a copy, with the settings the messages describe
    int* refs;           // one per stop reason
};

// Replaces the registry texts of the two stops with what the current settings say.
int MakeStopMessages(lua_State* L) {
    auto* request = static_cast<StopMessagesRequest*>(lua_touserdata(L, 1));
    const Lua::Stop stops[2] = {Lua::Stop::Instructions, Lua::Stop::Time};
    for (int i = 0; i < 2; ++i) {
        request->limits.stop = stops[i];
        const std::string text = Lua::DescribeStop(request->limits);
        lua_pushlstring(L, text.data(), text.size());
        if (request->refs[i] == LUA_NOREF)
            request->refs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
        else
            lua_rawseti(L, LUA_REGISTRYINDEX, request->refs[i]);
    }
    return 0;
}

}  // namespace

void* EmLuaAlloc(void*, void* block, size_t oldSize, size_t newSize) {
    EmHeap* heap = EmHeap::GetInstance();
    if (newSize == 0) {
        heap->Free(block);
        return nullptr;
    }
    if (block == nullptr) return heap->Alloc(newSize, nullptr, -1);
    void* result = heap->Realloc(block, oldSize, newSize, nullptr, -1);
    // Lua counts on shrinking never failing; the old block is still valid and large enough.
    if (result == nullptr && newSize <= oldSize) return block;
    return result;
}

EmLuaScript::EmLuaScript(EmLuaLibraryAccess access) : access_(access) {
    if (access_ == EmLuaLibraryAccess::Data) {
        limits_.memoryCap = g_dataMemoryCap.load(std::memory_order_relaxed);
        main_ = Lua::NewState(&limits_, EmLuaAlloc, nullptr);
    } else {
        main_ = lua_newstate(EmLuaAlloc, nullptr);
    }
    if (main_ != nullptr && lua_cpcall(main_, NewThreadProtected, &thread_) != 0) {
        thread_ = nullptr;
    }
    if (main_ == nullptr || thread_ == nullptr) {
        CloseStates();
        state_ = kEmLuaError;
        error_ = kEmLuaStatusNoMemory;
        return;
    }
    state_ = kEmLuaReady;
}

void EmLuaScript::SetDataMemoryCapForTesting(size_t cap) {
    g_dataMemoryCap.store(cap == 0 ? kEmLuaDataMemoryCap : cap, std::memory_order_relaxed);
}

EmLuaScript::~EmLuaScript() {
    CloseStates();
    state_ = kEmLuaClosed;
}

void* EmLuaScript::operator new(size_t size, const char* tag, int line) noexcept {
    return EmHeap::GetInstance()->Alloc(size, tag, line);
}

void EmLuaScript::operator delete(void* block, const char*, int) noexcept {
    EmHeap::GetInstance()->Free(block);
}

void EmLuaScript::operator delete(void* block) noexcept {
    EmHeap::GetInstance()->Free(block);
}

void EmLuaScript::Release() {
    delete this;
}

void EmLuaScript::CloseStates() {
    if (main_ != nullptr) lua_close(main_);
    main_ = nullptr;
    thread_ = nullptr;
}

int EmLuaScript::Fail(int status) {
    state_ = kEmLuaError;
    error_ = status;
    return 0;
}

int EmLuaScript::Run() {
    if (paused_ != 0 || (state_ != kEmLuaStarted && state_ != kEmLuaSuspended)) return GetState();
    int arguments = lua_gettop(thread_);
    if (state_ == kEmLuaStarted) arguments -= 1;  // the body itself
    BeginPendingLimits();
    running_ = true;
    const int status = lua_resume(thread_, arguments);
    running_ = false;
    if (status == LUA_YIELD) {
        state_ = kEmLuaSuspended;
    } else if (status == 0) {
        state_ = kEmLuaFinished;
    } else {
        Fail(status);  // the error value stays on the thread's stack
    }
    if (limits_.stop != Lua::Stop::None && state_ != kEmLuaError) {
        // A coroutine was stopped and its caller ended before noticing: the body did not run
        // within its limits all the same.
        Fail(LUA_ERRRUN);
        lua_settop(thread_, 0);
        lua_rawgeti(thread_, LUA_REGISTRYINDEX,
                    stopMessages_[limits_.stop == Lua::Stop::Instructions ? 0 : 1]);
    }
    if (terminatePending_) {
        terminatePending_ = false;
        Terminate();
    }
    return GetState();
}

int EmLuaScript::OpenLibraries(uint32_t mask) {
    if (main_ == nullptr) return 0;
    OpenRequest request{mask, access_};
    lua_gc(main_, LUA_GCSTOP, 0);
    const int status = lua_cpcall(main_, OpenLibrariesProtected, &request);
    lua_gc(main_, LUA_GCRESTART, 0);
    if (status != 0) return Fail(status);
    return 1;
}

int EmLuaScript::RunOnMain(int loadStatus) {
    if (loadStatus == 0) BeginPendingLimits();
    const int status = loadStatus != 0 ? loadStatus : lua_pcall(main_, 0, 0, 0);
    if (status != 0) return Fail(status);
    return 1;
}

int EmLuaScript::LoadFile(lua_State* L, const char* fileName) const {
    if (access_ == EmLuaLibraryAccess::Data) return EmLuaLoadTextFile(L, fileName);
    return luaL_loadfile(L, fileName);
}

int EmLuaScript::LoadBuffer(lua_State* L, const char* data, size_t size,
                            const char* sourceName) const {
    if (access_ == EmLuaLibraryAccess::Data) return EmLuaLoadTextBuffer(L, data, size, sourceName);
    return luaL_loadbuffer(L, data, size, sourceName);
}

int EmLuaScript::DoFile(const char* fileName) {
    if (main_ == nullptr) return 0;
    return RunOnMain(LoadFile(main_, fileName));
}

int EmLuaScript::DoBuffer(const char* data, size_t size) {
    if (main_ == nullptr || data == nullptr) return 0;
    return RunOnMain(LoadBuffer(main_, data, size, nullptr));
}

int EmLuaScript::RegisterLibrary(const luaL_Reg* functions, const char* libraryName) {
    if (main_ == nullptr || functions == nullptr) return 0;
    RegisterRequest request{functions, libraryName};
    const int status = lua_cpcall(main_, RegisterLibraryProtected, &request);
    if (status != 0) return Fail(status);
    return 1;
}

int EmLuaScript::StartLoaded(int loadStatus) {
    if (loadStatus != 0) return Fail(loadStatus);
    // Values pushed onto the thread before the body become its arguments.
    lua_insert(thread_, 1);
    state_ = kEmLuaStarted;
    return 1;
}

int EmLuaScript::StartFile(const char* fileName) {
    if (state_ != kEmLuaReady) return 0;
    return StartLoaded(LoadFile(thread_, fileName));
}

int EmLuaScript::StartBuffer(const char* data, size_t size, const char* sourceName) {
    if (state_ != kEmLuaReady || data == nullptr) return 0;
    return StartLoaded(LoadBuffer(thread_, data, size, sourceName));
}

int EmLuaScript::GetState() const {
    if (paused_ != 0 && (state_ == kEmLuaStarted || state_ == kEmLuaSuspended)) return kEmLuaPaused;
    return state_;
}

int EmLuaScript::GetError() const {
    return state_ == kEmLuaError ? error_ : 0;
}

void EmLuaScript::GetThread(EmLuaState* out) const {
    if (out != nullptr) *out = EmLuaState(thread_);
}

int EmLuaScript::GetMemoryUsage() const {
    if (main_ == nullptr) return 0;
    return lua_gc(main_, LUA_GCCOUNT, 0) * 1024 + lua_gc(main_, LUA_GCCOUNTB, 0);
}

void EmLuaScript::SetName(const char* name) {
    std::memset(name_, 0, sizeof name_);
    for (size_t i = 0; name != nullptr && i + 1 < kNameSize && name[i] != '\0'; ++i) {
        name_[i] = name[i];
    }
}

void EmLuaScript::Terminate() {
    if (running_) {
        // Closing the state under the running body would pull the stack from under it.
        terminatePending_ = true;
        return;
    }
    CloseStates();
    paused_ = 0;
    state_ = kEmLuaFinished;
}

void EmLuaScript::StartLimits(uint64_t instructions, std::chrono::microseconds time) {
    if (access_ != EmLuaLibraryAccess::Data || main_ == nullptr) return;
    const bool changed = instructions != limits_.instructionLimit || time != limits_.timeLimit;
    limits_.instructionLimit = instructions;
    limits_.timeLimit = time;
    if (changed || stopMessages_[0] == LUA_NOREF) {
        StopMessagesRequest request{limits_, stopMessages_};
        lua_cpcall(main_, MakeStopMessages, &request);
    }
    limits_.stop = Lua::Stop::None;
    limitsPending_ = true;
}

void EmLuaScript::BeginPendingLimits() {
    if (!limitsPending_) return;
    limitsPending_ = false;
    Lua::StartCall(main_);
    // The thread exists already and so did not inherit the main state's hook.
    if (thread_ != nullptr) Lua::ArmThread(thread_);
}

const Lua::Limits* EmLuaScript::GetLimits() const {
    return access_ == EmLuaLibraryAccess::Data ? &limits_ : nullptr;
}

std::string EmLuaScript::GetStopText() const {
    if (access_ != EmLuaLibraryAccess::Data || limits_.stop == Lua::Stop::None) return "";
    return Lua::DescribeStop(limits_);
}

IEmLuaScript* EmCreateLuaScript(const char* tag, int line, EmLuaLibraryAccess access) {
    return new (tag, line) EmLuaScript(access);
}

}  // namespace Prelk::Eva
