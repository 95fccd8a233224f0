// Loading Lua chunks as source text only. Precompiled chunks (Lua bytecode) skip the compiler's
// checks and can break the interpreter's memory safety, so scripts that come with the game data
// may only ever load text: every loader here refuses a chunk whose first byte is Lua's binary
// signature ("\27").
#pragma once

#include <cstddef>

extern "C" {
#include <lua.h>
}

namespace Prelk::Eva {

// Message pushed when a binary chunk is refused.
inline constexpr const char* kEmLuaBinaryChunkRefused = "attempt to load a binary chunk";

// lua_load over `reader`, refusing a chunk whose first byte is the binary signature: then the
// message above is pushed and LUA_ERRSYNTAX returned. Otherwise as lua_load (the function, or an
// error message, on top of the stack).
int EmLuaLoadText(lua_State* L, lua_Reader reader, void* data, const char* chunkName);

// The same over a buffer (as luaL_loadbuffer) and over a file read from disk (as luaL_loadfile:
// a first line starting with '#' is skipped, "cannot open" gives LUA_ERRFILE).
int EmLuaLoadTextBuffer(lua_State* L, const char* data, size_t size, const char* chunkName);
int EmLuaLoadTextFile(lua_State* L, const char* fileName);

// Replaces the base library's `load` and `loadstring` in the globals by versions that load text
// only (same arguments and results; a binary chunk gives nil and the message above).
void EmLuaInstallTextLoaders(lua_State* L);

}  // namespace Prelk::Eva
