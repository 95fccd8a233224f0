// The continue view and its countdown digit.
#include "battle/hud/continue/continue_view.h"

#include "battle/hud/base/hud_pass.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Continue {
namespace {

// Shows a continue banner with a countdown digit for one side, or the game-over sprite. The Show
// calls only record the wanted state in flags, apart from replaying a running digit; View::Update
// compares those flags with what is started and starts or stops controls to match. Count works the
// same way one level down, swapping digits when the wanted one differs from the shown one. The
// draw list is updated last, after the controls have changed their entries.
bool IsSide(int32_t side) {
    return side == 0 || side == 1;
}

}  // namespace

// ---- SideNodeControl ----

SideNodeControl::SideNodeControl(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList,
                                 uint32_t layer, const char* name, int32_t side)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateIndexedNode(name, side);
}

// A missing node makes the start fail before the base control starts, so nothing is left half
// started.
uint32_t SideNodeControl::Start() {
    if (node_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(node_, true, 0);
    return 1;
}

// ---- Count ----

Count::Count(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
             int32_t side)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateIndexedNode("count", side);
}

uint32_t Count::Start() {
    if (node_ == nullptr || Control::Start() == 0) return 0;
    shown_ = 0;
    wanted_ = 0;
    return 1;
}

void Count::SetWanted(int32_t value) {
    const uint32_t digit = static_cast<uint32_t>(value);
    // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295 and is clamped
    // to kHighestDigit like any value that is too large.
    wanted_ = digit <= kHighestDigit ? digit : kHighestDigit;
}

NodeHandle Count::Digit(uint32_t digit) const {
    // GetChild takes a signed index, so larger values are refused before the cast could turn them
    // negative.
    if (node_ == nullptr || digit > static_cast<uint32_t>(INT32_MAX)) return {};
    Eva::EmSpriteNode* child = node_->GetChild(static_cast<int32_t>(digit));
    // The digit lives in the side's tree: its handle keeps that whole tree alive.
    return child != nullptr ? NodeHandle(node_, child) : NodeHandle{};
}

Eva::EmSpriteNode* Count::GetDigitNode(uint32_t digit) const {
    return Digit(digit).get();
}

// Rewinds the digit on show without touching its list entry.
void Count::Replay() {
    if (Eva::EmSpriteNode* shown = GetDigitNode(shown_)) shown->SetFrameFrames(0);
}

void Count::Update() {
    if (!IsStarted() || shown_ == wanted_) return;
    // The old digit plays its way out where it is; its one-shot entry then leaves the list.
    if (Eva::EmSpriteNode* old = GetDigitNode(shown_)) old->SetFrameFrames(kDigitEndingFrame);
    // Recorded before the null test, so a digit without a node is not looked up again every frame.
    shown_ = wanted_;
    const NodeHandle digit = Digit(shown_);
    if (digit == nullptr) return;
    // A digit that comes back before its ending has finished still holds an entry: a second
    // one would update the same node twice a frame and draw it twice.
    DetachNode(digit);
    AttachNode(digit, true, kEntryOneShot);
}

// ---- View ----

View::View(std::shared_ptr<Sprite::Factory> factory) {
    DrawList* list = GetDrawList();
    gameOverControl_ =
        std::make_unique<SingleNodeControl>(factory, list, kLayerGameOver, "gameover");
    AddChild(gameOverControl_.get());
    for (int32_t side = 0; side < 2; ++side) {
        Side& s = sides_[static_cast<size_t>(side)];
        s.banner = std::make_unique<SideNodeControl>(factory, list, SideLayer(kLayerContinue, side),
                                                     "continue", side);
        s.count = std::make_unique<Count>(factory, list, SideLayer(kLayerCount, side), side);
        AddChild(s.banner.get());
        AddChild(s.count.get());
    }
}

View::~View() = default;

// Starts no child: Update does that once a flag asks for it.
uint32_t View::Start() {
    MarkStarted();
    return 1;
}

void View::Stop() {
    // Clearing both flags means a restarted view shows nothing until a new Show call.
    active_ = false;
    gameOver_ = false;
    ControlContainer::Stop();
    ClearStarted();
}

void View::ShowContinue(int32_t side) {
    if (!IsSide(side)) return;
    // The first side wins while the continue is active. After ShowContinue(0), ShowContinue(1)
    // leaves activeSide_ at 0, and side 1's count, not being started, is not replayed.
    if (!active_) {
        active_ = true;
        activeSide_ = side;
    }
    Count* count = sides_[static_cast<size_t>(side)].count.get();
    if (count->IsStarted()) count->Replay();
}

void View::ShowGameOver() {
    // Makes the next Update stop the banner and the digit, so game over replaces the continue.
    active_ = false;
    gameOver_ = true;
}

SideNodeControl* View::GetContinueControl(int32_t side) const {
    return IsSide(side) ? sides_[static_cast<size_t>(side)].banner.get() : nullptr;
}

Count* View::GetCountControl(int32_t side) const {
    return IsSide(side) ? sides_[static_cast<size_t>(side)].count.get() : nullptr;
}

void View::Update() {
    if (!IsStarted()) return;
    if (active_) {
        Side& s = sides_[static_cast<size_t>(activeSide_)];
        if (!s.banner->IsStarted()) s.banner->Start();
        if (!s.count->IsStarted()) s.count->Start();
        // Must come after Start, which resets the wanted digit to 0. Passing count_ every frame
        // also picks up later changes: with 9 stored, a fresh count goes from 0 to 9 in this same
        // Update.
        s.count->SetWanted(count_);
    } else {
        // Both sides are checked, so the active side need not be remembered for stopping.
        for (Side& s : sides_) {
            if (s.banner->IsStarted()) s.banner->Stop();
            if (s.count->IsStarted()) s.count->Stop();
        }
    }
    if (gameOver_) {
        if (!gameOverControl_->IsStarted()) gameOverControl_->Start();
    } else if (gameOverControl_->IsStarted()) {
        gameOverControl_->Stop();
    }
    // Controls go first, so that a digit attached in this frame is already in the list when the
    // list is updated.
    ControlContainer::Update();
    GetDrawList()->Update(0xFFFFFFFFu, kLayerShares);
}

void View::Render() {
    if (!IsStarted()) return;
    DrawPassScope pass;
    if (pass.GetView() == nullptr) return;
    pass.Begin(kPassKey);
    // The masks limit only what is drawn; the list update above covers all layers.
    GetDrawList()->Render(pass.GetView(), masks_.Combined(), kLayerShares, kSortByDepth);
}

}  // namespace Prelk::Game::Battle::Hud::Continue
