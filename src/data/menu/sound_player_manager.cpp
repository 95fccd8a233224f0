// The menu sounds of the whole run.
#include "data/menu/sound_player_manager.h"

#include "data/menu/network_sound_players.h"

namespace Prelk::Game::Menu {

// Owns the menu music and the five sound players, drives them in Update and gives their uses back
// in ReleaseAll. The array order here has to match the index constants that callers pass to
// GetPlayer.
SoundPlayerManager::SoundPlayerManager()
    : bgm_(std::make_unique<MenuBgm>()),
      players_{std::make_unique<SelectVsSoundPlayer>(0), std::make_unique<SelectVsSoundPlayer>(1),
               std::make_unique<GameEvents::Network::LobbySoundPlayer>(),
               std::make_unique<GameEvents::Network::ReplayChannel::SoundPlayer>(),
               std::make_unique<GameEvents::Network::TeamBattleSoundPlayer>()} {}

SoundPlayerManager::~SoundPlayerManager() {
    ReleaseAll();
    bgm_.reset();
    for (std::unique_ptr<SoundPlayer>& player : players_) player.reset();
}

void SoundPlayerManager::Update() {
    bgm_->Update();
    for (std::unique_ptr<SoundPlayer>& player : players_) player->Update();
    ++updates_;
}

void SoundPlayerManager::ReleaseAll() {
    bgm_->Unload();
    // Not forced, so a shared player with two uses and no fade pending stays loaded with one left.
    // When the destructor makes this call, deleting the player then frees its sheets.
    for (std::unique_ptr<SoundPlayer>& player : players_) player->Release(false);
    released_ = true;
}

SoundPlayer* SoundPlayerManager::GetPlayer(int32_t index) {
    return index >= 0 && index < kPlayers ? players_[index].get() : nullptr;
}

}  // namespace Prelk::Game::Menu
