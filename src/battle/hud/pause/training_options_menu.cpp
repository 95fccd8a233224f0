// The training options, least form.
#include "battle/hud/pause/training_options_menu.h"

namespace Prelk::Game::Pause {

void TrainingOptionsMenu::Load() {
    Unload();
    loaded_ = true;
}

void TrainingOptionsMenu::Open(int32_t player, PauseMenuObserver* observer) {
    if (!loaded_) return;
    player_ = player;
    observer_ = observer;
    open_ = true;
}

void TrainingOptionsMenu::Update(bool hasInput) {
    if (!open_ || !hasInput) return;
    open_ = false;
    if (observer_ == nullptr) return;
    observer_->Notify(kNotifyBackToMenu, 0);
    observer_->Notify(kNotifyTrainingOptionsClosed, 0);
}

void TrainingOptionsMenu::Close() {
    open_ = false;
}

void TrainingOptionsMenu::Unload() {
    open_ = false;
    loaded_ = false;
}

void TrainingOptionsMenu::EnableItem(int32_t index, bool enabled) {
    if (index >= 0 && index < kItemCount) enabled_[index] = enabled;
}

void TrainingOptionsMenu::HideItem(int32_t index, bool hidden) {
    if (index >= 0 && index < kItemCount) hidden_[index] = hidden;
}

bool TrainingOptionsMenu::IsItemEnabled(int32_t index) const {
    return index >= 0 && index < kItemCount && enabled_[index];
}

bool TrainingOptionsMenu::IsItemHidden(int32_t index) const {
    return index >= 0 && index < kItemCount && hidden_[index];
}

}  // namespace Prelk::Game::Pause
