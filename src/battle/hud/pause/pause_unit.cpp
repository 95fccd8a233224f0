// The pause unit.
#include "battle/hud/pause/pause_unit.h"

#include <iterator>

#include "battle/base/battle_setup.h"
#include "battle/base/system_link.h"
#include "battle/hud/pause/pause_menu_manager.h"

namespace Prelk::Game::Battle::Pause {

// Carries a pause from the battle to the scene's menu manager and the decision back. Init stores
// the manager, Open starts its menu and clears the last result, and the task added by
// RegisterTasks runs PollResult, which keeps the first decision as translated by MapManagerResult.
// That result stays readable until Close or the next Open.
int32_t MapManagerResult(int32_t managerResult) {
    // A restart is 6, not 5: the battle never gets 5 from the pause.
    static constexpr int32_t kCodes[] = {kResultResume,  kResultExit,      kResultCharacterChange,
                                         kResultRestart, kResultNextTrial, kResultNextRound,
                                         kResultPreviousRound};
    if (managerResult < 0 || managerResult >= static_cast<int32_t>(std::size(kCodes)))
        return kResultNone;
    return kCodes[managerResult];
}

void Unit::Init(const BattleSetup& setup) {
    manager_ = setup.Block.PauseMenu;
}

void Unit::RegisterTasks() {
    ISystem* system = ISystem::GetInstance();
    Eva::EmTaskList* list = system != nullptr ? system->GetTaskList(0) : nullptr;
    if (list == nullptr) return;
    list->AddTask(&task_, kPauseTaskPriority, kPauseTaskGroup, kPauseTaskFlags);
    // Without a task there is nothing to name or bind, and no frame step would poll the manager.
    if (task_.IsNull()) return;
    task_.SetName("PAUSE");
    task_.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, &Unit::PollResult));
}

void Unit::UnregisterTasks() {
    Close();
    task_.Kill();
    task_.Clear();
}

void Unit::Terminate() {
    manager_ = nullptr;
}

void Unit::Open(int32_t player, int32_t mode) {
    if (manager_ == nullptr) {
        // Nothing can hold the battle: it goes on at once.
        result_ = kResultResume;
        return;
    }
    manager_->Open(player, mode);
    result_ = kResultNone;
    open_ = 1;
}

void Unit::Close() {
    // The manager is told even if no menu was opened, since UnregisterTasks comes through here
    // unconditionally.
    if (manager_ != nullptr) manager_->Close();
    open_ = 0;
    result_ = kResultNone;
}

bool Unit::IsFullScreen() {
    return manager_ != nullptr && manager_->IsFullScreen();
}

void Unit::PollResult(Eva::EmTaskHandle*) {
    // Once decided, the manager is not asked again until the next Open.
    if (manager_ == nullptr || open_ != 1 || result_ != kResultNone) return;
    // A manager answer outside 0..6 maps to kResultNone, so the unit stays undecided and asks
    // again on the next run.
    result_ = MapManagerResult(manager_->GetResult());
}

}  // namespace Prelk::Game::Battle::Pause
