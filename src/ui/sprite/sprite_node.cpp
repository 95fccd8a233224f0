/*
 * Builds trees of pooled sprite nodes from a layout's records and updates, draws, copies and
 * releases them. A node has an optional action player and a linked list of children, and most work
 * is a walk that handles the node first and its children after it. Build, Restart and Update open
 * a level on the transform stack, visit the children inside it and pop it, so a node's transform
 * reaches its subtree but not its siblings. A node set owns the root trees and finds their nodes
 * by record number. Layouts are held by pointer and must outlive the nodes.
 */
#include "ui/sprite/sprite_node.h"

#include <cstring>
#include <new>

#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk::Eva {

namespace {

EmSpritePool<EmSpriteNode>& Pool() {
    return EmSpriteRenderer::GetInstance()->GetNodePool();
}

bool SameName(const char* a, const char* b) {
    return b != nullptr && std::strncmp(a, b, kEmSpriteNameLength) == 0;
}

}  // namespace

// ---- creation ----

EmSpriteNode* CreateSpriteNode(const EmSpriteLayout* layout, int32_t number,
                               EmTextureList* textures) {
    if (layout == nullptr) return nullptr;
    EmSpriteNode* node = Pool().New();
    if (node == nullptr) return nullptr;
    if (node->Build(layout, number, textures) != 0) {
        node->Release();
        return nullptr;
    }
    return node;
}

EmSpriteNode* CreateSpriteNodeByName(const EmSpriteLayout* layout, const char* name,
                                     EmTextureList* textures) {
    return CreateSpriteNode(layout, EmSpriteLayout::FindNode(layout, name), textures);
}

// Returns 0, or -3 on failure. The arguments are tested before ReleaseContents, so a bad call
// leaves an already built node as it was.
int32_t EmSpriteNode::Build(const EmSpriteLayout* layout, int32_t number, EmTextureList* textures) {
    if (layout == nullptr || number < 0 || static_cast<uint32_t>(number) >= layout->GetNodeCount())
        return -3;
    ReleaseContents();
    layout_ = layout;
    record_ = layout->NodeOffset(number);
    const EmSpriteNodeRecord record = layout->NodeAt(record_);
    flags_ = record.flags;
    parent_ = next_ = nullptr;
    transform_.Reset();
    // Every path from here must reach the matching Pop, which is why failures set ok instead of
    // returning. The children are built inside this level, below this node's first transform step.
    EmSpriteTransform::PushCopy(nullptr);
    bool ok = true;
    if (record.action != 0) {
        const int32_t action = static_cast<int32_t>(layout->ActionAt(record.action).number);
        player_ = CreateSpriteActionPlayer(layout, action, textures);
        if (player_ != nullptr)
            player_->ApplyTransformStep();
        else
            ok = false;
    }
    EmSpriteNode* last = nullptr;
    // Offset 0 ends the list. CreateSpriteNode calls Build for the child, which makes the child's
    // own subtree in the same way.
    for (uint32_t link = record.firstChild; ok && link != 0;
         link = layout->NodeAt(link).nextSibling) {
        // A child that cannot be made fails the whole build, which then gives back what it made.
        EmSpriteNode* child =
            CreateSpriteNode(layout, static_cast<int32_t>(layout->NodeAt(link).number), textures);
        if (child == nullptr) {
            ok = false;
            break;
        }
        // Linked only now, because the child's Build clears its parent_ and next_. Each child
        // joins the list before the next is made, so a later failure releases it too.
        child->parent_ = this;
        (last != nullptr ? last->next_ : child_) = child;
        last = child;
    }
    EmSpriteTransform::Pop();
    if (!ok) {
        ReleaseContents();
        return -3;
    }
    return 0;
}

void EmSpriteNode::ReleaseContents() {
    if (player_ != nullptr) player_->Release();
    player_ = nullptr;
    for (EmSpriteNode* child = child_; child != nullptr;) {
        // Read before the release, since a node back in the pool may no longer hold its links.
        EmSpriteNode* next = child->next_;
        child->Release();
        child = next;
    }
    child_ = nullptr;
}

void EmSpriteNode::Release() {
    // A node already given back is left alone: returning it twice would hand it to two owners.
    if (!Pool().IsInUse(this)) return;
    // The node is not taken off its parent's list here, so a child should be released through its
    // parent.
    ReleaseContents();
    Pool().Delete(this);
}

// Copies the subtree with its current flags, transforms and players instead of building it anew
// from the layout. The original's own parent and sibling links are not copied.
EmSpriteNode* EmSpriteNode::Clone() const {
    EmSpriteNode* copy = Pool().New();
    if (copy == nullptr) return nullptr;
    copy->layout_ = layout_;
    copy->record_ = record_;
    copy->flags_ = flags_;
    copy->transform_ = transform_;
    if (player_ != nullptr) {
        copy->player_ = player_->Clone();
        if (copy->player_ == nullptr) {
            copy->Release();
            return nullptr;
        }
    }
    EmSpriteNode* last = nullptr;
    for (const EmSpriteNode* child = child_; child != nullptr; child = child->next_) {
        EmSpriteNode* made = child->Clone();
        if (made == nullptr) {
            // The children cloned so far already hang on copy, so releasing it returns them as
            // well.
            copy->Release();
            return nullptr;
        }
        made->parent_ = copy;
        (last != nullptr ? last->next_ : copy->child_) = made;
        last = made;
    }
    return copy;
}

// ---- per frame ----

void EmSpriteNode::Restart() {
    // Goes back to the state in the record, so flags changed by SetFlag and values put into
    // transform_ are dropped. A node that was never built has no record to read.
    if (layout_ == nullptr) return;
    flags_ = layout_->NodeAt(record_).flags;
    transform_.Reset();
    EmSpriteTransform::PushCopy(nullptr);
    if (player_ != nullptr) {
        player_->Start();
        player_->ApplyTransformStep();
    }
    for (EmSpriteNode* child = child_; child != nullptr; child = child->next_) child->Restart();
    EmSpriteTransform::Pop();
}

// Does not look at the hidden flag, so a hidden node's action keeps advancing and its transform
// still reaches the children.
void EmSpriteNode::Update() {
    EmSpriteTransform::PushCopy(nullptr);
    EmSpriteTransform* top = EmSpriteTransform::GetTop();
    // Values in transform_ take effect here only while this flag is set.
    if ((flags_ & kEmSpriteExplicitTransform) != 0) {
        top->Translate(transform_.x, transform_.y, transform_.z);
        top->ScaleRotate(transform_.scaleX, transform_.scaleY, transform_.rotation,
                         transform_.childScaleX, transform_.childScaleY);
        top->Colorize(transform_.multiply, transform_.addColor);
        top->flags |= transform_.flags;
    }
    const EmSpriteAnchors& anchors = EmSpriteRenderer::GetInstance()->GetAnchors();
    // Set anew for each node, so an anchor is not inherited from the parent. Left wins when left
    // and right are both set, and neither gives the centre; top and bottom work alike.
    top->anchorX = (flags_ & kEmSpriteAnchorLeft) != 0    ? anchors.left
                   : (flags_ & kEmSpriteAnchorRight) != 0 ? anchors.right
                                                          : anchors.centerX;
    top->anchorY = (flags_ & kEmSpriteAnchorTop) != 0      ? anchors.top
                   : (flags_ & kEmSpriteAnchorBottom) != 0 ? anchors.bottom
                                                           : anchors.centerY;
    // The player advances before its step is applied, so the children are placed by this update's
    // state and not the last one's.
    if (player_ != nullptr) {
        player_->Update();
        player_->ApplyTransformStep();
    }
    for (EmSpriteNode* child = child_; child != nullptr; child = child->next_) child->Update();
    EmSpriteTransform::Pop();
}

void EmSpriteNode::Draw(EmRenderView* view) {
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    renderer->BeginSprite(view);
    const EmSpriteDrawState* previous = nullptr;
    DrawTree(view, &previous);
    renderer->EndSprite(view);
}

// Draws the node before its children. *previous carries the draw state of the last player drawn
// through the whole recursion; a node that draws nothing leaves it alone.
void EmSpriteNode::DrawTree(EmRenderView* view, const EmSpriteDrawState** previous) {
    // The hidden flag holds back just this node's own quad; the children are still visited.
    if ((flags_ & kEmSpriteHidden) == 0 && player_ != nullptr && player_->HasVisibleQuad()) {
        player_->DrawWithin(view, *previous);
        *previous = player_->GetDrawState();
    }
    for (EmSpriteNode* child = child_; child != nullptr; child = child->next_)
        child->DrawTree(view, previous);
}

// ---- tree queries ----

int32_t EmSpriteNode::GetChildCount() const {
    int32_t count = 0;
    for (const EmSpriteNode* child = child_; child != nullptr; child = child->next_) ++count;
    return count;
}

EmSpriteNode* EmSpriteNode::GetChild(int32_t position) {
    return const_cast<EmSpriteNode*>(static_cast<const EmSpriteNode*>(this)->GetChild(position));
}

const EmSpriteNode* EmSpriteNode::GetChild(int32_t position) const {
    if (position < 0) return nullptr;
    const EmSpriteNode* child = child_;
    // Ends on null when the list is too short: with two children, position 2 steps twice and runs
    // off the end.
    for (; child != nullptr && position > 0; --position) child = child->next_;
    return child;
}

EmSpriteNode* EmSpriteNode::GetChildByName(const char* name) {
    return const_cast<EmSpriteNode*>(static_cast<const EmSpriteNode*>(this)->GetChildByName(name));
}

const EmSpriteNode* EmSpriteNode::GetChildByName(const char* name) const {
    for (const EmSpriteNode* child = child_; child != nullptr; child = child->next_)
        if (SameName(child->GetName(), name)) return child;
    return nullptr;
}

EmSpriteNode* EmSpriteNode::FindDescendant(const char* name) {
    return const_cast<EmSpriteNode*>(static_cast<const EmSpriteNode*>(this)->FindDescendant(name));
}

// Searches depth first, so a match below the first child is returned before the second child is
// looked at. The node's own name is not tested.
const EmSpriteNode* EmSpriteNode::FindDescendant(const char* name) const {
    for (const EmSpriteNode* child = child_; child != nullptr; child = child->next_) {
        if (SameName(child->GetName(), name)) return child;
        if (const EmSpriteNode* found = child->FindDescendant(name)) return found;
    }
    return nullptr;
}

const char* EmSpriteNode::GetName() const {
    return layout_ != nullptr ? layout_->NodeNameAt(record_) : "";
}

// ---- whole-tree operations ----

template <typename F>
void EmSpriteNode::ForEachPlayer(F&& f) {
    // A node without a player is skipped, but its children are still visited.
    if (player_ != nullptr) f(player_);
    for (EmSpriteNode* child = child_; child != nullptr; child = child->next_)
        child->ForEachPlayer(f);
}

void EmSpriteNode::SetTextureList(EmTextureList* textures) {
    ForEachPlayer([&](EmSpriteActionPlayer* p) { p->SetTextureList(textures); });
}

void EmSpriteNode::SetShaderByName(const char* name, int32_t kind) {
    SetShader(name != nullptr ? EmShaderTable::GetInstance()->FindIndex(name) : -1, kind);
}

void EmSpriteNode::SetShader(int32_t index, int32_t kind) {
    ForEachPlayer([&](EmSpriteActionPlayer* p) { p->SetShader(index, kind); });
}

void EmSpriteNode::AdvanceFixed(int32_t amount) {
    ForEachPlayer([&](EmSpriteActionPlayer* p) { p->AdvanceFixed(amount); });
}

void EmSpriteNode::AdvanceFrames(int16_t frames) {
    // Fixed-point frames have 16 fraction bits, so 3 becomes 196608. The int16_t limits give
    // -2147483648 and 2147418112, which still fit in int32_t.
    AdvanceFixed(static_cast<int32_t>(frames) * 65536);
}

void EmSpriteNode::AdvanceFraction(float fraction) {
    ForEachPlayer([&](EmSpriteActionPlayer* p) { p->AdvanceFraction(fraction); });
}

void EmSpriteNode::AdvanceFloat(float frames) {
    AdvanceFixed(EmSpriteToFixed(frames));
}

void EmSpriteNode::SetFrameFixed(int32_t frame) {
    ForEachPlayer([&](EmSpriteActionPlayer* p) { p->SetFrameFixed(frame); });
}

void EmSpriteNode::SetFrameFrames(int16_t frame) {
    SetFrameFixed(static_cast<int32_t>(frame) * 65536);
}

void EmSpriteNode::SetFrameFraction(float fraction) {
    ForEachPlayer([&](EmSpriteActionPlayer* p) { p->SetFrameFraction(fraction); });
}

void EmSpriteNode::SetFrameFloat(float frame) {
    SetFrameFixed(EmSpriteToFixed(frame));
}

void EmSpriteNode::SetSpeedFixed(int32_t speed) {
    ForEachPlayer([&](EmSpriteActionPlayer* p) { p->SetSpeedFixed(speed); });
}

void EmSpriteNode::SetSpeedFrames(int16_t speed) {
    SetSpeedFixed(static_cast<int32_t>(speed) * 65536);
}

void EmSpriteNode::SetDuration(int16_t frames) {
    ForEachPlayer([&](EmSpriteActionPlayer* p) { p->SetDuration(frames); });
}

void EmSpriteNode::SetSpeedFloat(float speed) {
    SetSpeedFixed(EmSpriteToFixed(speed));
}

void EmSpriteNode::SetPlayerControl(uint32_t bits, bool on) {
    ForEachPlayer([&](EmSpriteActionPlayer* p) { p->SetControl(bits, on); });
}

// One unfinished player anywhere in the tree gives false; a tree without players counts as
// finished.
bool EmSpriteNode::IsFinished() const {
    if (player_ != nullptr && !player_->IsFinished()) return false;
    for (const EmSpriteNode* child = child_; child != nullptr; child = child->next_)
        if (!child->IsFinished()) return false;
    return true;
}

// The change lasts until Restart or Build reads the flags from the record again.
void EmSpriteNode::SetFlag(uint32_t bits, bool on) {
    if (on)
        flags_ |= bits;
    else
        flags_ &= ~bits;
}

// ---- node sets ----

EmSpriteNodeSet* CreateSpriteNodeSet(const EmSpriteLayout* layout, EmTextureList* textures) {
    if (layout == nullptr) return nullptr;
    auto* set = new (std::nothrow) EmSpriteNodeSet();
    if (set == nullptr) return nullptr;
    set->layout_ = layout;
    set->nodeCount_ = layout->GetNodeCount();
    // At least one slot is asked for even with no nodes. The trailing () fills the array with
    // null, which Register takes to mean a free slot.
    set->nodes_ = new (std::nothrow) EmSpriteNode*[set->nodeCount_ == 0 ? 1 : set->nodeCount_]();
    if (set->nodes_ == nullptr) {
        delete set;
        return nullptr;
    }
    const uint32_t roots = layout->GetRootCount();
    for (uint32_t i = 0; i < roots; ++i) {
        EmSpriteNode* root = CreateSpriteNode(layout, static_cast<int32_t>(i), textures);
        if (root == nullptr) {
            set->Release();
            return nullptr;
        }
        set->nodes_[i] = root;
        // Raised one root at a time because the destructor releases the slots below rootCount_: if
        // the third root fails, the two before it are given back.
        set->rootCount_ = i + 1;
    }
    // Waits until all roots are in, since Register needs the final rootCount_ to keep descendants
    // out of the root slots.
    for (uint32_t i = 0; i < roots; ++i)
        for (EmSpriteNode* child = set->nodes_[i]->GetChild(0); child != nullptr;
             child = child->GetNextSibling())
            set->Register(child);
    return set;
}

// Descendants fill the slots of their record numbers; a root's slot stays the root's, so the
// set releases exactly the trees it owns.
void EmSpriteNodeSet::Register(EmSpriteNode* node) {
    const uint32_t number = layout_->NodeAt(node->GetRecord()).number;
    if (number >= rootCount_ && number < nodeCount_ && nodes_[number] == nullptr)
        nodes_[number] = node;
    for (EmSpriteNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling())
        Register(child);
}

// Slots from rootCount_ on point into the root trees, and releasing a root takes its descendants
// along, so those slots are not released themselves.
EmSpriteNodeSet::~EmSpriteNodeSet() {
    if (nodes_ != nullptr)
        for (uint32_t i = 0; i < rootCount_; ++i)
            if (nodes_[i] != nullptr) nodes_[i]->Release();
    delete[] nodes_;
}

// The set must have come from new, as in CreateSpriteNodeSet, and must not be used after this
// call.
void EmSpriteNodeSet::Release() {
    delete this;
}

void EmSpriteNodeSet::Restart() {
    for (uint32_t i = 0; i < rootCount_; ++i) nodes_[i]->Restart();
}

EmSpriteNode* EmSpriteNodeSet::GetNodeByName(const char* name) {
    return GetNode(EmSpriteLayout::FindNode(layout_, name));
}

const EmSpriteNode* EmSpriteNodeSet::GetNodeByName(const char* name) const {
    return GetNode(EmSpriteLayout::FindNode(layout_, name));
}

EmSpriteNode* EmSpriteNodeSet::GetNode(int32_t number) {
    // Null also comes back for a number in range whose slot no node has filled.
    return number >= 0 && static_cast<uint32_t>(number) < nodeCount_ ? nodes_[number] : nullptr;
}

const EmSpriteNode* EmSpriteNodeSet::GetNode(int32_t number) const {
    return number >= 0 && static_cast<uint32_t>(number) < nodeCount_ ? nodes_[number] : nullptr;
}

int32_t EmSpriteNodeSet::GetNodeNumber(const char* name) const {
    return EmSpriteLayout::FindNode(layout_, name);
}

void EmSpriteNodeSet::SetPlayerControl(uint32_t bits, bool on) {
    for (uint32_t i = 0; i < rootCount_; ++i) nodes_[i]->SetPlayerControl(bits, on);
}

void EmSpriteNodeSet::Update() {
    for (uint32_t i = 0; i < rootCount_; ++i) nodes_[i]->Update();
}

void EmSpriteNodeSet::Draw(EmRenderView* view) {
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    renderer->BeginSprite(view);
    // Shared by all roots, so the draw state carries over from one tree to the next, which
    // separate calls to each root's Draw would not do.
    const EmSpriteDrawState* previous = nullptr;
    for (uint32_t i = 0; i < rootCount_; ++i) nodes_[i]->DrawTree(view, &previous);
    renderer->EndSprite(view);
}

}  // namespace Prelk::Eva
