// A fighter drawn once more in a pose held from an earlier frame: the visual effects' pose
// overlays ask for it with the overlay's mode, the held pose and the overlay's strength. It is
// the fighter's afterimage pass for one given pose: afterimage 0 takes the style of the mode with
// the strength, the stencil marks the ghost (reference 250, mask 7) and the skinned model is drawn
// with the held pose, which also stands for its previous pose, so the ghost leaves no motion blur.
#pragma once

#include <cstdint>

namespace Prelk::Eva {
class EmPose;
}

namespace Prelk::Game::Battle::Chara {

class Actor;
struct CharaRenderRecord;
struct FighterDrawView;

inline constexpr uint32_t kPoseOverlayStencilReference = 250;
inline constexpr uint32_t kPoseOverlayStencilMask = 7;

// Nothing for a fighter that is not drawable or has no skinned model, or for a pose made for
// another model. `fadeLevel` is the battle's fade level, the object centre's fourth component.
// The triangle lists drawn.
int32_t DrawPoseOverlay(CharaRenderRecord& r, const FighterDrawView& f, int32_t mode,
                        const Eva::EmPose& pose, float strength, float fadeLevel);
// The same for a fighter of the running battle, recorded into the render view's state.
int32_t DrawPoseOverlay(const Actor& fighter, int32_t mode, const Eva::EmPose& pose,
                        float strength);

}  // namespace Prelk::Game::Battle::Chara
