/*
 * Asks the draw list itself whether a node is in it, so a restore compares the saved state with
 * the list, not with a remembered flag.
 */
#include "battle/hud/cockpit/cockpit_gauge_control.h"

namespace Prelk::Game::Battle::Hud::Cockpit {

bool GaugeControl::IsAttached(const NodeHandle& node) const {
    return node != nullptr && list_ != nullptr && list_->Contains(node.get());
}

void GaugeControl::Reattach(const NodeHandle& node, uint32_t saved) {
    const bool held = IsAttached(node);
    if (saved != 0 && !held)
        AttachNode(node, true, 0);
    else if (saved == 0 && held)
        DetachNode(node);
}

}  // namespace Prelk::Game::Battle::Hud::Cockpit
