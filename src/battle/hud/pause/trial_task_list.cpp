// The trial task list, least form.
#include "battle/hud/pause/trial_task_list.h"

namespace Prelk::Game::Pause {

void TrialTaskList::Load(const TrialFile* trial) {
    Unload();
    trial_ = trial;
    loaded_ = true;
}

void TrialTaskList::Open(int32_t player, PauseMenuObserver* observer) {
    if (!loaded_) return;
    player_ = player;
    observer_ = observer;
    open_ = true;
}

void TrialTaskList::Reshow() {
    open_ = loaded_;
}

void TrialTaskList::Update(bool hasInput) {
    if (!open_ || !hasInput) return;
    open_ = false;
    if (observer_ == nullptr) return;
    observer_->Notify(kNotifyTaskListClosed, 0);
    observer_->Notify(kNotifyContinue, 0);
}

void TrialTaskList::Unload() {
    open_ = false;
    loaded_ = false;
    trial_ = nullptr;
}

}  // namespace Prelk::Game::Pause
