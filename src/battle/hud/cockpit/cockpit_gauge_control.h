// What the super and zoruv gauges share of their training snapshots: a snapshot records which of
// a gauge's nodes are in the draw list, and a restore attaches or detaches only the nodes whose
// state differs, so a node that stays shown keeps its running action.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "battle/hud/base/hud_sprites.h"

namespace Prelk::Game::Battle::Hud::Cockpit {

class GaugeControl : public Control {
protected:
    GaugeControl(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
        : Control(std::move(factory), drawList, layer), list_(drawList) {}

    bool IsAttached(const NodeHandle& node) const;
    // Brings the node into the list when `saved` is set and it is out, or takes it out when
    // `saved` is clear and it is in.
    void Reattach(const NodeHandle& node, uint32_t saved);

    template <size_t N>
    void SaveAttached(const std::array<NodeHandle, N>& nodes, std::array<uint32_t, N>* out) const {
        for (size_t i = 0; i < N; ++i) (*out)[i] = IsAttached(nodes[i]) ? 1 : 0;
    }
    template <size_t N>
    void RestoreAttached(const std::array<NodeHandle, N>& nodes,
                         const std::array<uint32_t, N>& saved) {
        for (size_t i = 0; i < N; ++i) Reattach(nodes[i], saved[i]);
    }

private:
    DrawList* list_;
};

}  // namespace Prelk::Game::Battle::Hud::Cockpit
