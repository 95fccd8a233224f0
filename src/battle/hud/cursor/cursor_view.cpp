// The cursor view and its two cursor kinds.
#include "battle/hud/cursor/cursor_view.h"

#include "battle/hud/base/hud_pass.h"
#include "battle/hud/cursor/cursor_placement.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Cursor {
namespace {

// The range check comes before the cast to size_t that indexes players_; a player of -1 would
// otherwise become a huge index.
bool IsPlayer(int32_t player) {
    return player == 0 || player == 1;
}

// The node shows the transform as its own, before its action.
void TakeTransform(Eva::EmSpriteNode* node, const Eva::EmSpriteTransform& t) {
    node->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    *node->GetTransform() = t;
}

}  // namespace

// ---- Marker ----

Marker::Marker(std::shared_ptr<Sprite::Factory> factory, std::shared_ptr<Sprite::Factory> text,
               DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer) {
    // The label shares the marker's draw list and layer, so one mask bit hides or shows both.
    label_ = std::make_unique<SingleNodeControl>(std::move(text), drawList, layer, "label");
}

void Marker::Stop() {
    StopAndClear();
    if (label_ != nullptr) label_->Stop();
}

// Builds one transform per call: the screen point from x_ and y_, then the motion's current values
// on top. The motion advances here, so a second call in a frame would run it twice as fast.
void Marker::Place(Eva::EmSpriteNode* node, Eva::EmSpriteActionPlayer* motion, bool withLabel,
                   bool setFrame) {
    Eva::EmSpriteTransform t;
    PlaceOnScreen(x_, y_, &t);
    motion->Update();
    ComposeMotion(*motion, &t);
    if (setFrame) node->SetFrameFrames(static_cast<int16_t>(labelFrame_));
    TakeTransform(node, t);
    // Out of view only hides the node. The control stays started and its motion keeps advancing,
    // so the cursor comes back without a restart.
    SetNodeVisible(node, inView_);
    Eva::EmSpriteNode* label = label_->GetNode().get();
    if (label == nullptr) return;
    if (withLabel) {
        label->SetFrameFrames(static_cast<int16_t>(labelFrame_));
        TakeTransform(label, t);
    }
    // A knife's label is started like any other but ends up hidden here on every update, whatever
    // inView_ says.
    SetNodeVisible(label, withLabel && inView_);
    label_->Update();
}

// ---- Chara ----

Chara::Chara(std::shared_ptr<Sprite::Factory> factory, std::shared_ptr<Sprite::Factory> text,
             DrawList* drawList, uint32_t layer)
    : Marker(std::move(factory), std::move(text), drawList, layer) {
    node_ = CreateNode("player");
    motion_ = CreatePlayer("player_act");
    labelFrame_ = kLabelFollowed;
}

// Everything that can be missing is tested before Control::Start, so a cursor with incomplete
// resources never becomes started. The node is attached last, once nothing can fail any more.
uint32_t Chara::Start() {
    if (label_ == nullptr || node_ == nullptr || motion_ == nullptr || Control::Start() == 0)
        return 0;
    if (!StartLabel()) {
        // Undoes only the base start: the label did not start and no node is attached yet.
        Control::Stop();
        return 0;
    }
    AttachNode(node_, true, 0);
    motion_->Start();
    return 1;
}

void Chara::Update() {
    if (!IsStarted()) return;
    Place(node_.get(), motion_.get(), true, true);
}

// ---- Item ----

Item::Item(std::shared_ptr<Sprite::Factory> factory, std::shared_ptr<Sprite::Factory> text,
           DrawList* drawList, uint32_t layer)
    : Marker(std::move(factory), std::move(text), drawList, layer) {
    weapon_ = CreateNode("weapon");
    knife_ = CreateNode("knife");
    weaponMotion_ = CreatePlayer("weapon_act");
    knifeMotion_ = CreatePlayer("knife_act");
}

// Needs the nodes and motions of both kinds although only one pair is used, so a later SetKind
// cannot run into a missing one.
uint32_t Item::Start() {
    if (label_ == nullptr || weapon_ == nullptr || knife_ == nullptr || weaponMotion_ == nullptr ||
        knifeMotion_ == nullptr || Control::Start() == 0)
        return 0;
    if (!StartLabel()) {
        Control::Stop();
        return 0;
    }
    if (kind_ == kKnifeMarker) {
        AttachNode(knife_, true, 0);
        knifeMotion_->Start();
    } else {
        AttachNode(weapon_, true, 0);
        weaponMotion_->Start();
    }
    return 1;
}

// Stops before changing kind_ and starts after it, because Start picks the node to attach by
// kind_. There is no test for an equal kind: a running cursor given the kind it already has
// restarts too.
void Item::SetKind(int32_t kind) {
    const bool running = IsStarted();
    if (running) Stop();
    kind_ = kind;
    if (running) Start();
}

void Item::Update() {
    if (!IsStarted()) return;
    if (kind_ == kKnifeMarker)
        Place(knife_.get(), knifeMotion_.get(), false, false);
    else
        Place(weapon_.get(), weaponMotion_.get(), true, true);
}

// ---- View ----

View::View(std::shared_ptr<Sprite::Factory> cursor, std::shared_ptr<Sprite::Factory> text) {
    DrawList* list = GetDrawList();
    for (int32_t p = 0; p < 2; ++p) {
        Player& player = players_[static_cast<size_t>(p)];
        player.chara = std::make_unique<Chara>(cursor, text, list, CharaLayer(p));
        AddChild(player.chara.get());
        for (int32_t slot = 0; slot < 2; ++slot) {
            auto& item = player.items[static_cast<size_t>(slot)];
            // The layers are 0x2 and 0x4 for player 0 and 0x20000 and 0x40000 for player 1;
            // together they make kItemGroup, 0x60006.
            item = std::make_unique<Item>(cursor, text, list, ItemLayer(p, slot));
            // The container gets a plain pointer; players_ keeps the ownership.
            AddChild(item.get());
        }
    }
}

View::~View() = default;

uint32_t View::Start() {
    MarkStarted();
    return 1;
}

void View::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

void View::UpdateView() {
    // Runs even while the view is stopped, since only Update tests for that. Positions set by the
    // hook are used in the same frame; calling Update directly skips it.
    if (beforeUpdate_ != nullptr) beforeUpdate_(this, beforeContext_);
    Update();
}

void View::Update() {
    if (!IsStarted()) return;
    ControlContainer::Update();
    // Runs after the children have written their transforms and frames. All layer bits are passed,
    // so masked cursors keep up and reappear in the right place.
    GetDrawList()->Update(0xFFFFFFFFu, kLayerShares);
}

void View::Render() {
    if (!IsStarted()) return;
    DrawPassScope pass;
    if (pass.GetView() == nullptr) return;
    const uint32_t shown = masks_.Combined();
    pass.Begin(kItemPassKey);
    // With shown at 0xFFFF0000, this pass keeps 0x60000, both items of player 1, and the next
    // keeps 0x10000, that player's cursor.
    GetDrawList()->Render(pass.GetView(), shown & kItemGroup, kLayerShares, kSortByDepth);
    pass.Begin(kCharaPassKey);
    GetDrawList()->Render(pass.GetView(), shown & kCharaGroup, kLayerShares, kSortByDepth);
}

Chara* View::GetChara(int32_t player) const {
    return IsPlayer(player) ? players_[static_cast<size_t>(player)].chara.get() : nullptr;
}

Item* View::GetItem(int32_t player, uint32_t slot) const {
    // Slot is unsigned, so a -1 from a caller arrives as 0xFFFFFFFF and is refused here as well.
    if (!IsPlayer(player) || slot > 1) return nullptr;
    return players_[static_cast<size_t>(player)].items[slot].get();
}

void View::ShowChara(int32_t player, int32_t labelFrame) {
    if (Chara* chara = GetChara(player)) {
        chara->SetLabelFrame(labelFrame);
        chara->Start();
    }
}

void View::HideChara(int32_t player) {
    if (Chara* chara = GetChara(player)) chara->Stop();
}

// Shown means started: a cursor that is masked out or behind the camera still counts.
bool View::IsCharaShown(int32_t player) const {
    const Chara* chara = GetChara(player);
    return chara != nullptr && chara->IsStarted();
}

void View::SetCharaPosition(int32_t player, float x, float y) {
    if (Chara* chara = GetChara(player)) chara->SetPosition(x, y);
}

void View::SetCharaInView(int32_t player, bool inView) {
    if (Chara* chara = GetChara(player)) chara->SetInView(inView);
}

// True says that the slot exists, not that the cursor started; the result of Start is dropped. The
// kind is set first because Start depends on it.
bool View::ShowItem(int32_t player, uint32_t slot, bool knife, int32_t labelFrame) {
    Item* item = GetItem(player, slot);
    if (item == nullptr) return false;
    item->SetKind(knife ? kKnifeMarker : kWeaponMarker);
    item->SetLabelFrame(labelFrame);
    item->Start();
    return true;
}

bool View::HideItem(int32_t player, uint32_t slot) {
    Item* item = GetItem(player, slot);
    if (item == nullptr) return false;
    item->Stop();
    return true;
}

bool View::IsItemShown(int32_t player, uint32_t slot) const {
    const Item* item = GetItem(player, slot);
    return item != nullptr && item->IsStarted();
}

bool View::SetItemLabelFrame(int32_t player, uint32_t slot, int32_t frame) {
    Item* item = GetItem(player, slot);
    if (item == nullptr) return false;
    item->SetLabelFrame(frame);
    return true;
}

// Only stores the point, even for a stopped cursor; the next Update of a started one moves the
// node.
bool View::SetItemPosition(int32_t player, uint32_t slot, float x, float y) {
    Item* item = GetItem(player, slot);
    if (item == nullptr) return false;
    item->SetPosition(x, y);
    return true;
}

// The flag outlives Stop and Start, so a cursor shown again keeps its last value until this is
// called.
bool View::SetItemInView(int32_t player, uint32_t slot, bool inView) {
    Item* item = GetItem(player, slot);
    if (item == nullptr) return false;
    item->SetInView(inView);
    return true;
}

}  // namespace Prelk::Game::Battle::Hud::Cursor
