// The zoruv combo gauge: its five states, the choice's number and colours, its snapshots.
#include "battle/hud/cockpit/cockpit_revenge_gauge.h"

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

// Runs the gauge as a five-state machine over two eased values, the gauge and a timer, that the
// owner feeds through the setters. Update advances both values, lets the state swap which nodes
// are in the draw list, then drives the bar, its colour and the choice number from the state just
// reached. Construction, CreateChoicePlayers and Start must come in that order, since Start
// refuses to run without the players of each choice. Snapshots hold the state, the values and the
// attached nodes together, so that a restored state matches what is on screen.
constexpr const char* kUcNames[Uc::kNodeCount] = {
    "revenge",         "revenge_on", "revenge_max", "revenge_num",  "revenge_num_on",
    "revenge_num_max", "uc_time_on", "uc_time_max", "uc_time_half", "revenge_frame"};

}  // namespace

Uc::Uc(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer, int32_t player)
    : GaugeControl(std::move(factory), drawList, layer) {
    // Names pair with the Node enum by position, and the snapshot's attached array follows the
    // same order, so a new node has to go into the enum and the name table at the same place.
    for (int32_t i = 0; i < kNodeCount; ++i)
        nodes_[static_cast<size_t>(i)] = CreateIndexedNode(kUcNames[i], player);
    timeColor_ = CreatePlayer("uc_time_color");
    timeBlink_ = CreatePlayer("uc_time_blink");
}

Uc::~Uc() {
    // SaveState hands this control to the store, and the snapshots are built and destroyed by its
    // overrides, so they are released while those still apply.
    store_.Release();
}

void Uc::SetChoicePlayers(uint32_t i, const char* color, const char* blink) {
    if (i >= kMaxChoices) return;
    colors_[i] = CreatePlayer(color);
    blinks_[i] = CreatePlayer(blink);
}

// Virtual, and therefore not called from the constructor: there the call would reach this
// two-choice version even for a derived gauge.
void Uc::CreateChoicePlayers() {
    SetChoicePlayers(0, "uc1_color", "uc1_blink");
    SetChoicePlayers(1, "uc2_color", "uc2_blink");
}

Uc_dlc4::Uc_dlc4(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
                 int32_t player)
    : Uc(std::move(factory), drawList, layer, player) {
    // The count sets how many player pairs Start demands and where SetChoice clamps: with 3, a
    // choice of 5 becomes 2.
    SetChoiceCount(3);
}

void Uc_dlc4::CreateChoicePlayers() {
    Uc::CreateChoicePlayers();
    // The third choice blinks with the second one's action.
    SetChoicePlayers(2, "uc3_color", "uc2_blink");
}

uint32_t Uc::Start() {
    for (const NodeHandle& node : nodes_)
        if (node == nullptr) return 0;
    for (uint32_t i = 0; i < choiceCount_; ++i)
        if (colors_[i] == nullptr || blinks_[i] == nullptr) return 0;
    // Control::Start comes last in the chain, so a missing node or player returns 0 before the
    // control is started.
    if (timeColor_ == nullptr || timeBlink_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(nodes_[kRevenge], true, 0);
    AttachNode(nodes_[kRevengeFrame], true, 0);
    AttachNode(nodes_[kRevengeNum], true, 0);
    // The state must agree with the nodes attached above, because each later swap detaches what
    // its state is assumed to show.
    state_ = kBelowHalf;
    SnapGauges();
    return 1;
}

void Uc::Swap(std::initializer_list<int32_t> off, std::initializer_list<int32_t> on) {
    for (int32_t n : off) DetachNode(nodes_[static_cast<size_t>(n)]);
    for (int32_t n : on) AttachNode(nodes_[static_cast<size_t>(n)], true, 0);
}

void Uc::Update() {
    if (!IsStarted()) return;
    gauge_.Update();
    time_.Update();
    // Rises are judged by the eased value, so the look changes when the bar gets there; drops and
    // the timer are judged by the target and take effect at once.
    const float g = gauge_.current;
    const float target = gauge_.target;
    const float timer = time_.target;
    switch (state_) {
        case kBelowHalf:
            if (g >= 0.5f) {
                Swap({kRevengeNum}, {kRevengeOn, kRevengeNumOn});
                state_ = kUsable;
            }
            break;
        case kUsable:
            // The timer is tested before the drop, so a gauge emptied in the frame the timer
            // starts still enters the timed phase.
            if (timer >= 0.5f) {
                Swap({kRevengeOn, kRevengeNumOn}, {kTimeOn, kTimeMax});
                state_ = kTimed;
            } else if (target < 0.5f) {
                Swap({kRevengeOn, kRevengeNumOn}, {kRevengeNum});
                // kBelowHalf tests the eased value, which can still be above half here; without
                // the snap the next frame could switch straight back to usable.
                gauge_.Snap();
                state_ = kBelowHalf;
            } else if (g >= 1.0f) {
                Swap({kRevengeOn, kRevengeNumOn}, {kRevengeMax, kRevengeNumMax});
                state_ = kFull;
            }
            break;
        case kFull:
            if (timer >= 0.5f) {
                Swap({kRevengeMax, kRevengeNumMax}, {kTimeOn, kTimeMax});
                state_ = kTimed;
            } else if (target < 0.5f) {
                Swap({kRevengeMax, kRevengeNumMax}, {kRevengeNum});
                gauge_.Snap();
                state_ = kBelowHalf;
            }
            break;
        case kTimed:
            if (timer <= 0.5f) {
                Swap({kTimeMax}, {kTimeHalf});
                state_ = kTimedHalf;
            }
            break;
        case kTimedHalf:
            if (timer <= 0.0f) {
                Swap({kTimeOn, kTimeHalf}, {kRevengeNum});
                state_ = kBelowHalf;
            }
            break;
        default:
            break;
    }

    // Players of the unchosen choices advance too, so a change of choice finds its colour and
    // blink already in step.
    for (uint32_t i = 0; i < choiceCount_; ++i) {
        colors_[i]->SetFrameFraction(gauge_.current);
        colors_[i]->Update();
        blinks_[i]->Update();
    }
    timeColor_->SetFrameFraction(time_.current);
    timeColor_->Update();
    timeBlink_->Update();

    // Read after the switch, so the frame that enters the timed phase already draws the timer:
    // with the gauge at 0.8 and the timer at 1.0, the bar shows 1.0.
    const bool timed = state_ == kTimed || state_ == kTimedHalf;
    const float shown = timed ? time_.current : gauge_.current;
    const Eva::EmSpriteActionPlayer* blink = timed ? timeBlink_.get() : blinks_[choice_].get();
    const Eva::EmSpriteActionPlayer* color = timed ? timeColor_.get() : colors_[choice_].get();
    Eva::EmSpriteNode* bar = nodes_[kRevenge].get();
    SetTreeFraction(bar, shown);
    bar->SetFlag(Eva::kEmSpriteExplicitTransform, state_ != kBelowHalf);
    *bar->GetTransform() = *blink->GetTransform();
    // The blink sits on the bar and the colour on its first child, so neither transform overwrites
    // the other.
    if (bar->GetChildCount() > 0) {
        Eva::EmSpriteNode* fill = bar->GetChild(0);
        fill->SetFlagBits(Eva::kEmSpriteExplicitTransform);
        *fill->GetTransform() = *color->GetTransform();
    }

    // All three rows are set, including the detached ones, so a swap never brings in a row with an
    // old choice's number.
    for (int32_t row : {kRevengeNum, kRevengeNumOn, kRevengeNumMax}) {
        Eva::EmSpriteNode* numbers = nodes_[static_cast<size_t>(row)].get();
        for (uint32_t i = 0; i < choiceCount_; ++i) {
            const int32_t child = static_cast<int32_t>(i);
            if (child < numbers->GetChildCount())
                SetNodeVisible(numbers->GetChild(child), i == choice_);
        }
    }
}

int32_t Uc::SaveMemento(Game::Memento* memento, const GameMementoKey&) {
    auto* m = static_cast<Memento*>(memento);
    if (m == nullptr) return 0;
    m->state = state_;
    m->choice = choice_;
    m->gauge = gauge_;
    m->time = time_;
    m->choiceCount = choiceCount_;
    SaveAttached(nodes_, &m->attached);
    return 1;
}

int32_t Uc::RestoreMemento(Game::Memento* memento, const GameMementoKey&) {
    const auto* m = static_cast<const Memento*>(memento);
    if (m == nullptr) return 0;
    state_ = m->state;
    choice_ = m->choice;
    gauge_ = m->gauge;
    time_ = m->time;
    // The choice indexes the player arrays, so it is restored together with the count that bounds
    // it.
    choiceCount_ = m->choiceCount;
    RestoreAttached(nodes_, m->attached);
    return 1;
}

void Uc::SaveState(const GameMementoKey& key) {
    if (store_.IsEmpty()) store_.Allocate(this, 1);
    store_.Store(key);
}

void Uc::RestoreState(const GameMementoKey& key) {
    store_.Restore(key);
}

}  // namespace Prelk::Game::Battle::Hud::Cockpit
