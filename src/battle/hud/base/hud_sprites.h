// The HUD's sprite controls over the engine's sprite nodes: a layer-masked draw list that
// updates and draws node trees, controls that create their nodes from a package by name and
// attach them at their layer bit, a container of controls, and the number and visibility
// helpers. The game's general sprite controls are not built yet; these keep their operations
// and names so the HUD's controls read the same once they are.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Prelk::Eva {
class EmRenderView;
class EmSpriteActionPlayer;
class EmSpriteLayout;
class EmSpriteNode;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::Game::Sprite {
class Factory;
}

namespace Prelk::Game::Battle::Hud {

// Shared handles that give the node or player back to the renderer's pool with the last copy.
using NodeHandle = std::shared_ptr<Eva::EmSpriteNode>;
using PlayerHandle = std::shared_ptr<Eva::EmSpriteActionPlayer>;
NodeHandle MakeNodeHandle(Eva::EmSpriteNode* node);
PlayerHandle MakePlayerHandle(Eva::EmSpriteActionPlayer* player);

// A package's checked layout and textures; null while the package is not ready.
const Eva::EmSpriteLayout* GetLayout(const Sprite::Factory* factory);
Eva::EmTextureList* GetTextures(const Sprite::Factory* factory);
// A tree built for the named node; empty when the name is unknown or the pool is empty.
NodeHandle CreateNode(const Sprite::Factory* factory, const char* name);
// The tree of the named node's child number `index` (a side's variant of an indexed node).
NodeHandle CreateIndexedNode(const Sprite::Factory* factory, const char* name, int32_t index);
// A stand-alone player of the named action.
PlayerHandle CreatePlayer(const Sprite::Factory* factory, const char* action);

// Selection of entries by layer: 0 shares a bit, 1 all bits inside the mask, 2 equal, 3 every.
inline constexpr int32_t kLayerShares = 0;
// Entry flags: 0x1 drop the entry once its node has finished (one-shot).
inline constexpr uint32_t kEntryOneShot = 0x1;
inline constexpr uint32_t kEntryUnique = 0x2;
// Sort kinds of Render: 1 by depth key, largest first.
inline constexpr int32_t kSortByDepth = 1;

class DrawList {
public:
    // Entries and the draw queue are sized once: a frame's work never allocates.
    static constexpr uint32_t kMaxEntries = 160;
    static constexpr uint32_t kMaxQueue = 256;

    DrawList();
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // Appends at the tail; ignored for a null node or a full list.
    void Add(const NodeHandle& node, uint32_t layer, uint32_t flags);
    void Remove(const Eva::EmSpriteNode* node);
    void RemoveLayer(uint32_t mask, int32_t mode);
    void Update(uint32_t mask, int32_t mode);
    // Collects the visible players of the matching trees, sorts them and draws them in one
    // sprite pass on the view.
    void Render(Eva::EmRenderView* view, uint32_t mask, int32_t mode, int32_t sortKind);
    // Gives the matching trees that shader program for the kind.
    void SetShader(int32_t index, int32_t kind, uint32_t mask, int32_t mode);
    bool IsFinished(uint32_t mask, int32_t mode) const;
    bool Contains(const Eva::EmSpriteNode* node) const;
    uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
    // The players the last Render drew, in drawing order (tests decode frames with them).
    uint32_t GetDrawnCount() const { return drawn_; }

private:
    struct Entry {
        NodeHandle node;
        uint32_t layer = 0;
        uint32_t flags = 0;
    };
    static bool Matches(uint32_t layer, uint32_t mask, int32_t mode);
    void Collect(Eva::EmSpriteNode* node);
    void SortByDepth();

    std::vector<Entry> entries_;
    std::array<Eva::EmSpriteActionPlayer*, kMaxQueue> queue_{};
    std::array<Eva::EmSpriteActionPlayer*, kMaxQueue> scratch_{};
    uint32_t queued_ = 0;
    uint32_t drawn_ = 0;
};

class IControl {
public:
    virtual ~IControl() = default;
    // Non-zero when the control started.
    virtual uint32_t Start() = 0;
    virtual void Stop() = 0;
    virtual void Update() = 0;
};

// A control: a package, the view's draw list and the layer bit its nodes draw under.
class Control : public IControl {
public:
    Control(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
        : factory_(std::move(factory)), drawList_(drawList), layer_(layer) {}

    uint32_t Start() override;
    void Stop() override { started_ = false; }
    bool IsStarted() const { return started_; }
    uint32_t GetLayer() const { return layer_; }

protected:
    NodeHandle CreateNode(const char* name) const;
    NodeHandle CreateIndexedNode(const char* name, int32_t index) const;
    PlayerHandle CreatePlayer(const char* action) const;
    // Restarts the node when asked and adds it at the control's layer.
    void AttachNode(const NodeHandle& node, bool restart, uint32_t flags);
    void DetachNode(const NodeHandle& node);
    // Removes every entry of the control's layer.
    void ClearLayer();
    // The cockpit's common stop: the layer cleared, then not started.
    void StopAndClear() {
        ClearLayer();
        Control::Stop();
    }
    const Sprite::Factory* GetFactory() const { return factory_.get(); }

private:
    std::shared_ptr<Sprite::Factory> factory_;
    DrawList* drawList_;
    uint32_t layer_;
    bool started_ = false;
};

// A control of one node, attached at start.
class SingleNodeControl : public Control {
public:
    SingleNodeControl(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
                      const char* name);
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override {}
    const NodeHandle& GetNode() const { return node_; }

private:
    NodeHandle node_;
};

// Controls started, stopped and updated together, in the order they were added.
class ControlContainer : public IControl {
public:
    ControlContainer() { children_.reserve(64); }
    // Starts every child even after one fails; 1 only when all started.
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void AddChild(IControl* child) { children_.push_back(child); }
    DrawList* GetDrawList() { return &drawList_; }
    bool IsStarted() const { return started_; }

protected:
    void MarkStarted() { started_ = true; }
    void ClearStarted() { started_ = false; }

private:
    std::vector<IControl*> children_;
    DrawList drawList_;
    bool started_ = false;
};

// Shows an unsigned value on the children of a node, units first (see the sprite digits: the
// glyph of digit d is frame d). Leading positions show 0 or, with hideUnused, are hidden;
// skipUnused hides them first so the number keeps to the first places.
void SetNumber(Eva::EmSpriteNode* node, uint32_t value, int32_t minDigits, int32_t maxDigits,
               bool hideUnused, bool skipUnused, bool hasPrefix);
// Sets or clears the hidden flag on the node and its whole tree.
void SetNodeVisible(Eva::EmSpriteNode* node, bool visible);
// Every player of the tree at that fraction of its action.
void SetTreeFraction(Eva::EmSpriteNode* node, float fraction);

}  // namespace Prelk::Game::Battle::Hud
