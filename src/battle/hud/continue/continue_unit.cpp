// The continue sub-unit.
#include "battle/hud/continue/continue_unit.h"

#include "battle/base/message.h"
#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_packages.h"

namespace Prelk::Game::Battle::Hud::Continue {

// Creates the continue view when its sprite factory is available, then filters incoming messages
// down to the continue kind, decodes them and turns each one into a single call on that view.
std::unique_ptr<IHudView> Unit::MakeView(const BattleSetup&) {
    std::shared_ptr<Sprite::Factory> factory = GetFactory(kPackageContinue);
    if (factory == nullptr) return nullptr;
    return std::make_unique<View>(std::move(factory));
}

void Unit::OnMessage(const Message& message) {
    // The kind must be tested before each cast, as the static_casts check nothing themselves.
    if (message.GetKind() != kMessageHud) return;
    const auto& hud = static_cast<const HudMessage&>(message);
    if (hud.GetHudKind() != kHudContinue) return;
    Apply(GetContinueView(), DecodeContinue(static_cast<const ContinueMessage&>(hud)));
}

void Apply(View* view, const ContinueFields& f) {
    // The view can be null, for instance when MakeView found no factory; the message is then
    // dropped. Unknown types are ignored too.
    if (view == nullptr) return;
    switch (f.type) {
        case kShowContinue:
            view->ShowContinue(f.side);
            break;
        case kHideContinue:
            view->HideContinue();
            break;
        case kSetCount:
            view->SetCount(f.count);
            break;
        case kShowGameOver:
            view->ShowGameOver();
            break;
        case kHideGameOver:
            view->HideGameOver();
            break;
        default:
            break;
    }
}

}  // namespace Prelk::Game::Battle::Hud::Continue
