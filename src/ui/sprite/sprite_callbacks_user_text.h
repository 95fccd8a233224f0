// The user-text callback: cuts the quad out of the user-text texture (the render passes' canvas
// 0, where typeset user texts are drawn). The owner of the player writes the text's texel
// rectangle x0, y0, x1, y1 into the four callback words from the flags on; the bind sizes the
// quad to it and maps its texture coordinates, the draw samples the canvas linearly.
#pragma once

#include <cstdint>

#include "ui/sprite/sprite_action_player.h"

namespace Prelk::Game::Sprite::Callback {

class UserText : public Eva::IEmSpriteActionCallback {
public:
    void OnBind(Eva::EmSpriteActionPlayer* player) override;
    void OnBeginDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) override;
    void OnEndDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) override;
};

// The rectangle the user-text callback reads from a player's callback block.
struct UserTextRect {
    int32_t x0, y0, x1, y1;
};
UserTextRect GetUserTextRect(const Eva::EmSpriteCallbackParams& params);

}  // namespace Prelk::Game::Sprite::Callback
