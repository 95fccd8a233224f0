// The training display's view: its update and its pass.
#include "battle/hud/training/training_view.h"

#include "battle/base/system_link.h"
#include "battle/hud/base/hud_pass.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Training {

View::View(std::shared_ptr<Sprite::Factory> package) {
    memento_ = std::make_unique<Memento>(std::move(package), GetDrawList(), kLayerMemento);
    AddChild(memento_.get());
}

View::~View() {
    // The sign holds entries of the view's list: it goes first.
    Stop();
}

uint32_t View::Start() {
    // The display runs even when a sign is missing: the others still show.
    ControlContainer::Start();
    MarkStarted();
    return 1;
}

void View::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

void View::Update() {
    if (!IsStarted()) return;
    ControlContainer::Update();
    // The sign keeps its place whatever the display's vertical offset.
    Eva::EmSpriteTransform::PushCopy(nullptr);
    GetDrawList()->Update(kLayerMemento, kLayerShares);
    Eva::EmSpriteTransform::Pop();
}

void View::Render() {
    if (!IsStarted()) return;
    ISystem* system = ISystem::GetInstance();
    const int32_t flow = system != nullptr ? system->GetFlowState() : -1;
    if (flow < 1 || flow > 3) return;
    DrawPassScope pass;
    if (pass.GetView() == nullptr) return;
    pass.Begin(kTrainingPassKey);
    GetDrawList()->Render(pass.GetView(), masks_.Combined(), kLayerShares, kSortByDepth);
}

}  // namespace Prelk::Game::Battle::Hud::Training
