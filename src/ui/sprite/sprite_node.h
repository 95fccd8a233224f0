// Sprite node trees: the nodes a layout describes, built from the renderer's node pool, each
// playing at most one action and handing its transform to its children; and node sets, every
// root of a layout with its nodes reachable by name or number.
#pragma once

#include <cstdint>

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Eva {

class EmRenderView;
class EmTextureList;

// Node flags (the record's value at build and at every restart; other bits are kept).
inline constexpr uint32_t kEmSpriteAnchorLeft = 0x100;
inline constexpr uint32_t kEmSpriteAnchorRight = 0x200;
inline constexpr uint32_t kEmSpriteAnchorTop = 0x400;
inline constexpr uint32_t kEmSpriteAnchorBottom = 0x800;
inline constexpr uint32_t kEmSpriteHidden = 0x10000;
inline constexpr uint32_t kEmSpriteExplicitTransform = 0x20000;

class EmSpriteNode {
public:
    EmSpriteNode() = default;
    EmSpriteNode(const EmSpriteNode&) = delete;
    EmSpriteNode& operator=(const EmSpriteNode&) = delete;

    // Releases the player and the children, then returns the node to the pool.
    virtual void Release();
    // A copy of the whole subtree; null when the pool cannot supply it (what was made goes back).
    virtual EmSpriteNode* Clone() const;
    virtual void Restart();
    virtual void Update();
    // BeginSprite, every visible quad of the tree depth-first, EndSprite.
    virtual void Draw(EmRenderView* view);
    virtual int32_t GetChildCount() const;
    virtual EmSpriteNode* GetChild(int32_t position);
    virtual const EmSpriteNode* GetChild(int32_t position) const;
    virtual EmSpriteNode* GetChildByName(const char* name);
    virtual const EmSpriteNode* GetChildByName(const char* name) const;
    // Depth-first; a child is compared before its own children.
    virtual EmSpriteNode* FindDescendant(const char* name);
    virtual const EmSpriteNode* FindDescendant(const char* name) const;
    virtual EmSpriteNode* GetNextSibling() { return next_; }
    virtual const EmSpriteNode* GetNextSibling() const { return next_; }
    virtual EmSpriteNode* GetParent() { return parent_; }
    virtual const EmSpriteNode* GetParent() const { return parent_; }
    virtual EmSpriteActionPlayer* GetPlayer() { return player_; }
    virtual const EmSpriteActionPlayer* GetPlayer() const { return player_; }
    virtual EmSpriteTransform* GetTransform() { return &transform_; }
    virtual const EmSpriteTransform* GetTransform() const { return &transform_; }
    // Points into the record: 32 characters, maybe without a NUL.
    virtual const char* GetName() const;
    virtual const EmSpriteLayout* GetLayout() const { return layout_; }
    virtual uint32_t GetRecord() const { return record_; }
    virtual void SetTextureList(EmTextureList* textures);
    virtual void SetShaderByName(const char* name, int32_t kind);
    virtual void SetShader(int32_t index, int32_t kind);
    virtual void AdvanceFixed(int32_t amount);
    virtual void AdvanceFrames(int16_t frames);
    virtual void AdvanceFraction(float fraction);
    virtual void AdvanceFloat(float frames);
    virtual void SetFrameFixed(int32_t frame);
    virtual void SetFrameFrames(int16_t frame);
    virtual void SetFrameFraction(float fraction);
    virtual void SetFrameFloat(float frame);
    virtual void SetSpeedFixed(int32_t speed);
    virtual void SetSpeedFrames(int16_t speed);
    virtual void SetDuration(int16_t frames);
    virtual void SetSpeedFloat(float speed);
    // The player (if any) and every child report finished.
    virtual bool IsFinished() const;
    virtual uint32_t GetFlags() const { return flags_; }
    virtual void SetFlag(uint32_t bits, bool on);
    virtual void SetFlagBits(uint32_t bits) { flags_ |= bits; }
    virtual void ClearFlagBits(uint32_t bits) { flags_ &= ~bits; }
    virtual ~EmSpriteNode() = default;

    // Builds this node for node number n: 0, or -3 for a number outside the table or when a
    // player or child cannot be made (what was made is released).
    int32_t Build(const EmSpriteLayout* layout, int32_t number, EmTextureList* textures);
    // Records every visible quad of the tree, depth-first, on a view already in a sprite pass;
    // *previous is the draw state last recorded (null before the first).
    void DrawTree(EmRenderView* view, const EmSpriteDrawState** previous);
    // The player control flags of every player in the tree.
    void SetPlayerControl(uint32_t bits, bool on);

private:
    void ReleaseContents();
    template <typename F>
    void ForEachPlayer(F&& f);

    const EmSpriteLayout* layout_ = nullptr;
    uint32_t record_ = 0;  // node record offset
    uint32_t flags_ = 0;
    EmSpriteNode* child_ = nullptr;
    EmSpriteNode* next_ = nullptr;
    EmSpriteNode* parent_ = nullptr;
    EmSpriteActionPlayer* player_ = nullptr;
    EmSpriteTransform transform_;
};

class EmSpriteNodeSet {
public:
    // Releases every root, frees the array and deletes the set.
    virtual void Release();
    virtual void Restart();
    // Null when unknown or not built.
    virtual EmSpriteNode* GetNodeByName(const char* name);
    virtual const EmSpriteNode* GetNodeByName(const char* name) const;
    virtual EmSpriteNode* GetNode(int32_t number);
    virtual const EmSpriteNode* GetNode(int32_t number) const;
    virtual int32_t GetNodeNumber(const char* name) const;
    virtual uint32_t GetRootCount() const { return rootCount_; }
    virtual uint32_t GetNodeCount() const { return nodeCount_; }
    virtual const EmSpriteLayout* GetLayout() const { return layout_; }
    // Sets or clears player control bits in every root's tree.
    virtual void SetPlayerControl(uint32_t bits, bool on);
    virtual ~EmSpriteNodeSet();

    // Updates every root in order; draws every root's tree in one sprite pass.
    void Update();
    void Draw(EmRenderView* view);

private:
    friend EmSpriteNodeSet* CreateSpriteNodeSet(const EmSpriteLayout*, EmTextureList*);
    EmSpriteNodeSet() = default;
    void Register(EmSpriteNode* node);

    const EmSpriteLayout* layout_ = nullptr;
    EmSpriteNode** nodes_ = nullptr;
    uint32_t rootCount_ = 0;
    uint32_t nodeCount_ = 0;
};

// A node from the renderer's pool built for that number; null when the pool is empty or the
// build fails.
EmSpriteNode* CreateSpriteNode(const EmSpriteLayout* layout, int32_t number,
                               EmTextureList* textures);
EmSpriteNode* CreateSpriteNodeByName(const EmSpriteLayout* layout, const char* name,
                                     EmTextureList* textures);
// Every root built; null when a root cannot be built (what was made is released).
EmSpriteNodeSet* CreateSpriteNodeSet(const EmSpriteLayout* layout, EmTextureList* textures);

}  // namespace Prelk::Eva
