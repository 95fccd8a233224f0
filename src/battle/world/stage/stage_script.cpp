// Stage script libraries (least form: part of `Setup`).
#include "battle/world/stage/stage_script.h"

#include <algorithm>

#include "battle/view/render_param.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_unit.h"
#include "engine/em_lua_script.h"
#include "engine/em_lua_state.h"

namespace Prelk::Game::Battle::Stage {

namespace {

// Lua numbers reach the engine as floats; a missing argument reads as 0.
float Number(const Eva::EmLuaState& L, int index) {
    return L.ToNumber(index);
}

int32_t Integer(const Eva::EmLuaState& L, int index) {
    return static_cast<int32_t>(L.ToInteger(index));
}

// False only for nil and false: the number 0 is true.
bool Boolean(const Eva::EmLuaState& L, int index) {
    return L.ToBoolean(index) != 0;
}

// "Does nothing": accepts any arguments.
int SetHemiDir(lua_State* state) {
    Eva::EmLuaState(state).SetTop(0);
    return 0;
}

// Replaces one colour of a hemisphere-light slot: a slot outside 0..2 means slot 0, alpha is 1
// unless a fifth argument is given, and negative components are stored as 0.
int SetHemiColor(lua_State* state, int which) {
    const Eva::EmLuaState L(state);
    int32_t slot = Integer(L, 1);
    float color[4] = {Number(L, 2), Number(L, 3), Number(L, 4), 1.0f};
    if (L.GetTop() > 4) color[3] = Number(L, 5);
    L.SetTop(0);
    if (slot < 0 || slot >= RenderParam::kHemiLightSlots) slot = 0;
    RenderParam::HemiLight light = {
        {0.8f, 0.8f, 0.8f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}};
    RenderParam::GetHemiLight(slot, &light);
    float* target = which == 0 ? light.Upper : which == 1 ? light.Middle : light.Lower;
    for (int i = 0; i < 4; ++i) target[i] = std::max(color[i], 0.0f);
    RenderParam::PutHemiLight(slot, light);
    return 0;
}

int SetHemiUpper(lua_State* state) {
    return SetHemiColor(state, 0);
}
int SetHemiMiddle(lua_State* state) {
    return SetHemiColor(state, 1);
}
int SetHemiLower(lua_State* state) {
    return SetHemiColor(state, 2);
}

// enable, near, far, first colour (r, g, b), second colour (r, g, b); alphas 1.
int SetFog(lua_State* state) {
    const Eva::EmLuaState L(state);
    RenderParam::Fog fog{};
    RenderParam::GetFog(&fog);
    fog.Enable = Boolean(L, 1) ? 1 : 0;
    fog.Near = Number(L, 2);
    fog.Far = Number(L, 3);
    for (int i = 0; i < 3; ++i) {
        fog.ColorA[i] = Number(L, 4 + i);
        fog.ColorB[i] = Number(L, 7 + i);
    }
    fog.ColorA[3] = fog.ColorB[3] = 1.0f;
    L.SetTop(0);
    RenderParam::SetFog(fog);
    return 0;
}

// r, g, b, a, value A, value B (1 unless given).
int SetLightRim(lua_State* state) {
    const Eva::EmLuaState L(state);
    const float color[4] = {Number(L, 1), Number(L, 2), Number(L, 3), Number(L, 4)};
    const float valueA = Number(L, 5);
    const float valueB = L.GetTop() > 5 ? Number(L, 6) : 1.0f;
    L.SetTop(0);
    RenderParam::SetRimLight(color, valueA, valueB);
    return 0;
}

int SetAmbOcl(lua_State* state) {
    const Eva::EmLuaState L(state);
    const float values[4] = {Number(L, 1), Number(L, 2), Number(L, 3), 0.0f};
    L.SetTop(0);
    RenderParam::SetAmbientOcclusion(values);
    return 0;
}

// enable, count, source x, y, z, then per element: hidden, texture, size, position, alpha.
int SetLensFlare(lua_State* state) {
    const Eva::EmLuaState L(state);
    Unit* unit = GetStageUnit();
    LensFlare* flare = unit != nullptr ? unit->GetLensFlare() : nullptr;
    if (flare == nullptr) {
        L.SetTop(0);
        return 0;
    }
    flare->SetEnabled(Boolean(L, 1) ? 1 : 0);
    flare->SetElementCount(Integer(L, 2));
    const float position[4] = {Number(L, 3), Number(L, 4), Number(L, 5), 1.0f};
    unit->SetLensFlarePosition(position);
    const int32_t textures = flare->GetTextureCount();
    for (int32_t k = 0; k < flare->GetElementCount(); ++k) {
        const int base = 6 + 5 * k;
        LensFlare::Element element;
        element.Hidden = Boolean(L, base) ? 1 : 0;
        element.TextureIndex = Integer(L, base + 1);
        if (element.TextureIndex < 0 || element.TextureIndex >= textures) element.TextureIndex = 0;
        element.Size = Number(L, base + 2);
        element.Position = Number(L, base + 3);
        element.Alpha = Number(L, base + 4);
        flare->SetElement(k, element);
    }
    L.SetTop(0);
    return 0;
}

const luaL_Reg kSetupFunctions[] = {
    {"SetHemiDir", &SetHemiDir},
    {"SetHemiUpper", &SetHemiUpper},
    {"SetHemiMiddle", &SetHemiMiddle},
    {"SetHemiLower", &SetHemiLower},
    {"SetLightRim", &SetLightRim},
    {"SetFog", &SetFog},
    {"SetAmbOcl", &SetAmbOcl},
    {"SetLensFlare", &SetLensFlare},
    {nullptr, nullptr},
};

}  // namespace

const ScriptLibrary ScriptLibraryList[] = {
    {"Setup", kSetupFunctions},
    {nullptr, nullptr},
};

void RegisterScriptLibraries(Eva::IEmLuaScript* host) {
    if (host == nullptr) return;
    for (const ScriptLibrary* library = ScriptLibraryList; library->name != nullptr; ++library)
        host->RegisterLibrary(library->functions, library->name);
}

}  // namespace Prelk::Game::Battle::Stage
