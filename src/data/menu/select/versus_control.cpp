// The versus screen, least form.
#include "data/menu/select/versus_control.h"

#include "data/menu/menu_resources.h"

namespace Prelk::GameEvents::Versus {

Control::Control(Game::Menu::SoundPlayer* sound, Game::Menu::ICharacter* portraits)
    : sound_(sound), portraits_(portraits) {}

void Control::Load(uint32_t flags) {
    flags_ = flags;
    if (sound_ != nullptr && !loaded_) sound_->Acquire();
    loaded_ = true;
}

bool Control::IsReady() const {
    return loaded_ && (sound_ == nullptr || sound_->IsLoaded());
}

void Control::SetupPlayers(const MatchInfo& info) {
    info_ = info;
    progress_ = kProgressSkippable;
}

void Control::Update() {
    if (stopped_ || progress_ == kProgressFinished) return;
    if (++updates_ >= kScreenFrames) progress_ = kProgressFinished;
}

void Control::Unload() {
    if (loaded_ && sound_ != nullptr) sound_->Release();
    loaded_ = false;
}

}  // namespace Prelk::GameEvents::Versus
