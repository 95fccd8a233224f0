#include "ui/sprite/sprite_callbacks_frame_jump.h"

#include <algorithm>
#include <cstdint>

namespace Prelk::Game::Sprite::Callback {

void FrameJump::OnBind(Eva::EmSpriteActionPlayer* player) {
    Eva::EmSpriteCallbackParams* params = player->GetCallbackParams();
    const int64_t target = static_cast<int64_t>(params->parameters[0]) - 1;
    const int32_t limit = params->parameters[1];
    if (limit > 0) {
        // Counted: after the last jump the counter starts again and the action passes the key
        // once, so the next pass through it jumps again.
        if (params->flags >= static_cast<uint32_t>(limit)) {
            params->flags = 0;
            return;
        }
        ++params->flags;
    }
    // Whole frames in 16.16; a target beyond the clock's range stops at its end.
    const int64_t fixed = std::clamp<int64_t>(target * 65536, INT32_MIN, INT32_MAX);
    player->SetFrameFixed(static_cast<int32_t>(fixed));
}

}  // namespace Prelk::Game::Sprite::Callback
