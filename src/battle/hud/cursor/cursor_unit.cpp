// The cursor sub-unit, its following of the battle and the running battle's source.
#include "battle/hud/cursor/cursor_unit.h"

#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/items/item.h"
#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/cursor/cursor_placement.h"
#include "battle/view/camera_unit.h"

namespace Prelk::Game::Battle::Hud::Cursor {
namespace {

// Drives the cursor view from two directions: messages show and hide cursors through Apply, while
// Follow, hooked in by MakeView, polls the battle and moves, relabels or hides what is shown. Both
// read the battle through IBattleSource, which a unit can have replaced; this class is the
// default. It looks everything up again on each call and keeps no pointers, so a missing system,
// fighter or set-up becomes null, false or -1.
class SystemBattleSource final : public IBattleSource {
public:
    Eva::EmCamera* GetCamera() override {
        ISystem* system = ISystem::GetInstance();
        auto* camera =
            system != nullptr ? CachedCast<Camera::IUnit>(system->GetUnit(kUnitCamera)) : nullptr;
        return camera != nullptr ? camera->GetCurrentCamera() : nullptr;
    }
    bool IsItemCursorShown() override {
        ISystem* system = ISystem::GetInstance();
        return system != nullptr && system->IsFightShown();
    }
    bool HasFighter(int32_t player) override { return Fighter(player) != nullptr; }
    bool GetPartPosition(int32_t player, int32_t part, float out[3]) override {
        const Battle::Chara::Actor* fighter = Fighter(player);
        const float* p = fighter != nullptr ? fighter->GetPartPosition(part) : nullptr;
        if (p == nullptr) return false;
        for (int32_t i = 0; i < 3; ++i) out[i] = p[i];
        return true;
    }
    // On false, out is left untouched, so its fields may be read only after a true result.
    bool GetItem(int32_t player, int32_t slot, ItemInfo* out) override {
        const Battle::Chara::Actor* fighter = Fighter(player);
        // Every item the fighters hold in play lives in the battle's item collection.
        const auto* item =
            fighter != nullptr
                ? static_cast<const Battle::Chara::impl::Item*>(fighter->GetItem(slot))
                : nullptr;
        if (item == nullptr) return false;
        out->kind = item->GetKind();
        out->state = item->GetState().state;
        item->GetPosition(out->position);
        return true;
    }
    // The -1 for a missing set-up matches no labelled kind: against a player of kind 2 it gives
    // frame 5.
    int32_t GetPlayerKind(int32_t player) override {
        const BattlePlayerSetup* setup = PlayerSetup(player);
        return setup != nullptr ? setup->ControlKind : -1;
    }
    int32_t GetFighterId(int32_t player) override {
        const BattlePlayerSetup* setup = PlayerSetup(player);
        return setup != nullptr ? setup->Fighter : -1;
    }

private:
    static const Battle::Chara::Actor* Fighter(int32_t player) {
        ISystem* system = ISystem::GetInstance();
        const Battle::Chara::IActor* actor = system != nullptr ? system->GetActor(player) : nullptr;
        return actor != nullptr ? actor->AsCharaActor() : nullptr;
    }
    static const BattlePlayerSetup* PlayerSetup(int32_t player) {
        ISystem* system = ISystem::GetInstance();
        return system != nullptr ? system->GetPlayerSetup(player) : nullptr;
    }
};

// Projects the point and hands the cursor its place, or marks it out of view.
template <typename SetPosition, typename SetInView>
void PlaceAt(IBattleSource* source, const float point[3], SetPosition setPosition,
             SetInView setInView) {
    // The view is told about visibility either way but gets coordinates only when they are
    // placeable, so a mirrored or non-finite position never reaches it.
    const Projected p = Project(source->GetCamera(), point);
    const bool inView = IsPlaceable(p);
    setInView(inView);
    if (inView) setPosition(p.x, p.y);
}

}  // namespace

IBattleSource* GetSystemBattleSource() {
    // Built on the first call and shared by all callers, who must not delete it.
    static SystemBattleSource source;
    return &source;
}

// The opponent is found as 1 - player, so player has to be 0 or 1.
int32_t GetLabelFrame(IBattleSource* source, int32_t player) {
    return Cursor::GetLabelFrame(source->GetPlayerKind(player), source->GetPlayerKind(1 - player),
                                 player);
}

bool IsItemVisible(const ItemInfo& item, bool cursorCondition) {
    // Kinds 0..3 (the first item class) and 4 (the second) have a state; no other kind shows.
    if (item.kind < 0 || item.kind > 4) return false;
    return item.state == kItemCursorState && cursorCondition;
}

// Characters and items are handled differently. A character cursor is never shown here, only
// hidden or moved after a message has shown it; an item cursor is both shown and hidden here, from
// the item's state, so for an item in play this overrides what a message asked for.
void Follow(View* view, IBattleSource* source) {
    if (view == nullptr || source == nullptr) return;
    for (int32_t p = 0; p < 2; ++p) {
        if (!source->HasFighter(p) || !view->IsCharaShown(p)) continue;
        // With kinds 0 and 2, player 0 has frame 4 and is followed while player 1 has frame 2;
        // with two players of kind 0 the frames are 0 and 1, and both cursors are hidden.
        if (GetLabelFrame(source, p) != kLabelFollowed) {
            view->HideChara(p);
            continue;
        }
        float point[3] = {};
        source->GetPartPosition(p, kFollowedPart, point);
        PlaceAt(
            source, point, [&](float x, float y) { view->SetCharaPosition(p, x, y); },
            [&](bool in) { view->SetCharaInView(p, in); });
    }
    for (int32_t p = 0; p < 2; ++p) {
        if (!source->HasFighter(p)) continue;
        for (uint32_t slot = 0; slot < 2; ++slot) {
            ItemInfo item;
            if (!source->GetItem(p, static_cast<int32_t>(slot), &item)) continue;
            const bool knife = IsKnifeFighter(source->GetFighterId(p));
            const int32_t frame = GetLabelFrame(source, p);
            const bool visible = IsItemVisible(item, source->IsItemCursorShown());
            // The view is called only on a change, so a cursor that is already up is not shown
            // anew on each pass.
            if (view->IsItemShown(p, slot) != visible) {
                if (visible)
                    view->ShowItem(p, slot, knife, frame);
                else
                    view->HideItem(p, slot);
            }
            // Asks the view again instead of trusting visible, so only a cursor it really shows is
            // labelled and placed.
            if (!view->IsItemShown(p, slot)) continue;
            view->SetItemLabelFrame(p, slot, frame);
            // The lift is added in world space before projection, so its height on screen depends
            // on the camera.
            float point[3] = {item.position[0], item.position[1] + kItemLift, item.position[2]};
            PlaceAt(
                source, point, [&](float x, float y) { view->SetItemPosition(p, slot, x, y); },
                [&](bool in) { view->SetItemInView(p, slot, in); });
        }
    }
}

// Unlike Follow, this works without a source: an item is then shown as not a knife, with label
// frame 0.
void Apply(View* view, IBattleSource* source, const CursorFields& f) {
    if (view == nullptr) return;
    switch (f.type) {
        case kShowChara:
            // The followed label is given without looking at the player kinds; the next Follow
            // hides the cursor again if the fighter's real label is another one.
            view->ShowChara(f.player, kLabelFollowed);
            break;
        case kHideChara:
            view->HideChara(f.player);
            break;
        case kHideBothCharas:
            view->HideChara(0);
            view->HideChara(1);
            break;
        case kShowItem: {
            // Checked before the source is asked, because the label lookup also reads player 1 -
            // itemPlayer: a value of 5 would ask for player -4.
            if (f.itemPlayer != 0 && f.itemPlayer != 1) break;
            const bool knife =
                source != nullptr && IsKnifeFighter(source->GetFighterId(f.itemPlayer));
            const int32_t frame = source != nullptr ? GetLabelFrame(source, f.itemPlayer) : 0;
            view->ShowItem(f.itemPlayer, f.itemSlot, knife, frame);
            break;
        }
        case kHideItem:
            view->HideItem(f.itemPlayer, f.itemSlot);
            break;
        case kHideAllItems:
            for (int32_t p = 0; p < 2; ++p)
                for (uint32_t slot = 0; slot < 2; ++slot) view->HideItem(p, slot);
            break;
        default:
            break;
    }
}

IBattleSource* Unit::GetBattleSource() const {
    return source_ != nullptr ? source_ : GetSystemBattleSource();
}

std::unique_ptr<IHudView> Unit::MakeView(const BattleSetup&) {
    std::shared_ptr<Sprite::Factory> cursor = GetFactory(kPackageCursor);
    std::shared_ptr<Sprite::Factory> text = GetFactory(kPackageCursorText);
    // Both packages are required; with either one absent there is no view, and Apply and Follow
    // return at once on a null one.
    if (cursor == nullptr || text == nullptr) return nullptr;
    auto view = std::make_unique<View>(std::move(cursor), std::move(text));
    // The hook holds a bare pointer to this unit, so the view must not update after the unit is
    // gone.
    view->SetBeforeUpdate(&Unit::FollowBattle, this);
    return view;
}

void Unit::FollowBattle(View* view, void* unit) {
    // The source is fetched on each call, so a replaced one takes effect from the next update.
    Follow(view, static_cast<Unit*>(unit)->GetBattleSource());
}

void Unit::OnMessage(const Message& message) {
    // Both kinds are tested before the cast that relies on them, since static_cast checks nothing
    // at run time.
    if (message.GetKind() != kMessageHud) return;
    const auto& hud = static_cast<const HudMessage&>(message);
    if (hud.GetHudKind() != kHudCursor) return;
    Apply(GetCursorView(), GetBattleSource(), DecodeCursor(static_cast<const CursorMessage&>(hud)));
}

}  // namespace Prelk::Game::Battle::Hud::Cursor
