// The notice sub-unit: binding, the flags and the message routing.
#include "battle/hud/notice/notice_unit.h"

#include <new>

#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_packages.h"

namespace Prelk::Game::Battle::Hud::Notice {

// Turns battle messages into notice records for two players. MakeView settles from the set-up who
// shows points and grades; OnMessage then decodes each notice, applies that player's flags and
// posts the record to the view, while a round set-up clears the view.
NoticeFields DecodeNotice(const NoticeMessage& m) {
    return {m.GetRequestKind(), m.GetWord(0), m.GetWord(1), static_cast<uint32_t>(m.GetWord(2))};
}

Flags ComputeFlags(const SetupView& s) {
    Flags f;
    const bool arcadeLike = s.battleKind == kBattleKindArcade || s.battleKind == kBattleKindBonus;
    for (int32_t p = 0; p < 2; ++p) {
        const int32_t own = s.players[p].playerKind;
        const int32_t other = s.players[1 - p].playerKind;
        // In arcade, kinds 0 and 2 give player 0 points and the computer none; kinds 0 and 1 give
        // neither points. A kind matching neither branch keeps both flags at 1.
        if (own == 0 || own == 1) {
            f.points[p] = arcadeLike && other == kPlayerKindComputer ? 1 : 0;
            f.grades[p] = 1;
        } else if (own == kPlayerKindComputer) {
            f.points[p] = 0;
            f.grades[p] = 1;
        }
    }
    return f;
}

Unit* Unit::Create() {
    return new (std::nothrow) Unit();
}

std::unique_ptr<IHudView> Unit::MakeView(const BattleSetup& setup) {
    const std::shared_ptr<Sprite::Factory> package = GetFactory(kPackageNotice);
    if (package == nullptr) return nullptr;
    auto view = std::make_unique<View>(package);
    const SetupView s = MakeSetupView(setup);
    flags_ = ComputeFlags(s);
    // The HUD switch hides the notices for the whole battle.
    view->SetDisplayBits(kMaskLayout, s.hudSwitch != 0, 0xFFFFFFFFu);
    view->SetOffset(kBaseOffset + static_cast<float>(s.offsets[0]));
    return view;
}

void Unit::Clear() {
    // There is no view when the package was absent, and then nothing to clear.
    if (View* view = GetNoticeView()) view->Clear();
}

void Unit::OnMessage(const Message& message) {
    View* view = GetNoticeView();
    if (message.GetKind() == kMessageFlow) {
        if (static_cast<const FlowMessage&>(message).GetState() == kFlowRoundSetup) view->Clear();
        return;
    }
    if (message.GetKind() != kMessageHud) return;
    // The casts check nothing themselves, so the message kind and then the HUD kind have to be
    // tested before each.
    const auto& hud = static_cast<const HudMessage&>(message);
    if (hud.GetHudKind() != kHudNotice) return;
    const NoticeFields f = DecodeNotice(static_cast<const NoticeMessage&>(hud));
    // Only players 0 and 1 have flags and queues.
    if (f.player != 0 && f.player != 1) return;
    // A cleared flag turns the points to 0 but still posts the record, so its combo or word can
    // show without a number.
    view->Post(f.player, Record{f.kind, flags_.points[f.player] != 0 ? f.points : 0u, f.value,
                                flags_.grades[f.player]});
}

}  // namespace Prelk::Game::Battle::Hud::Notice
