// The game's sprite controls: objects that build node trees from a factory, attach them to a
// shared draw list at their layer, and are started, stopped and updated by the screen that owns
// them; containers of controls; and the free functions that show numbers on digit rows and show
// or hide trees.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/sprite/sprite_draw_list.h"
#include "ui/sprite/sprite_resources.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Sprite {

using FactoryHandle = std::shared_ptr<Factory>;
using DrawListHandle = dtl::shared_ptr<DrawList>;

class IControl {
public:
    virtual ~IControl() = default;
    // Non-zero when the control started.
    virtual uint32_t Start() = 0;
    virtual void Stop() = 0;
    virtual void Update() = 0;
};

// A control: a package, the draw list its nodes go on and the layer mask they go on with.
class Control : public IControl {
public:
    Control(FactoryHandle factory, DrawListHandle drawList, uint32_t layer)
        : factory_(std::move(factory)), drawList_(std::move(drawList)), layer_(layer) {}
    // A list owned elsewhere (a container's or a view's), which must outlive the control.
    Control(FactoryHandle factory, DrawList* drawList, uint32_t layer)
        : Control(std::move(factory), Borrow(drawList), layer) {}
    ~Control() override { started_ = 0; }

    // 1 when the control has a factory and a draw list and was not started yet.
    uint32_t Start() override;
    void Stop() override { started_ = 0; }
    bool IsStarted() const { return started_ != 0; }
    uint32_t GetLayer() const { return layer_; }
    // 0 when not started, else whether every node at the layer has finished.
    bool IsFinished() const;
    DrawListHandle GetDrawListHandle() const { return drawList_; }

protected:
    NodeHandle CreateNode(const char* name) const;
    NodeHandle CreateIndexedNode(const char* name, int32_t index) const;
    PlayerHandle CreatePlayer(const char* action) const;
    // Restarts the node when asked and adds it at the control's layer.
    void AttachNode(Eva::EmSpriteNode* node, bool restart, uint32_t flags);
    void AttachNode(const NodeHandle& node, bool restart, uint32_t flags) {
        AttachSharedNode(node, restart, flags);
    }
    void AttachSharedNode(const NodeHandle& node, bool restart, uint32_t flags);
    void DetachNode(const Eva::EmSpriteNode* node);
    void DetachNode(const NodeHandle& node) { DetachNode(node.get()); }
    void DetachSharedNode(const NodeHandle& node) { DetachNode(node.get()); }
    // Removes every entry sharing a bit with the control's layer.
    void ClearLayer();
    void StopAndClear() {
        ClearLayer();
        Control::Stop();
    }
    const Factory* GetFactory() const { return factory_.get(); }
    const FactoryHandle& GetFactoryHandle() const { return factory_; }
    DrawList* GetDrawList() const { return drawList_.get(); }

private:
    // A handle that leaves the list alone when it goes.
    static DrawListHandle Borrow(DrawList* list) {
        return list != nullptr ? DrawListHandle(list, [](DrawList*) {}) : DrawListHandle();
    }

    FactoryHandle factory_;
    DrawListHandle drawList_;
    uint32_t layer_;
    uint32_t started_ = 0;
};

// A control of one node, attached at start.
class SingleNodeControl : public Control {
public:
    SingleNodeControl(FactoryHandle factory, DrawListHandle drawList, uint32_t layer,
                      const char* name);
    SingleNodeControl(FactoryHandle factory, DrawListHandle drawList, uint32_t layer,
                      const char* name, int32_t index);
    SingleNodeControl(FactoryHandle factory, DrawList* drawList, uint32_t layer, const char* name);
    SingleNodeControl(FactoryHandle factory, DrawList* drawList, uint32_t layer, const char* name,
                      int32_t index);

    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    // Counts updates (up to 65535); while the count is below the start delay the node is held
    // at frame -1, so its action begins one frame after the delay.
    void Update() override;
    const NodeHandle& GetNode() const { return node_; }
    // 0 without a node.
    uint32_t SetFrame(int16_t frame);
    void SetVisible(bool visible);
    // The node's own transform, applied before its action.
    void SetTransform(const Eva::EmSpriteTransform& transform);

    // Owners write it directly.
    uint32_t startDelay = 0;
    uint32_t GetUpdateCount() const { return updateCount_; }

private:
    NodeHandle node_;
    uint32_t updateCount_ = 0;
};

// Controls started, stopped and updated together, in the order they were added. The container
// does not own them unless asked to delete them.
class ControlContainer : public IControl {
public:
    // A new draw list of its own.
    ControlContainer();
    explicit ControlContainer(DrawListHandle drawList);

    // Starts every child even after one fails; 1 only when all started (1 for none).
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void AddChild(IControl* child) { children_.push_back(child); }
    // Deletes every child first when asked, then empties the list.
    void ClearChildren(bool destroy);
    DrawList* GetDrawList() const { return drawList_.get(); }
    DrawListHandle GetDrawListHandle() const { return drawList_; }
    bool IsStarted() const { return started_ != 0; }

protected:
    void MarkStarted() { started_ = 1; }
    void ClearStarted() { started_ = 0; }
    std::vector<IControl*>& Children() { return children_; }

private:
    std::vector<IControl*> children_;
    DrawListHandle drawList_;
    uint32_t started_ = 0;
};

// Shows an unsigned value on the children of a node, units first (the digit sprite shows digit
// d at frame d). Leading positions show 0 or, with hideUnused, are hidden; skipUnused hides the
// unused places first so the number keeps to the first nodes; a prefix node is shown and skipped.
void SetNumber(Eva::EmSpriteNode* node, uint32_t value, int32_t minDigits, int32_t maxDigits,
               bool hideUnused, bool skipUnused, bool hasPrefix);
// Sets or clears the hidden flag on the node and its whole tree.
void SetNodeVisible(Eva::EmSpriteNode* node, bool visible);
// Every player of the tree at that fraction of its action.
void SetTreeFraction(Eva::EmSpriteNode* node, float fraction);

}  // namespace Prelk::Game::Sprite
