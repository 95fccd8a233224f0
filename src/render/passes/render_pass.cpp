// The render pass system: pass records, their opening and closing, tasks, hooks and the frame's
// view preparation.
#include "render/passes/render_pass.h"

#include <algorithm>

#include "engine/em_task.h"
#include "platform/afx_system.h"
#include "platform/graphics_profile.h"
#include "render/assets/em_texture_manager.h"
#include "render/core/em_render_system.h"
#include "render/core/em_view_culling.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass_list.h"

namespace Prelk::RenderPass {

namespace {

using Eva::EmRenderState;
using Eva::EmRenderView;

// Pass ids are indices into this fixed array, so a pointer from AddPass stays valid for the
// program's life, though after ClearPassList the same record is handed out again for a new pass.
struct PassTable {
    int32_t count = 0;
    Pass passes[kMaxPasses];
};
PassTable table;

PassHook hooks[kPassHookSlots] = {};
int32_t versatileEnable = 0;
constexpr int32_t kFlatShadowEnable = 0;
constexpr uint32_t kGlobalClearColor = 0;
// The masks of the latest CreatePassTasks call, kept so that RemovePassTasks can kill by the same
// pair. A later call with other masks replaces them, and the earlier tasks are then no longer
// matched.
uint32_t storedTaskMask = 0;
uint32_t storedTaskGroup = 0;

struct GroupInfo {
    const char* name;
    uint32_t roles;
};
// This bit is separate from the low role bits and can be combined with one of them: 0x10002 both
// fills a pass group and asks for blend sub-groups.
constexpr uint32_t kRoleBlendSubGroups = 0x10000;
// Rows are indexed by SortGroup, so their order must follow that enum: row 12 is "Main" because
// kGroupMain is 12. A row moved here would give its roles to a different sort group.
constexpr GroupInfo kGroups[kSortGroupCount] = {
    {"First", 0},
    {"Versatile", 0},
    {"Reflect", 0x10000},
    {"Refract", 0x10000},
    {"Shadow", 0},
    {"Bg Gfx", 0},
    {"Preset", 0},
    {"Bg Vfx", 0x10000},
    {"Chara0", 0x10000},
    {"Chara1", 0x10000},
    {"Chara2", 0x10000},
    {"Chara3", 0x10000},
    {"Main", 0x1},
    {"After0", 0x10000},
    {"After1", 0x10000},
    {"Filter Bg", 0x10000},
    {"Vfx Bg", 0x10000},
    {"BlendOnly", 0x10002},
    {"Edge", 0},
    {"No Edge", 0x10004},
    {"Chara Mrt2nd", 0x10000},
    {"Stage Mrt2nd", 0x10000},
    {"Filter Scene", 0},
    {"HUD", 0x10000},
    {"VFX", 0x10000},
    {"Main End", 0},
    {"LowRez", 0x10},
    {"LowRezSmoke", 0x20},
    {"Blur0", 0x8},
    {"Blur1", 0},
    {"Glare", 0},
    {"PostEffect", 0},
    {"AfterVFX", 0x10000},
    {"Final", 0x40},
};

// The role bits in the order they are tested, with the pass-group entry each fills.
struct RoleEntry {
    uint32_t role;
    uint32_t kind;
};
// PrepareView stops at the first role a group has, so a group fills at most one pass-group entry.
// With the present rows entry 0 becomes group 12, entry 1 group 17, entry 2 group 19, entry 3
// group 28, entry 4 group 26, entry 5 group 27 and entry 6 group 33.
constexpr RoleEntry kRoleOrder[] = {{0x1, 0},  {0x4, 2},  {0x8, 3}, {0x10, 4},
                                    {0x20, 5}, {0x40, 6}, {0x2, 1}};

// Both special handles give null without a lookup, so callers can pass any TargetSet field and
// test the result.
Eva::EmRenderTarget* Target(uint32_t handle) {
    if (handle == kKeepBinding || handle == kNoBinding) return nullptr;
    return Eva::EmTextureManager::GetInstance()->GetTarget(handle);
}

void SetViewportOf(EmRenderState* state, const Eva::EmRenderTarget* target) {
    if (target != nullptr) state->SetViewport(0, 0, target->width, target->height, 0.0f, 1.0f);
}

}  // namespace

void RebuildCullingFrustum(EmRenderView* view) {
    const Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    Eva::EmSetViewCulling(view, globals->view, globals->projection);
}

const char* GetSortGroupName(int32_t group) {
    return group >= 0 && group < kSortGroupCount ? kGroups[group].name : nullptr;
}
uint32_t GetSortGroupRoles(int32_t group) {
    return group >= 0 && group < kSortGroupCount ? kGroups[group].roles : 0;
}

// ---- the pass table ----

void ClearPassList() {
    // The records keep their contents; AddPass resets the fields it lists when a slot is used
    // again.
    table.count = 0;
}

Pass* AddPass() {
    // The table is fixed: a list past its end is refused rather than written past it.
    if (table.count >= kMaxPasses) return nullptr;
    // The two target sets and the state fields are switched off through their flags, not
    // rewritten. Whoever turns a flag on must also fill in the fields that flag reads, since a
    // reused slot may still hold values from an earlier list.
    Pass& p = table.passes[table.count];
    p.id = table.count;
    p.callback = nullptr;
    p.name = nullptr;
    p.priority = 0xFFFFFFFFu;
    p.sortGroup = -1;
    p.sortSubGroup = 0;
    p.stateFlags = 0;
    p.targetsBegin.flags = 0;
    p.targetsEnd.flags = 0;
    p.params = PassParams{};
    // Counted up last, so that the id stored above equals the record's index: the first pass gets
    // 0 and the table then holds 1.
    ++table.count;
    return &p;
}

Pass* GetPass(int32_t id) {
    return id >= 0 && id < table.count ? &table.passes[id] : nullptr;
}

int32_t GetPassCount() {
    return table.count;
}

// ---- opening and closing ----

void ApplyTargetSet(const TargetSet& set, EmRenderView* view) {
    // The steps run in a fixed order: copy, targets, clear, textures. The copy comes first so that
    // it reads its source before this set's clear can wipe it.
    if (set.flags == 0 || view == nullptr) return;
    EmRenderState* state = view->GetRenderState();
    Eva::EmTextureManager* textures = Eva::EmTextureManager::GetInstance();
    if ((set.flags & kSetCopy) != 0 && set.copySource != kKeepBinding &&
        set.copyDestination != kKeepBinding) {
        const Eva::EmRenderTarget* from = Target(set.copySource);
        const Eva::EmRenderTarget* to = Target(set.copyDestination);
        if (from != nullptr && to != nullptr)
            state->StretchRect(from->surface, nullptr, to->surface, nullptr);
    }
    if ((set.flags & kSetTargets) != 0) {
        // With the back buffer chosen, the colour and depth handles are ignored and the viewport
        // becomes the platform's display rectangle, which need not start at 0, 0.
        if (set.useBackBuffer != 0) {
            state->RestoreDefaultTargets();
            const Afx::System* platform = Afx::System::GetInstance();
            state->SetViewport(static_cast<uint32_t>(platform->GetViewportX()),
                               static_cast<uint32_t>(platform->GetViewportY()),
                               static_cast<uint32_t>(platform->GetViewportWidth()),
                               static_cast<uint32_t>(platform->GetViewportHeight()), 0.0f, 1.0f);
        } else {
            if (set.color0 != kKeepBinding) {
                textures->BindRenderTarget(view, 0, set.color0);
                if (set.color0 != kNoBinding) {
                    // Binding a first colour target settles the second as well: here kKeepBinding
                    // unbinds slot 1, so a second target left by an earlier pass can't receive
                    // this pass's output.
                    if (set.color1 == kKeepBinding)
                        state->SetRenderTarget(1, nullptr);
                    else
                        textures->BindRenderTarget(view, 1, set.color1);
                }
            }
            if (set.depth != kKeepBinding) textures->BindDepthSurface(view, set.depth);
            // The viewport follows the first colour target, or the depth surface when colour is
            // unbound for a depth-only pass. If color0 is kept, the viewport stays as it was, even
            // when the depth surface changes.
            if (set.color0 != kKeepBinding && set.color0 != kNoBinding)
                SetViewportOf(state, Target(set.color0));
            else if (set.color0 == kNoBinding)
                SetViewportOf(state, Target(set.depth));
        }
    }
    const bool limited = (set.flags & (kSetClearRect | kSetClearWhole)) != 0;
    // Read after the targets are bound, so what is put back below is the viewport of the new
    // target and not that of the previous pass.
    const Eva::EmViewport kept = state->GetViewport();
    // A clear reaches no further than the viewport, so the viewport is narrowed or widened around
    // it. The rectangle wins when both flags are set.
    if ((set.flags & kSetClearRect) != 0) {
        state->SetViewport(set.rect.x, set.rect.y, set.rect.width, set.rect.height, set.rect.minZ,
                           set.rect.maxZ);
    } else if ((set.flags & kSetClearWhole) != 0) {
        const Afx::System* platform = Afx::System::GetInstance();
        state->SetViewport(0, 0, static_cast<uint32_t>(platform->GetBackBufferWidth()),
                           static_cast<uint32_t>(platform->GetBackBufferHeight()), 0.0f, 1.0f);
    }
    if ((set.flags & kSetClear) != 0)
        state->Clear(set.clearFlags,
                     set.useGlobalClearColor != 0 ? kGlobalClearColor : set.clearColor, 1.0f, 0);
    if (limited) state->SetViewport(kept.x, kept.y, kept.width, kept.height, kept.minZ, kept.maxZ);
    // Textures come after the targets, so that a canvas which was the render target until now can
    // be sampled by the pass that this set opens.
    if ((set.flags & kSetTextures) != 0) {
        const uint32_t count = std::min(set.textureCount, kTargetSetTextures);
        for (uint32_t i = 0; i < count; ++i)
            if (set.textures[i].handle != kKeepBinding)
                textures->Bind(view, set.textures[i].sampler, set.textures[i].handle);
    }
}

void BeginPass(EmRenderView* view, const PassWork* work) {
    const Pass* p = work != nullptr ? GetPass(work->passId) : nullptr;
    if (p == nullptr || view == nullptr) return;
    EmRenderState* state = view->GetRenderState();
    // The key has to be set before anything is recorded, so that the set's binds and clears sort
    // into the pass's own group and sub-group.
    state->SetSortKeyParts(0, static_cast<uint32_t>(p->sortGroup), p->sortSubGroup, 0);
    ApplyTargetSet(p->targetsBegin, view);
    // Set ahead of the early return below, so that a pass without state flags also starts from
    // this comparison.
    state->SetDepthFunc(Eva::kEmCompareLessEqual);
    const uint32_t f = p->stateFlags;
    if (f == 0) return;
    if ((f & kStateDepth) != 0) state->SetDepthState(p->zEnable, p->zWriteEnable);
    if ((f & kStateStencil) != 0) {
        state->SetStencilEnable(p->stencilEnable);
        state->SetStencilFunc(p->stencilRef, p->stencilFunc, p->stencilMask, p->stencilWriteMask);
        state->SetStencilOp(p->stencilFail, p->stencilZFail, p->stencilPass);
    }
    if ((f & kStateBlend) != 0) state->SetBlendState(0, p->blendWord);
    if ((f & kStateCull) != 0) state->SetCullMode(p->cullMode);
    if ((f & kStateColorMasks) != 0) {
        state->SetColorWriteMask(p->colorWriteMask0);
        state->SetColorWriteMaskAt(p->colorWriteMask1, 1);
    }
    if ((f & kStateFrustum) != 0) RebuildCullingFrustum(view);
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    if ((f & kStateFadeColor) != 0) globals->SetFadeColor(1, nullptr, nullptr, nullptr, 0);
    if ((f & kStateFadeRange) != 0) globals->SetFadeRange(1, nullptr, nullptr, 0);
}

// States go back to fixed defaults, not to what they were before BeginPass, and just for the flags
// the pass carries. Passes therefore can't be nested, and a callback that changes a state its
// flags don't cover must restore it itself.
void EndPass(EmRenderView* view, const PassWork* work) {
    const Pass* p = work != nullptr ? GetPass(work->passId) : nullptr;
    if (p == nullptr || view == nullptr) return;
    EmRenderState* state = view->GetRenderState();
    const uint32_t f = p->stateFlags;
    // The closing commands of a frustum pass sort after what the units drew in its group.
    if ((f & kStateFrustum) != 0)
        state->SetSortKeyParts(0, static_cast<uint32_t>(p->sortGroup), 15, 0);
    // The closing set is applied while the pass's states still hold, so its clear runs under the
    // pass's colour and stencil masks.
    ApplyTargetSet(p->targetsEnd, view);
    if (f != 0) {
        if ((f & kStateDepth) != 0) state->SetDepthState(1, 1);
        if ((f & kStateStencil) != 0) {
            state->SetStencilEnable(0);
            state->SetStencilFunc(0, Eva::kEmCompareAlways, 0xFFFFFFFFu, 0xFFFFFFFFu);
            state->SetStencilOp(Eva::kEmStencilKeep, Eva::kEmStencilKeep, Eva::kEmStencilKeep);
        }
        if ((f & kStateBlend) != 0) state->SetBlendState(0, Eva::kEmBlendOff);
        if ((f & kStateCull) != 0) state->SetCullMode(Eva::kEmCullCounterClockwise);
        if ((f & kStateColorMasks) != 0) {
            state->SetColorWriteMask(15);
            state->SetColorWriteMaskAt(15, 1);
        }
        // Undoes the flag that RebuildCullingFrustum set, so that later passes don't cull against
        // this pass's frustum.
        if ((f & kStateFrustum) != 0) view->viewFlags &= ~0x8u;
        Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
        if ((f & kStateFadeColor) != 0) globals->SetFadeColor(0, nullptr, nullptr, nullptr, 0);
        if ((f & kStateFadeRange) != 0) globals->SetFadeRange(0, nullptr, nullptr, 0);
    }
    // Anything recorded between passes lands in the main group instead of the group of the pass
    // that just ended.
    state->SetSortKeyParts(0, kGroupMain, 0, 0);
}

// On a 1280x720 screen, mode 1 gives 1280x720 and mode 3 shifts by 2 to give 320x180. Modes below
// -1 return zeros.
PassSize GetPassSize(const PassParams& size) {
    const Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    const uint32_t screenWidth = static_cast<uint32_t>(system->GetViewportWidth());
    const uint32_t screenHeight = static_cast<uint32_t>(system->GetViewportHeight());
    PassSize out;
    if (size.sizeMode == 0) {
        out = {size.width, size.height, size.quadWidth, size.quadHeight};
    } else if (size.sizeMode == -1) {
        // The scene factors are fixed point with 1024 as one: a width of 1280 with a factor of 512
        // gives 640. The fraction is dropped.
        const uint32_t w = (screenWidth * static_cast<uint32_t>(GetSceneWidthFactor())) >> 10;
        const uint32_t h = (screenHeight * static_cast<uint32_t>(GetSceneHeightFactor())) >> 10;
        out.width = out.quadWidth = static_cast<float>(w);
        out.height = out.quadHeight = static_cast<float>(h);
    } else if (size.sizeMode > 0) {
        const uint32_t shift = static_cast<uint32_t>(size.sizeMode - 1);
        // Shifting a 32-bit value by 32 or more is undefined in C++, so such modes give 0 here and
        // are raised to 1 below.
        const uint32_t w = shift < 32 ? screenWidth >> shift : 0;
        const uint32_t h = shift < 32 ? screenHeight >> shift : 0;
        out.width = out.quadWidth = static_cast<float>(std::max(1u, w));
        out.height = out.quadHeight = static_cast<float>(std::clamp(h, 1u, 1080u));
    }
    return out;
}

// ---- tasks ----

void CreatePassTasks(Eva::IEmTaskList* list, uint32_t taskMask, uint32_t taskGroup, uint32_t) {
    // Stored before the null check, so the masks change even when there is no list to add to.
    storedTaskMask = taskMask;
    storedTaskGroup = taskGroup;
    if (list == nullptr) return;
    for (int32_t i = 0; i < table.count; ++i) {
        const Pass& p = table.passes[i];
        Eva::EmTaskHandle handle;
        list->AddTask(&handle, p.priority, taskMask, taskGroup);
        // A task that could not be added is skipped and the remaining passes still get theirs.
        if (handle.IsNull()) continue;
        handle.SetName(p.name != nullptr ? p.name : "");
        if (p.callback != nullptr) handle.SetFunctor(new Eva::EmTaskFunctor<void>(p.callback));
        // The callback finds its record through this id by way of GetPass, so a task whose pass is
        // no longer in the table draws nothing.
        if (auto* work = static_cast<PassWork*>(handle.GetWork())) {
            work->viewIndex = 0;
            work->passId = p.id;
        }
    }
}

void RemovePassTasks(Eva::IEmTaskList* list) {
    if (list != nullptr)
        list->KillTasks(storedTaskMask, storedTaskGroup, Eva::kEmTaskFilterAnyFlag);
}

int32_t Setup(uint32_t flags, Eva::IEmTaskList* list, uint32_t taskMask, uint32_t taskGroup,
              uint32_t extra) {
    // The order matters: the pass records name canvases by handle, so the canvases must exist
    // first, and the tasks are made by walking the finished table.
    if (const int32_t error = CreateCanvases(flags); error != 0) return error;
    BuildPassList(flags);
    CreatePassTasks(list, taskMask, taskGroup, extra);
    return 0;
}

void Teardown(Eva::IEmTaskList* list) {
    // The tasks go first so that no callback is left to draw into released canvases. If another
    // canvas helper is current, the battle canvases are left alone.
    RemovePassTasks(list);
    if (GetCurrentCanvasHelper() == GetBattleCanvasHelper()) {
        GetBattleCanvasHelper()->Release();
        SetCurrentCanvasHelper(nullptr);
    }
}

// ---- per frame ----

void PrepareView(EmRenderView* view) {
    if (view == nullptr) return;
    EmRenderState* state = view->GetRenderState();
    state->SetSortKeyParts(0, 0, 0, 0);
    // Group 26, for example, has role 0x10: it becomes entry 4, gets its low-resolution states and
    // ends the search. Group 19 has 0x10004: it becomes entry 2 and then gets blend sub-groups.
    // SetupLowRezGroup reads entry 0, so the "Main" row must come before the low-resolution rows.
    for (int32_t g = 0; g < kSortGroupCount; ++g) {
        const uint32_t roles = kGroups[g].roles;
        for (const RoleEntry& entry : kRoleOrder) {
            if ((roles & entry.role) == 0) continue;
            state->SetPassGroup(entry.kind, static_cast<uint32_t>(g));
            if (entry.role == 0x10 || entry.role == 0x20)
                SetupLowRezGroup(view, 0, static_cast<uint32_t>(g));
            break;
        }
        if ((roles & kRoleBlendSubGroups) != 0)
            state->SetupBlendSubGroups(0, static_cast<uint32_t>(g));
    }
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    const Eva::EmVector4 ones{1.0f, 1.0f, 1.0f, 1.0f};
    globals->SetVsSwitch4(0, &ones, 1);
    state->SetDepthFunc(Eva::kEmCompareLessEqual);
    const GraphicsProfile& profile = GraphicsProfile::GetInstance();
    static constexpr int32_t kAnisotropy[5] = {1, 2, 4, 8, 16};
    const int32_t level = profile.GetTextureFilterLevel();
    state->SetTextureFilterOverride(profile.GetTextureFilterSet());
    // A level of 3 gives 8; a level outside the table falls back to 1.
    state->SetAnisotropyLevel(kAnisotropy[level >= 0 && level < 5 ? level : 0]);
    static constexpr int32_t kSoftShadow[5][5] = {
        {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 1, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 1, 1, 1}};
    // A quality outside 0..4 uses row 1, not row 0. Quality 3 uploads the self-shadow flag
    // followed by 0, 1, 1, 1, 0, filling boolean registers 7 to 12.
    const int32_t quality = profile.GetSoftShadowQuality();
    int32_t bools[6] = {profile.GetSelfShadowSupported()};
    for (int i = 0; i < 5; ++i)
        bools[1 + i] = kSoftShadow[quality >= 0 && quality < 5 ? quality : 1][i];
    state->SetPsBoolConstants(7, bools, 6);
}

// Records states at the head and tail of three blend sub-groups, so that what units draw there
// later sorts between the two and picks up the head's blend. The tail switches blending off again.
void SetupLowRezGroup(EmRenderView* view, uint32_t layer, uint32_t group) {
    if (view == nullptr) return;
    EmRenderState* state = view->GetRenderState();
    uint32_t z = 0, w = 0;
    // The depth state current at the call is what the add and subtract tails restore. Their heads
    // keep the depth test as it is but stop depth writes; the alpha sub-group leaves depth
    // untouched.
    state->GetDepthState(&z, &w);
    // The low-resolution buffers keep their destination alpha in every blend sub-group.
    struct Step {
        uint32_t subGroup;
        uint32_t order;
        uint32_t blend;
        bool depth;
        uint32_t zWrite;
    };
    const Step steps[] = {
        {Eva::kEmSubGroupAdd, Eva::kEmOrderHead, 0x02210225u, true, 0},
        {Eva::kEmSubGroupAdd, Eva::kEmOrderTail, Eva::kEmBlendOff, true, w},
        {Eva::kEmSubGroupSubtract, Eva::kEmOrderHead, 0x02650265u, true, 0},
        {Eva::kEmSubGroupSubtract, Eva::kEmOrderTail, Eva::kEmBlendOff, true, w},
        {Eva::kEmSubGroupAlpha, Eva::kEmOrderHead, 0x06210625u, false, 0},
        {Eva::kEmSubGroupAlpha, Eva::kEmOrderTail, Eva::kEmBlendOff, false, 0},
    };
    for (const Step& step : steps) {
        state->SetSortKeyParts(layer, group, step.subGroup, step.order);
        state->SetBlendState(0, step.blend);
        if (step.depth) state->SetDepthState(z, step.zWrite);
    }
    // Returns the sort key to the group in pass entry 0, so that what the caller records next
    // isn't sorted into the last sub-group's tail.
    state->SetSortKeyParts(0, state->GetPassGroup(0), 0, 0);
}

// ---- hooks and switches ----

bool SetPassHook(int32_t slot, PassHook hook) {
    if (slot < 0 || slot >= kPassHookSlots) return false;
    hooks[slot] = hook;
    return true;
}
PassHook GetPassHook(int32_t slot) {
    return slot >= 0 && slot < kPassHookSlots ? hooks[slot] : nullptr;
}
void ClearPassHooks() {
    std::fill(std::begin(hooks), std::end(hooks), nullptr);
}
// An empty slot or one outside the range gives null from GetPassHook, so passes can call this
// without checking first.
void CallPassHook(int32_t slot, EmRenderView* view, PassWork* work) {
    if (PassHook hook = GetPassHook(slot)) hook(view, work);
}

void SetVersatilePassEnable(int32_t value) {
    versatileEnable = value;
}
int32_t IsVersatilePassEnabled() {
    return versatileEnable;
}
int32_t IsFlatShadowEnabled() {
    return kFlatShadowEnable;
}
uint32_t GetGlobalClearColor() {
    return kGlobalClearColor;
}

// The view doesn't depend on the task: with a null task the work area comes back null but the view
// is still returned.
EmRenderView* GetTaskView(Eva::EmTaskHandle* task, PassWork** work) {
    if (work != nullptr)
        *work = task != nullptr ? static_cast<PassWork*>(task->GetWork()) : nullptr;
    return Eva::EmRenderSystem::GetInstance()->GetRenderView();
}

void ResetPassSystemForTesting() {
    table.count = 0;
    // Unlike ClearPassList, this also puts each record back to its member defaults, so nothing
    // from an earlier list shows through.
    for (Pass& p : table.passes) p = Pass{};
    ClearPassHooks();
    versatileEnable = 0;
    storedTaskMask = storedTaskGroup = 0;
}

}  // namespace Prelk::RenderPass
