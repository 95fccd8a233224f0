/*
 * Plays a sound effect at the moment a key is bound, either directly through the sound layer or
 * through one shared function pointer.
 */
#include "ui/sprite/sprite_callbacks_sounds.h"

#include "sound/sound_manager.h"

namespace Prelk::Game::Sprite {

namespace {
BattleSeHook battleSeHook = nullptr;
}

void SetBattleSeHook(BattleSeHook hook) {
    battleSeHook = hook;
}

BattleSeHook GetBattleSeHook() {
    return battleSeHook;
}

namespace Callback {

void GameSe::OnBind(Eva::EmSpriteActionPlayer* player) {
    const Eva::EmSpriteCallbackParams* params = player->GetCallbackParams();
    Sound::PlayGameSe(params->parameters[0], params->parameters[1] == 1 ? 1 : 0);
}

void BattleSe::OnBind(Eva::EmSpriteActionPlayer* player) {
    // The hook is read at each bind, so changing it affects players that already exist.
    if (battleSeHook != nullptr) battleSeHook(player->GetCallbackParams()->parameters[0]);
}

}  // namespace Callback
}  // namespace Prelk::Game::Sprite
