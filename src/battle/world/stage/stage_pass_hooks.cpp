// The stage's render-pass hooks. Each looks the running stage unit up and does nothing without
// it, so a pass run after the stage has gone draws no stage.
#include "battle/world/stage/stage_pass_hooks.h"

#include "battle/view/render_param.h"
#include "battle/world/stage/stage_unit.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/passes/render_pass.h"

namespace Prelk::Game::Battle::Stage {

namespace {

// Pass kinds of DrawObjects.
constexpr int32_t kKindShadow = 1;
constexpr int32_t kKindReflect = 2;
constexpr int32_t kKindReflectSecond = 3;
constexpr int32_t kKindVelocity = 4;
constexpr uint32_t kDrawAll = 0x80000007u;
constexpr uint32_t kAllLayers = 15;
// The shadow casters: the base layer alone, then the gallery and object layers.
constexpr uint32_t kLayerBase = 1;
constexpr uint32_t kLayersGalleryObject = 6;
// The view flag the second-MRT pass clears while the stage draws in it.
constexpr uint32_t kViewFlagMrt2nd = 0x80;

bool Recording(Eva::EmRenderView* view) {
    return view != nullptr && view->GetRenderState()->CanRecord();
}

void BgReflect(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    unit->ApplyFog(globals);
    unit->DrawObjects(kKindReflect, kDrawAll, kAllLayers);
    globals->SetFog(0, nullptr, nullptr, nullptr, nullptr, 1);
}

void ReflectSecond(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    unit->DrawObjects(kKindReflectSecond, kDrawAll, kAllLayers);
}

// The shadow-map matrices of the background shadow have no place in the view's shader globals
// yet: only the casters' draw is here.
void BgShadowBase(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    unit->DrawObjects(kKindShadow, kDrawAll, kLayerBase);
}

void BgShadowGallery(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    unit->DrawObjects(kKindShadow, kDrawAll, kLayersGalleryObject);
}

void BlurCharaObject(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    unit->DrawObjects(kKindVelocity, kDrawAll, kAllLayers);
}

void LensFlare(Eva::EmRenderView*, RenderPass::PassWork*) {
    // The lens flare has no drawing of its own yet; the hook holds its slot.
}

void StageMrt2nd(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    if (!unit->IsFullQuality() || unit->GetDrawSwitch() == 0) return;
    view->viewFlags &= ~kViewFlagMrt2nd;
    RenderParam::ApplyHemiLight(1, nullptr);
    unit->DrawMainObjects();
    RenderParam::ApplyHemiLight(0, nullptr);
    view->viewFlags |= kViewFlagMrt2nd;
}

constexpr RenderPass::PassHook kHooks[7] = {&BgReflect,       &ReflectSecond,   &BgShadowBase,
                                            &BgShadowGallery, &BlurCharaObject, &LensFlare,
                                            &StageMrt2nd};

}  // namespace

void InstallStagePassHooks() {
    for (int i = 0; i < 7; ++i) RenderPass::SetPassHook(kStagePassHookSlots[i], kHooks[i]);
}

void RemoveStagePassHooks() {
    for (int32_t slot : kStagePassHookSlots) RenderPass::SetPassHook(slot, nullptr);
}

bool IsStagePassHookInstalled(int32_t slot) {
    for (int i = 0; i < 7; ++i)
        if (kStagePassHookSlots[i] == slot) return RenderPass::GetPassHook(slot) == kHooks[i];
    return false;
}

}  // namespace Prelk::Game::Battle::Stage
