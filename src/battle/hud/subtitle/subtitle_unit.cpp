// The subtitle sub-unit: its view and the messages it takes.
#include "battle/hud/subtitle/subtitle_unit.h"

#include <new>

#include "battle/hud/base/hud_packages.h"
#include "battle/hud/base/hud_script_trigger.h"

namespace Prelk::Game::Battle::Hud::Subtitle {

// Returns null when the allocation fails; otherwise the caller owns the unit.
Unit* Unit::Create() {
    return new (std::nothrow) Unit();
}

std::unique_ptr<IHudView> Unit::MakeView(const BattleSetup&) {
    std::shared_ptr<Sprite::ITextureResource> side0 = GetTextureResource(kPackageSubtitle);
    std::shared_ptr<Sprite::ITextureResource> side1 = GetTextureResource(kPackageSubtitle + 1);
    // One missing package leaves the whole sub-unit without a view, so the side whose pictures did
    // load shows no lines either.
    if (side0 == nullptr || side1 == nullptr) return nullptr;
    return std::make_unique<View>(std::move(side0), std::move(side1));
}

void Unit::OnMessage(const Message& message) {
    View* view = GetSubtitleView();
    ScriptTrigger trigger;
    if (DecodeScriptTrigger(message, &trigger)) {
        // A decoded script trigger is used up in this branch, whatever its category or command,
        // and is never looked at as a HUD message.
        if (trigger.fields.category != kTriggerCategoryHud) return;
        // The command is a signed 16-bit word.
        const auto command = static_cast<int16_t>(trigger.fields.kind);
        if (command == kTriggerShow)
            view->Show(trigger.side, trigger.fields.value);
        else if (command == kTriggerHide)
            view->Hide(trigger.side);
        return;
    }
    if (message.GetKind() != kMessageHud) return;
    // Each cast relies on the kind test just before it, so the tests must stay in this order.
    const auto& hud = static_cast<const HudMessage&>(message);
    if (hud.GetHudKind() != kHudSubtitle) return;
    const auto& subtitle = static_cast<const SubtitleMessage&>(hud);
    switch (subtitle.GetCommand()) {
        case kSubtitleShow:
            view->Show(subtitle.GetSide(), subtitle.GetIndex());
            break;
        case kSubtitleHide:
            // Hide reads its side from a field of its own: a message with side 0 and hide side 1
            // clears side 1.
            view->Hide(subtitle.GetHideSide());
            break;
        case kSubtitleHideBoth:
            view->Hide(0);
            view->Hide(1);
            break;
        default:
            break;
    }
}

}  // namespace Prelk::Game::Battle::Hud::Subtitle
