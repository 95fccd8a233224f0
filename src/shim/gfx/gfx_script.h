// The script side of a movie: a Lua state with the data-script libraries (base, string without
// its pattern functions, table, math; nothing that reads files or loads code) and the limits
// every Lua host uses (lua/lua_limits.h): a memory cap, and an instruction budget and a
// processor-time deadline per call into the script that no pcall, xpcall handler or coroutine
// escapes. A call that spends them fails with the reason, and the movie answers the next call.
// The movie API a script sees:
//   stage(width, height [, fps])            size of the stage in stage units
//   export(name, "image"|"sound"|"clip")    a resource the game may look up by name
//   font{name=, file=, bold=, italic=, boldItalic=}   a font of font files, one per style
//                                           (font movies); without file=, a glyph sheet
//                                           {first=, count=, columns=, cell=} of boxes
//   image(name, {src=, x=, y=, w=, h=, alpha=, visible=})   a display object; returns its table
//   text(name, {key= or text=, x=, y=, w=, h=, size=, font=, color=0xRRGGBB, alpha=,
//               align="left"|"center"|"right", valign="top"|"middle"|"bottom", bold=, italic=,
//               multiline=, wrap=, fit=, visible=})
//                                           a text field; keys are translated; wrap breaks
//                                           lines inside w, fit shrinks a line wider than w
//   timeline(name, frames, loop)            returns {frame=, frames=, loop=, playing=}
//   external(name, ...)                     calls the game, returns its answer (tables go as
//                                           arrays or objects: at most kMaxValueDepth deep and
//                                           kMaxValueCount values in all, or the call fails)
//   wide(text)                              a wide-string value for external calls
//   trace(...)                              a line in the movie's call log
// and the handlers it may define: onFrame(), onKey("down"|"up", code), onChar(code).
// Variables and functions are reached by dotted paths from the globals ("_root.menu.cursor").
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lua/lua_limits.h"
#include "shim/gfx/gfx_kit.h"
#include "shim/gfx/script_memory.h"

namespace Prelk::GFxKit {

// Instructions and processor time one call into a script may take, and the memory one movie's
// state may hold.
inline constexpr uint64_t kScriptInstructionBudget = 2'000'000;
inline constexpr std::chrono::milliseconds kScriptTimeLimit{250};
inline constexpr size_t kScriptMemoryCap = 8u << 20;
// Arrays and objects a script hands out (results, external arguments): nesting and values.
inline constexpr int kMaxValueDepth = 16;
inline constexpr size_t kMaxValueCount = 4096;
// Arguments of one external call.
inline constexpr int kMaxExternalArguments = 64;

// The error of an Invoke whose path names no function of the movie.
inline constexpr const char* kNoFunction = "no function";

class ScriptHost {
public:
    // def: the definition being set up (declarations land there) or the view's definition.
    ScriptHost(MovieDef* def, MovieView* view);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Runs the script's top level; false with the error in *error.
    bool Run(const std::string& chunkName, const std::string& script, std::string* error);
    bool Invoke(const char* path, KitValue* result, const KitValue* args, uint32_t count,
                std::string* error);
    bool SetVariable(const char* path, const KitValue& value);
    bool GetVariable(const char* path, KitValue* out);
    // Steps the timelines one frame and calls onFrame.
    bool StepFrame(std::string* error);
    bool SendKey(const char* kind, uint32_t code, std::string* error);
    bool SendChar(uint32_t code, std::string* error);
    void Snapshot(DisplaySnapshot* out);
    // Whether the last call that failed was stopped by the limits (budget, deadline or memory
    // cap) rather than by an error of the script's own.
    bool WasStopped() const { return stopped_; }
    // Smaller limits for hosts made from now on (0: the defaults above): fuzz runs make millions
    // of movies, and an endless script must cost them little.
    static void SetLimitsForTesting(uint64_t instructions, std::chrono::milliseconds time);
    // The instruction budget and the processor-time limit hosts made now get.
    static std::pair<uint64_t, std::chrono::milliseconds> CurrentLimits();

private:
    static int LStage(lua_State* L);
    static int LExport(lua_State* L);
    static int LFont(lua_State* L);
    static int LImage(lua_State* L);
    static int LText(lua_State* L);
    static int LTimeline(lua_State* L);
    static int LExternal(lua_State* L);
    static int LWide(lua_State* L);
    static int LTrace(lua_State* L);
    static ScriptHost* Self(lua_State* L);

    // Work that may raise a Lua error keeps no object with a destructor on its frame (the error
    // jump would skip it): the C++ side of the movie API lives in these, the Lua side in the
    // functions above.
    bool Call(int nargs, int nresults, std::string* error);
    bool CallGlobalIfAny(const char* name, int nargs, std::string* error);
    // Pushes the value at the dotted path (or, with parentOnly, the table holding its last part,
    // whose name goes to scratch_).
    bool PushPath(const char* path, bool parentOnly);
    void PushValue(const KitValue& value, int depth = 0);
    // False when the value nests deeper or holds more than the bounds; raises nothing. Strings
    // are cut at `maxString` bytes.
    bool ToValue(int index, KitValue* out, size_t maxString = std::string::npos);
    bool ToValue(int index, KitValue* out, int depth, size_t* count, size_t maxString);
    // The external call and the trace of the arguments from index 2 (1): false when an argument
    // is too large to hand out.
    bool CallExternal(const char* name, int count);
    void Trace(int count);
    void AddDisplayObject(const char* kind);
    void SnapshotText(DisplaySnapshot* out, int index);
    // Tells the kit's log, once, that the display list was cut at kSnapshotQuads.
    void ReportCappedSnapshot();
    // The fonts that draw a font name, in fallback order; empty (said once) when none does.
    std::vector<std::shared_ptr<FontSheet>> FindFont(const std::string& name);

    lua_State* L_ = nullptr;
    MovieDef* def_;
    MovieView* view_;
    // The state's allocator's user data: stay in place as long as the state.
    Lua::Limits limits_;
    ScriptMemory memory_;
    // Calls into the script running now: one the game makes while another runs (answering an
    // external call) shares its budget and deadline.
    int callDepth_ = 0;
    // Lua::ErrorHandler in the registry (LUA_NOREF, -2, until the state is set up): pushing it
    // from there allocates nothing.
    int handlerRef_ = -2;
    KitValue externalResult_;
    std::string scratch_;
    bool snapshotCapped_ = false;  // the display list was cut, and the log told so
    bool stopped_ = false;
    std::vector<std::string> missingFonts_;
};

}  // namespace Prelk::GFxKit
