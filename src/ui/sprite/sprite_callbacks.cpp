/*
 * Builds a fixed table of callback objects and copies it, entry by entry, into the sprite
 * renderer, which afterwards reaches the objects through the stored pointers.
 */
#include "ui/sprite/sprite_callbacks.h"

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_callbacks_filters.h"
#include "ui/sprite/sprite_callbacks_frame_jump.h"
#include "ui/sprite/sprite_callbacks_sounds.h"
#include "ui/sprite/sprite_callbacks_user_text.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk::Game::Sprite {

namespace Callback {

const Registration* GetRegistrations() {
    // The objects keep no state of their own, so one of each serves every player.
    static Stroke stroke;
    static DirBlur dirBlur;
    static RadialBlur radialBlur;
    static TwistBlur twistBlur;
    static GaussianBlur gaussianBlur;
    static SobelEdge sobelEdge;
    static PrewittEdge prewittEdge;
    static Laplacian4Edge laplacian4Edge;
    static Laplacian8Edge laplacian8Edge;
    static FrameJump frameJump;
    static GameSe gameSe;
    static BattleSe battleSe;
    static UserText userText;
    // Registration goes by each row's own index, not its position: frameJump sits in row 9 but is
    // stored at 64. The rows must number kRegistrationCount, since a shorter list would be padded
    // with {0, nullptr} and the loop below would then set entry 0 to null.
    static const Registration rows[kRegistrationCount] = {
        {kStroke, &stroke},
        {kDirBlur, &dirBlur},
        {kRadialBlur, &radialBlur},
        {kTwistBlur, &twistBlur},
        {kGaussianBlur, &gaussianBlur},
        {kSobelEdge, &sobelEdge},
        {kPrewittEdge, &prewittEdge},
        {kLaplacian4Edge, &laplacian4Edge},
        {kLaplacian8Edge, &laplacian8Edge},
        {kFrameJump, &frameJump},
        {kGameSe, &gameSe},
        {kBattleSe, &battleSe},
        {kUserText, &userText},
    };
    return rows;
}

}  // namespace Callback

void RegisterSpriteCallbacks() {
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    const Callback::Registration* rows = Callback::GetRegistrations();
    // Skips an entry only when it already holds this same object; null or any other callback at
    // that index is replaced.
    for (int32_t i = 0; i < Callback::kRegistrationCount; ++i)
        if (renderer->GetCallback(rows[i].index) != rows[i].callback)
            renderer->SetCallback(rows[i].index, rows[i].callback);
}

}  // namespace Prelk::Game::Sprite
