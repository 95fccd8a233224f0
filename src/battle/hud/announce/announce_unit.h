// The announcement sub-unit: it turns the referee's announce messages into requests for the
// announcement view, makes the version text the edition banners draw, and tells the battle
// whether an announcement is still to be seen out.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base/message.h"
#include "battle/hud/announce/announce_view.h"
#include "battle/hud/base/hud_sub_unit.h"
#include "ui/user_text.h"

namespace Prelk::Game::Battle::Hud::Announce {

// The banner kind of a battle's version mode.
int32_t BannerKindOf(int32_t versionMode);
// Whether a version mode shows the version text on its banners.
bool ShowsVersionText(int32_t versionMode);

// The referee's announce message as the view reads it. The referee sends its own kind and one
// argument: a round call (kind 0) names the final round (argument 1) or an extra round (2),
// and otherwise takes the round number of the round being set up; its kind 1 ends every
// announcement (type 1); kinds 9 to 11 name the player.
inline constexpr int32_t kTypeRequest = 0;
inline constexpr int32_t kTypeClear = 1;
struct AnnounceFields {
    int32_t type = kTypeRequest;
    Request request;
};
AnnounceFields DecodeAnnounce(const AnnounceMessage& message, int32_t roundNumber,
                              int32_t versionMode);

// The version text and the style it is typeset in.
inline constexpr const char* kVersionText = "Ver.2014";

class Unit final : public SubUnit {
public:
    static Unit* Create();
    Unit() : SubUnit(kAnnounceTraits) {}

    // Waits for the version text, unless it has failed.
    bool IsReady() override;
    void Terminate() override;
    // True while nothing is playing and nothing waits to play: a request just queued counts
    // as unfinished, so that a flow waiting for the finish call does not pass it by.
    bool IsFinished() const;

    View* GetAnnounceView() const { return static_cast<View*>(GetView()); }
    const UserTextHandle& GetVersionText() const { return versionText_; }

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;
    void OnMessage(const Message& message) override;

private:
    UserTextHandle versionText_;
    int32_t versionMode_ = 0;
};

}  // namespace Prelk::Game::Battle::Hud::Announce
