// A HUD view made of sprite controls: what its sub-unit asks of it (start, stop, a frame's update
// and render) goes to the control container's own steps and to the view's Render. Each view still
// says which of its words are the four display masks.
#pragma once

#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_view.h"

namespace Prelk::Game::Battle::Hud {

class ControlView : public ControlContainer, public IHudView {
public:
    virtual void Render() = 0;

    bool StartView() override { return Start() != 0; }
    void StopView() override { Stop(); }
    void UpdateView() override { Update(); }
    void RenderView() override { Render(); }
};

}  // namespace Prelk::Game::Battle::Hud
