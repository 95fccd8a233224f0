// The `Setup` library: places the stage, sets the battle's render parameters for it, marks its
// areas, floor and turn area and starts its running scripts. Called mostly by the set-up scripts
// on the resource thread while the stage builds; the cache's ready flag hands their writes to
// the battle.
#include <algorithm>
#include <cstdio>

#include "battle/view/render_param.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_loader.h"
#include "battle/world/stage/stage_pack.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_script_tables.h"
#include "battle/world/stage/stage_unit.h"
#include "engine/em_math.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::Stage {

namespace {

using Eva::EmLuaState;

// Shadow-map point P2 forced on the two stages whose first shadow map needs a fixed far plane.
constexpr int32_t kStageFarTen = 18;
// Both constants are stage numbers, compared with the loader's current stage in SetSmLSPSM: stage
// 18 gets a far plane of 10 and stage 0 one of 8.
constexpr int32_t kStageFarEight = 0;

// The functions below share one order: read the arguments, clear the stack, then write. Placement,
// areas and fades go to the running stage unit and are skipped when there is none; most of the
// render values go to RenderParam. Clearing drops the arguments, so nothing may be read from the
// stack after it.
int Done(const EmLuaState& L) {
    L.SetTop(0);
    return 0;
}

// Reads `count` arguments in a row, starting at stack position `first`. The caller's array must
// have room for all of them.
void ReadNumbers(const EmLuaState& L, int first, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = ArgNumber(L, first + i);
}

int SetBaseTrans(lua_State* state) {
    const EmLuaState L(state);
    float t[3];
    ReadNumbers(L, 1, t, 3);
    L.SetTop(0);
    if (Unit* unit = GetStageUnit()) {
        unit->SetBaseTranslation(t[0], t[1], t[2]);
        // The setter stores only the translation; the base transform is then recomputed from
        // translation and rotation together.
        unit->RecomputeBaseTransform();
    }
    return 0;
}

// Scripts give degrees and the unit keeps radians, so 180 is stored as about 3.1416.
int SetBaseRotate(lua_State* state) {
    const EmLuaState L(state);
    float r[3];
    ReadNumbers(L, 1, r, 3);
    L.SetTop(0);
    if (Unit* unit = GetStageUnit()) {
        unit->SetBaseRotation(r[0] * kDegreesToRadians, r[1] * kDegreesToRadians,
                              r[2] * kDegreesToRadians);
        unit->RecomputeBaseTransform();
    }
    return 0;
}

// Rotate first, then move to (tx, ty, tz): the unit translates first, so the stored
// translation is the target times the inverse rotation.
int SetBaseMatrix(lua_State* state) {
    const EmLuaState L(state);
    // The first three values are the target position, the last three the angles in degrees.
    float v[6];
    ReadNumbers(L, 1, v, 6);
    L.SetTop(0);
    Unit* unit = GetStageUnit();
    if (unit == nullptr) return 0;
    const float rx = v[3] * kDegreesToRadians;
    const float ry = v[4] * kDegreesToRadians;
    const float rz = v[5] * kDegreesToRadians;
    Eva::EmMatrix rotation;
    EmMatrixRotationXYZ(rotation, rx, ry, rz);
    Eva::EmMatrix inverse;
    EmMatrixInverse(inverse, rotation);
    // For a target of (1, 0, 0) and a turn of 180 degrees about y, the stored translation is (-1,
    // 0, 0); the turn then brings it to (1, 0, 0). The 1 in w makes the vector a point.
    const Eva::EmVector4 moved = EmVector4Transform({v[0], v[1], v[2], 1.0f}, inverse);
    // Both parts are stored before the one recompute, so no transform is built from a new rotation
    // and an old translation.
    unit->SetBaseRotation(rx, ry, rz);
    unit->SetBaseTranslation(moved.x, moved.y, moved.z);
    unit->RecomputeBaseTransform();
    return 0;
}

// Slot, r, g, b and, when more than four arguments were given, alpha (else 1).
int SetHemiColor(lua_State* state, int32_t which) {
    const EmLuaState L(state);
    const int32_t slot = ArgInteger(L, 1);
    float color[4] = {ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4), 1.0f};
    // The argument count is what tells a missing alpha from an alpha of 0, and it has to be read
    // before the stack is cleared.
    if (L.GetTop() > 4) color[3] = ArgNumber(L, 5);
    L.SetTop(0);
    RenderParam::SetHemiColor(slot, which, color);
    return 0;
}
// The three entry points differ only in the colour they select: 0 is upper, 1 middle and 2 lower.
int SetHemiUpper(lua_State* state) {
    return SetHemiColor(state, 0);
}
int SetHemiMiddle(lua_State* state) {
    return SetHemiColor(state, 1);
}
int SetHemiLower(lua_State* state) {
    return SetHemiColor(state, 2);
}

// Slots outside the two shadow maps are ignored: nothing beyond them may be touched.
int SetSmLSPSM(lua_State* state) {
    const EmLuaState L(state);
    const int32_t slot = ArgInteger(L, 1);
    const int32_t mode = ArgInteger(L, 2);
    // Script arguments 3 to 13: eye offset, target offset, field of view in degrees, near, far and
    // the two fit values.
    float v[11];
    ReadNumbers(L, 3, v, 11);
    L.SetTop(0);
    RenderParam::ShadowMapParam param;
    // The current block is read first and written back whole, so the fields not set here, such as
    // the blur, keep their values. A slot without a block ends the call.
    if (!RenderParam::GetShadowMapParam(slot, &param)) return 0;
    float p2 = v[8];
    // Only the first map is forced, and the script's own value is then ignored: on stage 18 a
    // given far plane of 50 becomes 10.
    if (slot == 0) {
        const int32_t stage = Loader::GetCurrentStage();
        if (stage == kStageFarTen) p2 = 10.0f;
        if (stage == kStageFarEight) p2 = 8.0f;
    }
    param.EyeOffset[0] = v[0];
    param.EyeOffset[1] = v[1];
    param.EyeOffset[2] = v[2];
    param.EyeOffset[3] = 1.0f;
    param.TargetOffset[0] = v[3];
    param.TargetOffset[1] = v[4];
    param.TargetOffset[2] = v[5];
    param.TargetOffset[3] = 1.0f;
    param.Fov = v[6] * kDegreesToRadians;
    param.Near = v[7];
    param.Far = p2;
    param.Fit1 = v[9];
    param.Fit2 = v[10];
    param.Mode = mode;
    RenderParam::SetShadowMapParam(slot, param);
    return 0;
}

// The counterpart of SetSmLSPSM: it replaces the two blur values and leaves the projection as it
// was.
int SetSmBlur(lua_State* state) {
    const EmLuaState L(state);
    const int32_t slot = ArgInteger(L, 1);
    const float b1 = ArgNumber(L, 2);
    const float b2 = ArgNumber(L, 3);
    L.SetTop(0);
    RenderParam::ShadowMapParam param;
    if (!RenderParam::GetShadowMapParam(slot, &param)) return 0;
    param.BlurX = b1;
    param.BlurY = b2;
    RenderParam::SetShadowMapParam(slot, param);
    return 0;
}

// A setter whose arguments fill a parameter block's values in order.
template <class Params, int Count, void (*Set)(const Params&)>
int SetBlockValues(lua_State* state) {
    // Count must not be larger than the block's `values` array, because the numbers are written
    // straight into it.
    const EmLuaState L(state);
    Params params;
    ReadNumbers(L, 1, params.values, Count);
    L.SetTop(0);
    Set(params);
    return 0;
}

int SetLayerShadow(lua_State* state) {
    return SetBlockValues<RenderPass::LayerShadowParams, 12, &RenderParam::SetLayerShadow>(state);
}

// Takes three colour values and fixes alpha at 1, while SetSelfShadowColor reads all four from the
// script.
int SetFlatShadowColor(lua_State* state) {
    const EmLuaState L(state);
    RenderPass::Color color;
    ReadNumbers(L, 1, color.rgba, 3);
    color.rgba[3] = 1.0f;
    L.SetTop(0);
    RenderParam::SetFlatShadowColor(color);
    return 0;
}

// Both vector groups take a1..a4; the other words keep the renderer's current values.
int SetBlur(lua_State* state) {
    const EmLuaState L(state);
    float a[8];
    ReadNumbers(L, 1, a, 8);
    L.SetTop(0);
    // Starts from the renderer's block, since the assignments below do not cover every word of it.
    RenderPass::MotionBlurParams params = RenderPass::GetMotionBlurParams();
    // The first argument lands in vectors[0] and vectors[4], the fourth in vectors[3] and
    // vectors[7].
    for (int i = 0; i < 4; ++i) params.vectors[i] = params.vectors[4 + i] = a[i];
    params.scales[0] = a[4];
    params.scales[1] = a[5];
    params.weights[0] = a[6];
    params.weights[1] = a[7];
    RenderParam::SetMotionBlur(params);
    return 0;
}

// Stage and effect glare use the same eight-value block and differ only in the setter that
// receives it.
int SetStgGlare(lua_State* state) {
    return SetBlockValues<RenderPass::GlareParams, 8, &RenderParam::SetStageGlare>(state);
}

int SetVfxGlare(lua_State* state) {
    return SetBlockValues<RenderPass::GlareParams, 8, &RenderParam::SetEffectGlare>(state);
}

// Mode, then line width, threshold, colour, the two carried words, cut-off and offset.
int SetEdge(lua_State* state) {
    const EmLuaState L(state);
    RenderPass::EdgeParams params;
    params.mode = ArgInteger(L, 1);
    // a[i] is script argument i + 2: the colour comes from arguments 4 to 6, the carried words
    // from 7 and 8, the cut-off from 9 and the offset from 10.
    float a[9];
    ReadNumbers(L, 2, a, 9);
    L.SetTop(0);
    params.lineWidth = a[0];
    params.threshold = a[1];
    std::copy(a + 2, a + 5, params.color);
    std::copy(a + 5, a + 7, params.carried);
    params.cutoff = a[7];
    params.offset = a[8];
    RenderParam::SetEdge(params);
    return 0;
}

// Enable, the three (start, end, value) triples, mask, reverse mask 0.
int SetColorFilter(lua_State* state) {
    const EmLuaState L(state);
    RenderPass::ColorFilterParams params;
    params.enable = ArgBoolean(L, 1) ? 1 : 0;
    // In the script call the mask comes second, ahead of the triples.
    params.mask = ArgBoolean(L, 2) ? 1 : 0;
    // Fills the three rows as one run of nine numbers, arguments 3 to 11, so the first triple is
    // arguments 3, 4 and 5.
    ReadNumbers(L, 3, &params.triples[0][0], 9);
    params.reverseMask = 0;
    L.SetTop(0);
    RenderParam::SetColorFilter(params);
    return 0;
}

int SetLightRim(lua_State* state) {
    const EmLuaState L(state);
    float color[4];
    ReadNumbers(L, 1, color, 4);
    const float valueA = ArgNumber(L, 5);
    // The sixth argument is optional and counts as 1 when left out. The stack must still be whole
    // for this test.
    const float valueB = L.GetTop() > 5 ? ArgNumber(L, 6) : 1.0f;
    L.SetTop(0);
    RenderParam::SetRimLight(color, valueA, valueB);
    return 0;
}

int SetFog(lua_State* state) {
    const EmLuaState L(state);
    // Zeroed first and then filled with the current fog, so a field that is not set below keeps
    // its value, or is 0 if nothing was filled in.
    RenderParam::Fog fog{};
    RenderParam::GetFog(&fog);
    fog.Enable = ArgBoolean(L, 1) ? 1 : 0;
    fog.Near = ArgNumber(L, 2);
    fog.Far = ArgNumber(L, 3);
    ReadNumbers(L, 4, fog.ColorA, 3);
    ReadNumbers(L, 7, fog.ColorB, 3);
    // The script gives three values per colour; the fourth is 1 for both.
    fog.ColorA[3] = fog.ColorB[3] = 1.0f;
    L.SetTop(0);
    RenderParam::SetFog(fog);
    return 0;
}

int SetAmbOcl(lua_State* state) {
    const EmLuaState L(state);
    // The script sets the first three values; the fourth stays 0.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ReadNumbers(L, 1, values, 3);
    L.SetTop(0);
    RenderParam::SetAmbientOcclusion(values);
    return 0;
}

int SetGradationFilter(lua_State* state) {
    const EmLuaState L(state);
    const bool enable = ArgBoolean(L, 1);
    const bool backgroundOnly = ArgBoolean(L, 2);
    float v[11];
    ReadNumbers(L, 3, v, 11);
    L.SetTop(0);
    // This is the live block and not a copy, so there is no setter call at the end.
    RenderPass::GradationParams* block = RenderParam::GetGradationFilter();
    if (block == nullptr) return 0;
    // Written in place: the angle stays in degrees; dirty makes the passes rebuild the vertices.
    block->enable = enable ? 1 : 0;
    block->backgroundOnly = backgroundOnly ? 1 : 0;
    block->angle = v[0];
    block->x = v[1];
    block->y = v[2];
    // The first colour is script arguments 6 to 9, the second 10 to 13.
    std::copy(v + 3, v + 7, block->color0);
    std::copy(v + 7, v + 11, block->color1);
    // Only switching on asks for a rebuild. Values given while the filter is off are stored
    // without one.
    if (enable) block->dirty = 1;
    return 0;
}

// enable, count, source x, y, z, then per element: hidden, texture, size, position, alpha.
int SetLensFlare(lua_State* state) {
    const EmLuaState L(state);
    // The flare is looked up before most arguments are read, because the number of arguments
    // depends on its element count.
    Unit* unit = GetStageUnit();
    LensFlare* flare = unit != nullptr ? unit->GetLensFlare() : nullptr;
    if (flare == nullptr) return Done(L);
    flare->SetEnabled(ArgBoolean(L, 1) ? 1 : 0);
    // The count is handed to the flare first. The loop below then asks the flare for it, so it
    // follows the count the flare really holds and not the script's number.
    flare->SetElementCount(ArgInteger(L, 2));
    const float position[4] = {ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5), 1.0f};
    unit->SetLensFlarePosition(position);
    const int32_t textures = flare->GetTextureCount();
    for (int32_t k = 0; k < flare->GetElementCount(); ++k) {
        // Five arguments per element, after the five of the header: element 0 starts at argument 6
        // and element 2 at 16.
        const int base = 6 + 5 * k;
        LensFlare::Element element;
        element.Hidden = ArgBoolean(L, base) ? 1 : 0;
        element.TextureIndex = ArgInteger(L, base + 1);
        // An index outside the loaded textures falls back to the first one, so -1, or 4 with four
        // textures, becomes 0.
        if (element.TextureIndex < 0 || element.TextureIndex >= textures) element.TextureIndex = 0;
        element.Size = ArgNumber(L, base + 2);
        element.Position = ArgNumber(L, base + 3);
        element.Alpha = ArgNumber(L, base + 4);
        flare->SetElement(k, element);
    }
    // The stack is cleared only here, since the loop reads from it up to the last element.
    return Done(L);
}

int SetDofEnable(lua_State* state) {
    const EmLuaState L(state);
    const bool on = ArgBoolean(L, 1);
    L.SetTop(0);
    RenderParam::SetDofEnable(on ? 1 : 0);
    return 0;
}

int SetDepthContrastEnable(lua_State* state) {
    const EmLuaState L(state);
    const bool on = ArgBoolean(L, 1);
    L.SetTop(0);
    RenderParam::SetDepthContrastEnable(on ? 1 : 0);
    return 0;
}

// Alpha comes from the script as the fourth value.
int SetSelfShadowColor(lua_State* state) {
    const EmLuaState L(state);
    RenderPass::Color color;
    ReadNumbers(L, 1, color.rgba, 4);
    L.SetTop(0);
    RenderParam::SetSelfShadowColor(color);
    return 0;
}

int SetWaterPlaneHeight(lua_State* state) {
    const EmLuaState L(state);
    const float height = ArgNumber(L, 1);
    L.SetTop(0);
    RenderParam::SetWaterPlaneHeight(height);
    return 0;
}

// The fade colours belong to the stage unit and not to the render parameters, so without a unit
// the call has no effect.
int SetFadeMultColor(lua_State* state) {
    const EmLuaState L(state);
    float c[3];
    ReadNumbers(L, 1, c, 3);
    L.SetTop(0);
    if (Unit* unit = GetStageUnit()) unit->SetFadeMultColor(c[0], c[1], c[2]);
    return 0;
}

int SetFadeAddColor(lua_State* state) {
    const EmLuaState L(state);
    float c[3];
    ReadNumbers(L, 1, c, 3);
    L.SetTop(0);
    if (Unit* unit = GetStageUnit()) unit->SetFadeAddColor(c[0], c[1], c[2]);
    return 0;
}

// Adds an area on each call, where the turn area and the floor below are set.
int AddSeparator(lua_State* state) {
    const EmLuaState L(state);
    const int32_t id = ArgInteger(L, 1);
    const float min = ArgNumber(L, 2);
    const float max = ArgNumber(L, 3);
    L.SetTop(0);
    if (Unit* unit = GetStageUnit()) unit->AddArea(id, min, max);
    return 0;
}

int SetTurnEnableArea(lua_State* state) {
    const EmLuaState L(state);
    const float min = ArgNumber(L, 1);
    const float max = ArgNumber(L, 2);
    L.SetTop(0);
    if (Unit* unit = GetStageUnit()) unit->SetTurnArea(min, max);
    return 0;
}

// The height comes first, then the two ends of the range it holds for.
int SetFloorHeight(lua_State* state) {
    const EmLuaState L(state);
    const float height = ArgNumber(L, 1);
    const float min = ArgNumber(L, 2);
    const float max = ArgNumber(L, 3);
    L.SetTop(0);
    if (Unit* unit = GetStageUnit()) unit->SetFloorArea(height, min, max);
    return 0;
}

// A file of the stage pack (index or name) as a new running script named `name`.
int CreateScript(lua_State* state) {
    const EmLuaState L(state);
    Unit* unit = GetStageUnit();
    if (unit == nullptr) return Done(L);
    const uint8_t* pack = unit->GetStagePack();
    const size_t packSize = unit->GetStagePackSize();
    // Stays negative when the pack has no file of the given name, which ends the call below.
    int32_t index = -1;
    if (ArgIsNumber(L, 1))
        index = ArgInteger(L, 1);
    else
        index = FindPackEntry(pack, packSize, ArgString(L, 1));
    const char* name = ArgString(L, 2);
    // The name's characters belong to Lua and may be freed once the argument has left the stack,
    // so they are copied before it is cleared. At most 31 characters are kept, plus the closing
    // zero, and a missing name becomes an empty one.
    char copied[32] = {};
    if (name != nullptr) std::snprintf(copied, sizeof copied, "%s", name);
    L.SetTop(0);
    ScriptHost* host = unit->GetScriptHost();
    // Without a file or a script host there is nothing to start, and the script that called gets
    // no error.
    if (index < 0 || host == nullptr) return 0;
    uint32_t size = 0;
    const uint8_t* data = GetPackEntryAt(pack, packSize, index, &size);
    host->CreateScript(copied, data, size);
    return 0;
}

}  // namespace

// Takes any arguments and returns nothing. A name bound to it, as SetHemiDir is below, can still
// be called by scripts without an error. It stands outside the unnamed namespace, so other source
// files can link to it too.
int DoNothing(lua_State* state) {
    return Done(EmLuaState(state));
}

// A script that calls a name not listed here stops with an error, because the field is nil in Lua.
// The pair of nulls marks the end of the table and must stay last.
const luaL_Reg kSetupLibrary[] = {
    {"SetBaseTrans", &SetBaseTrans},
    {"SetBaseRotate", &SetBaseRotate},
    {"SetBaseMatrix", &SetBaseMatrix},
    {"SetHemiDir", &DoNothing},
    {"SetHemiUpper", &SetHemiUpper},
    {"SetHemiMiddle", &SetHemiMiddle},
    {"SetHemiLower", &SetHemiLower},
    {"SetSmLSPSM", &SetSmLSPSM},
    {"SetSmBlur", &SetSmBlur},
    {"SetLayerShadow", &SetLayerShadow},
    {"SetFlatShadowColor", &SetFlatShadowColor},
    {"SetBlur", &SetBlur},
    {"SetStgGlare", &SetStgGlare},
    {"SetVfxGlare", &SetVfxGlare},
    {"SetEdge", &SetEdge},
    {"SetColorFilter", &SetColorFilter},
    {"SetLightRim", &SetLightRim},
    {"SetFog", &SetFog},
    {"SetAmbOcl", &SetAmbOcl},
    {"SetGradationFilter", &SetGradationFilter},
    {"SetLensFlare", &SetLensFlare},
    {"SetDofEnable", &SetDofEnable},
    {"SetDepthContrastEnable", &SetDepthContrastEnable},
    {"SetSelfShadowColor", &SetSelfShadowColor},
    {"SetWaterPlaneHeight", &SetWaterPlaneHeight},
    {"SetFadeMultColor", &SetFadeMultColor},
    {"SetFadeAddColor", &SetFadeAddColor},
    {"AddSeparator", &AddSeparator},
    {"SetTurnEnableArea", &SetTurnEnableArea},
    {"SetFloorHeight", &SetFloorHeight},
    {"CreateScript", &CreateScript},
    {nullptr, nullptr},
};

}  // namespace Prelk::Game::Battle::Stage
