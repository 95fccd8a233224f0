// Stage unit (least form).
#include "battle/world/stage_unit.h"

#include <algorithm>

#include "battle/battle_setup.h"
#include "battle/stage/stage_loader.h"
#include "battle/world/stage_lens_flare.h"
#include "battle/world/stage_texture_pool.h"

namespace Prelk::Game::Battle {

namespace {
// Publishes the running stage unit through one atomic pointer and ties the unit's texture pool,
// lens flare and archive view to the loader's build for its stage. Init creates both helpers and
// then publishes the unit; BindResources takes the archive's address and size without copying the
// bytes. Terminate, which the destructor also runs, ends the build before it frees the helpers.
std::atomic<Stage::Unit*>& RunningStageUnit() {
    static std::atomic<Stage::Unit*> unit{nullptr};
    return unit;
}
}  // namespace

Stage::Unit* GetStageUnit() {
    return RunningStageUnit().load(std::memory_order_acquire);
}

namespace Stage {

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
    // Makes a repeated call do nothing, so the destructor may follow an explicit Terminate.
    if (texturePool_ == nullptr && lensFlare_ == nullptr) return;
    // The build writes into the pool and the flare on the resource thread: it must be gone first.
    Loader::GetInstance()->EndBuild(stage_);
    Loader::GetInstance()->WaitIdle(stage_);
    Unit* self = this;
    // Withdraws the pointer only while it still names this unit; if a newer unit has stored itself
    // since, that one stays published.
    RunningStageUnit().compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    delete texturePool_;
    texturePool_ = nullptr;
    if (lensFlare_ != nullptr) lensFlare_->Delete();
    lensFlare_ = nullptr;
    pack_ = nullptr;
    packSize_ = 0;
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
