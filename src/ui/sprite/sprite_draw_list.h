// Sprite draw lists: many node trees updated and drawn together. Entries come from the sprite
// renderer's entry pool and carry a layer mask, a start delay and flags; every operation picks
// entries by mask in one of four modes. Render collects the visible players into the renderer's
// draw queue, sorts them and draws runs of equal draw state as one triangle strip.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/dtl_pointers.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk::Eva {
class EmRenderView;
class EmSpriteActionPlayer;
class EmSpriteNode;
struct EmSpriteDrawState;
}  // namespace Prelk::Eva

namespace Prelk::Eva {

// Entry selection by layer mask.
enum EmSpriteLayerMatch : int32_t {
    kEmSpriteLayerShares = 0,  // the entry's layer shares a bit with the mask
    kEmSpriteLayerInside = 1,  // every bit of the entry's layer lies in the mask
    kEmSpriteLayerEquals = 2,  // the layer equals the mask
    kEmSpriteLayerEvery = 3,   // every entry
};
// Entry flags.
inline constexpr uint32_t kEmSpriteEntryOneShot = 0x1;  // removed once its node has finished
inline constexpr uint32_t kEmSpriteEntryUnique = 0x2;   // a node already present is not added
// Render sort kinds; any other kind keeps the collection order.
inline constexpr int32_t kEmSpriteSortDepthLargest = 1;
inline constexpr int32_t kEmSpriteSortDepthSmallest = 2;
inline constexpr int32_t kEmSpriteSortTexture = 3;
// A strip of n quads: the first quad's four vertices, then per further quad the previous vertex
// and the quad's first vertex repeated (two degenerate triangles) and its four vertices.
inline constexpr uint32_t EmSpriteStripVertices(uint32_t quads) {
    return quads == 0 ? 0 : 6 * quads - 2;
}
inline constexpr uint32_t EmSpriteStripPrimitives(uint32_t quads) {
    return quads == 0 ? 0 : 6 * quads - 4;
}

bool EmSpriteLayerMatches(uint32_t layer, uint32_t mask, int32_t mode);

// The draw list interface, in the order of its operations.
class IEmSpriteDrawList {
public:
    // Deletes the list.
    virtual void Release() = 0;
    // False when nothing was added: a null node, flag 0x2 with the node present, or no entry
    // left in the pool.
    virtual bool Add(EmSpriteNode* node, uint32_t layer, uint32_t flags, float delayFrames) = 0;
    virtual void RemoveLayer(uint32_t mask, int32_t mode) = 0;
    virtual void Remove(const EmSpriteNode* node) = 0;
    virtual void Restart(uint32_t mask, int32_t mode) = 0;
    virtual void Update(uint32_t mask, int32_t mode) = 0;
    virtual void Render(EmRenderView* view, uint32_t mask, int32_t mode, int32_t sortKind) = 0;
    virtual void SetShaderByName(const char* name, int32_t kind, uint32_t mask, int32_t mode) = 0;
    virtual void SetShader(int32_t index, int32_t kind, uint32_t mask, int32_t mode) = 0;
    virtual void AdvanceFixed(int32_t amount, uint32_t mask, int32_t mode) = 0;
    virtual void AdvanceFrames(int16_t frames, uint32_t mask, int32_t mode) = 0;
    virtual void AdvanceFraction(float fraction, uint32_t mask, int32_t mode) = 0;
    virtual void AdvanceFloat(float frames, uint32_t mask, int32_t mode) = 0;
    virtual void SetFrameFixed(int32_t frame, uint32_t mask, int32_t mode) = 0;
    virtual void SetFrameFrames(int16_t frame, uint32_t mask, int32_t mode) = 0;
    virtual void SetFrameFraction(float fraction, uint32_t mask, int32_t mode) = 0;
    virtual void SetFrameFloat(float frame, uint32_t mask, int32_t mode) = 0;
    virtual void SetSpeedFixed(int32_t speed, uint32_t mask, int32_t mode) = 0;
    virtual void SetSpeedFrames(int16_t speed, uint32_t mask, int32_t mode) = 0;
    virtual void SetDuration(int16_t frames, uint32_t mask, int32_t mode) = 0;
    virtual void SetSpeedFloat(float speed, uint32_t mask, int32_t mode) = 0;
    // True when every matching node has finished, and when none matches.
    virtual bool IsFinished(uint32_t mask, int32_t mode) const = 0;
    virtual void SetFlag(uint32_t bits, bool on, uint32_t mask, int32_t mode) = 0;
    virtual bool Contains(const EmSpriteNode* node) const = 0;
    virtual uint32_t GetCount() const = 0;
    // Removes every entry and gives both sentinels back to the pool.
    virtual ~IEmSpriteDrawList() = default;
};

// A new empty list on the heap; null when the heap refuses.
IEmSpriteDrawList* CreateSpriteDrawList();

// Draws the queued players on the view in one sprite pass: callback players alone between their
// callback's OnBeginDraw and OnEndDraw, every other run of equal draw state as one strip. Only
// the states that differ from the previous draw are set.
void EmSpriteFlushPlayers(EmRenderView* view, EmSpriteActionPlayer* const* players,
                          uint32_t count);
// Stable merge sort of the queue by kind (1, 2, 3) through the scratch array.
void EmSpriteSortPlayers(EmSpriteActionPlayer** players, EmSpriteActionPlayer** scratch,
                         uint32_t count, int32_t sortKind);

}  // namespace Prelk::Eva

namespace Prelk::Game::Sprite {

// Gives a pooled sprite object back to its pool, and deletes a draw list. A node or player
// whose pool has gone (the renderer finalised) is left alone.
struct ReleasePooled {
    void operator()(Eva::EmSpriteNode* node) const;
    void operator()(Eva::EmSpriteActionPlayer* player) const;
    void operator()(Eva::IEmSpriteDrawList* list) const;
};

using NodeHandle = dtl::shared_ptr<Eva::EmSpriteNode>;
using PlayerHandle = dtl::shared_ptr<Eva::EmSpriteActionPlayer>;
// Empty for null.
NodeHandle MakeNodeHandle(Eva::EmSpriteNode* node);
PlayerHandle MakePlayerHandle(Eva::EmSpriteActionPlayer* player);

class DrawList final : public Eva::IEmSpriteDrawList {
public:
    // Entries and the queue come from the renderer: a frame's work never allocates.
    static constexpr uint32_t kMaxEntries = 256;
    static constexpr uint32_t kMaxQueue = 256;

    // Takes both sentinels from the renderer's entry pool; while the renderer has none to give
    // (not initialised yet) the list takes them on its first Add.
    DrawList();
    ~DrawList() override;
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    void Release() override;
    bool Add(Eva::EmSpriteNode* node, uint32_t layer, uint32_t flags, float delayFrames) override;
    // The list also holds the handle, so the node stays alive while it has an entry.
    bool Add(const NodeHandle& node, uint32_t layer, uint32_t flags, float delayFrames = 0.0f);
    void RemoveLayer(uint32_t mask, int32_t mode) override;
    void Remove(const Eva::EmSpriteNode* node) override;
    void Restart(uint32_t mask, int32_t mode) override;
    void Update(uint32_t mask, int32_t mode) override;
    void Render(Eva::EmRenderView* view, uint32_t mask, int32_t mode, int32_t sortKind) override;
    void SetShaderByName(const char* name, int32_t kind, uint32_t mask, int32_t mode) override;
    void SetShader(int32_t index, int32_t kind, uint32_t mask, int32_t mode) override;
    void AdvanceFixed(int32_t amount, uint32_t mask, int32_t mode) override;
    void AdvanceFrames(int16_t frames, uint32_t mask, int32_t mode) override;
    void AdvanceFraction(float fraction, uint32_t mask, int32_t mode) override;
    void AdvanceFloat(float frames, uint32_t mask, int32_t mode) override;
    void SetFrameFixed(int32_t frame, uint32_t mask, int32_t mode) override;
    void SetFrameFrames(int16_t frame, uint32_t mask, int32_t mode) override;
    void SetFrameFraction(float fraction, uint32_t mask, int32_t mode) override;
    void SetFrameFloat(float frame, uint32_t mask, int32_t mode) override;
    void SetSpeedFixed(int32_t speed, uint32_t mask, int32_t mode) override;
    void SetSpeedFrames(int16_t speed, uint32_t mask, int32_t mode) override;
    void SetDuration(int16_t frames, uint32_t mask, int32_t mode) override;
    void SetSpeedFloat(float speed, uint32_t mask, int32_t mode) override;
    bool IsFinished(uint32_t mask, int32_t mode) const override;
    void SetFlag(uint32_t bits, bool on, uint32_t mask, int32_t mode) override;
    bool Contains(const Eva::EmSpriteNode* node) const override;
    uint32_t GetCount() const override { return count_; }

    // Players the last Render collected (at most the queue's capacity) and those it had to leave
    // out because the queue was full.
    uint32_t GetDrawnCount() const { return drawn_; }
    uint32_t GetDroppedCount() const { return dropped_; }

private:
    // False without sentinels; forgets entries whose pool the renderer has since rebuilt.
    bool Ready() const;
    bool AcquireSentinels();
    void Unlink(Eva::EmSpriteDrawEntry* entry);
    template <typename F>
    void ForEach(uint32_t mask, int32_t mode, F&& f) const;
    void Collect(Eva::EmSpriteNode* node, Eva::EmSpriteDrawQueue& queue, bool siblings);

    Eva::EmSpriteDrawEntry* head_ = nullptr;
    Eva::EmSpriteDrawEntry* tail_ = nullptr;
    uint32_t generation_ = 0;
    uint32_t count_ = 0;
    uint32_t drawn_ = 0;
    uint32_t dropped_ = 0;
    // Handles of nodes added by handle, by the entry's pool position.
    std::vector<NodeHandle> holds_;
};

// A new list held by a handle that releases it; empty when it cannot be made.
dtl::shared_ptr<DrawList> CreateDrawList();

}  // namespace Prelk::Game::Sprite
