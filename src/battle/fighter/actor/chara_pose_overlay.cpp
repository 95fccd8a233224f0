/*
 * Draws a fighter's skinned model once more in a given pose, as a stencil-marked ghost. The Actor
 * overload gathers a view of the fighter and a temporary record, then hands both to the record
 * overload, which does the drawing. That one borrows the record and its render state: it saves the
 * sort key and overrides, changes them for the draw, and puts them back before it returns the
 * draw's count.
 */
#include "battle/fighter/actor/chara_pose_overlay.h"

#include <algorithm>
#include <iterator>

#include "battle/base/system_link.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_draw.h"
#include "battle/fighter/body/fighter_rig.h"
#include "render/assets/em_mesh_draw.h"
#include "render/assets/em_model_instance.h"
#include "render/core/em_render_system.h"

namespace Prelk::Game::Battle::Chara {

int32_t DrawPoseOverlay(CharaRenderRecord& r, const FighterDrawView& f, int32_t mode,
                        const Eva::EmPose& pose, float strength, float fadeLevel) {
    // Leaves before the record or the render state is touched, so there is nothing to undo.
    if (!f.drawable || f.skeletalModel == nullptr) return 0;
    // Null when the state cannot record; the stencil calls and the key's application are then
    // skipped, while the key parts are still read and put back.
    Eva::EmRenderState* state =
        r.renderState != nullptr && r.renderState->CanRecord() ? r.renderState : nullptr;
    // The afterimage state: the sort key words kept, the fighter's textures, its waist as the
    // object centre.
    if (r.renderState != nullptr) r.sortKey = r.renderState->GetSortKeyParts();
    const Eva::EmSortKeyParts saved = r.sortKey;
    const void* material = r.materialOverride;
    const void* texture = r.textureOverride;
    r.Note("group 13 afterimage");
    r.textureOverride = f.textureList;
    r.centreSet = true;
    std::copy(f.waist, f.waist + 3, r.objectCentre);
    r.objectCentre[3] = fadeLevel;
    // The ghost marks the stencil as afterimage 0 does.
    if (state != nullptr) {
        state->SetStencilEnable(1);
        // The compare passes everywhere, and the mask limits the write to the low three bits: 250
        // & 7 = 2, so bits 3 and up keep their value.
        state->SetStencilFunc(kPoseOverlayStencilReference, Eva::kEmCompareAlways,
                              kPoseOverlayStencilMask, kPoseOverlayStencilMask);
        state->SetStencilOp(Eva::kEmStencilKeep, Eva::kEmStencilKeep, Eva::kEmStencilReplace);
    }
    // Without afterimage 0 the style is skipped, but the model still draws.
    if (Afterimage* ghost = f.afterimages[0]) ghost->ApplyStyleOfMode(mode, strength);
    r.Note("draw pose overlay");
    const int32_t drawn =
        Eva::EmDrawModelPose(Eva::EmRenderSystem::GetInstance()->GetRenderView(),
                             f.skeletalModel, &pose, &pose, f.skeletalMaterials,
                             f.skeletalTextures, f.colorCurve);
    // Leaving it: the settings reset, the centre cleared, the key the pass drew under put back.
    r.materialOverride = material;
    r.textureOverride = texture;
    r.centreSet = false;
    if (state != nullptr) {
        state->SetStencilEnable(0);
        state->SetStencilOp(Eva::kEmStencilKeep, Eva::kEmStencilKeep, Eva::kEmStencilKeep);
    }
    // A pass that entered under key (0, 20, 3, 9) leaves with it, whatever the draw set; the
    // packed form is rebuilt to agree with the parts.
    r.sortKey = saved;
    r.packedSortKey = Eva::EmPackSortKey(saved);
    if (r.renderState != nullptr) {
        r.renderState->SetSortKeyParts(saved.layer, saved.group, saved.subGroup, saved.order);
        if (state != nullptr) state->ApplySortKey();
    }
    return drawn;
}

int32_t DrawPoseOverlay(const Actor& fighter, int32_t mode, const Eva::EmPose& pose,
                        float strength) {
    const FighterRig* rig = fighter.GetRig();
    if (rig == nullptr) return 0;
    const ActorFields& fields = fighter.Fields();
    FighterDrawView view;
    view.playerIndex = fields.playerIndex;
    view.drawable = fighter.IsDrawable();
    view.textureList = fields.textureList;
    // May be null; the other overload then returns 0.
    view.skeletalModel = rig->GetModel();
    view.skeletalMaterials = fields.modelMaterials;
    view.skeletalTextures = fighter.GetTextureListObject();
    view.colorCurve = fighter.GetColorCurve();
    view.afterimages[0] = fields.afterimages[0];
    view.afterimages[1] = fields.afterimages[1];
    std::copy(std::begin(fields.partPositions[0]), std::end(fields.partPositions[0]), view.waist);
    CharaRenderRecord record;
    record.logging = false;
    record.renderState = Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    const ISystem* system = ISystem::GetInstance();
    // Without a battle system the fade level is 1.
    return DrawPoseOverlay(record, view, mode, pose, strength,
                           system != nullptr ? system->GetFadeLevel() : 1.0f);
}

}  // namespace Prelk::Game::Battle::Chara
