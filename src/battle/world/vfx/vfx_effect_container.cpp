// What the effect containers share outside the template: sort groups, default materials and
// owner indices.
#include "battle/world/vfx/vfx_effect_container.h"

#include "render/assets/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::Vfx {

// A null record counts as blend kind 0, so it ends in group 24 like a kind outside 1 to 3.
uint32_t ChooseObjectGroup(const EffectRecord* record) {
    const int32_t blend = record != nullptr ? record->BlendKind : 0;
    if (blend == 1) return kGroupBgVfx;
    if (blend == 2) {
        // Raised while choosing, so merely asking for a kind 2 record's group changes render
        // state.
        RenderPass::SetEffectFlags(2);
        return kGroupAfterVfx;
    }
    if (blend == 3) return kGroupVfxBg;
    return kGroupVfx;
}

uint32_t ChooseEffectGroup(const EffectRecord* record, const Eva::EmMaterialSet* materials) {
    const int32_t blend = record != nullptr ? record->BlendKind : 0;
    // Kinds 1 to 3 decide before any material is read. The record cannot be null here, since null
    // gave kind 0.
    if (blend >= 1 && blend <= 3) return ChooseObjectGroup(record);
    const Eva::EmMaterial* first = materials != nullptr ? materials->GetMaterial(0) : nullptr;
    // Tested before the smoke flag, so a first material with both flags gets 26, not 27.
    if (first != nullptr && first->flags.Has(Eva::EmMaterialFlags::kLowRez)) return kGroupLowRez;
    if (first != nullptr && first->flags.Has(Eva::EmMaterialFlags::kLowRezSmoke))
        return kGroupLowRezSmoke;
    return kGroupVfx;
}

Eva::EmMaterialSet* MakeDefaultMaterials(const char* program) {
    Eva::EmMaterialSet* set = Eva::EmMaterialSet::Create();
    if (set != nullptr) set->AddMaterial("", program);
    return set;
}

int32_t EffectOwnerIndex(const BattleSetup& setup, uint32_t resourceId, int32_t resourcePlayer) {
    const uint32_t bank = GetIdBank(resourceId);
    if (bank == kBankStage) return setup.Block.Stage;
    // The range check guards the Players index: player 1 reads Players[1].Fighter, while -1 or
    // kSideCount gives -1 without touching the array.
    if (bank == kBankFighter)
        return resourcePlayer >= 0 && resourcePlayer < static_cast<int32_t>(kSideCount)
                   ? setup.Players[resourcePlayer].Fighter
                   : -1;
    return 0;
}

}  // namespace Prelk::Game::Battle::Vfx
