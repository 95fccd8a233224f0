// The super combo gauge: its five states, the stock row and its snapshots.
#include "battle/hud/cockpit/cockpit_super_gauge.h"

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

// Shows a gauge of four stocks that plays a full animation, loops it, and becomes a draining timer
// when the timer target reaches 1.0 while full. Update eases both values, moves the state machine,
// which swaps nodes in the draw list, then sets the bar and the stock row from the resulting
// state. The stock row is redrawn on a change of count, with -1 marking that the timed phase has
// hidden it. Snapshots keep states, values and attached nodes together, so the next Update
// continues from a matching picture.
constexpr const char* kScNames[Sc::kNodeCount] = {"sc",      "sc_max",       "sc_loop", "sc_frame",
                                                  "sc_time", "sc_time_half", "combo",   "ex_on"};

}  // namespace

// Accumulates into the target, and flags are added but not cleared, so a caller that rebuilds a
// transform each frame has to reset it first.
void CombineTransform(Eva::EmSpriteTransform* into, const Eva::EmSpriteTransform& step) {
    into->Translate(step.x, step.y, step.z);
    into->ScaleRotate(step.scaleX, step.scaleY, step.rotation, step.childScaleX, step.childScaleY);
    into->Colorize(step.multiply, step.addColor);
    into->flags |= step.flags;
}

// Gives an empty handle when the parent is null or has too few children.
NodeHandle ChildHandle(const NodeHandle& parent, int32_t index) {
    Eva::EmSpriteNode* child =
        parent != nullptr && index < parent->GetChildCount() ? parent->GetChild(index) : nullptr;
    // Shares the tree's ownership: the child lives exactly as long as its root.
    return child != nullptr ? NodeHandle(parent, child) : NodeHandle();
}

Sc::Sc(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer, int32_t player)
    : GaugeControl(std::move(factory), drawList, layer) {
    for (int32_t i = 0; i < kNodeCount; ++i)
        nodes_[static_cast<size_t>(i)] = CreateIndexedNode(kScNames[i], player);
    partOnRow_ = CreateIndexedNode("sc_part_on", player);
    partRow_ = CreateIndexedNode("sc_part", player);
    // The rows themselves are not attached; their children are, one by one, so each stock can
    // appear on its own.
    for (int32_t i = 0; i < kStocks; ++i) {
        partOn_[static_cast<size_t>(i)] = ChildHandle(partOnRow_, i);
        part_[static_cast<size_t>(i)] = ChildHandle(partRow_, i);
    }
    timeColor_ = CreatePlayer("sc_time_color");
    timeBlink_ = CreatePlayer("sc_time_blink");
}

Sc::~Sc() {
    // The mementos are the control's own type: they go while the control still exists.
    store_.Release();
}

uint32_t Sc::Start() {
    for (const NodeHandle& node : nodes_)
        if (node == nullptr) return 0;
    if (partOnRow_ == nullptr || partRow_ == nullptr || timeColor_ == nullptr ||
        timeBlink_ == nullptr || Control::Start() == 0)
        return 0;
    AttachNode(nodes_[kSc], true, 0);
    AttachNode(nodes_[kScFrame], true, 0);
    AttachNode(nodes_[kCombo], true, 0);
    state_ = kNormal;
    gauge_.Snap();
    // Zero stocks matches the kCombo node attached above. A gauge that starts at 0.5 therefore
    // counts as gaining two stocks in the first Update.
    stocks_ = 0;
    time_.Snap();
    return 1;
}

// The from node is whichever full look is showing, kScMax or kScLoop. The plain bar was detached
// on reaching full and returns here to display the timer, while the frame stays away until the
// timer runs out.
void Sc::EnterTimed(int32_t from) {
    DetachNode(nodes_[static_cast<size_t>(from)]);
    DetachNode(nodes_[kScFrame]);
    AttachNode(nodes_[kScTime], true, 0);
    AttachNode(nodes_[kSc], true, 0);
    gauge_.Snap();
    state_ = kTimed;
}

void Sc::Update() {
    if (!IsStarted()) return;
    gauge_.Update();
    time_.Update();
    const float g = gauge_.current;
    const float target = gauge_.target;
    const float timer = time_.target;
    switch (state_) {
        case kNormal:
            // The timer is not looked at here, so the timed phase can be entered from the two full
            // states alone.
            if (g >= 1.0f) {
                DetachNode(nodes_[kSc]);
                AttachNode(nodes_[kScMax], true, 0);
                state_ = kFull;
            }
            break;
        case kFull:
            if (timer >= 1.0f) {
                EnterTimed(kScMax);
            } else if (nodes_[kScMax]->IsFinished()) {
                DetachNode(nodes_[kScMax]);
                AttachNode(nodes_[kScLoop], true, 0);
                state_ = kFullLoop;
            } else if (target < 1.0f) {
                DetachNode(nodes_[kScMax]);
                AttachNode(nodes_[kSc], true, 0);
                // kNormal tests the eased value, so one lingering at 1.0 would replay the full
                // animation. Snapping also lets the stock row further down use the new amount in
                // this same frame.
                gauge_.Snap();
                state_ = kNormal;
            }
            break;
        case kFullLoop:
            if (timer >= 1.0f) {
                EnterTimed(kScLoop);
            } else if (target < 1.0f) {
                DetachNode(nodes_[kScLoop]);
                AttachNode(nodes_[kSc], true, 0);
                gauge_.Snap();
                state_ = kNormal;
            }
            break;
        case kTimed:
            if (timer <= 0.5f) {
                DetachNode(nodes_[kScTime]);
                AttachNode(nodes_[kScTimeHalf], true, 0);
                state_ = kTimedHalf;
            }
            break;
        case kTimedHalf:
            if (timer <= 0.0f) {
                DetachNode(nodes_[kScTimeHalf]);
                // The bar is still attached from EnterTimed, so just the frame has to come back. A
                // gauge that is full by now goes on to kFull in the next Update.
                AttachNode(nodes_[kScFrame], true, 0);
                state_ = kNormal;
            }
            break;
        default:
            break;
    }

    timeColor_->SetFrameFraction(time_.current);
    timeColor_->Update();
    timeBlink_->Update();
    // The second half blinks twice as fast.
    if (state_ == kTimedHalf) timeBlink_->Update();

    Eva::EmSpriteNode* bar = nodes_[kSc].get();
    const bool timed = state_ == kTimed || state_ == kTimedHalf;
    if (!timed) {
        SetTreeFraction(bar, gauge_.current);
        bar->ClearFlagBits(Eva::kEmSpriteExplicitTransform);
    } else {
        SetTreeFraction(bar, time_.current);
        bar->SetFlagBits(Eva::kEmSpriteExplicitTransform);
        Eva::EmSpriteTransform* t = bar->GetTransform();
        // Both steps below add to what is there; without the reset, colour and movement would pile
        // up frame after frame.
        t->Reset();
        CombineTransform(t, *timeColor_->GetTransform());
        CombineTransform(t, *timeBlink_->GetTransform());
    }
    if (timed) {
        // The row is taken down once, on entry; the -1 then differs from any real count, so
        // UpdateStocks rebuilds the row when the phase ends.
        if (stocks_ != -1) {
            stocks_ = -1;
            DetachStocks();
        }
    } else {
        UpdateStocks();
    }
}

void Sc::DetachStocks() {
    for (int32_t i = 0; i < kStocks; ++i) {
        DetachNode(partOn_[static_cast<size_t>(i)]);
        DetachNode(part_[static_cast<size_t>(i)]);
    }
    DetachNode(nodes_[kCombo]);
    DetachNode(nodes_[kExOn]);
}

void Sc::UpdateStocks() {
    const int32_t old = stocks_;
    // Truncates, so a stock counts when completely filled: 0.6 gives 2.4 and thus 2, and 4 needs
    // the full 1.0.
    const int32_t n = static_cast<int32_t>(gauge_.current * static_cast<float>(kStocks));
    stocks_ = n;
    // An unchanged count leaves the row alone, so the "on" actions already playing are not
    // attached again each frame.
    if (n == old) return;
    DetachStocks();
    if (n >= kStocks) {
        // The full gauge shows only its four lit stocks.
        for (const NodeHandle& on : partOn_) AttachNode(on, true, 0);
    } else if (n <= 0) {
        AttachNode(nodes_[kCombo], true, 0);
    } else {
        // Going from 1 to 3 shows stocks 0 to 2 and plays "on" for 1 and 2. Going from 3 to 1
        // keeps stock 0 and plays "on" for 1 and 2 as spent.
        for (int32_t i = 0; i < n; ++i) AttachNode(part_[static_cast<size_t>(i)], true, 0);
        // Each stock just gained or just spent plays its "on" action once. Coming back from the
        // timed phase (-1) every stock shown counts as gained.
        for (int32_t i = old < 0 ? 0 : old; i < n; ++i)
            AttachNode(partOn_[static_cast<size_t>(i)], true, 0);
        for (int32_t i = n; i < old; ++i) AttachNode(partOn_[static_cast<size_t>(i)], true, 0);
        AttachNode(nodes_[kExOn], true, 0);
    }
}

int32_t Sc::SaveMemento(Game::Memento* memento, const GameMementoKey&) {
    auto* m = static_cast<Memento*>(memento);
    if (m == nullptr) return 0;
    m->state = state_;
    m->gauge = gauge_;
    m->stocks = stocks_;
    m->time = time_;
    SaveAttached(nodes_, &m->attached);
    SaveAttached(partOn_, &m->partOn);
    SaveAttached(part_, &m->part);
    return 1;
}

int32_t Sc::RestoreMemento(Game::Memento* memento, const GameMementoKey&) {
    const auto* m = static_cast<const Memento*>(memento);
    if (m == nullptr) return 0;
    state_ = m->state;
    gauge_ = m->gauge;
    // The count has to return along with the attached rows: with a stale one, the next
    // UpdateStocks would see a change and play stocks as gained or spent.
    stocks_ = m->stocks;
    time_ = m->time;
    RestoreAttached(nodes_, m->attached);
    RestoreAttached(partOn_, m->partOn);
    RestoreAttached(part_, m->part);
    return 1;
}

void Sc::SaveState(const GameMementoKey& key) {
    // The store is set up at the first save, so a gauge that is never saved does not allocate it.
    if (store_.IsEmpty()) store_.Allocate(this, 1);
    store_.Store(key);
}

void Sc::RestoreState(const GameMementoKey& key) {
    store_.Restore(key);
}

}  // namespace Prelk::Game::Battle::Hud::Cockpit
