// The cursor sub-unit: it builds the cursor view from HUD packages 3 and 7, switches the player
// cursors on the referee's messages and, every frame before the view's update, follows the
// battle: the player cursors' fighters and the fighters' items, projected through the battle
// camera.
#pragma once

#include <cstdint>

#include "battle/hud/base/hud_sub_unit.h"
#include "battle/hud/cursor/cursor_view.h"

namespace Prelk::Eva {
class EmCamera;
}

namespace Prelk::Game::Battle::Hud {
struct CursorFields;
}

namespace Prelk::Game::Battle::Hud::Cursor {

// Cursor message types.
inline constexpr int32_t kShowChara = 0;
inline constexpr int32_t kHideChara = 1;
inline constexpr int32_t kHideBothCharas = 2;
inline constexpr int32_t kShowItem = 3;
inline constexpr int32_t kHideItem = 4;
inline constexpr int32_t kHideAllItems = 5;
// The fighter's part the player cursor follows.
inline constexpr int32_t kFollowedPart = 36;
// An item's cursor sits this far above the item.
inline constexpr float kItemLift = 0.15f;
// The item state in which its cursor is shown (on the floor).
inline constexpr int32_t kItemCursorState = 2;

// An item as its cursor reads it.
struct ItemInfo {
    int32_t kind = -1;
    int32_t state = 0;
    float position[3] = {};
};

// What the cursors read of the battle: the running battle by default, a test's own world.
class IBattleSource {
public:
    virtual ~IBattleSource() = default;
    // Null without a camera.
    virtual Eva::EmCamera* GetCamera() = 0;
    // The fight is on screen: item cursors may show.
    virtual bool IsItemCursorShown() = 0;
    virtual bool HasFighter(int32_t player) = 0;
    // The world position of the fighter's part; false without a fighter.
    virtual bool GetPartPosition(int32_t player, int32_t part, float out[3]) = 0;
    // False when the fighter has no item in the slot.
    virtual bool GetItem(int32_t player, int32_t slot, ItemInfo* out) = 0;
    // The set-up's player kind and fighter id; -1 without a set-up.
    virtual int32_t GetPlayerKind(int32_t player) = 0;
    virtual int32_t GetFighterId(int32_t player) = 0;
};
// The running battle's source.
IBattleSource* GetSystemBattleSource();

// The label frame of the player's cursor from both players' kinds.
int32_t GetLabelFrame(IBattleSource* source, int32_t player);
// True when the item is in the state that shows its cursor and the fight is on screen; kinds
// outside 0..4 are never shown.
bool IsItemVisible(const ItemInfo& item, bool cursorCondition);

// One frame of following the battle (before the view's update).
void Follow(View* view, IBattleSource* source);
// Applies one cursor message to the view.
void Apply(View* view, IBattleSource* source, const CursorFields& fields);

class Unit final : public SubUnit {
public:
    static Unit* Create() { return new Unit(); }
    Unit() : SubUnit(kCursorTraits) {}

    View* GetCursorView() const { return static_cast<View*>(GetView()); }
    // Null gives the running battle back.
    void SetBattleSource(IBattleSource* source) { source_ = source; }
    IBattleSource* GetBattleSource() const;

protected:
    std::unique_ptr<IHudView> MakeView(const BattleSetup& setup) override;
    void OnMessage(const Message& message) override;

private:
    static void FollowBattle(View* view, void* unit);

    IBattleSource* source_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Hud::Cursor
