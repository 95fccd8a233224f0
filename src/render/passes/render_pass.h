// The render pass system: a battle frame is an ordered table of passes, each a record naming the
// canvases it binds and clears, the render states it holds, the sort key its commands go under
// and a callback, run as one task of the battle's render task list. The sort keys, not the
// order the tasks run in, decide the order the device draws in. Also the fourteen hook slots
// through which other units draw inside passes, the switches passes read and the per-frame
// preparation of the render view. Main thread only.
#pragma once

#include <cstdint>

#include "render/core/em_render_state.h"

namespace Prelk::Eva {
class EmRenderView;
class EmTaskHandle;
class IEmTaskList;
}  // namespace Prelk::Eva

namespace Prelk::RenderPass {

// Canvas handles in target sets: kKeepBinding leaves a binding as it is, kNoBinding unbinds.
inline constexpr uint32_t kKeepBinding = 0xFFFFFFFFu;
inline constexpr uint32_t kNoBinding = 0;

// Target-set flags.
inline constexpr uint32_t kSetTargets = 0x1;
inline constexpr uint32_t kSetClear = 0x2;
inline constexpr uint32_t kSetTextures = 0x4;
inline constexpr uint32_t kSetClearRect = 0x8;
inline constexpr uint32_t kSetClearWhole = 0x10;
inline constexpr uint32_t kSetCopy = 0x10000;
inline constexpr uint32_t kTargetSetTextures = 8;

struct TargetTexture {
    uint32_t handle = kKeepBinding;
    uint32_t sampler = 0;
};

// Applied at a pass's start (set A) and end (set B).
struct TargetSet {
    uint32_t flags = 0;
    uint32_t useBackBuffer = 0;
    uint32_t color0 = kKeepBinding;
    uint32_t color1 = kKeepBinding;
    uint32_t depth = kKeepBinding;
    uint32_t textureCount = 0;  // more than 8 binds the first 8
    TargetTexture textures[kTargetSetTextures];
    uint32_t useGlobalClearColor = 0;
    uint32_t clearColor = 0;
    uint32_t clearFlags = 7;
    Eva::EmViewport rect{0, 0, 1280, 720, 0.0f, 1.0f};
    uint32_t copySource = kKeepBinding;
    uint32_t copyDestination = kKeepBinding;
};

// Pass state flags.
inline constexpr uint32_t kStateDepth = 0x1;
inline constexpr uint32_t kStateStencil = 0x2;
inline constexpr uint32_t kStateBlend = 0x4;
inline constexpr uint32_t kStateCull = 0x8;
inline constexpr uint32_t kStateColorMasks = 0x10;
inline constexpr uint32_t kStateFrustum = 0x20;
inline constexpr uint32_t kStateFadeColor = 0x80;
inline constexpr uint32_t kStateFadeRange = 0x100;

// The callback's own 128 bytes. Quad-drawing passes start with the size record: sizeMode 0
// explicit (the four floats), -1 the scene size, n > 0 the screen size divided by 2^(n-1); the
// shadow passes keep their index and the gradation passes their background-only flag in
// sizeMode. f holds the effect's three floats.
struct PassParams {
    int32_t sizeMode = 0;
    float width = 0.0f;
    float height = 0.0f;
    float quadWidth = 0.0f;
    float quadHeight = 0.0f;
    float f[3] = {};
    uint32_t spare[24] = {};
};
static_assert(sizeof(PassParams) == 128);

using PassCallback = void (*)(Eva::EmTaskHandle* task);

struct Pass {
    TargetSet targetsBegin;
    TargetSet targetsEnd;
    uint32_t stateFlags = 0;
    uint32_t zEnable = 0;
    uint32_t zWriteEnable = 0;
    uint32_t stencilEnable = 0;
    uint32_t stencilRef = 0;
    uint32_t stencilFunc = Eva::kEmCompareAlways;
    uint32_t stencilMask = 0xFFFFFFFFu;
    uint32_t stencilWriteMask = 0xFFFFFFFFu;
    uint32_t stencilFail = Eva::kEmStencilKeep;
    uint32_t stencilZFail = Eva::kEmStencilKeep;
    uint32_t stencilPass = Eva::kEmStencilKeep;
    uint32_t blendWord = Eva::kEmBlendOff;
    uint32_t cullMode = Eva::kEmCullCounterClockwise;
    uint32_t colorWriteMask0 = 15;
    uint32_t colorWriteMask1 = 15;
    int32_t id = -1;
    PassCallback callback = nullptr;
    const char* name = nullptr;  // static lifetime; also the task's name
    uint32_t priority = 0xFFFFFFFFu;
    int32_t sortGroup = -1;
    uint32_t sortSubGroup = 0;
    PassParams params;
};

inline constexpr int32_t kMaxPasses = 128;

// A pass task's work area.
struct PassWork {
    int32_t passId = 0;
    int32_t viewIndex = 0;
};

// The 34 sort groups of a frame, in drawing order.
enum SortGroup : int32_t {
    kGroupFirst = 0,
    kGroupVersatile = 1,
    kGroupReflect = 2,
    kGroupRefract = 3,
    kGroupShadow = 4,
    kGroupBgGfx = 5,
    kGroupPreset = 6,
    kGroupBgVfx = 7,
    kGroupChara0 = 8,
    kGroupMain = 12,
    kGroupAfter0 = 13,
    kGroupAfter1 = 14,
    kGroupFilterBg = 15,
    kGroupVfxBg = 16,
    kGroupBlendOnly = 17,
    kGroupEdge = 18,
    kGroupNoEdge = 19,
    kGroupCharaMrt2nd = 20,
    kGroupStageMrt2nd = 21,
    kGroupFilterScene = 22,
    kGroupHud = 23,
    kGroupVfx = 24,
    kGroupMainEnd = 25,
    kGroupLowRez = 26,
    kGroupLowRezSmoke = 27,
    kGroupBlur0 = 28,
    kGroupBlur1 = 29,
    kGroupGlare = 30,
    kGroupPostEffect = 31,
    kGroupAfterVfx = 32,
    kGroupFinal = 33,
};
inline constexpr int32_t kSortGroupCount = 34;
// The group's debug name (null outside 0..33) and role bits.
const char* GetSortGroupName(int32_t group);
uint32_t GetSortGroupRoles(int32_t group);

// ---- the pass table ----
void ClearPassList();
// The next record, reset (id, no callback or name, priority and group -1, sub-group 0, no
// states, both target sets doing nothing, params zero); null once 128 passes exist.
Pass* AddPass();
// Null outside the table's passes.
Pass* GetPass(int32_t id);
int32_t GetPassCount();

// Every pass callback opens with BeginPass and closes with EndPass for the pass of work.passId.
void BeginPass(Eva::EmRenderView* view, const PassWork* work);
void EndPass(Eva::EmRenderView* view, const PassWork* work);
void ApplyTargetSet(const TargetSet& set, Eva::EmRenderView* view);

struct PassSize {
    float width = 0.0f;
    float height = 0.0f;
    float quadWidth = 0.0f;
    float quadHeight = 0.0f;
};
PassSize GetPassSize(const PassParams& size);
// The view's culling frustum from the shader globals' projection and current view matrix
// (viewFlags bit 3 set).
void RebuildCullingFrustum(Eva::EmRenderView* view);

// A task per pass in table order (named after it, its priority, the two masks), its work area
// holding the pass's id; RemovePassTasks kills them by the same masks.
void CreatePassTasks(Eva::IEmTaskList* list, uint32_t taskMask, uint32_t taskGroup, uint32_t extra);
void RemovePassTasks(Eva::IEmTaskList* list);
// Canvases, pass list and tasks; the canvas error (nothing else is built then), else 0.
int32_t Setup(uint32_t flags, Eva::IEmTaskList* list, uint32_t taskMask, uint32_t taskGroup,
              uint32_t extra);
// The tasks go, then the battle canvases.
void Teardown(Eva::IEmTaskList* list);

// ---- per frame ----
// After the render state's frame start, every frame: the pass groups from the sort groups'
// roles, blend sub-groups, the low-resolution groups, texture filtering and the shadow
// switches from the graphics profile.
void PrepareView(Eva::EmRenderView* view);
void SetupLowRezGroup(Eva::EmRenderView* view, uint32_t layer, uint32_t group);

// ---- hooks ----
using PassHook = void (*)(Eva::EmRenderView* view, PassWork* work);
inline constexpr int32_t kPassHookSlots = 14;
// False (nothing stored) outside 0..13.
bool SetPassHook(int32_t slot, PassHook hook);
PassHook GetPassHook(int32_t slot);
void ClearPassHooks();
// Calls the slot's hook when one is installed.
void CallPassHook(int32_t slot, Eva::EmRenderView* view, PassWork* work);

// ---- switches ----
void SetVersatilePassEnable(int32_t value);
int32_t IsVersatilePassEnabled();
// The flat-shadow passes draw only while it is on; nothing in the game turns it on.
int32_t IsFlatShadowEnabled();
// The clear colour of the sets that ask for the global one (ARGB 0; nothing changes it).
uint32_t GetGlobalClearColor();

// The view of a pass task (the render system's one view) and its work area.
Eva::EmRenderView* GetTaskView(Eva::EmTaskHandle* task, PassWork** work);

// Back to program start: no passes, hooks or switches (tests).
void ResetPassSystemForTesting();

}  // namespace Prelk::RenderPass
