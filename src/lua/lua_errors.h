// What a host says of a script's error: Lua's own message when the error is a string (it names
// the script and the line), else the error object's __tostring, or its type, after where it was
// raised. A table or a function raised as an error would otherwise reach the person as "error
// object is not a string", with nothing to find it by.
#pragma once

extern "C" {
#include <lua.h>
}

namespace Prelk::Lua {

// A message handler for lua_pcall: leaves a string error as it is and turns any other value into
// "<script>:<line>: <its __tostring>" or "<script>:<line>: a table raised as the error (it has no
// __tostring)", the place being the first Lua function up the stack from the raise.
int ErrorHandler(lua_State* L);

// Pushes on `to` "<script>:<line>: " for the first Lua function at `level` or above of the
// stack of `from` (a coroutine that died of an error keeps its stack as it was; nothing is
// pushed on it), or "" when there is none.
void PushRaisePlace(lua_State* from, int level, lua_State* to);

// For lua_pcall with two arguments, an error object and the place it was raised (a string):
// returns the text as ErrorHandler makes it. A string error comes back as it is.
int DescribeError(lua_State* L);

}  // namespace Prelk::Lua
