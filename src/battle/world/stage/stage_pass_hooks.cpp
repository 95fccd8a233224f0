// The stage's render-pass hooks. Each looks the running stage unit up and does nothing without
// it, so a pass run after the stage has gone draws no stage.
#include "battle/world/stage/stage_pass_hooks.h"

#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/view/camera_unit.h"
#include "battle/view/render_param.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_unit.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_view_culling.h"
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
// The shadow-map block of the background shadow, and the light camera it goes to.
constexpr int32_t kBackgroundShadowBlock = 1;
constexpr uint32_t kShadowMapCamera = 1;
// The draw switch's bit for the lens flare.
constexpr int32_t kDrawSwitchLensFlare = 1;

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

// The background shadow's casters draw with shadow-map block 1's two matrices as the view's
// shadow-map light camera.
void LoadBackgroundShadow(Eva::EmRenderView* view) {
    Eva::EmMatrix lightView, lightProjection;
    lightView.SetIdentity();
    lightProjection.SetIdentity();
    RenderParam::GetShadowMapMatrices(kBackgroundShadowBlock, &lightView, &lightProjection);
    view->GetShaderGlobals()->SetLightCamera(kShadowMapCamera, &lightView, &lightProjection,
                                             nullptr);
}

void BgShadowBase(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    LoadBackgroundShadow(view);
    unit->DrawObjects(kKindShadow, kDrawAll, kLayerBase);
}

void BgShadowGallery(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    LoadBackgroundShadow(view);
    unit->DrawObjects(kKindShadow, kDrawAll, kLayersGalleryObject);
}

// The culling record from the camera matrices the shader globals hold.
void LoadCulling(Eva::EmRenderView* view) {
    const Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    Eva::EmSetViewCulling(view, globals->view, globals->projection);
}

// The static stage gives no motion of its own to the velocity pass: it draws from the battle
// camera with the previous frame's matrices equal to the current ones.
void BlurCharaObject(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    ISystem* system = ISystem::GetInstance();
    const auto* cameras =
        system != nullptr ? CachedCast<const Camera::IUnit>(system->GetUnit(kUnitCamera)) : nullptr;
    if (Eva::EmCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr) {
        camera->RebuildIfDirty();
        Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
        Eva::EmMatrix identity;
        identity.SetIdentity();
        globals->SetWorld(identity);
        globals->SetView(camera->GetView());
        globals->SetProjection(camera->GetProjection());
        globals->savedView = camera->GetView();
        globals->savedProjection2 = camera->GetProjection();
    }
    LoadCulling(view);
    unit->DrawObjects(kKindVelocity, kDrawAll, kAllLayers);
}

void LensFlare(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view) || unit->GetLensFlare() == nullptr) return;
    if ((unit->GetDrawSwitch() & kDrawSwitchLensFlare) == 0) return;
    ISystem* system = ISystem::GetInstance();
    const auto* cameras =
        system != nullptr ? CachedCast<const Camera::IUnit>(system->GetUnit(kUnitCamera)) : nullptr;
    const Eva::EmCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    if (camera == nullptr) return;
    unit->GetLensFlare()->Draw(view, camera);
}

void StageMrt2nd(Eva::EmRenderView* view, RenderPass::PassWork*) {
    Unit* unit = GetStageUnit();
    if (unit == nullptr || !Recording(view)) return;
    if (!unit->IsFullQuality() || unit->GetDrawSwitch() == 0) return;
    view->viewFlags &= ~kViewFlagMrt2nd;
    // The depth fade as the stage's render left it, switched on for these draws only.
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    globals->SetFadeColor(1, nullptr, nullptr, nullptr, 1);
    globals->SetFadeRange(1, nullptr, nullptr, 1);
    LoadCulling(view);
    RenderParam::ApplyHemiLight(1, nullptr);
    unit->DrawMainObjects();
    globals->SetFadeColor(0, nullptr, nullptr, nullptr, 1);
    globals->SetFadeRange(0, nullptr, nullptr, 1);
    view->viewFlags &= ~Eva::kEmViewFrustumValid;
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
