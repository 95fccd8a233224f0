// The subtitle view and its two players.
#include "battle/hud/subtitle/subtitle_view.h"

#include "battle/hud/base/hud_pass.h"
#include "render/assets/em_texture_list.h"

namespace Prelk::Game::Battle::Hud::Subtitle {
namespace {

bool IsSide(int32_t side) {
    return side == 0 || side == 1;
}

}  // namespace

// ---- Player ----

Player::Player(std::shared_ptr<Sprite::ITextureResource> package) : package_(std::move(package)) {
    // The package keeps its pictures: the display lets go of the list before it goes.
    display_ = std::shared_ptr<SubtitleDisplay>(new SubtitleDisplay(), [](SubtitleDisplay* d) {
        d->DetachTextures();
        delete d;
    });
    // Without a package or a list the line count stays 0, and Show then accepts no index.
    Eva::EmTextureList* pictures = package_ != nullptr ? package_->GetTextureList() : nullptr;
    display_->SetTextures(pictures);
    lineCount_ = pictures != nullptr ? pictures->GetCount() : 0;
}

Player::~Player() = default;

uint32_t Player::Start() {
    // A second Start without a Stop between returns 0 and leaves the player running.
    if (package_ == nullptr || display_ == nullptr || started_ != 0) return 0;
    started_ = 1;
    return 1;
}

void Player::Update() {
    if (started_ != 0) display_->Update();
}

void Player::Show(int32_t index) {
    if (started_ == 0 || index == currentIndex_) return;
    // The old line starts its fade before the new index is checked, so an index without a picture
    // still takes the old line away.
    if (display_->IsLineBusy(currentSlot_)) display_->HideLine(currentSlot_);
    // Only pictures the package holds; the index shown last stays remembered otherwise.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(lineCount_)) return;
    currentIndex_ = index;
    // The slots alternate from 0, so the first line goes to slot 1 and the next to slot 0. The
    // switch and the remembered index stand even if the display refuses the line.
    currentSlot_ = 1 - currentSlot_;
    display_->SetAnchor(kLineX, kLineY);
    display_->SetSpare(0.0f);
    SubtitleLine line;
    line.index = index;
    // No time limit: the line stays until it is replaced or hidden.
    line.shownFrames = -1;
    line.fadeInFrames = kFadeInFrames;
    line.fadeOutFrames = kFadeOutFrames;
    // Half the picture's height upwards, so a picture 48 rows high gives -24.
    line.yOffset = -0.5f * static_cast<float>(display_->GetTextures()->GetHeight(index));
    // A slot still fading out from an earlier line refuses it: this line stays unseen.
    display_->ShowLine(currentSlot_, line);
}

void Player::Hide() {
    if (started_ == 0) return;
    display_->Clear();
    // Forgetting the index lets the same line be shown again; the slot is kept and the alternation
    // goes on from it.
    currentIndex_ = -1;
}

// ---- View ----

View::View(std::shared_ptr<Sprite::ITextureResource> side0,
           std::shared_ptr<Sprite::ITextureResource> side1) {
    players_[0] = std::make_unique<Player>(std::move(side0));
    players_[1] = std::make_unique<Player>(std::move(side1));
    AddChild(players_[0].get());
    AddChild(players_[1].get());
}

View::~View() = default;

uint32_t View::Start() {
    if (ControlContainer::Start() == 0) return 0;
    // Marked only once the container has started, since Show, Hide, Update and Render all do
    // nothing before that.
    MarkStarted();
    return 1;
}

void View::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

void View::Update() {
    if (IsStarted()) ControlContainer::Update();
}

Player* View::GetPlayer(int32_t side) const {
    return IsSide(side) ? players_[side].get() : nullptr;
}

void View::Show(int32_t side, int32_t index) {
    if (!IsStarted() || !IsSide(side)) return;
    players_[side]->Show(index);
    // The other side is cleared even when this side has no picture for the index.
    players_[1 - side]->Hide();
}

void View::Hide(int32_t side) {
    if (IsStarted() && IsSide(side)) players_[side]->Hide();
}

void View::Render() {
    if (!IsStarted()) return;
    DrawPassScope pass;
    if (pass.GetView() == nullptr) return;
    pass.Begin(kPassKey);
    // One switch at 0 is enough to skip the drawing. Update does not look at the switches, so
    // fades run on while the lines are unseen.
    if (switches_.Combined() == 0) return;
    for (const std::unique_ptr<Player>& player : players_)
        if (player->IsStarted()) player->GetDisplay()->Render();
}

}  // namespace Prelk::Game::Battle::Hud::Subtitle
