// Name, title and win marks.
#include "battle/hud/cockpit/cockpit_names.h"

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

// Walks the tree depth first, a node before its children, and accepts null nodes and nodes without
// a player. The callable is passed down as an lvalue, so one object serves the whole walk and is
// never moved from.
template <typename F>
void ForEachPlayer(Eva::EmSpriteNode* node, F&& f) {
    if (node == nullptr) return;
    if (Eva::EmSpriteActionPlayer* p = node->GetPlayer()) f(p);
    const int32_t count = node->GetChildCount();
    for (int32_t i = 0; i < count; ++i) ForEachPlayer(node->GetChild(i), f);
}

}  // namespace

User::User(std::shared_ptr<Sprite::Factory> textFactory, UserTextHandle text, DrawList* drawList,
           uint32_t layer, int32_t player)
    : Control(std::move(textFactory), drawList, layer), text_(std::move(text)) {
    node_ = CreateIndexedNode("user_name", player);
}

uint32_t User::Start() {
    if (node_ == nullptr) return 0;
    // A computer player has no name: the control counts as started and shows nothing.
    if (text_ == nullptr) return 1;
    if (Control::Start() == 0) return 0;
    AttachNode(node_, true, 0);
    return 1;
}

void User::Update() {
    // Tests text_ again because Start reports success without one. While the text is not ready
    // this simply returns, and the next update tries again.
    if (!IsStarted() || text_ == nullptr || text_->GetText() == nullptr) return;
    Eva::EmSpriteActionPlayer* player = node_->GetPlayer();
    // The rectangle is only reachable through UserText; a handle to another kind of text leaves
    // the callback parameters untouched.
    const auto* typeset = dynamic_cast<const UserText*>(text_.get());
    if (player == nullptr || typeset == nullptr) return;
    // The user-text callback reads the rectangle from the words after its flags.
    Eva::EmSpriteCallbackParams* params = player->GetCallbackParams();
    const int32_t* rect = typeset->GetRect();
    params->flags = static_cast<uint32_t>(rect[0]);
    for (int32_t i = 0; i < 3; ++i) params->words[i] = rect[i + 1];
}

UserTitle::UserTitle(std::shared_ptr<Sprite::Factory> textFactory, UserTextureHandle texture,
                     DrawList* drawList, uint32_t layer, int32_t player)
    : Control(std::move(textFactory), drawList, layer), texture_(std::move(texture)) {
    node_ = CreateIndexedNode("user_title", player);
}

uint32_t UserTitle::Start() {
    if (node_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(node_, true, 0);
    return 1;
}

void UserTitle::Update() {
    if (!IsStarted()) return;
    // Asked for on every update, so the plate appears once the list becomes available and is
    // hidden again if it goes away.
    Eva::EmTextureList* list = texture_ != nullptr ? texture_->GetTextureListForDraw() : nullptr;
    if (list == nullptr) {
        node_->SetFlagBits(Eva::kEmSpriteHidden);
        return;
    }
    // The title may be built from several nested nodes, so the list goes to every player in the
    // tree. This happens before the node is unhidden, so it is not shown with its former textures.
    ForEachPlayer(node_.get(), [list](Eva::EmSpriteActionPlayer* p) { p->SetTextureList(list); });
    node_->ClearFlagBits(Eva::kEmSpriteHidden);
}

WinMark::WinMark(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
                 int32_t player)
    : Control(std::move(factory), drawList, layer) {
    marks_ = CreateIndexedNode("winmark", player);
    blink_ = CreateIndexedNode("winmark_blink", player);
}

void WinMark::SetMark(uint32_t position, int32_t kind, bool fresh) {
    // Compared unsigned: a negative position from a message is no position.
    if (position >= count_ || kind == kinds_[position]) return;
    kinds_[position] = kind;
    fresh_[position] = fresh;
}

uint32_t WinMark::Start() {
    if (marks_ == nullptr || blink_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(marks_, true, 0);
    // Marks set before Start are lost here, while count_ is kept. blink_ is not attached yet; it
    // joins the list with the first fresh mark.
    kinds_.fill(0);
    fresh_.fill(false);
    return 1;
}

void WinMark::Update() {
    if (!IsStarted()) return;
    const int32_t children = marks_->GetChildCount();
    for (uint32_t i = 0; i < kPositions; ++i) {
        if (static_cast<int32_t>(i) >= children) break;
        Eva::EmSpriteNode* child = marks_->GetChild(static_cast<int32_t>(i));
        if (child == nullptr) break;
        child->SetFlag(Eva::kEmSpriteHidden, i >= count_);
        // A position beyond the count keeps its fresh flag, so its blink is held back until the
        // count covers it.
        if (i >= count_) continue;
        child->SetFrameFrames(static_cast<int16_t>(kinds_[i] & 0xFFFF));
        if (fresh_[i]) {
            fresh_[i] = false;
            // All positions share this one node, so the last fresh mark of an update wins: if 0
            // and 1 are both fresh, blinks_ rises by two and the node ends on frame 1.
            DetachNode(blink_);
            AttachNode(blink_, true, kEntryOneShot);
            ++blinks_;
            if (Eva::EmSpriteActionPlayer* p = blink_->GetPlayer())
                p->SetFrameFrames(static_cast<int16_t>(i));
        }
    }
}

}  // namespace Prelk::Game::Battle::Hud::Cockpit
