// A HUD view's draw passes: the render view the HUD draws into, and the render state's sort key
// held for the passes and given back afterwards, so that what the battle draws next keeps its
// own order.
#pragma once

#include <cstdint>

namespace Prelk::Eva {
class EmRenderView;
}

namespace Prelk::Game::Battle::Hud {

class DrawPassScope {
public:
    // Finds the render view and, when there is one, keeps the current sort key.
    DrawPassScope();
    ~DrawPassScope();
    DrawPassScope(const DrawPassScope&) = delete;
    DrawPassScope& operator=(const DrawPassScope&) = delete;

    // Null when there is no render view: nothing is drawn then.
    Eva::EmRenderView* GetView() const { return view_; }
    // Sorts what follows under the pass key {layer, group, sub-group, order}.
    void Begin(const uint32_t (&key)[4]);

private:
    Eva::EmRenderView* view_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Hud
