// The stage unit's side of its objects: the stage base object and the inputs every object's
// update reads, gathered on the main thread before the object jobs run.
#include "battle/action/battle_actor.h"
#include "battle/base/system_link.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/view/camera_unit.h"
#include "battle/world/stage/stage_battle_host.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_unit.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle::Stage {

namespace {
// The fighters' look point, which the spectators' eyes follow.
constexpr int32_t kLookPoint = 3;
}  // namespace

// Keeps the stage unit's base object and the ObjectFrame held by its object manager. The unit owns
// the base object: it is created on first request, registered with the manager as a handle, and
// deleted in ReleaseObjects. PrepareObjectFrame refills the frame's inputs, while SyncObjectBase
// copies just the two base matrices and invalidates transforms. Without a manager both frame
// methods do nothing, and a new base object gets no frame.
Object* Unit::GetOrCreateStageBase() {
    if (stageBase_ != nullptr) return stageBase_;
    stageBase_ = Object::CreateDetached();
    if (stageBase_ == nullptr) return nullptr;
    stageBase_->RemoveFlags(kObjectMergeLight);
    if (objects_ != nullptr) {
        stageBase_->SetFrame(&objects_->GetFrame());
        objects_->RegisterHandle(stageBase_);
    }
    return stageBase_;
}

void Unit::ReleaseObjects() {
    if (objects_ != nullptr) {
        // The handle is withdrawn before the delete below, so the manager isn't left with a
        // pointer to a freed object.
        if (stageBase_ != nullptr) objects_->UnregisterHandle(stageBase_);
        objects_->DestroyAll();
    }
    delete stageBase_;
    stageBase_ = nullptr;
}

void Unit::SyncObjectBase() {
    if (objects_ == nullptr) return;
    ObjectFrame& frame = objects_->GetFrame();
    frame.baseMatrix = baseMatrix_;
    frame.inverseBaseMatrix = inverseBaseMatrix_;
    // Results worked out from the old matrices are stale now, so the base object and the manager's
    // objects are both invalidated after the copy.
    if (stageBase_ != nullptr) stageBase_->InvalidateTransform();
    objects_->InvalidateAll();
}

void Unit::PrepareObjectFrame() {
    if (objects_ == nullptr) return;
    ObjectFrame& frame = objects_->GetFrame();
    ISystem* system = ISystem::GetInstance();
    frame.step = BattleStep();
    frame.frameCount = frameCount_;
    frame.baseMatrix = baseMatrix_;
    frame.inverseBaseMatrix = inverseBaseMatrix_;
    frame.signals = signalPool_;
    frame.comboCount = comboCount_;
    frame.drawMask = static_cast<uint32_t>(drawSwitch_);
    const IBattleHost* host = GetBattleHost();
    // Without a game manager the knockout word isn't read and the flag is false.
    frame.knockOut = host->HasGameManager() && host->GetKnockOutWord() != 0;
    frame.roundWinner = host->GetRoundWinner();
    frame.agglutinateTime = host->HasGameManager() ? host->GetAgglutinateTime() : 0;
    // Cleared ahead of the early return and the optional lookups, so a missing system, actor or
    // camera can't leave the previous frame's targets counted.
    frame.hasCamera = false;
    frame.lookTargetCount = 0;
    if (system == nullptr) return;
    if (const float* origin = system->GetOriginVector()) {
        for (int i = 0; i < 3; ++i) frame.basePosition[i] = origin[i];
        frame.basePosition[3] = 1.0f;
    }
    // Targets are packed rather than indexed by side: if only side 1 yields a point, it goes to
    // lookTargets[0] and the count is 1.
    for (int32_t side = 0; side < kSideCount && frame.lookTargetCount < 2; ++side) {
        const auto* actor = dynamic_cast<const Battle::Actor*>(system->GetActor(side));
        const float* point = actor != nullptr ? actor->GetPartPosition(kLookPoint) : nullptr;
        if (point == nullptr) continue;
        frame.lookTargets[frame.lookTargetCount++] = {point[0], point[1], point[2], 1.0f};
    }
    const auto* camera = dynamic_cast<const Camera::IUnit*>(system->GetUnit(kUnitCamera));
    // With no current camera, cameraEye and cameraTarget keep their old values, so hasCamera must
    // be checked before reading them.
    if (const Eva::EmCamera* current = camera != nullptr ? camera->GetCurrentCamera() : nullptr) {
        frame.hasCamera = true;
        frame.cameraEye = current->GetEye();
        frame.cameraTarget = current->GetTarget();
    }
}

}  // namespace Prelk::Game::Battle::Stage
