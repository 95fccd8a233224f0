// Text-only chunk loading. Lua 5.1 decides between the compiler and the bytecode reader on the
// first byte of the stream, so a reader that looks at that byte before Lua does can refuse
// bytecode on every path (buffers, files, and the reader functions that `load` calls).
//
// The functions that Lua calls back (readers, the `load` replacements) may leave by a Lua error,
// which unwinds with longjmp: they keep no objects with destructors on their frames.
#include "engine/em_lua_chunk.h"

#include <algorithm>
#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Eva {
namespace {

struct TextOnlyReader {
    lua_Reader inner;
    void* innerData;
    bool checked;
    bool refused;
};

const char* ReadTextOnly(lua_State* L, void* data, size_t* size) {
    auto* reader = static_cast<TextOnlyReader*>(data);
    if (reader->refused) {
        *size = 0;
        return nullptr;
    }
    const char* piece = reader->inner(L, reader->innerData, size);
    if (!reader->checked && piece != nullptr && *size > 0) {
        reader->checked = true;
        if (piece[0] == LUA_SIGNATURE[0]) {
            // Ending the stream here makes Lua compile an empty chunk, which is dropped below.
            reader->refused = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

struct BufferReader {
    const char* data;
    size_t size;
};

const char* ReadBuffer(lua_State*, void* data, size_t* size) {
    auto* buffer = static_cast<BufferReader*>(data);
    *size = buffer->size;
    buffer->size = 0;
    return *size > 0 ? buffer->data : nullptr;
}

// The reader of `load`: calls the function at index 1 for each piece and keeps the piece in
// slot 3 so that the collector leaves it alone while Lua reads it.
const char* ReadFromFunction(lua_State* L, void*, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    return lua_tolstring(L, 3, size);
}

// The results of `load` and `loadstring`: the function, or nil and the message.
int LoadResults(lua_State* L, int status) {
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int LoadStringText(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* chunkName = luaL_optstring(L, 2, text);
    return LoadResults(L, EmLuaLoadTextBuffer(L, text, length, chunkName));
}

int LoadText(lua_State* L) {
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);  // the function, the name and the slot of the current piece
    return LoadResults(L, EmLuaLoadText(L, ReadFromFunction, nullptr, chunkName));
}

}  // namespace

int EmLuaLoadText(lua_State* L, lua_Reader reader, void* data, const char* chunkName) {
    TextOnlyReader guard{reader, data, false, false};
    const int status = lua_load(L, ReadTextOnly, &guard, chunkName);
    if (!guard.refused) return status;
    lua_pop(L, 1);  // the empty chunk (or a message about it)
    lua_pushstring(L, kEmLuaBinaryChunkRefused);
    return LUA_ERRSYNTAX;
}

int EmLuaLoadTextBuffer(lua_State* L, const char* data, size_t size, const char* chunkName) {
    BufferReader buffer{data, size};
    return EmLuaLoadText(L, ReadBuffer, &buffer, chunkName);
}

int EmLuaLoadTextFile(lua_State* L, const char* fileName) {
    if (fileName == nullptr) {
        // Lua would read standard input; a script host has no business there.
        lua_pushstring(L, "cannot open a file without a name");
        return LUA_ERRFILE;
    }
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        lua_pushfstring(L, "cannot open %s", fileName);
        return LUA_ERRFILE;
    }
    std::string text;
    char block[4096];
    size_t read = 0;
    while ((read = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, read);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        lua_pushfstring(L, "cannot read %s", fileName);
        return LUA_ERRFILE;
    }
    // A "#!" first line is skipped as Lua does, keeping its line end so that line numbers hold.
    if (!text.empty() && text[0] == '#') text.erase(0, std::min(text.find('\n'), text.size()));
    const std::string chunkName = std::string("@") + fileName;
    return EmLuaLoadTextBuffer(L, text.data(), text.size(), chunkName.c_str());
}

void EmLuaInstallTextLoaders(lua_State* L) {
    lua_pushcfunction(L, LoadText);
    lua_setfield(L, LUA_GLOBALSINDEX, "load");
    lua_pushcfunction(L, LoadStringText);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadstring");
}

}  // namespace Prelk::Eva
