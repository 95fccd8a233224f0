// The sound callbacks: a bound key plays sound-effect cue p1, GameSe on the game sound manager's
// SE players, BattleSe through the running battle. Sound keys are one-frame step keys, since a
// cue plays every time its key is bound.
#pragma once

#include <cstdint>

#include "ui/sprite/sprite_action_player.h"

namespace Prelk::Game::Sprite {

// How the battle plays one of its sound-effect cues. The battle lies above the sprite layer, so
// it installs this while a battle runs and removes it (null) when the battle ends; without a
// hook a battle sound key plays nothing.
using BattleSeHook = void (*)(int32_t cue);
void SetBattleSeHook(BattleSeHook hook);
BattleSeHook GetBattleSeHook();

namespace Callback {

// p2 = 1 plays on game SE player 1, any other value on player 0.
class GameSe : public Eva::IEmSpriteActionCallback {
public:
    void OnBind(Eva::EmSpriteActionPlayer* player) override;
};

class BattleSe : public Eva::IEmSpriteActionCallback {
public:
    void OnBind(Eva::EmSpriteActionPlayer* player) override;
};

}  // namespace Callback
}  // namespace Prelk::Game::Sprite
