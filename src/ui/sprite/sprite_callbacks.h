// The game's sprite callbacks: the thirteen singletons layouts select by table index (image
// filters, a frame jump, two sound triggers and the user-text cut-out) and their registration
// in the sprite renderer's callback table.
#pragma once

#include <cstdint>

namespace Prelk::Eva {
class IEmSpriteActionCallback;
}

namespace Prelk::Game::Sprite {

namespace Callback {
// Table indices, as layout authors write them in callback keys.
inline constexpr int32_t kStroke = 0;
inline constexpr int32_t kDirBlur = 1;
inline constexpr int32_t kRadialBlur = 2;
inline constexpr int32_t kTwistBlur = 3;
inline constexpr int32_t kGaussianBlur = 4;
inline constexpr int32_t kSobelEdge = 5;
inline constexpr int32_t kPrewittEdge = 6;
inline constexpr int32_t kLaplacian4Edge = 7;
inline constexpr int32_t kLaplacian8Edge = 8;
inline constexpr int32_t kFrameJump = 64;
inline constexpr int32_t kGameSe = 127;
inline constexpr int32_t kBattleSe = 128;
inline constexpr int32_t kUserText = 129;

struct Registration {
    int32_t index;
    Eva::IEmSpriteActionCallback* callback;
};
inline constexpr int32_t kRegistrationCount = 13;
// The table rows in index order, each singleton built on first use and kept to exit.
const Registration* GetRegistrations();
}  // namespace Callback

// Stores every singleton in the sprite renderer's table. What is already there is left alone, so
// a second call changes nothing, while a renderer initialised again (which clears its table) is
// filled again. Call it after the renderer's Initialize.
void RegisterSpriteCallbacks();

}  // namespace Prelk::Game::Sprite
