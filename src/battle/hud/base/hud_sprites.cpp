// The HUD's draw list, controls and digit helpers.
#include "battle/hud/base/hud_sprites.h"

#include <algorithm>

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/sprite_factory.h"

namespace Prelk::Game::Battle::Hud {

NodeHandle MakeNodeHandle(Eva::EmSpriteNode* node) {
    if (node == nullptr) return {};
    return NodeHandle(node, [](Eva::EmSpriteNode* n) { n->Release(); });
}

PlayerHandle MakePlayerHandle(Eva::EmSpriteActionPlayer* player) {
    if (player == nullptr) return {};
    return PlayerHandle(player, [](Eva::EmSpriteActionPlayer* p) { p->Release(); });
}

const Eva::EmSpriteLayout* GetLayout(const Sprite::Factory* factory) {
    if (factory == nullptr) return nullptr;
    const auto& sprites = factory->GetSpriteResource();
    // A package's layout is checked when its file arrives and refused when the check fails.
    if (sprites == nullptr || !sprites->IsLoaded() || sprites->IsFailed()) return nullptr;
    const void* data = sprites->GetData();
    return data != nullptr ? Eva::EmSpriteLayout::FromChecked(data) : nullptr;
}

Eva::EmTextureList* GetTextures(const Sprite::Factory* factory) {
    if (factory == nullptr || factory->GetTextureResource() == nullptr) return nullptr;
    return factory->GetTextureResource()->GetTextureList();
}

NodeHandle CreateNode(const Sprite::Factory* factory, const char* name) {
    const Eva::EmSpriteLayout* layout = GetLayout(factory);
    if (layout == nullptr || name == nullptr) return {};
    return MakeNodeHandle(Eva::CreateSpriteNodeByName(layout, name, GetTextures(factory)));
}

NodeHandle CreateIndexedNode(const Sprite::Factory* factory, const char* name, int32_t index) {
    const Eva::EmSpriteLayout* layout = GetLayout(factory);
    if (layout == nullptr || name == nullptr || index < 0) return {};
    const int32_t number = Eva::EmSpriteLayout::FindNode(layout, name);
    if (number < 0) return {};
    uint32_t offset = layout->NodeAt(layout->NodeOffset(number)).firstChild;
    for (int32_t i = 0; i < index && offset != 0; ++i) offset = layout->NodeAt(offset).nextSibling;
    if (offset == 0) return {};
    const int32_t child = static_cast<int32_t>(layout->NodeAt(offset).number);
    return MakeNodeHandle(Eva::CreateSpriteNode(layout, child, GetTextures(factory)));
}

PlayerHandle CreatePlayer(const Sprite::Factory* factory, const char* action) {
    const Eva::EmSpriteLayout* layout = GetLayout(factory);
    if (layout == nullptr || action == nullptr) return {};
    return MakePlayerHandle(
        Eva::CreateSpriteActionPlayerByName(layout, action, GetTextures(factory)));
}

// ---- DrawList ----

DrawList::DrawList() {
    entries_.reserve(kMaxEntries);
}

DrawList::~DrawList() = default;

bool DrawList::Matches(uint32_t layer, uint32_t mask, int32_t mode) {
    switch (mode) {
        case 0:
            return (layer & mask) != 0;
        case 1:
            return (layer & ~mask) == 0;
        case 2:
            return layer == mask;
        default:
            return true;
    }
}

void DrawList::Add(const NodeHandle& node, uint32_t layer, uint32_t flags) {
    if (node == nullptr) return;
    if ((flags & kEntryUnique) != 0 && Contains(node.get())) return;
    // The list is sized for every node the views attach at once; past that nothing is drawn
    // rather than allocating during play.
    if (entries_.size() >= kMaxEntries) return;
    entries_.push_back(Entry{node, layer, flags});
}

void DrawList::Remove(const Eva::EmSpriteNode* node) {
    if (node == nullptr) return;
    std::erase_if(entries_, [node](const Entry& e) { return e.node.get() == node; });
}

void DrawList::RemoveLayer(uint32_t mask, int32_t mode) {
    std::erase_if(entries_, [&](const Entry& e) { return Matches(e.layer, mask, mode); });
}

bool DrawList::Contains(const Eva::EmSpriteNode* node) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [node](const Entry& e) { return e.node.get() == node; });
}

void DrawList::Update(uint32_t mask, int32_t mode) {
    for (size_t i = 0; i < entries_.size();) {
        Entry& e = entries_[i];
        if (!Matches(e.layer, mask, mode)) {
            ++i;
            continue;
        }
        if ((e.flags & kEntryOneShot) != 0 && e.node->IsFinished()) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        e.node->Update();
        ++i;
    }
}

void DrawList::Collect(Eva::EmSpriteNode* node) {
    for (; node != nullptr; node = node->GetNextSibling()) {
        if ((node->GetFlags() & Eva::kEmSpriteHidden) == 0) {
            Eva::EmSpriteActionPlayer* player = node->GetPlayer();
            if (player != nullptr && player->HasVisibleQuad() && queued_ < kMaxQueue)
                queue_[queued_++] = player;
        }
        if (node->GetChildCount() > 0) Collect(node->GetChild(0));
    }
}

void DrawList::Render(Eva::EmRenderView* view, uint32_t mask, int32_t mode, int32_t sortKind) {
    queued_ = 0;
    for (const Entry& e : entries_) {
        if (!Matches(e.layer, mask, mode)) continue;
        Eva::EmSpriteNode* root = e.node.get();
        // The entry's own tree: the root and its descendants, not the root's siblings.
        if ((root->GetFlags() & Eva::kEmSpriteHidden) == 0) {
            Eva::EmSpriteActionPlayer* player = root->GetPlayer();
            if (player != nullptr && player->HasVisibleQuad() && queued_ < kMaxQueue)
                queue_[queued_++] = player;
        }
        if (root->GetChildCount() > 0) Collect(root->GetChild(0));
    }
    drawn_ = queued_;
    if (queued_ == 0) return;
    auto* begin = queue_.data();
    auto* end = begin + queued_;
    if (sortKind == kSortByDepth) SortByDepth();
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    if (renderer == nullptr || !renderer->IsInitialized() || view == nullptr) return;
    renderer->BeginSprite(view);
    const Eva::EmSpriteDrawState* previous = nullptr;
    for (auto* p = begin; p != end; ++p) {
        (*p)->DrawWithin(view, previous);
        previous = (*p)->GetDrawState();
    }
    renderer->EndSprite(view);
}

// A bottom-up merge sort, largest depth key first, equal keys in collection order; the scratch
// array keeps it off the heap (the library's stable sort takes a temporary buffer).
void DrawList::SortByDepth() {
    Eva::EmSpriteActionPlayer** from = queue_.data();
    Eva::EmSpriteActionPlayer** to = scratch_.data();
    const uint32_t n = queued_;
    for (uint32_t width = 1; width < n; width *= 2) {
        for (uint32_t lo = 0; lo < n; lo += 2 * width) {
            const uint32_t mid = std::min(lo + width, n);
            const uint32_t hi = std::min(lo + 2 * width, n);
            uint32_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi)
                to[out++] = from[b]->GetDepthKey() > from[a]->GetDepthKey() ? from[b++] : from[a++];
            while (a < mid) to[out++] = from[a++];
            while (b < hi) to[out++] = from[b++];
        }
        std::swap(from, to);
    }
    if (from != queue_.data()) std::copy(from, from + n, queue_.data());
}

namespace {
void SetTreeShader(Eva::EmSpriteNode* node, int32_t index, int32_t kind) {
    if (node != nullptr) node->SetShader(index, kind);
}
}  // namespace

void DrawList::SetShader(int32_t index, int32_t kind, uint32_t mask, int32_t mode) {
    for (const Entry& e : entries_)
        if (Matches(e.layer, mask, mode)) SetTreeShader(e.node.get(), index, kind);
}

bool DrawList::IsFinished(uint32_t mask, int32_t mode) const {
    for (const Entry& e : entries_)
        if (Matches(e.layer, mask, mode) && !e.node->IsFinished()) return false;
    return true;
}

// ---- Controls ----

uint32_t Control::Start() {
    if (factory_ == nullptr || drawList_ == nullptr || started_) return 0;
    started_ = true;
    return 1;
}

NodeHandle Control::CreateNode(const char* name) const {
    return Hud::CreateNode(factory_.get(), name);
}

NodeHandle Control::CreateIndexedNode(const char* name, int32_t index) const {
    return Hud::CreateIndexedNode(factory_.get(), name, index);
}

PlayerHandle Control::CreatePlayer(const char* action) const {
    return Hud::CreatePlayer(factory_.get(), action);
}

void Control::AttachNode(const NodeHandle& node, bool restart, uint32_t flags) {
    if (node == nullptr || drawList_ == nullptr) return;
    if (restart) node->Restart();
    drawList_->Add(node, layer_, flags);
}

void Control::DetachNode(const NodeHandle& node) {
    if (node != nullptr && drawList_ != nullptr) drawList_->Remove(node.get());
}

void Control::ClearLayer() {
    if (drawList_ != nullptr) drawList_->RemoveLayer(layer_, kLayerShares);
}

SingleNodeControl::SingleNodeControl(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList,
                                     uint32_t layer, const char* name)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateNode(name);
}

uint32_t SingleNodeControl::Start() {
    if (node_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(node_, true, 0);
    return 1;
}

uint32_t ControlContainer::Start() {
    uint32_t all = 1;
    for (IControl* child : children_)
        if (child->Start() == 0) all = 0;
    return all;
}

void ControlContainer::Stop() {
    for (IControl* child : children_) child->Stop();
}

void ControlContainer::Update() {
    for (IControl* child : children_) child->Update();
}

// ---- Helpers ----

void SetNumber(Eva::EmSpriteNode* node, uint32_t value, int32_t minDigits, int32_t maxDigits,
               bool hideUnused, bool skipUnused, bool hasPrefix) {
    if (node == nullptr) return;
    minDigits = std::clamp(minDigits, 1, 10);
    maxDigits = std::clamp(maxDigits, 1, 10);
    static constexpr uint32_t kPowers[10] = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
    int32_t digits = minDigits;
    while (digits < maxDigits && value >= kPowers[digits]) ++digits;
    Eva::EmSpriteNode* p = node->GetChildCount() > 0 ? node->GetChild(0) : nullptr;
    if (hasPrefix && p != nullptr) {
        p->ClearFlagBits(Eva::kEmSpriteHidden);
        p = p->GetNextSibling();
    }
    if (skipUnused) {
        for (int32_t i = 0; i < maxDigits - digits && p != nullptr; ++i) {
            p->SetFlagBits(Eva::kEmSpriteHidden);
            p = p->GetNextSibling();
        }
        maxDigits = digits;
    }
    for (int32_t i = 0; i < digits && p != nullptr; ++i, p = p->GetNextSibling()) {
        p->SetFrameFrames(static_cast<int16_t>((value / kPowers[i]) % 10));
        if (hideUnused) p->ClearFlagBits(Eva::kEmSpriteHidden);
    }
    for (int32_t i = digits; i < maxDigits && p != nullptr; ++i, p = p->GetNextSibling()) {
        if (hideUnused)
            p->SetFlagBits(Eva::kEmSpriteHidden);
        else
            p->SetFrameFrames(0);
    }
}

void SetNodeVisible(Eva::EmSpriteNode* node, bool visible) {
    if (node == nullptr) return;
    node->SetFlag(Eva::kEmSpriteHidden, !visible);
    const int32_t count = node->GetChildCount();
    for (int32_t i = 0; i < count; ++i) SetNodeVisible(node->GetChild(i), visible);
}

void SetTreeFraction(Eva::EmSpriteNode* node, float fraction) {
    if (node == nullptr) return;
    if (Eva::EmSpriteActionPlayer* player = node->GetPlayer()) player->SetFrameFraction(fraction);
    const int32_t count = node->GetChildCount();
    for (int32_t i = 0; i < count; ++i) SetTreeFraction(node->GetChild(i), fraction);
}

}  // namespace Prelk::Game::Battle::Hud
