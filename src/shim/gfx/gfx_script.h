// The script side of a movie: a Lua state with the data-script libraries (base, string, table,
// math; nothing that reads files or loads code), a memory cap and an instruction budget per call
// into the script. The movie API a script sees:
//   stage(width, height [, fps])            size of the stage in stage units
//   export(name, "image"|"sound"|"clip")    a resource the game may look up by name
//   font{name=, first=, count=, columns=, cell=}   a glyph sheet (font movies)
//   image(name, {src=, x=, y=, w=, h=, alpha=, visible=})   a display object; returns its table
//   text(name, {key= or text=, x=, y=, size=, font=, visible=})  a text field; keys are translated
//   timeline(name, frames, loop)            returns {frame=, frames=, loop=, playing=}
//   external(name, ...)                     calls the game, returns its answer
//   wide(text)                              a wide-string value for external calls
//   trace(...)                              a line in the movie's call log
// and the handlers it may define: onFrame(), onKey("down"|"up", code), onChar(code).
// Variables and functions are reached by dotted paths from the globals ("_root.menu.cursor").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shim/gfx/gfx_kit.h"

struct lua_State;
struct lua_Debug;

namespace Prelk::GFxKit {

// Instructions one call into a script may run, and the memory one movie's state may hold.
inline constexpr uint64_t kScriptInstructionBudget = 2'000'000;
inline constexpr size_t kScriptMemoryCap = 8u << 20;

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

private:
    struct Budget;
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
    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize);
    static void Hook(lua_State* L, lua_Debug* ar);

    bool Call(int nargs, int nresults, std::string* error);
    bool CallGlobalIfAny(const char* name, int nargs, std::string* error);
    bool PushPath(const char* path, bool parentOnly, std::string* last);
    void PushValue(const KitValue& value);
    KitValue ToValue(int index);
    std::string ValueText(int index);
    void AddDisplayObject(const char* kind);
    void SnapshotText(DisplaySnapshot* out, int index);
    std::shared_ptr<FontSheet> FindFont(const std::string& name);

    lua_State* L_ = nullptr;
    MovieDef* def_;
    MovieView* view_;
    size_t memoryUsed_ = 0;
    uint64_t instructionsLeft_ = 0;
    bool spent_ = false;
    std::vector<std::string> missingFonts_;
};

}  // namespace Prelk::GFxKit
