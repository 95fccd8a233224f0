// The movie script host. Every entry into Lua goes through lua_cpcall, so a script error, a spent
// budget or deadline or a refused allocation ends that call only; script-made tables are read
// with raw access so no metamethod of the script's runs outside the limits. The names the host
// reads and writes are interned once and kept, so reading a display object allocates nothing.
#include "shim/gfx/gfx_script.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lua/lua_errors.h"
#include "lua/lua_guards.h"
#include "lua/lua_libraries.h"
#include "shim/gfx/script_memo.h"
#include "shim/gfx/text_layout.h"

namespace Prelk::GFxKit {

namespace {

// Registry keys of the host's own values. The display list and timelines live there and not in
// globals, so a script gets hold of the single objects it made but not of the lists.
constexpr const char* kHostKey = "gfx.host";
constexpr const char* kDisplayKey = "gfx.display";
constexpr const char* kTimelinesKey = "gfx.timelines";
constexpr const char* kWideMeta = "gfx.wide";
constexpr const char* kNamesKey = "gfx.names";
constexpr uint32_t kMaxGlyphsPerText = 1024;
// Bytes of a text field's text, and of a translation key, that a snapshot reads: enough for
// kMaxGlyphsPerText characters of UTF-8.
constexpr size_t kMaxTextBytes = kMaxGlyphsPerText * 4;
// The field names and words the host pushes; kept alive in the registry (kNamesKey).
constexpr const char* kHostNames[] = {"kind",  "name",   "frame",  "frames", "loop",  "playing",
                                      "text",  "key",    "font",   "size",   "x",     "y",
                                      "w",     "h",      "alpha",  "visible", "src",  "image",
                                      "first", "count",  "columns", "cell",  "onFrame", "onKey",
                                      "onChar", "down",  "up",    "file",   "bold",   "italic",
                                      "boldItalic", "align", "valign", "wrap", "multiline",
                                      "fit",   "color"};
// The most stack slots converting one value takes (two a level).
constexpr int kValueStackSlots = 2 * kMaxValueDepth + 8;

// Removed from the base set's globals (lua_libraries.h): everything that reads files or loads
// code.
constexpr const char* kRemovedGlobals[] = {"dofile", "loadfile", "load",  "loadstring",
                                           "require", "module",  "gcinfo"};
// Movies have no pattern functions; without string.dump no bytecode can be made.
constexpr const char* kRemovedStringFunctions[] = {"find", "match", "gmatch", "gsub", "dump"};

// lua_cpcall hands over a single pointer, so the function to run and its data travel together. The
// struct lives on the C++ stack of the caller, which outlasts the protected call.
struct Thunk {
    ScriptHost* host;
    void (*body)(lua_State*, void*);
    void* data;
};

// The stack is cleared first, so a body starts with its own values at index 1. Returning 0 drops
// whatever the body leaves behind: results have to go out through `data`.
int RunThunk(lua_State* L) {
    auto* t = static_cast<Thunk*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    t->body(L, t->data);
    return 0;
}

// Reads the error object at the top of the stack and leaves it there, so callers pop it after
// this. The shift turns bytes into MiB: a cap of 16777216 is shown as 16.
std::string ErrorText(lua_State* L, int status) {
    if (status == LUA_ERRMEM) {
        const Lua::Limits* limits = Lua::GetLimits(L);
        if (limits != nullptr && limits->memoryRefused)
            return "the movie needed more than its " + std::to_string(limits->memoryCap >> 20) +
                   " MiB of memory";
        return "out of memory";
    }
    // lua_type, not lua_isstring: a number would be converted in place, which allocates.
    const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    return s != nullptr ? s : "error object is not a string";
}

// `table` must be an absolute index, since the key is pushed before the table is read. Only a real
// number counts: the string "12", NaN and infinity all give the fallback, so callers can compare
// the result without a NaN check.
double FieldNumber(lua_State* L, int table, const char* key, double fallback) {
    lua_pushstring(L, key);
    lua_rawget(L, table);
    double v = fallback;
    if (lua_type(L, -1) == LUA_TNUMBER) {
        v = lua_tonumber(L, -1);
        if (!std::isfinite(v)) v = fallback;
    }
    lua_pop(L, 1);
    return v;
}

// Only a real boolean counts; 0 or "false" gives the fallback. `table` must be an absolute index
// here too.
bool FieldBool(lua_State* L, int table, const char* key, bool fallback) {
    lua_pushstring(L, key);
    lua_rawget(L, table);
    bool v = fallback;
    if (lua_type(L, -1) == LUA_TBOOLEAN) v = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return v;
}

// Copies a string field, at most `maxBytes` of it (or "" when it is not a string); raw access,
// no conversion.
std::string FieldString(lua_State* L, int table, const char* key,
                        size_t maxBytes = std::string::npos) {
    lua_pushstring(L, key);
    lua_rawget(L, table);
    std::string v;
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        // The length comes from Lua, so embedded zeros are kept. The cut counts bytes and may fall
        // inside a multi-byte character.
        v.assign(s, std::min(n, maxBytes));
    }
    lua_pop(L, 1);
    return v;
}

// Callers multiply the result by 255 and truncate, so 0.5 becomes 127 and anything above 1 stays
// at 255.
float Clamp01(double v) {
    return static_cast<float>(v < 0 ? 0 : v > 1 ? 1 : v);
}

// One value for the whole process, read through CurrentLimits when a host is made.
std::atomic<uint64_t>& InstructionBudget() {
    static std::atomic<uint64_t> budget{kScriptInstructionBudget};
    return budget;
}

std::atomic<int64_t>& TimeLimitMilliseconds() {
    static std::atomic<int64_t> limit{kScriptTimeLimit.count()};
    return limit;
}

// Scripts compiled before, by chunk name and text, as Lua dumps them: a movie made again (each
// time its screen opens) loads its compiled chunk instead of compiling its text anew. Only the
// host's own dumps of chunks it compiled from text come back this way (a precompiled script
// handed in is still refused), a bounded number of them.
struct CompiledScript {
    // Both name and text have to match, since the dumped chunk carries its chunk name with it and
    // error messages quote that name.
    std::string name;
    std::string script;
    // Shared, so a Run that is loading the chunk keeps it even if the memo lets the entry go.
    std::shared_ptr<const std::string> chunk;
};

ScriptMemo<CompiledScript>& Compiled() {
    static ScriptMemo<CompiledScript> memo(64, 8u << 20);
    return memo;
}

// Null when nothing matches. The pointer is copied inside the callback, so the result does not
// depend on the entry after Find returns.
std::shared_ptr<const std::string> FindCompiled(const std::string& name, const std::string& script) {
    std::shared_ptr<const std::string> chunk;
    Compiled().Find([&](const CompiledScript& c) { return c.name == name && c.script == script; },
                    [&](const CompiledScript& c) { chunk = c.chunk; });
    return chunk;
}

void RememberCompiled(const std::string& name, const std::string& script, std::string chunk) {
    // An entry is charged for its source as well as its bytecode, because it holds both.
    const size_t bytes = script.size() + chunk.size();
    Compiled().Add({name, script, std::make_shared<const std::string>(std::move(chunk))}, bytes);
}

// lua_Writer into a string; a failed append ends the dump (no exception may cross Lua).
int WriteChunk(lua_State*, const void* bytes, size_t size, void* out) {
    try {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        return 0;
    } catch (...) {
        // lua_dump stops at a non-zero result and returns it; Run then leaves `dumped` false and
        // the cut-off chunk is not remembered.
        return 1;
    }
}

// lua_Reader of a whole chunk at once.
struct ChunkReader {
    const std::string* chunk;
    bool done = false;
};

// Lua calls a reader until it gets null or a size of zero. The first call gives the whole chunk,
// the second ends it.
const char* ReadChunk(lua_State*, void* data, size_t* size) {
    auto* r = static_cast<ChunkReader*>(data);
    if (r->done) {
        *size = 0;
        return nullptr;
    }
    r->done = true;
    *size = r->chunk->size();
    return r->chunk->data();
}

}  // namespace

// Zero instructions, or a time of zero or less, puts the default back. A host copies the limits
// when it is constructed, so hosts that already exist keep theirs.
void ScriptHost::SetLimitsForTesting(uint64_t instructions, std::chrono::milliseconds time) {
    InstructionBudget().store(instructions != 0 ? instructions : kScriptInstructionBudget);
    TimeLimitMilliseconds().store(time.count() > 0 ? time.count() : kScriptTimeLimit.count());
}

std::pair<uint64_t, std::chrono::milliseconds> ScriptHost::CurrentLimits() {
    return {InstructionBudget().load(), std::chrono::milliseconds(TimeLimitMilliseconds().load())};
}

// The functions a script calls are static and get only the Lua state, so they find their host
// through the pointer stored in the registry.
ScriptHost* ScriptHost::Self(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kHostKey);
    auto* host = static_cast<ScriptHost*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return host;
}

// On failure L_ stays null. The constructor reports nothing itself; the methods that enter Lua
// from outside test L_ first and fail or do nothing.
ScriptHost::ScriptHost(MovieDef* def, MovieView* view) : def_(def), view_(view) {
    limits_.memoryCap = kScriptMemoryCap;
    std::tie(limits_.instructionLimit, limits_.timeLimit) = CurrentLimits();
    // The state keeps the addresses of limits_ and memory_, so both have to outlive it.
    L_ = Lua::NewState(&limits_, &ScriptMemory::Allocate, &memory_);
    if (L_ == nullptr) return;
    // The setup allocates, and outside a protected call a refused allocation would reach Lua's
    // panic function and end the process.
    Thunk t{this,
            [](lua_State* L, void* self) {
                auto* host = static_cast<ScriptHost*>(self);
                lua_pushlightuserdata(L, host);
                lua_setfield(L, LUA_REGISTRYINDEX, kHostKey);
                // Kept by reference number, so Call can push the handler later without allocating.
                lua_pushcfunction(L, Lua::ErrorHandler);
                host->handlerRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
                // Has to come before the removals below, which would otherwise be undone when the
                // libraries set their globals.
                Lua::OpenBaseLibraries(L);
                for (const char* name : kRemovedGlobals) {
                    lua_pushnil(L);
                    lua_setglobal(L, name);
                }
                lua_getglobal(L, "string");
                for (const char* name : kRemovedStringFunctions) {
                    lua_pushnil(L);
                    lua_setfield(L, -2, name);
                }
                lua_pop(L, 1);
                Lua::InstallGuards(L);
                // Lua interns strings, so while this table holds the names, pushing one of them
                // finds the existing string. Without the table a name could be collected and would
                // have to be allocated again while a snapshot reads.
                lua_createtable(L, static_cast<int>(std::size(kHostNames)), 0);
                for (size_t i = 0; i < std::size(kHostNames); ++i) {
                    lua_pushstring(L, kHostNames[i]);
                    lua_rawseti(L, -2, static_cast<int>(i + 1));
                }
                lua_setfield(L, LUA_REGISTRYINDEX, kNamesKey);
                const luaL_Reg api[] = {{"stage", &ScriptHost::LStage},
                                        {"export", &ScriptHost::LExport},
                                        {"font", &ScriptHost::LFont},
                                        {"image", &ScriptHost::LImage},
                                        {"text", &ScriptHost::LText},
                                        {"timeline", &ScriptHost::LTimeline},
                                        {"external", &ScriptHost::LExternal},
                                        {"wide", &ScriptHost::LWide},
                                        {"trace", &ScriptHost::LTrace},
                                        {"print", &ScriptHost::LTrace}};
                for (const luaL_Reg& r : api) {
                    lua_pushcfunction(L, r.func);
                    lua_setglobal(L, r.name);
                }
                lua_newtable(L);
                lua_setfield(L, LUA_REGISTRYINDEX, kDisplayKey);
                lua_newtable(L);
                lua_setfield(L, LUA_REGISTRYINDEX, kTimelinesKey);
                // Only its identity matters: ToValue takes a table for wide text when it carries
                // this very metatable. Creating it leaves it on the stack, hence the pop.
                luaL_newmetatable(L, kWideMeta);
                lua_pop(L, 1);
            },
            this};
    // A half-built state is closed at once, so the rest of the class sees either a complete host
    // or none.
    if (lua_cpcall(L_, &RunThunk, &t) != 0) {
        lua_close(L_);
        L_ = nullptr;
    }
}

// Closing happens in the destructor's body, while limits_ and memory_ still exist: lua_close frees
// every block through the allocator.
ScriptHost::~ScriptHost() {
    if (L_ == nullptr) return;
    memory_.BeginClose();
    lua_close(L_);
}

// To be called from inside a lua_cpcall body, because making room for the handler can raise an
// error before lua_pcall protects anything. On success the results replace the function and its
// arguments; on failure nothing of them is left.
bool ScriptHost::Call(int nargs, int nresults, std::string* error) {
    // The function and its arguments are on the stack; the call is protected and limited. A
    // call the game makes while another runs (answering an external call) goes on with the
    // outer call's budget and deadline: fresh ones there would let a movie that calls out in a
    // loop run for ever.
    if (callDepth_ == 0) {
        limits_.memoryRefused = false;
        Lua::StartCall(L_);
    }
    // Below the function, the handler that names an error object that is no string.
    const int handler = lua_gettop(L_) - nargs;
    luaL_checkstack(L_, 1, "no room for the error handler");
    lua_rawgeti(L_, LUA_REGISTRYINDEX, handlerRef_);
    lua_insert(L_, handler);
    ++callDepth_;
    const int status = lua_pcall(L_, nargs, nresults, handler);
    --callDepth_;
    // Taken out before the status is looked at, so that the results or the error object are on top
    // in both cases.
    lua_remove(L_, handler);
    if (status != 0) {
        // Tells a call that was cut off by the limits from one that failed with an ordinary script
        // error.
        stopped_ = limits_.stop != Lua::Stop::None ||
                   (status == LUA_ERRMEM && limits_.memoryRefused);
        if (error != nullptr) *error = ErrorText(L_, status);
        lua_pop(L_, 1);
        // Lua 5.1 does not collect when an allocation fails: what the refused call left behind
        // would fill the cap and fail every later call of the movie.
        if (status == LUA_ERRMEM && callDepth_ == 0) lua_gc(L_, LUA_GCCOLLECT, 0);
        return false;
    }
    return true;
}

// Compiles or reloads the chunk and runs it once at the top level. True means that both loading
// and running succeeded; otherwise `error`, when given, gets the message.
bool ScriptHost::Run(const std::string& chunkName, const std::string& script, std::string* error) {
    if (L_ == nullptr) {
        if (error) *error = "no script state";
        return false;
    }
    // Precompiled chunks are refused: Lua does not check them.
    if (!script.empty() && script[0] == LUA_SIGNATURE[0]) {
        if (error) *error = "precompiled scripts are not accepted";
        return false;
    }
    const std::shared_ptr<const std::string> compiled = FindCompiled(chunkName, script);
    struct Args {
        const std::string* script;
        const std::string* name;
        const std::string* compiled;  // null: compile the text, and dump what it gives
        std::string* dump;
        ScriptHost* host;
        bool ok;
        bool dumped;
        std::string* error;
    };
    // The dump lives out here because a Lua error jumps out of the body without running
    // destructors. The body reaches it through plain pointers.
    std::string dump;
    Args a{&script, &chunkName, compiled.get(), &dump, this, false, false, error};
    Thunk t{this,
            [](lua_State* L, void* data) {
                auto* a = static_cast<Args*>(data);
                ChunkReader reader{a->compiled};
                const int status =
                    a->compiled != nullptr
                        ? lua_load(L, &ReadChunk, &reader, a->name->c_str())
                        : luaL_loadbuffer(L, a->script->data(), a->script->size(),
                                          a->name->c_str());
                if (status != 0) {
                    if (a->error) *a->error = ErrorText(L, status);
                    lua_pop(L, 1);
                    return;
                }
                // Dumped while the function is still on top and before Call consumes it. A chunk
                // that compiles is therefore remembered even if running it fails.
                if (a->compiled == nullptr) a->dumped = lua_dump(L, &WriteChunk, a->dump) == 0;
                a->ok = a->host->Call(0, 0, a->error);
            },
            &a};
    const int status = lua_cpcall(L_, &RunThunk, &t);
    // Covers errors raised outside the inner Call, such as a refused allocation while loading. It
    // has to be read before the stack is cleared.
    if (status != 0 && error) *error = ErrorText(L_, status);
    lua_settop(L_, 0);
    if (a.dumped) RememberCompiled(chunkName, script, std::move(dump));
    return status == 0 && a.ok;
}

// For "a.b.c" this steps from the globals through a and b. It leaves the value of c or, with
// parentOnly, leaves b and puts "c" in scratch_. When it returns false the stack is as it was
// before.
bool ScriptHost::PushPath(const char* path, bool parentOnly) {
    // Leaves the value (or, with parentOnly, the table holding the last part) on the stack.
    lua_pushvalue(L_, LUA_GLOBALSINDEX);
    const char* p = path;
    while (true) {
        const char* dot = std::strchr(p, '.');
        const size_t n = dot != nullptr ? static_cast<size_t>(dot - p) : std::strlen(p);
        // An empty part, as in "", "a..b" or "a.", makes the whole path invalid.
        if (n == 0) {
            lua_pop(L_, 1);
            return false;
        }
        // The parent has not been tested to be a table at this point; SetVariable does that
        // itself.
        if (dot == nullptr && parentOnly) {
            scratch_.assign(p, n);
            return true;
        }
        // Stops at a part that cannot hold fields, such as "a.b" when a is a number. A last part
        // that is absent is no failure: it gives nil and true.
        if (!lua_istable(L_, -1)) {
            lua_pop(L_, 1);
            return false;
        }
        lua_pushlstring(L_, p, n);
        lua_rawget(L_, -2);
        // Drops the parent from under the value, so however long the path is, one slot is in use
        // between steps.
        lua_remove(L_, -2);
        if (dot == nullptr) return true;
        p = dot + 1;
    }
}

// Pushes exactly one value. It can raise a Lua error when memory or stack runs out, so it has to
// run under protection and with no local object that needs a destructor.
void ScriptHost::PushValue(const KitValue& v, int depth) {
    switch (v.type) {
        case KitValue::kBoolean:
            lua_pushboolean(L_, v.boolean ? 1 : 0);
            break;
        case KitValue::kNumber:
            lua_pushnumber(L_, v.number);
            break;
        case KitValue::kString:
            lua_pushlstring(L_, v.text.data(), v.text.size());
            break;
        case KitValue::kWString:
            // The text reaches the script unchanged, as a wide value. Converted into the host's
            // own buffer: a memory error while pushing must find nothing to destroy here.
            scratch_ = Utf16ToUtf8(v.wide);
            // The same shape LWide makes: the UTF-8 text at index 1 and the marking metatable,
            // which ToValue turns back into wide text.
            lua_createtable(L_, 1, 0);
            lua_pushlstring(L_, scratch_.data(), scratch_.size());
            lua_rawseti(L_, -2, 1);
            luaL_getmetatable(L_, kWideMeta);
            lua_setmetatable(L_, -2);
            break;
        case KitValue::kArray:
        case KitValue::kObject: {
            // Arrays and objects at this depth turn into nil, so a deeply nested value arrives cut
            // off and the call still goes on.
            if (depth >= kMaxValueDepth) {
                lua_pushnil(L_);
                break;
            }
            luaL_checkstack(L_, 4, "value nests too deep");
            const bool array = v.type == KitValue::kArray;
            lua_createtable(L_, array ? static_cast<int>(v.elements.size()) : 0,
                            array ? 0 : static_cast<int>(v.members.size()));
            if (array) {
                for (size_t i = 0; i < v.elements.size(); ++i) {
                    // An element that becomes nil leaves a hole. An array of 1, undefined, 3 has
                    // only the keys 1 and 3 in Lua, and ToValue would read it back as an object.
                    PushValue(v.elements[i], depth + 1);
                    lua_rawseti(L_, -2, static_cast<int>(i + 1));
                }
            } else {
                for (const auto& member : v.members) {
                    lua_pushlstring(L_, member.name.data(), member.name.size());
                    PushValue(member.value, depth + 1);
                    lua_rawset(L_, -3);
                }
            }
            break;
        }
        default:
            lua_pushnil(L_);
            break;
    }
}

// The count starts at zero here and is shared by the whole recursion, so it limits the value as a
// whole and not each table.
bool ScriptHost::ToValue(int index, KitValue* out, size_t maxString) {
    size_t count = 0;
    return ToValue(index, out, 0, &count, maxString);
}

// False means too many values or too much nesting; `out` may then be partly filled. The stack is
// left as it was found in either case.
bool ScriptHost::ToValue(int index, KitValue* out, int depth, size_t* count, size_t maxString) {
    // Reads only: no conversion in place and no new string, so nothing here allocates in Lua.
    // The caller has made room for kValueStackSlots on the stack.
    if (index < 0) index = lua_gettop(L_) + index + 1;
    KitValue& v = *out;
    v = KitValue{};
    // Tables count as well as what they hold: {1, {2, 3}} counts five.
    if (++*count > kMaxValueCount) return false;
    switch (lua_type(L_, index)) {
        case LUA_TBOOLEAN:
            v.type = KitValue::kBoolean;
            v.boolean = lua_toboolean(L_, index) != 0;
            return true;
        case LUA_TNUMBER:
            v.type = KitValue::kNumber;
            v.number = lua_tonumber(L_, index);
            return true;
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L_, index, &n);
            v.type = KitValue::kString;
            v.text.assign(s, std::min(n, maxString));
            return true;
        }
        case LUA_TTABLE:
            break;
        case LUA_TNIL:
        case LUA_TNONE:
            v.type = KitValue::kUndefined;
            return true;
        // Functions, userdata and threads have no counterpart in the kit and come out as empty
        // objects.
        default:
            v.type = KitValue::kObject;
            return true;
    }
    bool wide = false;
    // Nothing is pushed when there is no metatable, so the two pops belong inside the branch. The
    // raw comparison is by identity and runs no code of the script.
    if (lua_getmetatable(L_, index)) {
        luaL_getmetatable(L_, kWideMeta);
        wide = lua_rawequal(L_, -1, -2) != 0;
        lua_pop(L_, 2);
    }
    if (wide) {
        // The script can reach into the table and change index 1; anything but a string there
        // reads as empty text.
        lua_rawgeti(L_, index, 1);
        size_t n = 0;
        const char* s = lua_type(L_, -1) == LUA_TSTRING ? lua_tolstring(L_, -1, &n) : "";
        v.type = KitValue::kWString;
        v.wide = Utf8ToUtf16(std::string(s, n));
        lua_pop(L_, 1);
        return true;
    }
    // Tested only for tables, so a plain value may still sit one level below the deepest table
    // allowed.
    if (depth >= kMaxValueDepth) return false;
    // An array when its keys are exactly 1..n (n > 0), else an object of its string and number
    // keys (as text), in name order.
    const size_t length = lua_objlen(L_, index);
    // First pass: count the keys and check that each is a whole number within 1..length. {1, 2,
    // nil, 4} has length 4 but three keys, so it becomes an object with the members "1", "2" and
    // "4".
    size_t keys = 0;
    bool sequence = length > 0;
    lua_pushnil(L_);
    while (lua_next(L_, index) != 0) {
        ++keys;
        if (lua_type(L_, -2) != LUA_TNUMBER) {
            sequence = false;
        } else {
            const lua_Number k = lua_tonumber(L_, -2);
            if (!(k >= 1 && k <= static_cast<lua_Number>(length) && k == std::floor(k)))
                sequence = false;
        }
        // Pops the value and keeps the key, which lua_next needs to find the following entry.
        lua_pop(L_, 1);
    }
    if (sequence && keys == length) {
        v.type = KitValue::kArray;
        // Sized before the loop, so the element addresses passed to the recursion stay valid.
        v.elements.resize(length);
        for (size_t i = 0; i < length; ++i) {
            lua_rawgeti(L_, index, static_cast<int>(i + 1));
            const bool ok = ToValue(-1, &v.elements[i], depth + 1, count, maxString);
            lua_pop(L_, 1);
            if (!ok) return false;
        }
        return true;
    }
    v.type = KitValue::kObject;
    lua_pushnil(L_);
    while (lua_next(L_, index) != 0) {
        const int keyType = lua_type(L_, -2);
        // Entries under any other kind of key, such as a boolean or a table, are left out of the
        // object.
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            std::string name;
            if (keyType == LUA_TSTRING) {
                size_t n = 0;
                const char* s = lua_tolstring(L_, -2, &n);
                name.assign(s, n);
            } else {
                // Formatted in C++ because lua_tolstring would turn the key on the stack into a
                // string, and lua_next would then lose its place. The format is Lua 5.1's own for
                // numbers: 3 gives "3" and 1.5 gives "1.5".
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.14g", lua_tonumber(L_, -2));
                name = buf;
            }
            v.members.push_back({std::move(name), KitValue{}});
            // The reference to the new member holds during the recursion, which adds only to that
            // member's own lists. On failure both key and value are popped.
            if (!ToValue(-1, &v.members.back().value, depth + 1, count, maxString)) {
                lua_pop(L_, 2);
                return false;
            }
        }
        lua_pop(L_, 1);
    }
    // lua_next gives no fixed order, so sorting makes the result repeatable. Names compare as
    // text, which puts "10" before "9".
    std::sort(v.members.begin(), v.members.end(),
              [](const KitMember& a, const KitMember& b) { return a.name < b.name; });
    return true;
}

// Calls the function at a dotted path and converts its single result. A path that cannot be
// followed returns false without a message; a path that ends in something other than a function
// reports kNoFunction.
bool ScriptHost::Invoke(const char* path, KitValue* result, const KitValue* args, uint32_t count,
                        std::string* error) {
    if (L_ == nullptr || path == nullptr) return false;
    struct Args {
        ScriptHost* host;
        const char* path;
        KitValue* result;
        const KitValue* args;
        uint32_t count;
        bool ok;
        std::string* error;
    } a{this, path, result, args, count, false, error};
    Thunk t{this,
            [](lua_State* L, void* data) {
                auto* a = static_cast<Args*>(data);
                if (!a->host->PushPath(a->path, false)) return;
                if (!lua_isfunction(L, -1)) {
                    if (a->error) *a->error = kNoFunction;
                    return;
                }
                // Room for the arguments and for converting one value on top of them, reserved
                // before the first push.
                luaL_checkstack(L, static_cast<int>(a->count) + kValueStackSlots,
                                "too many arguments");
                for (uint32_t i = 0; i < a->count; ++i) a->host->PushValue(a->args[i]);
                if (!a->host->Call(static_cast<int>(a->count), 1, a->error)) return;
                // A result nobody asked for is still converted, so one that is too large fails the
                // call either way. ToValue raises no Lua error, so this local is destroyed
                // normally.
                KitValue ignored;
                if (!a->host->ToValue(-1, a->result != nullptr ? a->result : &ignored)) {
                    if (a->error) *a->error = "the result is too large to hand out";
                    return;
                }
                a->ok = true;
            },
            &a};
    const int status = lua_cpcall(L_, &RunThunk, &t);
    if (status != 0 && error) *error = ErrorText(L_, status);
    lua_settop(L_, 0);
    return status == 0 && a.ok;
}

// Sets the last part of the path in a table that must already exist: "x" sets a global, while
// "a.b" fails unless a is a table. A value that PushValue turns into nil removes the field.
bool ScriptHost::SetVariable(const char* path, const KitValue& value) {
    if (L_ == nullptr || path == nullptr) return false;
    struct Args {
        ScriptHost* host;
        const char* path;
        const KitValue* value;
        bool ok;
    } a{this, path, &value, false};
    Thunk t{this,
            [](lua_State* L, void* data) {
                auto* a = static_cast<Args*>(data);
                const bool found = a->host->PushPath(a->path, true);
                if (!found || !lua_istable(L, -1)) return;
                luaL_checkstack(L, kValueStackSlots, "value nests too deep");
                // The key has to be pushed before the value: PushValue reuses scratch_ for wide
                // text and would overwrite the name PushPath left there.
                lua_pushlstring(L, a->host->scratch_.data(), a->host->scratch_.size());
                a->host->PushValue(*a->value);
                lua_rawset(L, -3);
                a->ok = true;
            },
            &a};
    const int status = lua_cpcall(L_, &RunThunk, &t);
    lua_settop(L_, 0);
    return status == 0 && a.ok;
}

// Nil counts as not found, so an absent variable returns false and leaves `out` untouched.
bool ScriptHost::GetVariable(const char* path, KitValue* out) {
    if (L_ == nullptr || path == nullptr) return false;
    struct Args {
        ScriptHost* host;
        const char* path;
        KitValue* out;
        bool ok;
    } a{this, path, out, false};
    Thunk t{this,
            [](lua_State* L, void* data) {
                auto* a = static_cast<Args*>(data);
                if (!a->host->PushPath(a->path, false) || lua_isnil(L, -1)) return;
                luaL_checkstack(L, kValueStackSlots, "value nests too deep");
                KitValue ignored;
                a->ok = a->host->ToValue(-1, a->out != nullptr ? a->out : &ignored);
            },
            &a};
    const int status = lua_cpcall(L_, &RunThunk, &t);
    lua_settop(L_, 0);
    return status == 0 && a.ok;
}

// Having no handler is a success, so a movie need not define onFrame, onKey or onChar.
bool ScriptHost::CallGlobalIfAny(const char* name, int nargs, std::string* error) {
    // The arguments are on the stack; they are dropped when there is no such handler.
    lua_getglobal(L_, name);
    if (!lua_isfunction(L_, -1)) {
        lua_pop(L_, 1 + nargs);
        return true;
    }
    // Moves the function below its arguments, the order lua_pcall expects: kind, code, function
    // becomes function, kind, code.
    lua_insert(L_, -1 - nargs);
    return Call(nargs, 0, error);
}

// Advances the playing timelines first and then calls onFrame, so the script sees the new frame
// numbers. The advance stands even if the handler fails.
bool ScriptHost::StepFrame(std::string* error) {
    if (L_ == nullptr) return false;
    struct Args {
        ScriptHost* host;
        bool ok;
        std::string* error;
    } a{this, false, error};
    Thunk t{this,
            [](lua_State* L, void* data) {
                auto* a = static_cast<Args*>(data);
                lua_getfield(L, LUA_REGISTRYINDEX, kTimelinesKey);
                const int tl = lua_gettop(L);
                const int n = static_cast<int>(lua_objlen(L, tl));
                for (int i = 1; i <= n; ++i) {
                    lua_rawgeti(L, tl, i);
                    const int t = lua_gettop(L);
                    if (lua_istable(L, t) && FieldBool(L, t, "playing", true)) {
                        const double frames = FieldNumber(L, t, "frames", 1);
                        // Frames count from 0. A new timeline starts at 0, so the first step moves
                        // it to 1.
                        double frame = FieldNumber(L, t, "frame", 0) + 1;
                        bool playing = true;
                        // With 10 frames, the step from frame 9 gives 10. A looping timeline goes
                        // back to 0; any other stays on 9 and stops playing, so later steps pass
                        // over it.
                        if (frame >= frames) {
                            if (FieldBool(L, t, "loop", false)) {
                                frame = 0;
                            } else {
                                // The script can write `frames` itself, so zero or a negative
                                // count is held at frame 0.
                                frame = frames > 0 ? frames - 1 : 0;
                                playing = false;
                            }
                        }
                        // Raw: a metamethod the script set would run outside its limits.
                        lua_pushstring(L, "frame");
                        lua_pushnumber(L, frame);
                        lua_rawset(L, t);
                        lua_pushstring(L, "playing");
                        lua_pushboolean(L, playing);
                        lua_rawset(L, t);
                    }
                    lua_settop(L, tl);
                }
                // Drops the timeline list, so the handler is called from an empty stack.
                lua_settop(L, 0);
                a->ok = a->host->CallGlobalIfAny("onFrame", 0, a->error);
            },
            &a};
    const int status = lua_cpcall(L_, &RunThunk, &t);
    lua_settop(L_, 0);
    return status == 0 && a.ok;
}

// A null `kind` selects onChar with the code alone; otherwise onKey gets the kind and the code.
bool ScriptHost::SendKey(const char* kind, uint32_t code, std::string* error) {
    if (L_ == nullptr) return false;
    struct Args {
        ScriptHost* host;
        const char* kind;
        uint32_t code;
        bool ok;
        std::string* error;
    } a{this, kind, code, false, error};
    Thunk t{this,
            [](lua_State* L, void* data) {
                auto* a = static_cast<Args*>(data);
                if (a->kind != nullptr) {
                    lua_pushstring(L, a->kind);
                    lua_pushnumber(L, a->code);
                    a->ok = a->host->CallGlobalIfAny("onKey", 2, a->error);
                } else {
                    lua_pushnumber(L, a->code);
                    a->ok = a->host->CallGlobalIfAny("onChar", 1, a->error);
                }
            },
            &a};
    const int status = lua_cpcall(L_, &RunThunk, &t);
    lua_settop(L_, 0);
    return status == 0 && a.ok;
}

bool ScriptHost::SendChar(uint32_t code, std::string* error) {
    return SendKey(nullptr, code, error);
}

// ---- the movie API ----

int ScriptHost::LStage(lua_State* L) {
    ScriptHost* host = Self(L);
    const double w = luaL_checknumber(L, 1);
    const double h = luaL_checknumber(L, 2);
    const double fps = luaL_optnumber(L, 3, 60);
    // Written as a negated range so that NaN, for which every comparison is false, is refused as
    // well.
    if (!(w >= 1 && w <= 16384 && h >= 1 && h <= 16384 && fps >= 1 && fps <= 240))
        return luaL_error(L, "bad stage");
    if (host->def_ != nullptr) {
        host->def_->width_ = static_cast<float>(w);
        host->def_->height_ = static_cast<float>(h);
        host->def_->frameRate_ = static_cast<float>(fps);
    }
    return 0;
}

int ScriptHost::LExport(lua_State* L) {
    ScriptHost* host = Self(L);
    const char* name = luaL_checkstring(L, 1);
    const char* kind = luaL_optstring(L, 2, "image");
    uint32_t code = ImageResource::kTypeImage;
    if (std::strcmp(kind, "sound") == 0)
        code = 0x200;
    else if (std::strcmp(kind, "clip") == 0)
        code = 0x300;
    else if (std::strcmp(kind, "image") != 0)
        return luaL_error(L, "bad export kind");
    // At 1024 entries a further declaration is ignored without an error, and the script goes on.
    if (host->def_ != nullptr && host->def_->declaredExports_.size() < 1024)
        host->def_->declaredExports_[name] = code;
    return 0;
}

int ScriptHost::LFont(lua_State* L) {
    ScriptHost* host = Self(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    // Lua raises its errors by a long jump, which runs no destructor: the font's name lives in
    // a scope of its own that has ended before a bad font is raised.
    const bool ok = [host, L] {
        FontDesc d;
        d.name = FieldString(L, 1, "name");
        const double first = FieldNumber(L, 1, "first", 32);
        const double count = FieldNumber(L, 1, "count", 96);
        const double columns = FieldNumber(L, 1, "columns", 16);
        const double cell = FieldNumber(L, 1, "cell", 16);
        // The last test limits the height of the glyph grid: 65536 characters in 256 columns need
        // 256 rows, so a cell of 16 just fits in 4096 while 17 gives 4352 and is refused.
        if (d.name.empty() || first < 0 || first > 0xFFFF || count < 1 || count > 0x10000 ||
            columns < 1 || columns > 256 || cell < 1 || cell > 128 ||
            std::ceil(count / columns) * cell > 4096)
            return false;
        // Converted only after the range checks, since turning an out-of-range double into an
        // integer is undefined in C++. Fractions are cut off.
        d.first = static_cast<uint32_t>(first);
        d.count = static_cast<uint32_t>(count);
        d.columns = static_cast<uint32_t>(columns);
        d.cell = static_cast<uint32_t>(cell);
        // The order fixes the index in `files`: 0 is the regular face, and the three styled faces
        // are accepted only when it is given.
        const char* const fileKeys[4] = {"file", "bold", "italic", "boldItalic"};
        for (uint32_t i = 0; i < 4; ++i) {
            d.files[i] = FieldString(L, 1, fileKeys[i], 1024);
            if (i > 0 && !d.files[i].empty() && d.files[0].empty()) return false;
        }
        // Fonts beyond the 64th are dropped silently; the call still succeeds.
        if (host->def_ != nullptr && host->def_->fonts_.size() < 64)
            host->def_->fonts_.push_back(std::move(d));
        return true;
    }();
    if (!ok) return luaL_error(L, "bad font");
    return 0;
}

// Registers the script's own table, not a copy, so a field the script changes later shows in the
// next snapshot. It leaves name and table on the stack, and the calling function returns the
// table.
void ScriptHost::AddDisplayObject(const char* kind) {
    lua_State* L = L_;
    const char* name = luaL_checkstring(L, 1);
    // A missing table is replaced by a new one, after cutting the stack to the name so that the
    // table lands at index 2.
    if (lua_isnoneornil(L, 2)) {
        lua_settop(L, 1);
        lua_newtable(L);
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_pushstring(L, kind);
    lua_setfield(L, 2, "kind");
    lua_pushstring(L, name);
    lua_setfield(L, 2, "name");
    lua_getfield(L, LUA_REGISTRYINDEX, kDisplayKey);
    // Appending makes creation order the drawing order. A table passed in twice is listed twice
    // and keeps the kind and name of the later call.
    const int n = static_cast<int>(lua_objlen(L, -1));
    if (n >= 4096) luaL_error(L, "too many display objects");
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, n + 1);
    lua_pop(L, 1);
    lua_settop(L, 2);
}

int ScriptHost::LImage(lua_State* L) {
    Self(L)->AddDisplayObject("image");
    return 1;
}

int ScriptHost::LText(lua_State* L) {
    Self(L)->AddDisplayObject("text");
    return 1;
}

int ScriptHost::LTimeline(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const double frames = luaL_checknumber(L, 2);
    if (!(frames >= 1 && frames <= 1e6)) return luaL_error(L, "bad timeline");
    const bool loop = lua_toboolean(L, 3) != 0;
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_setfield(L, -2, "name");
    lua_pushnumber(L, frames);
    lua_setfield(L, -2, "frames");
    lua_pushnumber(L, 0);
    lua_setfield(L, -2, "frame");
    lua_pushboolean(L, loop);
    lua_setfield(L, -2, "loop");
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "playing");
    lua_getfield(L, LUA_REGISTRYINDEX, kTimelinesKey);
    const int n = static_cast<int>(lua_objlen(L, -1));
    if (n >= 1024) return luaL_error(L, "too many timelines");
    // The list gets a second reference and the original stays for the return, so the script can
    // pause the timeline by setting `playing` on the table it receives.
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, n + 1);
    lua_pop(L, 1);
    return 1;
}

int ScriptHost::LExternal(lua_State* L) {
    ScriptHost* host = Self(L);
    const char* name = luaL_checkstring(L, 1);
    if (host->view_ == nullptr) return 0;
    const int n = lua_gettop(L) - 1;
    if (n > kMaxExternalArguments) return luaL_error(L, "too many arguments");
    luaL_checkstack(L, kValueStackSlots, "value nests too deep");
    // CallExternal reports failure by its result and does not raise it, so its vector and log
    // entry are destroyed before luaL_error jumps away.
    if (!host->CallExternal(name, n))
        return luaL_error(L, "external: an argument nests deeper than %d levels or holds more "
                             "than %d values",
                          kMaxValueDepth, static_cast<int>(kMaxValueCount));
    // Asked for again because the callback may have entered this host and changed the stack in
    // between.
    luaL_checkstack(L, kValueStackSlots, "value nests too deep");
    // The result is kept in the host: if pushing it raises a memory error, a local copy here would
    // never be destroyed.
    host->PushValue(host->externalResult_);
    return 1;
}

bool ScriptHost::CallExternal(const char* name, int count) {
    MovieView* view = view_;
    std::vector<KitValue> args(static_cast<size_t>(count));
    CallLogEntry entry;
    entry.kind = CallLogEntry::kExternal;
    entry.name = name;
    for (int i = 0; i < count; ++i) {
        // Argument 1 is the name, so the values start at index 2.
        if (!ToValue(i + 2, &args[static_cast<size_t>(i)])) return false;
        entry.args.push_back(KitValueText(args[static_cast<size_t>(i)], kCallLogTextBytes));
    }
    // Logged before the callback runs, so calls it causes appear after this one.
    view->AddLog(std::move(entry));
    // Cleared first, so that a callback that sets no result, or having no callback, does not hand
    // out the value of an earlier call.
    view->retVal_ = KitValue{};
    if (view->external_ != nullptr)
        view->external_->Callback(view, name, args.data(), static_cast<uint32_t>(count));
    externalResult_ = view->retVal_;
    return true;
}

int ScriptHost::LWide(lua_State* L) {
    size_t n = 0;
    const char* s = luaL_checklstring(L, 1, &n);
    lua_createtable(L, 1, 0);
    lua_pushlstring(L, s, n);
    lua_rawseti(L, -2, 1);
    luaL_getmetatable(L, kWideMeta);
    lua_setmetatable(L, -2);
    return 1;
}

int ScriptHost::LTrace(lua_State* L) {
    ScriptHost* host = Self(L);
    if (host->view_ == nullptr) return 0;
    luaL_checkstack(L, kValueStackSlots, "value nests too deep");
    // Arguments after the sixteenth are left out of the log.
    host->Trace(std::min(lua_gettop(L), 16));
    return 0;
}

// An argument that cannot be converted is replaced by a note, and the others are still logged.
// view_ must be set, which LTrace checks.
void ScriptHost::Trace(int count) {
    CallLogEntry entry;
    entry.kind = CallLogEntry::kTrace;
    for (int i = 1; i <= count; ++i) {
        // Only what the log shows is copied out of long strings.
        KitValue value;
        entry.args.push_back(ToValue(i, &value, kCallLogTextBytes + 1)
                                 ? KitValueText(value, kCallLogTextBytes)
                                 : std::string("(too large to show)"));
    }
    view_->AddLog(std::move(entry));
}

// ---- display ----

void ScriptHost::ReportCappedSnapshot() {
    // Snapshots are taken again and again, so the message is given once for each host.
    if (snapshotCapped_) return;
    snapshotCapped_ = true;
    if (const std::shared_ptr<Log>& log = def_->GetStates().log)
        log->LogMessage("Movie %s: its display list needs more than %u quads; the rest is not "
                        "drawn",
                        def_->GetUrl().c_str(), static_cast<unsigned>(kSnapshotQuads));
}

// A name is remembered when it cannot be resolved, so a missing font is not logged again by each
// snapshot. The search itself is repeated every time, so a font that turns up later is used.
std::vector<std::shared_ptr<FontSheet>> ScriptHost::FindFont(const std::string& name) {
    std::vector<std::shared_ptr<FontSheet>> chain = ResolveFontChain(def_, name);
    if (!chain.empty()) return chain;
    for (const std::string& m : missingFonts_)
        if (m == name) return chain;
    if (missingFonts_.size() < 64) missingFonts_.push_back(name);
    if (const std::shared_ptr<Log>& log = def_->GetStates().log)
        log->LogMessage("Missing \"%s\" font, text not drawn", name.c_str());
    return chain;
}

// `t` is the absolute stack index of the object's table. A key wins over `text`, and a key with no
// translation is shown as it is.
void ScriptHost::SnapshotText(DisplaySnapshot* out, int t) {
    lua_State* L = L_;
    std::u16string text;
    const std::string key = FieldString(L, t, "key", kMaxTextBytes);
    bool translated = false;
    if (!key.empty()) {
        Translator* tr = view_ != nullptr ? view_->GetTranslator() : nullptr;
        bool html = false;
        if (tr != nullptr) translated = tr->Translate(Utf8ToUtf16(key), &text, &html);
        if (!translated) text = Utf8ToUtf16(key);
    } else {
        text = Utf8ToUtf16(FieldString(L, t, "text", kMaxTextBytes));
    }
    std::string fontName = FieldString(L, t, "font", kMaxTextBytes);
    if (fontName.empty()) fontName = "$NormalFont";
    // Leaves before the font is looked up, so an empty field does not report a missing font.
    if (text.empty()) return;
    const std::vector<std::shared_ptr<FontSheet>> fonts = FindFont(fontName);
    if (fonts.empty()) return;
    TextStyle style;
    style.size = static_cast<float>(FieldNumber(L, t, "size", 24));
    const double color = FieldNumber(L, t, "color", 0xFFFFFF);
    // A colour outside 0..0xFFFFFF falls back to white. Alpha goes into the top byte: 0xFF8000 at
    // alpha 0.5 becomes 0x7FFF8000.
    const uint32_t rgb = color >= 0 && color <= 0xFFFFFF ? static_cast<uint32_t>(color) : 0xFFFFFFu;
    style.color = static_cast<uint32_t>(Clamp01(FieldNumber(L, t, "alpha", 1)) * 255) << 24 | rgb;
    const std::string align = FieldString(L, t, "align", 16);
    style.align = align == "center" ? kTextCenter : align == "right" ? kTextRight : kTextLeft;
    const std::string valign = FieldString(L, t, "valign", 16);
    style.valign = valign == "middle" || valign == "center" ? kTextMiddle
                   : valign == "bottom"                      ? kTextBottom
                                                             : kTextTop;
    style.bold = FieldBool(L, t, "bold", false);
    style.italic = FieldBool(L, t, "italic", false);
    style.multiline = FieldBool(L, t, "multiline", false);
    style.wordWrap = FieldBool(L, t, "wrap", false);
    // A one-line field that asks to fit is scaled down to its width.
    style.shrinkToFit = FieldBool(L, t, "fit", false);
    if (style.wordWrap) style.multiline = true;
    TextBox box;
    box.left = static_cast<float>(FieldNumber(L, t, "x", 0));
    box.top = static_cast<float>(FieldNumber(L, t, "y", 0));
    box.width = static_cast<float>(FieldNumber(L, t, "w", 0));
    box.height = static_cast<float>(FieldNumber(L, t, "h", 0));
    // Glyphs are rendered at the size the stage is shown at in the window.
    float pixelScale = 1;
    // The viewport's scale is stage units per pixel, so a scale of 0.5 gives two pixels a unit,
    // and text of size 24 covers 48 pixels.
    if (view_ != nullptr && view_->GetViewport().IsSet() && view_->GetViewport().scale > 0)
        pixelScale = 1.0f / view_->GetViewport().scale;
    LayoutText(fonts, text, style, box, pixelScale, def_->GetStates().log.get(), kMaxGlyphsPerText,
               &out->quads);
    if (out->quads.size() >= kSnapshotQuads) ReportCappedSnapshot();
}

// Walks the display list in creation order and appends quads to `out`, which is not cleared first.
// It reads fields and calls no script function.
void ScriptHost::Snapshot(DisplaySnapshot* out) {
    if (L_ == nullptr) return;
    struct Args {
        ScriptHost* host;
        DisplaySnapshot* out;
    } a{this, out};
    Thunk t{this,
            [](lua_State* L, void* data) {
                auto* a = static_cast<Args*>(data);
                lua_getfield(L, LUA_REGISTRYINDEX, kDisplayKey);
                const int list = lua_gettop(L);
                const int n = static_cast<int>(lua_objlen(L, list));
                for (int i = 1; i <= n; ++i) {
                    // Tested before each object, so once the list is full the remaining objects
                    // are not even read.
                    if (a->out->quads.size() >= kSnapshotQuads) {
                        a->host->ReportCappedSnapshot();
                        break;
                    }
                    lua_rawgeti(L, list, i);
                    const int t = lua_gettop(L);
                    if (lua_istable(L, t) && FieldBool(L, t, "visible", true)) {
                        // Eight bytes are enough to tell the kinds apart; a longer string is cut
                        // and matches neither.
                        const std::string kind = FieldString(L, t, "kind", 8);
                        if (kind == "text") {
                            a->host->SnapshotText(a->out, t);
                        } else if (kind == "image") {
                            std::shared_ptr<ImageResource> image =
                                a->host->def_->GetImage(
                                    FieldString(L, t, "src", kMaxTextBytes));
                            // An image that cannot be found is left out, and the objects after it
                            // are still drawn.
                            if (image) {
                                DisplayQuad q;
                                q.x0 = static_cast<float>(FieldNumber(L, t, "x", 0));
                                q.y0 = static_cast<float>(FieldNumber(L, t, "y", 0));
                                q.x1 = q.x0 + static_cast<float>(
                                                  FieldNumber(L, t, "w", image->GetWidth()));
                                q.y1 = q.y0 + static_cast<float>(
                                                  FieldNumber(L, t, "h", image->GetHeight()));
                                q.color = static_cast<uint32_t>(
                                              Clamp01(FieldNumber(L, t, "alpha", 1)) * 255)
                                              << 24 |
                                          0xFFFFFF;
                                // Moved only after the width and height above were read from it as
                                // defaults for `w` and `h`.
                                q.image = std::move(image);
                                a->out->quads.push_back(std::move(q));
                            }
                        }
                    }
                    // Drops this object's table, so the stack does not grow with the length of the
                    // list.
                    lua_settop(L, list);
                }
            },
            &a};
    // The status is not passed on: if an error ends the walk, the quads gathered so far stay in
    // the snapshot.
    lua_cpcall(L_, &RunThunk, &t);
    lua_settop(L_, 0);
}

}  // namespace Prelk::GFxKit

