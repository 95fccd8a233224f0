// The frame-jump callback: a key that sends its action back to frame p1 - 1, forever (p2 <= 0)
// or p2 times before letting the action pass (the count lives in the player's callback flags).
#pragma once

#include "ui/sprite/sprite_action_player.h"

namespace Prelk::Game::Sprite::Callback {

class FrameJump : public Eva::IEmSpriteActionCallback {
public:
    void OnBind(Eva::EmSpriteActionPlayer* player) override;
};

}  // namespace Prelk::Game::Sprite::Callback
