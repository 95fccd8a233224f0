// Sprite controls, containers and the digit-row and visibility helpers.
#include "ui/sprite/sprite_controls.h"

#include <algorithm>

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Sprite {

// ---- Control ----

uint32_t Control::Start() {
    // A second start without a stop in between returns 0, and SingleNodeControl::Start relies on
    // that to attach its node once per run.
    if (factory_ == nullptr || drawList_ == nullptr || started_ != 0) return 0;
    started_ = 1;
    return 1;
}

bool Control::IsFinished() const {
    if (started_ == 0 || drawList_ == nullptr) return false;
    // The question goes to the whole layer, so nodes that other controls put there count too.
    return drawList_->IsFinished(layer_, Eva::kEmSpriteLayerShares);
}

NodeHandle Control::CreateNode(const char* name) const {
    // An empty handle lets the constructors run without checks; the missing node is caught later,
    // in Start.
    return factory_ != nullptr ? factory_->CreateNode(name) : NodeHandle();
}

NodeHandle Control::CreateIndexedNode(const char* name, int32_t index) const {
    return factory_ != nullptr ? factory_->CreateIndexedNode(name, index) : NodeHandle();
}

PlayerHandle Control::CreatePlayer(const char* action) const {
    return factory_ != nullptr ? factory_->CreatePlayer(action) : PlayerHandle();
}

void Control::AttachNode(Eva::EmSpriteNode* node, bool restart, uint32_t flags) {
    if (node == nullptr || drawList_ == nullptr) return;
    if (restart) node->Restart();
    drawList_->Add(node, layer_, flags, 0.0f);
}

void Control::AttachSharedNode(const NodeHandle& node, bool restart, uint32_t flags) {
    if (node == nullptr || drawList_ == nullptr) return;
    if (restart) node->Restart();
    drawList_->Add(node, layer_, flags, 0.0f);
}

void Control::DetachNode(const Eva::EmSpriteNode* node) {
    if (node != nullptr && drawList_ != nullptr) drawList_->Remove(node);
}

void Control::ClearLayer() {
    // Controls on one list need layers without common bits, or clearing one also removes the
    // other's nodes: 0x1 and 0x2 are independent, 0x3 overlaps both.
    if (drawList_ != nullptr) drawList_->RemoveLayer(layer_, Eva::kEmSpriteLayerShares);
}

// ---- SingleNodeControl ----

SingleNodeControl::SingleNodeControl(FactoryHandle factory, DrawListHandle drawList,
                                     uint32_t layer, const char* name)
    : Control(std::move(factory), std::move(drawList), layer) {
    node_ = CreateNode(name);
}

SingleNodeControl::SingleNodeControl(FactoryHandle factory, DrawListHandle drawList,
                                     uint32_t layer, const char* name, int32_t index)
    : Control(std::move(factory), std::move(drawList), layer) {
    node_ = CreateIndexedNode(name, index);
}

SingleNodeControl::SingleNodeControl(FactoryHandle factory, DrawList* drawList, uint32_t layer,
                                     const char* name)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateNode(name);
}

SingleNodeControl::SingleNodeControl(FactoryHandle factory, DrawList* drawList, uint32_t layer,
                                     const char* name, int32_t index)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateIndexedNode(name, index);
}

uint32_t SingleNodeControl::Start() {
    // The node is checked first because Control::Start sets the started flag; the other order
    // would leave a control without a node marked as started.
    if (node_ == nullptr || Control::Start() == 0) return 0;
    AttachSharedNode(node_, true, 0);
    return 1;
}

void SingleNodeControl::Update() {
    if (!IsStarted()) return;
    // The count stays at the cap, so a start delay above 65535 is never reached and keeps the node
    // held.
    if (updateCount_ < 0xFFFF) ++updateCount_;
    // With a delay of 3, counts 1 and 2 hold the node and count 3 lets it run. A delay of 0 or 1
    // holds nothing, as the count is already at least 1 here.
    if (updateCount_ < startDelay && node_ != nullptr) node_->SetFrameFrames(-1);
}

uint32_t SingleNodeControl::SetFrame(int16_t frame) {
    if (node_ == nullptr) return 0;
    node_->SetFrameFrames(frame);
    return 1;
}

void SingleNodeControl::SetVisible(bool visible) {
    SetNodeVisible(node_.get(), visible);
}

void SingleNodeControl::SetTransform(const Eva::EmSpriteTransform& transform) {
    if (node_ == nullptr) return;
    node_->SetFlag(Eva::kEmSpriteExplicitTransform, true);
    *node_->GetTransform() = transform;
}

// ---- ControlContainer ----

ControlContainer::ControlContainer() : drawList_(CreateDrawList()) {
    children_.reserve(64);
}

ControlContainer::ControlContainer(DrawListHandle drawList) : drawList_(std::move(drawList)) {
    children_.reserve(64);
}

uint32_t ControlContainer::Start() {
    uint32_t all = 1;
    for (IControl* child : children_)
        if (child != nullptr && child->Start() == 0) all = 0;
    return all;
}

void ControlContainer::Stop() {
    for (IControl* child : children_)
        if (child != nullptr) child->Stop();
}

void ControlContainer::Update() {
    for (IControl* child : children_)
        if (child != nullptr) child->Update();
}

void ControlContainer::ClearChildren(bool destroy) {
    // The children must then be distinct heap objects that nothing else deletes; null entries do
    // no harm.
    if (destroy)
        for (IControl* child : children_) delete child;
    children_.clear();
}

// ---- Helpers ----

void SetNumber(Eva::EmSpriteNode* node, uint32_t value, int32_t minDigits, int32_t maxDigits,
               bool hideUnused, bool skipUnused, bool hasPrefix) {
    if (node == nullptr) return;
    minDigits = std::clamp(minDigits, 1, 10);
    // Zero and negative counts become 1 and larger ones 10, the most digits a 32-bit value can
    // have and the number of entries in kPowers.
    maxDigits = std::clamp(maxDigits, 1, 10);
    static constexpr uint32_t kPowers[10] = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
    // kPowers[digits] is the smallest value that needs one more digit: 42 reaches 10 but not 100,
    // which gives 2. The range test comes first so the index stays at 9 or below. A minimum above
    // the maximum wins, since the loop then adds nothing.
    int32_t digits = minDigits;
    while (digits < maxDigits && value >= kPowers[digits]) ++digits;
    Eva::EmSpriteNode* p = node->GetChildCount() > 0 ? node->GetChild(0) : nullptr;
    if (hasPrefix && p != nullptr) {
        p->ClearFlagBits(Eva::kEmSpriteHidden);
        p = p->GetNextSibling();
    }
    // The places skipped are the first nodes: for 5 in three places, two nodes are hidden and the
    // units land on the third. Cutting maxDigits down to digits leaves the last loop nothing to
    // do.
    if (skipUnused) {
        for (int32_t i = 0; i < maxDigits - digits && p != nullptr; ++i) {
            p->SetFlagBits(Eva::kEmSpriteHidden);
            p = p->GetNextSibling();
        }
        maxDigits = digits;
    }
    for (int32_t i = 0; i < digits && p != nullptr; ++i, p = p->GetNextSibling()) {
        // For 345, place 1 gives 345 / 10 = 34 and 34 % 10 = 4. Digits beyond the maximum are
        // dropped, so 12345 in three places shows 345.
        p->SetFrameFrames(static_cast<int16_t>((value / kPowers[i]) % 10));
        // Without hideUnused the hidden flag is left alone here, so a node hidden for an earlier,
        // shorter number stays hidden.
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
    // A node without a player is passed over, but its children are still visited.
    if (Eva::EmSpriteActionPlayer* player = node->GetPlayer()) player->SetFrameFraction(fraction);
    const int32_t count = node->GetChildCount();
    for (int32_t i = 0; i < count; ++i) SetTreeFraction(node->GetChild(i), fraction);
}

}  // namespace Prelk::Game::Sprite
