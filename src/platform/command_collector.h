// The arenas submitted for one frame, kept in ascending order (equal orders in submission order),
// merged into one arena before the frame is drawn.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk::Afx {

class CommandArena;
class IFrameGraphics;

class CommandCollector {
public:
    // Null arenas are ignored.
    void Submit(CommandArena* arena, int32_t order);
    // Merges the submitted arenas through the graphics port, then forgets them. False when no
    // merged arena came out of it.
    bool Merge(IFrameGraphics& graphics);
    void Clear();
    int32_t GetCount() const { return static_cast<int32_t>(nodes_.size()); }
    // The submitted arenas in merge order.
    std::vector<CommandArena*> GetOrderedArenas() const;

private:
    void FillOrdered(std::vector<CommandArena*>& arenas) const;

    struct Node {
        CommandArena* arena;
        int32_t order;
    };
    std::vector<Node> nodes_;
    std::vector<CommandArena*> ordered_;
};

}  // namespace Prelk::Afx
