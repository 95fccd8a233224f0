// The `Light` script library: the stage's lights over the battle light unit. Scripts hold lights
// as handles of a small table of this library; a handle resolves only while its light is still
// in the light unit's list, so a light that died at a flow change answers like a null handle.
#include "battle/world/stage/stage_light_library.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "battle/view/light_unit.h"
#include "battle/world/stage/stage_pack.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_tables.h"
#include "battle/world/stage/stage_unit.h"
#include "engine/em_lua_state.h"
#include "engine/em_math.h"
#include "render/core/em_light_pool.h"

namespace Prelk::Game::Battle::Stage {

namespace {

using Eva::EmLuaState;
using Eva::EmVector4;
using Light::InstanceImpl;


// The handle table: a light keeps its entry (and so its handle) while it lives; entries are
// reused round-robin with a new generation.
struct LightEntry {
    // Kept as a bare address that may outlive its light; IsLiveLight has to confirm it before it
    // is used.
    InstanceImpl* light = nullptr;
    // Must equal the generation in a handle for that handle to resolve. It goes up when the entry
    // is given to another light, so handles to the earlier one stop working.
    uint32_t generation = 0;
};
// With 64 living lights in the table, a further one takes over an entry. The light that loses it
// lives on, but its old handle answers as null until a search by name gives it a new one.
constexpr uint32_t kLightEntries = 64;
std::array<LightEntry, kLightEntries> gEntries;
uint32_t gNextEntry = 0;
// Set-up scripts run on the resource thread, running scripts on the main thread.
std::mutex gEntriesLock;

Light::Unit* gTestLightUnit = nullptr;

// Every lookup in this library goes through here, so a unit set for testing replaces the battle's
// own for all script functions.
Light::Unit* LightUnit() {
    return gTestLightUnit != nullptr ? gTestLightUnit : Light::GetLightUnit();
}

// Walks the unit's list comparing addresses and touches the light only once it is found there, so
// the address of a light already freed may be passed in.
bool IsLiveLight(const InstanceImpl* light) {
    Light::Unit* unit = LightUnit();
    if (unit == nullptr || light == nullptr) return false;
    for (InstanceImpl* l = unit->GetFirst(); l != nullptr; l = l->GetNext())
        if (l == light) return l->IsAlive();
    return false;
}

// The first living light whose name starts with `name` (case-insensitive, at most 31 characters
// compared). A light killed at a flow change stays in the unit's list until the unit's next
// step; it is gone for the scripts already, so a script that asks for it by name right after the
// change makes a new one instead of getting a handle that does nothing.
InstanceImpl* FindLiveLight(Light::Unit* unit, const char* name) {
    if (unit == nullptr || name == nullptr) return nullptr;
    // The length is that of the name asked for, which makes this a prefix match: "lamp" finds
    // "Lamp01", but "lamp01" does not find "lamp". An empty name matches the first living light.
    const size_t length = std::min<size_t>(std::strlen(name), Light::kNameCapacity - 1);
    for (InstanceImpl* l = unit->GetFirst(); l != nullptr; l = l->GetNext())
        if (l->IsAlive() && strncasecmp(l->GetName(), name, length) == 0) return l;
    return nullptr;
}

// A light found by name or as the main light keeps its handle; a light just made gets a new
// one, and an entry that named an earlier light at the same address is dropped.
ScriptHandle HandleOf(InstanceImpl* light, bool made) {
    // Held to the end of the function because the search, the choice of slot and gNextEntry belong
    // together. IsLiveLight, called below, must not take this lock itself, as the mutex is not
    // recursive.
    std::lock_guard<std::mutex> guard(gEntriesLock);
    for (uint32_t i = 0; i < kLightEntries; ++i) {
        if (gEntries[i].light != light) continue;
        // The generation stays the same here, so asking twice for one light gives equal handles.
        if (!made) return {kLightHandleKind, gEntries[i].generation, i};
        // A new light can be given the address of one that died. Without this step, an old handle
        // to the dead light would resolve to the new one.
        gEntries[i].light = nullptr;
        gEntries[i].generation = (gEntries[i].generation + 1) & 0xFFFFFFu;
    }
    // A free entry or one whose light has gone, else the oldest.
    uint32_t slot = gNextEntry;
    // Starts at gNextEntry and wraps: from 62 the order is 62, 63, 0, 1 and so on. If all entries
    // hold living lights, slot keeps its starting value.
    for (uint32_t n = 0; n < kLightEntries; ++n) {
        const uint32_t i = (gNextEntry + n) % kLightEntries;
        if (gEntries[i].light == nullptr || !IsLiveLight(gEntries[i].light)) {
            slot = i;
            break;
        }
    }
    gNextEntry = (slot + 1) % kLightEntries;
    LightEntry& entry = gEntries[slot];
    entry.light = light;
    // Generations are kept to 24 bits, so 0xFFFFFF is followed by 0. A handle made at generation 3
    // fails as soon as its slot is given out again at 4.
    entry.generation = (entry.generation + 1) & 0xFFFFFFu;
    return {kLightHandleKind, entry.generation, slot};
}

// Clears the stack first, so arguments, and any text pointer taken from them, must be done with
// before the call. Exactly one value is returned, nil when there is no light.
int PushLight(const EmLuaState& L, InstanceImpl* light, bool made = false) {
    L.SetTop(0);
    if (light == nullptr)
        L.PushNil();
    else
        PushHandle(L, HandleOf(light, made));
    return 1;
}

// Resolves a handle in steps: right kind, slot within the table, same generation, light still
// living. A failure at any of them gives null, which the library functions take as "do nothing" or
// answer with zeros.
InstanceImpl* ArgLight(const EmLuaState& L, int index) {
    ScriptHandle handle;
    if (!ArgHandle(L, index, kLightHandleKind, &handle) || handle.slot >= kLightEntries)
        return nullptr;
    InstanceImpl* light = nullptr;
    {
        // The lock covers only the reading of the entry; the walk through the light unit's list
        // follows after it is released.
        std::lock_guard<std::mutex> guard(gEntriesLock);
        const LightEntry& entry = gEntries[handle.slot];
        if (entry.generation != handle.generation) return nullptr;
        light = entry.light;
    }
    return IsLiveLight(light) ? light : nullptr;
}

// The common ending of the setters: an empty stack and no results, whether or not the handle
// resolved.
int Done(const EmLuaState& L) {
    L.SetTop(0);
    return 0;
}

// Stage 21 at the low stage quality: script lights light nothing there.
bool LightsOffOnThisStage() {
    Unit* unit = GetStageUnit();
    return unit != nullptr && unit->GetStage() == kDarkStage &&
           GetStageQuality() == kStageQualityLow;
}

// Changes one field by saving the light's whole state, editing the copy and loading it back. The
// edit is a plain function pointer, so a lambda passed here cannot capture anything; the new value
// travels as its second argument.
void EditState(InstanceImpl* light, void (*edit)(Light::StateRecord&, int32_t), int32_t value) {
    Light::StateRecord record;
    light->SaveState(&record);
    edit(record, value);
    light->LoadState(&record);
}

// Reads three arguments from `first` on; the caller chooses w, 1 for a position and 0 for
// directions, offsets and rotations.
EmVector4 ArgVector(const EmLuaState& L, int first, float w) {
    return {ArgNumber(L, first), ArgNumber(L, first + 1), ArgNumber(L, first + 2), w};
}

// Pushes the first `count` parts, at most 4, or as many zeros for a null vector. The values are
// copied before the stack is cleared.
int PushVector(const EmLuaState& L, const EmVector4* v, int count) {
    const float values[4] = {v != nullptr ? v->x : 0.0f, v != nullptr ? v->y : 0.0f,
                             v != nullptr ? v->z : 0.0f, v != nullptr ? v->w : 0.0f};
    L.SetTop(0);
    for (int i = 0; i < count; ++i) L.PushNumber(values[i]);
    return count;
}

int GetMainLight(lua_State* state) {
    const EmLuaState L(state);
    Light::Unit* lights = LightUnit();
    InstanceImpl* main = nullptr;
    // Without a stage unit the light unit is not even asked, and the script gets nil.
    if (GetStageUnit() != nullptr && lights != nullptr)
        main = static_cast<InstanceImpl*>(lights->CreateStageMainLight());
    return PushLight(L, main);
}

int Create(lua_State* state) {
    const EmLuaState L(state);
    // A number is no name, even though it reads as text.
    const char* name = L.GetTop() >= 1 && !L.IsNumber(1) ? ArgString(L, 1) : nullptr;
    Light::Unit* lights = LightUnit();
    if (lights == nullptr) return PushLight(L, nullptr);
    // Asking for a name that is in use returns the living light and makes no second one. As the
    // match is by prefix, Create("lamp") also returns a living "lamp01". An unnamed light skips
    // the search, because an empty prefix would match any light.
    if (name != nullptr && name[0] != '\0')
        if (InstanceImpl* found = FindLiveLight(lights, name)) return PushLight(L, found);
    auto* light = static_cast<InstanceImpl*>(lights->CreateInstance(1));
    if (light == nullptr) return PushLight(L, nullptr);
    if (name != nullptr) light->SetName(name);
    light->SetFlags(light->GetFlags() | Light::kFlagScript);
    // SetAttr forces the same mask to 0 under the same condition, so a script cannot switch the
    // light back on there.
    if (LightsOffOnThisStage() && light->GetNode() != nullptr) light->GetNode()->maskA = 0;
    // Marked as just made, so that a table entry left from an earlier light at this address is
    // dropped.
    return PushLight(L, light, true);
}

// Null both for a handle that does not resolve and for a light without a node, so callers need a
// single check.
Eva::EmLight* ArgNode(const EmLuaState& L) {
    InstanceImpl* light = ArgLight(L, 1);
    return light != nullptr ? light->GetNode() : nullptr;
}

int SetType(lua_State* state) {
    const EmLuaState L(state);
    const int32_t type = ArgInteger(L, 2);
    // A type outside 0..3 becomes 0 and is still written, whereas SetResetType ignores a value out
    // of range.
    if (Eva::EmLight* node = ArgNode(L)) node->type = type >= 0 && type <= 3 ? type : 0;
    return Done(L);
}

int SetBaseType(lua_State* state) {
    const EmLuaState L(state);
    // Numbers and names fall back differently: a number other than 1 gives 0, a name other than
    // "WORLD" gives 1. An argument that is neither leaves 0.
    int32_t type = 0;
    if (ArgIsNumber(L, 2)) {
        type = ArgInteger(L, 2) == 1 ? 1 : 0;
    } else if (const char* name = ArgString(L, 2)) {
        type = strcasecmp(name, "WORLD") == 0 ? 0 : 1;
    }
    if (InstanceImpl* light = ArgLight(L, 1))
        EditState(light, [](Light::StateRecord& r, int32_t v) { r.attach = v; }, type);
    return Done(L);
}

int SetResetType(lua_State* state) {
    const EmLuaState L(state);
    const int32_t type = ArgInteger(L, 2);
    InstanceImpl* light = ArgLight(L, 1);
    if (light != nullptr && type >= 0 && type <= 2) light->SetGroup(type);
    return Done(L);
}

int SetReflectScr(lua_State* state) {
    const EmLuaState L(state);
    if (InstanceImpl* light = ArgLight(L, 1)) {
        // The flags are read and written back with one bit changed, which keeps the script and
        // bound flags that share the word.
        const uint32_t flags = light->GetFlags();
        light->SetFlags(ArgInteger(L, 2) != 0 ? flags | kLightFlagReflectScreen
                                              : flags & ~kLightFlagReflectScreen);
    }
    return Done(L);
}

template <int Which>
int SetVector(lua_State* state) {
    const EmLuaState L(state);
    // `Which` selects position (0), direction (1), offset (2) or rotation (3), chosen at compile
    // time; GetVector uses the same numbering, and the library table ties the numbers to script
    // names.
    InstanceImpl* light = ArgLight(L, 1);
    if (light == nullptr) return Done(L);
    if constexpr (Which == 0) {
        light->SetPosition(ArgVector(L, 2, 1.0f));
    } else if constexpr (Which == 1) {
        // Scripts may give a direction of any length: (0, 0, 5) is stored as (0, 0, 1).
        EmVector4 d = ArgVector(L, 2, 0.0f);
        // A zero direction stays as it is.
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) EmVector3Normalize(d, d);
        // Set again after the normalising, so that w is 0 whatever that call leaves there.
        d.w = 0.0f;
        light->SetDirection(d);
    } else if constexpr (Which == 2) {
        light->SetOffset(ArgVector(L, 2, 0.0f));
    } else {
        EmVector4 r = ArgVector(L, 2, 0.0f);
        // Scripts give degrees, the light takes radians: 90 becomes about 1.571.
        r.x *= kDegreesToRadians;
        r.y *= kDegreesToRadians;
        r.z *= kDegreesToRadians;
        light->SetRotation(r);
    }
    return Done(L);
}

template <bool Diffuse>
int SetColor(lua_State* state) {
    const EmLuaState L(state);
    float c[4];
    // Negative parts become 0, but there is no upper limit, so a script can use values above 1 for
    // a brighter light.
    for (int i = 0; i < 4; ++i) c[i] = std::max(ArgNumber(L, 2 + i), 0.0f);
    if (Eva::EmLight* node = ArgNode(L)) (Diffuse ? node->colorA : node->colorB) = {c[0], c[1], c[2], c[3]};
    return Done(L);
}

int SetAttnParam(lua_State* state) {
    const EmLuaState L(state);
    static constexpr const char* kRows[4] = {"Constant", "Linear", "Quadratic", "CLQ"};
    // Row 0 is also the fallback for a number outside 0..3 and for an unknown name. It changes
    // only the mode and leaves the three factors of the node as they were.
    int32_t row = 0;
    if (ArgIsNumber(L, 2)) {
        row = ArgInteger(L, 2);
        if (row < 0 || row > 3) row = 0;
    } else if (const char* name = ArgString(L, 2)) {
        for (int32_t i = 0; i < 4; ++i)
            if (strcasecmp(name, kRows[i]) == 0) row = i;
    }
    const float a1 = ArgNumber(L, 3);
    const float a2 = ArgNumber(L, 4);
    const float a3 = ArgNumber(L, 5);
    Eva::EmLight* node = ArgNode(L);
    if (node == nullptr) return Done(L);
    // Row and mode differ for the last entry: row 3 is mode 4. The old mode bits are cleared
    // first, otherwise two modes could be set at once.
    static constexpr uint32_t kModes[4] = {0, 1, 2, 4};
    node->flags = (node->flags & ~Eva::kEmLightModeMask) | kModes[row];
    if (row == 1 || row == 2) {
        node->k1Near = a1;
        node->k2Far = a2;
    } else if (row == 3) {
        // The three numbers are taken in reverse: 0.1, 0.5, 1 give k2Far = 0.1, k1Near = 0.5 and
        // k0 = 1.
        node->k0 = a3;
        node->k1Near = a2;
        node->k2Far = a1;
    }
    return Done(L);
}

int SetSpotAngle(lua_State* state) {
    const EmLuaState L(state);
    if (Eva::EmLight* node = ArgNode(L)) {
        node->innerAngle = ArgNumber(L, 2) * kDegreesToRadians;
        node->outerAngle = ArgNumber(L, 3) * kDegreesToRadians;
    }
    return Done(L);
}

int SetAttr(lua_State* state) {
    const EmLuaState L(state);
    // Arguments 2 to 7 are switches for these bits in order, so 1, 0, 0, 0, 1, 0 gives 0x101. The
    // mask is built from nothing and replaces the old one; a switch given as 0 turns its bit off.
    static constexpr uint32_t kBits[6] = {0x1, 0x2, 0x4, 0x8, 0x100, 0x1000};
    uint32_t mask = 0;
    for (int i = 0; i < 6; ++i)
        if (ArgInteger(L, 2 + i) != 0) mask |= kBits[i];
    if (LightsOffOnThisStage()) mask = 0;
    if (Eva::EmLight* node = ArgNode(L)) node->maskA = mask;
    return Done(L);
}

int SetConstant(lua_State* state) {
    const EmLuaState L(state);
    if (Eva::EmLight* node = ArgNode(L)) {
        node->flags = ArgInteger(L, 2) != 0 ? node->flags | Eva::kEmLightPriority
                                            : node->flags & ~Eva::kEmLightPriority;
    }
    return Done(L);
}

int SetMotionFile(lua_State* state) {
    const EmLuaState L(state);
    const int top = L.GetTop();
    InstanceImpl* light = ArgLight(L, 1);
    if (top == 0 || light == nullptr) return Done(L);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (top >= 2) {
        Unit* unit = GetStageUnit();
        const uint8_t* pack = unit != nullptr ? unit->GetStagePack() : nullptr;
        const size_t packSize = unit != nullptr ? unit->GetStagePackSize() : 0;
        // The motion is named by its index in the stage pack or by its entry name. Without a stage
        // unit the pack is null with size 0.
        const int32_t index = ArgIsNumber(L, 2) ? ArgInteger(L, 2)
                                                : FindPackEntry(pack, packSize, ArgString(L, 2));
        data = GetPackEntryAt(pack, packSize, index, &size);
    }
    // No entry removes the motion, as the handle alone does.
    light->BindAnimation(nullptr, 0);
    if (data != nullptr) light->BindAnimation(data, size);
    return Done(L);
}

int SetMotion(lua_State* state) {
    const EmLuaState L(state);
    InstanceImpl* light = ArgLight(L, 1);
    // A light whose bound flag is not set ignores the choice of motion.
    if (light == nullptr || (light->GetFlags() & Light::kFlagBound) == 0) return Done(L);
    if (ArgIsNumber(L, 2))
        light->SetAnimation(ArgInteger(L, 2));
    else if (const char* name = ArgString(L, 2))
        light->SetAnimationByName(name);
    return Done(L);
}

int SetMotionSpeed(lua_State* state) {
    const EmLuaState L(state);
    if (InstanceImpl* light = ArgLight(L, 1)) light->SetSpeed(ArgNumber(L, 2));
    return Done(L);
}

int SetMotionFrame(lua_State* state) {
    const EmLuaState L(state);
    if (InstanceImpl* light = ArgLight(L, 1)) light->SetFrame(ArgNumber(L, 2));
    return Done(L);
}

int SetLoop(lua_State* state) {
    const EmLuaState L(state);
    if (InstanceImpl* light = ArgLight(L, 1)) light->SetLoop(ArgFlag(L, 2));
    return Done(L);
}

int SetReleaseType(lua_State* state) {
    const EmLuaState L(state);
    int32_t type = ArgInteger(L, 2);
    // An unknown type falls back to 0 and still takes effect. The third argument is read as a
    // whole number before it becomes a float.
    if (type < 0 || type > 4) type = 0;
    if (InstanceImpl* light = ArgLight(L, 1)) light->SetMode(type, static_cast<float>(ArgInteger(L, 3)));
    return Done(L);
}

template <int Which>
int GetVector(lua_State* state) {
    const EmLuaState L(state);
    InstanceImpl* light = ArgLight(L, 1);
    // A handle that does not resolve gives three zeros and not nil, so a script can use the
    // results in arithmetic without testing them.
    if (light == nullptr) return PushVector(L, nullptr, 3);
    if constexpr (Which == 0) return PushVector(L, light->GetPosition(), 3);
    if constexpr (Which == 1) return PushVector(L, light->GetDirection(), 3);
    if constexpr (Which == 2) return PushVector(L, light->GetOffset(), 3);
    return PushVector(L, light->GetRotation(), 3);
}

template <bool Diffuse>
int GetColor(lua_State* state) {
    const EmLuaState L(state);
    Eva::EmLight* node = ArgNode(L);
    // Four zeros here, one more than for the vectors, since colours carry a fourth part.
    if (node == nullptr) return PushVector(L, nullptr, 4);
    return PushVector(L, Diffuse ? &node->colorA : &node->colorB, 4);
}

// The arccosine of -v.y in degrees of a vector normalised in its plane.
float PlaneAngle(float a, float y) {
    // Measured from straight down: y = -1 gives 0 degrees, y = 0 gives 90 and y = 1 gives 180. A
    // vector of length 0 is not divided and comes out as 90. The result has no sign, so the caller
    // adds the side.
    const float length = std::sqrt(a * a + y * y);
    if (length != 0.0f) y /= length;
    return std::acos(std::clamp(-y, -1.0f, 1.0f)) * kRadiansToDegrees;
}

int GetDirToRot(lua_State* state) {
    const EmLuaState L(state);
    InstanceImpl* light = ArgLight(L, 1);
    // The handle has been read by now, so the stack can be cleared for the two results.
    L.SetTop(0);
    if (light == nullptr) {
        L.PushNumber(0.0f);
        L.PushNumber(0.0f);
        return 2;
    }
    Eva::EmMatrix rotation;
    // The light's own rotation is applied to its direction before the angles are measured; w = 0
    // keeps it a pure direction.
    EmMatrixRotationXYZ(rotation, *light->GetRotation());
    EmVector4 d = *light->GetDirection();
    d.w = 0.0f;
    const EmVector4 r = EmVector4Transform(d, rotation);
    // The first angle lies in the y-z plane, the second in the x-y plane, and their signs follow
    // opposite rules. A turned direction along (0, -1, 1) gives -45 and 0; one along (1, -1, 0)
    // gives 0 and 45.
    float first = PlaneAngle(r.z, r.y);
    if (r.z > 0.0f) first = -first;
    float second = PlaneAngle(r.x, r.y);
    if (r.x < 0.0f) second = -second;
    L.PushNumber(first);
    L.PushNumber(second);
    return 2;
}

int Search(lua_State* state) {
    const EmLuaState L(state);
    const char* name = ArgString(L, 1);
    Light::Unit* lights = LightUnit();
    if (name == nullptr || lights == nullptr) return PushLight(L, nullptr);
    // The search finishes before PushLight clears the stack, so the name is still held by Lua
    // while it is compared.
    return PushLight(L, FindLiveLight(lights, name));
}

}  // namespace

// Null brings back the battle's own unit. The handle table is not cleared, but entries for lights
// missing from the current unit's list no longer resolve.
void SetLightUnitForTesting(Light::Unit* unit) {
    gTestLightUnit = unit;
}

// Names as scripts see them. The pair of nulls at the end marks the end of the list for Lua's
// registration and has to stay last.
const luaL_Reg kLightLibrary[] = {
    {"GetMainLight", &GetMainLight},
    {"Create", &Create},
    {"SetType", &SetType},
    {"SetBaseType", &SetBaseType},
    {"SetResetType", &SetResetType},
    {"SetReflectScr", &SetReflectScr},
    {"SetPos", &SetVector<0>},
    {"SetDir", &SetVector<1>},
    {"SetTrans", &SetVector<2>},
    {"SetRotate", &SetVector<3>},
    {"SetDiffuse", &SetColor<true>},
    {"SetSpecular", &SetColor<false>},
    {"SetAttnParam", &SetAttnParam},
    {"SetSpotAngle", &SetSpotAngle},
    {"SetAttr", &SetAttr},
    {"SetConstant", &SetConstant},
    {"SetMotionFile", &SetMotionFile},
    {"SetMotion", &SetMotion},
    {"SetMotionSpeed", &SetMotionSpeed},
    {"SetMotionFrame", &SetMotionFrame},
    {"SetLoop", &SetLoop},
    {"SetReleaseType", &SetReleaseType},
    {"GetPos", &GetVector<0>},
    {"GetDir", &GetVector<1>},
    {"GetTrans", &GetVector<2>},
    {"GetRotate", &GetVector<3>},
    {"GetDiffuse", &GetColor<true>},
    {"GetSpecular", &GetColor<false>},
    {"GetDirToRot", &GetDirToRot},
    {"Search", &Search},
    {nullptr, nullptr},
};

}  // namespace Prelk::Game::Battle::Stage
