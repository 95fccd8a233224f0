// Stage unit (least form).
#include "battle/world/stage/stage_unit.h"

#include <algorithm>

#include "battle/base/battle_setup.h"
#include "battle/base/flow_state.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/view/light_unit.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_loader.h"
#include "battle/world/stage/stage_texture_pool.h"
#include "engine/em_task.h"

namespace Prelk::Game::Battle {

namespace {
std::atomic<Stage::Unit*>& RunningStageUnit() {
    static std::atomic<Stage::Unit*> unit{nullptr};
    return unit;
}
}  // namespace

Stage::Unit* GetStageUnit() {
    return RunningStageUnit().load(std::memory_order_acquire);
}

namespace Stage {

namespace {
constexpr uint32_t kStageTaskPriority = 0x4000000;
constexpr uint32_t kStageTaskGroup = 0x100;
constexpr uint32_t kStageUpdateFlags = 0x101;
constexpr uint32_t kStageKillFlags = 0x100;
}  // namespace

Unit::Unit() {
    EmMatrixIdentity(baseMatrix_);
    EmMatrixIdentity(inverseBaseMatrix_);
}

Unit::~Unit() {
    Terminate();
}

void Unit::Init(const BattleSetup& setup) {
    stage_ = setup.Block.Stage;
    if (texturePool_ == nullptr) texturePool_ = TexturePool::Create();
    if (lensFlare_ == nullptr) lensFlare_ = LensFlare::Create();
    RunningStageUnit().store(this, std::memory_order_release);
}

void Unit::BindResources(const BattleSetup&) {
    size_t size = 0;
    const uint8_t* pack = Loader::GetInstance()->GetArchive(&size, stage_);
    SetStagePack(pack, size);
}

bool Unit::IsReady() {
    return Loader::GetInstance()->IsSettled(stage_);
}

void Unit::Terminate() {
    if (texturePool_ == nullptr && lensFlare_ == nullptr) return;
    // The build writes into the pool and the flare on the resource thread: it must be gone first.
    Loader::GetInstance()->EndBuild(stage_);
    Loader::GetInstance()->WaitIdle(stage_);
    Unit* self = this;
    RunningStageUnit().compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    delete texturePool_;
    texturePool_ = nullptr;
    if (lensFlare_ != nullptr) lensFlare_->Delete();
    lensFlare_ = nullptr;
    pack_ = nullptr;
    packSize_ = 0;
}

void Unit::RecomputeBaseTransform() {
    // The flat stage sits at the origin unturned, so its base matrix stays the identity.
    EmMatrixIdentity(baseMatrix_);
    EmMatrixInverse(inverseBaseMatrix_, baseMatrix_);
    if (Light::Unit* lights = Light::GetLightUnit()) lights->SetStageMatrix(baseMatrix_);
}

void Unit::RegisterTasks() {
    RecomputeBaseTransform();
    ISystem* system = ISystem::GetInstance();
    if (Eva::EmTaskList* list = system != nullptr ? system->GetTaskList(0) : nullptr) {
        Eva::EmTaskHandle handle;
        list->AddTask(&handle, kStageTaskPriority, kStageTaskGroup, kStageUpdateFlags);
        if (!handle.IsNull()) {
            handle.SetName("STAGE MAIN");
            handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, &Unit::Update));
        }
    }
}

void Unit::UnregisterTasks() {
    ISystem* system = ISystem::GetInstance();
    if (Eva::EmTaskList* list = system != nullptr ? system->GetTaskList(0) : nullptr)
        list->KillTasks(kStageTaskGroup, kStageKillFlags, 0);
}

void Unit::Update(Eva::EmTaskHandle*) {
    ISystem* system = ISystem::GetInstance();
    const float step =
        system != nullptr ? static_cast<float>(system->GetFrameStep()) / 65536.0f : 1.0f;
    ++frameCount_;
    battleFrame_ += step;
    roundFrame_ += step;
    // Hit marks and the floor hit describe one frame.
    collisions_.ClearHits();
    floorHit_.store(0, std::memory_order_relaxed);
}

void Unit::Receive(const Message& message) {
    if (message.GetKind() != kMessageFlow) return;
    const int32_t state = static_cast<const FlowMessage&>(message).GetState();
    if (state == kFlowNextRound) {
        roundFrame_ = 0.0f;
        frameCount_ = 0;
    }
    if (state == kFlowRestart) {
        battleFrame_ = 0.0f;
        frameCount_ = 0;
    }
}

void Unit::SetStagePack(const uint8_t* data, size_t size) {
    pack_ = data;
    packSize_ = data != nullptr ? size : 0;
}

void Unit::SetLensFlarePosition(const float position[4]) {
    std::copy(position, position + 4, lensFlarePosition_);
}

}  // namespace Stage
}  // namespace Prelk::Game::Battle
