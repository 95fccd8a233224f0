/*
 * Passes an afterimage's questions to the live fighter and the battle system at the moment they
 * are asked, so a change to the fighter shows in the next answer. The mode, time scale,
 * drawability and material answers go straight through, while the pose answer chooses between two
 * kinds of model. The fighter pointer is borrowed, so the fighter must outlive its source.
 * CanSideVibrate stands apart and needs no source.
 */
#include "battle/fighter/actor/afterimage_fighter.h"

#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/body/vibration.h"

namespace Prelk::Game::Battle::Chara {

const Action::Actor* FighterAfterimageSource::GetActionActor() const {
    return fighter_;
}
int32_t FighterAfterimageSource::GetTimeScale() const {
    return fighter_->Fields().timeScale;
}
int32_t FighterAfterimageSource::GetSideTimeScale() const {
    return ISystem::GetInstance()->GetSideTimeScale(fighter_->GetPlayerIndex());
}
bool FighterAfterimageSource::IsAfterimageModeActive() const {
    return fighter_->IsAfterimageModeActive();
}
bool FighterAfterimageSource::IsAfterimageModeWithFlagC() const {
    return fighter_->IsAfterimageModeWithFlagC();
}
bool FighterAfterimageSource::IsAfterimageModeEnabled() const {
    return fighter_->IsAfterimageModeEnabled();
}
bool FighterAfterimageSource::IsDrawable() const {
    return fighter_->IsDrawable();
}
AfterimagePoseView FighterAfterimageSource::GetModelPose() const {
    AfterimagePoseView view;
    // A skeletal model wins over the record pose. Its view points into the current pose and copies
    // nothing, so it is good only as long as that storage is.
    if (const Eva::EmModel* model = fighter_->GetSkeletalModel()) {
        const Eva::EmPose* pose = model->GetCurrentPose();
        view.matrixCount = model->GetBoneCount();
        // Without mesh words the count drops to 0, so it never promises entries behind a null
        // pointer.
        view.visibilityCount = pose->GetMeshWords() != nullptr ? model->GetMeshCount() : 0;
        view.matrices = pose->GetBones() != nullptr ? &pose->GetBones()[0].m[0][0] : nullptr;
        view.visibility = pose->GetMeshWords();
        view.present = true;
        return view;
    }
    const Eva::EmRecordPose* pose = fighter_->GetModelPose();
    return pose != nullptr ? ViewRecordPose(*pose, &recordVisibility_) : view;
}
const Eva::EmMaterialSet* FighterAfterimageSource::GetModelMaterials() const {
    return fighter_->GetModelMaterials();
}

int32_t FighterAfterimageSource::GetDrawCount() const {
    const auto* unit = CachedCast<const Unit>(ISystem::GetInstance()->GetUnit(kUnitChara));
    return unit != nullptr ? unit->GetDrawCount() : 0;
}

void FighterAfterimageSource::StopActorEffects(const Action::Actor* actor) {
    auto* vfx = CachedCast<IEffectSignalTarget>(ISystem::GetInstance()->GetUnit(kUnitVfx));
    if (vfx != nullptr) vfx->StopActorEffects(actor, -1);
}

bool CanSideVibrate(int32_t side) {
    const ISystem* system = ISystem::GetInstance();
    const BattleRule* rule = system->GetRule();
    // A battle without a rule counts as replay mode 0.
    const int32_t replayMode = rule != nullptr ? rule->ReplayMode : 0;
    return IsVibrationOutputAllowed(system->GetModeSetting(0), replayMode,
                                    ISystem::IsInGroup(system->GetLocalSides(), side));
}

}  // namespace Prelk::Game::Battle::Chara
