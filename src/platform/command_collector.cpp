// Ordered collection and merge of a frame's command arenas.
#include "platform/command_collector.h"

#include <algorithm>

#include "platform/afx_frame_graphics.h"

namespace Prelk::Afx {

void CommandCollector::Submit(CommandArena* arena, int32_t order) {
    if (arena == nullptr) return;
    // After every node of equal or lower order, so equal orders keep their submission order.
    auto at = std::upper_bound(nodes_.begin(), nodes_.end(), order,
                               [](int32_t o, const Node& n) { return o < n.order; });
    nodes_.insert(at, Node{arena, order});
}

std::vector<CommandArena*> CommandCollector::GetOrderedArenas() const {
    std::vector<CommandArena*> arenas;
    FillOrdered(arenas);
    return arenas;
}

void CommandCollector::FillOrdered(std::vector<CommandArena*>& arenas) const {
    arenas.clear();
    arenas.reserve(nodes_.size());
    for (const Node& n : nodes_) arenas.push_back(n.arena);
}

bool CommandCollector::Merge(IFrameGraphics& graphics) {
    // The list of arenas is kept between frames: a steady frame merges without allocating.
    FillOrdered(ordered_);
    const bool merged = graphics.MergeArenas(ordered_);
    nodes_.clear();
    return merged;
}

void CommandCollector::Clear() {
    nodes_.clear();
}

}  // namespace Prelk::Afx
