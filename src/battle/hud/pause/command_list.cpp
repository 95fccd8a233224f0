// The command list, least form.
#include "battle/hud/pause/command_list.h"

namespace Prelk::Game::Pause {

void CommandList::Load(int32_t fighter) {
    Unload();
    fighter_ = fighter;
    loaded_ = true;
}

void CommandList::Open(int32_t player, PauseMenuObserver* observer) {
    if (!loaded_) return;
    player_ = player;
    observer_ = observer;
    open_ = true;
}

void CommandList::Update(bool hasInput) {
    if (!open_ || !hasInput) return;
    open_ = false;
    if (observer_ == nullptr) return;
    observer_->Notify(kNotifyOpenFighterSelect, 0);
    observer_->Notify(kNotifyCommandListClosed, 0);
}

void CommandList::Unload() {
    open_ = false;
    loaded_ = false;
}

}  // namespace Prelk::Game::Pause
