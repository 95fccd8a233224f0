// The HUD's sub-units whose displays come later: each runs the sub-unit pattern with an empty
// view, so its tasks, display masks and queries already work. Cockpit: battle/hud/cockpit/.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "battle/hud/base/hud_sub_unit.h"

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

namespace Cursor {
class Unit final : public LeastSubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit();
};
}  // namespace Cursor

namespace Subtitle {
class Unit final : public LeastSubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit();
};
}  // namespace Subtitle

namespace Notice {
class Unit final : public LeastSubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit();
    // Drops every queued and shown notice (a training snapshot was restored).
    void Clear() { ++clears_; }
    int32_t GetClearCount() const { return clears_; }

private:
    int32_t clears_ = 0;
};
}  // namespace Notice

namespace Training {
class Unit final : public LeastSubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit();
    // The snapshot indicator: 0 stored, 1 restored; the last one shown, -1 before any.
    void ShowSnapshotStored() { lastSnapshot_ = 0; }
    void ShowSnapshotRestored() { lastSnapshot_ = 1; }
    int32_t GetLastSnapshotShown() const { return lastSnapshot_; }

private:
    int32_t lastSnapshot_ = -1;
};
}  // namespace Training

namespace Announce {
class Unit final : public LeastSubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit();
    // Nothing is announced yet, so nothing is left to play.
    bool IsFinished() const { return true; }
};
}  // namespace Announce

namespace Result {
class Unit final : public LeastSubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit();
    bool IsShowing() const { return false; }
    bool IsFinished() const { return true; }

protected:
    // A result message starts the result view, not the battle's start.
    bool StartsWithTasks() const override { return false; }
};
}  // namespace Result

namespace Continue {
class Unit final : public LeastSubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit();
};
}  // namespace Continue

}  // namespace Prelk::Game::Battle::Hud
