// The battle's render-parameter store. Least form: only its committed state; the staged and
// live parameter blocks, their stage-script setters and the shadow-map blocks are left out.
#pragma once

namespace Prelk::Game::Battle::RenderParam {

// Makes the staged parameters live (the battle start).
void Commit();
// Back to the defaults, not committed.
void Reset();
bool IsCommitted();
// Hands the live rim light and ambient occlusion to the renderer (every battle render frame).
void ApplyRimLight();
void ApplyAmbientOcclusion();

}  // namespace Prelk::Game::Battle::RenderParam
