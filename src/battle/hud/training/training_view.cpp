// The training display's view: its update and its pass.
#include "battle/hud/training/training_view.h"

#include "battle/hud/base/hud_pass.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Training {
namespace {

// Guards the two-element arrays: setters ignore other sides and getters return null for them.
bool IsSide(int32_t side) {
    return side == 0 || side == 1;
}

constexpr uint32_t kAttackLayers[2] = {kLayerAttack0, kLayerAttack1};
constexpr uint32_t kKeyLayers[2] = {kLayerKeys0, kLayerKeys1};

}  // namespace

// All controls share the one package and the view's draw list. The container gets raw pointers
// while the unique_ptr members own the controls, so a control must not be replaced without also
// updating the container.
View::View(std::shared_ptr<Sprite::Factory> package, float verticalOffset)
    : verticalOffset_(verticalOffset) {
    DrawList* list = GetDrawList();
    recording_ = std::make_unique<Recording>(package, list, kLayerRecording);
    AddChild(recording_.get());
    memento_ = std::make_unique<Memento>(package, list, kLayerMemento);
    AddChild(memento_.get());
    for (int32_t side = 0; side < 2; ++side) {
        attack_[side] = std::make_unique<AttackData>(package, list, kAttackLayers[side], side);
        AddChild(attack_[side].get());
        keys_[side] = std::make_unique<KeyDisplay>(package, list, kKeyLayers[side], side);
        AddChild(keys_[side].get());
    }
}

View::~View() {
    // The controls hold entries of the view's list: they go first.
    Stop();
}

// Returns 1 whatever the container's own start reports. MarkStarted is what lets Update and Render
// through.
uint32_t View::Start() {
    // The display runs even when a control is missing: the others still show.
    ControlContainer::Start();
    MarkStarted();
    return 1;
}

// Also runs from the destructor, so it must cope with a view that was never started or is already
// stopped.
void View::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

AttackData* View::GetAttackData(int32_t side) const {
    return IsSide(side) ? attack_[side].get() : nullptr;
}

KeyDisplay* View::GetKeyDisplay(int32_t side) const {
    return IsSide(side) ? keys_[side].get() : nullptr;
}

void View::SetRecording(const RecordingState& state) {
    recording_->Set(state);
}

void View::SetAttackData(int32_t side, const uint32_t values[kAttackValueCount]) {
    if (IsSide(side)) attack_[side]->SetValues(values);
}

// Only the side is checked here; the row goes on to the KeyDisplay as it is.
void View::SetKeyRow(int32_t side, int32_t row, uint32_t flags) {
    if (IsSide(side)) keys_[side]->SetRow(row, flags);
}

// The controls update first, so that the list passes work on this frame's nodes. Hidden layers are
// updated too, as the switch words count only in Render.
void View::Update() {
    if (!IsStarted()) return;
    ControlContainer::Update();
    DrawList* list = GetDrawList();
    // Each push needs its Pop: leaving early in between would carry the offset into whatever uses
    // the transform stack next. With an offset of -40, the three passes below are moved by -40 in
    // y.
    Eva::EmSpriteTransform::PushCopy(nullptr);
    Eva::EmSpriteTransform::GetTop()->Translate(0.0f, verticalOffset_, 0.0f);
    for (uint32_t layer : {kLayerKeys0 | kLayerKeys1, kLayerAttack0 | kLayerAttack1,
                           kLayerRecording})
        list->Update(layer, kLayerShares);
    Eva::EmSpriteTransform::Pop();
    // The snapshot sign keeps its place whatever the display's vertical offset.
    Eva::EmSpriteTransform::PushCopy(nullptr);
    list->Update(kLayerMemento, kLayerShares);
    Eva::EmSpriteTransform::Pop();
}

void View::Render() {
    if (!IsStarted()) return;
    DrawPassScope pass;
    if (pass.GetView() == nullptr) return;
    pass.Begin(kTrainingPassKey);
    // Combined keeps only the bits set in all four switch words. If one word lacks 0x00002, side
    // 0's attack panel is not drawn, whatever the other three hold.
    GetDrawList()->Render(pass.GetView(), masks_.Combined(), kLayerShares, kSortByDepth);
}

}  // namespace Prelk::Game::Battle::Hud::Training
