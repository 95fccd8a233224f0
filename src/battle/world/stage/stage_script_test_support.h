// Test support: a Lua state with the nine stage libraries registered (and the standard
// libraries, which tests may use), running snippets and reading their results as text; and a
// stage unit made and initialised on its own, running for the scripts to find.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "battle/base/battle_setup.h"
#include "battle/base/unit.h"
#include "battle/world/stage/stage_script.h"
#include "battle/world/stage/stage_unit.h"

namespace Prelk::Game::Battle::Stage::Testing {

class LuaRunner {
public:
    LuaRunner() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        for (const ScriptLibrary* library = ScriptLibraryList; library->name != nullptr; ++library)
            luaL_register(L_, library->name, library->functions);
        lua_settop(L_, 0);
    }
    ~LuaRunner() { lua_close(L_); }
    LuaRunner(const LuaRunner&) = delete;
    LuaRunner& operator=(const LuaRunner&) = delete;

    // The error text, or empty when the chunk ran.
    std::string Run(const std::string& code) {
        lua_settop(L_, 0);
        if (luaL_dostring(L_, code.c_str()) == 0) return {};
        const char* message = lua_tostring(L_, -1);
        return message != nullptr ? message : "error";
    }
    // The values of `return <expressions>`, space-separated: numbers as %g, booleans, nil.
    std::string Eval(const std::string& expressions) {
        lua_settop(L_, 0);
        if (luaL_dostring(L_, ("return " + expressions).c_str()) != 0)
            return std::string("error: ") + lua_tostring(L_, -1);
        std::string out;
        for (int i = 1; i <= lua_gettop(L_); ++i) {
            if (!out.empty()) out += ' ';
            switch (lua_type(L_, i)) {
                case LUA_TNUMBER: {
                    char text[32];
                    std::snprintf(text, sizeof text, "%g", lua_tonumber(L_, i));
                    out += text;
                    break;
                }
                case LUA_TBOOLEAN:
                    out += lua_toboolean(L_, i) ? "true" : "false";
                    break;
                case LUA_TNIL:
                    out += "nil";
                    break;
                default:
                    out += lua_typename(L_, lua_type(L_, i));
            }
        }
        return out;
    }
    lua_State* State() const { return L_; }

private:
    lua_State* L_;
};

// A stage unit of its own (no battle), initialised for stage `stage` with the rule's variant.
class StandaloneStage {
public:
    explicit StandaloneStage(int32_t stage = 3, int32_t variant = 0) {
        BattleSetup setup = MakeDefaultBattleSetup();
        setup.Block.Stage = stage;
        setup.Block.Rule.Variant = variant;
        unit_.reset(Unit::Create());
        unit_->Init(setup);
    }
    Unit& operator*() const { return *static_cast<Unit*>(unit_.get()); }
    Unit* operator->() const { return static_cast<Unit*>(unit_.get()); }

private:
    std::unique_ptr<Battle::IUnit> unit_;
};

}  // namespace Prelk::Game::Battle::Stage::Testing
