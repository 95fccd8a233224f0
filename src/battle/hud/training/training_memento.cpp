// The snapshot sign's fade machine.
#include "battle/hud/training/training_memento.h"

#include "battle/base/system_link.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Training {
namespace {

constexpr const char* kNames[4] = {"memento_fade_in", "memento_fade_out", "reload_fade_in",
                                   "reload_fade_out"};

}  // namespace

Memento::Memento(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer) {
    for (int32_t i = 0; i < 4; ++i) nodes_[i] = CreateNode(kNames[i]);
}

uint32_t Memento::Start() {
    for (const NodeHandle& node : nodes_)
        if (node == nullptr) return 0;
    return 1;
}

void Memento::Show(int32_t mode) {
    elapsed_ = 0.0f;
    // The same sign still coming in or holding stays; only its hold starts again.
    if ((state_ == kFadingIn || state_ == kHolding) && mode == mode_) return;
    mode_ = mode;
    if (mode == kStored) {
        fadeIn_ = &nodes_[0];
        fadeOut_ = &nodes_[1];
    } else if (mode == kRestored) {
        fadeIn_ = &nodes_[2];
        fadeOut_ = &nodes_[3];
    }
    // A mode other than 0 or 1 before any sign was chosen has nothing to show.
    if (fadeIn_ == nullptr) return;
    ClearLayer();
    AttachNode(*fadeIn_, true, 0);
    state_ = kFadingIn;
}

void Memento::Update() {
    ISystem* system = ISystem::GetInstance();
    Step(system != nullptr ? system->GetSideTimeScaleFloat(-1) : 1.0f);
}

void Memento::Step(float timeStep) {
    if (fadeIn_ == nullptr || fadeOut_ == nullptr) return;
    switch (state_) {
        case kFadingIn:
            // The sign's own step besides the draw list's: the fades run at twice their
            // action's pace.
            if (*fadeIn_ != nullptr) (*fadeIn_)->Update();
            if (*fadeIn_ == nullptr || (*fadeIn_)->IsFinished()) state_ = kHolding;
            break;
        case kHolding:
            elapsed_ += timeStep * kSecondsPerFrame;
            if (elapsed_ > kMementoHoldSeconds) {
                ClearLayer();
                AttachNode(*fadeOut_, true, 0);
                state_ = kFadingOut;
            }
            break;
        case kFadingOut:
            if (*fadeOut_ != nullptr) (*fadeOut_)->Update();
            if (*fadeOut_ == nullptr || (*fadeOut_)->IsFinished()) {
                state_ = kIdle;
                ClearLayer();
            }
            break;
        default:
            break;
    }
}

}  // namespace Prelk::Game::Battle::Hud::Training
