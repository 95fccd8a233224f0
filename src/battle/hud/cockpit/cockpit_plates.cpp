// Plates and badges of the cockpit.
#include "battle/hud/cockpit/cockpit_plates.h"

#include <algorithm>

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

constexpr const char* kBpNames[Bp::kPlates] = {"user_pp", "user_bp", "user_pp_rank",
                                               "user_bp_rank"};
// Indexed by kind like the names: 0 and 1 are the point plates, 2 and 3 the ranks. Each cap below
// is the largest number that fits the digits given here, so the two tables must change together.
constexpr int32_t kBpDigits[Bp::kPlates] = {8, 8, 4, 4};
constexpr uint32_t kBpCaps[Bp::kPlates] = {99999999, 99999999, 9999, 9999};
// Glyph frames of the plates: an empty rank, a plate switched off.
constexpr int16_t kFrameEmptyRank = 10;
constexpr int16_t kFrameOff = 11;

// Overwrites the whole position, so y and z become 0 whatever the node had before.
void PlaceAt(Eva::EmSpriteNode* node, float x) {
    if (node == nullptr) return;
    node->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    Eva::EmSpriteTransform* t = node->GetTransform();
    t->x = x;
    t->y = 0.0f;
    t->z = 0.0f;
}

// Gives null for a missing node or an index past the last child, which lets callers loop over a
// fixed digit count even if the tree has fewer. The index must not be negative.
Eva::EmSpriteNode* ChildAt(Eva::EmSpriteNode* node, int32_t i) {
    return node != nullptr && i < node->GetChildCount() ? node->GetChild(i) : nullptr;
}

}  // namespace

HighScore::HighScore(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateNode("highscore");
}

uint32_t HighScore::Start() {
    if (node_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(node_, true, 0);
    value_.Snap();
    return 1;
}

void HighScore::Update() {
    if (!IsStarted()) return;
    value_.Update();
    // Always eight digits, with leading zeros.
    SetNumber(node_.get(), value_.current, 1, 8, false, false, false);
}

Ko::Ko(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateNode("ko");
}

uint32_t Ko::Start() {
    if (node_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(node_, true, 0);
    // A danger state set before Start does not survive it, so the emblem begins locked.
    danger_ = false;
    return 1;
}

void Ko::Update() {
    if (!IsStarted()) return;
    // The emblem's action moves, colours and scales what hangs below it only while a player is
    // in danger: otherwise its transform is locked.
    node_->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    constexpr uint32_t kLocks =
        Eva::kEmSpriteLockPosition | Eva::kEmSpriteLockColor | Eva::kEmSpriteLockScale;
    Eva::EmSpriteTransform* t = node_->GetTransform();
    // Only the three lock bits change; other flags in the transform are kept.
    if (danger_)
        t->flags &= ~kLocks;
    else
        t->flags |= kLocks;
}

Pilot::Pilot(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
             int32_t player)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateIndexedNode("player", player);
}

uint32_t Pilot::Start() {
    if (node_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(node_, true, 0);
    return 1;
}

void Pilot::Update() {
    if (!IsStarted()) return;
    node_->SetFrameFrames(static_cast<int16_t>(state_));
}

CharaPicture::CharaPicture(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList,
                           uint32_t layer, int32_t player, const char* name)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateIndexedNode(name, player);
}

uint32_t CharaPicture::Start() {
    if (node_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(node_, true, 0);
    return 1;
}

// ---- Bp ----

Bp::Bp(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer, int32_t player)
    : Control(std::move(factory), drawList, layer), player_(player) {
    for (int32_t k = 0; k < kPlates; ++k)
        plates_[static_cast<size_t>(k)] = CreateIndexedNode(kBpNames[k], player);
}

// Stores the value only; the digits change on the next Update. Unknown kinds are ignored and large
// values are clamped, so 123456 for kind 2 is kept as 9999.
void Bp::SetValue(int32_t kind, uint32_t value, bool shown) {
    if (kind < 0 || kind >= kPlates) return;
    values_[static_cast<size_t>(kind)] = std::min(value, kBpCaps[kind]);
    shown_[static_cast<size_t>(kind)] = shown;
}

uint32_t Bp::Start() {
    // All four plates are checked before anything starts, so a failed Start attaches none of them.
    for (const NodeHandle& plate : plates_)
        if (plate == nullptr) return 0;
    if (Control::Start() == 0) return 0;
    for (const NodeHandle& plate : plates_) AttachNode(plate, true, 0);
    return 1;
}

void Bp::Update() {
    if (!IsStarted()) return;
    for (int32_t k = 0; k < kPlates; ++k) {
        Eva::EmSpriteNode* plate = plates_[static_cast<size_t>(k)].get();
        if (plate == nullptr) continue;
        SetNodeVisible(plate, true);
        const int32_t maxDigits = kBpDigits[k];
        const uint32_t value = values_[static_cast<size_t>(k)];
        // Each plate takes one of three forms: switched off, empty rank, or number. A zero counts
        // as empty only for the ranks; a point plate with zero goes on to the number branch.
        if (!shown_[static_cast<size_t>(k)]) {
            for (int32_t i = 0; i < maxDigits; ++i)
                if (Eva::EmSpriteNode* c = ChildAt(plate, i)) c->SetFrameFrames(kFrameOff);
        } else if (value == 0 && k >= 2) {
            for (int32_t i = 0; i < 4; ++i)
                if (Eva::EmSpriteNode* c = ChildAt(plate, i)) c->SetFrameFrames(kFrameEmptyRank);
        } else {
            const int32_t d = CountDigits(value);
            uint32_t rest = value;
            // Child 0 holds the units, so digits are taken from the low end. For 305 on a
            // four-digit plate, children 0, 1 and 2 get frames 5, 0 and 3, and child 3 is hidden.
            // Shown digits are unhidden each time because a shorter number may have hidden them
            // earlier.
            for (int32_t i = 0; i < maxDigits; ++i, rest /= 10) {
                Eva::EmSpriteNode* c = ChildAt(plate, i);
                if (c == nullptr) break;
                if (i < d) {
                    c->ClearFlagBits(Eva::kEmSpriteHidden);
                    c->SetFrameFrames(static_cast<int16_t>(rest % 10));
                } else {
                    c->SetFlagBits(Eva::kEmSpriteHidden);
                }
            }
        }
    }
    // Both point plates share one shift, set by the longer number, so they stay aligned with each
    // other. Values count here even when their plate is switched off.
    const int32_t points = std::max(CountDigits(values_[0]), CountDigits(values_[1]));
    // An empty rank fills all four digit places, so it counts as four wide. Ranks 0 and 25
    // therefore give no shift, while 120 and 25 give a shift of one digit width.
    auto rankDigits = [this](int32_t k) {
        const uint32_t v = values_[static_cast<size_t>(k)];
        return v == 0 ? 4 : CountDigits(v);
    };
    plateShift_ = static_cast<float>(8 - points) * kDigitWidth;
    rankShift_ = static_cast<float>(4 - std::max(rankDigits(2), rankDigits(3))) * kDigitWidth;
    // The two sides move in opposite directions and by different amounts: player 0 by the unused
    // point digits, the other side by the unused rank digits. All four plates get the same x.
    const float x = player_ == 0 ? -plateShift_ : rankShift_;
    for (const NodeHandle& plate : plates_) PlaceAt(plate.get(), x);
    for (int32_t k = 2; k < kPlates; ++k)
        for (int32_t i = 0; i < 4; ++i)
            PlaceAt(ChildAt(plates_[static_cast<size_t>(k)].get(), i), -rankShift_);
}

// ---- Points ----

Points::Points(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
               int32_t player)
    : Control(std::move(factory), drawList, layer) {
    score_node_ = CreateIndexedNode("score", player);
    wins_node_ = CreateIndexedNode("wins", player);
    // These two are players, not nodes, and are not put in the draw list. Points starts and
    // updates them itself and copies their transforms onto the score and wins nodes.
    blink_[0] = CreatePlayer("score_blink");
    blink_[1] = CreatePlayer("wins_blink");
}

void Points::SetValue(int32_t index, uint32_t n) {
    if (index == 0)
        score_.SetTarget(n);
    else if (index == 1)
        wins_.SetTarget(n);
}

void Points::Show(int32_t index) {
    if (index != 0 && index != 1) return;
    // An index is entered once, in the order of the first calls. Without this test a repeated call
    // would push shownCount_ past two, and the alternation in Update runs only for exactly two
    // entries.
    for (int32_t i = 0; i < shownCount_; ++i)
        if (shown_[i] == index) return;
    shown_[shownCount_++] = index;
}

uint32_t Points::Start() {
    if (score_node_ == nullptr || wins_node_ == nullptr || blink_[0] == nullptr ||
        blink_[1] == nullptr || Control::Start() == 0)
        return 0;
    AttachNode(score_node_, true, 0);
    AttachNode(wins_node_, true, 0);
    score_.Snap();
    wins_.Snap();
    blink_[0]->Start();
    blink_[1]->Start();
    return 1;
}

void Points::Update() {
    if (!IsStarted()) return;
    for (int32_t index = 0; index < 2; ++index) {
        Eva::EmSpriteNode* node = (index == 0 ? score_node_ : wins_node_).get();
        EasedCount& count = index == 0 ? score_ : wins_;
        if (node == nullptr) continue;
        // Drops the blink transform copied in by the previous update. It is set again below only
        // if both values are listed, so a value shown alone uses its own action.
        node->ClearFlagBits(Eva::kEmSpriteExplicitTransform);
        // Runs before the listed test, so the count keeps easing while its node is hidden.
        count.Update();
        bool listed = false;
        for (int32_t i = 0; i < shownCount_; ++i) listed = listed || shown_[i] == index;
        SetNodeVisible(node, listed);
        if (!listed) continue;
        int32_t d = CountDigits(count.max);
        if (index == 1) {
            node->SetFrameFrames(static_cast<int16_t>(count.target & 0xFFFF));
            d = 4;
        }
        SetNumber(node, count.current, 1, d, index == 1, false, false);
        // Wins at zero stay hidden even when listed, but still keep their turn in the alternation
        // below.
        if (index == 1 && count.target == 0) SetNodeVisible(node, false);
    }
    if (shownCount_ != 2) return;
    const uint32_t n = static_cast<uint32_t>(shownCount_);
    // The counter runs over two periods and each entry is current for one of them. With a period
    // of P, reaching P makes entry 1 current, and reaching 2P wraps to 0 and makes entry 0 current
    // again.
    if (++counter_ >= n * kPointsPeriod) counter_ = 0;
    shownEntry_ = static_cast<int32_t>(counter_ / kPointsPeriod);
    // Flips on the same update as shownEntry_, so each node keeps its own blink player. With entry
    // 0 and phase 0, shown_[0] takes blink_[0]; after the flip shown_[1] is current and takes
    // blink_[1], while shown_[0], now the next one, still takes blink_[0].
    if (counter_ % kPointsPeriod == 0) blinkPhase_ ^= 1;
    const int32_t next = (shownEntry_ + 1) % static_cast<int32_t>(n);
    blink_[0]->Update();
    blink_[1]->Update();
    Eva::EmSpriteNode* shownNode = GetNode(shown_[shownEntry_]).get();
    Eva::EmSpriteNode* nextNode = GetNode(shown_[next]).get();
    shownNode->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    *shownNode->GetTransform() = *blink_[blinkPhase_]->GetTransform();
    nextNode->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    *nextNode->GetTransform() = *blink_[blinkPhase_ ^ 1]->GetTransform();
}

// ---- Edition ----

Edition::Edition(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
                 int32_t player)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateIndexedNode("edition", player);
    // Leaves children_ empty, so the size checks in SetVersion make it attach nothing.
    if (node_ == nullptr) return;
    const int32_t count = node_->GetChildCount();
    children_.reserve(static_cast<size_t>(count));
    // The children live in the badge's tree; their handles share its ownership.
    for (int32_t i = 0; i < count; ++i) children_.emplace_back(node_, node_->GetChild(i));
}

// Maps a kind to the index of the child to show. Several kinds share one child, and anything
// outside 0 to 16 gives kNone, which shows no badge.
uint8_t Edition::ChildOf(int32_t kind) {
    static constexpr uint8_t kChildren[17] = {kNone, 1, 2, 3, 3, 4, 5,     0, 4,
                                              0,     4, 0, 4, 0, 4, kNone, 5};
    return kind >= 0 && kind <= 16 ? kChildren[kind] : kNone;
}

void Edition::SetVersion(int32_t kind) {
    const uint8_t child = ChildOf(kind);
    // The old child has to leave the list before shown_ is overwritten, because shown_ is the only
    // record of which one is in it. Setting the same kind again takes its child out and attaches
    // it anew. An index the tree has no child for is remembered but attaches nothing.
    if (shown_ != kNone && shown_ < children_.size()) DetachNode(children_[shown_]);
    shown_ = child;
    if (shown_ != kNone && shown_ < children_.size()) AttachNode(children_[shown_], true, 0);
}

}  // namespace Prelk::Game::Battle::Hud::Cockpit
