// The HUD's sub-units whose displays come later: each runs the sub-unit pattern with an empty
// view, so its tasks, display masks and queries already work. Cockpit: battle/hud/cockpit/;
// announcements: battle/hud/announce/; notices: battle/hud/notice/; continue count:
// battle/hud/continue/; cursors: battle/hud/cursor/.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "battle/hud/base/hud_sub_unit.h"
#include "battle/hud/continue/continue_unit.h"
#include "battle/hud/cursor/cursor_unit.h"
#include "battle/hud/result/result_unit.h"

namespace Prelk::Game::Battle::Hud {

// A sub-unit with an empty view over a list of packages (and of texture-only packages).
class LeastSubUnit : public SubUnit {
public:
    LeastSubUnit(const SubUnitTraits& traits, std::initializer_list<int32_t> packages,
                 std::initializer_list<int32_t> texturePackages = {});

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;

private:
    static constexpr int32_t kMaxPackages = 6;
    int32_t packages_[kMaxPackages] = {};
    int32_t packageCount_ = 0;
    int32_t texturePackages_[2] = {};
    int32_t texturePackageCount_ = 0;
};

namespace Subtitle {
class Unit final : public LeastSubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit();
};
}  // namespace Subtitle

}  // namespace Prelk::Game::Battle::Hud
