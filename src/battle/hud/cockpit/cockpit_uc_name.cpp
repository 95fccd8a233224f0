// The zoruv combo name and its sweep.
#include "battle/hud/cockpit/cockpit_uc_name.h"

#include "render/assets/em_texture_list.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cockpit {

UcNameFx::UcNameFx(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
                   int32_t player)
    : Control(std::move(factory), drawList, layer), player_(player) {
    blink_ = CreateIndexedNode("uc_blink", player);
}

// Without its node the sweep refuses to start, and the IsStarted checks in Show and Update then
// keep them from using the empty handle.
uint32_t UcNameFx::Start() {
    if (blink_ == nullptr) return 0;
    return Control::Start();
}

void UcNameFx::Show(float width) {
    if (!IsStarted()) return;
    // Detaching first lets a second Show restart a sweep that is still running, with the node in
    // the draw list only once.
    DetachNode(blink_);
    AttachNode(blink_, true, kEntryOneShot);
    frame_ = 0;
    width_ = width;
}

void UcNameFx::Hide() {
    DetachNode(blink_);
}

void UcNameFx::Update() {
    if (!IsStarted()) return;
    if (frame_ < kUcSweepFrames) ++frame_;
    // Player 0's light runs from 0 to the width, player 1's from minus the width to 0, on the side
    // to which UcName shifts the name. With a width of 300 each frame adds 10, so player 1's light
    // is at -290 on frame 1 and rests at 0 from frame 30 on.
    const float base = player_ == 1 ? -width_ : 0.0f;
    blink_->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    Eva::EmSpriteTransform* t = blink_->GetTransform();
    t->x = static_cast<float>(frame_) * width_ * kUcSweepStep + base;
    t->y = 0.0f;
    t->z = 0.0f;
}

UcName::UcName(std::shared_ptr<Sprite::Factory> cockpit, std::shared_ptr<Sprite::Factory> names,
               DrawList* drawList, uint32_t layer, int32_t player)
    : Control(std::move(names), drawList, layer), player_(player) {
    fx_ = std::make_unique<UcNameFx>(std::move(cockpit), drawList, layer, player);
    uc_ = CreateIndexedNode("uc", player);
}

uint32_t UcName::Start() {
    // The checks run left to right, so a missing sweep or name node returns 0 before the base
    // control is started.
    if (fx_ == nullptr || uc_ == nullptr || Control::Start() == 0) return 0;
    return fx_->Start();
}

void UcName::Stop() {
    ClearLayer();
    Control::Stop();
    if (fx_ != nullptr) fx_->Stop();
}

void UcName::Update() {
    if (IsStarted()) fx_->Update();
}

void UcName::Show(int32_t index) {
    if (!IsStarted()) return;
    DetachNode(uc_);
    Eva::EmSpriteNode* name = uc_->GetChildCount() > 0 ? uc_->GetChild(0) : nullptr;
    const Eva::EmSpriteActionPlayer* player = name != nullptr ? name->GetPlayer() : nullptr;
    const Eva::EmTextureList* textures = player != nullptr ? player->GetTextureList() : nullptr;
    // The index comes from fighter script data: one the name pictures do not have shows nothing
    // (and takes away a name still showing) rather than reading past the list.
    if (name == nullptr || textures == nullptr || index < 0 || index >= textures->GetCount()) {
        fx_->Hide();
        return;
    }
    AttachNode(uc_, true, kEntryOneShot);
    name->SetFrameFrames(static_cast<int16_t>(index));
    const float width = static_cast<float>(textures->GetWidth(index));
    // A picture 300 wide moves by +150 for player 0 and by -150 for player 1.
    const float offset = player_ == 1 ? -width * 0.5f : width * 0.5f;
    uc_->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    Eva::EmSpriteTransform* t = uc_->GetTransform();
    t->x = offset;
    t->y = 0.0f;
    t->z = 0.0f;
    fx_->Show(width);
}

}  // namespace Prelk::Game::Battle::Hud::Cockpit
