// The fighter's camera animation reaching the battle camera: once a frame, in the unit job, after
// the fighter's root transform is placed for the frame.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/body/motion_blend.h"
#include "battle/view/camera_unit.h"
#include "render/assets/em_animation.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Bit 3 of an animation record's flags.
constexpr int32_t kAnimationMirrorBit = 1 << 3;

// The fighter's time step: its side's time scale times its own (16.16), without the floor
// the freeze rules give GetTimeStep, so two fighters compare what they really run at.
int32_t ScaledStep(const ISystem& system, const ActorFields& f) {
    const int64_t step = int64_t{system.GetSideTimeScale(f.playerIndex)} * f.timeScale / kFixedOne;
    return static_cast<int32_t>(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX));
}

}  // namespace

void Actor::PlayCameraAnimationStep() {
    const ActorFields& f = fields_;
    if (f.frameCameraAnimator == nullptr) return;
    ISystem* system = ISystem::GetInstance();
    const Actor* opponent = GetOpponent();
    const bool opponentPlays =
        opponent != nullptr && opponent->fields_.frameCameraAnimator != nullptr;
    const int32_t opponentScale = opponent != nullptr ? opponent->fields_.timeScale : 0;
    const int32_t opponentStep = opponent != nullptr ? ScaledStep(*system, opponent->fields_) : 0;
    if (!ShouldPlayCameraAnimation(true, opponentPlays, opponentScale, opponentStep,
                                   ScaledStep(*system, f)))
        return;
    auto* camera = CachedCast<Camera::IUnit>(system->GetUnit(kUnitCamera));
    if (camera == nullptr) return;
    Eva::EmMatrix world;
    std::memcpy(world.m, f.charaWorldMatrix, sizeof world.m);
    // The key of the clip's frame as the camera node reads it.
    f.frameCameraAnimator->Evaluate();
    // Bit 3 of the camera record mirrors the animation the other way: the camera turns it for
    // the other side.
    const int32_t facing = (f.members.cameraFlags & kAnimationMirrorBit) != 0 ? 1 - GetFacing()
                                                                              : GetFacing();
    camera->PlayCameraAnimation(f.frameCameraAnimator, world, facing,
                                f.members.cameraAnimationWeight);
}

}  // namespace Prelk::Game::Battle::Chara
