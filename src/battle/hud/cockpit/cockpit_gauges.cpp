// Vitality, time and trial level.
#include "battle/hud/cockpit/cockpit_gauges.h"

#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

// A colour channel of a 0..1 value: truncated, 0 below, 255 above.
uint32_t Channel(float x) {
    const float v = x * 255.0f;
    // The negated comparison also sends NaN to 0, so the cast below only sees values it can
    // represent.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(v);
}

}  // namespace

Vital::Vital(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
             int32_t player)
    : Control(std::move(factory), drawList, layer) {
    vital_ = CreateIndexedNode("vital", player);
    vitalMax_ = CreateIndexedNode("vital_max", player);
    recov_ = CreateIndexedNode("recov", player);
    frame_ = CreateIndexedNode("vital_frame", player);
    // Made up front and reused in turn: a flash never allocates during the fight.
    for (NodeHandle& flash : flashes_) flash = CreateIndexedNode("vital_frame_act", player);
}

uint32_t Vital::RecoverableColor(float phase) {
    // Only the two low bytes follow the phase: phase 0 gives 0xFFFF1900, since 0.1 * 255 truncates
    // to 25, and phase 0.5 gives 0xFFFF8C7F.
    return 0xFF000000u | 0x00FF0000u | Channel(0.1f + 0.9f * phase) << 8 | Channel(phase);
}

uint32_t Vital::Start() {
    // The node checks come first, so a missing node leaves the base control unstarted. Update
    // relies on this and uses the nodes without testing them.
    if (vital_ == nullptr || vitalMax_ == nullptr || recov_ == nullptr || frame_ == nullptr ||
        Control::Start() == 0)
        return 0;
    AttachNode(vital_, true, 0);
    AttachNode(recov_, true, 0);
    AttachNode(frame_, true, 0);
    // Must agree with the nodes just attached: 0 means vital_ and recov_ are in the list, 1 means
    // vitalMax_ is. A bar that is already full is swapped by the first Update.
    state_ = 0;
    Snap();
    hitPending_ = false;
    nextFlash_ = 0;
    flashPhase_ = 0.0f;
    return 1;
}

void Vital::Update() {
    if (!IsStarted()) return;
    vitality_.Update();
    recoverable_.Update();
    // The phase goes round in about five updates. One step is far below 1, so a single correction
    // is enough to bring it back into range.
    flashPhase_ += 0.2f;
    if (flashPhase_ < 0.0f)
        flashPhase_ += 1.0f;
    else if (flashPhase_ >= 1.0f)
        flashPhase_ -= 1.0f;
    // The nodes are swapped only when the state changes. Attaching them on every update would
    // disturb actions that are already running.
    if (state_ == 0 && vitality_.current >= 1.0f) {
        DetachNode(vital_);
        DetachNode(recov_);
        AttachNode(vitalMax_, true, 0);
        state_ = 1;
    } else if (state_ == 1 && vitality_.current < 1.0f) {
        DetachNode(vitalMax_);
        AttachNode(vital_, true, 0);
        AttachNode(recov_, true, 0);
        state_ = 0;
    }
    // Hit only raises a flag, so several hits between two updates produce one flash.
    if (hitPending_) {
        const NodeHandle& flash = flashes_[static_cast<size_t>(nextFlash_)];
        // After slot 15 the index returns to 0, where the node may still be in the list from its
        // last use. It is taken out first so that its one-shot entry is made anew.
        DetachNode(flash);
        AttachNode(flash, true, kEntryOneShot);
        nextFlash_ = (nextFlash_ + 1) % kHitFlashes;
        hitPending_ = false;
    }
    SetTreeFraction(vital_.get(), vitality_.current);
    SetTreeFraction(recov_.get(), recoverable_.current);
    recov_->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    Eva::EmSpriteTransform* t = recov_->GetTransform();
    for (float& m : t->multiply) m = 1.0f;
    t->addColor = RecoverableColor(flashPhase_);
}

Time::Time(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer) {
    time_node_ = CreateNode("time");
    inf_ = CreateNode("time_inf");
    frame_ = CreateNode("ko_frame");
}

uint32_t Time::Start() {
    if (time_node_ == nullptr || inf_ == nullptr || frame_ == nullptr || Control::Start() == 0)
        return 0;
    AttachNode(frame_, true, 0);
    AttachNode(time_node_, true, 0);
    mode_ = 0;
    return 1;
}

void Time::Update() {
    if (!IsStarted()) return;
    // Zero is still finite time and keeps the digits; only a negative value selects the symbol.
    // Start leaves mode_ at 0, so an infinite time set beforehand is switched here on the first
    // update.
    if (mode_ == 1 && time_ >= 0) {
        DetachNode(inf_);
        AttachNode(time_node_, true, 0);
        mode_ = 0;
    } else if (mode_ == 0 && time_ < 0) {
        DetachNode(time_node_);
        AttachNode(inf_, true, 0);
        mode_ = 1;
    }
    // The timer's action carries one frame per number shown.
    time_node_->SetFrameFrames(static_cast<int16_t>(time_ & 0xFFFF));
    SetNodeVisible(frame_.get(), true);
}

TrialLevel::TrialLevel(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer) {
    level_node_ = CreateNode("level");
    clear_ = CreateNode("clear_icon");
}

uint32_t TrialLevel::Start() {
    if (level_node_ == nullptr || clear_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(level_node_, true, 0);
    AttachNode(clear_, true, 0);
    level_.Snap();
    return 1;
}

void TrialLevel::Update() {
    if (!IsStarted()) return;
    level_.Update();
    SetNumber(level_node_.get(), level_.current, 1, 2, true, true, false);
    // The icon stays in the list from Start on; only its visibility follows cleared_, so the flag
    // can change at any time without attaching again.
    SetNodeVisible(clear_.get(), cleared_);
}

}  // namespace Prelk::Game::Battle::Hud::Cockpit
