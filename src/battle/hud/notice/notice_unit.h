// The notice sub-unit: it decides from the set-up whose notices show points and grades, and
// turns the referee's and the fighters' notice messages into records for each player's
// queues.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base/message.h"
#include "battle/hud/base/hud_setup_view.h"
#include "battle/hud/base/hud_sub_unit.h"
#include "battle/hud/notice/notice_view.h"

namespace Prelk::Game::Battle::Hud::Notice {

// A notice message's words: player, value (a combo's hits), points.
struct NoticeFields {
    int32_t kind = 0;
    int32_t player = 0;
    int32_t value = 0;
    uint32_t points = 0;
};
NoticeFields DecodeNotice(const NoticeMessage& message);

// Points show only for a player at the controls facing the computer in arcade and bonus
// battles; grades always show. Other player kinds keep both.
struct Flags {
    int32_t points[2] = {1, 1};
    int32_t grades[2] = {1, 1};
};
Flags ComputeFlags(const SetupView& setup);

class Unit final : public SubUnit {
public:
    static Unit* Create();
    Unit() : SubUnit(kNoticeTraits) {}

    // Drops every queued and shown notice (a training snapshot was restored).
    void Clear();

    View* GetNoticeView() const { return static_cast<View*>(GetView()); }
    const Flags& GetFlags() const { return flags_; }

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;
    void OnMessage(const Message& message) override;

private:
    Flags flags_;
};

}  // namespace Prelk::Game::Battle::Hud::Notice
